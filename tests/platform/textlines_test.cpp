// Text files read as lines the way the data-file parsers need them: the byte-order
// mark picks the encoding, otherwise the default; CR, LF and CR LF end a line.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/textlines.h"

using namespace vellumite;

TEST(TextLines, EncodingFromTheByteOrderMark)
{
    using E = TTextDefaultEncoding;
    struct Case {
        QByteArray bytes;
        E encoding;
        QString text;
    } cases[] = {
        {QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9"), E::Ansi, QString::fromUtf8("café")},
        {QByteArray("\xFF\xFE" "c\0\xE9\0\xAC\x20", 8), E::Ansi, QString::fromUtf8("cé€")},
        {QByteArray("\xFE\xFF" "\0c\0\xE9\x20\xAC", 8), E::Utf8, QString::fromUtf8("cé€")},
        {QByteArray("caf\xE9 \x80"), E::Ansi, QString::fromUtf8("café €")},      // Windows-1252
        {QByteArray("caf\xC3\xA9"), E::Utf8, QString::fromUtf8("café")},
        {QByteArray(), E::Ansi, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeText(c.bytes, c.encoding), c.text) << c.bytes.toHex().constData();
}

TEST(TextLines, LineEnds)
{
    struct Case {
        const char* text;
        QStringList lines;
    } cases[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\n", {"a"}},                   // a final line break adds no empty line
        {"a\n\n", {"a", ""}},
        {"\na", {"", "a"}},
        {"a\n\rb", {"a", "", "b"}},       // LF CR is two line ends
        {"a\tb; c", {"a\tb; c"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitTextLines(QString::fromLatin1(c.text)), c.lines) << c.text;
}

TEST(TextLines, StreamsFromTheirPositionAndFiles)
{
    TMemoryStream ms(QByteArray("skip\r\nx;1\r\ny;2"));
    ms.SetPosition(6);
    EXPECT_EQ(ReadTextLines(ms), QStringList({"x;1", "y;2"}));

    QTemporaryDir dir;
    EXPECT_THROW(ReadTextFileLines(dir.filePath("missing.txt")), EFOpenError);
}
