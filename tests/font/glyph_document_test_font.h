/*
 * Gives glyph code a font document that lives in memory, so a test can set up glyphs, composites
 * and mappings in a few lines. A new glyph is appended to the vector that owns it and then mapped;
 * lookups by index and name read the vector, lookups by code point read the map. The map holds
 * plain pointers to those glyphs, and the methods that add or delete characters change both the
 * map and the glyph's own code point list. The anchor store is neither created nor owned here, so
 * a test that sets one must keep it alive while the document uses it.
 */
#pragma once
// A small font document for the tests of the glyph: real glyphs with real layer
// stacks, one weight axis with the masters "Regular" (default) and "Bold", real tag
// settings, a plain code point map, optional palettes and a recording anchor store.

#include <QString>

#include <map>
#include <memory>
#include <vector>

#include "designspace/font_masters.h"
#include "font/color_glyphs.h"
#include "font/glyph_container.h"
#include "glyph/glyph_anchor_store.h"
#include "../glyph/glyph_test_font.h"
#include "glyph/layer_kinds.h"

namespace vellumite::testing {

// Anchors kept as one int32 per glyph and master; records what it was asked.
class TRecordingAnchors : public TCustomGlyphAnchors {
public:
    // The presence of the key decides; the bool stored with it is not read.
    bool GlyphHasMarkAnchors(const TCustomGlyphContainer* aGlyph) const override {
        return fMarkGlyphs.count(aGlyph) > 0;
    }
    void LockAnchors(TCustomGlyphContainer*, bool aLock) override { fLocks.push_back(aLock); }
    // Writes a count of 0 or 1 and then the value if there is one: a stored 7 becomes 1, 7 and a
    // missing value becomes a single 0. Loading relies on that count to know whether a value
    // follows.
    void SaveToUniversalStreamInstance(TStream& aStream, TCustomGlyphContainer* aGlyph, TBaseLayer* aLayer) override {
        TStreamHelper h(aStream);
        auto it = fValues.find({aGlyph, aLayer});
        if (it == fValues.end()) {
            h.WriteInteger(0);
        } else {
            h.WriteInteger(1);
            h.WriteInteger(it->second);
        }
    }
    void LoadFromUniversalStreamInstance(TStream& aStream, TCustomGlyphContainer* aGlyph, TBaseLayer* aLayer) override {
        TStreamHelper h(aStream);
        // A count of 0 reads nothing further and leaves a value already stored for this glyph and
        // layer as it was.
        if (h.ReadInteger() > 0) fValues[{aGlyph, aLayer}] = h.ReadInteger();
    }

    std::map<const TCustomGlyphContainer*, bool> fMarkGlyphs;
    // The keys are addresses, so a value belongs to one glyph object and one layer object, not to
    // a name or an index.
    std::map<std::pair<const TCustomGlyphContainer*, const TBaseLayer*>, int32_t> fValues;
    std::vector<bool> fLocks;
};

class TGlyphTestDocument : public TCustomMetricsFont {
public:
    TGlyphTestDocument() {
        TVariationAxis* a = fAxes.AddVariationAxis(-1);
        a->InitByTag(QStringLiteral("wght"));
        // The default equals the minimum, so the axis extends only upwards from the default
        // master.
        a->minValue = 400;
        a->defaultValue = 400;
        a->maxValue = 900;
        fMasters.AddDefault()->SetName(QStringLiteral("Regular"));
        // The tuple has one coordinate because the font has one axis.
        fMasters.AddMaster(TVarTuple{1})->SetName(QStringLiteral("Bold"));
    }
    // Destroys the glyphs while the other members still exist. Left to the reverse order of
    // declaration, the map and the palettes would be gone before them.
    ~TGlyphTestDocument() override { fGlyphs.clear(); }

    // A glyph with a default-master layer, mapped to the listed code points.
    TGlyphContainer* Add(const QString& aName, std::initializer_list<int32_t> aCodepoints = {}) {
        auto g = std::make_unique<TGlyphContainer>(this, false);
        g->SetName(aName);
        // Read before the glyph is appended, so the count is the position it is about to get.
        g->SetGlyphIndex(GlyphCount());
        g->Layers().AddMaster(fMasters.DefaultMaster());
        // Has to come before the mapping below, because AddCharacter fetches the glyph from the
        // vector by index.
        fGlyphs.push_back(std::move(g));
        for (int32_t cp : aCodepoints) AddCharacter(cp, GlyphCount() - 1);
        return fGlyphs.back().get();
    }
    // A glyph whose default-master outline holds one component per listed glyph.
    TGlyphContainer* AddComposite(const QString& aName, std::initializer_list<TGlyphContainer*> aMembers) {
        // Add supplies the default-master layer, without which there would be no outline to put
        // components in. A glyph listed twice gives two components.
        TGlyphContainer* g = Add(aName);
        for (TGlyphContainer* m : aMembers)
            g->MainOutline()->Elements().AddComponent()->Component().SetGlyph(m);
        return g;
    }
    // No range check, unlike GetGlyph, which throws for an invalid index.
    TGlyphContainer* Glyph(int32_t aIndex) const { return fGlyphs[static_cast<size_t>(aIndex)].get(); }
    TFontMaster* Master(int32_t aIndex) const { return fMasters[aIndex]; }

    int32_t GlyphCount() const override { return static_cast<int32_t>(fGlyphs.size()); }
    TCustomGlyphContainer* GetGlyph(int32_t aIndex) const override {
        if (!ValidGlyphId(aIndex)) throw EArgumentOutOfRangeException("Argument out of range");
        return fGlyphs[static_cast<size_t>(aIndex)].get();
    }
    TCustomGlyphContainer* GlyphByName(const QString& aName) const override {
        // The first glyph with exactly this name wins, so of two glyphs with equal names the later
        // one cannot be reached by name.
        for (const auto& g : fGlyphs)
            if (g->Name() == aName) return g.get();
        return nullptr;
    }
    TFontMasters* FontMasters() const override { return const_cast<TFontMasters*>(&fMasters); }
    double ItalicAngle(const TBaseLayer*) const override { return 0; }
    void MoveCompositeMembers(TCustomGlyphContainer*, double) override {}
    TTagSettings* TagSettings() const override { return const_cast<TTagSettings*>(&fTags); }
    TCustomGlyphAnchors* GlyphAnchors() const override { return fAnchorStore; }

    void AddCharacter(int32_t aCodepoint, int32_t aGlyphIndex) override {
        TGlyphContainer* g = Glyph(aGlyphIndex);
        // A code point that is already mapped now leads to the new glyph.
        fMap[aCodepoint] = g;
        g->CodePointList().Add(aCodepoint);
    }
    void DeleteByGlyph(TCustomGlyphContainer* aGlyph) override {
        auto* g = static_cast<TGlyphContainer*>(aGlyph);
        // The list supplies the keys to erase, so it must not be cleared until the map entries are
        // gone.
        for (int32_t i = 0; i < g->CodePointList().Count(); ++i) fMap.erase(g->CodePointList().Items(i));
        g->CodePointList().Clear();
    }
    void DeleteCharactersByCodepoint(const TIntegerList& aCodepoints) override {
        for (int32_t i = 0; i < aCodepoints.Count(); ++i) {
            auto it = fMap.find(aCodepoints.Items(i));
            // Code points without a glyph are skipped.
            if (it == fMap.end()) continue;
            TCodePointList& list = it->second->CodePointList();
            const int32_t at = list.IndexOf(it->first);
            if (at >= 0) list.Delete(at);
            // Erased last, because the glyph and the code point are both read through this
            // iterator above.
            fMap.erase(it);
        }
    }
    bool GlyphByCodepoint(int32_t aCodePoint, TCustomGlyphContainer*& aGlyph) const override {
        auto it = fMap.find(aCodePoint);
        // The out parameter is set to null on failure, so a caller never keeps a glyph from an
        // earlier lookup.
        aGlyph = it == fMap.end() ? nullptr : it->second;
        return aGlyph != nullptr;
    }
    bool ValidPaletteId(int64_t aIndex) const override {
        // 0xFFFF passes even without palettes. Other ids are measured against the first palette:
        // with three colours 0 to 2 pass and 3 does not.
        return aIndex == 0xFFFF || (!fPalettes.empty() && aIndex >= 0 && aIndex < static_cast<int64_t>(fPalettes[0].size()));
    }
    bool ValidPaletteIndex(int32_t aPaletteIndex) const override {
        return aPaletteIndex >= 0 && aPaletteIndex < static_cast<int32_t>(fPalettes.size());
    }
    TAlphaColor PaletteColor(int32_t aPaletteIndex, int32_t aEntryIndex) const override {
        if (aPaletteIndex < 0 || aPaletteIndex >= static_cast<int32_t>(fPalettes.size()))
            throw EArgumentOutOfRangeException("Argument out of range");
        const auto& p = fPalettes[static_cast<size_t>(aPaletteIndex)];
        // Checked against the size of the chosen palette, while ValidPaletteId looks at the first
        // one.
        if (aEntryIndex < 0 || aEntryIndex >= static_cast<int32_t>(p.size()))
            throw EArgumentOutOfRangeException("Argument out of range");
        return p[static_cast<size_t>(aEntryIndex)];
    }

    TVariationAxes fAxes;
    // Takes the address of fAxes, so the axes must stay declared before the masters.
    TFontMasters fMasters{&fAxes};
    TTagSettings fTags;
    // Holds the glyphs by pointer, so the addresses returned by Add stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<TGlyphContainer>> fGlyphs;
    std::map<int32_t, TGlyphContainer*> fMap;
    std::vector<std::vector<TAlphaColor>> fPalettes;
    TCustomGlyphAnchors* fAnchorStore = nullptr;
};

} // namespace vellumite::testing
