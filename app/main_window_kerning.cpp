// The commands of the font step that change the spacing of the generated font:
// Adjust Metrics (optical side bearings), Add Kerning and Remove Kerning.
#include <QMessageBox>

#include "app/adjust_metrics_dialog.h"
#include "app/application_settings.h"
#include "app/form_helpers.h"
#include "app/main_window.h"
#include "app/progress_dialog.h"
#include "font/font_container.h"
#include "font/optical_side_bearings.h"
#include "foundation/update_scope.h"
#include "generator/automatic_class_kerning.h"
#include "layout/feature_set.h"
#include "layout/features.h"
#include "lookups/gpos_pair_lookup.h"

namespace vellumite {

namespace {

// Each spacing command needs a font in the road, changes it inside a TUpdateScope and has the
// preview font made again once that scope has closed. Bearings and kerning are computed by a
// worker thread under a progress dialog, into a list or lookup local to the method, so a run that
// does not complete leaves those of the font as they were. The two passes share the road's kerning
// settings: RunAdjustMetrics stores its factor and digit choice there, and btnFontAutoKernClick
// passes the same settings to AddKerning.
const QString kUnicodeOnly = QStringLiteral("This feature works with Unicode fonts only.");

} // namespace

bool TMainFormVellumite::RefuseSymbolFont() {
    // No font counts as refused, without a message, so a caller that gets false may dereference
    // the font.
    if (!fRoad->Font()) return true;
    if (!fRoad->Font()->IsSymbol()) return false;
    QMessageBox::critical(this, QStringLiteral("Error"), kUnicodeOnly);
    return true;
}

void TMainFormVellumite::btnFontAdjustMetricsClick() {
    if (RefuseSymbolFont()) return;
    bool ok = false;
    {
        TAdjustMetricsForm dialog(this, fRoad->Font(), fRoad->Font()->FontMasters()->DefaultMaster());
        connect(&dialog, &TAdjustMetricsForm::HelpRequested, this, [this] { miHelpContentsClick(); });
        dialog.Initialize();
        ok = dialog.exec() == QDialog::Accepted;
        if (ok) dialog.Finalize();
    }
    if (!ok) return;
    RunAdjustMetrics();
    UpdatePreviewFont();
}

bool TMainFormVellumite::RunAdjustMetrics() {
    // The factor is a percentage: the fallback 25 reaches SetUpemPerc as 0.25 but SetFaultFactor1
    // as 25.
    const int32_t factor = AppSettings ? AppSettings->AutoMetricsOpticalFactor : 25;
    const int32_t figures = AppSettings ? AppSettings->AutoMetricsOpticalFigures : 0;
    TCharMetricsObjectList charMetrics;
    TOpticalMetrics metrics(fRoad->Font(), fRoad->Font()->FontMasters()->DefaultMaster());
    metrics.SetUpemPerc(factor / 100.0);
    metrics.SetFaultFactor1(factor);
    metrics.SetFigures(figures);
    // Declared after the metrics and the list it points to, so it is destroyed before them.
    TOpticalMetricsThread thread;
    thread.OpticalMetrics = &metrics;
    thread.vCharMetricsList = &charMetrics;

    bool applied = false;
    {
        const TUpdateScope update(*fRoad->Font(), true);
        {
            TProgressDialog dialog(nullptr, ApplicationProgressOf(), &thread);
            dialog.setWindowTitle(QStringLiteral("Adjusting Metrics"));
            const bool completed = dialog.exec() == mrOK && thread.FinishedState() == tfCompleted && !thread.Aborted();
            // The bearings change only after a run that ended well, and inside the bracket.
            if (completed) {
                ApplyCharMetrics(*fRoad->Font(), charMetrics);
                applied = true;
            }
        }
        fRoad->KernSettings().SpacingFactor = factor;
        // Zero figures, also the fallback without settings, turns ExcludeDigits on. Both values
        // are stored even when the run was cancelled.
        fRoad->KernSettings().ExcludeDigits = figures == 0;
    }
    return applied;
}

void TMainFormVellumite::btnFontAutoKernClick() {
    AddKerning(fRoad->KernSettings());
    UpdateGUIAdvanced();
}

bool TMainFormVellumite::AddKerning(const TKernAutoKernSettings& aSettings) {
    if (RefuseSymbolFont()) return false;
    TFontContainer& font = *fRoad->Font();
    TOpenTypeFeatureSet& featureSet = FeatureSetOf(font);
    TOpticalMetrics metrics(&font, font.FontMasters()->DefaultMaster());
    SetupAutoKernMetrics(metrics, aSettings);
    // Owned here while the thread fills it through a raw pointer; unless it is installed below, it
    // is freed on return.
    std::unique_ptr<TGPOSPairLookup> lookup = NewAutoKernLookup(featureSet);
    TOpticalKerningThread thread;
    thread.OpticalMetrics = &metrics;
    thread.PerformOnExistingLookup = false;
    thread.Lookup = lookup.get();

    bool added = false;
    {
        const TUpdateScope update(font, true);
        TProgressDialog dialog(this, ApplicationProgressOf(), &thread);
        dialog.setWindowTitle(QStringLiteral("Generating Kerning"));
        // The new lookup replaces the old one only after a run that ended well.
        if (dialog.exec() == mrOK && thread.FinishedState() == tfCompleted && !thread.Aborted()) {
            InstallAutoKernLookup(featureSet, std::move(lookup));
            font.OpenTypeFeaturesChanged();
            added = true;
        }
    }
    // Waits for the block above to end, so the update bracket is closed before the font is
    // exported for the preview.
    if (added) UpdatePreviewFont();
    return added;
}

void TMainFormVellumite::btnFontRemoveKernClick() {
    // Only a missing font stops this command; a symbol font can be cleared too.
    if (!fRoad->Font()) return;
    {
        const TUpdateScope update(*fRoad->Font(), true);
        FeatureSetOf(*fRoad->Font()).Clear(true);
        fRoad->Font()->OpenTypeFeaturesChanged();
    }
    UpdatePreviewFont();
    UpdateGUIAdvanced();
}

int32_t TMainFormVellumite::FontFeatureCount() const {
    return fRoad->Font() ? FeatureSetOf(*fRoad->Font()).Features().Count() : 0;
}

} // namespace vellumite
