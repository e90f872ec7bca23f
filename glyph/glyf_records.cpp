// The glyf glyph record of a layer outline: the simple and composite writers, the WOFF2
// composite stream, and the reader that checks every count and index of the record
// against the bytes there.

#include "glyph/glyf_records.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fontdata/byte_cursor.h"
#include "fontdata/byte_writer.h"
#include "fontdata/warning_collector.h"
#include "glyph/composite_member.h"
#include "glyph/layer_outline.h"
#include "glyph/simple_glyph_coder.h"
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
    // Most points lie on whole units (as read), which round to themselves.
    const int32_t whole = static_cast<int32_t>(v);
    if (whole == v) return whole;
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

// Header: numberOfContours and the point box, floored and ceiled.
void WriteHeader(TByteWriter& w, int32_t aNumberOfContours, const TDoubleRect& aBox) {
    w.I16(aNumberOfContours, "numberOfContours");
    w.I16(FloorClamped(aBox.Left), "xMin");
    w.I16(FloorClamped(aBox.Top), "yMin");
    w.I16(CeilClamped(aBox.Right), "xMax");
    w.I16(CeilClamped(aBox.Bottom), "yMax");
}

void WriteInstructions(TByteWriter& w, const QByteArray& aInstructions) {
    w.U16(aInstructions.size(), "instructionLength");
    w.Bytes(aInstructions);
}

void CheckInstructionSize(const QByteArray& aInstructions) {
    if (aInstructions.size() > kMaxInstructions)
        RaiseFontExceptionFmt("Glyph with %d instruction bytes cannot be written as a glyf record (at most 65535)",
                              {int32_t(aInstructions.size())});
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
void WriteComponents(TByteWriter& w, TOutlineComponents& aComponents, bool aHasInstructions, bool aHasOverlap) {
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
        w.U16(index, "glyphIndex");
        if (flags & gcfArgsAreWords) {
            w.I16(ox, "argument1");
            w.I16(oy, "argument2");
        } else {
            w.I8(ox, "argument1");
            w.I8(oy, "argument2");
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

// The point box a reader finds for a composite: its components placed at the offsets
// the record holds (rounded), not at the fractions the document may keep; measured on
// the placed points themselves.
TDoubleRect WrittenCompositeBox(TOutlineComponents& aComponents, TBaseLayer* aBaseLayer, const TDoubleRect& aFallback) {
    TPointBoxUnion placed;
    for (int32_t i = 0; i < aComponents.Count(); ++i) {
        TCompositeMember written;
        written.AssignEx(*aComponents[i]);
        written.RoundOffset();
        aComponents[i]->MergePlacedPointBoxes(aBaseLayer, written.GetMatrix(), placed);
    }
    return placed.Points ? placed.Box : aFallback;
}

// Whether every component lies at whole offsets (within the record's range), where the
// record places it just as the document does.
bool OffsetsWritten(TOutlineComponents& aComponents) {
    const auto whole = [](double v) { return v == std::floor(v) && std::fabs(v) <= 32768; };
    for (int32_t i = 0; i < aComponents.Count(); ++i)
        if (!whole(aComponents[i]->offsetX) || !whole(aComponents[i]->offsetY)) return false;
    return true;
}

void WriteRecord(TStream& aStream, const std::vector<uint8_t>& aBytes) {
    AppendBytes(aStream, aBytes.data(), aBytes.size());
}

// An empty list kept per thread, so that writing a font allocates its room once instead
// of once a glyph.
template <typename T>
std::vector<T>& Scratch() {
    thread_local std::vector<T> list;
    list.clear();
    return list;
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
        std::vector<uint8_t>& bytes = Scratch<uint8_t>();
        TByteWriter w(bytes);
        // A point box due to be measured, of components at whole offsets, is the record's
        // own: measured once, it is written and kept.
        TOutlineComponents& components = fElements.OutlineComponents();
        WriteHeader(w, -1,
                    BoundingBoxesRefreshDue(fBoundingBoxesOutdated) && OffsetsWritten(components)
                        ? BoundingBox()
                        : WrittenCompositeBox(components, BaseLayer(), BoundingBox()));
        WriteComponents(w, components, hasInstructions, aHasOverlap);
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
    TOutlineContours& all = fElements.OutlineContours();
    std::vector<const TContour*>& contours = Scratch<const TContour*>();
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
    // The point box: the stored one while it holds in whole units (as read, or as set),
    // else the box of the points as they are written (rounded), measured on the way:
    // what a reader measures.
    const auto whole = [](double v) { return v == std::floor(v); };
    const bool measure = BoundingBoxesRefreshDue(fBoundingBoxesOutdated) || !whole(fBoundingBoxPoint.Left) ||
                         !whole(fBoundingBoxPoint.Top) || !whole(fBoundingBoxPoint.Right) ||
                         !whole(fBoundingBoxPoint.Bottom);
    TDoubleRect box = measure ? TDoubleRect{} : fBoundingBoxPoint;
    bool first = true;

    // Scratch space kept per thread, so that writing a font allocates it once.
    thread_local TSimpleGlyphEncoder points;
    points.Clear();
    points.Reserve(static_cast<size_t>(pointCount));
    int32_t prevX = 0;
    int32_t prevY = 0;
    int32_t index = 0;
    for (int32_t c = 0; c < contourCount; ++c) {
        for (const TTrueTypePoint& point : contours[c]->Points()) {
            const int32_t x = RoundClamped(point.Coordinate.X);
            const int32_t y = RoundClamped(point.Coordinate.Y);
            // The box of the points as written, rounded, as a reader measures it.
            if (measure) {
                if (first) {
                    box = {double(x), double(y), double(x), double(y)};
                    first = false;
                } else {
                    box.Left = std::min<double>(box.Left, x);
                    box.Top = std::min<double>(box.Top, y);
                    box.Right = std::max<double>(box.Right, x);
                    box.Bottom = std::max<double>(box.Bottom, y);
                }
            }
            const int32_t dx = x - prevX;
            const int32_t dy = y - prevY;
            if (dx < -32768 || dx > 32767 || dy < -32768 || dy > 32767)
                RaiseFontExceptionFmt("Points %d and %d of the glyph lie more than 32767 units apart, "
                                      "which a glyf record cannot hold",
                                      {index - 1, index});
            points.Add(dx, dy, point.OnCurve, (aHasOverlap && index == 0) ? uint8_t(gpfOverlapSimple) : uint8_t(0));
            prevX = x;
            prevY = y;
            ++index;
        }
    }

    std::vector<uint8_t>& bytes = Scratch<uint8_t>();
    bytes.reserve(12 + size_t(contourCount) * 2 + size_t(fInstructionStream.size()) + size_t(points.Size()));
    TByteWriter w(bytes);
    WriteHeader(w, contourCount, box);
    int32_t total = 0;
    for (int32_t c = 0; c < contourCount; ++c) {
        total += contours[c]->Count();
        w.U16(total - 1, "endPtsOfContours");
    }
    if (withInstructions)
        WriteInstructions(w, fInstructionStream);
    else
        w.U16(uint16_t{0});
    points.WriteTo(w);
    WriteRecord(StreamData, bytes);
}

void TOutlineBase::SaveToStreamWoffComposite(TStream& StreamData) {
    std::vector<uint8_t> bytes;
    TByteWriter w(bytes);
    WriteComponents(w, fElements.OutlineComponents(), !fInstructionStream.isEmpty(), false);
    WriteRecord(StreamData, bytes);
}

// --- reading -------------------------------------------------------------------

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
    TByteCursor r = TByteCursor::Zeroing(data, data + length);
    const int16_t numberOfContours = r.I16();
    const auto leave = [&] { StreamData.SetPosition(start + r.Position()); };
    const auto exceeded = [&] {
        fElements.Clear();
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
        // Kept per thread, so that reading a font allocates its room once.
        thread_local std::vector<TCompositeMember> members;
        members.clear();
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
        for (const TCompositeMember& m : members) fElements.AddComponent()->Component() = m;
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
    thread_local TSimpleGlyphPoints glyf;
    thread_local std::vector<int32_t> contourSizes;
    TByteCursor ends = r.Split(int64_t(contourCount) * 2);
    if (r.Overran()) {
        exceeded();
        return;
    }
    const uint16_t pointCount = static_cast<uint16_t>(ends.U16At(2 * (contourCount - 1)) + 1);
    if (pointCount == 0) RaiseFontExceptionFmt("Simple Glyph with %d number of points", {int32_t(pointCount)});
    contourSizes.resize(static_cast<size_t>(contourCount));
    int32_t previous = -1;
    for (int32_t c = 0; c < contourCount; ++c) {
        const int32_t end = ends.U16();
        if (end < previous) {
            TWarningCollector::AddFmt(QStringLiteral("Invalid end point index %d of contour %d in glyph %d"),
                                      {end, c, aGlyphId});
            leave();
            return;
        }
        contourSizes[static_cast<size_t>(c)] = end - previous;
        previous = end;
    }

    const uint16_t instructionLength = r.U16();
    if (const uint8_t* bytes = r.Take(instructionLength); bytes && instructionLength)
        fInstructionStream = QByteArray(reinterpret_cast<const char*>(bytes), instructionLength);

    // The flags, expanded; a repeat beyond the last point is cut there.
    int64_t repeatCutAt = -1;
    DecodeSimpleGlyphPoints(r, pointCount, glyf, repeatCutAt);
    if (repeatCutAt >= 0)
        TWarningCollector::AddFmt(QStringLiteral("Invalid repeat count in glyf data! Pos %d"),
                                  {static_cast<int64_t>(start + repeatCutAt)});
    if (r.Overran()) {
        exceeded();
        return;
    }

    size_t p = 0;
    for (int32_t c = 0; c < contourCount; ++c) {
        TContour& contour = fElements.AddPath(bcQuadraticTTF)->Contour();
        const int32_t count = contourSizes[static_cast<size_t>(c)];
        contour.Reserve(count);
        for (int32_t k = 0; k < count; ++k, ++p)
            contour.Add(TTrueTypePoint({double(glyf.X[p]), double(glyf.Y[p])}, (glyf.Flags[p] & gpfOnCurve) != 0));
    }
    leave();
}

} // namespace vellumite
