/*
 * Covers the generation dialog from its time estimate up to complete runs with a real worker
 * thread. TimeLeftText, FirstLine and AddCellToStrip are called directly with values computed by
 * hand. The dialog tests pass a page image to Fill, then enter exec, which blocks until the dialog
 * closes; QTimer callbacks run inside its event loop and watch the form or press its button
 * meanwhile. The fixture holds the progress object and the font, which must outlive the form, as
 * must the page each of these tests declares before it.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

#include "app/generation_dialog.h"
#include "app/form_helpers.h"
#include "app_test_support.h"
#include "font/font_container.h"
#include "fontdata/application_progress.h"
#include "generator/font_template.h"
#include "generator/page_generator.h"
#include "generator/template_to_font_worker.h"
#include "platform/bitmap32.h"
#include "platform/threads.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

TEST(GenerationDialogTime, RemainingTimeFromTheReports) {
    // At 5 % exactly nothing is estimated.
    int64_t prev = 0;
    EXPECT_EQ(TimeLeftText(1000, 5, 100, prev), QString());
    EXPECT_EQ(prev, 0);
    // The first estimate above 5 % is only remembered: 1000 * 94 / 6 + 1.
    EXPECT_EQ(TimeLeftText(1000, 6, 100, prev), QString());
    EXPECT_EQ(prev, 15668);
    // The next is shown as the mean of both: (1000 * 90 / 10 + 1 + 15668) div 2 = 12334.
    EXPECT_EQ(TimeLeftText(1000, 10, 100, prev), QStringLiteral("About 12 seconds remaining."));
    EXPECT_EQ(prev, 9001);
    // 105000 after 115001: 110000 shown.
    prev = 115001;
    // 104999 * 1 / 1 + 1 = 105000, and (105000 + 115001) div 2 = 110000 ms. What is remembered is
    // the new estimate, not the mean that was shown.
    EXPECT_EQ(TimeLeftText(104999, 1, 2, prev), QStringLiteral("About 1 minute and 50 seconds remaining."));
    EXPECT_EQ(prev, 105000);
    prev = 115001;
    // 4999 * 80 / 20 + 1 = 19997; (19997 + 115001) div 2 = 67499 ms, whose last 499 ms are
    // dropped.
    EXPECT_EQ(TimeLeftText(4999, 20, 100, prev), QString("About 1 minute and 7 seconds remaining."));
    // A job of 3 seconds, reporting every tenth: never more than 3 seconds are promised.
    prev = 0;
    // At one tenth 300 * 90 / 10 + 1 = 2701 is merely remembered; at two tenths 2401 follows, and
    // the mean 2551 shows as 2 seconds. At nine tenths the mean of 601 and 301 is 451, under a
    // second.
    for (int32_t tenth = 1; tenth < 10; ++tenth) {
        const QString text = TimeLeftText(uint32_t(300 * tenth), 10 * tenth, 100, prev);
        EXPECT_TRUE(text.isEmpty() || text == QStringLiteral("Almost done...") ||
                    QRegularExpression(QStringLiteral("^About [123] seconds? remaining\\.$")).match(text).hasMatch())
            << tenth << ": " << text.toStdString();
    }
    // Milliseconds are cut, not rounded, a part that is zero is left out, and a count of one takes
    // the singular. Below a full second the text is empty, which leaves the wording to
    // TimeLeftText.
    const struct {
        int64_t ms;
        const char* text;
    } shown[] = {
        {120000, "About 2 minutes remaining."},
        {61000, "About 1 minute and 1 second remaining."},
        {125999, "About 2 minutes and 5 seconds remaining."},
        {60000, "About 1 minute remaining."},
        {2000, "About 2 seconds remaining."},
        {999, ""},
    };
    for (const auto& c : shown) EXPECT_EQ(TimeLeftTextOf(c.ms), QString::fromLatin1(c.text)) << c.ms;
    // Under a second: "Almost done..." above 25 %, nothing at or below.
    prev = 1;
    // An elapsed time of 0 gives an estimate of 1 ms. The last case starts from prev 0 and still
    // gets its text, so this message does not wait for a second estimate as the times do.
    EXPECT_EQ(TimeLeftText(0, 99, 100, prev), QStringLiteral("Almost done..."));
    prev = 0;
    EXPECT_EQ(TimeLeftText(0, 25, 100, prev), QString());
    prev = 0;
    EXPECT_EQ(TimeLeftText(0, 26, 100, prev), QStringLiteral("Almost done..."));
}

TEST(GenerationDialogTime, FirstLineOnly) {
    EXPECT_EQ(FirstLine(QStringLiteral("Page 2 is not a template page.\r\nCheck the scan.")),
              QStringLiteral("Page 2 is not a template page."));
    EXPECT_EQ(FirstLine(QStringLiteral("one\ntwo")), QStringLiteral("one"));
    EXPECT_EQ(FirstLine(QStringLiteral("one")), QStringLiteral("one"));
}

TBitmap32 Cell(int32_t aWidth, int32_t aHeight, TColor32 aColor) {
    TBitmap32 cell(aWidth, aHeight);
    cell.Clear(aColor);
    return cell;
}

TEST(GenerationDialogStrip, CellsEnterAtTheRightAndMoveLeft) {
    QImage strip(100, 20, QImage::Format_ARGB32);
    strip.fill(0xFFFFFFFFu);
    // A 10 x 10 cell at the strip's height is 20 wide.
    AddCellToStrip(strip, Cell(10, 10, 0xFF000000u));
    EXPECT_EQ(strip.pixel(99, 10), 0xFF000000u);
    EXPECT_EQ(strip.pixel(80, 10), 0xFF000000u);
    EXPECT_EQ(strip.pixel(79, 10), 0xFFFFFFFFu);
    // The new cell takes columns 90 to 99 and pushes the black one left by its own width, from
    // 80..99 to 70..89.
    AddCellToStrip(strip, Cell(5, 10, 0xFFFF0000u));  // 10 wide
    EXPECT_EQ(strip.pixel(99, 0), 0xFFFF0000u);
    EXPECT_EQ(strip.pixel(90, 0), 0xFFFF0000u);
    EXPECT_EQ(strip.pixel(89, 0), 0xFF000000u);
    EXPECT_EQ(strip.pixel(70, 0), 0xFF000000u);
    EXPECT_EQ(strip.pixel(69, 0), 0xFFFFFFFFu);
    // A cell wider than the strip clears it and fills its width alone: 200 x 10 -> 100 x 5.
    AddCellToStrip(strip, Cell(200, 10, 0xFF00FF00u));
    EXPECT_EQ(strip.pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(strip.pixel(99, 4), 0xFF00FF00u);
    EXPECT_EQ(strip.pixel(50, 5), 0xFFFFFFFFu);
    EXPECT_EQ(strip.pixel(99, 19), 0xFFFFFFFFu);
}

// Returns a reference into a list built on the first call and kept until the process ends, so a
// form can hold its address. A missing template throws, since a reference cannot be null.
const TFontTemplate& BasicTemplate() {
    static TFontTemplates* list = [] {
        auto* l = new TFontTemplates;
        l->AddBuiltInTemplates();
        return l;
    }();
    for (int32_t i = 0; i < list->Count(); ++i)
        if (list->GetItem(i)->Name() == QLatin1String("Basic Character Set")) return *list->GetItem(i);
    throw std::runtime_error("no Basic Character Set");
}

// A filled page of the basic template with a few written cells.
TBitmap32 FilledPage(int32_t aDpi, int32_t aCells) {
    const TFontTemplate& tmpl = BasicTemplate();
    TPageSetup setup;
    setup.Dpi = aDpi;
    setup.FitToCells = true;
    // Takes cells row by row from page 1, skipping those with a negative code point, until aCells
    // are chosen. Both loops test the count; asking for more than the page has just fills every
    // usable cell.
    for (int32_t r = 0; r < tmpl.TableRows && int32_t(setup.Cells.size()) < aCells; ++r)
        for (int32_t c = 0; c < tmpl.TableColumns && int32_t(setup.Cells.size()) < aCells; ++c)
            if (tmpl.CellCodePoint(1, c, r) >= 0) setup.Cells.push_back({c, r});
    return GeneratePage(tmpl, setup).Image;
}

class GenerationDialogTest : public WidgetTest {
protected:
    TApplicationProgress progress;
    TFontContainer font;
    void SetUp() override { font.Init(false, 0); }
    // Initialize comes last because it works from the fields set above it; the window title, for
    // one, is made of name and style. PreviewFamily is left to the tests, which set it before
    // exec.
    void Fill(TGenerateOutlinesForm& form, TBitmap32* aPage) {
        form.fFontContainer = &font;
        form.TheFontTemplate = &BasicTemplate();
        form.TheSourceImage = aPage;
        form.TheFontName = QStringLiteral("Road Hand");
        form.TheFontStyle = fsfsBoldItalic;
        form.TheCopyright = QStringLiteral("Copyright (c) 2026 Road");
        form.Initialize();
    }
};

TEST_F(GenerationDialogTest, RunsTheWorkerShowsCellsAndClosesWithOK) {
    if (HandwritingFontPath().isEmpty()) GTEST_SKIP() << "no handwriting font installed";
    TBitmap32 page = FilledPage(200, 12);
    TGenerateOutlinesForm form(nullptr, &progress);
    Fill(form, &page);
    // The preview font comes with the generation, exported under its own family.
    form.PreviewFamily = QStringLiteral("A Vellumite Font 5000000042");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Generating Font: Road Hand Bold Italic"));
    EXPECT_EQ(progress.ListenerCount(), 1);
    bool pictured = false;
    int cellsSeen = 0;
    QString infoSeen;
    // The worker runs below this thread while it works.
    errno = 0;
    const int mainNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    int workerNice = mainNice;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!form.isVisible()) return;
        if (form.Worker() && !form.Worker()->Finished()) {
            // getpriority can return -1 as a valid value, so errno is cleared first to tell that
            // from a failure. On Linux, PRIO_PROCESS with a thread id gives the nice value of that
            // thread alone.
            errno = 0;
            const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(form.Worker()->ThreadId()));
            // A higher nice value means a lower priority; keeping the maximum makes samples taken
            // before the worker is lowered harmless.
            if (errno == 0) workerNice = std::max(workerNice, nice);
        }
        QImage blank(form.Cells().size(), form.Cells().format());
        blank.fill(0xFFFFFFFFu);
        // Counts the timer ticks at which the strip was not all white, not the cells; the picture
        // waits for six of them.
        if (form.Cells() != blank) ++cellsSeen;
        if (!form.lblInfo->text().isEmpty()) infoSeen = form.lblInfo->text();
        if (!pictured && cellsSeen > 5) {
            pictured = true;
            SaveArtefact(form, QStringLiteral("generation_dialog"));
        }
    });
    look.start();
    EXPECT_EQ(form.exec(), mrOK);
    EXPECT_FALSE(form.ErrorOccured());
    EXPECT_FALSE(progress.InProgress());
    EXPECT_FALSE(infoSeen.isEmpty());
    EXPECT_GT(font.GlyphCount(), 12);
    EXPECT_TRUE(pictured) << "the strip never showed a cell";
    // Linux caps nice at 19, so a run already started at low priority cannot go down by all the
    // steps.
    EXPECT_EQ(workerNice, std::min(mainNice + kLowerPrioritySteps, 19));
    ASSERT_FALSE(form.PreviewFontBytes().isEmpty());
    // Loading the bytes proves that they form a usable font with the expected family. Removing it
    // afterwards keeps it out of the application's font database for later tests.
    const int id = QFontDatabase::addApplicationFontFromData(form.PreviewFontBytes());
    ASSERT_GE(id, 0);
    EXPECT_EQ(QFontDatabase::applicationFontFamilies(id), QStringList{form.PreviewFamily});
    QFontDatabase::removeApplicationFont(id);
}

TEST_F(GenerationDialogTest, WithoutAPreviewFamilyNoPreviewIsExported) {
    if (HandwritingFontPath().isEmpty()) GTEST_SKIP() << "no handwriting font installed";
    TBitmap32 page = FilledPage(150, 4);
    TGenerateOutlinesForm form(nullptr, &progress);
    Fill(form, &page);
    EXPECT_EQ(form.exec(), mrOK);
    EXPECT_TRUE(form.PreviewFontBytes().isEmpty());
}

TEST_F(GenerationDialogTest, CancelStopsTheWorkerAndClosesWithCancel) {
    if (HandwritingFontPath().isEmpty()) GTEST_SKIP() << "no handwriting font installed";
    TBitmap32 page = FilledPage(300, 200);
    TGenerateOutlinesForm form(nullptr, &progress);
    Fill(form, &page);
    form.PreviewFamily = QStringLiteral("A Vellumite Font 5000000043");
    QString cancelling;
    QTimer press;
    press.setInterval(5);
    QObject::connect(&press, &QTimer::timeout, [&] {
        // Waits until progress has begun, so that the cancel reaches a worker in the middle of its
        // job. The timer then stops, which limits the test to one press.
        if (!form.isVisible() || form.ProgressBar1->value() < 1 || !form.Button1->isEnabled()) return;
        press.stop();
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    });
    // What the dialog says while it waits for the worker.
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (form.lblInfo->text().startsWith(QLatin1String("Cancelling"))) cancelling = form.lblInfo->text();
    });
    press.start();
    watch.start();
    EXPECT_EQ(form.exec(), mrCancel);
    // exec returns after the worker has ended, so nothing still uses the page when this test
    // releases it.
    EXPECT_TRUE(form.Worker()->Finished());
    EXPECT_TRUE(form.PreviewFontBytes().isEmpty());
    EXPECT_EQ(form.lblInfo->text(), QStringLiteral("Cancelling; please wait."));
    EXPECT_FALSE(progress.InProgress());
}

TEST_F(GenerationDialogTest, AnErrorStaysOnScreenUntilClosed) {
    // A blank sheet is no template page.
    TBitmap32 page(1700, 2200);
    page.Clear(0xFFFFFFFFu);
    TGenerateOutlinesForm form(nullptr, &progress);
    Fill(form, &page);
    bool closedByUs = false;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        // The timer goes on firing until exec returns; closedByUs is set before the checks so that
        // they run once.
        if (!form.isVisible() || !form.ErrorOccured() || closedByUs) return;
        closedByUs = true;
        EXPECT_EQ(form.Button1->text(), QStringLiteral("&Close"));
        EXPECT_EQ(form.BarState(), apsError);
        EXPECT_EQ(form.ProgressBar1->value(), 100);
        EXPECT_FALSE(form.lblInfo->text().isEmpty());
        EXPECT_FALSE(form.lblInfo->text().contains(QLatin1Char('\n')));
        SaveArtefact(form, QStringLiteral("generation_dialog_error"));
        // The worker has ended; closing by the window is refused, the button closes.
        form.close();
        EXPECT_TRUE(form.isVisible());
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    });
    look.start();
    EXPECT_EQ(form.exec(), mrCancel);
    EXPECT_TRUE(closedByUs);
    EXPECT_FALSE(progress.InProgress());
}

} // namespace
