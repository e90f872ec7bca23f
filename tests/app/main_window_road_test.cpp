// The road through the main window: a filled-in page of "Basic Character Set" comes in
// by the open dialog, by a drop and by the clipboard, the font is generated with the
// setup dialog's defaults, shown in the preview text in its own memory font, saved as
// TrueType, WOFF and WOFF2 and installed into the private user folders. Peers judge
// the files: OTS sanitizes each, fc-scan reads the names, fc-list finds the installed
// font. The road's edge cases run against the road alone (font_road_test.cpp).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QStatusBar>
#include <iostream>
#include <vector>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "app/application_settings.h"
#include "app/font_setup_dialog.h"
#include "app/generation_dialog.h"
#include "app/main_window.h"
#include "app/preview_frame.h"
#include "app/template_editor_dialog.h"
#include "app/template_preview.h"
#include "app_test_support.h"
#include "font/font_container.h"
#include "fontdata/global_data_module.h"
#include "generator/font_template.h"
#include "generator/page_generator.h"
#include "generator/page_images.h"
#include "message_box_answers.h"
#include "platform/bitmap32.h"
#include "platform/images.h"
#include "support/named_child.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

void ExpectSanitized(const QString& aFile) {
    int code = -1;
    const QString out = ProgramOutput(QStringLiteral("ots-sanitize"), {aFile}, &code);
    EXPECT_EQ(code, 0) << aFile.toStdString() << ": " << out.toStdString();
}

// Runs the idle passes until the queue of files is worked off.
void OpenQueuedFiles(TMainFormVellumite& aWindow) {
    for (int i = 0; i < 200 && aWindow.Road().HasQueuedFiles(); ++i) QTest::qWait(10);
    QTest::qWait(20);
}

void SelectTemplateNamed(TMainFormVellumite& aWindow, const QString& aName) {
    for (int i = 0; i < aWindow.FontTemplates().Count(); ++i)
        if (aWindow.FontTemplates().Items(i)->Name() == aName) {
            Child<QComboBox>(aWindow, "cbTemplateEmpty")->setCurrentIndex(i);
            break;
        }
    ASSERT_NE(aWindow.ActiveFontTemplate(), nullptr);
    ASSERT_EQ(aWindow.ActiveFontTemplate()->Name(), aName);
}

// Answers the setup dialog with its defaults under the given name, after a picture.
void AnswerSetup(const QString& aName, const QString& aPicture, QString* aProposed = nullptr) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* setup = qobject_cast<TFontGenerateSetupForm*>(w);
            if (!setup || !setup->isVisible()) continue;
            timer->stop();
            timer->deleteLater();
            if (aProposed) *aProposed = setup->edFontName->text();
            setup->edFontName->setText(aName);
            if (!aPicture.isEmpty()) SaveArtefact(*setup, aPicture);
            setup->IsFontInstalled = [](const QString&) { return false; };
            setup->btnOk->click();
            return;
        }
    });
    timer->start(5);
}

// Takes a picture of the generation dialog once it shows cells.
void PictureGeneration(const QString& aName) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<TGenerateOutlinesForm*>(w);
            if (!dialog || !dialog->isVisible()) continue;
            QImage blank(dialog->Cells().size(), dialog->Cells().format());
            blank.fill(0xFFFFFFFFu);
            if (dialog->Cells() == blank) return;
            timer->stop();
            timer->deleteLater();
            SaveArtefact(*dialog, aName);
            return;
        }
    });
    timer->start(10);
}


// The ink of a picture (coverage of at least half) cut to its bounding box and
// scaled to a square grid, so that two drawings of one shape at other sizes and
// places compare cell by cell.
std::vector<uint8_t> NormalizedInk(const QImage& aGrey, int aGrid) {
    QRect box;
    for (int y = 0; y < aGrey.height(); ++y)
        for (int x = 0; x < aGrey.width(); ++x)
            if (qGray(aGrey.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    std::vector<uint8_t> ink(size_t(aGrid) * size_t(aGrid), 0);
    if (box.isEmpty()) return ink;
    const QImage scaled = aGrey.copy(box).scaled(aGrid, aGrid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < aGrid; ++y)
        for (int x = 0; x < aGrid; ++x) ink[size_t(y) * size_t(aGrid) + size_t(x)] = qGray(scaled.pixel(x, y)) < 128;
    return ink;
}

double IoU(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int64_t both = 0, either = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        both += a[i] & b[i];
        either += a[i] | b[i];
    }
    return either ? double(both) / double(either) : 0;
}

// The written glyph of a cell, black on white.
QImage WrittenGlyph(const TCellTruth& aCell) {
    QImage image(aCell.GlyphWidth, aCell.GlyphHeight, QImage::Format_RGB32);
    for (int y = 0; y < aCell.GlyphHeight; ++y)
        for (int x = 0; x < aCell.GlyphWidth; ++x) {
            const int c = 255 - uint8_t(aCell.GlyphBitmap[qsizetype(y) * aCell.GlyphWidth + x]);
            image.setPixel(x, y, qRgb(c, c, c));
        }
    return image;
}

// The font's glyph of the character, drawn black on white at a large size.
QImage FontGlyph(const QRawFont& aFont, char32_t aCodePoint) {
    const QList<quint32> glyphs = aFont.glyphIndexesForString(QString::fromUcs4(&aCodePoint, 1));
    if (glyphs.isEmpty() || glyphs.first() == 0) return QImage();
    QPainterPath path = aFont.pathForGlyph(glyphs.first());
    const QRectF bounds = path.boundingRect();
    QImage image(int(bounds.width()) + 8, int(bounds.height()) + 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(4 - bounds.left(), 4 - bounds.top());
    painter.fillPath(path, Qt::black);
    return image;
}

const QString kFamily = QStringLiteral("Road Hand");

class MainWindowRoadTest : public WidgetTest {
protected:
    TPrivateUserFolders Home;
    QTemporaryDir Work;
    void SetUp() override { QGuiApplication::clipboard()->clear(); }
    void TearDown() override {
        fWindow.reset();
        fGlobalNon.reset();
    }
    QString Path(const QString& aName) const { return Work.filePath(aName); }
    // A main window shown, with the application progress its export and generation
    // dialogs show; both live until the test ends.
    TMainFormVellumite& ShowWindow() {
        fGlobalNon = std::make_unique<TdmGlobalNon>();
        fWindow = std::make_unique<TMainFormVellumite>();
        fWindow->show();
        return *fWindow;
    }

private:
    std::unique_ptr<TdmGlobalNon> fGlobalNon;
    std::unique_ptr<TMainFormVellumite> fWindow;
};

TEST_F(MainWindowRoadTest, PagesInGenerateSaveAndInstall) {
    if (HandwritingFontPath().isEmpty()) GTEST_SKIP() << "no handwriting font installed";
    TMainFormVellumite window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TMessageBoxAnswers answers;
    SelectTemplateNamed(window, QStringLiteral("Basic Character Set"));
    ASSERT_TRUE(window.IsSinglePage());

    // The empty page saved as an image, then written into by the test page generator.
    answers.File(Path(QStringLiteral("empty.png")), QStringLiteral("Portable Network Graphics (*.png)"));
    Child<QPushButton>(window, "btnEmptyTemplateSaveAs")->click();
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("empty.png"))) ||
                QFileInfo::exists(Path(QStringLiteral("empty_1.png"))) || !QDir(Work.path()).isEmpty());
    EXPECT_EQ(window.statusBar()->currentMessage(),
              QStringLiteral("The template was saved as %1.").arg(Path(QStringLiteral("empty.png"))));
    TPageSetup setup;
    setup.Dpi = 300;
    setup.FitToCells = true;
    setup.WriteAll = true;
    const TGeneratedPage page = GeneratePage(*window.ActiveFontTemplate(), setup);
    const QString filled = Path(QStringLiteral("filled.png"));
    WritePng(page.Image, filled);

    // By the open dialog.
    answers.File(filled);
    Child<QPushButton>(window, "btnCompletedTemplateLoad")->click();
    OpenQueuedFiles(window);
    ASSERT_EQ(window.Road().PageImage().Width(), page.Image.Width());
    EXPECT_TRUE(answers.Texts.isEmpty()) << "a 300 dpi page needs no size warning";
    EXPECT_EQ(window.CurrentStep(), 2);
    EXPECT_TRUE(Child<TFramePreview>(window, "FPreviewFrame")->btnCompletedTemplateRotate180->isEnabled());
    EXPECT_EQ(Child<TFramePreview>(window, "FPreviewFrame")->gbCompletedTemplatePreview->title(), QStringLiteral(" Preview - filled.png "));
    SaveArtefact(window, QStringLiteral("road_step2_loaded"));

    // By a drop.
    window.Road().PageImage() = TPackedPage();
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(filled)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
    }
    OpenQueuedFiles(window);
    EXPECT_EQ(window.Road().PageImage().Width(), page.Image.Width());

    // By the clipboard.
    window.Road().PageImage() = TPackedPage();
    QApplication::clipboard()->setImage(QImage(filled));
    QTest::qWait(20);
    EXPECT_TRUE(Child<QPushButton>(window, "btnCompletedTemplatePaste")->isEnabled());
    Child<QPushButton>(window, "btnCompletedTemplatePaste")->click();
    ASSERT_EQ(window.Road().PageImage().Width(), page.Image.Width());
    EXPECT_EQ(window.Road().PageImage().Pixel(5, 5), page.Image.Pixel(5, 5));
    EXPECT_EQ(Child<TFramePreview>(window, "FPreviewFrame")->gbCompletedTemplatePreview->title(), QStringLiteral(" Preview - Clipboard "));

    // Generate with the setup dialog's defaults.
    window.ShowStepFont();
    EXPECT_TRUE(Child<QPushButton>(window, "btnFontGenerate")->isEnabled());
    AnswerSetup(kFamily, QStringLiteral("road_setup_dialog"));
    PictureGeneration(QStringLiteral("road_generation_dialog"));
    answers.Answer(QMessageBox::Ok);  // the first font
    Child<QPushButton>(window, "btnFontGenerate")->click();
    ASSERT_NE(window.Road().Font(), nullptr);
    EXPECT_TRUE(window.Road().IsNewFont());
    EXPECT_EQ(window.Road().FullFontName(), kFamily);
    EXPECT_TRUE(answers.Texts.contains(QStringLiteral(
        "Congratulations, you have generated your first font! You can now save and install the font file.")));
    EXPECT_EQ(AppSettings->NumberOfGeneratedFonts, 1);

    // The preview shows the registered memory font.
    ASSERT_TRUE(window.FontPreview().Active);
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(window.FontPreview().Handle).contains(window.FontPreview().Family));
    EXPECT_TRUE(window.FontPreview().Family.startsWith(QLatin1String("A Vellumite Font ")));
    EXPECT_EQ(Child<QPlainTextEdit>(window, "mmFontPreview")->font().family(), window.FontPreview().Family);
    EXPECT_TRUE(Child<QPlainTextEdit>(window, "mmFontPreview")->isVisible());
    QApplication::processEvents();
    SaveArtefact(window, QStringLiteral("road_step3_font_preview"));

    // Saved as TrueType, WOFF and WOFF2.
    const QString ttf = Path(QStringLiteral("RoadHand.ttf"));
    answers.File(ttf);
    Child<QPushButton>(window, "btnFontSaveAs")->click();
    ASSERT_TRUE(QFileInfo::exists(ttf));
    // Each save says so, naming the file.
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("The font was saved as %1.").arg(ttf));
    QApplication::processEvents();
    SaveArtefact(window, QStringLiteral("road_step3_font_saved"));
    EXPECT_FALSE(window.Road().IsNewFont());
    EXPECT_EQ(window.Road().FontFileName(), ttf);
    EXPECT_EQ(AppSettings->NumberOfStoredFonts, 1);
    const QString woff = Path(QStringLiteral("RoadHand.woff"));
    answers.File(woff, QStringLiteral("Web Open Font Format 1 (*.woff)"));
    Child<QPushButton>(window, "btnFontSaveWebFont")->click();
    const QString woff2 = Path(QStringLiteral("RoadHand.woff2"));
    answers.File(woff2, QStringLiteral("Web Open Font Format 2 (*.woff2)"));
    Child<QPushButton>(window, "btnFontSaveWebFont")->click();
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("The font was saved as %1.").arg(woff2));
    // The name proposed agrees with the type the dialog starts with, WOFF2.
    const QString proposedWeb = Path(kFamily + QStringLiteral(".woff2"));
    answers.File(QString());
    Child<QPushButton>(window, "btnFontSaveWebFont")->click();
    EXPECT_EQ(window.Road().FontFileName().toStdString(), proposedWeb.toStdString());
    for (const QString& file : {ttf, woff, woff2, proposedWeb}) {
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        ExpectSanitized(file);
    }
    EXPECT_EQ(QFile(woff).open(QIODevice::ReadOnly) ? QFile(woff).size() > 0 : false, true);
    {
        QFile f(woff);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.read(4), QByteArray("wOFF"));
        QFile g(woff2);
        ASSERT_TRUE(g.open(QIODevice::ReadOnly));
        EXPECT_EQ(g.read(4), QByteArray("wOF2"));
    }
    // Nothing staged is left beside the files.
    EXPECT_EQ(QDir(Work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(".vellumite").size(),
              0);
    EXPECT_EQ(ProgramOutput(QStringLiteral("fc-scan"), {QStringLiteral("--format"), QStringLiteral("%{family}|%{fullname}"), ttf}),
              kFamily + QLatin1Char('|') + kFamily);
    const QString artefacts = QStringLiteral(VELLUMITE_ARTEFACTS_DIR);
    QFile::remove(artefacts + "/road_font.ttf");
    QFile::remove(artefacts + "/road_font.woff2");
    QFile::copy(ttf, artefacts + "/road_font.ttf");
    QFile::copy(woff2, artefacts + "/road_font.woff2");

    // The glyphs are the written ones: the saved font draws each written character
    // over the same ink as the generator's glyph.
    const QRawFont raw(ttf, 200);
    ASSERT_TRUE(raw.isValid());
    // A small letter drawn at 48 pixels moves by a few hundredths of IoU when the frame's
    // corners fall a fraction of a pixel elsewhere; the mean over every letter is what
    // shows a tracing that lost the written shapes.
    int checked = 0;
    double worst = 1;
    double sum = 0;
    for (const TCellTruth& cell : page.Cells) {
        // Letters and digits: shapes whose ink box tells their proportions.
        if (!cell.Written || cell.CodePoint > 0x7F || !QChar(char16_t(cell.CodePoint)).isLetterOrNumber()) continue;
        const QImage drawn = FontGlyph(raw, char32_t(cell.CodePoint));
        ASSERT_FALSE(drawn.isNull()) << cell.CodePoint;
        const double iou = IoU(NormalizedInk(WrittenGlyph(cell), 48), NormalizedInk(drawn, 48));
        EXPECT_GE(iou, 0.83) << "U+" << std::hex << cell.CodePoint;
        worst = std::min(worst, iou);
        sum += iou;
        ++checked;
    }
    EXPECT_GE(checked, 62);
    EXPECT_GE(sum / std::max(checked, 1), 0.91);
    std::cout << "[ IoU ] " << checked << " letters and digits, the worst " << worst << ", the mean "
              << sum / std::max(checked, 1) << "\n";

    // Installed for the user; a second time asks before replacing it: No leaves it, Yes
    // replaces it.
    answers.Answer(QMessageBox::Ok);
    Child<QPushButton>(window, "btnFontInstall")->click();
    EXPECT_EQ(answers.Texts.last(), QStringLiteral("Font 'Road Hand' successfully installed."));
    const QString installedFile =
        QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("fonts/Road Hand.ttf"));
    const QStringList fcList{QStringLiteral("--format=%{file}\\n"), QStringLiteral(":fullname=Road Hand")};
    EXPECT_EQ(ProgramOutput(QStringLiteral("fc-list"), fcList), installedFile + u'\n');
    const QString replaceQuestion = QStringLiteral("The font 'Road Hand' is already installed (") + installedFile +
                                    QStringLiteral("). Do you want to replace it with the font you made now?");
    int shown = answers.Texts.size();
    answers.Answer(QMessageBox::No);
    Child<QPushButton>(window, "btnFontInstall")->click();
    ASSERT_EQ(answers.Texts.size(), shown + 1);
    EXPECT_EQ(answers.Texts.last(), replaceQuestion);
    shown = answers.Texts.size();
    answers.Picture(QStringLiteral("main_window_install_replace_question"));
    answers.Answer(QMessageBox::Yes);
    answers.Answer(QMessageBox::Ok);
    Child<QPushButton>(window, "btnFontInstall")->click();
    ASSERT_EQ(answers.Texts.size(), shown + 2);
    EXPECT_EQ(answers.Texts[shown], replaceQuestion);
    EXPECT_EQ(answers.Texts.last(), QStringLiteral("Font 'Road Hand' successfully installed."));
    EXPECT_EQ(ProgramOutput(QStringLiteral("fc-list"), fcList), installedFile + u'\n');

    // A second generation proposes the name of the first and says nothing of a first font.
    QString proposed;
    const int messages = answers.Texts.size();
    window.ShowStepFont();
    AnswerSetup(QStringLiteral("Road Hand Two"), QString(), &proposed);
    Child<QPushButton>(window, "btnFontGenerate")->click();
    EXPECT_EQ(proposed, kFamily);
    EXPECT_EQ(answers.Texts.size(), messages);
    EXPECT_EQ(AppSettings->NumberOfGeneratedFonts, 2);
    EXPECT_EQ(window.Road().FullFontName(), QStringLiteral("Road Hand Two"));
    EXPECT_TRUE(window.Road().IsNewFont());
    EXPECT_TRUE(window.Road().FontFileName().isEmpty());

    // Turning the page drops the font.
    window.ShowStepCompletedTemplate();
    Child<TFramePreview>(window, "FPreviewFrame")->btnCompletedTemplateRotate180->trigger();
    EXPECT_EQ(window.Road().Font(), nullptr);
    EXPECT_FALSE(window.FontPreview().Active);
    EXPECT_FALSE(Child<QPushButton>(window, "btnFontSaveAs")->isEnabled());
    window.close();
}

// The window shows the road's pages: a three-frame TIFF dropped on page 3 of a
// four-page template fills the list's pages 3 and 4, and choosing a page in the list
// shows its image and name, or the empty page.
TEST_F(MainWindowRoadTest, ThePageListShowsTheRoadsPages) {
    TMainFormVellumite window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto fourPages = std::make_unique<TFontTemplate>();
    fourPages->SetName(QStringLiteral("Four Pages"));
    fourPages->TableColumns = 2;
    fourPages->TableRows = 2;
    fourPages->Characters->AssignCharactersEx(QStringLiteral("$41-$50"));
    window.FontTemplates().Add(std::move(fourPages));
    Child<QComboBox>(window, "cbTemplateEmpty")->addItem(QStringLiteral("Four Pages"));
    Child<QComboBox>(window, "cbTemplateEmpty")->setCurrentIndex(Child<QComboBox>(window, "cbTemplateEmpty")->count() - 1);
    ASSERT_EQ(window.LogicalTotalPages(), 4);
    AppSettings->WarnBeforeTemplatePageTooSmall = false;
    TBitmap32 a(100, 150), b(110, 160), c(120, 170);
    a.Clear(0xFFFF0000u);
    b.Clear(0xFF00FF00u);
    c.Clear(0xFF0000FFu);
    const QString tiff = Path(QStringLiteral("three.tif"));
    WriteMultiPageTiff({&a, &b, &c}, tiff, 300);
    Child<QListWidget>(window, "lbCompletedTemplate")->setCurrentRow(2);
    window.lbCompletedTemplateClick();
    window.QueueFiles({tiff});
    OpenQueuedFiles(window);
    EXPECT_EQ(window.CurrentStep(), 2);
    EXPECT_EQ(Child<QListWidget>(window, "lbCompletedTemplate")->item(0)->text(), QStringLiteral("Page 1 - <empty>"));
    EXPECT_EQ(Child<QListWidget>(window, "lbCompletedTemplate")->item(2)->text(), QStringLiteral("Page 3 - 100 x 150"));
    EXPECT_EQ(Child<QListWidget>(window, "lbCompletedTemplate")->item(3)->text(), QStringLiteral("Page 4 - 110 x 160"));
    EXPECT_EQ(Child<QListWidget>(window, "lbCompletedTemplate")->currentRow(), 3);
    SaveArtefact(window, QStringLiteral("road_pages_tiff"));

    Child<QListWidget>(window, "lbCompletedTemplate")->setCurrentRow(2);
    window.lbCompletedTemplateClick();
    EXPECT_EQ(window.Road().PageImage().Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(Child<TFramePreview>(window, "FPreviewFrame")->gbCompletedTemplatePreview->title(), QStringLiteral(" Preview - three.tif "));
    Child<QListWidget>(window, "lbCompletedTemplate")->setCurrentRow(0);
    window.lbCompletedTemplateClick();
    EXPECT_TRUE(window.Road().PageImage().Empty());
    EXPECT_EQ(Child<TFramePreview>(window, "FPreviewFrame")->gbCompletedTemplatePreview->title(), QStringLiteral(" Preview - Empty "));

    // Two files dropped together with the last page selected: the first replaces its
    // picture, the second goes to the first page.
    AppSettings->WarnBeforeReplacePage = false;
    const QString one = Path(QStringLiteral("one.png")), two = Path(QStringLiteral("two.png"));
    ASSERT_TRUE(QImage(30, 40, QImage::Format_RGB32).save(one));
    ASSERT_TRUE(QImage(50, 60, QImage::Format_RGB32).save(two));
    QListWidget* const pageList = Child<QListWidget>(window, "lbCompletedTemplate");
    pageList->setCurrentRow(3);
    window.lbCompletedTemplateClick();
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(one), QUrl::fromLocalFile(two)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        EXPECT_TRUE(drop.isAccepted());
    }
    OpenQueuedFiles(window);
    EXPECT_EQ(pageList->item(3)->text(), QStringLiteral("Page 4 - 30 x 40"));
    EXPECT_EQ(pageList->item(0)->text(), QStringLiteral("Page 1 - 50 x 60"));
    EXPECT_EQ(pageList->item(1)->text(), QStringLiteral("Page 2 - <empty>"));
    EXPECT_EQ(pageList->currentRow(), 0);
    window.close();
}

// A web font saved under a name without a suffix is written in the format the dialog
// starts with, WOFF2, and named for it.
TEST_F(MainWindowRoadTest, AWebFontSavedUnderABareNameIsWOFF2) {
    TMainFormVellumite& window = ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.SetFontContainer(std::make_unique<TFontContainer>(), QStringLiteral("Bare"), true);
    window.Road().Font()->Init(false, 0);
    window.UpdateGUI();
    ASSERT_TRUE(Child<QPushButton>(window, "btnFontSaveWebFont")->isEnabled());
    TMessageBoxAnswers answers;
    answers.File(Path(QStringLiteral("Bare")));
    Child<QPushButton>(window, "btnFontSaveWebFont")->click();
    EXPECT_EQ(answers.FileDialogs, 1);
    EXPECT_TRUE(answers.Texts.isEmpty()) << answers.Texts.join(u'|').toStdString();
    const QString saved = Path(QStringLiteral("Bare.woff2"));
    EXPECT_EQ(window.Road().FontFileName().toStdString(), saved.toStdString());
    const QStringList left = QDir(Work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left.join(u'|').toStdString(), "Bare.woff2");
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(4), QByteArray("wOF2"));
}

// Another template, OK in the template editor and turning the page each ask before they
// drop a font made and not yet saved: Cancel keeps the font and what there was, Yes
// saves it first, No lets it go. (New pages from files or elsewhere ask through the
// road: FontRoadTest.ANewPageAsksBeforeAnUnsavedFontGoes.)
TEST_F(MainWindowRoadTest, AnUnsavedFontIsAskedAboutBeforeItGoes) {
    TMainFormVellumite& window = ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SelectTemplateNamed(window, QStringLiteral("Basic Character Set"));
    const int basic = Child<QComboBox>(window, "cbTemplateEmpty")->currentIndex();
    ASSERT_GE(Child<QComboBox>(window, "cbTemplateEmpty")->count(), 2);
    const int other = (basic + 1) % Child<QComboBox>(window, "cbTemplateEmpty")->count();
    const auto makeFont = [&window] {
        window.SetFontContainer(std::make_unique<TFontContainer>(), QStringLiteral("Unsaved"), true);
        window.Road().Font()->Init(false, 0);
        window.UpdateGUI();
    };
    const QStringList question{QStringLiteral("Do you want to save the font 'Unsaved'?")};
    makeFont();
    TFontContainer* const font = window.Road().Font();
    {
        TMessageBoxAnswers answers;
        answers.Answer(QMessageBox::Cancel);
        Child<QComboBox>(window, "cbTemplateEmpty")->setCurrentIndex(other);
        EXPECT_EQ(answers.Texts, question);
        EXPECT_EQ(window.Road().Font(), font);
        EXPECT_EQ(Child<QComboBox>(window, "cbTemplateEmpty")->currentIndex(), basic);
        EXPECT_EQ(window.ActiveFontTemplate()->Name(), QStringLiteral("Basic Character Set"));
    }
    {
        TMessageBoxAnswers answers;
        answers.Answer(QMessageBox::Cancel);
        bool stayedOpen = false;
        QTimer::singleShot(0, &window, [&stayedOpen] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* editor = dynamic_cast<TTemplateEditorForm*>(widget); editor && editor->isVisible()) {
                    editor->btnOkClick();
                    stayedOpen = editor->isVisible();
                    editor->reject();
                }
        });
        Child<QAction>(window, "miToolsTemplateEditor")->trigger();
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(answers.Texts, question);
        EXPECT_EQ(window.Road().Font(), font);
    }
    {
        TMessageBoxAnswers answers;
        window.SetFontContainer(nullptr, QString(), false);
        TBitmap32 marked(2, 1);
        marked.Clear(0xFFFFFFFFu);
        marked.SetPixel(0, 0, 0xFFFF0000u);
        ASSERT_TRUE(window.Road().TakePageImage(marked, QStringLiteral("Test")).Done());
        window.SetFontContainer(std::make_unique<TFontContainer>(), QStringLiteral("Unsaved"), true);
        window.Road().Font()->Init(false, 0);
        window.ShowStepCompletedTemplate();
        answers.Answer(QMessageBox::Cancel);
        Child<TFramePreview>(window, "FPreviewFrame")->btnCompletedTemplateRotate180->trigger();
        EXPECT_EQ(answers.Texts, question);
        EXPECT_NE(window.Road().Font(), nullptr);
        EXPECT_EQ(window.Road().PageImage().Pixel(0, 0), 0xFFFF0000u);
    }
    {
        // Yes: saved first, then the template changes (no page warning: it is switched off).
        AppSettings->WarnBeforeEmptyTemplateChange = false;
        TMessageBoxAnswers answers;
        answers.Answer(QMessageBox::Yes);
        answers.File(Path(QStringLiteral("Unsaved.ttf")));
        Child<QComboBox>(window, "cbTemplateEmpty")->setCurrentIndex(other);
        EXPECT_EQ(answers.Texts, question);
        EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("Unsaved.ttf"))));
        EXPECT_EQ(window.Road().Font(), nullptr);
        EXPECT_EQ(Child<QComboBox>(window, "cbTemplateEmpty")->currentIndex(), other);
    }
    {
        makeFont();
        TMessageBoxAnswers answers;
        answers.Answer(QMessageBox::No);
        Child<QComboBox>(window, "cbTemplateEmpty")->setCurrentIndex(basic);
        EXPECT_EQ(answers.Texts, question);
        EXPECT_EQ(window.Road().Font(), nullptr);
        EXPECT_EQ(Child<QComboBox>(window, "cbTemplateEmpty")->currentIndex(), basic);
    }
    window.close();
}

// The pages loaded are asked about before they go, whichever page is shown: OK in the
// Template Editor warns while the editor is still open (No keeps it open with the
// pages; Yes lets them go), and so does another template while a multi-page template
// shows an empty page after a filled one.
TEST_F(MainWindowRoadTest, ThePagesLoadedAreAskedAboutBeforeTheyGo) {
    TMainFormVellumite& window = ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    AppSettings->WarnBeforeEmptyTemplateChange = true;
    SelectTemplateNamed(window, QStringLiteral("Basic Character Set"));
    ASSERT_TRUE(window.Road().TakePageImage(TBitmap32(2, 1), QStringLiteral("Test")).Done());
    window.UpdateCompletedTemplate();
    const QStringList warning{QStringLiteral("You are about to select Basic Character Set and as a result your "
                                             "current completed template will be lost. Do you want to continue?")};
    // Presses OK in the editor once it shows; whether it stayed open after.
    const auto okInEditor = [&window] {
        bool stayedOpen = false;
        QTimer::singleShot(0, &window, [&stayedOpen] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* editor = dynamic_cast<TTemplateEditorForm*>(widget); editor && editor->isVisible()) {
                    editor->btnOkClick();
                    stayedOpen = editor->isVisible();
                    if (stayedOpen) editor->reject();
                }
        });
        Child<QAction>(window, "miToolsTemplateEditor")->trigger();
        return stayedOpen;
    };
    {
        TMessageBoxAnswers answers;
        answers.Answer(QMessageBox::No);
        answers.Picture(QStringLiteral("main_window_template_editor_ok_over_pages"));
        EXPECT_TRUE(okInEditor());
        EXPECT_EQ(answers.Texts, warning);
        EXPECT_FALSE(window.Road().PageImage().Empty());
    }
    {
        TMessageBoxAnswers answers;
        answers.Answer(QMessageBox::Yes);
        EXPECT_FALSE(okInEditor());
        EXPECT_EQ(answers.Texts, warning);
        EXPECT_TRUE(window.Road().PageImage().Empty());
        EXPECT_FALSE(window.Road().HasPages());
    }
    {
        // No pages: OK asks nothing.
        TMessageBoxAnswers answers;
        EXPECT_FALSE(okInEditor());
        EXPECT_TRUE(answers.Texts.isEmpty());
    }

    SelectTemplateNamed(window, QStringLiteral("Basic and Extended Characters"));
    ASSERT_FALSE(window.Road().IsSinglePage());
    ASSERT_TRUE(window.Road().TakePageImage(TBitmap32(2, 1), QStringLiteral("Test")).Done());
    window.UpdateCompletedTemplate();
    ASSERT_TRUE(window.Road().ShowPage(1).Message.isEmpty());
    ASSERT_TRUE(window.Road().PageImage().Empty());
    ASSERT_TRUE(window.Road().HasPages());
    auto* templates = Child<QComboBox>(window, "cbTemplateEmpty");
    const int extended = templates->currentIndex();
    {
        TMessageBoxAnswers answers;
        answers.Answer(QMessageBox::No);
        for (int i = 0; i < templates->count(); ++i)
            if (i != extended) {
                templates->setCurrentIndex(i);
                break;
            }
        EXPECT_EQ(answers.Texts.size(), 1);
        EXPECT_EQ(templates->currentIndex(), extended);
        EXPECT_TRUE(window.Road().Pages().Pages(0)->Valid());
    }
    window.close();
}

// A page or template saved says so in the status bar, naming the file; a page that
// cannot be opened, and a picture that cannot be saved, are told naming the file.
TEST_F(MainWindowRoadTest, SavesAreToldAndFailuresNameTheFile) {
    TMainFormVellumite& window = ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    AppSettings->WarnBeforeTemplatePageTooSmall = false;
    SelectTemplateNamed(window, QStringLiteral("Basic Character Set"));
    const QString missingFolder = Path(QStringLiteral("gone/page.png"));
    {
        // The empty template into a folder that is not there.
        TMessageBoxAnswers answers;
        answers.File(missingFolder, QStringLiteral("Portable Network Graphics (*.png)"));
        Child<QPushButton>(window, "btnEmptyTemplateSaveAs")->click();
        ASSERT_EQ(answers.Texts.size(), 1);
        EXPECT_TRUE(answers.Texts[0].contains(missingFolder)) << answers.Texts[0].toStdString();
        EXPECT_FALSE(window.statusBar()->currentMessage().contains(QLatin1String("saved")));
    }
    const QString bad = Path(QStringLiteral("letter.png"));
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Dear reader,\nthis is no picture.\n");
    }
    {
        TMessageBoxAnswers answers;
        answers.File(bad);
        Child<QPushButton>(window, "btnCompletedTemplateLoad")->click();
        OpenQueuedFiles(window);
        ASSERT_EQ(answers.Texts.size(), 1);
        EXPECT_TRUE(answers.Texts[0].startsWith(QStringLiteral("The page %1 could not be opened: ").arg(bad)))
            << answers.Texts[0].toStdString();
    }
    const QString good = Path(QStringLiteral("good.png"));
    WritePng(TBitmap32(40, 50), good);
    {
        TMessageBoxAnswers answers;
        answers.File(good);
        Child<QPushButton>(window, "btnCompletedTemplateLoad")->click();
        OpenQueuedFiles(window);
        ASSERT_EQ(window.Road().PageImage().Width(), 40);
        EXPECT_TRUE(answers.Texts.isEmpty());
    }
    {
        TMessageBoxAnswers answers;
        answers.File(missingFolder, QStringLiteral("Portable Network Graphics (*.png)"));
        Child<QPushButton>(window, "btnCompletedTemplateSaveAs")->click();
        ASSERT_EQ(answers.Texts.size(), 1);
        EXPECT_TRUE(answers.Texts[0].contains(missingFolder)) << answers.Texts[0].toStdString();
    }
    {
        TMessageBoxAnswers answers;
        const QString saved = Path(QStringLiteral("saved.png"));
        answers.File(saved, QStringLiteral("Portable Network Graphics (*.png)"));
        Child<QPushButton>(window, "btnCompletedTemplateSaveAs")->click();
        EXPECT_TRUE(answers.Texts.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(saved));
        EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("The page was saved as %1.").arg(saved));
    }
    window.close();
}

// The type chosen in the dialog decides the web font's format, whatever web extension
// the typed name had: the name is made to say the format written.
TEST_F(MainWindowRoadTest, AWebFontIsWrittenInTheTypeChosen) {
    TMainFormVellumite& window = ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.SetFontContainer(std::make_unique<TFontContainer>(), QStringLiteral("Typed"), true);
    window.Road().Font()->Init(false, 0);
    window.UpdateGUI();
    const struct {
        const char* typed;
        const char* filter;
        const char* saved;
        QByteArray magic;
    } cases[] = {{"One.woff", "Web Open Font Format 2 (*.woff2)", "One.woff2", QByteArray("wOF2")},
                 {"Two.woff2", "Web Open Font Format 1 (*.woff)", "Two.woff", QByteArray("wOFF")},
                 {"Three.WOFF2", "Web Open Font Format 1 (*.woff)", "Three.woff", QByteArray("wOFF")},
                 {"Four.ttf", "Web Open Font Format 1 (*.woff)", "Four.ttf.woff", QByteArray("wOFF")}};
    for (const auto& c : cases) {
        TMessageBoxAnswers answers;
        answers.File(Path(QString::fromLatin1(c.typed)), QString::fromLatin1(c.filter));
        Child<QPushButton>(window, "btnFontSaveWebFont")->click();
        EXPECT_TRUE(answers.Texts.isEmpty()) << c.typed << ": " << answers.Texts.join(u'|').toStdString();
        const QString saved = Path(QString::fromLatin1(c.saved));
        EXPECT_EQ(window.Road().FontFileName().toStdString(), saved.toStdString()) << c.typed;
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.saved;
        EXPECT_EQ(file.read(4), c.magic) << c.typed;
    }
}

} // namespace
