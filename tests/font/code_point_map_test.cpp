// The glyph list of the font document and its code point map.
#include <gtest/gtest.h>

#include <QStringList>

#include "font/font_container.h"
#include "font_test_data.h"
#include "fontdata/glyph_names_of_code_points.h"
#include "glyph/glyph_metrics.h"
#include "glyph/layer_kinds.h"

using namespace vellumite;
using vellumite::testing::TFontTestDataScope;

namespace {

// An open bracket around a font with a default master and glyphs g0 .. g(n-1).
class CodePointMap : public ::testing::Test {
protected:
    // The bracket opened here stays open through the whole test body, and TearDown closes it.
    // Removing a mapping depends on it, because RemoveCharacter raises outside a bracket. Six
    // glyphs are added, so 0 to 5 are the valid glyph indexes at the start of a test.
    void SetUp() override {
        font.BeginUpdate();
        font.ClearAll();  // an emptied map counts as sorted
        font.ForceDefaultInstance();
        font.GlobalMetrics().SetUnitsPerEm(2048);
        for (int i = 0; i < 6; ++i) font.AddGlyph()->SetName(QStringLiteral("g%1").arg(i));
    }
    void TearDown() override { font.EndUpdate(false); }

    // Lists the code points in the map's own order, so comparing the result checks sorting and
    // duplicates as well as content.
    QList<int64_t> MapCodepoints() const {
        QList<int64_t> result;
        for (int32_t i = 0; i < font.Characters().Count(); ++i) result << font.Characters()[i]->Codepoint();
        return result;
    }
    // A mapping is recorded twice, in the font's map and in the glyph's own list. This reads the
    // glyph's side, so tests can check that both change together.
    static QList<int32_t> GlyphCodepoints(const TGlyphContainer* g) {
        QList<int32_t> result;
        for (int32_t cp : g->CodePointList()) result << cp;
        return result;
    }

    TFontContainer font;
};

TEST_F(CodePointMap, UnmappedLookups)
{
    // Starts as a real glyph, so the null seen after the failed lookup must have been written by
    // GlyphByCodepoint.
    TGlyphContainer* g = font.Items(0);
    EXPECT_FALSE(font.GlyphByCodepoint(0x41, g));
    EXPECT_EQ(g, nullptr);
    EXPECT_EQ(font.GlyphIndexByCodepoint(0x41), -1);
    // The second argument is a glyph index, not a glyph.
    font.AddCharacter(0x41, 3);
    EXPECT_TRUE(font.GlyphByCodepoint(0x41, g));
    EXPECT_EQ(g, font.Items(3));
    EXPECT_EQ(font.GlyphIndexByCodepoint(0x41), 3);
}

TEST_F(CodePointMap, InsertingInTheMiddleShiftsTheIndexLazily)
{
    font.AddCharacter(0x41, 3);
    EXPECT_FALSE(font.DirtyGlyphIndexes());
    // Glyph g3 moves from place 3 to place 4, but insertion only marks the stored indexes as dirty
    // and renumbers nothing yet.
    TGlyphContainer* g = font.InsertGlyph(1);
    EXPECT_EQ(font.IndexOf(g), 1);
    EXPECT_TRUE(font.DirtyGlyphIndexes());
    EXPECT_EQ(font.Items(4)->GlyphIndex(), 3);  // stale until asked
    // The lookup sees the dirty mark, renumbers the glyphs and then answers 4. The stale value has
    // to be read before this call, because afterwards it is gone.
    EXPECT_EQ(font.GlyphIndexByCodepoint(0x41), 4);
    EXPECT_FALSE(font.DirtyGlyphIndexes());
    // One lookup renumbers the whole list, not just the glyph it was asked for.
    for (int32_t i = 0; i < font.Count(); ++i) EXPECT_EQ(font.Items(i)->GlyphIndex(), i);
    // A glyph appended at the end stores its index at once.
    TGlyphContainer* last = font.AddGlyph();
    EXPECT_FALSE(font.DirtyGlyphIndexes());
    EXPECT_EQ(last->GlyphIndex(), font.Count() - 1);
    EXPECT_EQ(last->Layers().Count(), 1);
    // A new glyph comes with one layer, already bound to the font's default master. That master
    // exists because SetUp called ForceDefaultInstance before adding glyphs.
    EXPECT_EQ(last->Layers().DefaultMaster()->Master(), font.FontMasters()->DefaultMaster());
    EXPECT_TRUE(last->States().Contains(gsNew));
}

TEST_F(CodePointMap, RemoveDuplicatesKeepsOneMappingPerCodepoint)
{
    // Adding does not refuse a code point that is already mapped, so both glyphs list 0x41 until
    // RemoveDuplicates runs.
    font.AddCharacter(0x41, 1);
    font.AddCharacter(0x41, 2);
    font.AddCharacter(0x42, 2);
    EXPECT_EQ(font.Characters().Count(), 3);
    EXPECT_EQ(GlyphCodepoints(font.Items(1)), QList<int32_t>({0x41}));
    EXPECT_EQ(GlyphCodepoints(font.Items(2)), QList<int32_t>({0x41, 0x42}));
    // The second 0x41 went in before the first (sorted map, before equal code points),
    // so the first of the sort is the mapping to glyph 2.
    EXPECT_TRUE(font.Characters().RemoveDuplicates());
    EXPECT_EQ(MapCodepoints(), QList<int64_t>({0x41, 0x42}));
    EXPECT_EQ(font.Characters()[0]->Glyph(), font.Items(2));
    // Dropping a mapping also takes the code point out of the losing glyph's own list. Otherwise
    // glyph 1 would still claim 0x41.
    EXPECT_TRUE(GlyphCodepoints(font.Items(1)).isEmpty());
    EXPECT_EQ(GlyphCodepoints(font.Items(2)), QList<int32_t>({0x41, 0x42}));
    // The result tells whether something was removed, so a second run over a clean map answers
    // false.
    EXPECT_FALSE(font.Characters().RemoveDuplicates());
}

TEST_F(CodePointMap, FindGivesTheFirstOfEqualCodepoints)
{
    // The index has two meanings: the first match when found, otherwise the place where the code
    // point would be inserted.
    struct Case {
        QList<int64_t> codepoints;
        int64_t wanted;
        bool found;
        int32_t index;
    };
    // Runs of equal values stand at the start, middle and end, so a binary search that lands
    // inside a run has to step back to its first member. Among the misses, 0x21 against 0x10,
    // 0x20, 0x20, 0x20 gives 4, which is the count and so one past the last item.
    const Case cases[] = {
        {{0x20, 0x20, 0x20}, 0x20, true, 0},
        {{0x10, 0x20, 0x20, 0x20}, 0x20, true, 1},
        {{0x10, 0x11, 0x12, 0x20, 0x20, 0x20, 0x30}, 0x20, true, 3},
        {{0x20, 0x20, 0x20, 0x30, 0x31, 0x32, 0x33, 0x34}, 0x20, true, 0},
        {{0x10, 0x20, 0x20, 0x20}, 0x15, false, 1},
        {{0x10, 0x20, 0x20, 0x20}, 0x21, false, 4},
        {{0x10, 0x20, 0x20, 0x20}, 0x05, false, 0},
        {{}, 0x20, false, 0},
    };
    for (const Case& c : cases) {
        // A new map is unsorted, so Find sorts it first. The inputs are already ascending, which
        // keeps the expected indexes equal to the positions in the table.
        TCharacterList map(&font);
        for (int64_t cp : c.codepoints) map.Add(cp, 0);
        // Preset to a value no case expects, so a Find that leaves the index unwritten is noticed.
        int32_t index = -1;
        EXPECT_EQ(map.Find(c.wanted, index), c.found);
        EXPECT_EQ(index, c.index);
    }
}

TEST_F(CodePointMap, SortingIsLazy)
{
    TCharacterList map(&font);
    EXPECT_FALSE(map.SortedByCodepoint());  // a new map is unsorted
    map.Add(0x50, 0);
    map.Add(0x30, 1);
    map.Add(0x40, 2);
    EXPECT_EQ(map[0]->Codepoint(), 0x50);  // appended as they came
    int32_t index = -1;
    // Find sorts before searching: 0x50, 0x30, 0x40 becomes 0x30, 0x40, 0x50, which puts 0x40 at
    // index 1. The order of the map therefore changes under a caller that holds indexes from
    // before.
    EXPECT_TRUE(map.Find(0x40, index));
    EXPECT_TRUE(map.SortedByCodepoint());
    EXPECT_EQ(index, 1);
    EXPECT_EQ(map[0]->Codepoint(), 0x30);
    EXPECT_EQ(map[2]->Codepoint(), 0x50);
    // A sorted map keeps its order on every add.
    map.Add(0x35, 3);
    // Together with 0x35 these adds cover an insertion in the middle, at the end and at the front.
    map.Add(0x60, 3);
    map.Add(0x10, 3);
    QList<int64_t> order;
    for (int32_t i = 0; i < map.Count(); ++i) order << map[i]->Codepoint();
    EXPECT_EQ(order, QList<int64_t>({0x10, 0x30, 0x35, 0x40, 0x50, 0x60}));
    map.Clear();
    // An emptied map counts as sorted while a newly made one does not, so later adds insert in
    // order instead of appending.
    EXPECT_TRUE(map.SortedByCodepoint());
    // Glyph 3 had 0x35, 0x60 and 0x10 from this map. Clear withdraws them from the glyph's list
    // too.
    EXPECT_TRUE(GlyphCodepoints(font.Items(3)).isEmpty());
}

TEST_F(CodePointMap, IndexesOutsideTheListsRaise)
{
    // With six glyphs, 6 is the first index past the end.
    EXPECT_THROW(font.AddCharacter(0x41, 6), EArgumentOutOfRangeException);
    EXPECT_THROW(font.AddCharacter(0x41, -1), EArgumentOutOfRangeException);
    // The range check comes before anything is stored, so a refused add leaves no mapping behind.
    EXPECT_EQ(font.Characters().Count(), 0);
    // An empty map raises here instead of answering null.
    EXPECT_THROW(font.Characters().First(), EArgumentOutOfRangeException);
    EXPECT_THROW(font.Characters().Last(), EArgumentOutOfRangeException);
    EXPECT_THROW(font.Characters().GetItem(0), EArgumentOutOfRangeException);
    EXPECT_FALSE(font.ValidGlyphId(-1));
    EXPECT_TRUE(font.ValidGlyphId(0));
    EXPECT_TRUE(font.ValidGlyphId(5));
    EXPECT_FALSE(font.ValidGlyphId(6));
}

TEST_F(CodePointMap, InsertGlyphExNamesAndWidens)
{
    // The name is an underscore followed by the insertion index, and the advance width is 0.6 of
    // the units per em, rounded to the nearest integer.
    TGlyphContainer* g = font.InsertGlyphEx(5);
    EXPECT_EQ(g->Name(), "_5");
    EXPECT_EQ(font.IndexOf(g), 5);
    EXPECT_EQ(g->DefaultMetrics()->IntValueAW(), 1229);  // 2048 x 0.6 = 1228.8
    // The width is worked out at insertion from the value in force then, so the next glyph gets
    // 1000 x 0.6 = 600.
    font.GlobalMetrics().SetUnitsPerEm(1000);
    EXPECT_EQ(font.InsertGlyphEx(0)->DefaultMetrics()->IntValueAW(), 600);
    EXPECT_EQ(font.Items(0)->Name(), "_0");
}

TEST_F(CodePointMap, AddCharacterExInASymbolFont)
{
    // In a symbol font the name is built from the code point itself, "u" and four hex digits, and
    // the glyph class stays gotAuto. The flag must be set before the characters are added.
    font.SetIsSymbol(true);
    TGlyphContainer* g = font.AddCharacterEx(0xF041);
    EXPECT_EQ(g->Name(), "uF041");
    // The new glyph is appended, so its mapping leads to the last index.
    EXPECT_EQ(font.GlyphIndexByCodepoint(0xF041), font.Count() - 1);
    EXPECT_EQ(font.AddCharacterEx(0xF00A)->Name(), "uF00A");
    EXPECT_EQ(g->OTType(), gotAuto);
}

TEST_F(CodePointMap, AddCharacterExNamesClassifiesAndWidens)
{
    // A named object lives to the end of the body, so the AddCharacterEx calls below all run
    // within it. An unnamed temporary would be gone after this statement.
    TFontTestDataScope data;
    TGlyphContainer* a = font.AddCharacterEx(0x41);
    EXPECT_EQ(a->Name(), "A");
    EXPECT_EQ(a->OTType(), gotBase);
    EXPECT_EQ(a->DefaultMetrics()->IntValueAW(), 1229);
    EXPECT_EQ(font.GlyphIndexByCodepoint(0x41), font.IndexOf(a));

    TGlyphContainer* acute = font.AddCharacterEx(0x0301);
    // Compared with the name table's own answer rather than a literal, so the test follows the
    // table.
    EXPECT_EQ(acute->Name(), GlyphNameForCodepoint(0x0301, QString()));
    EXPECT_EQ(acute->OTType(), gotMark);
    // A combining mark gets no advance, unlike the 0.6 em of a base letter.
    EXPECT_EQ(acute->DefaultMetrics()->IntValueAW(), 0);

    TGlyphContainer* eacute = font.AddCharacterEx(0x00E9);
    EXPECT_EQ(eacute->Name(), "eacute");
    EXPECT_EQ(eacute->DefaultMetrics()->IntValueAW(), 1229);

    // A code point the character data does not know: named, but neither class nor width.
    TGlyphContainer* unknown = font.AddCharacterEx(0x0378);
    EXPECT_EQ(unknown->Name(), "u0378");
    EXPECT_EQ(unknown->OTType(), gotAuto);
    EXPECT_EQ(unknown->DefaultMetrics()->IntValueAW(), 0);
}

TEST_F(CodePointMap, SymbolFontsEncodeInF000ToF0FF)
{
    // The range is inclusive at both ends: 0xF000 and 0xF0FF are accepted, 0xEFFF and 0xF100 are
    // not. An ordinary code point such as 0x0041 is invalid here too.
    font.SetIsSymbol(true);
    struct Case {
        int64_t cp;
        bool invalid;
        bool blank;
    };
    const Case cases[] = {{0xEFFF, true, false}, {0xF000, false, false}, {0xF020, false, true},
                          {0xF041, false, false}, {0xF0FF, false, false}, {0xF100, true, false},
                          {0xF101, true, false}, {0x0041, true, false}};
    for (const Case& c : cases) {
        // The mapping is built directly on glyph 0 and is not entered in the font's map, so the
        // cases do not affect one another.
        TCharacterContainer m(c.cp, font.Items(0));
        EXPECT_EQ(m.IsInvalid(), c.invalid) << std::hex << c.cp;
        EXPECT_EQ(m.IsNonVisualChar(), c.blank) << std::hex << c.cp;
        // Glyph 0 has no outline, so whatever is not blank reports a missing one, even an invalid
        // code point such as 0xEFFF. The space at 0xF020 is exempt.
        EXPECT_EQ(m.MissingOutlines(), !c.blank) << std::hex << c.cp;
        EXPECT_FALSE(m.IsUndefined());
    }
}

TEST_F(CodePointMap, UnicodeFontStates)
{
    TFontTestDataScope data;
    struct Case {
        int64_t cp;
        bool invalid;
        bool undefined;
        bool blank;
    };
    // The three flags are independent. 0x0378 is unassigned but valid, the surrogate 0xD800 is
    // invalid but not undefined, and noncharacters such as 0xFDD0 are both. 0x001C is undefined
    // and still blank, and 0x110000 lies one past the last Unicode code point.
    const Case cases[] = {
        {0x0000, false, false, true}, {0x0008, false, false, true},  {0x0009, false, false, true},
        {0x000A, false, false, true}, {0x000D, false, false, true},  {0x001D, false, false, true},
        {0x001C, false, true, true},  {0x0020, false, false, true},  {0x0041, false, false, false},
        {0x0378, false, true, false}, {0xD800, true, false, false},   {0xFDD0, true, true, false},
        {0xFFFF, true, true, false},  {0x1FFFE, true, true, false},  {0x110000, true, true, false},
        {0x00A0, false, false, true}, {0x4E00, false, false, false},
    };
    for (const Case& c : cases) {
        TCharacterContainer m(c.cp, font.Items(0));
        // Adds the code point to a failure message, since the expectations in the loop do not name
        // it.
        SCOPED_TRACE(c.cp);
        EXPECT_EQ(m.IsInvalid(), c.invalid);
        EXPECT_EQ(m.IsUndefined(), c.undefined);
        EXPECT_EQ(m.IsNonVisualChar(), c.blank);
    }
}

TEST_F(CodePointMap, CompletenessFollowsTheOutline)
{
    TFontTestDataScope data;
    font.AddCharacter(0x41, 1);
    font.AddCharacter(0x20, 2);
    // The map sorts 0x20 ahead of 0x41 although it was added second. The fetches below rely on
    // that order, so a mismatch stops the test here.
    ASSERT_EQ(MapCodepoints(), QList<int64_t>({0x20, 0x41}));
    TCharacterContainer* a = font.Characters()[1];
    TCharacterContainer* space = font.Characters()[0];
    EXPECT_TRUE(a->IsIncomplete());
    EXPECT_FALSE(space->IsIncomplete());
    EXPECT_FALSE(a->IsOvercomplete());
    // Both glyphs get the same outline, with opposite results: the letter is no longer incomplete
    // and the space becomes overcomplete. The mappings fetched earlier give the new answers, so
    // the state follows the glyph's current outline.
    font.Items(1)->Layers().DefaultMaster()->AddMissingGlyphOutlines(500, 700, 20, 50);
    font.Items(2)->Layers().DefaultMaster()->AddMissingGlyphOutlines(500, 700, 20, 50);
    EXPECT_FALSE(a->IsIncomplete());
    EXPECT_FALSE(space->IsIncomplete());
    EXPECT_TRUE(space->IsOvercomplete());
    // A glyph without any layer counts as having no outline.
    font.Items(1)->Layers().Clear();
    EXPECT_TRUE(a->IsIncomplete());
}

TEST_F(CodePointMap, SettingACodepointKeepsTheGlyphListInStep)
{
    font.AddCharacter(0x41, 1);
    TCharacterContainer* m = font.Characters()[0];
    // Clears the states left by the setup, so gsPropertyChanged can only come from the
    // SetCodepoint calls below.
    font.Items(1)->ResetStates();
    // Setting the value it already has is no change and leaves the glyph unmarked.
    m->SetCodepoint(0x41);
    EXPECT_FALSE(font.Items(1)->States().Contains(gsPropertyChanged));
    // The glyph's list swaps 0x41 for 0x61 instead of gaining a second entry.
    m->SetCodepoint(0x61);
    EXPECT_EQ(GlyphCodepoints(font.Items(1)), QList<int32_t>({0x61}));
    EXPECT_TRUE(font.Items(1)->States().Contains(gsPropertyChanged));
}

TEST_F(CodePointMap, RemoveCharacterNeedsABracketAndParksTheMapping)
{
    font.AddCharacter(0x41, 1);
    font.AddCharacter(0x42, 1);
    TCharacterContainer* m = font.Characters()[0];
    // The mapping is moved to the deleted list, not freed, which is why the pointer can still be
    // used below.
    font.RemoveCharacter(m);
    EXPECT_EQ(MapCodepoints(), QList<int64_t>({0x42}));
    ASSERT_NE(font.DeletedCharacters(), nullptr);
    ASSERT_EQ(font.DeletedCharacters()->Count(), 1);
    EXPECT_EQ(font.DeletedCharacters()->GetItem(0), m);
    // A parked mapping gives up its code point, and the glyph's list loses 0x41 but keeps 0x42.
    EXPECT_EQ(m->Codepoint(), -1);
    EXPECT_EQ(GlyphCodepoints(font.Items(1)), QList<int32_t>({0x42}));

    TFontContainer closed;
    closed.BeginUpdate();
    closed.ForceDefaultInstance();
    closed.AddGlyph();
    closed.AddCharacter(0x41, 0);
    // The bracket was needed for the setup only. Closing it creates the state in which removal is
    // refused.
    closed.EndUpdate(false);
    EXPECT_THROW(closed.RemoveCharacter(closed.Characters()[0]), EListError);
    // The refusal comes before any change, so the mapping is still there.
    EXPECT_EQ(closed.Characters().Count(), 1);
}

TEST_F(CodePointMap, DeleteByGlyphAndByCodepoint)
{
    // Sorted, the map reads 0x41, 0x42, 0x61, 0x62, so the two mappings of glyph 1 are not
    // neighbours and deletion has to go through the whole map.
    font.AddCharacter(0x41, 1);
    font.AddCharacter(0x61, 1);
    font.AddCharacter(0x42, 2);
    font.AddCharacter(0x62, 2);
    font.DeleteByGlyph(font.Items(1));
    EXPECT_EQ(MapCodepoints(), QList<int64_t>({0x42, 0x62}));
    EXPECT_TRUE(GlyphCodepoints(font.Items(1)).isEmpty());
    TIntegerList cps;
    cps.Add(0x62);
    // A code point that is not mapped is passed over without an error.
    cps.Add(0x99);
    font.DeleteCharactersByCodepoint(cps);
    EXPECT_EQ(MapCodepoints(), QList<int64_t>({0x42}));
    EXPECT_EQ(GlyphCodepoints(font.Items(2)), QList<int32_t>({0x42}));
    TIntegerList more;
    more.Add(0x30);
    more.Add(0x31);
    font.AddCharacters(more, 4);
    EXPECT_EQ(GlyphCodepoints(font.Items(4)), QList<int32_t>({0x30, 0x31}));
}

TEST_F(CodePointMap, SetGlyphCountNumbersTheGlyphs)
{
    TFontContainer other;
    // Works without an open bracket and numbers the glyphs at once, so no later lookup has to
    // repair the indexes.
    other.SetGlyphCount(4);
    ASSERT_EQ(other.Count(), 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(other.Items(i)->GlyphIndex(), i);
    EXPECT_FALSE(other.DirtyGlyphIndexes());
}

TEST(GlyphListEx, IdentityOrderOperations)
{
    TFontContainer font;
    font.SetGlyphCount(5);
    // False makes a list of references that does not own its glyphs. The font keeps them.
    TGlyphListEx list(false);
    // AddUnique inserts in sorted order and answers false for a glyph already present, so four
    // calls leave three items.
    EXPECT_TRUE(list.AddUnique(font.Items(3)));
    EXPECT_TRUE(list.AddUnique(font.Items(1)));
    EXPECT_FALSE(list.AddUnique(font.Items(3)));
    EXPECT_TRUE(list.AddUnique(font.Items(4)));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_TRUE(list.Sorted());
    // The order is by address, not by glyph index. The casts are needed because comparing
    // unrelated pointers with < has no specified result.
    for (int32_t i = 1; i < list.Count(); ++i)
        EXPECT_LT(reinterpret_cast<uintptr_t>(list[i - 1]), reinterpret_cast<uintptr_t>(list[i]));
    EXPECT_TRUE(list.ExistsEx(font.Items(1)));
    EXPECT_FALSE(list.ExistsEx(font.Items(0)));
    list.AddReference(font.Items(0));  // an append leaves the list unsorted
    EXPECT_FALSE(list.Sorted());
    // ExistsEx sorts an unsorted list before it searches, so a mere query can reorder the items.
    EXPECT_TRUE(list.ExistsEx(font.Items(0)));
    EXPECT_TRUE(list.Sorted());
    int32_t index = -1;
    TGlyphListEx empty(false);
    // In an empty list the insertion place is 0, and it is written even though nothing was found.
    EXPECT_FALSE(empty.Find(font.Items(0), index));
    EXPECT_EQ(index, 0);
    // A reference list frees nothing; an owning one refuses references.
    list.Clear();
    EXPECT_EQ(font.Count(), 5);
    TGlyphListEx owning(true);
    EXPECT_THROW(owning.AddReference(font.Items(0)), EListError);
    // The rule works both ways: a reference list takes AddReference and refuses Add, an owning
    // list refuses AddReference.
    EXPECT_THROW(list.Add(font.CreateTempGlyph()), EListError);
}

} // namespace
