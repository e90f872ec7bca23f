// Glyph classes: membership, duplicates, overlap and containment, display names, glyph
// flags, deletion flags and the project and undo records.
#include <gtest/gtest.h>

#include "layout/glyph_class_reference_list.h"
#include "layout_test_font.h"
#include "platform/exception.h"

using namespace vellumite;
using vellumite::testing::GlyphNames;
using vellumite::testing::HexOf;
using vellumite::testing::MessageOf;
using vellumite::testing::TLayoutTestFont;

namespace {

// Marks glyphs pending deletion inside an open bracket of the font, and takes the marks
// back at the end so that the bracket closes without deleting.
class TPendingDeletion {
public:
    // The glyphs are held as plain pointers and the font by reference, so both must outlive this
    // object.
    TPendingDeletion(TFontContainer& aFont, std::initializer_list<TGlyphContainer*> aGlyphs)
        : fFont(aFont), fGlyphs(aGlyphs) {
        fFont.BeginUpdate();
        for (TGlyphContainer* g : fGlyphs) g->MarkForDeletion();
    }
    // The marks have to go before EndUpdate: closing the bracket with them still set would delete
    // the glyphs.
    ~TPendingDeletion() {
        for (TGlyphContainer* g : fGlyphs) g->DoStateChange({}, StatesOf({gsDeletePending, gsStoreDataForUndo}));
        fFont.EndUpdate(false);
    }

private:
    static TGlyphContainerStates StatesOf(std::initializer_list<TGlyphContainerState> aStates) {
        TGlyphContainerStates s;
        for (TGlyphContainerState e : aStates) s.Include(e);
        return s;
    }
    TFontContainer& fFont;
    std::vector<TGlyphContainer*> fGlyphs;
};

} // namespace

TEST(GlyphClass, DuplicatesAreFoundAndRemovedKeepingTheFirst)
{
    TLayoutTestFont font;
    // Going through a b a c b, the first glyph met a second time is a, at position 2, so a is the
    // one reported and not b.
    auto c = font.NewClass({"a", "b", "a", "c", "b"}, "k");
    QString info = QStringLiteral("untouched");
    EXPECT_FALSE(c->GetIsUnique(info));
    EXPECT_EQ(info, "a");
    info = QStringLiteral("kept");
    EXPECT_FALSE(c->GetIsUnique(info));  // known: info stays
    EXPECT_EQ(info, "kept");
    // Removal also settles the duplicate state, so the following query finds the class unique and
    // leaves the text alone.
    c->RemoveDupes();
    EXPECT_EQ(GlyphNames(*c), "a b c");
    EXPECT_TRUE(c->GetIsUnique(info));
    EXPECT_EQ(info, "kept");
    c->AddGlyphByID(1);  // a again: the state is unknown again
    EXPECT_FALSE(c->GetIsUnique(info));
    EXPECT_EQ(info, "a");
    // Glyph 3 is c, which is already listed, so nothing is added.
    c->AddUniqueGlyphByID(3);
    EXPECT_EQ(GlyphNames(*c), "a b c a");
}

TEST(GlyphClass, AddingByIdTakesGlyphZeroForIdsTheFontLacks)
{
    TLayoutTestFont font;
    auto c = font.NewClass({});
    // Count() is one past the last glyph index and -1 is below the first; both become glyph 0,
    // without an error.
    c->AddGlyphByID(font.Font().Count());
    c->AddGlyphByID(-1);
    TGlyphIdList ids;
    ids.Add(2);
    ids.Add(60000);
    c->AddGlyphByIDs(ids);
    EXPECT_EQ(GlyphNames(*c), ".notdef .notdef b .notdef");
    TGlyphIdList back;
    // The list handed in is not cleared: 99 stays in front and the four indexes of the class
    // follow.
    back.Add(99);
    c->GetGlyphIdList(back);
    EXPECT_EQ(back.ToArray(), (std::vector<uint16_t>{99, 0, 0, 2, 0}));
}

TEST(GlyphClass, MatchesOverlapsAndContains)
{
    TLayoutTestFont font;
    auto abc = font.NewClass({"a", "b", "c"});
    auto cba = font.NewClass({"c", "b", "a"});
    auto abc2 = font.NewClass({"a", "b", "c"});
    auto de = font.NewClass({"d", "e"});
    auto bb = font.NewClass({"b", "b"});
    auto empty = font.NewClass({});
    // Matches needs the same glyphs in the same order, whereas the overlap and containment checks
    // below ignore the order.
    EXPECT_TRUE(abc->Matches(*abc2));
    EXPECT_FALSE(abc->Matches(*cba));
    EXPECT_TRUE(abc->OverlapsWith(*cba));
    EXPECT_FALSE(abc->OverlapsWith(*de));
    EXPECT_FALSE(abc->OverlapsWith(*empty));
    EXPECT_TRUE(abc->Contains(*cba));
    // Repeats do not count against containment: b b needs b only once. An empty class is contained
    // too, although it overlaps with nothing.
    EXPECT_TRUE(abc->Contains(*bb));
    EXPECT_TRUE(abc->Contains(*empty));
    EXPECT_FALSE(abc->Contains(*de));
    EXPECT_FALSE(bb->Contains(*abc));
    // A glyph listed twice in the other class but absent here counts as contained.
    auto dd = font.NewClass({"d", "d"});
    EXPECT_TRUE(abc->Contains(*dd));

    auto single = font.NewClass({"a"}, "", gcsSingle);
    EXPECT_TRUE(single->Matches(font.Glyph("a")));
    // The class starts with a but has further glyphs; a class matches a glyph only if that glyph
    // is its whole content.
    EXPECT_FALSE(abc->Matches(font.Glyph("a")));
}

TEST(GlyphClass, PrimaryGlyphAndDisplayNames)
{
    TLayoutTestFont font;
    auto empty = font.NewClass({}, "Lonely");
    // With no glyphs the index query answers -1, while asking for the glyph itself raises. Check
    // for emptiness before calling PrimaryGlyph.
    EXPECT_EQ(empty->PrimaryGlyphIndex(), -1);
    EXPECT_EQ(MessageOf([&] { empty->PrimaryGlyph(); }), "Internal error: Glyph class \"Lonely\" is empty?");
    EXPECT_TRUE(empty->GetEmpty());
    auto named = font.NewClass({"c", "a"}, "Round");
    // The primary glyph is the first one listed, c with index 3, not the one with the lowest
    // index.
    EXPECT_EQ(named->PrimaryGlyph(), font.Glyph("c"));
    EXPECT_EQ(named->PrimaryGlyphIndex(), 3);
    EXPECT_EQ(named->GetDisplayName(), "@Round");
    auto single = font.NewClass({"e"}, "_e", gcsSingle);
    // A class of source gcsSingle is shown by the name of its glyph, so neither the class name _e
    // nor an @ appears.
    EXPECT_EQ(single->GetDisplayName(), "e");
}

TEST(GlyphClass, CopiesByReferenceAndByValue)
{
    TLayoutTestFont one;
    // Three glyphs only, so that index 5 of the source class has no counterpart here.
    TLayoutTestFont other({{".notdef", -1}, {"x", -1}, {"y", -1}});
    auto source = one.NewClass({"b", "a", "e"}, "src", gcsUser);
    source->SetComment(QStringLiteral("c"));
    auto copy = one.NewClass({});
    copy->AssignByRef(source.get());
    EXPECT_EQ(copy->Source(), gcsUser);
    EXPECT_EQ(copy->Comment(), "c");
    EXPECT_TRUE(copy->Matches(*source));

    // Into another font by glyph index; comment and source stay; indexes beyond it give 0.
    auto mapped = std::make_unique<TGlyphClass>(&other.Set(), gcsAuto);
    // Indexes are carried over, not names: b is 2 and gives y, a is 1 and gives x, and e is 5,
    // beyond this font, and gives .notdef.
    mapped->AssignByValue(*source);
    EXPECT_EQ(mapped->Name(), "src");
    EXPECT_EQ(mapped->Comment(), "");
    EXPECT_EQ(mapped->Source(), gcsAuto);
    EXPECT_EQ(GlyphNames(*mapped), "y x .notdef");
}

TEST(GlyphClass, GlyphFlagsAndComputedTypes)
{
    TLayoutTestFont font;
    auto c = font.NewClass({"a", "b", "c"});
    // Glyph b has the flag beforehand, because the marking calls return how many glyphs they
    // changed, not how many they visited.
    font.Glyph("b")->DoFlagChange({gfOTLFGSUB}, {});
    // The limit 2 covers a and b only. Just a changes, so the result is 1 and c is left for the
    // next call.
    EXPECT_EQ(c->MarkGlyphFlags(gfOTLFGSUB, 2), 1);
    EXPECT_TRUE(font.Glyph("a")->Flags().Contains(gfOTLFGSUB));
    EXPECT_FALSE(font.Glyph("c")->Flags().Contains(gfOTLFGSUB));
    EXPECT_EQ(c->MarkGlyphFlagsAll(gfOTLFGSUB), 1);
    EXPECT_EQ(c->MarkGlyphFlagsAll(gfOTLFGSUB), 0);

    font.Glyph("a")->SetLigaCompCountCalc(3);
    font.Glyph("b")->SetLigaCompCountCalc(1);
    // The 2 acts as a lower bound on the component count: a keeps its 3, and b is raised from 1 to
    // 2.
    c->SetOTTypeCalc(gotLigature, 2);
    EXPECT_EQ(font.Glyph("a")->OTTypeCalc(), gotLigature);
    EXPECT_EQ(font.Glyph("a")->LigaCompCountCalc(), 3);
    EXPECT_EQ(font.Glyph("b")->LigaCompCountCalc(), 2);
}

TEST(GlyphClass, DeletionFlagsOnlyAdd)
{
    TLayoutTestFont font;
    auto some = font.NewClass({"a", "b"});
    auto all = font.NewClass({"b", "c", "b"});
    auto empty = font.NewClass({});
    {
        TPendingDeletion pending(font.Font(), {font.Glyph("b"), font.Glyph("c")});
        some->CalculateClassDeletionFlags();
        // The repeated b does not matter: each entry of b c b is marked, so the class as a whole
        // is marked as well.
        all->CalculateClassDeletionFlags();
        empty->CalculateClassDeletionFlags();
        EXPECT_EQ(some->Flags(), TGlyphClassFlags({kgfHasGlyphsDeleting}));
        EXPECT_EQ(all->Flags(), TGlyphClassFlags({kgfHasGlyphsDeleting, kgfMarkedForDeletion}));
        // A class without glyphs gets no flag, although an empty reference list reports itself as
        // fully marked.
        EXPECT_TRUE(empty->Flags().Empty());
        EXPECT_TRUE(some->Deleting());
        EXPECT_FALSE(empty->Deleting());
    }
    // The marks on the glyphs are gone by now, yet the flag stays: calculating adds flags and does
    // not take them off.
    some->CalculateClassDeletionFlags();
    EXPECT_EQ(some->Flags(), TGlyphClassFlags({kgfHasGlyphsDeleting}));
}

TEST(GlyphClass, UndoRecordPutsDeletedGlyphsBack)
{
    TLayoutTestFont font;
    auto c = font.NewClass({"a", "b", "c", "b", "d"});
    TMemoryStream undo;
    {
        TPendingDeletion pending(font.Font(), {font.Glyph("b"), font.Glyph("d")});
        // Saving must come before the removal, since the record holds the positions that the
        // marked glyphs have in the full list.
        c->SaveToUndoStream(undo);
        c->DeleteMarkedGlyphs();
    }
    // The count 3 is followed by pairs of position and glyph index: (1, 2), (3, 2) and (4, 4),
    // that is b, b and d.
    EXPECT_EQ(HexOf(undo),
              "03 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 02 00 00 00 04 00 00 00 04 00 00 00");
    EXPECT_EQ(GlyphNames(*c), "a c");
    QString info;
    EXPECT_TRUE(c->GetIsUnique(info));
    undo.SetPosition(0);
    // Starting from a c, b goes in at 1, b at 3 and d at 4. Each position is right only once the
    // earlier pairs are in, so the order of the record matters.
    c->LoadFromUndoStream(undo);
    EXPECT_EQ(GlyphNames(*c), "a b c b d");
    // Putting the glyphs back makes the earlier answer "unique" stale, so it is worked out anew.
    EXPECT_FALSE(c->GetIsUnique(info));

    // An empty record changes nothing, not even the duplicate state.
    auto unique = font.NewClass({"a"});
    EXPECT_TRUE(unique->GetIsUnique(info));
    TMemoryStream none;
    TStreamHelper(none).WriteInteger(0);
    none.SetPosition(0);
    unique->LoadFromUndoStream(none);
    info = QStringLiteral("x");
    EXPECT_TRUE(unique->GetIsUnique(info));
    EXPECT_EQ(info, "x");
}

TEST(GlyphClass, DamagedUndoRecordsRaiseTheirMessages)
{
    TLayoutTestFont font;
    struct TCase {
        std::vector<int32_t> Values;
        const char* Message;
        const char* After;
    };
    // Each record is a count and then pairs of position and glyph index, applied to a b. In the
    // fourth case c is inserted at 2 before index 18 fails, and it stays. In the last case the
    // second pair is missing and not even the complete first pair is applied.
    const TCase cases[] = {
        {{1, 3, 2}, "Undo/Redo data corrupted: Invalid glyphlist index", "a b"},
        {{1, -1, 2}, "Undo/Redo data corrupted: Invalid glyphlist index", "a b"},
        {{1, 2, 18}, "Undo/Redo data corrupted: Invalid glyph index", "a b"},
        {{2, 2, 3, 0, 18}, "Undo/Redo data corrupted: Invalid glyph index", "a b c"},
        {{2, 0, 3}, "Stream read error", "a b"},
    };
    for (const TCase& tc : cases) {
        // A new class for each case, since a failing record may leave glyphs behind.
        auto c = font.NewClass({"a", "b"});
        TMemoryStream record;
        for (int32_t v : tc.Values) TStreamHelper(record).WriteInteger(v);
        record.SetPosition(0);
        EXPECT_EQ(MessageOf([&] { c->LoadFromUndoStream(record); }), tc.Message);
        EXPECT_EQ(GlyphNames(*c), tc.After);
    }
}

TEST(GlyphClass, ProjectRecordRoundTrip)
{
    TLayoutTestFont font;
    auto c = font.NewClass({"c", "a", "c"}, "Kern_A", gcsAuto);
    TMemoryStream record;
    c->SaveToProjectStreamZX14(record);
    // The name comes first, as its length 6 and two bytes for each character. Then follow a zero
    // integer, the source as one byte, the glyph count 3 and the indexes 3, 1, 3, with the repeat
    // kept.
    EXPECT_EQ(HexOf(record),
              "06 00 00 00 4b 00 65 00 72 00 6e 00 5f 00 41 00 00 00 00 00 01 03 00 00 00 03 00 00 00 01 00 00 00 03 00 00 00");
    auto read = font.NewClass({"e"});
    record.SetPosition(0);
    // The ZX13 reader takes what the ZX14 writer made, so for a class the two layouts agree.
    read->LoadFromProjectStreamZX13(record);
    EXPECT_EQ(read->Source(), gcsAuto);
    EXPECT_EQ(read->Name(), "Kern_A");
    EXPECT_EQ(GlyphNames(*read), "e c a c");  // reading appends

    // A glyph index the font lacks is an index error; a count beyond the bytes a read error.
    TMemoryStream bad;
    TStreamHelper h(bad);
    h.WriteInteger(0);
    h.WriteInteger(0);
    h.WriteByte(2);
    h.WriteInteger(1);
    // Count() is the lowest index that is too large. The project record raises here, whereas
    // AddGlyphByID puts glyph 0 in such a place.
    h.WriteInteger(font.Font().Count());
    bad.SetPosition(0);
    EXPECT_THROW(read->LoadFromProjectStreamZX13(bad), EArgumentOutOfRangeException);
    TMemoryStream longCount;
    TStreamHelper l(longCount);
    l.WriteInteger(0);
    l.WriteInteger(0);
    l.WriteByte(2);
    // A million glyphs are announced and no bytes follow.
    l.WriteInteger(1000000);
    longCount.SetPosition(0);
    EXPECT_THROW(read->LoadFromProjectStreamZX13(longCount), EReadError);
}
