#pragma once
// Kerning converters: glyph-level positioning entries turned into fewer class entries of
// the same effect. The single-adjustment converter gathers four or more single
// adjustments of one value into an entry of a "SingleClass" class. The pair converter
// forms candidate left classes of glyphs with equal right side bearings and candidate
// right classes of glyphs with equal left side bearings; inside every grid of one left
// and one right candidate it repeatedly finds a block of glyph pairs that all carry the
// most frequent value pair (4 or more of them), shrinks it to a fully populated block by
// hiding the rows and columns with the fewest matching pairs, and replaces the block by
// one pair of "PairClass" classes (a one-glyph side keeps its single class).
//
// Converting a whole feature set (Convert) also makes the result writable as class
// kerning: the class pairs of a converted subtable move into class subtables right after
// it, whose classes are cut into pieces that never overlap, so that the glyph pairs left
// behind come first as exceptions and every glyph pair keeps its value. Pairs group only
// when their values agree in every master, and the class pairs carry every master's
// values.

#include <cstdint>
#include <vector>

namespace vellumite {

class TAbstractFeatureSetLookup;
class TGPOSPairLookupSub;
class TGPOSSingleLookupSub;
class TOpenTypeFeatureSet;

class TAbstractKernConverter {
public:
    explicit TAbstractKernConverter(TOpenTypeFeatureSet* aFeatureSet);
    virtual ~TAbstractKernConverter();

    TOpenTypeFeatureSet* FeatureSet() const { return fFeatureSet; }
    // ConvertLookups, then FinishConversion.
    void Convert();
    // Every single (kind 1) and pair (kind 2) lookup in order, each sorted afterwards.
    virtual void ConvertLookups();
    virtual void FinishConversion() {}
    virtual void ConvertPairLookupSub(TGPOSPairLookupSub& aLookupSub) { (void)aLookupSub; }
    virtual void ConvertSingleLookupSub(TGPOSSingleLookupSub& aLookupSub) { (void)aLookupSub; }
    virtual void ConvertPairLookup(TAbstractFeatureSetLookup& aLookup);
    virtual void ConvertSingleLookup(TAbstractFeatureSetLookup& aLookup);

protected:
    TOpenTypeFeatureSet* fFeatureSet;  // not owned
};

class TAdvancedSingleToClassKernConverter : public TAbstractKernConverter {
public:
    using TAbstractKernConverter::TAbstractKernConverter;
    void ConvertSingleLookupSub(TGPOSSingleLookupSub& aLookupSub) override;
};

class TAdvancedPairToClassKernConverter : public TAbstractKernConverter {
public:
    using TAbstractKernConverter::TAbstractKernConverter;
    // The subtable holds glyph pairs sorted without duplicates (its AutoClass prepares
    // it so); blocks of 4 or more equal value pairs become class pairs appended to it.
    void ConvertPairLookupSub(TGPOSPairLookupSub& aLookupSub) override;
    // Every subtable broken into glyph pairs, converted, and its class pairs moved into
    // class subtables of non-overlapping classes behind it (SeparateClassPairs).
    void ConvertPairLookup(TAbstractFeatureSetLookup& aLookup) override;
    // How many class pairs the last ConvertPairLookupSub made.
    int32_t BlocksMade() const { return fBlocksMade; }

private:
    int32_t fBlocksMade = 0;
};

// The class pairs of aLookupSub, their classes cut so that no two first classes and no
// two second classes overlap, are written as class subtables right after it, their
// first classes grouped so that each subtable's matrix spans only the second classes its
// rows use; the glyph pairs stay in aLookupSub. Without glyph pairs the first group stays
// in aLookupSub. Answers the subtables that hold class pairs (none when there is none).
std::vector<TGPOSPairLookupSub*> SeparateClassPairs(TGPOSPairLookupSub& aLookupSub);

} // namespace vellumite
