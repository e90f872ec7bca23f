#pragma once
// Lists of glyph definitions written as text, where a run of glyph names may be
// given as a range (uni0041-uni005A, u1F600-u1F64F, a-z, zero-nine, 01-12,
// $0041-$005A): parsing into single entries and writing back in compact form.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace vellumite {

enum TLoopType : uint8_t { ltNone, ltChar, ltDigit, ltNumber, ltHex };

struct TLoopInfo {
    TLoopType vLoopType = ltNone;
    int32_t vLength = 0;
    int32_t vFirst = -1;
    int32_t vLast = -1;
    QString vBefore;
    QString vAfter;

    void Init();
    // The entry for one value of the range.
    QString ValueText(int32_t aValue) const;
};

// The most entries a parse produces.
constexpr int kMaxGlyphNameRangeEntries = 10000;

// Clears List and fills it with the entries of Strings, expanding ranges when Ranges
// is set and dropping entries whose glyph is already listed. False when a range
// could not be understood (the entries before it stay).
bool ParseGlyphNameRanges(const QStringList& Strings, QStringList& List, bool Ranges);
// The entries as compact text: runs a range reproduces become first-last.
QString JoinGlyphNameRanges(const QStringList& List);
// Reads one range First-Last; a pair that is no range leaves ltNone.
void ParseGlyphNameRange(TLoopInfo& Info, const QString& First, const QString& Last);

QString DigitName(int32_t aCode);
int32_t DigitFromName(const QString& aName);
void SplitGlyphNameAt(const QString& Name, int N, QString& Before, QString& After, QString& Suffix);
bool IsValidCodeRange(int32_t First, int32_t Last, bool AllowSupplementary);

} // namespace vellumite
