#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "platform/naming_field_text.h"

using namespace vellumite;

TEST(NamingFieldText, LineBreaksMadeCrLf) {
    struct TCase {
        const char* text;
        const char* fixed;
    } cases[] = {
        {"", ""},
        {"one line", "one line"},
        {"a\r\nb", "a\r\nb"},
        {"a\nb", "a\r\nb"},
        {"a\rb", "a\r\nb"},
        {"a\r\r\nb", "a\r\n\r\nb"},
        {"a\n\rb", "a\r\n\r\nb"},
        {"end\n", "end\r\n"},
        {"\r", "\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FixLineBreaks(c.text), c.fixed);
        EXPECT_EQ(FixLineBreaksEnabled(c.text), QString(c.text) != c.fixed);
    }
}

TEST(NamingFieldText, FileBytes) {
    struct TCase {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"UTF-8 mark", QByteArray("\xEF\xBB\xBF\xC2\xA9 2026\n\xE2\x82\xAC"), QString::fromUtf8("\u00A9 2026\n\u20AC")},
        {"UTF-16 LE mark", QByteArray("\xFF\xFE\xA9\x00 \x00\xAC\x20", 8), QString::fromUtf8("\u00A9 \u20AC")},
        {"UTF-16 BE mark", QByteArray("\xFE\xFF\x00\xA9\x20\xAC", 6), QString::fromUtf8("\u00A9\u20AC")},
        // No mark: the system code page, Windows-1252, in which every byte has a
        // character (0x81 the C1 control of the same value).
        {"no mark", QByteArray("\xA9 \x80\x81\xE9"), QString::fromUtf8("\u00A9 \u20AC\u0081\u00E9")},
        {"UTF-8 without a mark", QByteArray("\xC3\xA9"), QString::fromUtf8("\u00C3\u00A9")},
        {"UTF-16 LE, odd byte", QByteArray("\xFF\xFE\x41\x00\x42", 5), QStringLiteral("A")},
        {"empty", QByteArray(), QString()},
        // A zero-width no-break space after the mark is text (found by fuzzing: it was
        // taken for a second mark and lost on every save and load).
        {"U+FEFF after the mark", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "A"), QString(QChar(0xFEFF)) + u'A'},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NamingFieldTextOfBytes(c.bytes), c.text);
    }
    EXPECT_EQ(NamingFieldBytesOfText(QStringLiteral("a\nb\rc\r\nd")), QByteArray("\xEF\xBB\xBF" "a\r\nb\r\nc\r\nd\r\n"));
    EXPECT_EQ(NamingFieldBytesOfText(QString::fromUtf8("\u00A9")), QByteArray("\xEF\xBB\xBF\xC2\xA9\r\n"));
    EXPECT_EQ(NamingFieldBytesOfText(QString()), QByteArray("\xEF\xBB\xBF"));
    // What is saved reads back as the lines saved.
    for (const QString& text : {QString::fromUtf8("\u00A9 2026 Someone\r\nAll rights reserved.\r\n"),
                                QString(2, QChar(0xFEFF)) + QStringLiteral("A\r\n")})
        EXPECT_EQ(NamingFieldTextOfBytes(NamingFieldBytesOfText(text)), text);
}
