/*
 * Builds glyphs in memory and answers the outline model's questions about them from public fields
 * that a test sets directly. The font owns the glyphs, each glyph owns one outline, and the
 * outline holds the element list; raw pointers lead back from the outline to its glyph and font.
 * Layer instances wrap that same element list, so a change made through one shows in the glyph.
 * The inline builders fill element lists with polygons, rectangles and components, and turn
 * selections and streams into values a test can compare.
 */
#pragma once
// A small font of glyphs, each with one outline, standing in for the font document in
// the tests of the outline model. Counters record what the outline model asked.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "glyph/outline_elements.h"

namespace vellumite::testing {

class TTestFont;
class TTestGlyph;

class TTestOutline : public TCustomOutline {
public:
    // Members are set in the order they are declared, so both back pointers and the null fLayer
    // are in place before fElements receives this.
    TTestOutline(TTestGlyph* aGlyph, TTestFont* aFont) : fGlyph(aGlyph), fFont(aFont), fElements(this) {}
    TBaseLayer* BaseLayer() const override { return fLayer; }
    TCustomGlyphContainer* OwningGlyph() const override;
    TCustomFontContainer* OwningFont() const override;

    TTestGlyph* fGlyph;
    TTestFont* fFont;
    TBaseLayer* fLayer = nullptr;
    TOutlineElements fElements;
};

// An outline that only listens: each change an element list tells it of goes to aHeard.
class TElementsListener : public TCustomOutline {
public:
    // aHeard must hold a callable, because an empty std::function throws std::bad_function_call at
    // the first change.
    explicit TElementsListener(std::function<void(TOutlineElements*)> aHeard) : fHeard(std::move(aHeard)) {}
    TBaseLayer* BaseLayer() const override { return nullptr; }
    TCustomGlyphContainer* OwningGlyph() const override { return nullptr; }
    TCustomFontContainer* OwningFont() const override { return nullptr; }
    void ElementsChanged(TOutlineElements* aSender) override { fHeard(aSender); }

private:
    std::function<void(TOutlineElements*)> fHeard;
};

class TTestLayerInstance : public TCustomLayerInstance {
public:
    explicit TTestLayerInstance(TOutlineElements* aElements) : fElements(aElements) {}
    TOutlineElements* Elements() override { return fElements; }

private:
    TOutlineElements* fElements;
};

class TTestGlyph : public TCustomGlyphContainer {
public:
    TTestGlyph(TTestFont* aFont, const QString& aName, int32_t aIndex)
        : fName(aName), fIndex(aIndex), fOutline(std::make_unique<TTestOutline>(this, aFont)) {}

    QString GetName() const override { return fName; }
    int32_t GetGlyphIndex() const override { return fIndex; }
    // The counter and fLastLayer are updated before the null check, so a request to a glyph
    // without an outline counts too. The layer is recorded but does not choose the elements. The
    // instance borrows them from the glyph, which must outlive it.
    std::unique_ptr<TCustomLayerInstance> InstanceNeededEx(TBaseLayer* aLayer) override {
        ++fInstanceCalls;
        fLastLayer = aLayer;
        if (!fOutline) return nullptr;
        return std::make_unique<TTestLayerInstance>(&fOutline->fElements);
    }
    TOutlineElements* MainOutlineElements() override { return fOutline ? &fOutline->fElements : nullptr; }
    int32_t GetPreferredCodePoint() const override { return fCodePoint; }
    TGlyphContainerStates GetStates() const override { return fStates; }
    TGlyphContainerFlags GetFlags() const override { return fFlags; }
    bool GetAutoAttach() const override { return fAutoAttach; }
    void DoPositionGlyphMembers() override { ++fPositionCalls; }
    bool HasChangedDependancy() override {
        ++fChangedAsked;
        return fChanged;
    }
    bool HasMemberChanges() override {
        ++fMemberChangesAsked;
        return fMemberChanges;
    }
    TGlyphContainerStates LayersHasChangingDependancy() override { return fLayerStates; }
    double DefaultMasterHorDiff() const override { return fHorDiff; }

    // The outline must exist here. For a glyph whose fOutline was reset, MainOutlineElements
    // answers nullptr instead.
    TOutlineElements& Elements() { return fOutline->fElements; }

    QString fName;
    int32_t fIndex;
    std::unique_ptr<TTestOutline> fOutline;
    int32_t fCodePoint = -1;
    TGlyphContainerStates fStates;
    TGlyphContainerStates fLayerStates;
    TGlyphContainerFlags fFlags;
    bool fAutoAttach = false;
    bool fChanged = false;
    bool fMemberChanges = false;
    double fHorDiff = 0;
    int32_t fInstanceCalls = 0;
    int32_t fPositionCalls = 0;
    int32_t fChangedAsked = 0;
    int32_t fMemberChangesAsked = 0;
    TBaseLayer* fLastLayer = nullptr;
};

class TTestFont : public TCustomFontContainer {
public:
    int32_t GlyphCount() const override { return static_cast<int32_t>(fGlyphs.size()); }
    TCustomGlyphContainer* GetGlyph(int32_t aIndex) const override {
        if (!ValidGlyphId(aIndex)) throw EArgumentOutOfRangeException("Argument out of range");
        return fGlyphs[static_cast<size_t>(aIndex)].get();
    }
    TCustomGlyphContainer* GlyphByName(const QString& aName) const override {
        // Of two glyphs with the same name, the one added first is found.
        for (const auto& g : fGlyphs)
            if (g->fName == aName) return g.get();
        return nullptr;
    }

    TTestGlyph* Add(const QString& aName) {
        // GlyphCount() is evaluated before push_back appends, so the index equals the position: 0
        // for the first glyph, 1 for the second. The returned pointer stays valid as the font
        // grows, because the vector moves the unique_ptrs and not the glyphs.
        fGlyphs.push_back(std::make_unique<TTestGlyph>(this, aName, GlyphCount()));
        return fGlyphs.back().get();
    }
    // The caller must pass an index below GlyphCount(); GetGlyph is the one that turns a bad index
    // into an exception.
    TTestGlyph* Glyph(int32_t aIndex) const { return fGlyphs[static_cast<size_t>(aIndex)].get(); }
    TTestGlyph* Glyph(const QString& aName) const { return static_cast<TTestGlyph*>(GlyphByName(aName)); }

    std::vector<std::unique_ptr<TTestGlyph>> fGlyphs;
};

// Defined down here because converting to the base pointer needs the complete glyph and font
// types.
inline TCustomGlyphContainer* TTestOutline::OwningGlyph() const { return fGlyph; }
inline TCustomFontContainer* TTestOutline::OwningFont() const { return fFont; }

// --- builders ---

// A closed contour of on-curve points (x0, y0, x1, y1, ...).
inline TOutlinePath* AddPolygon(TOutlineElements& aElements, std::initializer_list<double> aXY,
                                TBezierCurve aKind = bcQuadraticTTF) {
    TOutlinePath* p = aElements.AddPath(aKind);
    const std::vector<double> v(aXY);
    // Testing i + 1 keeps an empty list from being read and ignores a last value without a
    // partner: of five values, the first four make two points.
    for (size_t i = 0; i + 1 < v.size(); i += 2) p->Contour().AddNewPointDouble(v[i], v[i + 1], true);
    return p;
}

// An axis-aligned rectangle, clockwise (y up): (l,b) (l,t) (r,t) (r,b).
inline TOutlinePath* AddRectCW(TOutlineElements& aElements, double l, double b, double r, double t,
                               TBezierCurve aKind = bcQuadraticTTF) {
    return AddPolygon(aElements, {l, b, l, t, r, t, r, b}, aKind);
}

inline TOutlinePath* AddRectCCW(TOutlineElements& aElements, double l, double b, double r, double t,
                                TBezierCurve aKind = bcQuadraticTTF) {
    // Goes right first where AddRectCW goes up: 0, 0, 10, 20 gives (0,0) (10,0) (10,20) (0,20).
    return AddPolygon(aElements, {l, b, r, b, r, t, l, t}, aKind);
}

inline QList<int> Indexes(const TElementSelection& aSelection) {
    QList<int> out;
    for (int i = 0; i < aSelection.Count(); ++i) out << aSelection[i].ElementIndex;
    return out;
}

// The whole content of a memory stream.
inline QByteArray Bytes(TMemoryStream& s) {
    // Writing leaves the position at the end, so it goes back to 0 before reading. A caller that
    // reads the stream again must rewind it once more.
    s.SetPosition(0);
    return s.ReadBytes();
}

inline TOutlineComponent* AddComponentOf(TOutlineElements& aElements, TCustomGlyphContainer* aGlyph,
                                         double aDX = 0, double aDY = 0) {
    TOutlineComponent* c = aElements.AddComponent();
    c->Component().SetGlyph(aGlyph);
    c->Component().offsetX = aDX;
    c->Component().offsetY = aDY;
    return c;
}

} // namespace vellumite::testing
