// What shaping a text may cost is bounded by counted work, not by the clock: a font whose
// context lookup calls a multiple substitution (a -> a a) and then itself twice grows the run
// until the work budget stops it, with a warning in the trace and on shape_text's
// standard error; the same text gives the same glyphs every time. A megabyte of text or
// of combining marks on one line shapes within the budget its length gives.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <vector>

#include "layoutio/shaping_trace.h"
#include "support/character_data.h"
#include "support/python_reference.h"
#include "support/shape_text_run.h"

using namespace vellumite;
using namespace vellumite::shapetext;

namespace {

// Glyphs .notdef, a, b; 'calt' holds lookup 2, whose rule at "a" calls lookup 0 (a -> a a)
// and then lookup 2 itself, twice: the run doubles with every level of nesting (feaLib
// cannot name a lookup inside its own definition: the rule names lookup 1 and the records
// are turned to lookup 2 afterwards).
const char* const kGrowingFont = R"PY(
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.pens.ttGlyphPen import TTGlyphPen
order = ['.notdef', 'a', 'b']
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(order)
fb.setupCharacterMap({ord('a'): 'a', ord('b'): 'b'})
fb.setupGlyf({g: TTGlyphPen(None).glyph() for g in order})
fb.setupHorizontalMetrics({g: (500, 0) for g in order})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({'familyName': 'Grow', 'styleName': 'Regular'})
fb.setupOS2(); fb.setupPost()
addOpenTypeFeaturesFromString(fb.font, '''
languagesystem DFLT dflt;
languagesystem latn dflt;
lookup DOUBLE { sub a by a a; } DOUBLE;
lookup SELF { sub b by b; } SELF;
lookup GROW { sub a' lookup DOUBLE lookup SELF lookup SELF; } GROW;
feature calt { lookup GROW; } calt;
''')
lookups = fb.font['GSUB'].table.LookupList.Lookup
def records(st):
    yield from getattr(st, 'SubstLookupRecord', None) or []
    for rs in getattr(st, 'ChainSubRuleSet', None) or []:
        for r in rs.ChainSubRule: yield from r.SubstLookupRecord
patched = 0
for st in lookups[2].SubTable:
    for r in records(st):
        if r.LookupListIndex == 1:
            r.LookupListIndex = 2
            patched += 1
assert patched == 2
fb.font.save(sys.argv[1])
)PY";

void Dump(const TOTLFDebugBase& aNode, QStringList& aLines)
{
    aLines << aNode.DisplayName();
    if (const auto* actions = dynamic_cast<const TOTLFDebugActions*>(&aNode))
        for (int32_t i = 0; i < actions->Count(); ++i) Dump(*actions->Items(i), aLines);
}

std::vector<uint32_t> CodePointsOf(const QString& aText)
{
    std::vector<uint32_t> result;
    for (char32_t c : aText.toUcs4()) result.push_back(static_cast<uint32_t>(c));
    return result;
}

class ShapingBounds : public ::testing::Test {
protected:
    // The font built by aProgram in the test's folder.
    QString BuildFont(const char* aProgram, const QString& aName)
    {
        const QString path = fDir.filePath(aName);
        const TPythonRun run = RunPythonProgram(QString::fromLatin1(aProgram), {path});
        EXPECT_TRUE(run.Ok) << run.Errors.toStdString();
        return path;
    }

    vellumite::testing::TCharacterDataScope fCharacters;
    QTemporaryDir fDir;
};

} // namespace

TEST_F(ShapingBounds, ALookupThatCallsItselfAndGrowsTheRunStopsWithinTheBudget)
{
    const QString path = BuildFont(kGrowingFont, QStringLiteral("grow.ttf"));
    TShapeTextFont font(path);
    for (const char* text : {"a", "ba", "aaaa"}) {
        const std::vector<uint32_t> codepoints = CodePointsOf(QString::fromLatin1(text));
        QByteArray first;
        for (int round = 0; round < 2; ++round) {
            bool spent = false;
            QStringList trace;
            const std::vector<TShapedGlyph> glyphs =
                ShapeLine(font.Font(), codepoints, TShapeOptions(), [&](TGlyphRun& aRun, bool aShaped) {
                    if (!aShaped) {
                        aRun.SetTraced(true);
                        return;
                    }
                    spent = aRun.WorkSpent();
                    Dump(aRun.DebugRoot(), trace);
                });
            EXPECT_TRUE(spent) << text;
            EXPECT_GT(glyphs.size(), codepoints.size()) << text;
            EXPECT_LE(glyphs.size(), size_t(TShapingBudget::kMinLength)) << text;
            for (const TShapedGlyph& g : glyphs) EXPECT_TRUE(g.Glyph == 1 || g.Glyph == 2) << text;
            EXPECT_EQ(trace.filter(QStringLiteral("the work budget of the text is spent")).size(), 1) << text;
            // Nested lookups stop at the nesting limit before the budget does.
            EXPECT_FALSE(trace.filter(QStringLiteral("Context depth overrun")).isEmpty()) << text;
            // The same text gives the same glyphs and positions every time.
            const QByteArray json = ToJson(glyphs);
            if (round == 0) first = json;
            else EXPECT_EQ(json, first) << text;
        }
    }

    // shape_text prints what it shaped and says on standard error that the budget stopped it.
    QProcess process;
    process.start(QString::fromLatin1(VELLUMITE_SHAPE_TEXT),
                  {QStringLiteral("--font-file=") + path, QStringLiteral("--text=ab")});
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardError().contains("shaping stopped: the work budget of the text is spent"));
    EXPECT_TRUE(process.readAllStandardOutput().startsWith("[{\"g\":1,"));
}

namespace {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// aUnit repeated until the line holds a megabyte of UTF-8.
std::vector<uint32_t> MegabyteLine(const QString& aUnit, int32_t& aRepeats)
{
    const qsizetype bytes = aUnit.toUtf8().size();
    aRepeats = static_cast<int32_t>((1000000 + bytes - 1) / bytes);
    return CodePointsOf(aUnit.repeated(aRepeats));
}

} // namespace

// A megabyte of ordinary text on one line shapes within its budget, and each of its
// repeated parts exactly as the part alone: the run's changes (ligatures, kerning) cost
// what they touch, not what lies behind them.
TEST_F(ShapingBounds, AMegabyteLineShapesAsItsPartsAlone)
{
    ASSERT_TRUE(QFile::exists(QString::fromLatin1(kDejaVuSans))) << "see scripts/test-tools.txt";
    TShapeTextFont font(QString::fromLatin1(kDejaVuSans));
    const QString unit = QString::fromUtf8("Typography: fluffy waffles in the office, AVATAR fjord; Tiếng Việt. ");
    const std::vector<TShapedGlyph> alone = ShapeLine(font.Font(), CodePointsOf(unit), TShapeOptions());
    int32_t repeats = 0;
    const std::vector<uint32_t> line = MegabyteLine(unit, repeats);
    bool spent = true;
    const std::vector<TShapedGlyph> glyphs =
        ShapeLine(font.Font(), line, TShapeOptions(), [&](TGlyphRun& aRun, bool aShaped) {
            if (aShaped) spent = aRun.WorkSpent();
        });
    EXPECT_FALSE(spent);
    ASSERT_EQ(glyphs.size(), alone.size() * size_t(repeats));
    const int32_t length = static_cast<int32_t>(CodePointsOf(unit).size());
    int32_t wrong = 0;
    for (size_t k = 0; k < glyphs.size() && wrong < 5; ++k) {
        const TShapedGlyph& g = glyphs[k];
        const TShapedGlyph& a = alone[k % alone.size()];
        const int32_t cluster = a.Cluster + length * static_cast<int32_t>(k / alone.size());
        if (g.Glyph != a.Glyph || g.Cluster != cluster || g.Dx != a.Dx || g.Dy != a.Dy || g.Ax != a.Ax || g.Ay != a.Ay) {
            ADD_FAILURE() << "glyph " << k << " differs from the part alone";
            ++wrong;
        }
    }
}

// Half a million combining marks (a megabyte of UTF-8) on one base: each mark finds the
// glyph it attaches to without searching back over the marks before it again, so the line
// shapes within its budget, its start as the start alone.
TEST_F(ShapingBounds, AMegabyteOfMarksShapesWithinTheBudget)
{
    ASSERT_TRUE(QFile::exists(QString::fromLatin1(kDejaVuSans))) << "see scripts/test-tools.txt";
    TShapeTextFont font(QString::fromLatin1(kDejaVuSans));
    const QString start = QStringLiteral("a") + QString(QChar(0x0323)).repeated(3) + QString(QChar(0x0301)).repeated(5);
    int32_t repeats = 0;
    const std::vector<uint32_t> line = MegabyteLine(QString(QChar(0x0301)), repeats);
    std::vector<uint32_t> text = CodePointsOf(start);
    text.insert(text.end(), line.begin(), line.end());
    bool spent = true;
    const std::vector<TShapedGlyph> glyphs =
        ShapeLine(font.Font(), text, TShapeOptions(), [&](TGlyphRun& aRun, bool aShaped) {
            if (aShaped) spent = aRun.WorkSpent();
        });
    EXPECT_FALSE(spent);
    // "a" and the first dot below compose into U+1EA1 (normalisation, as in HarfBuzz);
    // every other character is a glyph of its own.
    ASSERT_EQ(glyphs.size(), text.size() - 1);

    const std::vector<TShapedGlyph> head = ShapeLine(font.Font(), CodePointsOf(start), TShapeOptions());
    // The long line starts as the start alone, but for the last marks of the start, which
    // the marks after them may move.
    for (size_t k = 0; k + 1 < head.size(); ++k) {
        EXPECT_EQ(glyphs[k].Glyph, head[k].Glyph) << k;
        EXPECT_EQ(glyphs[k].Cluster, 0) << k;
    }
}
