/*
 * Supplies the combined records that the generic TCombinedValue cannot cover alone: a name, a
 * class pair, a ten-part Panose value, and the aggregates that bundle such records for masters,
 * instances, axes and axis values. A record is reset with Init, fed one item after another and
 * then queried. The pair and the Panose record keep a state of their own beside those of their
 * members, so the whole can differ while single parts are still shared. Axis locations are
 * vectors, sized in Init and grown on demand.
 */
#include "fontdata/combined_properties.h"

#include <algorithm>

namespace vellumite {

// --- TCombinedName -----------------------------------------------------------

void TCombinedName::Init() {
    fCombined = cpNone;
    fHasDefault = false;
    fValue.clear();
    fNonDefaultCount = 0;
}

void TCombinedName::AddParts(bool aContainsDefault, const QString& aDefaultName, int32_t aNonDefaultCount) {
    switch (fCombined) {
    case cpNone:
        fCombined = cpSingle;
        // Kept apart from the text so that an item without a default name differs from one whose
        // default name is empty.
        fHasDefault = aContainsDefault;
        fValue = aDefaultName;
        break;
    case cpSingle:
    case cpSame:
        fCombined = cpSame;
        // Texts in other languages cannot be shown combined, so any earlier item
        // with such texts makes the name differ.
        if (aContainsDefault != fHasDefault || aDefaultName != fValue || fNonDefaultCount > 0) {
            fCombined = cpMultiple;
            fValue.clear();
        }
        break;
    case cpMultiple:
        break;
    }
    // Raised after the switch, so the test above sees the counts of earlier items only and a first
    // item with texts in other languages still becomes cpSingle.
    fNonDefaultCount = std::max(fNonDefaultCount, aNonDefaultCount);
}

bool TCombinedName::Equals(const QString& aValue) const {
    // The state has to be tested too: fValue is empty in cpNone and cpMultiple and would otherwise
    // match an empty text.
    return (fCombined == cpSingle || fCombined == cpSame) && fValue == aValue;
}

bool TCombinedName::IgnoreUpdate(const QString& aValue) const {
    // Over a shared, non-empty value an empty text is not ignored; it counts as a change.
    return (fCombined == cpMultiple && aValue.isEmpty()) || Equals(aValue);
}

// --- TCombinedPair -----------------------------------------------------------

void TCombinedPair::Init() {
    fCombined = cpNone;
    fMain.Init();
    fSub.Init();
}

void TCombinedPair::Add(int32_t aMain, int32_t aSub) {
    switch (fCombined) {
    case cpNone: fCombined = cpSingle; break;
    case cpSingle:
    case cpSame:
        fCombined = Equals(aMain, aSub) ? cpSame : cpMultiple;
        break;
    case cpMultiple: break;
    }
    // The halves are fed even when the pair already differs, so each can still report a shared
    // value. After (1, 2) and (1, 5) the pair is cpMultiple, fMain is cpSame with 1 and fSub is
    // cpMultiple.
    fMain.Add(aMain);
    fSub.Add(aSub);
}

bool TCombinedPair::Equals(int32_t aMain, int32_t aSub) const {
    return (fCombined == cpSingle || fCombined == cpSame) && fMain.Equals(aMain) && fSub.Equals(aSub);
}

bool TCombinedPair::Equals(const TCombinedPair& aOther) const {
    // The other pair's own state needs no test: its halves can only both match in state cpSame if
    // all its items were equal.
    return fCombined == cpSame && fMain.Equals(aOther.fMain) && fSub.Equals(aOther.fSub);
}

// --- TCombinedPanose ---------------------------------------------------------

TCombinedInteger* TCombinedPanose::Members(int i) {
    // The order must match the one in PanoseByte, since Add and Equals pair the two by index. The
    // index is not checked and must be 0 to 9.
    TCombinedInteger* members[10] = {&fFamilyType, &fSerifStyle,      &fWeight,   &fProportion, &fContrast,
                                     &fStrokeVariation, &fArmStyle, &fLetterform, &fMidline, &fXHeight};
    return members[i];
}

const TCombinedInteger* TCombinedPanose::Members(int i) const {
    // Casting const away lets both overloads share one table; the other overload only takes
    // addresses and changes nothing.
    return const_cast<TCombinedPanose*>(this)->Members(i);
}

namespace {
uint8_t PanoseByte(const TPanose& p, int i) {
    const uint8_t bytes[10] = {p.FamilyType, p.SerifStyle, p.Weight,    p.Proportion, p.Contrast,
                               p.StrokeVariation, p.ArmStyle, p.Letterform, p.Midline, p.XHeight};
    return bytes[i];
}
} // namespace

void TCombinedPanose::Init() {
    fCombined = cpNone;
    for (int i = 0; i < 10; ++i) Members(i)->Init();
}

void TCombinedPanose::Add(const TPanose& aValue) {
    switch (fCombined) {
    // Equals accepts cpSame alone, so starting there lets a single item match. The members still
    // pass through cpSingle on their own.
    case cpNone: fCombined = cpSame; break;
    case cpSingle:
    case cpSame:
        if (!Equals(aValue)) fCombined = cpMultiple;
        break;
    case cpMultiple: break;
    }
    for (int i = 0; i < 10; ++i) Members(i)->Add(PanoseByte(aValue, i));
}

bool TCombinedPanose::Equals(const TPanose& aValue) const {
    if (fCombined != cpSame) return false;
    for (int i = 0; i < 10; ++i)
        if (!Members(i)->Equals(static_cast<int32_t>(PanoseByte(aValue, i)))) return false;
    return true;
}

bool TCombinedPanose::Equals(const TCombinedPanose& aOther) const {
    if (fCombined != aOther.fCombined) return false;
    // Members compare in state as well as value, so a record fed one item differs from one fed the
    // same item twice: cpSingle against cpSame.
    for (int i = 0; i < 10; ++i)
        if (!Members(i)->Equals(*aOther.Members(i))) return false;
    return true;
}

// --- aggregates --------------------------------------------------------------

namespace {
void GrowAndAdd(TAxesLocation& location, int32_t aIndex, double aValue) {
    if (aIndex < 0) return;
    // Entries created in between stay cpNone: adding at index 3 to a location of two gives four
    // entries, with entry 2 still unfed.
    if (location.size() < static_cast<size_t>(aIndex) + 1) location.resize(static_cast<size_t>(aIndex) + 1);
    location[static_cast<size_t>(aIndex)].Add(aValue);
}

template <typename... Records> void InitAll(Records&... records) { (records.Init(), ...); }
} // namespace

void TCombinedMasterProperties::InitAxesLocation(int32_t aUsedAxes) {
    // Assigning replaces existing entries too, so nothing of an earlier selection survives; a
    // negative count gives an empty location.
    fAxesLocation.assign(static_cast<size_t>(std::max(aUsedAxes, 0)), TCombinedDouble());
}

void TCombinedMasterProperties::Init(int32_t aUsedAxes) {
    // A new field has to be added to this list, or it carries its state over from the previous
    // selection. The axis location is a vector without Init and is reset separately.
    InitAll(fInterpolated, fName, fIncludeMetrics, fTypoAscender, fTypoDescender, fTypoLineGap, fWinAscent,
            fWinDescent, fVertTypoAscender, fVertTypoDescender, fVertTypoLineGap, fCapHeight, fxHeight,
            fCaretSlope, fCaretOffset, fVertCaretSlope, fVertCaretOffset, fSubscriptXSize, fSubscriptYSize,
            fSubscriptXOffset, fSubscriptYOffset, fSuperscriptXSize, fSuperscriptYSize, fSuperscriptXOffset,
            fSuperscriptYOffset, fStrikeoutSize, fStrikeoutPosition, fUnderlineThickness, fUnderlinePosition,
            fGaspRange0, fGaspRange1, fGaspRange2, fGaspRange3, fGaspRange4, fGaspRange5, fGaspRange6,
            fGaspRange7, fGaspRange8, fGaspRange9, fAscender, fDescender, fLineGap, fItalicAngle, fNote);
    InitAxesLocation(aUsedAxes);
}

void TCombinedMasterProperties::AddAxisValue(int32_t aIndex, double aValue) {
    GrowAndAdd(fAxesLocation, aIndex, aValue);
}

void TCombinedInstanceProperties::InitAxesLocation(int32_t aUsedAxes) {
    fAxesLocation.assign(static_cast<size_t>(std::max(aUsedAxes, 0)), TCombinedDouble());
}

void TCombinedInstanceProperties::Init(int32_t aUsedAxes) {
    // Mixes simple values, names, the Panose record and the pair; InitAll only needs each of them
    // to have an Init.
    InitAll(fInclude, fName, fNamePostscript, fNameTypographicFamily, fNameTypographicSubfamily, fNameFontFamily,
            fNameFontSubfamily, fNameUniqueFontID, fNameFullFontName, fNameVersion, fNameWWSFamily,
            fNameWWSSubfamily, fNamePostScriptCIDFindfontName, fNameCompatibleFull, fWeightClass, fWidthClass,
            fPanose, fFamilyClass);
    InitAxesLocation(aUsedAxes);
}

void TCombinedInstanceProperties::AddAxisValue(int32_t aIndex, double aValue) {
    GrowAndAdd(fAxesLocation, aIndex, aValue);
}

void TCombinedAxisProperties::Init() {
    InitAll(fTag, fName, fOrdering, fAxisUse, fAxisHidden, fAxisDiscrete, fAxisMappings);
}

void TCombinedAxisValueProperties::Init() {
    InitAll(fFormat, fName, fAxisIndex, fValueMin, fValueDefault, fValueMax, fValueLinked, fElidable,
            fOlderSiblingFont);
}

} // namespace vellumite
