/*
 * Composes matrices, records paths as data and stretches bitmaps by nearest pixel. A path keeps
 * its steps beside separate lists of points and matrices, and a replay takes from those lists what
 * each step needs, so a recording method must append exactly what its step calls for.
 */
#include "platform/path_canvas.h"

#include <algorithm>

namespace vellumite {

TCanvasMatrix TCanvasMatrix::Then(const TCanvasMatrix& aNext) const
{
    TCanvasMatrix r;
    // Points are row vectors, so this matrix is the left factor and its translation passes through
    // aNext: a move by (10, 0) and then a doubling gives Dx = 20, the other order 10.
    r.M11 = M11 * aNext.M11 + M12 * aNext.M21;
    r.M12 = M11 * aNext.M12 + M12 * aNext.M22;
    r.M21 = M21 * aNext.M11 + M22 * aNext.M21;
    r.M22 = M21 * aNext.M12 + M22 * aNext.M22;
    r.Dx = Dx * aNext.M11 + Dy * aNext.M21 + aNext.Dx;
    r.Dy = Dx * aNext.M12 + Dy * aNext.M22 + aNext.Dy;
    return r;
}

TCanvasPoint TCanvasMatrix::Map(const TCanvasPoint& aPoint) const
{
    return {aPoint.X * M11 + aPoint.Y * M21 + Dx, aPoint.X * M12 + aPoint.Y * M22 + Dy};
}

// ---------------------------------------------------------------------------

TCanvasPath::TCanvasPath() : fData(std::make_unique<TData>()) {}
TCanvasPath::~TCanvasPath() = default;
// The recorded data is copied, not shared, so both paths can be extended apart.
TCanvasPath::TCanvasPath(const TCanvasPath& aOther)
    : fData(std::make_unique<TData>(*aOther.fData)), fFillRule(aOther.fFillRule) {}
TCanvasPath& TCanvasPath::operator=(const TCanvasPath& aOther)
{
    *fData = *aOther.fData;
    fFillRule = aOther.fFillRule;
    return *this;
}

void TCanvasPath::MoveTo(const TCanvasPoint& aPoint)
{
    fData->Steps.push_back(TStep::psMoveTo);
    fData->Points.push_back(aPoint);
}
void TCanvasPath::LineTo(const TCanvasPoint& aPoint)
{
    fData->Steps.push_back(TStep::psLineTo);
    fData->Points.push_back(aPoint);
}
void TCanvasPath::QuadCurveTo(const TCanvasPoint& aControl, const TCanvasPoint& aEnd)
{
    fData->Steps.push_back(TStep::psQuadCurveTo);
    fData->Points.insert(fData->Points.end(), {aControl, aEnd});
}
void TCanvasPath::CurveTo(const TCanvasPoint& aControl1, const TCanvasPoint& aControl2, const TCanvasPoint& aEnd)
{
    fData->Steps.push_back(TStep::psCurveTo);
    fData->Points.insert(fData->Points.end(), {aControl1, aControl2, aEnd});
}
// A close or a matrix alone leaves a path empty.
void TCanvasPath::ClosePath()
{
    if (!IsEmpty()) fData->Steps.push_back(TStep::psClosePath);
}
void TCanvasPath::ApplyMatrix(const TCanvasMatrix& aMatrix)
{
    if (IsEmpty()) return;
    fData->Steps.push_back(TStep::psMatrix);
    fData->Matrices.push_back(aMatrix);
}
// Judging by points is enough: each drawing step adds at least one, and the other steps are
// refused while there are none.
bool TCanvasPath::IsEmpty() const { return fData->Points.empty(); }

void StretchBitmapToCanvas(TBitmap32& aTarget, int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom,
                           const TBitmap32& aSource)
{
    // 64-bit, because the difference of two 32-bit edges can overflow 32 bits. The sign is kept
    // for mirroring.
    const int64_t w = int64_t(aRight) - aLeft;
    const int64_t h = int64_t(aBottom) - aTop;
    if (w == 0 || h == 0 || aSource.Empty() || aTarget.Empty()) return;
    const int64_t x0 = std::max<int64_t>(std::min<int64_t>(aLeft, aRight), 0);
    const int64_t x1 = std::min<int64_t>(std::max<int64_t>(aLeft, aRight), aTarget.Width());
    const int64_t y0 = std::max<int64_t>(std::min<int64_t>(aTop, aBottom), 0);
    const int64_t y1 = std::min<int64_t>(std::max<int64_t>(aTop, aBottom), aTarget.Height());
    for (int64_t y = y0; y < y1; ++y) {
        // The source pixel whose area holds this pixel's centre (a negative extent mirrors).
        const int64_t sy = ((2 * (y - aTop) + 1) * aSource.Height()) / (2 * h);
        if (sy < 0 || sy >= aSource.Height()) continue;
        const TColor32* src = aSource.ScanLine(int32_t(sy));
        TColor32* dst = aTarget.ScanLine(int32_t(y));
        for (int64_t x = x0; x < x1; ++x) {
            // Doubling both sides keeps the pixel centre whole: 2 source pixels over 4 target ones
            // from left 0 give sx 0, 0, 1, 1; with left 4 and right 0, w is -4 and they come out
            // 1, 1, 0, 0.
            const int64_t sx = ((2 * (x - aLeft) + 1) * aSource.Width()) / (2 * w);
            if (sx < 0 || sx >= aSource.Width()) continue;
            dst[x] = src[sx] & 0x00FFFFFFu;
        }
    }
}

} // namespace vellumite
