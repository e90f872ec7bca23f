// Single substitution: reading both formats, the format chosen when writing, fontTools
// on both sides, application to a run, merging runs into class rules, sorting, breaking
// and splitting of the simple subtable base.

#include <gtest/gtest.h>

#include "lookups/gsub_reference.h"
#include "lookups/gsub_single.h"
#include "lookups/gsub_test_font.h"
#include "lookups/test_segment.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

QString Hex(const QByteArray& aBytes) { return QString::fromLatin1(aBytes.toHex(' ')); }

class GSUBSingle : public ::testing::Test {
protected:
    TGSUBTestFont font;
    TGSUBSingleLookupSub& sub = static_cast<TGSUBSingleLookupSub&>(*font.NewSub(11));
    TGlyphClass* C(std::initializer_list<const char*> aNames) { return font.C(aNames); }
    void Rule(std::initializer_list<TGlyphClass*> aIn, std::initializer_list<TGlyphClass*> aOut) {
        TGSUBTestFont::Rule(sub, aIn, aOut);
    }
    QString Shape(std::initializer_list<const char*> aNames) {
        std::vector<TGlyphContainer*> glyphs;
        for (const char* n : aNames) glyphs.push_back(font.Glyph(n));
        TTestSegment segment(glyphs);
        sub.Parent()->ApplyToRunFull(segment, 0);
        return segment.Text();
    }
};

} // namespace

TEST_F(GSUBSingle, WritesFormat1ForOneDeltaAndFormat2Otherwise) {
    // Empty: format 1, an empty coverage, delta 0.
    EXPECT_EQ(Hex(WriteSubTable(sub)), "00 01 00 06 00 00 00 02 00 00");
    Rule({C({"a"})}, {C({"a.sc"})});
    Rule({C({"c"})}, {C({"c.sc"})});
    Rule({C({"b"})}, {C({"b.sc"})});
    // Delta 11 for all three; the coverage in glyph order.
    EXPECT_EQ(Hex(WriteSubTable(sub)), "00 01 00 06 00 0b 00 02 00 01 00 01 00 03 00 00");
    Rule({C({"d"})}, {C({"x"})});
    EXPECT_EQ(Hex(WriteSubTable(sub)), "00 02 00 0e 00 04 00 0c 00 0d 00 0e 00 09 00 02 00 01 00 01 00 04 00 00");
    // Deltas are taken modulo 65536: x -> a is -8 for both.
    TGSUBSingleLookupSub& back = static_cast<TGSUBSingleLookupSub&>(*font.NewSub(11));
    TGSUBTestFont::Rule(back, {C({"x"})}, {C({"a"})});
    TGSUBTestFont::Rule(back, {C({"y"})}, {C({"b"})});
    EXPECT_EQ(Hex(WriteSubTable(back)), "00 01 00 06 ff f8 00 01 00 02 00 09 00 0a");
}

TEST_F(GSUBSingle, TheFirstRuleForAGlyphIsWrittenTheLastIsApplied) {
    Rule({C({"a"})}, {C({"x"})});
    Rule({C({"a"})}, {C({"y"})});
    EXPECT_EQ(FontToolsDump(font.GlyphNames(), 1, WriteSubTable(sub)), "a>x");
    EXPECT_EQ(Shape({"a", "b"}), "y b");
}

TEST_F(GSUBSingle, ClassRuleOfUnequalClasses) {
    Rule({C({"a", "b", "c"})}, {C({"x", "y"})});
    EXPECT_EQ(FontToolsDump(font.GlyphNames(), 1, WriteSubTable(sub)), "a>x\nb>x\nc>x");
    EXPECT_EQ(Shape({"a", "b", "c", "d"}), "x y x d");
    EXPECT_EQ(sub.GetFullItemCount(), 3);
    EXPECT_EQ(sub.GetDisplayName(), "Subtable 1 (1/3)");
}

TEST_F(GSUBSingle, ApplicationHonoursTheGlyphsThatTakeNoSubstitution) {
    Rule({C({"a", "b"})}, {C({"a.sc", "b.sc"})});
    std::vector<TGlyphContainer*> glyphs{font.Glyph("a"), font.Glyph("b")};
    TTestSegment segment(glyphs);
    segment.fEntries[1].IncludeGSUB = false;
    sub.Parent()->ApplyToRunFull(segment, 0);
    EXPECT_EQ(segment.Text(), "a.sc b");
}

TEST_F(GSUBSingle, ReadsWhatFeaLibWritesAndFontToolsReadsWhatWeWrite) {
    const QStringList glyphs = font.GlyphNames();
    const std::vector<TFeaSubTable> subtables = FeaSubTables(
        glyphs, "lookup Two { sub a by a.sc; sub b by b.sc; } Two;"
                "lookup Three { sub [a b c] by [a.sc b.sc c.sc]; } Three;"
                "lookup Mixed { sub a by x; sub b by z; sub c by y; sub e by a; } Mixed;"
                "feature smcp { lookup Two; lookup Three; lookup Mixed; } smcp;");
    ASSERT_EQ(subtables.size(), 3u);
    const char* const rules[] = {"a>a.sc, b>b.sc", "[a b c]>[a.sc b.sc c.sc]", "a>x, b>z, c>y, e>a"};
    const char* const dumps[] = {"a>a.sc\nb>b.sc", "a>a.sc\nb>b.sc\nc>c.sc", "a>x\nb>z\nc>y\ne>a"};
    for (size_t i = 0; i < subtables.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(subtables[i].Type, 1);
        auto* read = static_cast<TGSUBSingleLookupSub*>(font.NewSub(11));
        ReadSubTable(*read, subtables[i].Bytes);
        EXPECT_EQ(DescribeRules(read->Items()), rules[i]);
        EXPECT_EQ(FontToolsDump(glyphs, 1, WriteSubTable(*read)), dumps[i]);
    }
    // The class rule's classes are new and named; reading again finds them.
    auto* again = static_cast<TGSUBSingleLookupSub*>(font.NewSub(11));
    const int32_t classes = font.Classes().Count();
    ReadSubTable(*again, subtables[1].Bytes);
    EXPECT_EQ(font.Classes().Count(), classes);
    EXPECT_TRUE(again->Items()[0]->Input()[0]->Name().startsWith("SubstClass")) << again->Items()[0]->Input()[0]->Name().toStdString();
}

TEST_F(GSUBSingle, ReadingDamagedSubtables) {
    const struct {
        const char* hex;
        const char* rules;
    } cases[] = {
        // Format 1 with two glyphs: per-glyph rules; x + 30 is no glyph of the font.
        {"0001 0006 001e 0001 0002 0001 0009", ""},
        {"0001 0006 000b 0001 0002 0001 0002", "a>a.sc, b>b.sc"},
        // Format 2: a substitute array shorter than the coverage covers what it has.
        {"0002 0008 0001 000c 0001 0002 0001 0002", "a>a.sc"},
        // An invalid substitute skips its glyph.
        {"0002 000a 0002 7fff 000d 0001 0002 0001 0002", "b>b.sc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        auto* read = static_cast<TGSUBSingleLookupSub*>(font.NewSub(11));
        ReadSubTable(*read, QByteArray::fromHex(c.hex));
        EXPECT_EQ(DescribeRules(read->Items()), c.rules);
    }
    try {
        ReadSubTable(sub, QByteArray::fromHex("0003 0006 0000 0001 0000"));
        FAIL() << "no exception";
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "Unknown Single Substitution Table format");
    }
    EXPECT_THROW(ReadSubTable(sub, QByteArray::fromHex("0002 0008 0005 0001")), EReadError);
    EXPECT_THROW(ReadSubTable(sub, QByteArray::fromHex("0001 0040 0001")), EReadError);
    // Format 1 with three glyphs whose deltas leave the glyph range: glyph 0 stands in.
    ReadSubTable(sub, QByteArray::fromHex("0001 0006 fff0 0001 0003 0001 0002 0011"));
    EXPECT_EQ(DescribeRules(sub.Items()), "[a b y1]>[.notdef .notdef a]");
}

// A Coverage that lists the glyph ids twice (a fuzzer found one of all 65,536 twice, which
// took a minute to break) makes a class rule of that many glyphs: breaking it for the save
// takes linear time and gives the rules that listing the ids once gives.
TEST_F(GSUBSingle, ACoverageOfEveryGlyphTwiceBreaksAsOnce) {
    ReadSubTable(sub, QByteArray::fromHex("0001 0006 0001  0002 0001 0000 3fff 0000"));
    sub.PrepareForFontSave();
    auto* twice = static_cast<TGSUBSingleLookupSub*>(font.NewSub(11));
    ReadSubTable(*twice, QByteArray::fromHex("0001 0006 0001  0002 0002 0000 3fff 0000 0000 3fff 0000"));
    twice->PrepareForFontSave();
    EXPECT_FALSE(sub.Items().IsEmpty());
    EXPECT_EQ(DescribeRules(twice->Items()), DescribeRules(sub.Items()));
}

TEST_F(GSUBSingle, MergingRunsOfThreeOrMoreConsecutiveGlyphs) {
    // a b c -> a.sc b.sc c.sc, d -> x (no run), e -> e.sc.
    Rule({C({"a"})}, {C({"a.sc"})});
    Rule({C({"b"})}, {C({"b.sc"})});
    Rule({C({"c"})}, {C({"c.sc"})});
    Rule({C({"d"})}, {C({"x"})});
    Rule({C({"y"})}, {C({"d.sc"})});
    Rule({C({"z"})}, {C({"e.sc"})});
    sub.AutoClass();
    EXPECT_EQ(DescribeRules(sub.Items()), "[a b c]>[a.sc b.sc c.sc], d>x, y>d.sc, z>e.sc");
    EXPECT_TRUE(sub.Items()[0]->Input()[0]->Name().startsWith("SingleClass")) << sub.Items()[0]->Input()[0]->Name().toStdString();
    // A run of three at the end of the list merges as well.
    TGSUBSingleLookupSub& tail = static_cast<TGSUBSingleLookupSub&>(*font.NewSub(11));
    TGSUBTestFont::Rule(tail, {C({"a"})}, {C({"x"})});
    TGSUBTestFont::Rule(tail, {C({"c"})}, {C({"a.sc"})});
    TGSUBTestFont::Rule(tail, {C({"d"})}, {C({"b.sc"})});
    TGSUBTestFont::Rule(tail, {C({"e"})}, {C({"c.sc"})});
    tail.AutoClass();
    EXPECT_EQ(DescribeRules(tail.Items()), "a>x, [c d e]>[a.sc b.sc c.sc]");
}

TEST_F(GSUBSingle, SortingMatchingAndBreaking) {
    Rule({C({"c"})}, {C({"x"})});
    Rule({C({"a"})}, {C({"y"})});
    Rule({C({"c"})}, {C({"z"})});
    sub.PrepareForFontSave();
    EXPECT_EQ(DescribeRules(sub.Items()), "a>y, c>x");
    EXPECT_FALSE(sub.Matches(sub));
    TGSUBSingleLookupSub& other = static_cast<TGSUBSingleLookupSub&>(*font.NewSub(11));
    // Copies map classes by id.
    font.Classes().UpdateIds();
    other.AssignZX14(sub);
    EXPECT_TRUE(sub.Matches(other));
    TGSUBTestFont::Rule(other, {C({"d"})}, {C({"x"})});
    EXPECT_FALSE(sub.Matches(other));

    // Breaking: [a b c] -> [x y z] gives three pairs; [a b] -> [x y z] two.
    TGSUBSingleLookupSub& broken = static_cast<TGSUBSingleLookupSub&>(*font.NewSub(11));
    TGSUBTestFont::Rule(broken, {C({"a", "b", "c"})}, {C({"x", "y", "z"})});
    TGSUBTestFont::Rule(broken, {C({"d", "e"})}, {C({"x", "y", "z"})});
    broken.BreakReferencedClasses();
    EXPECT_EQ(DescribeRules(broken.Items()), "a>x, b>y, c>z, d>x, e>y");

    // An empty subtable.
    TGSUBSingleLookupSub& empty = static_cast<TGSUBSingleLookupSub&>(*font.NewSub(11));
    EXPECT_TRUE(empty.GetEmpty());
    empty.SplitForSave();
    empty.PrepareForFontSave();
    empty.AutoClass();
    EXPECT_TRUE(empty.GetEmpty());
    try {
        empty.GetContextInputCount();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "GetContextInputCount: No input items!");
    }
}

TEST_F(GSUBSingle, SplitsAt8125OneToOneRules) {
    for (int i = 0; i < 8200; ++i) Rule({C({i % 2 ? "a" : "b"})}, {C({"x"})});
    TAbstractFeatureSetLookup& lookup = *sub.Parent();
    EXPECT_EQ(lookup.SplitSubTables(), 2);
    EXPECT_EQ(lookup.SubTables()[0]->ItemCount(), 8125);
    // The new subtable was prepared: its 75 rules are sorted and unique.
    EXPECT_EQ(DescribeRules(static_cast<TGSUBSingleLookupSub*>(lookup.SubTables()[1])->Items()), "a>x, b>x");
}

TEST_F(GSUBSingle, ProjectRecordRoundTrips) {
    Rule({C({"a", "b"})}, {C({"a.sc", "b.sc"})});
    Rule({C({"d"})}, {C({"x"})});
    font.Classes().UpdateIds();
    TMemoryStream stream;
    sub.SaveToProjectStreamZX14(stream);
    TGSUBSingleLookupSub& copy = static_cast<TGSUBSingleLookupSub&>(*font.NewSub(11));
    stream.SetPosition(0);
    copy.LoadFromProjectStreamZX13(stream);
    EXPECT_EQ(stream.Position(), stream.Size());
    EXPECT_EQ(DescribeRules(copy.Items()), DescribeRules(sub.Items()));
    EXPECT_EQ(copy.Name(), sub.Name());
}
