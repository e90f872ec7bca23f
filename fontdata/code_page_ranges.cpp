/*
 * Decides which code pages a font supports by counting how many characters of each page's table it
 * maps. SupportsCodePage takes the table named by a key out of the shared resource group,
 * TCodePageList parses it into code points, and the two range methods turn the answers into bits
 * of the OS/2 words. GlobalCodePagesResource starts out null, and until it is set every table test
 * answers false. Tables are extracted and parsed again on each call.
 */
#include "fontdata/code_page_ranges.h"

#include <QFileInfo>
#include <mutex>

#include "fontdata/font_data_types.h"
#include "fontdata/resource_group_inline.h"
#include "platform/strutils.h"
#include "platform/textlines.h"

namespace vellumite {

TqzkResourceGroupInline* GlobalCodePagesResource = nullptr;

namespace {
TCodePages gCodePages;
// Taking a table moves the group's stream: one extraction at a time.
std::mutex gGroupLock;
} // namespace

TCodePages* GlobalCodePages = &gCodePages;

bool IsWindows1252Char(uint32_t c) {
    // 0x80 to 0x9F is left out: Windows-1252 places printable characters at those bytes, and their
    // Unicode values are the cases below.
    if (c <= 0x7F || (c >= 0xA0 && c <= 0xFF)) return true;
    switch (c) {
    case 0x0152: case 0x0153: case 0x0160: case 0x0161: case 0x0178: case 0x017D:
    case 0x017E: case 0x0192: case 0x02C6: case 0x02DC: case 0x2013: case 0x2014:
    case 0x2018: case 0x2019: case 0x201A: case 0x201C: case 0x201D: case 0x201E:
    case 0x2020: case 0x2021: case 0x2022: case 0x2026: case 0x2030: case 0x2039:
    case 0x203A: case 0x20AC: case 0x2122:
        return true;
    default:
        return false;
    }
}

void TCodePageList::LoadFromFile(const QString& TheFilename) {
    QStringList lines;
    try {
        if (QFileInfo(TheFilename).isFile()) lines = ReadTextFileLines(TheFilename);
    } catch (const Exception&) {
        lines.clear();
    }
    LoadFromStrings(lines);
}

void TCodePageList::LoadFromStream(TStream& Stream) {
    QStringList lines;
    try {
        // SupportsCodePage passes a stream that has just been written, so reading has to start
        // again at the beginning.
        Stream.SetPosition(0);
        lines = ReadTextLines(Stream);
    } catch (const Exception&) {
        lines.clear();
    }
    LoadFromStrings(lines);
}

void TCodePageList::LoadFromStrings(const QStringList& lines) {
    Clear();
    const QString semicolon = QStringLiteral(";");
    for (QString line : lines) {
        const QString code = ExtractToken(line, semicolon);
        if (code.isEmpty() || code.startsWith(u'#')) continue;
        // The second field carries the Unicode value; the first one only serves to skip blank and
        // "#" lines. The fallback 0 lies below 32, so the range test drops it.
        const int32_t value = HexToIntDef(ExtractToken(line, semicolon), 0);
        if (value < 0) continue;
        const uint32_t v = static_cast<uint32_t>(value);
        // Leaves out control characters, the surrogates and the private use area U+E000 to U+F8FF.
        const bool counts = (v >= 32 && v <= 126) || (v >= 160 && v <= 0xD7FF) || (v >= 0xF900 && v <= 0x10FFFF);
        // Characters shared with Windows-1252 are dropped by default, so that a plain Latin font
        // does not score on every other code page.
        if (counts && !(FIgnoreLatin1 && IsWindows1252Char(v))) Add(v);
    }
}

bool TCodePages::SupportsCodePage(const QString& Key, const TCodePageFont& aFontContainerList) const {
    if (!GlobalCodePagesResource) return false;
    TCodePageList list;
    try {
        TMemoryStream table;
        {
            std::lock_guard<std::mutex> lock(gGroupLock);
            GlobalCodePagesResource->SaveResourceToStream(Key + QStringLiteral(".dat"), table);
        }
        list.LoadFromStream(table);
    } catch (const Exception&) {
        return false;
    }
    if (list.IsEmpty()) return false;
    int64_t found = 0;
    // Glyph 0 counts as unmapped, like -1. Duplicates in the table weigh in both the total and the
    // found count.
    for (uint32_t v : list)
        if (aFontContainerList.GlyphIndexByCodepoint(static_cast<int32_t>(v)) > 0) ++found;
    const double count = list.Count();
    // Small tables need 82 %, those from 1000 entries on only 14 %: of 120 characters 99 must be
    // mapped (98.4 rounded up by the comparison), of 7000 only 980.
    const double threshold = list.Count() < 1000 ? count * 82 / 100 : count * 14 / 100;
    return found > 0 && static_cast<double>(found) >= threshold;
}

uint32_t TCodePages::CalculatedCodePageRange1(const TCodePageFont& font, uint32_t C) const {
    if (font.IsSymbol()) return 0x80000000u;
    uint32_t r = 1;
    auto set = [&r](int bit, bool on) {
        if (on) r |= uint32_t(1) << bit;
    };
    // Bits 18 to 20 are never added, only kept when C has them and the table agrees. Bit 17 is
    // kept untested, or added when none of those three is in C; bit 21 is copied.
    auto has = [C](int bit) { return (C >> bit) & 1u; };
    set(1, SupportsCodePage("MSWC1250", font));
    set(2, SupportsCodePage("MSWC1251", font));
    set(3, SupportsCodePage("MSWC1253", font));
    set(4, SupportsCodePage("MSWC1254", font));
    set(5, font.SupportsCharacterRange(0x0590, 0x05FF) || SupportsCodePage("MSWC1255", font));
    set(6, font.SupportsCharacterRange(0x0600, 0x06FF) || SupportsCodePage("MSWC1256", font));
    set(7, SupportsCodePage("MSWC1257", font));
    set(8, SupportsCodePage("MSWC1258", font));
    set(16, SupportsCodePage("MSWC874", font));
    set(17, has(17) || (!has(18) && !has(19) && !has(20) && SupportsCodePage("MSWC932", font)));
    set(18, has(18) && SupportsCodePage("MSWC936", font));
    set(19, has(19) && SupportsCodePage("MSWC949", font));
    set(20, has(20) && SupportsCodePage("MSWC950", font));
    set(21, has(21));
    set(29, SupportsCodePage("MCROMAN", font));
    set(30, SupportsCodePage("OEM", font));
    return r;
}

uint32_t TCodePages::CalculatedCodePageRange2(const TCodePageFont& font) const {
    if (font.IsSymbol()) return 0;
    // The position gives the bit: entry 0 sets bit 16 and entry 15 sets bit 31, so reordering the
    // keys changes the result.
    static const char* const keys[16] = {"MSWC869", "MSWC866", "MSWC865", "MSWC864", "MSWC863", "MSWC862",
                                         "MSWC861", "MSWC860", "MSWC857", "MSWC855", "MSWC852", "MSWC775",
                                         "MSWC737", "MSWC708", "MSWC850", "MSWC437"};
    uint32_t r = 0;
    for (int i = 0; i < 16; ++i)
        if (SupportsCodePage(QString::fromLatin1(keys[i]), font)) r |= uint32_t(1) << (16 + i);
    return r;
}

uint64_t TCodePages::CalculatedCodePageRanges(const TCodePageFont& font) const {
    // The cast comes before the shift because shifting a 32-bit value by 32 is undefined.
    return (uint64_t(CalculatedCodePageRange2(font)) << 32) |
           CalculatedCodePageRange1(font, font.CodePageRange1());
}

} // namespace vellumite
