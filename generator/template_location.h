#pragma once
// Finding the printed template in a page image: the ink threshold, the frame (the
// largest connected set of dark pixels that spans more than half the page both ways
// and reaches into its central quarter), its four outer corners to a fraction of a
// pixel, the skew test, and the mapping from template fractions to page pixels that
// cell cutting uses.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "fontdata/font_data_types.h"
#include "platform/bitmap32.h"

namespace vellumite {

// A one-bit-per-pixel image: a set bit is white, a clear bit black. Rows of
// (Width + 31) div 32 words of 32 bits; pixel (X, Y) is bit X mod 32 of word X div 32.
class TBlackAndWhiteGrid {
public:
    TBlackAndWhiteGrid() = default;
    virtual ~TBlackAndWhiteGrid() = default;

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    // Resizing leaves the bits undefined until Clear; a size of 0 or less frees them.
    void SetWidth(int32_t value);
    void SetHeight(int32_t value);
    void SetSize(int32_t width, int32_t height);
    // All black for opaque black, all white for any other colour.
    void Clear(TColor32 FillColor);

    TColor32 OuterColor() const { return FOuterColor; }
    void SetOuterColor(TColor32 value) { FOuterColor = value; }

    // No bounds check.
    TColor32 GetPixel(int32_t X, int32_t Y) const { return IsWhite(X, Y) ? clWhite32 : clBlack32; }
    void SetPixel(int32_t X, int32_t Y, TColor32 Value)
    {
        if (Value == clBlack32)
            SetBlack(X, Y);
        else
            Grid[WordIndex(X, Y)] |= 1u << (X & 31);
    }
    // The outer colour outside the grid; writes outside do nothing.
    TColor32 GetPixelS(int32_t X, int32_t Y) const;
    void SetPixelS(int32_t X, int32_t Y, TColor32 Value);

    // Bit access for the fast paths.
    int32_t WordsPerRow() const { return fWordsPerRow; }
    bool IsWhite(int32_t X, int32_t Y) const { return (Grid[WordIndex(X, Y)] >> (X & 31)) & 1u; }
    void SetBlack(int32_t X, int32_t Y) { Grid[WordIndex(X, Y)] &= ~(1u << (X & 31)); }
    std::vector<uint32_t>& Words() { return Grid; }
    const std::vector<uint32_t>& Words() const { return Grid; }

    // The grid as a 32-bit bitmap, and as a bitmap file, for inspection.
    void ToBitmap(TBitmap32& bitmap) const;
    void SaveToFile(const QString& FileName) const;

private:
    size_t WordIndex(int32_t X, int32_t Y) const { return size_t(Y) * size_t(fWordsPerRow) + size_t(X >> 5); }
    void Resize();

    int32_t FHeight = 0;
    int32_t FWidth = 0;
    int32_t fWordsPerRow = 0;
    std::vector<uint32_t> Grid;
    TColor32 FOuterColor = clWhite32;
};

// One connected set of dark pixels.
struct TInkComponent {
    int32_t SeedX = 0;
    int32_t SeedY = 0;
    int32_t Count = 0;
    int32_t MinX = 0;
    int32_t MaxX = 0;
    int32_t MinY = 0;
    int32_t MaxY = 0;
    bool TouchesCentre = false;
};

// A point of the frame in page pixels (a pixel's centre at whole coordinates).
// FindCorner finds whole pixels; the frame's corners lie between them.
struct TCornerPoint {
    bool Found = false;
    double X = 0;
    double Y = 0;
};

// The frame's corners in image coordinates (y downward).
struct TFrameCorners {
    bool Found = false;
    // Degrees: the largest difference between a side's angle and the mean of all four.
    double MaxDeviation = 0;
    // How far the frame is from a rectangle seen through a camera not held quite flat:
    // Shear, in degrees, is how far the mean angle of the left and right sides is from
    // that of the top and bottom (perspective leans opposite sides towards each other,
    // it does not shear them); Keystone is the larger difference of two opposite sides'
    // lengths against their mean (0.03: one side 3 % shorter).
    double Shear = 0;
    double Keystone = 0;
    TCornerPoint TopLeft, BottomLeft, TopRight, BottomRight;
    // The page lies upside down: the frame's band without grid lines, the header, is
    // at its bottom and the grid's cell lines reach its top. The corners are then those
    // of the page as it lies; it is to be turned and located again.
    bool UpsideDown = false;
};

enum class TFrameCornerKind { fcTopLeft, fcBottomLeft, fcTopRight, fcBottomRight };

// Error codes of page analysis that these steps report.
enum : int32_t {
    kErrorNoFrame = 2,
    kErrorCornerMissing = 3,
    kErrorSkewed = 8,
    kErrorNoIntersection = 9,
};

// The largest side-angle deviation, in degrees, with which a page is still accepted.
constexpr double kMaxSideAngleDeviation = 0.75;
// A photographed page is accepted beyond that deviation as long as its frame is a
// rectangle in perspective: sheared less than kMaxSideAngleDeviation and keystoned less
// than this. Pages come photographed with keystones up to about 3 %; a frame whose
// corner was found in the wrong place is far more out of shape.
constexpr double kMaxKeystone = 0.04;

// Whether a frame's shape is that of the printed frame, scanned or photographed.
bool FrameIsRectangular(const TFrameCorners& aCorners);

// The projective map of the template's unit square onto the frame's four corners:
// template fractions (X across, Y down) to page pixels. A photographed page is the
// printed page seen through such a map, so rows and columns that perspective draws
// closer together on the far side of the page are placed where they were printed; on
// a page that is only turned or scaled the map is the plain interpolation between the
// corners.
class TFrameProjection {
public:
    explicit TFrameProjection(const TFrameCorners& aCorners);
    // False when the corners span no four-sided shape (three on one line, crossed).
    bool Valid() const { return fValid; }
    // False when the point lies on or beyond the horizon of the map.
    bool Map(double X, double Y, TCoordinatePoint& aPoint) const;
    // The derivative at (X, Y): aJ[r][c] is how page coordinate r (x, y) changes with
    // fraction c (X, Y). False where Map fails or the map is flat there.
    bool Derivative(double X, double Y, double aJ[2][2]) const;
    // The fractions of a page point: Map's inverse. False off the map.
    bool Unmap(double x, double y, double& X, double& Y) const;

private:
    // x = (A X + B Y + C) / w, y = (D X + E Y + F) / w, w = G X + H Y + 1.
    double A = 0, B = 0, C = 0, D = 0, E = 0, F = 0, G = 0, H = 0;
    bool fValid = false;
};

// Luminance of a pixel on the 0..255 scale.
inline int32_t PixelLuminance(TColor32 c)
{
    return int32_t((61u * RedComponent(c) + 174u * GreenComponent(c) + 21u * BlueComponent(c)) >> 8);
}

// The page-location steps of the template-to-font worker.
class TTemplateLocator {
public:
    // The ink threshold on the 0..255 luminance scale; -1 asks for the automatic one,
    // which LocateFrame then stores here.
    int32_t Threshold = -1;
    // Polled between columns of the frame scan: true when the run was stopped or failed.
    std::function<bool()> Stopped;
    // Receives the error codes above (mapping failures).
    std::function<void(int32_t code)> OnError;

    // The darkness limit for frame finding: a pixel is dark when its luminance is below it.
    int32_t BlackThresholdCorners() const;

    static uint8_t CalcInkThreshold(const TBitmap32& page);
    // The frame; on return the grid (resized to the page) holds exactly its pixels as
    // black. Count 0 when not found.
    TInkComponent LocateFrame(TBitmap32& page, TBlackAndWhiteGrid& grid);
    // The flood fill from one dark pixel, connecting pixels up to two pixels apart.
    TInkComponent TraceComponent(const TBitmap32& page, TBlackAndWhiteGrid& grid, int32_t x, int32_t y, int32_t limit);
    // Corners, skew measure and the refined frame below the header band (fraction h).
    // The corners are where the frame's sides, each a line fitted through its outer
    // edge to a fraction of a pixel, meet; a corner of a side that cannot be fitted
    // stays the frame pixel FindCorner found.
    TFrameCorners FindFrameCorners(const TBitmap32& page, TBlackAndWhiteGrid& grid, double h, int32_t limit);
    static TCornerPoint FindCorner(TFrameCornerKind kind, const TBlackAndWhiteGrid& grid, int32_t radius, int32_t depth,
                                   int32_t limit);
    // The page point of the template fractions X (across) and Y (down); false, with
    // error 9 reported, when the two mapping lines do not meet.
    bool MapTemplatePoint(const TFrameCorners& corners, double X, double Y, TCoordinatePoint& result);

private:
    bool IsStopped() const { return Stopped && Stopped(); }
};

} // namespace vellumite
