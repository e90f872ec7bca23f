/*
 * Checks two constant tables and their lookups: font table tags to ids, and design axis tags to
 * names. Lookups match all four characters exactly, including case and trailing blanks; an unknown
 * table tag gives 0. A few fixed rows guard the order of the tables, and loops check the rules
 * that hold for every row.
 */
#include <gtest/gtest.h>

#include <set>

#include "fontdata/font_data_types.h"

using namespace vellumite;

TEST(KnownTables, TableIdsFromTags) {
    EXPECT_EQ(TableIdFromTag("head"), 6);
    EXPECT_EQ(TableIdFromTag("cvt "), 2);
    EXPECT_EQ(TableIdFromTag("clas"), 101);
    EXPECT_EQ(TableIdFromTag("OS/2"), 19);
    EXPECT_EQ(TableIdFromTag("cvt"), 0);  // exact: the space belongs to the tag
    EXPECT_EQ(TableIdFromTag("abcd"), 0);
    EXPECT_EQ(TableIdFromTag("HEAD"), 0);
    EXPECT_EQ(TableIdFromTag(TTag(QByteArray("TSI\xA9"))), 87);
    EXPECT_EQ(QString::fromLatin1(KnownTableList[0].Description), "Character to glyph mapping");
    EXPECT_EQ(QString::fromLatin1(KnownTableList[69].Tag), "Silf");
    EXPECT_EQ(QString::fromLatin1(KnownTableList[69].Description), "Graphite \"Silf\" table");

    // Ids are unique, 1..101 with 16 unused; tags are four bytes and unique.
    std::set<int> ids;
    std::set<QByteArray> tags;
    for (const TKnownTable& t : KnownTableList) {
        EXPECT_TRUE(ids.insert(t.Id).second) << t.Tag;
        EXPECT_TRUE(tags.insert(QByteArray(t.Tag)).second) << t.Tag;
        EXPECT_EQ(qstrlen(t.Tag), 4u) << t.Tag;
        EXPECT_LE(qstrlen(t.Description), 45u) << t.Tag;
        EXPECT_EQ(TableIdFromTag(TTag(QByteArray(t.Tag))), t.Id);
    }
    // With 100 distinct ids, 1 the lowest, 101 the highest and 16 absent, no other id in the range
    // can be missing.
    EXPECT_EQ(ids.size(), 100u);
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), 101);
    EXPECT_EQ(ids.count(16), 0u);
}

TEST(KnownTables, DesignAxisRegistry) {
    QString name = "x";
    EXPECT_TRUE(AxisNameFromTag("wght", name));
    EXPECT_EQ(name, "Weight");
    // A failed lookup empties the name, so the "Weight" found just before does not linger.
    EXPECT_FALSE(AxisNameFromTag("WGHT", name));
    EXPECT_EQ(name, "");
    EXPECT_TRUE(AxisNameFromTag("XTFI", name));
    EXPECT_EQ(name, "X transparent figures");
    EXPECT_FALSE(AxisNameFromTag("wgh", name));

    int official = 0;
    for (const TAxisRecord& a : DesignAxisRegistry) {
        if (a.Official) ++official;
        EXPECT_STREQ(a.Description, "");
    }
    EXPECT_EQ(official, 5);
    EXPECT_STREQ(DesignAxisRegistry[0].Tag, "YTAS");
    EXPECT_STREQ(DesignAxisRegistry[38].Name, "Year");
}
