#include "lookups/explorer_lookup_nodes.h"

#include "layout/glyph_class.h"
#include "layout/glyph_class_reference_list.h"
#include "layout/gpos_value_layers.h"
#include "lookups/context_rules.h"
#include "lookups/gpos_single_lookup.h"
#include "platform/format.h"

namespace vellumite {

QString TOTLFExplorerGPOSSingle::DisplayName() const
{
    if (!fGPOSSingle) return {};
    const auto* value = fGPOSSingle->Layers().DefaultMaster();
    const QString info = value ? value->Value().ToInfoString() : TOTGPOSValue().ToInfoString();
    const QString name = fGPOSSingle->GlyphClass() ? fGPOSSingle->GlyphClass()->DisplayName() : QString();
    return Format(QStringLiteral("%s - %s"), {name, info});
}

QString TOTLFExplorerContextRule::DisplayName() const
{
    if (!fContextRule) return {};
    return Format(QStringLiteral("%s -> Backtrack: %s Input: %s Lookahead: %s"),
                  {fContextRule->DisplayName(), fContextRule->BackTrack().DescriptionRev(),
                   fContextRule->Input().Description(), fContextRule->LookAhead().Description()});
}

} // namespace vellumite
