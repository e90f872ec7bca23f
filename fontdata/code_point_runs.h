#pragma once
// The code points of a list in code-point order held as runs of consecutive code points,
// each run its first code point and the index of its first entry: the character table's
// 35,000 entries and the production names' are about 700 runs each, 6 KB to read where
// the code points one by one are 140 KB. A view over runs that outlive it (a table
// prepared at build time), read in place as they stand: runs that describe no such list
// give wrong code points but never an entry outside the list.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vellumite {

struct TCodePointRun {
    int32_t FirstCodePoint = 0;
    uint32_t FirstIndex = 0;
};

class TCodePointRuns {
public:
    TCodePointRuns() = default;
    // aRunCount runs (records as TCodePointRun, aligned or not) over aCount entries.
    TCodePointRuns(const char* aRuns, size_t aRunCount, size_t aCount)
        : fRuns(aRuns), fRunCount(aRunCount), fCount(aCount) {}

    // The runs of aCount code points in code-point order (equal ones allowed).
    static std::vector<TCodePointRun> Of(const int32_t* aCodePoints, size_t aCount)
    {
        std::vector<TCodePointRun> runs;
        for (size_t i = 0; i < aCount; ++i)
            if (i == 0 || int64_t{aCodePoints[i]} != int64_t{aCodePoints[i - 1]} + 1)
                runs.push_back({aCodePoints[i], static_cast<uint32_t>(i)});
        return runs;
    }

    size_t Count() const { return fCount; }
    // The code point of entry aIndex (below Count()).
    int32_t At(size_t aIndex) const
    {
        return fRunCount == 0 ? 0 : CodePointIn(Run(RunOf(aIndex)), aIndex);
    }
    // The code points of entries aFirst.. aFirst + aCount - 1 (in range), each passed to aTake.
    template <typename F>
    void Each(size_t aFirst, size_t aCount, F&& aTake) const
    {
        if (fRunCount == 0) {
            for (size_t i = 0; i < aCount; ++i)
                aTake(0);
            return;
        }
        size_t r = RunOf(aFirst);
        TCodePointRun run = Run(r);
        for (size_t i = aFirst; i < aFirst + aCount; ++i) {
            while (r + 1 < fRunCount && Run(r + 1).FirstIndex <= i)
                run = Run(++r);
            aTake(CodePointIn(run, i));
        }
    }
    // The same, into aOut.
    void Fill(size_t aFirst, size_t aCount, int32_t* aOut) const
    {
        Each(aFirst, aCount, [&](int32_t aCodePoint) { *aOut++ = aCodePoint; });
    }
    // The first entry of aCodePoint; Count() when none.
    size_t Find(int32_t aCodePoint) const
    {
        const size_t r = FirstRunReaching(aCodePoint);
        if (r == fRunCount)
            return fCount;
        const TCodePointRun run = Run(r);
        return aCodePoint < run.FirstCodePoint ? fCount : IndexIn(run, aCodePoint);
    }
    // The first entry whose code point is aCodePoint or above; Count() when none.
    size_t FirstAtOrAbove(int32_t aCodePoint) const
    {
        const size_t r = FirstRunReaching(aCodePoint);
        if (r == fRunCount)
            return fCount;
        const TCodePointRun run = Run(r);
        return aCodePoint <= run.FirstCodePoint ? std::min<size_t>(run.FirstIndex, fCount) : IndexIn(run, aCodePoint);
    }

private:
    TCodePointRun Run(size_t aRun) const
    {
        TCodePointRun run;
        std::memcpy(&run, fRuns + aRun * sizeof run, sizeof run);
        return run;
    }
    // The last run that starts at or before entry aIndex (the first run when none does).
    size_t RunOf(size_t aIndex) const
    {
        size_t lo = 0, hi = fRunCount;
        while (hi - lo > 1) {
            const size_t mid = lo + (hi - lo) / 2;
            if (Run(mid).FirstIndex <= aIndex)
                lo = mid;
            else
                hi = mid;
        }
        return lo;
    }
    // Entry aIndex's code point when aRun holds it (computed without overflow whatever
    // the run holds).
    static int32_t CodePointIn(const TCodePointRun& aRun, size_t aIndex)
    {
        return static_cast<int32_t>(static_cast<uint32_t>(aRun.FirstCodePoint) +
                                    static_cast<uint32_t>(aIndex - aRun.FirstIndex));
    }
    // The first run whose last code point is aCodePoint or above; the run count when none.
    size_t FirstRunReaching(int32_t aCodePoint) const
    {
        size_t lo = 0, hi = fRunCount;
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (LastCodePoint(mid) < aCodePoint)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
    // The entry of aCodePoint in aRun, which starts at or below it (at most Count()).
    size_t IndexIn(const TCodePointRun& aRun, int32_t aCodePoint) const
    {
        const uint64_t at = aRun.FirstIndex + static_cast<uint64_t>(int64_t{aCodePoint} - aRun.FirstCodePoint);
        return static_cast<size_t>(std::min<uint64_t>(at, fCount));
    }
    int32_t LastCodePoint(size_t aRun) const
    {
        const size_t end = aRun + 1 < fRunCount ? Run(aRun + 1).FirstIndex : fCount;
        return CodePointIn(Run(aRun), end - 1);
    }

    const char* fRuns = nullptr;
    size_t fRunCount = 0;
    size_t fCount = 0;
};

static_assert(sizeof(TCodePointRun) == 8);

} // namespace vellumite
