// The GSUB/GPOS writer: byte for byte on small models, sharing of LangSys, Script and
// Lookup tables, Extension promotion at the 65535-byte line, the overflow error, and
// fontTools reading what is written.
#include <gtest/gtest.h>

#include "fontdata/opentype_language_tags.h"
#include "layout/features.h"
#include "layout/glyph_class_reference_list.h"
#include "layout/layout_test_font.h"
#include "layout/lookup_lists.h"
#include "layout/scripts.h"
#include "layoutio/layout_fonttools.h"
#include "layoutio/layout_table_writer.h"
#include "layoutio/layout_test_subtables.h"
#include "layoutio/lookup_list_builder.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

QByteArray WriteTables(TOpenTypeFeatureSet& aSet) {
    TOpenTypeFeatureSetWriter writer(&aSet);
    TMemoryStream stream;
    writer.SaveToStream(stream);
    return stream.Bytes();
}

std::string Hex(const QByteArray& aBytes) { return aBytes.toHex().toStdString(); }
std::string Hex(const char* aSpaced) { return QByteArray::fromHex(aSpaced).toHex().toStdString(); }

// The feature in the language system of the script (made when missing).
TOpenTypeFeature* UseFeature(TOpenTypeFeatureSet& aSet, const char* aScript, TTag aLanguage, TOpenTypeFeature* aFeature) {
    TOpenTypeFeatureScript* script = aSet.Scripts().FindByTag(TTag(aScript));
    if (!script) script = aSet.AddScript(TTag(aScript));
    script->ForceLanguage(aLanguage)->Features().AddReference(aFeature);
    return aFeature;
}

TOpenTypeFeature* NewFeature(TOpenTypeFeatureSet& aSet, const char* aTag,
                          std::initializer_list<TAbstractFeatureSetLookup*> aLookups) {
    TOpenTypeFeature* feature = aSet.AddFeature(TTag(aTag));
    for (TAbstractFeatureSetLookup* lookup : aLookups) feature->Lookups().AddReference(lookup);
    return feature;
}

} // namespace

// A 'kern' feature on 'latn' with one pair lookup: version 1.0, every offset as counted by hand.
TEST(LayoutTableWriter, KernOnLatnIsGPOS10) {
    TBytesLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    UseFeature(set, "latn", DEFAULT_LANGUAGE_TAG, NewFeature(set, "kern", {AddBytesLookup(set, 2, {1})}));
    EXPECT_EQ(Hex(WriteTables(set)), Hex("0001 0000 000a 001e 002c"
                                   "0001 6c61746e 0008  0004 0000  0000 ffff 0001 0000"
                                   "0001 6b65726e 0008  0000 0001 0000"
                                   "0001 0004  0002 0000 0001 0008"
                                   "0001 0012 0004 0000 0001 000c  0001 0002 ffce  0001 0001 0001"));
    EXPECT_EQ(FontToolsLayoutDump("GPOS", 18, WriteTables(set)),
              QStringList({"version 0x10000", "script latn default=0 ", "feature 0 kern lookups=0",
                           "lookup 0 type=2 flag=0x0 ext=0 [1/2:-50]"}));
}

// Equal LangSys tables are written once, across scripts; two scripts with the same default
// and nothing else share a Script table; two equal lookups share one Lookup table.
TEST(LayoutTableWriter, SharesLangSysScriptAndLookupTables) {
    TBytesLookupClasses classes;
    {
        TLayoutTestFont font;
        TOpenTypeFeatureSet& set = font.Set();
        TOpenTypeFeature* kern = NewFeature(set, "kern", {AddBytesLookup(set, 2, {1}), AddBytesLookup(set, 2, {1})});
        UseFeature(set, "latn", DEFAULT_LANGUAGE_TAG, kern);
        UseFeature(set, "cyrl", DEFAULT_LANGUAGE_TAG, kern);
        const QByteArray table = WriteTables(set);
        // cyrl and latn point at one Script table, whose default LangSys follows it.
        EXPECT_EQ(Hex(table.mid(10, 26)), Hex("0002 6379726c 000e 6c61746e 000e  0004 0000  0000 ffff 0001 0000"));
        // Two LookupList records, one Lookup table.
        const int lookupList = (uchar(table[8]) << 8) | uchar(table[9]);
        EXPECT_EQ(Hex(table.mid(lookupList, 6)), Hex("0002 0006 0006"));
        EXPECT_EQ(FontToolsLayoutDump("GPOS", 18, table).mid(1),
                  QStringList({"script cyrl default=0 ", "script latn default=0 ", "feature 0 kern lookups=0,1",
                               "lookup 0 type=2 flag=0x0 ext=0 [1/2:-50]", "lookup 1 type=2 flag=0x0 ext=0 [1/2:-50]"}));
    }
    {
        // Same language systems, no default: two Script tables, one LangSys table.
        TLayoutTestFont font;
        TOpenTypeFeatureSet& set = font.Set();
        TOpenTypeFeature* kern = NewFeature(set, "kern", {AddBytesLookup(set, 2, {1})});
        UseFeature(set, "latn", TTag("TRK "), kern);
        UseFeature(set, "cyrl", TTag("TRK "), kern);
        EXPECT_EQ(Hex(WriteTables(set).mid(10, 42)), Hex("0002 6379726c 000e 6c61746e 0018"
                                                    "0000 0001 54524b20 0014  0000 0001 54524b20 000a"
                                                    "0000 ffff 0001 0000"));
    }
    {
        // A language whose features equal the default's keeps its record, which shares the
        // default's LangSys table.
        TLayoutTestFont font;
        TOpenTypeFeatureSet& set = font.Set();
        TOpenTypeFeature* kern = NewFeature(set, "kern", {AddBytesLookup(set, 2, {1})});
        UseFeature(set, "latn", DEFAULT_LANGUAGE_TAG, kern);
        UseFeature(set, "latn", TTag("TRK "), kern);
        EXPECT_EQ(Hex(WriteTables(set).mid(10, 26)), Hex("0001 6c61746e 0008  000a 0001 54524b20 000a  0000 ffff 0001 0000"));
    }
}

// Promotion: the total of 65535 bytes stays; one byte more promotes the lookup with the
// largest saving, and only it.
TEST(LayoutTableWriter, PromotesLargestSavingFirstPastTheLine) {
    struct TCase {
        int32_t Header;
        std::vector<int32_t> Sizes;  // one subtable each, no referenced tables
        std::vector<bool> Extended;
    };
    for (const TCase& c : std::vector<TCase>{
             {18, {20000, 30000, 15517}, {false, false, false}},  // exactly 65535
             {18, {20000, 30000, 15518}, {false, true, false}},   // one byte more
             {18, {40000, 40000, 100}, {false, true, false}},     // the later of two equal ones (order of ties is open)
             {18, {60000, 60000, 60000}, {false, true, true}},  // two bring it under
             {0, {}, {}},
         }) {
        std::vector<std::unique_ptr<TLookup>> entries;
        std::vector<TLookup*> unique;
        for (int32_t size : c.Sizes) {
            entries.push_back(std::make_unique<TLookup>(nullptr));
            entries.back()->fSize = size;
            entries.back()->fSubs.push_back(std::make_unique<TLookupSub>(nullptr));
            unique.push_back(entries.back().get());
        }
        TLookupObjectList::Promote(unique, c.Header);
        std::vector<bool> extended;
        for (const auto& e : entries) extended.push_back(e->fExtended);
        EXPECT_EQ(extended, c.Extended) << c.Sizes.size();
    }
}

// A model too large for 16-bit offsets is written with Extension lookups, which fontTools
// unwraps to the same rules.
TEST(LayoutTableWriter, ExtensionLookupsDecompileInFontTools) {
    TBytesLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    std::vector<uint16_t> glyphs;
    for (uint16_t g = 1; g <= 3000; ++g) glyphs.push_back(g);
    TOpenTypeFeature* liga = set.AddFeature(TTag("liga"));
    for (int16_t i = 0; i < 12; ++i) {
        TAbstractFeatureSetLookup* lookup = AddBytesLookup(set, 11, glyphs);
        static_cast<TBytesSubTable*>(lookup->SubTables()[0])->fDelta = static_cast<int16_t>(i + 1);
        liga->Lookups().AddReference(lookup);
    }
    UseFeature(set, "latn", DEFAULT_LANGUAGE_TAG, liga);
    TOpenTypeFeatureSetWriter writer(&set);
    TMemoryStream stream;
    writer.SaveToStream(stream);
    int32_t extended = 0;
    for (int32_t i = 0; i < writer.Helper().Count(); ++i) extended += writer.Helper().Items(i).fExtended ? 1 : 0;
    EXPECT_EQ(extended, 2);  // 12 x 6010 bytes: two promoted bring it under 65535
    const QStringList dump = FontToolsLayoutDump("GSUB", 3100, stream.Bytes());
    ASSERT_EQ(dump.size(), 1 + 1 + 1 + 12) << dump.join('\n').toStdString();
    int32_t seven = 0;
    for (int i = 0; i < 12; ++i) {
        const QString line = dump[3 + i];
        seven += line.contains(QLatin1String("type=7 flag=0x0 ext=1")) ? 1 : 0;
        EXPECT_TRUE(line.contains(QStringLiteral("[1>%1 2>%2 ").arg(2 + i).arg(3 + i))) << line.left(80).toStdString();
        EXPECT_TRUE(line.endsWith(QStringLiteral(" 3000>%1]").arg(3001 + i))) << line.right(40).toStdString();
    }
    EXPECT_EQ(seven, 2);
}

// A lookup whose subtables' tables do not fit one area behind them (the first coverage
// would lie past 65535 bytes from its subtable) is written with each subtable followed by
// its own tables, which fontTools reads as the same rules.
TEST(LayoutTableWriter, SubtablesFollowedByTheirOwnTables) {
    TBytesLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    std::vector<uint16_t> glyphs;
    for (uint16_t g = 2; g <= 10000; g += 2) glyphs.push_back(g);
    TAbstractFeatureSetLookup* lookup = AddBytesLookup(set, 11, glyphs);
    for (int16_t i = 1; i < 7; ++i) {  // 7 x 10006 bytes of subtables
        auto* sub = static_cast<TBytesSubTable*>(lookup->AddSubTable());
        sub->fGlyphs = glyphs;
        sub->fDelta = static_cast<int16_t>(i + 1);
    }
    UseFeature(set, "latn", DEFAULT_LANGUAGE_TAG, NewFeature(set, "liga", {lookup}));
    TOpenTypeFeatureSetWriter writer(&set);
    TMemoryStream stream;
    writer.SaveToStream(stream);
    ASSERT_TRUE(writer.Helper().Items(0).fApart);
    ASSERT_TRUE(writer.Helper().Items(0).fExtended);
    const QStringList dump = FontToolsLayoutDump("GSUB", 10008, stream.Bytes());
    ASSERT_EQ(dump.size(), 4) << dump.join('\n').left(400).toStdString();
    const QStringList rules = dump[3].section(QLatin1Char('['), 1).chopped(1).split(QStringLiteral(" | "));
    EXPECT_TRUE(dump[3].startsWith(QLatin1String("lookup 0 type=7 flag=0x0 ext=1 ["))) << dump[3].left(80).toStdString();
    ASSERT_EQ(rules.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(rules[i].startsWith(QStringLiteral("2>%1 4>%2 ").arg(3 + i).arg(5 + i))) << i;
        EXPECT_TRUE(rules[i].endsWith(QStringLiteral(" 10000>%1").arg(10001 + i))) << i;
    }
}

// When even Extension lookups cannot help, the save fails, naming the overrun of the Lookup
// tables when it is 5 percent or more.
TEST(LayoutTableWriter, TooManyFeatures) {
    TBytesLookupClasses classes;
    struct TCase {
        int32_t SubTables;
        const char* Tail;
    };
    // The Lookup table of one lookup with that many subtables: 6 + 2 x the count bytes.
    for (const TCase& c : {TCase{32768, "."}, TCase{35000, " by 5 percent."}}) {
        TLayoutTestFont font;
        TOpenTypeFeatureSet& set = font.Set();
        TAbstractFeatureSetLookup* lookup = AddBytesLookup(set, 1, {1});
        for (int32_t i = 1; i < c.SubTables; ++i) static_cast<TBytesSubTable*>(lookup->AddSubTable())->fGlyphs = {1};
        try {
            WriteTables(set);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("The font contains too many OpenType features. Try to reduce the "
                                                  "number of lookups, subtables, and rules") +
                                       QLatin1String(c.Tail));
        }
    }
}

// A lookup with a mark filtering set writes the set's index and adds the class to the
// model's filter classes.
TEST(LayoutTableWriter, MarkFilteringSetIndex) {
    TBytesLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    TGlyphClass* marks = font.AddClass({"acute"}, "marks");
    TAbstractFeatureSetLookup* lookup = AddBytesLookup(set, 2, {1});
    lookup->SetFilterClass(marks);
    UseFeature(set, "latn", DEFAULT_LANGUAGE_TAG, NewFeature(set, "kern", {lookup}));
    EXPECT_EQ(FontToolsLayoutDump("GPOS", 18, WriteTables(set)).last(), QStringLiteral("lookup 0 type=2 flag=0x10 ext=0 set=0 [1/2:-50]"));
    ASSERT_EQ(set.FilterClasses().Count(), 1);
    EXPECT_EQ(set.FilterClasses()[0], marks);
}
