// Laying out glyph runs of preview text: left-to-right and right-to-left placement,
// marks and cursive glyphs on their anchors, kerning, word wrap and alignment, line
// breaks, resetting, scrolling and hit tests. The fixture's font: 1000 units per em,
// clipping ascent 900 and descent -300 (line height 1200); a 500, b 510, space 250.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "layout/feature_set.h"
#include "layoutio/glyph_layout.h"
#include "layoutio/shaping_driver.h"
#include "support/shape_text_run.h"
#include "layoutio/preview_run_fixture.h"

using namespace vellumite;
using vellumite::testing::TPreviewRunFixture;

namespace {

struct TLayoutCase {
    double Width = 10000;
    bool SingleLine = false;
    bool AutoWrap = true;
    bool FixBaseline = false;
    bool ForceLeft = false;
    double Scale = 1;
};

void Layout(TPreviewRunFixture& f, const TLayoutCase& c = {})
{
    TGlyphLayout::CalcPositions(f.Run(), TDoubleRect{0, 0, c.Width, 100000}, c.Scale, TPoint{0, 0}, c.SingleLine,
                                c.AutoWrap, f.Metrics(), c.FixBaseline, c.ForceLeft, gdmMonochrome);
}

// Every record as "name@left,base" in run order.
QString Places(TPreviewRunFixture& f)
{
    QStringList out;
    for (int32_t i = 0; i < f.Run().Count(); ++i)
        for (int32_t j = 0; j < f.Run().Items(i)->Count(); ++j) {
            const TGlyphPositioning& g = *f.Run().Items(i)->Items(j);
            out << QStringLiteral("%1@%2,%3").arg(g.GetGlyphName()).arg(g.fLeft).arg(g.fBase);
        }
    return out.join(u' ');
}

TGlyphPositioning& Record(TPreviewRunFixture& f, int32_t aSegment, int32_t aIndex)
{
    return *f.Run().Items(aSegment)->Items(aIndex);
}

} // namespace

TEST(GlyphLayout, LeftToRightPlacementAndKerning)
{
    TPreviewRunFixture f;
    f.Text().AddText(QStringLiteral("abc"), nullptr, nullptr);
    Record(f, 0, 0).fXAdvance = -50;    // kerning a-b
    Record(f, 0, 1).fXPlacementVal = 20; // b drawn 20 units right of its pen
    Layout(f);
    EXPECT_EQ(Places(f), QStringLiteral("a@0,0 b@470,0 c@960,0"));
    EXPECT_DOUBLE_EQ(Record(f, 0, 0).fRight, 450);
    EXPECT_DOUBLE_EQ(Record(f, 0, 1).fRight, 980);
    EXPECT_DOUBLE_EQ(Record(f, 0, 0).fTop, -900);
    EXPECT_DOUBLE_EQ(Record(f, 0, 0).fBottom, 300);
    EXPECT_EQ(Record(f, 0, 0).fLineHeight, 1200);
    EXPECT_EQ(f.Run().fLineCount, 1);

    // At scale 0.1 with the baseline fixed below the origin.
    Layout(f, {.FixBaseline = true, .Scale = 0.1});
    EXPECT_EQ(Places(f), QStringLiteral("a@0,90 b@47,90 c@96,90"));
    EXPECT_EQ(f.Run().fBottom, 0);
}

TEST(GlyphLayout, MarksAndCursiveGlyphsFollowTheirAnchor)
{
    TPreviewRunFixture f;
    f.Text().AddText(QStringLiteral(u"ba\u0301c"), nullptr, nullptr);
    TScriptSegment& s = *f.Run().Items(0);
    s.SetLayoutPosMarkAt(1, 2, 200, 50, false, false); // the acute on a, 200 right and 50 up
    s.SetLayoutPosMarkAt(0, 3, 300, 40, true, false);  // c joined to b's exit
    Layout(f);
    EXPECT_EQ(Places(f), QStringLiteral("b@0,0 a@510,0 acutecomb@710,-50 c@300,-40"));
    // The mark's advance does not move the pen.
    EXPECT_DOUBLE_EQ(Record(f, 0, 2).fRight, 710);

    // Reset keeps the links: laid out again, the mark sits on its base with offset 0.
    TGlyphLayout::ResetPositions(f.Run());
    EXPECT_EQ(Record(f, 0, 2).fPlacementGlyphMarkPos, &Record(f, 0, 1));
    Layout(f);
    EXPECT_EQ(Places(f), QStringLiteral("b@0,0 a@510,0 acutecomb@510,0 c@0,0"));
}

TEST(GlyphLayout, RightToLeftIsBuiltLeftwardsAndAlignedRight)
{
    TPreviewRunFixture f;
    f.Text().AddText(QStringLiteral(u"\u05D0\u05D1"), nullptr, nullptr);
    EXPECT_EQ(TGlyphLayout::GetAlignment(*f.Run().Items(0)), 1);
    Layout(f, {.Width = 3000});
    EXPECT_EQ(Places(f), QStringLiteral("hebalef@2380,0 hebbet@1780,0"));
    EXPECT_DOUBLE_EQ(Record(f, 0, 0).fRight, 3000);
    Layout(f, {.Width = 3000, .ForceLeft = true});
    EXPECT_EQ(Places(f), QStringLiteral("hebalef@600,0 hebbet@0,0"));
}

TEST(GlyphLayout, WordWrap)
{
    struct Case {
        const char* text;
        TLayoutCase layout;
        const char* places;
        int32_t lines;
    };
    const Case cases[] = {
        // The third word overflows 2500: it starts the second line.
        {"ab ab ab", {.Width = 2500}, "a@0,0 b@500,0 space@1010,0 a@1260,0 b@1760,0 space@2270,0 a@0,1200 b@500,1200", 2},
        // A line exactly as wide as the space left breaks; one unit more does not.
        {"ab ab", {.Width = 2270}, "a@0,0 b@500,0 space@1010,0 a@0,1200 b@500,1200", 2},
        {"ab ab", {.Width = 2271}, "a@0,0 b@500,0 space@1010,0 a@1260,0 b@1760,0", 1},
        // One word wider than the line breaks right before the glyph that overflows.
        {"aaaa", {.Width = 1200}, "a@0,0 a@500,0 a@0,1200 a@500,1200", 2},
        // A single line, or no wrapping, never breaks.
        {"ab ab ab", {.Width = 1000, .SingleLine = true}, "a@0,0 b@500,0 space@1010,0 a@1260,0 b@1760,0 space@2270,0 a@2520,0 b@3020,0", 1},
        {"ab ab ab", {.Width = 1000, .AutoWrap = false}, "a@0,0 b@500,0 space@1010,0 a@1260,0 b@1760,0 space@2270,0 a@2520,0 b@3020,0", 1},
        // Blanks never start a line.
        {"ab    ab", {.Width = 1300}, "a@0,0 b@500,0 space@1010,0 space@1260,0 space@1510,0 space@1760,0 a@0,1200 b@500,1200", 2},
        // A line feed ends its line.
        {"a\nb", {}, "a@0,0 newline@500,0 b@0,1200", 2},
    };
    for (const Case& c : cases) {
        TPreviewRunFixture f;
        f.Text().AddText(QString::fromLatin1(c.text), nullptr, nullptr);
        Layout(f, c.layout);
        EXPECT_EQ(Places(f), QString::fromLatin1(c.places)) << c.text << " " << c.layout.Width;
        EXPECT_EQ(f.Run().fLineCount, c.lines) << c.text;
    }
}

TEST(GlyphLayout, HitTestsScrollAndRectangles)
{
    TPreviewRunFixture f;
    f.Text().AddText(QStringLiteral("ab"), nullptr, nullptr);
    Layout(f, {.FixBaseline = true});
    // Glyphs without outlines are hit by their cell (top 0, bottom 1200).
    EXPECT_EQ(TGlyphLayout::GlyphAtPos(f.Run(), 600, 500, false), &Record(f, 0, 1));
    EXPECT_EQ(TGlyphLayout::GlyphAtPos(f.Run(), 499, 1199, true), &Record(f, 0, 0));
    EXPECT_EQ(TGlyphLayout::GlyphAtPos(f.Run(), 1011, 500, false), nullptr);
    EXPECT_EQ(TGlyphLayout::GlyphAtPos(f.Run(), 600, 1201, false), nullptr);
    TGlyphLayout::Scroll(f.Run(), 100, 0);
    EXPECT_EQ(TGlyphLayout::GlyphAtPos(f.Run(), 550, 500, false), &Record(f, 0, 0));
    EXPECT_EQ(TGlyphLayout::SelectedRect(Record(f, 0, 1)), (TRect{600, 0, 1110, 1200}));
    const TPointF origin = TGlyphLayout::GetGlyphDrawPos(Record(f, 0, 1));
    EXPECT_FLOAT_EQ(origin.X, 600);
    EXPECT_FLOAT_EQ(origin.Y, 900);
    // The ink box of an empty glyph is its advance between the clipping descent and ascent.
    std::vector<TGlyphPositioning*> inside;
    TGlyphLayout::AddGlyphsInRect(f.Run(), TRect{550, -10, 2000, 1300}, inside);
    EXPECT_EQ(inside, std::vector<TGlyphPositioning*>({&Record(f, 0, 0), &Record(f, 0, 1)}));
    inside.clear();
    TGlyphLayout::AddGlyphsInRect(f.Run(), TRect{650, -10, 2000, 1300}, inside);
    EXPECT_EQ(inside, std::vector<TGlyphPositioning*>({&Record(f, 0, 1)}));
    inside.clear();
    TGlyphLayout::AddGlyphsInRect(f.Run(), TRect{0, 100, 2000, 1300}, inside);
    EXPECT_TRUE(inside.empty()) << "the glyphs reach above the rectangle";
}

// Absolute glyph origins of Latin words laid out at scale 1 are HarfBuzz's: the pen
// sums of hb-shape's advances plus its offsets, y up in font units, kerning included.
TEST(GlyphLayout, LatinOriginsEqualHarfBuzzAtScaleOne)
{
    vellumite::testing::TCharacterDataScope characters;
    for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf"}) {
        if (!QFile::exists(QString::fromLatin1(path))) continue;
        shapetext::TShapeTextFont font(QString::fromLatin1(path));
        TVariationMetrics& metrics = font.Font().FontMasters()->DefaultMaster()->Metrics();
        for (const char* word : {"office", "AVATAR", "Tj", "fluffy", "Wave", "type", "r\xc3\xa9sum\xc3\xa9", "Yo-yo"}) {
            const QString text = QString::fromUtf8(word);
            TGlyphRun run(&font.Font());
            TPreviewText(run).AddText(text, nullptr, nullptr);
            run.Prepare();
            std::vector<TTag> tags;
            for (const char* t : {"ccmp", "locl", "mark", "mkmk", "calt", "clig", "curs", "dist", "kern", "liga", "rclt",
                                  "ltra", "ltrm"})
                tags.push_back(TTag(t));
            TFeatureSetShaper shaper(FeatureSetOf(font.Font()));
            for (int32_t i = 0; i < run.Count(); ++i) shaper.ApplyToRun(*run.Items(i), tags, 0, false);
            TGlyphLayout::CalcPositions(run, TDoubleRect{0, 0, 1e9, 1e9}, 1.0, TPoint{0, 0}, true, false, metrics, false,
                                        true, gdmMonochrome);
            QProcess hb;
            hb.start("hb-shape", {"--output-format=json", "--no-glyph-names", QString::fromLatin1(path), text});
            ASSERT_TRUE(hb.waitForFinished(60000));
            const QJsonArray glyphs = QJsonDocument::fromJson(hb.readAllStandardOutput()).array();
            std::vector<const TGlyphPositioning*> ours;
            for (int32_t i = 0; i < run.Count(); ++i)
                for (int32_t j = 0; j < run.Items(i)->Count(); ++j) ours.push_back(run.Items(i)->Items(j));
            ASSERT_EQ(ours.size(), static_cast<size_t>(glyphs.size())) << path << " " << word;
            int64_t pen = 0;
            for (qsizetype k = 0; k < glyphs.size(); ++k) {
                const QJsonObject g = glyphs.at(k).toObject();
                const TGlyphPositioning& r = *ours[static_cast<size_t>(k)];
                EXPECT_EQ(r.fGlyph->GlyphIndex(), g["g"].toInt()) << path << " " << word << " " << k;
                EXPECT_DOUBLE_EQ(r.fLeft, double(pen + g["dx"].toInt())) << path << " " << word << " " << k;
                EXPECT_DOUBLE_EQ(r.fBase, double(-g["dy"].toInt())) << path << " " << word << " " << k;
                pen += g["ax"].toInt();
            }
        }
    }
}
