#pragma once
// An ordered list of OpenType feature tags.

#include "fontdata/opentype_tag.h"
#include "platform/genericlist.h"

namespace vellumite {

class TOpenTypeFeatureTagRecList : public TList<TTag> {
public:
    // Appends the tag unless the list holds it; true when appended.
    bool AddFeature(const TTag& tag) {
        if (Contains(tag)) return false;
        Add(tag);
        return true;
    }
};

} // namespace vellumite
