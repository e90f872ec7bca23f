// The edge cases of the page input and of the font commands in the main window: which
// reader a file goes through, multi-page TIFF files filling consecutive pages, the
// replace question, the size warning, bad and hostile files refused with a message and
// nothing lost, a page of the wrong kind, a cancelled generation, a failed save, and a
// web font saved under a name without a suffix.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QStatusBar>
#include <QtEndian>
#include <zlib.h>

#include "app/application_settings.h"
#include "app/font_setup_dialog.h"
#include "app/generation_dialog.h"
#include "app/main_window.h"
#include "app/preview_frame.h"
#include "app/progress_dialog.h"
#include "app_test_support.h"
#include "font/font_container.h"
#include "fontdata/global_data_module.h"
#include "generator/font_template.h"
#include "generator/page_generator.h"
#include "generator/page_images.h"
#include "message_box_answers.h"
#include "platform/bitmap32.h"
#include "support/file_size_limit.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

TBitmap32 Solid(int aWidth, int aHeight, TColor32 aColor) {
    TBitmap32 b(aWidth, aHeight);
    b.Clear(aColor);
    return b;
}

void UseBasic(TMainFormVellumite& aWindow) {
    for (int i = 0; i < aWindow.TheFontTemplates->Count(); ++i)
        if (aWindow.TheFontTemplates->Items(i)->Name() == QLatin1String("Basic Character Set"))
            aWindow.cbTemplateEmpty->setCurrentIndex(i);
    ASSERT_TRUE(aWindow.IsSinglePage());
}

void OpenQueued(TMainFormVellumite& aWindow) {
    for (int i = 0; i < 300 && !aWindow.FilesToBeOpened.isEmpty(); ++i) QTest::qWait(10);
    QTest::qWait(20);
}

// A template of four pages of four cells each.
void UseFourPages(TMainFormVellumite& aWindow) {
    auto t = std::make_unique<TFontTemplate>();
    t->SetName(QStringLiteral("Four Pages"));
    t->TableColumns = 2;
    t->TableRows = 2;
    t->Characters->AssignCharactersEx(QStringLiteral("$41-$50"));
    aWindow.TheFontTemplates->Add(std::move(t));
    aWindow.cbTemplateEmpty->addItem(QStringLiteral("Four Pages"));
    aWindow.cbTemplateEmpty->setCurrentIndex(aWindow.cbTemplateEmpty->count() - 1);
    ASSERT_EQ(aWindow.LogicalTotalPages, 4);
    ASSERT_FALSE(aWindow.IsSinglePage());
}

// A PNG that declares aWidth x aHeight pixels and holds almost nothing.
QByteArray HugePng(quint32 aWidth, quint32 aHeight) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    auto chunk = [&](const char* type, const QByteArray& data) {
        QByteArray c;
        c.resize(4);
        qToBigEndian<quint32>(quint32(data.size()), c.data());
        const QByteArray body = QByteArray(type, 4) + data;
        c += body;
        QByteArray crc(4, '\0');
        qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))),
                              crc.data());
        png += c + crc;
    };
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(aWidth, ihdr.data());
    qToBigEndian<quint32>(aHeight, ihdr.data() + 4);
    ihdr[8] = 8;  // bit depth
    ihdr[9] = 2;  // RGB
    chunk("IHDR", ihdr);
    chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    chunk("IEND", QByteArray());
    return png;
}

// A little-endian baseline TIFF that declares aWidth x aHeight pixels of 8-bit grey.
QByteArray HugeTiff(quint32 aWidth, quint32 aHeight) {
    QByteArray t("II*\0", 4);
    t += QByteArray("\x08\0\0\0", 4);
    const struct {
        quint16 tag, type;
        quint32 count, value;
    } entries[] = {{256, 4, 1, aWidth}, {257, 4, 1, aHeight}, {258, 3, 1, 8}, {259, 3, 1, 1},
                   {262, 3, 1, 1},      {273, 4, 1, 200},     {277, 3, 1, 1}, {278, 4, 1, aHeight},
                   {279, 4, 1, 16}};
    QByteArray ifd(2, '\0');
    qToLittleEndian<quint16>(quint16(std::size(entries)), ifd.data());
    for (const auto& e : entries) {
        QByteArray entry(12, '\0');
        qToLittleEndian<quint16>(e.tag, entry.data());
        qToLittleEndian<quint16>(e.type, entry.data() + 2);
        qToLittleEndian<quint32>(e.count, entry.data() + 4);
        if (e.type == 3) qToLittleEndian<quint16>(quint16(e.value), entry.data() + 8);
        else qToLittleEndian<quint32>(e.value, entry.data() + 8);
        ifd += entry;
    }
    ifd += QByteArray(4, '\0');
    t += ifd;
    t += QByteArray(200 - t.size(), '\0');
    t += QByteArray(16, '\x80');
    return t;
}

void Write(const QString& aFile, const QByteArray& aBytes) {
    QFile f(aFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aBytes);
}

class MainWindowPagesTest : public WidgetTest {
protected:
    TPrivateUserFolders Home;
    QTemporaryDir Work;
    QString Path(const QString& aName) const { return Work.filePath(aName); }
};

TEST_F(MainWindowPagesTest, AThreeFrameTiffOnPageThreeOfFourFillsPagesThreeAndFour) {
    TMainFormVellumite window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    UseFourPages(window);
    AppSettings->WarnBeforeTemplatePageTooSmall = false;
    const TBitmap32 a = Solid(100, 150, 0xFFFF0000u), b = Solid(110, 160, 0xFF00FF00u), c = Solid(120, 170, 0xFF0000FFu);
    const QString tiff = Path(QStringLiteral("three.TIF"));  // any letter case goes through the multi-page reader
    WriteMultiPageTiff({&a, &b, &c}, tiff, 300);
    window.lbCompletedTemplate->setCurrentRow(2);
    window.lbCompletedTemplateClick();
    ASSERT_EQ(window.FMPPages->ItemIndex, 2);
    window.QueueFiles({tiff});
    OpenQueued(window);
    EXPECT_FALSE(window.FMPPages->Pages(0)->Valid());
    EXPECT_FALSE(window.FMPPages->Pages(1)->Valid());
    ASSERT_TRUE(window.FMPPages->Pages(2)->Valid());
    ASSERT_TRUE(window.FMPPages->Pages(3)->Valid());
    EXPECT_EQ(window.lbCompletedTemplate->item(0)->text(), QStringLiteral("Page 1 - <empty>"));
    EXPECT_EQ(window.lbCompletedTemplate->item(2)->text(), QStringLiteral("Page 3 - 100 x 150"));
    EXPECT_EQ(window.lbCompletedTemplate->item(3)->text(), QStringLiteral("Page 4 - 110 x 160"));
    EXPECT_EQ(window.FMPPages->Pages(3)->OrgFilename(), tiff);
    SaveArtefact(window, QStringLiteral("road_pages_tiff"));

    // Choosing a page shows its stored image without dropping anything.
    window.lbCompletedTemplate->setCurrentRow(2);
    window.lbCompletedTemplateClick();
    EXPECT_EQ(window.FTemplateImage.Width(), 100);
    EXPECT_EQ(window.FTemplateImage.Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(window.FPreviewFrame->gbCompletedTemplatePreview->title(), QStringLiteral(" Preview - three.TIF "));
    window.lbCompletedTemplate->setCurrentRow(0);
    window.lbCompletedTemplateClick();
    EXPECT_TRUE(window.FTemplateImage.Empty());
    EXPECT_EQ(window.FPreviewFrame->gbCompletedTemplatePreview->title(), QStringLiteral(" Preview - Empty "));
}

TEST_F(MainWindowPagesTest, DroppedFilesFillPagesOneByOneAskingBeforeReplacing) {
    TMainFormVellumite window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    UseFourPages(window);
    AppSettings->WarnBeforeTemplatePageTooSmall = false;
    const QString one = Path(QStringLiteral("one.png")), two = Path(QStringLiteral("two.png"));
    const QString upper = Path(QStringLiteral("three.JPG"));
    WritePng(Solid(100, 100, 0xFF000000u), one);
    WritePng(Solid(200, 100, 0xFF000000u), two);
    ASSERT_TRUE(QImage(50, 80, QImage::Format_RGB32).save(upper, "JPEG"));
    TMessageBoxAnswers answers;
    // Page 2 holds an image already: the question is asked there, and No keeps it.
    window.lbCompletedTemplate->setCurrentRow(1);
    window.lbCompletedTemplateClick();
    window.QueueFiles({two});
    OpenQueued(window);
    ASSERT_TRUE(window.FMPPages->Pages(1)->Valid());
    window.lbCompletedTemplate->setCurrentRow(0);
    window.lbCompletedTemplateClick();
    answers.Answer(QMessageBox::No);
    window.QueueFiles({one, one, upper});
    OpenQueued(window);
    ASSERT_EQ(answers.Texts.size(), 1);
    EXPECT_EQ(answers.Texts[0], QStringLiteral("You are about to replace page 2 of the completed template. Do you want "
                                               "to continue?"));
    EXPECT_EQ(window.lbCompletedTemplate->item(0)->text(), QStringLiteral("Page 1 - 100 x 100"));
    EXPECT_EQ(window.lbCompletedTemplate->item(1)->text(), QStringLiteral("Page 2 - 200 x 100"));
    // ".JPG" in capitals is read by the ordinary loader: one page, no moving on by itself.
    EXPECT_EQ(window.lbCompletedTemplate->item(2)->text(), QStringLiteral("Page 3 - 50 x 80"));
    EXPECT_EQ(window.FMPPages->ItemIndex, 2);
    EXPECT_FALSE(window.FMPPages->Pages(3)->Valid());
}

TEST_F(MainWindowPagesTest, TheSizeWarningBelow1500By2500) {
    TMainFormVellumite window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    UseBasic(window);
    TMessageBoxAnswers answers;
    answers.Picture(QStringLiteral("road_size_warning"));
    answers.Answer(QMessageBox::Yes);
    const QString small = Path(QStringLiteral("small.png")), enough = Path(QStringLiteral("enough.png"));
    WritePng(Solid(1200, 3000, 0xFFFFFFFFu), small);
    WritePng(Solid(1500, 2500, 0xFFFFFFFFu), enough);
    window.QueueFiles({small});
    OpenQueued(window);
    ASSERT_EQ(answers.Texts.size(), 1);
    EXPECT_EQ(answers.Texts[0],
              QStringLiteral("The dimensions of the image of the template page (1200 x 3000) do not meet the "
                             "recommended minimum of a 300 dpi scan resolution (around 2500 x 3500 pixels), and as a "
                             "result your generated font will lack the finer details."));
    EXPECT_EQ(answers.Titles[0], QStringLiteral("Template page dimensions"));
    window.QueueFiles({enough});
    OpenQueued(window);
    EXPECT_EQ(answers.Texts.size(), 1);
    EXPECT_EQ(window.FTemplateImage.Width(), 1500);
}

TEST_F(MainWindowPagesTest, BadFilesAreRefusedWithAMessageAndTheShownPageStays) {
    TMainFormVellumite window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    AppSettings->WarnBeforeTemplatePageTooSmall = false;
    UseBasic(window);
    const QString good = Path(QStringLiteral("good.png"));
    WritePng(Solid(300, 400, 0xFF102030u), good);
    window.QueueFiles({good});
    OpenQueued(window);
    ASSERT_EQ(window.FTemplateImage.Width(), 300);
    // A font that must outlive every refused file.
    window.fFontContainer = std::make_unique<TFontContainer>();
    window.fFontContainer->Init(false, 0);
    TFontContainer* const font = window.fFontContainer.get();

    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(64, 64, QImage::Format_RGB32).save(&buffer, "PNG");
    }
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty.png", QByteArray()},
        {"truncated.png", png.left(png.size() / 2)},
        {"corrupt.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, '\x5a')},
        {"letter.png", QByteArray("Dear reader,\nthis is no picture.\n")},
        {"huge.png", HugePng(100000, 100000)},
        {"huge.tif", HugeTiff(100000, 100000)},
    };
    for (const auto& c : cases) {
        TMessageBoxAnswers answers;
        const QString file = Path(QString::fromLatin1(c.name));
        Write(file, c.bytes);
        window.QueueFiles({file});
        OpenQueued(window);
        ASSERT_EQ(answers.Texts.size(), 1) << c.name;
        EXPECT_FALSE(answers.Texts[0].trimmed().isEmpty()) << c.name;
        EXPECT_EQ(window.FTemplateImage.Width(), 300) << c.name;
        EXPECT_EQ(window.FTemplateImage.Pixel(1, 1), 0xFF102030u) << c.name;
        EXPECT_EQ(window.fFontContainer.get(), font) << c.name;
        // The declared size is refused before anything of that size is allocated.
        if (QString::fromLatin1(c.name).startsWith(QLatin1String("huge"))) {
            EXPECT_TRUE(answers.Texts[0].contains(QLatin1String("100000"))) << answers.Texts[0].toStdString();
        }
    }
}

class MainWindowGenerateTest : public MainWindowPagesTest {
protected:
    // Shows the window holding a newly generated font that is not saved yet.
    static void ShowHoldingANewFont(TMainFormVellumite& aWindow) {
        aWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&aWindow));
        aWindow.fFontContainer = std::make_unique<TFontContainer>();
        aWindow.fFontContainer->Init(false, 0);
        aWindow.FIsNewGeneratedFont = true;
        aWindow.UpdateGUI();
    }

    // Generates from the page shown and answers the setup dialog; aWhileRunning runs
    // once the generation dialog shows its first progress.
    void Generate(TMainFormVellumite& aWindow, const std::function<void(TGenerateOutlinesForm&)>& aWhileRunning) {
        auto* timer = new QTimer(qApp);
        bool toldRunning = false;
        QObject::connect(timer, &QTimer::timeout, [&, timer] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* setup = qobject_cast<TFontGenerateSetupForm*>(w); setup && setup->isVisible() &&
                                                                              !setup->property("done").toBool()) {
                    setup->setProperty("done", true);
                    setup->IsFontInstalled = [](const QString&) { return false; };
                    setup->btnOk->click();
                }
                if (auto* dialog = qobject_cast<TGenerateOutlinesForm*>(w);
                    dialog && dialog->isVisible() && !toldRunning && aWhileRunning &&
                    (dialog->ProgressBar1->value() > 0 || dialog->ErrorOccured())) {
                    toldRunning = true;
                    timer->stop();
                    aWhileRunning(*dialog);
                }
            }
        });
        timer->start(5);
        aWindow.btnFontGenerate->click();
        timer->stop();
        timer->deleteLater();
    }
};

TEST_F(MainWindowGenerateTest, APageOfTheWrongKindAndACancelLeaveTheOldFont) {
    if (HandwritingFontPath().isEmpty()) GTEST_SKIP() << "no handwriting font installed";
    TMainFormVellumite window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    AppSettings->WarnBeforeTemplatePageTooSmall = false;
    UseBasic(window);
    window.FTemplateImage = Solid(1700, 2200, 0xFFFFFFFFu);  // a blank sheet
    window.fFontContainer = std::make_unique<TFontContainer>();
    window.fFontContainer->Init(false, 0);
    TFontContainer* const font = window.fFontContainer.get();
    window.UpdateGUI();
    ASSERT_TRUE(window.btnFontGenerate->isEnabled());
    QString error;
    Generate(window, [&](TGenerateOutlinesForm& aDialog) {
        for (int i = 0; i < 500 && !aDialog.ErrorOccured(); ++i) QTest::qWait(10);
        error = aDialog.lblInfo->text();
        SaveArtefact(aDialog, QStringLiteral("road_generation_wrong_page"));
        aDialog.Button1->click();
    });
    EXPECT_EQ(error, QStringLiteral("Could not detect template. Please make sure it is valid."));
    EXPECT_EQ(window.fFontContainer.get(), font);

    // Cancelled in the middle of a real run: the dialog returns, the font is the old one.
    TPageSetup setup;
    setup.Dpi = 300;
    setup.WriteAll = true;
    setup.FitToCells = true;
    window.FTemplateImage = GeneratePage(*window.ActiveFontTemplate, setup).Image;
    QString cancelling;
    Generate(window, [&](TGenerateOutlinesForm& aDialog) {
        aDialog.Button1->click();
        // What the dialog said while it waited for the worker.
        cancelling = aDialog.lblInfo->text();
    });
    EXPECT_EQ(cancelling, QStringLiteral("Cancelling; please wait."));
    EXPECT_EQ(window.fFontContainer.get(), font);
    EXPECT_EQ(AppSettings->NumberOfGeneratedFonts, 0);
}

TEST_F(MainWindowGenerateTest, AFailedSaveIsNotCountedAndTheCloseQuestionStays) {
    TMainFormVellumite window;
    ASSERT_NO_FATAL_FAILURE(ShowHoldingANewFont(window));
    TMessageBoxAnswers answers;
    // The folder cannot be written into: a file stands where it would be.
    const QString blocker = Path(QStringLiteral("not-a-folder"));
    Write(blocker, "x");
    answers.File(blocker + QStringLiteral("/font.ttf"));
    answers.Answer(QMessageBox::Ok);
    EXPECT_FALSE(window.SaveFont());
    EXPECT_GE(answers.FileDialogs, 1);
    ASSERT_FALSE(answers.Texts.isEmpty());
    EXPECT_TRUE(answers.Texts.last().contains(QLatin1String("cannot be saved"))) << answers.Texts.last().toStdString();
    EXPECT_TRUE(window.FIsNewGeneratedFont);
    EXPECT_TRUE(window.TheFontFileName.isEmpty());
    EXPECT_EQ(AppSettings->NumberOfStoredFonts, 0);
}

// A web font saved under a name without a suffix is written in the format the dialog
// starts with, WOFF2, and named for it.
TEST_F(MainWindowGenerateTest, AWebFontSavedUnderABareNameIsWOFF2) {
    TdmGlobalNon globalNon;  // the application progress the export dialog shows
    TMainFormVellumite window;
    ASSERT_NO_FATAL_FAILURE(ShowHoldingANewFont(window));
    ASSERT_TRUE(window.btnFontSaveWebFont->isEnabled());
    TMessageBoxAnswers answers;
    answers.File(Path(QStringLiteral("Bare")));
    window.btnFontSaveWebFont->click();
    EXPECT_EQ(answers.FileDialogs, 1);
    EXPECT_TRUE(answers.Texts.isEmpty()) << answers.Texts.join(u'|').toStdString();
    const QString saved = Path(QStringLiteral("Bare.woff2"));
    EXPECT_EQ(window.TheFontFileName.toStdString(), saved.toStdString());
    const QStringList left = QDir(Work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left.join(u'|').toStdString(), "Bare.woff2");
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(4), QByteArray("wOF2"));
}

// A window holding an unsaved font, and the user's earlier file where it will be saved.
class MainWindowExportTest : public MainWindowGenerateTest {
protected:
    TdmGlobalNon GlobalNon;  // the application progress the dialog shows
    TMainFormVellumite Window;
    TMessageBoxAnswers Answers;
    QTimer ReplaceAnswer;
    const QByteArray OldBytes = QByteArrayLiteral("the font saved yesterday");
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ShowHoldingANewFont(Window));
        Write(Path(QStringLiteral("font.ttf")), OldBytes);
        Answers.File(Path(QStringLiteral("font.ttf")));
        // The file dialog asks whether to replace the file while Answers is still
        // answering the dialog: a timer of its own says Yes.
        QObject::connect(&ReplaceAnswer, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w);
                    box && box->isVisible() && box->text().contains(QLatin1String("already exists")))
                    box->button(QMessageBox::Yes)->click();
        });
        ReplaceAnswer.start(5);
    }
    // The font is not counted as saved, the user's file is as it was and nothing else
    // is left in the folder.
    void ExpectNothingSavedOrLeft() {
        EXPECT_TRUE(Window.FIsNewGeneratedFont);
        EXPECT_TRUE(Window.TheFontFileName.isEmpty());
        EXPECT_EQ(AppSettings->NumberOfStoredFonts, 0);
        QFile old(Path(QStringLiteral("font.ttf")));
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), OldBytes);
        EXPECT_EQ(QDir(Work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("font.ttf")});
    }
};

// Calls back with every progress dialog as it is shown, before its worker starts.
class TProgressDialogShown : public QObject {
public:
    explicit TProgressDialogShown(std::function<void(TProgressDialog&)> aShown) : fShown(std::move(aShown)) {
        qApp->installEventFilter(this);
    }
    ~TProgressDialogShown() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override {
        if (aEvent->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<TProgressDialog*>(aWatched)) fShown(*dialog);
        return false;
    }

private:
    std::function<void(TProgressDialog&)> fShown;
};

// The user cancels at the export's first progress report: the worker waits for that
// report to be shown, so the export cannot have ended before the cancel.
TEST_F(MainWindowExportTest, CancelDuringTheExportLeavesNothingHalfWritten) {
    QString action;
    QString cancelling;
    const TProgressDialogShown watcher([&](TProgressDialog& aDialog) {
        QObject::connect(aDialog.ProgressBar1, &QProgressBar::valueChanged, &aDialog, [&, dialog = &aDialog](int aValue) {
            if (aValue <= 0 || !dialog->Button->isEnabled()) return;
            action = dialog->lblAction->text();
            dialog->Button->click();
            cancelling = dialog->lblAction->text();
            SaveArtefact(*dialog, QStringLiteral("road_export_cancelling"));
        });
    });
    EXPECT_FALSE(Window.SaveFont());
    EXPECT_EQ(action, QStringLiteral("Preparing font for export..."));
    EXPECT_EQ(cancelling, QStringLiteral("Cancelling..."));
    EXPECT_EQ(Window.statusBar()->currentMessage(), QStringLiteral("Saving was cancelled: the font was not saved."));
    SaveArtefact(Window, QStringLiteral("road_export_cancelled"));
    EXPECT_TRUE(Answers.Texts.isEmpty()) << Answers.Texts.join(u'|').toStdString();
    ExpectNothingSavedOrLeft();
}

TEST_F(MainWindowExportTest, AWriteThatFailsIsToldInWordsAndLosesNothing) {
    QString told;
    QPixmap picture;
    auto* closer = new QTimer(&Window);
    QObject::connect(closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<TProgressDialog*>(w);
                dialog && dialog->isVisible() && dialog->Button->text() == QLatin1String("&Close")) {
                told = dialog->lblAction->text();
                picture = dialog->grab();  // saved once files may grow again
                dialog->Button->click();
            }
    });
    closer->start(10);
    bool saved = true;
    {
        const TFileSizeLimit limit(64);
        ASSERT_TRUE(limit.Set());
        saved = Window.SaveFont();
    }
    closer->stop();
    EXPECT_TRUE(picture.save(QStringLiteral(VELLUMITE_ARTEFACTS_DIR "/road_export_disk_full.png")));
    EXPECT_FALSE(saved);
    // It names the file the user chose, not the temporary file the bytes went to first.
    EXPECT_TRUE(told.startsWith(QStringLiteral("Cannot write file \"%1\".").arg(Path(QStringLiteral("font.ttf")))))
        << told.toStdString();
    EXPECT_TRUE(told.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG)))) << told.toStdString();
    EXPECT_TRUE(Window.statusBar()->currentMessage().isEmpty());
    ExpectNothingSavedOrLeft();
}

} // namespace
