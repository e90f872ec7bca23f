#pragma once
// The registry of OpenType script tags: descriptions, identifier-like short names,
// and the mapping from Unicode script property values to script tags.
// Script tags are four-character TTag values (padded with blanks, as in a file).

#include <QString>
#include <cstdint>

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

// True for the values that join a neighbouring script run: none, Common, Inherited.
bool IsNeutralScript(const TTag& script);
bool IsKnownScriptTag(const TTag& tag);
inline bool IsKnownScript(const TTag& script) { return IsKnownScriptTag(script); }
QString ScriptTagToDescription(const TTag& tag);
// The four characters without the trailing blanks ('yi  ' gives "yi").
QString ScriptTagToTrimmedString(const TTag& tag);
TTag IndicScriptTagToV2(const TTag& tag);
// The scripts written from right to left.
bool IsRightToLeftScript(const TTag& tag);
// Direction 0 is left to right, 1 right to left; any other direction matches every script.
bool ScriptMatchesDirection(const TTag& tag, int32_t direction);
// The script value of a Unicode script property value (as "Scripts.txt" writes it).
TTag ScriptTagFromUnicodeScriptName(const QString& name);

// The registry's rows in table order (for tests).
struct TOpenTypeScriptDesc {
    const char* Tag;
    const char16_t* Description;
};
int32_t ScriptRegistryCount();
const TOpenTypeScriptDesc& ScriptRegistryRow(int32_t index);
// The identifier-like short name of a row's description.
QString ScriptRegistryShortName(int32_t index);

} // namespace vellumite
