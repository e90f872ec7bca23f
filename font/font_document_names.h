#pragma once
// The naming commands of a font document: its name lists (the font-wide ones and
// those of its default named instance, with every named instance), the tidying after
// an import, the legacy naming block, and the display names of the font and of a
// master or design-space location.

#include <QString>

#include "fontdata/font_naming.h"
#include "platform/streams.h"

namespace vellumite {

class TBaseLayer;
class TFontContainer;

// The font's name lists with the naming rules over them.
TFontNameLists FontNameLists(const TFontContainer& aFont);
// Tidies the family and style names after an import and names the default master
// after the style.
void FixFontNames(const TFontContainer& aFont);
// Reads the naming block of an older project file, then tidies.
void LoadFontNamesFromStream(const TFontContainer& aFont, TStream& aStream);
// The family with its style, the family alone for a variable font; "Font" when empty.
QString FontDisplayName(const TFontContainer& aFont);
// A master's own name; for another location the style of the named instance there,
// else the name of the master there, else the location's axis values.
QString GetLayerName(const TFontContainer& aFont, const TBaseLayer& aLayer);

} // namespace vellumite
