#include "glyph/outline_drawing.h"

#include <algorithm>
#include <cmath>

namespace vellumite {

namespace {

// Receives the elements' device points into a canvas path.
class TCanvasPathData final : public TPathData {
public:
    explicit TCanvasPathData(TCanvasPath& aPath) : fPath(aPath) {}
    void MoveTo(const TPointF& aPoint) override { fPath.MoveTo(P(aPoint)); }
    void LineTo(const TPointF& aPoint) override { fPath.LineTo(P(aPoint)); }
    void QuadCurveTo(const TPointF& aControl, const TPointF& aEnd) override
    {
        fPath.QuadCurveTo(P(aControl), P(aEnd));
    }
    void CurveTo(const TPointF& aControl1, const TPointF& aControl2, const TPointF& aEnd) override
    {
        fPath.CurveTo(P(aControl1), P(aControl2), P(aEnd));
    }
    void ClosePath() override { fPath.ClosePath(); }

private:
    static TCanvasPoint P(const TPointF& aPoint) { return {aPoint.X, aPoint.Y}; }
    TCanvasPath& fPath;
};

TCanvasPoint Mapped(double aX, double aY, const TCM& aMatrix)
{
    const TPointF p = TransformToPointF(TCoordinatePoint{aX, aY}, aMatrix);
    return {p.X, p.Y};
}

void AddRectangle(TCanvasPath& aPath, double aLeft, double aTop, double aRight, double aBottom)
{
    aPath.MoveTo({aLeft, aTop});
    aPath.LineTo({aLeft, aBottom});
    aPath.LineTo({aRight, aBottom});
    aPath.LineTo({aRight, aTop});
    aPath.ClosePath();
}

void FillBar(TDrawingCanvas& aCanvas, TColor32 aColor, double aAdvance, double aTop, double aBottom,
             const TCM& aMatrix)
{
    const TCanvasPoint a = Mapped(0, aTop, aMatrix);
    const TCanvasPoint b = Mapped(aAdvance, aBottom, aMatrix);
    aCanvas.SetFillColor(aColor);
    aCanvas.FillRect({a.X, a.Y, b.X, b.Y}, 1);
}

} // namespace

void DrawOutlineElements(TDrawingCanvas& aCanvas, const TOutlineElements& aElements, TOutlineDrawOptions aOptions,
                         TOutlinePositionScaleTransformData aPlacement)
{
    TCanvasPath path;
    TCanvasPathData data(path);
    aElements.AddToPath(data, aOptions, aPlacement.Matrix());
    DrawOutlinePath(aCanvas, aElements, path, aOptions, aPlacement);
}

void DrawOutlinePath(TDrawingCanvas& aCanvas, const TOutlineElements& aElements, const TCanvasPath& aPath,
                     TOutlineDrawOptions aOptions, TOutlinePositionScaleTransformData aPlacement)
{
    if (aOptions.GlyphOutlineMode != gomFMX_Winding && aOptions.GlyphOutlineMode != gomFMX_Alternate &&
        aOptions.GlyphOutlineMode != gomFMX_OpenContours)
        throw EOutlineDrawing(QStringLiteral("Invalid GlyphOutlineMode"));
    if (aCanvas.Width() == 0 || aCanvas.Height() == 0) return;
    const TCM matrix = aPlacement.Matrix();
    if (!aCanvas.BeginScene()) return;
    aCanvas.SetStrokeCap(TStrokeCap::scRound);
    aCanvas.SetStrokeJoin(TStrokeJoin::sjRound);
    DrawOutlineBackground(aCanvas, aOptions);
    DrawOutlineMetrics(aCanvas, aOptions, matrix);
    FillAndStrokeOutlinePath(aCanvas, aPath, aOptions, aPlacement);
    DrawUnderlineAndStrikethrough(aCanvas, aOptions, matrix);
    DrawOutlineNodes(aCanvas, aElements, aOptions, matrix);
    aCanvas.EndScene();
}

void DrawOutlineBackground(TDrawingCanvas& aCanvas, const TOutlineDrawOptions& aOptions)
{
    if (!aOptions.FillBackground || !aCanvas.BeginScene()) return;
    aCanvas.Clear(aOptions.BackgroundColor);
    const double w = aCanvas.Width(), h = aCanvas.Height(), centre = w / 2;
    if (aOptions.IncludeLayerTag) {
        if (aOptions.GlyphTagColor != 0) {
            aCanvas.SetFillColor(aOptions.GlyphTagColor);
            aCanvas.FillRect({0, 0, centre, h}, 1);
        }
        if (aOptions.LayerTagColor != 0) {
            aCanvas.SetFillColor(aOptions.LayerTagColor);
            aCanvas.FillRect({centre, 0, w, h}, 1);
        }
    } else if (aOptions.GlyphTagColor != 0) {
        aCanvas.SetFillColor(aOptions.GlyphTagColor);
        aCanvas.FillRect({0, 0, w, h}, 1);
    }
    aCanvas.EndScene();
}

void DrawOutlineMetrics(TDrawingCanvas& aCanvas, const TOutlineDrawOptions& aOptions, const TCM& aMatrix)
{
    if (!aOptions.ShowMetrics) return;
    const TCanvasPoint o = Mapped(aOptions.SlantOffset, 0, aMatrix);
    const TCanvasRectF r{0, 0, double(aCanvas.Width()), double(aCanvas.Height())};
    // Lines through the origin lean with the slant angle about the origin.
    TCanvasMatrix skew;
    skew.M21 = std::tan(aOptions.SlantAngle * M_PI / 180);
    const TCanvasMatrix k =
        TCanvasMatrix::Translation(-o.X, -o.Y).Then(skew).Then(TCanvasMatrix::Translation(o.X, o.Y));
    aCanvas.SetFillColor(aOptions.LineColor);
    aCanvas.SetStrokeColor(aOptions.LineColor);
    aCanvas.SetStrokeThickness(0.1);
    TCanvasPath path;
    if (aOptions.AdvanceWidth == 0) {
        aCanvas.FillRect(r, 0.04);
        AddRectangle(path, r.Left - 50000, r.Top, o.X, r.Bottom);
        path.ApplyMatrix(k);
        aCanvas.DrawPath(path, 1);
    } else {
        const TCanvasPoint a = Mapped(double(aOptions.SlantOffset) + aOptions.AdvanceWidth, 0, aMatrix);
        AddRectangle(path, r.Left - 50000, r.Top, o.X, r.Bottom);
        AddRectangle(path, r.Right + 50000, r.Top, a.X, r.Bottom);
        path.ApplyMatrix(k);
        aCanvas.FillPath(path, 0.05);
    }
    aCanvas.DrawLine({r.Left, o.Y}, {r.Right, o.Y}, 1);
}

float ScaledPenWidth(float aWidth, const TOutlinePositionScaleTransformData& aPlacement)
{
    if (aPlacement.Scale < 0.25) return std::max(1.0f, float(aWidth * 4 * aPlacement.Scale));
    return std::max(1.0f, aWidth);
}

void FillAndStrokeOutlinePath(TDrawingCanvas& aCanvas, const TCanvasPath& aPath, const TOutlineDrawOptions& aOptions,
                              const TOutlinePositionScaleTransformData& aPlacement)
{
    aCanvas.SetFillColor(aOptions.FillColor);
    if (aOptions.GlyphOutlineMode == gomFMX_OpenContours) {
        // Open shapes are drawn as strokes, never filled.
        if (aOptions.FillOutline) {
            aCanvas.SetStrokeColor(aOptions.FillColor);
            aCanvas.SetStrokeThickness(ScaledPenWidth(aOptions.StrokeWidth, aPlacement));
            aCanvas.DrawPath(aPath, 1);
        }
    } else if (aOptions.FillOutline) {
        TCanvasPath filled(aPath);
        filled.SetFillRule(aOptions.GlyphOutlineMode == gomFMX_Alternate ? TFillRule::frEvenOdd
                                                                         : TFillRule::frNonZero);
        aCanvas.FillPath(filled, 1);
    }
    if (aOptions.DrawLine) {
        aCanvas.SetStrokeColor(aOptions.LineColor);
        aCanvas.SetStrokeThickness(ScaledPenWidth(aOptions.PenWidth, aPlacement));
        aCanvas.DrawPath(aPath, 1);
    }
}

void DrawUnderlineAndStrikethrough(TDrawingCanvas& aCanvas, const TOutlineDrawOptions& aOptions, const TCM& aMatrix)
{
    if (aOptions.ShowUnderline)
        FillBar(aCanvas, aOptions.LineColor, aOptions.AdvanceWidth, aOptions.UnderlinePosition,
                double(aOptions.UnderlinePosition) - aOptions.UnderlineThickness, aMatrix);
    if (aOptions.ShowStrikethrough)
        FillBar(aCanvas, aOptions.LineColor, aOptions.AdvanceWidth, aOptions.StrikethroughPosition,
                double(aOptions.StrikethroughPosition) - aOptions.StrikethroughSize, aMatrix);
}

void DrawOutlineNodes(TDrawingCanvas& aCanvas, const TOutlineElements& aElements, const TOutlineDrawOptions& aOptions,
                      const TCM& aMatrix)
{
    if (!aOptions.ShowNodes) return;
    aCanvas.SetFillColor(aOptions.NodeColor);
    aCanvas.SetStrokeCap(TStrokeCap::scFlat);
    aCanvas.SetStrokeJoin(TStrokeJoin::sjMiter);
    for (int32_t i = 0; i < aElements.Count(); ++i) {
        const TOutlinePath* path = aElements.Items(i)->AsPath();
        if (!path) continue;
        const TContour& contour = path->Contour();
        for (int32_t j = 0; j < contour.Count(); ++j) {
            const TTrueTypePoint& p = contour.Items(j);
            const TCanvasPoint c = Mapped(p.Coordinate.X, p.Coordinate.Y, aMatrix);
            const double r = p.OnCurve ? aOptions.NodeRadiusOn : aOptions.NodeRadiusOff;
            aCanvas.FillEllipse({c.X - r, c.Y - r, c.X + r, c.Y + r}, 1);
        }
    }
}

void DrawGlyphBackground(TDrawingCanvas& aCanvas, TOutlineDrawOptions aOptions,
                         TOutlinePositionScaleTransformData aPlacement)
{
    if (!aCanvas.BeginScene()) return;
    DrawOutlineBackground(aCanvas, aOptions);
    DrawOutlineMetrics(aCanvas, aOptions, aPlacement.Matrix());
    aCanvas.EndScene();
}

bool DrawSVGDocument(TDrawingCanvas& aCanvas, const QByteArray& aDocument, TOutlineDrawOptions aOptions,
                     TOutlinePositionScaleTransformData aPlacement)
{
    if (!aCanvas.BeginScene()) return false;
    DrawOutlineBackground(aCanvas, aOptions);
    DrawOutlineMetrics(aCanvas, aOptions, aPlacement.Matrix());
    const bool drawn =
        aCanvas.DrawSvgDocument(aDocument, aPlacement.Scale, {aPlacement.Origin.X, aPlacement.Origin.Y});
    aCanvas.EndScene();
    return drawn;
}

void DrawPositionedGlyph(TDrawingCanvas& aCanvas, const TDrawableGlyph& aGlyph, const TOutlineDrawOptions& aOptions,
                         const TOutlinePositionScaleTransformData& aPlacement)
{
    if (aGlyph.IsNewLine()) return;
    if (TDrawableLayer* layer = aGlyph.GetLayer()) layer->DrawOnBitmap(aCanvas, aOptions, aPlacement);
}

} // namespace vellumite
