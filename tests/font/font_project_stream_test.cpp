// The project stream of a font document: header, sections, the glyph table and the
// characters, read back into a new document; damaged streams end in a read error.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

#include "font/font_container.h"
#include "font_test_data.h"
#include "platform/exception.h"
#include "platform/streams.h"

using namespace vellumite;

namespace {

int32_t LE(const QByteArray& aBytes, int64_t aAt)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(aBytes[static_cast<qsizetype>(aAt + i)]);
    return static_cast<int32_t>(v);
}

void SetLE(QByteArray& aBytes, int64_t aAt, int32_t aValue)
{
    for (int i = 0; i < 4; ++i) aBytes[static_cast<qsizetype>(aAt + i)] = static_cast<char>(uint32_t(aValue) >> (8 * i));
}

// Reads the bytes into a new document; the engine's error message, or "" when none.
QString Load(const QByteArray& aBytes, TFontContainer& aFont)
{
    TPointerStream in(reinterpret_cast<const uint8_t*>(aBytes.constData()), aBytes.size());
    try {
        aFont.LoadFromProjectStreamEx(in);
    } catch (const Exception& e) {
        return e.Message().isEmpty() ? QStringLiteral("error") : e.Message();
    }
    return {};
}

class FontProjectStream : public ::testing::Test {
protected:
    void SetUp() override {
        font.BeginUpdate();
        font.ClearAll();
        font.ForceDefaultInstance();
        for (const char* name : {"A", "B", "Ccedilla", "D"}) font.AddGlyph()->SetName(QString::fromLatin1(name));
        font.AddCharacter('A', 0);
        font.AddCharacter('B', 1);
        font.AddCharacter(0xC7, 2);
        font.AddCharacter('a', 0);
        font.UniVarSequences().AddSequence(0x41, 0xFE00, font.Items(3));
        font.EndUpdate(false);
    }
    QByteArray Save(TFontContainer& aFont) {
        TMemoryStream out;
        aFont.SaveToProjectStreamEx(out);
        return out.Bytes();
    }
    static QString Describe(TFontContainer& aFont) {
        QStringList parts;
        for (TGlyphContainer* g : aFont) parts << g->Name();
        for (int32_t i = 0; i < aFont.Characters().Count(); ++i) {
            const TCharacterContainer* c = aFont.Characters()[i];
            parts << QStringLiteral("%1>%2").arg(c->Codepoint(), 0, 16).arg(c->Glyph()->GlyphIndex());
        }
        for (int32_t i = 0; i < aFont.UniVarSequences().Count(); ++i)
            parts << QStringLiteral("uvs>%1").arg(aFont.UniVarSequences()[i]->Glyph->Name());
        return parts.join(QLatin1Char(' '));
    }
    vellumite::testing::TFontTestDataScope data;
    TFontContainer font;
};

} // namespace

TEST_F(FontProjectStream, RoundTrip)
{
    const QByteArray bytes = Save(font);
    TFontContainer copy;
    ASSERT_EQ(Load(bytes, copy), QString());
    // The map is read through AddCharacter, which keeps it sorted by code point.
    EXPECT_EQ(Describe(copy), QStringLiteral("A B Ccedilla D 41>0 42>1 61>0 c7>2 uvs>D"));
    EXPECT_EQ(copy.FontId(), font.FontId());
    ASSERT_NE(copy.FontMasters()->DefaultMaster(), nullptr);
    EXPECT_EQ(copy.LayerInstance().Layer(), copy.FontMasters()->DefaultMaster());
    EXPECT_TRUE(copy.FontMasters()->DefaultMaster()->Selected());
    // Glyphs never changed stay so.
    for (TGlyphContainer* g : copy) EXPECT_EQ(g->LastChange(), 0.0) << g->Name().toStdString();
    // What was read writes what it read.
    const QByteArray again = Save(copy);
    EXPECT_EQ(again, bytes);
    TFontContainer second;
    ASSERT_EQ(Load(again, second), QString());
    EXPECT_EQ(Save(second), again);
}

TEST_F(FontProjectStream, HeaderAndGlyphTable)
{
    const QByteArray bytes = Save(font);
    EXPECT_EQ(LE(bytes, 0), 20);
    EXPECT_EQ(LE(bytes, 4), static_cast<int32_t>(font.FontId()));
    EXPECT_EQ(LE(bytes, 8) & 0xFFFF0000, 0);  // two zero bytes after the flags
    EXPECT_EQ(LE(bytes, 32), 0);  // legacy naming: never written
    EXPECT_EQ(LE(bytes, 72), 0);  // default-master note: never written
    EXPECT_EQ(LE(bytes, 76), 0);  // no variable-font definitions
    EXPECT_EQ(LE(bytes, 12), 80);  // the first section follows the header

    const int32_t glyphs = LE(bytes, 44);
    EXPECT_EQ(LE(bytes, glyphs), 10);
    ASSERT_EQ(LE(bytes, glyphs + 4), 4);
    ASSERT_EQ(LE(bytes, glyphs + 8), 4);
    // Each record is padded so that the next one starts at a multiple of 4.
    int64_t recordStart = glyphs + 12 + 16;
    for (int i = 0; i < 4; ++i) {
        const int32_t end = LE(bytes, glyphs + 12 + 4 * i);
        EXPECT_GT(glyphs + end, recordStart) << i;
        recordStart = glyphs + end;
        EXPECT_EQ(recordStart % 4, 0) << i;
    }
    EXPECT_EQ(recordStart, LE(bytes, 48));  // the characters follow the glyph table
    // Characters: big-endian count and pairs.
    EXPECT_EQ(bytes.mid(LE(bytes, 48), 12), QByteArray::fromHex("00000004" "00000041" "00000000"));
}

TEST_F(FontProjectStream, TheVariableFontsOffsetCountsFromVersion19)
{
    QByteArray bytes = Save(font);
    SetLE(bytes, 76, 0x7FFFFF00);  // far beyond the stream
    TFontContainer current;
    EXPECT_FALSE(Load(bytes, current).isEmpty());
    SetLE(bytes, 0, 18);  // the header ends before that offset
    TFontContainer older;
    EXPECT_EQ(Load(bytes, older), QString());
    EXPECT_EQ(older.VariableFonts().Count(), 0);
    EXPECT_EQ(Describe(older), Describe(font));
}

TEST_F(FontProjectStream, DamagedStreamsEndInAReadError)
{
    const QByteArray bytes = Save(font);
    const int32_t glyphs = LE(bytes, 44);
    const struct {
        const char* what;
        int64_t at;
        int32_t value;
    } cases[] = {
        {"a section beyond the end", 48, 0x10000000},
        {"a negative section offset", 52, -8},
        {"a glyph count the offsets cannot hold", glyphs + 4, 0x01000000},
        {"more offsets than glyphs", glyphs + 8, 5},
        {"a record end beyond the stream", glyphs + 12, 0x00FFFFFF},
        {"a character count the bytes cannot hold", LE(bytes, 48), 0x00FFFFFF},
    };
    for (const auto& c : cases) {
        QByteArray damaged = bytes;
        SetLE(damaged, c.at, c.value);
        TFontContainer copy;
        EXPECT_FALSE(Load(damaged, copy).isEmpty()) << c.what;
    }
    for (const qsizetype length : {qsizetype(3), qsizetype(40), qsizetype(100), bytes.size() - 1}) {
        TFontContainer copy;
        EXPECT_FALSE(Load(bytes.left(length), copy).isEmpty()) << length;
    }
}

TEST_F(FontProjectStream, CharactersNamingAMissingGlyphRaiseSequencesAreDropped)
{
    // U+0061 -> glyph 4, one past the last: the map's range error.
    QByteArray bytes = Save(font);
    const int32_t characters = LE(bytes, 48);
    QByteArray badCharacter = bytes;
    badCharacter[characters + 4 + 3 * 8 + 7] = 4;
    TFontContainer copy;
    EXPECT_FALSE(Load(badCharacter, copy).isEmpty());
    // The sequence's glyph index 4: the sequence goes, the rest reads.
    QByteArray badSequence = bytes;
    badSequence[LE(bytes, 56) + 4 + 11] = 4;
    TFontContainer other;
    EXPECT_EQ(Load(badSequence, other), QString());
    EXPECT_EQ(other.UniVarSequences().Count(), 0);
    EXPECT_EQ(other.Characters().Count(), 4);
}
