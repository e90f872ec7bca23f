#pragma once
// The registry of OpenType script tags: descriptions, identifier-like short names,
// and the mapping from Unicode script property values to script tags.
// A tag is four characters padded with blanks, held as one 32-bit value whose
// lowest byte is the first character.

#include <QString>
#include <cstdint>

namespace vellumite {

// Script values besides real tags.
constexpr uint32_t SCRIPT_NONE = 0;
constexpr uint32_t SCRIPT_COMMON = 1;
constexpr uint32_t SCRIPT_INHERITED = 2;
constexpr uint32_t SCRIPT_UNTAGGED = 4;

// The tag value of up to four characters, padded with blanks.
uint32_t MakeTag(const char* text);

bool IsKnownScriptTag(uint32_t tag);
QString ScriptTagToDescription(uint32_t tag);
QString ScriptTagToTrimmedString(uint32_t tag);
uint32_t IndicScriptTagToV2(uint32_t tag);
// The script value of a Unicode script property value (as "Scripts.txt" writes it).
uint32_t ScriptTagFromUnicodeScriptName(const QString& name);

} // namespace vellumite
