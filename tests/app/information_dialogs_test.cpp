// The information dialogs: the markup page dialog, the welcome page and the about
// dialog, driven as a user would and kept as pictures in artefacts/.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "app/about_dialog.h"
#include "app/application_settings.h"
#include "app/desktop_identity.h"
#include "app/font_road.h"
#include "app/template_drawing.h"
#include "app/rich_view.h"
#include "app/rich_view_dialog.h"
#include "app/welcome_dialog.h"
#include "foundation/rich_ubb_parser.h"
#include "app_test_support.h"
#include "foundation/system_utils.h"

using namespace vellumite;

namespace {

// Records the addresses the desktop is asked to open, in place of the browser and the
// mail program.
class TOpenedLinks : public QObject {
    Q_OBJECT
public:
    TOpenedLinks() {
        for (const char* scheme : {"https", "http", "mailto", "file", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
    }
    ~TOpenedLinks() override {
        for (const char* scheme : {"https", "http", "mailto", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QStringList Opened;
public Q_SLOTS:
    void Open(const QUrl& aUrl) { Opened << aUrl.toString(); }
};

// A page of markup with commands, web links and links that must not open.
class TTestPageDialog : public TRichViewDialog {
public:
    using TRichViewDialog::TRichViewDialog;
    QString Text;
    QStringList Commands;

public:
    void GetContent(QString& aText) override { aText = Text; }
    void ExecuteCommand(const QString& aCommand) override { Commands << aCommand; }
};

// The text of the link message that the dialog opened (empty when there is none),
// which is then closed.
QString CloseLinkMessage(QWidget& aDialog) {
    auto* box = aDialog.findChild<QMessageBox*>(QStringLiteral("LinkNotOpened"));
    if (!box) return QString();
    const QString text = box->text();
    delete box;
    return text;
}

class InformationDialogs : public WidgetTest {
protected:
    TPrivateUserFolders folders;
};

} // namespace

TEST(RichViewDialogFit, HeightFollowsTheDocumentWithinItsBounds) {
    const struct {
        int Form, Viewer, Document, Expected;
    } cases[] = {
        // A short page shrinks in steps of 10 to the first height at the lower bound or
        // below it, then takes 20 more.
        {472, 330, 50, 292 + 20},
        // One that fits shrinks until it no longer would, then grows one step back.
        {472, 330, 300, 442 + 20},
        // A long page grows to the first height at the screen's height less 100 or above.
        {472, 330, 5000, 702 + 20},
        // The bound stops shrinking even when the form starts below it.
        {290, 150, 10, 290 + 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Form << " " << c.Viewer << " " << c.Document);
        EXPECT_EQ(FittedDialogHeight(c.Form, c.Viewer, c.Document, 300, 800), c.Expected);
    }
}

TEST_F(InformationDialogs, MarkupDialogFollowsCommandsAndOnlyWebLinks) {
    TOpenedLinks links;
    TTestPageDialog dialog(QStringLiteral("A page"));
    dialog.Text = QStringLiteral(
        "[h1]A page of markup[/h1][br]It has [j=first]a command[/j], [a=https://example.org/x]a web link[/a], "
        "[a=mailto:someone@example.org]a mail link[/a], [a=file:///etc/passwd]a file[/a] and "
        "[a=javascript:alert(1)]a script[/a].[hr][li] one[li] two");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.URLs(), QStringList({"$first", "https://example.org/x", "mailto:someone@example.org",
                                          "file:///etc/passwd", "javascript:alert(1)"}));
    SaveArtefact(dialog, QStringLiteral("markup_dialog"));

    dialog.rvContentJump(0);
    EXPECT_EQ(dialog.Commands, QStringList({"first"}));
    dialog.rvContentJump(1);
    dialog.rvContentJump(2);
    EXPECT_EQ(links.Opened, QStringList({"https://example.org/x", "mailto:someone@example.org"}));
    EXPECT_EQ(CloseLinkMessage(dialog), "");
    dialog.rvContentJump(3);
    EXPECT_EQ(CloseLinkMessage(dialog), "This link was not opened: only web and e-mail links are.\n\nfile:///etc/passwd");
    dialog.rvContentJump(4);
    EXPECT_EQ(CloseLinkMessage(dialog), "This link was not opened: only web and e-mail links are.\n\njavascript:alert(1)");
    EXPECT_EQ(links.Opened.size(), 2);
    // Numbers beyond the links do nothing.
    dialog.rvContentJump(5);
    dialog.rvContentJump(-1);
    EXPECT_EQ(dialog.Commands.size(), 1);
    EXPECT_EQ(CloseLinkMessage(dialog), "");

    // A click on a link in the viewer arrives as its jump number.
    int jumped = -1;
    dialog.rvContent->OnJump = [&](int jump) { jumped = jump; };
    Q_EMIT dialog.rvContent->anchorClicked(QUrl(QStringLiteral("jump:2")));
    EXPECT_EQ(jumped, 2);
}

TEST_F(InformationDialogs, ViewerPlacesControlsAndColoursTheLinkUnderTheMouse) {
    TRichView view;
    view.resize(400, 200);
    view.Content().SetStyles(DefaultRichTextStyles());
    QWidget owner;
    auto* button = new QPushButton(QStringLiteral("Press"), &owner);
    TRichUBBParser parser(view.Content());
    parser.OnNeedControl = [&](TRichUBBParser*, const QString& name, QObject*& control) {
        if (name == QLatin1String("press")) control = button;
    };
    parser.LoadFromString(QStringLiteral("Before [control=press] after, and [a=https://example.org/]a link[/a]."));
    parser.Parse();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.Format();
    // The control is taken from its owner into the viewer, on the first line after "Before ".
    EXPECT_EQ(button->parentWidget(), view.viewport());
    EXPECT_TRUE(button->isVisible());
    const QFontMetrics body(view.document()->defaultFont());
    EXPECT_GT(button->x(), 10);
    EXPECT_LT(button->y(), body.height() + 10);
    EXPECT_TRUE(view.viewport()->rect().contains(button->geometry()));

    Q_EMIT view.highlighted(QUrl(QStringLiteral("jump:0")));
    ASSERT_EQ(view.extraSelections().size(), 1);
    EXPECT_EQ(view.extraSelections()[0].cursor.selectedText(), "a link");
    EXPECT_EQ(view.extraSelections()[0].format.foreground().color(), QColor(221, 105, 0));
    Q_EMIT view.highlighted(QUrl());
    EXPECT_TRUE(view.extraSelections().isEmpty());
    SaveArtefact(view, QStringLiteral("markup_viewer_control"));
}

TEST_F(InformationDialogs, WelcomePageAndItsStartUpBox) {
    TAppSettings settings;
    AppSettings = &settings;
    TOpenedLinks links;
    int helpShown = 0;
    TWelcomeForm::OnShowHelp = [&] { ++helpShown; };

    QPointer<TWelcomeForm> form = ShowWelcome(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.data()));
    EXPECT_FALSE(form->isModal());
    EXPECT_EQ(form->windowTitle(), "Welcome to Vellumite");
    EXPECT_EQ(form->cbShowStartup->text(), "Show this Welcome dialog next time you start Vellumite");
    EXPECT_TRUE(form->cbShowStartup->isChecked());
    EXPECT_EQ(form->btnClose->text(), "&Close");
    EXPECT_EQ(form->URLs(), QStringList({"$help", MakerSupportPage(), "$pdf", MakerFaqPage(), MakerForumPage(),
                                         "mailto:" + kMakerSupportMail}));
    EXPECT_TRUE(MakerSupportPage().startsWith(kDefaultMakerWebSite));
    // The page as the markup makes it: headings, body text and six links.
    const auto paragraphs = form->rvContent->Content().Paragraphs();
    ASSERT_GE(paragraphs.size(), 3u);
    EXPECT_TRUE(paragraphs[0].Items[0].Text.startsWith("Thank you for using"));
    EXPECT_EQ(paragraphs[1].Items[0].Text, " ");
    EXPECT_EQ(paragraphs[2].Items[0].Text, "User Manual and Tutorials");
    EXPECT_EQ(paragraphs[2].Items[0].Style, rsHeading2);
    EXPECT_EQ(form->rvContent->Content().JumpCount(), 6);
    SaveArtefact(*form, QStringLiteral("welcome_dialog"));

    form->rvContentJump(0);  // "help system"
    EXPECT_EQ(helpShown, 1);
    form->rvContentJump(3);  // the FAQ
    EXPECT_EQ(links.Opened, QStringList({MakerFaqPage()}));

    // Unchecked and closed: the dialog frees itself and the next start shows none.
    form->cbShowStartup->setChecked(false);
    QTest::mouseClick(form->btnClose, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 5000));
    EXPECT_TRUE(form.isNull());
    EXPECT_FALSE(settings.OptionsOnStartupShowWelcome);
    AppSettings = nullptr;
    TWelcomeForm::OnShowHelp = nullptr;
}

// An address from the settings cannot change the welcome page's markup: brackets in it
// are percent-encoded in the links, which keep their text and their number.
TEST_F(InformationDialogs, TheWelcomePageKeepsAnAddressWithBracketsInItsLinks) {
    TAppSettings settings;
    settings.MakerWebSite = QStringLiteral("https://fonts.example.net/a]b[h1]c[/a]");
    AppSettings = &settings;
    const QString site = QStringLiteral("https://fonts.example.net/a%5Db%5Bh1%5Dc%5B/a%5D/");
    TWelcomeForm form;
    form.Render();
    EXPECT_EQ(form.URLs(), QStringList({"$help", site + "vellumite/support/", "$pdf", site + "vellumite/faq/",
                                        site + "forum/", "mailto:" + kMakerSupportMail}));
    EXPECT_EQ(form.rvContent->Content().JumpCount(), 6);
    QStringList headings;
    for (const auto& paragraph : form.rvContent->Content().Paragraphs())
        for (const auto& item : paragraph.Items)
            if (item.Style == rsHeading1 || item.Style == rsHeading2) headings << item.Text;
    EXPECT_EQ(headings, QStringList({"User Manual and Tutorials", "FAQ", "Forum", "Email Support"}));
    AppSettings = nullptr;
}

TEST_F(InformationDialogs, WelcomeCommandsOtherThanPdfAndHelpDoNothing) {
    TOpenedLinks links;
    TWelcomeForm form;
    int helpShown = 0;
    TWelcomeForm::OnShowHelp = [&] { ++helpShown; };
    form.Render();
    // A command of another name does nothing.
    form.ExecuteCommand("install");
    form.ExecuteCommand("HELP");
    EXPECT_EQ(helpShown, 0);
    EXPECT_TRUE(links.Opened.isEmpty());
    TWelcomeForm::OnShowHelp = nullptr;
}

TEST(AboutText, VersionFromTheBuildNumbers) {
    EXPECT_EQ(AboutVersionText({8, 0, 0, 12}), "Version 8.0.0.12 (64-bit)");
    EXPECT_EQ(AboutVersionText({10, 2, 3, 65535}), "Version 10.2.3.65535 (64-bit)");
}

TEST_F(InformationDialogs, AboutDialogShowsTheProgramAndTheSystem) {
    TOpenedLinks links;
    const QString credits = QStringLiteral("Line one of the credits\nLine two\nLine three");
    TAboutDialog dialog(credits);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "About Vellumite");
    EXPECT_EQ(dialog.lblAppName->text(), "Vellumite");
    EXPECT_EQ(dialog.lblVersion->text(), AboutVersionText(ProgramFileVersion()));
    EXPECT_TRUE(dialog.lblVersion->text().startsWith("Version 8.0.0."));
    EXPECT_EQ(dialog.lblCopyright->text(), FileVersionInfo().Copyright);
    EXPECT_EQ(dialog.lblWinVersion->text(), OperatingSystemText());
    EXPECT_TRUE(dialog.lblMemory->text().endsWith(" GB") || dialog.lblMemory->text().endsWith(" MB"))
        << dialog.lblMemory->text().toStdString();
    EXPECT_EQ(dialog.lblMemAvailable->text(), "Physical memory available to Linux:");
    EXPECT_TRUE(dialog.lblAppName->font().bold());
    EXPECT_GT(dialog.lblAppName->font().pointSizeF(), dialog.lblVersion->font().pointSizeF());
    EXPECT_GT(dialog.lblVersion->font().pointSizeF(), dialog.lblMemory->font().pointSizeF());
    // Three lines of credits, in the dialog's own letters, are as high as the label lays
    // them out and seen whole in the box: not cut, not scrolled, no room left over.
    EXPECT_EQ(dialog.imgCredits->font(), dialog.font());
    EXPECT_EQ(dialog.imgCredits->height(), dialog.imgCredits->sizeHint().height());
    EXPECT_EQ(dialog.pnlCredits->viewport()->height(), dialog.imgCredits->height());
    EXPECT_GE(dialog.pnlCredits->viewport()->width(), dialog.imgCredits->sizeHint().width());
    EXPECT_EQ(dialog.pnlCredits->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(dialog.pnlCredits->horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(dialog.pnlCredits->verticalScrollBar()->isVisible());
    EXPECT_FALSE(dialog.pnlCredits->horizontalScrollBar()->isVisible());
    SaveArtefact(dialog, QStringLiteral("about_dialog"));

    Q_EMIT dialog.llblDomainName->linkActivated(kDefaultMakerWebSite);
    EXPECT_EQ(links.Opened, QStringList({kDefaultMakerWebSite}));

    // Close ends with 11, and so does Esc.
    dialog.hide();
    QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(dialog.exec(), TAbstractAboutDialog::CloseResult);
    QTimer::singleShot(0, [] {
        auto* shown = qobject_cast<TAboutDialog*>(QApplication::activeModalWidget());
        if (shown) shown->btnClose->click();
    });
    EXPECT_EQ(TAboutDialog::ShowModalEx(credits), TAbstractAboutDialog::CloseResult);
}

// One web address, from the settings: the About dialog, the welcome page, the printed
// pages and the fonts made all follow the setting MakerWebSite.
TEST_F(InformationDialogs, EveryWebAddressFollowsTheOneSetting) {
    TAppSettings settings;
    AppSettings = &settings;
    const struct {
        const char* setting;
        const char* site;
        const char* domain;
    } cases[] = {
        {"", "https://www.ostrel-hub.example/", "www.ostrel-hub.example"},
        {"https://fonts.example.net", "https://fonts.example.net/", "fonts.example.net"},
        {" https://hand.example.org/type/ ", "https://hand.example.org/type/", "hand.example.org"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        settings.MakerWebSite = QString::fromLatin1(c.setting);
        const QString site = QString::fromLatin1(c.site), domain = QString::fromLatin1(c.domain);
        // The About dialog shows the site and opens it.
        {
            TOpenedLinks links;
            TAboutDialog about(QStringLiteral("credits"));
            EXPECT_TRUE(about.llblDomainName->text().contains(">" + site + "<")) << about.llblDomainName->text().toStdString();
            Q_EMIT about.llblDomainName->linkActivated(site);
            EXPECT_EQ(links.Opened, QStringList({site}));
        }
        // The welcome page links to pages on it, and to no other site.
        const QString welcome = TWelcomeForm::WelcomeText();
        for (const char* page : {"vellumite/support/", "vellumite/faq/", "forum/"})
            EXPECT_TRUE(welcome.contains("[a=" + site + page + "]")) << page;
        EXPECT_EQ(welcome.count("[a=http"), 3);
        // The printed instruction page and the template pages' default title name it.
        EXPECT_EQ(InstructionPageTitle(), "Vellumite - " + domain);
        EXPECT_EQ(DefaultTemplateTitle(MakerSiteAddress()), "Vellumite - " + domain);
        // A new font carries it as its vendor's address.
        EXPECT_EQ(FinishingSettingsOf(&settings).MakerWebSite, site);
    }

    // A title never edited follows the site read from the file; one of the user's stays.
    settings.MakerWebSite = QStringLiteral("https://fonts.example.net/");
    settings.TemplateTitle = DefaultTemplateTitle(kDefaultMakerWebSite);
    ASSERT_TRUE(settings.SaveToFile());
    TAppSettings read;
    read.LoadFromFile();
    EXPECT_EQ(read.TemplateTitle, "Vellumite - fonts.example.net");
    EXPECT_EQ(TemplatePageSettingsOf(read).TemplateTitle, "Vellumite - fonts.example.net");
    settings.TemplateTitle = QStringLiteral("My own title");
    ASSERT_TRUE(settings.SaveToFile());
    read.LoadFromFile();
    EXPECT_EQ(read.TemplateTitle, "My own title");
    AppSettings = nullptr;
}

TEST_F(InformationDialogs, LongCreditsScroll) {
    QStringList lines;
    for (int i = 1; i <= 40; ++i) lines << QStringLiteral("Acknowledgement line %1").arg(i);
    TAboutDialog dialog(lines.join('\n'));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The label keeps all forty lines; the box shows five of them and scrolls.
    const int label = dialog.imgCredits->height();
    EXPECT_EQ(label, dialog.imgCredits->sizeHint().height());
    const int box = dialog.pnlCredits->viewport()->height();
    EXPECT_GE(box * 40, label * 5);
    EXPECT_LT(box * 40, label * 6);
    EXPECT_GT(dialog.pnlCredits->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(dialog.pnlCredits->horizontalScrollBar()->maximum(), 0);
}

#include "information_dialogs_test.moc"
