// The character data that the build prepares: start-up takes it instead of parsing the
// carried text, with the same answers in every list.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <stdexcept>

#include "foundation/sandbox.h"
#include "foundation/system_utils.h"
#include "fontdata/character_tables.h"
#include "fontdata/font_vendors.h"
#include "fontdata/global_data_module.h"
#include "fontdata/unicode_mirroring_joining.h"
#include "fontdata/unicode_names.h"
#include "support/character_data.h"

using namespace vellumite;

namespace {

void ExpectSameNames(const TUnicodeNames& aActual, const TUnicodeNames& aExpected) {
    ASSERT_EQ(aActual.Count(), aExpected.Count());
    for (int i = 0; i < aExpected.Count(); ++i) {
        const TUnicodeMapping& a = *aActual.Items(i);
        const TUnicodeMapping& e = *aExpected.Items(i);
        SCOPED_TRACE(e.UnicodeValue);
        ASSERT_EQ(a.UnicodeValue, e.UnicodeValue);
        EXPECT_EQ(a.UnicodeName, e.UnicodeName);
        EXPECT_EQ(a.CanonicalCombiningClass, e.CanonicalCombiningClass);
        EXPECT_EQ(a.GeneralCategory, e.GeneralCategory);
        EXPECT_EQ(a.BidiClass, e.BidiClass);
        EXPECT_EQ(a.DecompositionType, e.DecompositionType);
        EXPECT_EQ(a.DecompositionMapping1, e.DecompositionMapping1);
        EXPECT_EQ(a.DecompositionMapping2, e.DecompositionMapping2);
        EXPECT_EQ(a.DecompositionMapping3, e.DecompositionMapping3);
        EXPECT_EQ(a.DecompositionMapping4, e.DecompositionMapping4);
        EXPECT_EQ(a.UppercaseMapping, e.UppercaseMapping);
        EXPECT_EQ(a.LowercaseMapping, e.LowercaseMapping);
    }
    const TCanonicals& ac = aActual.Canonicals();
    const TCanonicals& ec = aExpected.Canonicals();
    ASSERT_EQ(ac.Count(), ec.Count());
    for (int i = 0; i < ec.Count(); ++i) {
        EXPECT_EQ(ac.Items(i)->UnicodeValue(), ec.Items(i)->UnicodeValue());
        const TIntegerList& a = ac.Items(i)->Mappings();
        const TIntegerList& e = ec.Items(i)->Mappings();
        EXPECT_TRUE(a.Count() == e.Count() && std::equal(e.begin(), e.end(), a.begin())) << ec.Items(i)->UnicodeValue();
    }
}

void ExpectSameGlyphNames(const TGlyphNames& aActual, const TGlyphNames& aExpected) {
    ASSERT_EQ(aActual.Count(), aExpected.Count());
    for (int i = 0; i < aExpected.Count(); ++i) {
        EXPECT_EQ(aActual.Items(i)->Codepoint, aExpected.Items(i)->Codepoint) << i;
        EXPECT_EQ(aActual.Items(i)->GlyphName, aExpected.Items(i)->GlyphName) << i;
    }
}

void ExpectSameScripts(const TUnicodeScripts& aActual, const TUnicodeScripts& aExpected) {
    ASSERT_EQ(aActual.Count(), aExpected.Count());
    for (int i = 0; i < aExpected.Count(); ++i) {
        const TUnicodeScript& a = *aActual.Items(i);
        const TUnicodeScript& e = *aExpected.Items(i);
        EXPECT_TRUE(a.StartCode == e.StartCode && a.EndCode == e.EndCode && a.Name == e.Name && a.Script == e.Script)
            << i << " " << e.Name.toStdString();
    }
    ASSERT_EQ(aActual.Scripts().Count(), aExpected.Scripts().Count());
    for (int i = 0; i < aExpected.Scripts().Count(); ++i)
        EXPECT_EQ(aActual.Scripts().Items(i)->Script, aExpected.Scripts().Items(i)->Script) << i;
}

void ExpectSameBlocks(const TUnicodeBlocks& aActual, const TUnicodeBlocks& aExpected) {
    ASSERT_EQ(aActual.Count(), aExpected.Count());
    for (int i = 0; i < aExpected.Count(); ++i) {
        const TUnicodeBlock& a = *aActual.Items(i);
        const TUnicodeBlock& e = *aExpected.Items(i);
        SCOPED_TRACE(e.BlockName.toStdString());
        EXPECT_EQ(a.StartCode, e.StartCode);
        EXPECT_EQ(a.EndCode, e.EndCode);
        EXPECT_EQ(a.BlockName, e.BlockName);
        EXPECT_EQ(a.LastChar, e.LastChar);
        EXPECT_EQ(a.Size, e.Size);
        EXPECT_EQ(a.CharCount, e.CharCount);
        EXPECT_EQ(a.HasKnownUnicodeNames, e.HasKnownUnicodeNames);
        EXPECT_EQ(a.CharNameFirst, e.CharNameFirst);
        EXPECT_EQ(a.CharNameLast, e.CharNameLast);
    }
}

// Lists of records with public fields, compared field by field through aFields.
template <typename L, typename F> void ExpectSameItems(const L& aActual, const L& aExpected, F&& aFields) {
    ASSERT_EQ(aActual.Count(), aExpected.Count());
    for (int i = 0; i < aExpected.Count(); ++i) EXPECT_EQ(aFields(*aActual.Items(i)), aFields(*aExpected.Items(i))) << i;
}

// The global lists a module filled, while it is the last one created.
struct TGlobalLists {
    TUnicodeNames* Names = GlobalUnicodeNames;
    TGlyphNames* Production = GlobalNewGlyphNames;
    TUnicodeScripts* Scripts = GlobalUnicodeScripts;
    TUnicodeBlocks* Blocks = GlobalUnicodeBlocks;
    TUnicodeArabicShapingEntries* ArabicShaping = GlobalArabicShaping;
    TUnicodeOMPL* Mirroring = GlobalUnicodeOMPL;
    TGlyphNames* GlyphList = GlobalAdobeGlyphList;
    TLegacyGlyphNameList* LegacyNames = GlobalLegacyGlyphNames;
    TFontVendors* Vendors = GlobalFontVendors;
};

void ExpectSameLists(const TGlobalLists& aActual, const TGlobalLists& aExpected) {
    ExpectSameNames(*aActual.Names, *aExpected.Names);
    ExpectSameGlyphNames(*aActual.Production, *aExpected.Production);
    ExpectSameScripts(*aActual.Scripts, *aExpected.Scripts);
    ExpectSameBlocks(*aActual.Blocks, *aExpected.Blocks);
    ExpectSameItems(*aActual.ArabicShaping, *aExpected.ArabicShaping, [](const TQZUnicodeArabicShapingEntry& e) {
        return std::pair(e.CodePoint, e.JoiningType);
    });
    ExpectSameItems(*aActual.Mirroring, *aExpected.Mirroring,
                    [](const TOMPLPair& p) { return std::pair(p.UnicodeValue, p.Mirror); });
    ExpectSameGlyphNames(*aActual.GlyphList, *aExpected.GlyphList);
    ExpectSameItems(*aActual.LegacyNames, *aExpected.LegacyNames,
                    [](const TLegacyGlyphName& n) { return std::pair(n.GlyphNameNew, n.GlyphNameOld); });
    ExpectSameItems(*aActual.Vendors, *aExpected.Vendors,
                    [](const TFontVendor& v) { return std::pair(v.Id, v.Name); });
    // What lookups answer from the lists beside their entries.
    EXPECT_EQ(aActual.Production->SortedByCodepoint(), aExpected.Production->SortedByCodepoint());
    EXPECT_EQ(aActual.GlyphList->SortedByCodepoint(), aExpected.GlyphList->SortedByCodepoint());
    EXPECT_TRUE(aActual.ArabicShaping->SortedByCodepoint() && aActual.Mirroring->SortedByCodepoint());
    for (const int32_t cp : {0x0628, 0x0644, 0x200D, 0x0300, 0x10AC0, 0x1E900, 0x0041})
        EXPECT_EQ(aActual.ArabicShaping->GetArabicShapingEntry(cp), aExpected.ArabicShaping->GetArabicShapingEntry(cp))
            << cp;
    EXPECT_EQ(aActual.GlyphList->GetUnicodeValue("Aacute"), aExpected.GlyphList->GetUnicodeValue("Aacute"));
    EXPECT_EQ(aActual.Production->GetUnicodeValue("beh-arab.init"), aExpected.Production->GetUnicodeValue("beh-arab.init"));
}

} // namespace

TEST(CharacterTables, TheProgramCarriesTheTableOfItsCarriedFiles) {
    const TCharacterTables prepared(CarriedValue(kCharacterTablesComponent), CharacterTableSources());
    EXPECT_TRUE(prepared.Valid());
}

// Loading takes the prepared table and answers as parsing the same files does, in every
// list.
TEST(CharacterTables, LoadingAnswersAsParsing) {
    TFolderSandbox sandbox;
    TdmGlobalNon parsing;
    parsing.InitFontData(false);
    const TGlobalLists parsed;
    TdmGlobalNon module;
    module.InitFontData();
    const TGlobalLists prepared;
    ASSERT_NE(prepared.Names, parsed.Names);
    ExpectSameLists(prepared, parsed);
    // The files the program carries are Debian's, which the tests read too.
    const vellumite::testing::TCharacterData& files = vellumite::testing::TCharacterData::Get();
    ExpectSameNames(*GlobalUnicodeNames, files.names);
    ExpectSameGlyphNames(*GlobalNewGlyphNames, files.production);
    ExpectSameScripts(*GlobalUnicodeScripts, files.scripts);
    ExpectSameBlocks(*GlobalUnicodeBlocks, files.blocks);
    EXPECT_TRUE(GlobalNewGlyphNames->SortedByCodepoint());
    EXPECT_EQ(GlobalNewGlyphNames->GetUnicodeValue("Aacute"), 0xC1);
}

// The character table's entries are made a block at a time when first asked for: looked
// up one by one in no order, searched and then read whole, they answer as parsing.
TEST(CharacterTables, CharacterTableEntriesMadeWhenAskedForAnswerAsParsing) {
    const TCharacterTables prepared(CarriedValue(kCharacterTablesComponent), CharacterTableSources());
    const TUnicodeNames& parsed = vellumite::testing::TCharacterData::Get().names;
    TUnicodeNames names;
    prepared.FillUnicodeNames(names);
    ASSERT_EQ(names.Count(), parsed.Count());
    for (const int32_t cp : {0x10FFFD, 0x41, 0x378, 0x1F600, 0x3400, 0, 0xE9, -1, 0x110000}) {
        SCOPED_TRACE(cp);
        const TUnicodeMapping* a = names.GetUnicodeCodePointInfo(cp);
        const TUnicodeMapping* e = parsed.GetUnicodeCodePointInfo(cp);
        ASSERT_EQ(a == nullptr, e == nullptr);
        if (!e) continue;
        EXPECT_EQ(a->UnicodeName, e->UnicodeName);
        EXPECT_EQ(a->GeneralCategory, e->GeneralCategory);
        EXPECT_EQ(names.CombiningClassOf(cp), parsed.CombiningClassOf(cp));
    }
    for (const bool backward : {false, true})
        EXPECT_EQ(names.SearchPartOfName("DIGIT FIVE", backward ? 0x10FFFF : 0, false, false, backward),
                  parsed.SearchPartOfName("DIGIT FIVE", backward ? 0x10FFFF : 0, false, false, backward));
    ExpectSameNames(names, parsed);
    EXPECT_THROW(names.Items(names.Count()), std::out_of_range);
}

// The index by code point is made a page of 256 code points at a time, from the code
// points the table holds in place: looked up from the top of the code space down (each
// page made by its last code point first), every code point finds the entry parsing
// finds, none where parsing has none; its general category is the parsed one both while
// no entry is made (read from the table) and once every entry is.
TEST(CharacterTables, EveryCodePointOfThePreparedTableFindsItsEntry) {
    const TCharacterTables prepared(CarriedValue(kCharacterTablesComponent), CharacterTableSources());
    const TUnicodeNames& parsed = vellumite::testing::TCharacterData::Get().names;
    TUnicodeNames names;
    prepared.FillUnicodeNames(names);
    for (const bool made : {false, true})
        for (int32_t cp = 0x10FFFF; cp >= 0; --cp) {
            const TUnicodeMapping* e = parsed.GetUnicodeCodePointInfo(cp);
            TGeneralCategory category = gcUnassigned;
            ASSERT_EQ(names.GeneralCategoryOf(cp, category), e != nullptr) << cp;
            if (e) {
                ASSERT_EQ(category, e->GeneralCategory) << cp;
            }
            if (!made) continue;
            const TUnicodeMapping* a = names.GetUnicodeCodePointInfo(cp);
            ASSERT_EQ(a == nullptr, e == nullptr) << cp;
            if (e) {
                ASSERT_EQ(a->UnicodeValue, cp);
            }
        }
    EXPECT_EQ(names.GetUnicodeCodePointInfo(-1), nullptr);
    EXPECT_EQ(names.GetUnicodeCodePointInfo(0x110000), nullptr);
}

// The production names are made a block at a time when first asked for: looked up by
// code point and by name in no order and searched, they answer as parsing; a name added
// afterwards makes every entry beside those made, and entries handed out stay.
TEST(CharacterTables, ProductionNamesMadeWhenAskedForAnswerAsParsing) {
    const TCharacterTables prepared(CarriedValue(kCharacterTablesComponent), CharacterTableSources());
    const TGlyphNames& parsed = vellumite::testing::TCharacterData::Get().production;
    TGlyphNames names;
    prepared.AddProductionNames(names);
    ASSERT_EQ(names.Count(), parsed.Count());
    EXPECT_TRUE(names.SortedByCodepoint());
    for (const int32_t cp : {0x10FFFD, 0x41, 0x378, 0x1F600, 0x3400, 0, 0xE9, 0x628, -1, 0x110000})
        EXPECT_EQ(names.GetGlyphNameEx(cp), parsed.GetGlyphNameEx(cp)) << cp;
    for (const char* name : {"zero", "beh-arab.init", "Aacute", "", "uni0041", "u1F600", "zzz"})
        EXPECT_EQ(names.GetUnicodeValue(name), parsed.GetUnicodeValue(name)) << name;
    for (const bool backward : {false, true})
        EXPECT_EQ(names.SearchPartOfName("arab", backward ? 0x10FFFF : 0, false, false, backward),
                  parsed.SearchPartOfName("arab", backward ? 0x10FFFF : 0, false, false, backward));
    const TGlyphName* handedOut = names.GetItemByCodepoint(0xC1);
    ASSERT_NE(handedOut, nullptr);
    names.AddName(0x10FFFD, "zzz");
    EXPECT_EQ(handedOut->GlyphName, "Aacute");
    EXPECT_EQ(names.GetUnicodeValue("zzz"), 0x10FFFD);
    EXPECT_EQ(names.GetUnicodeValue("Aacute"), 0xC1);
    ASSERT_EQ(names.Count(), parsed.Count() + 1);
    for (int i = 0; i < parsed.Count(); ++i)
        EXPECT_TRUE(names.Items(i)->Codepoint == parsed.Items(i)->Codepoint &&
                    names.Items(i)->GlyphName == parsed.Items(i)->GlyphName) << i;
    EXPECT_THROW(names.Items(names.Count()), EArgumentOutOfRangeException);
}

// Every production name's code point, searched in the code points the table holds apart
// from the names while no entry is made, finds the name parsing finds for it (the first of
// the code point); so do code points between and beyond them.
TEST(CharacterTables, EveryProductionNameIsFoundByItsCodePoint) {
    const TCharacterTables prepared(CarriedValue(kCharacterTablesComponent), CharacterTableSources());
    const TGlyphNames& parsed = vellumite::testing::TCharacterData::Get().production;
    TGlyphNames names;
    prepared.AddProductionNames(names);
    ASSERT_EQ(names.Count(), parsed.Count());
    for (int i = parsed.Count() - 1; i >= 0; --i) {
        const int32_t cp = parsed.Items(i)->Codepoint;
        for (const int32_t probe : {cp, cp + 1, cp - 1})
            ASSERT_EQ(names.GetGlyphName(probe), parsed.GetGlyphName(probe)) << probe;
    }
}

// The name index answers as a scan does (the first entry of a name wins), made at build
// time, from a whole list, and grown one name at a time.
TEST(CharacterTables, NameIndexAnswersAsAScan) {
    TFolderSandbox sandbox;
    TdmGlobalNon module;
    module.InitFontData();
    const TGlyphNames& prepared = *GlobalNewGlyphNames;
    TGlyphNames whole;
    TGlyphNames grown;
    TGlyphNameList items;
    for (int i = 0; i < prepared.Count(); ++i) {
        // Every name twice, at two code points: the first must win.
        const TGlyphName& n = *prepared.Items(i);
        items.push_back(std::make_unique<TGlyphName>(n.Codepoint, n.GlyphName));
        grown.AddName(n.Codepoint, n.GlyphName);
        grown.AddName(n.Codepoint + 0x110000, n.GlyphName);
    }
    whole.AddNames(std::move(items));
    QHash<QString, int32_t> first;
    for (int i = 0; i < prepared.Count(); ++i) first.insert(prepared.Items(i)->GlyphName, prepared.Items(i)->Codepoint);
    ASSERT_EQ(first.size(), prepared.Count());
    for (auto it = first.constBegin(); it != first.constEnd(); ++it) {
        EXPECT_EQ(prepared.GetUnicodeValueBasic(it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(whole.GetUnicodeValueBasic(it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(grown.GetUnicodeValueBasic(it.key()), it.value()) << it.key().toStdString();
    }
    for (const char* absent : {"", "Aacute.sc", "uni0041", "zzz"}) {
        EXPECT_EQ(prepared.GetUnicodeValueBasic(absent), -1) << absent;
        EXPECT_EQ(grown.GetUnicodeValueBasic(absent), -1) << absent;
    }
    // Names near every name of the list, none in it: each probe that passes a slot's tag is
    // settled by the entry's name.
    for (auto it = first.constBegin(); it != first.constEnd(); ++it) {
        const QString& name = it.key();
        for (const QString& absent : {name + QLatin1Char('.'), QLatin1Char('_') + name, name.chopped(1) + QLatin1Char('~')}) {
            ASSERT_EQ(prepared.GetUnicodeValueBasic(absent), -1) << absent.toStdString();
            ASSERT_EQ(whole.GetUnicodeValueBasic(absent), -1) << absent.toStdString();
            ASSERT_EQ(grown.GetUnicodeValueBasic(absent), -1) << absent.toStdString();
        }
    }
    // The prepared list reads the index the build made in place; a name added afterwards
    // goes into a copy of it, and the table's names are still found.
    TGlyphNames changed;
    TCharacterTables(CarriedValue(kCharacterTablesComponent), CharacterTableSources()).AddProductionNames(changed);
    changed.AddName(0x10FFFD, "zzz");
    changed.AddName(0x10FFFC, "Aacute");
    EXPECT_EQ(changed.GetUnicodeValueBasic("zzz"), 0x10FFFD);
    for (auto it = first.constBegin(); it != first.constEnd(); ++it)
        EXPECT_EQ(changed.GetUnicodeValueBasic(it.key()), it.value()) << it.key().toStdString();
}

// A data folder's character table with the carried blocks: the blocks are counted over
// the folder's table, not taken counted from the prepared one.
TEST(CharacterTables, BlocksCountTheDataFoldersCharacterTable) {
    TFolderSandbox sandbox;
    const QString path = TSystemUtils::GetSettingsFolder() + "/Unicode/UnicodeData.txt";
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0041;LATIN CAPITAL LETTER A;Lu;0;L;;;;;N;;;;0061;\n"
               "0042;LATIN CAPITAL LETTER B;Lu;0;L;;;;;N;;;;0062;\n");
    file.close();
    TdmGlobalNon parsing;
    parsing.InitFontData(false);
    const TGlobalLists parsed;
    TdmGlobalNon module;
    module.InitFontData();
    ExpectSameBlocks(*GlobalUnicodeBlocks, *parsed.Blocks);
    EXPECT_EQ(GlobalUnicodeBlocks->Items(0)->CharNameLast, "LATIN CAPITAL LETTER B");
    EXPECT_EQ(GlobalUnicodeNames->Count(), 2);
    ExpectSameGlyphNames(*GlobalNewGlyphNames, *parsed.Production);
}

// Every value the build records a CRC for has that CRC.
TEST(CharacterTables, RecordedMarksAreTheValuesOwn) {
    for (const char* component : {"riUnicode", "riScripts", "qzkRIAGLFN", "riBlocks", "riArabicShaping", "riOmpl",
                                  "riVendors", "riLegacyGlyphNames", "qzkrgiCodepages", kCharacterTablesComponent}) {
        const QByteArray value = CarriedValue(component);
        ASSERT_FALSE(value.isEmpty()) << component;
        EXPECT_EQ(CarriedValueCrc(component), CarriedCrc(value)) << component;
    }
    EXPECT_EQ(CarriedCrc("123456789"), 0xCBF43926u);  // the check value of CRC-32
    EXPECT_EQ(CarriedValueCrc("unknown"), 0u);
}

// A table made from other bytes than the program carries, or cut short, is not taken.
TEST(CharacterTables, OtherSourcesOrDamageRefuseTheTable) {
    const QByteArray table = CarriedValue(kCharacterTablesComponent);
    const QList<TTableSource> sources = CharacterTableSources();
    ASSERT_TRUE(TCharacterTables(table, sources).Valid());

    QByteArray changedBytes = CarriedValue("riScripts");
    changedBytes.detach();
    changedBytes[100] = changedBytes[100] == 'A' ? 'B' : 'A';
    QList<TTableSource> changed = sources;
    changed[1] = TableSourceOf(changedBytes);
    EXPECT_EQ(changed[1].Size, sources[1].Size);
    EXPECT_FALSE(TCharacterTables(table, changed).Valid());
    EXPECT_FALSE(TCharacterTables(table, sources.mid(0, 2)).Valid());
    EXPECT_FALSE(TCharacterTables(table.left(table.size() - 2), sources).Valid());
    EXPECT_FALSE(TCharacterTables(table.left(16), sources).Valid());
    EXPECT_FALSE(TCharacterTables(QByteArray(), sources).Valid());

    // A refused table fills nothing.
    TUnicodeNames names;
    TGlyphNames list;
    TCharacterTables(QByteArray(), sources).FillUnicodeNames(names);
    TCharacterTables(QByteArray(), sources).AddProductionNames(list);
    EXPECT_EQ(names.Count(), 0);
    EXPECT_EQ(list.Count(), 0);
}

// Names a list already holds are not given again, as when the names are made anew.
TEST(CharacterTables, NamesAlreadyGivenAreSkipped) {
    const TCharacterTables prepared(CarriedValue(kCharacterTablesComponent), CharacterTableSources());
    TGlyphNames list;
    list.AddName(0x10FFFD, "Aacute");
    prepared.AddProductionNames(list);
    const vellumite::testing::TCharacterData& parsed = vellumite::testing::TCharacterData::Get();
    EXPECT_EQ(list.Count(), parsed.production.Count());
    EXPECT_EQ(list.GetUnicodeValue("Aacute"), 0x10FFFD);
    EXPECT_TRUE(list.GetGlyphName(0xC1).isEmpty());
    EXPECT_EQ(list.GetGlyphName(0xC0), "Agrave");
}
