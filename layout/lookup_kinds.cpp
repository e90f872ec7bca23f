/*
 * Translates a one-byte lookup kind into its name, GPOS or GSUB lookup type and image index. The
 * per-kind values sit in one constant table that RowOf searches, and each caller supplies its own
 * fallback for a number without a row. Table membership and the context test are separate number
 * comparisons, so a new kind needs changes there as well as a row.
 */
#include "layout/lookup_kinds.h"

namespace vellumite {

namespace {

struct TLookupKindRow {
    TLookupKind Kind;
    const char* Name;
    uint8_t GPOSType;
    uint8_t GSUBType;
    // Relative to the image list: OTLFImageIndex adds 180, so 4 becomes 184.
    int32_t Icon;
};

// Lookup lists write these kind numbers to project streams, so renumbering a row would change what
// saved projects mean.
constexpr TLookupKindRow kKinds[] = {
    {0, "Unknown", 0, 0, 3},
    {1, "SingleAdjustment", 1, 0, 4},
    {2, "PairAdjustment", 2, 0, 5},
    {3, "MarkToBase", 4, 0, 6},
    {4, "MarkToMark", 6, 0, 7},
    {5, "ChainedContextPositioning", 8, 0, 10},
    {6, "MarkToLigature", 5, 0, 8},
    {7, "CursiveAttachment", 3, 0, 9},
    {8, "ContextPositioning", 7, 0, 3},
    {11, "SingleSubstitution", 0, 1, 11},
    {12, "MultipleSubstitution", 0, 2, 12},
    {13, "Alternate", 0, 3, 13},
    {14, "Ligature", 0, 4, 14},
    {15, "ChainingContext", 0, 6, 15},
    {16, "Context", 0, 5, 3},
    {17, "ReverseChainingContext", 0, 8, 3},
    {255, "Extension", 0, 0, 3},
};

// Gives nullptr for a gap such as 9 or 10, so callers must test the result.
const TLookupKindRow* RowOf(TLookupKind aKind)
{
    for (const TLookupKindRow& row : kKinds)
        if (row.Kind == aKind) return &row;
    return nullptr;
}

} // namespace

QString LookupKindToString(TLookupKind aKind)
{
    const TLookupKindRow* row = RowOf(aKind);
    return row ? QString::fromLatin1(row->Name) : QString();
}

bool IsGPOSLookupKind(TLookupKind aKind) { return aKind >= 1 && aKind <= 8; }

bool IsGSUBLookupKind(TLookupKind aKind) { return aKind >= 11 && aKind <= 17; }

bool IsUnknownLookupKind(TLookupKind aKind) { return aKind == 0; }

bool IsContextLookupKind(TLookupKind aKind)
{
    return aKind == 5 || aKind == 8 || aKind == 15 || aKind == 16 || aKind == 17;
}

uint8_t LookupKindToGPOSType(TLookupKind aKind)
{
    const TLookupKindRow* row = RowOf(aKind);
    return row ? row->GPOSType : 0;
}

uint8_t LookupKindToGSUBType(TLookupKind aKind)
{
    const TLookupKindRow* row = RowOf(aKind);
    return row ? row->GSUBType : 0;
}

// Kind 5 gives table 0, type 8; kind 255 falls to the else branch and gives table 1, type 0.
void LookupKindToTableType(TLookupKind aKind, uint8_t& aTable, uint8_t& aType)
{
    if (IsGPOSLookupKind(aKind)) {
        aTable = 0;
        aType = LookupKindToGPOSType(aKind);
    } else {
        aTable = 1;
        aType = LookupKindToGSUBType(aKind);
    }
}

uint8_t LookupKindToOpenTypeType(TLookupKind aKind)
{
    return IsGPOSLookupKind(aKind) ? LookupKindToGPOSType(aKind) : LookupKindToGSUBType(aKind);
}

int32_t OTLFImageIndex(int32_t aIconNumber) { return aIconNumber + 180; }

int32_t LookupKindToImageIndex(TLookupKind aKind)
{
    const TLookupKindRow* row = RowOf(aKind);
    return OTLFImageIndex(row ? row->Icon : 3);
}

} // namespace vellumite
