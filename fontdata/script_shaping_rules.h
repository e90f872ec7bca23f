#pragma once
// The character rules of the script-level shaping steps that need no glyphs:
// which combining marks may stand together on one base (Arabic, Hebrew, Thai, Lao),
// the joining form of an Arabic-like letter from its neighbours' joining types, and
// where in a Latin word a letter stands.

#include <cstdint>
#include <memory>

#include "fontdata/font_data_types.h"
#include "fontdata/opentype_tag.h"
#include "fontdata/unicode_categories.h"
#include "foundation/exceptions.h"

namespace vellumite {

// Counts the marks of one base by class. AddMark of a code point in no class changes nothing.
class TAbstractInvalidCombiningMarks : public TObjectEx {
public:
    // All counters 0.
    virtual void Reset() = 0;
    // The counter of the class holding the code point + 1.
    virtual void AddMark(int32_t aCodePoint) = 0;
    // Whether the marks added since the last Reset may stand on one base.
    virtual bool IsValid() const = 0;
};

// Valid when every counter is at most 1 and not both DIAC1 and DIAC2 are in use.
class TInvalidCombiningMarksArabic : public TAbstractInvalidCombiningMarks {
public:
    void Reset() override;
    void AddMark(int32_t aCodePoint) override;
    bool IsValid() const override;

    int32_t CounterDIAC1 = 0, CounterDIAC2 = 0, CounterDIAC3 = 0, CounterDIAC4 = 0;
    int32_t CounterDIAC5 = 0, CounterDIAC6 = 0, CounterDIAC7 = 0, CounterDIAC8 = 0;
};

// Valid when every counter is at most 1 (as are Thai and Lao).
class TInvalidCombiningMarksHebrew : public TAbstractInvalidCombiningMarks {
public:
    void Reset() override;
    void AddMark(int32_t aCodePoint) override;
    bool IsValid() const override;

    int32_t CounterDIAC = 0, CounterCANT1 = 0, CounterCANT2 = 0, CounterCANT3 = 0, CounterCANT4 = 0;
    int32_t CounterCANT5 = 0, CounterCANT6 = 0, CounterCANT7 = 0, CounterCANT8 = 0, CounterCANT9 = 0;
    int32_t CounterCANT10 = 0, CounterDAGESH = 0, CounterDOTABV = 0, CounterHOLAM = 0, CounterMETEG = 0;
    int32_t CounterPATAH = 0, CounterQAMATS = 0, CounterRAFE = 0, CounterSHINSIN = 0;
};

class TInvalidCombiningMarksThai : public TAbstractInvalidCombiningMarks {
public:
    void Reset() override;
    void AddMark(int32_t aCodePoint) override;
    bool IsValid() const override;

    int32_t CounterABOVE1 = 0, CounterABOVE2 = 0, CounterABOVE3 = 0, CounterABOVE4 = 0;
    int32_t CounterBELOW1 = 0, CounterBELOW2 = 0, CounterAM = 0;
};

class TInvalidCombiningMarksLao : public TAbstractInvalidCombiningMarks {
public:
    void Reset() override;
    void AddMark(int32_t aCodePoint) override;
    bool IsValid() const override;

    int32_t CounterABOVE1 = 0, CounterABOVE2 = 0, CounterBELOW1 = 0, CounterBELOW2 = 0;
};

// The checker of a script ('arab', 'hebr', 'thai', 'lao '); nullptr for other scripts.
std::unique_ptr<TAbstractInvalidCombiningMarks> InvalidCombiningMarksOfScript(const TTag& aScript);

// Joining forms of a glyph.
enum TJoiningForm : uint8_t { jfNone, jfIsol, jfInit, jfMedi, jfFina };

// The form of a letter of joining type aType between a previous letter of type
// aPrevious and a next one of type aNext (OTJTUndefined where there is none).
TJoiningForm JoiningFormOf(TOpenTypeJoiningTypes aType, TOpenTypeJoiningTypes aPrevious, TOpenTypeJoiningTypes aNext);
// The form a positional feature ('isol', 'init', 'medi', 'fina') acts on; jfNone for
// any other tag.
TJoiningForm FormOfPositionalFeature(const TTag& aFeature);

// Whether a positional feature may act on a glyph of general category aCategory that
// starts (aStartsWord) and ends (aEndsWord) a Latin word: only letters, 'isol' on a
// one-letter word, 'init' on the first, 'fina' on the last, 'medi' on the others.
bool LatinWordFormAllows(const TTag& aFeature, TGeneralCategory aCategory, bool aStartsWord, bool aEndsWord);

} // namespace vellumite
