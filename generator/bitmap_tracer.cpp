#include "generator/bitmap_tracer.h"

#include <QPainter>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/colors.h"
#include "generator/traced_curve_fitting.h"
#include "geometry/outline_contours.h"
#include "platform/exception.h"
#include "platform/numeric.h"

namespace vellumite {

namespace {

const QString kTooComplex = QStringLiteral("Image is too complex. The operation is cancelled.");

// Corner flags of an ink cell after the corner step; bit value 1 marks ink.
constexpr int32_t kInk = 1;
constexpr int32_t kTopLeft = 2;
constexpr int32_t kTopRight = 8;
constexpr int32_t kBottomRight = 32;
constexpr int32_t kBottomLeft = 128;
constexpr int32_t kStateFlag[4] = {kTopLeft, kTopRight, kBottomRight, kBottomLeft};

// Smoothing kernels for radius 1 (weights sum 17) and 2 (sum 84).
constexpr int32_t kKernel1[3][3] = {{1, 2, 1}, {2, 5, 2}, {1, 2, 1}};
constexpr int32_t kKernel2[5][5] = {
    {1, 2, 4, 2, 1}, {2, 4, 6, 4, 2}, {4, 6, 8, 6, 4}, {2, 4, 6, 4, 2}, {1, 2, 4, 2, 1}};

int32_t KernelWeight(int32_t aRadius, int32_t dx, int32_t dy) {
    if (aRadius == 1) return kKernel1[dy + 1][dx + 1];
    if (aRadius == 2) return kKernel2[dy + 2][dx + 2];
    return 1;  // other radii: a box filter
}

// Two colours and their cell values, the one seen last first: a cell image has few
// distinct colours, and most of it only two (paper and ink).
struct TTwoColours {
    QRgb Colour[2];
    uint8_t Value[2];
};

#if defined(__SSE2__)
// Writes the cell values of the 8 * kEights pixels from aRow to aCells (kEights is 1
// or 2) when every one has one of the two colours; false, writing nothing, when one
// has another.
template <int kEights>
bool OfTwo(const QRgb* aRow, const TTwoColours& aColours, uint8_t* aCells) {
    static_assert(kEights == 1 || kEights == 2);
    // -1 or 0 for each pixel, packed down to one byte each (the low eight bytes where
    // there are eight).
    auto matches = [&](QRgb aColour) {
        const __m128i colour = _mm_set1_epi32(int32_t(aColour));
        auto four = [&](int aFrom) {
            return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(aRow + aFrom)), colour);
        };
        const __m128i low = _mm_packs_epi32(four(0), four(4));
        return _mm_packs_epi16(low, kEights == 2 ? _mm_packs_epi32(four(8), four(12)) : low);
    };
    const __m128i isFirst = matches(aColours.Colour[0]), isSecond = matches(aColours.Colour[1]);
    constexpr int kAll = (1 << (8 * kEights)) - 1;
    if ((_mm_movemask_epi8(_mm_or_si128(isFirst, isSecond)) & kAll) != kAll) return false;
    const __m128i values = _mm_or_si128(_mm_and_si128(isFirst, _mm_set1_epi8(char(aColours.Value[0]))),
                                        _mm_andnot_si128(isFirst, _mm_set1_epi8(char(aColours.Value[1]))));
    if constexpr (kEights == 2) _mm_storeu_si128(reinterpret_cast<__m128i*>(aCells), values);
    else _mm_storel_epi64(reinterpret_cast<__m128i*>(aCells), values);
    return true;
}
#endif

} // namespace

// The working raster of a run: one byte per pixel (every value a step stores fits:
// lightness, 0 or 255, 0 or 1, the corner flags), row after row, inside a ring of
// kBorder cells that holds the value read outside the image. Reads up to kBorder
// cells outside need no check; writes land only inside. A new grid holds the ring
// alone: every step that makes one writes each cell inside before any is read.
class TTracingGrid {
public:
    static constexpr int32_t kBorder = 8;  // a whole word either side of a row

    TTracingGrid(int32_t W, int32_t H, uint8_t aOutside)
        : fWidth(W), fHeight(H), fStride(W + 2 * kBorder),
          fCells(new uint8_t[size_t(W + 2 * kBorder) * size_t(H + 2)]) {
        SetOutside(aOutside);
    }

    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }
    uint8_t* Row(int32_t y) { return fCells.get() + size_t(y + 1) * fStride + kBorder; }
    const uint8_t* Row(int32_t y) const { return fCells.get() + size_t(y + 1) * fStride + kBorder; }
    // Offset from a cell to the one below it.
    ptrdiff_t Stride() const { return fStride; }
    // Any position: outside the image, the value read outside.
    int32_t Get(int32_t x, int32_t y) const {
        if (x < 0 || y < 0 || x >= fWidth || y >= fHeight) return fOutside;
        return Row(y)[x];
    }
    // Changes the value read outside the image.
    void SetOutside(uint8_t aValue) {
        fOutside = aValue;
        const size_t stride = size_t(fStride);
        std::memset(fCells.get(), aValue, stride);
        std::memset(fCells.get() + size_t(fHeight + 1) * stride, aValue, stride);
        for (int32_t y = 0; y < fHeight; ++y) {
            uint8_t* row = Row(y);
            std::memset(row - kBorder, aValue, kBorder);
            std::memset(row + fWidth, aValue, kBorder);
        }
    }

private:
    int32_t fWidth, fHeight;
    ptrdiff_t fStride;
    uint8_t fOutside = 0;
    std::unique_ptr<uint8_t[]> fCells;
};

TBitmapToContours::TBitmapToContours() = default;
TBitmapToContours::~TBitmapToContours() = default;

void TBitmapToContours::DoProgress(const QString& aAction, int32_t aValue) {
    if (Terminated()) return;
    if (aAction == ProgressAction && aValue == ProgressValue) return;
    ProgressAction = aAction;
    ProgressValue = aValue;
    if (FOnProgress) FOnProgress(aAction, aValue);
}

void TBitmapToContours::DoFinished(TOutlineContours& aContours) {
    if (FFinishedGeneratingContours) FFinishedGeneratingContours(this, aContours);
}

bool TBitmapToContours::PrepareGrid(const QImage& aBitmap) {
    const int32_t W = FSourceWidth, H = FSourceHeight;
    TTracingGrid& grid = *TheDynamicIntegerArray;

    DoProgress(QStringLiteral("Analyze Image"), 1);
    const QImage image = aBitmap.format() == QImage::Format_ARGB32 ? aBitmap
                                                                     : aBitmap.convertToFormat(QImage::Format_ARGB32);
    const int32_t t = FInvertBitmap ? 255 - FThreshold : FThreshold;
    // Without smoothing, the lightness is thresholded as it is read (ink 1, paper 0).
    const bool thresholdNow = FSmoothFilter <= 0;
    auto valueOf = [&](QRgb aColour) {
        const int32_t L = AlphaColorLightness(static_cast<TAlphaColor>(aColour));
        const int32_t value = FInvertBitmap ? 255 - L : L;
        return uint8_t(thresholdNow ? (value > t ? 0 : 1) : value);
    };
    TTwoColours seen{};
    if (W > 0 && H > 0) {
        const QRgb corner = reinterpret_cast<const QRgb*>(image.constScanLine(0))[0];
        seen = {{corner, corner}, {valueOf(corner), valueOf(corner)}};
    }
    // A colour not seen last takes the place of the one seen before it.
    auto cellOf = [&](QRgb aColour) {
        if (aColour == seen.Colour[0]) return seen.Value[0];
        if (aColour == seen.Colour[1]) return seen.Value[1];
        seen.Colour[1] = seen.Colour[0];
        seen.Value[1] = seen.Value[0];
        seen.Colour[0] = aColour;
        seen.Value[0] = valueOf(aColour);
        return seen.Value[0];
    };
    for (int32_t y = 0; y < H; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint8_t* cells = grid.Row(y);
        int32_t x = 0;
#if defined(__SSE2__)
        // Sixteen pixels of the two colours (then eight) are passed at once; where
        // another comes, they are taken one by one, which makes it one of the two.
        auto pass = [&](auto aEights) {
            constexpr int32_t kCount = 8 * decltype(aEights)::value;
            for (; x + kCount <= W; x += kCount)
                if (!OfTwo<decltype(aEights)::value>(row + x, seen, cells + x))
                    for (int32_t i = x; i < x + kCount; ++i) cells[i] = cellOf(row[i]);
        };
        pass(std::integral_constant<int, 2>());
        pass(std::integral_constant<int, 1>());
#endif
        for (; x < W; ++x) cells[x] = cellOf(row[x]);
    }
    if (Terminated()) return false;

    DoProgress(QStringLiteral("Smooth Image"), 3);
    if (!thresholdNow) {
        // Thresholded (paper 255, ink 0), then smoothed into ink 1 and paper 0.
        for (int32_t y = 0; y < H; ++y) {
            uint8_t* cells = grid.Row(y);
            for (int32_t x = 0; x < W; ++x) cells[x] = cells[x] > t ? 255 : 0;
        }
        const int32_t r = FSmoothFilter;
        grid.SetOutside(255);  // outside counts as paper while smoothing
        auto smoothed = std::make_unique<TTracingGrid>(W, H, 0);
        for (int32_t y = 0; y < H; ++y) {
            uint8_t* out = smoothed->Row(y);
            for (int32_t x = 0; x < W; ++x) {
                int64_t sum = 0, weights = 0;
                for (int32_t dy = -r; dy <= r; ++dy)
                    for (int32_t dx = -r; dx <= r; ++dx) {
                        const int32_t w = KernelWeight(r, dx, dy);
                        sum += int64_t(w) * grid.Get(x + dx, y + dy);
                        weights += w;
                    }
                out[x] = sum / weights < 95 ? 1 : 0;
            }
        }
        TheDynamicIntegerArray = std::move(smoothed);
    }
    if (Terminated()) return false;

    DoProgress(QStringLiteral("Erode or Dilate"), 5);
    TTracingGrid& cells = *TheDynamicIntegerArray;
    const bool grow = FErode > 0;
    for (int32_t pass = 0; pass < std::abs(FErode); ++pass) {
        // Mark (bit value 2) the neighbours inside the image of every source cell.
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const bool ink = (cells.Row(y)[x] & kInk) != 0;
                if (ink != grow) continue;
                for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, H - 1); ++ny)
                    for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, W - 1); ++nx)
                        if (nx != x || ny != y) cells.Row(ny)[nx] |= 2;
            }
        for (int32_t y = 0; y < H; ++y) {
            uint8_t* row = cells.Row(y);
            for (int32_t x = 0; x < W; ++x) {
                const bool marked = (row[x] & 2) != 0;
                if (grow)
                    row[x] = marked ? 1 : (row[x] & kInk);
                else
                    row[x] = marked ? 0 : 1;
            }
        }
        if (Terminated()) return false;
    }
    return !Terminated();
}

namespace {

// Eight cells of a row as one word (byte i is cell i).
uint64_t LoadCells(const uint8_t* aCells) {
    uint64_t word;
    std::memcpy(&word, aCells, sizeof word);
    return word;
}

void StoreCells(uint8_t* aCells, uint64_t aWord) { std::memcpy(aCells, &aWord, sizeof aWord); }

} // namespace

void TBitmapToContours::MarkCorners() {
    const int32_t W = FSourceWidth, H = FSourceHeight;
    const TTracingGrid& cells = *TheDynamicIntegerArray;
    auto marked = std::make_unique<TTracingGrid>(W, H, 0);
    const ptrdiff_t down = cells.Stride();
    // Every cell holds 1 (ink) or 0 (paper), outside the image too, so a word or vector
    // of cells is flagged at once: a corner is on the outline unless its three
    // neighbours are all ink. A word may reach past the row's end into the ring, which
    // stays 0.
    auto flags = [](auto ink, auto above, auto below, auto left, auto right, auto aboveLeft, auto aboveRight,
                    auto belowRight, auto belowLeft) {
        const auto topLeft = ink & ~(above & left & aboveLeft);
        const auto topRight = ink & ~(above & right & aboveRight);
        const auto bottomRight = ink & ~(below & right & belowRight);
        const auto bottomLeft = ink & ~(below & left & belowLeft);
        // Each term is 0 or 1 per byte: shifted to its flag's bit, it stays in its byte.
        return ink | topLeft << 1 | topRight << 3 | bottomRight << 5 | bottomLeft << 7;
    };
    for (int32_t y = 0; y < H; ++y) {
        const uint8_t* c = cells.Row(y);
        uint8_t* out = marked->Row(y);
        int32_t x = 0;
#if defined(__GNUC__)
        // Sixteen cells at a time while the reads, which reach a cell past the stores,
        // stay within the row and its ring, in lanes of two: a flag's shift stays within
        // its byte there too.
        typedef uint16_t TSixteen __attribute__((vector_size(16)));
        auto load = [](const uint8_t* p) {
            TSixteen v;
            std::memcpy(&v, p, sizeof v);
            return v;
        };
        for (; x + 16 + 1 <= W + TTracingGrid::kBorder; x += 16) {
            const uint8_t* at = c + x;
            const uint64_t inkLow = LoadCells(at), inkHigh = LoadCells(at + 8);
            if ((inkLow | inkHigh) == 0) {  // paper
                StoreCells(out + x, 0);
                StoreCells(out + x + 8, 0);
                continue;
            }
            const TSixteen result = flags(load(at), load(at - down), load(at + down), load(at - 1), load(at + 1),
                                          load(at - down - 1), load(at - down + 1), load(at + down + 1),
                                          load(at + down - 1));
            std::memcpy(out + x, &result, sizeof result);
        }
#endif
        for (; x < W; x += 8) {
            const uint8_t* at = c + x;
            const uint64_t ink = LoadCells(at);
            StoreCells(out + x, ink == 0 ? 0
                                         : flags(ink, LoadCells(at - down), LoadCells(at + down), LoadCells(at - 1),
                                                 LoadCells(at + 1), LoadCells(at - down - 1), LoadCells(at - down + 1),
                                                 LoadCells(at + down + 1), LoadCells(at + down - 1)));
        }
    }
    TheDynamicIntegerArray = std::move(marked);
}

namespace {

// A corner of the pixel grid.
struct TGridCorner {
    int32_t X, Y;
};

// Follows one outline from corner aState of the cell at (x0, y0) (aCell), clearing
// the corner flags it passes, into aCorners from its start (grown when full); answers
// the corners' count. A corner equal to the last one kept or to the first is not kept
// again. States: 0 stands on the top left corner and looks up, 1 on the top right
// looking right, 2 on the bottom right looking down, 3 on the bottom left looking left.
// Kept apart from the scan for starts, so that each keeps its values in registers.
[[gnu::noinline]] size_t WalkOutline(uint8_t* aCell, int32_t x0, int32_t y0, int32_t aState, ptrdiff_t aDown,
                                     int64_t aStepLimit, std::vector<TGridCorner>& aCorners) {
    static constexpr int32_t kCornerX[4] = {0, 1, 1, 0};
    static constexpr int32_t kCornerY[4] = {0, 0, 1, 1};
    static constexpr int32_t kStepX[4] = {0, 1, 0, -1};
    static constexpr int32_t kStepY[4] = {-1, 0, 1, 0};
    const ptrdiff_t ahead[4] = {-aDown, 1, aDown, -1};
    TGridCorner* kept = aCorners.data();
    size_t room = aCorners.size();
    uint8_t* cell = aCell;
    int32_t x = x0, y = y0, state = aState;
    const int32_t frontX = x0 + kCornerX[aState], frontY = y0 + kCornerY[aState];
    int32_t backX = frontX, backY = frontY;
    kept[0] = {frontX, frontY};
    size_t count = 1;
    for (int64_t steps = 0;; ++steps) {
        if (steps > aStepLimit) throw EArgumentException(kTooComplex);
        if (steps > 0) {
            if (count == room) {
                aCorners.resize(2 * room);
                kept = aCorners.data();
                room = aCorners.size();
            }
            const int32_t px = x + kCornerX[state], py = y + kCornerY[state];
            // Kept or not without a branch: whether the walk turned or went on follows
            // the ink's staircase, which no processor predicts.
            const int32_t repeat = int32_t((backX == px) & (backY == py)) | int32_t((frontX == px) & (frontY == py));
            const int32_t keep = 1 - repeat;
            kept[count] = {px, py};
            count += size_t(keep);
            backX ^= (backX ^ px) & -keep;
            backY ^= (backY ^ py) & -keep;
            if (x == x0 && y == y0 && state == aState && count > 1) break;
        }
        // A cell below 1 reads as paper and ends a walk whatever its value, so a flag
        // taken twice leaves 0.
        const int32_t rest = int32_t(*cell) - kStateFlag[state];
        *cell = uint8_t(std::max(rest, 0));
        // Ink ahead: step onto it, standing on the same corner (the state before);
        // paper: turn to the cell's next corner (the state after).
        const int32_t ink = cell[ahead[state]] >= 1 ? 1 : 0;
        x += ink * kStepX[state];
        y += ink * kStepY[state];
        cell += ink * ahead[state];
        state = (state + 1 + 2 * ink) & 3;
        if (rest < 1) break;
    }
    return count;
}

// Adds the contour of aCount corners to aContours.
[[gnu::noinline]] void AddTracedContour(const std::vector<TGridCorner>& aCorners, size_t aCount,
                                        TTracedContours& aContours) {
    TTracedContour& contour = aContours.emplace_back(aCount);
    for (size_t i = 0; i < aCount; ++i) contour[i].Coordinate = {double(aCorners[i].X), double(aCorners[i].Y)};
}

} // namespace

void TBitmapToContours::FollowContours(TTracedContours& aContours) {
    const int32_t W = FSourceWidth, H = FSourceHeight;
    TTracingGrid& cells = *TheDynamicIntegerArray;
    const ptrdiff_t down = cells.Stride();
    // Every corner flag is cleared once, so no walk can take more steps than that.
    const int64_t stepLimit = 4 * int64_t(W) * int64_t(H) + 8;
    constexpr uint64_t kFlagBits = 0xFEFEFEFEFEFEFEFEULL;
    // A walk's corners, kept for the thread's lifetime: the contour is made from them.
    thread_local std::vector<TGridCorner> corners(256);
    uint8_t* const top = cells.Row(0);
    // Every pixel can start a contour, those of the last row and column included:
    // ink written up to the edge of a cell is kept.
    for (int32_t y0 = 0; y0 < H; ++y0) {
        uint8_t* const row = top + y0 * down;
        for (int32_t word = 0; word < W; word += 8) {
            // Eight cells without an outline corner left are passed at once.
            if ((LoadCells(row + word) & kFlagBits) == 0) continue;
            for (int32_t x0 = word; x0 < std::min(word + 8, W); ++x0) {
                const int32_t start = row[x0];
                if (start <= 1) continue;
                const int32_t startState = (start & kTopLeft)    ? 0
                                           : (start & kTopRight) ? 1
                                           : (start & kBottomLeft) ? 3
                                                                   : 2;
                AddTracedContour(corners, WalkOutline(row + x0, x0, y0, startState, down, stepLimit, corners), aContours);
            }
        }
    }
}

void TBitmapToContours::CalculateGlyphCoordinates(TOutlineContours& aContours) {
    const double M = FMultiplier;
    const double W = FSourceWidth, H = FSourceHeight;
    TCM scale{};
    scale.M[0][0] = M;
    scale.M[1][1] = M;
    scale.M[2][2] = 1;
    for (int32_t i = 0; i < aContours.Count(); ++i) aContours.Items(i)->TransMatrix(scale);

    TDoubleRect box = aContours.CalculateContourVisualBoundings();
    if (box.Top > box.Bottom) std::swap(box.Top, box.Bottom);
    if (box.Left > box.Right) std::swap(box.Left, box.Right);
    FCountoursBoundingRectangle = box;

    TDoubleRect reference{};
    if (FBitmapPositionType == bptContours) {
        reference = {box.Left, H * M - box.Bottom, box.Right, H * M - box.Top};
    } else {
        reference = {0, 0, (W - 1) * M, (H - 1) * M};
    }
    double originX = reference.Left, originY = reference.Bottom;
    switch (FBitmapPositionOrigin) {
    case bpoMidTop: case bpoMidMid: case bpoMidBottom: originX = (reference.Left + reference.Right) / 2; break;
    case bpoRightTop: case bpoRightMid: case bpoRightBottom: originX = reference.Right; break;
    default: break;
    }
    switch (FBitmapPositionOrigin) {
    case bpoLeftMid: case bpoMidMid: case bpoRightMid: originY = (reference.Top + reference.Bottom) / 2; break;
    case bpoLeftBottom: case bpoMidBottom: case bpoRightBottom: originY = reference.Top; break;
    default: break;
    }
    // x' = GlyphPosition.X + x - originX, y' = GlyphPosition.Y + (H·M - y) - originY
    TCM place{};
    place.M[0][0] = 1;
    place.M[0][2] = FGlyphPosition.X - originX;
    place.M[1][1] = -1;
    place.M[1][2] = FGlyphPosition.Y + H * M - originY;
    place.M[2][2] = 1;
    for (int32_t i = 0; i < aContours.Count(); ++i) aContours.Items(i)->TransMatrix(place);
}

bool TBitmapToContours::Trace(const QImage& aBitmap) {
    if (!PrepareGrid(aBitmap)) return false;

    DoProgress(QStringLiteral("Retrieving Contours"), 7);
    MarkCorners();
    if (Terminated()) return false;
    DoProgress(QStringLiteral("Retrieving Contours"), 8);
    TTracedContours traced;
    FollowContours(traced);
    TheDynamicIntegerArray.reset();
    if (Terminated()) return false;

    if (FPixelTrace) {
        for (const TTracedContour& contour : traced) {
            TContour* out = TheContourList->Add(std::make_unique<TContour>(bcQuadraticTTF));
            for (const TAdvancedTrueTypePoint& p : contour)
                out->AddNewPointDouble(p.Coordinate.X, p.Coordinate.Y, true);
        }
    } else {
        traced.erase(std::remove_if(traced.begin(), traced.end(),
                                    [&](const TTracedContour& c) {
                                        const auto count = int64_t(c.size());
                                        return count < FMinimumPointsInCountour || count > FMaximumPointsInCountour;
                                    }),
                     traced.end());
        DoProgress(QStringLiteral("Retrieving Contours"), 9);
        MarkTracedAnchors(traced);
        if (Terminated()) return false;
        DoProgress(QStringLiteral("Retrieving Contours"), 10);
        auto fitted = std::make_unique<TOutlineContours>();
        FitTracedContours(
            traced, FSmoothFilter, *fitted,
            [&](int32_t aValue) { DoProgress(QStringLiteral("Retrieving Contours"), aValue); },
            [&] { return Terminated(); });
        TheContourList = std::move(fitted);
        if (Terminated()) return false;
    }

    DoProgress(QStringLiteral("Clean up contours"), 99);
    TheContourList->RemoveRedundantPoints(true, true, 0, 0);
    if (Terminated()) return false;
    DoProgress(QStringLiteral("Calculate Glyph Coordinates"), 100);
    CalculateGlyphCoordinates(*TheContourList);
    return !Terminated();
}

void TBitmapToContours::ExecuteWithoutMultiThreadingEx(const QImage& TheSourceBitmap) {
    FSourceWidth = TheSourceBitmap.width();
    FSourceHeight = TheSourceBitmap.height();
    try {
        TheContourList = std::make_unique<TOutlineContours>();
        TheDynamicIntegerArray = std::make_unique<TTracingGrid>(FSourceWidth, FSourceHeight, 0);
        if (Trace(TheSourceBitmap)) DoFinished(*TheContourList);
    } catch (const std::exception&) {
        DoProgress(kTooComplex, 100);
    }
    TheDynamicIntegerArray.reset();
    TheContourList.reset();
}

bool TBitmapToContours::ResizeSource() {
    if (FConversionBitmapOrg.isNull()) return false;
    const int64_t W = Round(fResize * FConversionBitmapOrg.width());
    const int64_t H = Round(fResize * FConversionBitmapOrg.height());
    // A cell image is small; a size beyond what a page could hold is refused.
    if (W <= 0 || H <= 0 || W * H > int64_t(1) << 28) return false;
    TheSourceBitmap2 = QImage(int(W), int(H), QImage::Format_ARGB32);
    TheSourceBitmap2.fill(Qt::transparent);
    QPainter painter(&TheSourceBitmap2);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setOpacity(1.0);
    painter.drawImage(QRect(0, 0, int(W), int(H)), FConversionBitmapOrg);
    painter.end();
    return true;
}

void TBitmapToContours::ExecuteWithoutMultiThreading() {
    DoProgress(QStringLiteral("Start Generating"), 0);
    try {
        TheContourList = std::make_unique<TOutlineContours>();
        bool finished = true;
        if (ResizeSource()) {
            FSourceWidth = TheSourceBitmap2.width();
            FSourceHeight = TheSourceBitmap2.height();
            TheDynamicIntegerArray = std::make_unique<TTracingGrid>(FSourceWidth, FSourceHeight, 0);
            finished = Trace(TheSourceBitmap2);
        }
        if (finished && !Terminated()) DoFinished(*TheContourList);
    } catch (const std::exception&) {
        DoProgress(kTooComplex, 100);
    }
    TheDynamicIntegerArray.reset();
    TheContourList.reset();
}

const QImage& TBitmapToContours::PreviewContours() {
    try {
        if (ResizeSource()) {
            FSourceWidth = TheSourceBitmap2.width();
            FSourceHeight = TheSourceBitmap2.height();
            TheDynamicIntegerArray = std::make_unique<TTracingGrid>(FSourceWidth, FSourceHeight, 0);
            if (PrepareGrid(TheSourceBitmap2)) {
                ThePreviewBitmap2 = QImage(FSourceWidth, FSourceHeight, QImage::Format_ARGB32);
                for (int32_t y = 0; y < FSourceHeight; ++y) {
                    auto* row = reinterpret_cast<QRgb*>(ThePreviewBitmap2.scanLine(y));
                    for (int32_t x = 0; x < FSourceWidth; ++x)
                        row[x] = (TheDynamicIntegerArray->Row(y)[x] & kInk) ? 0xFF000000u : 0xFFFFFFFFu;
                }
            }
        }
    } catch (const std::exception&) {
        DoProgress(kTooComplex, 100);
    }
    TheDynamicIntegerArray.reset();
    return ThePreviewBitmap2;
}

TBitmapToContoursThread::TBitmapToContoursThread(bool aSuspended)
    : TThreadEx(QStringLiteral("TBitmapToContours"), aSuspended, false),
      fTracer(std::make_unique<TBitmapToContours>()) {}

TBitmapToContoursThread::~TBitmapToContoursThread() {
    Terminate();
    WaitFor();
}

void TBitmapToContoursThread::SignalTerminate() { fTracer->Terminate(); }

void TBitmapToContoursThread::Execute() {
    TBitmapToContours& tracer = *fTracer;
    const TNotifyBitmapToContoursEvent progress = tracer.OnProgress();
    const TFinishedGeneratingContours finished = tracer.FinishedGeneratingContours();
    if (progress)
        tracer.SetOnProgress([progress](const QString& aAction, int32_t aValue) {
            TThreadEx::Synchronize([&] { progress(aAction, aValue); });
        });
    if (finished)
        tracer.SetFinishedGeneratingContours([finished](void* aSender, TOutlineContours& aContours) {
            TThreadEx::Synchronize([&] { finished(aSender, aContours); });
        });
    tracer.ExecuteWithoutMultiThreading();
    tracer.SetOnProgress(progress);
    tracer.SetFinishedGeneratingContours(finished);
}

} // namespace vellumite
