// The GDEF writer: the header version by what the font needs, GlyphClassDef holding only
// the classes the lookup flags ask for, mark glyph sets from the filter classes, the item
// variation store of variable fonts, the ligature carets; byte for byte, and read back by fontTools.
#include <gtest/gtest.h>

#include <QStringList>

#include "designspace/axis_fixture.h"
#include "layout/glyph_anchors.h"
#include "layout/glyph_class_reference_list.h"
#include "layout/layout_test_font.h"
#include "layout/lookup_base.h"
#include "layout/test_lookups.h"
#include "layoutio/gdef_writer.h"
#include "support/python_reference.h"
#include "variations/item_variation_store.h"

using namespace vellumite;
using vellumite::testing::AddTestLookup;
using vellumite::testing::TLayoutTestFont;
using vellumite::testing::TTestLookupClasses;

namespace {

// Every glyph unassigned but a (base), b (ligature), d (component) and acute (mark).
void SetTypes(TLayoutTestFont& aFont) {
    for (TGlyphContainer* g : aFont.Font()) g->SetOTType(gotUnassigned);
    aFont.Glyph("a")->SetOTType(gotBase);
    aFont.Glyph("b")->SetOTType(gotLigature);
    aFont.Glyph("d")->SetOTType(gotComponent);
    aFont.Glyph("acute")->SetOTType(gotMark);
}

// The model gets one lookup of each flag word.
QByteArray WriteGdef(TLayoutTestFont& aFont, std::initializer_list<uint16_t> aFlags) {
    TTestLookupClasses classes;
    for (uint16_t flags : aFlags) AddTestLookup(aFont.Set(), 2, QStringLiteral("pair"))->SetFlags(flags);
    TGDEFOpenTypeFeatureSetWriter writer(&aFont.Set());
    TMemoryStream stream;
    stream.WriteBuffer("xx", 2);  // the table need not start the stream
    writer.SaveToStream(stream);
    EXPECT_EQ(stream.Position(), stream.Size());
    return stream.Bytes().mid(2);
}

// A weight axis and a store of one region and one row.
void MakeVariable(TLayoutTestFont& aFont) {
    TFontContainer& font = aFont.Font();
    testaxes::AddAxis(font.VariationAxes(), "wght", 100, 400, 900);
    TItemVariationStore& store = font.ItemVariationStore();
    store.ForceRegion(TVariationRegion(TVarTuple{0}, TVarTuple{1}, TVarTuple{1}, &font.VariationAxes()));
    auto subtable = std::make_unique<TItemVariationDataSubtable>();
    subtable->RegionIndexes.Add(0);
    subtable->AddDeltaSet()->Add(40);
    store.ItemVariationDataSubtables().Add(std::move(subtable));
}

} // namespace

TEST(GDEFWriter, GlyphClassesOnlyAsTheLookupFlagsNeedThem) {
    struct TCase {
        std::initializer_list<uint16_t> Flags;
        const char* Hex;
    };
    for (const TCase& c : std::initializer_list<TCase>{
             {{}, "0001 0000 0000 0000 0000 0000"},        // no lookup: no GlyphClassDef
             {{0x0001, 0x0010}, "0001 0000 0000 0000 0000 0000"},  // no ignore flag: none either
             {{0x0008}, "0001 0000 000c 0000 0000 0000 0001 0011 0001 0003"},  // marks only
             {{0x0001, 0x0002}, "0001 0000 000c 0000 0000 0000 0001 0001 0001 0001"},  // bases only
             {{0x0002, 0x0004, 0x0008}, "0001 0000 000c 0000 0000 0000 0002 0003 0001 0001 0001 0002 0002 0002 0011 0011 0003"},
         }) {
        SCOPED_TRACE(c.Hex);
        TLayoutTestFont font;
        SetTypes(font);
        EXPECT_EQ(WriteGdef(font, c.Flags).toHex().toStdString(), QByteArray::fromHex(c.Hex).toHex().toStdString());
    }
}

// A model that keeps the font's glyph class definition writes every glyph's class, the
// component too, whatever the lookup flags; attachment classes (read from a font, "class0"
// first) make a MarkAttachClassDef, a glyph of two in the first.
TEST(GDEFWriter, EveryGlyphsClassAndTheAttachmentClassesOfAFont) {
    TLayoutTestFont font;
    SetTypes(font);
    font.Set().SetKeepsAllGlyphClasses(true);
    EXPECT_EQ(WriteGdef(font, {0x0001}).toHex().toStdString(),
              QByteArray::fromHex("0001 0000 000c 0000 0000 0000"
                                  "0002 0004 0001 0001 0001 0002 0002 0002 0004 0004 0004 0011 0011 0003")
                  .toHex()
                  .toStdString());
    font.Set().AttachClasses().AddReference(font.Classes().Class0());
    font.Set().AttachClasses().AddReference(font.AddClass({"acute"}, "top"));
    font.Set().AttachClasses().AddReference(font.AddClass({"e", "acute"}, "other"));
    EXPECT_EQ(WriteGdef(font, {}).toHex().toStdString(),
              QByteArray::fromHex("0001 0000 000c 0000 0000 0028"
                                  "0002 0004 0001 0001 0001 0002 0002 0002 0004 0004 0004 0011 0011 0003"
                                  "0002 0002 0005 0005 0002 0011 0011 0001")
                  .toHex()
                  .toStdString());
}

// Filter classes make version 1.2; each set's glyphs ascending and once, equal sets
// written twice.
TEST(GDEFWriter, MarkGlyphSetsMakeVersion12) {
    TLayoutTestFont font;
    SetTypes(font);
    font.Set().FilterClasses().AddReference(font.AddClass({"acute", "c", "acute"}, "first"));
    font.Set().FilterClasses().AddReference(font.AddClass({"c", "acute"}, "second"));
    EXPECT_EQ(WriteGdef(font, {}).toHex().toStdString(), QByteArray::fromHex("0001 0002 0000 0000 0000 0000 000e"
                                                                        "0001 0002 0000000c 00000014"
                                                                        "0001 0002 0003 0011"
                                                                        "0001 0002 0003 0011")
                                                        .toHex()
                                                        .toStdString());
}

// A non-empty item variation store makes version 1.3, with an empty MarkGlyphSetsDef.
TEST(GDEFWriter, TheItemVariationStoreMakesVersion13) {
    TLayoutTestFont font;
    SetTypes(font);
    MakeVariable(font);
    TMemoryStream store;
    font.Font().ItemVariationStore().SaveToStream(store, &font.Font().VariationAxes());
    EXPECT_EQ(WriteGdef(font, {}).toHex().toStdString(),
              (QByteArray::fromHex("0001 0003 0000 0000 0000 0000 0012 00000016 0001 0000") + store.Bytes())
                  .toHex()
                  .toStdString());
}

namespace {

// Decompiles the GDEF table on standard input for a font of the glyphs named in the
// arguments; prints the version, the glyph classes (id:class ascending), the ligature carets
// (id:positions), each mark glyph
// set's ids and the store's region and row counts.
const char* kFontToolsGDEFWritten = R"(
import sys
from fontTools.ttLib import TTFont, newTable
f = TTFont()
f.setGlyphOrder(sys.argv[1:])
t = newTable('GDEF')
t.decompile(sys.stdin.buffer.read(), f)
g = t.table
gid = {n: i for i, n in enumerate(sys.argv[1:])}
print(hex(g.Version))
print(' '.join('%d:%d' % (gid[n], v) for n, v in sorted(g.GlyphClassDef.classDefs.items(), key=lambda i: gid[i[0]])))
print(' '.join('%d:%s' % (gid[n], ','.join(str(c.Coordinate) for c in lg.CaretValue))
               for n, lg in zip(g.LigCaretList.Coverage.glyphs, g.LigCaretList.LigGlyph)))
for cov in g.MarkGlyphSetsDef.Coverage:
    print(' '.join(str(gid[n]) for n in cov.glyphs))
print(g.VarStore.VarRegionList.RegionCount, sum(d.ItemCount for d in g.VarStore.VarData))
)";

} // namespace

TEST(GDEFWriter, FontToolsReadsWhatWeWrite) {
    TLayoutTestFont font;
    SetTypes(font);
    MakeVariable(font);
    font.Set().FilterClasses().AddReference(font.AddClass({"acute"}, "marks"));
    font.Set().FilterClasses().AddReference(font.AddClass({"e", "a", "acute"}, "more"));
    TAnchorClass* caret = font.Set().AnchorClasses().ForceClass(QStringLiteral("caret"));
    for (const auto& [k, x] : {std::pair{0, 300}, std::pair{1, 610}})
        font.Set().Anchors().ForceAnchor(font.Glyph("b"), caret, false, k)->SetXCoord(x);
    QStringList names;
    for (TGlyphContainer* g : font.Font()) names << g->Name();
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kFontToolsGDEFWritten), names, WriteGdef(font, {0x000E}));
    ASSERT_TRUE(run.Ok) << run.Errors.toStdString();
    EXPECT_EQ(QString::fromLatin1(run.Output).trimmed().split(QLatin1Char('\n')),
              QStringList({"0x10003", "1:1 2:2 17:3", "2:300,610", "17", "1 5 17", "1 1"}));
}
