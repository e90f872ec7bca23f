#include <gtest/gtest.h>

#include <set>

#include "fontdata/font_data_types.h"
#include "platform/codepages.h"
#include "support/python_reference.h"

using namespace vellumite;

TEST(FontDataEncodings, MacGlyphTableShape) {
    EXPECT_STREQ(MacGlyphTable[0].Name, ".notdef");
    EXPECT_STREQ(MacGlyphTable[3].Name, "space");
    EXPECT_STREQ(MacGlyphTable[257].Name, "dcroat");
    std::set<int> codes;
    int withoutCode = 0;
    for (const TMacGlyphEntry& e : MacGlyphTable) {
        if (e.MacCode < 0) ++withoutCode;
        else EXPECT_TRUE(codes.insert(e.MacCode).second) << e.Name;
    }
    EXPECT_EQ(withoutCode, 33);  // .notdef and the 32 glyphs Mac OS Roman lacks
    EXPECT_EQ(codes.count(127), 0u);

    // The order is the standard Macintosh glyph order of the 'post' table.
    QString out;
    ASSERT_TRUE(RunPython(QStringLiteral("from fontTools.ttLib.standardGlyphOrder import standardGlyphOrder\n"
                                                 "print(' '.join(standardGlyphOrder))"),
                                  out)) << out.toStdString();
    QStringList ours;
    for (const TMacGlyphEntry& e : MacGlyphTable) ours << QString::fromLatin1(e.Name);
    EXPECT_EQ(out, ours.join(' '));
}

TEST(FontDataEncodings, MacRomanSingleCodes) {
    EXPECT_EQ(MacRomanToUnicode(65), 0x41);
    EXPECT_EQ(MacRomanToUnicode(0x8A), 0xE4);
    EXPECT_EQ(MacRomanToUnicode(189), 0x2126);
    EXPECT_EQ(MacRomanToUnicode(219), 0xA4);
    for (int c : {0, 13, 127, 240, 1, 31, -1, 256}) EXPECT_EQ(MacRomanToUnicode(c), -1) << c;

    EXPECT_EQ(UnicodeToMacRoman(0xE9), 142);
    EXPECT_EQ(UnicodeToMacRoman(0x20AC), 219);
    EXPECT_EQ(UnicodeToMacRoman(0xA4), 219);
    EXPECT_EQ(UnicodeToMacRoman(0x2126), 189);
    EXPECT_EQ(UnicodeToMacRoman(0x3A9), -1);
    EXPECT_EQ(UnicodeToMacRoman(0), 0);
    EXPECT_EQ(UnicodeToMacRoman(0x0D), 13);
    EXPECT_EQ(UnicodeToMacRoman(0x141), -1);
    EXPECT_EQ(UnicodeToMacRoman(0xA0), 202);
}

TEST(FontDataEncodings, MacRomanAgreesWithPythonCodec) {
    // Python's mac_roman is the post-1998 table: the euro at 219, the Greek Omega at
    // 189, U+2044 at 218, U+00B7 at 225 and the Apple logo at 240. Our table keeps the
    // glyph-set values there; every other code must agree.
    QString out;
    ASSERT_TRUE(RunPython(QStringLiteral("print(' '.join('%d' % ord(bytes([b]).decode('mac_roman')) "
                                                 "for b in range(32, 256) if b != 127))"),
                                  out)) << out.toStdString();
    const QStringList theirs = out.split(' ');
    const std::set<int> different = {189, 218, 219, 225, 240};
    int i = 0;
    for (int b = 32; b < 256; ++b) {
        if (b == 127) continue;
        const int expected = theirs[i++].toInt();
        if (different.count(b)) continue;
        EXPECT_EQ(MacRomanToUnicode(b), expected) << b;
        EXPECT_EQ(UnicodeToMacRoman(expected), b) << b;
    }
    EXPECT_EQ(MacRomanToUnicode(218), 0x2215);
    EXPECT_EQ(MacRomanToUnicode(225), 0x2219);
}

TEST(FontDataEncodings, MacRomanStrings) {
    EXPECT_EQ(MacRomanStringToUnicode(QByteArray::fromHex("480d01f0")),
              QStringLiteral("H\r ") + QChar(AnsiByteToUnicode(0xF0)));
    EXPECT_EQ(UnicodeToMacRomanString(QStringLiteral("a") + QChar(0) + QStringLiteral("\r\nb")), "a\r\nb");
    EXPECT_EQ(UnicodeToMacRomanString(QStringLiteral("\u00E9\u20AC")), QByteArray::fromHex("8edb"));
    // A character without a code takes the code of its best-fit ANSI byte.
    EXPECT_EQ(UnicodeToMacRomanString(QStringLiteral("\u0100")), "A");
    // Characters after a surrogate pair still find their own fallback byte.
    EXPECT_EQ(UnicodeToMacRomanString(QStringLiteral("\U0001F600\u0100\u0112")), "?AE");
}

TEST(FontDataEncodings, AnsiAndSymbolCodes) {
    EXPECT_EQ(AnsiCodeToUnicode(0xF041), 0x41);
    EXPECT_EQ(AnsiCodeToUnicode(0x141), -1);
    EXPECT_EQ(AnsiCodeToUnicode(0x80), 0x20AC);
    EXPECT_EQ(AnsiCodeToUnicode(0x81), 0x81);
    EXPECT_EQ(AnsiCodeToUnicode(-1), -1);
    EXPECT_EQ(AnsiCodeToUnicode(0xF0FF), 0xFF);
    EXPECT_EQ(UnicodeToSymbolCode('A'), 0xF041);
    EXPECT_EQ(UnicodeToSymbolCode(0x20AC), 0xF080);
    EXPECT_EQ(UnicodeToSymbolCode(0x3042), -1);
    EXPECT_EQ(UnicodeToSymbolCode(0x1F600), -1);
}

TEST(FontDataEncodings, StandardEncoding) {
    EXPECT_EQ(StandardEncodingToUnicode(39), 0x2019);
    EXPECT_EQ(StandardEncodingToUnicode(96), 0x2018);
    EXPECT_EQ(StandardEncodingToUnicode(65), 0x41);
    EXPECT_EQ(StandardEncodingToUnicode(180), 0x2219);
    EXPECT_EQ(StandardEncodingToUnicode(251), 0xDF);
    for (int c : {127, 160, 176, 31, 252, 255, -3}) EXPECT_EQ(StandardEncodingToUnicode(c), -1) << c;
}

TEST(FontDataEncodings, StandardEncodingAgreesWithFontTools) {
    // Every code of the Standard Encoding through its glyph name and the Adobe Glyph
    // List; periodcentered is the one glyph this system reads as U+2219.
    QString out;
    ASSERT_TRUE(RunPython(QStringLiteral("from fontTools.encodings.StandardEncoding import StandardEncoding\n"
                                                 "from fontTools.agl import toUnicode\n"
                                                 "def cp(n):\n"
                                                 "  if n == '.notdef': return -1\n"
                                                 "  if n == 'periodcentered': return 0x2219\n"
                                                 "  return ord(toUnicode(n))\n"
                                                 "print(' '.join(str(cp(n)) for n in StandardEncoding))"),
                                  out)) << out.toStdString();
    const QStringList theirs = out.split(' ');
    ASSERT_EQ(theirs.size(), 256);
    for (int code = 0; code < 256; ++code) EXPECT_EQ(StandardEncodingToUnicode(code), theirs[code].toInt()) << code;
}

TEST(FontDataEncodings, LegacyCodePagesThroughIconv) {
    bool invalid = true;
    EXPECT_EQ(CodePageToUnicode(932, QByteArray::fromHex("82a0"), &invalid), QStringLiteral("\u3042"));
    EXPECT_FALSE(invalid);
    EXPECT_EQ(UnicodeToCodePage(932, QStringLiteral("\u3042"), &invalid), QByteArray::fromHex("82a0"));
    EXPECT_FALSE(invalid);
    // Characters a code page lacks become "?" and are reported.
    EXPECT_EQ(UnicodeToCodePage(1250, QStringLiteral("a\u3042\U0001F600b"), &invalid), "a??b");
    EXPECT_TRUE(invalid);
    EXPECT_EQ(CodePageToUnicode(932, QByteArray::fromHex("41ff42"), &invalid), QStringLiteral("A\uFFFDB"));
    EXPECT_TRUE(invalid);
    EXPECT_EQ(CodePageToUnicode(1251, QByteArray::fromHex("c0"), &invalid), QStringLiteral("\u0410"));
    EXPECT_EQ(CodePageToUnicode(708, QByteArray::fromHex("c7"), &invalid), QStringLiteral("\u0627"));
    EXPECT_TRUE(IsCodePageAvailable(437));
    EXPECT_FALSE(IsCodePageAvailable(99999));
    EXPECT_EQ(CodePageToUnicode(99999, "x", &invalid), QString());
    EXPECT_TRUE(invalid);
    // The ANSI code page keeps the system's mapping of the five undefined bytes.
    EXPECT_EQ(CodePageToUnicode(1252, QByteArray::fromHex("80818d"), &invalid), QStringLiteral("\u20AC\u0081\u008D"));
}
