// The template-to-font worker: its reports and their thinning, the page loop over
// names and TIFF frames, the page analysis errors, stopping, and the glyphs that the
// cell loop makes of written cells. Pages are either drawn here (a frame of lines) or
// made by the test page generator with known handwriting.

#include <gtest/gtest.h>

#include <sched.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <vector>

#include "font/font_container.h"
#include "generator/font_template.h"
#include "generator/template_to_font_worker.h"
#include "glyph/glyph_layer.h"
#include "glyph/layer_outline.h"
#include "glyph/layer_stack.h"
#include "glyph/outline_elements.h"
#include "page_generator.h"
#include "platform/datetime.h"

namespace vellumite {
namespace {

// A new font as the shell makes one (".notdef" and "space"), with the questions the
// tests ask of it.
class TGeneratedFontProbe {
public:
    TGeneratedFontProbe() { fFont.Init(false, 0); }
    TFontContainer* Font() { return &fFont; }
    int32_t GlyphCount() const { return fFont.Count(); }
    bool IsUpdating() const { return fFont.IsUpdating(); }
    bool Maps(int32_t aCodepoint) { return Outline(aCodepoint) != nullptr; }
    // Contours of the default-master outline of the glyph mapped to the code point.
    int32_t ContourCount(int32_t aCodepoint)
    {
        TOutlineBase* outline = Outline(aCodepoint);
        return outline ? outline->Elements().Count() : 0;
    }
    // Its bounding box (y up); false when nothing is mapped there.
    bool Bounds(int32_t aCodepoint, TDoubleRect& aBox)
    {
        TOutlineBase* outline = Outline(aCodepoint);
        if (outline) aBox = outline->BoundingBox();
        return outline != nullptr;
    }

private:
    TOutlineBase* Outline(int32_t aCodepoint)
    {
        TGlyphContainer* glyph = nullptr;
        if (!fFont.GlyphByCodepoint(aCodepoint, glyph) || !glyph) return nullptr;
        TGlyphLayerMaster* layer = glyph->Layers().DefaultMaster();
        return layer ? layer->Outline() : nullptr;
    }
    TFontContainer fFont;
};

// ---------------------------------------------------------------------------
// What a run reported, in order.

struct TReport {
    enum TKind { Progress, Error, Cell, Finished } Kind = Progress;
    QString Message;
    int32_t Value = 0;
    int32_t Total = 0;
    int32_t Code = 0;
    int32_t Page = 0;
};

// The tick source and the per-cell pause of a run. With aStep 0 time moves only by the
// pauses, so the thinning of progress reports is exact; with a large step every
// reading is later than the one before and every report is due.
class TTestClock {
public:
    TTestClock(uint64_t aStart, uint64_t aStep)
        : fTick(aStart),
          fStep(aStep),
          fTicks([this] { return fTick.fetch_add(fStep) + fStep; }),
          fPause([this](uint32_t aMilliseconds) {
              fTick += aMilliseconds;
              Pauses.push_back(aMilliseconds);
          })
    {
    }
    std::vector<uint32_t> Pauses;

private:
    std::atomic<uint64_t> fTick;
    uint64_t fStep;
    TScopedTickSource fTicks;
    TScopedPause fPause;
};

class TWorkerRun {
public:
    TWorkerRun(const TFontTemplate& aTemplate, TBitmap32* aImage, const QStringList& aNames)
        : fTemplate(aTemplate), fImage(aImage), fNames(aNames)
    {
    }

    // Called on the main thread after each report is recorded.
    std::function<void(TTemplateToFontThread& aWorker, const TReport& aReport)> Hook;
    TFontFinishingSettings Settings;
    TGeneratedFontProbe Probe;
    std::vector<TReport> Reports;
    bool ErrorOccured = false;
    // The ink threshold handed in; after the run, the one the worker ended with.
    int32_t Threshold = -1;
    TSmoothType Filter = stNone;

    void Run()
    {
        TTemplateToFontThread worker(Probe.Font(), &fTemplate, fImage, fNames, QStringLiteral("Test Hand"),
                                     fsfsRegular, QStringLiteral("Copyright (c) 2026 Tester"));
        worker.Settings = Settings;
        worker.Threshold = Threshold;
        worker.Filter = Filter;
        auto add = [this](TTemplateToFontThread* aWorker, TReport aReport) {
            Reports.push_back(aReport);
            if (Hook) Hook(*aWorker, aReport);
        };
        worker.SetOnProgress([add](TTemplateToFontThread* w, const QString& m, int32_t v, int32_t t) {
            TReport r;
            r.Kind = TReport::Progress, r.Message = m, r.Value = v, r.Total = t;
            add(w, r);
        });
        worker.SetOnError([add](TTemplateToFontThread* w, int32_t c, int32_t p, const QString& m) {
            TReport r;
            r.Kind = TReport::Error, r.Code = c, r.Page = p, r.Message = m;
            add(w, r);
        });
        worker.SetOnCellContent([add](TTemplateToFontThread* w, const TBitmap32& cell) {
            TReport r;
            r.Kind = TReport::Cell, r.Value = cell.Width();
            add(w, r);
        });
        worker.SetOnFinished([add](TTemplateToFontThread* w) {
            TReport r;
            r.Kind = TReport::Finished;
            add(w, r);
        });
        worker.Start();
        ASSERT_TRUE(worker.WaitFor(600000));
        ErrorOccured = worker.ErrorOccured();
        Threshold = worker.Threshold;
        TurnedPages = worker.TurnedPages;
    }
    std::vector<int32_t> TurnedPages;

    std::vector<TReport> Of(TReport::TKind aKind) const
    {
        std::vector<TReport> out;
        for (const TReport& r : Reports)
            if (r.Kind == aKind) out.push_back(r);
        return out;
    }
    bool HasProgress(const QString& aMessage) const
    {
        return std::any_of(Reports.begin(), Reports.end(),
                           [&](const TReport& r) { return r.Kind == TReport::Progress && r.Message == aMessage; });
    }
    int Finished() const { return int(Of(TReport::Finished).size()); }

private:
    const TFontTemplate& fTemplate;
    TBitmap32* fImage;
    QStringList fNames;
};

// ---------------------------------------------------------------------------
// Templates and pages.

// A template of cols x rows cells asking for aCount characters from "!" on, without a
// signature field.
std::unique_ptr<TFontTemplate> SmallTemplate(int32_t aCols, int32_t aRows, int32_t aCount)
{
    auto t = std::make_unique<TFontTemplate>();
    t->TableColumns = aCols;
    t->TableRows = aRows;
    t->Characters->AssignCharactersEx(QStringLiteral("%1-%2").arg(0x21).arg(0x21 + aCount - 1));
    t->SignatureCodepoint = 0;
    return t;
}

TBitmap32 WhitePage(int32_t w, int32_t h)
{
    TBitmap32 b(w, h);
    b.Clear(clWhite32);
    return b;
}

// A line three pixels wide.
void ThickLine(TBitmap32& page, TCoordinatePoint a, TCoordinatePoint b)
{
    const double length = std::hypot(b.X - a.X, b.Y - a.Y);
    const int32_t n = std::max(1, int32_t(std::ceil(length)));
    for (int32_t s = 0; s <= n; ++s) {
        const double x = a.X + (b.X - a.X) * s / n, y = a.Y + (b.Y - a.Y) * s / n;
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) page.SetPixelS(int32_t(std::lround(x)) + dx, int32_t(std::lround(y)) + dy, clBlack32);
    }
}

// A frame of four lines through the corners top-left, bottom-left, top-right,
// bottom-right, with one line across the middle so it reaches the page's centre.
TBitmap32 FramePage(const TCoordinatePoint (&c)[4])
{
    TBitmap32 page = WhitePage(800, 1000);
    ThickLine(page, c[0], c[2]);
    ThickLine(page, c[1], c[3]);
    ThickLine(page, c[0], c[1]);
    ThickLine(page, c[2], c[3]);
    ThickLine(page, {(c[0].X + c[1].X) / 2, (c[0].Y + c[1].Y) / 2}, {(c[2].X + c[3].X) / 2, (c[2].Y + c[3].Y) / 2});
    return page;
}

TBitmap32 SquareFramePage()
{
    const TCoordinatePoint c[4] = {{100, 100}, {100, 900}, {700, 100}, {700, 900}};
    return FramePage(c);
}

// Left and right sides leaning one degree in opposite directions.
TBitmap32 LeaningFramePage()
{
    const double t = std::tan(M_PI / 180);
    const TCoordinatePoint c[4] = {{100, 100}, {100 - 800 * t, 900}, {700, 100}, {700 + 800 * t, 900}};
    return FramePage(c);
}

// A plus sign: one set of ink across more than half the page both ways and through
// its centre, but with no ink near any page corner.
TBitmap32 PlusPage()
{
    TBitmap32 page = WhitePage(1000, 1000);
    ThickLine(page, {230, 500}, {770, 500});
    ThickLine(page, {500, 230}, {500, 770});
    return page;
}

class TemplateToFontWorker : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::EnsureGuiApplication();
        ASSERT_TRUE(fDir.isValid());
        fTemplates.AddBuiltInTemplates();
    }
    QString Path(const QString& aName) const { return fDir.filePath(aName); }
    QString Save(const TBitmap32& aPage, const QString& aName) const
    {
        testing::WritePng(aPage, Path(aName));
        return Path(aName);
    }
    const TFontTemplate& Extended() const { return *fTemplates.GetItem(0); }
    const TFontTemplate& Basic() const { return *fTemplates.GetItem(1); }

    QTemporaryDir fDir;
    TFontTemplates fTemplates;
};

// After an error or an early end: "Done" follows (an error lets every report pass),
// then the finished report; the bracket is closed.
void ExpectEndAfterError(const TWorkerRun& run)
{
    ASSERT_GE(run.Reports.size(), 2u);
    const TReport& done = run.Reports[run.Reports.size() - 2];
    EXPECT_EQ(done.Kind, TReport::Progress);
    EXPECT_EQ(done.Message, QStringLiteral("Done"));
    EXPECT_EQ(done.Value, 100);
    EXPECT_EQ(run.Reports.back().Kind, TReport::Finished);
    EXPECT_EQ(run.Finished(), 1);
    EXPECT_FALSE(run.Probe.IsUpdating());
}

// ---------------------------------------------------------------------------

TEST_F(TemplateToFontWorker, BlackThresholdCornersAndCreation)
{
    TGeneratedFontProbe probe;
    TTemplateToFontThread worker(probe.Font(), &Basic(), nullptr, {}, QStringLiteral("A"), fsfsBold,
                                 QStringLiteral("C"));
    EXPECT_EQ(worker.Threshold, -1);
    EXPECT_EQ(worker.Filter, stNone);
    EXPECT_EQ(worker.TheTotal, 100);
    EXPECT_EQ(worker.UpdateTime, 0u);
    EXPECT_FALSE(worker.ErrorOccured());
    const struct {
        int32_t threshold, expected;
    } cases[] = {{-1, 99}, {130, 165}, {131, 165}, {170, 185}, {199, 199}, {200, 201}, {255, 256}};
    for (const auto& c : cases) {
        worker.Threshold = c.threshold;
        EXPECT_EQ(worker.BlackThresholdCorners(), c.expected) << c.threshold;
    }
}

TEST_F(TemplateToFontWorker, NameListRules)
{
    TTestClock clock(1000, 1000);
    auto onePage = SmallTemplate(4, 3, 10);
    auto twoPages = SmallTemplate(4, 3, 20);
    ASSERT_EQ(onePage->NumPages(), 1);
    ASSERT_EQ(twoPages->NumPages(), 2);
    const QString missing = Path(QStringLiteral("missing.png"));
    const struct {
        const TFontTemplate* t;
        QStringList names;
        int32_t code;
        QString text;
    } cases[] = {
        {onePage.get(), {}, 6, QStringLiteral("No pages; expecting 1.")},
        {twoPages.get(), {}, 6, QStringLiteral("No pages; expecting 2.")},
        // More names than pages: refused before anything is loaded (no error 7).
        {onePage.get(), {missing, missing}, 5, QStringLiteral("Wrong number of pages; expecting 1 but received 2.")},
        {twoPages.get(), {QString(), QString(), missing}, 5,
         QStringLiteral("Wrong number of pages; expecting 2 but received 3.")},
    };
    for (const auto& c : cases) {
        TWorkerRun run(*c.t, nullptr, c.names);
        run.Run();
        const auto errors = run.Of(TReport::Error);
        ASSERT_EQ(errors.size(), 1u) << c.text.toStdString();
        EXPECT_EQ(errors[0].Code, c.code);
        EXPECT_EQ(errors[0].Page, -1);
        EXPECT_EQ(errors[0].Message, c.text);
        EXPECT_TRUE(run.ErrorOccured);
        EXPECT_EQ(run.Probe.GlyphCount(), 2);
        ExpectEndAfterError(run);
    }

    // Fewer names than pages: the pages given are processed, the missing ones raise
    // nothing. The square frame's middle line crosses the middle row of a 4 x 3 grid,
    // so that row's four cells are written.
    const QString square = Save(SquareFramePage(), QStringLiteral("square.png"));
    TWorkerRun partial(*twoPages, nullptr, {square});
    partial.Run();
    EXPECT_TRUE(partial.Of(TReport::Error).empty());
    EXPECT_TRUE(partial.HasProgress(QStringLiteral("Analyzing template page 1")));
    EXPECT_FALSE(partial.HasProgress(QStringLiteral("Analyzing template page 2")));
    EXPECT_EQ(partial.Finished(), 1);
    for (int32_t k = 4; k < 8; ++k) EXPECT_TRUE(partial.Probe.Maps(0x21 + k)) << k;
}

TEST_F(TemplateToFontWorker, PagesThatCannotBeLoaded)
{
    TTestClock clock(1000, 1000);
    auto onePage = SmallTemplate(4, 3, 10);
    auto twoPages = SmallTemplate(4, 3, 20);
    const QString missing = Path(QStringLiteral("missing.png"));
    const QString prefix1 = QStringLiteral("Could not load template page number 1 ") + missing + QStringLiteral(". ");
    {
        TWorkerRun run(*onePage, nullptr, {missing});
        run.Run();
        const auto errors = run.Of(TReport::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].Code, 7);
        EXPECT_EQ(errors[0].Page, 1);
        EXPECT_TRUE(errors[0].Message.startsWith(prefix1)) << errors[0].Message.toStdString();
        EXPECT_GT(errors[0].Message.size(), prefix1.size());  // the reason follows
        EXPECT_FALSE(run.HasProgress(QStringLiteral("Analyzing template")));
        ExpectEndAfterError(run);
    }
    {
        // An empty name is a page left blank: the next file is page 2.
        TWorkerRun run(*twoPages, nullptr, {QString(), missing});
        run.Run();
        const auto errors = run.Of(TReport::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].Code, 7);
        EXPECT_EQ(errors[0].Page, 2);
        EXPECT_TRUE(errors[0].Message.startsWith(QStringLiteral("Could not load template page number 2 ") + missing +
                                                 QStringLiteral(". ")));
        ExpectEndAfterError(run);
    }
    // TIFF files (the extension in any case): when the frames cannot even be counted,
    // the one attempt at the first frame fails again and is reported again; a file
    // whose frames are counted but cannot be decoded is reported once.
    const struct {
        QString name;
        QByteArray bytes;
        size_t reports;
    } tiffs[] = {
        {QStringLiteral("bad.TIF"), QByteArray("this is no picture at all"), 2},
        {QStringLiteral("gone.Tiff"), QByteArray(), 2},
        {QStringLiteral("broken.tif"), QByteArray("II*\0garbage garbage garbage", 27), 1},
    };
    for (const auto& c : tiffs) {
        const QString file = Path(c.name);
        if (!c.bytes.isEmpty()) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        TWorkerRun run(*onePage, nullptr, {file});
        run.Run();
        const auto errors = run.Of(TReport::Error);
        ASSERT_EQ(errors.size(), c.reports) << c.name.toStdString();
        for (const TReport& e : errors) {
            EXPECT_EQ(e.Code, 7);
            EXPECT_EQ(e.Page, 1);
            EXPECT_TRUE(e.Message.startsWith(QStringLiteral("Could not load template page number 1 ") + file +
                                             QStringLiteral(". ")))
                << e.Message.toStdString();
        }
        EXPECT_EQ(run.Of(TReport::Cell).size(), 0u);
        ExpectEndAfterError(run);
    }
}

TEST_F(TemplateToFontWorker, PageAnalysisErrors)
{
    TTestClock clock(1000, 1000);
    auto onePage = SmallTemplate(4, 3, 10);
    auto twoPages = SmallTemplate(4, 3, 20);
    // A template whose caption ratio is not a number: no cell point can be mapped.
    auto onePageBroken = SmallTemplate(4, 3, 10);
    auto twoPagesBroken = SmallTemplate(4, 3, 20);
    onePageBroken->CellRatioCaption = std::numeric_limits<double>::quiet_NaN();
    twoPagesBroken->CellRatioCaption = std::numeric_limits<double>::quiet_NaN();

    const struct {
        TBitmap32 page;
        bool broken;
        int32_t code;
        QString one, several;
    } cases[] = {
        {WhitePage(9, 400), false, 1, QStringLiteral("Invalid template. Reason: too small."),
         QStringLiteral("Invalid template page 2. Reason: too small.")},
        {WhitePage(400, 9), false, 1, QStringLiteral("Invalid template. Reason: too small."),
         QStringLiteral("Invalid template page 2. Reason: too small.")},
        // Ten pixels each way is large enough to be looked at.
        {WhitePage(10, 10), false, 2, QStringLiteral("Could not detect template. Please make sure it is valid."),
         QStringLiteral("Could not detect template page 2. Please make sure it is valid.")},
        {WhitePage(300, 400), false, 2, QStringLiteral("Could not detect template. Please make sure it is valid."),
         QStringLiteral("Could not detect template page 2. Please make sure it is valid.")},
        {PlusPage(), false, 3, QStringLiteral("Unable to process the template. Please make sure it is valid."),
         QStringLiteral("Unable to process template page 2. Please make sure it is valid.")},
        {LeaningFramePage(), false, 8,
         QStringLiteral("Unable to process the template. Please make sure it is a rectangular shape that is clearly "
                        "visible and not interrupted."),
         QStringLiteral("Unable to process template page 2. Please make sure it is a rectangular shape that is "
                        "clearly visible and not interrupted.")},
        {SquareFramePage(), true, 9, QStringLiteral("Unable to process the template. Please make sure it is valid."),
         QStringLiteral("Unable to process template page 2. Please make sure it is valid.")},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string what = "case " + std::to_string(n) + " code " + std::to_string(c.code);
        // One page, handed over as a bitmap.
        TBitmap32 image = c.page;
        TWorkerRun one(c.broken ? *onePageBroken : *onePage, &image, {});
        one.Run();
        auto errors = one.Of(TReport::Error);
        ASSERT_EQ(errors.size(), 1u) << what;
        EXPECT_EQ(errors[0].Code, c.code) << what;
        EXPECT_EQ(errors[0].Page, 1) << what;
        EXPECT_EQ(errors[0].Message, c.one) << what;
        EXPECT_EQ(one.Of(TReport::Cell).size(), 0u) << what;
        EXPECT_EQ(one.Probe.GlyphCount(), 2) << what;
        ExpectEndAfterError(one);
        // The mapping fails inside the cell loop, at its first cell.
        EXPECT_EQ(one.HasProgress(QStringLiteral("Processing individual characters")), c.code == 9) << what;

        // The second page of two, as a file after a blank page.
        const QString file = Save(c.page, QStringLiteral("page%1.png").arg(n++));
        TWorkerRun several(c.broken ? *twoPagesBroken : *twoPages, nullptr, {QString(), file});
        several.Run();
        errors = several.Of(TReport::Error);
        ASSERT_EQ(errors.size(), 1u) << what;
        EXPECT_EQ(errors[0].Code, c.code) << what;
        EXPECT_EQ(errors[0].Page, 2) << what;
        EXPECT_EQ(errors[0].Message, c.several) << what;
        ExpectEndAfterError(several);
    }
}

TEST_F(TemplateToFontWorker, AfterErrorTwoOnPageTwoOfThreePageThreeIsLeftAlone)
{
    TTestClock clock(1000, 1000);
    auto threePages = SmallTemplate(4, 3, 30);
    ASSERT_EQ(threePages->NumPages(), 3);
    const QString blank = Save(WhitePage(300, 400), QStringLiteral("blank.png"));
    const QString square = Save(SquareFramePage(), QStringLiteral("square.png"));
    TWorkerRun run(*threePages, nullptr, {square, blank, square});
    run.Run();
    const auto errors = run.Of(TReport::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Code, 2);
    EXPECT_EQ(errors[0].Page, 2);
    EXPECT_EQ(errors[0].Message, QStringLiteral("Could not detect template page 2. Please make sure it is valid."));
    EXPECT_TRUE(run.HasProgress(QStringLiteral("Analyzing template page 1")));
    EXPECT_TRUE(run.HasProgress(QStringLiteral("Analyzing template page 2")));
    EXPECT_FALSE(run.HasProgress(QStringLiteral("Analyzing template page 3")));
    // Page 1's twelve cells were shown, none of page 3's.
    EXPECT_EQ(run.Of(TReport::Cell).size(), 12u);
    ExpectEndAfterError(run);
}

TEST_F(TemplateToFontWorker, FailuresBecomeErrorNineNineNine)
{
    TTestClock clock(1000, 1000);
    auto onePage = SmallTemplate(4, 3, 10);
    auto twoPages = SmallTemplate(4, 3, 20);
    TBitmap32 square = SquareFramePage();
    const QString squareFile = Save(square, QStringLiteral("square.png"));
    const struct {
        const TFontTemplate* t;
        bool asFile;
        QString at;      // the report whose handler fails
        bool foreign;    // a failure from outside the program's exception family
        int32_t page;
        QString message;
        bool finished;
    } cases[] = {
        // Inside the cell loop: the run ends.
        {onePage.get(), false, QStringLiteral("Processing individual characters"), false, -1,
         QStringLiteral("Synchronize (DoProgress) raised an exception: boom"), false},
        // While a page is being announced: reported with its page, the run then ends
        // as after any error.
        {twoPages.get(), true, QStringLiteral("Analyzing template page 2"), false, 2,
         QStringLiteral("Synchronize (DoProgress) raised an exception: boom"), true},
        // A failure from outside the program's family there gets the general text.
        {onePage.get(), false, QStringLiteral("Analyzing template"), true, 1,
         QStringLiteral("An error occured while processing the template. Please try again."), true},
        {twoPages.get(), true, QStringLiteral("Analyzing template page 2"), true, 2,
         QStringLiteral("An error occured while processing template page 2. Please try again."), true},
        // Inside the finishing: an error with its text, never a success.
        {onePage.get(), false, QStringLiteral("Removing unwanted spots"), false, -1,
         QStringLiteral("Synchronize (DoProgress) raised an exception: boom"), false},
        {onePage.get(), false, QStringLiteral("Set font naming fields"), true, -1, QStringLiteral("disk on fire"),
         false},
    };
    for (const auto& c : cases) {
        const std::string what = c.at.toStdString();
        TBitmap32 image = square;
        TWorkerRun run(*c.t, c.asFile ? nullptr : &image, c.asFile ? QStringList{QString(), squareFile} : QStringList{});
        int thrown = 0;
        run.Hook = [&](TTemplateToFontThread&, const TReport& r) {
            if (r.Kind != TReport::Progress || r.Message != c.at || thrown++) return;
            if (c.foreign) throw std::runtime_error("disk on fire");
            throw Exception(QStringLiteral("boom"));
        };
        run.Run();
        EXPECT_EQ(thrown, 1) << what;
        const auto errors = run.Of(TReport::Error);
        ASSERT_EQ(errors.size(), 1u) << what;
        EXPECT_EQ(errors[0].Code, 999) << what;
        EXPECT_EQ(errors[0].Page, c.page) << what;
        EXPECT_EQ(errors[0].Message, c.message) << what;
        EXPECT_EQ(run.Finished(), c.finished ? 1 : 0) << what;
        EXPECT_EQ(run.HasProgress(QStringLiteral("Done")), c.finished) << what;
        if (c.finished) {
            ASSERT_FALSE(run.Reports.empty());
            EXPECT_EQ(run.Reports.back().Kind, TReport::Finished);
        } else {
            EXPECT_EQ(run.Reports.back().Kind, TReport::Error) << what;
        }
        EXPECT_FALSE(run.Probe.IsUpdating()) << what;
    }
}

TEST_F(TemplateToFontWorker, TerminateSuppressesEveryLaterReport)
{
    TTestClock clock(1000, 1000);
    auto onePage = SmallTemplate(4, 3, 10);
    const TBitmap32 square = SquareFramePage();
    const struct {
        TReport::TKind kind;
        QString message;
        int nth;
    } stops[] = {
        {TReport::Cell, QString(), 3},
        {TReport::Progress, QStringLiteral("Processing individual characters"), 1},
        {TReport::Progress, QStringLiteral("Removing unwanted spots"), 1},
        {TReport::Progress, QStringLiteral("Calculating metrics"), 2},
    };
    for (const auto& s : stops) {
        TBitmap32 image = square;
        TWorkerRun run(*onePage, &image, {});
        int seen = 0;
        size_t stoppedAt = 0;
        run.Hook = [&](TTemplateToFontThread& w, const TReport& r) {
            if (r.Kind != s.kind || (!s.message.isEmpty() && r.Message != s.message) || ++seen != s.nth) return;
            w.Terminate();
            stoppedAt = run.Reports.size();
        };
        run.Run();
        ASSERT_GT(stoppedAt, 0u) << s.message.toStdString();
        EXPECT_EQ(run.Reports.size(), stoppedAt) << s.message.toStdString();
        EXPECT_EQ(run.Finished(), 0);
        EXPECT_FALSE(run.ErrorOccured);
        // The update bracket was closed all the same.
        EXPECT_FALSE(run.Probe.IsUpdating());
    }
}

TEST_F(TemplateToFontWorker, ThresholdAndFilterReachTheCells)
{
    TTestClock clock(1000, 1000);
    auto onePage = SmallTemplate(4, 3, 10);
    // The square frame's middle line writes the four cells of the middle row; one
    // isolated dark pixel sits in the first cell.
    TBitmap32 page = SquareFramePage();
    page.SetPixel(175, 300, clBlack32);
    const struct {
        int32_t threshold;
        TSmoothType filter;
        int32_t expectedThreshold;
        bool dot;
    } cases[] = {
        // The automatic threshold is the page's own, and is kept.
        {-1, stNone, TTemplateLocator::CalcInkThreshold(page), true},
        {130, stNone, 130, true},
        // Smoothing removes a dark pixel in light surroundings; the lines stay.
        {-1, stSmooth, TTemplateLocator::CalcInkThreshold(page), false},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.threshold) + " filter " + std::to_string(int(c.filter));
        TBitmap32 image = page;
        TWorkerRun run(*onePage, &image, {});
        run.Threshold = c.threshold;
        run.Filter = c.filter;
        int32_t glyphs = 0;
        bool dot = false;
        run.Hook = [&](TTemplateToFontThread&, const TReport& r) {
            if (r.Kind != TReport::Progress || r.Message != QStringLiteral("Removing unwanted spots")) return;
            glyphs = run.Probe.GlyphCount();
            dot = run.Probe.Maps(0x21);
        };
        run.Run();
        EXPECT_TRUE(run.Of(TReport::Error).empty()) << what;
        EXPECT_EQ(run.Threshold, c.expectedThreshold) << what;
        EXPECT_EQ(dot, c.dot) << what;
        EXPECT_EQ(glyphs, 2 + 4 + (c.dot ? 1 : 0)) << what;
    }
}

TEST_F(TemplateToFontWorker, ProgressIsThinnedToOneReportIn200Milliseconds)
{
    auto t = SmallTemplate(10, 10, 95);
    const int32_t processed = 100;
    testing::TGeneratedPage blank = testing::GeneratePage(*t, testing::TPageSetup{});
    std::vector<std::vector<std::pair<QString, int32_t>>> runs;
    // The second run's tick count passes 2^32 half-way: the difference of two 32-bit
    // tick counts is taken without sign.
    for (const uint64_t start : {uint64_t(1000), uint64_t(0xFFFFFF00u)}) {
        TTestClock clock(start, 0);
        // Every cell is blank: the run ends with error 4.
        TWorkerRun run(*t, &blank.Image, {});
        run.Run();
        EXPECT_EQ(clock.Pauses, std::vector<uint32_t>(size_t(processed), 20u));
        EXPECT_EQ(run.Of(TReport::Cell).size(), size_t(processed));
        const auto errors = run.Of(TReport::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].Code, 4);
        EXPECT_EQ(errors[0].Page, -1);
        EXPECT_EQ(errors[0].Message, QStringLiteral("Empty template; could not detect outlines. Please make sure "
                                                    "you've written letters in the predefined boxes."));
        std::vector<std::pair<QString, int32_t>> progress;
        for (const TReport& r : run.Of(TReport::Progress)) {
            progress.emplace_back(r.Message, r.Value);
            EXPECT_EQ(r.Total, 100);
        }
        runs.push_back(progress);
        EXPECT_EQ(run.Reports.back().Kind, TReport::Finished);
    }
    // The first report passes; the page's report and the first cells come within
    // 200 ms of it; then every 11th cell (11 pauses of 20 ms) passes; after the error
    // every report passes.
    std::vector<std::pair<QString, int32_t>> expected{{QStringLiteral("Initializing font"), 0}};
    for (int32_t cell = 11; cell < processed; cell += 11)
        expected.emplace_back(QStringLiteral("Processing individual characters"), cell * 35 / 100 + 10);
    expected.emplace_back(QStringLiteral("Done"), 100);
    EXPECT_EQ(runs[0], expected);
    EXPECT_EQ(runs[1], expected);
}

// ---------------------------------------------------------------------------
// Generated pages with handwriting.

struct TGlyphSnapshot {
    int32_t GlyphCount = 0;
    std::map<int32_t, TDoubleRect> Boxes;  // by code point
    std::map<int32_t, int32_t> Contours;
};

// The font as the cell loop left it, taken when the finishing begins.
void SnapshotAtFinishing(TWorkerRun& run, const std::vector<int32_t>& aCodepoints, TGlyphSnapshot& aSnapshot)
{
    run.Hook = [&run, aCodepoints, &aSnapshot](TTemplateToFontThread&, const TReport& r) {
        if (r.Kind != TReport::Progress || r.Message != QStringLiteral("Removing unwanted spots")) return;
        aSnapshot.GlyphCount = run.Probe.GlyphCount();
        for (const int32_t cp : aCodepoints) {
            TDoubleRect box;
            if (!run.Probe.Bounds(cp, box)) continue;
            aSnapshot.Boxes[cp] = box;
            aSnapshot.Contours[cp] = run.Probe.ContourCount(cp);
        }
    };
}

double Low(const TDoubleRect& r) { return std::min(r.Top, r.Bottom); }
double Height(const TDoubleRect& r) { return std::fabs(r.Top - r.Bottom); }
double Width(const TDoubleRect& r) { return std::fabs(r.Right - r.Left); }

TEST_F(TemplateToFontWorker, WrittenCellsBecomeGlyphsAndTheScaleApplies)
{
    if (testing::HandwritingFontPath().isEmpty()) GTEST_SKIP() << "no handwriting font installed";
    TTestClock clock(1000, 1000);
    const TFontTemplate& t = Basic();
    testing::TPageSetup setup;
    setup.Dpi = 300;
    // B, D, E and the lower-case n and x: letters that sit on the baseline.
    setup.Cells = {{1, 0}, {3, 0}, {4, 0}, {3, 4}, {3, 5}};
    testing::TGeneratedPage page = testing::GeneratePage(t, setup);
    std::vector<int32_t> all, written;
    for (const testing::TCellTruth& c : page.Cells) {
        if (c.CodePoint < 0) continue;
        all.push_back(c.CodePoint);
        if (c.Written) written.push_back(c.CodePoint);
    }
    ASSERT_EQ(written, (std::vector<int32_t>{'B', 'D', 'E', 'n', 'x'}));

    std::map<int32_t, TGlyphSnapshot> byScale;
    for (const int32_t scale : {100, 50}) {
        TBitmap32 image = page.Image;
        TWorkerRun run(t, &image, {});
        run.Settings.FontGenerationScale = scale;
        TGlyphSnapshot& snapshot = byScale[scale];
        SnapshotAtFinishing(run, all, snapshot);
        run.Run();
        EXPECT_TRUE(run.Of(TReport::Error).empty());
        EXPECT_EQ(run.Finished(), 1);
        // One glyph per written cell, mapped to its character; blank cells give none.
        EXPECT_EQ(snapshot.GlyphCount, 2 + int32_t(written.size()));
        std::vector<int32_t> mapped;
        for (const auto& [cp, box] : snapshot.Boxes) {
            mapped.push_back(cp);
            EXPECT_GT(snapshot.Contours[cp], 0) << cp;
        }
        std::vector<int32_t> sorted = written;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(mapped, sorted) << "scale " << scale;
    }
    // One cell pixel is Scale x 1.5 units: rows x 2867.2 / grid height x 1.25 x 1.5.
    const double gridHeight = std::hypot(page.GridCorners[1].X - page.GridCorners[0].X,
                                         page.GridCorners[1].Y - page.GridCorners[0].Y);
    const double pixel = t.TableRows * 2867.2 / gridHeight * 1.25 * 1.5;
    for (const int32_t cp : written) {
        const TDoubleRect& full = byScale[100].Boxes[cp];
        const TDoubleRect& half = byScale[50].Boxes[cp];
        // The traced baseline lands on y = 0.
        EXPECT_NEAR(Low(full), 0, 6 * pixel) << cp;
        EXPECT_NEAR(Low(half), 0, 3 * pixel) << cp;
        // Scale 50 halves every glyph.
        EXPECT_NEAR(Height(half), Height(full) / 2, pixel) << cp;
        EXPECT_NEAR(Width(half), Width(full) / 2, pixel) << cp;
        EXPECT_GT(Height(full), 20 * pixel) << cp;
    }
}

TEST_F(TemplateToFontWorker, APageScannedUpsideDownIsTurnedByItself)
{
    // The same page scanned upright and upside down (turned 180 and 181.5 degrees):
    // every written cell gives its own character's glyph, as tall as the upright page's
    // and on the baseline, and the worker names the page it turned.
    if (testing::HandwritingFontPath().isEmpty()) GTEST_SKIP() << "no handwriting font installed";
    TTestClock clock(1000, 1000);
    const TFontTemplate& t = Basic();
    std::vector<int32_t> all, written;
    std::map<double, TGlyphSnapshot> byTurn;
    for (const double degrees : {0.0, 180.0, 181.5}) {
        testing::TPageSetup setup;
        setup.Dpi = 200;
        setup.RotationDegrees = degrees;
        // Five cells across the page: left upside down, each would come out in the cell
        // of another character.
        setup.Cells = {{1, 0}, {4, 0}, {3, 4}, {6, 3}, {5, 5}};
        testing::TGeneratedPage page = testing::GeneratePage(t, setup);
        if (degrees == 0)
            for (const testing::TCellTruth& c : page.Cells) {
                if (c.CodePoint < 0) continue;
                all.push_back(c.CodePoint);
                if (c.Written) written.push_back(c.CodePoint);
            }
        TWorkerRun run(t, &page.Image, {});
        TGlyphSnapshot& snapshot = byTurn[degrees];
        SnapshotAtFinishing(run, all, snapshot);
        run.Run();
        EXPECT_TRUE(run.Of(TReport::Error).empty()) << degrees;
        EXPECT_EQ(run.Finished(), 1);
        EXPECT_EQ(run.TurnedPages, degrees == 0 ? std::vector<int32_t>{} : std::vector<int32_t>{1}) << degrees;
        EXPECT_EQ(snapshot.GlyphCount, 2 + int32_t(written.size())) << degrees;
    }
    ASSERT_EQ(written.size(), 5u);
    for (const int32_t cp : written)
        for (const double degrees : {180.0, 181.5}) {
            ASSERT_TRUE(byTurn[degrees].Boxes.count(cp)) << cp << " " << degrees;
            const TDoubleRect& upright = byTurn[0.0].Boxes[cp];
            const TDoubleRect& turned = byTurn[degrees].Boxes[cp];
            // Within a few page pixels (at 200 dpi one is about 33 units).
            EXPECT_NEAR(Low(turned), Low(upright), 150) << cp << " " << degrees;
            EXPECT_NEAR(Height(turned), Height(upright), 150) << cp << " " << degrees;
            EXPECT_NEAR(Width(turned), Width(upright), 150) << cp << " " << degrees;
        }
}

TEST_F(TemplateToFontWorker, ProgressValuesOfARun)
{
    if (testing::HandwritingFontPath().isEmpty()) GTEST_SKIP() << "no handwriting font installed";
    TTestClock clock(1000, 1000);
    const TFontTemplate& t = Basic();
    testing::TPageSetup setup;
    setup.Cells = {{1, 0}, {3, 0}, {4, 0}, {3, 4}, {3, 5}};
    testing::TGeneratedPage page = testing::GeneratePage(t, setup);
    TWorkerRun run(t, &page.Image, {});
    run.Run();
    EXPECT_TRUE(run.Of(TReport::Error).empty());
    const auto progress = run.Of(TReport::Progress);
    ASSERT_GE(progress.size(), 8u);
    for (const TReport& r : progress) EXPECT_EQ(r.Total, 100);
    size_t k = 0;
    EXPECT_EQ(progress[k].Message, QStringLiteral("Initializing font"));
    EXPECT_EQ(progress[k++].Value, 0);
    EXPECT_EQ(progress[k].Message, QStringLiteral("Analyzing template"));
    EXPECT_EQ(progress[k++].Value, 0);  // the last value, unchanged
    // The cells in row-major order; the signature's first cell once, its other cells
    // not at all.
    const int32_t cols = t.TableColumns, rows = t.TableRows;
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < cols; ++j) {
            const int32_t s = t.PartOfSignature(1, j, i);
            if (s > 0) continue;
            ASSERT_LT(k, progress.size());
            EXPECT_EQ(progress[k].Message, s == 0 ? QStringLiteral("Processing signature")
                                                  : QStringLiteral("Processing individual characters"))
                << j << "," << i;
            EXPECT_EQ(progress[k++].Value, (j + i * cols) * 35 / (cols * rows) + 10) << j << "," << i;
        }
    const std::pair<QString, int32_t> finishing[] = {{QStringLiteral("Removing unwanted spots"), 46},
                                                     {QStringLiteral("Set font naming fields"), 47},
                                                     {QStringLiteral("Calculating font metrics"), 50}};
    for (const auto& [message, value] : finishing) {
        ASSERT_LT(k, progress.size());
        EXPECT_EQ(progress[k].Message, message);
        EXPECT_EQ(progress[k++].Value, value);
    }
    int32_t metrics = 0;
    while (k + 1 < progress.size() && progress[k].Message == QStringLiteral("Calculating metrics")) {
        EXPECT_GE(progress[k].Value, 50);
        EXPECT_LE(progress[k++].Value, 100);
        ++metrics;
    }
    EXPECT_GT(metrics, 0);
    ASSERT_EQ(k + 1, progress.size());
    EXPECT_EQ(progress[k].Message, QStringLiteral("Done"));
    EXPECT_EQ(progress[k].Value, 100);
    EXPECT_EQ(run.Reports.back().Kind, TReport::Finished);
}

// The cells are cut and traced on the threads the machine gives, ahead of their turn:
// on one core and on every core a run reports the same, in the same order, and makes
// the same glyphs, point for point.
TEST_F(TemplateToFontWorker, OneCoreAndEveryCoreGiveTheSameRun)
{
    if (testing::HandwritingFontPath().isEmpty()) GTEST_SKIP() << "no handwriting font installed";
    cpu_set_t given;
    CPU_ZERO(&given);
    ASSERT_EQ(sched_getaffinity(0, sizeof(given), &given), 0);
    if (CPU_COUNT(&given) < 2) GTEST_SKIP() << "a single core";
    const TFontTemplate& t = Basic();
    testing::TPageSetup setup;
    for (int32_t row = 0; row < 6; ++row)
        for (int32_t column = 0; column < 5; ++column)
            if ((row + column) % 3 != 2) setup.Cells.push_back({column, row});
    const testing::TGeneratedPage page = testing::GeneratePage(t, setup);
    struct TOutcome {
        std::vector<std::tuple<int32_t, QString, int32_t, int32_t>> Reports;
        QStringList Glyphs;
    };
    auto generate = [&](bool aOneCore) {
        TTestClock clock(1000, 1000);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int32_t cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &given)) {
                CPU_SET(cpu, &one);
                break;
            }
        // The worker's thread, made by the run, keeps the affinity it is made with.
        if (aOneCore) {
            EXPECT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
        }
        TBitmap32 image = page.Image;
        TWorkerRun run(t, &image, {});
        run.Run();
        sched_setaffinity(0, sizeof(given), &given);
        TOutcome outcome;
        for (const TReport& r : run.Reports) outcome.Reports.emplace_back(r.Kind, r.Message, r.Value, r.Code);
        TFontContainer& font = *run.Probe.Font();
        for (int32_t g = 0; g < font.Count(); ++g) {
            TGlyphContainer& glyph = *font.Items(g);
            QString text = glyph.Name();
            for (int32_t c = 0; c < glyph.CodePointList().Count(); ++c)
                text += QStringLiteral(" U%1").arg(glyph.CodePointList().Items(c));
            TGlyphLayerMaster* layer = glyph.Layers().DefaultMaster();
            const TOutlineElements& elements = layer->Outline()->Elements();
            for (int32_t e = 0; e < elements.Count(); ++e) {
                const TOutlinePath* path = elements[e]->AsPath();
                if (!path) continue;
                text += QStringLiteral(" |");
                for (int32_t k = 0; k < path->Contour().Count(); ++k) {
                    const TTrueTypePoint& point = path->Contour()[k];
                    text += QStringLiteral(" %1,%2,%3")
                                .arg(point.Coordinate.X, 0, 'g', 17)
                                .arg(point.Coordinate.Y, 0, 'g', 17)
                                .arg(point.OnCurve ? 1 : 0);
                }
            }
            text += QStringLiteral(" aw %1").arg(layer->Metrics().AdvanceWidth(), 0, 'g', 17);
            outcome.Glyphs << text;
        }
        return outcome;
    };
    const TOutcome one = generate(true);
    const TOutcome every = generate(false);
    // The written cells became glyphs and every cell was shown.
    EXPECT_GT(one.Glyphs.size(), 12);
    EXPECT_GT(std::count_if(one.Reports.begin(), one.Reports.end(),
                            [](const auto& r) { return std::get<0>(r) == TReport::Cell; }),
              25);
    EXPECT_EQ(every.Reports, one.Reports);
    ASSERT_EQ(every.Glyphs.size(), one.Glyphs.size());
    for (qsizetype g = 0; g < one.Glyphs.size(); ++g) EXPECT_EQ(every.Glyphs[g], one.Glyphs[g]) << g;
}

TEST_F(TemplateToFontWorker, TiffFramesArePagesAndPageTwoSkipsTheSignature)
{
    if (testing::HandwritingFontPath().isEmpty()) GTEST_SKIP() << "no handwriting font installed";
    TTestClock clock(1000, 1000);
    const TFontTemplate& t = Extended();
    ASSERT_EQ(t.NumPages(), 2);
    ASSERT_TRUE(t.Signature() && t.SignatureOnFirstPage);
    testing::TPageSetup first;
    first.Dpi = 200;
    testing::TGeneratedPage blank = testing::GeneratePage(t, first);
    testing::TPageSetup second = first;
    second.Page = 2;
    second.Cells = {{0, 0}, {1, 0}, {2, 0}};
    testing::TGeneratedPage written = testing::GeneratePage(t, second);
    // A third frame would be an error if it were read.
    TBitmap32 tiny = WhitePage(9, 9);
    const QString tiff = Path(QStringLiteral("pages.TIFF"));
    testing::WriteMultiPageTiff({&blank.Image, &written.Image, &tiny}, tiff, 200);

    const int32_t span = t.SignatureColSpan(), cells = t.TableColumns * t.TableRows;
    std::vector<int32_t> expected, skipped;
    for (int32_t k = 0; k < 3; ++k) {
        expected.push_back(t.Characters->Items(cells - span + k));
        skipped.push_back(t.Characters->Items(cells + k));
    }
    std::vector<int32_t> asked = expected;
    asked.insert(asked.end(), skipped.begin(), skipped.end());
    TWorkerRun run(t, nullptr, {tiff});
    TGlyphSnapshot snapshot;
    SnapshotAtFinishing(run, asked, snapshot);
    run.Run();
    EXPECT_TRUE(run.Of(TReport::Error).empty());
    EXPECT_TRUE(run.HasProgress(QStringLiteral("Analyzing template page 1")));
    EXPECT_TRUE(run.HasProgress(QStringLiteral("Analyzing template page 2")));
    EXPECT_EQ(run.Finished(), 1);
    EXPECT_EQ(snapshot.GlyphCount, 5);
    for (const int32_t cp : expected) EXPECT_EQ(snapshot.Boxes.count(cp), 1u) << cp;
    for (const int32_t cp : skipped) EXPECT_EQ(snapshot.Boxes.count(cp), 0u) << cp;
    // Page 2's cells carry on the values where page 1's ended.
    const auto progress = run.Of(TReport::Progress);
    const auto page2 = std::find_if(progress.begin(), progress.end(), [](const TReport& r) {
        return r.Message == QStringLiteral("Analyzing template page 2");
    });
    ASSERT_NE(page2, progress.end());
    ASSERT_NE(page2 + 1, progress.end());
    EXPECT_EQ((page2 + 1)->Value, cells * 35 / (2 * cells) + 10);
}

} // namespace
} // namespace vellumite
