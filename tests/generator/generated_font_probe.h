#pragma once
// A new font document for the template-to-font worker's tests, with the few questions
// they ask of it. Kept apart from the tests themselves: the template's header and the
// font document's headers name constants alike, so no unit includes both.

#include <cstdint>
#include <memory>

#include "fontdata/font_data_types.h"

namespace vellumite {
class TFontContainer;
}

namespace vellumite::testing {

class TGeneratedFontProbe {
public:
    // A new font as the shell makes one (".notdef" and "space").
    explicit TGeneratedFontProbe(bool aIsSymbol = false);
    ~TGeneratedFontProbe();
    TGeneratedFontProbe(const TGeneratedFontProbe&) = delete;
    TGeneratedFontProbe& operator=(const TGeneratedFontProbe&) = delete;

    TFontContainer* Font() const { return fFont.get(); }
    int32_t GlyphCount() const;
    bool IsUpdating() const;
    bool Maps(int32_t aCodepoint) const;
    // Contours of the default-master outline of the glyph mapped to the code point.
    int32_t ContourCount(int32_t aCodepoint) const;
    // Its bounding box (y up); false when nothing is mapped there.
    bool Bounds(int32_t aCodepoint, TDoubleRect& aBox) const;

private:
    std::unique_ptr<TFontContainer> fFont;
};

} // namespace vellumite::testing
