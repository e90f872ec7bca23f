#pragma once
// The registry of OpenType script tags: descriptions, identifier-like short names,
// and the mapping from Unicode script property values to script tags.
// Script tags are four-character TTag values (padded with blanks, as in a file).

#include <QString>

#include "fontdata/opentype_tag.h"

namespace vellumite {

// Script values besides real tags: no script known, and the Unicode scripts that have no
// OpenType tag of their own.
constexpr TTag SCRIPT_NONE = TTag();
constexpr TTag SCRIPT_COMMON = TTag::FromValue(1);
constexpr TTag SCRIPT_INHERITED = TTag::FromValue(2);
constexpr TTag SCRIPT_UNTAGGED = TTag::FromValue(4);
// Two different scripts met in one glyph or run.
constexpr TTag SCRIPT_MIXED = TTag::FromValue(8);

// Two script values merged: none yields the other, then inherited, then common;
// equal values stay; two different scripts give SCRIPT_MIXED.
TTag CombineScripts(const TTag& a, const TTag& b);

bool IsKnownScriptTag(const TTag& tag);
QString ScriptTagToDescription(const TTag& tag);
// The four characters without the trailing blanks ('yi  ' gives "yi").
QString ScriptTagToTrimmedString(const TTag& tag);
TTag IndicScriptTagToV2(const TTag& tag);
// The script value of a Unicode script property value (as "Scripts.txt" writes it).
TTag ScriptTagFromUnicodeScriptName(const QString& name);

} // namespace vellumite
