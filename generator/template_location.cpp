#include "generator/template_location.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "generator/page_images.h"
#include "platform/numeric.h"

namespace vellumite {

// ---------------------------------------------------------------------------
// TBlackAndWhiteGrid

void TBlackAndWhiteGrid::SetWidth(int32_t value)
{
    FWidth = value;
    Resize();
}

void TBlackAndWhiteGrid::SetHeight(int32_t value)
{
    FHeight = value;
    Resize();
}

void TBlackAndWhiteGrid::SetSize(int32_t width, int32_t height)
{
    FWidth = width;
    FHeight = height;
    Resize();
}

void TBlackAndWhiteGrid::Resize()
{
    if (FWidth <= 0 || FHeight <= 0) {
        fWordsPerRow = 0;
        Grid.clear();
        Grid.shrink_to_fit();
        return;
    }
    TBitmap32::CheckSize(FWidth, FHeight);
    fWordsPerRow = (FWidth + 31) / 32;
    Grid.resize(size_t(fWordsPerRow) * size_t(FHeight));
}

void TBlackAndWhiteGrid::Clear(TColor32 FillColor)
{
    std::fill(Grid.begin(), Grid.end(), FillColor == clBlack32 ? 0u : 0xFFFFFFFFu);
}

TColor32 TBlackAndWhiteGrid::GetPixelS(int32_t X, int32_t Y) const
{
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return FOuterColor;
    return GetPixel(X, Y);
}

void TBlackAndWhiteGrid::SetPixelS(int32_t X, int32_t Y, TColor32 Value)
{
    if (X >= 0 && Y >= 0 && X < FWidth && Y < FHeight) SetPixel(X, Y, Value);
}

void TBlackAndWhiteGrid::ToBitmap(TBitmap32& bitmap) const
{
    bitmap.SetSize(FWidth, FHeight);
    for (int32_t y = 0; y < FHeight; ++y)
        for (int32_t x = 0; x < FWidth; ++x) bitmap.SetPixel(x, y, GetPixel(x, y));
}

void TBlackAndWhiteGrid::SaveToFile(const QString& FileName) const
{
    TBitmap32 bitmap;
    ToBitmap(bitmap);
    SaveBitmap32As(bitmap, FileName, ifBMP, -1);
}

// ---------------------------------------------------------------------------
// Tracing

namespace {

// Two pixels belong to one set when dx^2 + dy^2 <= 10 between them: in the row dy
// away (dy = -3 .. 3) that is every pixel up to this many columns away.
constexpr int32_t kReach[7] = {1, 2, 3, 3, 3, 2, 1};

// 32 flags of 0 or 1 as the bits of a word, the first flag the lowest bit.
inline uint32_t PackBits32(const uint8_t* aFlags)
{
    uint32_t word = 0;
    for (int32_t k = 0; k < 4; ++k) {
        uint64_t eight;
        std::memcpy(&eight, aFlags + 8 * k, 8);
        // Each flag byte moves to its own bit of the top byte (little-endian bytes).
        word |= uint32_t((eight * 0x0102040810204080ull) >> 56) << (8 * k);
    }
    return word;
}

// The pixels still to be traced: a set bit is a dark pixel not yet taken into a set.
// Same word layout as TBlackAndWhiteGrid.
class TPendingInk {
public:
    TPendingInk(const TBitmap32& page, int32_t limit)
        : fWidth(page.Width()), fHeight(page.Height()), fWordsPerRow((page.Width() + 31) / 32),
          fBits(size_t(fWordsPerRow) * size_t(fHeight), 0u)
    {
        for (int32_t y = 0; y < fHeight; ++y) {
            const TColor32* row = page.ScanLine(y);
            uint32_t* words = fBits.data() + size_t(y) * size_t(fWordsPerRow);
            // A word of 32 pixels at a time: their darkness as bytes (a loop of fixed
            // length, which compilers turn into vector code), then packed.
            const int32_t whole = fWidth / 32;
            for (int32_t wordX = 0; wordX < whole; ++wordX) {
                const TColor32* pixels = row + wordX * 32;
                uint8_t dark[32];
                for (int32_t b = 0; b < 32; ++b) dark[b] = PixelLuminance(pixels[b]) < limit;
                words[wordX] = PackBits32(dark);
            }
            if (whole < fWordsPerRow) {
                uint8_t dark[32] = {};
                for (int32_t b = 0; b < fWidth - whole * 32; ++b) dark[b] = PixelLuminance(row[whole * 32 + b]) < limit;
                words[whole] = PackBits32(dark);
            }
        }
        fDark = fBits;
    }
    bool Pending(int32_t x, int32_t y) const { return (fBits[Index(x, y)] >> (x & 31)) & 1u; }
    void Take(int32_t x, int32_t y) { fBits[Index(x, y)] &= ~(1u << (x & 31)); }
    // Every dark pixel pending again.
    void Reset() { fBits = fDark; }
    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }
    int32_t WordsPerRow() const { return fWordsPerRow; }
    uint32_t* Data() { return fBits.data(); }
    uint32_t Word(int32_t wordX, int32_t y) const { return fBits[size_t(y) * size_t(fWordsPerRow) + size_t(wordX)]; }

private:
    size_t Index(int32_t x, int32_t y) const { return size_t(y) * size_t(fWordsPerRow) + size_t(x >> 5); }
    int32_t fWidth, fHeight, fWordsPerRow;
    std::vector<uint32_t> fBits;
    std::vector<uint32_t> fDark;
};

// A piece of a set waiting to be searched from: the pixels of one word of one row.
struct TInkRun {
    int32_t Y;
    int32_t Word;
    uint32_t Bits;
};

// The flood fill over the pending ink, a word of pixels at a time: the neighbours of
// a row's pixels in another row are the pixels within the reach of that row, so a
// run's neighbours there are its bits widened by the reach. Every pixel enters the
// work stack once, inside one run. With a grid, every pixel of the set is also marked
// black there. The seed itself is taken but, like every pixel, tested for the centre
// only when reached from another.
TInkComponent Trace(TPendingInk& ink, TBlackAndWhiteGrid* grid, int32_t seedX, int32_t seedY,
                    std::vector<TInkRun>& stack)
{
    const int32_t w = ink.Width(), h = ink.Height();
    // The central quarter, 0.25 W <= x <= 0.75 W and 0.25 H <= y <= 0.75 H, as whole pixels.
    const int32_t cx0 = int32_t(std::ceil(0.25 * w)), cx1 = int32_t(std::floor(0.75 * w));
    const int32_t cy0 = int32_t(std::ceil(0.25 * h)), cy1 = int32_t(std::floor(0.75 * h));
    const int32_t stride = ink.WordsPerRow();
    uint32_t* pending = ink.Data();
    uint32_t* marks = grid ? grid->Words().data() : nullptr;
    // The bits of a word whose columns lie in the central quarter.
    auto centreBits = [&](int32_t word) -> uint32_t {
        const int32_t lo = std::max(cx0 - word * 32, 0), hi = std::min(cx1 - word * 32, 31);
        if (lo > hi) return 0;
        const uint32_t upToHi = hi == 31 ? 0xFFFFFFFFu : (1u << (hi + 1)) - 1;
        return upToHi & ~((1u << lo) - 1);
    };

    TInkComponent result;
    result.SeedX = seedX;
    result.SeedY = seedY;
    int32_t minX = seedX, maxX = seedX, minY = seedY, maxY = seedY;
    bool centre = false;
    int64_t count = 1;

    stack.clear();
    const size_t seedIndex = size_t(seedY) * size_t(stride) + size_t(seedX >> 5);
    const uint32_t seedBit = 1u << (seedX & 31);
    pending[seedIndex] &= ~seedBit;
    if (marks) marks[seedIndex] &= ~seedBit;
    stack.push_back({seedY, seedX >> 5, seedBit});
    while (!stack.empty()) {
        const TInkRun run = stack.back();
        stack.pop_back();
        for (int32_t dy = -3; dy <= 3; ++dy) {
            const int32_t ny = run.Y + dy;
            if (ny < 0 || ny >= h) continue;
            const int32_t reach = kReach[dy + 3];
            uint32_t middle = run.Bits, left = 0, right = 0;
            for (int32_t s = 1; s <= reach; ++s) {
                middle |= (run.Bits << s) | (run.Bits >> s);
                left |= run.Bits << (32 - s);
                right |= run.Bits >> (32 - s);
            }
            const uint32_t windows[3] = {left, middle, right};
            for (int32_t k = 0; k < 3; ++k) {
                const int32_t word = run.Word - 1 + k;
                if (!windows[k] || word < 0 || word >= stride) continue;
                const size_t index = size_t(ny) * size_t(stride) + size_t(word);
                const uint32_t taken = pending[index] & windows[k];
                if (!taken) continue;
                pending[index] &= ~taken;
                if (marks) marks[index] &= ~taken;
                count += __builtin_popcount(taken);
                minX = std::min(minX, word * 32 + __builtin_ctz(taken));
                maxX = std::max(maxX, word * 32 + 31 - __builtin_clz(taken));
                minY = std::min(minY, ny);
                maxY = std::max(maxY, ny);
                if (ny >= cy0 && ny <= cy1 && (taken & centreBits(word))) centre = true;
                stack.push_back({ny, word, taken});
            }
        }
    }
    result.Count = int32_t(std::min<int64_t>(count, INT32_MAX));
    result.MinX = minX;
    result.MaxX = maxX;
    result.MinY = minY;
    result.MaxY = maxY;
    result.TouchesCentre = centre;
    return result;
}

} // namespace

int32_t TTemplateLocator::BlackThresholdCorners() const
{
    return Threshold < 200 ? (Threshold + 200) / 2 : Threshold + 1;
}

uint8_t TTemplateLocator::CalcInkThreshold(const TBitmap32& page)
{
    const int32_t w = page.Width(), h = page.Height();
    if (w <= 0 || h <= 0) return 128;
    // Round(0.75 W) reaches W itself for the narrowest pages: stay inside.
    const int32_t x0 = int32_t(Round(0.25 * w)), x1 = std::min<int32_t>(int32_t(Round(0.75 * w)), w - 1);
    const int32_t y0 = int32_t(Round(0.25 * h)), y1 = std::min<int32_t>(int32_t(Round(0.75 * h)), h - 1);
    int64_t nLight = 0, sumLight = 0, nLightColoured = 0, nMid = 0, nMidColoured = 0;
    for (int32_t y = y0; y <= y1; ++y) {
        const TColor32* row = page.ScanLine(y);
        // Counted without branches, in runs of fixed length (vector code) and the rest.
        int32_t light = 0, sum = 0, lightColoured = 0, mid = 0, midColoured = 0;
        auto count = [&](TColor32 c) {
            const int32_t r = RedComponent(c), g = GreenComponent(c), b = BlueComponent(c);
            const int32_t l = PixelLuminance(c);
            const int32_t coloured = (std::abs(r - g) > 32) | (std::abs(r - b) > 32) | (std::abs(b - g) > 32);
            const int32_t isLight = l > 160, isMid = (l > 80) & !isLight;
            light += isLight;
            sum += isLight * l;
            lightColoured += isLight & coloured;
            mid += isMid;
            midColoured += isMid & coloured;
        };
        int32_t x = x0;
        for (; x + 32 <= x1 + 1; x += 32)
            for (int32_t k = 0; k < 32; ++k) count(row[x + k]);
        for (; x <= x1; ++x) count(row[x]);
        nLight += light;
        sumLight += sum;
        nLightColoured += lightColoured;
        nMid += mid;
        nMidColoured += midColoured;
    }
    if (nLight == 0) return 128;
    const int64_t avg = sumLight / nLight;
    if (avg < 224) return 130;
    const bool test = double(nLightColoured) / double(nLight) > 0.01 && nMid > 0;
    const bool strong = nMid > 0 && double(nMidColoured) / double(nMid) > 0.5;
    if (avg <= 239) return test ? (strong ? 150 : 140) : 170;
    return test ? (strong ? 170 : 150) : 200;
}

TInkComponent TTemplateLocator::TraceComponent(const TBitmap32& page, TBlackAndWhiteGrid& grid, int32_t x, int32_t y,
                                               int32_t limit)
{
    // The pending ink is every dark pixel still white in the grid.
    TPendingInk ink(page, limit);
    for (int32_t yy = 0; yy < page.Height() && yy < grid.Height(); ++yy)
        for (int32_t xx = 0; xx < page.Width() && xx < grid.Width(); ++xx)
            if (!grid.IsWhite(xx, yy)) ink.Take(xx, yy);
    std::vector<TInkRun> stack;
    if (grid.Width() != page.Width() || grid.Height() != page.Height()) return TInkComponent{x, y, 0};
    return Trace(ink, &grid, x, y, stack);
}

TInkComponent TTemplateLocator::LocateFrame(TBitmap32& page, TBlackAndWhiteGrid& grid)
{
    TInkComponent best{};
    page.SetOuterColor(clWhite32);
    const int32_t w = page.Width(), h = page.Height();
    if (w < 1 || h < 1) return best;
    if (Threshold == -1) Threshold = CalcInkThreshold(page);
    grid.SetSize(w, h);
    grid.Clear(clWhite32);
    const int32_t limit = BlackThresholdCorners();
    TPendingInk ink(page, limit);
    std::vector<TInkRun> stack;
    // Columns left to right, each from top to bottom; the first pixel of a set met in
    // this order is its seed, and of two sets of equal size the earlier one is kept.
    for (int32_t wordX = 0; wordX < ink.WordsPerRow(); ++wordX) {
        const int32_t xEnd = std::min(w, wordX * 32 + 32);
        for (int32_t x = wordX * 32; x < xEnd; ++x) {
            if (IsStopped()) return TInkComponent{};
            const uint32_t bit = 1u << (x & 31);
            for (int32_t y = 0; y < h; ++y) {
                if (!(ink.Word(wordX, y) & bit)) continue;
                const TInkComponent c = Trace(ink, nullptr, x, y, stack);
                if (c.Count > best.Count && (c.MaxX - c.MinX) > 0.5 * w && (c.MaxY - c.MinY) > 0.5 * h &&
                    c.TouchesCentre)
                    best = c;
            }
        }
    }
    if (IsStopped() || best.Count <= 0) return TInkComponent{};
    grid.Clear(clWhite32);
    ink.Reset();
    return Trace(ink, &grid, best.SeedX, best.SeedY, stack);
}

// ---------------------------------------------------------------------------
// Corners

TCornerPoint TTemplateLocator::FindCorner(TFrameCornerKind kind, const TBlackAndWhiteGrid& grid, int32_t radius,
                                          int32_t depth, int32_t limit)
{
    TCornerPoint answer;
    const int32_t w = grid.Width(), h = grid.Height();
    if (w < 1 || h < 1) return answer;
    const int32_t side = 2 * radius + 1;
    const double needed = 0.8 * double(side) * double(side);
    auto start = [&](int32_t d, int32_t& x, int32_t& y) {
        switch (kind) {
        case TFrameCornerKind::fcTopLeft: x = d, y = 0; break;
        case TFrameCornerKind::fcBottomLeft: x = d, y = h - 1; break;
        case TFrameCornerKind::fcTopRight: x = w - 1 - d, y = 0; break;
        case TFrameCornerKind::fcBottomRight: x = w - 1 - d, y = h - 1; break;
        }
    };
    auto darkAt = [&](int32_t x, int32_t y) { return PixelLuminance(grid.GetPixelS(x, y)) < limit; };
    int32_t d = 0, x = 0, y = 0, hitDiagonal = -1, bestCount = 0;
    start(0, x, y);
    while ((!answer.Found || d == hitDiagonal) && d <= depth) {
        int32_t count = 0;
        for (int32_t dy = -radius; dy <= radius; ++dy)
            for (int32_t dx = -radius; dx <= radius; ++dx)
                if (darkAt(x + dx, y + dy)) ++count;
        if (count > needed) {
            if (!answer.Found) {
                answer = {true, double(x), double(y)};
                hitDiagonal = d;
                bestCount = count;
            } else if (d == hitDiagonal && count > bestCount) {
                answer = {true, double(x), double(y)};
                bestCount = count;
            }
        }
        bool next = false;
        switch (kind) {
        case TFrameCornerKind::fcTopLeft:
            if (x > 0) --x, ++y; else next = true;
            break;
        case TFrameCornerKind::fcBottomLeft:
            if (x > 0) --x, --y; else next = true;
            break;
        case TFrameCornerKind::fcTopRight:
            if (x < w - 1) ++x, ++y; else next = true;
            break;
        case TFrameCornerKind::fcBottomRight:
            if (x < w - 1) ++x, --y; else next = true;
            break;
        }
        if (next) {
            ++d;
            start(d, x, y);
        }
    }
    return answer;
}

namespace {

// One side of the frame as a line: a level side y = A + B x, an upright one x = A + B y.
struct TSideLine {
    bool Found = false;
    double A = 0, B = 0;
};

// The outer edge of one side of the frame, between two of its corner pixels: in each
// row (upright side) or column (level side) of the middle four fifths of the side, the
// first frame pixel met coming from outside (aInward: +1 when inside lies towards larger
// coordinates), then where the page's luminance crosses the limit between the pixel
// before it and it, taken half a pixel further in, where the first frame pixel's
// centre lies on average. A least-squares line through these, fitted again without the
// points more than a pixel off it (ink or noise on the frame's edge).
TSideLine FitSide(const TBitmap32& page, const TBlackAndWhiteGrid& grid, const TCornerPoint& from,
                  const TCornerPoint& to, bool upright, int32_t inward, int32_t limit)
{
    TSideLine line;
    const double mainFrom = upright ? from.Y : from.X, mainTo = upright ? to.Y : to.X;
    const double crossFrom = upright ? from.X : from.Y, crossTo = upright ? to.X : to.Y;
    const double span = mainTo - mainFrom;
    if (std::fabs(span) < 20) return line;
    const int32_t first = int32_t(std::ceil(std::min(mainFrom, mainTo) + 0.1 * std::fabs(span)));
    const int32_t last = int32_t(std::floor(std::max(mainFrom, mainTo) - 0.1 * std::fabs(span)));
    const int32_t w = grid.Width(), h = grid.Height();
    auto frameAt = [&](int32_t m, int32_t c) {
        const int32_t x = upright ? c : m, y = upright ? m : c;
        return x >= 0 && y >= 0 && x < w && y < h && !grid.IsWhite(x, y);
    };
    auto luminance = [&](int32_t m, int32_t c) {
        const int32_t x = upright ? c : m, y = upright ? m : c;
        return x >= 0 && y >= 0 && x < page.Width() && y < page.Height() ? PixelLuminance(page.Pixel(x, y)) : 255;
    };
    constexpr int32_t kReach = 6;
    std::vector<std::pair<double, double>> points;  // (main, cross)
    points.reserve(size_t(std::max(0, last - first + 1)));
    for (int32_t m = first; m <= last; ++m) {
        const double predicted = crossFrom + (crossTo - crossFrom) * (m - mainFrom) / span;
        const int32_t start = int32_t(std::lround(predicted)) - inward * kReach;
        if (frameAt(m, start)) continue;  // the edge lies further out than the corners say
        for (int32_t k = 1; k <= 2 * kReach; ++k) {
            const int32_t c = start + inward * k;
            if (!frameAt(m, c)) continue;
            const int32_t before = luminance(m, c - inward), at = luminance(m, c);
            if (before >= limit && at < limit) {
                const double t = double(before - limit) / double(before - at);
                points.emplace_back(double(m), double(c - inward) + inward * (t + 0.5));
            }
            break;
        }
    }
    const size_t wanted = size_t(std::max(8, (last - first + 1) / 2));
    for (int32_t pass = 0; pass < 3; ++pass) {
        if (points.size() < wanted) return TSideLine{};
        double sm = 0, sc = 0, smm = 0, smc = 0;
        for (const auto& [m, c] : points) sm += m, sc += c, smm += m * m, smc += m * c;
        const double n = double(points.size());
        const double den = n * smm - sm * sm;
        if (!(den > 0)) return TSideLine{};
        line.B = (n * smc - sm * sc) / den;
        line.A = (sc - line.B * sm) / n;
        line.Found = true;
        const size_t before = points.size();
        points.erase(std::remove_if(points.begin(), points.end(),
                                    [&](const std::pair<double, double>& p) {
                                        return std::fabs(p.second - (line.A + line.B * p.first)) > 1.0;
                                    }),
                     points.end());
        if (points.size() == before) break;
    }
    return line;
}

// Where a level side and an upright side meet, when they do within a few pixels of the
// corner pixel found; otherwise that pixel.
TCornerPoint SideCrossing(const TSideLine& level, const TSideLine& upright, const TCornerPoint& found)
{
    if (!level.Found || !upright.Found) return found;
    // y = a1 + b1 x and x = a2 + b2 y.
    const double den = 1 - level.B * upright.B;
    if (std::fabs(den) < 1e-9) return found;
    const double x = (upright.A + upright.B * level.A) / den, y = level.A + level.B * x;
    if (!std::isfinite(x) || !std::isfinite(y) || std::hypot(x - found.X, y - found.Y) > 3) return found;
    return {true, x, y};
}

// How many lines of the frame cross the frame's band at depth v (a fraction of its
// height), away from its left and right sides: the median of three rows through the
// band's middle half (a line of handwriting that touches the frame counts as one).
int32_t LinesAcross(const TBlackAndWhiteGrid& grid, const TFrameProjection& projection, double v, double h,
                    int32_t samples)
{
    int32_t counts[3];
    for (int32_t k = 0; k < 3; ++k) {
        const double depth = v + (k - 1) * h / 4;
        int32_t count = 0;
        bool inLine = false;
        for (int32_t n = 0; n <= samples; ++n) {
            TCoordinatePoint p;
            if (!projection.Map(0.03 + 0.94 * n / samples, depth, p)) return 0;
            const int32_t x = int32_t(Round(p.X)), y = int32_t(Round(p.Y));
            const bool frame = x >= 0 && y >= 0 && x < grid.Width() && y < grid.Height() && !grid.IsWhite(x, y);
            count += frame && !inLine;
            inLine = frame;
        }
        counts[k] = count;
    }
    std::sort(counts, counts + 3);
    return counts[1];
}

// A page whose header band (fraction h of the frame, from its top) has the grid's
// cell lines crossing it and whose bottom band has none lies upside down.
bool LiesUpsideDown(const TBlackAndWhiteGrid& grid, const TFrameCorners& corners, double h)
{
    if (!(h >= 0.01 && h < 0.5)) return false;
    const TFrameProjection projection(corners);
    if (!projection.Valid()) return false;
    const int32_t samples =
        std::clamp(int32_t(std::hypot(corners.TopRight.X - corners.TopLeft.X, corners.TopRight.Y - corners.TopLeft.Y)),
                   16, 20000);
    return LinesAcross(grid, projection, h / 2, h, samples) >= 1 &&
           LinesAcross(grid, projection, 1 - h / 2, h, samples) == 0;
}

} // namespace

TFrameCorners TTemplateLocator::FindFrameCorners(const TBitmap32& page, TBlackAndWhiteGrid& grid, double h,
                                                 int32_t limit)
{
    TFrameCorners corners;
    grid.SetOuterColor(clWhite32);
    if (grid.Width() < 1 || grid.Height() < 1) return corners;
    const int32_t depth = int32_t(Round(0.7 * std::max(grid.Width(), grid.Height())));
    corners.TopLeft = FindCorner(TFrameCornerKind::fcTopLeft, grid, 0, depth, limit);
    corners.BottomLeft = FindCorner(TFrameCornerKind::fcBottomLeft, grid, 0, depth, limit);
    corners.TopRight = FindCorner(TFrameCornerKind::fcTopRight, grid, 0, depth, limit);
    corners.BottomRight = FindCorner(TFrameCornerKind::fcBottomRight, grid, 0, depth, limit);
    corners.Found = corners.TopLeft.Found && corners.BottomLeft.Found && corners.TopRight.Found &&
                    corners.BottomRight.Found;
    if (!corners.Found) return corners;

    // The corners between pixels, where the fitted sides meet.
    if (page.Width() == grid.Width() && page.Height() == grid.Height()) {
        const TFrameCorners pixels = corners;
        const TSideLine top = FitSide(page, grid, pixels.TopLeft, pixels.TopRight, false, 1, limit);
        const TSideLine bottom = FitSide(page, grid, pixels.BottomLeft, pixels.BottomRight, false, -1, limit);
        const TSideLine left = FitSide(page, grid, pixels.TopLeft, pixels.BottomLeft, true, 1, limit);
        const TSideLine right = FitSide(page, grid, pixels.TopRight, pixels.BottomRight, true, -1, limit);
        corners.TopLeft = SideCrossing(top, left, pixels.TopLeft);
        corners.TopRight = SideCrossing(top, right, pixels.TopRight);
        corners.BottomLeft = SideCrossing(bottom, left, pixels.BottomLeft);
        corners.BottomRight = SideCrossing(bottom, right, pixels.BottomRight);
    }

    corners.UpsideDown = LiesUpsideDown(grid, corners, h);

    auto point = [](const TCornerPoint& c) { return CoordinatePoint(c.X, c.Y); };
    constexpr double kDegrees = 57.29577951308232;
    const double left = PointAngle(point(corners.TopLeft), point(corners.BottomLeft)) * kDegrees;
    const double right = PointAngle(point(corners.TopRight), point(corners.BottomRight)) * kDegrees;
    const double top = PointAngle(point(corners.TopLeft), point(corners.TopRight)) * kDegrees - 90;
    const double bottom = PointAngle(point(corners.BottomLeft), point(corners.BottomRight)) * kDegrees - 90;
    const double mean = (left + right + top + bottom) / 4;
    corners.MaxDeviation = std::max({std::fabs(mean - top), std::fabs(mean - bottom), std::fabs(mean - right),
                                     std::fabs(mean - left)});
    corners.Shear = std::fabs((left + right) / 2 - (top + bottom) / 2);
    auto length = [](const TCornerPoint& a, const TCornerPoint& b) { return std::hypot(b.X - a.X, b.Y - a.Y); };
    auto keystone = [](double a, double b) { return a + b > 0 ? 2 * std::fabs(a - b) / (a + b) : 0.0; };
    corners.Keystone =
        std::max(keystone(length(corners.TopLeft, corners.TopRight), length(corners.BottomLeft, corners.BottomRight)),
                 keystone(length(corners.TopLeft, corners.BottomLeft), length(corners.TopRight, corners.BottomRight)));

    // The refined frame: from the bottom of the header band, a thousandth of the width
    // in on the left and right.
    const TFrameCorners outer = corners;
    auto refine = [&](double fx, double fy, TCornerPoint& target) {
        TCoordinatePoint p;
        if (!MapTemplatePoint(outer, fx, fy, p)) return;
        target.X = p.X;
        target.Y = p.Y;
    };
    refine(0.001, h, corners.TopLeft);
    refine(0.999, h, corners.TopRight);
    refine(0.001, 1.0, corners.BottomLeft);
    refine(0.999, 1.0, corners.BottomRight);
    return corners;
}

bool FrameIsRectangular(const TFrameCorners& aCorners)
{
    return aCorners.MaxDeviation < kMaxSideAngleDeviation ||
           (aCorners.Shear < kMaxSideAngleDeviation && aCorners.Keystone < kMaxKeystone);
}

bool TTemplateLocator::MapTemplatePoint(const TFrameCorners& corners, double X, double Y, TCoordinatePoint& result)
{
    TCoordinatePoint mapped;
    if (!TFrameProjection(corners).Map(X, Y, mapped)) {
        if (OnError) OnError(kErrorNoIntersection);
        return false;
    }
    result = mapped;
    return true;
}

// ---------------------------------------------------------------------------
// TFrameProjection

TFrameProjection::TFrameProjection(const TFrameCorners& aCorners)
{
    // The square's corners (0,0), (1,0), (1,1), (0,1) go to TL, TR, BR, BL.
    const double x0 = aCorners.TopLeft.X, y0 = aCorners.TopLeft.Y;
    const double x1 = aCorners.TopRight.X, y1 = aCorners.TopRight.Y;
    const double x2 = aCorners.BottomRight.X, y2 = aCorners.BottomRight.Y;
    const double x3 = aCorners.BottomLeft.X, y3 = aCorners.BottomLeft.Y;
    const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    const double den = dx1 * dy2 - dx2 * dy1;
    const double size = std::fabs(dx1) + std::fabs(dx2) + std::fabs(dy1) + std::fabs(dy2);
    if (!(std::fabs(den) > 1e-12 * size * size)) return;
    G = (sx * dy2 - dx2 * sy) / den;
    H = (dx1 * sy - sx * dy1) / den;
    A = x1 - x0 + G * x1;
    B = x3 - x0 + H * x3;
    C = x0;
    D = y1 - y0 + G * y1;
    E = y3 - y0 + H * y3;
    F = y0;
    // Every corner in front of the horizon, and the square not folded over: the map
    // keeps one orientation over the whole square.
    const double w[4] = {1, 1 + G, 1 + G + H, 1 + H};
    fValid = std::isfinite(G) && std::isfinite(H) && *std::min_element(w, w + 4) > 1e-9;
    int32_t positive = 0, negative = 0;
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}) {
        double J[2][2];
        if (!fValid || !Derivative(u, v, J)) {
            fValid = false;
            break;
        }
        (J[0][0] * J[1][1] - J[0][1] * J[1][0] > 0 ? positive : negative) += 1;
    }
    fValid = fValid && (positive == 4 || negative == 4);
}

bool TFrameProjection::Map(double X, double Y, TCoordinatePoint& aPoint) const
{
    if (!fValid) return false;
    const double w = G * X + H * Y + 1;
    if (!(w > 1e-9)) return false;
    const double x = (A * X + B * Y + C) / w, y = (D * X + E * Y + F) / w;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    aPoint = CoordinatePoint(x, y);
    return true;
}

bool TFrameProjection::Unmap(double x, double y, double& X, double& Y) const
{
    if (!fValid) return false;
    // The inverse of [[A B C] [D E F] [G H 1]] by its adjugate; the determinant cancels.
    const double u = (E - F * H) * x + (C * H - B) * y + (B * F - C * E);
    const double v = (F * G - D) * x + (A - C * G) * y + (C * D - A * F);
    const double w = (D * H - E * G) * x + (B * G - A * H) * y + (A * E - B * D);
    if (!(std::fabs(w) > 1e-300)) return false;
    X = u / w;
    Y = v / w;
    return std::isfinite(X) && std::isfinite(Y);
}

bool TFrameProjection::Derivative(double X, double Y, double aJ[2][2]) const
{
    const double w = G * X + H * Y + 1;
    if (!(w > 1e-9)) return false;
    const double x = (A * X + B * Y + C) / w, y = (D * X + E * Y + F) / w;
    aJ[0][0] = (A - x * G) / w;
    aJ[0][1] = (B - x * H) / w;
    aJ[1][0] = (D - y * G) / w;
    aJ[1][1] = (E - y * H) / w;
    const double det = aJ[0][0] * aJ[1][1] - aJ[0][1] * aJ[1][0];
    const double size = std::fabs(aJ[0][0]) + std::fabs(aJ[0][1]) + std::fabs(aJ[1][0]) + std::fabs(aJ[1][1]);
    return std::isfinite(det) && std::fabs(det) > 1e-12 * size * size;
}

} // namespace vellumite
