// The candidate search of one traced segment: the evaluator of candidate controls and
// the search over them. Included three times by traced_curve_fitting.cpp, inside three
// namespaces: as the processor's baseline code, encoded for AVX and encoded for
// AVX-512, chosen at run time. All are the same arithmetic (no fused multiply-add), so
// they answer the same bits. Everything it needs is included before it; it includes
// nothing.

// The count of a's trailing zero bits (a is not 0): one instruction where BMI is there,
// whose result needs no widening.
inline int64_t CountTrailingZeros(uint64_t a) {
#if defined(__BMI__)
    return int64_t(_tzcnt_u64(a));
#else
    return __builtin_ctzll(a);
#endif
}
// The aCount points of P after aStart, round the contour at most once (aCount < P's
// size): up to the contour's last point, then from its first. aRun(points, count, at)
// takes the two runs in turn, at being the place of a run's first point among them.
template <class TRun>
void ForPointsAfter(const TTracedContour& P, int32_t aStart, int32_t aCount, TRun&& aRun) {
    const int32_t before = std::min(aCount, static_cast<int32_t>(P.size()) - 1 - aStart);
    aRun(P.data() + aStart + 1, before, 0);
    aRun(P.data(), aCount - before, before);
}
double Dist2(const TCoordinatePoint& a, const TCoordinatePoint& b) {
    const double dx = a.X - b.X, dy = a.Y - b.Y;
    return dx * dx + dy * dy;
}

// The nearest-point march measures kMarchBlock samples at a time (an even count):
// two groups where lanes are eight wide, three where they are four wide, five pairs
// elsewhere.
#if defined(VELLUMITE_EIGHT_LANE_SEARCH)
constexpr int64_t kMarchBlock = 16;
#elif defined(VELLUMITE_FOUR_LANE_SEARCH)
constexpr int64_t kMarchBlock = 12;
#else
constexpr int64_t kMarchBlock = 10;
#endif

// A point's march is first measured over a window of kWindow samples (an even count,
// at most 32) that starts where the march kBaseLag points back started: where lanes
// are eight wide, a window twice as long reaches one point further back, so the
// window's measuring waits for one march fewer.
#if defined(VELLUMITE_EIGHT_LANE_SEARCH)
constexpr int64_t kWindow = 32;
constexpr int kBaseLag = 3;
#else
constexpr int64_t kWindow = 16;
constexpr int kBaseLag = 2;
#endif
static_assert(kWindow >= kMarchBlock && kWindow <= 32 && kWindow % 2 == 0 && kBaseLag >= 2);

// Where the window of the next point's march starts: where the march kBaseLag - 1
// points before it started. Each march starts where the one before ended, so that
// is never past where the next one starts.
class TWindowBases {
public:
    int64_t Next() const { return fStarts[0]; }
    // The march just begun starts at aStep.
    void Started(int64_t aStep) {
        for (int i = 0; i + 1 < kBaseLag - 1; ++i) fStarts[i] = fStarts[i + 1];
        fStarts[kBaseLag - 2] = aStep;
    }

private:
    int64_t fStarts[kBaseLag - 1] = {};  // the oldest first
};

// Samples a curve may be asked for at N samples: t = i / N for i = 0..N, and up to
// a window beyond N (measured, never reached), rounded up to a multiple of eight.
// Only samples 0..N are computed; sample N + 1 is set to infinity, so that a march
// that reaches N stops there, and the rest holds what an earlier curve left there.
int64_t PaddedSamples(int64_t N) { return (N + 8 + kWindow) & ~int64_t(7); }

// The sample positions t = i / N of a curve sampled N times, PaddedSamples(N) of them:
// the quadratic's weights (1-t)², 2t(1-t) and t² are computed from them as a curve
// point is, so a point sampled from the table is the point the formula gives. Tables
// are kept per N (at most 1000 samples) for the thread's lifetime; one position a
// sample rather than three weights keeps them small enough to stay in the cache.
const double* SamplePositions(int64_t N) {
    thread_local std::vector<std::vector<double>> tables;
    if (tables.size() <= size_t(N)) tables.resize(size_t(N) + 1);
    std::vector<double>& table = tables[size_t(N)];
    if (table.empty()) {
        table.resize(size_t(PaddedSamples(N)));
        for (size_t i = 0; i < table.size(); ++i) table[i] = double(i) / N;
    }
    return table.data();
}

// Doubles in the lanes of a vector type V (two, four or eight of them), with the few
// operations the nearest-point march and the distance bound below need: each is the
// scalar operation lane by lane, so every lane's result has the same bits. A plain
// double serves where SSE2 is missing and for single points.
#if defined(__SSE2__)
typedef double TDoubles2 __attribute__((vector_size(16)));
typedef double TDoubles4 __attribute__((vector_size(32)));
typedef double TDoubles8 __attribute__((vector_size(64)));
typedef int64_t TBits2 __attribute__((vector_size(16)));
typedef int64_t TBits4 __attribute__((vector_size(32)));
typedef int64_t TBits8 __attribute__((vector_size(64)));
// The vector of kCount doubles and the one of as many 64-bit integers.
template <size_t kCount>
struct TLaneVectors;
template <>
struct TLaneVectors<2> {
    using TVector = TDoubles2;
    using TBits = TBits2;
};
template <>
struct TLaneVectors<4> {
    using TVector = TDoubles4;
    using TBits = TBits4;
};
template <>
struct TLaneVectors<8> {
    using TVector = TDoubles8;
    using TBits = TBits8;
};
template <size_t kCount>
struct TDoubleLanes {
    using TVector = typename TLaneVectors<kCount>::TVector;
    using TBits = typename TLaneVectors<kCount>::TBits;
    TVector Values;
    TDoubleLanes() = default;
    explicit TDoubleLanes(double a) : Values(TVector{} + a) {}
    // a in every lane as it is (the constructor above turns -0 into +0, an addition
    // the compiler must keep).
    static TDoubleLanes Splat(double a) { return Splat(a, std::make_index_sequence<kCount>()); }
    explicit TDoubleLanes(TVector a) : Values(a) {}
    static TDoubleLanes Load(const double* p) {
        TDoubleLanes a;
        __builtin_memcpy(&a.Values, p, sizeof a.Values);
        return a;
    }
    // The lower and the upper half of the lanes.
    TDoubleLanes<kCount / 2> Low() const { return Half<0>(std::make_index_sequence<kCount / 2>()); }
    TDoubleLanes<kCount / 2> High() const { return Half<kCount / 2>(std::make_index_sequence<kCount / 2>()); }

private:
    template <size_t... kLane>
    static TDoubleLanes Splat(double a, std::index_sequence<kLane...>) {
        return TDoubleLanes(TVector{((void)kLane, a)...});
    }
    // Taken by a shuffle: a copy through memory would keep the vector there, so a sum
    // whose halves are added would be stored and loaded again at every step.
    template <size_t kFirst, size_t... kLane>
    TDoubleLanes<kCount / 2> Half(std::index_sequence<kLane...>) const {
        return TDoubleLanes<kCount / 2>(__builtin_shufflevector(Values, Values, (kFirst + kLane)...));
    }
};
template <size_t kCount>
TDoubleLanes<kCount> operator+(TDoubleLanes<kCount> a, TDoubleLanes<kCount> b) {
    return TDoubleLanes<kCount>(a.Values + b.Values);
}
template <size_t kCount>
TDoubleLanes<kCount> operator-(TDoubleLanes<kCount> a, TDoubleLanes<kCount> b) {
    return TDoubleLanes<kCount>(a.Values - b.Values);
}
template <size_t kCount>
TDoubleLanes<kCount> operator*(TDoubleLanes<kCount> a, TDoubleLanes<kCount> b) {
    return TDoubleLanes<kCount>(a.Values * b.Values);
}
template <size_t kCount>
TDoubleLanes<kCount> operator/(TDoubleLanes<kCount> a, TDoubleLanes<kCount> b) {
    return TDoubleLanes<kCount>(a.Values / b.Values);
}
// The sign bit cleared.
template <size_t kCount>
TDoubleLanes<kCount> Abs(TDoubleLanes<kCount> a) {
    using TBits = typename TDoubleLanes<kCount>::TBits;
    using TVector = typename TDoubleLanes<kCount>::TVector;
    return TDoubleLanes<kCount>(TVector(TBits(a.Values) & std::numeric_limits<int64_t>::max()));
}
// a where a > b, else b (the processor's maximum).
template <size_t kCount>
TDoubleLanes<kCount> Max(TDoubleLanes<kCount> a, TDoubleLanes<kCount> b) {
    return TDoubleLanes<kCount>(a.Values > b.Values ? a.Values : b.Values);
}
// aValue where aSign is negative, else 0.
template <size_t kCount>
TDoubleLanes<kCount> WhereNegative(TDoubleLanes<kCount> aSign, TDoubleLanes<kCount> aValue) {
    return TDoubleLanes<kCount>(aSign.Values < 0.0 ? aValue.Values : typename TDoubleLanes<kCount>::TVector{});
}
template <size_t kCount>
double First(TDoubleLanes<kCount> a) {
    return a.Values[0];
}
template <size_t kCount>
double Total(TDoubleLanes<kCount> a) {
    if constexpr (kCount == 2) return a.Values[0] + a.Values[1];
    else return Total(a.Low() + a.High());
}
template <size_t kCount>
double Largest(TDoubleLanes<kCount> a) {
    if constexpr (kCount == 2) return std::max(a.Values[0], a.Values[1]);
    else return Largest(Max(a.Low(), a.High()));
}
// Stores the lanes at p, p + 1, ...
template <size_t kCount>
void StoreLanes(TDoubleLanes<kCount> a, double* p) {
    __builtin_memcpy(p, &a.Values, sizeof a.Values);
}
// Each lane's successor, the next group's first lane after the last: (a1, ..., b0).
// Bit i of LessBits is set where lane i of a is below lane i of b, and of NotLessBits
// where it is not (or either is NaN).
using TDoublePair = TDoubleLanes<2>;
inline TDoublePair Successors(TDoublePair a, TDoublePair b) { return TDoublePair(_mm_shuffle_pd(a.Values, b.Values, 1)); }
inline uint32_t LessBits(TDoublePair a, TDoublePair b) { return uint32_t(_mm_movemask_pd(_mm_cmplt_pd(a.Values, b.Values))); }
inline uint32_t NotLessBits(TDoublePair a, TDoublePair b) { return uint32_t(_mm_movemask_pd(_mm_cmpnlt_pd(a.Values, b.Values))); }
using TDoublePairOrDouble = TDoublePair;
#else
using TDoublePairOrDouble = double;
#endif
inline double Abs(double a) { return std::fabs(a); }
inline double Max(double a, double b) { return a > b ? a : b; }
inline double WhereNegative(double aSign, double aValue) { return aSign < 0 ? aValue : 0; }
inline uint32_t NotLessBits(double a, double b) { return a < b ? 0 : 1; }
inline double First(double a) { return a; }
inline double Total(double a) { return a; }
inline double Largest(double a) { return a; }
inline void StoreLanes(double a, double* p) { *p = a; }
template <class T>
T LoadLanes(const double* p) {
    return T::Load(p);
}
template <>
inline double LoadLanes<double>(const double* p) {
    return *p;
}
// a in every lane as it is.
template <class T>
T SpreadLanes(double a) {
    return T::Splat(a);
}
template <>
inline double SpreadLanes<double>(double a) {
    return a;
}

// Four doubles at a time where the encoding has lanes that wide, eight where it has
// those: the march measures that many samples at once and the sums of the distance
// bounds take that many points at a time.
#if defined(VELLUMITE_FOUR_LANE_SEARCH)
using TDoubleQuad = TDoubleLanes<4>;
// (a1, a2, a3, b0): a shuffled with its upper half and b's lower half.
inline TDoubleQuad Successors(TDoubleQuad a, TDoubleQuad b) {
    return TDoubleQuad(_mm256_shuffle_pd(a.Values, _mm256_permute2f128_pd(a.Values, b.Values, 0x21), 0b0101));
}
inline uint32_t LessBits(TDoubleQuad a, TDoubleQuad b) {
    return uint32_t(_mm256_movemask_pd(_mm256_cmp_pd(a.Values, b.Values, _CMP_LT_OS)));
}
inline uint32_t NotLessBits(TDoubleQuad a, TDoubleQuad b) {
    return uint32_t(_mm256_movemask_pd(_mm256_cmp_pd(a.Values, b.Values, _CMP_NLT_US)));
}
#if defined(VELLUMITE_EIGHT_LANE_SEARCH)
using TDoubleOct = TDoubleLanes<8>;
inline TDoubleOct Successors(TDoubleOct a, TDoubleOct b) {
    return TDoubleOct(_mm512_permutex2var_pd(a.Values, _mm512_set_epi64(8, 7, 6, 5, 4, 3, 2, 1), b.Values));
}
inline __mmask8 LessMask(TDoubleOct a, TDoubleOct b) { return _mm512_cmp_pd_mask(a.Values, b.Values, _CMP_LT_OS); }
inline __mmask8 NotLessMask(TDoubleOct a, TDoubleOct b) { return _mm512_cmp_pd_mask(a.Values, b.Values, _CMP_NLT_US); }
inline uint32_t NotLessBits(TDoubleOct a, TDoubleOct b) { return uint32_t(NotLessMask(a, b)); }
inline uint32_t LessBits(TDoubleOct a, TDoubleOct b) { return uint32_t(LessMask(a, b)); }
using TBoundLanes = TDoubleOct;
#else
using TBoundLanes = TDoubleQuad;
#endif
#else
using TBoundLanes = TDoublePairOrDouble;
#endif
// Doubles in one of the types above.
template <class T>
constexpr size_t kLanes = sizeof(T) / sizeof(double);

// The largest of aCount values, none negative or NaN (0 for none): as many at a time as
// the bounds' lanes hold, which gives the same value as one at a time.
inline double LargestOf(const double* aValues, size_t aCount) {
    constexpr size_t kGroup = kLanes<TBoundLanes>;
    TBoundLanes largest(0.0);
    size_t i = 0;
    for (; i + kGroup <= aCount; i += kGroup) largest = Max(largest, LoadLanes<TBoundLanes>(aValues + i));
    double result = Largest(largest);
    for (; i < aCount; ++i) result = std::max(result, aValues[i]);
    return result;
}

// A curve from S through C to E, sampled at t = i / N. Every interior point's march
// goes over the same curve points, so they are all computed at once, in one pass
// without a branch; the march then only measures distances.
class TSampledQuadratic {
public:
    // aX and aY hold at least PaddedSamples(N) entries each.
    TSampledQuadratic(int64_t N, const TCoordinatePoint& S, const TCoordinatePoint& C, const TCoordinatePoint& E,
                      double* aX, double* aY)
        : fN(N), fX(aX), fY(aY) {
        const double* T = SamplePositions(N);
#if defined(__GNUC__)
        // Four at a time (eight where the encoding has lanes that wide): one
        // instruction each where it has, else two; the same arithmetic per sample
        // either way.
#if defined(VELLUMITE_EIGHT_LANE_SEARCH)
        using TFour = double __attribute__((vector_size(64)));
#else
        using TFour = double __attribute__((vector_size(32)));
#endif
        const TFour sx = TFour{} + S.X, sy = TFour{} + S.Y, cx = TFour{} + C.X, cy = TFour{} + C.Y,
                    ex = TFour{} + E.X, ey = TFour{} + E.Y;
        constexpr int64_t kGroup = int64_t(sizeof(TFour) / sizeof(double));
        for (int64_t i = 0; i <= N; i += kGroup) {
            TFour t;
            __builtin_memcpy(&t, T + i, sizeof t);
            const TFour u = 1 - t;
            const TFour w0 = u * u, w1 = 2 * t * u, w2 = t * t;
            const TFour x = w0 * sx + w1 * cx + w2 * ex, y = w0 * sy + w1 * cy + w2 * ey;
            __builtin_memcpy(aX + i, &x, sizeof x);
            __builtin_memcpy(aY + i, &y, sizeof y);
        }
#else
        for (int64_t i = 0; i <= N; ++i) {
            const double t = T[i], u = 1 - t;
            const double w0 = u * u, w1 = 2 * t * u, w2 = t * t;
            aX[i] = w0 * S.X + w1 * C.X + w2 * E.X;
            aY[i] = w0 * S.Y + w1 * C.Y + w2 * E.Y;
        }
#endif
        // No point is nearer to sample N + 1 than to sample N, so no march passes N.
        aX[N + 1] = std::numeric_limits<double>::infinity();
    }

    // The nearest point search for (qx, qy): marches forward from aStep while the next
    // sample is closer, stopping at the first one that is not or at the last sample.
    // Returns the step reached; aDistance receives its squared distance.
    int64_t March(int64_t aStep, double qx, double qy, double& aDistance) {
#if defined(__SSE2__)
        for (;;) {
            // The block's last bit is set: the count stops there at the latest.
            const int64_t run = CountTrailingZeros(StopBits<kMarchBlock>(aStep, qx, qy));
            if (run < kMarchBlock - 1) {
                aDistance = Distance(aStep + run, qx, qy);  // the same arithmetic as its lane
                return aStep + run;
            }
            aStep += kMarchBlock - 1;
        }
#else
        double d = Distance(aStep, qx, qy);
        while (aStep < fN) {
            const double next = Distance(aStep + 1, qx, qy);
            if (!(next < d)) break;
            d = next;
            ++aStep;
        }
        aDistance = d;
        return aStep;
#endif
    }

    // The same search, measured first over the kWindow samples from aBase (at most
    // aStep), where an earlier point's march started: which samples there are closer
    // than the one before does not depend on where the marches since ended, so
    // measuring them need not wait for those. Only the samples from aStep on then
    // decide.
    [[gnu::always_inline]] int64_t MarchFrom(int64_t aBase, int64_t aStep, double qx, double qy, double& aDistance) {
#if defined(__SSE2__)
        const int64_t offset = aStep - aBase;
        if (offset >= kWindow - 1) return March(aStep, qx, qy, aDistance);
        // The samples from aStep on, each closer than the one before, counted from the
        // window's bits shifted down to aStep's: a shift, a count and an addition on the
        // way from one march's end to the next's. The window's last bit is set.
        const uint64_t stops = StopBits<kWindow>(aBase, qx, qy);
        const int64_t run = CountTrailingZeros(stops >> offset);
        if (offset + run < kWindow - 1) {
            aDistance = Distance(aStep + run, qx, qy);  // the same arithmetic as its lane
            return aStep + run;
        }
        // Every sample of the window from aStep on was closer than the one before.
        return March(aBase + kWindow - 1, qx, qy, aDistance);
#else
        (void)aBase;
        return March(aStep, qx, qy, aDistance);
#endif
    }

private:
#if defined(__SSE2__)
    // Bit b: sample aFrom + b + 1 is not closer to (qx, qy) than sample aFrom + b (a
    // march from there stops at b), for the kCount samples from aFrom (the last bit is
    // always set). The samples are measured two at a time (four or eight where the
    // encoding has lanes that wide), without a branch per sample.
    template <int64_t kCount>
    uint32_t StopBits(int64_t aFrom, double qx, double qy) const {
#if defined(VELLUMITE_EIGHT_LANE_SEARCH)
        if constexpr (kCount % 8 == 0) return StopBitsIn<TDoubleOct, kCount>(aFrom, qx, qy);
#endif
#if defined(VELLUMITE_FOUR_LANE_SEARCH)
        if constexpr (kCount % 4 == 0) return StopBitsIn<TDoubleQuad, kCount>(aFrom, qx, qy);
#endif
        return StopBitsIn<TDoublePair, kCount>(aFrom, qx, qy);
    }

    template <class T, int64_t kCount>
    uint32_t StopBitsIn(int64_t aFrom, double qx, double qy) const {
        constexpr int64_t kGroup = int64_t(kLanes<T>);
        // Taken as they are: a -0 made +0 would change a difference only in the sign
        // of a zero, which squaring drops.
        const T px = T::Splat(qx), py = T::Splat(qy);
        T d[kCount / kGroup];
#pragma GCC unroll 16
        for (int64_t g = 0; g < kCount / kGroup; ++g) {
            const T dx = px - LoadLanes<T>(fX + aFrom + kGroup * g);
            const T dy = py - LoadLanes<T>(fY + aFrom + kGroup * g);
            d[g] = dx * dx + dy * dy;
        }
        const T beyond(std::numeric_limits<double>::infinity());
#if defined(VELLUMITE_EIGHT_LANE_SEARCH)
        if constexpr (std::is_same_v<T, TDoubleOct> && kCount == 32) {
            // The four groups' masks are joined in mask registers, two at a time, instead
            // of each being moved out, widened, shifted and merged.
            auto stops = [&](int g) { return NotLessMask(Successors(d[g], g + 1 < 4 ? d[g + 1] : beyond), d[g]); };
            const __mmask16 low = _mm512_kunpackb(stops(1), stops(0)), high = _mm512_kunpackb(stops(3), stops(2));
            return uint32_t(_cvtmask16_u32(low)) | uint32_t(_cvtmask16_u32(high)) << 16;
        }
#endif
        uint32_t stops = 0;
#pragma GCC unroll 16
        for (int64_t g = 0; g < kCount / kGroup; ++g)
            stops |= NotLessBits(Successors(d[g], g + 1 < kCount / kGroup ? d[g + 1] : beyond), d[g]) << (kGroup * g);
        return stops;
    }
#endif

    double Distance(int64_t i, double qx, double qy) const {
        const double dx = qx - fX[i], dy = qy - fY[i];
        return dx * dx + dy * dy;
    }

    int64_t fN;
    double* fX;
    double* fY;
};

// A lower bound of the squared distance from a point to a quadratic curve from S
// through C to E, cheap enough to take for every interior point of a candidate
// before its march. The march measures the distance to one sampled point of the
// curve, which can only be farther; the bound keeps a margin far beyond every
// rounding of the samples, so it never exceeds a measured distance.
//
// With a = 2(C - S), b = S - 2C + E and p = P - S, the curve's points satisfy
// f(p) = cross(p, b)² + cross(a, b)·cross(p, a) = 0 (they lie on a parabola, or on a
// line when S, C and E are in line). f is quadratic with the Hessian 2·b⊥b⊥ᵀ, so a
// point Q at distance δ from the parabola has |f(Q)| <= g·δ + |b|²·δ² with
// g = |∇f(Q)|, and only g·δ when f(Q) > 0: δ >= |f|·g / (g² + |b|²·|f|), the
// second term only where f(Q) < 0. Where S, C and E are (nearly) in line, the curve
// lies between the chord and the line through C's half-way point instead.
template <class T>
class TCurveDistanceBound {
public:
    // aReach: the largest |px| + |py| of the points to be bounded (relative to S).
    TCurveDistanceBound(const TCoordinatePoint& S, const TCoordinatePoint& C, const TCoordinatePoint& E,
                        double aReach) {
        const double ax = 2 * (C.X - S.X), ay = 2 * (C.Y - S.Y);
        const double bx = S.X - 2 * C.X + E.X, by = S.Y - 2 * C.Y + E.Y;
        const double D = ax * by - ay * bx;
        const double products = Abs(ax * by) + Abs(ay * bx);
        fParabola = Abs(D) > 1e-6 * products;
        if (fParabola) {
            // With P1 = aReach + 1, A1 = |ax| + |ay| + 1 and B1 = |bx| + |by| + 1, every
            // rounding error of g is below M = 1e-9·B1·(P1·B1 + A1²) and every one of
            // f below P1·M, with a wide margin.
            const double P1 = aReach + 1, A1 = Abs(ax) + Abs(ay) + 1, B1 = Abs(bx) + Abs(by) + 1;
            const double M = 1e-9 * B1 * (P1 * B1 + A1 * A1);
            // f = u² + D·cross(p, a) with u = cross(p, b); ∇f = (2u·by + D·ay, -2u·bx - D·ax).
            fBX = T(bx);
            fBY = T(by);
            fTwoBX = T(2 * bx);
            fTwoBY = T(2 * by);
            fDAX = T(D * ax);
            fDAY = T(D * ay);
            fMarginF = T(P1 * M);
            // g grown by its error bound 2M: (g + m)² <= g²(1 + 1e-6) + 1e6·m².
            fMarginG = T(4e6 * M * M);
            fB2 = T((bx * bx + by * by) * (1 + 1e-9));
        } else {
            // The curve's signed distance from the chord runs from 0 to half C's.
            fChordX = E.X - S.X;
            fChordY = E.Y - S.Y;
            fChordLength = std::sqrt(fChordX * fChordX + fChordY * fChordY);
            if (fChordLength > 0) {
                const double apex = (ax * fChordY - ay * fChordX) / (4 * fChordLength);
                fLow = std::min(0.0, apex);
                fHigh = std::max(0.0, apex);
            } else {
                fReach = std::sqrt(ax * ax + ay * ay) / 4;  // S = E: out to half way to C
            }
        }
    }

    // False where S, C and E are (nearly) in line: then only Line serves.
    bool Parabola() const { return fParabola; }

    // The bound for the point (px, py) relative to S.
    T Squared(T px, T py) const {
        const T u = px * fBY - py * fBX;
        const T f = u * u + (px * fDAY - py * fDAX);
        const T af = Max(Abs(f) - fMarginF, T(0));
        const T gx = u * fTwoBY + fDAY;
        const T gy = u * fTwoBX + fDAX;
        const T G = (gx * gx + gy * gy) * T(1 + 1e-6) + fMarginG;
        const T den = G + fB2 * WhereNegative(f, af);
        return Finish(af * af * G / (den * den));
    }

    // The same for a single point.
    double SquaredOne(double px, double py) const { return First(Squared(T(px), T(py))); }

    double Line(double px, double py) const {
        double distance;
        if (fChordLength > 0) {
            const double side = (px * fChordY - py * fChordX) / fChordLength;
            distance = side < fLow ? fLow - side : side > fHigh ? side - fHigh : 0;
        } else {
            distance = std::max(std::sqrt(px * px + py * py) - fReach, 0.0);
        }
        return Finish(distance * distance * (1 - 1e-9));
    }

private:
    // The distance bound δ² less the sampled points' offsets from the true curve
    // (far below 1e-9 pixels): (δ - 1e-9)² >= δ²(1 - 1e-6) - 1e-12.
    template <class V>
    static V Finish(V aSquared) {
        return Max(aSquared * V(1 - 1e-6) - V(1e-12), V(0));
    }

    bool fParabola;
    T fBX{0.0}, fBY{0.0}, fTwoBX{0.0}, fTwoBY{0.0}, fDAX{0.0}, fDAY{0.0}, fMarginF{0.0}, fMarginG{0.0}, fB2{0.0};
    double fChordX = 0, fChordY = 0, fChordLength = 0, fLow = 0, fHigh = 0, fReach = 0;
};

// A set of control points (the bits of both coordinates), open addressing, at most
// half full. The table is kept for the thread's lifetime; an entry belongs to the
// set whose stamp it carries, so a new set starts empty without clearing anything.
class TSeenControls {
public:
    TSeenControls() : fTable(Table()) {
        if (++Stamp() == 0) {  // the stamps went round: old entries must not match
            std::fill(fTable.begin(), fTable.end(), TEntry{});
            Stamp() = 1;
        }
        fStamp = Stamp();
    }

    // Adds (x, y); false when it was there.
    bool Insert(uint64_t x, uint64_t y) {
        if (2 * (fCount + 1) > fTable.size()) Grow();
        const size_t mask = fTable.size() - 1;
        for (size_t slot = Slot(x, y, mask);; slot = (slot + 1) & mask) {
            TEntry& entry = fTable[slot];
            if (entry.Stamp != fStamp) {
                entry = {x, y, fStamp};
                ++fCount;
                return true;
            }
            if (entry.X == x && entry.Y == y) return false;
        }
    }

private:
    struct TEntry {
        uint64_t X = 0, Y = 0;
        uint32_t Stamp = 0;
    };

    static std::vector<TEntry>& Table() {
        thread_local std::vector<TEntry> table(256);
        return table;
    }
    static uint32_t& Stamp() {
        thread_local uint32_t stamp = 0;
        return stamp;
    }
    // Controls are mostly whole or half pixels, whose low bits are all zero: the high
    // bits of the products are folded down before the slot is taken.
    static size_t Slot(uint64_t x, uint64_t y, size_t aMask) {
        uint64_t h = (x * 0x9E3779B97F4A7C15ULL) ^ (y * 0xC2B2AE3D27D4EB4FULL);
        h = (h ^ (h >> 32)) * 0xD6E8FEB86659FD93ULL;
        return size_t(h >> 40) & aMask;
    }

    // Doubles the table, keeping this set's entries (other stamps are dead).
    void Grow() {
        std::vector<TEntry> old(2 * fTable.size());
        old.swap(fTable);
        const size_t mask = fTable.size() - 1;
        for (const TEntry& entry : old) {
            if (entry.Stamp != fStamp) continue;
            size_t slot = Slot(entry.X, entry.Y, mask);
            while (fTable[slot].Stamp == fStamp) slot = (slot + 1) & mask;
            fTable[slot] = entry;
        }
    }

    std::vector<TEntry>& fTable;
    uint32_t fStamp = 0;
    size_t fCount = 0;
};

// The least and the largest cross product (E - S) × (q - S) of a segment's interior
// points q with its chord.
struct TChordSides {
    double Least = 0, Largest = 0;
};

// A box of control points: [X0, X1] × [Y0, Y1].
struct TControlBox {
    double X0, X1, Y0, Y1;
};

// Evaluates candidate control points of one segment (start, end): the curve from S
// through the control to E against the interior points between them.
class TSegmentEvaluator {
public:
    TSegmentEvaluator(const TTracedContour& P, int32_t aStart, int32_t aEnd, int32_t aSmoothFilter)
        : fSmoothFilter(aSmoothFilter) {
        const int32_t n = static_cast<int32_t>(P.size());
        fS = P[aStart].Coordinate;
        fE = P[aEnd].Coordinate;
        fLeft = double(Round(std::min(fS.X, fE.X)));
        fRight = double(Round(std::max(fS.X, fE.X)));
        fLow = double(Round(std::min(fS.Y, fE.Y)));
        fHigh = double(Round(std::max(fS.Y, fE.Y)));
        const int32_t k = Wrap(int64_t(aEnd) - aStart, n) - 1;
        const size_t count = size_t(std::max(k, 0));
        fCount = count;
        // The interior points and their weights, padded to whole groups of the bounds'
        // lanes (below) with points at S of weight 0.
        constexpr size_t kGroup = kLanes<TBoundLanes>;
        const size_t groups = (count + kGroup - 1) / kGroup;
        const size_t padded = groups * kGroup;
        fPadded = padded;
        double* pointX = Room(fPointX, padded);
        double* pointY = Room(fPointY, padded);
        double* pointWeight = Room(fPointWeight, padded);
        Room(fDistances, count);
        Room(fWinnerDistances, count);
        // The points after aStart (k < n).
        ForPointsAfter(P, aStart, int32_t(count), [&](const TAdvancedTrueTypePoint* aPoints, int32_t aCount, int32_t aAt) {
            for (int32_t i = 0; i < aCount; ++i) {
                pointX[aAt + i] = aPoints[i].Coordinate.X;
                pointY[aAt + i] = aPoints[i].Coordinate.Y;
            }
        });
        std::fill(pointX + count, pointX + padded, fS.X);
        std::fill(pointY + count, pointY + padded, fS.Y);
        std::fill(pointWeight, pointWeight + count, 1.0);
        std::fill(pointWeight + count, pointWeight + padded, 0.0);
        // Errors count three times next to S or E and twice two steps from them (six
        // times where both hold): a distance times the weight is the distance times
        // each factor in turn, as scaling by 2 rounds alike.
        auto endWeight = [&](size_t i) {
            pointWeight[i] = (i == 0 || i + 1 == count ? 3.0 : 1.0) * (i == 1 || i + 2 == count ? 2.0 : 1.0);
        };
        for (size_t i = 0; i < std::min<size_t>(count, 2); ++i) endWeight(i);
        for (size_t i = std::max<size_t>(count, 2) - 2; i < count; ++i) endWeight(i);
        // The same points relative to S for the distance bounds, in groups of as many
        // consecutive points as the bounds' lanes hold: the group at the middle of the
        // segment first, then the others outwards from it, alternately before and after.
        // A candidate moves its curve most half way between S and E, so one that cannot
        // win is usually seen to after a part of them; and a group's bounds go to their
        // points' places in a row in one store. The padding points' places lie past the
        // interior points' too.
        double* relativeX = Room(fRelativeX, padded);
        double* relativeY = Room(fRelativeY, padded);
        double* weight = Room(fWeight, padded);
        uint32_t* slot = Room(fSlot, padded);
        uint32_t* groupPosition = Room(fGroupPosition, groups);
        Room(fLower, kMostProbes * padded);
        const TBoundLanes sx = SpreadLanes<TBoundLanes>(fS.X), sy = SpreadLanes<TBoundLanes>(fS.Y);
        size_t m = 0;  // positions filled
        auto place = [&](size_t g) {
            const size_t first = g * kGroup;
            groupPosition[g] = uint32_t(m / kGroup);
            StoreLanes(LoadLanes<TBoundLanes>(pointX + first) - sx, relativeX + m);
            StoreLanes(LoadLanes<TBoundLanes>(pointY + first) - sy, relativeY + m);
            StoreLanes(LoadLanes<TBoundLanes>(pointWeight + first), weight + m);
            for (size_t l = 0; l < kGroup; ++l) slot[m + l] = uint32_t(first + l);
            m += kGroup;
        };
        const size_t middle = count / 2 / kGroup;
        for (size_t step = 0; m < padded; ++step) {
            if (step <= middle) place(middle - step);
            if (step > 0 && middle + step < groups) place(middle + step);
        }
        // The largest |x| + |y| (the padding points' are 0).
        TBoundLanes reach(0.0);
        for (size_t i = 0; i < padded; i += kGroup)
            reach = Max(reach, Abs(LoadLanes<TBoundLanes>(relativeX + i)) + Abs(LoadLanes<TBoundLanes>(relativeY + i)));
        fReach = Largest(reach);
    }

    // The candidate clamped into the box spanned by S and E, its bounds rounded.
    TCoordinatePoint Clamp(const TCoordinatePoint& aCandidate) const {
        return {std::clamp(aCandidate.X, fLeft, fRight), std::clamp(aCandidate.Y, fLow, fHigh)};
    }

    // True when aControl lies strictly inside the clamp box, so clamping leaves it.
    bool StrictlyInside(const TCoordinatePoint& aControl) const {
        return aControl.X > fLeft && aControl.X < fRight && aControl.Y > fLow && aControl.Y < fHigh;
    }

    // True when the candidate's clamped control was measured before: its error then
    // equals an earlier one, which the best so far already matches or beats. The
    // candidates are the search's: its first control, then each round's probes, half
    // a step off every control before them in x or in y (the steps halve, and the best
    // has moved by whole steps of the rounds before). So a probe strictly inside the
    // clamp box, which clamping leaves, is never one measured before, and only the
    // controls on the box's edges need to be kept.
    bool Repeats(const TCoordinatePoint& aCandidate) {
        const TCoordinatePoint C = Clamp(aCandidate);
        if (StrictlyInside(C)) return false;
        // +0.0 turns a negative zero into the zero it equals.
        return !fSeen.Insert(std::bit_cast<uint64_t>(C.X + 0.0), std::bit_cast<uint64_t>(C.Y + 0.0));
    }

    // Whether the clamp box has no height, or no width: every control then lies on one
    // line along the box (or is one point), and controls differ only along it.
    bool Level() const { return fLow == fHigh; }
    bool Thin() const { return fLow == fHigh || fLeft == fRight; }

    // Repeats for a thin box, where the candidate is the search's first control or a
    // round's probe that moves along the box's length: such a probe's control is half a
    // step along it off every control before it, so it is a new one unless clamped onto
    // an end of the box, and only whether each end was measured needs to be kept.
    bool RepeatsAlong(const TCoordinatePoint& aCandidate) {
        const TCoordinatePoint C = Clamp(aCandidate);
        const bool level = Level();
        const double along = level ? C.X : C.Y;
        if (along > (level ? fLeft : fLow) && along < (level ? fRight : fHigh)) return false;
        const unsigned end = along == (level ? fLeft : fLow) ? 1 : 2;
        const bool seen = (fEndsSeen & end) != 0;
        fEndsSeen |= end;
        return seen;
    }

    // The controls the search can reach by moving aCentre by at most aMove in x and in
    // y, clamped: a box inside the clamp box.
    TControlBox Reachable(const TCoordinatePoint& aCentre, double aMove) const {
        return {std::clamp(aCentre.X - aMove, fLeft, fRight), std::clamp(aCentre.X + aMove, fLeft, fRight),
                std::clamp(aCentre.Y - aMove, fLow, fHigh), std::clamp(aCentre.Y + aMove, fLow, fHigh)};
    }

    // The position (in the bounds' order) of the interior point farthest from the
    // curve that won the last evaluation, by its measured distance, its largest distance
    // being aLargest (the fit's MaxDeviation).
    uint32_t FarthestMeasured(double aLargest) const {
        const size_t count = fCount;
        const double* distances = fWinnerDistances.data();
        size_t farthest = 0;
        while (farthest + 1 < count && !(distances[farthest] >= aLargest)) ++farthest;
        constexpr size_t kGroup = kLanes<TBoundLanes>;
        return uint32_t(fGroupPosition[farthest / kGroup] * kGroup + farthest % kGroup);
    }

    // True when every control of aBox (inside the clamp box) leaves some interior point
    // farther than aDistance from its curve, judged by the points' sides of the chord
    // alone (aSides). A curve's cross product with the chord is 2t(1-t) times its
    // control's, so it lies between the chord and the parallel through the control's
    // half-way point: a point beyond that strip by more than aDistance is too far from
    // it, whichever control of the box on that side of the chord it has.
    bool ChordSidesRuleOut(const TControlBox& aBox, const TChordSides& aSides, double aDistance) const {
        const double ex = fE.X - fS.X, ey = fE.Y - fS.Y;
        const double length = std::sqrt(ex * ex + ey * ey);
        if (!(length > 0)) return false;
        double low = std::numeric_limits<double>::infinity(), high = -low;
        for (const double x : {aBox.X0, aBox.X1})
            for (const double y : {aBox.Y0, aBox.Y1}) {
                const double cross = ex * (y - fS.Y) - ey * (x - fS.X);
                low = std::min(low, cross);
                high = std::max(high, cross);
            }
        // In cross product units; every rounding here is far below the margin.
        const double margin =
            (aDistance * (1 + 1e-9) + 1e-9 * (1 + fReach + Abs(aBox.X0) + Abs(aBox.X1) + Abs(aBox.Y0) + Abs(aBox.Y1))) *
            length;
        // Controls on the chord or its positive side give curves in [0, high / 2], those
        // on its negative side in [low / 2, 0]; each side needs its own far point.
        const bool positiveRuledOut = high < 0 || aSides.Least < -margin || aSides.Largest > high / 2 + margin;
        const bool negativeRuledOut = !(low < 0) || aSides.Largest > margin || aSides.Least < low / 2 - margin;
        return positiveRuledOut && negativeRuledOut;
    }

    // The largest squared distance bound for the curve through aControl (inside the
    // clamp box) among the interior points at aPositions (in the bounds' order).
    double FarthestBoundOf(const TCoordinatePoint& aControl, const uint32_t* aPositions, size_t aCount) const {
        const TCurveDistanceBound<double> bound(fS, aControl, fE, fReach);
        double farthest = 0;
        for (size_t c = 0; c < aCount; ++c) {
            const size_t i = aPositions[c];
            farthest = std::max(farthest, bound.Parabola() ? bound.SquaredOne(fRelativeX[i], fRelativeY[i])
                                                           : bound.Line(fRelativeX[i], fRelativeY[i]));
        }
        return farthest;
    }

    // The position (in the bounds' order) of the interior point with the largest
    // squared distance bound for the curve through aControl (inside the clamp box), the
    // first of equals, into aPosition; answers that bound. Stops early once a bound
    // exceeds aStopAbove.
    double FarthestPoint(const TCoordinatePoint& aControl, uint32_t& aPosition,
                         double aStopAbove = std::numeric_limits<double>::infinity()) const {
        double farthest = -1;
        auto keep = [&](size_t i, double aValue) {
            if (aValue > farthest) {
                farthest = aValue;
                aPosition = uint32_t(i);
            }
            return farthest > aStopAbove;
        };
        // As many points at a time as the bounds' lanes hold, their bounds kept two at a
        // time where one of them is beyond the farthest so far (the stop is seen after a
        // pair); most groups have none.
        VisitBounds<TBoundLanes>(
            aControl,
            [&](size_t i, TBoundLanes aLanes) {
                if (!(Largest(aLanes) > farthest)) return false;
                double values[kLanes<TBoundLanes>];
                __builtin_memcpy(values, &aLanes, sizeof values);
                for (size_t l = 0; l < kLanes<TBoundLanes>; l += 2) {
                    keep(i + l, values[l]);
                    if (keep(i + l + 1, values[l + 1])) return true;
                }
                return false;
            },
            keep);
        return std::max(farthest, 0.0);
    }

    // Measures how well the quadratic with control aCandidate follows the interior
    // points: every field but MaxRunDeviation and Acceptable, which Complete fills in.
    TTracedSegmentFit Evaluate(const TCoordinatePoint& aCandidate) {
        TTracedSegmentFit fit;
        const TCoordinatePoint C = Clamp(aCandidate);
        fit.Control = C;
        const int32_t k = static_cast<int32_t>(fCount);
        const double divisor = double(k + 1) * double(k + 1);
        const int64_t samples = SampleCount(C);
        TSampledQuadratic curve(samples, fS, C, fE, fCurveX, fCurveY);
        // Every point is measured, and summed after.
        MarchAll(curve);
        const double* weights = fPointWeight.data();
        const double* distances = fDistances.data();
        double weighted = 0;
        for (int32_t j = 0; j < k; ++j) weighted += distances[j] * weights[j];
        fit.MeanError = weighted / divisor;
        // The search goes on with its largest distance, and Complete takes the run
        // deviation from its distances.
        std::swap(fDistances, fWinnerDistances);
        Won(fit);
        return fit;
    }

    static constexpr int kMostProbes = 8;

    // Measures the probes of one round (at most kMostProbes, none clamped onto a control
    // measured before) against aBest, the best mean error so far: answers the position
    // of the round's winner in aProbes, -1 for none, and its fit into aFit (every field
    // but MaxRunDeviation and Acceptable). The winner is the one a measuring in the
    // order given would keep: the least mean error below aBest, the first of equals.
    //
    // Each point's weighted distance has a lower bound, so the sum so far plus the
    // bounds of the points still to come bounds a probe's sum from below. A probe whose
    // bounds reach aBest's sum (with a margin far above rounding) cannot win, often
    // before all are taken. The others are measured in the order of their bounds' sums,
    // the least first: the winner then usually comes first, and the marches of the
    // others stop as soon as the sum so far shows that they cannot beat it, instead of
    // the winner superseding probes that were measured whole before it.
    int MeasureRound(const TCoordinatePoint* aProbes, int aCount, double aBest, TTracedSegmentFit& aFit) {
        const int32_t k = static_cast<int32_t>(fCount);
        const double divisor = double(k + 1) * double(k + 1);
        double least = aBest;  // a probe wins below it (the first of equals)
        auto limit = [&] { return least * divisor * (1 + 1e-8); };
        struct TCandidate {
            int Order;
            double LowerTotal;  // the sum of its points' weighted bounds
            TCoordinatePoint Control;
        };
        TCandidate candidates[kMostProbes];
        int count = 0;
        const double startLimit = limit();
        for (int p = 0; p < std::min(aCount, kMostProbes); ++p) {
            const TCoordinatePoint C = Clamp(aProbes[p]);
            const double lower = LowerBounds(C, startLimit, LowerRow(p));
            if (lower >= startLimit) continue;
            // In the order of the sums, the first of equals first (insertion).
            int at = count++;
            for (; at > 0 && candidates[at - 1].LowerTotal > lower; --at) candidates[at] = candidates[at - 1];
            candidates[at] = {p, lower, C};
        }
        int winner = -1;
        for (int c = 0; c < count; ++c) {
            const TCandidate& candidate = candidates[c];
            const double cut = limit();
            if (candidate.LowerTotal >= cut) continue;
            const TCoordinatePoint C = candidate.Control;
            double weighted = 0;
            try {
                TSampledQuadratic curve(SampleCount(C), fS, C, fE, fCurveX, fCurveY);
                if (!MarchWhileItCanWin(curve, LowerRow(candidate.Order), cut - candidate.LowerTotal, weighted))
                    continue;
            } catch (const Exception&) {
                continue;  // a probe that cannot be evaluated is dropped
            }
            const double meanError = weighted / divisor;
            if (meanError < least || (winner >= 0 && meanError == least && candidate.Order < winner)) {
                least = meanError;
                winner = candidate.Order;
                aFit.Control = C;
                aFit.MeanError = meanError;
                // Its distances are kept for the search and for Complete.
                std::swap(fDistances, fWinnerDistances);
            }
        }
        if (winner >= 0) Won(aFit);
        return winner;
    }

    // Fills in MaxRunDeviation and Acceptable of aFit, the fit of the candidate that
    // won the last evaluation: the running sum of the distances restarts at 0 below 0.1.
    void Complete(TTracedSegmentFit& aFit) const {
        // Without a branch: whether a distance is below 0.1 follows no pattern the
        // processor could predict. Clearing every bit of the sum gives the 0 it restarts at.
        double largest = aFit.MaxRunDeviation;
#if defined(__SSE2__)
        // The mask is made and applied where the sum is, so the sum never passes
        // through an integer register on its way to the next point.
        __m128d run = _mm_setzero_pd();
        const __m128d restart = _mm_set_sd(0.1);
        for (const double d : std::span(fWinnerDistances.data(), fCount)) {
            const __m128d distance = _mm_set_sd(d);
            run = _mm_and_pd(_mm_add_sd(run, distance), _mm_cmpnlt_sd(distance, restart));
            largest = std::max(largest, _mm_cvtsd_f64(run));
        }
#else
        double run = 0;
        for (const double d : std::span(fWinnerDistances.data(), fCount)) {
            const uint64_t keep = uint64_t(0) - uint64_t(!(d < 0.1));
            run = std::bit_cast<double>(std::bit_cast<uint64_t>(run + d) & keep);
            largest = std::max(largest, run);
        }
#endif
        aFit.MaxRunDeviation = largest;
        aFit.Acceptable = aFit.MeanError <= 0.45 && aFit.MaxDeviation <= fSmoothFilter / 4.0 + 1.45 &&
                          aFit.MaxRunDeviation <= 500;
    }

private:
    // The nearest sampled point of each interior point in turn, each march starting
    // where the one before ended; fDistances receives their squared distances. A march
    // never passes the last sample, so every point finds one.
    void MarchAll(TSampledQuadratic& aCurve) {
        const int32_t k = static_cast<int32_t>(fCount);
        const double* pointX = fPointX.data();
        const double* pointY = fPointY.data();
        double* distances = fDistances.data();
        int64_t step = 0;  // the curve is sampled at t = step / samples
        TWindowBases bases;
        for (int32_t j = 0; j < k; ++j) {
            const int64_t from = step;
            step = aCurve.MarchFrom(bases.Next(), step, pointX[j], pointY[j], distances[j]);
            bases.Started(from);
        }
    }

    // The same marches, summing the weighted distances into aWeighted as they come
    // against the points' bounds aLower. False once the sum so far exceeds the bounds of
    // the points measured so far by aSlack, which the bounds of the points still to
    // come leave: the candidate cannot win then. A loser that is not seen to in time
    // ends with a sum no better than its limit, which tells the caller the same.
    bool MarchWhileItCanWin(TSampledQuadratic& aCurve, const double* aLower, double aSlack, double& aWeighted) {
        const int32_t k = static_cast<int32_t>(fCount);
        const double* pointX = fPointX.data();
        const double* pointY = fPointY.data();
        const double* weights = fPointWeight.data();
        double* distances = fDistances.data();
        int64_t step = 0;
        TWindowBases bases;
        double weighted = 0;
        double lowerSoFar = 0;
        for (int32_t j = 0; j < k; ++j) {
            double d = 0;
            const int64_t from = step;
            step = aCurve.MarchFrom(bases.Next(), step, pointX[j], pointY[j], d);
            bases.Started(from);
            distances[j] = d;
            weighted += d * weights[j];
            lowerSoFar += aLower[j];
            if (weighted - lowerSoFar >= aSlack) return false;
        }
        aWeighted = weighted;
        return true;
    }

    // The samples of the curve through aControl: five per pixel of its control polygon's
    // length and a hundred more, at most a thousand.
    int64_t SampleCount(const TCoordinatePoint& aControl) const {
        const double length = std::sqrt(Dist2(fS, aControl)) + std::sqrt(Dist2(aControl, fE));
        return std::min<int64_t>(5 * (Round(length) + 20) + 1, 1000);
    }

    // Fills in the fields of a winner's fit that follow from its control and its
    // distances (fWinnerDistances).
    void Won(TTracedSegmentFit& aFit) const {
        const TCoordinatePoint C = aFit.Control;
        aFit.MaxDeviation = LargestOf(fWinnerDistances.data(), fCount);
        aFit.Straight = (fS.X == C.X && C.X == fE.X) || (fS.Y == C.Y && C.Y == fE.Y);
    }

    // Fills aLower with each interior point's weighted distance bound for the curve
    // through aControl and answers their sum, or a partial sum once it reaches aStopAt.
    double LowerBounds(const TCoordinatePoint& aControl, double aStopAt, double* aLower) {
        constexpr size_t kCheck = 16;  // points between checks of the sum, whose lanes are added up for each
        TBoundLanes sum(0.0);
        double sumOne = 0;
        bool reached = false;
        // The arrays' addresses are taken once: the stores below are copies of bytes,
        // which might be taken to change the vectors that hold them.
        const double* weight = fWeight.data();
        const uint32_t* slot = fSlot.data();
        VisitBounds<TBoundLanes>(
            aControl,
            [&](size_t i, TBoundLanes aLanes) {
                const TBoundLanes lower = aLanes * LoadLanes<TBoundLanes>(weight + i);
                StoreLanes(lower, aLower + slot[i]);  // the group's points, in order
                sum = sum + lower;
                reached = (i + kLanes<TBoundLanes>) % kCheck == 0 && Total(sum) >= aStopAt;
                return reached;
            },
            [&](size_t i, double aOne) {
                const double lower = aOne * weight[i];
                aLower[slot[i]] = lower;
                sumOne += lower;
                reached = (i + 1) % kCheck == 0 && Total(sum) + sumOne >= aStopAt;
                return reached;
            });
        return Total(sum) + sumOne;
    }

    // Calls aPair(i, bounds) for the points i, i + 1 (i even) where the curve through
    // aControl is a parabola and SSE2 is there, otherwise aOne(i, bound) for each
    // point; a visitor that answers true ends the visit. With TLanes = TBoundLanes,
    // aPair takes as many points at once as it holds.
    template <class TLanes = TDoublePairOrDouble, class TPairVisitor, class TOneVisitor>
    void VisitBounds(const TCoordinatePoint& aControl, TPairVisitor aPair, TOneVisitor aOne) const {
        const size_t count = fPadded;
        const TCurveDistanceBound<TLanes> bound(fS, aControl, fE, fReach);
        // Taken once, so that a visitor's stores need not make the loop read them again.
        const double* relativeX = fRelativeX.data();
        const double* relativeY = fRelativeY.data();
        if (kLanes<TLanes> > 1 && bound.Parabola()) {
            for (size_t i = 0; i < count; i += kLanes<TLanes>)
                if (aPair(i, bound.Squared(LoadLanes<TLanes>(relativeX + i), LoadLanes<TLanes>(relativeY + i))))
                    return;
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            const double one = bound.Parabola() ? bound.SquaredOne(relativeX[i], relativeY[i])
                                                : bound.Line(relativeX[i], relativeY[i]);
            if (aOne(i, one)) return;
        }
    }

    int32_t fSmoothFilter;
    TCoordinatePoint fS, fE;
    double fLeft = 0, fRight = 0, fLow = 0, fHigh = 0;
    // The arrays below are kept for the thread's lifetime (one evaluator at a time
    // measures on a thread), so a fit allocates nothing once they have grown; they
    // only grow, and a fit uses the first fCount points (fPadded for the bounds).
    struct TBuffers {
        std::vector<double> PointX, PointY, PointWeight, Distances, WinnerDistances, RelativeX, RelativeY, Weight, Lower;
        std::vector<uint32_t> Slot, GroupPosition;
    };
    // aVector's first aCount entries, grown to hold them where it is shorter (nothing
    // is cleared: the fit writes what it reads).
    template <class T>
    static T* Room(std::vector<T>& aVector, size_t aCount) {
        if (aVector.size() < aCount) aVector.resize(aCount);
        return aVector.data();
    }
    static TBuffers& Buffers() {
        thread_local TBuffers buffers;
        return buffers;
    }
    TBuffers& fBuffers = Buffers();
    size_t fCount = 0;   // interior points
    size_t fPadded = 0;  // the same in whole groups of the bounds' lanes
    // The interior points and their errors' weights, then the padding (fPadded in all).
    std::vector<double>&fPointX = fBuffers.PointX, &fPointY = fBuffers.PointY, &fPointWeight = fBuffers.PointWeight;
    std::vector<double>& fDistances = fBuffers.Distances;  // of the interior points to the curve being measured
    std::vector<double>& fWinnerDistances = fBuffers.WinnerDistances;  // to the curve that won the last evaluation
    // The interior points relative to S in the bounds' order, the point at each position
    // (where its bound goes in a row of fLower), and the position of each group.
    std::vector<double>&fRelativeX = fBuffers.RelativeX, &fRelativeY = fBuffers.RelativeY, &fWeight = fBuffers.Weight;
    std::vector<uint32_t>&fSlot = fBuffers.Slot, &fGroupPosition = fBuffers.GroupPosition;
    double fReach = 0;  // the largest |x| + |y| among them
    // Their weighted distance bounds for each probe's curve of a round, a row of
    // fPadded (the padding points' places after theirs) for each.
    std::vector<double>& fLower = fBuffers.Lower;
    double* LowerRow(int aProbe) { return fLower.data() + size_t(aProbe) * fPadded; }
    // The clamped controls measured so far.
    TSeenControls fSeen;
    unsigned fEndsSeen = 0;  // in a thin box, bit 1: its low end was measured, bit 2: its high end
    // Room for the sampled points of one curve, kept for the thread's lifetime (one
    // evaluator at a time measures on a thread).
    double* fCurveX = CurveBuffer();
    double* fCurveY = fCurveX + PaddedSamples(1000);

    static double* CurveBuffer() {
        thread_local std::vector<double> buffer(2 * size_t(PaddedSamples(1000)));
        return buffer.data();
    }
};

// The index of the interior point (1 to aSpan - 1 steps after aStart) farthest from
// the line through the segment's ends, or from its start where they coincide: the
// first of equals, -1 where none is off it. The distances are
// TIntersecting::DistancePointToLine's (the line's part worked out once); only points
// whose cross product with the chord comes near the largest can be the farthest, so
// only those are measured.
// aSides receives the least and the largest of those cross products (E - S) × (q - S),
// both 0 where the ends coincide.
// Kept out of line: inlined into the search, its running least and largest cross
// products were kept in memory, a store and a load on every point's path.
[[gnu::noinline]] int32_t FarthestFromChord(const TTracedContour& P, int32_t aStart, int32_t aSpan, TChordSides& aSides) {
    const int32_t n = static_cast<int32_t>(P.size());
    const TCoordinatePoint S = P[aStart].Coordinate;
    const TCoordinatePoint E = P[Wrap(int64_t(aStart) + aSpan, n)].Coordinate;
    double farthest = 0;
    int32_t farthestIndex = -1;
    const TLineDistance toChord(TLineDouble{S, E});
    auto measure = [&](int32_t j) {
        const int32_t index = Wrap(int64_t(aStart) + j, n);
        const double d = (S.X == E.X && S.Y == E.Y) ? std::sqrt(Dist2(P[index].Coordinate, S))
                                                    : toChord(P[index].Coordinate);
        if (d > farthest) {
            farthest = d;
            farthestIndex = index;
        }
    };
    const double ex = E.X - S.X, ey = E.Y - S.Y;
    const double length = std::sqrt(ex * ex + ey * ey);
    aSides = {};
    if (length > 0) {
        // Grown only: every entry read below is written first, but for the lanes past
        // the last point, which are not looked at.
        constexpr size_t kGroup = kLanes<TBoundLanes>;
        thread_local std::vector<double> crosses;
        if (crosses.size() < size_t(aSpan) + kGroup) crosses.resize(size_t(aSpan) + kGroup);
        // Kept apart from aSides until the end: the stores to crosses might otherwise
        // be taken to change them.
        double least = 0, most = 0;
        // The points after aStart (aSpan < n), point j at crosses[j].
        double* crossed = crosses.data() + 1;
        ForPointsAfter(P, aStart, aSpan - 1, [&](const TAdvancedTrueTypePoint* aPoints, int32_t aCount, int32_t aAt) {
            for (int32_t i = 0; i < aCount; ++i) {
                const TCoordinatePoint& q = aPoints[i].Coordinate;
                const double c = ex * (q.Y - S.Y) - ey * (q.X - S.X);
                least = std::min(least, c);
                most = std::max(most, c);
                crossed[aAt + i] = Abs(c);
            }
        });
        aSides = {least, most};
        const double largest = std::max(-aSides.Least, aSides.Largest);
        // Every point's cross product over the length is its distance to far within
        // this margin, and so is the measured one, so a point below it is nearer than
        // the largest one. That holds where the line is exactly upright too, but not
        // where DistancePointToLine takes a line less than 1e-8 off upright as upright
        // (ends that nearly coincide): there it measures the horizontal distance, and
        // every point is measured.
        const double near =
            largest * (1 - 1e-4) - 1e-6 * length * (1 + Abs(S.X) + Abs(S.Y) + Abs(E.X) + Abs(E.Y));
        const bool takenUpright = ex != 0 && Abs(ex) <= 1e-8;
        if (near > 0 && !takenUpright) {
            // As many points at a time as the bounds' lanes hold: those that come near,
            // in order. Most groups have none.
            const TBoundLanes nearLanes(near);
            for (int32_t j = 1; j < aSpan; j += int32_t(kGroup)) {
                const int32_t lanes = std::min(aSpan - j, int32_t(kGroup));
                uint32_t nearBits = NotLessBits(LoadLanes<TBoundLanes>(crosses.data() + j), nearLanes) & ((1u << lanes) - 1);
                for (; nearBits != 0; nearBits &= nearBits - 1) measure(j + std::countr_zero(nearBits));
            }
            return farthestIndex;
        }
    }
    for (int32_t j = 1; j < aSpan; ++j) measure(j);
    return farthestIndex;
}

// Proves, where it can, that no control of a box gives a curve that keeps every
// interior point within a distance. A control of a box moves the curve through the
// box's centre by at most half the box's half-diagonal (2t(1-t) <= 1/2), so the box is
// ruled out when some interior point is farther than the distance plus that from the
// centre's curve. A box that is not is split in two across its longer side, and so on,
// within a budget of boxes. Each box is judged first by a few witnesses (points far
// from curves judged before); within a smaller budget, by all points, which may add
// the farthest as a witness. The proof gives up where a centre's curve has no point
// farther than the distance itself: a fit near it may well follow them all.
class TControlBoxProof {
public:
    static constexpr size_t kMostWitnesses = 8;

    // aWitnesses: positions in the evaluator's bounds' order.
    TControlBoxProof(const TSegmentEvaluator& aEvaluator, double aDistance, const uint32_t* aWitnesses,
                     size_t aWitnessCount)
        : fEvaluator(aEvaluator), fDistance(aDistance), fWitnessCount(std::min(aWitnessCount, kMostWitnesses)) {
        std::copy(aWitnesses, aWitnesses + fWitnessCount, fWitnesses);
    }

    bool RulesOut(const TControlBox& aBox, int aBoxes, int aFullPasses) {
        std::vector<TControlBox>& pending = Pending();
        pending.clear();
        pending.push_back(aBox);
        while (!pending.empty()) {
            const TControlBox box = pending.back();
            pending.pop_back();
            if (aBoxes-- <= 0) return false;
            const TCoordinatePoint centre{(box.X0 + box.X1) / 2, (box.Y0 + box.Y1) / 2};
            const double halfX = (box.X1 - box.X0) / 2, halfY = (box.Y1 - box.Y0) / 2;
            // The centre and the half-widths are a rounding off: the margin covers it.
            const double reach = std::sqrt(halfX * halfX + halfY * halfY) / 2 * (1 + 1e-9) +
                                 1e-9 * (1 + Abs(centre.X) + Abs(centre.Y));
            const double needed = (fDistance + reach) * (fDistance + reach) * (1 + 1e-9);
            double farthest = fEvaluator.FarthestBoundOf(centre, fWitnesses, fWitnessCount);
            if (farthest > needed) continue;
            if (aFullPasses > 0) {
                --aFullPasses;
                uint32_t position = 0;
                farthest = fEvaluator.FarthestPoint(centre, position, needed);
                if (fWitnessCount < kMostWitnesses &&
                    std::find(fWitnesses, fWitnesses + fWitnessCount, position) == fWitnesses + fWitnessCount)
                    fWitnesses[fWitnessCount++] = position;
                if (farthest > needed) continue;
            }
            if (!(farthest > fDistance * fDistance) || !(reach > 0)) return false;
            if (halfX >= halfY) {
                const double middle = (box.X0 + box.X1) / 2;
                pending.push_back({box.X0, middle, box.Y0, box.Y1});
                pending.push_back({middle, box.X1, box.Y0, box.Y1});
            } else {
                const double middle = (box.Y0 + box.Y1) / 2;
                pending.push_back({box.X0, box.X1, box.Y0, middle});
                pending.push_back({box.X0, box.X1, middle, box.Y1});
            }
        }
        return true;
    }

private:
    // The boxes still to judge, kept for the thread's lifetime.
    static std::vector<TControlBox>& Pending() {
        thread_local std::vector<TControlBox> pending;
        return pending;
    }

    const TSegmentEvaluator& fEvaluator;
    double fDistance;
    uint32_t fWitnesses[kMostWitnesses] = {};
    size_t fWitnessCount;
};

TTracedSegmentFit FitSegment(const TTracedContour& P, int32_t aStart, int32_t aEnd, int32_t aSmoothFilter,
                             bool aOnlyIfAcceptable) {
    const int32_t n = static_cast<int32_t>(P.size());
    const TCoordinatePoint S = P[aStart].Coordinate;
    const int32_t span = Wrap(int64_t(aEnd) - aStart, n);
    const bool adjacent = span == 1;

    TChordSides sides;
    const int32_t farthestIndex = FarthestFromChord(P, aStart, span, sides);
    if (farthestIndex < 0) {
        TTracedSegmentFit fit;
        fit.Straight = true;
        fit.Control = {double(Round(S.X)), double(Round(S.Y))};
        fit.Acceptable = !adjacent;
        return fit;
    }

    TCoordinatePoint best{double(Round(P[farthestIndex].Coordinate.X)), double(Round(P[farthestIndex].Coordinate.Y))};
    TSegmentEvaluator evaluator(P, aStart, aEnd, aSmoothFilter);
    const double deviationLimit = std::sqrt(aSmoothFilter / 4.0 + 1.45) * (1 + 1e-9);
    TTracedSegmentFit unacceptable;
    unacceptable.Acceptable = false;
    // The search moves the first control by less than twice its first step: when the
    // points' sides of the chord rule out every control it can reach, it need not start.
    const double firstStep = (span + 1) / 2.0;
    if (aOnlyIfAcceptable && evaluator.ChordSidesRuleOut(evaluator.Reachable(best, 2 * firstStep), sides, deviationLimit))
        return unacceptable;
    const bool thin = evaluator.Thin();
    if (thin) evaluator.RepeatsAlong(best);
    else evaluator.Repeats(best);
    TTracedSegmentFit bestFit = evaluator.Evaluate(best);

    // The rounds still to come move the best by less than aMove in x and in y, so the
    // controls they can reach lie in the box Reachable(best, aMove), and a control
    // moves its curve by at most half its own move (2t(1-t) <= 1/2). When some
    // interior point stays farther from the best's curve than the deviation limit
    // allows by more than half the box's reach from the best, no fit the search can
    // still reach is acceptable. Where the best is far off the limit, the proof over
    // smaller boxes is tried as well, witnessed first by the points farthest from the
    // best's curve.
    // The point farthest from the best's curve by its measured distance: it usually
    // stays far from the curves near it too.
    uint32_t witness = 0;
    bool witnessed = false;
    auto witnessBest = [&] {
        witnessed = aOnlyIfAcceptable && std::sqrt(bestFit.MaxDeviation) > deviationLimit;
        if (witnessed) witness = evaluator.FarthestMeasured(bestFit.MaxDeviation);
    };
    witnessBest();
    auto cannotBeAcceptable = [&](double aMove) {
        if (!witnessed) return false;  // the best itself may be acceptable
        const TControlBox box = evaluator.Reachable(best, aMove);
        const TCoordinatePoint clamped = evaluator.Clamp(best);
        const double moveX = std::max(clamped.X - box.X0, box.X1 - clamped.X);
        const double moveY = std::max(clamped.Y - box.Y0, box.Y1 - clamped.Y);
        const double reach =
            std::sqrt(moveX * moveX + moveY * moveY) / 2 * (1 + 1e-9) + 1e-9 * (1 + Abs(clamped.X) + Abs(clamped.Y));
        // The bounds never exceed the best's own deviations: often that settles it.
        const double deviation = std::sqrt(bestFit.MaxDeviation);
        if (deviation - reach > deviationLimit &&
            std::sqrt(evaluator.FarthestBoundOf(clamped, &witness, 1)) - reach > deviationLimit)
            return true;
        // A best that misses the limit by little is usually close to an acceptable
        // fit: the smaller boxes would only cost time there.
        if (!(deviation > deviationLimit + aMove / 8)) return false;
        TControlBoxProof proof(evaluator, deviationLimit, &witness, 1);
        return proof.RulesOut(box, 64, 4);
    };
    static const int kDirections[8][2] = {{1, 1}, {0, 1}, {1, 0}, {-1, 1}, {1, -1}, {-1, 0}, {0, -1}, {-1, -1}};
    if (cannotBeAcceptable(2 * firstStep)) return unacceptable;
    for (double h = firstStep; h >= 0.2; h /= 2) {
        // Made whole, then packed: an array left to its default would be cleared first,
        // round after round.
        auto around = [&](int aDirection) {
            return TCoordinatePoint{best.X + h * kDirections[aDirection][0], best.Y + h * kDirections[aDirection][1]};
        };
        TCoordinatePoint probes[8] = {around(0), around(1), around(2), around(3),
                                      around(4), around(5), around(6), around(7)};
        // A round whose probes all lie strictly inside the clamp box repeats none.
        int count = 8;
        if (thin) {
            // The probes that move alike along a thin box clamp onto one control, the
            // first of them in the round's order (probe 0, and 3 or 4 the other way);
            // those that do not move along it clamp onto the best's own.
            const int back = evaluator.Level() ? 3 : 4;
            count = 0;
            if (!evaluator.RepeatsAlong(probes[0])) probes[count++] = probes[0];
            if (!evaluator.RepeatsAlong(probes[back])) probes[count++] = probes[back];
        } else if (!evaluator.StrictlyInside({best.X - h, best.Y - h}) ||
                   !evaluator.StrictlyInside({best.X + h, best.Y + h})) {
            count = 0;
            for (const TCoordinatePoint& probe : probes)
                if (!evaluator.Repeats(probe)) probes[count++] = probe;
        }
        TTracedSegmentFit probeFit;
        const int winner = evaluator.MeasureRound(probes, count, bestFit.MeanError, probeFit);
        if (winner >= 0) {
            bestFit = probeFit;
            best = probes[winner];
            witnessBest();
        }
        if (h / 2 >= 0.2 && cannotBeAcceptable(h)) return unacceptable;
    }
    evaluator.Complete(bestFit);
    if (adjacent) bestFit.Acceptable = false;
    return bestFit;
}
