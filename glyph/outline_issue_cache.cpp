/*
 * Keeps the results of the outline checks for one owner, so that they need not be worked out at
 * every request. The getters call Refresh before they hand out a list by reference.
 * CalculateIssues fills the lists from the owner's outline, and Invalidate empties them and
 * withdraws the calculated mark. The checks share one global set of validation settings.
 */
#include "glyph/outline_issue_cache.h"

#include "glyph/glyf_records.h"
#include "glyph/layer_outline.h"

namespace vellumite {

// Read at the start of a calculation, so a change shows only in lists calculated after it.
TOutlineValidationSettings OutlineValidationSettings;

// CalculateIssues does not empty the lists itself, so this has to come before a fresh calculation.
// A newly added list must be cleared here too, or old results would stay in it.
void TOutlineIssues::Invalidate() {
    fFieldsCalculated = false;
    fIntersectingElements.Clear();
    fIntersectingContoursPoints.Clear();
    fIntersectingComponents.Clear();
    fIntersectingComponentsPoints.Clear();
    fDuplicateKnots.Clear();
    fGlyphsWithOffCurveExtremes.Clear();
    fOffCurveExtremePoints.Clear();
    fRedundantPoints.Clear();
    fSuspiciousPoints.Clear();
    fOneAndTwoPointsContours.Clear();
    fContoursWrongDirection.Clear();
    fContoursOverlapping.Clear();
    fDuplicateGlyphs.Clear();
    fEmptyComposites.Clear();
    fScaledComponents.Clear();
    fDuplicateContours.Clear();
}

void TOutlineIssues::CalculateIssues() {
    // Current from here on, so a getter reached again during the checks answers the
    // lists as far as they are filled.
    fFieldsCalculated = true;
    // Counts every run, including those that end below for want of an outline.
    ++fCalculationCount;
    TOutlineBase* outline = fOwner ? fOwner->Outline() : nullptr;
    // Without an owner or outline the lists stay as they are and still count as calculated.
    if (!outline) return;
    // A copy, so all checks of one run work with the same values.
    const TOutlineValidationSettings settings = OutlineValidationSettings;

    // One pass fills four lists: the elements and components that intersect, and the points of
    // each.
    outline->CheckIntersectingElements(fIntersectingElements, fIntersectingComponents, &fIntersectingContoursPoints,
                                       &fIntersectingComponentsPoints);
    fIntersectingContoursPoints.SortHorizontal();
    fIntersectingComponentsPoints.SortHorizontal();

    outline->CheckDuplicateKnots(fDuplicateKnots);
    fDuplicateKnots.SortByIndex();

    outline->NeedsAddOnCurveExtremes(fOffCurveExtremePoints, settings.Local);
    fOffCurveExtremePoints.SortHorizontal();

    // Redundant and suspicious points come from the same check, under the limits in the settings.
    outline->CheckRedundantPoints(fRedundantPoints, fSuspiciousPoints, settings.AllowOnCurveDiagonals,
                                  settings.AllowOffCurveDiagonals, settings.MaximumRedundantOnCurvePointDistance,
                                  settings.MaximumRedundantOffCurvePointDistance);
    fRedundantPoints.SortByIndex();

    outline->NeedsRemoveContoursWithOneAndTwoPoints(fOneAndTwoPointsContours);
    fOneAndTwoPointsContours.SortByIndex();

    outline->CheckContourDirection(fContoursWrongDirection, &fContoursOverlapping);
    fContoursWrongDirection.SortByIndex();

    outline->CheckDuplicateCompositeGlyphs(fDuplicateGlyphs);
    fDuplicateGlyphs.SortByIndex();
    outline->CheckEmptyComposites(fEmptyComposites);
    fEmptyComposites.SortByIndex();
    outline->CheckScaledComponents(fScaledComponents);
    fScaledComponents.SortByIndex();
    outline->CheckDuplicateContours(fDuplicateContours);
    fDuplicateContours.SortByIndex();
}

// The getters return the stored list itself, not a copy, so what a caller holds is emptied by the
// next Invalidate.
TElementSelection& TOutlineIssues::IntersectingElements() { Refresh(); return fIntersectingElements; }
TCoordinateList& TOutlineIssues::IntersectingContoursPoints() { Refresh(); return fIntersectingContoursPoints; }
TElementSelection& TOutlineIssues::IntersectingComponents() { Refresh(); return fIntersectingComponents; }
TCoordinateList& TOutlineIssues::IntersectingComponentsPoints() { Refresh(); return fIntersectingComponentsPoints; }
TPointSelection& TOutlineIssues::DuplicateKnots() { Refresh(); return fDuplicateKnots; }
TElementSelection& TOutlineIssues::GlyphsWithOffCurveExtremes() { Refresh(); return fGlyphsWithOffCurveExtremes; }
TCoordinateList& TOutlineIssues::OffCurveExtremePoints() { Refresh(); return fOffCurveExtremePoints; }
TPointSelection& TOutlineIssues::RedundantPoints() { Refresh(); return fRedundantPoints; }
TPointSelection& TOutlineIssues::SuspiciousPoints() { Refresh(); return fSuspiciousPoints; }
TElementSelection& TOutlineIssues::OneAndTwoPointsContours() { Refresh(); return fOneAndTwoPointsContours; }
TElementSelection& TOutlineIssues::ContoursWrongDirection() { Refresh(); return fContoursWrongDirection; }
TElementSelection& TOutlineIssues::ContoursOverlapping() { Refresh(); return fContoursOverlapping; }
TElementSelection& TOutlineIssues::DuplicateGlyphs() { Refresh(); return fDuplicateGlyphs; }
TElementSelection& TOutlineIssues::EmptyComposites() { Refresh(); return fEmptyComposites; }
TElementSelection& TOutlineIssues::ScaledComponents() { Refresh(); return fScaledComponents; }
TElementSelection& TOutlineIssues::DuplicateContours() { Refresh(); return fDuplicateContours; }

// The export switch is tested first; while it is off, the lists are not asked for and no
// calculation is started from here.
bool GlyfHasOverlap(TOutlineIssues& aIssues) {
    return ExportOverlapFlags && aIssues.IntersectingElements().Count() > 0;
}

} // namespace vellumite
