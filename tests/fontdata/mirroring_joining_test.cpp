/*
 * Checks the mirrored character pairs, the Arabic joining types and the conversions between code
 * pages and Unicode. The first two are loaded from the installed Unicode data files, which must be
 * present at the paths used, and from small streams that hold the odd lines. Both lists are kept
 * in code point order after loading, whatever the order of the file. The conversions need no
 * loading and report a single character they cannot convert as -1.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fontdata/unicode_mirroring_joining.h"

using namespace vellumite;

TEST(MirroringPairs, RealFile) {
    TUnicodeOMPL ompl;
    ompl.LoadFromFile("/usr/share/unicode/BidiMirroring.txt");
    ASSERT_GT(ompl.Count(), 300);
    EXPECT_TRUE(ompl.SortedByCodepoint());
    uint64_t mirror = 0;
    EXPECT_TRUE(ompl.Exists(0x28, mirror));
    EXPECT_EQ(mirror, 0x29u);
    EXPECT_TRUE(ompl.Exists(0x29, mirror));
    EXPECT_EQ(mirror, 0x28u);
    EXPECT_TRUE(ompl.Exists(0xAB, mirror));
    EXPECT_EQ(mirror, 0xBBu);
    // A value no lookup would give, to show that a miss leaves the output argument alone.
    mirror = 77;
    EXPECT_FALSE(ompl.Exists(0x41, mirror));
    EXPECT_EQ(mirror, 77u);
    EXPECT_FALSE(ompl.Exists(-1, mirror));
}

TEST(MirroringPairs, LinesAndOrder) {
    TUnicodeOMPL ompl;
    // The byte order mark and the comment with a semicolon must both be skipped. The pairs come in
    // falling order, so loading has to sort them; the lines with a bad or an empty field are
    // dropped.
    TMemoryStream stream{QByteArray("\xEF\xBB\xBF# comment; 0001\n\n"
                                    "0029; 0028 # RIGHT PARENTHESIS\n"
                                    "0028; 0029 # LEFT PARENTHESIS\n"
                                    "XXXX; 0029\n0030; \n")};
    ompl.LoadFromStream(stream);
    ASSERT_EQ(ompl.Count(), 2);
    EXPECT_EQ(ompl.Items(0)->UnicodeValue, 0x28u);
    EXPECT_EQ(ompl.Items(1)->UnicodeValue, 0x29u);
    EXPECT_THROW(ompl.LoadFromFile("/nonexistent/BidiMirroring.txt"), EFOpenError);
}

TEST(ArabicJoining, RealFile) {
    TUnicodeArabicShapingEntries e;
    e.LoadFromFile("/usr/share/unicode/ArabicShaping.txt");
    ASSERT_GT(e.Count(), 500);
    EXPECT_EQ(e.GetArabicShapingEntry(0x628), OTJTDualJoining);
    EXPECT_EQ(e.GetArabicShapingEntry(0x627), OTJTRightJoining);
    EXPECT_EQ(e.GetArabicShapingEntry(0x640), OTJTJoinCausing);
    EXPECT_EQ(e.GetArabicShapingEntry(0x41), OTJTUndefined);
    EXPECT_EQ(e.GetArabicShapingEntry(-1), OTJTUndefined);
    for (int i = 1; i < e.Count(); ++i) ASSERT_LE(e.Items(i - 1)->CodePoint, e.Items(i)->CodePoint);
    // Every code point answers the type of its first entry, or none.
    std::vector<int> expected(0x110000, OTJTUndefined);
    // Walking backwards writes the first entry of a repeated code point last, so its type is the
    // one that stays.
    for (int i = e.Count(); i-- > 0;) expected[e.Items(i)->CodePoint] = e.Items(i)->JoiningType;
    for (int32_t cp = 0; cp < 0x110000; ++cp) ASSERT_EQ(e.GetArabicShapingEntry(cp), expected[size_t(cp)]) << cp;
    EXPECT_EQ(e.GetArabicShapingEntry(0x110000), OTJTUndefined);
}

TEST(ArabicJoining, TypeField) {
    TUnicodeArabicShapingEntries e;
    // The type is read with the blanks around it ignored, and the fourth field may be absent. An
    // unknown letter such as Q still makes an entry, with the undefined type, hence four entries.
    TMemoryStream stream{QByteArray("# header\n"
                                    "0610; ARABIC SIGN SALLALLAHOU; T ; No_Joining_Group\n"
                                    "0600; ARABIC NUMBER SIGN; U; No_Joining_Group\n"
                                    "0700; SOMETHING; Q; X\n"
                                    "0701; LEFT; L\n")};
    e.LoadFromStream(stream);
    ASSERT_EQ(e.Count(), 4);
    EXPECT_EQ(e.GetArabicShapingEntry(0x610), OTJTTransparent);
    EXPECT_EQ(e.GetArabicShapingEntry(0x600), OTJTNonJoining);
    EXPECT_EQ(e.GetArabicShapingEntry(0x700), OTJTUndefined);
    EXPECT_EQ(e.GetArabicShapingEntry(0x701), OTJTLeftJoining);
    // Unlike the mirroring list, this one does not raise for a missing file; it ends up empty, and
    // the four entries are gone.
    e.LoadFromFile("/nonexistent/ArabicShaping.txt");
    EXPECT_EQ(e.Count(), 0);
}

TEST(CodePageCharacters, SingleCodes) {
    EXPECT_EQ(CodePageCharToUnicode(0x41, 1252), 0x41);
    EXPECT_EQ(CodePageCharToUnicode(0x80, 1252), 0x20AC);
    // A two-byte character is passed as one number with the lead byte high: 0x82, 0xA0 is 0x82A0.
    EXPECT_EQ(CodePageCharToUnicode(0x82A0, 932), 0x3042);
    EXPECT_EQ(CodePageCharToUnicode(0, 1252), -1);
    EXPECT_EQ(CodePageCharToUnicode(-3, 1252), -1);
    EXPECT_EQ(CodePageCharToUnicode(0x82, 932), -1);  // a lead byte alone
    // The Vietnamese code page holds a letter back for a combining mark that may follow.
    EXPECT_EQ(CodePageCharToUnicode(0x41, 1258), 0x41);
    EXPECT_EQ(CodePageTextToUnicode("abc", 1258), "abc");
    EXPECT_EQ(UnicodeToCodePageChar(0x3042, 932), 0x82A0);
    EXPECT_EQ(UnicodeToCodePageChar(0x416, 1252), -1);
    EXPECT_EQ(UnicodeToCodePageChar(0x416, 1251), 0xC6);
    EXPECT_EQ(UnicodeToCodePageChar(-1, 1252), -1);
}

TEST(CodePageCharacters, Texts) {
    const QString hiragana(QChar(0x3042));
    const QString bytes = UnicodeToCodePageText(hiragana, 932);
    // Code page text is held in a QString with one character per byte.
    ASSERT_EQ(bytes.size(), 2);
    EXPECT_EQ(bytes.at(0).unicode(), 0x82);
    EXPECT_EQ(bytes.at(1).unicode(), 0xA0);
    EXPECT_EQ(CodePageTextToUnicode(bytes, 932), hiragana);
    // A character above 0xFF is also accepted as a whole two-byte code.
    EXPECT_EQ(CodePageTextToUnicode(QString(QChar(0x82A0)), 932), hiragana);
    EXPECT_EQ(UnicodeToCodePageText("", 932), "");
    // In a text, a character the code page lacks becomes a question mark, while a lone lead byte,
    // below, yields nothing.
    EXPECT_EQ(UnicodeToCodePageText(hiragana, 1252), "?");
    EXPECT_EQ(CodePageTextToUnicode(QString(QChar(0x82)), 932), "");
}
