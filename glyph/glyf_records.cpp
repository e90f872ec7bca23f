// The glyf glyph record of a layer outline: the simple and composite writers, the WOFF2
// composite stream, and the reader that checks every count and index of the record
// against the bytes there.

#include "glyph/glyf_records.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fontdata/warning_collector.h"
#include "glyph/layer_outline.h"
#include "platform/numeric.h"

namespace vellumite {

bool ExportOverlapFlags = false;

namespace {

constexpr int32_t kMaxContours = 32767;
constexpr int32_t kMaxPoints = 65535;
constexpr int32_t kMaxInstructions = 65535;

int32_t ClampInt16(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// Round half to even, then clamped to the 16-bit range; NaN reads as 0.
int32_t RoundClamped(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 32767) return 32767;
    if (v <= -32768) return -32768;
    return static_cast<int32_t>(Round(v));
}

int32_t FloorClamped(double v) {
    if (std::isnan(v)) return 0;
    return ClampInt16(static_cast<int64_t>(std::floor(std::clamp(v, -40000.0, 40000.0))));
}

int32_t CeilClamped(double v) {
    if (std::isnan(v)) return 0;
    return ClampInt16(static_cast<int64_t>(std::ceil(std::clamp(v, -40000.0, 40000.0))));
}

bool NotZero(double v) { return !SameValueE7(v, 0); }

// Appends big-endian values to a record being built.
class TRecordWriter {
public:
    explicit TRecordWriter(std::vector<uint8_t>& aBytes) : fBytes(aBytes) {}
    void U8(uint32_t v) { fBytes.push_back(static_cast<uint8_t>(v)); }
    void U16(uint32_t v) {
        fBytes.push_back(static_cast<uint8_t>(v >> 8));
        fBytes.push_back(static_cast<uint8_t>(v));
    }
    void I16(int32_t v) { U16(static_cast<uint16_t>(static_cast<int16_t>(v))); }
    void Bytes(const char* aData, size_t aCount) { fBytes.insert(fBytes.end(), aData, aData + aCount); }

private:
    std::vector<uint8_t>& fBytes;
};

// Reads big-endian values from the bytes of one record. A read past the end yields 0,
// moves nothing and marks the record as overrun; Needed tells how far it wanted to go.
class TRecordReader {
public:
    TRecordReader(const uint8_t* aData, int64_t aSize) : fData(aData), fSize(aSize) {}
    bool Has(int64_t aCount) const { return aCount <= fSize - fPos; }
    uint8_t U8() {
        if (!Has(1)) return Overrun(1);
        return fData[fPos++];
    }
    uint16_t U16() {
        if (!Has(2)) return Overrun(2);
        const uint16_t v = static_cast<uint16_t>((fData[fPos] << 8) | fData[fPos + 1]);
        fPos += 2;
        return v;
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    const uint8_t* Take(int64_t aCount) {
        if (!Has(aCount)) {
            Overrun(aCount);
            return nullptr;
        }
        const uint8_t* p = fData + fPos;
        fPos += aCount;
        return p;
    }
    void Skip(int64_t aCount) { Take(aCount); }
    int64_t Position() const { return fPos; }
    void SetPosition(int64_t aPos) { fPos = aPos; }
    bool Overran() const { return fOverran; }
    int64_t Needed() const { return fNeeded; }

private:
    uint8_t Overrun(int64_t aCount) {
        if (!fOverran) fNeeded = fPos + aCount;
        fOverran = true;
        return 0;
    }
    const uint8_t* fData;
    int64_t fSize;
    int64_t fPos = 0;
    bool fOverran = false;
    int64_t fNeeded = 0;
};

// Header: numberOfContours and the point box, floored and ceiled.
void WriteHeader(TRecordWriter& w, int32_t aNumberOfContours, const TDoubleRect& aBox) {
    w.I16(aNumberOfContours);
    w.I16(FloorClamped(aBox.Left));
    w.I16(FloorClamped(aBox.Top));
    w.I16(CeilClamped(aBox.Right));
    w.I16(CeilClamped(aBox.Bottom));
}

void WriteInstructions(TRecordWriter& w, const QByteArray& aInstructions) {
    w.U16(static_cast<uint32_t>(aInstructions.size()));
    w.Bytes(aInstructions.constData(), static_cast<size_t>(aInstructions.size()));
}

void CheckInstructionSize(const QByteArray& aInstructions) {
    if (aInstructions.size() > kMaxInstructions)
        RaiseFontExceptionFmt("Glyph with %d instruction bytes cannot be written as a glyf record (at most 65535)",
                              {int32_t(aInstructions.size())});
}

// One coordinate's delta into the flag and its data stream.
inline uint8_t EncodeDelta(int32_t aDelta, uint8_t aShort, uint8_t aSame, std::vector<uint8_t>& aData) {
    if (aDelta == 0) return aSame;
    if (aDelta >= -255 && aDelta <= 255) {
        aData.push_back(static_cast<uint8_t>(aDelta < 0 ? -aDelta : aDelta));
        return static_cast<uint8_t>(aDelta > 0 ? aShort | aSame : aShort);
    }
    const uint16_t v = static_cast<uint16_t>(static_cast<int16_t>(aDelta));
    aData.push_back(static_cast<uint8_t>(v >> 8));
    aData.push_back(static_cast<uint8_t>(v));
    return 0;
}

// The composite's component flags, as the writer sets them for component aIndex.
uint16_t ComponentFlagsTTF(const TCompositeMember& m, int32_t ox, int32_t oy, bool aLast, bool aHasInstructions,
                           bool aHasOverlap, int32_t aIndex) {
    uint32_t flags = gcfArgsAreXYValues;
    if (ox < -128 || ox > 127 || oy < -128 || oy > 127) flags |= gcfArgsAreWords;
    if (m.UseRound) flags |= gcfRoundXYToGrid;
    if (NotZero(m.scale01) || NotZero(m.scale10))
        flags |= gcfHaveTwoByTwo;
    else if (!SameValueE7(m.xScale, 1) || !SameValueE7(m.yScale, 1))
        flags |= SameValueE7(m.xScale, m.yScale) ? gcfHaveScale : gcfHaveXAndYScale;
    if (!aLast)
        flags |= gcfMoreComponents;
    else if (aHasInstructions)
        flags |= gcfHaveInstructions;
    if (m.UseMetrics) flags |= gcfUseMyMetrics;
    if (aHasOverlap && aIndex == 0) flags |= gcfOverlapCompound;
    if (m.ScaledComponentOffset) flags |= gcfScaledComponentOffset;
    if (m.UnscaledComponentOffset) flags |= gcfUnscaledComponentOffset;
    return static_cast<uint16_t>(flags);
}

// The component records; the last one's flags carry the instruction bit when asked.
void WriteComponents(TRecordWriter& w, TOutlineComponents& aComponents, bool aHasInstructions, bool aHasOverlap) {
    const int32_t count = aComponents.Count();
    for (int32_t i = 0; i < count; ++i) {
        const TCompositeMember& m = *aComponents[i];
        const int32_t index = m.fGlyph ? m.fGlyph->GetGlyphIndex() : m.GlyphIndexOrg;
        if (index < 0 || index > 0xFFFF)
            RaiseFontExceptionFmt("Component glyph index %d cannot be written as a glyf record (at most 65535)",
                                  {index});
        if (!RoundsToInt16(m.offsetX) || !RoundsToInt16(m.offsetY))
            RaiseFontExceptionFmt("Component offset (%g, %g) cannot be written as a glyf record",
                                  {m.offsetX, m.offsetY});
        const int32_t ox = static_cast<int32_t>(Round(m.offsetX));
        const int32_t oy = static_cast<int32_t>(Round(m.offsetY));
        const uint16_t flags = ComponentFlagsTTF(m, ox, oy, i == count - 1, aHasInstructions, aHasOverlap, i);
        w.U16(flags);
        w.U16(static_cast<uint32_t>(index));
        if (flags & gcfArgsAreWords) {
            w.I16(ox);
            w.I16(oy);
        } else {
            w.U8(static_cast<uint8_t>(static_cast<int8_t>(ox)));
            w.U8(static_cast<uint8_t>(static_cast<int8_t>(oy)));
        }
        if (flags & gcfHaveScale) {
            w.U16(DoubleToF2Dot14(m.xScale));
        } else if (flags & gcfHaveXAndYScale) {
            w.U16(DoubleToF2Dot14(m.xScale));
            w.U16(DoubleToF2Dot14(m.yScale));
        } else if (flags & gcfHaveTwoByTwo) {
            w.U16(DoubleToF2Dot14(m.xScale));
            w.U16(DoubleToF2Dot14(m.scale01));
            w.U16(DoubleToF2Dot14(m.scale10));
            w.U16(DoubleToF2Dot14(m.yScale));
        }
    }
}

void WriteRecord(TStream& aStream, const std::vector<uint8_t>& aBytes) {
    if (!aBytes.empty()) aStream.WriteBuffer(aBytes.data(), static_cast<int64_t>(aBytes.size()));
}

} // namespace

// --- writing ------------------------------------------------------------------

void TOutlineBase::SaveToStreamTTF(TStream& StreamData, bool aHasOverlap, bool aIncludeHinting, bool aInternal) {
    (void)aInternal;
    switch (GlyphType()) {
    case gtEmpty:
        return;
    case gtHybrid:
        RaiseFontException(QStringLiteral("Glyph with both contours and composite glyph members not supported"));
    case gtComposite: {
        const bool hasInstructions = aIncludeHinting && !fInstructionStream.isEmpty();
        if (hasInstructions) CheckInstructionSize(fInstructionStream);
        std::vector<uint8_t> bytes;
        bytes.reserve(64);
        TRecordWriter w(bytes);
        WriteHeader(w, -1, BoundingBox());
        WriteComponents(w, fElements->OutlineComponents(), hasInstructions, aHasOverlap);
        if (hasInstructions) WriteInstructions(w, fInstructionStream);
        WriteRecord(StreamData, bytes);
        return;
    }
    case gtSimple:
        break;
    }

    // Simple record: everything is checked before the first byte is written.
    // Contours without points hold nothing to draw, and one at the start would need the
    // end point index -1: they are left out.
    TOutlineContours& all = fElements->OutlineContours();
    std::vector<const TContour*> contours;
    contours.reserve(static_cast<size_t>(all.Count()));
    int64_t pointCount = 0;
    for (int32_t c = 0; c < all.Count(); ++c) {
        if (all[c]->Count() == 0) continue;
        contours.push_back(all[c]);
        pointCount += all[c]->Count();
    }
    const int32_t contourCount = static_cast<int32_t>(contours.size());
    if (contourCount == 0) return;
    if (contourCount > kMaxContours)
        RaiseFontExceptionFmt("Glyph with %d contours cannot be written as a glyf record (at most 32767)",
                              {contourCount});
    if (pointCount > kMaxPoints)
        RaiseFontExceptionFmt("Glyph with %d points cannot be written as a glyf record (at most 65535)",
                              {static_cast<int32_t>(std::min<int64_t>(pointCount, INT32_MAX))});
    const bool withInstructions = aIncludeHinting && !fInstructionStream.isEmpty();
    if (withInstructions) CheckInstructionSize(fInstructionStream);
    // The point box: the stored one while it holds (or while the glyph loads), else the
    // box of the points written, measured on the way, which is what a refresh would give.
    const bool measure = BoundingBoxesRefreshDue();
    TDoubleRect box = measure ? TDoubleRect{} : fBoundingBoxPoint;
    bool first = true;

    std::vector<uint8_t> flags;
    std::vector<uint8_t> xData;
    std::vector<uint8_t> yData;
    flags.reserve(static_cast<size_t>(pointCount));
    xData.reserve(static_cast<size_t>(pointCount) * 2);
    yData.reserve(static_cast<size_t>(pointCount) * 2);
    int32_t prevX = 0;
    int32_t prevY = 0;
    int32_t index = 0;
    for (int32_t c = 0; c < contourCount; ++c) {
        for (const TTrueTypePoint& point : contours[c]->Points()) {
            if (measure) {
                const TCoordinatePoint& p = point.Coordinate;
                if (first) {
                    box = {p.X, p.Y, p.X, p.Y};
                    first = false;
                } else {
                    box.Left = std::min(box.Left, p.X);
                    box.Top = std::min(box.Top, p.Y);
                    box.Right = std::max(box.Right, p.X);
                    box.Bottom = std::max(box.Bottom, p.Y);
                }
            }
            const int32_t x = RoundClamped(point.Coordinate.X);
            const int32_t y = RoundClamped(point.Coordinate.Y);
            const int32_t dx = x - prevX;
            const int32_t dy = y - prevY;
            if (dx < -32768 || dx > 32767 || dy < -32768 || dy > 32767)
                RaiseFontExceptionFmt("Points %d and %d of the glyph lie more than 32767 units apart, "
                                      "which a glyf record cannot hold",
                                      {index - 1, index});
            uint8_t flag = (aHasOverlap && index == 0) ? uint8_t(gpfOverlapSimple) : uint8_t(0);
            if (point.OnCurve) flag |= gpfOnCurve;
            flag |= EncodeDelta(dx, gpfXShort, gpfXSameOrPositive, xData);
            flag |= EncodeDelta(dy, gpfYShort, gpfYSameOrPositive, yData);
            flags.push_back(flag);
            prevX = x;
            prevY = y;
            ++index;
        }
    }

    std::vector<uint8_t> bytes;
    bytes.reserve(12 + size_t(contourCount) * 2 + size_t(fInstructionStream.size()) + flags.size() + xData.size() +
                  yData.size());
    TRecordWriter w(bytes);
    WriteHeader(w, contourCount, box);
    uint16_t total = 0;
    for (int32_t c = 0; c < contourCount; ++c) {
        total = static_cast<uint16_t>(total + contours[c]->Count());
        w.U16(static_cast<uint16_t>(total - 1));
    }
    if (withInstructions)
        WriteInstructions(w, fInstructionStream);
    else
        w.U16(0);
    // Runs of equal flags, at most 256 points each.
    const size_t n = flags.size();
    for (size_t i = 0; i < n;) {
        const uint8_t flag = flags[i];
        size_t run = 1;
        while (run < 256 && i + run < n && flags[i + run] == flag) ++run;
        if (run == 1) {
            w.U8(flag);
        } else {
            w.U8(flag | gpfRepeat);
            w.U8(static_cast<uint8_t>(run - 1));
        }
        i += run;
    }
    bytes.insert(bytes.end(), xData.begin(), xData.end());
    bytes.insert(bytes.end(), yData.begin(), yData.end());
    WriteRecord(StreamData, bytes);
}

void TOutlineBase::SaveToStreamWoffComposite(TStream& StreamData) {
    std::vector<uint8_t> bytes;
    TRecordWriter w(bytes);
    WriteComponents(w, fElements->OutlineComponents(), !fInstructionStream.isEmpty(), false);
    WriteRecord(StreamData, bytes);
}

// --- reading -------------------------------------------------------------------

namespace {

// The points of a simple record: the contours' point counts, then the on-curve flags
// and coordinates of all points in order. False when the record is damaged.
struct TSimpleGlyf {
    std::vector<int32_t> ContourSizes;
    std::vector<uint8_t> Flags;
    std::vector<int32_t> X;
    std::vector<int32_t> Y;
};

// Reads the deltas of one axis for every point into aValues.
void ReadAxis(TRecordReader& r, const std::vector<uint8_t>& aFlags, uint8_t aShort, uint8_t aSame,
              std::vector<int32_t>& aValues) {
    int32_t value = 0;
    const size_t n = aFlags.size();
    aValues.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t f = aFlags[i];
        if (f & aShort) {
            const int32_t d = r.U8();
            value += (f & aSame) ? d : -d;
        } else if (!(f & aSame)) {
            value += r.I16();
        }
        aValues[i] = value;
    }
}

} // namespace

void TOutlineBase::LoadFromGlyfStream(TStream& StreamData, int32_t aGlyphId, int64_t StartPos, int64_t EndPos) {
    Clear();
    const int64_t size = StreamData.Size();
    const int64_t start = std::clamp<int64_t>(StartPos, 0, size);
    const int64_t limit = std::clamp<int64_t>(EndPos, start, size);
    // A record of no bytes is an empty glyph.
    if (StartPos >= EndPos) return;

    // The record's bytes: in place for a memory stream, else read once.
    std::vector<uint8_t> buffer;
    const uint8_t* data = nullptr;
    int64_t length = limit - start;
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&StreamData)) {
        data = memory->Memory() + start;
    } else {
        buffer.resize(static_cast<size_t>(length));
        StreamData.SetPosition(start);
        length = length > 0 ? std::max<int64_t>(StreamData.Read(buffer.data(), length), 0) : 0;
        data = buffer.data();
    }
    TRecordReader r(data, length);
    const int16_t numberOfContours = r.I16();
    const auto leave = [&] { StreamData.SetPosition(start + r.Position()); };
    const auto exceeded = [&] {
        fElements->Clear();
        leave();
        TWarningCollector::AddFmt(QStringLiteral("Invalid outline data, as it exceeds boundary %d, %d"),
                                  {static_cast<int64_t>(start + r.Needed()), static_cast<int64_t>(EndPos)});
    };
    const auto readBox = [&] {
        fBoundingBoxPoint.Left = r.I16();
        fBoundingBoxPoint.Top = r.I16();
        fBoundingBoxPoint.Right = r.I16();
        fBoundingBoxPoint.Bottom = r.I16();
    };

    if (r.Overran()) {
        exceeded();
        return;
    }
    if (numberOfContours == -1) {
        readBox();
        // Components until one ends the list; each takes at least six bytes, so the
        // record's length bounds them.
        uint16_t flags = 0;
        std::vector<TCompositeMember> members;
        do {
            flags = r.U16();
            if (r.Overran()) break;
            TCompositeMember member;
            TCompositeMember* m = &member;
            m->AreXYValues = false;
            m->UseRound = false;
            m->UseMetrics = false;
            m->xScale = m->yScale = 1;
            m->GlyphIndexOrg = r.U16();
            int32_t a1 = 0;
            int32_t a2 = 0;
            if (flags & gcfArgsAreWords) {
                a1 = r.I16();
                a2 = r.I16();
            } else if (flags & gcfArgsAreXYValues) {
                a1 = static_cast<int8_t>(r.U8());
                a2 = static_cast<int8_t>(r.U8());
            } else {
                a1 = r.U8();
                a2 = r.U8();
            }
            if (flags & gcfArgsAreXYValues) {
                m->offsetX = a1;
                m->offsetY = a2;
                m->AreXYValues = true;
            } else {
                m->offsetX = m->offsetY = 0;
                m->Match1 = static_cast<uint16_t>(a1);
                m->Match2 = static_cast<uint16_t>(a2);
                TWarningCollector::Add(QStringLiteral("no flagXYValues"));
            }
            if (flags & gcfHaveScale) {
                m->xScale = m->yScale = F2Dot14ToDouble(r.U16());
            } else if (flags & gcfHaveXAndYScale) {
                m->xScale = F2Dot14ToDouble(r.U16());
                m->yScale = F2Dot14ToDouble(r.U16());
            } else if (flags & gcfHaveTwoByTwo) {
                m->xScale = F2Dot14ToDouble(r.U16());
                m->scale01 = F2Dot14ToDouble(r.U16());
                m->scale10 = F2Dot14ToDouble(r.U16());
                m->yScale = F2Dot14ToDouble(r.U16());
                if (std::fabs(m->scale01) != 1 || std::fabs(m->scale10) != 1)
                    TWarningCollector::AddFmt(QStringLiteral("Composite glyph member with rare scale (%.2f, %.2f)"),
                                              {m->scale01, m->scale10});
            }
            m->UseRound = flags & gcfRoundXYToGrid;
            m->UseMetrics = flags & gcfUseMyMetrics;
            m->OverlapCompound = flags & gcfOverlapCompound;
            m->ScaledComponentOffset = flags & gcfScaledComponentOffset;
            m->UnscaledComponentOffset = flags & gcfUnscaledComponentOffset;
            if (r.Overran()) break;
            members.push_back(member);
        } while (flags & gcfMoreComponents);
        if (!r.Overran() && (flags & gcfHaveInstructions)) {
            const uint16_t length = r.U16();
            if (const uint8_t* bytes = length ? r.Take(length) : nullptr)
                fInstructionStream = QByteArray(reinterpret_cast<const char*>(bytes), length);
        }
        if (r.Overran()) {
            exceeded();
            return;
        }
        for (const TCompositeMember& m : members) fElements->AddComponent()->Component() = m;
        leave();
        return;
    }

    if (numberOfContours <= 0) {
        TWarningCollector::AddFmt(QStringLiteral("Unexpected number of contours %d in glyph %d"),
                                  {int32_t(numberOfContours), aGlyphId});
        leave();
        return;
    }

    // Simple record.
    readBox();
    const int32_t contourCount = numberOfContours;
    // Scratch space kept per thread, so that reading a font allocates it once.
    thread_local TSimpleGlyf glyf;
    glyf.ContourSizes.resize(static_cast<size_t>(contourCount));
    const uint8_t* ends = r.Take(int64_t(contourCount) * 2);
    if (!ends) {
        exceeded();
        return;
    }
    const uint16_t lastEnd = static_cast<uint16_t>((ends[2 * (contourCount - 1)] << 8) | ends[2 * (contourCount - 1) + 1]);
    const uint16_t pointCount = static_cast<uint16_t>(lastEnd + 1);
    if (pointCount == 0) RaiseFontExceptionFmt("Simple Glyph with %d number of points", {int32_t(pointCount)});
    int32_t previous = -1;
    for (int32_t c = 0; c < contourCount; ++c) {
        const int32_t end = (ends[2 * c] << 8) | ends[2 * c + 1];
        if (end < previous) {
            TWarningCollector::AddFmt(QStringLiteral("Invalid end point index %d of contour %d in glyph %d"),
                                      {end, c, aGlyphId});
            leave();
            return;
        }
        glyf.ContourSizes[static_cast<size_t>(c)] = end - previous;
        previous = end;
    }

    const uint16_t instructionLength = r.U16();
    if (r.Has(instructionLength)) {
        const uint8_t* bytes = r.Take(instructionLength);
        if (instructionLength) fInstructionStream = QByteArray(reinterpret_cast<const char*>(bytes), instructionLength);
    } else {
        r.Skip(instructionLength);
    }

    // The flags, expanded; a repeat beyond the last point is cut there.
    glyf.Flags.resize(pointCount);
    int32_t j = 0;
    while (j < pointCount && !r.Overran()) {
        const uint8_t flag = r.U8();
        int32_t repeat = 1;
        if (flag & gpfRepeat) {
            repeat += r.U8();
            if (j + repeat > pointCount) {
                TWarningCollector::AddFmt(QStringLiteral("Invalid repeat count in glyf data! Pos %d"),
                                          {static_cast<int64_t>(start + r.Position())});
                repeat = pointCount - j;
            }
        }
        std::fill_n(glyf.Flags.begin() + j, repeat, flag);
        j += repeat;
    }
    ReadAxis(r, glyf.Flags, gpfXShort, gpfXSameOrPositive, glyf.X);
    ReadAxis(r, glyf.Flags, gpfYShort, gpfYSameOrPositive, glyf.Y);
    if (r.Overran()) {
        exceeded();
        return;
    }

    size_t p = 0;
    for (int32_t c = 0; c < contourCount; ++c) {
        TContour& contour = fElements->AddPath(bcQuadraticTTF)->Contour();
        const int32_t count = glyf.ContourSizes[static_cast<size_t>(c)];
        contour.Reserve(count);
        for (int32_t k = 0; k < count; ++k, ++p)
            contour.Add(TTrueTypePoint({double(glyf.X[p]), double(glyf.Y[p])}, (glyf.Flags[p] & gpfOnCurve) != 0));
    }
    leave();
}

} // namespace vellumite
