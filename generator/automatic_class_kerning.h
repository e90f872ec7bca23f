#pragma once
// Automatic class kerning of a generated font: the worker that fills a pair adjustment
// lookup with optically measured class kerning, and the settings the program keeps for
// its Add Kerning command.

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/progress_thread.h"

namespace vellumite {

// The kerning command's settings; every generation resets them, and each metrics
// adjustment sets SpacingFactor and ExcludeDigits.
struct TKernAutoKernSettings {
    int32_t SpacingFactor = 25;
    bool ExcludeDigits = true;
    bool ExcludeLowerUpper = true;
    bool ExcludeLowerLower = false;
    bool UseBaseGlyphMetrics = true;
    int32_t TrimValue = 20;
};

class TAbstractFeatureSetLookup;
class TGPOSPairLookup;
class TOpenTypeFeatureSet;
class TOpticalMetrics;

// The name of the automatic kerning lookup, attached to 'kern' of 'latn'.
extern const char* const kAutoKernLookupName;

// The engine settings of an automatic kerning run: target distance and gap from the
// spacing factor, figures left out, the exclusions, base glyphs and trim value.
void SetupAutoKernMetrics(TOpticalMetrics& aMetrics, const TKernAutoKernSettings& aSettings);
// A new pair adjustment lookup of the feature set (not yet in its list) with one
// subtable, named "latn_kern".
std::unique_ptr<TGPOSPairLookup> NewAutoKernLookup(TOpenTypeFeatureSet& aFeatureSet);
// The lookup replaces the feature set's "latn_kern" (deleted with its references) and is
// attached to 'kern' of 'latn' under the default language system.
void InstallAutoKernLookup(TOpenTypeFeatureSet& aFeatureSet, std::unique_ptr<TGPOSPairLookup> aLookup);

// Fills a pair adjustment lookup with class kerning measured optically. The Latin
// characters of the font (figures left out when the engine's Figures is 0) are grouped
// into left classes and right classes of glyphs that kern alike on that side ("Kern_First",
// "Kern_Second", added to the font's glyph classes), one representative pair per class
// pair is measured, and a pair of the two classes is appended to the lookup's first
// subtable when its correction reaches the engine's TrimValue. The correction is what
// the pair adds to its two letters' own spacing (its optical error less each member's
// mean error over its partners): the letters' own spacing is left to their bearings,
// and class pairs that hold a letter beside itself are never kerned. With
// PerformOnExistingLookup the values of the lookup's existing pairs are measured again
// instead. Cancelling ends the run as aborted; the classes named so far stay in the font.
class TOpticalKerningThread : public TProgressThreadEx {
public:
    // Created paused; the caller sets Lookup and OpticalMetrics (not owned).
    TOpticalKerningThread();
    ~TOpticalKerningThread() override;

    bool PerformOnExistingLookup = false;
    TGPOSPairLookup* Lookup = nullptr;
    TOpticalMetrics* OpticalMetrics = nullptr;

    void Abort() override { fAborted = true; }
    bool Aborted() const { return fAborted; }
    // Runs the work on the calling thread; false when it was cancelled.
    bool ExecuteByVellumite();

protected:
    void DoExecute() override;

private:
    // False when the run was cancelled.
    bool Build();
    void Refresh();
    bool Stopped() { return fAborted || Terminated(); }
    std::atomic<bool> fAborted{false};
};

} // namespace vellumite
