/*
 * Defines three byte-sized enumerations whose values follow from their order, so inserting or
 * moving a name changes the meaning of stored bytes.
 */
#pragma once
// Character properties of the Unicode Character Database, one byte each; the
// ordinals are fixed.

#include <cstdint>

namespace vellumite {

// Values run from 0 to 29 in groups: letters 0 to 4, marks 5 to 7, numbers 8 to 10, punctuation 11
// to 17, symbols 18 to 21, separators 22 to 24. A range test depends on this grouping.
enum TGeneralCategory : uint8_t {
    gcUppercaseLetter, gcLowercaseLetter, gcTitlecaseLetter, gcModifierLetter, gcOtherLetter,
    gcNonspacingMark, gcSpacingMark, gcEnclosingMark, gcDecimalNumber, gcLetterNumber,
    gcOtherNumber, gcConnectorPunctuation, gcDashPunctuation, gcOpenPunctuation,
    gcClosePunctuation, gcInitialPunctuation, gcFinalPunctuation, gcOtherPunctuation,
    gcMathSymbol, gcCurrencySymbol, gcModifierSymbol, gcOtherSymbol, gcSpaceSeparator,
    gcLineSeparator, gcParagraphSeparator, gcControl, gcFormat, gcSurrogate, gcPrivateUse,
    gcUnassigned
};

// Here 0 is the unknown class, unlike the general category, where a zero byte means an uppercase
// letter.
enum TBidiClass : uint8_t {
    bcUnknown, bcLeftToRight, bcRightToLeft, bcArabicLetter, bcEuropeanNumber,
    bcEuropeanSeparator, bcEuropeanTerminator, bcArabicNumber, bcCommonSeparator,
    bcNonspacingMark, bcBoundaryNeutral, bcParagraphSeparator, bcSegmentSeparator,
    bcWhiteSpace, bcOtherNeutral, bcLeftToRightEmbedding, bcLeftToRightOverride,
    bcRightToLeftEmbedding, bcRightToLeftOverride, bcPopDirectionalFormat,
    bcLeftToRightIsolate, bcRightToLeftIsolate, bcFirstStrongIsolate, bcPopDirectionalIsolate
};

// Values above dtCanonical are compatibility mappings.
enum TDecompositionType : uint8_t {
    dtNone, dtCanonical, dtFont, dtNoBreak, dtInitial, dtMedial, dtFinal, dtIsolated,
    dtCircle, dtSuperscript, dtSubscript, dtVertical, dtWide, dtNarrow, dtSmall, dtSquare,
    dtFraction, dtCompatibility
};

} // namespace vellumite
