#pragma once
// An ordered list of OpenType feature tags (four characters, first in the low byte).

#include <cstdint>

#include "platform/genericlist.h"

namespace vellumite {

class TOpenTypeFeatureTagRecList : public TList<uint32_t> {
public:
    // Appends the tag unless the list holds it; true when appended.
    bool AddFeature(uint32_t tag) {
        if (Contains(tag)) return false;
        Add(tag);
        return true;
    }
};

} // namespace vellumite
