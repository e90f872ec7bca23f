#pragma once
// Tidies a layout model at the moments of its life when a font table would otherwise
// carry items without effect: after a font file was read, after a font was compiled,
// before the model is split into its GSUB and GPOS halves, before the tables are
// written, and in a general clean-up. The feature set makes one for each of its
// preparation steps.
//
// First form: the entry points do nothing yet.

#include "foundation/exceptions.h"

namespace vellumite {

class TOpenTypeFeatureSet;

class TOpenTypeFeatureSetOptimizer : public TObjectEx {
public:
    // aFeatureSet: not owned.
    explicit TOpenTypeFeatureSetOptimizer(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet) {}

    TOpenTypeFeatureSet* FeatureSet() const { return fFeatureSet; }

    void OptimizeAfterFontLoad() {}
    void OptimizeAfterFontCompile() {}
    void OptimizeBeforeSplit() {}
    void OptimizeForSave() {}
    void OptimizeGeneric() {}

private:
    TOpenTypeFeatureSet* fFeatureSet;
};

} // namespace vellumite
