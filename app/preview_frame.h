#pragma once
// The frame that shows the filled-in template page on step 2: a zoomable preview of
// the page with a tool bar to fit the page or its width, choose a zoom, turn the page
// by 180 degrees (a sheet scanned upside down) and copy the page to the clipboard.
// The frame acts on its owner's page image; the owner is told when the page turned
// and whenever its commands should be refreshed.

#include <QImage>
#include <QWidget>
#include <functional>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QToolBar;

namespace vellumite {

class TAppSettings;
class TBitmap32;
class TPackedPage;
class TTemplatePreview;

// The page image as a picture (a deep copy).
QImage PageImageOf(const TBitmap32& aBitmap);
QImage PageImageOf(const TPackedPage& aPage);

class TFramePreview : public QWidget {
    Q_OBJECT
public:
    explicit TFramePreview(QWidget* AOwner);

    // The owner's page image, which Rotate and Copy act on.
    TPackedPage* TemplateImage = nullptr;
    // The owner's command refresh.
    std::function<void()> OnOwnerUpdateGUI;
    // After the page image turned: the owner marks the page changed, drops the font and
    // shows the page again.
    std::function<void()> OnPageRotated;
    // Asked before the page is turned; false leaves it as it is.
    std::function<bool()> OnConfirmRotate;

    // The group box's title (the page's source).
    void setTitle(const QString& aTitle);
    // Refreshes the commands for whether a page is shown.
    void UpdateGUI(bool aValid);
    // Stores the zoom in the settings (none: the global settings).
    void SaveGUI(TAppSettings* aSettings = nullptr);

    QGroupBox* gbCompletedTemplatePreview;
    // The zoom commands, and beside or below them the page's own commands.
    QToolBar* tbCompletedTemplate;
    QToolBar* tbCompletedTemplatePage;
    QAction* btnCompletedTemplateFitWidth;
    QAction* btnCompletedTemplateFitPage;
    QComboBox* cbPrintPreviewCompletedZoom;
    QAction* btnCompletedTemplateRotate180;
    QAction* btnCompletedTemplateCopy;
    QWidget* QzkPanel3;
    QLabel* lblCompletedTemplateInfo;
    TTemplatePreview* ppTemplateCompleted;

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void OwnerUpdateGUI();
    void ZoomChosen(int aIndex);
    void Rotate();
    void Copy();
};

} // namespace vellumite
