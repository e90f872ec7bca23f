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
// kerning: the class pairs of a converted subtable move into a sibling right after it,
// whose classes are cut into pieces that never overlap, so that the glyph pairs left
// behind come first as exceptions and every glyph pair keeps its value. Only the default
// master's values are grouped: a lookup whose pairs differ between masters is left as it
// is.

#include <cstdint>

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
    // a sibling of non-overlapping classes. A lookup with values in several masters is
    // left unchanged.
    void ConvertPairLookup(TAbstractFeatureSetLookup& aLookup) override;
    // How many class pairs the last ConvertPairLookupSub made.
    int32_t BlocksMade() const { return fBlocksMade; }

private:
    int32_t fBlocksMade = 0;
};

// The class pairs of aLookupSub move into a new subtable inserted right after it, with
// their classes cut so that no two first classes and no two second classes of it
// overlap; the glyph pairs stay. Nothing happens when aLookupSub holds no class pair, or
// only class pairs that overlap nowhere. Answers the new subtable or nullptr.
TGPOSPairLookupSub* SeparateClassPairs(TGPOSPairLookupSub& aLookupSub);

} // namespace vellumite
