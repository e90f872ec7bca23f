// Multiple and alternate substitution: reading, writing judged by fontTools, breaking and
// application to a run.

#include <gtest/gtest.h>

#include "lookups/gsub_alternate.h"
#include "lookups/gsub_multiple.h"
#include "lookups/gsub_reference.h"
#include "lookups/gsub_test_font.h"
#include "lookups/test_segment.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// Every test starts with its own font, so the rules added in one never reach another. The tests
// name glyphs by string, and read a shaped run back as names separated by spaces.
class GSUBMultipleAlternate : public ::testing::Test {
protected:
    TGSUBTestFont font;
    TGlyphClass* C(std::initializer_list<const char*> aNames) { return font.C(aNames); }
    // Runs the whole lookup that owns aSub, not just the one subtable, over a segment built for
    // this call. No state of a segment, its random generator included, carries over to the next
    // call. aAlternate counts alternates from 0, and -1 asks for a random one.
    QString Shape(TAbstractFeatureSetLookupSub& aSub, std::initializer_list<const char*> aNames, int32_t aAlternate = 0) {
        std::vector<TGlyphContainer*> glyphs;
        for (const char* n : aNames) glyphs.push_back(font.Glyph(n));
        TTestSegment segment(glyphs);
        aSub.Parent()->ApplyToRunFull(segment, aAlternate);
        return segment.Text();
    }
    // The cast is unchecked, so aKind has to fit T: 12 goes with TGSUBMultipleLookupSub and 13
    // with TGSUBAlternateLookupSub.
    template <class T> T& New(TLookupKind aKind) { return static_cast<T&>(*font.NewSub(aKind)); }
};

} // namespace

TEST_F(GSUBMultipleAlternate, MultipleClassRulesAreBrokenWhenWritten) {
    auto& sub = New<TGSUBMultipleLookupSub>(12);
    // The class of three outputs is as long as the input class, so the two are paired by position,
    // while the single x is repeated. b is second in its class and gives x y2.
    TGSUBTestFont::Rule(sub, {C({"a", "b", "c"})}, {C({"x"}), C({"y1", "y2", "y3"})});
    // Counts the rules as if already broken, one per input glyph, although the subtable still
    // holds a single rule here.
    EXPECT_EQ(sub.GetFullItemCount(), 3);
    EXPECT_EQ(FontToolsDump(font.GlyphNames(), 2, WriteSubTable(sub)), "a>x y1\nb>x y2\nc>x y3");
    // Has to come after the write above: writing breaks the rules in the model itself, not in a
    // copy.
    EXPECT_EQ(DescribeRules(sub.Items()), "a>x y1, b>x y2, c>x y3");

    // Not broken: no output class as long as the input class. Every input glyph is
    // written with the sequence shaping gives it.
    auto& kept = New<TGSUBMultipleLookupSub>(12);
    TGSUBTestFont::Rule(kept, {C({"a", "b"})}, {C({"x"}), C({"y"})});
    // Both outputs have one glyph and the input has two, so there is nothing to pair and the rule
    // stays whole.
    kept.BreakItem(0);
    EXPECT_EQ(DescribeRules(kept.Items()), "[a b]>x y");
    EXPECT_EQ(FontToolsDump(font.GlyphNames(), 2, WriteSubTable(kept)), "a>x y\nb>x y");
    EXPECT_EQ(Shape(kept, {"b", "c"}), "x y c");
}

TEST_F(GSUBMultipleAlternate, MultipleRoundTripAndApplication) {
    const QStringList glyphs = font.GlyphNames();
    const std::vector<TFeaSubTable> subtables =
        FeaSubTables(glyphs, "feature ccmp { sub a by x y1; sub b by x y2 y3; sub c by y; } ccmp;");
    ASSERT_EQ(subtables.size(), 1u);
    ASSERT_EQ(subtables[0].Type, 2);
    auto& sub = New<TGSUBMultipleLookupSub>(12);
    ReadSubTable(sub, subtables[0].Bytes);
    EXPECT_EQ(DescribeRules(sub.Items()), "a>x y1, b>x y2 y3, c>y");
    // Both sides pass through fontTools, so the rules are compared and not the layout of the
    // bytes.
    EXPECT_EQ(FontToolsDump(glyphs, 2, WriteSubTable(sub)), FontToolsDump(glyphs, 2, subtables[0].Bytes));
    // Each output sequence stands where its glyph stood; the walk goes on after it.
    EXPECT_EQ(Shape(sub, {"a", "b", "d", "c"}), "x y1 x y2 y3 d y");

    // The later of two rules for a glyph applies; an empty sequence removes the glyph.
    auto& two = New<TGSUBMultipleLookupSub>(12);
    TGSUBTestFont::Rule(two, {C({"a"})}, {C({"x"}), C({"y"})});
    TGSUBTestFont::Rule(two, {C({"a"})}, {C({"z"})});
    TGSUBTestFont::Rule(two, {C({"d"})}, {});
    // a follows its second rule and gives z, d disappears, and b, which has no rule, stays.
    EXPECT_EQ(Shape(two, {"a", "d", "b"}), "z b");
    // An empty Sequence is read as a rule without output and written back empty.
    auto& empty = New<TGSUBMultipleLookupSub>(12);
    ReadSubTable(empty, QByteArray::fromHex("0001 0008 0001 000e 0001 0001 0004 0000"));
    EXPECT_EQ(DescribeRules(empty.Items()), "d>");
    EXPECT_EQ(FontToolsDump(glyphs, 2, WriteSubTable(empty)), "d>");
}

TEST_F(GSUBMultipleAlternate, MultipleReadingRefusesWhatItCannotRead) {
    auto& sub = New<TGSUBMultipleLookupSub>(12);
    const struct {
        const char* hex;
        const char* message;
    } cases[] = {
        {"0002 0006 0000 0001 0000", "ReadSubTableMultiple: Only SubstFormat 1 is supported!"},
        {"0001 0006 0002 0001 0001 0001 000e 000e 0000", "Expecting coverage table to be the same size as number of Sequences"},
    };
    // One subtable takes all the bad inputs in turn. ADD_FAILURE is reached only when a read does
    // not throw, and it lets the remaining cases run, where FAIL would leave the test.
    for (const auto& c : cases) {
        try {
            ReadSubTable(sub, QByteArray::fromHex(c.hex));
            ADD_FAILURE() << c.hex;
        } catch (const FontException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // A Sequence offset outside the table, a glyph count beyond it.
    EXPECT_THROW(ReadSubTable(sub, QByteArray::fromHex("0001 0008 0001 00f0 0001 0001 0001")), EReadError);
    EXPECT_THROW(ReadSubTable(sub, QByteArray::fromHex("0001 0008 0001 000e 0001 0001 0001 0009 0001")), EReadError);
}

TEST_F(GSUBMultipleAlternate, AlternatesChosenByIndex) {
    auto& sub = New<TGSUBAlternateLookupSub>(13);
    TGSUBTestFont::Rule(sub, {C({"a"})}, {C({"x"}), C({"y"}), C({"z"})});
    // Of x, y and z, index 1 is y. Index 3 is one past the last and -2 is no valid choice, so both
    // leave a as it was; b has no rule.
    EXPECT_EQ(Shape(sub, {"a", "b"}, 1), "y b");
    EXPECT_EQ(Shape(sub, {"a", "b"}, 3), "a b");
    // Twelve glyphs give each of the three alternates ample chance to turn up. The result can be
    // repeated because Shape makes a new segment for each call.
    EXPECT_EQ(Shape(sub, {"a", "b"}, -2), "a b");
    // -1: a random choice from the segment's generator, the same every time anew.
    const QString random = Shape(sub, {"a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a"}, -1);
    EXPECT_TRUE(random.contains("x") && random.contains("y") && random.contains("z")) << random.toStdString();
    EXPECT_FALSE(random.contains("a")) << random.toStdString();
    EXPECT_EQ(Shape(sub, {"a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a"}, -1), random);

    auto& classes = New<TGSUBAlternateLookupSub>(13);
    TGSUBTestFont::Rule(classes, {C({"a", "b"})}, {C({"x"}), C({"y"})});
    // Output classes are laid end to end for an input of one glyph: c can become y1, y2 or z, in
    // that order, so index 0 gives y1.
    TGSUBTestFont::Rule(classes, {C({"c"})}, {C({"y1", "y2"}), C({"z"})});
    EXPECT_EQ(FontToolsDump(font.GlyphNames(), 3, WriteSubTable(classes)), "a>x y\nb>x y\nc>y1 y2 z");
    EXPECT_EQ(Shape(classes, {"c", "b"}, 0), "y1 x");
    // Two input glyphs in the first rule and one in the second make three.
    EXPECT_EQ(classes.GetFullItemCount(), 3);
}

TEST_F(GSUBMultipleAlternate, AlternateBreakingAndRoundTrip) {
    auto& sub = New<TGSUBAlternateLookupSub>(13);
    // Three inputs and three outputs are paired by position, so each glyph keeps a single
    // alternate. In the next rule no output class matches the input's length, and d, e and f each
    // get the full list x y.
    TGSUBTestFont::Rule(sub, {C({"a", "b", "c"})}, {C({"y1", "y2", "y3"})});
    TGSUBTestFont::Rule(sub, {C({"d", "e", "f"})}, {C({"x"}), C({"y"})});
    sub.BreakReferencedClasses();
    EXPECT_EQ(DescribeRules(sub.Items()), "a>y1, b>y2, c>y3, d>x y, e>x y, f>x y");

    const QStringList glyphs = font.GlyphNames();
    const std::vector<TFeaSubTable> subtables =
        FeaSubTables(glyphs, "feature aalt { sub a from [x y z]; sub b from [y1 y2]; } aalt;");
    // The assertion stops the test before subtables[0] is used on an empty list.
    ASSERT_EQ(subtables.size(), 1u);
    ASSERT_EQ(subtables[0].Type, 3);
    auto& read = New<TGSUBAlternateLookupSub>(13);
    ReadSubTable(read, subtables[0].Bytes);
    EXPECT_EQ(DescribeRules(read.Items()), "a>x y z, b>y1 y2");
    EXPECT_EQ(read.Items()[0]->ItemType(), sitAlternate);
    EXPECT_EQ(FontToolsDump(glyphs, 3, WriteSubTable(read)), FontToolsDump(glyphs, 3, subtables[0].Bytes));

    // An empty AlternateSet makes no rule; other formats are refused.
    auto& empty = New<TGSUBAlternateLookupSub>(13);
    ReadSubTable(empty, QByteArray::fromHex("0001 0008 0001 000e 0001 0001 0004 0000"));
    // Unlike an empty Sequence, which is kept as a rule that removes its glyph, an empty set of
    // alternates offers nothing to choose and leaves the subtable empty.
    EXPECT_TRUE(empty.GetEmpty());
    try {
        ReadSubTable(empty, QByteArray::fromHex("0002 0006 0000 0001 0000"));
        FAIL() << "no exception";
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "ReadSubTableAlternate: Only SubstFormat 1 is supported!");
    }
}
