// The layout explorer's nodes: each stands for one item of the model and gives its text;
// a group owns the nodes added to it.
#include <gtest/gtest.h>

#include "layout/glyph_class_list.h"
#include "lookups/context_rules.h"
#include "lookups/explorer_lookup_nodes.h"
#include "lookups/gpos_single_lookup.h"
#include "lookups/gsub_test_font.h"

using namespace vellumite;
using namespace vellumite::testing;

TEST(ExplorerNodes, ClassAndSubstitutionNodes)
{
    TGSUBTestFont font;
    TOTLFExplorerGroup group(nullptr, QStringLiteral("a"));
    EXPECT_TRUE(group.IsEmpty());
    TGlyphClass* lower = font.AddClass({"a", "b"}, "lower");
    auto* classNode = group.AddNode<TOTLFExplorerClass>();
    classNode->fGlyphClass = lower;
    TAbstractGSUBSimpleLookupSub* sub = font.NewSub(14);
    auto* substitution = group.AddNode<TOTLFExplorerGSUBSimple>();
    substitution->fGSUBSimple = TGSUBTestFont::Rule(*sub, {font.C({"f"}), font.C({"i"})}, {font.C({"f_i"})});

    ASSERT_EQ(group.Count(), 2);
    EXPECT_EQ(group.Items(0), classNode);
    EXPECT_EQ(classNode->Parent(), &group);
    EXPECT_EQ(classNode->DisplayName(), QStringLiteral("@lower"));
    EXPECT_EQ(substitution->DisplayName(), QStringLiteral("f i -> f_i"));
    for (int32_t i = 0; i < group.Count(); ++i) {
        EXPECT_EQ(group.Items(i)->GetIcon(), -1);
        EXPECT_FALSE(group.Items(i)->IsEmpty());
    }
}

TEST(ExplorerNodes, AttachmentNodeShowsTheLastSideSet)
{
    TGSUBTestFont font;
    TOTLFExplorerGroup group(nullptr, QString());
    TGlyphClass* bases = font.AddClass({"a", "b"}, "bases");
    const struct {
        bool first;
        bool second;
        const char* text;
    } cases[] = {{false, false, ""}, {true, false, "@bases - ..."}, {false, true, "... - acute"}, {true, true, "... - acute"}};
    for (const auto& c : cases) {
        auto* node = group.AddNode<TOTLFExplorerGPOSXXX>();
        if (c.first) node->fGlyphClassFirst = bases;
        if (c.second) node->fGlyphClassSecond = font.C({"acute"});
        EXPECT_EQ(node->DisplayName(), QString::fromLatin1(c.text));
    }
}

TEST(ExplorerNodes, SingleAdjustmentAndContextRuleNodes)
{
    TGSUBTestFont font;
    font.Font().ForceDefaultInstance();
    TOTLFExplorerGroup group(nullptr, QString());
    TGPOSSingle single(&font.Set(), font.C({"a"}));
    single.Layers().SetEmpty();
    auto* singleNode = group.AddNode<TOTLFExplorerGPOSSingle>();
    singleNode->fGPOSSingle = &single;
    EXPECT_EQ(singleNode->DisplayName(), QStringLiteral("a - no change"));
    single.Layers().DefaultMaster()->Value().Assign(TOTGPOSValue(5, 0, -20, 0));
    EXPECT_EQ(singleNode->DisplayName(), QStringLiteral("a - xy (5, 0) wh (-20, 0)"));

    TContextRule rule(&font.Set());
    rule.SetName(QStringLiteral("Rule 1"));
    for (const char* g : {"x", "y"}) rule.BackTrack().AddReference(font.C({g}));
    rule.Input().AddReference(font.AddClass({"a", "b"}, "ab"));
    rule.LookAhead().AddReference(font.C({"z"}));
    auto* ruleNode = group.AddNode<TOTLFExplorerContextRule>();
    ruleNode->fContextRule = &rule;
    // The backtrack is kept closest glyph first and shown in text order.
    EXPECT_EQ(ruleNode->DisplayName(), QStringLiteral("Rule 1 -> Backtrack: y x Input: @ab Lookahead: z"));
}
