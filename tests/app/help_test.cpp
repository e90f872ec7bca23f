// The user manual: its pages and PDF are built beside the program, every link between
// pages leads to a page that is there, and F1, Help > Contents, a dialog's Help button
// and Help > User Manual open the page that belongs there, or the PDF, through the
// desktop's handler of file addresses.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QtTest/QTest>

#include "app/help.h"
#include "app/main_window.h"
#include "app/options_dialog.h"
#include "app/template_editor_dialog.h"
#include "app_test_support.h"
#include "foundation/system_utils.h"
#include "support/named_child.h"

using namespace vellumite;

namespace {

// The contents page stays first: the link test skips element 0 with mid(1) and demands a link to
// each page after it. A page added here is also opened and checked for its charset and heading.
const QStringList kPages = {"index.html",   "step1_template.html",  "step2_pages.html",    "step3_font.html",
                            "options.html", "template_editor.html", "troubleshooting.html"};

// Records the file addresses the desktop is asked to open.
class TOpenedFiles : public QObject {
    Q_OBJECT
public:
    // While the handler is set, QDesktopServices::openUrl calls the slot Open, found by its name,
    // for file addresses instead of starting a viewer.
    TOpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~TOpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList Names;
public Q_SLOTS:
    // Only the file name is kept, so the expected lists do not depend on where the manual was
    // built.
    void Open(const QUrl& aUrl) { Names << QFileInfo(aUrl.toLocalFile()).fileName(); }
};

// The text must match exactly, with its ampersand and dots. The search goes through all
// descendants and the first match wins; callers check for null before they trigger the action.
QAction* ActionNamed(QWidget& aWindow, const QString& aText) {
    for (QAction* action : aWindow.findChildren<QAction*>())
        if (action->text() == aText) return action;
    return nullptr;
}

class HelpTest : public WidgetTest {
protected:
    TPrivateUserFolders Home;
};

} // namespace

TEST(HelpManual, EveryPageAndEveryLinkIsThere) {
    // File names are appended to the folder without a separator, so it has to end in one.
    const QString folder = TSystemUtils::HelpFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QRegularExpression link(QStringLiteral("href=\"([^\"#:]+)\""));
    QStringList reached;
    for (const QString& page : kPages) {
        QFile file(folder + page);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
        const QString html = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">"))) << page.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("<h1>"))) << page.toStdString();
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(QFileInfo(folder + target).isFile()) << page.toStdString() << " -> " << target.toStdString();
            // Targets from all pages share one list, so a page counts as reached whichever page
            // links to it.
            reached << target;
        }
    }
    // The contents lead to every other page.
    for (const QString& page : kPages.mid(1)) EXPECT_TRUE(reached.contains(page)) << page.toStdString();
}

TEST(HelpManual, ThePdfHoldsEveryPageOfTheManual) {
    const QString pdf = TSystemUtils::HelpFolder() + QStringLiteral("VellumiteManual.pdf");
    ASSERT_TRUE(QFileInfo(pdf).isFile());
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // This is false after 60 seconds and also when pdftotext could not be started.
    ASSERT_TRUE(text.waitForFinished(60000));
    ASSERT_EQ(text.exitCode(), 0) << text.readAllStandardError().toStdString();
    // pdftotext marks the end of a page with a form feed, so seven sheets give at least the six
    // breaks counted below.
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* heading : {"Vellumite Help", "Step 1: Empty Template", "Step 2: Completed Template",
                                "Step 3: Font", "Options", "Template Editor", "Troubleshooting"})
        EXPECT_TRUE(words.contains(QString::fromLatin1(heading))) << heading;
    // Every page begins a sheet: seven pages at least, and no navigation bar on paper.
    EXPECT_GE(words.count(QLatin1Char('\f')), 6);
    EXPECT_FALSE(words.contains(QStringLiteral("Previous:")));
}

TEST_F(HelpTest, PagesForTheDialogsAndTheSteps) {
    TOptionsForm options(nullptr);
    TTemplateEditorForm editor(nullptr);
    // A dialog decides before the step does: step 2 gives step3_font.html without a window but
    // options.html with the Options dialog. Steps outside 0 to 2 fall back to the contents, and a
    // button inside a dialog leads to that dialog's page.
    const struct {
        const QWidget* Window;
        int Step;
        const char* Page;
    } cases[] = {
        {nullptr, 0, "step1_template.html"}, {nullptr, 1, "step2_pages.html"},   {nullptr, 2, "step3_font.html"},
        {nullptr, 3, "index.html"},          {nullptr, -1, "index.html"},        {&options, 2, "options.html"},
        {&editor, 0, "template_editor.html"}, {options.btnHelp, 0, "options.html"},
    };
    for (const auto& c : cases) EXPECT_EQ(HelpPageFor(c.Window, c.Step), QString::fromLatin1(c.Page)) << c.Page;
}

TEST_F(HelpTest, F1ContentsHelpButtonsAndTheUserManualOpenTheManual) {
    // Declared before the window, so the handler outlives it and no opening reaches the real
    // desktop.
    TOpenedFiles opened;
    TMainFormVellumite window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_F1);
    // Moving to the font step opens nothing itself; it changes the page that Contents opens next.
    Child<TStepButton>(window, "btnProjectFont")->click();
    QAction* contents = ActionNamed(window, QStringLiteral("&Contents and Index"));
    ASSERT_NE(contents, nullptr);
    contents->trigger();
    // The Options dialog's Help button, while the dialog is in front.
    QTimer::singleShot(0, [] {
        auto* form = qobject_cast<TOptionsForm*>(QApplication::activeModalWidget());
        // The timer fires once, so if another widget is in front nothing is clicked.
        if (!form) return;
        form->btnHelp->click();
        form->reject();
    });
    QAction* options = ActionNamed(window, QStringLiteral("&Options..."));
    ASSERT_NE(options, nullptr);
    // The dialog runs inside this call, so the timer had to be set beforehand; its reject() lets
    // the call return.
    options->trigger();
    QAction* manual = ActionNamed(window, QStringLiteral("&User Manual"));
    ASSERT_NE(manual, nullptr);
    manual->trigger();
    // The whole list is compared, so a missing, repeated or misordered opening fails.
    EXPECT_EQ(opened.Names, QStringList({"step1_template.html", "step3_font.html", "options.html",
                                         "VellumiteManual.pdf"}));
}

#include "help_test.moc"
