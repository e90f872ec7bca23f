/*
 * Cuts overlapping axis ranges at each other's ends and gives the shared piece the lookups of both
 * records. The split pass walks the pairs of the list, cuts in place where two pieces are enough
 * and adds a third record where an end is left over. A second pass then folds records whose
 * conditions have become equal. List order carries through: added records go to the end, and a
 * fold keeps the earlier record.
 */
#include "layout/feature_variation_split.h"

#include <cmath>

#include "designspace/variation_axes.h"
#include "fontdata/font_data_types.h"
#include "font/font_container.h"
#include "layout/feature_set.h"
#include "layout/features.h"

namespace vellumite {

namespace {

// Infinity fails this test as NaN does, so a pair with an open-ended range on a shared axis is
// left unsplit.
bool FiniteRange(const TVarCondition& aCondition)
{
    return std::isfinite(aCondition.MinValue()) && std::isfinite(aCondition.MaxValue());
}

// Every axis that both condition sets name has overlapping ranges there (a range with
// an end that is no number overlaps nothing).
bool OverlapOnSharedAxes(const TVarConditions& aFirst, const TVarConditions& aSecond)
{
    // Axes named by aFirst alone are passed over, so sets with nothing in common count as
    // overlapping; the split pass asks only after it has found a shared axis.
    for (const TVarCondition* c : aFirst)
        if (const TVarCondition* d = aSecond.FindByAxis(c->Axis()))
            if (!FiniteRange(*c) || !FiniteRange(*d) || !c->Overlaps(*d))
                return false;
    return true;
}

void SetRange(TVarCondition& aCondition, double aMin, double aMax)
{
    aCondition.SetMinValue(aMin);
    aCondition.SetMaxValue(aMax);
}

// One pair of records on one axis: c is P's condition, d is Q's.
void SplitOnAxis(TOpenTypeFeatureVariationList& aList, TOpenTypeFeatureVariation& P, TOpenTypeFeatureVariation& Q,
                 TVariationAxis* aAxis, TVarCondition& c, TVarCondition& d)
{
    // With P at 400..700 and Q at 600..900 case 5 applies: a new record takes Q's lookups for
    // 700..900, Q shrinks to 600..700 and gains P's lookups, and P keeps 400..600.
    const double cMin = c.MinValue(), cMax = c.MaxValue();
    const double dMin = d.MinValue(), dMax = d.MaxValue();
    const bool sameMin = SameValueE7(cMin, dMin);
    const bool sameMax = SameValueE7(cMax, dMax);
    if (sameMin) {
        // Equal ranges need no cut here: a later axis may still tell the records apart, and
        // records equal throughout are folded after the pair loop.
        if (sameMax)
            return;                                          // 1
        if (dMax > cMax) {                                   // 2
            SetRange(d, cMax, dMax);
            P.MergeSubstituteLookups(Q);
        } else {                                             // 3
            SetRange(c, dMax, cMax);
            Q.MergeSubstituteLookups(P);
        }
    } else if (dMin > cMin) {
        if (sameMax) {                                       // 4
            SetRange(c, cMin, dMin);
            Q.MergeSubstituteLookups(P);
        } else if (dMax > cMax) {                            // 5
            // Comes before the merge, or the end beyond P would receive P's lookups too.
            AddVariationForRange(aList, Q, aAxis, cMax, dMax);
            SetRange(d, dMin, cMax);
            SetRange(c, cMin, dMin);
            Q.MergeSubstituteLookups(P);
        } else {                                             // 6
            // P reaches past Q on both sides: with 300..900 around 500..700, P keeps 300..500, the
            // new record takes 700..900 and Q gains P's lookups.
            AddVariationForRange(aList, P, aAxis, dMax, cMax);
            SetRange(c, cMin, dMin);
            Q.MergeSubstituteLookups(P);
        }
    } else {
        if (sameMax) {                                       // 7
            SetRange(d, dMin, cMin);
            P.MergeSubstituteLookups(Q);
        } else if (dMax > cMax) {                            // 8
            AddVariationForRange(aList, Q, aAxis, cMax, dMax);
            SetRange(d, dMin, cMin);
            P.MergeSubstituteLookups(Q);
        } else {                                             // 9
            // Must precede the merge as in case 5, here because P is the record that gains
            // lookups.
            AddVariationForRange(aList, P, aAxis, dMax, cMax);
            SetRange(c, cMin, dMax);
            SetRange(d, dMin, cMin);
            P.MergeSubstituteLookups(Q);
        }
    }
}

} // namespace

TOpenTypeFeatureVariation* AddVariationForRange(TOpenTypeFeatureVariationList& aList,
                                                const TOpenTypeFeatureVariation& aVariation,
                                                TVariationAxis* aAxis, double aMin, double aMax)
{
    if (aVariation.Substitutions().IsEmpty())
        return nullptr;
    TVarConditions conditions(aList.FeatureSet());
    conditions.Assign(aVariation.Conditions());
    if (TVarCondition* c = conditions.FindByAxis(aAxis))
        SetRange(*c, aMin, aMax);
    const TVarFeatureSubstitution& first = *aVariation.Substitutions().First();
    // A record that already has these conditions is extended, so repeated splits do not pile up
    // records with equal ranges.
    TOpenTypeFeatureVariation* record = aList.FindByConditions(conditions);
    if (!record) {
        record = aList.AddVariation();
        record->Conditions().Assign(conditions);
        TOpenTypeFeatureSet& set = *aList.FeatureSet();
        TOpenTypeFeature* feature = set.AddFeature(first.FeatureTo() ? first.FeatureTo()->Tag() : TTag());
        set.Features().ForceUniqueName(*feature);
        record->Substitutions().AddSubstitution(first.FeatureFrom(), feature);
    }
    if (first.FeatureTo() && !record->Substitutions().IsEmpty() && record->Substitutions().First()->FeatureTo()) {
        TFeatureSetLookupReferenceList& target = record->Substitutions().First()->FeatureTo()->Lookups();
        // Copied before appending, because the record found may be aVariation itself, and then
        // source and target are one list.
        const std::vector<TAbstractFeatureSetLookup*> lookups(first.FeatureTo()->Lookups().begin(),
                                                              first.FeatureTo()->Lookups().end());
        for (TAbstractFeatureSetLookup* lookup : lookups)
            target.AddReference(lookup);
    }
    return record;
}

void SplitOverlappingVariations(TOpenTypeFeatureVariationList& aList)
{
    const TVariationAxes& axes = aList.FeatureSet()->FontContainer()->VariationAxes();
    for (int32_t i = 0; i < aList.Count(); ++i) {
        for (int32_t j = i + 1; j < aList.Count(); ++j) {
            for (int32_t a = 0; a < axes.Count(); ++a) {
                // Records added by the split join the end of the list and are visited in turn.
                TOpenTypeFeatureVariation& P = *aList.Items(i);
                TOpenTypeFeatureVariation& Q = *aList.Items(j);
                TVariationAxis* axis = axes.Items(a);
                TVarCondition* c = P.Conditions().FindByAxis(axis);
                TVarCondition* d = Q.Conditions().FindByAxis(axis);
                // Asked again for each axis because a split moves the ranges. Afterwards the two
                // pieces only touch on that axis, which does not count as overlapping, so the pair
                // is skipped on the axes that follow.
                if (!c || !d || !OverlapOnSharedAxes(P.Conditions(), Q.Conditions()))
                    continue;
                SplitOnAxis(aList, P, Q, axis, *c, *d);
            }
        }
    }
    for (int32_t i = 0; i < aList.Count(); ++i) {
        TOpenTypeFeatureVariation& P = *aList.Items(i);
        // Runs from the back so that a deletion leaves the indices still to be visited unchanged.
        for (int32_t j = aList.Count() - 1; j > i; --j) {
            if (!P.Conditions().Matches(aList.Items(j)->Conditions()))
                continue;
            P.MergeSubstituteLookups(*aList.Items(j));
            aList.Delete(j);
        }
    }
}

} // namespace vellumite
