#pragma once
// One glyph of a font document. The font owns its glyphs in a list (a glyph's index
// is its position there); a glyph knows its font and owns its layer stack, its
// anchor selection, the list of code points the font maps to it, its colour layers
// and SVG colour document, its tag, and its own properties: name, note, glyph class,
// ligature component count, export options, automatic attachment, linked-metric
// expressions, usage flags, change states and a reference counter.
//
// The font keeps the code point map and the glyph's code point list in step; the
// glyph maps and unmaps code points only through the font. The glyph reaches its font
// through TCustomMetricsFont (glyph/metrics_owners.h), which the font document
// implements.

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/character_selection.h"
#include "fontdata/font_data_types.h"
#include "fontdata/opentype_tag.h"
#include "fontdata/tag_settings.h"
#include "geometry/selection_lists.h"
#include "glyph/layer_stack.h"
#include "glyph/metrics_owners.h"
#include "platform/enumset.h"
#include "platform/pooled_object.h"
#include "platform/streams.h"

namespace vellumite {

class TCharacterContainer;
class TColorGlyphs;
class TFontMaster;

using TGlyphExportOptions = TEnumSet<TGlyphExportOption, uint16_t>;

class TGlyphContainer : public TCustomMetricsGlyph, public TPooledObject<TGlyphContainer> {
public:
    // aFontContainerList: the font (not owned; nullptr for a glyph outside any font).
    // Unless aTemp the glyph starts in gsNew.
    TGlyphContainer(TCustomMetricsFont* aFontContainerList, bool aTemp);
    ~TGlyphContainer() override;
    TGlyphContainer(const TGlyphContainer&) = delete;
    TGlyphContainer& operator=(const TGlyphContainer&) = delete;

    // Deep copy of aSource's properties, layers, colour layers (resolved by glyph index
    // in this glyph's font) and SVG document; code points, flags, states and computed
    // values are not copied.
    void AssignZX14(const TGlyphContainer& aSource);

    // --- states and flags ---
    void DoStateChange(TGlyphContainerStates aEnter, TGlyphContainerStates aLeave) override;
    void MarkForDeletion();
    void MarkChanging();
    void MarkChanged();
    void MarkAnchors();
    void AnchorsChanged();
    void AnchorSelectionChanged(TObjectEx* Sender);
    void SelectionChanged(TObjectEx* Sender);
    void TagPropertyChanged();
    void TypePropertyChanged();
    void ColorChanged();
    void InternalPropertyChangedAnchors() {}
    // Enters gsGeneric here and in every glyph the layer at aLayer uses as a component.
    void MarkGeneric(TBaseLayer* aLayer);
    // Clears the glyph's, its colour layers' and its layer stack's states.
    void ResetStates();
    void DoFlagChange(TGlyphContainerFlags aEnter, TGlyphContainerFlags aLeave);
    void ClearFlags() { fFlags.Clear(); }
    // Flags the glyphs of the main outline's components and of the colour layers.
    void UpdateGlyphMemberFlags();
    void Reference() { ++fReferenceCounter; }
    void Dereference() { --fReferenceCounter; }
    void ClearReferences() { fReferenceCounter = 0; }

    // --- properties ---
    const QString& Name() const { return fName; }
    // Cut at the first NUL, line feed or carriage return; marks the name assigned.
    void SetName(const QString& Value);
    // The same without marking the glyph's properties changed: for the whole-font
    // renames that make names valid, which the views need not hear of one by one.
    void SetNameSilently(const QString& Value);
    TGlyphOpenTypeType OTType() const { return fOTType; }
    void SetOTType(TGlyphOpenTypeType Value);
    int32_t LigaCompCount() const { return fLigaCompCount; }
    void SetLigaCompCount(int32_t Value);
    TGlyphExportOptions ExportOptions() const { return fExportOptions; }
    void SetExportOptions(TGlyphExportOptions Value);
    bool AutoAttach() const { return fAutoAttach; }
    void SetAutoAttach(bool Value);
    const QString& ExpressionLSB() const { return Expression(edLSB); }
    const QString& ExpressionRSB() const { return Expression(edRSB); }
    const QString& ExpressionAW() const { return Expression(edAW); }
    const QString& ExpressionTSB() const { return Expression(edTSB); }
    const QString& ExpressionBSB() const { return Expression(edBSB); }
    const QString& ExpressionAH() const { return Expression(edAH); }
    // Store the trimmed text and mark the glyph changed, changed or not.
    void SetExpressionLSB(const QString& Value);
    void SetExpressionRSB(const QString& Value);
    void SetExpressionAW(const QString& Value);
    void SetExpressionTSB(const QString& Value);
    void SetExpressionBSB(const QString& Value);
    void SetExpressionAH(const QString& Value);
    void ClearExpressions();

    TDateTime LastChange() const { return fLastChange; }
    void SetLastChange(TDateTime Value) { fLastChange = Value; }
    const QString& GlyphNote() const { return fRare ? fRare->GlyphNote : NoText(); }
    void SetGlyphNote(const QString& Value);
    int32_t GlyphReorderIndex() const { return fGlyphReorderIndex; }
    void SetGlyphReorderIndex(int32_t Value) { fGlyphReorderIndex = Value; }
    TGlyphOpenTypeType OTTypeCalc() const { return fOTTypeCalc; }
    void SetOTTypeCalc(TGlyphOpenTypeType Value) { fOTTypeCalc = Value; }
    int32_t LigaCompCountCalc() const { return fLigaCompCountCalc; }
    void SetLigaCompCountCalc(int32_t Value) { fLigaCompCountCalc = Value; }
    bool HasValidationIssues() const { return fHasValidationIssues; }
    void SetHasValidationIssues(bool Value) { fHasValidationIssues = Value; }

    // --- read-only properties ---
    TCustomMetricsFont* FontContainer() const { return fFontContainer; }
    TGlyphLayers& Layers() const { return fLayers; }
    // nullptr until something was selected (ForceAnchorSelection makes it).
    TAnchorSelection* AnchorSelection() const override { return fRare ? fRare->AnchorSelection.get() : nullptr; }
    TAnchorSelection& ForceAnchorSelection();
    // The colour layers, made when first asked for (most glyphs have none).
    TColorGlyphs& ColorGlyphs() const;
    TGlyphContainerStates States() const { return fStates; }
    TGlyphContainerFlags Flags() const { return fFlags; }
    // Made when first asked for; Tag() reads without making it.
    TTagObject& TagObject() const;
    const TTagObject& Tag() const { return TagIfMade() ? *TagIfMade() : TTagObject::Untagged(); }
    // The code points the font maps to the glyph, as the font keeps them.
    TCodePointList& CodePointList() const { return fCodepoints; }
    std::vector<int32_t> CodePoints() const override;
    const QString& SortName() const { return fRare ? fRare->SortName : NoText(); }
    void SetSortName(const QString& Value);
    int32_t FallbackCodePoint() const { return fFallbackCodePoint; }
    int32_t ReferenceCount() const { return fReferenceCounter; }
    bool NameChanged() const { return fNameChanged; }
    int32_t GlyphIndex() const { return fGlyphIndex; }
    // Kept by the font document, which owns the list.
    void SetGlyphIndex(int32_t aIndex) { fGlyphIndex = aIndex; }
    // The metrics of the default master's layer; nullptr when the stack has none.
    TOutlineMetrics* DefaultMetrics() const;
    // "#12 A", or "#12" for a glyph without a name.
    QString DisplayName() const;
    int32_t MapCount() const { return fCodepoints.Count(); }
    bool IsMapped() const { return MapCount() > 0; }
    int32_t FirstCodePoint() const;
    int32_t PreferredCodePoint() const;
    bool MappedToUnicodeCodepoint() const;
    bool IsIncomplete() const;
    bool MissingOutlines();
    bool IsUsed() const;
    bool IsAccessible() const;
    bool CanAutoAttach() const;
    bool HasColorMetricsIssues() const;
    bool HasOutlineMetricsIssues() const;

    // --- classification and names (glyph_classification.cpp) ---
    TGlyphOpenTypeType OTTypeUsed() const override;
    int32_t LigaCompCountUsed() const;
    void InitOTTypeCalc(bool aRecalcOTType);
    TGlyphOpenTypeType OTTypeComplex() const;
    void SetOTType2BasedOnCompositeMembers();
    bool IsMark() const;
    bool IsMarkEx() const;
    bool IsMarkOrModifer() const;
    // Whether aGlyph is a mark: by its glyph class in use, by mark anchors the layout
    // model holds for it, or by its preferred character (a non-spacing mark or a
    // modifier symbol). Every test asks about aGlyph.
    static bool GlyphIsMark(const TGlyphContainer& aGlyph);
    // The script of the glyph, cached until its code points or its name change.
    TTag GetScriptEnum();
    bool UsedWithScript(const TTag& aScript) const;
    QString ReleaseName() const;
    QString ToFormula() const;
    // Rebuilds the SVG colour document from the colour layers.
    void ConvertCOLRtoSVG(bool aIncludeCPAL, bool aSingleLine, int32_t aStrokeWidth, int32_t aColorPaletteIndex);

    // --- layer stack conveniences ---
    TOutlineBase* MainOutline() const { return fLayers.MainOutline(); }
    TCustomLayerSelection* MainSelection() const;
    TDoubleRect BoundingBoxInk(TBaseLayer* aLayer);
    void ClearMask();
    void CopyToMask();
    void SwapWithMask();
    void RemoveAllOutlines();
    void DecomposeHybrids() { fLayers.DecomposeHybrids(); }
    void DeleteOpenContours() { fLayers.DeleteOpenContours(); }
    void ProcessElementsOutOfBounds() { fLayers.ProcessElementsOutOfBounds(); }
    void FixCompositeRecursion();
    void InitCompositeConnections();
    void PerformSingleStroke();
    void PerformDoubleStroke();
    void SetAllBezierCurves(TBezierCurve aBezierCurve, double aTolerance, bool aKeepCompatible);
    void SetAllBezierCurvesSel(const TElementSelection& aElementSelection, TBezierCurve aBezierCurve);
    void ForceQuadraticBezierCurves();
    void ForceCubicBezierCurves();
    void ConvertVariableComposites();

    // --- dependencies and automatic attachment ---
    bool UsesGlyph(int32_t aGlyphIndex);
    bool HasMemberChanges() override;
    bool HasChangedDependancy() override;
    void DoPositionGlyphMembers() override;

    // --- code points and colour ---
    // Appends the font's mapping of each of the glyph's code points that the code
    // point map holds (a TCharacterRange; character_ranges.cpp).
    void AddCharactersToRange(std::vector<TCharacterContainer*>& aList) const;
    // Asks the font to unmap every code point of the glyph.
    void ClearCodePoints();
    bool HasColor() const;
    bool UsesColor(int32_t aIndex) const;
    void ClearColor();
    void ClearColorGlyphs();
    void RemoveDeletedGlyphsFromColor();
    bool HasTag(int32_t aTagIndex) const;

    // --- records (glyph_records.cpp) ---
    void SaveGlyphToStreamZX14(TStream& aStream) const;
    void LoadGlyphFromStreamZX14(TStream& aStream, int32_t aVersion);
    void SaveGlyphDataToStream(TStream& aStream) const;
    void LoadGlyphDataFromStream(TStream& aStream, TGlyphPropertyFlags aGlyphPropertyFlags,
                                 TMetricsPropertyFlags aMetricsPropertyFlags,
                                 TCharacterPropertyFlag aCharacterPropertyFlag);
    void SaveInstanceToUniversalStream(TStream& aStream, TBaseLayer* aBaseLayer);
    void LoadInstanceFromUniversalStream(TStream& aStream, TFontMaster* aBaseLayer, bool aSameFont, double aScale,
                                         TGlyphPropertyFlags aGlyphPropertyFlags,
                                         TMetricsPropertyFlags aMetricsPropertyFlags);
    void LoadPropertiesFromStreamZX13(TStream& aStream, uint32_t aVersion);
    void LoadGlyphOutlineFromProjectStreamZX13(TStream& aStream, uint32_t aVersion);
    void SaveExpressionsToStream(TStream& aStream) const;
    void LoadExpressionsFromStream(TStream& aStream);
    void SaveColorDataToStream(TStream& aStream) const;
    void LoadColorDataFromStream(TStream& aStream);
    void SaveColorDataToStreamCB(TStream& aStream) const;
    void LoadColorDataFromStreamCB(TStream& aStream);
    void ColorSVGDocumentToStreamEx(TStream& aStream) const;
    void ColorSVGDocumentFromStreamEx(TStream& aStream);
    void ColorSVGDocumentFromStream(TStream& aStream, int64_t aSize);

    // --- the outline model's and the metrics' view ---
    QString GetName() const override { return fName; }
    int32_t GetGlyphIndex() const override { return fGlyphIndex; }
    std::unique_ptr<TCustomLayerInstance> InstanceNeededEx(TBaseLayer* aLayer) override;
    TOutlineElements* MainOutlineElements() override;
    int32_t GetPreferredCodePoint() const override { return PreferredCodePoint(); }
    TGlyphContainerStates GetStates() const override { return fStates; }
    TGlyphContainerFlags GetFlags() const override { return fFlags; }
    bool GetAutoAttach() const override { return fAutoAttach; }
    TGlyphContainerStates LayersHasChangingDependancy() override { return fLayers.HasChangingDependancy(); }
    bool LayersUseChangingGlyph() override { return fLayers.UsesChangingGlyph(); }
    double DefaultMasterHorDiff() const override;
    QString GlyphExpression(TExpressionDestination aDestination) const override;
    void SetGlyphExpression(TExpressionDestination aDestination, const QString& aExpression) override;
    int32_t MetricsLayerCount() const override { return fLayers.Count(); }
    TCustomMetricsLayer* MetricsLayers(int32_t aIndex) const override { return fLayers.Items(aIndex); }
    TCustomMetricsLayer* DefaultMasterLayer() const override { return fLayers.DefaultMaster(); }
    std::unique_ptr<TCustomMetricsLayerInstance> MetricsInstanceNeeded(TBaseLayer* aLayer) override {
        return fLayers.MetricsInstanceNeeded(aLayer);
    }
    TCustomMetricsFont* MetricsFont() const override { return fFontContainer; }
    TGlyphLayers* GlyphLayers() const override { return &fLayers; }
    int32_t ColorGlyphCount() const override;
    TCustomGlyphContainer* ColorGlyph(int32_t aIndex) const override;
    int32_t ColorGlyphPaletteEntry(int32_t aIndex) const override;
    TElementSelection* ColorGlyphSelection() const override;

    // The owned SVG colour document: its bytes, and the stream that holds them.
    QByteArray ColorSVGDocument() const override;
    // Made when first asked for.
    TMemoryStream& ColorSVGDocumentStream() const;
    int64_t ColorSVGDocumentSize() const { return SVGIfMade() ? SVGIfMade()->Size() : 0; }

private:
    // The glyph's own expression for aDestination (empty when none).
    const QString& Expression(TExpressionDestination aDestination) const;
    // Stores aValue as it is; an empty one makes nothing.
    void StoreExpression(TExpressionDestination aDestination, const QString& aValue);
    void SetExpression(TExpressionDestination aDestination, const QString& aValue);
    // The glyph's own code point of the map entry, or the font's answer.
    TGlyphContainer* FontGlyph(int32_t aIndex) const;
    TGlyphContainer* GlyphNamed(const QString& aName) const;
    // Empties the colour layers; a glyph without them reports the change all the same.
    void ClearColorLayers();
    // What the note and the sort name answer while the glyph holds neither.
    static const QString& NoText();
    // What few glyphs have (an imported font gives none of it but the expressions of some
    // glyphs' linked metrics), held apart in one block made when the first of it is made.
    struct TRare {
        std::unique_ptr<TAnchorSelection> AnchorSelection;
        std::unique_ptr<TColorGlyphs> ColorGlyphs;
        QString SortName;
        QString GlyphNote;
        std::unique_ptr<TTagObject> TagObject;
        // The six linked-metric expressions, by TExpressionDestination.
        std::unique_ptr<std::array<QString, 6>> Expressions;
        std::unique_ptr<TMemoryStream> ColorSVGDocument;
    };
    TRare& Rare() const;
    // The block's parts without making the block.
    TColorGlyphs* ColorLayers() const { return fRare ? fRare->ColorGlyphs.get() : nullptr; }
    TTagObject* TagIfMade() const { return fRare ? fRare->TagObject.get() : nullptr; }
    const std::array<QString, 6>* Expressions() const { return fRare ? fRare->Expressions.get() : nullptr; }
    TMemoryStream* SVGIfMade() const { return fRare ? fRare->ColorSVGDocument.get() : nullptr; }

    // The members are in an order that leaves no padding between them: the bytes go into
    // the tail of the base (after its one flag) and of the code point list, the ints
    // together. A glyph is made twice over for every glyph of a font that is exported.
    TTag fScriptEnum;
    TGlyphContainerFlags fFlags;
    TGlyphOpenTypeType fOTType = gotAuto;
    TCustomMetricsFont* fFontContainer;  // not owned
    mutable std::unique_ptr<TRare> fRare;
    // Changed only through the font, which keeps it in step with its code point map.
    [[no_unique_address]] mutable TCodePointList fCodepoints;
    bool fHasValidationIssues = false;
    TGlyphExportOptions fExportOptions;
    bool fAutoAttach = false;
    bool fNameChanged = false;
    TGlyphOpenTypeType fOTTypeCalc = gotUnassigned;
    QString fName;
    TDateTime fLastChange = 0;
    TGlyphContainerStates fStates;
    int32_t fGlyphIndex = -1;
    int32_t fGlyphReorderIndex = 0;
    int32_t fReferenceCounter = 0;
    int32_t fLigaCompCount = 2;
    int32_t fLigaCompCountCalc = 0;
    int32_t fFallbackCodePoint = -1;
    // Last: made after every other member and gone before them.
    mutable TGlyphLayers fLayers;
};

} // namespace vellumite
