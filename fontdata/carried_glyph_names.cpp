#include "fontdata/carried_glyph_names.h"

#include <cstring>

namespace vellumite {

// Generated at build time from the Adobe Glyph List that fontTools ships.
extern const char kGlyphListDat[];
extern const int kGlyphListDat_size;
extern const char kGlyphNamesLegacyDat[];
extern const int kGlyphNamesLegacyDat_size;

QByteArray GlyphNamesCarriedValue(const char* component)
{
    if (std::strcmp(component, "qzkRIAGLFN") == 0)
        return QByteArray::fromRawData(kGlyphListDat, kGlyphListDat_size);
    if (std::strcmp(component, "riLegacyGlyphNames") == 0)
        return QByteArray::fromRawData(kGlyphNamesLegacyDat,
                                       kGlyphNamesLegacyDat_size);
    return QByteArray();
}

} // namespace vellumite
