// Automatic glyph renaming: unique names, the rename set and names from substitutions.
#include <gtest/gtest.h>

#include <memory>
#include <vector>
#include "support/names_fixture.h"
#include "font/glyph_renaming.h"

using namespace vellumite;

namespace {

// Checks how glyphs get new names, working on glyphs built in memory. A helper owns the glyphs and
// numbers them by position, and a rename set takes them up while they still carry their first
// names. Several tests then blank those names, because the set gives a new name to an unnamed
// glyph and leaves a named one alone. The later tests derive a base and a suffix from the glyphs
// of a substitution instead, first for single records and then for a ranked list of them.
struct Glyphs {
    std::vector<std::unique_ptr<TGlyphContainer>> items;
    TGlyphContainer* Add(const QString& name)
    {
        auto g = std::make_unique<TGlyphContainer>(nullptr, true);
        g->SetName(name);
        // Taken before the push, so the size is the position this glyph is about to get: 0 for the
        // first one.
        g->SetGlyphIndex(static_cast<int32_t>(items.size()));
        items.push_back(std::move(g));
        // The pointer stays good when the vector grows, since only the owning pointers move, not
        // the glyphs.
        return items.back().get();
    }
};

} // namespace

TEST(UniqueNames, ForceUniqueName)
{
    TUniqueNameList u;
    EXPECT_EQ(u.ForceUniqueName("a"), "a");
    EXPECT_EQ(u.ForceUniqueName("a"), "a.1");
    EXPECT_EQ(u.ForceUniqueName("a"), "a.2");
    // Names differ by case, so "A" is still free after three requests for "a".
    EXPECT_EQ(u.ForceUniqueName("A"), "A");

    TUniqueNameList taken;
    taken.ForceUniqueName("b");
    taken.ForceUniqueName("b.1");
    // "b.1" was taken by hand, so the counter has to step over it and the first free number is 2.
    EXPECT_EQ(taken.ForceUniqueName("b"), "b.2");
    EXPECT_EQ(taken.ForceUniqueName("b"), "b.3");

    // A name added again changes nothing; a name added is taken.
    taken.Add("b");
    taken.Add("c");
    EXPECT_TRUE(taken.Contains("c"));
    EXPECT_FALSE(taken.Contains("b.4"));
    EXPECT_EQ(taken.ForceUniqueName("b"), "b.4");
    EXPECT_EQ(taken.ForceUniqueName("c"), "c.1");
    // The seven are b, b.1 to b.4, c and c.1. Neither the second Add of "b" nor the Contains query
    // for "b.4" adds an entry.
    EXPECT_EQ(taken.Count(), 7);
}

TEST(RenameSet, NewNamesAndOriginals)
{
    Glyphs g;
    TNewNames set;
    for (const char* n : {"", "", "", "", "", "", "", ""})
        set.AddFromGlyph(g.Add(n));
    g.items[7]->SetName("");
    // An empty new name falls back to "glyph" and the index, here 7.
    set.SetNewName(7, "");
    EXPECT_EQ(g.items[7]->Name(), "glyph7");
    g.items[7]->SetName("");
    // Blanking the glyph does not free its earlier name: "glyph7" stays taken, so the same request
    // now ends in ".1".
    set.SetNewName(7, "");
    EXPECT_EQ(g.items[7]->Name(), "glyph7.1");

    set.SetNewNameSmart(0, "x");
    EXPECT_EQ(g.items[0]->Name(), "x");
    EXPECT_TRUE(set.Items(0)->Smart);
    set.SetNewName(0, "y");  // already named: nothing changes, not even Smart
    EXPECT_EQ(g.items[0]->Name(), "x");
    EXPECT_TRUE(set.Items(0)->Smart);
    EXPECT_THROW(set.Items(8), EArgumentException);
}

TEST(RenameSet, SetBaseRenamesUnnamedVariants)
{
    Glyphs g;
    TNewNames set;
    for (const char* n : {"a", "a.sc", "a.ss01.alt", "a-cy.sc", "b.sc", "a.c2sc"})
        set.AddFromGlyph(g.Add(n));
    // The set has already recorded the original names, so blanking the glyphs only makes them open
    // to renaming.
    for (auto& glyph : g.items)
        glyph->SetName("");
    // "a.c2sc" has the matching base, but once named it must survive the pass below.
    set.SetNewName(5, "taken");
    set.SetBase("a", "alpha.sc");  // aNew with a suffix: nothing
    EXPECT_EQ(g.items[1]->Name(), "");
    set.SetNewNameSmart(0, "alpha");
    // Carries the new base of each smart item over to its unnamed variants. Everything after the
    // first dot is kept, so "a.ss01.alt" becomes "alpha.ss01.alt".
    set.ProcessSmartOnes();
    EXPECT_EQ(g.items[1]->Name(), "alpha.sc");
    EXPECT_EQ(g.items[2]->Name(), "alpha.ss01.alt");
    EXPECT_EQ(g.items[3]->Name(), "");  // other script
    EXPECT_EQ(g.items[4]->Name(), "");  // other base
    EXPECT_EQ(g.items[5]->Name(), "taken");
}

using RenameOriginals = vellumite::testing::GlyphListsFixture;

TEST_F(RenameOriginals, SetNewAsOriginal)
{
    Glyphs g;
    TNewNames set;
    for (const char* n : {"Ohm", "uni0041.sc", "nothing", "afii10065"})
        set.AddFromGlyph(g.Add(n));
    for (auto& glyph : g.items)
        glyph->SetName("");
    // Works from the recorded names: "uni0041.sc" is character 0x41, which gives "A", and the
    // suffix is put back.
    for (int i = 0; i < set.Count(); ++i)
        set.SetNewAsOriginal(i);
    EXPECT_EQ(g.items[0]->Name(), "Omega");
    EXPECT_EQ(g.items[1]->Name(), "A.sc");
    EXPECT_EQ(g.items[2]->Name(), "");  // not a known character: not restored
    EXPECT_EQ(g.items[3]->Name(), "a-cy");
}

TEST(NamesFromSubstitutions, SingleAndLigature)
{
    Glyphs g;
    TNewNames set;
    TGlyphContainer* acySc = g.Add("a-cy.sc");
    TGlyphContainer* acy = g.Add("a-cy");
    TGlyphContainer* lamInit = g.Add("lam.init");
    TGlyphContainer* alefFina = g.Add("alef.fina");
    TGlyphContainer* f = g.Add("f");
    TGlyphContainer* i = g.Add("i");
    TGlyphContainer* unnamed = g.Add("");

    TGNDSubst single;
    single.Suffix = "salt";
    single.Glyphs->Add(acySc);
    // The glyph's own suffix wins over that of the substitution: "sc", not "salt".
    TGlyphNameInfo info = single.NameFromSingle(&set);
    EXPECT_TRUE(info.Valid);
    EXPECT_EQ(info.Base, "a-cy");
    EXPECT_EQ(info.Suffix, "sc");
    TGNDSubst single2;
    single2.Suffix = "salt";
    single2.Glyphs->Add(acy);
    info = single2.NameFromSingle(&set);
    EXPECT_EQ(info.Base, "a-cy");
    EXPECT_EQ(info.Suffix, "salt");

    TGNDSubst lig;
    lig.Suffix = "rlig";
    lig.Glyphs->Add(lamInit);
    lig.Glyphs->Add(alefFina);
    // The bases are joined with an underscore. An initial and a final form together make an
    // isolated one, so "isol" replaces "rlig".
    info = lig.NameFromLigature(&set);
    EXPECT_TRUE(info.Valid);
    EXPECT_EQ(info.Base, "lam_alef");
    EXPECT_EQ(info.Suffix, "isol");

    TGNDSubst fi;
    fi.Suffix = "liga";
    fi.Glyphs->Add(f);
    fi.Glyphs->Add(i);
    info = fi.NameFromLigature(&set);
    EXPECT_EQ(info.Base, "f_i");
    EXPECT_EQ(info.Suffix, "liga");

    TGNDSubst one;
    one.Glyphs->Add(f);
    EXPECT_FALSE(one.NameFromLigature(&set).Valid);
    TGNDSubst withUnnamed;
    withUnnamed.Glyphs->Add(f);
    withUnnamed.Glyphs->Add(unnamed);
    EXPECT_FALSE(withUnnamed.NameFromLigature(&set).Valid);
    EXPECT_FALSE(fi.NameFromSingle(&set).Valid);
}

TEST(NamesFromSubstitutions, PreferredSuffixes)
{
    // A lower rank is preferred. "ss01" ranks behind both listed features, and "aalt" comes far
    // behind them all.
    EXPECT_EQ(PreferredSuffixRank("locl"), 23);
    EXPECT_EQ(PreferredSuffixRank("liga"), 0);
    EXPECT_EQ(PreferredSuffixRank("aalt"), 10000);
    EXPECT_EQ(PreferredSuffixRank("ss01"), 100);
    EXPECT_EQ(PreferredSuffixFeatures.size(), 24);

    Glyphs g;
    TNewNames set;
    TGlyphContainer* a = g.Add("a");
    TGlyphContainer* target = g.Add("");
    TGlyphNameData data(&set);
    data.Glyph = target;
    data.AddFromSingle()->Glyphs->Add(a);
    data.SetSuffix("aalt");
    data.AddFromSingle()->Glyphs->Add(a);
    data.SetSuffix("salt");
    data.AddFromSingle()->Glyphs->Add(a);
    data.AddFromSingle()->Glyphs->Add(a);
    // Fills only the entries that have no suffix yet: both new ones get "smcp", while the earlier
    // "aalt" and "salt" stay.
    data.SetSuffix("smcp");
    EXPECT_EQ(data.Items(0)->Suffix, "aalt");
    EXPECT_EQ(data.Items(2)->Suffix, "smcp");
    EXPECT_EQ(data.Items(3)->Suffix, "smcp");
    data.SortByPreferredPrefix();
    EXPECT_EQ(data.Items(0)->Suffix, "smcp");
    EXPECT_EQ(data.Items(3)->Suffix, "aalt");

    ASSERT_TRUE(data.NameFromSubstitute());
    EXPECT_EQ(data.GeneratedBase, "a");
    EXPECT_EQ(data.GeneratedSuffix, "smcp");
    EXPECT_EQ(data.ReboundStatus, rsFound);
    EXPECT_FALSE(data.NameFromSubstitute());  // a generated base stops further naming

    // Resetting the status lets naming run again although a base was already generated.
    data.ReboundStatus = rsRebound;
    ASSERT_TRUE(data.NameFromSubstitute());
    EXPECT_EQ(data.ReboundStatus, rsReboundFound);

    TGlyphNameData named(&set);
    // This glyph already has a name, so nothing may be derived for it.
    named.Glyph = a;
    named.AddFromSingle()->Glyphs->Add(a);
    EXPECT_FALSE(named.AllowNameFrom());
    EXPECT_FALSE(named.NameFromLigature());
}
