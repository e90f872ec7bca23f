#pragma once
// Kerning moved between the old 'kern' table and the layout model. KernToGPOS turns the
// pairs of a 'kern' table into a pair adjustment lookup "KerningFromKernTable" (not
// attached to any feature: the importer decides); GPOSToKern flattens the simple pair
// kerning of every pair lookup that a feature reaches into a 'kern' table.

namespace vellumite {

class TOpenTypeFeatureSet;
class TTableKern;

class TKerningConverter {
public:
    // One new lookup with one subtable holding every pair of the table, in table order:
    // glyph pairs, the value in the first side's XAdvance of the default master.
    void KernToGPOS(TOpenTypeFeatureSet& aFeatureSet, const TTableKern& aKernTable);
    // Replaces the table's pairs by those of the pair subtables whose first side uses only
    // XAdvance and whose second side nothing: each pair's default-master value (0 skips
    // it) for every glyph of the first class against every glyph of the second, both
    // encoded; one pair per glyph pair stays.
    void GPOSToKern(TOpenTypeFeatureSet& aFeatureSet, TTableKern& aKernTable);
};

} // namespace vellumite
