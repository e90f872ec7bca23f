// The records of one glyph: the project stream's glyph record and the glyph data
// record byte for byte with their version switches, the universal instance record,
// the older generation's readers, and readers that refuse damaged records.
#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>

#include "fontdata/stream_helper.h"
#include "glyph_document_test_font.h"
#include "support/names_fixture.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// Little- and big-endian byte builders for expected records.
struct TRecordBytes {
    // Builders append here and return the object, so a record reads as one chain in stream order.
    // Sizes and offsets not known yet go in as zeros and are overwritten later with put32.
    QByteArray b;
    // The mask keeps the low byte only, so the wider builders can pass shifted values without
    // masking them. For example, le16(0x0201) appends 01 and then 02.
    TRecordBytes& u8(uint32_t v) { b.append(static_cast<char>(v & 0xFF)); return *this; }
    TRecordBytes& le16(uint32_t v) { return u8(v).u8(v >> 8); }
    TRecordBytes& le32(uint32_t v) { return le16(v).le16(v >> 16); }
    TRecordBytes& le64(uint64_t v) { return le32(static_cast<uint32_t>(v)).le32(static_cast<uint32_t>(v >> 32)); }
    TRecordBytes& be16(uint32_t v) { return u8(v >> 8).u8(v); }
    TRecordBytes& be32(uint32_t v) { return be16(v >> 16).be16(v); }
    // The prefix counts UTF-16 units in 32 bits, so an empty string still takes four bytes. "A"
    // becomes 01 00 00 00 41 00.
    TRecordBytes& leString(const QString& s) {
        le32(static_cast<uint32_t>(s.size()));
        for (QChar c : s) le16(c.unicode());
        return *this;
    }
    // Unlike leString, the prefix is 16 bits wide and counts bytes, not characters. "zero" has a
    // prefix of 8, and an empty string is just two zero bytes.
    TRecordBytes& beString(const QString& s) {
        be16(static_cast<uint32_t>(s.size() * 2));
        for (QChar c : s) be16(c.unicode());
        return *this;
    }
    TRecordBytes& raw(const QByteArray& r) { b.append(r); return *this; }
    int32_t size() const { return static_cast<int32_t>(b.size()); }
    // Overwrites four existing bytes in little-endian order and never grows the buffer, so at + 4
    // must not exceed the size.
    void put32(int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
};

// Copies the whole stream whatever its current position, so a test can call it right after writing
// without rewinding.
QByteArray Content(TMemoryStream& s) { return QByteArray(reinterpret_cast<const char*>(s.Memory()), s.Size()); }

// The expected layer section comes from the layer stack's own writer. The record tests therefore
// check where that section sits and that it is embedded unchanged, not its inner format.
QByteArray StackRecord(const TGlyphContainer& g)
{
    TMemoryStream s;
    g.Layers().SaveToStreamZX14(s);
    return Content(s);
}

// A glyph with every property set, a default-master layer holding a square, one
// colour layer on glyph 0 and an SVG document.
TGlyphContainer* FullGlyph(TGlyphTestDocument& font)
{
    // One palette with two entries, which makes entry 1, used by the colour layer below, a valid
    // index.
    font.fPalettes = {{0xFF000000, 0xFF0000FF}};
    // Added first so that its glyph index is 0. The project record stores that index, while the
    // glyph data record stores the name "zero".
    TGlyphContainer* zero = font.Add(QStringLiteral("zero"));
    TGlyphContainer* g = font.Add(QStringLiteral("A"), {0x41, 0xE041});
    (void)zero;
    g->SetGlyphNote(QStringLiteral("n"));
    g->TagObject().SetTagIndex(2);
    g->SetOTType(gotBase);
    g->SetLigaCompCount(3);
    TGlyphExportOptions web;
    web.Include(eoWeb);
    g->SetExportOptions(web);
    g->SetAutoAttach(true);
    g->SetExpressionLSB(QStringLiteral("x"));
    g->SetExpressionAH(QStringLiteral("yz"));
    // Day 1462 is 1904-01-01 when counting from 1899-12-30. The extra 1.5 days give the 129600
    // seconds expected in the project record.
    g->SetLastChange(1462 + 1.5);  // 1904-01-02 12:00
    AddRectCW(g->MainOutline()->Elements(), 0, 0, 100, 200);
    g->ColorGlyphs().Add(zero, 1);
    g->ColorSVGDocumentStream().WriteBuffer("<s/>", 4);
    return g;
}

TRecordBytes ExpressionsBlock(std::initializer_list<QString> aValues)
{
    // The strings follow each other with no count in front, so the caller must pass all six for a
    // full block. The left side bearing comes first and the advance height last.
    TRecordBytes e;
    for (const QString& v : aValues) e.leString(v);
    return e;
}

} // namespace

// --- the project stream's glyph record -------------------------------------------

TEST(GlyphRecordZX14, WritesTheDocumentedBytes)
{
    TGlyphTestDocument font;
    TGlyphContainer* g = FullGlyph(font);
    TMemoryStream s;
    s.WriteBuffer("pre", 3);  // offsets count from the record's own start
    g->SaveGlyphToStreamZX14(s);

    TRecordBytes e;
    // Placeholders for the record size, the layer offset and the colour offset. They are filled in
    // at the end, once the sections before them have been measured.
    e.le32(0).le32(0).le32(0);
    e.le64(129600);                      // 1.5 days after 1904-01-01, in seconds
    e.beString(QStringLiteral("A"));     // 00 02 00 41
    e.beString(QStringLiteral("n"));
    e.le16(ttIndex).le32(2);             // the tag record
    // Type and component count take 16 bits each here. The export options are a bit mask with one
    // bit per option, and the auto attach flag is a single byte.
    e.le16(gotBase).le16(3).le16(1u << eoWeb).u8(1);
    e.raw(ExpressionsBlock({"x", "", "", "", "", "yz"}).b);
    const int32_t layers = e.size();
    e.raw(StackRecord(*g));
    const int32_t colour = e.size();
    // Byte order changes inside this section: the layer count, glyph index and palette entry are
    // little-endian, but the SVG length after them is big-endian.
    e.le32(1).le32(0).le32(1);           // one colour layer: glyph 0, entry 1
    e.be32(4).raw("<s/>");
    e.put32(0, static_cast<uint32_t>(e.size()));
    e.put32(4, static_cast<uint32_t>(layers));
    e.put32(8, static_cast<uint32_t>(colour));

    // Skips the three bytes of "pre", so the comparison starts at the record itself. Comparing hex
    // text makes a differing byte readable in the failure message.
    EXPECT_EQ(Content(s).mid(3).toHex(), e.b.toHex());
    // The header can only be completed after the sections are written, so the writer must leave
    // the position at the end for whatever is saved next.
    EXPECT_EQ(s.Position(), s.Size());
}

TEST(GlyphRecordZX14, EmptyNameAndNoteTakeTwoBytesEach)
{
    TGlyphTestDocument font;
    TGlyphContainer g(&font, true);
    TMemoryStream s;
    g.SaveGlyphToStreamZX14(s);
    const QByteArray b = Content(s);
    // The three header fields take 12 bytes and the change time 8, so the name starts at 20. Its
    // empty length and the note's fill bytes 20 to 23.
    EXPECT_EQ(b.mid(20, 4).toHex(), QByteArray("00000000"));
    EXPECT_EQ(b.mid(24, 2).toHex(), QByteArray("0000"));  // the tag type follows at once
}

TEST(GlyphRecordZX14, ReadsBackWhatItWrote)
{
    TGlyphTestDocument font;
    TGlyphContainer* g = FullGlyph(font);
    TMemoryStream s;
    g->SaveGlyphToStreamZX14(s);
    // Extra bytes after the record show that the reader stops at the record's own end and not at
    // the end of the stream.
    s.WriteBuffer("tail", 4);

    TGlyphTestDocument other;
    // Palette entry 1 has to exist in the receiving font as well, because the version 10 reader
    // checks entries against that font.
    other.fPalettes = font.fPalettes;
    // Must be the first glyph again: the record refers to the colour glyph by index 0, not by
    // name.
    TGlyphContainer* zero = other.Add(QStringLiteral("zero"));
    TGlyphContainer* d = other.Add(QStringLiteral("old"));
    // Starts without layers, so the single layer expected below has to come from the load.
    d->Layers().Clear();
    // Saving left the position at the end of the stream, so it has to be rewound before reading.
    s.SetPosition(0);
    d->LoadGlyphFromStreamZX14(s, 10);
    EXPECT_EQ(s.Position(), s.Size() - 4);
    EXPECT_EQ(d->Name(), QStringLiteral("A"));
    EXPECT_EQ(d->GlyphNote(), QStringLiteral("n"));
    EXPECT_EQ(d->TagObject().TagIndex(), 2);
    EXPECT_EQ(d->OTType(), gotBase);
    EXPECT_EQ(d->LigaCompCount(), 3);
    EXPECT_EQ(d->ExportOptions(), g->ExportOptions());
    EXPECT_TRUE(d->AutoAttach());
    EXPECT_EQ(d->ExpressionLSB(), QStringLiteral("x"));
    EXPECT_EQ(d->ExpressionAH(), QStringLiteral("yz"));
    EXPECT_DOUBLE_EQ(d->LastChange(), 1463.5);
    ASSERT_EQ(d->Layers().Count(), 1);
    EXPECT_EQ(d->MainOutline()->Elements().Count(), 1);
    ASSERT_EQ(d->ColorGlyphs().Count(), 1);
    EXPECT_EQ(d->ColorGlyphs().Items(0)->Glyph(), zero);
    EXPECT_EQ(d->ColorGlyphs().Items(0)->PaletteEntryIndex(), 1);
    EXPECT_EQ(d->ColorSVGDocumentStream().Size(), 4);
    EXPECT_EQ(d->MapCount(), 0);  // code points are not part of the record
}

namespace {

// A record of the older versions built by hand: the fixed part, optionally the
// expressions, then an empty layer stack and the given colour section.
QByteArray HandRecord(bool aExpressions, const QByteArray& aColour, int64_t aSeconds = 0)
{
    // Fixed part: 12 header bytes and 8 for the time, then name, note, tag, type, count, options
    // and flag. With the name "g" and an empty note it ends at byte 39.
    TRecordBytes e;
    e.le32(0).le32(0).le32(0).le64(static_cast<uint64_t>(aSeconds));
    e.beString(QStringLiteral("g")).beString(QString());
    e.le16(ttNone).le32(0).le16(gotMark).le16(2).le16(1).u8(0);
    // Six one-letter strings of 6 bytes each, so with them the layer section starts at 39 + 36 =
    // 75. Distinct letters reveal a reader that mixes up the order.
    if (aExpressions) e.raw(ExpressionsBlock({"a", "b", "c", "d", "e", "f"}).b);
    const int32_t layers = e.size();
    e.le32(0);  // no layers
    const int32_t colour = e.size();
    e.raw(aColour);
    e.be32(0);  // no SVG document
    // Patched last because the total size and both offsets are known only now. All three are
    // relative to the start of the record.
    e.put32(0, static_cast<uint32_t>(e.size()));
    e.put32(4, static_cast<uint32_t>(layers));
    e.put32(8, static_cast<uint32_t>(colour));
    return e.b;
}

} // namespace

TEST(GlyphRecordZX14, VersionSwitches)
{
    TGlyphTestDocument font;
    // Entries 0 to 2 are valid in this font, which decides which palette indexes in the cases
    // below are accepted.
    font.fPalettes = {{1, 2, 3}};
    TGlyphContainer* x = font.Add(QStringLiteral("x"));
    font.Add(QStringLiteral("y"));

    // Version 5: the expressions are written but not read; the layers and the colour
    // data are still found through their offsets.
    {
        // The older colour layout: a 16-bit big-endian count, then a glyph name and a 32-bit
        // palette entry for each layer.
        const QByteArray colour = TRecordBytes().be16(1).beString(QStringLiteral("x")).be32(2).b;
        TMemoryStream s(HandRecord(true, colour));
        TGlyphContainer* g = font.Add(QStringLiteral("v5"));
        g->LoadGlyphFromStreamZX14(s, 5);
        EXPECT_TRUE(g->ExpressionLSB().isEmpty());
        EXPECT_EQ(g->OTType(), gotMark);
        EXPECT_EQ(g->Layers().Count(), 0);
        ASSERT_EQ(g->ColorGlyphs().Count(), 1);
        EXPECT_EQ(g->ColorGlyphs().Items(0)->Glyph(), x);
        EXPECT_EQ(s.Position(), s.Size());
    }
    // Version 6 reads the expressions.
    {
        TMemoryStream s(HandRecord(true, TRecordBytes().be16(0).b));
        TGlyphContainer* g = font.Add(QStringLiteral("v6"));
        g->LoadGlyphFromStreamZX14(s, 6);
        EXPECT_EQ(g->ExpressionLSB(), QStringLiteral("a"));
        EXPECT_EQ(g->ExpressionAH(), QStringLiteral("f"));
    }
    // Version 7: colour layers by name; a missing glyph is dropped, an invalid palette
    // entry becomes 0.
    {
        const QByteArray colour = TRecordBytes()
                                      .be16(3)
                                      .beString(QStringLiteral("x")).be32(2)
                                      .beString(QStringLiteral("missing")).be32(1)
                                      .beString(QStringLiteral("y")).be32(77)
                                      .b;
        TMemoryStream s(HandRecord(true, colour));
        TGlyphContainer* g = font.Add(QStringLiteral("v7"));
        g->LoadGlyphFromStreamZX14(s, 7);
        ASSERT_EQ(g->ColorGlyphs().Count(), 2);
        EXPECT_EQ(g->ColorGlyphs().Items(0)->Glyph(), x);
        EXPECT_EQ(g->ColorGlyphs().Items(0)->PaletteEntryIndex(), 2);
        EXPECT_EQ(g->ColorGlyphs().Items(1)->Glyph()->Name(), QStringLiteral("y"));
        EXPECT_EQ(g->ColorGlyphs().Items(1)->PaletteEntryIndex(), 0);
    }
    // Version 8: colour layers by index; a bad glyph index or palette entry drops the layer.
    {
        // Four pairs of glyph and entry: (0, 1) is kept, (99, 1) has no such glyph, (1, 3) is past
        // the last entry 2, and (1, 0xFFFF) is kept although it too lies beyond the palette.
        const QByteArray colour = TRecordBytes().le32(4).le32(0).le32(1).le32(99).le32(1).le32(1).le32(3).le32(1)
                                      .le32(0xFFFF).b;
        TMemoryStream s(HandRecord(true, colour));
        TGlyphContainer* g = font.Add(QStringLiteral("v8"));
        g->LoadGlyphFromStreamZX14(s, 8);
        ASSERT_EQ(g->ColorGlyphs().Count(), 2);
        EXPECT_EQ(g->ColorGlyphs().Items(0)->Glyph(), x);
        EXPECT_EQ(g->ColorGlyphs().Items(0)->PaletteEntryIndex(), 1);
        EXPECT_EQ(g->ColorGlyphs().Items(1)->Glyph()->Name(), QStringLiteral("y"));
        EXPECT_EQ(g->ColorGlyphs().Items(1)->PaletteEntryIndex(), 0xFFFF);
    }
}

TEST(GlyphRecordZX14, LastChangeOutsideTheRangeReadsAs1904)
{
    TGlyphTestDocument font;
    // Besides 1904 itself, these are a small negative value, one second on either side of
    // -126316800, and the first moment of day 2958466. Only the exact value -126316800 has a
    // meaning below zero, which the round trip test covers.
    for (int64_t seconds : {int64_t(0), int64_t(-5), int64_t(-126316799), int64_t(-126316801), int64_t(255485145600)}) {
        TMemoryStream s(HandRecord(true, TRecordBytes().le32(0).b, seconds));
        TGlyphContainer* g = font.Add(QStringLiteral("g"));
        // A different date beforehand proves that the reader sets 1462 itself and does not merely
        // leave the field alone.
        g->SetLastChange(40000);
        g->LoadGlyphFromStreamZX14(s, 10);
        EXPECT_EQ(g->LastChange(), 1462.0) << seconds;
    }
}

// A glyph never changed (change time 0, 1899-12-30) is written as the seconds from 1904
// back to that day, and reads back as never changed; the first and last days of the
// range, and a second after the first, come back as they were.
TEST(GlyphRecordZX14, LastChangeRoundTrips)
{
    const struct {
        double Days;
        int64_t Seconds;
    } cases[] = {{0, -126316800}, {1462, 0}, {1462 + 1.0 / 86400, 1}, {2958465.5, 255485102400}};
    for (const auto& c : cases) {
        TGlyphTestDocument font;
        TGlyphContainer* g = font.Add(QStringLiteral("g"));
        g->SetLastChange(c.Days);
        TMemoryStream s;
        g->SaveGlyphToStreamZX14(s);
        // The change time is the 8 bytes after the three 32-bit header fields, hence offset 12.
        EXPECT_EQ(Content(s).mid(12, 8).toHex(), TRecordBytes().le64(static_cast<uint64_t>(c.Seconds)).b.toHex()) << c.Days;
        TGlyphContainer* d = font.Add(QStringLiteral("d"));
        d->SetLastChange(40000);
        s.SetPosition(0);
        d->LoadGlyphFromStreamZX14(s, 10);
        EXPECT_DOUBLE_EQ(d->LastChange(), c.Days) << c.Days;
    }
}

TEST(GlyphRecordZX14, DamagedRecordsAreRefusedBeforeAnythingIsFollowed)
{
    TGlyphTestDocument font;
    // This undamaged record is the base for the cases below. Each one changes a single field, so a
    // refusal can be traced to that field.
    const QByteArray good = HandRecord(true, TRecordBytes().le32(0).b);
    struct Case { const char* what; int at; uint32_t value; };
    const Case cases[] = {
        {"size beyond the stream", 0, static_cast<uint32_t>(good.size() + 1)},
        {"size below the fixed part", 0, 19},
        {"negative size", 0, 0x80000000u},
        {"layer offset beyond the record", 4, static_cast<uint32_t>(good.size() + 1)},
        {"layer offset inside the header", 4, 3},
        {"negative colour offset", 8, 0xFFFFFFF0u},
    };
    for (const Case& c : cases) {
        // Works on its own copy: Qt detaches the shared bytes on the first write, so "good" stays
        // intact for the next case.
        TRecordBytes b{good};
        b.put32(c.at, c.value);
        TMemoryStream s(b.b);
        TGlyphContainer* g = font.Add(QStringLiteral("g"));
        EXPECT_THROW(g->LoadGlyphFromStreamZX14(s, 10), EReadError) << c.what;
    }
    // A colour count of a billion entries in a record of a few bytes.
    {
        TMemoryStream s(HandRecord(true, TRecordBytes().le32(1000000000).b));
        TGlyphContainer* g = font.Add(QStringLiteral("g"));
        EXPECT_THROW(g->LoadGlyphFromStreamZX14(s, 10), EReadError);
    }
    // A name longer than the record.
    {
        TRecordBytes b{good};
        // Byte 20 is the high byte of the big-endian name length, so the length changes from 2 to
        // 0x7F02, or 32514 bytes, in a record of under a hundred.
        b.b[20] = static_cast<char>(0x7F);
        TMemoryStream s(b.b);
        TGlyphContainer* g = font.Add(QStringLiteral("g"));
        EXPECT_THROW(g->LoadGlyphFromStreamZX14(s, 10), EReadError);
    }
}

// --- the glyph data record --------------------------------------------------------

TEST(GlyphDataRecord, WritesTheDocumentedBytes)
{
    TGlyphTestDocument font;
    TGlyphContainer* g = FullGlyph(font);
    TMemoryStream s;
    g->SaveGlyphDataToStream(s);

    TRecordBytes e;
    // Nine 32-bit fields: the record size and eight section offsets, 36 bytes in all. That is why
    // the first section starts at 36.
    for (int i = 0; i < 9; ++i) e.le32(0);
    std::vector<int32_t> offsets;
    offsets.push_back(e.size());
    e.leString(QStringLiteral("A"));
    offsets.push_back(e.size());
    e.leString(QStringLiteral("n")).le16(ttIndex).le32(2).le16(1u << eoWeb);
    offsets.push_back(e.size());
    // The type takes one byte here but two in the project record, so the two layouts can't share a
    // reader for this part.
    e.u8(gotBase).le16(3);
    offsets.push_back(e.size());
    e.u8(1);
    offsets.push_back(e.size());
    e.raw(ExpressionsBlock({"x", "", "", "", "", "yz"}).b);
    offsets.push_back(e.size());
    e.le32(2).le32(0x41).le32(0xE041);
    offsets.push_back(e.size());
    // Colour layers are stored by glyph name here, since a glyph index would mean nothing in
    // another font. The layers are big-endian while the code points before them are little-endian.
    e.be16(1).beString(QStringLiteral("zero")).be32(1);
    offsets.push_back(e.size());
    e.be32(4).raw("<s/>");
    e.put32(0, static_cast<uint32_t>(e.size()));
    // Field 0 holds the size, so offset i belongs at byte 4 + 4 * i. The code point offset, i = 5,
    // lands at byte 24.
    for (int i = 0; i < 8; ++i) e.put32(4 + 4 * i, static_cast<uint32_t>(offsets[static_cast<size_t>(i)]));
    EXPECT_EQ(offsets[0], 36);
    EXPECT_EQ(Content(s).toHex(), e.b.toHex());
}

namespace {

TGlyphPropertyFlags Flags(std::initializer_list<TGlyphPropertyFlag> aFlags)
{
    TGlyphPropertyFlags f;
    for (auto x : aFlags) f.Include(x);
    return f;
}

} // namespace

TEST(GlyphDataRecord, OnlyTheNameRenamesUniquelyAndStillAppliesTheCodePoints)
{
    TGlyphTestDocument src;
    TGlyphContainer* g = FullGlyph(src);
    TMemoryStream s;
    g->SaveGlyphDataToStream(s);

    TGlyphTestDocument dst;
    // Occupies the name stored in the record, which forces the renamed glyph to take a numbered
    // suffix.
    dst.Add(QStringLiteral("A"));
    TGlyphContainer* t = dst.Add(QStringLiteral("target"), {0x30});
    s.SetPosition(0);
    t->LoadGlyphDataFromStream(s, Flags({gpfName}), {}, cpfAdd);
    // Sections that were not selected are still stepped over, so the next read from the stream
    // starts behind the record.
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(t->Name(), QStringLiteral("A.001"));
    EXPECT_TRUE(t->GlyphNote().isEmpty());
    EXPECT_EQ(t->OTType(), gotAuto);
    EXPECT_FALSE(t->AutoAttach());
    EXPECT_EQ(t->ColorGlyphs().Count(), 0);
    EXPECT_EQ(t->MapCount(), 3);  // its own U+0030 kept, both new ones added
}

TEST(GlyphDataRecord, CodePointsByTheCharacterFlag)
{
    TGlyphTestDocument src;
    TGlyphContainer* g = FullGlyph(src);  // U+0041 and U+E041
    TMemoryStream s;
    g->SaveGlyphDataToStream(s);

    struct Case { TCharacterPropertyFlag flag; int32_t targetCount; bool otherKeeps41; };
    const Case cases[] = {
        {cpfNone, 1, true},      // read and ignored
        {cpfKeep, 2, true},      // U+0041 stays with the other glyph, U+E041 is free
        {cpfAdd, 3, false},      // both move over; U+0030 stays
        {cpfOverrule, 2, false}, // U+0030 goes, both move over
    };
    for (const Case& c : cases) {
        TGlyphTestDocument dst;
        TGlyphContainer* other = dst.Add(QStringLiteral("other"), {0x41});
        TGlyphContainer* t = dst.Add(QStringLiteral("t"), {0x30});
        // One source stream serves all four cases, so each pass has to rewind it.
        s.SetPosition(0);
        // No property is selected, which shows that the code points depend on the character flag
        // alone.
        t->LoadGlyphDataFromStream(s, {}, {}, c.flag);
        EXPECT_EQ(t->MapCount(), c.targetCount) << int(c.flag);
        EXPECT_EQ(other->CodePointList().Contains(0x41), c.otherKeeps41) << int(c.flag);
        TCustomGlyphContainer* owner = nullptr;
        // Ownership is checked from both sides: the glyph's own list and the font's lookup must
        // agree after a code point has moved.
        dst.GlyphByCodepoint(0x41, owner);
        // The cast gives both branches of the conditional the base pointer type that the lookup
        // returns.
        EXPECT_EQ(owner, c.otherKeeps41 ? static_cast<TCustomGlyphContainer*>(other) : t) << int(c.flag);
        EXPECT_EQ(t->Name(), QStringLiteral("t"));
    }
}

TEST(GlyphDataRecord, SelectedSectionsAreRead)
{
    TGlyphTestDocument src;
    TGlyphContainer* g = FullGlyph(src);
    TMemoryStream s;
    g->SaveGlyphDataToStream(s);

    TGlyphTestDocument dst;
    // A single entry, so only index 0 is valid and the source's entry 1 can't be taken over as it
    // is.
    dst.fPalettes = {{1}};
    TGlyphContainer* zero = dst.Add(QStringLiteral("zero"));
    TGlyphContainer* t = dst.Add(QStringLiteral("t"));
    s.SetPosition(0);
    t->LoadGlyphDataFromStream(s, Flags({gpNoteTagExport, gpType, gpAllLayers, gpExpressions, gpOutlineColor}),
                               {}, cpfNone);
    EXPECT_EQ(t->Name(), QStringLiteral("t"));
    EXPECT_EQ(t->GlyphNote(), QStringLiteral("n"));
    EXPECT_EQ(t->ExportOptions(), g->ExportOptions());
    // The tag goes to the target font's tag of the same colour.
    EXPECT_EQ(t->TagObject().TagType(), ttIndex);
    // Asks the target font for the colour of its tag index 2, the index set on the source glyph.
    // Comparing colours leaves open which index the loaded tag ends up with.
    TTagObject probe(&dst.fTags);
    probe.SetTagIndex(2);
    EXPECT_EQ(t->TagObject().TagColor(), probe.TagColor());
    EXPECT_EQ(t->OTType(), gotBase);
    EXPECT_EQ(t->LigaCompCount(), 3);
    EXPECT_TRUE(t->AutoAttach());
    EXPECT_EQ(t->ExpressionLSB(), QStringLiteral("x"));
    EXPECT_EQ(t->ExpressionAH(), QStringLiteral("yz"));
    ASSERT_EQ(t->ColorGlyphs().Count(), 1);
    EXPECT_EQ(t->ColorGlyphs().Items(0)->Glyph(), zero);
    EXPECT_EQ(t->ColorGlyphs().Items(0)->PaletteEntryIndex(), 0);  // entry 1 is not in this font's palette
    EXPECT_EQ(t->ColorSVGDocumentStream().Size(), 4);
}

TEST(GlyphDataRecord, DamagedRecordsAreRefused)
{
    TGlyphTestDocument src;
    TGlyphContainer* g = FullGlyph(src);
    TMemoryStream s;
    g->SaveGlyphDataToStream(s);
    const QByteArray good = Content(s);
    // Starts at 1 because field 0 is the record size; fields 1 to 8 are the section offsets.
    for (int field = 1; field < 9; ++field) {
        // One byte past the end, the last byte inside the 36-byte header, and -1 when read as
        // signed.
        for (uint32_t bad : {static_cast<uint32_t>(good.size() + 1), 35u, 0xFFFFFFFFu}) {
            TRecordBytes b{good};
            b.put32(4 * field, bad);
            TMemoryStream in(b.b);
            TGlyphTestDocument dst;
            TGlyphContainer* t = dst.Add(QStringLiteral("t"));
            // Every section is requested, so no damaged offset can go unnoticed just because its
            // section was not wanted.
            EXPECT_THROW(t->LoadGlyphDataFromStream(in, Flags({gpfName, gpNoteTagExport, gpType, gpAllLayers,
                                                                gpExpressions, gpOutlineColor}),
                                                    {}, cpfAdd),
                         EReadError)
                << field;
        }
    }
    // A code point count beyond the record.
    TRecordBytes b{good};
    int32_t at = 0;
    // Reads the code point offset from byte 24, so the damage hits the count itself. Copying with
    // memcpy avoids an unaligned access and relies on a little-endian host.
    memcpy(&at, good.constData() + 24, 4);
    // Four bytes per code point make this count 2^32 bytes, which wraps to 0 in 32-bit arithmetic.
    // The count therefore has to be checked without such a multiplication.
    b.put32(at, 0x40000000);
    TMemoryStream in(b.b);
    TGlyphTestDocument dst;
    TGlyphContainer* t = dst.Add(QStringLiteral("t"));
    EXPECT_THROW(t->LoadGlyphDataFromStream(in, {}, {}, cpfAdd), EReadError);
    // The refusal must come before a code point is assigned, so the glyph stays as it was.
    EXPECT_EQ(t->MapCount(), 0);
}

// --- the universal instance record ---------------------------------------------------

TEST(UniversalInstanceRecord, CopiesALayerAndItsAnchorsAndCreatesAMissingMaster)
{
    TGlyphTestDocument font;
    TRecordingAnchors anchors;
    font.fAnchorStore = &anchors;
    TGlyphContainer* src = font.Add(QStringLiteral("src"));
    AddRectCW(src->MainOutline()->Elements(), 0, 0, 50, 60);
    // The store is keyed by glyph and master, so a value copied to the wrong glyph or master is
    // not found below.
    anchors.fValues[{src, font.Master(0)}] = 1234;
    TMemoryStream s;
    s.WriteBuffer("xx", 2);
    src->SaveInstanceToUniversalStream(s, font.Master(0));
    EXPECT_EQ(s.Position(), s.Size());
    const QByteArray b = Content(s).mid(2);
    // The header is two 32-bit offsets, to the layer and to the anchors. The layer follows
    // directly, so its offset is 8, counted from the record and not from the "xx" before it.
    EXPECT_EQ(b.mid(0, 4).toHex(), QByteArray("08000000"));
    int32_t anchorOffset = 0;
    memcpy(&anchorOffset, b.constData() + 4, 4);
    EXPECT_EQ(b.mid(anchorOffset).toHex(), TRecordBytes().le32(1).le32(1234).b.toHex());

    TGlyphContainer* dst = font.Add(QStringLiteral("dst"));
    // Establishes that the second master has no layer yet, so finding one after the load proves
    // that the load created it.
    ASSERT_EQ(dst->Layers().FindByMaster(font.Master(1)), nullptr);
    s.SetPosition(2);
    TGlyphPropertyFlags flags;
    flags.Include(gpOutline);
    flags.Include(gpAnchors);
    TMetricsPropertyFlags metrics;
    // The record was saved from master 0 and is loaded into master 1: the target master is chosen
    // by the caller.
    dst->LoadInstanceFromUniversalStream(s, font.Master(1), true, 1.0, flags, metrics);
    TGlyphLayerMaster* bold = dst->Layers().FindByMaster(font.Master(1));
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->Outline()->Elements().Count(), 1);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((anchors.fValues[{dst, font.Master(1)}]), 1234);

    // Without gpAnchors the anchor record is left alone.
    TGlyphContainer* third = font.Add(QStringLiteral("third"));
    s.SetPosition(2);
    flags.Exclude(gpAnchors);
    third->LoadInstanceFromUniversalStream(s, font.Master(0), true, 1.0, flags, metrics);
    // Uses count because the index operator of a map would insert the missing entry while looking
    // it up.
    EXPECT_EQ(anchors.fValues.count({third, font.Master(0)}), 0u);
}

TEST(UniversalInstanceRecord, AFontWithoutAnAnchorStoreWritesAnEmptyAnchorRecord)
{
    TGlyphTestDocument font;
    TGlyphContainer* src = font.Add(QStringLiteral("src"));
    TMemoryStream s;
    src->SaveInstanceToUniversalStream(s, font.Master(0));
    const QByteArray b = Content(s);
    int32_t anchorOffset = 0;
    memcpy(&anchorOffset, b.constData() + 4, 4);
    // Only a zero count is written, so the anchor offset stays valid and a reader needs no special
    // case.
    EXPECT_EQ(b.mid(anchorOffset).toHex(), QByteArray("00000000"));
}

TEST(UniversalInstanceRecord, BadOffsetsAreRefused)
{
    TGlyphTestDocument font;
    TGlyphContainer* src = font.Add(QStringLiteral("src"));
    TMemoryStream s;
    src->SaveInstanceToUniversalStream(s, font.Master(0));
    const QByteArray good = Content(s);
    for (int field : {0, 1}) {
        TRecordBytes b{good};
        b.put32(4 * field, static_cast<uint32_t>(good.size() + 8));
        TMemoryStream in(b.b);
        TGlyphContainer* dst = font.Add(QStringLiteral("dst"));
        // Both offsets must be refused even though no property is selected here.
        EXPECT_THROW(dst->LoadInstanceFromUniversalStream(in, font.Master(0), true, 1.0, {}, {}), EReadError);
    }
}

// --- the older generation -----------------------------------------------------------

namespace {

QByteArray PropertiesZX13()
{
    TRecordBytes e;
    e.beString(QStringLiteral("old"));
    // Tags are stored one higher than their index, which leaves 0 free to mean no tag.
    e.le32(3);                            // tag index 2
    e.le32(0x0201).le32(4);               // class: the low byte 1 (base); count 4
    // Four big-endian metrics; the second, 500, is the advance width checked below.
    e.be32(10).be32(500).be32(20).be32(900);
    e.be16(1u << eoDesktop);
    e.u8(1);
    e.beString(QStringLiteral("a")).beString(QString()).beString(QStringLiteral("c"));
    return e.b;
}

} // namespace

TEST(PropertiesZX13, EachVersionReadsItsFields)
{
    const QByteArray record = PropertiesZX13();
    struct Case { uint32_t version; int64_t end; };
    // Each version adds fields behind those of the one before: name and tag end at 12, class and
    // count at 20, metrics at 36, options at 38, the flag at 39 and the expressions at the end,
    // 49.
    const Case cases[] = {{1, 2 + 6 + 4}, {2, 12 + 8}, {3, 20 + 16}, {4, 36 + 2}, {5, 38 + 1}, {6, record.size()}};
    for (const Case& c : cases) {
        TGlyphTestDocument font;
        TGlyphContainer* g = font.Add(QStringLiteral("g"));
        TMemoryStream s(record);
        g->LoadPropertiesFromStreamZX13(s, c.version);
        EXPECT_EQ(s.Position(), c.end) << c.version;
        EXPECT_EQ(g->Name(), QStringLiteral("old"));
        EXPECT_EQ(g->TagObject().TagIndex(), 2);
        // Version 1 ends before the class, so the glyph keeps its starting type and its component
        // count of 2.
        EXPECT_EQ(g->OTType(), c.version > 1 ? gotBase : gotAuto);
        EXPECT_EQ(g->LigaCompCount(), c.version > 1 ? 4 : 2);
        TOutlineMetrics& m = g->Layers().DefaultMaster()->Metrics();
        EXPECT_EQ(m.AdvanceWidth(), c.version > 2 ? 500 : 0) << c.version;
        EXPECT_EQ(g->ExportOptions().Contains(eoDesktop), c.version > 3);
        EXPECT_EQ(g->AutoAttach(), c.version > 4);
        EXPECT_EQ(g->ExpressionLSB(), c.version > 5 ? QStringLiteral("a") : QString());
        EXPECT_EQ(g->ExpressionAW(), c.version > 5 ? QStringLiteral("c") : QString());
        // Loading a non-empty expression also switches the metric's target to the glyph; otherwise
        // it stays a plain value.
        EXPECT_EQ(m.Target(edLSB), c.version > 5 ? etGlyph : etValue) << c.version;
        EXPECT_EQ(m.Target(edRSB), etValue);  // its expression is empty
    }
}

TEST(PropertiesZX13, ATagOfZeroClearsTheTag)
{
    TGlyphTestDocument font;
    TGlyphContainer* g = font.Add(QStringLiteral("g"));
    // A tag is set beforehand so that a reader which merely skipped the zero would fail the check.
    g->TagObject().SetTagIndex(4);
    TMemoryStream s(TRecordBytes().beString(QStringLiteral("x")).le32(0).b);
    g->LoadPropertiesFromStreamZX13(s, 1);
    EXPECT_EQ(g->TagObject().TagType(), ttNone);
}

TEST(PropertiesZX13, ShortRecordsAreRefused)
{
    const QByteArray record = PropertiesZX13();
    // Each cut ends in a different field, from the name length at 1 to the expressions at 45. Cuts
    // 38 and 45 fall exactly on a boundary, where the next field is missing as a whole.
    for (int cut : {1, 5, 9, 15, 30, 37, 38, 45}) {
        TGlyphTestDocument font;
        TGlyphContainer* g = font.Add(QStringLiteral("g"));
        TMemoryStream s(record.left(cut));
        EXPECT_THROW(g->LoadPropertiesFromStreamZX13(s, 6), EReadError) << cut;
    }
}
