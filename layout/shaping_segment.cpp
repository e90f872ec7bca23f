#include "layout/shaping_segment.h"

#include "font/glyph_container.h"
#include "layout/glyph_class.h"
#include "platform/format.h"

namespace vellumite {

void TCustomScriptSegment::StoreFirstClassMatch(const TGlyphClass* aClass, int32_t aIndex,
                                                const TGlyphContainer* aGlyph)
{
    StoreInfo(Format(QStringLiteral("Class based match for first %s - Index %d : %s"),
                     {aClass ? aClass->Name() : QString(), aIndex, aGlyph ? aGlyph->Name() : QString()}));
}

} // namespace vellumite
