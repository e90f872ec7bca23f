/*
 * Runs a dialog around one page of markup, from fetching its text to acting on its links. The
 * first showing calls Render, which asks the subclass for the text, parses it into the viewer,
 * collects the link targets and fits the height. This waits for the showing because GetContent is
 * virtual, and a subclass's version is not reachable from the base constructor. The link numbers
 * are indexes into fURLs, which Render fills and rvContentJump reads.
 */
#include "app/rich_view_dialog.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "app/form_helpers.h"
#include "app/header_image.h"
#include "app/rich_view.h"
#include "foundation/exceptions.h"
#include "foundation/rich_ubb_parser.h"
#include "platform/shell.h"

namespace vellumite {

// The part of the dialog outside the viewer keeps its height throughout. With a form of 472, a
// viewer of 372, a document of 250, a lower bound of 300 and a screen of 1080, that part is 100:
// the first loop goes down to 342, where only 242 remain for the document, the second goes back to
// 352, and the result is 372.
int FittedDialogHeight(int aFormHeight, int aViewerHeight, int aDocumentHeight, int aLowerBound, int aScreenHeight) {
    const int chrome = aFormHeight - aViewerHeight;
    int height = aFormHeight;
    auto visible = [&] { return aDocumentHeight <= height - chrome; };
    while (visible() && height > aLowerBound) height -= 10;
    while (!visible() && height < aScreenHeight - 100) height += 10;
    return height + 20;
}

void TellLinkNotOpened(QWidget* aParent, const QString& aTarget, bool aRefused) {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Link"),
                                aRefused ? QStringLiteral("This link was not opened: only web and e-mail links are.\n\n%1")
                                                .arg(aTarget)
                                         : QStringLiteral("No program could open this link:\n\n%1").arg(aTarget),
                                QMessageBox::Ok, aParent);
    // open() does not wait for the answer, so the box lives on the heap and deletes itself when
    // closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("LinkNotOpened"));
    box->open();
}

TRichViewDialog::TRichViewDialog(const QString& aSubject, QWidget* aParent) : QDialog(aParent) {
    ApplyFormFont(this);
    const TInformationPage page = AddInformationPage(*this, aSubject);
    pnlBackground = page.Panel;
    imgHeader = page.Header;
    rvContent = new TRichView(pnlBackground);
    rvContent->setObjectName(QStringLiteral("rvContent"));
    rvContent->OnJump = [this](int jump) { rvContentJump(jump); };
    page.Layout->addWidget(rvContent, 1);
    fButtonStrip = new QHBoxLayout();
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    fButtonStrip->setContentsMargins(margin, margin, margin, margin);
    // Relies on AddInformationPage having given the dialog a QVBoxLayout; with another kind of
    // layout this cast would be invalid.
    static_cast<QVBoxLayout*>(layout())->addLayout(fButtonStrip);
    // 560 pixels wide at 96 dots per inch; Qt scales logical pixels with the screen.
    resize(560, 472);
    rvContent->Content().SetStyles(SharedRichTextStyles());
}

void TRichViewDialog::Render() {
    // Set before the work, so that a show event arriving meanwhile does not start a second
    // rendering. A call made before the first showing also replaces the one showEvent would make.
    fRendered = true;
    TRichUBBParser parser(rvContent->Content());
    QString text;
    GetContent(text);
    fURLs.clear();
    rvContent->Content().Tag = 0;
    parser.OnRegisterURL = [this](TRichUBBParser*, int32_t number, const QString& target) {
        while (fURLs.size() < number) fURLs.append(QString());
        // Blank entries fill the gap up to the number: with one entry and number 3, two blanks are
        // added and the target lands at index 3. Numbers should arrive in rising order, because
        // insert moves later entries up.
        fURLs.insert(number, target);
    };
    parser.LoadFromString(text);
    try {
        parser.Parse();
    } catch (const std::exception&) {
        // What was parsed is shown; the text is the program's own, so the fault goes to
        // the error reports.
        TCrashReportHooks::HandleContinuable(std::current_exception());
    }
    // Reached after a parsing fault too. FitHeight reads the document's height, so the layout must
    // come first.
    rvContent->Format();
    FitHeight();
}

void TRichViewDialog::FitHeight() {
    // A dialog not yet on screen starts from its layout's preferred size; a visible one is fitted
    // from the size it has.
    if (!isVisible()) adjustSize();
    QScreen* screen = this->screen();
    const int screenHeight = screen ? screen->availableGeometry().height() : 768;
    const int documentHeight = qCeil(rvContent->document()->size().height());
    const int height = FittedDialogHeight(this->height(), rvContent->viewport()->height(), documentHeight,
                                          ScaleFrom96(300, FormPPI(this)), screenHeight);
    resize(width(), height);
    // The new height can bring or remove the scroll bar, which changes the viewport's width and
    // with it the wrapping.
    rvContent->Format();
}

// Numbers outside the list and the blank entries used as filling are ignored. The leading "$" is
// cut off, so "$print" reaches ExecuteCommand as "print".
void TRichViewDialog::rvContentJump(int aJump) {
    if (aJump < 0 || aJump >= fURLs.size()) return;
    const QString target = fURLs.at(aJump);
    if (target.isEmpty()) return;
    if (target.startsWith(QLatin1Char('$')))
        ExecuteCommand(target.mid(1));
    else
        OpenURL(target);
}

void TRichViewDialog::OpenURL(const QString& aTarget) {
    // The kind of link is tested first, so a refused target is not handed to the desktop.
    if (!IsOpenableWebLink(aTarget))
        TellLinkNotOpened(this, aTarget, true);
    else if (!OpenWebLink(aTarget))
        TellLinkNotOpened(this, aTarget, false);
}

void TRichViewDialog::ExecuteCommand(const QString&) {}

void TRichViewDialog::GetContent(QString&) {}

void TRichViewDialog::showEvent(QShowEvent* aEvent) {
    QDialog::showEvent(aEvent);
    if (!fRendered) Render();
}

} // namespace vellumite
