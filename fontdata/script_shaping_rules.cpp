/*
 * Decides, from code points and joining types alone, which marks may share a base and which
 * positional form a letter takes. The mark checkers are driven by tables: each table ties a
 * counter of its checker to the code points it counts, and the shared templates reset, count and
 * test through those tables. A caller gets a checker for its script, calls Reset for each new
 * base, AddMark for each mark and then IsValid. The joining and Latin word rules are pure
 * functions that keep no state.
 */
#include "fontdata/script_shaping_rules.h"

#include <algorithm>
#include <array>

namespace vellumite {

namespace {

// One mark class of a checker: its counter and its code points (0 fills the rest).
template <typename T> struct TMarkClass {
    // A pointer to member, so one set of templates can serve checkers whose counters differ in
    // name and number.
    int32_t T::*Counter;
    // Nine is the length of the longest list, Arabic DIAC4; a longer list needs a larger array.
    std::array<char16_t, 9> CodePoints;
};

template <typename T, size_t N> void ResetCounters(T& aChecker, const TMarkClass<T> (&aClasses)[N])
{
    for (const TMarkClass<T>& c : aClasses) aChecker.*c.Counter = 0;
}

// The first class that holds the code point is counted and the search ends. The test for a
// positive value keeps code point 0 from matching the zeros that fill the short lists.
template <typename T, size_t N> void CountMark(T& aChecker, const TMarkClass<T> (&aClasses)[N], int32_t aCodePoint)
{
    for (const TMarkClass<T>& c : aClasses)
        if (aCodePoint > 0 && std::find(c.CodePoints.begin(), c.CodePoints.end(), aCodePoint) != c.CodePoints.end()) {
            ++(aChecker.*c.Counter);
            return;
        }
}

// Two marks of one class make the base invalid even when they differ: Arabic 0x0654 and 0x0655
// both raise CounterDIAC8 to 2.
template <typename T, size_t N> bool AtMostOneEach(const T& aChecker, const TMarkClass<T> (&aClasses)[N])
{
    return std::all_of(std::begin(aClasses), std::end(aClasses),
                       [&](const TMarkClass<T>& c) { return aChecker.*c.Counter <= 1; });
}

using A = TInvalidCombiningMarksArabic;
// A counter missing from the table would be neither reset nor tested, so each counter of the
// checker needs its row here. The same holds for the tables below.
const TMarkClass<A> kArabic[] = {
    {&A::CounterDIAC1, {0x064B, 0x064C, 0x064E, 0x064F, 0x0652, 0x0657, 0x0658, 0x06E1}},
    {&A::CounterDIAC2, {0x064D, 0x0650, 0x0656}},
    {&A::CounterDIAC3, {0x0651}},
    {&A::CounterDIAC4, {0x0659, 0x06DF, 0x06E0, 0x06E2, 0x06E4, 0x06E7, 0x06E8, 0x06EB, 0x06EC}},
    {&A::CounterDIAC5, {0x06E3, 0x06EA, 0x06ED}},
    {&A::CounterDIAC6, {0x0670}},
    {&A::CounterDIAC7, {0x0653}},
    {&A::CounterDIAC8, {0x0654, 0x0655}},
};

using H = TInvalidCombiningMarksHebrew;
const TMarkClass<H> kHebrew[] = {
    {&H::CounterDIAC, {0x05BB}},
    {&H::CounterCANT1, {0x0599, 0x05A1, 0x05A9, 0x05AE}},
    {&H::CounterCANT2, {0x0597, 0x05A8, 0x05AC}},
    {&H::CounterCANT3, {0x05A7, 0x05AB}},
    {&H::CounterCANT4, {0x0598, 0x059C, 0x059E, 0x059F}},
    {&H::CounterCANT5, {0x059D, 0x05A0}},
    {&H::CounterCANT6, {0x059B, 0x05A5}},
    {&H::CounterCANT7, {0x0591, 0x05A3, 0x05A6}},
    {&H::CounterCANT8, {0x0596, 0x05A4, 0x05AA}},
    {&H::CounterCANT9, {0x059A, 0x05AD}},
    {&H::CounterCANT10, {0x05AF}},
    {&H::CounterDAGESH, {0x05BC}},
    {&H::CounterDOTABV, {0x05C4}},
    {&H::CounterHOLAM, {0x05B9}},
    {&H::CounterMETEG, {0x05BD}},
    {&H::CounterPATAH, {0x05B7}},
    {&H::CounterQAMATS, {0x05B8}},
    {&H::CounterRAFE, {0x05BF}},
    {&H::CounterSHINSIN, {0x05C1, 0x05C2}},
};

using Th = TInvalidCombiningMarksThai;
const TMarkClass<Th> kThai[] = {
    {&Th::CounterABOVE1, {0x0E31, 0x0E34, 0x0E35, 0x0E36, 0x0E37}},
    {&Th::CounterABOVE2, {0x0E47, 0x0E4D}},
    {&Th::CounterABOVE3, {0x0E48, 0x0E49, 0x0E4A, 0x0E4B}},
    {&Th::CounterABOVE4, {0x0E4C, 0x0E4E}},
    {&Th::CounterBELOW1, {0x0E38, 0x0E39}},
    {&Th::CounterBELOW2, {0x0E3A}},
    {&Th::CounterAM, {0x0E33}},
};

using L = TInvalidCombiningMarksLao;
const TMarkClass<L> kLao[] = {
    {&L::CounterABOVE1, {0x0EB1, 0x0EB4, 0x0EB5, 0x0EB6, 0x0EB7, 0x0EBB, 0x0ECD}},
    {&L::CounterABOVE2, {0x0EC8, 0x0EC9, 0x0ECA, 0x0ECB, 0x0ECC}},
    {&L::CounterBELOW1, {0x0EBC}},
    {&L::CounterBELOW2, {0x0EB8, 0x0EB9}},
};

// Whether a letter of this type connects to the one after it; JoinsBackward asks the same towards
// the one before. A connection needs both sides to agree.
bool JoinsForward(TOpenTypeJoiningTypes t) { return t == OTJTLeftJoining || t == OTJTDualJoining || t == OTJTJoinCausing; }
bool JoinsBackward(TOpenTypeJoiningTypes t) { return t == OTJTRightJoining || t == OTJTDualJoining || t == OTJTJoinCausing; }

} // namespace

void TInvalidCombiningMarksArabic::Reset() { ResetCounters(*this, kArabic); }
void TInvalidCombiningMarksArabic::AddMark(int32_t aCodePoint) { CountMark(*this, kArabic, aCodePoint); }
bool TInvalidCombiningMarksArabic::IsValid() const
{
    // The extra test covers two classes that exclude each other: 0x064E with 0x0650 leaves both
    // counters at 1 and is still rejected, while 0x064E with 0x0651 passes.
    return AtMostOneEach(*this, kArabic) && !(CounterDIAC1 > 0 && CounterDIAC2 > 0);
}

void TInvalidCombiningMarksHebrew::Reset() { ResetCounters(*this, kHebrew); }
void TInvalidCombiningMarksHebrew::AddMark(int32_t aCodePoint) { CountMark(*this, kHebrew, aCodePoint); }
bool TInvalidCombiningMarksHebrew::IsValid() const { return AtMostOneEach(*this, kHebrew); }

void TInvalidCombiningMarksThai::Reset() { ResetCounters(*this, kThai); }
void TInvalidCombiningMarksThai::AddMark(int32_t aCodePoint) { CountMark(*this, kThai, aCodePoint); }
bool TInvalidCombiningMarksThai::IsValid() const { return AtMostOneEach(*this, kThai); }

void TInvalidCombiningMarksLao::Reset() { ResetCounters(*this, kLao); }
void TInvalidCombiningMarksLao::AddMark(int32_t aCodePoint) { CountMark(*this, kLao, aCodePoint); }
bool TInvalidCombiningMarksLao::IsValid() const { return AtMostOneEach(*this, kLao); }

std::unique_ptr<TAbstractInvalidCombiningMarks> InvalidCombiningMarksOfScript(const TTag& aScript)
{
    const TTag s = TTag::Padded(aScript);
    if (s == TTag("lao ")) return std::make_unique<TInvalidCombiningMarksLao>();
    if (s == TTag("arab")) return std::make_unique<TInvalidCombiningMarksArabic>();
    if (s == TTag("thai")) return std::make_unique<TInvalidCombiningMarksThai>();
    if (s == TTag("hebr")) return std::make_unique<TInvalidCombiningMarksHebrew>();
    // Callers must test for this result: it means that no mark rule applies, not that the marks
    // are invalid.
    return nullptr;
}

// The neighbours matter just by whether they connect towards this letter. A dual-joining letter
// between two dual-joining ones is jfMedi; with a non-joining letter before it, it becomes jfInit.
TJoiningForm JoiningFormOf(TOpenTypeJoiningTypes aType, TOpenTypeJoiningTypes aPrevious, TOpenTypeJoiningTypes aNext)
{
    const bool previous = JoinsForward(aPrevious);
    const bool next = JoinsBackward(aNext);
    switch (aType) {
    // A right-joining letter can connect to the previous letter alone, so aNext plays no part; the
    // left-joining case mirrors this with aPrevious.
    case OTJTRightJoining: return previous ? jfFina : jfIsol;
    case OTJTLeftJoining: return next ? jfInit : jfIsol;
    case OTJTDualJoining:
    case OTJTJoinCausing:
        if (previous && next) return jfMedi;
        if (previous) return jfFina;
        return next ? jfInit : jfIsol;
    case OTJTNonJoining: return jfIsol;
    default: return jfNone;
    }
}

TJoiningForm FormOfPositionalFeature(const TTag& aFeature)
{
    const TTag f = TTag::Padded(aFeature);
    if (f == TTag("isol")) return jfIsol;
    if (f == TTag("init")) return jfInit;
    if (f == TTag("medi")) return jfMedi;
    if (f == TTag("fina")) return jfFina;
    return jfNone;
}

bool LatinWordFormAllows(const TTag& aFeature, TGeneralCategory aCategory, bool aStartsWord, bool aEndsWord)
{
    // Relies on the order of the enum: the categories up to gcOtherLetter count as letters, so
    // reordering them changes this test.
    const bool letter = aCategory <= gcOtherLetter;
    if (!letter) return false;
    // The four cases divide up the combinations of the two flags, so a letter is allowed exactly
    // one form. In a one-letter word both flags are true, which rules out jfInit and jfFina and
    // leaves jfIsol.
    switch (FormOfPositionalFeature(aFeature)) {
    case jfInit: return aStartsWord && !aEndsWord;
    case jfMedi: return !aStartsWord && !aEndsWord;
    case jfFina: return aEndsWord && !aStartsWord;
    case jfIsol: return aStartsWord && aEndsWord;
    default: return false;
    }
}

} // namespace vellumite
