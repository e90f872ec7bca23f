#include "layout/feature_variations.h"

#include "fontdata/stream_helper.h"
#include "layout/feature_set.h"

namespace vellumite {

// --- TOpenTypeFeatureVariation ---------------------------------------------------------

void TOpenTypeFeatureVariation::LoadFromProjectStreamZX13(TStream& aStream)
{
    TStreamHelper helper(aStream);
    // A condition is an axis index and two doubles; a substitution two feature ids.
    const int32_t conditions = helper.ReadCount(20);
    const int32_t substitutions = conditions == 0 ? helper.ReadCount(8) : 0;
    if (conditions != 0 || substitutions != 0)
        RaiseError(QStringLiteral("Feature variations with conditions or substitutions cannot be read yet"));
}

void TOpenTypeFeatureVariation::SaveToProjectStreamZX14(TStream& aStream) const
{
    TStreamHelper helper(aStream);
    helper.WriteInteger(0);
    helper.WriteInteger(0);
}

// --- TOpenTypeFeatureVariationList -----------------------------------------------------

TOpenTypeFeatureVariation* TOpenTypeFeatureVariationList::AddVariation()
{
    auto variation = std::make_unique<TOpenTypeFeatureVariation>(FeatureSet());
    TOpenTypeFeatureVariation* result = variation.get();
    Add(std::move(variation));
    return result;
}

void TOpenTypeFeatureVariationList::Assign(const TOpenTypeFeatureVariationList& aSource)
{
    Clear();
    for (int32_t i = 0; i < aSource.Count(); ++i) AddVariation();
    UpdateIds();
}

void TOpenTypeFeatureVariationList::DeleteFeature(TOpenTypeFeature*) {}

void TOpenTypeFeatureVariationList::ReplaceFeature(TOpenTypeFeature*, TOpenTypeFeature*) {}

bool TOpenTypeFeatureVariationList::CanReplaceFeature(const TOpenTypeFeature*, const TOpenTypeFeature*) const
{
    return true;
}

bool TOpenTypeFeatureVariationList::FeatureInUse(const TOpenTypeFeature*) const { return false; }

bool TOpenTypeFeatureVariationList::FeatureInUseAsFrom(const TOpenTypeFeature*) const { return false; }

void TOpenTypeFeatureVariationList::ReferenceFeatures() {}

void TOpenTypeFeatureVariationList::ReferenceLookups() {}

void TOpenTypeFeatureVariationList::CleanUp() {}

void TOpenTypeFeatureVariationList::PrepareForFontSave() {}

void TOpenTypeFeatureVariationList::DeleteVariationAxis(int32_t) {}

void TOpenTypeFeatureVariationList::LoadFromProjectStream(TStream& aStream)
{
    Clear();
    const int32_t count = TStreamHelper(aStream).ReadCount(8);
    for (int32_t i = 0; i < count; ++i) AddVariation()->LoadFromProjectStreamZX13(aStream);
    UpdateIds();
}

void TOpenTypeFeatureVariationList::SaveToUndoStreamAxis(TStream& aStream) const
{
    // Per record a count of the conditions removed with the axis: none.
    TStreamHelper helper(aStream);
    for (int32_t i = 0; i < Count(); ++i) helper.WriteInteger(0);
}

void TOpenTypeFeatureVariationList::LoadFromUndoStreamAxis(TStream& aStream)
{
    TStreamHelper helper(aStream);
    for (int32_t i = 0; i < Count(); ++i)
        if (helper.ReadCount(20) != 0)
            RaiseError(QStringLiteral("Feature variations with conditions cannot be restored yet"));
}

} // namespace vellumite
