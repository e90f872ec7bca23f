/*
 * Models records that swap features for alternates wherever a set of axis ranges holds. Ranges are
 * kept in user units and normalized, on the 2.14 grid, only when a layer's location is tested.
 * Records are tried in list order and the first that fits wins, so their order is content.
 * Conditions point at the font's axes and substitutions at features, while streams and list copies
 * go by position; axes and features must therefore be in place before variations are read or
 * copied. A separate list pairs features with the lookups that currently stand for them.
 */
#include "layout/feature_variations.h"

#include <algorithm>
#include <cmath>

#include "designspace/base_layer.h"
#include "designspace/variation_axes.h"
#include "fontdata/font_data_types.h"
#include "fontdata/integer_list.h"
#include "fontdata/stream_helper.h"
#include "font/font_container.h"
#include "foundation/value_format.h"
#include "layout/feature_set.h"
#include "layout/features.h"
#include "platform/numeric.h"

namespace vellumite {

namespace {

// The least bytes of one condition (axis index, two doubles), one substitution (two
// ids) and one undo entry (position, axis index, two doubles).
constexpr int64_t kConditionBytes = 4 + 8 + 8;
constexpr int64_t kSubstitutionBytes = 4 + 4;
constexpr int64_t kUndoConditionBytes = 4 + 4 + 8 + 8;
// A record: two counts.
constexpr int64_t kVariationBytes = 4 + 4;

// Rounds to the nearest 1/16384, the step of a 2.14 fixed-point number: 0.33333 becomes
// 5461/16384, about 0.33331.
double To2Dot14(double aValue) { return double(Round(aValue * 16384.0)) / 16384.0; }

// A range end read from a record: a number.
double ReadRangeEnd(TStreamHelper& aHelper)
{
    const double value = aHelper.ReadDouble();
    if (!std::isfinite(value))
        throw EReadError(QStringLiteral("A feature variation condition has a range end that is not a number"));
    return value;
}

// Throws instead of answering null, so reading, saving and copying between lists all need a
// feature set that belongs to a font.
TVariationAxes& AxesOf(const TOpenTypeFeatureSet* aFeatureSet)
{
    if (!aFeatureSet || !aFeatureSet->FontContainer())
        throw EFeatureSetException(QStringLiteral("Feature variations need the axes of a font"));
    return aFeatureSet->FontContainer()->VariationAxes();
}

// The value at aIndex, 0 (the default) where the list has none.
template <class TValues> double ValueAt(const TValues& aValues, int32_t aIndex)
{
    // An index of -1 stands for a condition without an axis; it and a location shorter than the
    // axis list both read as the default.
    return aIndex >= 0 && aIndex < aValues.Count() ? double(aValues.Items(aIndex)) : 0.0;
}

} // namespace

// --- TVarCondition ---------------------------------------------------------------------

double TVarCondition::NormalizedMinValue() const { return fAxis ? fAxis->UserToNormalized(fMin) : 0; }

// Without an axis both ends are 0, and the tested value is 0 as well, so such a condition holds at
// every location.
double TVarCondition::NormalizedMaxValue() const { return fAxis ? fAxis->UserToNormalized(fMax) : 0; }

bool TVarCondition::Matches(const TVarCondition& aCondition) const
{
    // Axes are compared by identity and ends with a tolerance, so rounding noise does not make
    // equal ranges differ.
    return fAxis == aCondition.fAxis && SameValueE7(fMin, aCondition.fMin) && SameValueE7(fMax, aCondition.fMax);
}

bool TVarCondition::MatchesT(double aValue) const
{
    // The value is normalized, unlike fMin and fMax. Both sides are rounded alike, so a location
    // on a boundary is not lost to digits that 2.14 cannot hold: against a minimum of 0.33333,
    // 0.33331 still matches, since both round to 5461/16384.
    const double value = To2Dot14(aValue);
    return value >= To2Dot14(NormalizedMinValue()) && value <= To2Dot14(NormalizedMaxValue());
}

bool TVarCondition::Overlaps(const TVarCondition& aCondition) const
{
    // Ranges that only touch do not overlap: 400..600 and 600..800 are apart. The splitting of
    // variations relies on this, because its pieces share their ends.
    return !LessOrSameValue(fMax, aCondition.fMin) && !LessOrSameValue(aCondition.fMax, fMin);
}

// --- TVarConditions --------------------------------------------------------------------

TVarCondition* TVarConditions::AddConditionUser(TVariationAxis* aAxis, double aMin, double aMax)
{
    // The ends are in user units and stored as given; neither their order nor a second condition
    // on the same axis is checked.
    auto condition = std::make_unique<TVarCondition>(FeatureSet());
    condition->SetAxis(aAxis);
    condition->SetMinValue(aMin);
    condition->SetMaxValue(aMax);
    // Taken before the move, which leaves the unique_ptr null; the list owns the condition from
    // then on.
    TVarCondition* result = condition.get();
    Add(std::move(condition));
    return result;
}

void TVarConditions::Assign(const TVarConditions& aSource)
{
    // Without this test the Clear below would empty the source as well.
    if (&aSource == this)
        return;
    Clear();
    // The axis pointers are carried over as they are, so both sets must belong to one font; the
    // list's Assign translates axes between fonts.
    for (const TVarCondition* c : aSource)
        AddConditionUser(c->Axis(), c->MinValue(), c->MaxValue());
}

void TVarConditions::DeleteVariationAxis(int32_t aIndex)
{
    // Reads the index from the axis object, so this must run while the axis still exists. Dropping
    // a condition widens the record, and one left without conditions holds everywhere.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Items(i)->Axis() && Items(i)->Axis()->ItemIndex() == aIndex)
            Delete(i);
}

TVarCondition* TVarConditions::FindByAxis(const TVariationAxis* aAxis) const
{
    // Answers the first condition on the axis; a null aAxis finds a condition that has none.
    for (TVarCondition* c : *this)
        if (c->Axis() == aAxis)
            return c;
    return nullptr;
}

QString TVarConditions::GetDisplayName() const
{
    QString text;
    // All three values go into one arg call, so a percent sign in a tag cannot be taken for a
    // placeholder. The final trim removes the space before the first group.
    for (const TVarCondition* c : *this)
        text += QStringLiteral(" (%1: %2 to %3)")
                    .arg(c->Axis() ? c->Axis()->AxisTag.ToString().trimmed() : QString(),
                         FloatToValueText(c->MinValue(), true), FloatToValueText(c->MaxValue(), true));
    return text.trimmed();
}

bool TVarConditions::Matches(const TVarConditions& aConditions) const
{
    if (Count() != aConditions.Count())
        return false;
    // Compared place by place: the same two conditions in the opposite order do not match, and two
    // empty sets do.
    for (int32_t i = 0; i < Count(); ++i)
        if (!Items(i)->Matches(*aConditions.Items(i)))
            return false;
    return true;
}

bool TVarConditions::SubSet(const TVarCoordinates& aCoordinatesMin, const TVarCoordinates& aCoordinatesMax)
{
    for (TVarCondition* c : *this) {
        const TVariationAxis* axis = c->Axis();
        if (!axis)
            continue;
        // The limits arrive as design-space coordinates and are converted, because the conditions
        // are in user units.
        const double newMin = axis->DesignSpaceToUser(ValueAt(aCoordinatesMin, axis->LocationIndex()));
        const double newMax = axis->DesignSpaceToUser(ValueAt(aCoordinatesMax, axis->LocationIndex()));
        // A range wholly outside the limits can no longer hold. One that just meets a limit stays:
        // 400..500 cut to 500..900 becomes the single point 500..500.
        if ((c->MaxValue() < newMin && !SameValueE7(c->MaxValue(), newMin)) ||
            (c->MinValue() > newMax && !SameValueE7(c->MinValue(), newMax)))
            return false;
        // Narrows to the common part: 400..700 cut to 500..900 gives 500..700. Earlier conditions
        // are already narrowed when a later one answers false, so the caller has to drop the whole
        // set then.
        c->SetMaxValue(std::min(c->MaxValue(), newMax));
        c->SetMinValue(std::max(c->MinValue(), newMin));
    }
    return true;
}

void TVarConditions::LoadFromProjectStream(TStream& aStream)
{
    Clear();
    TStreamHelper h(aStream);
    TVariationAxes& axes = AxesOf(FeatureSet());
    const int32_t count = h.ReadCount(kConditionBytes);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t axis = h.ReadInteger();
        const double min = ReadRangeEnd(h);
        const double max = ReadRangeEnd(h);
        // Added only after both ends were read and accepted, so a fault leaves the conditions
        // before it and no half-filled one.
        AddConditionUser(axes.Items(axis), min, max);
    }
}

void TVarConditions::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    const TVariationAxes& axes = AxesOf(FeatureSet());
    h.WriteInteger(Count());
    for (const TVarCondition* c : *this) {
        // The axis goes out as its position in the font's axis list, so the reader needs the same
        // axes in the same order.
        h.WriteInteger(axes.IndexOf(c->Axis()));
        h.WriteDouble(c->MinValue());
        h.WriteDouble(c->MaxValue());
    }
}

void TVarConditions::SaveToUndoStreamAxis(TStream& aStream) const
{
    TStreamHelper h(aStream);
    const TVariationAxes& axes = AxesOf(FeatureSet());
    // The number of entries is known only after the walk, so a zero holds its place and is
    // overwritten at the end; the last seek puts the stream behind the record again.
    const int64_t countAt = aStream.Position();
    h.WriteInteger(0);
    int32_t count = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const TVarCondition* c = Items(i);
        // Only conditions that will go with their axis are recorded. The record must be written
        // while the axes are marked and still in the list.
        if (!c->Axis() || !c->Axis()->MarkedForDeletion())
            continue;
        // The position counts all conditions, including those that stay, and rises from entry to
        // entry; the reader depends on both.
        h.WriteInteger(i);
        h.WriteInteger(axes.IndexOf(c->Axis()));
        h.WriteDouble(c->MinValue());
        h.WriteDouble(c->MaxValue());
        ++count;
    }
    const int64_t end = aStream.Position();
    aStream.Seek(countAt, soBeginning);
    h.WriteInteger(count);
    aStream.Seek(end, soBeginning);
}

void TVarConditions::LoadFromUndoStreamAxis(TStream& aStream)
{
    TStreamHelper h(aStream);
    TVariationAxes& axes = AxesOf(FeatureSet());
    const int32_t count = h.ReadCount(kUndoConditionBytes);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t position = h.ReadInteger();
        // Resolved against the axis list as it was at saving, so the deleted axes must be back in
        // their places first.
        TVariationAxis* axis = axes.Items(h.ReadInteger());
        const double min = ReadRangeEnd(h);
        const double max = ReadRangeEnd(h);
        auto condition = std::make_unique<TVarCondition>(FeatureSet());
        condition->SetAxis(axis);
        condition->SetMinValue(min);
        condition->SetMaxValue(max);
        // Inserting in rising order restores the old sequence. If the first and third of three
        // conditions were deleted, 0 goes in before the survivor and 2 then lands behind it.
        Insert(position, std::move(condition));
    }
}

// --- substitutions -----------------------------------------------------------------------

bool TVarFeatureSubstitution::Matches(const TVarFeatureSubstitution& aOther) const
{
    const auto same = [](const TOpenTypeFeature* a, const TOpenTypeFeature* b) {
        // The identity test also covers two missing features; one missing and one present differ.
        return a == b || (a && b && a->Matches(*b));
    };
    return same(fFeatureFrom, aOther.fFeatureFrom) && same(fFeatureTo, aOther.fFeatureTo);
}

TVarFeatureSubstitution* TVarFeatureSubstitutions::AddSubstitution(TOpenTypeFeature* aFeatureFrom,
                                                                   TOpenTypeFeature* aFeatureTo)
{
    // Either feature may be null, and a second substitution for the same source is accepted here;
    // SortAndRemoveDupes drops it later.
    auto substitution = std::make_unique<TVarFeatureSubstitution>(FeatureSet());
    substitution->SetFeatureFrom(aFeatureFrom);
    substitution->SetFeatureTo(aFeatureTo);
    TVarFeatureSubstitution* result = substitution.get();
    Add(std::move(substitution));
    return result;
}

namespace {
bool HasLookups(const TOpenTypeFeature* aFeature) { return aFeature && !aFeature->Lookups().IsEmpty(); }
} // namespace

void TVarFeatureSubstitutions::CleanUp()
{
    // A pair goes only when both sides are without lookups. An empty alternate for a source with
    // lookups has an effect, since it switches those lookups off.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (!HasLookups(Items(i)->FeatureFrom()) && !HasLookups(Items(i)->FeatureTo()))
            Delete(i);
}

bool TVarFeatureSubstitutions::ContainsLookupType(TLookupType aLookupType) const
{
    // The source side counts too: a record whose alternate lacks the type still matters when the
    // source has it, because it takes those lookups away.
    for (const TVarFeatureSubstitution* s : *this)
        for (const TOpenTypeFeature* f : {s->FeatureFrom(), s->FeatureTo()})
            if (f && f->Lookups().ContainsLookupType(aLookupType))
                return true;
    return false;
}

bool TVarFeatureSubstitutions::Matches(const TVarFeatureSubstitutions& aOther) const
{
    if (Count() != aOther.Count())
        return false;
    for (int32_t i = 0; i < Count(); ++i)
        if (!Items(i)->Matches(*aOther.Items(i)))
            return false;
    return true;
}

void TVarFeatureSubstitutions::SortAndRemoveDupes()
{
    // Sorting goes by id, so the ids must first agree with the current feature order.
    if (FeatureSet())
        FeatureSet()->Features().UpdateIds();
    const auto id = [](const TVarFeatureSubstitution* s) { return s->FeatureFrom() ? s->FeatureFrom()->Id234() : -1; };
    // The stable sort keeps the order of addition within one source, so the substitution added
    // first survives. Sources with ids 5, 2, 5 become 2, 5, 5, and the last is deleted. A missing
    // source sorts first as -1.
    std::stable_sort(RawItems().begin(), RawItems().end(),
                     [&](const TVarFeatureSubstitution* a, const TVarFeatureSubstitution* b) { return id(a) < id(b); });
    for (int32_t i = Count() - 1; i > 0; --i)
        if (Items(i)->FeatureFrom() == Items(i - 1)->FeatureFrom())
            Delete(i);
}

bool TVarFeatureSubstitutions::Useless() const
{
    // The same test as in CleanUp, asked of the whole list; an empty list is useless too.
    for (const TVarFeatureSubstitution* s : *this)
        if (HasLookups(s->FeatureFrom()) || HasLookups(s->FeatureTo()))
            return false;
    return true;
}

void TVarFeatureSubstitutions::LoadFromProjectStream(TStream& aStream)
{
    Clear();
    TStreamHelper h(aStream);
    const TOpenTypeFeatureList& features = FeatureSet()->Features();
    const int32_t count = h.ReadCount(kSubstitutionBytes);
    for (int32_t i = 0; i < count; ++i) {
        // The ids are positions in the feature list, so the features must have been read before.
        TOpenTypeFeature* from = features.Items(h.ReadInteger());
        TOpenTypeFeature* to = features.Items(h.ReadInteger());
        AddSubstitution(from, to);
    }
}

void TVarFeatureSubstitutions::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteInteger(Count());
    for (const TVarFeatureSubstitution* s : *this) {
        // Ids are written as they stand; the feature set renumbers its items before it saves,
        // which keeps them equal to list positions.
        h.WriteInteger(s->FeatureFrom() ? s->FeatureFrom()->Id234() : -1);
        h.WriteInteger(s->FeatureTo() ? s->FeatureTo()->Id234() : -1);
    }
}

// --- TOpenTypeFeatureVariation -----------------------------------------------------------

TOpenTypeFeatureVariation::TOpenTypeFeatureVariation(TOpenTypeFeatureSet* aFeatureSet)
    : TAbstractFeatureSetObject(aFeatureSet),
      fConditions(std::make_unique<TVarConditions>(aFeatureSet)),
      fSubstitutions(std::make_unique<TVarFeatureSubstitutions>(aFeatureSet))
{
}

TOpenTypeFeatureVariation::~TOpenTypeFeatureVariation() = default;

TVarCondition* TOpenTypeFeatureVariation::AddCondition(TVariationAxis* aAxis, double aMin, double aMax)
{
    // Takes normalized ends, unlike AddConditionUser, and converts them through the axis, so aAxis
    // must not be null.
    return fConditions->AddConditionUser(aAxis, aAxis->NormalizedToUser(aMin), aAxis->NormalizedToUser(aMax));
}

bool TOpenTypeFeatureVariation::Matches(const TBaseLayer& aLayer, TLookupType aLookupType) const
{
    const TVarTuple& tuple = aLayer.GetTuple();
    // Every condition has to hold, and a record without conditions holds at every location.
    for (const TVarCondition* c : *fConditions)
        if (!c->MatchesT(ValueAt(tuple, c->Axis() ? c->Axis()->LocationIndex() : -1)))
            return false;
    return fSubstitutions->ContainsLookupType(aLookupType);
}

bool TOpenTypeFeatureVariation::CanReplaceFeature(const TOpenTypeFeature* aOld, const TOpenTypeFeature* aNew) const
{
    // Putting aNew in place of aOld could leave two substitutions for one source. That is
    // acceptable only when their alternates are the same or match; otherwise one of the two
    // effects would be lost.
    for (const TVarFeatureSubstitution* a : *fSubstitutions) {
        if (a->FeatureFrom() != aOld)
            continue;
        for (const TVarFeatureSubstitution* b : *fSubstitutions) {
            if (b->FeatureFrom() != aNew || a->FeatureTo() == b->FeatureTo())
                continue;
            if (!a->FeatureTo() || !b->FeatureTo() || !a->FeatureTo()->Matches(*b->FeatureTo()))
                return false;
        }
    }
    return true;
}

void TOpenTypeFeatureVariation::DeleteFeature(const TOpenTypeFeature* aFeature)
{
    for (int32_t i = fSubstitutions->Count() - 1; i >= 0; --i) {
        const TVarFeatureSubstitution* s = fSubstitutions->Items(i);
        // The whole substitution goes even if only one side names the feature, so no half of a
        // pair is left behind.
        if (s->FeatureFrom() == aFeature || s->FeatureTo() == aFeature)
            fSubstitutions->Delete(i);
    }
}

bool TOpenTypeFeatureVariation::FeatureInUse(const TOpenTypeFeature* aFeature) const
{
    for (const TVarFeatureSubstitution* s : *fSubstitutions)
        if (s->FeatureFrom() == aFeature || s->FeatureTo() == aFeature)
            return true;
    return false;
}

bool TOpenTypeFeatureVariation::FeatureInUseAsFrom(const TOpenTypeFeature* aFeature) const
{
    for (const TVarFeatureSubstitution* s : *fSubstitutions)
        if (s->FeatureFrom() == aFeature)
            return true;
    return false;
}

void TOpenTypeFeatureVariation::ReplaceFeature(const TOpenTypeFeature* aOld, TOpenTypeFeature* aNew)
{
    for (TVarFeatureSubstitution* s : *fSubstitutions) {
        // Two separate tests, since one substitution may name aOld on both sides. Substitutions
        // that now share a source remain until SortAndRemoveDupes.
        if (s->FeatureFrom() == aOld)
            s->SetFeatureFrom(aNew);
        if (s->FeatureTo() == aOld)
            s->SetFeatureTo(aNew);
    }
}

void TOpenTypeFeatureVariation::ReferenceFeatures()
{
    // Only alternates are marked. Being the source of a substitution does not count as a use, so a
    // source has to be reached in another way.
    for (TVarFeatureSubstitution* s : *fSubstitutions)
        if (s->FeatureTo())
            s->FeatureTo()->Reference();
}

void TOpenTypeFeatureVariation::ReferenceLookups()
{
    for (TVarFeatureSubstitution* s : *fSubstitutions)
        if (s->FeatureTo())
            s->FeatureTo()->ReferenceLookups(true);
}

void TOpenTypeFeatureVariation::MergeSubstituteLookups(const TOpenTypeFeatureVariation& aOther)
{
    // Only the first substitution of each record takes part. The lookups go into the alternate
    // feature itself, so another record that shares it gains them too.
    if (fSubstitutions->IsEmpty() || aOther.fSubstitutions->IsEmpty())
        return;
    TOpenTypeFeature* target = fSubstitutions->First()->FeatureTo();
    const TOpenTypeFeature* source = aOther.fSubstitutions->First()->FeatureTo();
    if (!target || !source)
        return;
    // A copy first: the two records may share one alternate feature.
    std::vector<TAbstractFeatureSetLookup*> lookups(source->Lookups().begin(), source->Lookups().end());
    for (TAbstractFeatureSetLookup* lookup : lookups)
        target->Lookups().AddReference(lookup);
}

QString TOpenTypeFeatureVariation::GetDisplayNameEx() const
{
    return QStringLiteral("Variation ") + fConditions->GetDisplayName();
}

void TOpenTypeFeatureVariation::DoAssign(const TAbstractFeatureSetObject& aSource)
{
    TAbstractFeatureSetObject::DoAssign(aSource);
    // A source of another type makes the cast throw std::bad_cast.
    const auto& source = dynamic_cast<const TOpenTypeFeatureVariation&>(aSource);
    fConditions->Assign(*source.fConditions);
    fSubstitutions->Clear();
    // Only the first substitution is copied, and the source needs to have one.
    const TVarFeatureSubstitution* first = source.fSubstitutions->Items(0);
    const TOpenTypeFeature* alternate = first->FeatureTo();
    if (!alternate)
        throw EFeatureSetException(QStringLiteral("A feature variation without an alternate feature"));
    // The copy gets an alternate of its own holding the same lookups, so adding lookups to one
    // record's alternate later does not change the other's.
    TOpenTypeFeature* feature = FeatureSet()->AddFeature(alternate->Tag());
    FeatureSet()->Features().ForceUniqueName(*feature);
    for (TAbstractFeatureSetLookup* lookup : alternate->Lookups())
        feature->Lookups().AddReference(lookup);
    fSubstitutions->AddSubstitution(first->FeatureFrom(), feature);
}

void TOpenTypeFeatureVariation::LoadFromProjectStreamZX13(TStream& aStream)
{
    // Conditions come first, then substitutions, exactly as SaveToProjectStreamZX14 writes them;
    // the two methods must change together.
    fConditions->LoadFromProjectStream(aStream);
    fSubstitutions->LoadFromProjectStream(aStream);
}

void TOpenTypeFeatureVariation::SaveToProjectStreamZX14(TStream& aStream) const
{
    fConditions->SaveToProjectStream(aStream);
    fSubstitutions->SaveToProjectStream(aStream);
}

// --- TOpenTypeFeatureVariationList -------------------------------------------------------

TOpenTypeFeatureVariation* TOpenTypeFeatureVariationList::AddVariation()
{
    auto variation = std::make_unique<TOpenTypeFeatureVariation>(FeatureSet());
    TOpenTypeFeatureVariation* result = variation.get();
    Add(std::move(variation));
    return result;
}

void TOpenTypeFeatureVariationList::Assign(const TOpenTypeFeatureVariationList& aSource)
{
    if (&aSource == this)
        return;
    Clear();
    const TVariationAxes& sourceAxes = AxesOf(aSource.FeatureSet());
    TVariationAxes& axes = AxesOf(FeatureSet());
    // A feature is either one of the font's or an alternate that exists only for the
    // variations (read from a font); both lists are copied before the variations.
    const TOpenTypeFeatureSet& from = *aSource.FeatureSet();
    const TOpenTypeFeatureSet& to = *FeatureSet();
    // Translates a feature by its position in whichever list holds it, so both lists must have the
    // same order in the two sets. No feature is made here, unlike in a single record's DoAssign.
    const auto feature = [&](const TOpenTypeFeature* aFeature) -> TOpenTypeFeature* {
        if (!aFeature) return nullptr;
        const int32_t index = from.Features().IndexOf(aFeature);
        if (index >= 0) return to.Features().Items(index);
        return to.VarFeatures().Items(from.VarFeatures().IndexOf(aFeature));
    };
    for (const TOpenTypeFeatureVariation* source : aSource) {
        TOpenTypeFeatureVariation* variation = AddVariation();
        // The axis is translated by position while the ends are copied unchanged, so the two fonts
        // need corresponding axes.
        for (const TVarCondition* c : source->Conditions())
            variation->Conditions().AddConditionUser(axes.Items(sourceAxes.IndexOf(c->Axis())), c->MinValue(),
                                                     c->MaxValue());
        for (const TVarFeatureSubstitution* s : source->Substitutions())
            variation->Substitutions().AddSubstitution(feature(s->FeatureFrom()), feature(s->FeatureTo()));
    }
    UpdateIds();
}

void TOpenTypeFeatureVariationList::DeleteFeature(TOpenTypeFeature* aFeature)
{
    // Records stay in the list even when this takes their last substitution.
    for (TOpenTypeFeatureVariation* v : *this)
        v->DeleteFeature(aFeature);
}

void TOpenTypeFeatureVariationList::ReplaceFeature(TOpenTypeFeature* aOld, TOpenTypeFeature* aNew)
{
    for (TOpenTypeFeatureVariation* v : *this)
        v->ReplaceFeature(aOld, aNew);
}

bool TOpenTypeFeatureVariationList::CanReplaceFeature(const TOpenTypeFeature* aOld,
                                                      const TOpenTypeFeature* aNew) const
{
    // One record that objects is enough to refuse; ask this before ReplaceFeature, which does not
    // check.
    for (const TOpenTypeFeatureVariation* v : *this)
        if (!v->CanReplaceFeature(aOld, aNew))
            return false;
    return true;
}

bool TOpenTypeFeatureVariationList::FeatureInUse(const TOpenTypeFeature* aFeature) const
{
    for (const TOpenTypeFeatureVariation* v : *this)
        if (v->FeatureInUse(aFeature))
            return true;
    return false;
}

bool TOpenTypeFeatureVariationList::FeatureInUseAsFrom(const TOpenTypeFeature* aFeature) const
{
    for (const TOpenTypeFeatureVariation* v : *this)
        if (v->FeatureInUseAsFrom(aFeature))
            return true;
    return false;
}

void TOpenTypeFeatureVariationList::ReferenceFeatures()
{
    for (TOpenTypeFeatureVariation* v : *this)
        v->ReferenceFeatures();
}

void TOpenTypeFeatureVariationList::ReferenceLookups()
{
    for (TOpenTypeFeatureVariation* v : *this)
        v->ReferenceLookups();
}

void TOpenTypeFeatureVariationList::CleanUp()
{
    for (TOpenTypeFeatureVariation* v : *this)
        v->Substitutions().CleanUp();
}

void TOpenTypeFeatureVariationList::PrepareForFontSave()
{
    // Leaves each record's substitutions in feature order with one for each source.
    for (TOpenTypeFeatureVariation* v : *this)
        v->Substitutions().SortAndRemoveDupes();
}

void TOpenTypeFeatureVariationList::DeleteVariationAxis(int32_t aIndex)
{
    // Must run for every record before the axis itself is removed, as the index is looked up
    // through it.
    for (TOpenTypeFeatureVariation* v : *this)
        v->Conditions().DeleteVariationAxis(aIndex);
}

TOpenTypeFeatureVariation* TOpenTypeFeatureVariationList::FindByConditions(const TVarConditions& aConditions) const
{
    for (TOpenTypeFeatureVariation* v : *this)
        if (v->Conditions().Matches(aConditions))
            return v;
    return nullptr;
}

TOpenTypeFeatureVariation* TOpenTypeFeatureVariationList::FindReplacement(const TBaseLayer& aLayer,
                                                                          TLookupType aLookupType) const
{
    // The lookup type is part of the test: a record whose conditions hold but which has no lookup
    // of that type is passed over, and a later one may be chosen.
    for (TOpenTypeFeatureVariation* v : *this)
        if (v->Matches(aLayer, aLookupType))
            return v;
    return nullptr;
}

void TOpenTypeFeatureVariationList::SubSet(const TVarCoordinates& aCoordinatesMin,
                                           const TVarCoordinates& aCoordinatesMax)
{
    // Runs backwards because records that fall outside the limits are deleted on the way; those
    // that stay are narrowed in place.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (!Items(i)->Conditions().SubSet(aCoordinatesMin, aCoordinatesMax))
            Delete(i);
}

void TOpenTypeFeatureVariationList::LoadFromProjectStream(TStream& aStream)
{
    Clear();
    const int32_t count = TStreamHelper(aStream).ReadCount(kVariationBytes);
    for (int32_t i = 0; i < count; ++i)
        AddVariation()->LoadFromProjectStreamZX13(aStream);
    UpdateIds();
}

void TOpenTypeFeatureVariationList::SaveToUndoStreamAxis(TStream& aStream) const
{
    // One block is written for each record, even with no entry in it, and no record count precedes
    // them. The list must therefore hold the same records in the same order when the blocks are
    // read back.
    for (const TOpenTypeFeatureVariation* v : *this)
        v->Conditions().SaveToUndoStreamAxis(aStream);
}

void TOpenTypeFeatureVariationList::LoadFromUndoStreamAxis(TStream& aStream)
{
    for (TOpenTypeFeatureVariation* v : *this)
        v->Conditions().LoadFromUndoStreamAxis(aStream);
}

// --- TOpenTypeFeatureExList --------------------------------------------------------------

void TOpenTypeFeatureExList::Build(const TFeatureSetObjectList<TOpenTypeFeature>& aFeatures)
{
    for (TOpenTypeFeature* feature : aFeatures) {
        auto record = std::make_unique<TOpenTypeFeatureEx>(FeatureSet());
        record->SourceFeature = feature;
        // Points into the feature's own lookup list, so the record is valid only as long as the
        // feature lives. Records are appended, so a second Build without clearing would repeat
        // them.
        record->TargetLookups = &feature->Lookups();
        Add(std::move(record));
    }
}

int32_t TOpenTypeFeatureExList::FindByFeature(const TOpenTypeFeature* aFeature) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i)->SourceFeature == aFeature)
            return i;
    return -1;
}

void TOpenTypeFeatureExList::ResetTargetLookups()
{
    // Returns to the state after Build: no target feature, and the source's own lookups in force.
    for (TOpenTypeFeatureEx* record : *this) {
        record->TargetFeature = nullptr;
        record->TargetLookups = record->SourceFeature ? &record->SourceFeature->Lookups() : nullptr;
    }
}

} // namespace vellumite
