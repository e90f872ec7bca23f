/*
 * Loads vendor lists from memory and checks how their lines merge with the built-in rows, then
 * adds vendors by hand to an empty table. IDs are stored as four characters filled with blanks,
 * and lookups expect that exact form.
 */
#include <gtest/gtest.h>

#include "fontdata/font_vendors.h"

using namespace vellumite;

namespace {
void Load(TFontVendors& v, const QByteArray& text) {
    TMemoryStream stream{text};
    v.LoadFromStream(stream);
}
} // namespace

TEST(FontVendors, EmptyFileGivesTheBuiltInRowsSorted) {
    TFontVendors v;
    Load(v, "");
    ASSERT_EQ(v.Count(), 8);
    // Strictly less, so no two IDs may differ by case alone.
    for (int i = 1; i < v.Count(); ++i)
        EXPECT_LT(v.Items(i - 1)->Id.compare(v.Items(i)->Id, Qt::CaseInsensitive), 0);
    EXPECT_EQ(v.GetVendor("QZ  "), "Ostrel-Hub / Made with Tessaline");
    EXPECT_EQ(v.GetVendor("PFED"), "FontForge / Made with  FontForge");
    EXPECT_EQ(v.IndexOf("QZ"), -1);
    EXPECT_GE(v.IndexOf("QZ  "), 0);
    // The order ignores case but the lookup does not; an unknown ID gives an empty name.
    EXPECT_EQ(v.GetVendor("qz  "), "");
}

TEST(FontVendors, LineFormat) {
    TFontVendors v;
    Load(v, "\xEF\xBB\xBF; a comment line\n"
            "ABC  Two Words\n"
            "X    Padded Name\n"
            "ONLYID\n"
            "TAB\tTabbed &amp; Co &amp; More\n"
            "PNMW Somebody Else\n"
            "abcd lower\n");
    EXPECT_EQ(v.GetVendor("ABC "), "Two Words");
    EXPECT_EQ(v.GetVendor("X   "), "Padded Name");
    // Just the first &amp; of a line is decoded.
    EXPECT_EQ(v.GetVendor("TAB "), "Tabbed & Co &amp; More");
    // A built-in row wins over a line with the same ID.
    EXPECT_EQ(v.GetVendor("PNMW"), "Penmarrow / Made with Penmarrow");
    EXPECT_EQ(v.GetVendor("abcd"), "lower");
    EXPECT_EQ(v.IndexOf("ONLY"), -1);
    // ABC, X, TAB and abcd are the four added rows.
    EXPECT_EQ(v.Count(), 8 + 4);
    EXPECT_THROW(v.LoadFromFile("/nonexistent/vendor.dat"), EFOpenError);
}

TEST(FontVendors, AddVendor) {
    TFontVendors v;
    v.AddVendor("  ", "nothing");
    EXPECT_EQ(v.Count(), 0);
    v.AddVendor("LONGER", "cut");
    EXPECT_EQ(v.Items(0)->Id, "LONG");
    v.AddVendor("LONG", "replaced");
    EXPECT_EQ(v.Count(), 1);
    EXPECT_EQ(v.GetVendor("LONG"), "replaced");
}
