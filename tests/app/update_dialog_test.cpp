// The software-update dialog against an HTTPS update server on 127.0.0.1 serving
// fixture answers: what it asks, what it shows, when it asks at all, and that a
// server that stalls, answers garbage or too much, or sends the question on to a file
// gives a clear message and nothing else.

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSslSocket>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <optional>

#include "app/application_settings.h"
#include "app/rich_view.h"
#include "app/update_dialog.h"
#include "app_test_support.h"
#include "platform/datetime.h"
#include "support/local_http_server.h"

using namespace vellumite;

TEST(UpdateFormView, PagesCaptionsAndVisibilityFollowTheState) {
    const struct {
        TUpdateFormState State;
        int Page;
        const char* Caption;
        bool Visible;
    } cases[] = {
        {{false, false, false}, 0, "&Cancel", true},
        {{false, true, false}, 1, "&Close", true},
        {{false, true, true}, 1, "&Close", true},
        {{true, false, false}, 0, "&Cancel", false},
        {{true, true, false}, 1, "&Close", false},
        {{true, true, true}, 1, "&Close", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.State.InBackground << c.State.StatusShown << c.State.HasUpdates);
        const TUpdateFormView view = UpdateFormView(c.State);
        EXPECT_EQ(view.Page, c.Page);
        EXPECT_EQ(view.CancelCaption, c.Caption);
        EXPECT_EQ(view.Visible, c.Visible);
    }
}

TEST(UpdateFormView, AnErrorCannotAddMarkup) {
    EXPECT_EQ(UpdateCheckFailedText("bad [a=https://evil.example/]link[/a]"),
              "[h2]Update check failed[/h2][br][br]Cannot check for updates. Please make sure that:[br] [li] You "
              "are connected to the internet [li] Vellumite is allowed to make outgoing connections in your "
              "firewall.[br][br]The error was:[br][br]bad (a=https://evil.example/)link(/a)");
}

namespace {

QByteArray Fixture(const QString& aName) {
    QFile file(qEnvironmentVariable("VELLUMITE_FIXTURES") + "/update/" + aName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << aName.toStdString();
    return file.readAll();
}

// Records the addresses the desktop is asked to open, in place of the browser.
class TBrowser : public QObject {
    Q_OBJECT
public:
    TBrowser() { QDesktopServices::setUrlHandler("https", this, "Open"); }
    ~TBrowser() override { QDesktopServices::unsetUrlHandler("https"); }
    QStringList Opened;
public Q_SLOTS:
    void Open(const QUrl& aUrl) { Opened << aUrl.toString(); }
};

// The paragraphs' texts of the notes page, one a line.
QString PageText(const TUpdateForm& aForm) {
    QStringList lines;
    for (const TRichTextParagraph& paragraph : aForm.rvContent->Content().Paragraphs()) {
        QString line;
        for (const TRichTextItem& item : paragraph.Items) line += item.Text;
        lines << line;
    }
    return lines.join('\n');
}

class UpdateDialogTest : public WidgetTest {
protected:
    void SetUp() override {
        if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
        ASSERT_TRUE(identity.Valid()) << "openssl could not make a certificate";
        trust = std::make_unique<TScopedTrustedCertificate>(identity.Certificate());
        AppSettings = &settings;
        server = std::make_unique<TLocalHttpServer>(
            [this](const TRecordedRequest& r) {
                if (r.Target.startsWith("/stall")) {
                    release.Wait();
                    return TResponse{200, "late", ""};
                }
                if (r.Target.startsWith("/garbage")) return TResponse{200, QByteArray(4000, '\x9c'), ""};
                if (r.Target.startsWith("/huge")) return TResponse{200, QByteArray(10 * 1024 * 1024, 'x'), ""};
                if (r.Target.startsWith("/file")) return TResponse{302, "", "Location: file:///etc/passwd\r\n"};
                if (r.Target.startsWith("/current")) return TResponse{200, Fixture("versioninfo_current.xml"), ""};
                return TResponse{200, Fixture("versioninfo_update.xml"), ""};
            },
            identity.ServerConfiguration());
    }
    void TearDown() override {
        release.Open();
        AppSettings = nullptr;
    }
    void SetServer(const QString& aPath) {
        QSettings store(folders.ConfigFolder() + "/Ostrel-Hub/registry.ini", QSettings::IniFormat);
        store.setValue("Software/Ostrel-Hub/Vellumite/Updates/Server", server->Url(aPath));
        store.sync();
    }
    // Checks on demand as the Help menu does, and hands the dialog to `aLook` once its
    // notes or message are shown (or the bound passed); then closes it.
    int CheckInteractive(const std::function<void(TUpdateForm&)>& aLook) {
        TUpdateForm form;
        form.Timer1->setInterval(0);
        QTimer::singleShot(0, &form, [&] {
            EXPECT_TRUE(QTest::qWaitFor([&] { return form.State().StatusShown; }, 60000));
            aLook(form);
            form.btnCancel->click();
        });
        return form.CheckInteractive();
    }

    TPrivateUserFolders folders;
    TAppSettings settings;
    TTestTlsIdentity identity;
    std::unique_ptr<TScopedTrustedCertificate> trust;
    TGate release;
    std::unique_ptr<TLocalHttpServer> server;
    TUpdateRegistry registry;
};

} // namespace

TEST_F(UpdateDialogTest, OnDemandTheNotesAreShownWithTheirLinks) {
    SetServer("process.php");
    TBrowser browser;
    {
        // Before the answer: the check page.
        TUpdateForm form;
        EXPECT_EQ(form.windowTitle(), "Software Update");
        EXPECT_EQ(form.PageControl1->currentIndex(), 0);
        EXPECT_EQ(form.lblCheckStatus->text(), "Connecting to update server");
        EXPECT_EQ(form.btnCancel->text(), "&Cancel");
        form.show();
        SaveArtefact(form, QStringLiteral("update_checking"));
    }
    const int result = CheckInteractive([&](TUpdateForm& form) {
        ASSERT_TRUE(form.State().StatusShown);
        EXPECT_EQ(form.PageControl1->currentIndex(), 1);
        EXPECT_EQ(form.btnCancel->text(), "&Close");
        EXPECT_EQ(form.lblCheckStatus->text(), "Checking for new versions");
        // A line break after "[br]" is another: an empty line.
        EXPECT_EQ(PageText(form).toStdString(), "Vellumite 8.1 is available\n"
                                  " \n"
                                  "\u2022  Rounder curves in traced letters\n"
                                  "\u2022  Faster kerning\n"
                                  " \n"
                                  "Get version 8.1 or read what is new.");
        EXPECT_EQ(form.URLs(), QStringList({"$install$3", "https://ostrel-hub.example/vellumite/news"}));
        SaveArtefact(form, QStringLiteral("update_notes"));
        // The installer's link opens its download address in the browser; nothing is fetched.
        form.rvContentJump(0);
        form.rvContentJump(1);
        EXPECT_EQ(browser.Opened, QStringList({"https://ostrel-hub.example/download/vellumite-8.1.tar.gz",
                                               "https://ostrel-hub.example/vellumite/news"}));
    });
    EXPECT_EQ(result, TUpdateForm::mrAbort);
    // One question, as built from the settings: no identifier without consent.
    ASSERT_EQ(server->Requests().size(), 1u);
    const QByteArray target = server->Requests()[0].Target;
    EXPECT_TRUE(target.startsWith("/process.php?plt=other&app=vy&ver=")) << target.toStdString();
    EXPECT_TRUE(target.contains("&tar=x64&arc=")) << target.toStdString();
    EXPECT_TRUE(target.contains("&sid=&mod=0&hash=")) << target.toStdString();
    EXPECT_EQ(registry.LastUpdateCheck(), CurrentDayNumber());
}

TEST_F(UpdateDialogTest, EveryFailingServerGivesAClearMessageAndNothingElse) {
    const struct {
        const char* Path;
        const char* Error;
    } cases[] = {
        {"garbage", "XML error at line 1, column 1: "},
        {"huge", "The update server's answer is larger than 1 MB."},
        {"file", "The update server sent the question on to file:///etc/passwd; such redirections are not followed."},
        // Last: the server answers one question at a time, and this one it holds.
        {"stall", "The update server did not answer within 30 seconds."},
    };
    TBrowser browser;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        SetServer(c.Path);
        // The held answer: the tick counter moves on ten seconds at every look, so the
        // time-out passes after a few looks.
        std::atomic<uint64_t> now{1000000};
        std::optional<TScopedTickSource> ticks;
        if (QByteArray(c.Path) == "stall") ticks.emplace([&] { return now.fetch_add(10000); });
        CheckInteractive([&](TUpdateForm& form) {
            const QString text = PageText(form);
            EXPECT_TRUE(text.startsWith("Update check failed\n \nCannot check for updates.")) << text.toStdString();
            EXPECT_TRUE(text.contains("\nThe error was:\n \n" + QString::fromUtf8(c.Error))) << text.toStdString();
            EXPECT_EQ(form.UpdateInfo(), nullptr);
            EXPECT_TRUE(form.URLs().isEmpty());
            if (QByteArray(c.Path) == "file") SaveArtefact(form, QStringLiteral("update_failed"));
        });
    }
    EXPECT_TRUE(browser.Opened.isEmpty());
    // A failed check is no check: the record stays as it was.
    EXPECT_EQ(registry.LastUpdateCheck(), -1);
}

TEST_F(UpdateDialogTest, WithoutAServerNothingIsAsked) {
    CheckInteractive([&](TUpdateForm& form) {
        EXPECT_TRUE(PageText(form).endsWith("No update server is set, so no question was sent."));
    });
    EXPECT_TRUE(server->Requests().empty());
}

TEST_F(UpdateDialogTest, CancelEndsARunningCheck) {
    SetServer("stall");
    TUpdateForm form;
    form.Timer1->setInterval(0);
    QTimer::singleShot(0, &form, [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return server->Requests().size() == 1; }, 60000));
        EXPECT_TRUE(form.CheckRunning());
        form.btnCancel->click();
    });
    EXPECT_EQ(form.CheckInteractive(), TUpdateForm::mrAbort);
    EXPECT_FALSE(form.CheckRunning());
    EXPECT_FALSE(form.State().StatusShown);
}

TEST_F(UpdateDialogTest, BackgroundChecksFollowTheInterval) {
    SetServer("process.php");
    TDateTime now = EncodeDateTime(2024, 5, 1, 10, 0, 0, 0);
    TScopedClock clock([&] { return now; });
    auto runBackground = [&] {
        TUpdateForm::CreateFormEx(nullptr, true);
        TUpdateForm* form = TUpdateForm::Current();
        EXPECT_NE(form, nullptr);
        form->Timer1->setInterval(0);
        QTest::qWait(0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->CheckRunning() && !form->Timer1->isActive(); }, 60000));
        return form;
    };
    // Switched off: nothing asked, nothing recorded.
    settings.UpdateCheckInterval = 0;
    runBackground();
    EXPECT_TRUE(server->Requests().empty());
    EXPECT_EQ(registry.LastUpdateCheck(), -1);
    // The first start only records the day.
    settings.UpdateCheckInterval = 7;
    runBackground();
    EXPECT_TRUE(server->Requests().empty());
    EXPECT_EQ(registry.LastUpdateCheck(), static_cast<int32_t>(EncodeDate(2024, 5, 1)));
    // Seven days on: asked in the background; an update shows the dialog.
    now += 7;
    TUpdateForm* form = runBackground();
    ASSERT_EQ(server->Requests().size(), 1u);
    EXPECT_TRUE(server->Requests()[0].Target.contains("&mod=1&"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isModal());
    EXPECT_EQ(form->PageControl1->currentIndex(), 1);
    EXPECT_EQ(registry.LastUpdateCheck(), static_cast<int32_t>(EncodeDate(2024, 5, 8)));
    // Another seven days on, no update: asked, and nothing is shown.
    now += 7;
    SetServer("current");
    form = runBackground();
    EXPECT_EQ(server->Requests().size(), 2u);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(registry.LastUpdateCheck(), static_cast<int32_t>(EncodeDate(2024, 5, 15)));
    // A failing background check is not seen and leaves the record, so the next start asks again.
    now += 7;
    SetServer("garbage");
    form = runBackground();
    EXPECT_EQ(server->Requests().size(), 3u);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(registry.LastUpdateCheck(), static_cast<int32_t>(EncodeDate(2024, 5, 15)));
    TUpdateForm::FreeFormEx();
    EXPECT_EQ(TUpdateForm::Current(), nullptr);
}

#include "update_dialog_test.moc"
