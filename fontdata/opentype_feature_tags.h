#pragma once
// The registry of OpenType feature tags (descriptions, identifier-like short names,
// deprecation, the default set), the text forms of tags, and an ordered list of
// feature tags. Feature tags are four-character TTag values, padded with blanks.

#include <QChar>
#include <QString>
#include <cstdint>

#include "fontdata/opentype_tag.h"
#include "platform/genericlist.h"

namespace vellumite {

// True for a text of 1 to 4 characters, not blank after trimming, all in 0x20..0x7E.
bool IsValidTagString(const QString& text);
// The tag of a valid tag text, padded with blanks; false (tag untouched) for any other text.
bool TryStrToTag(const QString& text, TTag& tag);
bool TryStrToFeatureTag(const QString& text, TTag& tag);

// The padded tag's four characters without the trailing blanks ('yi  ' gives "yi").
QString TagToTrimmedString(const TTag& tag);

// The byte as a character when it is printable (0x20..0x7E, 0xA1..0xFF), else "_".
QChar SafeTagChar(uint8_t b);

// The row's description, " (Deprecated)" appended for a deprecated feature;
// "Unknown_" and the four characters (through SafeTagChar) for a tag not in the registry.
QString FeatureTagToDescription(const TTag& tag);
// The row's short name ("_Deprecated" appended for a deprecated feature);
// "Unknown_" and the trimmed tag for a tag not in the registry.
QString FeatureTagToShortName(const TTag& tag);
// The four characters without the trailing blanks.
QString FeatureTagToTrimmedString(const TTag& tag);
bool IsKnownFeatureTag(const TTag& tag);
bool IsDeprecatedFeatureTag(const TTag& tag);
// One of the features a shaper applies by default.
bool IsDefaultFeatureTag(const TTag& tag);

// The FeatureParams table a feature may carry.
enum class TFeatureParamGroup { fpgUndefined, fpgOpticalSize, fpgStylisticSet, fpgCharacterVariants };
using enum TFeatureParamGroup;
// 'size', 'ss' and two digits, 'cv' and two digits; anything else fpgUndefined.
TFeatureParamGroup FeatureParamGroup(const TTag& tag);
// The number formed by the third and fourth characters (5 for 'ss05'), -1 when they are no digits.
int32_t TagIndex(const TTag& tag);

// The registry's rows in table order (for the lists below and for tests).
struct TOpenTypeFeatureDesc {
    const char* Feature;
    const char16_t* Description;
    const char16_t* ShortName;
    bool Deprecated;
};
int32_t FeatureRegistryCount();
const TOpenTypeFeatureDesc& FeatureRegistryRow(int32_t index);

// An ordered list of feature tags; each tag held padded to four characters.
class TOpenTypeFeatureTagRecList : public TList<TTag> {
public:
    // Appends the tag unless the list holds it; true when appended.
    bool AddFeature(const TTag& tag);
    // As AddFeature, for a tag taken from outside: its four characters must form a valid tag text.
    bool AddFeatureByValue(const TTag& tag);
    // Removes the first occurrence; true when there was one.
    bool RemoveFeature(const TTag& tag);
    // By the four characters, ASCII case ignored.
    void SortByTag();
    void AddDefaultFeatures();
    // 'kern', then 'palt'.
    void AddKernFeature();
    void AddAllKnownFeatures();
    // Comma-separated four-character texts; an item holding a blank or a comma in double quotes.
    QString SaveToString() const;
    // Clears, then appends every item of such a text (outside quotes a blank separates too)
    // that is a valid tag text; duplicates are kept.
    void LoadFromString(const QString& text);
    void Assign(const TOpenTypeFeatureTagRecList& source);
    void DoInclude(const TOpenTypeFeatureTagRecList& other);
    void DoExclude(const TOpenTypeFeatureTagRecList& other);
};

} // namespace vellumite
