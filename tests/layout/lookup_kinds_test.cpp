// Lookup kinds: every number from 0 to 255 against the table of kinds.
#include <gtest/gtest.h>

#include <map>

#include "layout/lookup_kinds.h"

using namespace vellumite;

// Runs the numbers 0 to 255 through the kind functions and compares the answers with one map of
// expected rows. Numbers without a row get a substitute row, so gaps are checked by the same
// assertions as real kinds. The literal checks after the loop do not use the map, so a wrong row
// there cannot hide a matching error in the functions.
TEST(LookupKinds, EveryNumberAgainstTheTable)
{
    struct TRow {
        const char* Name;
        int Table;  // 0 GPOS, 1 GSUB, -1 none
        int Type;
        // Offset from 180, not the final index: kind 5 has 10 and must give 190. Kinds 0, 8, 16,
        // 17 and 255 share offset 3.
        int Icon;
    };
    const std::map<int, TRow> kinds = {
        {0, {"Unknown", -1, 0, 3}},
        {1, {"SingleAdjustment", 0, 1, 4}},
        {2, {"PairAdjustment", 0, 2, 5}},
        {3, {"MarkToBase", 0, 4, 6}},
        {4, {"MarkToMark", 0, 6, 7}},
        {5, {"ChainedContextPositioning", 0, 8, 10}},
        {6, {"MarkToLigature", 0, 5, 8}},
        {7, {"CursiveAttachment", 0, 3, 9}},
        {8, {"ContextPositioning", 0, 7, 3}},
        {11, {"SingleSubstitution", 1, 1, 11}},
        {12, {"MultipleSubstitution", 1, 2, 12}},
        {13, {"Alternate", 1, 3, 13}},
        {14, {"Ligature", 1, 4, 14}},
        {15, {"ChainingContext", 1, 6, 15}},
        {16, {"Context", 1, 5, 3}},
        {17, {"ReverseChainingContext", 1, 8, 3}},
        {255, {"Extension", -1, 0, 3}},
    };
    for (int n = 0; n < 256; ++n) {
        const TLookupKind kind = static_cast<TLookupKind>(n);
        const auto it = kinds.find(n);
        const bool isKind = it != kinds.end();
        // A gap such as 9 expects an empty name, no table and type 0. Its icon is not compared.
        const TRow row = isKind ? it->second : TRow{"", -1, 0, 3};
        EXPECT_EQ(LookupKindToString(kind), QString::fromLatin1(row.Name)) << n;
        EXPECT_EQ(IsGPOSLookupKind(kind), row.Table == 0) << n;
        EXPECT_EQ(IsGSUBLookupKind(kind), row.Table == 1) << n;
        // Kind 255 and the gaps belong to no table either, yet must not count as unknown.
        EXPECT_EQ(IsUnknownLookupKind(kind), n == 0) << n;
        EXPECT_EQ(IsContextLookupKind(kind), n == 5 || n == 8 || n == 15 || n == 16 || n == 17) << n;
        EXPECT_EQ(LookupKindToGPOSType(kind), row.Table == 0 ? row.Type : 0) << n;
        EXPECT_EQ(LookupKindToGSUBType(kind), row.Table == 1 ? row.Type : 0) << n;
        EXPECT_EQ(LookupKindToOpenTypeType(kind), row.Type) << n;
        // No row has table or type 9, so an output left unwritten fails below.
        uint8_t table = 9, type = 9;
        LookupKindToTableType(kind, table, type);
        // Kinds of neither table also report 1 here; only type 0 tells them from GSUB kinds.
        EXPECT_EQ(table, row.Table == 0 ? 0 : 1) << n;
        EXPECT_EQ(type, row.Type) << n;
        if (isKind) {
            EXPECT_EQ(LookupKindToImageIndex(kind), 180 + row.Icon) << n;
        }
    }
    // The spots a swapped row would show.
    EXPECT_EQ(LookupKindToGPOSType(5), 8);
    EXPECT_EQ(LookupKindToGPOSType(8), 7);
    EXPECT_EQ(LookupKindToGSUBType(15), 6);
    EXPECT_EQ(LookupKindToGSUBType(16), 5);
    EXPECT_EQ(LookupKindToImageIndex(8), 183);
    EXPECT_EQ(LookupKindToImageIndex(17), 183);
    EXPECT_EQ(OTLFImageIndex(0), 180);
}
