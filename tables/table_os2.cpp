/*
 * Moves the OS/2 table between its file form, its fields and the font's metrics. Layout lists the
 * fields once in file order, and loading and saving both run it, with TOS2Reader or TOS2Writer as
 * the object applied to each field. Those two adapters exist for the Windows descent, whose sign
 * differs between memory and file. ExportGlobalData and GlobalMetricsImport exchange the font-wide
 * values, while the templates in the header handle those of the master and instance.
 */
#include "tables/table_os2.h"

#include "tables/table_records.h"

namespace vellumite {

namespace {

// The descent is held negated: the reader stores the file value's negation, the
// writer writes the held value's negation (both in 16 bits, so every value round-trips).
struct TNegated {
    int16_t& Value;
};
struct TNegatedConst {
    const int16_t& Value;
};

// Negated returns a temporary, which cannot bind to T&, so the descent reaches the TNegated
// overload and other fields go straight to the reader.
struct TOS2Reader {
    TTableReader& Reader;
    template <class T>
    void operator()(T& v) { Reader(v); }
    // A file value of 434 is held as -434. Even 40000, which wraps to 25536 when negated, is
    // written back as 40000.
    void operator()(TNegated v) { v.Value = static_cast<int16_t>(-static_cast<int32_t>(Reader.UInt16())); }
};

// Here both overloads would accept a TNegatedConst; the non-template one wins, so the descent is
// negated on the way out.
struct TOS2Writer {
    TTableWriter& Writer;
    template <class T>
    void operator()(const T& v) { Writer(v); }
    void operator()(TNegatedConst v) { Writer(static_cast<uint16_t>(-static_cast<int32_t>(v.Value))); }
};

// The constness of the table picks the overload: loading gets a writable reference to the field,
// saving a const one.
TNegated Negated(int16_t& v) { return {v}; }
TNegatedConst Negated(const int16_t& v) { return {v}; }

} // namespace

TTableOS_2::TTableOS_2(const TTag& aTableTag) : TFontTable(aTableTag)
{
    CheckTableTag(TTag("OS/2"), "TTableOS_2");
}

// Must agree with the version tests in Layout: 78 bytes, then 8 for the code pages, 10 for the
// next five fields and 4 for the point sizes.
int TTableOS_2::SizeOfVersion(uint16_t aVersion)
{
    if (aVersion == 0) return 78;
    if (aVersion == 1) return 86;
    if (aVersion < 5) return 96;
    return 100;
}

// Version has to come first: when loading, the tests further down use the value that was just
// read.
template <class Self, class IO>
void TTableOS_2::Layout(Self& t, IO& io)
{
    io(t.Version);
    io(t.xAvgCharWidth);
    io(t.usWeightClass);
    io(t.usWidthClass);
    io(t.fsType);
    io(t.ySubscriptXSize);
    io(t.ySubscriptYSize);
    io(t.ySubscriptXOffset);
    io(t.ySubscriptYOffset);
    io(t.ySuperscriptXSize);
    io(t.ySuperscriptYSize);
    io(t.ySuperscriptXOffset);
    io(t.ySuperscriptYOffset);
    io(t.yStrikeoutSize);
    io(t.yStrikeoutPosition);
    io(t.sFamilyClass);
    io(t.panose);
    io(t.ulUnicodeRange1);
    io(t.ulUnicodeRange2);
    io(t.ulUnicodeRange3);
    io(t.ulUnicodeRange4);
    io(t.achVendID);
    io(t.fsSelection);
    io(t.usFirstCharIndex);
    io(t.usLastCharIndex);
    io(t.sTypoAscender);
    io(t.sTypoDescender);
    io(t.sTypoLineGap);
    io(t.usWinAscent);
    io(Negated(t.usWinDescent));
    if (t.Version >= 1) {
        io(t.ulCodePageRange1);
        io(t.ulCodePageRange2);
    }
    if (t.Version >= 2) {
        io(t.sxHeight);
        io(t.sCapHeight);
        io(t.usDefaultChar);
        io(t.usBreakChar);
        io(t.usMaxContext);
    }
    if (t.Version >= 5) {
        io(t.usLowerPointSize);
        io(t.usUpperPointSize);
    }
}

void TTableOS_2::LoadFromWindow(TTableWindow& aTable)
{
    TTableReader reader(aTable, fTableTag);
    // The version decides how many bytes are needed, so it is read on its own first; the position
    // then goes back to 0 because Layout reads it again.
    reader.Need(0, 2);
    reader.Need(0, SizeOfVersion(reader.UInt16()));
    reader.SetPosition(0);
    // The parts an older version lacks take the values of a new table.
    ulCodePageRange1 = ulCodePageRange2 = 0;
    sxHeight = sCapHeight = 0;
    usDefaultChar = usBreakChar = usMaxContext = 0;
    usLowerPointSize = 0;
    usUpperPointSize = 0xFFFF;
    TOS2Reader io{reader};
    Layout(*this, io);
    // Weights 1 to 1000 are kept; 0 or 1001 becomes 400.
    if (usWeightClass == 0 || usWeightClass > 1000)
        usWeightClass = 400;
    // Done after Layout, so the old version governs reading and the new one governs saving: a
    // 78-byte version 0 table is written with 96 bytes.
    if (Version < 4)
        Version = 4;
}

void TTableOS_2::SaveToStream(TStream& aStream) const
{
    TTableWriter writer(aStream);
    TOS2Writer io{writer};
    Layout(*this, io);
}

void TTableOS_2::ExportGlobalData(const TGlobalMetrics& aGlobalMetrics, uint32_t aSelection,
                                  const TCalculatedProperties& aCalculatedProperties, bool aIsSymbol)
{
    // With version 1, Layout stops after the code pages, so a symbol font is saved without its
    // x-height, cap height and the three fields after them.
    Version = aIsSymbol ? 1 : 4;
    xAvgCharWidth = static_cast<int16_t>(aCalculatedProperties.AvgCharWidth);
    fsType = static_cast<uint16_t>(aGlobalMetrics.fFontEmbedding);
    ulUnicodeRange1 = aGlobalMetrics.fUnicodeRange1;
    ulUnicodeRange2 = aGlobalMetrics.fUnicodeRange2;
    ulUnicodeRange3 = aGlobalMetrics.fUnicodeRange3;
    ulUnicodeRange4 = aGlobalMetrics.fUnicodeRange4;
    achVendID = aGlobalMetrics.fVendID;
    // Bit 7 follows the font-wide setting, whatever the instance's selection holds there.
    fsSelection = static_cast<uint16_t>(ChangeBit(aSelection, kUseTypoMetricsBit, aGlobalMetrics.fUseTypoMetrics));
    // The clamp has to come before the cast, which alone would turn 0x1F600 into 0xF600.
    usFirstCharIndex = static_cast<uint16_t>(ClampUInt16(aCalculatedProperties.FirstCharacter));
    usLastCharIndex = static_cast<uint16_t>(ClampUInt16(aCalculatedProperties.LastCharacter));
    ulCodePageRange1 = aGlobalMetrics.fCodePageRange1;
    ulCodePageRange2 = aGlobalMetrics.fCodePageRange2;
    usDefaultChar = 0;
    usBreakChar = static_cast<uint16_t>(aCalculatedProperties.BreakChar);
    usMaxContext = 0;
}

void TTableOS_2::GlobalMetricsImport(TGlobalMetrics& aGlobalMetrics) const
{
    aGlobalMetrics.fFontEmbedding = fsType;
    aGlobalMetrics.fCodePageRange1 = ulCodePageRange1;
    aGlobalMetrics.fCodePageRange2 = ulCodePageRange2;
    aGlobalMetrics.fUnicodeRange1 = ulUnicodeRange1;
    aGlobalMetrics.fUnicodeRange2 = ulUnicodeRange2;
    aGlobalMetrics.fUnicodeRange3 = ulUnicodeRange3;
    aGlobalMetrics.fUnicodeRange4 = ulUnicodeRange4;
    aGlobalMetrics.fVendID = achVendID;
    aGlobalMetrics.fUseTypoMetrics = IsBitSet(fsSelection, kUseTypoMetricsBit);
}

void TTableOS_2::AddGeneralFontInfo(TGeneralFontInfoItem& aGeneralFontInfoItem) const
{
    aGeneralFontInfoItem.Weight = usWeightClass;
    aGeneralFontInfoItem.FontSelection = fsSelection;
    aGeneralFontInfoItem.IsRegular = IsBitSet(fsSelection, 6);
    aGeneralFontInfoItem.Italic = IsBitSet(fsSelection, 0) ? 1 : 0;
    // Version 0 has no code page fields to judge by. The flag is only ever raised here, so a value
    // set earlier by the caller stays.
    if (Version > 0 && IsBitSet(ulCodePageRange1, 31))
        aGeneralFontInfoItem.IsSymbol = true;
}

} // namespace vellumite
