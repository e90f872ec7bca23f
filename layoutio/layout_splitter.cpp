#include "layoutio/layout_splitter.h"

#include "fontdata/opentype_language_tags.h"
#include "layout/features.h"
#include "layout/glyph_class.h"
#include "layout/glyph_class_list.h"
#include "layout/lookup_base.h"
#include "layout/lookup_lists.h"
#include "layout/scripts.h"

namespace vellumite {

TOpenTypeFeatureSplitter::TOpenTypeFeatureSplitter(TOpenTypeFeatureSet* aFeatureSet)
    : fFeatureSet(aFeatureSet),
      fGPOSSet(std::make_unique<TVirtualOpenTypeFeatureSet>(aFeatureSet->FontContainer())),
      fGSUBSet(std::make_unique<TVirtualOpenTypeFeatureSet>(aFeatureSet->FontContainer()))
{
}

TOpenTypeFeatureSplitter::~TOpenTypeFeatureSplitter() = default;

TOpenTypeFeature* TOpenTypeFeatureSplitter::FeatureCopy(TVirtualOpenTypeFeatureSet& aSet, TOpenTypeFeature* aFeature)
{
    TOpenTypeFeature*& copy = fSplitHelper[{&aSet, aFeature}];
    if (!copy) {
        copy = aSet.AddFeature(aFeature->Tag());
        copy->SetName(aFeature->Name());
        TMemoryStream& params = aFeature->FeatureParams();
        if (params.Size() > 0) copy->FeatureParams().WriteBuffer(params.Memory(), params.Size());
    }
    return copy;
}

void TOpenTypeFeatureSplitter::Route(TVirtualOpenTypeFeatureSet& aSet)
{
    if (fStack.Lookup && !aSet.Lookups().Contains(fStack.Lookup)) aSet.Lookups().AddReference(fStack.Lookup);
    TOpenTypeFeatureLanguage* language = nullptr;
    if (fStack.Script) {
        TOpenTypeFeatureScript* script = aSet.Scripts().FindByTag(fStack.Script->Tag());
        if (!script) script = aSet.AddScript(fStack.Script->Tag());
        if (fStack.DefLang) {
            language = script->DefaultLanguage() ? script->DefaultLanguage()
                                                 : aSet.AddLanguage(*script, DEFAULT_LANGUAGE_TAG);
        } else {
            language = script->Languages().ForceByEnum(fStack.Language->Tag());
        }
    }
    if (!fStack.Feature) return;
    TOpenTypeFeature* copy = FeatureCopy(aSet, fStack.Feature);
    if (language && !language->Features().Contains(copy)) language->Features().AddReference(copy);
    if (fStack.Lookup && !copy->Lookups().Contains(fStack.Lookup)) copy->Lookups().AddReference(fStack.Lookup);
}

void TOpenTypeFeatureSplitter::RouteLookup(TAbstractFeatureSetLookup* aLookup)
{
    fStack.Lookup = aLookup;
    if (aLookup->IsGPOS())
        Route(*fGPOSSet);
    else if (aLookup->IsGSUB())
        Route(*fGSUBSet);
}

void TOpenTypeFeatureSplitter::RouteFeature(TOpenTypeFeature* aFeature)
{
    fStack.Feature = aFeature;
    fStack.Lookup = nullptr;
    if (aFeature->FeatureParams().Size() > 0 && aFeature->Tag() == TTag("size")) Route(*fGPOSSet);
    for (TAbstractFeatureSetLookup* lookup : aFeature->Lookups()) RouteLookup(lookup);
}

void TOpenTypeFeatureSplitter::RefreshClasses(TVirtualOpenTypeFeatureSet& aSet)
{
    TGlyphClassList& classes = fFeatureSet->GlyphClasses();
    classes.ClearReferences();
    for (TAbstractFeatureSetLookup* lookup : aSet.Lookups()) lookup->ReferenceClasses(true);
    aSet.GlyphClasses().Clear();
    for (TGlyphClass* glyphClass : classes)
        if (glyphClass->RefCount() > 0) aSet.GlyphClasses().AddReference(glyphClass);
}

void TOpenTypeFeatureSplitter::Split()
{
    fStack = TSplitterStack();
    for (TAbstractFeatureSetLookup* lookup : fFeatureSet->Lookups()) RouteLookup(lookup);
    for (TOpenTypeFeatureScript* script : fFeatureSet->Scripts()) {
        fStack.Script = script;
        if (TOpenTypeFeatureLanguage* language = script->DefaultLanguage()) {
            fStack.Language = language;
            fStack.DefLang = true;
            for (TOpenTypeFeature* feature : language->Features()) RouteFeature(feature);
        }
        fStack.DefLang = false;
        for (TOpenTypeFeatureLanguage* language : script->Languages()) {
            fStack.Language = language;
            for (TOpenTypeFeature* feature : language->Features()) RouteFeature(feature);
        }
    }
    fStack = TSplitterStack();
    RefreshClasses(*fGSUBSet);
    RefreshClasses(*fGPOSSet);
    fFeatureSet->UpdateReferenceCounters();
}

} // namespace vellumite
