/*
 * Drives TTablePost through loading, saving, name access and the exchange of metrics, and judges
 * it by the raw bytes it writes as well as by its getters. Input is built as a 32-byte header
 * with, where a test needs them, a glyph count, an index array and length-prefixed strings behind
 * it. What SavedBytes returns is decoded independently of the class, so a mistake shared by its
 * reader and writer would still show.
 */
#include <gtest/gtest.h>

#include "tables/hex_bytes.h"
#include "tables/table_post.h"

namespace vellumite {
namespace {

QByteArray Header(uint32_t version)
{
    // The fields after the version are signed where it matters: FFF48000 is -11.5 in 16.16 fixed
    // point, FF9C is -100 and 0032 is 50. The import test at the end relies on these values.
    QByteArray b = Hex("00000000" "FFF48000" "FF9C" "0032" "00000001" "00000011" "00000022" "00000033" "00000044");
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(version >> (24 - 8 * i));
    return b;
}

std::vector<uint16_t> Indices(const QByteArray& b)
{
    std::vector<uint16_t> out;
    // The count sits right behind the 32-byte header and the indices start at 34, so the bytes
    // must come from a table saved with names.
    const int n = (static_cast<uint8_t>(b[32]) << 8) | static_cast<uint8_t>(b[33]);
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<uint16_t>((static_cast<uint8_t>(b[34 + 2 * i]) << 8) |
                                            static_cast<uint8_t>(b[35 + 2 * i])));
    return out;
}

TEST(TablePost, NewTableIsFormat3)
{
    TTablePost post;
    EXPECT_EQ(post.SavedBytes().toHex(),
              Hex("00030000" "00000000" "FF27" "0096" "00000000" "00000000000000000000000000000000").toHex());
}

TEST(TablePost, Format1BecomesFormat2WithStandardIndices)
{
    TTablePost post;
    post.LoadFromBytes(Header(0x00010000));
    EXPECT_EQ(post.NumberOfEntries(), 258);
    EXPECT_EQ(post.GetPostScriptName(0), ".notdef");
    EXPECT_EQ(post.GetPostScriptName(3), "space");
    EXPECT_EQ(post.GetPostScriptName(257), "dcroat");
    EXPECT_EQ(post.FormatType().Raw(), 0x00020000u);
    const QByteArray out = post.SavedBytes();
    ASSERT_EQ(out.size(), 32 + 2 + 2 * 258);  // no strings
    // The memory fields are written as 0; the rest of the header is kept.
    EXPECT_EQ(out.left(32).toHex(), (Hex("00020000" "FFF48000" "FF9C" "0032" "00000001") + QByteArray(16, '\0')).toHex());
    // With the standard names in their standard order, glyph i gets index i, which is why no
    // string has to be stored.
    std::vector<uint16_t> expected(258);
    for (int i = 0; i < 258; ++i) expected[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
    EXPECT_EQ(Indices(out), expected);
}

TEST(TablePost, CustomNamesAndRepeats)
{
    TTablePost post;
    for (const char* n : {"A", "Vellum", "A", "Vellum", "", "a.sc"}) post.AddPostScriptName(QString::fromLatin1(n));
    const QByteArray out = post.SavedBytes();
    // A standard name gets its fixed index, 36 for A, while every other name takes the next one
    // from 258. The second Vellum gets 259 instead of sharing 258, and the empty name uses up 260.
    EXPECT_EQ(Indices(out), (std::vector<uint16_t>{36, 258, 36, 259, 260, 261}));
    // Six indices take 12 bytes, so the strings start at 46. The explicit length of 20 (7 + 7 + 1
    // + 5) is needed because the literal contains a zero byte.
    EXPECT_EQ(out.mid(34 + 12), QByteArray("\x06Vellum\x06Vellum\x00\x04" "a.sc", 20));

    TTablePost back;
    back.LoadFromBytes(out);
    ASSERT_EQ(back.NumberOfEntries(), 6);
    EXPECT_EQ(back.GetPostScriptName(1), "Vellum");
    EXPECT_EQ(back.GetPostScriptName(4), "");
    EXPECT_EQ(back.GetPostScriptName(5), "a.sc");
    EXPECT_EQ(back.SavedBytes(), out);
}

TEST(TablePost, StringsBeyondTheTableReadEmpty)
{
    TTablePost post;
    // Three glyphs: a standard name, the first string, and the third string that is not there.
    post.LoadFromBytes(Header(0x00020000) + Hex("0003" "0024" "0102" "0104") + QByteArray("\x02" "ab" "\x05" "cd", 6));
    // Index 0x0104 is 260, and 260 - 258 asks for string 2, where only strings 0 and 1 begin. The
    // second string claims 5 bytes but has 2, and that does not make the load fail either.
    ASSERT_EQ(post.NumberOfEntries(), 3);
    EXPECT_EQ(post.GetPostScriptName(0), "A");
    EXPECT_EQ(post.GetPostScriptName(1), "ab");
    EXPECT_EQ(post.GetPostScriptName(2), "");
    // An index array past the end is an error naming the table.
    EXPECT_THROW(post.LoadFromBytes(Header(0x00020000) + Hex("0003" "0024")), FontException);
}

TEST(TablePost, OtherVersionsLoadWithoutNames)
{
    // Here kept is the version FormatType reports after loading; the saved version is 3 in each
    // case, since no names are left to write.
    struct Case { uint32_t version; uint32_t kept; };
    for (const Case& c : {Case{0x00025000, 0x00020000}, Case{0x00040000, 0x00020000}, Case{0x00070000, 0x00020000},
                          Case{0x00030000, 0x00030000}}) {
        TTablePost post;
        // This name must be gone after the load, which shows that loading replaces earlier
        // entries.
        post.AddPostScriptName("x");
        post.LoadFromBytes(Header(c.version) + Hex("0001" "0000"));
        EXPECT_EQ(post.NumberOfEntries(), 0);
        EXPECT_EQ(post.FormatType().Raw(), c.kept);
        EXPECT_EQ(post.SavedBytes().left(4), Hex("00030000"));
        EXPECT_EQ(post.SavedBytes().size(), 32);
    }
}

TEST(TablePost, NamesAccess)
{
    TTablePost post;
    post.AddPostScriptName(QString(300, QLatin1Char('n')));
    // A stored string has a single length byte, so a name of 300 characters is cut to 255.
    EXPECT_EQ(post.GetPostScriptName(0).size(), 255);
    EXPECT_EQ(post.GetPostScriptName(1), "");
    EXPECT_EQ(post.GetPostScriptName(-1), "");
    post.SetPostScriptName(0, QStringLiteral("caf\u00e9"));
    EXPECT_EQ(post.GetPostScriptName(0), QStringLiteral("caf\u00e9"));
    // Names are held as Latin-1, one byte per character, so the accented letter is the single byte
    // E9.
    EXPECT_EQ(post.PostScriptNameEntries[0].PostScriptGlyphName, QByteArray("caf\xe9"));
    try {
        post.SetPostScriptName(1, "x");
        ADD_FAILURE();
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "SetPostScriptName Index 1, Value x, while count is 1");
    }
    EXPECT_EQ(post.NumberOfEntries(), 1);
    // The constructor checks the tag: a different case is refused, while a longer text that begins
    // with post is accepted.
    EXPECT_THROW(TTablePost(TTag("Post")), FontException);
    EXPECT_NO_THROW(TTablePost(TTag("postscript")));
}

TEST(TablePost, CustomIndicesStopAt65535)
{
    TTablePost post;
    const int custom = 65279;  // 65278 fit between 258 and 65535
    for (int i = 0; i < custom; ++i) post.AddPostScriptName(QStringLiteral("g%1").arg(i));
    post.AddPostScriptName(QStringLiteral("A"));
    const std::vector<uint16_t> indices = Indices(post.SavedBytes());
    ASSERT_EQ(indices.size(), static_cast<size_t>(custom + 1));
    EXPECT_EQ(indices[0], 258);
    EXPECT_EQ(indices[65277], 65535);
    // Once 65535 is used up, a further custom name falls back to index 0, that of .notdef.
    // Standard names need no new index, so the A behind it still gets 36.
    EXPECT_EQ(indices[65278], 0);
    EXPECT_EQ(indices[65279], 36);
}

struct TPostMetricsStub {
    int32_t f_unds = 0, f_undo = 0;
};
struct TPostExtendedStub {
    double fItalicAngle = 0;
};
struct TPostInstanceStub {
    TPanose fPanose;
};

TEST(TablePost, ExportAndImport)
{
    TTablePost post;
    TPostInstanceStub mono;
    mono.fPanose.FamilyType = 2;
    mono.fPanose.Proportion = 9;
    post.ExportData(TPostMetricsStub{60, -120}, TPostExtendedStub{-12.5}, mono);
    // -12.5 * 65536 is -819200, which is FFF38000 as an unsigned 32-bit value.
    EXPECT_EQ(post.ItalicAngle().Raw(), 0xFFF38000u);
    EXPECT_EQ(post.IsFixedPitch(), 1u);
    EXPECT_EQ(post.UnderlineThickness(), 60);
    EXPECT_EQ(post.UnderlinePosition(), -120);
    TPostInstanceStub prop = mono;
    // Proportion stays 9, so this shows that the fixed pitch flag depends on the family type too.
    prop.fPanose.FamilyType = 3;
    post.ExportData(TPostMetricsStub{}, TPostExtendedStub{}, prop);
    EXPECT_EQ(post.IsFixedPitch(), 0u);
    post.LoadFromBytes(Header(0x00030000));
    TPostExtendedStub ext;
    post.GlobalMetricsImport(ext);
    EXPECT_DOUBLE_EQ(ext.fItalicAngle, -11.5);
    TPostMetricsStub vm;
    post.VariationMetricsImport(vm);
    EXPECT_EQ(vm.f_undo, -100);
    EXPECT_EQ(vm.f_unds, 50);
}

} // namespace
} // namespace vellumite
