#pragma once
// What the element list of a glyph layer asks of the objects around it: the outline
// that owns the list, the glyph that owns the outline, and the font that owns the
// glyph. The font document implements these; the outline model only calls them.
// Design-space locations (TBaseLayer) are passed through, never looked into.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/font_data_types.h"
#include "foundation/exceptions.h"

namespace vellumite {

class TBaseLayer;
class TOutlineElements;
class TCustomFontContainer;
class TCustomGlyphLayer;
class TGlyphLayers;
class TFontMasterReferenceList;
class TElementSelection;
class TAnchorSelection;
class TCustomGlyphAnchors;
class TIntegerList;
class TTagSettings;
class TCustomMetricsGlyph;

// How a glyph is used in its font, recomputed by the font document.
enum TGlyphContainerFlag : uint8_t {
    gfOTLFGPOS, gfOTLFGSUB, gfIsCompositeGlyphMember, gfIsColorGlyphMember, gfUsedBy, gfMatch, gfUVS
};
using TGlyphContainerFlags = TEnumSet<TGlyphContainerFlag, uint8_t>;

// The layer of a glyph at one design-space location, held for the time of one
// operation: the glyph's own layer, or a temporary one the holder owns and frees.
class TCustomLayerInstance {
public:
    virtual ~TCustomLayerInstance() = default;
    // The element list of the held layer's outline; nullptr when there is none.
    virtual TOutlineElements* Elements() = 0;
    // The held layer; nullptr when the holder holds none.
    virtual TCustomGlyphLayer* Layer() const { return nullptr; }
};

// A glyph as the outline model sees it through a component.
class TCustomGlyphContainer : public TObjectEx {
public:
    virtual QString GetName() const = 0;
    // Its position in its font's glyph list.
    virtual int32_t GetGlyphIndex() const = 0;
    // The glyph's layer at aLayer; the caller frees the holder. nullptr when the glyph
    // has no layer at all.
    virtual std::unique_ptr<TCustomLayerInstance> InstanceNeededEx(TBaseLayer* aLayer) = 0;
    // The element list of the default master layer's outline; nullptr when none.
    virtual TOutlineElements* MainOutlineElements() = 0;
    // The code point that names the glyph best, -1 when it has none.
    virtual int32_t GetPreferredCodePoint() const = 0;
    virtual TGlyphContainerStates GetStates() const = 0;
    virtual TGlyphContainerFlags GetFlags() const = 0;
    virtual bool GetAutoAttach() const = 0;
    // Places the glyph's attached components (automatic attachment).
    virtual void DoPositionGlyphMembers() = 0;
    // Whether a glyph this one uses changed during the open update bracket.
    virtual bool HasChangedDependancy() = 0;
    // Whether the outline of a glyph this one uses changed.
    virtual bool HasMemberChanges() = 0;
    // What the glyph's layer stack reports of the glyphs it depends on.
    virtual TGlyphContainerStates LayersHasChangingDependancy() = 0;
    // Whether that report holds gsChanging; a stack may end its walk at the first such glyph.
    virtual bool LayersUseChangingGlyph() { return LayersHasChangingDependancy().Contains(gsChanging); }
    // The pending horizontal difference of the default master layer's metrics.
    virtual double DefaultMasterHorDiff() const = 0;

    // The glyph as linked metrics see it; nullptr for a glyph without metrics. Asked
    // for each component and glyph an expression or a metrics pass reaches.
    virtual TCustomMetricsGlyph* AsMetricsGlyph() { return nullptr; }
    // The glyph's stack of master layers; nullptr for a glyph without one.
    virtual TGlyphLayers* GlyphLayers() const { return nullptr; }
    // Adds the master of every layer of the glyph to aFontMasters, each once.
    virtual void CollectMasters(TFontMasterReferenceList& aFontMasters) const;
    // Every code point the glyph is mapped to, in order (by default the preferred one).
    virtual std::vector<int32_t> CodePoints() const;
    // The OpenType class the glyph is used as.
    virtual TGlyphOpenTypeType OTTypeUsed() const { return gotUnassigned; }

    // --- colour ---
    // The glyph's colour layers, bottom first: how many there are, the glyph each one
    // fills (nullptr for an index the list does not accept) and its palette entry
    // (0xFFFF: the foreground colour).
    virtual int32_t ColorGlyphCount() const { return 0; }
    virtual TCustomGlyphContainer* ColorGlyph(int32_t aIndex) const {
        (void)aIndex;
        return nullptr;
    }
    virtual int32_t ColorGlyphPaletteEntry(int32_t aIndex) const {
        (void)aIndex;
        return 0xFFFF;
    }
    // The glyph's SVG colour document; empty when it has none.
    virtual QByteArray ColorSVGDocument() const { return QByteArray(); }
    // aMode resolved to what the glyph can show: gdmColorIfAvailable becomes
    // gdmColorCOLR with colour layers, else gdmColorSVG with an SVG document, else
    // gdmMonochrome; any other mode stays.
    virtual TGlyphDrawMode ModeNormalized(TGlyphDrawMode aMode) const;

    // --- editing selections every layer of the glyph shares ---
    // Selected colour layers (indexes into the colour layers); nullptr when none is kept.
    virtual TElementSelection* ColorGlyphSelection() const { return nullptr; }
    virtual TAnchorSelection* AnchorSelection() const { return nullptr; }

    // The tag of one of the glyph's layers changed.
    virtual void TagPropertyChanged() {}

    // Set while the glyph's outline is being expanded into a composite, so that a
    // damaged font whose components refer to each other cannot recurse forever.
    bool fExpanding = false;
};

// A font as the outline model sees it: its glyph list, in which a glyph's index is
// its position.
class TCustomFontContainer : public TObjectEx {
public:
    virtual int32_t GlyphCount() const = 0;
    // Raises EArgumentOutOfRangeException outside 0 .. GlyphCount - 1.
    virtual TCustomGlyphContainer* GetGlyph(int32_t aIndex) const = 0;
    // The glyph with exactly this name (case-sensitive), nullptr when none.
    virtual TCustomGlyphContainer* GlyphByName(const QString& aName) const = 0;
    bool ValidGlyphId(int64_t aIndex) const { return aIndex >= 0 && aIndex < GlyphCount(); }

    virtual int32_t UnitsPerEm() const { return 1000; }
    // Whether aPaletteIndex names one of the font's colour palettes.
    virtual bool ValidPaletteIndex(int32_t aPaletteIndex) const {
        (void)aPaletteIndex;
        return false;
    }
    // The colour of entry aEntry (0xFFFF: the foreground) of palette aPaletteIndex;
    // opaque black for an entry the palette does not have.
    virtual TAlphaColor PaletteColor(int32_t aPaletteIndex, int32_t aEntry) const {
        (void)aPaletteIndex;
        (void)aEntry;
        return 0xFF000000;
    }

    // What a glyph of the font document asks of its font. The defaults serve a font
    // without those parts; the font document answers them for real.

    // The tag list the glyphs' and layers' tags are bound to; nullptr when none.
    virtual TTagSettings* TagSettings() const { return nullptr; }
    // The anchor store of the font's layout model; nullptr while the font has none.
    virtual TCustomGlyphAnchors* GlyphAnchors() const { return nullptr; }
    // The code point map. A font without one raises EListError from the
    // changes and answers as if nothing were mapped.
    virtual void AddCharacter(int32_t aCodepoint, int32_t aGlyphIndex);
    virtual void DeleteByGlyph(TCustomGlyphContainer* aGlyph);
    virtual void DeleteCharactersByCodepoint(const TIntegerList& aCodepoints);
    // The glyph mapped to the code point; false and nullptr when none.
    virtual bool GlyphByCodepoint(int32_t aCodePoint, TCustomGlyphContainer*& aGlyph) const;
    // Whether the map's entry of the code point reports its character incomplete, and
    // whether it reports a character that should draw something; false without one.
    virtual bool CharacterIsIncomplete(int32_t aCodepoint) const;
    virtual bool CharacterMissingOutlines(int32_t aCodepoint) const;
    // A name for aGlyph that no other glyph has: aName when free, else aName (or its
    // base before a ".NNN" ending) with the next free ".NNN" number.
    virtual QString ForceUniqueGlyphName(TCustomGlyphContainer* aGlyph, const QString& aName) const;
    // Whether a palette entry index is valid for the font's palettes (0xFFFF, the
    // text colour, always is).
    virtual bool ValidPaletteId(int64_t aPaletteEntryIndex) const { return aPaletteEntryIndex == 0xFFFF; }
};

// The outline of one glyph layer, owner of an element list.
class TCustomOutline : public TObjectEx {
public:
    // The design-space location of the layer.
    virtual TBaseLayer* BaseLayer() const = 0;
    // The glyph the layer belongs to; nullptr for an outline outside any glyph.
    virtual TCustomGlyphContainer* OwningGlyph() const = 0;
    // The font of that glyph; nullptr outside any font.
    virtual TCustomFontContainer* OwningFont() const = 0;
    // Told of every change of an element list that reports to this outline (its own).
    virtual void ElementsChanged(TOutlineElements* aSender) { (void)aSender; }
};

} // namespace vellumite
