// The layout explorer's nodes: each stands for one item of the model and gives its text;
// a group owns the nodes added to it. The class list and the subtables build the nodes
// of the items that use a glyph or a class.
#include <gtest/gtest.h>

#include "layout/glyph_class_list.h"
#include "lookups/context_rules.h"
#include "lookups/explorer_lookup_nodes.h"
#include "lookups/gpos_cursive_lookup.h"
#include "lookups/gpos_pair_lookup.h"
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

namespace {

// The display names of a group's nodes.
QStringList Texts(const TOTLFExplorerGroup& aGroup)
{
    QStringList texts;
    for (int32_t i = 0; i < aGroup.Count(); ++i) texts << aGroup.Items(i)->DisplayName();
    return texts;
}

} // namespace

TEST(ExplorerNodes, ThePairNodeAndTheItemsThatUseAGlyphOrAClass)
{
    TGSUBTestFont font;
    font.Font().ForceDefaultInstance();
    TGlyphClass* lower = font.AddClass({"a", "b"}, "lower");
    TGPOSPairLookupSub pairs(&font.Set(), nullptr);
    TGPOSPair* ab = pairs.Items().AddPair(font.C({"a"}), font.C({"b"}));
    TGPOSPair* lowerC = pairs.Items().AddPair(lower, font.C({"c"}));
    TGPOSPair* cd = pairs.Items().AddPair(font.C({"c"}), font.C({"d"}));
    for (TGPOSPair* p : {ab, lowerC, cd}) {
        p->LayersFirst().SetEmpty();
        p->LayersSecond().SetEmpty();
    }
    lowerC->LayersFirst().DefaultMaster()->Value().SetXAdvance(-40);
    cd->LayersSecond().DefaultMaster()->Value().Assign(TOTGPOSValue(5, 0, 0, 0));

    // All values zero: "no change" on both sides.
    TOTLFExplorerGroup node(nullptr, QString());
    node.AddNode<TOTLFExplorerGPOSPair>()->fGPOSPair = ab;
    EXPECT_EQ(Texts(node), QStringList{"a b - no change no change"});

    // Through the subtable base: for glyph "a" the pairs whose classes hold it, for the
    // class "lower" the pair that names it, and both kinds with both given.
    TAbstractFeatureSetLookupSub& sub = pairs;
    const QString lowerText = "@lower c - " + lowerC->LayersFirst().DefaultMaster()->Value().ToInfoString() + " no change";
    const struct {
        TGlyphContainer* glyph;
        TGlyphClass* glyphClass;
        QStringList texts;
    } cases[] = {
        {font.Glyph("a"), nullptr, {"a b - no change no change", lowerText}},
        {nullptr, lower, {lowerText}},
        {font.Glyph("b"), lower, {"a b - no change no change", lowerText, lowerText}},
        {font.Glyph("d"), nullptr, {"c d - no change " + TOTGPOSValue(5, 0, 0, 0).ToInfoString()}},
        {font.Glyph("x"), nullptr, {}},
    };
    for (const auto& c : cases) {
        TOTLFExplorerGroup group(nullptr, QString());
        sub.BuildExplorer(group, c.glyph, c.glyphClass);
        EXPECT_EQ(Texts(group), c.texts) << Texts(group).join(" | ").toStdString();
        for (int32_t i = 0; i < group.Count(); ++i) EXPECT_EQ(group.Items(i)->Parent(), &group);
    }

    // Single adjustments: the items whose class holds the glyph, then those of the class.
    TGPOSSingleLookupSub singles(&font.Set(), nullptr);
    for (TGlyphClass* c : {font.C({"a"}), lower, font.C({"c"})}) singles.Items().AddItem(c)->Layers().SetEmpty();
    TOTLFExplorerGroup singleGroup(nullptr, QString());
    singles.BuildExplorer(singleGroup, font.Glyph("a"), lower);
    EXPECT_EQ(Texts(singleGroup), (QStringList{"a - no change", "@lower - no change", "@lower - no change"}));

    // Substitutions by their input and output; the class list by its named classes only.
    TAbstractGSUBSimpleLookupSub* gsub = font.NewSub(14);
    TGSUBTestFont::Rule(*gsub, {font.C({"a"})}, {font.C({"b"})});
    TGSUBTestFont::Rule(*gsub, {font.C({"c"})}, {font.C({"d"})});
    TOTLFExplorerGroup gsubGroup(nullptr, QString());
    gsub->BuildExplorer(gsubGroup, font.Glyph("b"), nullptr);
    EXPECT_EQ(Texts(gsubGroup), QStringList{"a -> b"});
    // Attachments: the first side from the base (exit) classes, the second from the marks.
    TGPOSCursiveLookupSub cursive(&font.Set(), nullptr);
    cursive.Bases().AddReference(lower);
    cursive.Bases().AddReference(font.C({"c"}));
    cursive.Marks().AddReference(font.C({"a"}));
    TOTLFExplorerGroup attachGroup(nullptr, QString());
    cursive.BuildExplorer(attachGroup, font.Glyph("a"), lower);
    EXPECT_EQ(Texts(attachGroup), (QStringList{"@lower - ...", "@lower - ...", "... - a"}));
    ASSERT_EQ(attachGroup.Count(), 3);
    EXPECT_EQ(static_cast<TOTLFExplorerGPOSXXX*>(attachGroup.Items(2))->fGlyphSecond, font.Glyph("a"));

    TOTLFExplorerGroup classGroup(nullptr, QString());
    font.Classes().BuildExplorer(classGroup, font.Glyph("a"));
    EXPECT_EQ(Texts(classGroup), QStringList{"@lower"});
}
