// The CFF DICTs, charset, FDSelect, the font reader's header and FontSet rules, the
// writer's one-pass offsets and the TrueType-to-CFF conversion, on hand-made bytes.
#include <gtest/gtest.h>

#include <functional>

#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "tables/cff_fixture.h"
#include "glyph/outline_elements.h"
#include "tables/cff_font.h"
#include "tables/cff_truetype_conversion.h"
#include "tables/table_cff.h"

namespace vellumite {
namespace {

using cff::ErrorOf;
using cff::Hex;

// A font entry whose Top DICT is read from aDict against aData (the whole CFF data).
struct TDictReader {
    // Member order matters: members initialise in declaration order, so Font must exist before
    // AddEntry() runs, and both must exist before Dict receives their addresses.
    TCFFFont Font;
    TCFFFontEntry* Entry = Font.AddEntry();
    TCFFTopDICT Dict{&Font, Entry};

    // The DICT bytes and the CFF data are separate streams because operators such as Private hold
    // offsets into the whole data. The default of 400 zero bytes is long enough to contain the
    // offset 384 used below.
    void Read(const QByteArray& aDict, QByteArray aData = QByteArray(400, '\0'))
    {
        TMemoryStream data(aData);
        TMemoryStream dict(aDict);
        Dict.LoadFromStream(data, dict);
    }
};

TEST(CFFTopDict, OffsetsAndStrayBytes)
{
    TDictReader a;
    // f8 14 is a two-byte number: (0xf8 - 247) * 256 + 0x14 + 108 = 256 + 20 + 108 = 384. Byte 0f
    // is the charset operator.
    a.Read(Hex("f8140f"));
    EXPECT_EQ(a.Dict.OffsetCharSet(), 384);
    TDictReader b;
    // One-byte numbers are the byte minus 139, so ef is 100 and f0 is 101. The stray byte does not
    // clear the stack, and the operator takes the first number on it, not the last, which is why
    // 100 is expected.
    b.Read(Hex("ef07f011"));  // 100, a stray 7, 101, CharStrings
    EXPECT_EQ(b.Dict.OffsetCharStrings(), 100);
    TDictReader c;
    c.Read(Hex("16f011"));  // a stray byte before the number
    EXPECT_EQ(c.Dict.OffsetCharStrings(), 101);
}

TEST(CFFTopDict, EscapesAndStackLimits)
{
    TDictReader a;
    // Two-byte operators start with 0c (12). An unknown second byte, here 0x63 = 99, is an error,
    // unlike the stray single bytes that the Top DICT reader passes over.
    EXPECT_EQ(ErrorOf([&] { a.Read(Hex("8b0c63")); }), QStringLiteral("Wrong DICT bytes 12 99"));
    QByteArray many;
    // A DICT may hold at most 48 operands, so 49 zeros are one too many.
    for (int i = 0; i < 49; ++i) many += char(0x8b);
    TDictReader b;
    EXPECT_EQ(ErrorOf([&] { b.Read(many + Hex("0f")); }), QStringLiteral("Stack overflow"));
    TDictReader c;
    EXPECT_EQ(ErrorOf([&] { c.Read(Hex("0f")); }), QStringLiteral("Stack underflow"));
    TDictReader d;
    // 0c07 is FontMatrix, which takes six operands. Five are given, so the check must compare
    // against what the operator needs and not merely ask for a non-empty stack.
    EXPECT_EQ(ErrorOf([&] { d.Read(Hex("8b8b8b8b8b0c07")); }), QStringLiteral("Stack underflow"));
}

TEST(CFFTopDict, ValuesRead)
{
    TDictReader a;
    // The string must be in the table before the DICT is read. The 391 standard strings have the
    // SIDs 0 to 390, so the first string added here answers to SID 391.
    a.Font.NonStdStrings().AddUnique("Version 2.5");
    // In order: f81b is 256 + 27 + 108 = SID 391 for version; fe7c is -(3 * 256) - 124 - 108 =
    // -1000 for UnderlinePosition; 8c is 1 for CharstringType. In a real number, introduced by 1e,
    // nibble a is the decimal point and f ends it, so 0a001f reads 0.001. The last group is
    // FontBBox: 20 is -107, 9f is 20, f7ca is 202 + 108 = 310 and f8a2 is 256 + 162 + 108 = 526.
    a.Read(Hex("f81b00") + Hex("fe7c0c03") + Hex("8c0c06") + Hex("1e0a001f8b8b1e0a002f8b8b0c07") + Hex("209ff7caf8a205"));
    EXPECT_EQ(a.Entry->Version(), QStringLiteral("Version 2.5"));
    EXPECT_EQ(a.Entry->UnderlinePosition(), -1000);
    EXPECT_EQ(a.Entry->CharStringType(), 1);
    // FontMatrix 0.001 0 0 0.002 0 0 at 1000 units per em
    EXPECT_EQ(a.Entry->Matrix2.M[0][0], 1);
    EXPECT_EQ(a.Entry->Matrix2.M[1][1], 2);
    EXPECT_EQ(a.Entry->Matrix2.M[2][2], 1);
    EXPECT_EQ(a.Entry->FontBBox(), (TRect{-107, 20, 310, 526}));
}

TEST(CFFTopDict, CIDOperatorsNeedROSFirst)
{
    // 0c24 is FDArray and 0c25 is FDSelect. Without a preceding ROS both give the same message,
    // which names FDSelect in either case.
    for (const char* op : {"0c24", "0c25"}) {
        TDictReader a;
        EXPECT_EQ(ErrorOf([&] { a.Read(Hex("8c") + Hex(op)); }),
                  QStringLiteral("CFF font not marked containing CID data, yet an FDSelect operator exists"));
    }
    TDictReader b;
    // Three zeros and 0c1e, the ROS operator. ROS alone turns the entry into a CID font; no
    // FDArray or FDSelect has to follow for the flag to be set.
    b.Read(Hex("8b8b8b0c1e"));
    EXPECT_TRUE(b.Entry->IsCIDFont());
}

TEST(CFFPrivateDict, SubrsCountFromTheDictsOwnPosition)
{
    // Private DICT of 2 bytes at 10: Subrs at 10 + 40 = 50; then defaultWidthX.
    QByteArray data(80, '\0');
    // b3 13 is 40 with Subrs, and f75c 14 is 92 + 108 = 200 with defaultWidthX. The Subrs operand
    // counts from the start of the Private DICT, not from the start of the data or from the
    // operator. Having defaultWidthX behind it also shows that the reader returns to the DICT
    // after visiting the INDEX at 50.
    data.replace(10, 5, Hex("b313f75c14"));
    // An INDEX: count 1, offset size 1, offsets 1 and 2, then one data byte. Offsets count from
    // the byte before the data, so the first is 1 and the item is 2 - 1 = 1 byte long.
    data.replace(50, 6, Hex("000101010203"));
    TDictReader a;
    a.Read(Hex("909512"), data);  // size 5, offset 10, Private
    EXPECT_EQ(a.Entry->SubRoutines().Count(), 1);
    // The bias is added to the operand of a subroutine call. It is 107 for fewer than 1240
    // subroutines, so a call with -107 reaches subroutine 0.
    EXPECT_EQ(a.Entry->SubRoutines().Bias(), 107);
    EXPECT_EQ(a.Entry->DefaultWidthX(), 200);
}

TEST(CFFPrivateDict, FortyEightNumbersEndTheDict)
{
    QByteArray privateDict;
    // 0x8c is the number 1, so a reader that went on to the operator would set defaultWidthX to 1.
    // The 0 expected below tells the two outcomes apart.
    for (int i = 0; i < 48; ++i) privateDict += char(0x8c);
    privateDict += Hex("14");  // never reached: the dict ended with its 48th number
    QByteArray data(100, '\0');
    data.replace(20, privateDict.size(), privateDict);
    TDictReader a;
    // bc is 188 - 139 = 49 and 9f is 159 - 139 = 20. Here a full stack stops the reading quietly,
    // whereas too many numbers in a Top DICT raise "Stack overflow".
    EXPECT_NO_THROW(a.Read(Hex("bc9f12"), data));  // size 49, offset 20
    EXPECT_EQ(a.Entry->DefaultWidthX(), 0);
}

TEST(CFFPrivateDict, UnknownBytesAreRefused)
{
    const struct {
        const char* Bytes;
        // A Private DICT is stricter than a Top DICT about single bytes: 0x16 (22) is skipped
        // there but refused here. Each case puts a number first, so the error comes from the
        // operator byte and not from an empty stack.
        const char* Error;
    } cases[] = {{"8b0c63", "Wrong DICT bytes 12 99"}, {"8b16", "Wrong DICT byte 22"}, {"8b1f", "Wrong DICT byte 31"}};
    for (const auto& c : cases) {
        QByteArray data(40, '\0');
        const QByteArray dict = Hex(c.Bytes);
        data.replace(10, dict.size(), dict);
        TDictReader a;
        QByteArray top;
        TMemoryStream t;
        // Private takes the size first and the offset second. The size follows the case, 3 bytes
        // for the first and 2 for the others, so that the reader sees the whole DICT and nothing
        // behind it.
        WriteDictInteger(t, static_cast<int32_t>(dict.size()));
        WriteDictInteger(t, 10);
        EXPECT_EQ(ErrorOf([&] { a.Read(t.Bytes() + Hex("12"), data); }), QString::fromLatin1(c.Error));
    }
}

TEST(CFFPrivateDict, WrittenValues)
{
    TCFFFont font;
    TCFFFontEntry* entry = font.AddEntry();
    TMemoryStream plain;
    entry->SavePrivateDict(plain);
    // BlueValues is written even for an untouched entry: 7c is 124 - 139 = -15, 8b is 0 and 06 is
    // the operator. The values are deltas, so this is a single zone from -15 up to -15 + 0... that
    // is, its second edge lies 0 above the first.
    EXPECT_EQ(plain.Bytes().toHex(), QByteArray("7c8b06"));
    entry->SetDefaultWidthX(200);
    entry->SetNominalWidthX(537);
    entry->SetBlueScale(0.05);
    TMemoryStream converted;
    entry->SavePrivateDict(converted);
    // Values that differ from their defaults follow BlueValues in a fixed order. 1e0a05ff is the
    // real 0.05, whose second f only fills the last byte, with BlueScale (0c09); f75c is 200 with
    // defaultWidthX (14); f8ad is 256 + 173 + 108 = 537 with nominalWidthX (15).
    EXPECT_EQ(converted.Bytes().toHex(), QByteArray("7c8b06") + "1e0a05ff0c09" + "f75c14" + "f8ad15");
}

TEST(CFFCharset, FormatsAndCIDNames)
{
    TCFFFont font;
    for (const char* s : {"alpha", "beta", "gamma"}) font.NonStdStrings().AddUnique(s);
    TCFFFontEntry* entry = font.AddEntry();
    // Charset data carries no glyph count. The reader takes it from the CharStrings, so these four
    // items must exist before the charset is loaded.
    for (int i = 0; i < 4; ++i) entry->CharStrings().AddItem();
    // Format 1 has ranges of a first SID and a one-byte count of those after it: 0187 02 is 391,
    // 392 and 393, the three added names. Format 2 is the same with a two-byte count, and format 0
    // lists every SID. In the fifth case the range from SID 2 claims ten more, but reading stops
    // once four glyphs are named. The unknown format 5 leaves only .notdef.
    const struct {
        const char* Bytes;
        bool CID;
        const char* Names;
    } cases[] = {
        {"01018702", false, ".notdef alpha beta gamma"},
        {"01018702", true, ".notdef cid391 cid392 cid393"},
        {"0200010002", false, ".notdef space exclam quotedbl"},
        {"00000101880002", false, ".notdef space beta exclam"},
        {"0100010000020a", false, ".notdef space exclam quotedbl"},
        {"05", false, ".notdef"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes);
        entry->SetIsCIDFont(c.CID);
        TMemoryStream in(Hex(c.Bytes));
        // The same entry is loaded for every case, so each load has to replace the names of the
        // one before. The CID flag must be set first because it decides whether the numbers become
        // string names or "cid" names.
        entry->CharSet().LoadFromStream(in);
        QStringList names;
        for (int i = 0; i < entry->CharSet().Count(); ++i) names << entry->CharSet().Names(i);
        EXPECT_EQ(names.join(' '), QString::fromLatin1(c.Names));
    }
    // Format 0 with four glyphs needs three SIDs, as glyph 0 is implied. Only one is present, and
    // running out of data throws instead of leaving a short charset.
    TMemoryStream shortData(Hex("000001"));
    EXPECT_THROW(entry->CharSet().LoadFromStream(shortData), FontException);
}

TEST(CFFCharset, WrittenAsFormatZero)
{
    TCFFFont font;
    TCFFFontEntry* entry = font.AddEntry();
    // .notdef is glyph 0 and is not written. "A" is the standard SID 34 (0022), while "uni0416" is
    // not a standard string and gets the first free SID, 391 (0187). Repeated names keep their
    // place in the glyph order but reuse the SID.
    for (const char* name : {".notdef", "A", "uni0416", "A", "uni0416"}) entry->CharSet().Add(name);
    TMemoryStream out;
    entry->CharSet().SaveToStream(out);
    EXPECT_EQ(out.Bytes().toHex(), QByteArray("00") + "0022" + "0187" + "0022" + "0187");
}

TEST(CFFFDSelect, Formats)
{
    TCFFFont font;
    TCFFFontEntry* entry = font.AddEntry();
    for (int i = 0; i < 8; ++i) entry->CharStrings().AddItem();
    // Format 3 with two ranges: from glyph 0 in FD 0 and from glyph 5 in FD 1. The sentinel 8 ends
    // the last range, so glyphs 0 to 4 get 0 and 5 to 7 get 1. The final two bytes lie behind the
    // sentinel and are not part of the table.
    TMemoryStream three(Hex("03000200000000050100080000"));
    entry->FDSelect().LoadFromStream(three);
    QStringList fds;
    for (int i = 0; i < entry->FDSelect().Count(); ++i) fds << QString::number(entry->FDSelect().Items(i));
    EXPECT_EQ(fds.join(' '), QStringLiteral("0 0 0 0 0 1 1 1"));
    // Format 0 has one FD byte for each glyph, eight here to match the CharStrings added above.
    // The second load replaces the first, so Count() stays at 8.
    TMemoryStream zero(Hex("000102030405060708"));
    entry->FDSelect().LoadFromStream(zero);
    EXPECT_EQ(entry->FDSelect().Count(), 8);
    EXPECT_EQ(entry->FDSelect().Items(7), 8);
    TMemoryStream other(Hex("01"));
    EXPECT_EQ(ErrorOf([&] { entry->FDSelect().LoadFromStream(other); }), QStringLiteral("Unsupported FDSelect format!"));
    // ranges that go back and forth cannot multiply the entries
    QByteArray backAndForth = Hex("03") + Hex("00c8") + Hex("0000");
    // Each pass adds two ranges: up from glyph 0 to 65535, then back to 0. The 100 passes make up
    // the 200 (00c8) announced ranges. Filling every upward range would give about 6.5 million
    // entries for a font of eight glyphs.
    for (int i = 0; i < 100; ++i) backAndForth += Hex("00ffff") + Hex("000000");
    TMemoryStream loop(backAndForth);
    EXPECT_THROW(entry->FDSelect().LoadFromStream(loop), FontException);
}

// ---------------------------------------------------------------------------
// The font reader

TEST(CFFFontReader, HeaderChecks)
{
    // What follows the header: a Name INDEX with "B", a Top DICT INDEX with one empty DICT, and an
    // empty String and Global Subr INDEX of two bytes each. An empty INDEX is only its zero count.
    const QByteArray tail = Hex("000101010242") + Hex("0001010101") + Hex("0000") + Hex("0000");
    TCFFFont a;
    // The third header byte is the header size. It is 5 here, so the extra byte ee must be
    // skipped; a reader that assumed four bytes would take ee for the start of the Name INDEX.
    TMemoryStream five(Hex("01000504ee") + tail);
    a.LoadFromStream(five);
    ASSERT_EQ(a.Count(), 1);
    EXPECT_EQ(a.Entries(0)->Name(), QStringLiteral("B"));
    // In turn: major version 2, a header size of 3 that is smaller than the four fixed bytes, and
    // an offset size of 5 outside the range 1 to 4.
    for (const char* header : {"02000502", "01000304", "01000405"}) {
        TCFFFont b;
        TMemoryStream in(Hex(header) + tail);
        EXPECT_EQ(ErrorOf([&] { b.LoadFromStream(in); }), QStringLiteral("Invalid CFF header")) << header;
    }
    TCFFFont c;
    // Data that ends inside the header gives the same message as a bad header, not an error from
    // the stream.
    TMemoryStream cut(Hex("0100"));
    EXPECT_EQ(ErrorOf([&] { c.LoadFromStream(cut); }), QStringLiteral("Invalid CFF header"));
}

TEST(CFFFontReader, FontSetKeepsTheFirstFont)
{
    TCFFFont a;
    // Two names, "A" and "B", and two empty Top DICTs. The counts agree, so the set is accepted,
    // and only the first font becomes an entry.
    TMemoryStream two(Hex("01000401") + Hex("000201010203" "4142") + Hex("000201010101") + Hex("0000") + Hex("0000"));
    a.LoadFromStream(two);
    ASSERT_EQ(a.Count(), 1);
    EXPECT_EQ(a.Entries(0)->Name(), QStringLiteral("A"));
    TCFFFont b;
    // One name but a Top DICT INDEX with a count of zero.
    TMemoryStream mismatch(Hex("01000401") + Hex("000101010241") + Hex("0000") + Hex("0000") + Hex("0000"));
    EXPECT_EQ(ErrorOf([&] { b.LoadFromStream(mismatch); }),
              QStringLiteral("Invalid CFF data, name index count does not match top dictionary count"));
}

TEST(CFFTable, AnswersWithoutAFont)
{
    TTableCFF table;
    // A table that has loaded nothing has no first font. The queries have to answer with zero and
    // an empty name instead of reaching for an entry.
    EXPECT_EQ(table.GetGlyphCount(), 0);
    EXPECT_EQ(table.GetGlyphName(0), QString());
    EXPECT_THROW(TTableCFF(TTag("CFF2")), FontException);
}

// ---------------------------------------------------------------------------
// The writer

struct TGlyph {
    // Each point is x, y and an on-curve flag. The outlines are built as cubic CFF paths, so
    // off-curve points are control points and come in pairs between two on-curve points.
    QList<QList<std::tuple<double, double, bool>>> Contours;
    int32_t AdvanceWidth = 500;
};

// Owns the outlines that the writer asks for. Entries are given its address, so a list must stay
// alive until the font has been saved. The indexes are not checked: the caller has to stay below
// GlyphCount().
class TGlyphList : public TCFFGlyphSource {
public:
    explicit TGlyphList(const QList<TGlyph>& aGlyphs)
    {
        for (const TGlyph& glyph : aGlyphs) {
            auto layer = std::make_unique<TOutlineElements>(nullptr);
            for (const auto& contour : glyph.Contours) {
                TContour& c = layer->AddPath(bcCubicCFF)->Contour();
                for (const auto& [x, y, on] : contour) c.AddNewPointDouble(x, y, on);
            }
            // Outlines and widths are added together, which keeps the two lists the same length
            // and lets one glyph index serve both.
            fLayers.push_back(std::move(layer));
            fWidths.push_back(glyph.AdvanceWidth);
        }
    }
    int32_t GlyphCount() const override { return static_cast<int32_t>(fLayers.size()); }
    TOutlineElements* GlyphOutline(int32_t aIndex) override { return fLayers[static_cast<size_t>(aIndex)].get(); }
    int32_t AdvanceWidth(int32_t aIndex) override { return fWidths[static_cast<size_t>(aIndex)]; }

private:
    std::vector<std::unique_ptr<TOutlineElements>> fLayers;
    std::vector<int32_t> fWidths;
};

// The CFF data of a font written with the given entry settings.
QByteArray WriteFont(TCFFFont& aFont)
{
    // Saving also stores the final positions in the entry. OffsetCharset(), OffsetCharStrings()
    // and OffsetPrivate() describe the written data only after this call.
    TMemoryStream out;
    aFont.SaveToStream(out);
    return out.Bytes();
}

// Where the Global Subr INDEX of written data ends, read with our own INDEX reader.
int64_t EndOfSharedIndexes(const QByteArray& aData, QByteArray* aTopDict = nullptr)
{
    TMemoryStream in(aData);
    // The header is four bytes. Behind it the Name, Top DICT, String and Global Subr INDEXes
    // follow without gaps, and each reader leaves the stream at the start of the next, so they
    // must be read in exactly this order.
    in.SetPosition(4);
    TCFFStringIndex names(nullptr, nullptr);
    names.InitForLoading();
    names.LoadFromStream(in);
    TCFFTopDictIndex dicts(nullptr, nullptr);
    dicts.LoadFromStream(in);
    // Item(0) needs at least one Top DICT, which holds for data from the writer because it refuses
    // any font count but one.
    if (aTopDict) *aTopDict = dicts.Item(0).Bytes();
    TCFFStringIndex strings(nullptr, nullptr);
    strings.InitForLoading();
    strings.LoadFromStream(in);
    TCFFSubroutines globals(nullptr, nullptr);
    globals.LoadFromStream(in);
    return in.Position();
}

TEST(CFFFontWriter, ExactlyOneFont)
{
    TCFFFont none;
    EXPECT_EQ(ErrorOf([&] { WriteFont(none); }),
              QStringLiteral("OpenType fonts with CFF based outlines require exactly one font!"));
    TCFFFont two;
    two.AddEntry();
    two.AddEntry();
    EXPECT_EQ(ErrorOf([&] { WriteFont(two); }),
              QStringLiteral("OpenType fonts with CFF based outlines require exactly one font!"));
    // The refused save must not leave its working state behind in the font.
    EXPECT_EQ(two.SaveStreams(), nullptr);
}

TEST(CFFFontWriter, DefaultEntryWritesOnlyOffsetsAndTheIdentityMatrix)
{
    // The identity matrix of a new entry has to be written because the default of the CFF format
    // is 0.001, not 1. Each real takes two bytes: 1e1f is 1 and 1e0f is 0.
    TCFFFont font;
    TCFFFontEntry* entry = font.AddEntry();
    entry->SetName("Tiny");
    entry->CharSet().Add(".notdef");
    TGlyphList glyphs({TGlyph{{}, 0}});
    entry->SetGlyphSource(&glyphs);
    QByteArray dict;
    const QByteArray data = WriteFont(font);
    const int64_t end = EndOfSharedIndexes(data, &dict);
    // FontMatrix 1 0 0 1 0 0, then charset, CharStrings, Private (size 3)
    const QByteArray matrix = Hex("1e1f1e0f1e0f1e1f1e0f1e0f0c07");
    ASSERT_TRUE(dict.startsWith(matrix)) << dict.toHex().toStdString();
    const QByteArray offsets = dict.mid(matrix.size());
    // The charset and CharStrings offsets take one byte and an operator byte each, and Private
    // takes a size, an offset and its operator: 2 + 2 + 3 = 7.
    EXPECT_EQ(offsets.size(), 7);
    // Adding 139 gives the one-byte form of a number, which works only up to 107. This font is
    // small enough for all its offsets to stay below that. 8e is 142 - 139 = 3, the size of the
    // Private DICT.
    EXPECT_EQ(offsets.toHex(), QByteArray::number(entry->OffsetCharset() + 139, 16) + "0f" +
                                   QByteArray::number(entry->OffsetCharStrings() + 139, 16) + "11" + "8e" +
                                   QByteArray::number(entry->OffsetPrivate() + 139, 16) + "12");
    // Every operand took 1 byte where 2 were assumed: the charset starts 3 bytes later.
    EXPECT_EQ(entry->OffsetCharset() - end, 3);
    // The slack left by the shorter operands is filled with zeros. The offsets were fixed on the
    // longer assumption, so closing the gap would make them point to the wrong place.
    EXPECT_EQ(data.mid(static_cast<int>(end), 3), QByteArray(3, '\0'));
    EXPECT_EQ(data.mid(entry->OffsetPrivate()).toHex(), QByteArray("7c8b06"));
    // Count 1, offset size 1, offsets 1 and 2, then 0e (endchar). The width 0 equals
    // defaultWidthX, so the glyph needs no width operand.
    EXPECT_EQ(data.mid(entry->OffsetCharStrings()).left(6).toHex(), QByteArray("00010101020e"));
}

TEST(CFFFontWriter, CharsetAtFifteenHundredTakesThreeBytes)
{
    // The String INDEX grows with the Version text until the charset lands at 1500.
    for (int length = 1300; length < 1500; ++length) {
        TCFFFont font;
        TCFFFontEntry* entry = font.AddEntry();
        entry->SetName("F");
        // 0.001 is the format's default scale, so no FontMatrix is written and the only multi-byte
        // operands that matter here are the offsets.
        entry->Matrix2.M[0][0] = entry->Matrix2.M[1][1] = 0.001;
        entry->SetVersion(QString(length, QLatin1Char('v')));
        entry->CharSet().Add(".notdef");
        TGlyphList glyphs({TGlyph{{}, 0}});
        entry->SetGlyphSource(&glyphs);
        QByteArray dict;
        const QByteArray data = WriteFont(font);
        // The entry learns its offset only by being written, so the right length is found by
        // trying each one.
        if (entry->OffsetCharset() != 1500) continue;
        const int64_t end = EndOfSharedIndexes(data, &dict);
        // 1c starts a three-byte integer and 05dc is 1500. Two-byte numbers end at 1131, so an
        // offset of 1500 cannot be shorter.
        EXPECT_TRUE(dict.contains(Hex("1c05dc0f"))) << dict.toHex().toStdString();
        // Three bytes where five were assumed, for each of the three offsets.
        EXPECT_EQ(entry->OffsetCharset() - end, 6) << dict.toHex().toStdString();
        return;
    }
    FAIL() << "no Version length puts the charset at 1500";
}

// The CharStrings INDEX is written before the parts that precede it and moved into its
// place: a font of one glyph (whose offsets come out shorter than the longest, so the INDEX
// moves down) and fonts whose INDEX takes two- and three-byte offsets, each written alone
// and into a stream behind other bytes, give the same table; it ends the stream, and every
// glyph reads back as it was encoded.
TEST(CFFFontWriter, CharStringsWrittenInPlaceBehindOtherData)
{
    for (const int count : {1, 400, 7000}) {
        TTableCFF table;
        TCFFFontEntry* entry = table.CFFFont().AddEntry();
        entry->SetName("InPlace");
        entry->Matrix2.M[0][0] = entry->Matrix2.M[1][1] = 0.001;
        QList<TGlyph> list;
        for (int i = 0; i < count; ++i) {
            entry->CharSet().Add(i == 0 ? QStringLiteral(".notdef") : QStringLiteral("g%1").arg(i));
            // The second point moves with i and the third with i % 7, so a glyph read from the
            // wrong place in the INDEX shows up in its coordinates. The widths cycle through 500,
            // 501 and 502.
            list.append(TGlyph{{{{0, 0, true}, {10.0 + i, 700, true}, {600, i % 7, true}}}, 500 + i % 3});
        }
        TGlyphList glyphs(list);
        entry->SetGlyphSource(&glyphs);
        const QByteArray alone = table.SavedBytes();
        // Seven bytes come first so that the table does not start at stream position 0. Offsets
        // inside the table count from its own start, so its bytes must not change.
        TMemoryStream behind;
        behind.WriteBuffer("prefix!", 7);
        table.SaveToStream(behind);
        EXPECT_EQ(behind.Position(), 7 + alone.size()) << count;
        EXPECT_EQ(behind.Bytes(), QByteArray("prefix!") + alone) << count;
        const int64_t index = entry->OffsetCharStrings();
        // The offset size follows the two-byte count of the INDEX. It grows with the total length
        // of the charstrings: one byte is enough up to 255, two up to 65535, and 7000 glyphs go
        // beyond that.
        EXPECT_EQ(alone.at(static_cast<int>(index) + 2), count == 1 ? 1 : count == 400 ? 2 : 3) << count;  // offset size
        TTableCFF read;
        read.LoadFromBytes(alone);
        ASSERT_EQ(read.GetGlyphCount(), count);
        for (int i = 0; i < count; ++i) {
            TOutlineElements layer(nullptr);
            ASSERT_TRUE(read.GetGlyphOutlines(i, {}, layer)) << i;
            TOutlinePath* path = nullptr;
            ASSERT_TRUE(layer.Count() == 1 && layer.ElementAsPath(0, path)) << i;
            const TContour& contour = path->Contour();
            ASSERT_EQ(contour.Count(), 3) << i;
            EXPECT_EQ(contour[1].Coordinate.X, 10.0 + i) << i;
            EXPECT_EQ(contour[2].Coordinate.Y, i % 7) << i;
        }
    }
}

TEST(CFFFontWriter, ReadsBackNamesAndWidths)
{
    TTableCFF table;
    TCFFFontEntry* entry = table.CFFFont().AddEntry();
    entry->SetName("My Font-Regular");
    entry->Matrix2.M[0][0] = entry->Matrix2.M[1][1] = 0.001;
    entry->SetDefaultWidthX(200);
    // A charstring holds its width minus nominalWidthX: 500 becomes 20, 640 becomes 160 and 250
    // becomes -230. The width 200 is defaultWidthX and is left out.
    entry->SetNominalWidthX(480);
    entry->SetVersion("Version 1.000");
    entry->SetFullFontName("My  Font\tRegular");
    for (const char* name : {".notdef", "A", "uni0416", "space"}) entry->CharSet().Add(name);
    TGlyphList glyphs({TGlyph{{}, 500},
                       TGlyph{{{{0, 0, true}, {300, 700, true}, {600, 0, true}}}, 640},
                       TGlyph{{{{10, 10, true}, {10, 500, false}, {500, 500, false}, {500, 10, true}}}, 200},
                       TGlyph{{}, 250}});
    entry->SetGlyphSource(&glyphs);
    TTableCFF read;
    read.LoadFromBytes(table.SavedBytes());
    ASSERT_NE(read.FirstFont(), nullptr);
    // The PostScript name loses its space altogether, while the full name further down keeps
    // single spaces and has its double space and tab reduced to one.
    EXPECT_EQ(read.FirstFont()->Name(), QStringLiteral("MyFont-Regular"));
    EXPECT_EQ(read.FirstFont()->Version(), QStringLiteral("Version 1.000"));  // spaces kept
    EXPECT_EQ(read.FirstFont()->FullFontName(), QStringLiteral("My Font Regular"));
    EXPECT_EQ(read.GetGlyphCount(), 4);
    QStringList names;
    // Runs from -1 to 4 for a font of glyphs 0 to 3, so the first and last answers test the
    // indexes just outside and must be empty.
    for (int i = -1; i <= 4; ++i) names << read.GetGlyphName(i);
    EXPECT_EQ(names.join(','), QStringLiteral(",.notdef,A,uni0416,space,"));
    EXPECT_EQ(read.FirstFont()->DefaultWidthX(), 200);
    EXPECT_EQ(read.FirstFont()->NominalWidthX(), 480);
    // The 0.001 set before writing comes back as 1, because the reader scales the matrix by 1000
    // units per em.
    EXPECT_TRUE(IsIdentityMatrix(read.FirstFont()->Matrix2));
    TOutlineElements layer(nullptr);
    ASSERT_TRUE(read.GetGlyphOutlines(2, {}, layer));
    ASSERT_EQ(layer.Count(), 1);
    // the width 200 equals defaultWidthX: no width operand (vmoveto-free start: rmoveto 10 10)
    const QByteArray glyph = read.FirstFont()->CharStrings().Item(2).Bytes();
    // 95 is 149 - 139 = 10, twice, and 15 is rmoveto. A width operand would have stood in front of
    // these.
    EXPECT_EQ(glyph.left(3).toHex(), QByteArray("959515"));
    const QByteArray glyphA = read.FirstFont()->CharStrings().Item(1).Bytes();
    EXPECT_EQ(glyphA.left(2).toHex(), QByteArray("f734"));  // 640 - 480 = 160
}

TEST(CFFFontWriter, FontReadAndWrittenAgainKeepsNamesThatDifferInCase)
{
    TTableCFF table;
    TCFFFontEntry* entry = table.CFFFont().AddEntry();
    entry->SetName("Cases");
    entry->Matrix2.M[0][0] = entry->Matrix2.M[1][1] = 0.001;
    // The pairs differ only in case. A string table that ignored case would give "a.sc" and "A.sc"
    // one SID, and the second name would come back as the first.
    const QStringList names = {".notdef", "a.sc", "A.sc", "Q.alt", "q.alt", "q.ALT"};
    for (const QString& name : names) entry->CharSet().Add(name);
    TGlyphList glyphs(QList<TGlyph>(names.size(), TGlyph{{}, 500}));
    entry->SetGlyphSource(&glyphs);
    TTableCFF read;
    read.LoadFromBytes(table.SavedBytes());
    TTableCFF again;
    // The second save starts from a font that was loaded and has no glyph source set, so its
    // charstrings come from what was read.
    again.LoadFromBytes(read.SavedBytes());
    for (TTableCFF* t : {&read, &again}) {
        QStringList got;
        for (int32_t i = 0; i < t->GetGlyphCount(); ++i) got << t->GetGlyphName(i);
        EXPECT_EQ(got, names);
    }
}

// ---------------------------------------------------------------------------
// The conversion

TCFFConversionValues SampleValues()
{
    TCFFConversionValues v;
    v.PostScriptName = "MyHand-Regular";
    v.Copyright = "(c) 2026 Someone";
    v.FullFontName = "My Hand Regular";
    v.FamilyName = "My Hand";
    v.SubfamilyName = "Regular";
    v.FontRevision = TFixedRec::FromDouble(1.0);
    v.WeightClass = 400;
    // The source offset marks the top of the underline, while the CFF position is its centre: -100
    // - 50 / 2 = -125, as the Values test expects.
    v.UnderlineOffset = -100;
    v.UnderlineSize = 50;
    v.UnitsPerEm = 1000;
    v.AvgCharWidth = 480;
    // The fractions are there to test the conversion to whole units: -10.4 becomes -10, -200.5
    // becomes -200 and 900.5 becomes 900.
    v.BoundingBox = {-10.4, -200.5, 900.5, 800};
    v.GlyphNames = {".notdef", "A"};
    return v;
}

TEST(TrueTypeToCFF, Values)
{
    TTableCFF table;
    // The width 200 of glyph 0 ends up as defaultWidthX, and the average width of 480 from the
    // sample values as nominalWidthX.
    TGlyphList glyphs({TGlyph{{}, 200}, TGlyph{{{{0, 0, true}, {100, 0, true}, {50, 80, true}}}, 600}});
    TTrueTypeToCFFConverter(SampleValues(), &glyphs, table).Convert();
    TCFFFontEntry& entry = *table.CFFFont().Entries(0);
    EXPECT_EQ(entry.Name(), QStringLiteral("MyHand-Regular"));
    EXPECT_EQ(entry.Version(), QStringLiteral("1.000"));
    EXPECT_EQ(entry.Weight(), QStringLiteral("Regular"));
    EXPECT_EQ(entry.DefaultWidthX(), 200);
    EXPECT_EQ(entry.NominalWidthX(), 480);
    EXPECT_FALSE(entry.ForceBold());
    EXPECT_EQ(entry.UnderlinePosition(), -125);
    EXPECT_EQ(entry.UnderlineThickness(), 50);
    EXPECT_EQ(entry.FontBBox(), (TRect{-10, -200, 900, 800}));
    EXPECT_TRUE(IsStandardFontMatrix(entry.Matrix2));
    EXPECT_EQ(entry.CharSet().Count(), 2);
    const QByteArray data = table.SavedBytes();
    QByteArray dict;
    EndOfSharedIndexes(data, &dict);
    EXPECT_FALSE(dict.contains(Hex("0c07")));                     // no FontMatrix at 1000 units
    // fb11 is -(0xfb - 251) * 256 - 17 - 108 = -125, and 0c03 is the operator.
    EXPECT_TRUE(dict.contains(Hex("fb110c03")));  // UnderlinePosition -125
    // After BlueValues come f75c 14, defaultWidthX 200, and f874 15, nominalWidthX 256 + 116 + 108
    // = 480. The Private DICT is the last part of the data, so mid() without a length returns just
    // these bytes.
    EXPECT_EQ(data.mid(entry.OffsetPrivate()).toHex(), QByteArray("7c8b06f75c14f8741" "5"));
    // Two charstrings with one-byte offsets: glyph 0 (width 200) has no width operand,
    // glyph 1 starts with 600 - 480.
    const QByteArray charStrings = data.mid(entry.OffsetCharStrings());
    // Count 2, offset size 1 and the first two offsets, 1 and 2. The third offset at byte 5
    // depends on the length of glyph 1 and is not compared, so the glyph data starts at byte 6.
    EXPECT_EQ(charStrings.left(5).toHex(), QByteArray("0002" "01" "0102"));
    EXPECT_EQ(charStrings.mid(6, 1).toHex(), QByteArray("0e"));
    // f70c is 12 + 108 = 120, the width 600 less the nominal 480.
    EXPECT_EQ(charStrings.mid(7, 2).toHex(), QByteArray("f7"  "0c"));
}

TEST(TrueTypeToCFF, NamesMatrixBoldAndUnderline)
{
    TCFFConversionValues v = SampleValues();
    v.UnitsPerEm = 2048;
    v.FullFontName = "A Rather Long Full Font Name X";  // 31 characters
    v.FullFontName += "Y";
    v.WeightClass = 600;
    v.UnderlineOffset = -75;
    TTableCFF table;
    TGlyphList glyphs({TGlyph{{}, 200}, TGlyph{{}, 200}});
    TTrueTypeToCFFConverter(v, &glyphs, table).Convert();
    TCFFFontEntry& entry = *table.CFFFont().Entries(0);
    // Of the 31 characters the first 26 remain.
    EXPECT_EQ(entry.FullFontName(), QStringLiteral("A Rather Long Full Font Na"));
    EXPECT_TRUE(entry.ForceBold());
    // -75 - 50 / 2 = -100, which is the default of the CFF format. That is why the DICT is
    // expected below to have no UnderlinePosition operator.
    EXPECT_EQ(entry.UnderlinePosition(), -100);
    QByteArray dict;
    EndOfSharedIndexes(table.SavedBytes(), &dict);
    // 0a000488281f reads 0.000488281, which is 1 / 2048 to six significant digits. It stands at
    // both scale places, with the other four operands written as 0.
    EXPECT_TRUE(dict.contains(Hex("1e0a000488281f1e0f1e0f1e0a000488281f1e0f1e0f0c07"))) << dict.toHex().toStdString();
    EXPECT_FALSE(dict.contains(Hex("0c03")));
    // Bold follows from a weight of at least 600 or from bit 0x20 of the selection flags. 599 is
    // just below the limit, and bit 0x40 does not count.
    const struct {
        int Weight;
        uint16_t Selection;
        bool Bold;
    } bold[] = {{600, 0, true}, {500, 0x20, true}, {500, 0, false}, {599, 0x40, false}};
    for (const auto& b : bold) {
        TCFFConversionValues w = SampleValues();
        w.WeightClass = b.Weight;
        w.FsSelection = b.Selection;
        TTableCFF t;
        // Without a glyph source the conversion still fills in the entry's values; this table is
        // never saved.
        TTrueTypeToCFFConverter(w, nullptr, t).Convert();
        EXPECT_EQ(t.CFFFont().Entries(0)->ForceBold(), b.Bold) << b.Weight;
    }
}

} // namespace
} // namespace vellumite

namespace vellumite {
namespace {

void FiveByteInteger(TStream& s, int32_t v)  // a five-byte integer, so the layout is known in advance
{
    TStreamHelper h(s);
    // 29 announces an integer in the four bytes that follow. Every value then takes the same
    // space, so a DICT keeps its length whatever offsets it holds.
    h.WriteUInt8(29);
    TStreamByteWriter(h.Stream()).I32(v, "value");
}

QByteArray CharString(const QList<int32_t>& aNumbers, const QByteArray& aOps)
{
    TMemoryStream s;
    for (int32_t n : aNumbers) WriteCharStringNumber(s, n);
    return s.Bytes() + aOps;
}

QByteArray IndexOf(const QList<QByteArray>& aItems)
{
    // The Top DICT INDEX serves as a general INDEX writer because it takes raw bytes as items. An
    // empty list gives the empty INDEX that CIDFont() uses for the global subroutines.
    TCFFTopDictIndex i(nullptr, nullptr);
    for (const QByteArray& item : aItems) i.AddItem(item);
    TMemoryStream s;
    i.SaveToStream(s);
    return s.Bytes();
}

// Where a Font DICT's Private DICT lies.
struct TPrivatePlace {
    int32_t Offset;
    int32_t Size;
};
// Places the Private DICT of Font DICT aFD (and what it points to) at or after byte
// 600 of aData, growing it as needed.
using TPrivatePlacer = std::function<TPrivatePlace(int aFD, QByteArray& aData)>;

// Each Font DICT's Private DICT holds one Subrs entry pointing right behind it, at an
// INDEX whose one subroutine draws a line of 5 (the first Font DICT) or 7 (the others).
TPrivatePlace OwnSubroutines(int aFD, QByteArray& aData)
{
    // Each Font DICT gets a slot of 50 bytes, so FD 0 lies at 600 and FD 1 at 650, behind the
    // fixed parts that CIDFont() places below 600.
    const int32_t at = 600 + 50 * aFD;
    // 8d is 141 - 139 = 2 and 13 is Subrs. The operand counts from the start of this two-byte
    // DICT, so it points to the first byte behind it.
    const QByteArray privateDict = cff::Hex("8d13");  // Subrs at +2
    // 06 is hlineto and 0b is return. The different lengths, 5 and 7, show in the outlines which
    // Font DICT a glyph was read with.
    const QByteArray subrs = IndexOf({CharString({aFD == 0 ? 5 : 7}, cff::Hex("060b"))});
    if (aData.size() < at + 50) aData.resize(at + 50, '\0');
    aData.replace(at, 2, privateDict);
    aData.replace(at + 2, subrs.size(), subrs);
    return {at, 2};
}

// A CID-keyed font of three glyphs put together by hand: FDSelect puts glyph 2 in the
// second Font DICT, whose local subroutine draws a line; glyph 1 uses the first Font
// DICT's subroutine. aFontDicts Font DICTs (at least two) make the FDArray behind
// every Private DICT.
QByteArray CIDFont(int aFontDicts = 2, const TPrivatePlacer& aPlacePrivate = OwnSubroutines)
{
    // These places are fixed in advance and the parts are copied over zeros, so each part has to
    // fit before the next: the header and INDEXes below 200, the charset in 20 bytes, FDSelect in
    // 20 and the CharStrings below 600.
    const int32_t charsetAt = 200, fdSelectAt = 220, charStringsAt = 240;
    QByteArray data(600, '\0');
    QList<QByteArray> fontDicts;
    for (int fd = 0; fd < aFontDicts; ++fd) {
        // The placer runs first because it may grow the data. The FDArray goes behind everything
        // it placed, and the Top DICT can be written only when that position is known.
        const TPrivatePlace place = aPlacePrivate(fd, data);
        TMemoryStream d;
        FiveByteInteger(d, place.Size);
        FiveByteInteger(d, place.Offset);
        d.WriteBuffer(cff::Hex("12"));
        fontDicts << d.Bytes();
    }
    const int32_t fdArrayAt = static_cast<int32_t>(data.size());
    data += IndexOf(fontDicts);

    TMemoryStream top;
    // ROS must come before FDArray and FDSelect, or the reader refuses them. 391 and 392 are the
    // first two custom strings, "Adobe" and "Identity", and 0 is the supplement.
    for (int32_t v : {391, 392, 0}) WriteDictInteger(top, v);
    top.WriteBuffer(cff::Hex("0c1e"));  // ROS
    FiveByteInteger(top, charsetAt);
    top.WriteBuffer(cff::Hex("0f"));
    FiveByteInteger(top, fdSelectAt);
    top.WriteBuffer(cff::Hex("0c25"));
    FiveByteInteger(top, charStringsAt);
    top.WriteBuffer(cff::Hex("11"));
    FiveByteInteger(top, fdArrayAt);
    top.WriteBuffer(cff::Hex("0c24"));
    const QByteArray head =
        cff::Hex("01000401") + IndexOf({"CIDTest"}) + IndexOf({top.Bytes()}) + IndexOf({"Adobe", "Identity"}) + IndexOf({});
    data.replace(0, head.size(), head);
    // charset format 2: CIDs 5, 6 for glyphs 1, 2
    const QByteArray charset = cff::Hex("0200050001");
    data.replace(charsetAt, charset.size(), charset);
    // FDSelect format 3: glyphs 0..1 in FD 0, glyph 2 in FD 1
    const QByteArray fdSelect = cff::Hex("030002" "0000" "00" "0002" "01" "0003");
    data.replace(fdSelectAt, fdSelect.size(), fdSelect);
    // Glyph 0 is only endchar (0e). The others move with rmoveto (15) and call a local subroutine
    // (0a) with -107, which the bias of 107 turns into subroutine 0. The call is the same in both
    // glyphs, so only the Font DICT decides which line is drawn.
    const QByteArray glyphs = IndexOf({cff::Hex("0e"), CharString({10, 20}, cff::Hex("15")) + CharString({-107}, cff::Hex("0a0e")),
                                       CharString({30, 40}, cff::Hex("15")) + CharString({-107}, cff::Hex("0a0e"))});
    data.replace(charStringsAt, glyphs.size(), glyphs);
    return data;
}

// The points of every glyph of a CFF table, one text a glyph.
QStringList GlyphPoints(TTableCFF& aTable)
{
    QStringList glyphs;
    for (int32_t i = 0; i < aTable.GetGlyphCount(); ++i) {
        TOutlineElements layer(nullptr);
        // A glyph that cannot be read gives a text of its own, so it is not mistaken for an empty
        // glyph, which gives an empty string.
        if (!aTable.GetGlyphOutlines(i, {}, layer)) {
            glyphs << QStringLiteral("(failed)");
            continue;
        }
        QStringList points;
        for (int32_t e = 0; e < layer.Count(); ++e) {
            TOutlinePath* path = nullptr;
            if (!layer.ElementAsPath(e, path)) continue;
            for (int32_t p = 0; p < path->Contour().Count(); ++p) {
                const TCoordinatePoint c = path->Contour().Items(p).Coordinate;
                points << QStringLiteral("%1,%2").arg(c.X).arg(c.Y);
            }
        }
        glyphs << points.join(' ');
    }
    return glyphs;
}

TEST(CFFFontReader, CIDKeyedFontFindsSubroutinesThroughFDSelect)
{
    TTableCFF table;
    table.LoadFromBytes(CIDFont());
    ASSERT_NE(table.FirstFont(), nullptr);
    EXPECT_TRUE(table.FirstFont()->IsCIDFont());
    EXPECT_EQ(table.FirstFont()->FDArray().EntryCount(), 2);
    EXPECT_EQ(table.GetGlyphName(1), QStringLiteral("cid5"));
    EXPECT_EQ(table.GetGlyphName(2), QStringLiteral("cid6"));
    // Glyph 1 gets the line of 5 from FD 0, 10 + 5 = 15, and glyph 2 the line of 7 from FD 1, 30 +
    // 7 = 37.
    EXPECT_EQ(GlyphPoints(table), QStringList({"", "10,20 15,20", "30,40 37,40"}));
    // Subrs INDEXes at different offsets are each read.
    EXPECT_NE(table.FirstFont()->FDArray().Items(0)->SharedSubRoutines(),
              table.FirstFont()->FDArray().Items(1)->SharedSubRoutines());
}

TEST(CFFFontReader, FontDictsPointingAtOneSubrsIndexShareIt)
{
    // 3000 Font DICTs, each with a Private DICT of its own whose Subrs operand points at
    // one INDEX of 60 KB: read once per Font DICT it would be 180 MB.
    const int fontDicts = 3000;
    // Slots of 10 bytes hold Private DICTs of 6, a five-byte integer and the operator. The shared
    // INDEX follows the last slot, at 600 + 30000 = 30600.
    const int32_t subrsAt = 600 + 10 * fontDicts;
    const TPrivatePlacer oneIndex = [&](int aFD, QByteArray& aData) {
        const int32_t at = 600 + 10 * aFD;
        if (aData.size() < subrsAt) aData.resize(subrsAt, '\0');
        // The data has just been grown to exactly subrsAt, so appending puts the INDEX there. This
        // relies on FD 0 being placed first. The subroutine returns after its line, so the 60000
        // bytes behind only add size.
        if (aFD == 0) aData += IndexOf({CharString({5}, cff::Hex("060b")) + QByteArray(60000, '\x0b')});
        TMemoryStream privateDict;
        // The operand counts from each DICT's own start, so it differs for every Font DICT
        // although the target is the same: 30000 for FD 0 and 29990 for FD 1.
        FiveByteInteger(privateDict, subrsAt - at);
        privateDict.WriteBuffer(cff::Hex("13"));
        aData.replace(at, privateDict.Bytes().size(), privateDict.Bytes());
        return TPrivatePlace{at, static_cast<int32_t>(privateDict.Bytes().size())};
    };
    TTableCFF table;
    table.LoadFromBytes(CIDFont(fontDicts, oneIndex));
    ASSERT_NE(table.FirstFont(), nullptr);
    const TCFFFDArray& fdArray = table.FirstFont()->FDArray();
    ASSERT_EQ(fdArray.EntryCount(), fontDicts);
    const std::shared_ptr<TCFFSubroutines>& first = fdArray.Items(0)->SharedSubRoutines();
    EXPECT_EQ(first->Count(), 1);
    EXPECT_EQ(first->Bias(), 107);
    int shared = 0;
    // Compares the pointers, not the contents: equal copies would not count as shared.
    for (int32_t fd = 0; fd < fontDicts; ++fd) shared += fdArray.Items(fd)->SharedSubRoutines() == first ? 1 : 0;
    EXPECT_EQ(shared, fontDicts);
    // Glyph 2 still belongs to FD 1, but the common subroutine draws 5, so it ends at 35 and not
    // at 37.
    EXPECT_EQ(GlyphPoints(table), QStringList({"", "10,20 15,20", "30,40 35,40"}));
}

TEST(CFFFontReader, FontDictsPointingAtOverlappingSubrsIndexesAreRefused)
{
    // Each Font DICT's Subrs INDEX starts 11 bytes after the previous one's and runs to
    // the end of the data: each holds the headers of those after it and the same 20 KB.
    const int fontDicts = 200;
    const int32_t subrsAt = 600 + 10 * fontDicts;
    const int32_t end = subrsAt + 11 * fontDicts + 20000;
    const TPrivatePlacer nested = [&](int aFD, QByteArray& aData) {
        // The fill byte 0b is return, so whatever part of the tail a subroutine covers, it starts
        // with a valid operator or the header of a later INDEX. The headers are then written over
        // the fill one by one.
        if (aData.size() < end) aData.resize(end, '\x0b');
        const int32_t at = 600 + 10 * aFD;
        const int32_t indexAt = subrsAt + 11 * aFD;
        TMemoryStream index;  // one item, offset size 4, from behind the offsets to the end
        TStreamHelper h(index);
        TStreamByteWriter(h.Stream()).U16(1, "value");
        h.WriteUInt8(4);
        TStreamByteWriter(h.Stream()).U32(1, "value");
        // The last offset is the item's length plus 1, since offsets start at 1. For FD 0 the
        // INDEX is at 2600 and the end at 24800, so the item has 24800 - 2611 = 22189 bytes and
        // the offset is 22190.
        TStreamByteWriter(h.Stream()).U32(static_cast<uint32_t>(end - (indexAt + 11) + 1), "value");
        aData.replace(indexAt, 11, index.Bytes());
        TMemoryStream privateDict;
        FiveByteInteger(privateDict, indexAt - at);
        privateDict.WriteBuffer(cff::Hex("13"));
        aData.replace(at, privateDict.Bytes().size(), privateDict.Bytes());
        return TPrivatePlace{at, static_cast<int32_t>(privateDict.Bytes().size())};
    };
    const QByteArray data = CIDFont(fontDicts, nested);
    TTableCFF table;
    // The INDEX of FD 0 at 2600 is read first and covers everything up to the end. The one of FD 1
    // at 2611 lies inside it without having the same start, so it is the first to be refused.
    EXPECT_EQ(cff::ErrorOf([&] { table.LoadFromBytes(data); }),
              QStringLiteral("CFF Subrs INDEX at offset %1 overlaps the subroutines read before").arg(subrsAt + 11));
    // The first of them alone reads.
    TTableCFF one;
    // Both Font DICTs are given the place of FD 0. The same offset a second time counts as
    // sharing, not as an overlap, so both end up with one set of subroutines.
    const QByteArray alone = CIDFont(2, [&](int, QByteArray& aData) { return nested(0, aData); });
    one.LoadFromBytes(alone);
    ASSERT_NE(one.FirstFont(), nullptr);
    EXPECT_EQ(one.FirstFont()->FDArray().Items(1)->SharedSubRoutines(), one.FirstFont()->FDArray().Items(0)->SharedSubRoutines());
}

} // namespace
} // namespace vellumite
