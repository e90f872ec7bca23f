#pragma once
// The path object that outline elements draw themselves into: device points in
// single precision, y pointing down. The canvas of the drawing code fills or strokes
// it; tests record it.

#include "fontdata/font_data_types.h"

namespace vellumite {

class TPathData {
public:
    virtual ~TPathData() = default;
    virtual void MoveTo(const TPointF& aPoint) = 0;
    virtual void LineTo(const TPointF& aPoint) = 0;
    virtual void QuadCurveTo(const TPointF& aControl, const TPointF& aEnd) = 0;
    virtual void CurveTo(const TPointF& aControl1, const TPointF& aControl2, const TPointF& aEnd) = 0;
    virtual void ClosePath() = 0;
};

} // namespace vellumite
