#include "tables/cff_charstring_encoder.h"

#include <algorithm>

#include "geometry/outline_contours.h"
#include "glyph/outline_elements.h"
#include "tables/cff_charstring_decoder.h"
#include "tables/cff_font.h"

namespace vellumite {

void TCFFCharStrings::SaveToStream(TStream& aStream)
{
    TCFFGlyphSource* source = Entry() ? Entry()->GlyphSource() : nullptr;
    if (!source) {
        TCFFStreamIndex::SaveToStream(aStream);
        return;
    }
    // The glyphs are encoded one at a time and written behind room for the longest head
    // the INDEX could have; the bytes then move down against the head their offsets take.
    // No charstring is kept, and the glyphs' bytes are not gathered anywhere but aStream.
    TCFFStreamIndex::Clear();
    const int32_t count = std::max(source->GlyphCount(), 0);
    if (count > 65535) RaiseFontException(QStringLiteral("Too many items to store"));
    const int64_t sizeBefore = aStream.Size();
    const int64_t start = aStream.Position();
    const int64_t dataAt = start + IndexHeadSize(count, 4);
    aStream.Seek(dataAt, soBeginning);
    std::vector<uint32_t> ends;
    ends.reserve(static_cast<size_t>(count));
    std::vector<uint8_t> bytes;
    uint32_t end = 0;
    for (int32_t i = 0; i < count; ++i) {
        bytes.clear();
        TCFFCharString(Parent(), Entry(), source->GlyphOutline(i), source->AdvanceWidth(i)).AppendTo(bytes);
        if (!bytes.empty()) aStream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        ends.push_back(end += static_cast<uint32_t>(bytes.size()));
    }
    const int64_t headSize = IndexHeadSize(count, count > 0 ? OffSizeFor(end, count) : 1);
    MoveStreamBytesDown(aStream, dataAt, start + headSize, end);
    aStream.Seek(start, soBeginning);
    WriteIndexHead(aStream, ends);
    const int64_t indexEnd = start + headSize + end;
    aStream.Seek(indexEnd, soBeginning);
    // A stream that ended before the INDEX ends with it.
    if (sizeBefore <= indexEnd && aStream.Size() > indexEnd) aStream.SetSize(indexEnd);
}

TCFFCharString::TCFFCharString(TCFFFont* aParent, TCFFFontEntry* aEntry, TOutlineElements* aLayer,
                               int32_t aAdvanceWidth)
    : TCFFObject(aParent, aEntry), fLayer(aLayer), fAdvanceWidth(aAdvanceWidth)
{
}

void TCFFCharString::SaveToStream(TStream& aStream)
{
    TBytes bytes;
    AppendTo(bytes);
    if (!bytes.empty()) aStream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TCFFCharString::AppendTo(TBytes& aBytes)
{
    fCurrentOperator = tt2NoOperator;
    fNumberOfProcessedOperators = 0;
    fArgumentCount = 0;
    fNeedToStoreWidth = true;
    fUsed = aBytes.size();
    // The bytes are written behind fUsed into room made beforehand, and the block is cut
    // to them at the end.
    TOutlineContours* contours = fLayer ? &fLayer->OutlineContours() : nullptr;
    if (contours) {
        int64_t currentX = 0, currentY = 0;
        for (int32_t c = 0; c < contours->Count(); ++c) {
            const TContour& contour = *contours->Items(c);
            MakeRoom(aBytes, static_cast<size_t>(contour.Count()) * kMostBytesPerPoint);
            SaveContour(aBytes, contour, currentX, currentY);
        }
    }
    MakeRoom(aBytes, 0);
    SaveEndChar(aBytes);
    aBytes.resize(fUsed);
}

void TCFFCharString::MakeRoom(TBytes& aBytes, size_t aBytesNeeded)
{
    const size_t end = fUsed + aBytesNeeded + kMostBytesBesidePoints;
    if (end > aBytes.size()) aBytes.resize(end);
}

namespace {

// RoundValue, without the call for the whole numbers outlines mostly hold.
inline int64_t RoundedCoordinate(double aValue)
{
    if (aValue > -2147483648.0 && aValue < 2147483648.0) {
        const int64_t whole = static_cast<int64_t>(aValue);
        if (static_cast<double>(whole) == aValue) return whole;
    }
    return RoundValue(aValue);
}

// A delta between two rounded coordinates, as a charstring can store it.
inline int32_t StorableDelta(int64_t aValue)
{
    if (aValue < -32768 || aValue > 32767) throw Exception(Format(QStringLiteral("Can't store this value %d"), {aValue}));
    return static_cast<int32_t>(aValue);
}

bool CanAppend(TType2Operator aPending, TType2Operator aOperator, int32_t aCount)
{
    const bool even = aCount % 2 == 0;
    if (aPending == tt2hlineto && aOperator == tt2hlineto) return even;
    if (aPending == tt2hlineto && aOperator == tt2vlineto) return !even;
    if (aPending == tt2vlineto && aOperator == tt2vlineto) return even;
    if (aPending == tt2vlineto && aOperator == tt2hlineto) return !even;
    return (aPending == tt2rlineto && aOperator == tt2rlineto) ||
           (aPending == tt2rrcurveto && aOperator == tt2rrcurveto);
}

} // namespace

void TCFFCharString::SaveContour(TBytes& aBytes, const TContour& aContour, int64_t& aCurrentX, int64_t& aCurrentY)
{
    const auto& points = aContour.Points();
    const int32_t count = aContour.Count();
    // The contour is read from its first on-curve point on, without changing it.
    int32_t start = -1;
    for (int32_t i = 0; i < count && start < 0; ++i)
        if (points[static_cast<size_t>(i)].OnCurve) start = i;
    if (start < 0) return;  // no on-curve point: nothing a charstring can start from
    auto point = [&](int32_t i, int64_t& x, int64_t& y) {
        const TTrueTypePoint& p = points[static_cast<size_t>((start + i) % count)];
        x = RoundedCoordinate(p.Coordinate.X);
        y = RoundedCoordinate(p.Coordinate.Y);
        return p.OnCurve;
    };
    int32_t i = 0;
    while (i < count) {
        int64_t x, y;
        if (point(i, x, y)) {
            const int32_t dx = StorableDelta(x - aCurrentX), dy = StorableDelta(y - aCurrentY);
            if (i == 0) SaveMoveTo(aBytes, dx, dy);
            else SaveLineTo(aBytes, dx, dy);
            aCurrentX = x;
            aCurrentY = y;
            i += 1;
        } else {
            int64_t x2, y2, x3, y3;
            point(i + 1, x2, y2);
            point(i + 2, x3, y3);
            const int32_t d[6] = {StorableDelta(x - aCurrentX), StorableDelta(y - aCurrentY), StorableDelta(x2 - x),
                                  StorableDelta(y2 - y),        StorableDelta(x3 - x2),       StorableDelta(y3 - y2)};
            SaveOperator(aBytes, tt2rrcurveto, d, 6);
            aCurrentX = x3;
            aCurrentY = y3;
            i += 3;
        }
    }
}

void TCFFCharString::SaveMoveTo(TBytes& aBytes, int32_t dx, int32_t dy)
{
    const int32_t d[2] = {dx, dy};
    if (dx == 0) SaveOperator(aBytes, tt2vmoveto, d + 1, 1);
    else if (dy != 0) SaveOperator(aBytes, tt2rmoveto, d, 2);
    else SaveOperator(aBytes, tt2hmoveto, d, 1);
}

void TCFFCharString::SaveLineTo(TBytes& aBytes, int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0) return;
    const int32_t d[2] = {dx, dy};
    if (dx == 0) SaveOperator(aBytes, tt2vlineto, d + 1, 1);
    else if (dy != 0) SaveOperator(aBytes, tt2rlineto, d, 2);
    else SaveOperator(aBytes, tt2hlineto, d, 1);
}

void TCFFCharString::SaveEndChar(TBytes& aBytes)
{
    SaveOperator(aBytes, tt2endchar, nullptr, 0);
    WriteOperatorCode(aBytes, fCurrentOperator);
}

void TCFFCharString::SaveOperator(TBytes& aBytes, TType2Operator aOperator, const int32_t* aArguments,
                                  int32_t aCount)
{
    // The arguments join the pending operator's when the format allows; otherwise the
    // pending operator's code is written and this one becomes the pending one.
    if (fNumberOfProcessedOperators == 0) {
        fCurrentOperator = aOperator;
        fArgumentCount = aCount;
        fNumberOfProcessedOperators = 1;
    } else if (CanAppend(fCurrentOperator, aOperator, fArgumentCount) &&
               fArgumentCount + aCount <= TCFFOperandStack::MaxCount) {
        fArgumentCount += aCount;
    } else {
        WriteOperatorCode(aBytes, fCurrentOperator);
        fCurrentOperator = aOperator;
        fArgumentCount = aCount;
        ++fNumberOfProcessedOperators;
    }
    if (fNeedToStoreWidth && IsStackClearingOperator(aOperator)) {
        fNeedToStoreWidth = false;
        SaveWidth(aBytes);
    }
    for (int32_t i = 0; i < aCount; ++i) WriteArgument(aBytes, aArguments[i]);
}

void TCFFCharString::SaveWidth(TBytes& aBytes)
{
    const int32_t width = ClampToInt16(fAdvanceWidth);
    const int32_t defaultWidth = Entry() ? Entry()->DefaultWidthX() : 0;
    const int32_t nominalWidth = Entry() ? Entry()->NominalWidthX() : 0;
    if (width == defaultWidth) return;
    ++fArgumentCount;
    WriteArgument(aBytes, static_cast<int64_t>(width) - nominalWidth);
}

inline void TCFFCharString::WriteArgument(TBytes& aBytes, int64_t aValue)
{
    // Most deltas of an outline take one byte.
    if (aValue >= -107 && aValue <= 107) {
        aBytes[fUsed++] = static_cast<uint8_t>(aValue + 139);
        return;
    }
    uint8_t bytes[3] = {};
    const int count = CharStringNumberBytes(aValue, bytes);
    // Room for all three was made; only count of them stay.
    std::copy(bytes, bytes + 3, aBytes.begin() + static_cast<std::ptrdiff_t>(fUsed));
    fUsed += static_cast<size_t>(count);
}

void TCFFCharString::WriteOperatorCode(TBytes& aBytes, TType2Operator aOperator)
{
    const TCFFOperatorCode code = Type2OperatorCode(aOperator);
    if (!code.Valid) return;
    if (code.Escaped) aBytes[fUsed++] = 12;
    aBytes[fUsed++] = code.Code;
}

} // namespace vellumite
