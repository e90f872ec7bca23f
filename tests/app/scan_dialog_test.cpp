// Scanning through SANE's "test" backend, with a private configuration folder: the
// device list, a scanned page, the device dialog, the message when there is no
// scanner, and the scanned page entering the main window like a loaded file.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sane/sane.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/application_settings.h"
#include "app/main_window.h"
#include "app/preview_frame.h"
#include "app/scan_dialog.h"
#include "app_test_support.h"
#include "message_box_answers.h"
#include "platform/scanner.h"
#include "support/named_child.h"

using namespace vellumite;

namespace {

// SANE reads its backends from this folder alone. SANE keeps the folder it found
// first for the life of the process, so every test uses the same folder and only its
// list of backends changes.
class TPrivateSane {
public:
    explicit TPrivateSane(const QByteArray& aBackends) {
        KeepTestBackendLoaded();
        static QTemporaryDir folder; // removed when the test program ends
        QFile dll(folder.filePath(QStringLiteral("dll.conf")));
        EXPECT_TRUE(dll.open(QIODevice::WriteOnly | QIODevice::Truncate));
        dll.write(aBackends);
        dll.close();
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(folder.path()));
    }

private:
    // SANE unloads its backends when a session ends. The test backend keeps its 64 KiB read
    // buffer when a scan is stopped while its reader runs, and once the backend is unloaded
    // the leak checker can only report that buffer as coming from an unknown module. Kept
    // loaded, the buffer is reported under the backend's name, which scripts/lsan.supp
    // lets go.
    static void KeepTestBackendLoaded() {
        static const bool kept = [] {
            Dl_info info{};
            if (!dladdr(reinterpret_cast<void*>(&sane_init), &info) || !info.dli_fname) return false;
            const QString backend = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() +
                                    QStringLiteral("/sane/libsane-test.so.1");
            return dlopen(QFile::encodeName(backend).constData(), RTLD_NOW | RTLD_NODELETE) != nullptr;
        }();
        EXPECT_TRUE(kept) << "SANE's test backend was not found beside libsane";
    }
};

// Presses Scan in the device dialog once it shows, after a picture.
void ChooseFirstScanner() {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<TScanDeviceForm*>(w);
            if (!form || !form->isVisible()) continue;
            timer->stop();
            timer->deleteLater();
            SaveArtefact(*form, QStringLiteral("scan_device_dialog"));
            form->btnOk->click();
            return;
        }
    });
    timer->start(5);
}

class ScanTest : public WidgetTest {};

TEST_F(ScanTest, TheTestBackendListsItsDeviceAndScansAPage) {
    TPrivateSane sane("test\n");
    const QList<TScannerDevice> devices = ScannerDevices();
    ASSERT_GE(devices.size(), 1);
    EXPECT_EQ(devices[0].Name, QStringLiteral("test:0"));
    TBitmap32 page;
    int reports = 0;
    ASSERT_TRUE(ScanPage(devices[0].Name, page, [] { return false; }, [&](int) { ++reports; }));
    // The test device's page is 80 x 100 mm, scanned at 300 dpi.
    EXPECT_NEAR(page.Width(), 945, 2);
    EXPECT_NEAR(page.Height(), 1181, 2);
    EXPECT_GT(reports, 0);
    // The default picture of the test device is solid black.
    EXPECT_EQ(page.Pixel(page.Width() / 2, page.Height() / 2), 0xFF000000u);
    // Stopped before the first read: no page.
    TBitmap32 stopped;
    EXPECT_FALSE(ScanPage(devices[0].Name, stopped, [] { return true; }, {}));
    // A device that is not there is told by name.
    TBitmap32 none;
    try {
        ScanPage(QStringLiteral("test:7"), none, {}, {});
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("test:7"))) << e.Message().toStdString();
    }
}

// Two devices that show as one make and model are told apart by their names; a
// device alone keeps its plain caption.
TEST_F(ScanTest, DevicesOfOneMakeAndModelAreToldApart) {
    TScannerDevice first{QStringLiteral("test:0"), QStringLiteral("Noname"), QStringLiteral("frontend-tester"),
                         QStringLiteral("virtual device")};
    TScannerDevice second = first;
    second.Name = QStringLiteral("test:1");
    TScannerDevice other{QStringLiteral("escl:https://10.0.0.5"), QStringLiteral("HP"), QStringLiteral("OfficeJet"),
                         QStringLiteral("flatbed scanner")};
    TScanDeviceForm form(nullptr, {first, second, other});
    QStringList shown;
    for (int i = 0; i < form.lbDevices->count(); ++i) shown << form.lbDevices->item(i)->text();
    EXPECT_EQ(shown, QStringList({QString::fromUtf8("Noname frontend-tester (virtual device) \u2013 test:0"),
                                  QString::fromUtf8("Noname frontend-tester (virtual device) \u2013 test:1"),
                                  QStringLiteral("HP OfficeJet (flatbed scanner)")}));
    EXPECT_EQ(shown.removeDuplicates(), 0);
}

TEST_F(ScanTest, WithoutAScannerAMessageInsteadOfAnEmptyDialog) {
    TPrivateSane sane("");
    TMessageBoxAnswers answers;
    answers.Answer(QMessageBox::Ok);
    answers.Picture(QStringLiteral("scan_no_scanner"));
    TBitmap32 page;
    EXPECT_FALSE(ScanOnePage(nullptr, nullptr, page));
    ASSERT_EQ(answers.Texts.size(), 1);
    EXPECT_EQ(answers.Texts[0], QString::fromLatin1(kNoScannerText));
    EXPECT_TRUE(page.Empty());
}

TEST_F(ScanTest, AScannedPageEntersTheMainWindowLikeALoadedFile) {
    TPrivateUserFolders home;
    TPrivateSane sane("test\n");
    TMainFormVellumite window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TMessageBoxAnswers answers;
    answers.Answer(QMessageBox::Yes);  // the scan information
    answers.Answer(QMessageBox::Yes);  // the size warning
    ChooseFirstScanner();
    Child<QPushButton>(window, "btnCompletedTemplateScan")->click();
    ASSERT_FALSE(window.Road().PageImage().Empty()) << answers.Texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(answers.Titles.value(0), QStringLiteral("Inform scan template"));
    EXPECT_EQ(answers.Titles.value(1), QStringLiteral("Template page dimensions"));
    EXPECT_EQ(Child<TFramePreview>(window, "FPreviewFrame")->gbCompletedTemplatePreview->title(), QStringLiteral(" Preview - Scanner "));
    EXPECT_EQ(window.CurrentStep(), 2);
    SaveArtefact(window, QStringLiteral("scan_main_window"));
}

} // namespace
