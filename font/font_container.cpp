#include "font/font_container.h"

#include "platform/format.h"

namespace vellumite {

void TGlyphContainer::SetName(const QString& Value)
{
    const qsizetype nul = Value.indexOf(QChar(u'\0'));
    const QString name = nul < 0 ? Value : Value.left(nul);
    fNameChanged = true;
    if (name != fName) {
        fName = name;
        fPropertyChanged = true;
    }
}

TGlyphContainer* TGlyphContainerList::Items(int aIndex) const
{
    if (aIndex < 0 || aIndex >= Count())
        throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {aIndex}));
    return fItems[static_cast<size_t>(aIndex)];
}

} // namespace vellumite
