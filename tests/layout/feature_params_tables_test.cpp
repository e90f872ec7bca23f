#include <gtest/gtest.h>

#include <initializer_list>

#include "fontdata/table_name.h"
#include "layout/feature_params.h"
#include "layout/feature_params_tables.h"
#include "layout/feature_set.h"
#include "layout/features.h"
#include "layout_test_font.h"

using namespace vellumite;
using vellumite::testing::TLayoutTestFont;

namespace {

QByteArray Words(std::initializer_list<uint32_t> aWords)
{
    QByteArray bytes;
    for (uint32_t w : aWords) {
        bytes.append(static_cast<char>(w >> 8));
        bytes.append(static_cast<char>(w));
    }
    return bytes;
}

// A GSUB header and feature list: 'ss01' and 'cv01' with parameters, and 'liga' sharing
// the feature table of 'ss01'.
QByteArray SampleTable()
{
    QByteArray t = Words({1, 0, 0, 10, 0});                 // header, feature list at 10
    t += Words({3});                                        // three feature records
    t += "ss01" + Words({20}) + "cv01" + Words({24}) + "liga" + Words({20});
    t += Words({8, 0});                                     // 30: ss01, parameters at 38
    t += Words({8, 0});                                     // 34: cv01, parameters at 42
    t += Words({0, 256});                                   // 38: version 0, name ID 256
    t += Words({0, 257, 0, 0, 0, 0, 1}) + QByteArray("\0\0a", 3);  // 42: one character
    return t;
}

QString Places(const QByteArray& aTable)
{
    QStringList places;
    for (const TFeatureParamsPlace& p : FindFeatureParams(aTable))
        places << QStringLiteral("%1@%2+%3").arg(p.Tag.ToString()).arg(p.Offset).arg(p.Length);
    return places.join(' ');
}

} // namespace

TEST(FeatureParamsTables, PlacesInWholeAndDamagedTables)
{
    const QByteArray table = SampleTable();
    ASSERT_EQ(table.size(), 59);
    struct TCase {
        const char* What;
        QByteArray Bytes;
        const char* Places;
    } cases[] = {
        {"whole", table, "ss01@38+4 cv01@42+17"},
        {"last character cut", table.left(58), "ss01@38+4"},
        {"feature list cut", table.left(20), ""},
        {"header cut", table.left(9), ""},
        {"no feature list", Words({1, 0, 0, 0, 0}) + table.mid(10), ""},
        {"parameters over a feature table", table.left(30) + Words({4}) + table.mid(32), "cv01@42+17"},
        {"feature offset past the end", table.left(12) + "ss01" + Words({0xFFF0}) + table.mid(18), "cv01@42+17"},
        // A damaged header whose lookup list (no lookups) or script list (no scripts)
        // starts inside a parameter table: renaming would write over it.
        {"lookup list inside parameters", Words({1, 0, 0, 10, 38}) + table.mid(10), "cv01@42+17"},
        {"script list inside parameters", Words({1, 0, 42, 10, 0}) + table.mid(10), "ss01@38+4"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Places(c.Bytes), QString::fromLatin1(c.Places)) << c.What;
}

TEST(FeatureParamsTables, ReadNamedAgainAndWrittenBackInPlace)
{
    TLayoutTestFont font;
    TFeatureParams& params = font.Set().FeatureParams();
    const QByteArray table = SampleTable();
    ReadFeatureParams(table, params);
    EXPECT_EQ(params.OTLFFeatureParamStylisticSets().Ids()[0], 256);
    const TCharacterVariant& cv01 = params.OTLFFeatureParamCharacterVariants().Items(0);
    EXPECT_TRUE(cv01.IsAvailable());
    EXPECT_EQ(cv01.FeatUiLabelNameId(), 257);
    ASSERT_EQ(cv01.Characters().Count(), 1);
    EXPECT_EQ(cv01.Characters()[0], 'a');
    EXPECT_TRUE(params.ProcessNaming(0x409, 256, QStringLiteral("Dots")));
    EXPECT_TRUE(params.ProcessNaming(0x409, 257, QStringLiteral("Tailed a")));

    // The name table being written already uses 256: the character variant's label
    // (named first) gets 257, the stylistic set 258, and the bytes say so.
    TCarriedFeatureParams carried(font.Set(), table);
    ASSERT_EQ(carried.Features().size(), 2u);
    TOpenTypeFeatureList features(&font.Set(), false);
    for (const auto& feature : carried.Features()) features.AddReference(feature.get());
    TTableName name;
    name.AddPlatform(3, 1);
    name.NameList->SetNameString(3, 1, 0x409, 256, QStringLiteral("Taken"));
    params.AddToName(*name.NameList, features);
    QByteArray expected = table;
    expected.replace(40, 2, Words({258}));
    expected.replace(44, 2, Words({257}));
    EXPECT_EQ(carried.WriteBack().toHex(' '), expected.toHex(' '));
    auto text = [&](uint16_t aId) {
        QString result;
        name.NameList->GetNamePlatformList(3, 1)->GetNameStringEx(0x409, aId, result);
        return result;
    };
    EXPECT_EQ(text(258), QStringLiteral("Dots"));
    EXPECT_EQ(text(257), QStringLiteral("Tailed a"));
}
