#pragma once
// The layout model of one font: everything its GSUB, GPOS and GDEF tables express, held
// as objects, and the one place through which items are created, deleted and replaced
// so that the references between them stay consistent. The font document owns it.

#include <cstdint>
#include <memory>

#include "font/font_feature_set.h"
#include "layout/feature_set_objects.h"

namespace vellumite {

class TGlyphClassList;
class TGlyphClassReferenceList;

class TOpenTypeFeatureSet : public TCustomFontFeatureSet {
public:
    VELLUMITE_ERROR_CLASS(EFeatureSetException)

    // The version of the layout-model section this model writes.
    static constexpr uint32_t kCurrentVersion = 11;

    // aFontContainer: the font that owns the model (not owned).
    explicit TOpenTypeFeatureSet(TFontContainer* aFontContainer);
    ~TOpenTypeFeatureSet() override;

    TFontContainer* FontContainer() const { return Owner(); }
    // The named and single glyph classes.
    TGlyphClassList& GlyphClasses() const { return *fGlyphClasses; }
    // The GDEF mark attachment classes and mark filtering sets (references into the
    // glyph classes; a class's position is its number in GDEF).
    TGlyphClassReferenceList& AttachClasses() const { return *fAttachClasses; }
    TGlyphClassReferenceList& FilterClasses() const { return *fFilterClasses; }
    // The version of the layout-model section last read (which layout a reader is
    // reading); kCurrentVersion otherwise.
    uint32_t Version() const { return fVersion; }
    void SetVersion(uint32_t aVersion) { fVersion = aVersion; }
    bool IsReadOnly() const { return fIsReadOnly; }
    // Also the glyph class list's flag: a read-only model names every generated class "RO".
    void SetIsReadOnly(bool aValue);

    // Every owning list renumbers its items' ids to their positions.
    void UpdateIds();

private:
    std::unique_ptr<TGlyphClassList> fGlyphClasses;
    std::unique_ptr<TGlyphClassReferenceList> fAttachClasses;
    std::unique_ptr<TGlyphClassReferenceList> fFilterClasses;
    uint32_t fVersion = kCurrentVersion;
    bool fIsReadOnly = false;
};

} // namespace vellumite
