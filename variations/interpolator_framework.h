#pragma once
// What every interpolator shares: values designed once per master become delta
// headers (a region of the normalized design space and a delta per value, relative
// to the default master), derived master by master from the masters nearest the
// default outwards, each header holding only what the headers before it do not
// already predict; headers that continue each other along one axis fold into one.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "designspace/font_masters.h"
#include "designspace/variation_axes.h"
#include "fontdata/integer_list.h"
#include "foundation/exceptions.h"
#include "glyph/layer_stack.h"
#include "platform/genericlist.h"
#include "variations/variation_regions.h"

namespace vellumite {

// A header with whole-number deltas; useless when every delta is 0.
class TVarIntegerHeader : public TVarBaseHeader {
public:
    using TVarBaseHeader::TVarBaseHeader;
    bool Useless() const override { return fDeltas.AllZero(); }
    TIntegerList& Deltas() { return fDeltas; }
    const TIntegerList& Deltas() const { return fDeltas; }

protected:
    TIntegerList fDeltas;
};

// A header with fractional deltas; useless when every delta is below 0.5.
class TVarSingleHeader : public TVarBaseHeader {
public:
    using TVarBaseHeader::TVarBaseHeader;
    bool Useless() const override
    {
        return std::all_of(fDeltas.begin(), fDeltas.end(), [](float d) { return std::fabs(d) < 0.5f; });
    }
    TSingleList& Deltas() { return fDeltas; }
    const TSingleList& Deltas() const { return fDeltas; }

protected:
    TSingleList fDeltas;
};

// The index of the one axis on which the two regions differ (start, peak or end
// beyond 1e-7); -1 when they differ on none or on more than one.
int32_t DifferingAxis(const TVariationRegion& aP, const TVariationRegion& aQ);

// The owning header list of an interpolator.
template <typename T> class TObjectVarHeaderList : public TObjectList<T> {
public:
    explicit TObjectVarHeaderList(TObjectEx* aDefault = nullptr) : fDefault(aDefault) {}

    // The largest difference between the deltas of header aIndex1 and aScalar times
    // those of header aIndex2.
    virtual double MaxDeviation(int32_t aIndex1, int32_t aIndex2, double aScalar) const = 0;

    // Every header is useless (True for an empty list).
    bool Useless() const
    {
        for (const auto& h : *this)
            if (!h->Useless())
                return false;
        return true;
    }

    // Folds headers that continue each other along one axis into one.
    void DoCombineEx()
    {
        if (this->Count() < 2)
            return;
        SortForCombine();
        for (int32_t i = this->Count() - 1; i >= 0; --i) {
            if (i >= this->Count() || this->Items(i)->Incompatible())
                continue;
            for (int32_t j = 0; j < this->Count(); ++j) {
                if (j == i || this->Items(j)->Incompatible())
                    continue;
                if (CombinePair(j, i)) {
                    this->Delete(i);
                    break;
                }
            }
        }
    }

    TObjectEx* Default() const { return fDefault; }

protected:
    // Farthest peak from the default location first. Each header's distance is worked out
    // once; the few headers are sorted by insertion, which keeps equal distances in their
    // order, and go back into the list's own room.
    void SortForCombine()
    {
        thread_local std::vector<std::pair<double, int32_t>> order;
        thread_local std::vector<std::unique_ptr<T>> items;
        const int32_t n = this->Count();
        order.clear();
        for (int32_t i = 0; i < n; ++i) {
            const std::pair<double, int32_t> item(this->Items(i)->PeakTuple().DistanceToDefault(), i);
            size_t k = order.size();
            order.push_back(item);
            for (; k > 0 && order[k - 1].first < item.first; --k)
                order[k] = order[k - 1];
            order[k] = item;
        }
        // Taken from the end, so that none moves down: header i is items[n - 1 - i].
        items.clear();
        for (int32_t i = n - 1; i >= 0; --i)
            items.push_back(this->Extract(i));
        for (const auto& entry : order)
            this->Add(std::move(items[static_cast<size_t>(n - 1 - entry.second)]));
        items.clear();
    }

    // May header aI be dropped because header aJ, its region extended, takes over its effect?
    bool CombinePair(int32_t aJ, int32_t aI)
    {
        T& p = *this->Items(aJ);
        const T& q = *this->Items(aI);
        const int32_t k = DifferingAxis(p, q);
        if (k < 0)
            return false;
        auto same = [](double a, double b) { return SameValueE7(a, b); };
        if (same(p.EndTuple()[k], q.PeakTuple()[k]) &&
            (same(p.StartTuple()[k], q.StartTuple()[k]) || same(p.PeakTuple()[k], q.StartTuple()[k]))) {
            const double s = CalcRegionScalar(q.PeakTuple(), p.StartTuple(), p.PeakTuple(), q.EndTuple());
            if (MaxDeviation(aI, aJ, s) < 0.25 * s) {
                p.EndTuple().Assign(q.EndTuple());
                return true;
            }
        }
        if (same(p.StartTuple()[k], q.PeakTuple()[k]) &&
            (same(p.EndTuple()[k], q.EndTuple()[k]) || same(p.PeakTuple()[k], q.EndTuple()[k]))) {
            const double s = CalcRegionScalar(q.PeakTuple(), q.StartTuple(), p.PeakTuple(), p.EndTuple());
            if (MaxDeviation(aI, aJ, s) < 0.25 * s) {
                p.StartTuple().Assign(q.StartTuple());
                return true;
            }
        }
        if (LessThanValue(p.StartTuple()[k], 0) && same(p.PeakTuple()[k], 0) && same(p.EndTuple()[k], 0) &&
            same(q.StartTuple()[k], 0) && same(q.PeakTuple()[k], 0) && GreaterThanValue(q.EndTuple()[k], 0) &&
            MaxDeviation(aI, aJ, 1.0) < 0.25) {
            p.EndTuple().SetItem(k, q.EndTuple()[k]);
            return true;
        }
        return false;
    }

    TObjectEx* fDefault;
};

template <typename T> class TObjectVarIntegerHeaderList : public TObjectVarHeaderList<T> {
public:
    using TObjectVarHeaderList<T>::TObjectVarHeaderList;
    double MaxDeviation(int32_t aIndex1, int32_t aIndex2, double aScalar) const override
    {
        const auto& d1 = this->Items(aIndex1)->Deltas();
        const auto& d2 = this->Items(aIndex2)->Deltas();
        double result = 0;
        for (int32_t n = 0; n < d1.Count(); ++n)
            result = std::max(result, std::fabs(d1[n] - (n < d2.Count() ? d2[n] : 0) * aScalar));
        return result;
    }
};

template <typename T> class TObjectVarSingleHeaderList : public TObjectVarHeaderList<T> {
public:
    using TObjectVarHeaderList<T>::TObjectVarHeaderList;
    double MaxDeviation(int32_t aIndex1, int32_t aIndex2, double aScalar) const override
    {
        const auto& d1 = this->Items(aIndex1)->Deltas();
        const auto& d2 = this->Items(aIndex2)->Deltas();
        double result = 0;
        for (int32_t n = 0; n < d1.Count(); ++n)
            result = std::max(result, std::fabs(double(d1[n]) - (n < d2.Count() ? double(d2[n]) : 0.0) * aScalar));
        return result;
    }
};

// One master of a building of deltas: its index in the interpolator's masters and the
// region that brackets it.
struct TBuildStep {
    int32_t Master = 0;
    TVarTuple Start, End;
};

// The base of every interpolator: the masters that take part and the derivation of
// their headers. A glyph's layer stack holds its outline interpolator through the
// interface it declares, which this class implements; an interpolator of values other
// than a glyph's outline fills no layer.
class TInterpolatorBase : public TGlyphLayerInterpolatorBase {
public:
    explicit TInterpolatorBase(const TVariationAxes* aVariationAxes) : fVariationAxes(aVariationAxes) {}
    ~TInterpolatorBase() override = default;

    // Collects the masters, derives their headers and folds them.
    void Prepare() final;
    void Generate(TGlyphLayerNew& aLayer) override { (void)aLayer; }
    // The pair of masters whose tuples enclose aMaster's most tightly, as the start
    // and end of aMaster's region (each axis ordered). False when no pair qualifies.
    bool FindBracketingMasters(const TFontMaster& aMaster, TVarTuple& aStart, TVarTuple& aEnd) const;

    const TFontMasterReferenceList& Masters() const { return fMasters; }

protected:
    virtual TFontMaster* GetDefaultMaster() const = 0;
    virtual void ProcessMaster(TFontMaster& aMaster, const TVarTuple& aStartTuple, const TVarTuple& aEndTuple) = 0;
    virtual void CollectMasters() = 0;
    virtual void CombineHeaders() {}

    void BuildDeltas();

    const TVariationAxes* fVariationAxes;
    TFontMasterReferenceList fMasters;

private:
    // The masters but aDefault, nearest it first, each with the region that brackets it
    // (a master no pair brackets is left out); aWork: room for the sorting.
    void PlanSteps(const TFontMaster& aDefault, std::vector<TFontMaster*>& aWork, std::vector<TBuildStep>& aSteps) const;
    // FindBracketingMasters without its memo of earlier answers.
    bool SearchBracketingMasters(const TFontMaster& aMaster, TVarTuple& aStart, TVarTuple& aEnd) const;
};

} // namespace vellumite
