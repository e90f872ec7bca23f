// What shaping a text may cost is bounded by counted work, not by the clock: a font whose
// context lookup calls a multiple substitution (a -> a a) and then itself grows the run
// until the work budget stops it, with a warning in the trace and on shape_text's
// standard error; the same text gives the same glyphs every time.

#include <gtest/gtest.h>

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
// and then lookup 2 itself (feaLib cannot name a lookup inside its own definition: the
// rule names lookup 1 and the record is turned to lookup 2 afterwards).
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
lookup GROW { sub a' lookup DOUBLE lookup SELF; } GROW;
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
assert patched == 1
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
                    if (!aShaped) return;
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
