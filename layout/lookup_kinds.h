#pragma once
// The lookup kind: one number for the lookup types of both layout tables, which decides
// a lookup's class, name and icon, its table, whether it is a context lookup, and the
// LookupType written for it.
//
//   kind  name                         table  type      kind  name                     table  type
//   0     Unknown                      -      0         11    SingleSubstitution       GSUB   1
//   1     SingleAdjustment             GPOS   1         12    MultipleSubstitution     GSUB   2
//   2     PairAdjustment               GPOS   2         13    Alternate                GSUB   3
//   3     MarkToBase                   GPOS   4         14    Ligature                 GSUB   4
//   4     MarkToMark                   GPOS   6         15    ChainingContext          GSUB   6
//   5     ChainedContextPositioning    GPOS   8         16    Context                  GSUB   5
//   6     MarkToLigature               GPOS   5         17    ReverseChainingContext   GSUB   8
//   7     CursiveAttachment            GPOS   3         255   Extension                -      0
//   8     ContextPositioning           GPOS   7
//
// Other numbers are no kinds. The extension types (GPOS 9, GSUB 7) come from no kind:
// the writer places extension subtables itself.

#include <QString>
#include <cstdint>

namespace vellumite {

using TLookupKind = uint8_t;

// The kind's name; empty for a number that is no kind.
QString LookupKindToString(TLookupKind aKind);
bool IsGPOSLookupKind(TLookupKind aKind);
bool IsGSUBLookupKind(TLookupKind aKind);
bool IsUnknownLookupKind(TLookupKind aKind);
bool IsContextLookupKind(TLookupKind aKind);
// The LookupType of the kind's table; 0 for a kind of the other table or no kind.
uint8_t LookupKindToGPOSType(TLookupKind aKind);
uint8_t LookupKindToGSUBType(TLookupKind aKind);
// Table 0 and the GPOS type for a positioning kind, table 1 and the GSUB type for any
// other number.
void LookupKindToTableType(TLookupKind aKind, uint8_t& aTable, uint8_t& aType);
uint8_t LookupKindToOpenTypeType(TLookupKind aKind);
// An index into the image list shared by the layout explorer and the shaping trace.
int32_t OTLFImageIndex(int32_t aIconNumber);
int32_t LookupKindToImageIndex(TLookupKind aKind);

} // namespace vellumite
