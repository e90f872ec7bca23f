#pragma once
// Combined values of a multi-selection: each record is fed the value of every
// selected item in turn (Add) and then tells whether all items share one value,
// and whether a value the user enters would change anything (Equals,
// IgnoreUpdate). The state only moves forward: none -> single -> same -> multiple.

#include <QString>
#include <cstdint>
#include <vector>

#include "fontdata/font_data_types.h"
#include "fontdata/name_sets.h"

namespace vellumite {

enum TCombinedProperty : uint8_t { cpNone, cpSingle, cpSame, cpMultiple };

// One combined value of type T; a differing value resets it to T's empty form.
template <typename T>
struct TCombinedValue {
    TCombinedProperty fCombined = cpNone;
    T fValue{};

    void Init() {
        fCombined = cpNone;
        fValue = T{};
    }
    void Add(const T& aValue) {
        switch (fCombined) {
        case cpNone:
            fCombined = cpSingle;
            fValue = aValue;
            break;
        case cpSingle:
        case cpSame:
            fCombined = cpSame;
            if (!(aValue == fValue)) {
                fCombined = cpMultiple;
                fValue = T{};
            }
            break;
        case cpMultiple:
            break;
        }
    }
    bool HasValue() const { return fCombined == cpSingle || fCombined == cpSame; }
    bool Equals(const T& aValue) const { return HasValue() && aValue == fValue; }
    bool Equals(const TCombinedValue& aOther) const {
        return fCombined == aOther.fCombined && fValue == aOther.fValue;
    }
};

struct TCombinedString : TCombinedValue<QString> {
    // Nothing to apply: the field was left empty over differing items, or holds the
    // shared value.
    bool IgnoreUpdate(const QString& aValue) const {
        return (fCombined == cpMultiple && aValue.isEmpty()) || Equals(aValue);
    }
};

using TCombinedInteger = TCombinedValue<int32_t>;
using TCombinedBoolean = TCombinedValue<bool>;
using TCombinedFixed = TCombinedValue<TFixedRec>;

// Doubles are added by exact comparison but compared within 1e-7.
struct TCombinedDouble : TCombinedValue<double> {
    using TCombinedValue<double>::Equals;
    bool Equals(const double& aValue) const { return HasValue() && SameValueE7(fValue, aValue); }
};

// The localized texts of one name, combined over the default text.
struct TCombinedName {
    TCombinedProperty fCombined = cpNone;
    bool fHasDefault = false;
    QString fValue;
    int32_t fNonDefaultCount = 0;

    void Init();
    // The localized texts of one name of the next item.
    void Add(const TSingleNameList& aValue) {
        AddParts(aValue.ContainsDefault(), aValue.DefaultName(), aValue.NonDefaultCount());
    }
    void AddParts(bool aContainsDefault, const QString& aDefaultName, int32_t aNonDefaultCount);
    bool Equals(const QString& aValue) const;
    bool IgnoreUpdate(const QString& aValue) const;
};

// A class and its subclass (the OS/2 family class).
struct TCombinedPair {
    TCombinedProperty fCombined = cpNone;
    TCombinedInteger fMain;
    TCombinedInteger fSub;

    void Init();
    void Add(int32_t aMain, int32_t aSub);
    bool Equals(int32_t aMain, int32_t aSub) const;
    // This record's own state must be cpSame; the members compare in state and value.
    bool Equals(const TCombinedPair& aOther) const;
};

struct TCombinedPanose {
    TCombinedProperty fCombined = cpNone;
    TCombinedInteger fFamilyType, fSerifStyle, fWeight, fProportion, fContrast, fStrokeVariation, fArmStyle,
        fLetterform, fMidline, fXHeight;

    void Init();
    // Never takes cpSingle: the first value gives cpSame.
    void Add(const TPanose& aValue);
    bool Equals(const TPanose& aValue) const;
    bool Equals(const TCombinedPanose& aOther) const;

private:
    TCombinedInteger* Members(int i);
    const TCombinedInteger* Members(int i) const;
};

using TAxesLocation = std::vector<TCombinedDouble>;

struct TCombinedMasterProperties {
    TCombinedBoolean fInterpolated;
    TCombinedString fName;
    TCombinedBoolean fIncludeMetrics;
    TAxesLocation fAxesLocation;
    TCombinedInteger fTypoAscender, fTypoDescender, fTypoLineGap, fWinAscent, fWinDescent, fVertTypoAscender,
        fVertTypoDescender, fVertTypoLineGap, fCapHeight, fxHeight;
    TCombinedDouble fCaretSlope;
    TCombinedInteger fCaretOffset;
    TCombinedDouble fVertCaretSlope;
    TCombinedInteger fVertCaretOffset, fSubscriptXSize, fSubscriptYSize, fSubscriptXOffset, fSubscriptYOffset,
        fSuperscriptXSize, fSuperscriptYSize, fSuperscriptXOffset, fSuperscriptYOffset, fStrikeoutSize,
        fStrikeoutPosition, fUnderlineThickness, fUnderlinePosition;
    TCombinedInteger fGaspRange0, fGaspRange1, fGaspRange2, fGaspRange3, fGaspRange4, fGaspRange5, fGaspRange6,
        fGaspRange7, fGaspRange8, fGaspRange9;
    TCombinedInteger fAscender, fDescender, fLineGap;
    TCombinedDouble fItalicAngle;
    TCombinedString fNote;

    void Init(int32_t aUsedAxes);
    void InitAxesLocation(int32_t aUsedAxes);
    // Grows the location to aIndex + 1 entries when needed, then adds to entry aIndex.
    void AddAxisValue(int32_t aIndex, double aValue);
};

struct TCombinedInstanceProperties {
    TCombinedBoolean fInclude;
    TAxesLocation fAxesLocation;
    TCombinedName fName, fNamePostscript, fNameTypographicFamily, fNameTypographicSubfamily, fNameFontFamily,
        fNameFontSubfamily, fNameUniqueFontID, fNameFullFontName, fNameVersion, fNameWWSFamily,
        fNameWWSSubfamily, fNamePostScriptCIDFindfontName, fNameCompatibleFull;
    TCombinedInteger fWeightClass, fWidthClass;
    TCombinedPanose fPanose;
    TCombinedPair fFamilyClass;

    void Init(int32_t aUsedAxes);
    void InitAxesLocation(int32_t aUsedAxes);
    void AddAxisValue(int32_t aIndex, double aValue);
};

struct TCombinedAxisProperties {
    TCombinedString fTag;
    TCombinedName fName;
    TCombinedInteger fOrdering;
    TCombinedBoolean fAxisUse, fAxisHidden, fAxisDiscrete;
    TCombinedString fAxisMappings;

    void Init();
};

struct TCombinedAxisValueProperties {
    TCombinedInteger fFormat;
    TCombinedName fName;
    TCombinedInteger fAxisIndex;
    TCombinedFixed fValueMin;
    TCombinedDouble fValueDefault;
    TCombinedFixed fValueMax;
    TCombinedDouble fValueLinked;
    TCombinedBoolean fElidable, fOlderSiblingFont;

    void Init();
};

} // namespace vellumite
