/*
 * Runs the real outline and metrics code against a font, glyphs and layers whose answers come from
 * plain public fields that a test can set and read. The font owns its glyphs and each glyph owns
 * its layers, while the links back up are raw pointers. A layer goes up through its glyph to the
 * font for the italic angle whenever its boxes are computed. Glyph states carry the progress of an
 * update: MarkAllChanging prepares every glyph, and DoStateChange logs a glyph's name when it
 * becomes processed.
 */
#pragma once
// A small font standing in for the font document in the tests of glyph metrics and
// linked metrics: masters of a real master list, glyphs with one layer per master,
// each layer a real element list whose boxes are measured afresh on every read.
// Logs record what the metrics asked of it.

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <set>
#include <vector>

#include "designspace/font_masters.h"
#include "glyph/glyph_metrics.h"
#include "glyph/glyph_test_font.h"
#include "glyph/outline_elements.h"

namespace vellumite::testing {

// Layer, glyph and font refer to one another, so members that reach into a class defined further
// down have their bodies at the end of the header, where all three are complete.
class TMetricsTestFont;
class TMetricsTestGlyph;

// Plays two roles at once: the layer that the metrics read boxes from and move, and the outline
// that owns the element list. Both fElements and fMetrics are constructed with a pointer to this
// object, so a layer has to stay at one address; the glyph holds it by unique_ptr for that.
class TMetricsTestLayer : public TCustomMetricsLayer, public TCustomOutline {
public:
    TMetricsTestLayer(TMetricsTestGlyph* aGlyph, TBaseLayer* aLocation)
        : fGlyph(aGlyph), fLocation(aLocation), fElements(this), fMetrics(this) {}

    TOutlineMetrics& Metrics() override { return fMetrics; }
    TDoubleRect BoundingBox() override { return Boxes().BoundingBoxPoint; }
    TDoubleRect BoundingBoxInk() override { return Boxes().BoundingBoxInk; }
    TDoubleRect BoundingBoxRevSlanted() override { return Boxes().BoundingBoxRevSlanted; }
    // Translates the elements themselves, so the next box read already shows the move. fMovedX and
    // fMovedY add up over calls, and fMoves counts a call even when both distances are zero.
    void MoveOutline(double aDiffX, double aDiffY) override {
        TCM m;
        SetTranslationMatrix(m, aDiffX, aDiffY);
        fElements.TransMatrix(m);
        fMovedX += aDiffX;
        fMovedY += aDiffY;
        ++fMoves;
    }
    // Only counted: no box is kept between reads, so there is nothing to discard here.
    void MarkOutlineChanged() override { ++fOutlineChangedCalls; }
    TBaseLayer* BaseLayer() const override { return fLocation; }
    TOutlineElements* Elements() override { return &fElements; }
    TDoubleRect GetSkewedBoundingBox(int32_t aComponentIndex, double aAngle) override;
    TCustomMetricsGlyph* MetricsGlyph() const override;
    TCustomGlyphContainer* OwningGlyph() const override;
    TCustomFontContainer* OwningFont() const override;

    TBoundingRects Boxes();

    TMetricsTestGlyph* fGlyph;
    TBaseLayer* fLocation;
    TOutlineElements fElements;
    TOutlineMetrics fMetrics;
    double fMovedX = 0;
    double fMovedY = 0;
    int32_t fMoves = 0;
    int32_t fOutlineChangedCalls = 0;
};

// A view of a layer that its glyph owns. Elements() hands out the layer's live list, not a copy,
// so edits through an instance change the layer, and the instance must not outlive the glyph.
class TMetricsTestLayerInstance : public TCustomMetricsLayerInstance, public TCustomLayerInstance {
public:
    explicit TMetricsTestLayerInstance(TMetricsTestLayer* aLayer) : fLayer(aLayer) {}
    TCustomMetricsLayer* Layer() override { return fLayer; }
    TOutlineElements* Elements() override { return &fLayer->fElements; }

private:
    TMetricsTestLayer* fLayer;
};

class TMetricsTestGlyph : public TCustomMetricsGlyph {
public:
    TMetricsTestGlyph(TMetricsTestFont* aFont, const QString& aName, int32_t aIndex);

    // Compares master pointers, not names or positions, and gives null for a location the glyph
    // has no layer for.
    TMetricsTestLayer* LayerAt(const TBaseLayer* aLocation) const {
        for (const auto& l : fLayers)
            if (l->fLocation == aLocation) return l.get();
        return nullptr;
    }
    // The layer of the font's first master. The font's constructor adds the default master before
    // any other, so this is the Regular layer; M() and E() are shortcuts into the same layer.
    TMetricsTestLayer& Main() const { return *fLayers.front(); }
    TOutlineMetrics& M() const { return fLayers.front()->fMetrics; }
    TOutlineElements& E() const { return fLayers.front()->fElements; }

    // --- the outline model's view ---
    QString GetName() const override { return fName; }
    int32_t GetGlyphIndex() const override { return fIndex; }
    // Falls back to the main layer for a null or unknown location, unlike MetricsInstanceNeeded,
    // which returns null when no layer matches.
    std::unique_ptr<TCustomLayerInstance> InstanceNeededEx(TBaseLayer* aLayer) override {
        TMetricsTestLayer* l = aLayer ? LayerAt(aLayer) : nullptr;
        return std::make_unique<TMetricsTestLayerInstance>(l ? l : &Main());
    }
    TOutlineElements* MainOutlineElements() override { return &E(); }
    int32_t GetPreferredCodePoint() const override { return -1; }
    TGlyphContainerStates GetStates() const override { return fStates; }
    TGlyphContainerFlags GetFlags() const override { return {}; }
    bool GetAutoAttach() const override { return false; }
    void DoPositionGlyphMembers() override {}
    bool HasChangedDependancy() override { return false; }
    bool HasMemberChanges() override { return fMemberChanges; }
    // The union of the states of every glyph used as a component, nested ones too.
    TGlyphContainerStates LayersHasChangingDependancy() override {
        TGlyphContainerStates result;
        // Starting with this glyph in the set keeps its own states out of the result and ends the
        // walk on a cycle. With a using b and b using a, a collects b's states and stops.
        std::set<const TCustomGlyphContainer*> seen{this};
        std::vector<TCustomGlyphContainer*> todo{this};
        while (!todo.empty()) {
            TCustomGlyphContainer* g = todo.back();
            todo.pop_back();
            TOutlineComponents& c = g->MainOutlineElements()->OutlineComponents();
            for (int32_t i = 0; i < c.Count(); ++i) {
                TCustomGlyphContainer* m = c.Items(i)->fGlyph;
                if (!m || !seen.insert(m).second) continue;
                result += m->GetStates();
                todo.push_back(m);
            }
        }
        return result;
    }
    double DefaultMasterHorDiff() const override { return 0; }

    // --- the metrics' view ---
    QString GlyphExpression(TExpressionDestination aDestination) const override {
        return fExpressions[aDestination];
    }
    void SetGlyphExpression(TExpressionDestination aDestination, const QString& aExpression) override {
        fExpressions[aDestination] = aExpression;
    }
    void DoStateChange(TGlyphContainerStates aEnter, TGlyphContainerStates aLeave) override;
    int32_t MetricsLayerCount() const override { return static_cast<int32_t>(fLayers.size()); }
    TCustomMetricsLayer* MetricsLayers(int32_t aIndex) const override {
        return fLayers[static_cast<size_t>(aIndex)].get();
    }
    // Clearing fHasDefaultMaster makes this null while the layers stay in place, which is how a
    // test reaches the case of a glyph with no default master.
    TCustomMetricsLayer* DefaultMasterLayer() const override { return fHasDefaultMaster ? &Main() : nullptr; }
    std::unique_ptr<TCustomMetricsLayerInstance> MetricsInstanceNeeded(TBaseLayer* aLayer) override {
        TMetricsTestLayer* l = LayerAt(aLayer);
        if (!l) return nullptr;
        return std::make_unique<TMetricsTestLayerInstance>(l);
    }
    TCustomMetricsFont* MetricsFont() const override;

    TMetricsTestFont* fFont;
    QString fName;
    int32_t fIndex;
    std::vector<std::unique_ptr<TMetricsTestLayer>> fLayers;
    // Indexed directly by destination, so a destination's value must lie in 0 to 5.
    std::array<QString, 6> fExpressions;
    TGlyphContainerStates fStates;
    bool fMemberChanges = false;
    bool fHasDefaultMaster = true;
};

class TMetricsTestFont : public TCustomMetricsFont {
public:
    // One axis, a default master "Regular" and, with aBold, a master "Bold".
    explicit TMetricsTestFont(bool aBold = false) {
        TVariationAxis* a = fAxes.AddVariationAxis(-1);
        a->InitByTag(QStringLiteral("wght"));
        a->minValue = 400;
        a->defaultValue = 400;
        a->maxValue = 700;
        fMasters.AddDefault()->SetName(QStringLiteral("Regular"));
        if (aBold) fMasters.AddMaster(TVarTuple{1})->SetName(QStringLiteral("Bold"));
    }

    // The index is taken before the glyph is appended, so it equals the glyph's position in
    // fGlyphs. Returned pointers stay valid as the list grows, because the vector holds
    // unique_ptrs.
    TMetricsTestGlyph* Add(const QString& aName) {
        fGlyphs.push_back(std::make_unique<TMetricsTestGlyph>(this, aName, GlyphCount()));
        return fGlyphs.back().get();
    }
    TMetricsTestGlyph* Glyph(const QString& aName) const {
        for (const auto& g : fGlyphs)
            if (g->fName == aName) return g.get();
        return nullptr;
    }
    TFontMaster* Master(int32_t aIndex) const { return fMasters[aIndex]; }

    int32_t GlyphCount() const override { return static_cast<int32_t>(fGlyphs.size()); }
    TCustomGlyphContainer* GetGlyph(int32_t aIndex) const override {
        if (!ValidGlyphId(aIndex)) throw EArgumentOutOfRangeException("Argument out of range");
        return fGlyphs[static_cast<size_t>(aIndex)].get();
    }
    TCustomGlyphContainer* GlyphByName(const QString& aName) const override { return Glyph(aName); }
    TFontMasters* FontMasters() const override { return const_cast<TFontMasters*>(&fMasters); }
    // One angle for every master; the layer asked about is ignored.
    double ItalicAngle(const TBaseLayer*) const override { return fItalicAngle; }
    // Logs the member's name and distance, as in "o -30", then passes the move to the main layer's
    // elements of every glyph; other layers are left alone.
    void MoveCompositeMembers(TCustomGlyphContainer* aMember, double aDiffX) override {
        fMoveLog << QStringLiteral("%1 %2").arg(aMember->GetName()).arg(aDiffX);
        for (const auto& g : fGlyphs) g->E().MoveGlyph(aMember, aDiffX, 0);
    }

    // Every glyph as the font's attachment pass leaves it before the linked metrics.
    void MarkAllChanging() {
        // Dropping gsProcessedLinkedMetrics lets a glyph be updated, and logged, again. Dropping
        // gsAutoAttachProcessed means a test of "+=" or "-=" has to enter that state again after
        // this call.
        for (const auto& g : fGlyphs) g->DoStateChange({gsChanging}, {gsAutoAttachProcessed, gsProcessedLinkedMetrics});
        fUpdateLog.clear();
    }

    // Declaration order matters: fMasters takes the address of fAxes, and the layers inside
    // fGlyphs hold raw pointers to masters, so the glyphs must be destroyed first.
    TVariationAxes fAxes;
    TFontMasters fMasters{&fAxes};
    std::vector<std::unique_ptr<TMetricsTestGlyph>> fGlyphs;
    double fItalicAngle = 0;
    QStringList fMoveLog;
    QStringList fUpdateLog;  // glyphs in the order their linked metrics were updated
};

// --- out of line ---

inline TCustomMetricsGlyph* TMetricsTestLayer::MetricsGlyph() const { return fGlyph; }
inline TCustomGlyphContainer* TMetricsTestLayer::OwningGlyph() const { return fGlyph; }
inline TCustomFontContainer* TMetricsTestLayer::OwningFont() const { return fGlyph->fFont; }

inline TBoundingRects TMetricsTestLayer::Boxes() {
    return fElements.CalcBoundings(fGlyph->fFont->ItalicAngle(fLocation));
}

// aComponentIndex counts components only, not contours. With the elements contour, component,
// component, index 1 picks the third element.
inline TDoubleRect TMetricsTestLayer::GetSkewedBoundingBox(int32_t aComponentIndex, double aAngle) {
    TOutlineComponent* component = nullptr;
    for (int32_t i = 0, n = 0; i < fElements.Count(); ++i) {
        if (!fElements.ElementAsComponent(i, component)) continue;
        if (n++ == aComponentIndex) break;
        // Reset after each component that does not match, so a null pointer after the loop means
        // the index was out of range.
        component = nullptr;
    }
    if (!component) throw EArgumentOutOfRangeException("Argument out of range");
    TOutlineContours contours;
    component->CopyDecomposed(contours);
    TSkewRecord skew;
    skew.AngleX = aAngle;
    TDoubleRect box{};
    for (int32_t i = 0; i < contours.Count(); ++i) {
        const TDoubleRect b = contours.VisualBoundingBoxSkewed(i, skew);
        // The first box is taken as it is, since a union with the zeroed box would pull in the
        // origin: a part spanning 200..300 would come out as 0..300. A component without contours
        // gives the zero box.
        box = i == 0 ? b : UnionDoubleRect(box, b);
    }
    return box;
}

inline TMetricsTestGlyph::TMetricsTestGlyph(TMetricsTestFont* aFont, const QString& aName, int32_t aIndex)
    : fFont(aFont), fName(aName), fIndex(aIndex) {
    // Layers are made once, in master order, so a master added to the font later gets no layer in
    // glyphs that already exist.
    for (int32_t i = 0; i < aFont->fMasters.Count(); ++i)
        fLayers.push_back(std::make_unique<TMetricsTestLayer>(this, aFont->fMasters[i]));
}

inline void TMetricsTestGlyph::DoStateChange(TGlyphContainerStates aEnter, TGlyphContainerStates aLeave) {
    // Tested before fStates changes, so only the step into the processed state is logged; entering
    // it again adds no second entry.
    if (aEnter.Contains(gsProcessedLinkedMetrics) && !fStates.Contains(gsProcessedLinkedMetrics))
        fFont->fUpdateLog << fName;
    fStates += aEnter;
    // Leaving is applied last, so a state named in both sets ends up cleared.
    fStates -= aLeave;
}

inline TCustomMetricsFont* TMetricsTestGlyph::MetricsFont() const { return fFont; }

} // namespace vellumite::testing
