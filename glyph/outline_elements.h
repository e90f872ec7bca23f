#pragma once
// The outline of one glyph layer as an ordered list of elements: paths, each owning
// one contour, and components, each owning one component member that refers to
// another glyph. The list owns its elements, keeps derived non-owning lists of all
// contours and all members, reports every change through one event, checks and
// repairs itself, edits, answers hit tests, tracks the glyphs it depends on and
// rearranges itself to correspond to another master's list.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "fontdata/font_data_types.h"
#include "geometry/contour_pairs.h"
#include "geometry/coordinate_list.h"
#include "geometry/outline_contours.h"
#include "geometry/selection_lists.h"
#include "glyph/composite_member.h"
#include "glyph/outline_owners.h"
#include "glyph/path_data.h"
#include "platform/pooled_object.h"
#include "platform/small_owner_list.h"
#include "platform/streams.h"

namespace vellumite {

// The kind of an element; also the type byte of every element record.
enum TElementType : uint8_t { etPath, etComponent };
using TElementTypes = TEnumSet<TElementType, uint8_t>;
enum TElementFlag : uint8_t { efSelected, efMarkedForDeletion };
using TElementFlags = TEnumSet<TElementFlag, uint8_t>;

class TOutlineElements;
class TOutlinePath;
class TOutlineComponent;

// Marks a glyph as being expanded into a composite for as long as it lives. Allowed()
// is false for a glyph already being expanded further up (a cycle of references in a
// damaged font), beyond the deepest nesting a font may use, and beyond a total number
// of expansions under one outermost one (components that each use the same glyph
// several times over many levels would otherwise multiply without bound).
class TComponentExpansion {
public:
    static constexpr int32_t MaxDepth = 64;
    static constexpr int32_t MaxExpansions = 4096;
    explicit TComponentExpansion(TCustomGlyphContainer* aGlyph);
    ~TComponentExpansion();
    TComponentExpansion(const TComponentExpansion&) = delete;
    TComponentExpansion& operator=(const TComponentExpansion&) = delete;
    bool Allowed() const { return fGlyph != nullptr; }

private:
    TCustomGlyphContainer* fGlyph = nullptr;  // set only while this guard holds the mark
};

// Calls aUse with the element list aMember's glyph has at aBaseLayer's location, while a
// TComponentExpansion guards that glyph; does nothing where the guard refuses or the
// glyph has no list there.
template <class TUse>
void UseReferencedElements(const TCompositeMember& aMember, TBaseLayer* aBaseLayer, TUse&& aUse) {
    TComponentExpansion expansion(aMember.fGlyph);
    if (!expansion.Allowed()) return;
    const std::unique_ptr<TCustomLayerInstance> instance = aMember.fGlyph->InstanceNeededEx(aBaseLayer);
    if (TOutlineElements* elements = instance ? instance->Elements() : nullptr) aUse(*elements);
}

// One element of an outline.
class TOutlineElement : public TObjectEx {
public:
    explicit TOutlineElement(TOutlineElements* aParent) : fParent(aParent) {}
    ~TOutlineElement() override = default;

    TOutlineElements* fParent;  // the owning list, not owned
    TElementFlags Flags;
    int32_t fElementIndex = 0;  // position as last recorded by ForceValidIndexes
    int32_t fRevertIndex = 0;   // position to restore, set by RestoreIndexesFromStream

    int32_t ElementIndex() const { return fElementIndex; }
    TElementType ElementType() const { return GetElementType(); }
    bool Selected() const { return Flags.Contains(efSelected); }

    virtual TElementType GetElementType() const = 0;
    // Builds and frees the decomposition cache used by hit and intersection tests.
    virtual void CreateDecomposed() {}
    virtual void FreeDecomposed() {}
    // Project record of the element (without its type byte).
    virtual void LoadFromStream(TStream& aStream) = 0;
    virtual void SaveToStream(TStream& aStream) const = 0;
    // Exchange record, type byte included.
    virtual void SaveToStreamUniversal(TStream& aStream) const = 0;
    // Appends the element's glif lines.
    virtual void ExportToUFO(QStringList& aOutput) const = 0;
    // Appends paths only: a copy of a path, the placed contours of a component.
    virtual void CopyDecomposed(TOutlineElements& aDest) const = 0;
    virtual void CopyDecomposed(TOutlineContours& aDest) const = 0;
    // Appends the element transformed by aMatrix with one level of components resolved.
    virtual void AddFlattened(TOutlineElements& aDest, const TCM& aMatrix) const = 0;
    virtual void TransMatrix(const TCM& aMatrix) = 0;
    virtual void SetBezierCurve(TBezierCurve aBezierCurve, double aTolerance) = 0;
    virtual void OptimizeContour(double aTolerance) = 0;
    virtual void ChangeContourDirection() = 0;
    virtual void RoundCoordinates() = 0;
    virtual void ToggleOpenContour() = 0;
    // Draws the element into aPathData, points mapped to the device by aMatrix.
    virtual void AddToPath(TPathData& aPathData, const TOutlineDrawOptions& aOutlineDrawOptions,
                           const TCM& aMatrix) const = 0;
    virtual bool ElementInContour(const TContour& aContour) const = 0;
    // The contour hit at aPoint, nullptr when none.
    virtual TContour* PointInElement(const TCoordinatePoint& aPoint, double aMargin) const = 0;
    virtual bool IntersectsWithContour(const TContour& aContour, TCoordinateList* aIntersectingPoints) const = 0;
    virtual bool IntersectsWithElement(const TOutlineElement& aElement, TCoordinateList* aPoints) const = 0;
    // The two elements can correspond in two masters.
    virtual bool CompatibleBasic(const TOutlineElement& aElement) const = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool IsInvalid() const = 0;
    virtual TDoubleRect VisualBoundingBox() const = 0;
    virtual bool IsEqual(const TOutlineElement& aElement) const = 0;
    // Something a glyf record cannot hold.
    virtual bool OutOfBounds() const = 0;

    // TransMatrix with a pure translation.
    void MoveElement(double aX, double aY);
    void MarkForDeletion() { Flags.Include(efMarkedForDeletion); }
    void MarkSelected() { Flags.Include(efSelected); }
    TOutlinePath* AsPath();
    const TOutlinePath* AsPath() const;
    TOutlineComponent* AsComponent();
    const TOutlineComponent* AsComponent() const;
    // Tells the owning list that the element changed.
    void NotifyChange();
    // The design-space location of the outline that owns the list.
    TBaseLayer* GetLayer() const;
};

// Paths and components come from a pool per class (platform/pooled_object.h): a font
// document holds one or more per glyph, made by the thousand when a font is read or
// copied for export and freed together.
class TOutlinePath final : public TOutlineElement, public TPooledObject<TOutlinePath> {
public:
    // A path with an empty, closed contour of aBezierCurve that owns its points.
    TOutlinePath(TOutlineElements* aParent, TBezierCurve aBezierCurve);

    TContour& Contour() const { return fContour; }

    TElementType GetElementType() const override { return etPath; }
    void LoadFromStream(TStream& aStream) override;
    void SaveToStream(TStream& aStream) const override;
    void SaveToStreamUniversal(TStream& aStream) const override;
    void ExportToUFO(QStringList& aOutput) const override;
    void CopyDecomposed(TOutlineElements& aDest) const override;
    void CopyDecomposed(TOutlineContours& aDest) const override;
    void AddFlattened(TOutlineElements& aDest, const TCM& aMatrix) const override;
    void TransMatrix(const TCM& aMatrix) override;
    void SetBezierCurve(TBezierCurve aBezierCurve, double aTolerance) override;
    void OptimizeContour(double aTolerance) override;
    void ChangeContourDirection() override;
    void RoundCoordinates() override;
    void ToggleOpenContour() override;
    void AddToPath(TPathData& aPathData, const TOutlineDrawOptions& aOutlineDrawOptions,
                   const TCM& aMatrix) const override;
    bool ElementInContour(const TContour& aContour) const override;
    TContour* PointInElement(const TCoordinatePoint& aPoint, double aMargin) const override;
    bool IntersectsWithContour(const TContour& aContour, TCoordinateList* aIntersectingPoints) const override;
    bool IntersectsWithElement(const TOutlineElement& aElement, TCoordinateList* aPoints) const override;
    bool CompatibleBasic(const TOutlineElement& aElement) const override;
    bool IsEmpty() const override;
    bool IsInvalid() const override;
    TDoubleRect VisualBoundingBox() const override;
    bool IsEqual(const TOutlineElement& aElement) const override;
    bool OutOfBounds() const override;

private:
    mutable TContour fContour;
};

class TOutlineComponent final : public TOutlineElement, public TPooledObject<TOutlineComponent> {
public:
    // A component with a default member.
    explicit TOutlineComponent(TOutlineElements* aParent);
    ~TOutlineComponent() override;

    TCompositeMember& Component() const { return fCompositeMember; }

    TElementType GetElementType() const override { return etComponent; }
    void CreateDecomposed() override;
    void FreeDecomposed() override;
    // Reads the member record and resolves the glyph in the owning font.
    void LoadFromStream(TStream& aStream) override;
    void SaveToStream(TStream& aStream) const override;
    void SaveToStreamUniversal(TStream& aStream) const override;
    void ExportToUFO(QStringList& aOutput) const override;
    void CopyDecomposed(TOutlineElements& aDest) const override;
    void CopyDecomposed(TOutlineContours& aDest) const override;
    void AddFlattened(TOutlineElements& aDest, const TCM& aMatrix) const override;
    void TransMatrix(const TCM& aMatrix) override;
    void SetBezierCurve(TBezierCurve, double) override {}
    void OptimizeContour(double) override {}
    void ChangeContourDirection() override;
    void RoundCoordinates() override;
    void ToggleOpenContour() override {}
    void AddToPath(TPathData& aPathData, const TOutlineDrawOptions& aOutlineDrawOptions,
                   const TCM& aMatrix) const override;
    bool ElementInContour(const TContour& aContour) const override;
    TContour* PointInElement(const TCoordinatePoint& aPoint, double aMargin) const override;
    bool IntersectsWithContour(const TContour& aContour, TCoordinateList* aIntersectingPoints) const override;
    bool IntersectsWithElement(const TOutlineElement& aElement, TCoordinateList* aPoints) const override;
    bool CompatibleBasic(const TOutlineElement& aElement) const override;
    bool IsEmpty() const override;
    bool IsInvalid() const override;
    TDoubleRect VisualBoundingBox() const override;
    bool IsEqual(const TOutlineElement& aElement) const override;
    bool OutOfBounds() const override;

private:
    // The placed contours of the referenced glyph at this element's layer.
    void DecomposeToContours(TOutlineContours& aDest) const;

    mutable TCompositeMember fCompositeMember;
    std::unique_ptr<TOutlineElements> fDecomposed;  // cache between Create- and FreeDecomposed
};

// Counts of a selection by element kind.
struct TElementSelectionInfo {
    int32_t SelectedComponents = 0;
    int32_t SelectedContours = 0;
    void Init() { SelectedComponents = 0; SelectedContours = 0; }
};

// The ordered, owning element list of one outline.
class TOutlineElements : public TObjectEx {
public:
    explicit TOutlineElements(TCustomOutline* aParent);
    ~TOutlineElements() override;
    TOutlineElements(const TOutlineElements&) = delete;
    TOutlineElements& operator=(const TOutlineElements&) = delete;

    // The outline told of every change (its ElementsChanged); nullptr: none is. One
    // pointer, not a function object: every outline of a document holds a list.
    TCustomOutline* Listener() const { return fListener; }
    void SetListener(TCustomOutline* aListener) { fListener = aListener; }

    TCustomOutline* Parent() const { return fParent; }
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    // Raises EArgumentOutOfRangeException for a bad position.
    TOutlineElement* Items(int32_t aIndex) const;
    TOutlineElement* operator[](int32_t aIndex) const { return Items(aIndex); }
    int32_t IndexOf(const TOutlineElement* aElement) const;
    // The contours of all paths and the members of all components, in element order;
    // rebuilt on first read after a change.
    TOutlineContours& OutlineContours();
    TOutlineComponents& OutlineComponents();
    // Empty, simple, composite or hybrid by the kinds of elements held.
    TGlyphType GlyphType();

    // --- owner resolution ---
    TBaseLayer* GetLayer() const;
    TCustomGlyphContainer* OwningGlyph() const;
    TCustomFontContainer* OwningFont() const;

    // --- change notification ---
    void NotifyChange();

    // --- adding and copying ---
    TOutlinePath* AddPath(TBezierCurve aBezierCurve);
    TOutlinePath* InsertPath(int32_t aIndex, TBezierCurve aBezierCurve);
    TOutlineComponent* AddComponent();
    TOutlineComponent* InsertComponent(int32_t aIndex);
    // One path per contour, each keeping the source's curve kind.
    void AddContours(const TOutlineContours& aOutlineContours);
    // A copy of an element of any list, its glyph looked up by name in this font;
    // nullptr (nothing added) for a glyph that is missing, is this glyph or uses it.
    TOutlineElement* AddElement(const TOutlineElement& aElement);
    void AddElements(const TOutlineElements& aElements);
    void AddComponents(const TOutlineElements& aSrc);
    // Copies within one font; flags are not copied.
    void Assign(const TOutlineElements& aSource);
    void AssignUniversal(const TOutlineElements& aSource);

    // --- deleting and marking ---
    void Delete(int32_t aIndex);
    // Takes the element out without freeing it.
    std::unique_ptr<TOutlineElement> Extract(int32_t aIndex);
    // Moves every element of aSource behind this list's own, leaving aSource empty;
    // neither list hears of it.
    void TakeItemsFrom(TOutlineElements& aSource);
    void Clear();
    void DeleteElementsOfType(TElementType aElementType);
    void ClearPaths() { DeleteElementsOfType(etPath); }
    void ClearComponents() { DeleteElementsOfType(etComponent); }
    void ClearMarks();
    void MarkAllSelected();
    void DeleteMarkedElements();
    void DeleteElements(const TElementSelection& aSelection);
    void DeleteInvalidElements();

    // --- order ---
    void MoveEx(int32_t CurIndex, int32_t NewIndex);
    void ForceValidIndexes();
    void SortByRevertIndex();

    // --- finding and access ---
    bool ValidIndex(int32_t aIndex) const { return aIndex >= 0 && aIndex < Count(); }
    bool ElementAsPath(int32_t aElementIndex, TOutlinePath*& aElement) const;
    bool ElementAsComponent(int32_t aElementIndex, TOutlineComponent*& aElement) const;
    bool FindFirstPath(TOutlinePath*& aElement);
    bool FindFirstComponent(TOutlineComponent*& aElement);
    int32_t FindFirst(const QString& aGlyphName) const;
    int32_t FindLast(const QString& aGlyphName) const;
    // The point with that running number over all path contours (components skipped).
    bool GetNode(int32_t aPointIndex, TTrueTypePoint*& aNode) const;
    bool GetNode(int32_t aElementIndex, int32_t aPointIndex, TTrueTypePoint*& aNode) const;
    bool GetNode(const TPointSelectionItem& aItem, TTrueTypePoint*& aNode) const;

    // --- streams ---
    void SaveToStreamEx(TStream& aStream) const;
    void LoadFromStreamEx(TStream& aStream);
    // What LoadFromStreamEx makes of aSource's SaveToStreamEx record, without the bytes:
    // points keep position and role only, components their glyph (by index in this
    // list's font), matrix and direction.
    void CopyRecordsFrom(const TOutlineElements& aSource);
    void SaveToStreamUniversal(TStream& aStream) const;
    void LoadFromStreamUniversal(TStream& aStream);
    // The undo index record: every element's fElementIndex, no count.
    void SaveIndexesToStream(TStream& aStream) const;
    void RestoreIndexesFromStream(TStream& aStream);

    // --- helpers of the decomposition caches ---
    void CreateDecomposedElements();
    void FreeDecomposedElements();

    // --- checks and repairs ---
    bool CheckContourDirection(TElementSelection& aContoursWrongDirection, TElementSelection* aContoursOverlapping);
    bool CheckDuplicateElements(TElementSelection& aSelection, TElementTypes aElementTypes) const;
    bool CheckDuplicateContours(TElementSelection& aSelection) const;
    bool CheckDuplicateComponents(TElementSelection& aSelection) const;
    bool CheckDuplicateKnots(TPointSelection& aDuplicateKnots) const;
    bool CheckEmptyComposites(TElementSelection& aSelection) const;
    bool CheckScaledComponents(TElementSelection* aSelection) const;
    bool ContainsScaledComponent() const { return CheckScaledComponents(nullptr); }
    bool CheckIntersectingElements(TElementSelection& aIntersectingElements,
                                   TElementSelection& aIntersectingComponents, TCoordinateList* aContoursPoints,
                                   TCoordinateList* aComponentsPoints);
    bool CheckRedundantPoints(TPointSelection& aRedundantPoints, TPointSelection& aSuspiciousPoints,
                              bool AllowOnCurveDiagonals, bool AllowOffCurveDiagonals,
                              double TheMaximumRedundantOnCurvePointDistance,
                              double TheMaximumRedundantOffCurvePointDistance) const;
    bool NeedsRemoveContoursWithOneAndTwoPoints(TElementSelection& aSelection) const;
    bool SelectSmallPaths(TElementSelection& aSelection, int32_t aLimit) const;
    bool DeleteSmallPaths(int32_t aLimit);
    bool CorrectContourDirections(int32_t aStartIndex);
    bool RemoveDuplicateContours();
    bool RemoveDuplicateComponents();
    bool RemoveEmptyComponents();
    bool FixDuplicateKnots();
    bool RemoveRedundantPoints(bool AllowOnCurveDiagonals, bool AllowOffCurveDiagonals,
                               double TheMaximumRedundantOnCurvePointDistance,
                               double TheMaximumRedundantOffCurvePointDistance);
    bool RemoveContoursWithOneAndTwoPoints() { return DeleteSmallPaths(3); }
    bool DeleteSinglePointContours() { return DeleteSmallPaths(2); }
    bool DeleteOpenContours();
    void ProcessElementsOutOfBounds();
    // Dry run (aPerform false) counts the missing extremes; otherwise inserts them.
    bool InsertOnCurveExtremePoints(bool aPerform, TCoordinateList* aIntersectingPoints, bool aLocal, bool aRound,
                                    const TDoubleRect& aBoundingBox);
    bool ForceSupportedComponents();
    void FixAllNotAreXYValues();

    // --- editing ---
    void Decompose(TOutlineElements& aDest) const;
    // Copies of the decomposed contours, reversed when aOppositeDirection, transformed.
    void ConvertToSimple(TOutlineContours& aOutlineContours, const TCM& aMatrix, bool aOppositeDirection) const;
    void DecomposeElement(int32_t aIndex);
    void DecomposeSelectedComponents(const TElementSelection& aSelection);
    void AddFlattened(TOutlineElements& aDest, const TCM& aMatrix) const;
    TBoundingRects CalcBoundings(double aAngle);
    // The point box of CalcBoundings alone, and the other three alone.
    TDoubleRect CalcPointBounding();
    TBoundingRects CalcShapeBoundings(double aAngle);
    void TransMatrix(const TCM& aMatrix);
    void TransMatrixSolo(const TCM& aMatrix, TCornerKind aCornerKind);
    void MoveGlyph(const TCustomGlyphContainer* aGlyph, double aDiffX, double aDiffY);
    void RoundCoordinates();
    void ChangeContourDirections();
    void SetAllBezierCurves(TBezierCurve aBezierCurve, double aTolerance);
    void OptimizeContours(double aTolerance);
    void OptimizeSelectedContours(const TElementSelection& aSelection);
    void ChangeThickness(int32_t SizeX, int32_t SizeY);
    void MakeHollow(int32_t SizeX, int32_t SizeY);
    void ExtendCorners() { PerformContourAction(0); }
    void PerformSingleStroke() { PerformContourAction(1); }
    void PerformDoubleStroke() { PerformContourAction(2); }
    void InitContourFlags() { PerformContourAction(3); }
    void DoMovePoints(const TPointSelection& aPointSelection, double aOffsetX, double aOffsetY,
                      TPointActions aActions, TStream* aUndoStream);
    void DoDeletePoints(const TPointSelection& aPointSelection, bool aSmart, double aMargin, TStream* aUndoStream);
    void SplitContourSegmentAtPos(const TCoordinatePoint& aPos, double aMargin, TPointSelection& aPointSelection);
    void PerformSegmentMove(const TCoordinatePoint& aPosStart, const TCoordinatePoint& aPosEnd, double aMargin);

    // --- hit tests and selection ---
    bool ElementsAtPos(const TCoordinatePoint& aPos, double aMargin, TElementSelection& aSelection,
                       TElementTypes aElementTypes);
    bool ElementsInContour(const TContour& aContour, TElementSelection* aSelection, bool aAll);
    bool PointsInRectangle(const TDoubleRect& aRect, TPointSelection& aSelection);
    bool PointsInContour(const TContour& aContour, TPointSelection& aSelection);
    bool PointOnOutline(const TCoordinatePoint& aPos, double aMargin) const;
    bool IntersectsWithContour(const TContour& aContour, TCoordinateList* aPoints);
    bool IntersectsWithElement(const TOutlineElement& aElement, TCoordinateList* aPoints);
    TElementSelectionInfo SelectionInfo(const TElementSelection& aSelection) const;
    void UpdateSelection(TElementSelection& aSelection);
    void AddToPath(TPathData& aPathData, const TOutlineDrawOptions& aOutlineDrawOptions, const TCM& aMatrix) const;

    // --- composite connections ---
    void InitCompositeConnections();
    bool UsesGlyph(int32_t aGlyphIndex) const;
    bool HasChangedDependancy() const;
    TGlyphContainerStates HasChangingDependancy() const;
    // Whether HasChangingDependancy would hold gsChanging: the same walk, ended at the first such glyph.
    bool UsesChangingGlyph() const;
    bool HasMemberChanges();
    bool ContainsMarkedComponent() const;
    void ComponentsAutoAttach();
    void ResetComposites();
    void ProcessMemberHorDiff();
    QString GenerateGlyphName() const;

    // --- compatibility ---
    TInterpolationIssues Compatible(TOutlineElements& aElements);
    TInterpolationIssuesExtended CompatibleEx(TOutlineElements& aElements);
    void PerformMakeCompatible(TOutlineElements& aMainElements);
    void MatchComponents(const TOutlineElements& aMainElements);
    void MatchPaths(const TOutlineElements& aMainElements);

private:
    template <typename T>
    T* InsertNew(int32_t aIndex, std::unique_ptr<T> aElement);
    void UpdateLists();
    void SaveElementToStream(TStream& aStream, int32_t aIndex) const;
    void LoadElementFromStream(TStream& aStream, int32_t aIndex);
    void LoadElementFromStreamUniversal(TStream& aStream);
    // CopyRecordsFrom's elements, appended without change notices.
    void CopyElementsFrom(const TOutlineElements& aSource);
    void PerformContourAction(int32_t aAction);
    void BuildContourPairs(TContourPairs& aPairs, TElementSelection* aOverlapping);
    void SaveMovedPointsUndo(TStream& aStream) const;
    void SaveDeletedPointsUndo(TStream& aStream);
    // Whether aGlyph may become a component of this list's glyph.
    bool AcceptsComponentGlyph(TCustomGlyphContainer* aGlyph) const;

    // The flag lies in the tail of the contour list (there is one list an outline).
    [[no_unique_address]] TOutlineContours fOutlineContours{false};
    bool fListsValid = false;
    TOutlineComponents fOutlineComponents;
    TCustomOutline* fParent;  // the owner, not owned; may be nullptr for a free list
    TCustomOutline* fListener = nullptr;  // not owned
    TSmallOwnerList<TOutlineElement> fItems;
};

// Builds the decomposition caches of a list's components for one hit or crossing
// test and frees them when it goes, also when the test fails.
class TDecomposedCaches {
public:
    explicit TDecomposedCaches(TOutlineElements& aElements) : fElements(aElements) {
        fElements.CreateDecomposedElements();
    }
    ~TDecomposedCaches() { fElements.FreeDecomposedElements(); }
    TDecomposedCaches(const TDecomposedCaches&) = delete;
    TDecomposedCaches& operator=(const TDecomposedCaches&) = delete;

private:
    TOutlineElements& fElements;
};

// Whether aGlyph's outline refers to the glyph at aGlyphIndex, directly or through
// nested components. Each glyph is looked into once, so a cycle of references in a
// damaged font ends the walk rather than counting as use.
bool GlyphUsesGlyph(TCustomGlyphContainer* aGlyph, int32_t aGlyphIndex);

} // namespace vellumite
