/*
 * Adds ready-made accents to a font by importing a carried TrueType resource into a scratch font
 * container and copying single glyph layers out of it. The resource group is built on first use
 * and shared by later calls, while the copying routine takes its group as a parameter, so a caller
 * can supply another. Each copied outline is scaled first and centred second, because the height
 * test measures the scaled ink.
 */
#include "generator/predefined_accents.h"

#include <cmath>

#include "font/font_container.h"
#include "fontdata/carried_data.h"
#include "fontdata/font_data_types.h"
#include "fontdata/resource_group_inline.h"
#include "glyph/glyph_layer.h"
#include "glyph/layer_stack.h"
#include "glyph/layer_outline.h"
#include "io/opentype_importer.h"
#include "platform/streams.h"

namespace vellumite {

TqzkResourceGroupInline& AccentsResourceGroup()
{
    // The lambda runs once, and the group is not deleted, so the returned reference stays valid
    // until the process ends.
    static TqzkResourceGroupInline* group = [] {
        auto* g = new TqzkResourceGroupInline;
        const QByteArray value = CarriedValue("qzkResourceGroupInline1");
        if (!value.isEmpty()) g->LoadData(value);
        return g;
    }();
    return *group;
}

int32_t AddPredefinedAccents(TFontContainer& aFont, int32_t aMid, double aFontGenerationScale,
                             TqzkResourceGroupInline& aGroup)
{
    TFontContainer accents;
    {
        TMemoryStream stream;
        aGroup.SaveResourceToStream(QStringLiteral("accents.ttf"), stream);
        stream.SetPosition(0);
        TOpenTypeImporter importer(&accents);
        importer.ImportFromStream(stream, false);
    }
    TFontMaster* master = aFont.FontMasters()->DefaultMaster();
    const double scale = aFontGenerationScale / 100.0;
    int32_t added = 0;
    for (const int32_t codepoint : kPredefinedAccentCodepoints) {
        TGlyphContainer* source = nullptr;
        TGlyphContainer* existing = nullptr;
        if (aFont.GlyphByCodepoint(codepoint, existing) || !accents.GlyphByCodepoint(codepoint, source)) continue;
        TGlyphLayerMaster* from = source->Layers().DefaultMaster();
        if (!from) continue;
        TGlyphContainer* glyph = aFont.AddCharacterEx(codepoint);
        TGlyphLayerMaster* to = glyph->Layers().ForceMaster(master, false);
        to->CopyFrom(*from);
        TOutlineBase* outline = to->Outline();
        outline->DoTransformScale(scale, scale, TCoordinatePoint{0, 0});
        const TDoubleRect ink = outline->BoundingBoxInk();
        // With ink from 500 to 700, c is 600: aMid 660 moves the outline up by 60, aMid 640 leaves
        // it. A centre at or below 0 also stays, which keeps marks that hang under the baseline
        // there.
        const int32_t c = static_cast<int32_t>(RoundValue((ink.Top + ink.Bottom) / 2));
        if (c > 0 && std::abs(c - aMid) > kAccentMoveTolerance) outline->MoveOutline(0, aMid - c);
        ++added;
    }
    return added;
}

} // namespace vellumite
