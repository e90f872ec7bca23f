#include "tables/cff_charstring_encoder.h"

#include "fontdata/stream_helper.h"
#include "geometry/outline_contours.h"
#include "glyph/outline_elements.h"
#include "tables/cff_charstring_decoder.h"
#include "tables/cff_font.h"

namespace vellumite {

void TCFFCharStrings::SaveToStream(TStream& aStream)
{
    TCFFGlyphSource* source = Entry() ? Entry()->GlyphSource() : nullptr;
    if (source) {
        TCFFStreamIndex::Clear();
        const int32_t count = source->GlyphCount();
        for (int32_t i = 0; i < count; ++i) {
            TCFFCharString charString(Parent(), Entry(), source->GlyphOutline(i), source->AdvanceWidth(i));
            charString.SaveToStream(*AddItem());
        }
    }
    TCFFStreamIndex::SaveToStream(aStream);
}

TCFFCharString::TCFFCharString(TCFFFont* aParent, TCFFFontEntry* aEntry, TOutlineElements* aLayer,
                               int32_t aAdvanceWidth)
    : TCFFObject(aParent, aEntry), fLayer(aLayer), fAdvanceWidth(aAdvanceWidth)
{
}

void TCFFCharString::SaveToStream(TStream& aStream)
{
    SaveOutline(aStream);
}

void TCFFCharString::SaveOutline(TStream& aStream)
{
    fCurrentOperator = tt2NoOperator;
    fNumberOfProcessedOperators = 0;
    fArgumentCount = 0;
    fActualArgumentCount = 0;
    fNeedToStoreWidth = true;
    TOutlineContours* contours = fLayer ? &fLayer->OutlineContours() : nullptr;
    if (!contours || contours->Count() == 0) {
        SaveEndChar(aStream);
        return;
    }
    int64_t currentX = 0, currentY = 0;
    for (int32_t c = 0; c < contours->Count(); ++c) SaveContour(aStream, *contours->Items(c), currentX, currentY);
    SaveEndChar(aStream);
}

void TCFFCharString::SaveContour(TStream& aStream, const TContour& aContour, int64_t& aCurrentX, int64_t& aCurrentY)
{
    const int32_t count = aContour.Count();
    // The contour is read from its first on-curve point on, without changing it.
    int32_t start = -1;
    for (int32_t i = 0; i < count && start < 0; ++i)
        if (aContour.Items(i).OnCurve) start = i;
    if (start < 0) return;  // no on-curve point: nothing a charstring can start from
    auto point = [&](int32_t i, int64_t& x, int64_t& y) {
        const TTrueTypePoint* p = &aContour.Items((start + i) % count);
        x = RoundValue(p->Coordinate.X);
        y = RoundValue(p->Coordinate.Y);
        return p->OnCurve;
    };
    auto delta = [](int64_t v) {
        if (v < -32768 || v > 32767) throw Exception(Format(QStringLiteral("Can't store this value %d"), {v}));
        return static_cast<int32_t>(v);
    };
    int32_t i = 0;
    while (i < count) {
        int64_t x, y;
        if (point(i, x, y)) {
            if (i == 0) SaveMoveTo(aStream, delta(x - aCurrentX), delta(y - aCurrentY));
            else SaveLineTo(aStream, delta(x - aCurrentX), delta(y - aCurrentY));
            aCurrentX = x;
            aCurrentY = y;
            i += 1;
        } else {
            int64_t x2, y2, x3, y3;
            point(i + 1, x2, y2);
            point(i + 2, x3, y3);
            const int32_t d[6] = {delta(x - aCurrentX), delta(y - aCurrentY), delta(x2 - x),
                                  delta(y2 - y),        delta(x3 - x2),       delta(y3 - y2)};
            SaveCurveTo(aStream, d);
            aCurrentX = x3;
            aCurrentY = y3;
            i += 3;
        }
    }
}

void TCFFCharString::SaveMoveTo(TStream& aStream, int32_t dx, int32_t dy)
{
    if (dx == 0) SaveOperator(aStream, tt2vmoveto, {dy});
    else if (dy != 0) SaveOperator(aStream, tt2rmoveto, {dx, dy});
    else SaveOperator(aStream, tt2hmoveto, {dx});
}

void TCFFCharString::SaveLineTo(TStream& aStream, int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0) return;
    if (dx == 0) SaveOperator(aStream, tt2vlineto, {dy});
    else if (dy != 0) SaveOperator(aStream, tt2rlineto, {dx, dy});
    else SaveOperator(aStream, tt2hlineto, {dx});
}

void TCFFCharString::SaveCurveTo(TStream& aStream, const int32_t (&d)[6])
{
    SaveOperator(aStream, tt2rrcurveto, {d[0], d[1], d[2], d[3], d[4], d[5]});
}

void TCFFCharString::SaveEndChar(TStream& aStream)
{
    SaveOperator(aStream, tt2endchar, {});
    WriteOperatorCode(aStream, fCurrentOperator);
}

void TCFFCharString::SaveOperator(TStream& aStream, TType2Operator aOperator, std::initializer_list<int32_t> aArguments)
{
    BeginSaveOperator(aStream, aOperator, static_cast<int32_t>(aArguments.size()));
    for (const int32_t argument : aArguments) WriteArgument(aStream, argument);
    EndSaveOperator();
}

namespace {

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

void TCFFCharString::BeginSaveOperator(TStream& aStream, TType2Operator aOperator, int32_t aArgumentCount)
{
    if (fSaveCount != 0) RaiseFontException(QStringLiteral("BeginSaveOperator not expected!"));
    fSaveCount = 1;
    if (fNumberOfProcessedOperators == 0) {
        fCurrentOperator = aOperator;
        fArgumentCount = aArgumentCount;
        fNumberOfProcessedOperators = 1;
    } else if (CanAppend(fCurrentOperator, aOperator, fArgumentCount) &&
               fArgumentCount + aArgumentCount <= TCFFOperandStack::MaxCount) {
        fArgumentCount += aArgumentCount;
    } else {
        WriteOperatorCode(aStream, fCurrentOperator);
        fCurrentOperator = aOperator;
        fArgumentCount = aArgumentCount;
        ++fNumberOfProcessedOperators;
    }
    if (fNeedToStoreWidth && IsStackClearingOperator(aOperator)) {
        fNeedToStoreWidth = false;
        SaveWidth(aStream);
    }
}

void TCFFCharString::SaveWidth(TStream& aStream)
{
    const int32_t width = ClampToInt16(fAdvanceWidth);
    const int32_t defaultWidth = Entry() ? Entry()->DefaultWidthX() : 0;
    const int32_t nominalWidth = Entry() ? Entry()->NominalWidthX() : 0;
    if (width == defaultWidth) return;
    ++fArgumentCount;
    WriteArgument(aStream, static_cast<int64_t>(width) - nominalWidth);
}

void TCFFCharString::EndSaveOperator()
{
    const bool expected = fSaveCount == 1;
    fSaveCount = 0;
    if (!expected) RaiseFontException(QStringLiteral("EndSaveOperator not expected!"));
    if (fArgumentCount != fActualArgumentCount) RaiseFontException(QStringLiteral("ArgumentCount out of sync!"));
}

void TCFFCharString::WriteArgument(TStream& aStream, int64_t aValue)
{
    if (aValue < -32768 || aValue > 32767) throw Exception(Format(QStringLiteral("Can't store this value %d"), {aValue}));
    WriteCharStringNumber(aStream, static_cast<int32_t>(aValue));
    ++fActualArgumentCount;
}

void TCFFCharString::WriteOperatorCode(TStream& aStream, TType2Operator aOperator)
{
    fActualArgumentCount = 0;
    const TCFFOperatorCode code = Type2OperatorCode(aOperator);
    if (!code.Valid) return;
    TStreamHelper helper(aStream);
    if (code.Escaped) helper.WriteUInt8(12);
    helper.WriteUInt8(code.Code);
}

} // namespace vellumite
