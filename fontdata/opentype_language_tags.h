#pragma once
// The registry of OpenType language-system tags and the conversions on them.
// Language tags are four-character TTag values, padded with blanks; the default
// language system has the value 0 and is written "DFLT".

#include <QString>
#include <cstdint>

#include "fontdata/opentype_tag.h"

namespace vellumite {

constexpr TTag DEFAULT_LANGUAGE_TAG = TTag::FromValue(0);

bool IsKnownLanguageTag(const TTag& tag);
// The description of the first row with the tag, else "Unknown".
QString LanguageTagToDescription(const TTag& tag);
// The four characters without the trailing blanks; "DFLT" for the default language system.
QString LanguageTagToTrimmedString(const TTag& tag);
// Fonts in the wild write registered language tags in lower case: the tag with its ASCII
// letters upper-cased, and true when that changed something and the result is registered.
bool TryFixLanguageTagCase(const TTag& tag, TTag& fixed);

// The registry's rows in table order (for tests).
struct TOpenTypeLanguageDesc {
    const char* Tag;
    const char16_t* Description;
};
int32_t LanguageRegistryCount();
const TOpenTypeLanguageDesc& LanguageRegistryRow(int32_t index);

} // namespace vellumite
