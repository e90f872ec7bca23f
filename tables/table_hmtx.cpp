/*
 * Reads, edits and writes the advance and side bearing of each glyph for both writing directions,
 * and the vertical header. TLongMetrics handles the byte layout once, and the hmtx and vmtx
 * classes forward to it with their own lists. In memory each glyph has a full entry: reading
 * copies the shared last advance into the trailing entries, and writing folds it away again. The
 * bytes do not say how many glyphs or long metrics they hold, so both counts must be set before
 * LoadFromWindow. On saving, the header table has to carry the count computed from the entries.
 */
#include "tables/table_hmtx.h"

#include <algorithm>
#include <utility>

#include "tables/table_records.h"

namespace vellumite {

namespace {

// The long-metric layout shared by hmtx and vmtx, over an entry type with an
// unsigned advance and a signed side bearing.
template <class TEntry>
struct TLongMetrics {
    using TList = std::vector<TEntry>;
    // Pointers to members name the two fields of TEntry, so the same code serves entry types whose
    // fields have different names.
    uint16_t TEntry::*Advance;
    int16_t TEntry::*Bearing;

    // Walks back from the end over entries that share the last advance; the first of that run must
    // stay long, as it supplies the advance for the rest. Advances 500, 600, 700, 700 stop at
    // first = 2 and give 3. Advances 600, 600, 600 reach first = 0, and the lower bound makes that
    // 2.
    uint16_t Count(const TList& aList) const
    {
        const size_t n = aList.size();
        if (n < 2)
            return static_cast<uint16_t>(n);
        const uint16_t last = aList.back().*Advance;
        size_t first = n - 1;
        while (first > 0 && aList[first - 1].*Advance == last)
            --first;
        return static_cast<uint16_t>(std::min<size_t>(std::max<size_t>(first + 1, 2), 0xFFFF));
    }

    void Read(TTableWindow& aTable, const TTag& aTag, TList& aList, uint16_t aNumGlyphs, uint16_t aNumLong,
              const char* aZeroMessage) const
    {
        aList.clear();
        // The list is already cleared here, so a load that fails on this test leaves no entries of
        // an earlier load behind.
        if (aNumLong == 0 && aNumGlyphs > 0)
            RaiseFontException(QString::fromLatin1(aZeroMessage));
        if (aNumGlyphs == 0)
            return;
        // A long count above the glyph count is cut to the glyph count, which also keeps the size
        // below from going wrong.
        const int n = std::min(aNumLong, aNumGlyphs);
        TTableReader reader(aTable, aTag);
        // Long metrics take 4 bytes and lone bearings 2: 5 glyphs with 3 long metrics need 12 + 4
        // = 16 bytes. The size is asked for before any entry is added.
        reader.Need(0, 4 * n + 2 * (aNumGlyphs - n));
        aList.reserve(aNumGlyphs);
        uint16_t advance = 0;
        for (int i = 0; i < aNumGlyphs; ++i) {
            TEntry& entry = aList.emplace_back();
            if (i < n) {
                // Past the long metrics advance keeps its last value, which is how the trailing
                // glyphs get theirs. It must be read before the bearing, as the stream has them in
                // that order.
                advance = reader.UInt16();
            }
            entry.*Advance = advance;
            entry.*Bearing = reader.Int16();
        }
    }

    void Append(TList& aList, int32_t aAdvance, int32_t aBearing) const
    {
        TEntry& entry = aList.emplace_back();
        entry.*Advance = static_cast<uint16_t>(aAdvance);
        entry.*Bearing = static_cast<int16_t>(aBearing);
    }

    // Raises FontException aName for an index outside the list.
    template <class TL> auto& At(TL& aList, int aIndex, const char* aName) const
    {
        if (aIndex < 0 || static_cast<size_t>(aIndex) >= aList.size())
            RaiseFontException(QString::fromLatin1(aName));
        return aList[static_cast<size_t>(aIndex)];
    }

    void Write(TStream& aStream, const TList& aList) const
    {
        // The split comes from the entries as they are now, not from the count stored at loading,
        // so edits to advances cannot leave it stale.
        const size_t n = Count(aList);
        TTableWriter writer(aStream);
        for (size_t i = 0; i < aList.size(); ++i) {
            if (i < n)
                writer(aList[i].*Advance);
            writer(aList[i].*Bearing);
        }
    }
};

const TLongMetrics<THmtxMetrics> kHmtx{&THmtxMetrics::advanceWidth, &THmtxMetrics::leftSideBearing};
const TLongMetrics<TVmtxMetrics> kVmtx{&TVmtxMetrics::advanceHeight, &TVmtxMetrics::topSideBearing};

} // namespace

// ---- hmtx

TTableHmtx::TTableHmtx(const TTag& aTableTag) : TFontTable(aTableTag)
{
    CheckTableTag(TTag("hmtx"), "TTableHmtx");
}

void TTableHmtx::LoadFromWindow(TTableWindow& aTable)
{
    kHmtx.Read(aTable, fTableTag, HmtxMetricsList, fNumGlyphs, FnumberOfHMetrics,
               "hmtx numberOfHMetrics is zero while numGlyphs>0 !!");
}

void TTableHmtx::SaveToStream(TStream& aStream) const
{
    kHmtx.Write(aStream, HmtxMetricsList);
}

uint16_t TTableHmtx::CalculatedNumberOfHMetrics() const
{
    return kHmtx.Count(HmtxMetricsList);
}

void TTableHmtx::AddHorizontalMetrics(int32_t LeftSideBearing, int32_t AdvanceWidth)
{
    kHmtx.Append(HmtxMetricsList, AdvanceWidth, LeftSideBearing);
}

void TTableHmtx::Insert(int GlyphIndex)
{
    // An index equal to Count() is allowed and appends. Later glyphs move up by one, so other
    // tables indexed by glyph need the same insertion.
    if (GlyphIndex < 0 || GlyphIndex > Count())
        RaiseFontExceptionFmt(QStringLiteral("Insert hmtx index %d out of range"), {GlyphIndex});
    HmtxMetricsList.insert(HmtxMetricsList.begin() + GlyphIndex, THmtxMetrics());
    ++fNumGlyphs;
}

void TTableHmtx::Delete(int GlyphIndex)
{
    // Called only for its range check, since erasing outside the vector would be undefined; the
    // entry returned is not used.
    Entry(GlyphIndex, "Delete");
    HmtxMetricsList.erase(HmtxMetricsList.begin() + GlyphIndex);
    --fNumGlyphs;
}

void TTableHmtx::Swap(int Index1, int Index2)
{
    // Both indices are checked before anything moves, so a bad second index leaves the list
    // unchanged.
    Entry(Index1, "Swap");
    Entry(Index2, "Swap");
    std::swap(HmtxMetricsList[static_cast<size_t>(Index1)], HmtxMetricsList[static_cast<size_t>(Index2)]);
}

// aName becomes the exception's text, so each caller passes the name that should appear there.
THmtxMetrics& TTableHmtx::Entry(int Index, const char* aName)
{
    return kHmtx.At(HmtxMetricsList, Index, aName);
}

const THmtxMetrics& TTableHmtx::Entry(int Index, const char* aName) const
{
    return kHmtx.At(HmtxMetricsList, Index, aName);
}

uint16_t TTableHmtx::GetHorizontalMetricsWidth(int Index) const
{
    return Entry(Index, "GetHorizontalMetricsWidth").advanceWidth;
}

int16_t TTableHmtx::GetHorizontalMetricsLeftSide(int Index) const
{
    return Entry(Index, "GetHorizontalMetricsLeftSide").leftSideBearing;
}

void TTableHmtx::SetHorizontalMetricsWidth(int Index, int32_t Value)
{
    // The cast alone would turn -5 into 65531, so negative values are raised to 0 first.
    Entry(Index, "SetHorizontalMetricsWidth").advanceWidth = static_cast<uint16_t>(std::max(Value, 0));
}

void TTableHmtx::SetHorizontalMetricsLeftSide(int Index, int32_t Value)
{
    Entry(Index, "SetHorizontalMetricsLeftSide").leftSideBearing = static_cast<int16_t>(Value);
}

// Averages over all entries, zero widths included, and drops the fraction: 500, 0 and 700 give
// 1200 / 3 = 400.
int32_t TTableHmtx::CalculatedAvgCharWidthVersion012() const
{
    if (HmtxMetricsList.empty())
        return 0;
    // 64 bits, because 65535 glyphs of the largest width already exceed a 32-bit sum.
    int64_t sum = 0;
    for (const auto& m : HmtxMetricsList)
        sum += m.advanceWidth;
    return static_cast<int32_t>(sum / static_cast<int64_t>(HmtxMetricsList.size()));
}

// Leaves out entries of zero width, so 500, 0 and 700 give 1200 / 2 = 600. With no positive width
// the result is 0, which also avoids dividing by zero.
int32_t TTableHmtx::CalculatedAvgCharWidthVersion3() const
{
    int64_t sum = 0;
    int64_t count = 0;
    for (const auto& m : HmtxMetricsList) {
        if (m.advanceWidth > 0) {
            sum += m.advanceWidth;
            ++count;
        }
    }
    return count == 0 ? 0 : static_cast<int32_t>(sum / count);
}

// ---- vmtx

TTableVmtx::TTableVmtx(const TTag& aTableTag) : TFontTable(aTableTag)
{
    CheckTableTag(TTag("vmtx"), "TTableVmtx");
}

void TTableVmtx::LoadFromWindow(TTableWindow& aTable)
{
    kVmtx.Read(aTable, fTableTag, VmtxMetricsList, fNumGlyphs, fNumOfLongVerMetrics,
               "vmtx numOfLongVerMetrics is zero while numGlyphs>0 !!");
}

void TTableVmtx::SaveToStream(TStream& aStream) const
{
    kVmtx.Write(aStream, VmtxMetricsList);
}

uint16_t TTableVmtx::CalculatedNumberOfVMetrics() const
{
    return kVmtx.Count(VmtxMetricsList);
}

void TTableVmtx::AddVerticalMetrics(int32_t TopSideBearing, int32_t AdvanceHeight)
{
    kVmtx.Append(VmtxMetricsList, AdvanceHeight, TopSideBearing);
}

TVmtxMetrics& TTableVmtx::Entry(int Index, const char* aName)
{
    return kVmtx.At(VmtxMetricsList, Index, aName);
}

const TVmtxMetrics& TTableVmtx::Entry(int Index, const char* aName) const
{
    return kVmtx.At(VmtxMetricsList, Index, aName);
}

uint16_t TTableVmtx::GetVerticalMetricsHeight(int Index) const
{
    return Entry(Index, "GetVerticalMetricsHeight").advanceHeight;
}

int16_t TTableVmtx::GetVerticalMetricsTopSide(int Index) const
{
    return Entry(Index, "GetVerticalMetricsTopSide").topSideBearing;
}

void TTableVmtx::SetVerticalMetricsHeight(int Index, int32_t Value)
{
    // As for widths, a negative height becomes 0 instead of wrapping to a large unsigned value.
    Entry(Index, "SetVerticalMetricsHeight").advanceHeight = static_cast<uint16_t>(std::max(Value, 0));
}

void TTableVmtx::SetVerticalMetricsTopSide(int Index, int32_t Value)
{
    Entry(Index, "SetVerticalMetricsTopSide").topSideBearing = static_cast<int16_t>(Value);
}

// ---- vhea

TTableVhea::TTableVhea(const TTag& aTableTag) : TFontTable(aTableTag)
{
    CheckTableTag(TTag("vhea"), "TTableVhea");
}

// The one place that fixes the field order: loading passes a reader and a mutable table, saving a
// writer and a const one. A field added or moved here changes both directions together, and kSize
// must follow.
template <class Self, class IO>
void TTableVhea::Layout(Self& t, IO& io)
{
    MetricsHeaderLayout(io, t.FTableVersionNumber, t.VertTypoAscender, t.VertTypoDescender, t.VertTypoLineGap,
                        t.advanceHeightMax, t.minTopSideBearing, t.minBottomSideBearing, t.yMaxExtent,
                        t.CaretSlopeRise, t.CaretSlopeRun, t.CaretOffset, t.FReserved1, t.FReserved2, t.FReserved3,
                        t.FReserved4, t.FMetricDataFormat, t.NumOfLongVerMetrics);
}

void TTableVhea::LoadFromWindow(TTableWindow& aTable)
{
    TTableReader reader(aTable, fTableTag);
    // Asks for all 36 bytes before the first field is assigned.
    reader.Need(0, kSize);
    Layout(*this, reader);
}

void TTableVhea::SaveToStream(TStream& aStream) const
{
    TTableWriter writer(aStream);
    Layout(*this, writer);
}

} // namespace vellumite
