#include "variations/interpolator_framework.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "platform/thread_scratch.h"

namespace vellumite {

namespace {

// The tuples' exact bits (with their counts), so that equal keys mean equal searches.
void AppendKey(std::vector<uint64_t>& aKey, const TVarTuple& aTuple)
{
    aKey.push_back(static_cast<uint64_t>(aTuple.Count()));
    for (double v : aTuple)
        aKey.push_back(std::bit_cast<uint64_t>(v));
}

// The answers of the bracketing search per list of master locations, per thread: the
// glyphs of a variable font mostly share a few lists of masters (outlines, anchors,
// positioning values), so the search runs about once per master and list instead of
// once per master, list and glyph.
struct TBracketingMemo {
    struct TEntry {
        std::vector<uint64_t> Master;
        TVarTuple Start, End;
        bool Found = false;
    };
    struct TMasterList {
        std::vector<uint64_t> Masters;
        std::vector<TEntry> Entries;
    };
    static constexpr size_t kMaxLists = 64;
    static constexpr size_t kMaxEntries = 64;
    // The list used last first.
    std::vector<TMasterList> Lists;

    TMasterList& ListOf(const std::vector<uint64_t>& aMasters)
    {
        for (auto it = Lists.begin(); it != Lists.end(); ++it)
            if (it->Masters == aMasters) {
                std::rotate(Lists.begin(), it, it + 1);
                return Lists.front();
            }
        if (Lists.size() == kMaxLists)
            Lists.pop_back();
        Lists.insert(Lists.begin(), TMasterList{aMasters, {}});
        return Lists.front();
    }
};

TBracketingMemo& BracketingMemo()
{
    thread_local TBracketingMemo memo;
    return memo;
}

// The steps per list of masters, per thread: the glyphs of a variable font mostly share a
// few lists of masters (outlines, advance widths, anchors, positioning values), so their
// masters are sorted and bracketed once per list instead of once per glyph. A list is
// keyed by its masters' exact locations, which of them are the default master, and the
// default master's location: all that the order and the regions follow from.
struct TBuildPlans {
    struct TPlan {
        std::vector<uint64_t> Key;
        std::vector<TBuildStep> Steps;
    };
    static constexpr size_t kMaxPlans = 64;
    // The plan used last first.
    std::vector<TPlan> Plans;

    // The plan of aKey, else nullptr; a plan found moves to the front.
    const TPlan* Find(const std::vector<uint64_t>& aKey)
    {
        for (auto it = Plans.begin(); it != Plans.end(); ++it)
            if (it->Key == aKey) {
                std::rotate(Plans.begin(), it, it + 1);
                return &Plans.front();
            }
        return nullptr;
    }
    void Add(const std::vector<uint64_t>& aKey, const std::vector<TBuildStep>& aSteps)
    {
        if (Plans.size() == kMaxPlans)
            Plans.pop_back();
        Plans.insert(Plans.begin(), TPlan{aKey, aSteps});
    }
};

TBuildPlans& BuildPlans()
{
    thread_local TBuildPlans plans;
    return plans;
}

// What one building of deltas holds while it processes its masters, lent by the thread.
// A master's processing may prepare other interpolators, whose building runs inside it
// and takes another.
struct TBuildDeltasScratch {
    std::vector<TFontMaster*> Work;
    std::vector<uint64_t> Key;
    std::vector<TBuildStep> Steps;
};

} // namespace

int32_t DifferingAxis(const TVariationRegion& aP, const TVariationRegion& aQ)
{
    const int32_t n = aP.PeakTuple().Count();
    if (aQ.PeakTuple().Count() != n || aP.StartTuple().Count() != n || aP.EndTuple().Count() != n ||
        aQ.StartTuple().Count() != n || aQ.EndTuple().Count() != n)
        return -1;
    int32_t found = -1;
    for (int32_t i = 0; i < n; ++i) {
        if (SameValueE7(aP.StartTuple()[i], aQ.StartTuple()[i]) && SameValueE7(aP.PeakTuple()[i], aQ.PeakTuple()[i]) &&
            SameValueE7(aP.EndTuple()[i], aQ.EndTuple()[i]))
            continue;
        if (found >= 0)
            return -1;
        found = i;
    }
    return found;
}

void TInterpolatorBase::Prepare()
{
    CollectMasters();
    BuildDeltas();
    CombineHeaders();
}

void TInterpolatorBase::BuildDeltas()
{
    if (fMasters.Count() == 0)
        return;
    TFontMaster* d = GetDefaultMaster();
    if (!d)
        return;
    // The lists in the room a building before left them.
    TThreadScratch<TBuildDeltasScratch> frame;
    std::vector<uint64_t>& key = frame->Key;
    key.clear();
    for (const TFontMaster* p : fMasters) {
        AppendKey(key, p->Tuple());
        key.push_back(p == d ? 1 : 0);
    }
    AppendKey(key, d->Tuple());
    // Copied out of the memo: a master's processing may build other lists' plans.
    std::vector<TBuildStep>& steps = frame->Steps;
    if (const TBuildPlans::TPlan* plan = BuildPlans().Find(key)) {
        steps = plan->Steps;
    } else {
        PlanSteps(*d, frame->Work, steps);
        BuildPlans().Add(key, steps);
    }
    for (const TBuildStep& step : steps)
        ProcessMaster(*fMasters[step.Master], step.Start, step.End);
}

void TInterpolatorBase::PlanSteps(const TFontMaster& aDefault, std::vector<TFontMaster*>& aWork,
                                  std::vector<TBuildStep>& aSteps) const
{
    aWork.clear();
    for (TFontMaster* m : fMasters)
        if (m != &aDefault)
            aWork.push_back(m);
    SortByOrigin(aWork, aDefault);
    aSteps.clear();
    for (TFontMaster* m : aWork) {
        TBuildStep step;
        if (!FindBracketingMasters(*m, step.Start, step.End))
            continue;
        step.Master = fMasters.IndexOf(m);
        aSteps.push_back(std::move(step));
    }
}

bool TInterpolatorBase::FindBracketingMasters(const TFontMaster& aMaster, TVarTuple& aStart, TVarTuple& aEnd) const
{
    TBracketingMemo& memo = BracketingMemo();
    thread_local std::vector<uint64_t> masters, master;
    masters.clear();
    for (const TFontMaster* p : fMasters)
        AppendKey(masters, p->Tuple());
    master.clear();
    AppendKey(master, aMaster.Tuple());
    TBracketingMemo::TMasterList& list = memo.ListOf(masters);
    for (const TBracketingMemo::TEntry& e : list.Entries)
        if (e.Master == master) {
            aStart = e.Start;
            aEnd = e.End;
            return e.Found;
        }
    const bool found = SearchBracketingMasters(aMaster, aStart, aEnd);
    if (list.Entries.size() < TBracketingMemo::kMaxEntries)
        list.Entries.push_back({master, aStart, aEnd, found});
    return found;
}

bool TInterpolatorBase::SearchBracketingMasters(const TFontMaster& aMaster, TVarTuple& aStart,
                                                TVarTuple& aEnd) const
{
    const TVarTuple& M = aMaster.Tuple();
    // The best pair so far; copied out once at the end.
    const TVarTuple* bestStart = &M;
    const TVarTuple* bestEnd = &M;
    int32_t bestScore = -1;
    double bestDistance = 123456789012345.0;
    bool result = false;
    for (const TFontMaster* p : fMasters)
        for (const TFontMaster* q : fMasters) {
            const TVarTuple& P = p->Tuple();
            const TVarTuple& Q = q->Tuple();
            int32_t score = 0;
            double distance = 0;
            bool rejected = false;
            for (int32_t i = 0; i < M.Count() && !rejected; ++i) {
                const double m = M[i], pi = P[i], qi = Q[i];
                if (SameValueE7(m, 0)) {
                    rejected = !(SameValueE7(pi, 0) && SameValueE7(qi, 0));
                    if (!rejected)
                        distance += (m - pi) * (m - pi) + (m - qi) * (m - qi);
                    continue;
                }
                if ((LessThanValue(pi, 0) && GreaterThanValue(qi, 0)) || (GreaterThanValue(pi, 0) && LessThanValue(qi, 0))) {
                    rejected = true;
                    continue;
                }
                if (SameValueE7(m, pi)) {
                    if (SameValueE7(m, qi)) {
                        rejected = true;
                        continue;
                    }
                    score += 2;
                } else {
                    score += SameValueE7(m, qi) ? 2 : 3;
                    if (LessThanValue(m, pi)) {
                        if (LessThanValue(m, qi)) {
                            rejected = true;
                            continue;
                        }
                    } else if (GreaterThanValue(m, qi)) {
                        rejected = true;
                        continue;
                    }
                }
                distance += (m - pi) * (m - pi) + (m - qi) * (m - qi);
            }
            if (rejected)
                continue;
            if (score > bestScore || (score == bestScore && distance <= bestDistance)) {
                bestScore = score;
                bestDistance = distance;
                bestStart = &P;
                bestEnd = &Q;
                result = true;
            }
        }
    aStart.Assign(*bestStart);
    aEnd.Assign(*bestEnd);
    OrderWith(aStart, aEnd);
    return result;
}

} // namespace vellumite
