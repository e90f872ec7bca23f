// What shaping derives from the layout model (which subtables can act at a glyph, the
// pairs by first glyph, the rules and ligatures by first glyph) is kept from one shaping
// to the next until the model is edited: shaping itself edits nothing, and a model edited
// after a shaping shapes as the same model edited before any shaping.
#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <vector>

#include "layout/lookup_subtables.h"
#include "layout/model_stamp.h"
#include "lookups/gpos_pair_lookup.h"
#include "lookups/gsub_ligature.h"
#include "support/character_data.h"
#include "support/shape_text_run.h"

using namespace vellumite;
using namespace vellumite::shapetext;

namespace modeledits {

const char* const kEditedFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class ShapingModelEdits : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(QString::fromLatin1(kEditedFont))) << "see scripts/test-tools.txt";
    }
    vellumite::testing::TCharacterDataScope fCharacters;
};

TGlyphContainer* GlyphOf(TFontContainer& aFont, char32_t aCharacter)
{
    TGlyphContainer* glyph = nullptr;
    return aFont.GlyphByCodepoint(static_cast<int32_t>(aCharacter), glyph) ? glyph : nullptr;
}

bool Holds(const TGlyphClass* aClass, const TGlyphContainer* aGlyph)
{
    return aClass && static_cast<const TGlyphClass&>(*aClass).Glyphs().IndexOf(aGlyph) >= 0;
}

// The first pair of the model (lookup by lookup, subtable by subtable) that kerns the
// two characters, and its subtable.
TGPOSPair* PairOf(TFontContainer& aFont, char32_t aFirst, char32_t aSecond, TGPOSPairLookupSub** aSub = nullptr)
{
    const TGlyphContainer* first = GlyphOf(aFont, aFirst);
    const TGlyphContainer* second = GlyphOf(aFont, aSecond);
    for (TAbstractFeatureSetLookup* lookup : FeatureSetOf(aFont).Lookups())
        for (const auto& sub : lookup->SubTables()) {
            auto* pairs = dynamic_cast<TGPOSPairLookupSub*>(sub.get());
            if (!pairs) continue;
            for (const auto& pair : pairs->Items())
                if (Holds(pair->ClassFirst(), first) && Holds(pair->ClassSecond(), second)) {
                    if (aSub) *aSub = pairs;
                    return pair.get();
                }
        }
    return nullptr;
}

// The first ligature subtable of the model with a rule that starts at the character, and
// the position of that rule.
TGSUBLigatureLookupSub* LigaturesOf(TFontContainer& aFont, char32_t aFirst, int32_t& aRule)
{
    const TGlyphContainer* first = GlyphOf(aFont, aFirst);
    for (TAbstractFeatureSetLookup* lookup : FeatureSetOf(aFont).Lookups())
        for (const auto& sub : lookup->SubTables())
            if (auto* ligatures = dynamic_cast<TGSUBLigatureLookupSub*>(sub.get()))
                for (aRule = 0; aRule < ligatures->Items().Count(); ++aRule) {
                    const TGlyphClassReferenceList& input = ligatures->Items().Items(aRule)->Input();
                    if (input.Count() > 0 && Holds(input.Items(0), first)) return ligatures;
                }
    return nullptr;
}

QByteArray Shape(TShapeTextFont& aFont, const char* aText)
{
    std::vector<uint32_t> text;
    for (char32_t c : QString::fromUtf8(aText).toUcs4()) text.push_back(static_cast<uint32_t>(c));
    return ToJson(ShapeLine(aFont.Font(), text, TShapeOptions()));
}

} // namespace modeledits

using namespace modeledits;

TEST_F(ShapingModelEdits, ShapingEditsNothing)
{
    TShapeTextFont font(QString::fromLatin1(kEditedFont));
    const uint64_t before = TLayoutModelStamp::Current();
    const QByteArray first = Shape(font, "AVATAR office, Tiếng Việt");
    EXPECT_EQ(Shape(font, "AVATAR office, Tiếng Việt"), first);
    EXPECT_EQ(TLayoutModelStamp::Current(), before);
}

TEST_F(ShapingModelEdits, AnEditAfterShapingIsSeenByTheNextShaping)
{
    struct TCase {
        const char* Name;
        const char* Text;
        // Edits the model; false when the font lacks what the edit needs.
        std::function<bool(TFontContainer&)> Edit;
    };
    const TCase cases[] = {
        {"a glyph joins a kerning pair's first class", "xV AV",
         [](TFontContainer& aFont) {
             TGPOSPair* pair = PairOf(aFont, 'A', 'V');
             if (!pair || Holds(pair->ClassFirst(), GlyphOf(aFont, 'x'))) return false;
             pair->ClassFirst()->Glyphs().Add(GlyphOf(aFont, 'x'));
             return true;
         }},
        {"a kerning pair takes another second class", "AV Ax",
         [](TFontContainer& aFont) {
             TGPOSPair* pair = PairOf(aFont, 'A', 'V');
             if (!pair) return false;
             pair->SetClassSecond(FeatureSetOf(aFont).GlyphClasses().ForceByGlyph(GlyphOf(aFont, 'x')));
             return true;
         }},
        {"a kerning pair is deleted", "AVATAR",
         [](TFontContainer& aFont) {
             TGPOSPairLookupSub* sub = nullptr;
             TGPOSPair* pair = PairOf(aFont, 'A', 'V', &sub);
             if (!pair) return false;
             sub->Items().Delete(sub->Items().IndexOf(pair));
             return true;
         }},
        {"a kerning pair's second glyph takes a value", "AVAVA",
         [](TFontContainer& aFont) {
             TGPOSPair* pair = PairOf(aFont, 'A', 'V');
             if (!pair || pair->AnyValueFormatSecond()) return false;
             TGPOSValueLayers& second = pair->LayersSecond();
             second.SetEmpty();
             second.DefaultMaster()->Value().SetXAdvance(-50);
             return pair->AnyValueFormatSecond();
         }},
        {"a pair subtable is deleted", "AVATAR",
         [](TFontContainer& aFont) {
             TGPOSPairLookupSub* sub = nullptr;
             if (!PairOf(aFont, 'A', 'V', &sub)) return false;
             TFeatureSetLookupSubList& list = sub->Parent()->SubTables();
             list.Delete(list.IndexOf(sub));
             return true;
         }},
        {"a ligature rule is deleted", "office fifl",
         [](TFontContainer& aFont) {
             int32_t rule = 0;
             TGSUBLigatureLookupSub* sub = LigaturesOf(aFont, 'f', rule);
             if (!sub) return false;
             sub->Items().Delete(rule);
             return true;
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The same edit on a model never shaped before gives what the edit should give.
        TShapeTextFont fresh(QString::fromLatin1(kEditedFont));
        const QByteArray unedited = Shape(fresh, c.Text);
        TShapeTextFont editedFirst(QString::fromLatin1(kEditedFont));
        ASSERT_TRUE(c.Edit(editedFirst.Font()));
        const QByteArray expected = Shape(editedFirst, c.Text);
        ASSERT_NE(expected, unedited) << "the edit changes nothing the text shows";
        // Shaped, edited, shaped again.
        ASSERT_TRUE(c.Edit(fresh.Font()));
        EXPECT_EQ(Shape(fresh, c.Text), expected);
    }
}
