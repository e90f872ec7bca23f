// The system ANSI code page (Windows-1252) against Python's codec, byte by byte.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include "platform/codepages.h"

using namespace vellumite;

namespace {

// Python's cp1252 decoding of every byte; the five bytes it leaves undefined map to
// the C1 control of the same value, as the system's converter does.
std::vector<int> PythonCp1252()
{
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c", "import codecs\n"
                    "out = []\n"
                    "for b in range(256):\n"
                    "    try: out.append(ord(bytes([b]).decode('cp1252')))\n"
                    "    except UnicodeDecodeError: out.append(b)\n"
                    "print(' '.join(map(str, out)))\n"});
    if (!py.waitForFinished(60000) || py.exitCode() != 0)
        return {};
    std::vector<int> values;
    for (const QString& v : QString::fromLatin1(py.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts))
        values.push_back(v.toInt());
    return values;
}

} // namespace

TEST(AnsiCodePage, EveryByteMatchesPythonsCodec)
{
    const std::vector<int> expected = PythonCp1252();
    ASSERT_EQ(expected.size(), 256u);
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = AnsiToUnicode(all);
    ASSERT_EQ(text.size(), 256);
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(AnsiByteToUnicode(static_cast<uint8_t>(b)), expected[b]) << std::hex << b;
        EXPECT_EQ(text[b].unicode(), expected[b]) << std::hex << b;
        EXPECT_EQ(UnicodeToAnsiByte(static_cast<char32_t>(expected[b])), b) << std::hex << b;
    }
    EXPECT_EQ(UnicodeToAnsi(text), all);
    EXPECT_EQ(AnsiByteToUnicode(0x9F), 0x0178);  // Y with diaeresis, not the control U+009F
    EXPECT_EQ(UnicodeToAnsiByte(0x9F), -1);
}

// A text converts character by character, whichever characters it holds: Latin-1 text
// beside U+0080..U+009F (which the code page gives other bytes) and beyond U+00FF.
TEST(AnsiCodePage, TextsConvertAsTheirCharacters)
{
    for (int b = 0; b < 256; ++b) {
        const QByteArray bytes = QByteArray("name") + static_cast<char>(b);
        EXPECT_EQ(AnsiToUnicode(bytes), QStringLiteral("name") + QChar(AnsiByteToUnicode(static_cast<uint8_t>(b))))
            << std::hex << b;
    }
    for (char16_t c = 0; c < 0x180; ++c) {
        const int32_t byte = UnicodeToAnsiByte(c);
        bool lossy = byte >= 0;
        const QByteArray bytes = UnicodeToAnsi(QStringLiteral("name") + QChar(c), &lossy);
        EXPECT_EQ(lossy, byte < 0) << std::hex << int(c);
        if (byte >= 0) {
            EXPECT_EQ(bytes, QByteArray("name") + static_cast<char>(byte)) << std::hex << int(c);
        }
    }
    EXPECT_EQ(UnicodeToAnsi(QStringLiteral("a\u0080")), QByteArray("a?"));
    EXPECT_EQ(UnicodeToAnsi(QStringLiteral("a\u0100")), QByteArray("aA"));
    EXPECT_EQ(AnsiToUnicode(QByteArray("a\x80")), QStringLiteral("a\u20AC"));
}
