#pragma once
// The dialog that generates a font: it runs the template-to-font worker on a new font
// document and shows the current step, a progress bar, an estimate of the remaining
// time and a strip of the last cut-out character cells. It closes with mrOK only when
// the worker built the font; an error stays on screen until the user closes; Cancel
// stops the worker, waits for it and closes with mrCancel.
//
// The caller fills the inputs (the new, empty document and the template stay the
// caller's and must outlive the dialog), calls Initialize and exec(), and takes the
// document only when the result is mrOK.
//
// With a preview family given, the finished font is also exported into memory under
// that family on a worker thread before the dialog closes, so the caller only has to
// register the bytes; Cancel stops that export too. A failed preview export does not
// fail the generation: the bytes are then empty.

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "fontdata/application_progress.h"
#include "fontdata/font_data_types.h"
#include "generator/cell_cutting.h"
#include "generator/font_finishing.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vellumite {

class TBitmap32;
class TFontContainer;
class TFontTemplate;
class TTemplateToFontThread;
class TTrueTypeFontExportThread;

// The remaining-time text of a progress report at aElapsed milliseconds after the
// start: from above 5 % on an estimate is made; the first is only remembered in
// aTimeToGoPrev, each later one is shown averaged with the one before ("About 2
// minutes and 5 seconds remaining."). Under a second: "Almost done..." above 25 %,
// else empty.
QString TimeLeftText(uint32_t aElapsed, int32_t aCurrent, int32_t aTotal, int64_t& aTimeToGoPrev);
// The text for a shown time of aMilliseconds (empty under a second).
QString TimeLeftTextOf(int64_t aMilliseconds);

// Adds a cell at the right end of the strip, moving what is there to the left; a cell
// wider than the strip (at the strip's height) fills the strip's width alone.
void AddCellToStrip(QImage& aStrip, const TBitmap32& aCell);

// The text up to the first line break.
QString FirstLine(const QString& aText);

class TGenerateOutlinesForm : public QDialog, public IApplicationProcessListener {
    Q_OBJECT
public:
    // aApplicationProgress may be null (the dialog then shows the reports itself).
    TGenerateOutlinesForm(QWidget* AOwner, TApplicationProgress* aApplicationProgress);
    ~TGenerateOutlinesForm() override;

    // Prepares the worker from the inputs below.
    void Initialize();
    void Finalize() {}

    // Inputs, set before Initialize.
    TFontContainer* fFontContainer = nullptr;
    const TFontTemplate* TheFontTemplate = nullptr;
    TBitmap32* TheSourceImage = nullptr;
    QStringList TheSourceImageNames;
    QString TheFontName;
    TFontSubfamilyStyle TheFontStyle = fsfsRegular;
    QString TheCopyright;
    int32_t Threshold = -1;
    TSmoothType Filter = stNone;
    // The family of the preview font (none: no preview export) and whether its
    // Unicode ranges are recalculated.
    QString PreviewFamily;
    bool PreviewAutoCharRanges = false;
    // The settings the finishing reads.
    TFontFinishingSettings Settings;

    // The preview font exported after the font was generated (empty when there was
    // none or it failed).
    const QByteArray& PreviewFontBytes() const { return fPreviewFontBytes; }

    TTemplateToFontThread* Worker() const { return TheTemplateToFontThread.get(); }
    bool ErrorOccured() const { return fErrorOccured; }
    const QImage& Cells() const { return fCells; }
    TApplicationProgressState BarState() const { return fBarState; }

    QPushButton* Button1;
    QFrame* Bevel1;
    QLabel* lblInfo;
    QFrame* Bevel2;
    QFrame* Bevel3;
    QLabel* imCells;
    QLabel* lblTimeLeft;
    QProgressBar* ProgressBar1;

    // The listener's side.
    void ProgressBegin(TApplicationProgress* Sender) override;
    void ProgressEnd(TApplicationProgress* Sender) override;
    void ProgressChanged(TApplicationProgress* Sender, const QString& aAction, int32_t aProgress) override;
    void ProgressStateChanged(TApplicationProgress* Sender, TApplicationProgressState aState) override;

public Q_SLOTS:
    // Esc presses the button while it can be pressed.
    void reject() override;
    void done(int aResult) override;

protected:
    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;

private:
    void WorkerProgress(const QString& aMessage, int32_t aCurrent, int32_t aTotal);
    void WorkerCell(const TBitmap32& aCell);
    void WorkerError(const QString& aMessage);
    void WorkerFinished();
    // Closes with mrOK once the font (and its preview, when asked for) is made.
    void Completed();
    void Button1Click();
    void SetBarState(TApplicationProgressState aState);
    // The progress object's operations, or the dialog's own when there is none.
    void BeginProgress();
    void EndProgress();
    void SetProgress(int32_t aProgress);
    void SetProgressState(TApplicationProgressState aState);

    TApplicationProgress* fApplicationProgress;
    bool AllowClose = false;
    std::unique_ptr<TTemplateToFontThread> TheTemplateToFontThread;
    std::unique_ptr<TTrueTypeFontExportThread> fPreviewExport;
    QByteArray fPreviewFontBytes;
    bool fErrorOccured = false;
    bool fStarted = false;
    bool fInProgress = false;
    uint32_t StartTime = 0;
    int64_t TimeToGoPrev = 0;
    QImage fCells;
    QString fLastAction;
    TApplicationProgressState fBarState = apsNormal;
};

} // namespace vellumite
