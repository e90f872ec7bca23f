#pragma once
// The CharStrings INDEX of a CFF font and the Type 2 charstring decoder, which turns
// one glyph's charstring into cubic contours of an outline. Path, hint, subroutine and
// flex operators are decoded; the arithmetic and conditional operators are refused.
// Subroutine calls nest at most ten deep and the operand stack holds 48 values, so a
// damaged charstring ends with a FontException for that glyph alone.
//
// Writing: SaveToStream encodes every glyph of the entry's glyph source (the encoder
// is in tables/cff_charstring_encoder.h) and writes the INDEX.

#include <cstdint>
#include <memory>

#include "fontdata/font_data_types.h"
#include "tables/cff_numbers_index.h"

namespace vellumite {

class TContour;
class TOutlineElements;

class TCFFCharStrings : public TCFFStreamIndex {
public:
    static constexpr int32_t MaxSubrDepth = kCFFMaxSubrDepth;
    // The most operators one glyph may run, subroutine calls included, and the most
    // points it may add: subroutines that call each other many times over could
    // otherwise multiply the work of a small charstring beyond any bound.
    static constexpr int64_t MaxOperators = 200000;
    static constexpr int64_t MaxPoints = 200000;
    static constexpr int32_t TransientArraySize = 32;

    TCFFCharStrings(TCFFFont* aParent, TCFFFontEntry* aEntry);
    ~TCFFCharStrings() override;

    // Resets the decoder state; the charstrings stay.
    void Clear() override;
    // Reads the INDEX in place of the charstrings held.
    void LoadFromStream(TStream& aStream) override;
    // Writes the INDEX at aStream's position: when the entry has a glyph source, each glyph
    // encoded as it comes, behind room for the longest head the INDEX could have, and
    // moved down to its head at the end (aStream must be readable; one that ended before
    // the INDEX ends with it).
    void SaveToStream(TStream& aStream) override;

    // The outline that receives decoded contours; not owned. Each contour is built
    // apart and added to it whole (its points held without spare room) once it ends.
    TOutlineElements* Layer() const { return fLayer; }
    void SetLayer(TOutlineElements* aLayer) { fLayer = aLayer; }
    TContour* CurrentContour() const { return fCurrentContour; }
    TCoordinatePoint CurrentCoordinate;

    // Decodes the charstring of aSize bytes at aData into Layer, with aSubroutines as
    // the local subroutines (nullptr: none) and the font's global ones.
    void LoadGlyph(const uint8_t* aData, int64_t aSize, TCFFSubroutines* aSubroutines);

    // The accented-character form of endchar (adx ady bchar achar).
    bool IsComposite() const { return fIsComposite; }
    int32_t CompositeCharacterCodeA() const { return fCompositeCharacterCodeA; }
    int32_t CompositeCharacterCodeB() const { return fCompositeCharacterCodeB; }
    int32_t CompositeCharacterCodeAOffsetX() const { return fCompositeCharacterCodeAOffsetX; }
    int32_t CompositeCharacterCodeAOffsetY() const { return fCompositeCharacterCodeAOffsetY; }

private:
    TType2Operator ReadOperator(TByteCursor& aBytes, TCFFOperandStack& aStack);
    void Decode(TByteCursor& aBytes, TCFFSubroutines* aSubroutines, TCFFOperandStack& aStack);
    // Decodes subroutine n (the popped operand plus aCalled's bias) of aCalled; the
    // local subroutines stay aLocal inside it.
    void CallSubroutine(TCFFSubroutines* aCalled, TCFFSubroutines* aLocal, TCFFOperandStack& aStack);
    void EnsureContour();
    // Adds the contour being built to the layer as it stands.
    void AddBuiltContour();
    void AddOnCurvePoint();
    void AppendBezierCurve(const TCoordinatePoint& A, const TCoordinatePoint& B, const TCoordinatePoint& C);
    void CloseContour();
    int32_t TransientIndex(double aValue) const;

    void CountPoints(int64_t aCount);

    double fTransientArray[TransientArraySize] = {};
    int64_t fOperatorsLeft = MaxOperators;
    int64_t fPointsLeft = MaxPoints;
    double fDefaultWidthX = 0;
    double fNominalWidthX = 0;
    TOutlineElements* fLayer = nullptr;
    TContour* fCurrentContour = nullptr;  // fBuilding while a contour is open
    std::unique_ptr<TContour> fBuilding;  // its points' room is kept from glyph to glyph
    bool fIsComposite = false;
    int32_t fCompositeCharacterCodeA = 0;
    int32_t fCompositeCharacterCodeB = 0;
    int32_t fCompositeCharacterCodeAOffsetX = 0;
    int32_t fCompositeCharacterCodeAOffsetY = 0;
};

} // namespace vellumite
