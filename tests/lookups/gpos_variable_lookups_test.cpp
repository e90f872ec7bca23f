// Variable positioning: Inter's single adjustments, mark-to-base and mark-to-mark
// subtables read with their VariationIndex tables (after its GDEF and item variation
// store), written back with deltas into the font's store, and resolved by fontTools at
// several weights through each side's store: every value and anchor within one unit.
// Also: fields that do not move write offset 0, and equal rows share one table.
#include <gtest/gtest.h>

#include "designspace/axis_fixture.h"
#include "designspace/font_masters.h"
#include "layout/feature_set.h"
#include "layout/glyph_anchors.h"
#include "layoutio/gdef_reader.h"
#include "lookups/gpos_lookup_fixture.h"
#include "lookups/gpos_mark_lookups.h"
#include "variations/item_variation_store.h"

namespace vellumite {
namespace {

using namespace testing;

TEST(GPOSVariableLookups, InterKeepsItsPositionsAcrossTheDesignSpace)
{
    const TFontSubtables source =
        ExtractSubtables(QStringLiteral("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf"), QStringLiteral("1,4,6"));
    ASSERT_FALSE(source.Subtables.empty());
    ASSERT_FALSE(source.Axes.isEmpty());
    const std::unique_ptr<TLayoutTestFont> ownFont = FontWithGlyphs(source.Glyphs);
    TLayoutTestFont& f = *ownFont;
    TFontContainer& font = f.Font();
    for (const QJsonValue& v : source.Axes) {
        const QJsonArray a = v.toArray();
        testaxes::AddAxis(font.VariationAxes(), a[0].toString().toLatin1().constData(), a[1].toDouble(),
                          a[2].toDouble(), a[3].toDouble());
    }
    font.FontMasters()->AddDefault();
    TGDEFOpenTypeFeatureSetReader(&f.Set()).Load(source.GDEF);
    ASSERT_FALSE(font.ItemVariationStore().IsEmpty());
    TMemoryStream originalStore;
    font.ItemVariationStore().SaveToStream(originalStore, &font.VariationAxes());

    TFastGlyphIdScope fast(f.Classes());
    std::vector<TAbstractFeatureSetLookup*> lookups;
    for (const TBuiltSubtable& s : source.Subtables) {
        TAbstractFeatureSetLookup* lookup = f.Set().AddLookup(TOpenTypeFeatureSet::GetGPOSLookupType(uint16_t(s.Type)));
        ReadSubtable(*lookup->AddSubTable(), s.Bytes);
        lookups.push_back(lookup);
    }
    EXPECT_GT(font.FontMasters()->Count(), 1);
    // Written into the same store: rows and regions already there are shared.
    std::vector<TBuiltSubtable> ours;
    for (size_t i = 0; i < lookups.size(); ++i) {
        lookups[i]->PrepareForFontSave();
        ours.push_back({source.Subtables[i].Type, WriteSubtable(*lookups[i]->SubTables()[0])});
    }
    TMemoryStream ourStore;
    font.ItemVariationStore().SaveToStream(ourStore, &font.VariationAxes());

    QJsonArray locations;
    for (double w : {-1.0, -0.6, -0.25, 0.0, 0.3, 0.75, 1.0}) {
        QJsonArray loc;
        for (int a = 0; a < source.Axes.size(); ++a) loc.append(a == 0 ? w : (w > 0 ? 1.0 : 0.0));
        locations.append(loc);
    }
    const QString verdict = CompareVariableSubtables(source.Glyphs, source.Axes, originalStore.Bytes(), source.Subtables,
                                                     ourStore.Bytes(), ours, locations);
    EXPECT_TRUE(verdict.startsWith("checked ")) << verdict.toStdString();
    EXPECT_GT(verdict.section(' ', 1, 1).section('\n', 0, 0).toInt(), 1000) << verdict.toStdString();
    EXPECT_FALSE(verdict.contains('\n')) << verdict.toStdString();

    // hb-shape at several weights: the font with our subtables and our item variation
    // store (the original rows kept, ours added) shapes as the original does.
    std::vector<QByteArray> bytes;
    for (const TBuiltSubtable& s : ours) bytes.push_back(s.Bytes);
    const QStringList weights{"wght=100", "wght=300", "wght=400", "wght=550", "wght=900"};
    const QString shaped = CompareShaping(QStringLiteral("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf"), {1, 4, 6},
                                          bytes, ShapingWords(), weights, ourStore.Bytes());
    EXPECT_EQ(shaped, QStringLiteral("shaped %1").arg(ShapingWords().size() * weights.size())) << shaped.toStdString();
}

// A variable mark-to-base: acute's anchor moves only in x toward bold, a's top anchor
// does not move at all, b's moves like acute's.
TEST(GPOSVariableLookups, StillCoordinatesWriteFormat1AndEqualRowsShareTables)
{
    TLayoutTestFont f({{".notdef", -1}, {"a", 'a'}, {"b", 'b'}, {"acute", 0x301}});
    TFontContainer& font = f.Font();
    testaxes::AddAxis(font.VariationAxes(), "wght", 100, 400, 900);
    TFontMasters& masters = *font.FontMasters();
    masters.AddDefault();
    TVarTuple boldAt{1};
    TFontMaster* bold = masters.ForceMaster(boldAt, false);
    TOpenTypeFeatureSet& set = f.Set();
    auto* lookup = set.AddLookup(TOpenTypeFeatureSet::GetGPOSLookupType(4));
    auto* sub = static_cast<TGPOSMarkToXXXLookupSub*>(lookup->AddSubTable());
    TAnchorClass* top = set.AnchorClasses().CreateClass("top");
    TGlyphClass* acute = f.Classes().ForceByGlyph(f.Glyph("acute"));
    sub->Marks().AddReference(acute);
    sub->Pairs().ForceAnchor(acute, top);
    sub->Bases().AddReference(f.Classes().ForceByGlyph(f.Glyph("a")));
    sub->Bases().AddReference(f.Classes().ForceByGlyph(f.Glyph("b")));
    const auto put = [&](const char* aGlyph, bool aMark, TFontMaster* aMaster, int16_t x, int16_t y) {
        TOTGPOSAnchor* anchor = set.Anchors().ForceAnchor(f.Glyph(aGlyph), top, aMark, 0, aMaster);
        anchor->SetXCoord(x);
        anchor->SetYCoord(y);
    };
    put("acute", true, masters.DefaultMaster(), 100, 500);
    put("acute", true, bold, 130, 500);
    put("a", false, masters.DefaultMaster(), 250, 450);
    put("a", false, bold, 250, 450);
    put("b", false, masters.DefaultMaster(), 300, 600);
    put("b", false, bold, 330, 600);
    const QByteArray bytes = WriteSubtable(*sub);
    EXPECT_EQ(DumpContent(f, 4, bytes), "base a:(250,450)\nbase b:(300,600)var0.0\nmark acute:0(100,500)var0.0");
    ASSERT_EQ(font.ItemVariationStore().ItemVariationDataSubtables().Count(), 1);
    EXPECT_EQ(font.ItemVariationStore().ItemVariationDataSubtables().Items(0)->DeltaSets.Count(), 1);
    // One VariationIndex table (6 bytes) serves both anchors.
    EXPECT_EQ(bytes.count(QByteArray::fromHex("000000008000")), 1);
}

} // namespace
} // namespace vellumite
