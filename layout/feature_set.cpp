#include "layout/feature_set.h"

#include "layout/glyph_class_list.h"
#include "layout/glyph_class_reference_list.h"

namespace vellumite {

TOpenTypeFeatureSet::TOpenTypeFeatureSet(TFontContainer* aFontContainer)
    : TCustomFontFeatureSet(aFontContainer),
      fGlyphClasses(std::make_unique<TGlyphClassList>(this, true)),
      fAttachClasses(std::make_unique<TGlyphClassReferenceList>(this)),
      fFilterClasses(std::make_unique<TGlyphClassReferenceList>(this))
{
}

TOpenTypeFeatureSet::~TOpenTypeFeatureSet()
{
    fAttachClasses.reset();
    fFilterClasses.reset();
    fGlyphClasses.reset();
}

void TOpenTypeFeatureSet::SetIsReadOnly(bool aValue)
{
    fIsReadOnly = aValue;
    fGlyphClasses->SetIsReadOnly(aValue);
}

void TOpenTypeFeatureSet::UpdateIds() { fGlyphClasses->UpdateIds(); }

} // namespace vellumite
