// The outline operations of the font document that run over every glyph, or over the
// glyphs that use a given glyph: the conversions an export runs on its copy of the
// font, component references after reading, and the missing-glyph outline.
#include <vector>

#include "font/font_container.h"
#include "platform/numeric.h"

namespace vellumite {

void TFontContainer::DecomposeHybrids()
{
    ForEachGlyph([](TGlyphContainer& g) { g.DecomposeHybrids(); });
}

void TFontContainer::ForceSupportedComponents()
{
    ForEachGlyph([](TGlyphContainer& g) { g.Layers().ForceSupportedComponents(); });
}

void TFontContainer::DeleteOpenContours()
{
    ForEachGlyph([](TGlyphContainer& g) { g.DeleteOpenContours(); });
}

void TFontContainer::FlattenComponents()
{
    ForEachGlyph([](TGlyphContainer& g) { g.Layers().FlattenComponents(); });
}

void TFontContainer::ForceCubicBezierCurves()
{
    ForEachGlyph([](TGlyphContainer& g) { g.ForceCubicBezierCurves(); });
}

void TFontContainer::ForceQuadraticBezierCurves()
{
    ForEachGlyph([](TGlyphContainer& g) { g.ForceQuadraticBezierCurves(); });
}

void TFontContainer::ProcessElementsOutOfBounds()
{
    ForEachGlyph([](TGlyphContainer& g) { g.ProcessElementsOutOfBounds(); });
}

void TFontContainer::RemoveAllGlyphOutlines()
{
    ForEachGlyph([](TGlyphContainer& g) { g.RemoveAllOutlines(); });
}

void TFontContainer::ConvertVariableComposites()
{
    ForEachGlyph([](TGlyphContainer& g) { g.ConvertVariableComposites(); });
}

void TFontContainer::PerformSingleStroke()
{
    ForEachGlyph([](TGlyphContainer& g) { g.PerformSingleStroke(); });
}

void TFontContainer::PerformDoubleStroke()
{
    ForEachGlyph([](TGlyphContainer& g) { g.PerformDoubleStroke(); });
}

// Both the test and the decomposition concern the default master's layer of a glyph; a glyph
// without such a layer is passed over.
void TFontContainer::DecomposeCompositesThatUseGlyph(int32_t aGlyphIndex)
{
    // Every user is found before the first is decomposed: decomposing a glyph in the
    // middle of a chain would hide the glyph from the composites built on it.
    std::vector<TGlyphLayerMaster*> users;
    ForEachGlyph([&](TGlyphContainer& g) {
        TGlyphLayerMaster* layer = g.Layers().DefaultMaster();
        if (layer && layer->Outline()->UsesGlyph(aGlyphIndex)) users.push_back(layer);
    });
    for (TGlyphLayerMaster* layer : users) layer->Decompose();
}

void TFontContainer::ProcessComponentAction(TComponentAction aComponentAction)
{
    if (aComponentAction == comNoChange) return;
    const bool all = aComponentAction == comDecomposeAll;
    // comDecomposeOverScal sets this flag and the next one, so a scaled component or an
    // overlapping one is then enough; comDecomposeScaled sets this one alone.
    const bool scaled = aComponentAction == comDecomposeScaled || aComponentAction == comDecomposeOverScal;
    const bool overlapping =
        aComponentAction == comDecomposeOverlapping || aComponentAction == comDecomposeOverScal;
    ForEachGlyph([&](TGlyphContainer& g) {
        TGlyphLayers& layers = g.Layers();
        // The tests stop at the first that holds: comDecomposeAll inspects no component, and a
        // glyph chosen for a scaled component is not examined for overlaps.
        const bool decompose = all || (scaled && layers.ContainsScaledComponent()) ||
                               (overlapping && layers.ContainsOverlappingComponents());
        if (decompose) layers.Decompose();
    });
}

void TFontContainer::InitCompositeConnections()
{
    // Each pass covers the whole font before the next begins, so the recursion pass meets glyphs
    // whose connections have all been set up. Merging the loops would let it run on a glyph while
    // later glyphs are still unconnected.
    ForEachGlyph([](TGlyphContainer& g) { g.InitCompositeConnections(); });
    ForEachGlyph([](TGlyphContainer& g) { g.FixCompositeRecursion(); });
    ForEachGlyph([](TGlyphContainer& g) { g.DoStateChange({}, {gsLoading}); });
}

void TFontContainer::ForceNotdefOutline(TGlyphContainer& aGlyph)
{
    // A main outline with content is kept, and the layers stay untouched. Past this line whatever
    // the layers hold is discarded and rebuilt for each font master.
    if (const TOutlineBase* main = aGlyph.MainOutline(); main && !main->IsEmpty()) return;
    TGlyphLayers& layers = aGlyph.Layers();
    layers.Clear();
    const int32_t unitsPerEm = UnitsPerEm();
    for (int32_t i = 0; i < fFontMasters->Count(); ++i) {
        TFontMaster* master = fFontMasters->Items(i);
        int32_t height = fFontMasters->MetricsNeeded(*master)->Metrics().CapHeight();
        // A cap height below a quarter of the em is replaced by 0.7 em. With 1000 units per em, a
        // cap height of 0 or 200 becomes 700, while 250 is kept.
        if (unitsPerEm / 4.0 > height) height = static_cast<int32_t>(Round(unitsPerEm * 0.7));
        // Rounding before the multiplication makes the thickness a multiple of 10: a height of 700
        // gives 8.75, rounded to 9, hence 90.
        const auto thickness = static_cast<int32_t>(Round(height * 0.0125) * 10);
        // Three quarters of the height, cut to a whole number: 700 gives 525. The product is
        // formed in 64 bits so that a large height cannot overflow it.
        const auto width = static_cast<int32_t>(int64_t(height) * 3 / 4);
        layers.ForceMaster(master, false)->AddMissingGlyphOutlines(width, height, thickness, thickness);
    }
}

void TFontContainer::AdjustKerningPairs(int32_t, int32_t, int32_t) {}

} // namespace vellumite
