#pragma once
// The FeatureParams tables inside the bytes of a GSUB or GPOS table: where each feature's
// parameters lie, reading the 'size', 'ssXX' and 'cvXX' parameters into the model, and
// giving those tables the name IDs the model handed out when the font is written again.
//
// A GSUB or GPOS table is outside input: a header, feature list, feature or parameter
// table that does not lie inside the bytes is passed over (the rest is still read);
// nothing here raises on damaged bytes.

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/opentype_tag.h"

namespace vellumite {

class TFeatureParams;
class TOpenTypeFeature;
class TOpenTypeFeatureSet;

// A feature record whose feature carries a FeatureParams table of a kind the model knows:
// the feature's tag and the table's place in the GSUB or GPOS bytes. Two records that
// share one parameter table give one place; a table overlapping an earlier one, the
// header, the script list, a Script or LangSys table, the feature list, a feature table,
// the lookup list, a Lookup table or a subtable's head is left out (it is written back in
// place, and must not overwrite bytes another structure owns).
struct TFeatureParamsPlace {
    TTag Tag;
    int64_t Offset = 0;
    int64_t Length = 0;
};

std::vector<TFeatureParamsPlace> FindFeatureParams(const QByteArray& aTable);

// Reads the parameters of the table's 'size', 'ss01'..'ss20' and 'cv01'..'cv99' features
// into aParams: the first 'size' table and the first table of each character variant
// win; a stylistic set takes the name ID of its last table.
void ReadFeatureParams(const QByteArray& aTable, TFeatureParams& aParams);

// The features of a GSUB or GPOS table that the font carries as bytes, as features of
// aFeatureSet (not added to its lists) with their parameter bytes, so that naming them
// for export (TFeatureParams::AddToName) refills them; then WriteBack puts the refilled
// bytes into a copy of the table.
class TCarriedFeatureParams {
public:
    TCarriedFeatureParams(TOpenTypeFeatureSet& aFeatureSet, const QByteArray& aTable);
    ~TCarriedFeatureParams();
    const std::vector<std::unique_ptr<TOpenTypeFeature>>& Features() const { return fFeatures; }
    // The table with every parameter table refilled in place; a refilled table of another
    // length than the one it replaces (which naming never makes) is left as it was.
    QByteArray WriteBack() const;

private:
    QByteArray fTable;
    std::vector<TFeatureParamsPlace> fPlaces;
    std::vector<std::unique_ptr<TOpenTypeFeature>> fFeatures;
};

} // namespace vellumite
