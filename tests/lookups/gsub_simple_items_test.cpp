// The rules of the simple substitutions: their types, flattening, sorting with duplicate
// removal, glyph deletion and its undo record, and the script tally.

#include <gtest/gtest.h>

#include "fontdata/opentype_script_tags.h"
#include "layout/gsub_simple_items.h"
#include "layout/layout_test_font.h"
#include "support/character_data.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// The glyph names of each class of a sequence: "a", or "[a b]" for a class of several.
QString Describe(const TGlyphClassReferenceList& aList) {
    // A class without glyphs shows as "[]", so it is not mistaken for a missing class.
    QStringList parts;
    for (const TGlyphClass* c : aList) {
        QStringList names;
        for (const TGlyphContainer* g : c->Glyphs()) names << g->Name();
        parts << (names.size() == 1 ? names[0] : "[" + names.join(' ') + "]");
    }
    return parts.join(' ');
}

// The tests compare lists in this form: rules in list order, a rule without output as "a>", and an
// empty list as an empty string.
QString Describe(const TGSUBSimpleList& aList) {
    QStringList rules;
    for (const TGSUBSimpleItem* item : aList) rules << Describe(item->Input()) + ">" + Describe(item->Output());
    return rules.join(", ");
}

// Glyph ids follow the order of the names below (a is 1, b is 2, f is 6), and the expected sort
// orders rest on that. The list is built from the font's feature set, so it must stay declared
// after the font.
class GSUBSimpleItems : public ::testing::Test {
protected:
    TLayoutTestFont font{{{".notdef", -1}, {"a", 'a'}, {"b", 'b'}, {"c", 'c'}, {"d", 'd'}, {"e", 'e'},
                          {"f", 'f'}, {"i", 'i'}, {"l", 'l'}, {"A", 'A'}, {"B", 'B'}, {"C", 'C'},
                          {"X", 'X'}, {"Y1", -1}, {"Y2", -1}, {"f_i", -1}, {"f_f_l", -1}, {"alpha", 0x3B1},
                          {"beta", 0x3B2}}};
    TGSUBSimpleList list{&font.Set(), true};

    // A class of the names: a single class for one name, a class of the list otherwise.
    TGlyphClass* C(std::initializer_list<const char*> aNames) {
        if (aNames.size() == 1) return font.Classes().ForceByGlyph(font.Glyph(*aNames.begin()));
        return font.AddClass(aNames);
    }
    // The list takes ownership of the rule. The returned pointer is taken before the move and
    // holds only while the list keeps the rule, so it must not be used after a step that may
    // remove it.
    TGSUBSimpleItem* Rule(std::initializer_list<TGlyphClass*> aIn, std::initializer_list<TGlyphClass*> aOut,
                          TGSUBSimpleList* aList = nullptr) {
        auto item = std::make_unique<TGSUBSimpleItem>(&font.Set());
        for (TGlyphClass* c : aIn) item->Input().AddReference(c);
        for (TGlyphClass* c : aOut) item->Output().AddReference(c);
        TGSUBSimpleItem* result = item.get();
        (aList ? *aList : list).Add(std::move(item));
        return result;
    }
    // Flagging the glyph is not enough: rules refer to classes, so the class flags are
    // recalculated before a list is asked which rules the deletion touches.
    void MarkForDeletion(const char* aName) {
        font.Glyph(aName)->MarkForDeletion();
        font.Classes().CalculateClassDeletionFlags();
    }
};

} // namespace

// The type follows from the number of input and output classes: 1 to 1 is single, 1 to none or
// several is multiple, none or several to 1 is ligature, several to several is invalid. Only a
// flag tells an alternate from a multiple.
TEST_F(GSUBSimpleItems, TypesOfRulesAndLists) {
    // The sample rules go to a scratch list, so that the fixture's list is still empty for the
    // checks further down.
    TGSUBSimpleList scratch(&font.Set(), true);
    const struct {
        TGSUBSimpleItem* item;
        TGSUBSimpleItemType type;
    } cases[] = {
        {Rule({C({"a"})}, {C({"b"})}, &scratch), sitSingle},
        {Rule({C({"a"})}, {C({"b"}), C({"c"})}, &scratch), sitMultiple},
        {Rule({C({"a"})}, {}, &scratch), sitMultiple},
        {Rule({C({"f"}), C({"i"})}, {C({"f_i"})}, &scratch), sitLigature},
        {Rule({}, {C({"f_i"})}, &scratch), sitLigature},
        {Rule({C({"a"}), C({"b"})}, {C({"c"}), C({"d"})}, &scratch), sitInvalid},
    };
    for (const auto& c : cases) EXPECT_EQ(c.item->ItemType(), c.type) << Describe(scratch).toStdString();
    TGSUBSimpleItem* alternate = Rule({C({"a"})}, {C({"b"}), C({"c"})}, &scratch);
    alternate->SetFlags(TGSUBSimpleItemFlags({sifMarkedAsAlternate}));
    EXPECT_EQ(alternate->ItemType(), sitAlternate);

    // An empty list has no valid type. A single rule can live among ligatures, as an input of one
    // glyph, but adding a multiple rule leaves no type that holds them all.
    EXPECT_EQ(list.ItemType(), sitInvalid);
    Rule({C({"a"})}, {C({"b"})});
    EXPECT_EQ(list.ItemType(), sitSingle);
    Rule({C({"f"}), C({"i"})}, {C({"f_i"})});
    EXPECT_EQ(list.ItemType(), sitLigature);
    Rule({C({"a"})}, {C({"b"}), C({"c"})});
    EXPECT_EQ(list.ItemType(), sitInvalid);
    TGSUBSimpleList multiple(&font.Set(), true);
    Rule({C({"a"})}, {C({"b"})}, &multiple);
    Rule({C({"c"})}, {C({"b"}), C({"c"})}, &multiple);
    // A single rule also fits a multiple list, as an output of one glyph. An alternate does not
    // mix with these, even with just one output.
    EXPECT_EQ(multiple.ItemType(), sitMultiple);
    Rule({C({"d"})}, {C({"e"})}, &multiple)->SetFlags(TGSUBSimpleItemFlags({sifMarkedAsAlternate}));
    EXPECT_EQ(multiple.ItemType(), sitInvalid);
}

TEST_F(GSUBSimpleItems, FlatteningGivesOneRulePerGlyph) {
    TGSUBSimpleList scratch(&font.Set(), true);
    // Inputs and outputs are paired in order when their products of class sizes agree: [a b]
    // against X and [Y1 Y2] is 2 to 1 × 2, giving a>X Y1 and b>X Y2. A lone output glyph is
    // repeated for every input.
    const struct {
        TGSUBSimpleItem* item;
        const char* flat;
    } cases[] = {
        {Rule({C({"a", "b", "c"})}, {C({"A", "B", "C"})}, &scratch), "a>A, b>B, c>C"},
        {Rule({C({"a", "b", "c"})}, {C({"X"})}, &scratch), "a>X, b>X, c>X"},
        {Rule({C({"a", "b"})}, {C({"X"}), C({"Y1", "Y2"})}, &scratch), "a>X Y1, b>X Y2"},
        // Unequal products: every output class gives its first glyph.
        {Rule({C({"a", "b", "c"})}, {C({"A", "B"})}, &scratch), "a>A, b>A, c>A"},
        // The first input position varies slowest.
        {Rule({C({"a", "b"}), C({"i", "l"})}, {C({"X"})}, &scratch), "a i>X, a l>X, b i>X, b l>X"},
        // Nothing to break, or two multi-glyph output classes.
        {Rule({C({"f"}), C({"i"})}, {C({"f_i"})}, &scratch), ""},
        {Rule({C({"a", "b"})}, {C({"A", "B"}), C({"Y1", "Y2"})}, &scratch), ""},
        {Rule({}, {C({"X"})}, &scratch), ""},
    };
    for (const auto& c : cases) {
        // The result replaces what the list held, so each case sees only its own rules.
        list.BuildFlattened(*c.item);
        EXPECT_EQ(Describe(list), c.flat);
    }
    // Every flattened rule is made of single classes.
    list.BuildFlattened(*cases[0].item);
    for (const TGSUBSimpleItem* item : list) EXPECT_TRUE(item->Input().Items(0)->IsSingleClass());
}

TEST_F(GSUBSimpleItems, SortingKeepsTheFirstOfEqualInputsAndLongerInputsFirst) {
    Rule({C({"a"})}, {C({"b"})});
    Rule({C({"c"})}, {C({"d"})});
    Rule({C({"a"})}, {C({"e"})});
    // The rules are numbered while still in the order they were added. Of the two rules for a, the
    // earlier a>b must survive and a>e must go.
    list.NumberItems();
    list.PrepareForFontSave();
    EXPECT_EQ(Describe(list), "a>b, c>d");

    TGSUBSimpleList ligatures(&font.Set(), true);
    Rule({C({"f"}), C({"i"})}, {C({"f_i"})}, &ligatures);
    Rule({C({"f"}), C({"f"}), C({"l"})}, {C({"f_f_l"})}, &ligatures);
    Rule({C({"a"}), C({"c"})}, {C({"X"})}, &ligatures);
    Rule({C({"f"}), C({"i"})}, {C({"X"})}, &ligatures);
    Rule({C({"a"}), C({"b"})}, {C({"X"})}, &ligatures);
    ligatures.NumberItems();
    ligatures.PrepareForFontSave();
    // Rules are ordered by glyph ids first, so the short a b comes before f f l. Among rules with
    // the same first glyph the longer input goes first, since a shaper takes the first ligature
    // that matches. The second f i, giving X, is dropped.
    EXPECT_EQ(Describe(ligatures), "a b>X, a c>X, f f l>f_f_l, f i>f_i");

    // A rule without input cannot be ordered.
    Rule({}, {C({"X"})}, &ligatures);
    EXPECT_THROW(ligatures.SortByGlyphIndex(), EArgumentOutOfRangeException);
}

TEST_F(GSUBSimpleItems, GlyphDeletionReplacesRulesWhereTheyStandAndUndoRestoresThem) {
    Rule({C({"d"})}, {C({"e"})});
    Rule({C({"a", "b", "c"})}, {C({"A", "B", "C"})});
    Rule({C({"f"}), C({"b"})}, {C({"f_i"})});
    // Could be flattened, but uses no glyph being deleted.
    Rule({C({"a", "c"})}, {C({"X"})});
    Rule({C({"e"})}, {C({"b"})});
    // Ids are refreshed before saving, as the records are compared byte for byte at the end.
    font.Set().UpdateIds();
    font.Classes().UpdateIds();
    TMemoryStream before;
    list.SaveToProjectStream(before);

    font.Font().BeginUpdate();
    MarkForDeletion("b");
    TMemoryStream undo;
    // This call writes the undo record and also leaves the affected rules flagged, so it must come
    // after the glyph is marked and before DeleteMarkedGlyphs.
    list.SaveToUndoStreamGlyphsDel(undo);
    EXPECT_TRUE(list[1]->Flags().Contains(sifMarkedForDeletion));
    EXPECT_FALSE(list[3]->Flags().Contains(sifMarkedForDeletion));
    list.DeleteMarkedGlyphs();
    // The class rule was broken up where it stood and lost only b>B. The rules f b>f_i and e>b
    // needed b and went whole, while [a c]>X stays unflattened.
    EXPECT_EQ(Describe(list), "d>e, a>A, c>C, [a c]>X");

    undo.SetPosition(0);
    list.LoadFromUndoStreamGlyphsDel(undo);
    // Undo puts one class rule back in place of the two left from it, a>A and c>C, and reinserts
    // the removed rules at their old positions.
    EXPECT_EQ(Describe(list), "d>e, [a b c]>[A B C], f b>f_i, [a c]>X, e>b");
    font.Classes().UpdateIds();
    TMemoryStream after;
    list.SaveToProjectStream(after);
    EXPECT_EQ(after.Bytes(), before.Bytes());
    // The glyph b was only marked, so its pending states are cleared before the update ends.
    font.Glyph("b")->DoStateChange({}, TGlyphContainerStates({gsDeletePending, gsStoreDataForUndo}));
    font.Font().EndUpdate(false);
}

TEST_F(GSUBSimpleItems, UndoRecordPositionsAreChecked) {
    Rule({C({"a"})}, {C({"b"})});
    font.Classes().UpdateIds();
    // Builds an undo record by hand: a count of one, the position, how many rules standing there
    // are replaced, then the rule itself. The stream is rewound, ready for loading.
    const auto record = [&](int32_t aPosition, int32_t aReplaced) {
        auto stream = std::make_unique<TMemoryStream>();
        TStreamHelper h(*stream);
        h.WriteInteger(1);
        h.WriteInteger(aPosition);
        h.WriteInteger(aReplaced);
        list[0]->SaveToProjectStreamZX14(*stream);
        stream->SetPosition(0);
        return stream;
    };
    // At the count: appended.
    list.LoadFromUndoStreamGlyphsDel(*record(1, 0));
    EXPECT_EQ(Describe(list), "a>b, a>b");
    try {
        // The list now has two rules, so position 2 would be the last one allowed.
        list.LoadFromUndoStreamGlyphsDel(*record(3, 0));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Undo/Redo stream error: Pair index out of bounds (3)");
    }
    // More replaced rules than stand there.
    EXPECT_THROW(list.LoadFromUndoStreamGlyphsDel(*record(1, 5)), Exception);
    // Neither failed load may have added or removed a rule.
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(GSUBSimpleItems, ProjectRecordRoundTrips) {
    Rule({C({"a", "b"})}, {C({"A", "B"})})->SetName("first");
    Rule({C({"f"}), C({"i"})}, {C({"f_i"})});
    font.Classes().UpdateIds();
    TMemoryStream stream;
    list.SaveToProjectStream(stream);
    TGSUBSimpleList copy(&font.Set(), true);
    // The copy starts with three rules, more than the two in the stream, so loading has to replace
    // the old contents; appending or overwriting only the first two would show.
    Rule({C({"c"})}, {C({"d"})}, &copy);
    Rule({C({"c"})}, {C({"d"})}, &copy);
    Rule({C({"c"})}, {C({"d"})}, &copy);
    stream.SetPosition(0);
    copy.LoadFromProjectStream(stream);
    EXPECT_EQ(Describe(copy), Describe(list));
    EXPECT_EQ(copy[0]->Name(), "first");
    // Truncated records raise.
    QByteArray bytes = stream.Bytes();
    bytes.chop(3);
    TMemoryStream cut(bytes);
    EXPECT_THROW(copy.LoadFromProjectStream(cut), EReadError);
}

TEST_F(GSUBSimpleItems, ScriptTally) {
    TCharacterDataScope data;
    TScriptCountList tally;
    EXPECT_EQ(tally.MostPopularScript(), SCRIPT_UNTAGGED);
    for (int i = 0; i < 3; ++i) tally.AddScript(TTag("cyrl"));
    for (int i = 0; i < 5; ++i) tally.AddScript(TTag("grek"));
    for (int i = 0; i < 5; ++i) tally.AddScript(TTag("latn"));
    // Greek and Latin tie at five, and the tie goes to grek, which was added before latn.
    EXPECT_EQ(tally.MostPopularScript(), TTag("grek"));

    Rule({C({"alpha", "beta", "a"})}, {C({"A"})});
    // Only inputs count: two Greek letters against one Latin. Counting the output A as well would
    // make it two each.
    EXPECT_EQ(list.GetBestInputScript(), TTag("grek"));
}
