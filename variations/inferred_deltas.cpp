// The deltas of points a tuple variation leaves out: inferred from the nearest
// listed points of the same contour when reading, and left out when writing only
// where a reader infers exactly the delta that would have been written.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "variations/glyph_variation_data.h"

namespace vellumite {

namespace {

int32_t RealIndex(int32_t aIndex, int32_t aCount) { return ((aIndex % aCount) + aCount) % aCount; }

// The points from a to b inclusive, walking forward around a contour of aCount.
int32_t NumberOfPointsInRange(int32_t a, int32_t b, int32_t aCount) { return RealIndex(b - a, aCount) + 1; }

// What a reader sees of a delta: the whole number written.
double Written(double v) { return static_cast<double>(RoundValue(v)); }

// The span search asks this millions of times for a large font: kept inline.
inline double Inferred(double c1, double c2, double c, double d1, double d2)
{
    if (SameValueE7(c1, c2))
        return SameValueE7(d1, d2) ? d1 : 0;
    if (LessOrSameValue(c, c1) && LessOrSameValue(c, c2))
        return LessThanValue(c1, c2) ? d1 : d2;
    if (GreaterOrSameValue(c, c1) && GreaterOrSameValue(c, c2))
        return GreaterThanValue(c1, c2) ? d1 : d2;
    const double t = (c - c1) / (c2 - c1);
    return (1 - t) * d1 + t * d2;
}

} // namespace

double TTupleVariationHeader::InferDelta(double c1, double c2, double c, double d1, double d2)
{
    return Inferred(c1, c2, c, d1, d2);
}

void TTupleVariationHeader::InferSpan(int32_t aContourStart, int32_t aCount, int32_t a, int32_t b)
{
    const std::vector<TCoordinatePoint>& points = fOutline->Points;
    const TCoordinatePoint& pa = points[static_cast<size_t>(aContourStart + a)];
    const TCoordinatePoint& pb = points[static_cast<size_t>(aContourStart + b)];
    const TCoordinatePoint da = fDeltas[aContourStart + a].delta;
    const TCoordinatePoint db = fDeltas[aContourStart + b].delta;
    for (int32_t r = RealIndex(a + 1, aCount); r != b; r = RealIndex(r + 1, aCount)) {
        const TCoordinatePoint& pr = points[static_cast<size_t>(aContourStart + r)];
        fDeltas[aContourStart + r].ProcessInferredDelta(Inferred(pa.X, pb.X, pr.X, da.X, db.X),
                                                        Inferred(pa.Y, pb.Y, pr.Y, da.Y, db.Y));
        if (a == b && r == a)
            break;
    }
}

void TTupleVariationHeader::InferUntouchedDeltas()
{
    if (!fOutline)
        return;
    const int32_t pointCount = static_cast<int32_t>(fOutline->Points.size());
    for (int32_t k = 0; k < fOutline->ContourCount(); ++k) {
        const int32_t start = fOutline->ContourStart(k);
        const int32_t end = fOutline->ContourEnds[static_cast<size_t>(k)];
        if (start > end || end >= pointCount || end >= fDeltas.Count())
            continue;
        const int32_t n = end - start + 1;
        std::vector<int32_t> touched;
        for (int32_t i = 0; i < n; ++i)
            if (fDeltas[start + i].available)
                touched.push_back(i);
        if (touched.empty() || static_cast<int32_t>(touched.size()) == n)
            continue;
        if (touched.size() == 1) {
            const TCoordinatePoint d = fDeltas[start + touched[0]].delta;
            for (int32_t i = 0; i < n; ++i)
                if (i != touched[0])
                    fDeltas[start + i].ProcessInferredDelta(d.X, d.Y);
            continue;
        }
        // Each run of untouched points between two touched ones, round the contour.
        for (size_t t = 0; t < touched.size(); ++t) {
            const int32_t a = touched[t];
            const int32_t b = touched[(t + 1) % touched.size()];
            if (RealIndex(b - a, n) > 1)
                InferSpan(start, n, a, b);
        }
    }
}

void TTupleVariationHeader::GatherSpanValues(int32_t aOffset, const std::vector<TCoordinatePoint>& aRounded,
                                             const std::vector<TCoordinatePoint>& aWritten, TContourSpanValues& aValues) const
{
    const size_t at = static_cast<size_t>(aOffset);
    aValues.Points = fOutline->Points.data() + at;
    aValues.Rounded = aRounded.data() + at;
    aValues.Written = aWritten.data() + at;
}

// Asked for about thirty spans a contour, most of them refused at their first point:
// made part of each search's loop rather than called.
[[gnu::always_inline]] inline bool TTupleVariationHeader::SpanInferable(const TContourSpanValues& aValues,
                                                                        int32_t aCount, int32_t i1, int32_t i2)
{
    const TCoordinatePoint& p1 = aValues.Rounded[static_cast<size_t>(i1)];
    const TCoordinatePoint& p2 = aValues.Rounded[static_cast<size_t>(i2)];
    const TCoordinatePoint& d1 = aValues.Written[static_cast<size_t>(i1)];
    const TCoordinatePoint& d2 = aValues.Written[static_cast<size_t>(i2)];
    // i1 and i2 lie in 0..aCount-1: the walk steps without dividing.
    for (int32_t j = i1 + 1 == aCount ? 0 : i1 + 1; j != i2; j = j + 1 == aCount ? 0 : j + 1) {
        const TCoordinatePoint& pj = aValues.Points[static_cast<size_t>(j)];
        const TCoordinatePoint& dj = aValues.Written[static_cast<size_t>(j)];
        if (!SameValueE7(Inferred(p1.X, p2.X, pj.X, d1.X, d2.X), dj.X) ||
            !SameValueE7(Inferred(p1.Y, p2.Y, pj.Y, d1.Y, d2.Y), dj.Y))
            return false;
    }
    return true;
}

namespace {

// The whole numbers of one coordinate's deltas inside a span, the zeros apart.
struct TInsideRange {
    double Low = HUGE_VAL, High = -HUGE_VAL;               // every delta
    double LowNonZero = HUGE_VAL, HighNonZero = -HUGE_VAL;  // those not 0
    void Add(double aDelta) {
        Low = std::min(Low, aDelta);
        High = std::max(High, aDelta);
        if (aDelta != 0) {
            LowNonZero = std::min(LowNonZero, aDelta);
            HighNonZero = std::max(HighNonZero, aDelta);
        }
    }
    // Whether ends with deltas d1 and d2 (at the same coordinate or not) can give every
    // delta inside. A delta inferred between two ends is one of theirs, lies between
    // them, or is 0 when the ends share the coordinate: a whole number outside that is
    // at least 1 away from anything the reader infers.
    bool Covered(double d1, double d2, bool aSameCoordinate) const {
        const double low = aSameCoordinate ? LowNonZero : Low, high = aSameCoordinate ? HighNonZero : High;
        return low > high || (std::min(d1, d2) <= low && std::max(d1, d2) >= high);
    }
    // No later end can do with a first end strictly inside the non-zero deltas.
    bool Encloses(double d1) const { return LowNonZero < d1 && d1 < HighNonZero; }
};

// The rows of a contour's spans by length: Count words a length, bit i % 64 of word
// i / 64 of row n for the span of n points from point i, set where it passes the
// delta-range test, a necessary condition of SpanInferable cheap enough to work out for
// every span (3 <= n <= the walks' top). Rows 3 and on are cleared before a walk sets
// them.
struct TSpanRows {
    uint64_t* Words;
    size_t Count;  // words a row
    uint64_t* Row(int32_t n, size_t i) const { return Words + static_cast<size_t>(n) * Count + i / 64; }
};

// The rows of the spans of up to aTop points. aWritten: the deltas as written; aRounded:
// the points rounded.
void SpanRangeBits(const TCoordinatePoint* aWritten, const TCoordinatePoint* aRounded, int32_t aCount, int32_t aTop,
                   const TSpanRows& aRows)
{
    for (int32_t i = 0; i < aCount; ++i) {
        const TCoordinatePoint& di = aWritten[static_cast<size_t>(i)];
        const TCoordinatePoint& pi = aRounded[static_cast<size_t>(i)];
        const uint64_t bit = uint64_t(1) << (i % 64);
        TInsideRange x, y;
        // The span of n points from i ends at e; the one of n - 1 points ended inside it.
        for (int32_t n = 3, e = i + 1 == aCount ? 0 : i + 1; n <= aTop; ++n) {
            const TCoordinatePoint& inside = aWritten[static_cast<size_t>(e)];
            e = e + 1 == aCount ? 0 : e + 1;
            x.Add(inside.X);
            y.Add(inside.Y);
            if (x.Encloses(di.X) || y.Encloses(di.Y))
                break;
            const TCoordinatePoint& de = aWritten[static_cast<size_t>(e)];
            const TCoordinatePoint& pe = aRounded[static_cast<size_t>(e)];
            if (x.Covered(di.X, de.X, SameValueE7(pi.X, pe.X)) && y.Covered(di.Y, de.Y, SameValueE7(pi.Y, pe.Y)))
                *aRows.Row(n, static_cast<size_t>(i)) |= bit;
        }
    }
}

#if defined(__SSE2__)
// The lanes of a contour's points (see SpanRangeBits16), each list held twice over, the
// contour's points and again, so that a span's walk past the last point goes on without
// wrapping.
struct TSpanLanes {
    struct TLane {
        __m128i Value;
    };
    // A point's deltas as an end: x, y, x, y, ~x, ~y, ~x, ~y.
    std::vector<TLane> End;
    // The same as a point inside: the lanes of the deltas not 0 (2, 3, 6 and 7) given
    // 32767 for a 0.
    std::vector<TLane> Inside;
    // Its rounded coordinates in the lanes of the same axis: x, y, x, y, x, y, x, y.
    std::vector<TLane> Coordinates;
};

std::atomic<bool> gPairedSpanWalks{true};

// Ends at the same coordinate infer 0 too, so only the deltas not 0 are tested there
// (lanes 2, 3, 6 and 7), and all deltas elsewhere (lanes 0, 1, 4 and 5): a lane is
// tested where its coordinate's equality differs from this mask.
constexpr int16_t kAllDeltaLanes[8] = {-1, -1, 0, 0, -1, -1, 0, 0};

// The bits of SpanRangeBits16 for the spans from point i, set in their rows.
inline void WalkSpans(const TSpanLanes& aLanes, size_t i, int32_t aTop, const TSpanRows& aRows)
{
    const __m128i allLanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kAllDeltaLanes));
    const __m128i di = aLanes.End[i].Value;
    const __m128i pi = aLanes.Coordinates[i].Value;
    __m128i inside = _mm_set1_epi16(32767);
    const unsigned shift = static_cast<unsigned>(i % 64);
    uint64_t* row = aRows.Row(3, i);
    // The span of n points from i ends at e + 1; the one of n - 1 points ended at e,
    // inside it.
    size_t e = i + 1;
    for (int32_t n = 3; n <= aTop; ++n, ++e, row += aRows.Count) {
        inside = _mm_min_epi16(inside, aLanes.Inside[e].Value);
        // The first end strictly inside the deltas not 0 (lowest < d in lanes 2 and 3,
        // ~highest < ~d in lanes 6 and 7), in x or in y: no later end can do. Each
        // lane is met with the one four lanes on (its half's swapped in), and
        // _mm_movemask_epi8 gives two bits a lane: lane k is 3 << 2k.
        const __m128i beyond = _mm_cmpgt_epi16(di, inside);
        if (_mm_movemask_epi8(_mm_and_si128(beyond, _mm_shuffle_epi32(beyond, 0x4E))) & 0xF0)
            break;
        // Where the ends' lower delta is above the lowest inside, or (as complements)
        // their higher one below the highest inside, in a lane tested.
        const __m128i tested = _mm_xor_si128(_mm_cmpeq_epi16(pi, aLanes.Coordinates[e + 1].Value), allLanes);
        const __m128i outside = _mm_cmpgt_epi16(_mm_min_epi16(di, aLanes.End[e + 1].Value), inside);
        *row |= uint64_t(_mm_movemask_epi8(_mm_and_si128(outside, tested)) == 0) << shift;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define VELLUMITE_PAIRED_SPAN_WALK 1
// The lanes of two neighbouring points of a list, from aFirst on, as one register.
__attribute__((target("avx2"))) inline __m256i LanePair(const TSpanLanes::TLane& aFirst)
{
    static_assert(sizeof(TSpanLanes::TLane) * 2 == sizeof(__m256i));
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&aFirst));
}

// WalkSpans for the points i and i + 1 at once in the two halves of AVX2's registers, for
// every even i below aCount (the bits of point aCount, the contour's first again, are
// not kept; i and i + 1 share a word of each row). Two neighbours' walks look at
// neighbouring points, so each step loads both halves at once. A walk that stops goes on
// beside the other's: once an end is enclosed every later one is, so its steps set no
// bit.
__attribute__((target("avx2"))) void WalkSpanPairs(const TSpanLanes& aLanes, size_t aCount, int32_t aTop,
                                                   const TSpanRows& aRows)
{
    const __m128i all = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kAllDeltaLanes));
    const __m256i allLanes = _mm256_set_m128i(all, all);
    for (size_t i = 0; i < aCount; i += 2) {
        const __m256i di = LanePair(aLanes.End[i]);
        const __m256i pi = LanePair(aLanes.Coordinates[i]);
        __m256i inside = _mm256_set1_epi16(32767);
        const unsigned shift = static_cast<unsigned>(i % 64);
        // The second point's bit is kept where it is one of the contour's.
        const uint64_t second = i + 1 < aCount ? 2 : 0;
        uint64_t* row = aRows.Row(3, i);
        size_t e = i + 1;
        for (int32_t n = 3; n <= aTop; ++n, ++e, row += aRows.Count) {
            inside = _mm256_min_epi16(inside, LanePair(aLanes.Inside[e]));
            const __m256i beyond = _mm256_cmpgt_epi16(di, inside);
            const __m256i enclosed = _mm256_and_si256(beyond, _mm256_shuffle_epi32(beyond, 0x4E));
            const __m256i tested = _mm256_xor_si256(_mm256_cmpeq_epi16(pi, LanePair(aLanes.Coordinates[e + 1])), allLanes);
            const __m256i outside =
                _mm256_and_si256(_mm256_cmpgt_epi16(_mm256_min_epi16(di, LanePair(aLanes.End[e + 1])), inside), tested);
            // Per half, bit k of a byte for lane k: the first point's enclosed lanes, its
            // lanes outside, then the second point's.
            const uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_packs_epi16(enclosed, outside)));
            if ((mask & 0x0C) && (mask & 0x0C0000))
                break;
            *row |= (uint64_t((mask & 0xFF0C) == 0) | (uint64_t((mask & 0xFF0C0000) == 0) * second)) << shift;
        }
    }
}
#endif

// SpanRangeBits with the deltas as 16-bit lanes and every range of a span in one
// register, so that one minimum adds a point to all of them: lanes 0-3 hold the lowest
// delta inside and the lowest one not 0 (x, y, x, y), lanes 4-7 the complements
// (~v = -1 - v, which reverses the order) of the highest ones. Every lane starts at
// 32767: no delta lies above it, and as a complement it stands for -32768, below or at
// every delta, so a range with nothing in it passes every test (a span with no delta
// not 0 inside passes the tests of the deltas not 0). False, with nothing set, when a
// delta or a rounded coordinate is not a whole number within 16 bits.
bool SpanRangeBits16(const TCoordinatePoint* aWritten, const TCoordinatePoint* aRounded, int32_t aCount,
                     int32_t aTop, const TSpanRows& aRows)
{
    static thread_local TSpanLanes lanes;
    const size_t count = static_cast<size_t>(aCount);
    lanes.End.resize(2 * count);
    lanes.Inside.resize(2 * count);
    lanes.Coordinates.resize(2 * count);
    const __m128i nothing = _mm_set1_epi16(32767);
    // Each point's four values as two pairs of doubles: every one within 16 bits (not a
    // NaN), and the deltas whole numbers, converted both ways; then spread over the lanes.
    // The rounded points are whole numbers: equal within 1e-7 is equal.
    const __m128d low = _mm_set1_pd(-32768), high = _mm_set1_pd(32767);
    const __m128i complements = _mm_setr_epi16(0, 0, 0, 0, -1, -1, -1, -1);
    const __m128i notZeroLanes = _mm_setr_epi16(0, 0, -1, -1, 0, 0, -1, -1);
    // A point's x and y are loaded as one pair.
    static_assert(offsetof(TCoordinatePoint, Y) == offsetof(TCoordinatePoint, X) + sizeof(double));
    for (size_t i = 0; i < count; ++i) {
        const __m128d d = _mm_loadu_pd(&aWritten[i].X), c = _mm_loadu_pd(&aRounded[i].X);
        const __m128i d32 = _mm_cvttpd_epi32(d), c32 = _mm_cvttpd_epi32(c);
        const __m128d fits = _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(d, low), _mm_cmple_pd(d, high)),
                                        _mm_and_pd(_mm_cmpge_pd(c, low), _mm_cmple_pd(c, high)));
        if (_mm_movemask_pd(_mm_and_pd(fits, _mm_cmpeq_pd(_mm_cvtepi32_pd(d32), d))) != 3)
            return false;
        // x, y, x, y as 32 bits, then as 16 bits twice over.
        const __m128i ab = _mm_packs_epi32(_mm_shuffle_epi32(d32, 0x44), _mm_shuffle_epi32(d32, 0x44));
        const __m128i end = _mm_xor_si128(ab, complements);
        const __m128i zero = _mm_and_si128(_mm_cmpeq_epi16(ab, _mm_setzero_si128()), notZeroLanes);
        const __m128i inside = _mm_or_si128(_mm_andnot_si128(zero, end), _mm_and_si128(zero, nothing));
        const __m128i coordinates = _mm_packs_epi32(_mm_shuffle_epi32(c32, 0x44), _mm_shuffle_epi32(c32, 0x44));
        lanes.End[i].Value = lanes.End[i + count].Value = end;
        lanes.Inside[i].Value = lanes.Inside[i + count].Value = inside;
        lanes.Coordinates[i].Value = lanes.Coordinates[i + count].Value = coordinates;
    }
#if defined(VELLUMITE_PAIRED_SPAN_WALK)
    static const bool paired = __builtin_cpu_supports("avx2");
    if (paired && gPairedSpanWalks.load(std::memory_order_relaxed)) {
        WalkSpanPairs(lanes, count, aTop, aRows);
        return true;
    }
#endif
    for (size_t i = 0; i < count; ++i)
        WalkSpans(lanes, i, aTop, aRows);
    return true;
}
#endif

} // namespace

void SetPairedSpanWalks(bool aAllowed)
{
#if defined(__SSE2__)
    gPairedSpanWalks.store(aAllowed, std::memory_order_relaxed);
#else
    (void)aAllowed;
#endif
}

bool TTupleVariationHeader::FindLongestSpan(const TContourSpanValues& aValues, int32_t aCount, int32_t& aStart,
                                            int32_t& aEnd)
{
    constexpr int32_t kMaxSpan = 64;
    const int32_t top = std::min(aCount - 1, kMaxSpan);
    if (top < 3)
        return false;
    // The passing spans by length, so that each length's starts are visited without
    // testing every point. A contour of up to 64 points (nearly every one) takes one word
    // a length, with the count of words known to the compiler.
    const auto search = [&](auto aWords) {
        const size_t words = aWords;
        aValues.Starts.resize((static_cast<size_t>(top) + 1) * words);
        const TSpanRows rows{aValues.Starts.data(), words};
        std::fill(rows.Row(3, 0), rows.Row(top + 1, 0), 0);
#if defined(__SSE2__)
        if (!SpanRangeBits16(aValues.Written, aValues.Rounded, aCount, top, rows))
#endif
            SpanRangeBits(aValues.Written, aValues.Rounded, aCount, top, rows);
        for (int32_t n = top; n >= 3; --n)
            for (size_t w = 0; w < words; ++w)
                for (uint64_t from = rows.Row(n, 0)[w]; from; from &= from - 1) {
                    const int32_t i = static_cast<int32_t>(w * 64) + std::countr_zero(from);
                    const int32_t e = i + n - 1 < aCount ? i + n - 1 : i + n - 1 - aCount;
                    if (SpanInferable(aValues, aCount, i, e)) {
                        aStart = i;
                        aEnd = e;
                        return true;
                    }
                }
        return false;
    };
    if (aCount <= 64)
        return search(std::integral_constant<size_t, 1>());
    return search((static_cast<size_t>(aCount) + 63) / 64);
}

namespace {

// The bits of aRow (one a point of a contour of aCount <= 64 points) from point aFrom
// round the contour, as bits 0..aLast.
uint64_t RingWindow(uint64_t aRow, int32_t aFrom, int32_t aCount, int32_t aLast)
{
    uint64_t turned = aRow;
    if (aFrom > 0) {
        turned = aRow >> aFrom | aRow << (aCount - aFrom);
        if (aCount < 64)
            turned &= (uint64_t(1) << aCount) - 1;
    }
    return aLast >= 63 ? turned : turned & ((uint64_t(2) << aLast) - 1);
}

} // namespace

bool TTupleVariationHeader::FindSpanInRange(const TContourSpanValues& aValues, int32_t aCount, int32_t aB0,
                                            int32_t aA, int32_t aLongest, int32_t& aStart, int32_t& aEnd)
{
    constexpr int32_t kMaxSpan = 64;
    const int32_t c = NumberOfPointsInRange(aB0, aA, aCount);
    aValues.Known.resize(static_cast<size_t>(aCount) * (kMaxSpan + 1));
    bool found = false;
    // Every index below lies within one turn past the contour's end (aB0 and the span's
    // first point within the contour, n at most aCount): wrapped by one subtraction.
    const auto wrap = [aCount](int32_t aIndex) { return aIndex < aCount ? aIndex : aIndex - aCount; };
    // The points from aB0 to the first point of the span found last.
    int32_t foundStart = 0;
    // The span of n points from aB0's step-th point on, which passes the delta-range test:
    // taken when inferable. The spans of one range are asked again for the ranges within
    // it, so each answer is kept.
    const auto take = [&](int32_t n, int32_t step) {
        const int32_t e = wrap(aB0 + step);
        const int32_t f = wrap(e + n - 1);
        uint8_t& known = aValues.Known[static_cast<size_t>(e) * (kMaxSpan + 1) + static_cast<size_t>(n)];
        if (known == 0)
            known = SpanInferable(aValues, aCount, e, f) ? 1 : 2;
        if (known != 1)
            return false;
        // From aB0, the span's last point is point step + n, its first point step + 1.
        aStart = e;
        aEnd = f;
        foundStart = step + 1;
        found = true;
        return true;
    };
    for (int32_t n = std::min(c, kMaxSpan); n >= 3; --n) {
        // The longest search tried every span of up to aCount - 1 points longer than
        // aLongest, in vain: on to aLongest.
        if (n > aLongest && n < aCount) {
            n = aLongest + 1;
            continue;
        }
        // The first span of this length inferable within the range, or once one is found,
        // ending at the found one's first point or before.
        const int32_t lastStep = (found ? foundStart : c) - n;
        if (lastStep < 0)
            continue;
        if (aCount <= 64 && n < aCount) {
            // The length's row of the longest search, from aB0 on.
            for (uint64_t steps = RingWindow(aValues.Starts[static_cast<size_t>(n)], aB0, aCount, lastStep); steps;
                 steps &= steps - 1)
                if (take(n, std::countr_zero(steps)))
                    break;
        } else {
            // A contour of more than 64 points, whose rows take several words a length (or
            // the span of the whole contour, which has no row).
            const size_t words = (static_cast<size_t>(aCount) + 63) / 64;
            for (int32_t step = 0; step <= lastStep; ++step) {
                const size_t e = static_cast<size_t>(wrap(aB0 + step));
                if ((n == aCount || aValues.Starts[static_cast<size_t>(n) * words + e / 64] >> (e % 64) & 1) &&
                    take(n, step))
                    break;
            }
        }
    }
    return found;
}

void TTupleVariationHeader::AddContourPoints(TPackedPointNumbers& aPointNumbers, int32_t aOffset, int32_t aCount,
                                             bool aUseInference, const std::vector<TCoordinatePoint>& aRounded,
                                             const std::vector<TCoordinatePoint>& aWritten) const
{
    if (!fDeltas.AnyActive(aOffset, aCount))
        return;
    if (fDeltas.Same(aOffset, aCount)) {
        aPointNumbers.Add(aOffset);
        return;
    }
    int32_t a = 0, b = 0;
    // Kept from contour to contour for its room; what the range search remembers is
    // the one contour's.
    static thread_local TContourSpanValues values;
    values.Known.clear();
    if (aUseInference) GatherSpanValues(aOffset, aRounded, aWritten, values);
    if (!aUseInference || !FindLongestSpan(values, aCount, a, b)) {
        aPointNumbers.AddRange(aOffset, aOffset + aCount - 1);
        return;
    }
    const int32_t longest = NumberOfPointsInRange(a, b, aCount);
    int32_t b0 = b;
    for (;;) {
        int32_t e = 0, f = 0;
        const bool found = FindSpanInRange(values, aCount, b0, a, longest, e, f);
        // The points from b0 to last, round the contour's end where last lies before b0.
        const int32_t last = found ? e : a;
        if (last >= b0) {
            aPointNumbers.AddRange(aOffset + b0, aOffset + last);
        } else {
            aPointNumbers.AddRange(aOffset + b0, aOffset + aCount - 1);
            aPointNumbers.AddRange(aOffset, aOffset + last);
        }
        if (!found || f == b0)
            break;
        b0 = f;
    }
}

void TTupleVariationHeader::BuildPointNumbers(TPackedPointNumbers& aPointNumbers, bool aUseInference)
{
    std::vector<TCoordinatePoint> rounded, written;
    if (aUseInference && fOutline) {
        rounded = fOutline->RoundedPoints();
        written.reserve(static_cast<size_t>(fDeltas.Count()));
        for (const TVarDelta& d : fDeltas)
            written.push_back({Written(d.delta.X), Written(d.delta.Y)});
    }
    BuildPointNumbers(aPointNumbers, aUseInference, rounded, written);
}

void TTupleVariationHeader::BuildPointNumbers(TPackedPointNumbers& aPointNumbers, bool aUseInference,
                                              const std::vector<TCoordinatePoint>& aRounded,
                                              const std::vector<TCoordinatePoint>& aWritten)
{
    aPointNumbers.Reset();
    const int32_t n = fDeltas.Count();
    aPointNumbers.Reserve(n);
    if (fOutline && fOutline->GlyphType == gtSimple) {
        const int32_t pointCount = static_cast<int32_t>(fOutline->Points.size());
        for (int32_t k = 0; k < fOutline->ContourCount(); ++k) {
            const int32_t start = fOutline->ContourStart(k);
            const int32_t end = fOutline->ContourEnds[static_cast<size_t>(k)];
            if (start <= end && end < pointCount && end < n)
                AddContourPoints(aPointNumbers, start, end - start + 1, aUseInference, aRounded, aWritten);
        }
        aPointNumbers.SortNumbers();
        int32_t last = -1;
        for (int32_t i = pointCount; i < n; ++i)
            if (fDeltas[i].Active())
                last = i;
        aPointNumbers.AddRange(pointCount, last);
    } else {
        for (int32_t i = 0; i < n; ++i)
            if (fDeltas[i].Active())
                aPointNumbers.Add(i);
    }
    fEmpty = aPointNumbers.Count() == 0;
}

} // namespace vellumite
