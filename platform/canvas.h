#pragma once
// A canvas over a 32-bit bitmap or over any painter (a printer, a widget): lines with
// geometric pens, filled rectangles, pictures, single-line and word-wrapped text, in a
// user unit that a scale maps onto device pixels. Text needs the GUI side of the
// platform to be running (a GUI application object).

#include <QString>
#include <memory>

#include "platform/bitmap32.h"

class QPainter;

namespace vellumite {

struct TCanvasRect {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

enum class TTextAlign { taLeft, taRight, taCenter };

class TCanvas {
public:
    // Draws into the bitmap, which must outlive the canvas and keep its size.
    explicit TCanvas(TBitmap32& target);
    // Draws through a painter already active on its device, which must outlive the
    // canvas; the painter's transformation at this moment is the canvas's origin, and
    // the painter's state is restored when the canvas goes.
    explicit TCanvas(QPainter& painter);
    virtual ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // Pixels per user unit (1 by default).
    void SetScale(double pixelsPerUnit);
    double Scale() const { return fScale; }
    void SetAntialiasing(bool on);

    // A solid pen with mitred joins and square ends; width in user units.
    void SetPen(TColor32 color, double width);
    void Line(double x1, double y1, double x2, double y2);
    // A closed or open polyline through the points (x0, y0, x1, y1, ...).
    void Polyline(const double* coordinates, int count);
    void FillRect(const TCanvasRect& rect, TColor32 color);
    // The picture stretched (smoothly) onto the rectangle.
    void DrawBitmap(const TCanvasRect& rect, const TBitmap32& bitmap);

    // True when the system has a font of that family name (not a substitute).
    static bool FontExists(const QString& family);
    // Font size in points, where a point is 1/72 inch at `dotsPerInch` of the scale.
    void SetFont(const QString& family, double points, bool bold, double dotsPerInch);
    // Height of a line of text and width of a text, in user units.
    double TextHeight(const QString& text) const;
    double TextWidth(const QString& text) const;
    // Height of a line of text in the current font's face at another size (as SetFont
    // takes it), in user units: the face is resized, without Qt matching the font again.
    double LineHeightAtSize(double points, double dotsPerInch) const;
    // True when the font has a glyph for the first character of the text.
    bool HasGlyph(const QString& text) const;
    // One line of text in the rectangle, horizontally aligned and vertically centred
    // (taCenter) or from the top (others); clipped to nothing, transparent background.
    void DrawText(const TCanvasRect& rect, const QString& text, TTextAlign align, TColor32 color = clBlack32);
    // Text broken into lines at word boundaries to the rectangle's width, left aligned
    // from its top (line breaks in the text start new lines); returns the height used.
    double DrawTextWrapped(const TCanvasRect& rect, const QString& text, TColor32 color = clBlack32);

private:
    struct TPainter;
    std::unique_ptr<TPainter> fPainter;
    double fScale = 1.0;
};

} // namespace vellumite
