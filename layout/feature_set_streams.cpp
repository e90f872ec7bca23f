// The layout model's section of the project stream and its undo records. References
// between items are written as ids (list positions), so every save renumbers first and
// the lists are written in an order that lets each reference resolve against lists
// already read: classes, lookups, features, scripts, variations.
#include "font/font_container.h"
#include "fontdata/anchor_class_list.h"
#include "fontdata/stream_helper.h"
#include "foundation/update_scope.h"
#include "layout/feature_set.h"
#include "layout/feature_variations.h"
#include "layout/features.h"
#include "layout/glyph_anchors.h"
#include "layout/glyph_class_list.h"
#include "layout/lookup_lists.h"
#include "layout/scripts.h"

namespace vellumite {

namespace {

// The oldest section this model reads, and the first that carries feature parameters.
constexpr uint32_t kOldestVersion = 2;
constexpr uint32_t kFeatureParamsVersion = 9;

} // namespace

void TOpenTypeFeatureSet::SaveToProjectStreamEx(TStream& aStream) const
{
    TStreamHelper(aStream).WriteInteger(static_cast<int32_t>(kCurrentVersion));
    SaveToProjectStream(aStream);
}

void TOpenTypeFeatureSet::SaveToProjectStream(TStream& aStream) const
{
    // Renumbering changes no content, only the ids that the records carry.
    const_cast<TOpenTypeFeatureSet*>(this)->UpdateIds();
    fAnchorClasses->SaveToStreamZX14(aStream);
    fAnchors->SaveToProjectStream(aStream);
    fGlyphClasses->SaveToProjectStream(aStream);
    fLookups->SaveToProjectStream(aStream);
    fFeatures->SaveToProjectStream(aStream);
    fScripts->SaveToProjectStream(aStream);
    fFeatureParams->SaveToStream(aStream);
    fVariations->SaveToProjectStream(aStream);
}

void TOpenTypeFeatureSet::LoadFromProjectStreamEx(TStream& aStream)
{
    fVersion = static_cast<uint32_t>(TStreamHelper(aStream).ReadInteger());
    if (fVersion >= kOldestVersion && fVersion < kCurrentVersion)
        LoadFromProjectStreamZX13(aStream);
    else if (fVersion == kCurrentVersion)
        LoadFromProjectStreamZX14(aStream);
    else
        RaiseError(QStringLiteral("Unsupported OpenType feature format %.8x"), {fVersion});
    fVersion = kCurrentVersion;
}

void TOpenTypeFeatureSet::LoadFromProjectStreamZX13(TStream& aStream)
{
    const TUpdateScope update(*this);
    fGlyphClasses->LoadFromProjectStream(aStream);
    fLookups->LoadFromProjectStream(aStream);
    fFeatures->LoadFromProjectStream(aStream);
    fScripts->LoadFromProjectStream(aStream);
    if (fVersion >= kFeatureParamsVersion) fFeatureParams->LoadFromStreamZX13(aStream);
}

void TOpenTypeFeatureSet::LoadFromProjectStreamZX14(TStream& aStream)
{
    const TUpdateScope update(*this);
    Clear(true);
    fAnchorClasses->LoadFromStreamZX14(aStream);
    fAnchors->LoadFromStreamZX14(aStream);
    fGlyphClasses->LoadFromProjectStream(aStream);
    fLookups->LoadFromProjectStream(aStream);
    fFeatures->LoadFromProjectStream(aStream);
    fScripts->LoadFromProjectStream(aStream);
    fFeatureParams->LoadFromStream(aStream);
    fVariations->LoadFromProjectStream(aStream);
}

void TOpenTypeFeatureSet::SaveToUndoStream(TStream& aStream) const
{
    // The deletion flags are working state of the items, computed for this record.
    const_cast<TOpenTypeFeatureSet*>(this)->PrepareForGlyphDeletion();
    fGlyphClasses->SaveToUndoStream(aStream);
    for (const TAbstractFeatureSetLookup* lookup : *fLookups) lookup->SaveToUndoStream(aStream);
    fAnchors->SaveToUndoStream(aStream);
}

void TOpenTypeFeatureSet::LoadFromUndoStream(TStream& aStream)
{
    fGlyphClasses->LoadFromUndoStream(aStream);
    for (TAbstractFeatureSetLookup* lookup : *fLookups) lookup->LoadFromUndoStream(aStream);
    fAnchors->LoadFromUndoStream(aStream);
}

void TOpenTypeFeatureSet::SaveToUndoStreamMasters(TStream& aStream) const
{
    const_cast<TOpenTypeFeatureSet*>(this)->UpdateIds();
    for (const TAbstractFeatureSetLookup* lookup : *fLookups) lookup->SaveToUndoStreamMasters(aStream);
    fAnchors->SaveToUndoStreamMasters(aStream);
}

void TOpenTypeFeatureSet::LoadFromUndoStreamMasters(TStream& aStream)
{
    UpdateIds();
    for (TAbstractFeatureSetLookup* lookup : *fLookups) lookup->LoadFromUndoStreamMasters(aStream);
    fAnchors->LoadFromUndoStreamMasters(aStream);
}

} // namespace vellumite
