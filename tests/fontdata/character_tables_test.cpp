// The character table and production glyph names that the build prepares: start-up
// takes them instead of parsing the carried text, with the same answers.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/sandbox.h"
#include "fontdata/character_tables.h"
#include "fontdata/global_data_module.h"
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

std::vector<std::unique_ptr<TUnicodeMapping>> Copies(const TUnicodeNames& aNames) {
    std::vector<std::unique_ptr<TUnicodeMapping>> items;
    for (int i = 0; i < aNames.Count(); ++i) items.push_back(std::make_unique<TUnicodeMapping>(*aNames.Items(i)));
    return items;
}

TGlyphNameList Copies(const TGlyphNames& aList) {
    TGlyphNameList items;
    for (int i = 0; i < aList.Count(); ++i) items.push_back(std::make_unique<TGlyphName>(*aList.Items(i)));
    return items;
}

} // namespace

TEST(CharacterTables, TheProgramCarriesTheTableOfItsCarriedFiles) {
    const TCharacterTables prepared(CarriedValue(kCharacterTablesComponent), CharacterTableSources());
    EXPECT_TRUE(prepared.Valid());
}

// Loading takes the prepared table and answers as parsing the same files does.
TEST(CharacterTables, LoadingAnswersAsParsing) {
    TFolderSandbox sandbox;
    TUnicodeNames parsedNames;
    TGlyphNames parsedProduction;
    {
        TdmGlobalNon parsing;
        parsing.InitFontData(false);
        parsedNames.Assign(Copies(*GlobalUnicodeNames));
        parsedProduction.AddNames(Copies(*GlobalNewGlyphNames));
    }
    TdmGlobalNon module;
    module.InitFontData();
    ExpectSameNames(*GlobalUnicodeNames, parsedNames);
    ExpectSameGlyphNames(*GlobalNewGlyphNames, parsedProduction);
    // The files the program carries are Debian's, which the tests read too.
    ExpectSameNames(*GlobalUnicodeNames, vellumite::testing::TCharacterData::Get().names);
    ExpectSameGlyphNames(*GlobalNewGlyphNames, vellumite::testing::TCharacterData::Get().production);
    EXPECT_TRUE(GlobalNewGlyphNames->SortedByCodepoint());
    EXPECT_EQ(GlobalNewGlyphNames->GetUnicodeValue("Aacute"), 0xC1);
}

// A table made from other bytes than the program carries, or cut short, is not taken.
TEST(CharacterTables, OtherSourcesOrDamageRefuseTheTable) {
    const QByteArray table = CarriedValue(kCharacterTablesComponent);
    QList<QByteArray> sources = CharacterTableSources();
    ASSERT_TRUE(TCharacterTables(table, sources).Valid());

    QList<QByteArray> changed = sources;
    changed[0].detach();
    changed[0][100] = changed[0][100] == 'A' ? 'B' : 'A';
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
