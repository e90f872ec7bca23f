// Ligature substitution: component matching under lookup flags and the ligature-component
// rules, class rules and their output glyphs, breaking before a write, the glyph class of
// the output, and fontTools on both sides.

#include <gtest/gtest.h>

#include "lookups/gsub_ligature.h"
#include "lookups/gsub_reference.h"
#include "lookups/gsub_test_font.h"
#include "lookups/test_segment.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

class GSUBLigature : public ::testing::Test {
protected:
    TGSUBTestFont font;
    TGSUBLigatureLookupSub& sub = static_cast<TGSUBLigatureLookupSub&>(*font.NewSub(14));
    TGlyphClass* C(std::initializer_list<const char*> aNames) { return font.C(aNames); }
    void Rule(std::initializer_list<TGlyphClass*> aIn, std::initializer_list<TGlyphClass*> aOut) {
        TGSUBTestFont::Rule(sub, aIn, aOut);
    }
    TTestSegment Segment(std::initializer_list<const char*> aNames) {
        std::vector<TGlyphContainer*> glyphs;
        for (const char* n : aNames) glyphs.push_back(font.Glyph(n));
        TTestSegment segment(glyphs);
        for (size_t i = 0; i < glyphs.size(); ++i)
            if (glyphs[i] == font.Glyph("acute")) segment.SetType(static_cast<int32_t>(i), ttgMark);
        return segment;
    }
    QString Shape(std::initializer_list<const char*> aNames) {
        TTestSegment segment = Segment(aNames);
        sub.Parent()->ApplyToRunFull(segment, 0);
        return segment.Text();
    }
};

} // namespace

TEST_F(GSUBLigature, ComponentsAndMarksBetweenThem) {
    Rule({C({"f"}), C({"i"})}, {C({"f_i"})});
    EXPECT_EQ(Shape({"f", "i", "x"}), "f_i x");
    // A mark between the components ends the match unless the lookup skips marks.
    EXPECT_EQ(Shape({"f", "acute", "i"}), "f acute i");
    sub.Parent()->SetFlags(kLookupFlagIgnoreMarks);
    EXPECT_EQ(Shape({"f", "acute", "i"}), "f_i acute");
    // A mark filtering set that lacks the mark skips it too.
    sub.Parent()->SetFlags(0);
    sub.Parent()->SetFilterClass(C({"x", "y"}));
    EXPECT_EQ(Shape({"f", "acute", "i"}), "f_i acute");
    // Too few glyphs left.
    EXPECT_EQ(Shape({"x", "f"}), "x f");
}

// What the lookup derives from its subtables to pass glyphs by is kept from one shaping
// to the next: each change of the model between two shapings is seen by the second.
TEST_F(GSUBLigature, ShapedAgainAfterEachChangeOfTheModel) {
    TGlyphClass* first = C({"f", "x"});
    TGlyphClass* second = C({"i", "a"});
    Rule({first, second}, {C({"f_i"})});
    const auto text = {"l", "i", "f", "i", "y", "z"};
    EXPECT_EQ(Shape(text), "l i f_i y z");
    first->AddUniqueByGlyph(font.Glyph("l"));
    EXPECT_EQ(Shape(text), "f_i f_i y z");
    second->Glyphs().Add(font.Glyph("y"));
    EXPECT_EQ(Shape({"f", "y"}), "f_i");
    auto& next = static_cast<TGSUBLigatureLookupSub&>(*sub.Parent()->AddSubTable());
    TGSUBTestFont::Rule(next, {C({"y"}), C({"z"})}, {C({"f_l"})});
    EXPECT_EQ(Shape(text), "f_i f_i f_l");
    sub.Items().Delete(0);
    EXPECT_EQ(Shape(text), "l i f i f_l");
    sub.Parent()->SubTables().Delete(1);
    EXPECT_EQ(Shape(text), "l i f i y z");
}

TEST_F(GSUBLigature, ClassRulesAndTheirOutputGlyphs) {
    Rule({C({"f"}), C({"i", "l"})}, {C({"f_i", "f_l"})});
    EXPECT_EQ(Shape({"f", "i", "f", "l"}), "f_i f_l");
    EXPECT_EQ(sub.GetFullItemCount(), 2);

    auto& one = static_cast<TGSUBLigatureLookupSub&>(*font.NewSub(14));
    TGSUBTestFont::Rule(one, {C({"f"}), C({"i", "l"})}, {C({"x"})});
    TTestSegment s1 = Segment({"f", "i", "f", "l"});
    one.Parent()->ApplyToRunFull(s1, 0);
    EXPECT_EQ(s1.Text(), "x x");
    EXPECT_FALSE(s1.TraceText().contains("Warning")) << s1.TraceText().toStdString();

    auto& three = static_cast<TGSUBLigatureLookupSub&>(*font.NewSub(14));
    TGSUBTestFont::Rule(three, {C({"f"}), C({"i", "l"})}, {C({"fa", "fb", "fc"})});
    TTestSegment s3 = Segment({"f", "i", "f", "l"});
    three.Parent()->ApplyToRunFull(s3, 0);
    EXPECT_EQ(s3.Text(), "fa fa");
    EXPECT_TRUE(s3.TraceText().contains("Warning: Ligature number of input and output items mismatch; using first output glyph"))
        << s3.TraceText().toStdString();
}

// A rule of several glyphs in more than one component numbers its combinations with the
// first component varying slowest, as the output class lists them; both of its first
// glyphs are needed to tell that order from the other.
TEST_F(GSUBLigature, ClassProductOutputsInTheOrderOfTheCombinations) {
    Rule({C({"f", "x"}), C({"i", "l"})}, {C({"fa", "fb", "fc", "f_i"})});
    const auto text = {"f", "i", "f", "l", "x", "i", "x", "l"};
    EXPECT_EQ(Shape(text), "fa fb fc f_i");
    // Broken into one rule per combination before a write, the rules keep the outputs,
    // and fontTools reads them so.
    sub.PrepareForFontSave();
    EXPECT_EQ(DescribeRules(sub.Items()), "f i>fa, f l>fb, x i>fc, x l>f_i");
    EXPECT_EQ(FontToolsDump(font.GlyphNames(), 4, WriteSubTable(sub)), "f i>fa\nf l>fb\nx i>fc\nx l>f_i");
    EXPECT_EQ(Shape(text), "fa fb fc f_i");
}

// Once the glyph classes are worked out again, a ligature's output is a mark when its
// components are all marks, a base glyph of one base and marks, and a ligature of as many
// components as it has bases.
TEST_F(GSUBLigature, TheClassOfTheOutputFollowsItsComponents) {
    font.Glyph("acute")->SetOTType(gotMark);
    font.Glyph("f")->SetOTType(gotBase);
    font.Glyph("i")->SetOTType(gotBase);
    Rule({C({"acute"}), C({"acute"})}, {C({"fa"})});
    Rule({C({"f"}), C({"acute"})}, {C({"fb"})});
    Rule({C({"f"}), C({"i"})}, {C({"f_i"})});
    font.Set().AddLookupToFeature(TTag("latn"), TTag("liga"), sub.Parent());
    font.Font().UpdateUsageFlags(true);
    const struct {
        const char* Output;
        TGlyphOpenTypeType Type;
        int32_t Components;
    } cases[] = {{"fa", gotMark, 1}, {"fb", gotBase, 1}, {"f_i", gotLigature, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Output);
        EXPECT_EQ(static_cast<int>(font.Glyph(c.Output)->OTTypeUsed()), static_cast<int>(c.Type));
        EXPECT_EQ(font.Glyph(c.Output)->LigaCompCountUsed(), c.Components);
    }
}

TEST_F(GSUBLigature, BrokenBeforeWritingLongerSequencesFirst) {
    Rule({C({"f"}), C({"i", "l"})}, {C({"f_i", "f_l"})});
    Rule({C({"f"}), C({"f"}), C({"l"})}, {C({"f_f_l"})});
    EXPECT_EQ(sub.GetMaxContext(), 3);
    sub.PrepareForFontSave();
    EXPECT_EQ(DescribeRules(sub.Items()), "f f l>f_f_l, f i>f_i, f l>f_l");
    EXPECT_EQ(FontToolsDump(font.GlyphNames(), 4, WriteSubTable(sub)), "f f l>f_f_l\nf i>f_i\nf l>f_l");
    // The longer rule is tried first for f.
    EXPECT_EQ(Shape({"f", "f", "l", "f", "i"}), "f_f_l f_i");
}

TEST_F(GSUBLigature, ComponentsOfAnotherLigatureDoNotMatch) {
    Rule({C({"f"}), C({"i"})}, {C({"f_i"})});
    TTestSegment segment = Segment({"f", "i"});
    // The i is a component of ligature 5.
    segment.fEntries[1].LigatureIndex = 5;
    segment.fEntries[1].ComponentIndex = 1;
    sub.Parent()->ApplyToRunFull(segment, 0);
    EXPECT_EQ(segment.Text(), "f i");
    // Both components of ligature 5, component 1: they match.
    segment.fEntries[0].LigatureIndex = 5;
    segment.fEntries[0].ComponentIndex = 1;
    sub.Parent()->ApplyToRunFull(segment, 0);
    EXPECT_EQ(segment.Text(), "f_i");
    // Glyphs that do not take substitution stay.
    TTestSegment excluded = Segment({"f", "i"});
    excluded.fEntries[1].IncludeGSUB = false;
    sub.Parent()->ApplyToRunFull(excluded, 0);
    EXPECT_EQ(excluded.Text(), "f i");
}

TEST_F(GSUBLigature, RoundTripThroughFeaLibAndFontTools) {
    const QStringList glyphs = font.GlyphNames();
    const std::vector<TFeaSubTable> subtables =
        FeaSubTables(glyphs, "feature liga { sub f i by f_i; sub f f l by f_f_l; sub f l by f_l; sub a b by fa; } liga;");
    ASSERT_EQ(subtables.size(), 1u);
    ASSERT_EQ(subtables[0].Type, 4);
    ReadSubTable(sub, subtables[0].Bytes);
    EXPECT_EQ(DescribeRules(sub.Items()), "a b>fa, f f l>f_f_l, f i>f_i, f l>f_l");
    EXPECT_EQ(FontToolsDump(glyphs, 4, WriteSubTable(sub)), FontToolsDump(glyphs, 4, subtables[0].Bytes));

    // Ligatures of no components make no rule; other formats and counts are refused.
    auto& empty = static_cast<TGSUBLigatureLookupSub&>(*font.NewSub(14));
    ReadSubTable(empty, QByteArray::fromHex("0001 0008 0001 000e 0001 0001 0006 0001 0004 0014 0000"));
    EXPECT_TRUE(empty.GetEmpty());
    const struct {
        const char* hex;
        const char* message;
    } cases[] = {
        {"0002 0006 0000 0001 0000", "ReadSubTableLigature: Only SubstFormat 1 is supported!"},
        {"0001 0006 0001 0001 0000", "Expecting coverage table to be the same size as number of Ligature Sets"},
    };
    for (const auto& c : cases) {
        try {
            ReadSubTable(empty, QByteArray::fromHex(c.hex));
            ADD_FAILURE() << c.hex;
        } catch (const FontException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}
