// layout_round_trip on real fonts: the program rewrites GSUB, GPOS and GDEF from the layout
// model of every lookup kind. OTS accepts the result; fontTools finds the same rules, pair
// values and anchors per glyph under the same script, language (required feature included)
// and feature tags before and after; hb-shape shapes a word list with combining sequences
// identically (glyphs, clusters, positions) with both fonts, and for the variable font at
// other weights too.
#include <gtest/gtest.h>

#include <cstdint>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "layoutio/layout_round_trip_reference.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

struct TFontCase {
    const char* Name;
    const char* Path;
};

// Words of the Latin, Greek and Cyrillic the fonts cover, with marks and figures, stacked
// combining marks and Vietnamese.
QString WriteWordList(const QString& aPath) {
    QStringList words;
    const QStringList parts{"fi", "ffl", "AV", "To", "Wa", "Ty", "ő", "é̂", "ǹ", "Ŧ", "Ж", "ѝ", "λ", "ά", "1/2", "0", "’", "st", "ct"};
    for (const QString& a : parts)
        for (const QString& b : parts)
            for (const QString& c : {QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("Q")}) words << a + c + b;
    words << QString::fromUtf8("a\u0301\u0323") << QString::fromUtf8("e\u0323\u0302") << QString::fromUtf8("o\u031b\u0301")
          << QString::fromUtf8("x\u0300\u0301\u0302") << QString::fromUtf8("i\u0308\u0301") << QString::fromUtf8("A\u030a\u0327")
          << QString::fromUtf8("Tiếng Việt") << QString::fromUtf8("người được những trường") << QString::fromUtf8("Nguyễn đã ữ ặ ự ỹ")
          << QStringLiteral("office fluff");
    // And a few thousand words drawn from each script's letters, marks among them.
    const QStringList alphabets{QString::fromUtf8("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZàáâãäåæçèéñöøœßŁłŒ.,'-")
                                    + QString::fromUtf8("\u0300\u0301\u0302\u0303\u0308\u0323\u0327"),
                                QString::fromUtf8("αβγδεζηθικλμνξοπρστυφχψωςάέήίόύώΐΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ\u0301\u0308"),
                                QString::fromUtf8("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЫЭЮЯіїєґ\u0301"),
                                QString::fromUtf8("đĐăâêôơưàáảãạằắẳẵặầấẩẫậèéẻẽẹềếểễệìíỉĩịòóỏõọồốổỗộờớởỡợùúủũụừứửữựỳýỷỹỵbcdghklmnpqrstvx")};
    uint32_t random = 20261216;
    for (const QString& letters : alphabets)
        for (int w = 0; w < 700; ++w) {
            QString word;
            random = random * 1103515245u + 12345u;
            for (int k = 0, length = 1 + static_cast<int>(random >> 16) % 9; k < length; ++k) {
                random = random * 1103515245u + 12345u;
                word += letters.at(static_cast<qsizetype>((random >> 8) % static_cast<uint32_t>(letters.size())));
            }
            words << word;
        }
    QFile file(aPath);
    if (file.open(QIODevice::WriteOnly)) file.write(words.join('\n').toUtf8());
    return aPath;
}

} // namespace

class LayoutRoundTrip : public ::testing::TestWithParam<TFontCase> {};

TEST_P(LayoutRoundTrip, TheLayoutIsTheSameAfterwards) {
    const QString in = QString::fromLatin1(GetParam().Path);
    if (!QFile::exists(in)) GTEST_SKIP() << "not installed: " << GetParam().Path;
    QTemporaryDir dir;
    const QString out = dir.filePath(QFileInfo(in).fileName());
    ASSERT_EQ(RoundTripAndSanitize(in, out), "");

    const QString before = Canonical(in), after = Canonical(out);
    EXPECT_FALSE(before.startsWith(QLatin1String("error")) || after.startsWith(QLatin1String("error")))
        << before.left(2000).toStdString() << after.left(2000).toStdString();
    EXPECT_TRUE(before == after) << FirstDifference(before, after);

    const QString words = WriteWordList(dir.filePath(QStringLiteral("words.txt")));
    for (const QString& variations : QStringList{QString(), QStringLiteral("wght=300"), QStringLiteral("wght=700")}) {
        if (!variations.isEmpty() && !in.contains(QLatin1String(".var."))) continue;
        const QStringList options = variations.isEmpty() ? QStringList() : QStringList{QStringLiteral("--variations=") + variations};
        const QString original = Shape(in, words, options);
        EXPECT_TRUE(original.contains(QLatin1Char('|')));
        const QString rewritten = Shape(out, words, options);
        EXPECT_TRUE(original == rewritten) << variations.toStdString() << "\n" << FirstDifference(original, rewritten);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, LayoutRoundTrip,
    ::testing::Values(TFontCase{"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
                      TFontCase{"NotoSans", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"},
                      TFontCase{"Cantarell", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf"},
                      TFontCase{"Inter", "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf"}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// A wrong command line and a file that is no font give a message and a non-zero exit.
TEST(LayoutRoundTripProgram, RefusesWithAMessage) {
    QTemporaryDir dir;
    QFile junk(dir.filePath(QStringLiteral("junk.ttf")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a font at all");
    junk.close();
    struct TCase {
        QStringList Args;
        int Exit;
    };
    for (const TCase& c : {TCase{{}, 2}, TCase{{junk.fileName(), dir.filePath(QStringLiteral("out.ttf"))}, 1}}) {
        QProcess program;
        program.start(QStringLiteral(VELLUMITE_LAYOUT_ROUND_TRIP), c.Args);
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), c.Exit);
        EXPECT_FALSE(program.readAllStandardError().isEmpty());
    }
}
