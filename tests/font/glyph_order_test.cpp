// The orders of a font document's glyphs: the special glyphs, the direct keys, the
// reorder index and its record, and the recommended order's keys and sort names.
#include <gtest/gtest.h>

#include <QStringList>

#include <map>
#include <random>

#include "font/color_glyphs.h"
#include "font/font_container.h"
#include "font/glyph_lists.h"
#include "font/glyph_order.h"
#include "font_test_data.h"
#include "fontdata/glyph_names_of_code_points.h"
#include "fontdata/unicode_scripts.h"
#include "glyph/layer_kinds.h"
#include "platform/streams.h"

using namespace vellumite;
using vellumite::testing::TFontTestDataScope;

namespace {

// Loads the script table on first use and keeps it for the rest of the process. It is never
// deleted, so the pointer handed to the global stays valid for each test.
TUnicodeScripts& Scripts()
{
    static TUnicodeScripts* scripts = [] {
        auto* s = new TUnicodeScripts;
        s->LoadFromFile("/usr/share/unicode/Scripts.txt");
        return s;
    }();
    return *scripts;
}

// Sets the global script table for the lifetime of one test and clears it afterwards, so tests
// elsewhere do not depend on whether these ran before.
class TScriptsScope {
public:
    TScriptsScope() { GlobalUnicodeScripts = &Scripts(); }
    ~TScriptsScope() { GlobalUnicodeScripts = nullptr; }
};

class GlyphOrder : public ::testing::Test {
protected:
    void SetUp() override {
        font.BeginUpdate();
        font.ClearAll();
        font.ForceDefaultInstance();
        font.GlobalMetrics().SetUnitsPerEm(1000);
    }
    // A test that called Settle has closed the bracket already, and ending it a second time would
    // break the pairing. Tests that never settle are closed here.
    void TearDown() override {
        if (font.IsUpdating()) font.EndUpdate(false);
    }
    // Ends the bracket in which the glyphs were added.
    void Settle() { font.EndUpdate(false); }

    // Maps as many code points to the glyph as are given, in that order. With none it stays
    // unmapped, and the sorts then fall back on its name or index.
    TGlyphContainer* Add(const QString& aName, std::initializer_list<int32_t> aCodepoints = {}) {
        TGlyphContainer* glyph = font.AddGlyph();
        glyph->SetName(aName);
        for (int32_t cp : aCodepoints) font.AddCharacter(cp, glyph->GlyphIndex());
        return glyph;
    }
    // The mark class is set on the glyph itself, apart from any mapping, so a mark can be
    // unmapped, and a mapped one can get a key other than its character alone would give.
    TGlyphContainer* AddMark(const QString& aName, std::initializer_list<int32_t> aCodepoints = {}) {
        TGlyphContainer* glyph = Add(aName, aCodepoints);
        glyph->SetOTType(gotMark);
        return glyph;
    }
    static void AddBox(TGlyphContainer* aGlyph) {
        TContour& c = aGlyph->MainOutline()->Elements().AddPath(bcQuadraticTTF)->Contour();
        c.AddNewPointDouble(0, 0, true);
        c.AddNewPointDouble(0, 500, true);
        c.AddNewPointDouble(300, 500, true);
        c.AddNewPointDouble(300, 0, true);
    }
    static void AddComponent(TGlyphContainer* aGlyph, TGlyphContainer* aMember) {
        aGlyph->MainOutline()->Elements().AddComponent()->Component().SetGlyph(aMember);
    }
    QStringList Names() const {
        QStringList names;
        for (TGlyphContainer* g : font) names << g->Name();
        return names;
    }
    // Builds a new order object for each key, so a glyph can be asked about right after it was
    // added.
    QString Key(const TGlyphContainer* aGlyph) {
        TRecommendedGlyphOrder order(font);
        return order.GetRecommendedGlyphKey(*aGlyph);
    }

    TFontTestDataScope data;
    // Declared before the font, so the script table is set before the font is built and cleared
    // only after the font is gone.
    TScriptsScope scripts;
    TFontContainer font;
};

// ---------------------------------------------------------------------------
// Special glyphs

TEST_F(GlyphOrder, SpecialRanksByNameThenByRole) {
    struct Case {
        const char* name;
        int32_t codepoint;
        int32_t rank;
    };
    // The first glyph is unmapped and at index 0: rank 0 whatever its name.
    Add("first");
    // Names are compared without regard to case and go before the mapping, so ".notdef" on U+0041
    // still has rank 0. Failing a name, U+0000 and U+000D give ranks 1 and 2. U+0020 gives none:
    // "space.alt" is not special, while "SPACE" on U+0043 is.
    const Case cases[] = {
        {".notdef", 0x41, 0},  {".NOTDEF", -1, 0},   {".null", -1, 1},  {"NULL", 0x42, 1},
        {"nonMarkingReturn", -1, 2}, {"SPACE", 0x43, 3}, {"zero", 0x0000, 1}, {"cr", 0x000D, 2},
        {"tab", 0x0009, -1},   {"space.alt", 0x20, -1}, {"unmapped", -1, -1}, {"nul", -1, -1},
    };
    std::vector<TGlyphContainer*> glyphs;
    for (const Case& c : cases) {
        // The test is for 0 or more because U+0000 is one of the mappings tried; -1 stands for an
        // unmapped glyph.
        glyphs.push_back(c.codepoint >= 0 ? Add(c.name, {c.codepoint}) : Add(c.name));
    }
    EXPECT_EQ(SpecialGlyphRank(*font.Items(0)), 0);
    for (size_t i = 0; i < glyphs.size(); ++i)
        EXPECT_EQ(SpecialGlyphRank(*glyphs[i]), cases[i].rank) << cases[i].name;
}

TEST_F(GlyphOrder, CodepointPutsSpecialGlyphsFirstThenMappedThenUnmappedByIndex) {
    Add("b", {0x62});
    Add("x.alt");
    Add("nonmarkingreturn", {0x0D});
    Add("space");  // maps nothing, still fourth
    Add("A", {0x41});
    Add(".null", {0x00});
    Add("at", {0x0416, 0x40});  // sorted by its smallest code point
    Add(".notdef");
    Add("a.sc");
    Settle();
    font.SortGlyphs(gsbCodepoint);
    // The four special glyphs lead by rank, whether mapped or not. "at" goes by 0x40 and so
    // precedes "A" at 0x41. The unmapped "x.alt" and "a.sc" close the list by index and not by
    // name.
    EXPECT_EQ(Names(), QStringList({".notdef", ".null", "nonmarkingreturn", "space", "at", "A", "b", "x.alt",
                                    "a.sc"}));
    // Sorting outside a bracket renumbers the glyphs at once, so each index equals the position.
    for (int32_t i = 0; i < font.Count(); ++i) EXPECT_EQ(font.Items(i)->GlyphIndex(), i);
}

TEST_F(GlyphOrder, SortingAnnouncesTheNewIndexesOnce) {
    // Counts the dispatches and, among the changes reported, those that concern the indexes. The
    // other callbacks do nothing.
    class TListener : public IFontContainerEventListener {
    public:
        void BeginDispatch(TFontContainerEventManager&) override { ++dispatches; }
        void EndDispatch(TFontContainerEventManager&) override {}
        void FontChanged(TFontContainerEventManager&, TFontChangeStates s) override {
            if (s.Contains(fsIndexes)) ++indexes;
        }
        void GlyphsInserted(TFontContainerEventManager&, const TGlyphListEx&) override {}
        void GlyphsChanged(TFontContainerEventManager&, const TGlyphListEx&) override {}
        void GlyphsDeleted(TFontContainerEventManager&, const TGlyphListEx&) override {}
        void GlyphPropertiesChanged(TFontContainerEventManager&, const TGlyphListEx&) override {}
        void GlyphOutlineSelectionChanged(TFontContainerEventManager&, const TGlyphListEx&) override {}
        void GlyphSyncSelection(TFontContainerEventManager&) override {}
        int dispatches = 0;
        int indexes = 0;
    };
    Add("b", {0x62});
    Add("a", {0x61});
    Settle();
    auto listener = std::make_shared<TListener>();
    // Registered after Settle, so the changes from adding the glyphs are not counted and the
    // numbers below belong to the sort alone.
    font.AddListener(listener);
    font.SortGlyphs(gsbName);
    font.RemoveListener(listener.get());
    EXPECT_EQ(listener->dispatches, 1);
    EXPECT_EQ(listener->indexes, 1);
    EXPECT_EQ(Names(), QStringList({"a", "b"}));
    EXPECT_EQ(font.Items(0)->GlyphIndex(), 0);
    EXPECT_FALSE(font.IsUpdating());
}

TEST_F(GlyphOrder, NameIsOrdinalWithNamedBeforeUnnamed) {
    // Being mapped keeps this glyph from counting as special at index 0, so it is sorted by its
    // name like the others.
    Add("b", {0x62});
    Add("");
    Add("a");
    Add("B");
    Add("space", {0x20});
    Add("");
    Add("_b");
    Settle();
    font.SortGlyphs(gsbName);
    // "space" is special; then "B" < "_b" < "a" by code unit.
    EXPECT_EQ(Names(), QStringList({"space", "B", "_b", "a", "b", "", ""}));
}

TEST_F(GlyphOrder, GlyphTypeThenName) {
    Add(".notdef");
    TGlyphContainer* base = Add("o", {0x6F});
    AddBox(base);
    TGlyphContainer* hybrid = Add("h", {0x68});
    AddBox(hybrid);
    // With both a contour and a component the glyph is a kind of its own, sorted behind pure
    // composites.
    AddComponent(hybrid, base);
    TGlyphContainer* composite = Add("c", {0x63});
    AddComponent(composite, base);
    TGlyphContainer* simple = Add("d", {0x64});
    AddBox(simple);
    Add("e", {0x65});
    Add("a", {0x61});
    Settle();
    font.SortGlyphs(gsbGlyphType);
    // After the special glyph come the empty glyphs, then those with contours only, those with
    // components only and those with both. Within a kind the name decides, so "d" goes before "o"
    // although it was added later.
    EXPECT_EQ(Names(), QStringList({".notdef", "a", "e", "d", "o", "c", "h"}));
}

TEST_F(GlyphOrder, AlphanumericIgnoresTheCaseOfLatinLettersOnly) {
    Add(".notdef");
    TGlyphContainer* bracket = Add("bracketleft", {0x5B});
    TGlyphContainer* a = Add("a", {0x61});
    TGlyphContainer* capA = Add("A", {0x41});
    TGlyphContainer* eacute = Add("eacute", {0xE9});
    TGlyphContainer* capEacute = Add("Eacute", {0xC9});
    TGlyphContainer* unmapped = Add("x.alt");
    // A lone surrogate is not a character, so the glyph is treated like an unmapped one although
    // it has a mapping.
    TGlyphContainer* surrogate = Add("lead", {0xD800});
    TGlyphContainer* emoji = Add("grin", {0x1F600});
    TGlyphContainer* ligature = Add("uniFB01", {0xFB01});
    Settle();
    // a and A are one character; letters beyond Z keep their case.
    EXPECT_EQ(CompareGlyphs(gsbAlphanumeric, *a, *capA), 0);
    EXPECT_EQ(CompareGlyphs(gsbAlphanumeric, *capA, *a), 0);
    // The capital comes first because U+00C9 is less than U+00E9; the two are not folded together.
    EXPECT_EQ(CompareGlyphs(gsbAlphanumeric, *capEacute, *eacute), -1);
    // Folding to capitals puts "[" after the letters (folding to small letters would not).
    EXPECT_EQ(CompareGlyphs(gsbAlphanumeric, *a, *bracket), -1);
    // UTF-16 order: a surrogate pair after U+E9 and before U+FB01.
    EXPECT_EQ(CompareGlyphs(gsbAlphanumeric, *emoji, *eacute), 1);
    // In UTF-16 the character U+1F600 begins with the unit D83D, which lies below FB01. By code
    // point the order would be the reverse.
    EXPECT_EQ(CompareGlyphs(gsbAlphanumeric, *emoji, *ligature), -1);
    // Glyphs without a valid character follow, by index, the same whichever is asked first.
    EXPECT_EQ(CompareGlyphs(gsbAlphanumeric, *unmapped, *surrogate), -1);
    EXPECT_EQ(CompareGlyphs(gsbAlphanumeric, *surrogate, *unmapped), 1);
    EXPECT_EQ(CompareGlyphs(gsbAlphanumeric, *surrogate, *a), 1);
    EXPECT_EQ(CompareGlyphs(gsbAlphanumeric, *a, *surrogate), -1);

    font.SortGlyphs(gsbAlphanumeric);
    const QStringList names = Names();
    EXPECT_EQ(names.mid(3), QStringList({"bracketleft", "Eacute", "eacute", "grin", "uniFB01", "x.alt", "lead"}));
    // As "a" and "A" compare equal, the sort may leave them either way round. Only the leading
    // ".notdef" and the presence of both letters are checked.
    EXPECT_EQ(names.mid(0, 3).indexOf(".notdef"), 0);
    EXPECT_TRUE(names.mid(1, 2).contains("a") && names.mid(1, 2).contains("A"));
}

TEST_F(GlyphOrder, ReorderIndexAloneDecides) {
    Add(".notdef");
    Add("a");
    Add("b");
    Settle();
    font.InitGlyphReordering();
    // The initial values rise by one with the glyph index, so sorting by them right away would
    // change nothing.
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(font.Items(i)->GlyphReorderIndex(), 1008197300 + i);
    // Smaller than the values just set, so "b" moves to the front, even before ".notdef": this
    // order gives special glyphs no precedence.
    font.Items(2)->SetGlyphReorderIndex(7);
    font.SortGlyphs(gsbGlyphReorderIndex);
    EXPECT_EQ(Names(), QStringList({"b", ".notdef", "a"}));
}

TEST_F(GlyphOrder, OrderRecordBringsAnEarlierOrderBack) {
    for (const char* name : {"d", "b", "e", "a", "c"}) Add(QLatin1String(name));
    Settle();
    // Sorted inside an open bracket the glyphs keep their former indexes, which the
    // record lists in the new order.
    font.BeginUpdate();
    font.SortGlyphs(gsbName);
    TMemoryStream record;
    // The glyphs now stand as d, a, b, c, e but keep their old indexes, so the record lists 0, 3,
    // 1, 4, 2. It has to be written before the bracket ends and the glyphs are renumbered.
    font.SaveGlyphOrderToStream(record);
    font.EndUpdate(false);
    EXPECT_EQ(Names(), QStringList({"d", "a", "b", "c", "e"}));  // "d" is special (index 0, unmapped)
    record.SetPosition(0);
    // Gives the glyph at each position the number the record holds there as its reorder index: d
    // 0, a 3, b 1, c 4, e 2. Sorting by it then yields d, b, e, a, c, the order in which they were
    // added.
    font.RestoreGlyphOrderFromStream(record);
    font.SortGlyphs(gsbGlyphReorderIndex);
    EXPECT_EQ(Names(), QStringList({"d", "b", "e", "a", "c"}));
}

// ---------------------------------------------------------------------------
// Strict weak orderings

TEST_F(GlyphOrder, EveryDirectOrderIsAStrictWeakOrdering) {
    // A fixed seed gives the same glyphs on each run with the same library, so a failure can be
    // repeated.
    std::mt19937 random(20);
    // Repeated names, empty names and spellings of the special names are there on purpose:
    // orderings tend to break on ties and on the borders between groups.
    const QStringList namePool = {".notdef", ".NULL", "null", "nonmarkingreturn", "Space", "space", "a", "A",
                                  "b", "", "", "[", "f_i", "x.alt", "A.sc", "_", "zz", "a"};
    const std::vector<int32_t> codepointPool = {0x0000, 0x000D, 0x0020, 0x0041, 0x0061, 0x005B, 0x005F, 0x00E9,
                                                0x00C9, 0xD800, 0xDFFF, 0x1F600, 0x0416, 0xFFFF, 0x10FFFF};
    // Ends the bracket from SetUp, as each round opens and closes one of its own.
    Settle();
    for (int round = 0; round < 6; ++round) {
        font.BeginUpdate();
        font.ClearAll();
        font.ForceDefaultInstance();
        std::vector<TGlyphContainer*> glyphs;
        for (int i = 0; i < 36; ++i) {
            TGlyphContainer* g = Add(namePool[static_cast<int>(random() % namePool.size())]);
            const int mappings = static_cast<int>(random() % 3);
            for (int m = 0; m < mappings; ++m) {
                const int32_t cp = codepointPool[random() % codepointPool.size()];
                font.AddCharacter(cp, g->GlyphIndex());
            }
            // The two low bits choose the shape: 0 is empty, 1 a box, 2 a component, 3 both.
            // Components refer only to glyphs made earlier, so no glyph can contain itself; the
            // first one never gets any.
            const int shape = static_cast<int>(random() % 4);
            if (shape & 1) AddBox(g);
            if ((shape & 2) && !glyphs.empty()) AddComponent(g, glyphs[random() % glyphs.size()]);
            // Just five values for 36 glyphs, so many of them tie.
            g->SetGlyphReorderIndex(static_cast<int32_t>(random() % 5));
            glyphs.push_back(g);
        }
        font.EndUpdate(false);

        // Holds what the comparison needs as it was before the sort. Sorting renumbers the glyphs,
        // so comparing them live afterwards would test against other indexes.
        std::map<TGlyphContainer*, TGlyphSortRecord> records;
        for (TGlyphContainer* g : glyphs) records[g] = MakeGlyphSortRecord(*g);
        for (TGlyphSortBy key : {gsbCodepoint, gsbName, gsbGlyphType, gsbAlphanumeric, gsbGlyphReorderIndex}) {
            const auto cmp = [&](TGlyphContainer* a, TGlyphContainer* b) {
                return CompareGlyphSortRecords(key, records[a], records[b]);
            };
            for (TGlyphContainer* a : glyphs) {
                ASSERT_EQ(cmp(a, a), 0);
                for (TGlyphContainer* b : glyphs) {
                    const int32_t ab = cmp(a, b);
                    // Swapping the two must turn the sign around exactly. This also catches a pair
                    // that is equal from one side and less from the other.
                    ASSERT_EQ(ab, -cmp(b, a)) << "key " << int(key) << ": " << a->DisplayName().toStdString()
                                              << " / " << b->DisplayName().toStdString();
                    for (TGlyphContainer* c : glyphs) {
                        const int32_t bc = cmp(b, c);
                        // Less is transitive, and so is equivalence.
                        if (ab < 0 && bc < 0) {
                            // If a is before b and b before c, then a must be before c; a sort may
                            // rely on this without checking it.
                            ASSERT_LT(cmp(a, c), 0) << "key " << int(key);
                        }
                        if (ab == 0 && bc == 0) {
                            // Ties must carry over too. Three glyphs with a equal to b and b equal
                            // to c but a before c could end up in an order that depends on where
                            // they started.
                            ASSERT_EQ(cmp(a, c), 0) << "key " << int(key);
                        }
                    }
                }
            }
            // The sort agrees with the comparison of the glyphs as they were.
            font.SortGlyphs(key);
            // Comparing neighbours is enough, since the loops above have shown the comparison to
            // be transitive. Equal neighbours are allowed, as ties may stand either way round.
            for (int32_t i = 1; i < font.Count(); ++i)
                ASSERT_LE(cmp(font.Items(i - 1), font.Items(i)), 0) << "key " << int(key);
            // Takes the records again with the new indexes, because the next key sorts from the
            // order this one left.
            for (TGlyphContainer* g : glyphs) records[g] = MakeGlyphSortRecord(*g);
        }
        // The recommended order's sort names are all different.
        font.SortGlyphs(gsbRecommended);
        QStringList sortNames;
        for (TGlyphContainer* g : font) sortNames << g->SortName();
        // removeDuplicates returns how many entries it took out, so 0 means that no two glyphs
        // share a sort name.
        EXPECT_EQ(sortNames.removeDuplicates(), 0);
    }
}

// ---------------------------------------------------------------------------
// Recommended keys

TEST_F(GlyphOrder, SpecialSortKeysCompareNamesExactly) {
    EXPECT_EQ(GetSpecialGlyphSortKey(".notdef"), "10-1");
    EXPECT_EQ(GetSpecialGlyphSortKey("NULL"), "10-2");
    EXPECT_EQ(GetSpecialGlyphSortKey("null"), "10-2");
    EXPECT_EQ(GetSpecialGlyphSortKey(".null"), "10-2");
    EXPECT_EQ(GetSpecialGlyphSortKey("Null"), "");
    EXPECT_EQ(GetSpecialGlyphSortKey("CR"), "10-3");
    EXPECT_EQ(GetSpecialGlyphSortKey("nonmarkingreturn"), "10-3");
    // "space" gets no key from its name, unlike its rank in SpecialGlyphRank. Its 10-4 comes from
    // the code point, as the table of mapped glyphs below shows.
    EXPECT_EQ(GetSpecialGlyphSortKey("space"), "");
    // Here the case of the letters counts, whereas SpecialGlyphRank accepts ".NOTDEF" as rank 0.
    EXPECT_EQ(GetSpecialGlyphSortKey(".NOTDEF"), "");
}

TEST_F(GlyphOrder, KeysOfMappedGlyphs) {
    struct Case {
        const char* name;
        int32_t codepoint;
        const char* key;
    };
    // A letter's key names its group and script, its case, its suffix with a flag, and its base
    // letter. For "Dcaron.ss01" that is 20-latn, 10 for a capital, ss01 with flag 1, and D,
    // followed by the default name. Small letters have 11, the titlecase one 12 and letters
    // without case 13. Circled and similar numbers end in their value in hex: U+24F4, a circled
    // twenty, ends in 000014.
    const Case cases[] = {
        {"A", 0x41, "20-latn-10--0-A"},
        {"eacute", 0xE9, "20-latn-11--0-e-eacute"},
        // Two canonical steps down to the base letter ("@": the default glyph name).
        {"udieresismacron", 0x01D6, "20-latn-11--0-u-@"},
        {"Dcaron.ss01", 0x010E, "20-latn-10-ss01-1-D-@"},
        {"Dzhe", 0x040F, "40-cyrl-10--0-\u040F"},
        {"alpha", 0x03B1, "42-grek-11--0-\u03B1"},
        {"alef", 0x05D0, "44-hebr-13--0-\u05D0"},
        {"beh", 0x0628, "46-arab-13--0-\u0628"},
        {"ko", 0x0E01, "70-thai-13--0-\u0E01"},
        // The script tag with its blanks.
        {"yi", 0xA000, "70-yi  -13--0-\uA000"},
        // Above the BMP a letter adds no character.
        {"deseret", 0x10400, "70-dsrt-10--0"},
        // A compatibility decomposition is no base letter.
        {"Dzcaron", 0x01C5, "20-latn-12--0-\u01C5"},
        {"exclam", 0x21, "60-dunno-47--0-2-cp-000021"},
        {"acutecomb.noclass", 0x0301, "60-dunno-35-noclass-1-2-cp-000301"},
        {"hmod", 0x02B0, "28-mod--0-0002B0"},
        {"tildemod", 0x02DC, "29-mod--0-0002DC"},
        {"zero", 0x30, "30--0-1-num-10-000030"},
        {"nine.tf", 0x39, "30-tf-1-1-num-10-000039"},
        {"uni00B9", 0xB9, "31--0-1-num-20-000001"},
        {"uni2079", 0x2079, "31--0-1-num-20-000009"},
        {"uni2081", 0x2081, "32--0-1-num-22-000001"},
        {"onehalf", 0xBD, "35--0-1-num-30-0007D0"},
        {"uni2152", 0x2152, "35--0-1-num-30-002711"},
        {"uni24EA", 0x24EA, "38--0-1-num-40-000000"},
        {"uni32BF", 0x32BF, "38--0-1-num-40-000032"},
        {"uni24F4", 0x24F4, "38--0-1-num-42-000014"},
        {"u1F10B", 0x1F10B, "38--0-1-num-44-000000"},
        {"uni2793", 0x2793, "38--0-1-num-46-00000A"},
        {"uni24FE", 0x24FE, "38--0-1-num-48-00000A"},
        {"uni2474", 0x2474, "38--0-1-num-50-000001"},
        {"uni249B", 0x249B, "38--0-1-num-52-000014"},
        {"uni3248", 0x3248, "38--0-1-num-54-00000A"},
        {"uni324F", 0x324F, "38--0-1-num-54-000050"},
        {"Twelve", 0x216B, "38--0-1-num-90-00216B"},
        {"uni0660", 0x0660, "38--0-1-num-90-000660"},
        // No Unicode entry.
        {"unassigned", 0x0378, "60-dunno-85"},
        {"space", 0x20, "10-4--0"},
        {".null", 0x00, "10-2"},
        {"CR", 0x0D, "10-3"},
    };
    std::vector<TGlyphContainer*> glyphs;
    // Adds the whole table before the first key is asked for, so case i is the glyph at index i
    // and each key is built with the other glyphs present.
    for (const Case& c : cases) glyphs.push_back(Add(QString::fromUtf8(c.name), {c.codepoint}));
    for (size_t i = 0; i < glyphs.size(); ++i) {
        QString expected = QString::fromUtf8(cases[i].key);
        // Fills in the default name of the code point, which may differ from the name the glyph
        // was given, and so keeps the table free of assumptions about that name.
        expected.replace(QLatin1Char('@'), DefaultGlyphName(cases[i].codepoint));
        EXPECT_EQ(Key(glyphs[i]), expected) << cases[i].name;
    }
    // Suffixes of a single glyph and of a ligature's component.
    EXPECT_EQ(GetRecommendedSortKey(0x20, *glyphs[0], "frac", false), "10-4-frac-1");
    // For a component of a ligature a suffix has the flag 2 instead of 1, which puts it behind a
    // single glyph with the same suffix and case. Without a suffix the flag is 0 either way.
    EXPECT_EQ(GetRecommendedSortKey(0x41, *glyphs[0], "frac", true), "20-latn-10-frac-2-A");
    EXPECT_EQ(GetRecommendedSortKey(0x41, *glyphs[0], "", true), "20-latn-10--0-A");
}

TEST_F(GlyphOrder, KeysOfMarks) {
    TGlyphContainer* acute = AddMark("acutecomb", {0x0301});
    TGlyphContainer* acuteCase = AddMark("acutecomb.case");
    TGlyphContainer* loose = AddMark("_bar");
    TGlyphContainer* space = AddMark("space", {0x20});
    // The same character without the mark class has a key in group 60 in the table above; the
    // class moves it to group 25.
    EXPECT_EQ(Key(acute), "25-mark--0-000301");
    // Unmapped, through its component: the component's class decides.
    EXPECT_EQ(Key(acuteCase), "25-mark-case-1-000301");
    // The name begins with an underscore and so yields no component to look up. The glyph keeps
    // its place among the marks by its index, 2.
    EXPECT_EQ(Key(loose), "26-mark-000002");
    // The key of the space goes before the mark class, so it stays with the special glyphs.
    EXPECT_EQ(Key(space), "10-4--0");
}

TEST_F(GlyphOrder, KeysOfUnmappedGlyphsThroughTheirComponents) {
    Add("A", {0x41});
    Add("a", {0x61});
    Add("f", {0x66});
    Add("i", {0x69});
    Add("dotlessi", {0x131});
    TGlyphContainer* asc = Add("A.sc");
    TGlyphContainer* lowerSc = Add("a.sc");
    TGlyphContainer* fi = Add("f_i");
    TGlyphContainer* fiLiga = Add("f_i.liga");
    TGlyphContainer* idot = Add("idotaccent.sc");
    TGlyphContainer* missing = Add("x_f");
    TGlyphContainer* nothing = Add("foo");
    TGlyphContainer* notdef = Add(".notdef");
    TGlyphContainer* script = Add("a-cy");
    TGlyphContainer* under = Add("_part");
    EXPECT_EQ(Key(asc), "20-latn-10-sc-1-A");
    // A small capital keys as its capital.
    EXPECT_EQ(Key(lowerSc), "20-latn-10-sc-1-A");
    // The key of the first part comes in front, then that of the second, so the ligature sorts
    // right behind "f" and in the order of its further parts.
    EXPECT_EQ(Key(fi), "20-latn-11--0-f-2-20-latn-11--0-i");
    // The suffix stands behind the last part but goes into the keys of both, with the flag 2 used
    // for components.
    EXPECT_EQ(Key(fiLiga), "20-latn-11-liga-2-f-2-20-latn-11-liga-2-i");
    EXPECT_EQ(Key(idot), "20-latn-10-sc-1-I");
    // The font has no glyph "x", so the ligature's own index, 10 or 0A in hex, takes the place of
    // the first key. The part that does exist still adds its key.
    EXPECT_EQ(Key(missing), "90-00000A-2-20-latn-11--0-f");
    EXPECT_EQ(Key(nothing), "90-00000B");
    EXPECT_EQ(Key(notdef), "10-1");
    // The hyphen does not separate a component, so the name is not traced to "a" and the glyph
    // falls back on its index.
    EXPECT_EQ(Key(script), "90-00000D");
    EXPECT_EQ(Key(under), "90-00000E");
}

TEST_F(GlyphOrder, RecommendedOrderGroupsTheFont) {
    // The glyphs are given in mixed order, with ".notdef" last, so the expected result owes
    // nothing to the order of adding. A code point of -1 means unmapped; U+0000 is a mapping.
    for (const auto& [name, cp] : std::vector<std::pair<const char*, int32_t>>{
             {"exclam", 0x21}, {"ko", 0x0E01}, {"foo", -1}, {"zhe", 0x0436}, {"a", 0x61}, {"f", 0x66},
             {"i", 0x69}, {"f_i", -1}, {"alpha", 0x3B1}, {"zero", 0x30}, {"A.sc", -1}, {"A", 0x41},
             {"B", 0x42}, {"hmod", 0x02B0}, {"uni2081", 0x2081}, {"space", 0x20}, {"onesuperior", 0xB9},
             {"nonmarkingreturn", 0x0D}, {"Agrave", 0xC0}, {".null", 0x0}, {".notdef", -1}}) {
        if (cp >= 0) Add(QLatin1String(name), {cp});
        else Add(QLatin1String(name));
    }
    AddMark("acutecomb", {0x0301});
    Settle();
    font.SortGlyphs(gsbRecommended);
    // The leading numbers of the keys make the groups: special 10, Latin 20, marks 25, Cyrillic
    // 40, Greek 42, punctuation 60, Thai 70 and unknown names 90. "A.sc" follows "B" because a key
    // without a suffix has a hyphen where the other has "sc".
    EXPECT_EQ(Names(), QStringList({".notdef", ".null", "nonmarkingreturn", "space", "A", "Agrave", "B", "A.sc",
                                    "a", "f", "f_i", "i", "acutecomb", "hmod", "zero", "onesuperior", "uni2081",
                                    "zhe", "alpha", "exclam", "ko", "foo"}));
    // The sort name is the key with the glyph's name and its index before the sort added. "A" was
    // the twelfth glyph added, hence 11. The index keeps glyphs with equal keys and equal names
    // apart.
    EXPECT_EQ(font.Items(4)->SortName(), "20-latn-10--0-A-1-A-11_");
    for (int32_t i = 0; i < font.Count(); ++i) EXPECT_EQ(font.Items(i)->GlyphIndex(), i);
}

TEST_F(GlyphOrder, UnmappedColourLayersFollowTheirBaseGlyph) {
    TGlyphContainer* smile = Add("smile", {0x263A});
    Add("frown", {0x2639});
    Add("blacksmile", {0x263B});
    TGlyphContainer* layer1 = Add("smile.layer1");
    TGlyphContainer* layer2 = Add("smile.layer0");
    TGlyphContainer* mapped = Add("sun", {0x2600});
    TGlyphContainer* ligature = Add("smile_smile");
    Add("aaa");
    smile->ColorGlyphs().Add(layer1, 0);
    smile->ColorGlyphs().Add(layer2, 1);
    // A mapped glyph used as a layer keeps the place its own code point gives it, so "sun" stays
    // in front. The base glyph listed among its own layers is not moved either.
    smile->ColorGlyphs().Add(mapped, 2);
    smile->ColorGlyphs().Add(smile, 3);
    // A ligature's layers follow the glyph of its first component.
    TGlyphContainer* ligatureLayer = Add("zlayer");
    // The ligature is unmapped itself, so its layer is placed by way of "smile", the first part of
    // its name.
    ligature->ColorGlyphs().Add(ligatureLayer, 0);
    Settle();
    font.SortGlyphs(gsbRecommended);
    // The layers come after both "smile" and the ligature and before the next code point. Among
    // them "smile.layer0" leads, although it was added later and has the higher layer position.
    EXPECT_EQ(Names(), QStringList({"sun", "frown", "smile", "smile_smile", "smile.layer0", "smile.layer1",
                                    "zlayer", "blacksmile", "aaa"}));
}

TEST_F(GlyphOrder, ListSortByGlyphNameIsTheFirstStage) {
    TGlyphContainer* b = Add("b", {0x62});
    TGlyphContainer* a = Add("a", {0x61});
    TGlyphContainer* capA = Add("A", {0x41});
    TGlyphContainer* other = Add("c", {0x63});
    // Gives a glyph outside the list an old sort name, to show that sorting the list clears it and
    // does not leave it beside the new ones.
    other->SetSortName("stale");
    TGlyphContainerList list;
    list.Add(b);
    list.Add(a);
    list.Add(capA);
    // Needs the font as well as the list, because sort names are reset throughout the font. The
    // capital leads as its key has 10 where the small letters have 11.
    list.SortByGlyphName(font);
    EXPECT_EQ(std::vector<TGlyphContainer*>(list.begin(), list.end()), (std::vector<TGlyphContainer*>{capA, a, b}));
    EXPECT_EQ(a->SortName(), "20-latn-11--0-a-1-a-1_");
    EXPECT_EQ(other->SortName(), "");
}

} // namespace
