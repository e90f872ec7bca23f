/*
 * Builds the one-line texts of explorer nodes from the model items they point to, anew at each
 * call, so that no text is kept here that could go stale; a node whose pointers are not set gives
 * an empty text.
 */
#include "layout/explorer_nodes.h"

#include "layout/glyph_class.h"
#include "layout/glyph_class_reference_list.h"
#include "layout/gsub_simple_items.h"
#include "platform/format.h"

namespace vellumite {

QString TOTLFExplorerClass::DisplayName() const { return fGlyphClass ? fGlyphClass->DisplayName() : QString(); }

QString TOTLFExplorerGPOSXXX::DisplayName() const
{
    QString text;
    if (fGlyphClassFirst) text = Format(QStringLiteral("%s - ..."), {fGlyphClassFirst->DisplayName()});
    if (fGlyphClassSecond) text = Format(QStringLiteral("... - %s"), {fGlyphClassSecond->DisplayName()});
    return text;
}

QString TOTLFExplorerGSUBSimple::DisplayName() const
{
    if (!fGSUBSimple) return {};
    return fGSUBSimple->Input().Description() + QStringLiteral(" -> ") + fGSUBSimple->Output().Description();
}

} // namespace vellumite
