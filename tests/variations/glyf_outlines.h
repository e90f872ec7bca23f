/*
 * Walks the glyphs in index order and pushes one outline for each, even an empty one, so a
 * position in the result is the glyph's index. Simple glyphs are decoded to absolute points and
 * contour ends; composites give one offset per component and are not resolved into points. The
 * advance is set before the glyph data is looked at, so a glyph without data still has it.
 */
#pragma once
// The default outlines of a TrueType font's glyphs in the numbering gvar uses, read
// from glyf, loca, hmtx and maxp for the tests and the benchmark of glyph variations.

#include <QByteArray>
#include <vector>

#include "font_file_tables.h"
#include "variations/glyph_variation_data.h"

namespace vellumite::testfonts {

struct TFontOutlines {
    std::vector<TVarGlyphOutline> Glyphs;
    // The pointers refer into Glyphs, so this object must outlive them and Glyphs must not grow or
    // be reassigned meanwhile.
    std::vector<const TVarGlyphOutline*> Pointers() const
    {
        std::vector<const TVarGlyphOutline*> p;
        for (const auto& g : Glyphs)
            p.push_back(&g);
        return p;
    }
};

// Reads the same two bytes as signed: 0xFFF6 gives -10.
inline int16_t S16(const QByteArray& b, int64_t at) { return static_cast<int16_t>(BE16(b, at)); }

// Empty when the font is missing or its tables do not read.
inline TFontOutlines ReadOutlines(const QString& aPath)
{
    TFontOutlines result;
    const QByteArray head = FontTable(aPath, "head"), maxp = FontTable(aPath, "maxp"), loca = FontTable(aPath, "loca"),
                     glyf = FontTable(aPath, "glyf"), hhea = FontTable(aPath, "hhea"), hmtx = FontTable(aPath, "hmtx");
    if (head.size() < 54 || maxp.size() < 6 || hhea.size() < 36 || glyf.isEmpty())
        return result;
    const bool longLoca = S16(head, 50) != 0;
    const int glyphs = BE16(maxp, 4);
    const int hmetrics = BE16(hhea, 34);
    for (int g = 0; g < glyphs; ++g) {
        TVarGlyphOutline o;
        // hmtx stores advances for the first hmetrics glyphs only, and later glyphs share the last
        // one. With 3 metrics, glyph 10 reads record 2, at byte 8.
        const int m = std::min(g, hmetrics - 1);
        o.AdvanceWidth = BE16(hmtx, 4 * m);
        // Short loca entries hold half the byte offset, so 50 means byte 100. The following entry
        // marks the end of the glyph.
        const uint32_t from = longLoca ? BE32(loca, 4 * g) : 2u * BE16(loca, 2 * g);
        const uint32_t to = longLoca ? BE32(loca, 4 * g + 4) : 2u * BE16(loca, 2 * g + 2);
        if (to > from) {
            const QByteArray d = glyf.mid(from, to - from);
            const int contours = S16(d, 0);
            if (contours > 0) {
                o.GlyphType = gtSimple;
                for (int k = 0; k < contours; ++k)
                    o.ContourEnds.push_back(BE16(d, 10 + 2 * k));
                // Contour ends are inclusive point indexes, so the last one plus one is the point
                // count.
                const int points = o.ContourEnds.back() + 1;
                qsizetype at = 10 + 2 * contours;
                // Skips the instruction length and the instructions. With 2 contours the length is
                // at byte 14 and the flags start at 16 plus its value.
                at += 2 + BE16(d, at);
                std::vector<uint8_t> flags;
                while (static_cast<int>(flags.size()) < points) {
                    const uint8_t f = uint8_t(d[at++]);
                    flags.push_back(f);
                    // Bit 8 says that the next byte counts extra copies: a count of 3 gives four
                    // equal flags in all.
                    if (f & 8)
                        for (int r = uint8_t(d[at++]); r > 0; --r)
                            flags.push_back(f);
                }
                std::vector<int> xs, ys;
                int v = 0;
                for (int i = 0; i < points; ++i) {
                    const uint8_t f = flags[i];
                    // With bit 2 the delta is one unsigned byte and bit 16 its sign, so byte 10
                    // without bit 16 moves by -10. Without bit 2, bit 16 means x is unchanged and
                    // no bytes are stored.
                    if (f & 2) {
                        const int dx = uint8_t(d[at++]);
                        v += (f & 16) ? dx : -dx;
                    } else if (!(f & 16)) {
                        v += S16(d, at);
                        at += 2;
                    }
                    xs.push_back(v);
                }
                // The y deltas follow all the x deltas, so the sum restarts at 0 while the read
                // position carries on.
                v = 0;
                for (int i = 0; i < points; ++i) {
                    const uint8_t f = flags[i];
                    if (f & 4) {
                        const int dy = uint8_t(d[at++]);
                        v += (f & 32) ? dy : -dy;
                    } else if (!(f & 32)) {
                        v += S16(d, at);
                        at += 2;
                    }
                    ys.push_back(v);
                }
                for (int i = 0; i < points; ++i)
                    o.Points.push_back({double(xs[i]), double(ys[i])});
            } else if (contours < 0) {
                o.GlyphType = gtComposite;
                qsizetype at = 10;
                for (;;) {
                    const uint16_t flags = BE16(d, at);
                    // Steps over the flags and the component's glyph index, which is not kept.
                    at += 4;
                    double x = 0, y = 0;
                    if (flags & 1) {
                        x = S16(d, at), y = S16(d, at + 2);
                        at += 4;
                    } else {
                        x = int8_t(d[at]), y = int8_t(d[at + 1]);
                        at += 2;
                    }
                    if (!(flags & 2))
                        x = y = 0;  // point matching: no offset
                    // Pushed for point matching too, so that offsets stay in step with the
                    // components.
                    o.ComponentOffsets.push_back({x, y});
                    // Skips the transform: one scale (2 bytes), separate x and y scales (4) or a
                    // 2x2 matrix (8). The next component starts right after it.
                    at += (flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0;
                    if (!(flags & 0x20))
                        break;
                }
            }
        }
        result.Glyphs.push_back(std::move(o));
    }
    return result;
}

} // namespace vellumite::testfonts
