// Mark attachment, mark-to-ligature and cursive attachment: feaLib's subtables read into
// the model and written back to the same meaning (fontTools judges both), the count
// checks of the reader, the names of the classes it makes, the BaseArray in line at 12,
// NULL anchors where a base lacks one, a mark in two classes, ligature component counts,
// and entry-only glyphs written with ExitAnchor 0.
#include <gtest/gtest.h>

#include "layout/glyph_anchors.h"
#include "layout/glyph_class_list.h"
#include "lookups/gpos_cursive_lookup.h"
#include "lookups/gpos_lookup_fixture.h"
#include "lookups/gpos_mark_ligature_lookup.h"
#include "lookups/gpos_mark_lookups.h"

namespace vellumite {
namespace {

using namespace testing;

// The order of this list fixes the glyph ids: .notdef is 0, a is 1, f_i is 4, acute is 6 and
// cedilla is 9. The hand-written hex in CountsThatDisagreeStopTheReading relies on ids 1 and 6, so
// a glyph put in before acute would break it.
std::vector<TTestGlyph> MarkGlyphs()
{
    return {{".notdef", -1}, {"a", 'a'},       {"b", 'b'},        {"e", 'e'},       {"f_i", -1},
            {"f_f_i", -1},   {"acute", 0x301}, {"grave", 0x300}, {"dieresis", 0x308}, {"cedilla", 0x327}};
}

// Compiles to four subtables that the tests pick by index: 0 mark-to-base (type 4), 1
// mark-to-ligature (5), 2 mark-to-mark (6), 3 cursive (3). Moving a feature or lookup shifts those
// indices. Base b has no @BOTTOM anchor and the second component of f_i names NULL for it, so both
// kinds of absence are covered.
const char* kMarkFea = R"(languagesystem DFLT dflt;
markClass acute <anchor 100 500> @TOP;
markClass [grave dieresis] <anchor 120 520> @TOP;
markClass cedilla <anchor 50 -10> @BOTTOM;
feature mark {
  lookup base { pos base [a e] <anchor 250 450> mark @TOP <anchor 250 -5> mark @BOTTOM;
                pos base b <anchor 300 600> mark @TOP; } base;
  lookup lig { pos ligature f_i <anchor 150 500> mark @TOP <anchor 150 -5> mark @BOTTOM
                 ligComponent <anchor 400 500> mark @TOP <anchor NULL> mark @BOTTOM;
               pos ligature f_f_i <anchor 100 500> mark @TOP ligComponent <anchor 300 510> mark @TOP
                 ligComponent <anchor 500 520> mark @TOP; } lig;
} mark;
feature mkmk { pos mark acute <anchor 100 700> mark @TOP; } mkmk;
feature curs { pos cursive a <anchor 0 0> <anchor 500 0>; pos cursive b <anchor 10 0> <anchor NULL>;
               pos cursive e <anchor NULL> <anchor 600 20>; } curs;
)";

// Each call adds a lookup of its own, so two subtables made here never share one. Callers cast the
// result to the class that belongs to the type they pass: 4 and 6 to TGPOSMarkToXXXLookupSub, 5 to
// the ligature class, 3 to the cursive one.
TAbstractFeatureSetLookupSub* NewSub(TLayoutTestFont& aFont, int aType)
{
    const TLookupClass lookupClass = TOpenTypeFeatureSet::GetGPOSLookupType(static_cast<uint16_t>(aType));
    EXPECT_TRUE(lookupClass) << aType;
    return aFont.Set().AddLookup(lookupClass)->AddSubTable();
}

QStringList ClassNames(const TGlyphClassReferenceList& aList)
{
    QStringList names;
    // A class of one glyph shows as the glyph's name alone, others as "name=glyphs". An expected
    // text without "=" therefore also says that the entries are single classes.
    for (const TGlyphClass* c : aList) names << (c->IsSingleClass() ? GlyphNames(*c) : c->Name() + "=" + GlyphNames(*c));
    return names;
}

TEST(GPOSMarkLookups, FeaLibSubtablesReadAndWrittenBackMeanTheSame)
{
    TLayoutTestFont f(MarkGlyphs());
    const auto built = FeaSubtables(f, QString::fromLatin1(kMarkFea));
    ASSERT_EQ(built.size(), 4u);
    std::vector<TBuiltSubtable> both;
    for (const TBuiltSubtable& b : built) {
        TAbstractFeatureSetLookupSub* sub = NewSub(f, b.Type);
        ReadSubtable(*sub, b.Bytes);
        both.push_back(b);
        // Source and rewritten subtable alternate, so dump 2n is feaLib's subtable n and dump 2n+1
        // is ours.
        both.push_back({b.Type, WriteSubtable(*sub)});
    }
    const QStringList dumps = DumpSubtables(GlyphOrder(f).split(','), both);
    ASSERT_EQ(dumps.size(), 8);
    for (int i = 0; i < 8; i += 2) EXPECT_EQ(dumps[i + 1], dumps[i]) << both[size_t(i)].Type;
    // What the four dumps hold: NULL base anchors, ligature components, cursive sides.
    EXPECT_TRUE(dumps[1].contains("base b:(300,600) NULL")) << dumps[1].toStdString();
    // Odd indices look at our own output: 1 is mark-to-base, 3 mark-to-ligature, 7 cursive. A
    // slash separates the mark classes within a component, a space separates the components.
    EXPECT_TRUE(dumps[3].contains("lig f_i:(150,500)/(150,-5) (400,500)/NULL")) << dumps[3].toStdString();
    EXPECT_TRUE(dumps[7].contains("b:entry(10,0) exitNULL")) << dumps[7].toStdString();
    EXPECT_TRUE(dumps[7].contains("e:entryNULL exit(600,20)")) << dumps[7].toStdString();
}

TEST(GPOSMarkLookups, ReadingNamesClassesBySideAndKind)
{
    TLayoutTestFont f(MarkGlyphs());
    const auto built = FeaSubtables(f, QString::fromLatin1(kMarkFea));
    ASSERT_EQ(built.size(), 4u);
    auto* base = static_cast<TGPOSMarkToXXXLookupSub*>(NewSub(f, 4));
    ReadSubtable(*base, built[0].Bytes);
    EXPECT_EQ(ClassNames(base->Marks()).join(' '), "M2B_M_1=acute grave dieresis cedilla");
    EXPECT_TRUE(ClassNames(base->Bases()).join(' ').startsWith("M2B_B_")) << ClassNames(base->Bases()).join(' ').toStdString();
    // All four marks sit in one glyph class, yet there are two pairs, because that class is used
    // with two anchor classes, @TOP and @BOTTOM.
    EXPECT_EQ(base->Pairs().Count(), 2);
    // Must be read into the same font after the mark-to-base subtable: the class named M2B_M_1 has
    // to exist before this read can share it.
    auto* lig = static_cast<TGPOSMarkToLigatureLookupSub*>(NewSub(f, 5));
    ReadSubtable(*lig, built[1].Bytes);
    // The marks' class exists already (same glyphs): shared; the ligatures' is new.
    EXPECT_EQ(ClassNames(lig->Marks()).join(' '), "M2B_M_1=acute grave dieresis cedilla");
    // Ligature classes get the same M2M_B_ prefix as the base marks of a mark-to-mark subtable, so
    // the prefix alone does not tell the two lookup types apart.
    EXPECT_TRUE(ClassNames(lig->Bases()).join(' ').startsWith("M2M_B_")) << ClassNames(lig->Bases()).join(' ').toStdString();
    // Component counts: f_i keeps its explicit 2, f_f_i rises to 3.
    EXPECT_EQ(f.Glyph("f_i")->LigaCompCount(), 2);
    EXPECT_EQ(f.Glyph("f_f_i")->LigaCompCount(), 3);
    auto* curs = static_cast<TGPOSCursiveLookupSub*>(NewSub(f, 3));
    ReadSubtable(*curs, built[3].Bytes);
    // Cursive reuses the two sides of the mark model: Bases() holds the glyphs with an exit
    // anchor, Marks() those with an entry anchor. Glyph a has both and appears twice; b has a NULL
    // exit and e a NULL entry, so each appears once.
    EXPECT_EQ(ClassNames(curs->Bases()).join(' '), "a e");   // exit anchors
    EXPECT_EQ(ClassNames(curs->Marks()).join(' '), "a b");   // entry anchors
}

TEST(GPOSMarkLookups, MarkToMarkClassesGetTheirOwnPrefix)
{
    // A fresh font holds no class from an earlier read that could be shared, so the names come
    // from this read. Both sides have two glyphs, since a single class would be listed without its
    // name.
    TLayoutTestFont f(MarkGlyphs());
    const auto built = FeaSubtables(f, QStringLiteral(
        "languagesystem DFLT dflt;\nmarkClass [grave dieresis] <anchor 120 520> @TOP;\n"
        "feature mkmk { pos mark [acute cedilla] <anchor 100 700> mark @TOP; } mkmk;\n"));
    ASSERT_EQ(built.size(), 1u);
    auto* sub = static_cast<TGPOSMarkToXXXLookupSub*>(NewSub(f, 6));
    ReadSubtable(*sub, built[0].Bytes);
    EXPECT_TRUE(ClassNames(sub->Marks()).join(' ').startsWith("M2M_M_"));
    EXPECT_TRUE(ClassNames(sub->Bases()).join(' ').startsWith("M2M_B_"));
}

// MarkBasePos over acute (glyph 6) and a (glyph 1): header, two coverages, MarkArray at
// 24 with its anchor, BaseArray at 36 with its anchor. Each case spoils one count.
TEST(GPOSMarkLookups, CountsThatDisagreeStopTheReading)
{
    // Offsets inside the arrays count from the start of the array: the mark's anchor is at 24 + 6
    // = 30 with (100,500), the base's at 36 + 4 = 40 with (250,450).
    const QString good = "0001 000c 0012 0001 0018 0024"
                         "0001 0001 0006"
                         "0001 0001 0001"
                         "0001 0000 0006 0001 0064 01f4"
                         "0001 0004 0001 00fa 01c2";
    struct TCase {
        QString From, To;
        const char* Message;
    };
    // The first case changes nothing and shows that the good bytes read without an exception. Each
    // replacement is as long as the text it replaces, so the offsets stay valid and only the
    // spoiled word can cause the message. Mark class 1 is out of range because MarkClassCount is
    // 1, which leaves only class 0.
    const TCase cases[] = {
        {"", "", "(no exception)"},
        {"0001 0000 0006 0001", "0002 0000 0006 0001", "Invalid GPOS table: MarkCount does not match CoverageCount"},
        {"0001 0004 0001 00fa", "0002 0004 0001 00fa", "Invalid GPOS table: BaseCount does not match CoverageCount"},
        {"0001 0000 0006 0001", "0001 0001 0006 0001", "Invalid GPOS table: mark class 1 out of range"},
        {"0001 000c", "0002 000c", "Unsupported Mark To Base format 2"},
    };
    for (const TCase& c : cases) {
        QString hex = good;
        // replace() changes every occurrence, so From has to be long enough to match once; "0001"
        // alone would alter many words.
        if (!c.From.isEmpty()) hex.replace(c.From, c.To);
        TLayoutTestFont f(MarkGlyphs());
        TAbstractFeatureSetLookupSub* sub = NewSub(f, 4);
        EXPECT_EQ(MessageOf([&] { ReadSubtable(*sub, QByteArray::fromHex(hex.toLatin1())); }), c.Message);
    }
}

// acute belongs to both mark classes, and top comes before bottom in creation, references and
// pairs alike. A mark has one record in the MarkArray, so only one of its anchors can be written.
TEST(GPOSMarkLookups, WritingPutsTheBaseArrayAt12AndAMarkInTwoClassesTakesTheFirst)
{
    TLayoutTestFont f(MarkGlyphs());
    TOpenTypeFeatureSet& set = f.Set();
    auto* sub = static_cast<TGPOSMarkToXXXLookupSub*>(NewSub(f, 4));
    TAnchorClass* top = set.AnchorClasses().CreateClass("top");
    TAnchorClass* bottom = set.AnchorClasses().CreateClass("bottom");
    TGlyphClass* first = f.AddClass({"acute"}, "First");
    TGlyphClass* second = f.AddClass({"grave", "acute"}, "Second");
    sub->Marks().AddReference(first);
    sub->Marks().AddReference(second);
    sub->Pairs().ForceAnchor(first, top);
    sub->Pairs().ForceAnchor(second, bottom);
    sub->Bases().AddReference(f.Classes().ForceByGlyph(f.Glyph("a")));
    const auto put = [&](const char* aGlyph, TAnchorClass* aClass, bool aMark, int16_t x, int16_t y) {
        TOTGPOSAnchor* anchor = set.Anchors().ForceAnchor(f.Glyph(aGlyph), aClass, aMark, 0);
        anchor->SetXCoord(x);
        anchor->SetYCoord(y);
    };
    // The two anchors of acute differ in their coordinates so that the dump tells which was used:
    // (10,20) for top, not (11,21) for bottom.
    put("acute", top, true, 10, 20);
    put("acute", bottom, true, 11, 21);
    put("grave", bottom, true, 30, 40);
    put("a", top, false, 200, 500);  // no bottom anchor: NULL
    const QByteArray bytes = WriteSubtable(*sub);
    EXPECT_EQ(bytes.mid(6, 2).toHex(), "0002");   // MarkClassCount
    // The header is six 16-bit words, 12 bytes, and the word at 10 is the BaseArray offset.
    EXPECT_EQ(bytes.mid(10, 2).toHex(), "000c");  // BaseArray right after the header
    EXPECT_EQ(DumpContent(f, 4, bytes), "base a:(200,500) NULL\nmark acute:0(10,20)\nmark grave:1(30,40)");
}

TEST(GPOSMarkLookups, UndoRestoresPairsOfDeletedMarks)
{
    TLayoutTestFont f(MarkGlyphs());
    auto* sub = static_cast<TGPOSMarkToXXXLookupSub*>(NewSub(f, 4));
    TAnchorClass* top = f.Set().AnchorClasses().CreateClass("top");
    TGlyphClass* acute = f.Classes().ForceByGlyph(f.Glyph("acute"));
    TGlyphClass* grave = f.Classes().ForceByGlyph(f.Glyph("grave"));
    sub->Marks().AddReference(acute);
    sub->Marks().AddReference(grave);
    sub->Pairs().ForceAnchor(acute, top);
    sub->Pairs().ForceAnchor(grave, top);
    sub->Bases().AddReference(f.Classes().ForceByGlyph(f.Glyph("a")));
    f.Set().UpdateIds();
    f.Set().AnchorClasses().RebuildIds();
    TMemoryStream undo;
    f.Font().BeginUpdate();
    f.Glyph("acute")->MarkForDeletion();
    f.Classes().CalculateClassDeletionFlags();
    // The undo record has to be taken after the deletion flags are calculated and before
    // DeleteMarkedGlyphs, which removes the reference and the pair it must bring back.
    sub->SaveToUndoStream(undo);
    sub->DeleteMarkedGlyphs();
    EXPECT_EQ(ClassNames(sub->Marks()).join(' '), "grave");
    EXPECT_EQ(sub->Pairs().Count(), 1);
    undo.SetPosition(0);
    sub->LoadFromUndoStream(undo);
    f.Glyph("acute")->DoStateChange({}, TGlyphContainerStates({gsDeletePending, gsStoreDataForUndo}));
    f.Font().EndUpdate(false);
    EXPECT_EQ(ClassNames(sub->Marks()).join(' '), "acute grave");
    ASSERT_EQ(sub->Pairs().Count(), 2);
    // Pointers are compared: the restored pair refers to the existing class objects, not to
    // copies, and stands at its old index in front of grave's pair.
    EXPECT_EQ(sub->Pairs()[0]->MarkClass(), acute);
    EXPECT_EQ(sub->Pairs()[0]->AnchorClass(), top);

    // Project record, read back into a new subtable of the same lookup.
    TMemoryStream stream;
    // The ZX14 writer and the ZX13 reader belong together despite their different numbers.
    sub->SaveToProjectStreamZX14(stream);
    stream.SetPosition(0);
    auto* copy = static_cast<TGPOSMarkToXXXLookupSub*>(sub->Parent()->AddSubTable());
    copy->LoadFromProjectStreamZX13(stream);
    EXPECT_TRUE(copy->Matches(*sub));
}

TEST(GPOSMarkLookups, AutoClassJoinsSingleClassesPerSide)
{
    TLayoutTestFont f(MarkGlyphs());
    auto* sub = static_cast<TGPOSMarkToXXXLookupSub*>(NewSub(f, 4));
    TAnchorClass* top = f.Set().AnchorClasses().CreateClass("top");
    TAnchorClass* bottom = f.Set().AnchorClasses().CreateClass("bottom");
    for (const char* g : {"acute", "grave", "cedilla"}) {
        TGlyphClass* c = f.Classes().ForceByGlyph(f.Glyph(g));
        sub->Marks().AddReference(c);
        // QByteArray compares the text; comparing the two char pointers would not.
        sub->Pairs().ForceAnchor(c, QByteArray(g) == "cedilla" ? bottom : top);
    }
    for (const char* g : {"a", "b", "e"}) sub->Bases().AddReference(f.Classes().ForceByGlyph(f.Glyph(g)));
    sub->AutoClass();
    // The joined class has a generated name, so only the part after "=" is checked. Had the bases
    // stayed single classes, there would be no "=" and the section would be empty.
    EXPECT_EQ(ClassNames(sub->Bases()).join(' ').section('=', 1), "a b e");
    QStringList pairs;
    for (const auto& p : sub->Pairs()) pairs << GlyphNames(*p->MarkClass()) + ":" + p->AnchorClass()->Name();
    // Marks are joined only where they share an anchor class: acute and grave both use top, while
    // cedilla, alone on bottom, stays by itself.
    EXPECT_EQ(pairs.join(' '), "acute grave:top cedilla:bottom");
}

} // namespace
} // namespace vellumite
