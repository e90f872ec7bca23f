// GDEF ligature carets kept as "caret" anchors: feaLib's LigCaretList read into the
// anchor store and written back to what fontTools reads alike; in a variable font a
// moving caret is written as CaretValue format 3 with a VariationIndex table, shared by
// equal carets, and read back to the same position at each master.
#include <gtest/gtest.h>

#include "designspace/axis_fixture.h"
#include "designspace/font_masters.h"
#include "layout/glyph_anchors.h"
#include "lookups/gdef_ligature_carets.h"
#include "lookups/gpos_lookup_fixture.h"
#include "variations/item_variation_store.h"

namespace vellumite {
namespace {

using namespace testing;

std::vector<TTestGlyph> LigatureGlyphs()
{
    return {{".notdef", -1}, {"f", 'f'}, {"i", 'i'}, {"f_i", -1}, {"f_f_i", -1}, {"f_l", -1}};
}

QString CaretDump(TLayoutTestFont& aFont, const QByteArray& aBytes)
{
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kGposPython),
                                            {QStringLiteral("caretdump"), GlyphOrder(aFont), QString::fromLatin1(aBytes.toHex())});
    EXPECT_TRUE(run.Ok) << run.Errors.toStdString();
    return QString::fromUtf8(run.Output).trimmed();
}

void Read(TLayoutTestFont& aFont, const QByteArray& aBytes)
{
    TByteCursor cursor(aBytes);
    TWorkBudget budget;
    ReadLigatureCaretList(cursor, aFont.Set(), budget);
}

TEST(GDEFLigatureCarets, FeaLibCaretsReadAndWrittenBack)
{
    TLayoutTestFont f(LigatureGlyphs());
    const TPythonRun run = RunPythonProgram(
        QString::fromLatin1(kGposPython), {QStringLiteral("carets"), GlyphOrder(f)},
        "table GDEF { LigatureCaretByPos f_i 300; LigatureCaretByPos f_f_i 200 400; LigatureCaretByPos f_l 300; } GDEF;");
    ASSERT_TRUE(run.Ok) << run.Errors.toStdString();
    const QByteArray original = QByteArray::fromHex(run.Output.trimmed());
    Read(f, original);
    TAnchorClass* caret = f.Set().AnchorClasses().FindClass("caret");
    ASSERT_NE(caret, nullptr);
    EXPECT_EQ(f.Set().Anchors().FindAnchor(f.Glyph("f_f_i"), caret, false, 1)->XCoord(), 400);
    const QByteArray ours = WriteLigatureCaretList(f.Set());
    EXPECT_EQ(CaretDump(f, ours), CaretDump(f, original));
    EXPECT_EQ(CaretDump(f, ours), "f_i 1:300\nf_f_i 1:200 1:400\nf_l 1:300");
    // f_i and f_l share one LigGlyph: coverage (10 bytes), header (4 + 3 × 2), two
    // LigGlyphs with their carets (4 + 6 + 8) fit in 38 bytes.
    EXPECT_LE(ours.size(), original.size());
    TLayoutTestFont none(LigatureGlyphs());
    EXPECT_TRUE(WriteLigatureCaretList(none.Set()).isEmpty());
}

// A caret that names a contour point (format 2) stays one, beside one by position; a
// font's empty list is written back empty, where a model that never read one writes none.
TEST(GDEFLigatureCarets, ContourPointCaretsAndAnEmptyListStay)
{
    TLayoutTestFont f(LigatureGlyphs());
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kGposPython), {QStringLiteral("carets"), GlyphOrder(f)},
                                            "table GDEF { LigatureCaretByPos f_i 300; LigatureCaretByIndex f_l 3 5; } GDEF;");
    ASSERT_TRUE(run.Ok) << run.Errors.toStdString();
    const QByteArray original = QByteArray::fromHex(run.Output.trimmed());
    Read(f, original);
    TAnchorClass* caret = f.Set().AnchorClasses().FindClass("caret");
    ASSERT_NE(caret, nullptr);
    const TOTGPOSAnchor* second = f.Set().Anchors().FindAnchor(f.Glyph("f_l"), caret, false, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->HasContourPoint());
    EXPECT_EQ(second->ContourPoint(), 5);
    EXPECT_EQ(CaretDump(f, WriteLigatureCaretList(f.Set())), "f_i 1:300\nf_l 2:3 2:5");

    // Coverage offset 4, no LigGlyph; the Coverage lists no glyph.
    TLayoutTestFont empty(LigatureGlyphs());
    Read(empty, QByteArray::fromHex("0004 0000 0001 0000"));
    // Written back: no LigGlyph, an empty Coverage (of format 2).
    EXPECT_EQ(WriteLigatureCaretList(empty.Set()).toHex(), "0004000000020000");
}

TEST(GDEFLigatureCarets, MovingCaretsWriteFormat3AndReadBackPerMaster)
{
    const auto variable = [](TLayoutTestFont& aFont) {
        testaxes::AddAxis(aFont.Font().VariationAxes(), "wght", 100, 400, 900);
        aFont.Font().FontMasters()->AddDefault();
        TVarTuple boldAt{1};
        return aFont.Font().FontMasters()->ForceMaster(boldAt, false);
    };
    TLayoutTestFont f(LigatureGlyphs());
    TFontMaster* bold = variable(f);
    TOpenTypeFeatureSet& set = f.Set();
    TAnchorClass* caret = set.AnchorClasses().ForceClass("caret");
    const auto put = [&](const char* aGlyph, int32_t aIndex, TFontMaster* aMaster, int16_t x) {
        set.Anchors().ForceAnchor(f.Glyph(aGlyph), caret, false, aIndex, aMaster)->SetXCoord(x);
    };
    put("f_i", 0, nullptr, 300);
    put("f_i", 0, bold, 360);
    put("f_l", 0, nullptr, 310);
    put("f_l", 0, bold, 370);  // moves as f_i's: one row, one table
    put("f_f_i", 0, nullptr, 200);
    put("f_f_i", 1, nullptr, 400);
    put("f_f_i", 0, bold, 200);
    put("f_f_i", 1, bold, 400);
    const QByteArray bytes = WriteLigatureCaretList(set);
    EXPECT_EQ(CaretDump(f, bytes), "f_i 3:300var0.0\nf_f_i 1:200 1:400\nf_l 3:310var0.0");
    EXPECT_EQ(bytes.count(QByteArray::fromHex("000000008000")), 1);
    ASSERT_EQ(f.Font().ItemVariationStore().ItemVariationDataSubtables().Count(), 1);
    EXPECT_EQ(f.Font().ItemVariationStore().ItemVariationDataSubtables().Items(0)->DeltaSets.Count(), 1);

    // Read back into a font with the same axis and store.
    TMemoryStream store;
    f.Font().ItemVariationStore().SaveToStream(store, &f.Font().VariationAxes());
    TLayoutTestFont g(LigatureGlyphs());
    variable(g);
    const QByteArray storeData = store.Bytes();
    TByteCursor storeBytes(storeData);
    g.Font().ItemVariationStore().Load(storeBytes, 1);
    Read(g, bytes);
    TAnchorClass* readCaret = g.Set().AnchorClasses().FindClass("caret");
    TFontMasters& masters = *g.Font().FontMasters();
    TFontMaster* readBold = nullptr;
    for (const auto& m : masters)
        if (m.get() != masters.DefaultMaster() && m->Tuple().Count() == 1 && m->Tuple()[0] == 1.0) readBold = m.get();
    ASSERT_NE(readBold, nullptr);
    EXPECT_EQ(g.Set().Anchors().FindAnchor(g.Glyph("f_l"), readCaret, false, 0)->XCoord(), 310);
    EXPECT_EQ(g.Set().Anchors().FindAnchor(g.Glyph("f_l"), readCaret, false, 0, readBold)->XCoord(), 370);
    EXPECT_EQ(g.Set().Anchors().FindAnchor(g.Glyph("f_i"), readCaret, false, 0, readBold)->XCoord(), 360);
}

} // namespace
} // namespace vellumite
