/*
 * The font owns the axis, the masters, the tag settings and the glyphs, and each glyph keeps a
 * plain pointer back to it. A glyph answers most calls either from its layer stack or from public
 * fields that a test sets directly. The stack is built with the address of the font's tag
 * settings, so the font has to outlive its glyphs and stay at one address. The interpolator scope
 * swaps a factory shared by the stacks, and interpolators made through it write into the log held
 * by the scope.
 */
#pragma once
// A small font for the tests of glyph layers and their stacks: one weight axis, real
// masters ("Regular" the default at 0, "Bold" at 1, and optionally "Black" at 0.5),
// real tag settings, and glyphs that each own a real layer stack. A counting
// interpolator can be installed for a scope: it adds one marker square to every layer
// it fills and records what it saw.

#include <QString>

#include <memory>
#include <utility>
#include <vector>

#include "designspace/font_masters.h"
#include "glyph/layer_stack.h"
#include "glyph/outline_elements.h"
#include "glyph_test_font.h"

namespace vellumite::testing {

// The glyph needs only a pointer to the font here. Its constructor and MetricsFont need the full
// font type, so their bodies come after that class.
class TLayerTestFont;

class TLayerTestGlyph : public TCustomMetricsGlyph {
public:
    TLayerTestGlyph(TLayerTestFont* aFont, const QString& aName, int32_t aIndex);

    TGlyphLayers& Layers() { return fLayers; }

    QString GetName() const override { return fName; }
    int32_t GetGlyphIndex() const override { return fIndex; }
    std::unique_ptr<TCustomLayerInstance> InstanceNeededEx(TBaseLayer* aLayer) override {
        return fLayers.InstanceNeededEx(aLayer);
    }
    // Null when the stack has no main outline, so callers have to check before they use the
    // elements.
    TOutlineElements* MainOutlineElements() override {
        TOutlineBase* o = fLayers.MainOutline();
        return o ? &o->Elements() : nullptr;
    }
    int32_t GetPreferredCodePoint() const override { return -1; }
    TGlyphContainerStates GetStates() const override { return fStates; }
    TGlyphContainerFlags GetFlags() const override { return {}; }
    bool GetAutoAttach() const override { return false; }
    void DoPositionGlyphMembers() override {}
    bool HasChangedDependancy() override { return false; }
    bool HasMemberChanges() override { return false; }
    TGlyphContainerStates LayersHasChangingDependancy() override { return {}; }
    double DefaultMasterHorDiff() const override { return 0; }

    QString GlyphExpression(TExpressionDestination) const override { return QString(); }
    void SetGlyphExpression(TExpressionDestination, const QString&) override {}
    // Entering is applied before leaving, so a state present in both sets ends up cleared. The
    // loop tests ordinals 0 to 31; a state numbered 32 or higher would not be removed.
    void DoStateChange(TGlyphContainerStates aEnter, TGlyphContainerStates aLeave) override {
        fStates = fStates + aEnter;
        for (int i = 0; i < 32; ++i)
            if (aLeave.Contains(static_cast<TGlyphContainerState>(i))) fStates.Exclude(static_cast<TGlyphContainerState>(i));
    }
    int32_t MetricsLayerCount() const override { return fLayers.Count(); }
    TCustomMetricsLayer* MetricsLayers(int32_t aIndex) const override { return fLayers.Items(aIndex); }
    TCustomMetricsLayer* DefaultMasterLayer() const override { return fLayers.DefaultMaster(); }
    std::unique_ptr<TCustomMetricsLayerInstance> MetricsInstanceNeeded(TBaseLayer* aLayer) override {
        return fLayers.MetricsInstanceNeeded(aLayer);
    }
    TCustomMetricsFont* MetricsFont() const override;

    TGlyphLayers* GlyphLayers() const override { return const_cast<TGlyphLayers*>(&fLayers); }
    std::vector<int32_t> CodePoints() const override { return fCodePoints; }
    TGlyphOpenTypeType OTTypeUsed() const override { return fOTType; }
    int32_t ColorGlyphCount() const override { return static_cast<int32_t>(fColorLayers.size()); }
    TCustomGlyphContainer* ColorGlyph(int32_t aIndex) const override {
        if (aIndex < 0 || aIndex >= ColorGlyphCount()) return nullptr;
        return fColorLayers[static_cast<size_t>(aIndex)].first;
    }
    int32_t ColorGlyphPaletteEntry(int32_t aIndex) const override {
        return fColorLayers[static_cast<size_t>(aIndex)].second;
    }
    QByteArray ColorSVGDocument() const override { return fSVG; }
    TElementSelection* ColorGlyphSelection() const override { return const_cast<TElementSelection*>(&fColorSelection); }
    TAnchorSelection* AnchorSelection() const override { return const_cast<TAnchorSelection*>(&fAnchorSelection); }
    // The glyph is stored as a plain pointer and is not owned, so it has to live as long as this
    // one is used. Glyphs of the same font do. The same glyph may be added several times with
    // different entries.
    void AddColorLayer(TLayerTestGlyph* aGlyph, int32_t aEntry) { fColorLayers.emplace_back(aGlyph, aEntry); }
    void TagPropertyChanged() override { ++fTagChanges; }

    TLayerTestFont* fFont;
    QString fName;
    int32_t fIndex;
    TGlyphContainerStates fStates;
    std::vector<int32_t> fCodePoints;
    TGlyphOpenTypeType fOTType = gotBase;
    std::vector<std::pair<TLayerTestGlyph*, int32_t>> fColorLayers;
    QByteArray fSVG;
    int32_t fTagChanges = 0;
    TElementSelection fColorSelection;
    TAnchorSelection fAnchorSelection;
    // Declared last so that the other fields already exist when the stack is constructed with a
    // pointer to this glyph, and still exist while the stack is destroyed.
    TGlyphLayers fLayers;
};

class TLayerTestFont : public TCustomMetricsFont {
public:
    // With aBlack a third master "Black" at 0.5 (in list order after "Bold").
    explicit TLayerTestFont(bool aBlack = false) {
        // The default equals the minimum, so the axis has no negative side and masters lie between
        // 0 and 1. With plain linear scaling, 0.5 stands for weight 650: (650 - 400) / (900 -
        // 400).
        TVariationAxis* a = fAxes.AddVariationAxis(-1);
        a->InitByTag(QStringLiteral("wght"));
        a->minValue = 400;
        a->defaultValue = 400;
        a->maxValue = 900;
        fMasters.AddDefault()->SetName(QStringLiteral("Regular"));
        fMasters.AddMaster(TVarTuple{1})->SetName(QStringLiteral("Bold"));
        // List order differs from axis order here: Master(1) is at 1 and Master(2) at 0.5. Tests
        // can use this to catch code that takes neighbours in the list for neighbours on the axis.
        if (aBlack) fMasters.AddMaster(TVarTuple{0.5})->SetName(QStringLiteral("Black"));
    }

    TLayerTestGlyph* Add(const QString& aName) {
        // GlyphCount() is read before the new glyph is stored, so the index equals its position: 0
        // for the first, 1 for the second. Glyphs are held by unique_ptr, so pointers returned
        // earlier stay valid when the vector grows.
        fGlyphs.push_back(std::make_unique<TLayerTestGlyph>(this, aName, GlyphCount()));
        return fGlyphs.back().get();
    }
    TFontMaster* Master(int32_t aIndex) const { return fMasters[aIndex]; }

    int32_t GlyphCount() const override { return static_cast<int32_t>(fGlyphs.size()); }
    TCustomGlyphContainer* GetGlyph(int32_t aIndex) const override {
        // A bad index raises here, whereas an unknown name in GlyphByName gives null.
        if (!ValidGlyphId(aIndex)) throw EArgumentOutOfRangeException("Argument out of range");
        return fGlyphs[static_cast<size_t>(aIndex)].get();
    }
    TCustomGlyphContainer* GlyphByName(const QString& aName) const override {
        // Add does not reject duplicate names; with two equal names the glyph added first is
        // found.
        for (const auto& g : fGlyphs)
            if (g->fName == aName) return g.get();
        return nullptr;
    }
    TFontMasters* FontMasters() const override { return const_cast<TFontMasters*>(&fMasters); }
    double ItalicAngle(const TBaseLayer*) const override { return 0; }
    void MoveCompositeMembers(TCustomGlyphContainer*, double) override {}
    int32_t UnitsPerEm() const override { return fUnitsPerEm; }
    bool ValidPaletteIndex(int32_t aPaletteIndex) const override {
        return aPaletteIndex >= 0 && aPaletteIndex < static_cast<int32_t>(fPalettes.size());
    }
    TAlphaColor PaletteColor(int32_t aPaletteIndex, int32_t aEntry) const override {
        // A bad palette index and a bad entry give the same fallback colour. Palettes start empty,
        // so every lookup returns it until a test fills fPalettes.
        if (!ValidPaletteIndex(aPaletteIndex)) return 0xFF000000;
        const std::vector<TAlphaColor>& palette = fPalettes[static_cast<size_t>(aPaletteIndex)];
        return aEntry >= 0 && aEntry < static_cast<int32_t>(palette.size()) ? palette[static_cast<size_t>(aEntry)]
                                                                             : 0xFF000000;
    }

    TVariationAxes fAxes;
    // Takes the address of fAxes, so it has to be declared after it.
    TFontMasters fMasters{&fAxes};
    TTagSettings fTags;
    int32_t fUnitsPerEm = 1000;
    std::vector<std::vector<TAlphaColor>> fPalettes;
    // Declared last so that the glyphs are destroyed first, while the tag settings their stacks
    // point to still exist.
    std::vector<std::unique_ptr<TLayerTestGlyph>> fGlyphs;
};

// A null font is accepted and gives the stack null tag settings.
inline TLayerTestGlyph::TLayerTestGlyph(TLayerTestFont* aFont, const QString& aName, int32_t aIndex)
    : fFont(aFont), fName(aName), fIndex(aIndex), fLayers(this, aFont ? &aFont->fTags : nullptr) {}

inline TCustomMetricsFont* TLayerTestGlyph::MetricsFont() const { return fFont; }

// What the counting interpolator saw.
struct TInterpolatorLog {
    // Created minus Destroyed is the number of interpolators still alive.
    int32_t Created = 0;
    int32_t Destroyed = 0;
    int32_t Prepared = 0;
    int32_t Generated = 0;
    // Per Generate: whether the filled layer was in its stack and was marked interpolating.
    std::vector<bool> InStack;
    // Runs parallel to InStack: entry 0 of both belongs to the first Generate, entry 1 to the
    // second.
    std::vector<bool> Interpolating;
    bool Fail = false;  // Generate raises
};

class TCountingInterpolator : public TGlyphLayerInterpolatorBase {
public:
    TCountingInterpolator(TGlyphLayers& aStack, TInterpolatorLog& aLog) : fStack(aStack), fLog(aLog) {
        ++fLog.Created;
    }
    ~TCountingInterpolator() override { ++fLog.Destroyed; }
    void Prepare() override { ++fLog.Prepared; }
    // Everything is recorded before the possible throw, so a failing call still counts and both
    // vectors stay as long as Generated.
    void Generate(TGlyphLayerNew& aLayer) override {
        ++fLog.Generated;
        bool inStack = false;
        // Compares addresses, so an equal copy of the layer does not count as being in the stack.
        // An empty stack gives false.
        for (int32_t i = 0; i < fStack.Count(); ++i) inStack = inStack || fStack.Items(i) == &aLayer;
        fLog.InStack.push_back(inStack);
        fLog.Interpolating.push_back(aLayer.States().Contains(lsInterpolating));
        // Thrown before the square is added, so a failed call leaves the outline as it was passed
        // in.
        if (fLog.Fail) throw Exception(QStringLiteral("interpolation failed"));
        // The layer must already have an outline. The square is added to whatever elements are
        // there, so filling a layer twice without clearing it leaves two squares.
        AddRectCW(aLayer.Outline()->Elements(), 0, 0, 7, 7);
    }

private:
    TGlyphLayers& fStack;
    TInterpolatorLog& fLog;
};

// Installs the counting interpolator for its lifetime.
class TInterpolatorScope {
public:
    TInterpolatorScope() {
        // The factory captures this scope, so the scope must stay in place while it is installed.
        TGlyphLayers::SetInterpolatorFactory([this](TVariationAxes&, TGlyphLayers& aStack) {
            return std::make_unique<TCountingInterpolator>(aStack, fLog);
        });
    }
    // Clears the factory instead of restoring an earlier one, so keep only one scope alive at a
    // time.
    ~TInterpolatorScope() { TGlyphLayers::SetInterpolatorFactory(nullptr); }
    // Interpolators hold a reference to this log and write to it even in their destructor, so they
    // must be gone before the scope ends.
    TInterpolatorLog fLog;
};

} // namespace vellumite::testing
