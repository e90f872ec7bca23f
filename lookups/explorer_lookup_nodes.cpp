/*
 * Builds the labels the layout explorer shows for pair, single and context rule items. Each node
 * points at its item and composes the text anew on every call, so edits to the item show without
 * any update step; a node without an item gives an empty label. Values are taken from the default
 * master alone.
 */
#include "lookups/explorer_lookup_nodes.h"

#include "layout/glyph_class.h"
#include "layout/glyph_class_reference_list.h"
#include "layout/gpos_value_layers.h"
#include "lookups/context_rules.h"
#include "lookups/gpos_pair_lookup.h"
#include "lookups/gpos_single_lookup.h"
#include "platform/format.h"

namespace vellumite {

namespace {

// The information text of a value list's default-master value ("no change" without one).
QString DefaultInfo(const TGPOSValueLayers& aLayers)
{
    const auto* value = aLayers.DefaultMaster();
    return value ? value->Value().ToInfoString() : TOTGPOSValue().ToInfoString();
}

// A missing class becomes empty text, so the label keeps its separators.
QString NameOf(const TGlyphClass* aClass) { return aClass ? aClass->DisplayName() : QString(); }

} // namespace

QString TOTLFExplorerGPOSPair::DisplayName() const
{
    if (!fGPOSPair) return {};
    return Format(QStringLiteral("%s %s - %s %s"),
                  {NameOf(fGPOSPair->ClassFirst()), NameOf(fGPOSPair->ClassSecond()),
                   DefaultInfo(fGPOSPair->LayersFirst()), DefaultInfo(fGPOSPair->LayersSecond())});
}

QString TOTLFExplorerGPOSSingle::DisplayName() const
{
    if (!fGPOSSingle) return {};
    const QString info = DefaultInfo(fGPOSSingle->Layers());
    const QString name = fGPOSSingle->GlyphClass() ? fGPOSSingle->GlyphClass()->DisplayName() : QString();
    return Format(QStringLiteral("%s - %s"), {name, info});
}

QString TOTLFExplorerContextRule::DisplayName() const
{
    if (!fContextRule) return {};
    // The backtrack goes through DescriptionRev so that its closest glyph is printed last, next to
    // the input that follows it.
    return Format(QStringLiteral("%s -> Backtrack: %s Input: %s Lookahead: %s"),
                  {fContextRule->DisplayName(), fContextRule->BackTrack().DescriptionRev(),
                   fContextRule->Input().Description(), fContextRule->LookAhead().Description()});
}

} // namespace vellumite
