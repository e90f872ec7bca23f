// Random text and feature settings shaped through shape_text's code path
// (tests/support/shape_text_run.h) with the layout tables of real fonts: DejaVu Sans
// (ligatures, marks, mark-to-ligature) and Noto Sans, each read once.
//
// Input: the first byte picks the font (bit 0), right to left (bit 1) and the script
// guess or 'latn', 'grek', 'cyrl' (bits 2-3); then a feature list in hb-shape's syntax up
// to the first byte 0; then the text as UTF-8.
#include <QString>
#include <memory>

#include "font/font_container.h"
#include "fuzz_input.h"
#include "io/opentype_importer.h"
#include "layoutio/glyph_run.h"
#include "tests/support/shape_text_run.h"

using namespace vellumite;
using namespace vellumite::shapetext;

namespace {

TShapeTextFont* Font(int aIndex)
{
    static std::unique_ptr<TShapeTextFont> fonts[2];
    static const char* const kPaths[2] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                          "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"};
    if (!fonts[aIndex]) fonts[aIndex] = std::make_unique<TShapeTextFont>(QString::fromLatin1(kPaths[aIndex]));
    return fonts[aIndex].get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    size_t split = 0;
    while (split < input.Size && input.Data[split] != 0) ++split;
    const QString features = QString::fromUtf8(reinterpret_cast<const char*>(input.Data), static_cast<qsizetype>(split));
    const size_t textStart = split < input.Size ? split + 1 : split;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(input.Data + textStart),
                                           static_cast<qsizetype>(input.Size - textStart));
    TShapeOptions options;
    QString error;
    if (!ParseFeatures(features, options.Features, error)) return 0;
    options.DirectionGiven = true;
    options.RightToLeft = (input.Choice & 2) != 0;
    static const char* const kScripts[4] = {nullptr, "latn", "grek", "cyrl"};
    if (const char* script = kScripts[(input.Choice >> 2) & 3]) options.Script = TTag(script);
    std::vector<uint32_t> codes;
    for (char32_t c : text.toUcs4()) codes.push_back(static_cast<uint32_t>(c));
    if (codes.size() > 200) codes.resize(200);
    fuzz::Quietly([&] {
        const auto glyphs = ShapeLine(Font(input.Choice & 1)->Font(), codes, options);
        (void)ToJson(glyphs);
    });
    return 0;
}
