#include "font/glyph_lists.h"

#include "platform/format.h"

namespace vellumite {

TGlyphContainer* TGlyphContainerList::Items(int aIndex) const
{
    if (aIndex < 0 || aIndex >= Count())
        throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {aIndex}));
    return fItems[static_cast<size_t>(aIndex)];
}

} // namespace vellumite
