#pragma once
// Helpers of the CFF tests: bytes from hex, the message of the error a call raises and
// FreeType's renderings of two fonts compared.
#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/exception.h"
#include "tables/hex_bytes.h"

namespace vellumite::cff {

using vellumite::Hex;

// The message of the engine exception aCall raises; "(no error)" when it raises none.
template <typename F>
QString ErrorOf(F&& aCall)
{
    try {
        aCall();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

// FreeType's unhinted rendering of every glyph of a font at 48 pixels per em: per
// glyph its coverage rows, width, left and top; empty when the font does not load.
struct TGlyphBitmap {
    QByteArray Coverage;
    int32_t Width = -1, Rows = 0, Left = 0, Top = 0;
};
inline std::vector<TGlyphBitmap> FreeTypeBitmaps(const QByteArray& aFont)
{
    std::vector<TGlyphBitmap> glyphs;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return glyphs;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(aFont.constData()), aFont.size(), 0, &face) == 0 &&
        FT_Set_Pixel_Sizes(face, 0, 48) == 0) {
        for (long g = 0; g < face->num_glyphs; ++g) {
            TGlyphBitmap bitmap;
            if (FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_HINTING | FT_LOAD_RENDER) == 0) {
                const FT_Bitmap& b = face->glyph->bitmap;
                for (unsigned row = 0; row < b.rows; ++row)
                    bitmap.Coverage += QByteArray(reinterpret_cast<const char*>(b.buffer + row * b.pitch), b.width);
                bitmap.Width = static_cast<int32_t>(b.width);
                bitmap.Rows = static_cast<int32_t>(b.rows);
                bitmap.Left = face->glyph->bitmap_left;
                bitmap.Top = face->glyph->bitmap_top;
            }
            glyphs.push_back(bitmap);
        }
    }
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return glyphs;
}

// Renders every glyph of both fonts with FreeType at 48 pixels per em, unhinted, and
// counts the glyphs whose ink differs, pixel by pixel where the glyph origin puts it,
// by more than aTolerance (the summed coverage difference, in whole pixels): "n of
// count", or why it could not. Bitmaps may differ in size where one outline's control
// points reach further out than the other's.
inline QString FreeTypeDifferences(const QByteArray& aOriginal, const QByteArray& aOurs, double aTolerance = 0)
{
    const std::vector<TGlyphBitmap> a = FreeTypeBitmaps(aOriginal), b = FreeTypeBitmaps(aOurs);
    if (a.empty() || a.size() != b.size()) return QStringLiteral("fonts not loaded alike");
    auto at = [](const TGlyphBitmap& aBitmap, int32_t x, int32_t y) -> int {
        const int32_t col = x - aBitmap.Left, row = aBitmap.Top - y;
        if (col < 0 || col >= aBitmap.Width || row < 0 || row >= aBitmap.Rows) return 0;
        return uint8_t(aBitmap.Coverage[row * aBitmap.Width + col]);
    };
    int differences = 0;
    for (size_t g = 0; g < a.size(); ++g) {
        if (a[g].Width < 0 || b[g].Width < 0) {
            ++differences;
            continue;
        }
        const int32_t left = std::min(a[g].Left, b[g].Left), right = std::max(a[g].Left + a[g].Width, b[g].Left + b[g].Width);
        const int32_t top = std::max(a[g].Top, b[g].Top), bottom = std::min(a[g].Top - a[g].Rows, b[g].Top - b[g].Rows);
        double sum = 0;
        for (int32_t y = top; y > bottom; --y)
            for (int32_t x = left; x < right; ++x) sum += std::abs(at(a[g], x, y) - at(b[g], x, y)) / 255.0;
        if (sum > aTolerance) ++differences;
    }
    return QStringLiteral("%1 of %2").arg(differences).arg(a.size());
}

} // namespace vellumite::cff
