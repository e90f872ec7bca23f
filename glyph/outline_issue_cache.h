#pragma once
// The per-layer cache of the outline validation results: sixteen lists naming the
// elements, points and places where a layer's outline has a problem. The lists are
// computed together on the first read after the cache was invalidated; the layer
// invalidates it when its outline changes.

#include <cstdint>

#include "foundation/exceptions.h"
#include "geometry/coordinate_list.h"
#include "geometry/selection_lists.h"
#include "glyph/layer_owner.h"

namespace vellumite {

// What the checks are run with. Read at every refresh; nothing in the program changes it.
struct TOutlineValidationSettings {
    bool Local = false;
    bool AllowOnCurveDiagonals = false;
    bool AllowOffCurveDiagonals = false;
    double MaximumRedundantOnCurvePointDistance = 0;
    double MaximumRedundantOffCurvePointDistance = 0;
};
extern TOutlineValidationSettings OutlineValidationSettings;

class TOutlineIssues : public TObjectEx {
public:
    explicit TOutlineIssues(TCustomGlyphLayer* aOwner) : fOwner(aOwner) {}
    TOutlineIssues(const TOutlineIssues&) = delete;
    TOutlineIssues& operator=(const TOutlineIssues&) = delete;

    // Stale, with every list emptied at once.
    void Invalidate();
    bool FieldsCalculated() const { return fFieldsCalculated; }
    // How many times the checks ran.
    int32_t CalculationCount() const { return fCalculationCount; }

    // Each getter refreshes the lists when stale; a list holds until the outline changes.
    TElementSelection& IntersectingElements();
    TCoordinateList& IntersectingContoursPoints();
    TElementSelection& IntersectingComponents();
    TCoordinateList& IntersectingComponentsPoints();
    TPointSelection& DuplicateKnots();
    // Never filled.
    TElementSelection& GlyphsWithOffCurveExtremes();
    TCoordinateList& OffCurveExtremePoints();
    TPointSelection& RedundantPoints();
    TPointSelection& SuspiciousPoints();
    TElementSelection& OneAndTwoPointsContours();
    TElementSelection& ContoursWrongDirection();
    TElementSelection& ContoursOverlapping();
    TElementSelection& DuplicateGlyphs();
    TElementSelection& EmptyComposites();
    TElementSelection& ScaledComponents();
    TElementSelection& DuplicateContours();

private:
    void CalculateIssues();
    void Refresh() {
        if (!fFieldsCalculated) CalculateIssues();
    }

    TCustomGlyphLayer* fOwner;  // not owned
    bool fFieldsCalculated = false;
    int32_t fCalculationCount = 0;
    TElementSelection fIntersectingElements;
    TCoordinateList fIntersectingContoursPoints;
    TElementSelection fIntersectingComponents;
    TCoordinateList fIntersectingComponentsPoints;
    TPointSelection fDuplicateKnots;
    TElementSelection fGlyphsWithOffCurveExtremes;
    TCoordinateList fOffCurveExtremePoints;
    TPointSelection fRedundantPoints;
    TPointSelection fSuspiciousPoints;
    TElementSelection fOneAndTwoPointsContours;
    TElementSelection fContoursWrongDirection;
    TElementSelection fContoursOverlapping;
    TElementSelection fDuplicateGlyphs;
    TElementSelection fEmptyComposites;
    TElementSelection fScaledComponents;
    TElementSelection fDuplicateContours;
};

// Whether an exported glyf record of the layer carries the overlap bits: only while
// ExportOverlapFlags is on and some element of the outline crosses another.
bool GlyfHasOverlap(TOutlineIssues& aIssues);

} // namespace vellumite
