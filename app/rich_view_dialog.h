#pragma once
// A dialog that shows a page of bracket markup under the program's header picture;
// subclasses supply the text (GetContent), add their buttons below the page and handle
// the command links ("j=" links, whose targets begin with "$"). Other links open in the
// desktop's browser or mail program, if they are web or mail links.

#include <QDialog>
#include <QStringList>

class QVBoxLayout;
class QHBoxLayout;

namespace vellumite {

class THeaderImage;
class TRichView;

// The height the Part's fitting gives a dialog: lower 10 pixels at a time while the
// whole document is visible and the dialog is taller than the lower bound, then
// taller 10 at a time while it is not wholly visible, up to the screen's height less
// 100; then 20 more. The viewer is `aFormHeight - aViewerHeight` smaller than the
// dialog.
int FittedDialogHeight(int aFormHeight, int aViewerHeight, int aDocumentHeight, int aLowerBound, int aScreenHeight);

class TRichViewDialog : public QDialog {
    Q_OBJECT
public:
    explicit TRichViewDialog(const QString& aSubject, QWidget* aParent = nullptr);

    // Parses the text of GetContent into the viewer, registers its links and fits the
    // dialog's height. Done when the dialog is first shown.
    void Render();
    // A followed link, by its number.
    void rvContentJump(int aJump);

    const QStringList& URLs() const { return fURLs; }
    TRichView* rvContent = nullptr;
    THeaderImage* imgHeader = nullptr;
    QWidget* pnlBackground = nullptr;

    // Opens a link in the desktop's browser or mail program; any other link is refused
    // with a message.
    virtual void OpenURL(const QString& aTarget);
    // A command link's command (nothing here).
    virtual void ExecuteCommand(const QString& aCommand);
    // The page's text (nothing here).
    virtual void GetContent(QString& aText);

protected:
    void showEvent(QShowEvent* aEvent) override;
    // The strip below the page, for the subclass's controls.
    QHBoxLayout* ButtonStrip() const { return fButtonStrip; }

private:
    void FitHeight();

    QStringList fURLs;
    QHBoxLayout* fButtonStrip = nullptr;
    bool fRendered = false;
};

// Tells the user that a link was not opened: `aRefused` when it is not a web or mail
// link, else that no program could open it. Returns at once (the message is modeless).
void TellLinkNotOpened(QWidget* aParent, const QString& aTarget, bool aRefused);

} // namespace vellumite
