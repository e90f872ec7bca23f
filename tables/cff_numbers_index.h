#pragma once
// The building blocks of the Compact Font Format: the operand stack of DICTs and
// charstrings, the operator enumerations, the number encodings, the standard strings,
// the common base of every CFF structure and the INDEX with its three item kinds
// (byte blocks, strings, subroutines).
//
// INDEX reading checks every offset against its neighbours and against the bytes
// that are really there before anything is copied or allocated.

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/byte_cursor.h"
#include "fontdata/font_data_types.h"
#include "fontdata/work_budget.h"
#include "foundation/exceptions.h"
#include "platform/streams.h"

namespace vellumite {

class TCFFFont;
class TCFFFontEntry;

// ---------------------------------------------------------------------------
// Operators.

// The Type 2 charstring operators; the first 48 carry their one-byte or escaped
// code (Type2OperatorCode), the last two none.
enum TType2Operator : uint8_t {
    tt2hstem, tt2vstem, tt2vmoveto, tt2rlineto, tt2hlineto, tt2vlineto, tt2rrcurveto, tt2callsubr,
    tt2return, tt2endchar, tt2hstemhm, tt2hintmask, tt2cntrmask, tt2rmoveto, tt2hmoveto, tt2vstemhm,
    tt2rcurveline, tt2rlinecurve, tt2vvcurveto, tt2hhcurveto, tt2callgsubr, tt2vhcurveto, tt2hvcurveto,
    tt2dotsection, tt2and, tt2or, tt2not, tt2abs, tt2add, tt2sub, tt2div, tt2neg, tt2eq, tt2drop, tt2put,
    tt2get, tt2ifelse, tt2random, tt2mul, tt2sqrt, tt2dup, tt2exch, tt2index, tt2roll, tt2hflex, tt2flex,
    tt2hflex1, tt2flex1, tt2NoOperator, tt2Reserved
};

// The code of an operator: a single byte (Escaped false) or 12 followed by Code.
struct TCFFOperatorCode {
    bool Valid = false;
    bool Escaped = false;
    uint8_t Code = 0;
};
TCFFOperatorCode Type2OperatorCode(TType2Operator aOperator);
// The operator of a one-byte code, or of 12 followed by aSecond when aEscaped;
// tt2Reserved for an unassigned code (escapes of 38 and more included).
TType2Operator Type2OperatorFromCode(bool aEscaped, uint8_t aCode);
// hstem, vstem, vmoveto, endchar, hstemhm, hintmask, cntrmask, rmoveto, hmoveto, vstemhm.
bool IsStackClearingOperator(TType2Operator aOperator);

enum TCFFTopDictOperator : uint8_t {
    tdoVersion, tdoNotice, tdoCopyright, tdoFullName, tdoFamilyName, tdoWeight, tdoIsFixedPitch,
    tdoItalicAngle, tdoUnderlinePosition, tdoUnderlineThickness, tdoPaintType, tdoCharstringType,
    tdoFontMatrix, tdoUniqueID, tdoFontBBox, tdoStrokeWidth, tdoXUID, tdocharset, tdoEncoding,
    tdoCharStrings, tdoPrivate, tdoSyntheticBase, tdoPostScript, tdoBaseFontName, tdoBaseFontBlend,
    tdoROS, tdoCIDFontVersion, tdoCIDFontRevision, tdoCIDFontType, tdoCIDCount, tdoUIDBase, tdoFDArray,
    tdoFDSelect, tdoFontName, tdoETC, tdoNoOperator, tdoUnknown
};

enum TCFFPrivateDictOperator : uint8_t {
    pdoBlueValues, pdoOtherBlues, pdoFamilyBlues, pdoFamilyOtherBlues, pdoBlueScale, pdoBlueShift,
    pdoBlueFuzz, pdoStdHW, pdoStdVW, pdoStemSnapH, pdoStemSnapV, pdoForceBold, pdo12_15, pdoLanguageGroup,
    pdoExpansionFactor, pdoInitialRandomSeed, pdoSubrs, pdodefaultWidthX, pdonominalWidthX, pdoNoOperator,
    pdoUnknown
};

TCFFOperatorCode TopDictOperatorCode(TCFFTopDictOperator aOperator);
TCFFOperatorCode PrivateDictOperatorCode(TCFFPrivateDictOperator aOperator);
// tdoUnknown / pdoUnknown for a code the DICT does not know.
TCFFTopDictOperator TopDictOperatorFromCode(bool aEscaped, uint8_t aCode);
TCFFPrivateDictOperator PrivateDictOperatorFromCode(bool aEscaped, uint8_t aCode);
// "Version (0)", "Copyright (12.0)", "ETC", "NoOperator", "Unknown"; "Out of bounds %d"
// beyond the enumeration.
QString TopDictOperatorName(int32_t aOperator);
QString PrivateDictOperatorName(int32_t aOperator);

// ---------------------------------------------------------------------------
// The operand stack of one DICT or one glyph.

// How deep charstring subroutine calls may nest.
constexpr int32_t kCFFMaxSubrDepth = 10;

struct TCFFOperandStack {
    static constexpr int32_t MaxCount = 48;
    // The values are Items[First] .. Items[First + Count - 1], the oldest first: Shift
    // steps First on instead of moving the others down.
    double Items[MaxCount] = {};
    int32_t First = 0;
    int32_t Count = 0;
    int32_t StemCount = 0;
    int32_t MaskByteCount = 0;
    // How deep subroutine calls are nested (the depth of Nesting, which bounds it).
    int32_t SubrDepth = 0;
    TWorkBudget Nesting{TWorkBudget::kUnlimited, kCFFMaxSubrDepth};

    // The value aIndex places above the oldest.
    double At(int32_t aIndex) const { return Items[First + aIndex]; }
    // FontException "Stack overflow" on the 49th value.
    void Push(double x)
    {
        if (Count >= MaxCount) RaiseOverflow();
        if (First + Count >= MaxCount) MoveDown();
        Items[First + Count++] = x;
    }
    // The newest value; FontException "Stack underflow" when empty.
    double Pop()
    {
        if (Count <= 0) RaiseUnderflow();
        return Items[First + --Count];
    }
    // The oldest value, the others move down; FontException "Stack underflow" when empty.
    double Shift()
    {
        if (Count <= 0) RaiseUnderflow();
        --Count;
        return Items[First++];
    }
    // FontException "Expected empty stack but still %d items left" when aRaise and not empty.
    void CheckEmpty(bool aRaise) const;
    void Reset()
    {
        First = 0;
        Count = 0;
    }
    void Clear()
    {
        First = 0;
        Count = 0;
        StemCount = 0;
        MaskByteCount = 0;
        SubrDepth = 0;
        Nesting = TWorkBudget(TWorkBudget::kUnlimited, kCFFMaxSubrDepth);
    }

private:
    [[noreturn]] static void RaiseOverflow();
    [[noreturn]] static void RaiseUnderflow();
    void MoveDown();
};

// ---------------------------------------------------------------------------
// Numbers.

// The DICT integer whose first byte b0 was read already, the rest read from aBytes
// (whose policy decides what a cut integer means); FontException "Wrong DICT byte %d"
// for a byte that starts no integer.
inline int32_t DictIntegerFrom(uint8_t b0, TByteCursor& aBytes)
{
    if (b0 >= 32 && b0 <= 246) return b0 - 139;
    if (b0 >= 247 && b0 <= 250) return (b0 - 247) * 256 + aBytes.U8() + 108;
    if (b0 >= 251 && b0 <= 254) return -(b0 - 251) * 256 - aBytes.U8() - 108;
    if (b0 == 28) return aBytes.I16();
    if (b0 == 29) return aBytes.I32();
    RaiseFontExceptionFmt(QStringLiteral("Wrong DICT byte %d"), {static_cast<int>(b0)});
}
// The same read from a stream; EReadError "Stream read error" when it ends first.
int32_t ReadDictInteger(uint8_t b0, TStream& aStream);
// The real that follows byte 30; text that is no number reads as 0.
double ReadDictReal(TStream& aStream);
// The 16.16 value that follows charstring byte 255, read from aBytes.
inline double Fixed1616From(TByteCursor& aBytes)
{
    const int16_t integer = aBytes.I16();
    const uint16_t fraction = aBytes.U16();
    return integer + fraction / 65536.0;
}
double ReadFixed1616(TStream& aStream);
void WriteDictInteger(TStream& aStream, int32_t v);
// Byte 30 and the nibbles of v's general format, cut to 11 characters.
void WriteDictReal(TStream& aStream, double x);
// The text WriteDictReal encodes ("0.000488281" for 1/2048).
QString DictRealText(double x);
// Exception "Can't store this value %d" outside -32768..32767.
void WriteCharStringNumber(TStream& aStream, int32_t v);
// The one- and two-byte forms shared by DICT and charstring integers, into aBytes;
// their count, 0 when v needs a longer form.
inline int CFFShortIntegerBytes(int32_t v, uint8_t* aBytes)
{
    if (v >= -107 && v <= 107) {
        aBytes[0] = static_cast<uint8_t>(v + 139);
        return 1;
    }
    if (v >= 108 && v <= 1131) {
        aBytes[0] = static_cast<uint8_t>((v - 108) / 256 + 247);
        aBytes[1] = static_cast<uint8_t>((v - 108) % 256);
        return 2;
    }
    if (v >= -1131 && v <= -108) {
        aBytes[0] = static_cast<uint8_t>((-v - 108) / 256 + 251);
        aBytes[1] = static_cast<uint8_t>((-v - 108) % 256);
        return 2;
    }
    return 0;
}
// Exception "Can't store this value %d".
[[noreturn]] void RaiseCharStringNumberRange(int64_t v);
// The bytes WriteCharStringNumber writes, into aBytes; their count. The same exception.
inline int CharStringNumberBytes(int64_t v, uint8_t (&aBytes)[3])
{
    if (v < -32768 || v > 32767) RaiseCharStringNumberRange(v);
    if (const int count = CFFShortIntegerBytes(static_cast<int32_t>(v), aBytes)) return count;
    aBytes[0] = 28;
    aBytes[1] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8);
    aBytes[2] = static_cast<uint8_t>(v);
    return 3;
}
// Unsigned big-endian offsets of 1, 2, 3 or (any other size) 4 bytes.
uint32_t ReadOffset(TStream& aStream, uint8_t aOffSize);
void WriteOffset(TStream& aStream, uint8_t aOffSize, uint32_t v);
// Moves aCount bytes of aStream at aFrom down to aTo (aTo <= aFrom), a few kB at a time.
void MoveStreamBytesDown(TStream& aStream, int64_t aFrom, int64_t aTo, int64_t aCount);
int32_t ClampToInt16(int64_t v);
// An operand as an integer: rounded half to even; FontException "Invalid operand"
// for NaN, infinities and values beyond the 32-bit range.
int32_t CFFOperandToInt(double v);

// ---------------------------------------------------------------------------
// Standard strings (SID 0 ".notdef" .. SID 390 "Semibold").

constexpr int32_t kCFFStandardStringCount = 391;
const QStringList& CFFStandardStrings();
// The SID of a standard string (exact, case-sensitive), -1 for any other text.
int32_t CFFStandardStringIndex(const QString& aString);

// ---------------------------------------------------------------------------
// The common base of every CFF structure.

class TCFFObject : public TObjectEx {
public:
    TCFFObject(TCFFFont* aParent, TCFFFontEntry* aEntry) : fParent(aParent), fEntry(aEntry) {}
    ~TCFFObject() override = default;
    VELLUMITE_LOG_TAG("CFF")

    TCFFFont* Parent() const { return fParent; }
    TCFFFontEntry* Entry() const { return fEntry; }

    virtual void Clear() {}
    virtual void LoadFromStream(TStream& aStream) = 0;
    virtual void SaveToStream(TStream& aStream) = 0;

protected:
    TCFFFont* fParent;
    TCFFFontEntry* fEntry;
};

// An INDEX: a count, an offset size, count + 1 offsets and the items' bytes.
class TAbstractCFFIndex : public TCFFObject {
public:
    using TCFFObject::TCFFObject;
    int32_t Count() const { return GetCount(); }
    virtual int32_t GetCount() const { return 0; }
    virtual int32_t GetItemSize(int32_t) const { return 0; }
    // Takes one item of aSize bytes from aStream's position.
    virtual void ReadItem(int32_t aIndex, TStream& aStream, int32_t aSize) = 0;
    // Takes every item, whose offsets (checked, the first 1) count from the byte before
    // aDataStart: by default item by item through ReadItem.
    virtual void ReadItems(TStream& aStream, const std::vector<uint32_t>& aOffsets, int64_t aDataStart);
    virtual void WriteItem(int32_t aIndex, TStream& aStream) = 0;

    // FontException when the offsets decrease, do not start at 1 or reach beyond the
    // stream; the stream is left behind the INDEX.
    void LoadFromStream(TStream& aStream) override;
    // FontException "Too many items to store" beyond 65535 items, before any byte.
    void SaveToStream(TStream& aStream) override;
    // The bytes of the INDEX at aStream's position, from its count, offset size and last
    // offset, without reading its items; the position stays. FontException when the
    // INDEX reaches beyond the stream.
    static int64_t MeasureIndex(TStream& aStream);
    // The offset size the writer chooses for aCount items of aTotal bytes.
    static uint8_t OffSizeFor(int64_t aTotal, int64_t aCount);
    // The bytes WriteIndexHead takes for aCount items at offset size aOffSize.
    static int64_t IndexHeadSize(int64_t aCount, uint8_t aOffSize) { return aCount == 0 ? 2 : 3 + aOffSize * (aCount + 1); }
    // The count, offset size and offsets of an INDEX whose items end aEnds bytes after
    // the first one's start, as SaveToStream writes them before the items' bytes; the
    // same exception beyond 65535 items.
    static void WriteIndexHead(TStream& aStream, const std::vector<uint32_t>& aEnds);
};

// One item's bytes, held by its INDEX until the INDEX changes.
struct TCFFIndexItem {
    const uint8_t* Data = nullptr;
    int64_t Size = 0;
    QByteArray Bytes() const { return QByteArray(reinterpret_cast<const char*>(Data), Size); }
};

// Items are byte blocks, held one after the other in one block: a charstring INDEX of a
// few thousand glyphs is one allocation, read from the INDEX's data in one copy.
class TCFFStreamIndex : public TAbstractCFFIndex {
public:
    using TAbstractCFFIndex::TAbstractCFFIndex;
    // EListError for an index outside 0..Count-1.
    TCFFIndexItem Item(int32_t aIndex) const;
    // Appends an item holding a copy of aSize bytes at aData.
    void AddItem(const void* aData = nullptr, int64_t aSize = 0);
    void AddItem(const QByteArray& aBytes) { AddItem(aBytes.constData(), aBytes.size()); }
    void Clear() override;
    int32_t GetCount() const override { return static_cast<int32_t>(fEnds.size()); }
    int32_t GetItemSize(int32_t aIndex) const override;
    void ReadItem(int32_t aIndex, TStream& aStream, int32_t aSize) override;
    void ReadItems(TStream& aStream, const std::vector<uint32_t>& aOffsets, int64_t aDataStart) override;
    void WriteItem(int32_t aIndex, TStream& aStream) override;

private:
    // The items' bytes; item i ends fEnds[i] bytes into them and starts where item i - 1
    // ends.
    std::vector<uint8_t> fBytes;
    std::vector<uint32_t> fEnds;
};

class TCFFTopDictIndex : public TCFFStreamIndex {
public:
    using TCFFStreamIndex::TCFFStreamIndex;
};

// A Global or local Subr INDEX.
class TCFFSubroutines : public TCFFStreamIndex {
public:
    using TCFFStreamIndex::TCFFStreamIndex;
    int32_t Bias() const { return fBias; }
    // Type 1: 0; else 107 below 1240 items, 1131 below 33900, 32768 beyond.
    void CalculateBias(int32_t aCharstringType);
    void Clear() override;

private:
    int32_t fBias = 0;
};

// An INDEX of strings (the Name INDEX and the String INDEX). Strings are kept in
// the order they were first added, which is the order they are written in. A new
// list ignores duplicates; after InitForLoading it keeps every string read.
class TCFFStringIndex : public TAbstractCFFIndex {
public:
    using TAbstractCFFIndex::TAbstractCFFIndex;
    void InitForLoading();
    // The position of aString, added when the list does not hold it yet. The text is
    // kept as given: only the Name INDEX entry is reduced to PostScript-name characters,
    // by its writer.
    int32_t AddUnique(const QString& aString);
    QString Strings(int32_t aIndex) const;
    void Clear() override;
    int32_t GetCount() const override { return static_cast<int32_t>(fStrings.size()); }
    int32_t GetItemSize(int32_t aIndex) const override;
    void ReadItem(int32_t aIndex, TStream& aStream, int32_t aSize) override;
    void WriteItem(int32_t aIndex, TStream& aStream) override;

private:
    QStringList fStrings;
    QHash<QString, int32_t> fPositions;
    bool fLoading = false;
};

} // namespace vellumite
