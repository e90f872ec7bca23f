// The importer on fonts written byte by byte: the offset table and directory rules,
// which tables are kept, carried or dropped, the character map's priorities, glyph by
// glyph damage, the metric fallbacks, the failures and the validity test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "font/font_container.h"
#include "glyph/layer_kinds.h"
#include "fontdata/table_unknown.h"
#include "io/export_sample_document.h"
#include "io/opentype_importer.h"
#include "io/variable_font_peers.h"
#include "support/box_font_python.h"
#include "support/python_reference.h"
#include "tables/sfnt_fixture.h"
#include "tables/table_hmtx.h"
#include "font/font_test_data.h"
#include "font_bytes.h"

using namespace vellumite;
using namespace vellumite::fontbytes;

namespace {

class Importer : public ::testing::Test {
protected:
    // The stream is laid over the caller's bytes, which outlive the import because it finishes
    // before this returns. The false asks for an ordinary import; the project import, which drops
    // the variation tables, is called directly where it is tested.
    void Import(const QByteArray& aBytes)
    {
        TPointerStream stream(aBytes.constData(), aBytes.size());
        fImporter.ImportFromStream(stream, false);
    }
    // The message of the FontException the import raises; empty when it succeeds.
    QString ImportError(const QByteArray& aBytes)
    {
        // Catches FontException alone. Any other exception type passes through and fails the test,
        // so a wrong kind of error cannot pass for an expected message.
        try {
            Import(aBytes);
        } catch (const FontException& e) {
            return e.Message();
        }
        return QString();
    }
    // Gives -1 for a code point without a glyph, which the tests rely on to show that a mapping
    // was dropped.
    int32_t GlyphOf(int32_t aCodepoint) { return fFont.GlyphIndexByCodepoint(aCodepoint); }
    TGlyphLayerMaster& Layer(int32_t aGlyph) { return *fFont.Items(aGlyph)->Layers().DefaultMaster(); }
    TOutlineBase& Outline(int32_t aGlyph) { return *Layer(aGlyph).Outline(); }
    TVariationMetrics& Metrics() { return fFont.FontMasters()->DefaultMaster()->Metrics(); }
    // Keeps the order in which the document holds the tables, so comparing the result with a list
    // checks the order as well as the contents.
    QStringList UnknownTags()
    {
        QStringList tags;
        for (int32_t i = 0; i < fFont.UnknownTables().Count(); ++i)
            tags << fFont.UnknownTables()[i]->TableTag().ToQString();
        return tags;
    }

    // The importer takes the font's address, so the font is declared first: it is built before the
    // importer and destroyed after it. Several tests import twice into this same pair, so they
    // also check that a second import replaces what the first one left.
    TFontContainer fFont;
    TOpenTypeImporter fImporter{&fFont};
};

// Kept as constants because the truncation test at the end looks for the head message among its
// outcomes too.
const QString kHeadMissing = QStringLiteral("The font is not valid, as the head table is missing.");
const QString kMaxpMissing = QStringLiteral("The font is not valid, as the maxp table is missing.");

} // namespace

TEST_F(Importer, ReadsGlyphsMappingsOutlinesAndAdvances)
{
    TTestFont font;
    Import(font.Bytes());
    ASSERT_EQ(fFont.Count(), 4);
    EXPECT_EQ(GlyphOf(0x41), 1);
    EXPECT_EQ(GlyphOf(0x78), 2);
    EXPECT_EQ(GlyphOf(0x20), 3);
    // Glyph 0 is .notdef: a code point mapped to it is not mapped.
    EXPECT_EQ(GlyphOf(0x42), -1);
    // Three characters for four mappings: the one to glyph 0 leaves no entry behind at all, not
    // one without a glyph.
    EXPECT_EQ(fFont.Characters().Count(), 3);

    const TDoubleRect box = Outline(1).BoundingBox();
    EXPECT_EQ(box.Left, 10);
    EXPECT_EQ(box.Right, 510);
    EXPECT_EQ(std::max(box.Top, box.Bottom), 700);
    EXPECT_TRUE(Outline(3).IsEmpty());
    const int expectedWidths[4] = {500, 520, 440, 250};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Layer(i).Metrics().AdvanceWidth(), expectedWidths[i]) << i;
    EXPECT_EQ(fFont.GlobalMetrics().UnitsPerEm(), 1000);
    EXPECT_FALSE(fImporter.FontWasCFF());
}

TEST_F(Importer, FontInsideAStreamCountsOffsetsFromTheStreamStart)
{
    QByteArray font = TTestFont().Bytes();
    // The table count is the big-endian 16-bit number at byte 4. The casts to uint8_t matter here
    // and below: where char is signed, a byte of 0x80 or more would otherwise extend its sign into
    // the higher bits.
    const int count = (static_cast<uint8_t>(font[4]) << 8) | static_cast<uint8_t>(font[5]);
    for (int k = 0; k < count; ++k) {
        // The directory starts at byte 12 with 16 bytes per entry, and the offset is at byte 8 of
        // an entry: byte 20 for the first table, 36 for the second.
        const int at = 12 + 16 * k + 8;
        const uint32_t offset = (static_cast<uint32_t>(static_cast<uint8_t>(font[at])) << 24) |
                                (static_cast<uint8_t>(font[at + 1]) << 16) |
                                (static_cast<uint8_t>(font[at + 2]) << 8) | static_cast<uint8_t>(font[at + 3]);
        // Each offset grows by the length of the padding put in front, since the importer counts
        // offsets from the start of the stream and not from the position where the font begins.
        font.replace(at, 4, U32(offset + 100));
    }
    const QByteArray bytes = QByteArray(100, '\x7F') + font;
    TPointerStream stream(bytes.constData(), bytes.size());
    // The import begins at the current position, so the offset table is found behind the 100 bytes
    // of padding.
    stream.SetPosition(100);
    fImporter.ImportFromStream(stream, false);
    EXPECT_EQ(fFont.Count(), 4);
    EXPECT_EQ(GlyphOf(0x41), 1);
    EXPECT_EQ(Outline(1).BoundingBox().Right, 510);
}

TEST_F(Importer, EmptyStreamIsRefusedBeforeAnythingChanges)
{
    // A document with one glyph, so that the count at the end shows whether a refused import had
    // already cleared it.
    fFont.BeginUpdate();
    fFont.AddGlyph();
    fFont.EndUpdate(false);
    TMemoryStream empty;
    EXPECT_EQ(ImportError(QByteArray()), QStringLiteral("Stream is empty!"));
    // A stream positioned at its end counts as empty too.
    const QByteArray bytes = TTestFont().Bytes();
    TPointerStream atEnd(bytes.constData(), bytes.size());
    atEnd.SetPosition(bytes.size());
    try {
        fImporter.ImportFromStream(atEnd, false);
        ADD_FAILURE() << "no exception";
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Stream is empty!"));
    }
    EXPECT_EQ(fFont.Count(), 1);
}

TEST_F(Importer, HeadAndMaxpAreRequired)
{
    // Each font lacks exactly one of the two tables, so each message can only come from its own
    // check. The third font below lacks both, which shows the order of the checks.
    EXPECT_EQ(ImportError(BuildFont({{"maxp", Maxp(1)}})), kHeadMissing);
    EXPECT_EQ(ImportError(BuildFont({{"head", Head()}})), kMaxpMissing);
    // head is looked for before maxp.
    EXPECT_EQ(ImportError(BuildFont({{"cmap", QByteArray(8, '\0')}})), kHeadMissing);
}

TEST_F(Importer, TableStartingInsideTheDirectoryIsSkipped)
{
    // The head entry points at the directory itself.
    EXPECT_EQ(ImportError(BuildFont({{"head", Head(), 12}, {"maxp", Maxp(1)}})), kHeadMissing);
    // Just before the directory's end: still inside it.
    EXPECT_EQ(ImportError(BuildFont({{"head", Head(), 12 + 16 * 2 - 1}, {"maxp", Maxp(1)}})), kHeadMissing);
}

TEST_F(Importer, SmallFontsFirstTableBelowOffset96IsKept)
{
    // Two tables: the directory ends at 44 and head's data starts there.
    const QByteArray bytes = BuildFont({{"head", Head(2048)}, {"maxp", Maxp(3)}});
    // Bytes 20 to 23 hold the first entry's offset, and 12 + 2 * 16 = 44. The check makes sure the
    // builder really put head right behind the directory, as the test would otherwise not cover
    // the case it is for.
    ASSERT_EQ(fontbytes::U32(44), bytes.mid(12 + 8, 4));
    Import(bytes);
    EXPECT_EQ(fFont.GlobalMetrics().UnitsPerEm(), 2048);
    // Neither glyf and loca nor CFF: the glyphs stay empty and the import succeeds.
    EXPECT_EQ(fFont.Count(), 3);
    EXPECT_TRUE(Outline(0).IsEmpty());
}

TEST_F(Importer, TableBeyondTheStreamIsSkippedAndLongTablesAreCut)
{
    TTestFont font;
    QByteArray bytes = BuildFont(font.Entries());
    // A cmap whose offset lies beyond the end, then hmtx's length running past the end.
    std::vector<TEntry> entries = font.Entries();
    // Only the directory entry is changed, and the size comes from the undamaged font, so the
    // offset lies beyond the end of the file built below as well.
    entries[0].Offset = bytes.size() + 100;
    // Changed before the rotation, because that moves hmtx from index 4 to the end and shifts the
    // entries behind it down by one.
    entries[4].Length = 0x7FFFFFFF;
    // hmtx is moved last so that the bytes after it are its own.
    std::rotate(entries.begin() + 4, entries.begin() + 5, entries.end());
    bytes = BuildFont(entries);
    Import(bytes);
    EXPECT_EQ(fFont.Characters().Count(), 0);
    EXPECT_EQ(fImporter.FontTables().TableByName("cmap"), nullptr);
    auto* hmtx = fImporter.FontTables().TableOf<TTableHmtx>("hmtx");
    ASSERT_NE(hmtx, nullptr);
    // The width of a glyph near the end shows that the table was cut to the bytes present and then
    // read, not thrown away for its impossible length.
    EXPECT_EQ(Layer(2).Metrics().AdvanceWidth(), 440);
}

TEST_F(Importer, TablesThatSetUpOthersAreReadFirstWhateverTheirPlace)
{
    // loca in long offsets, maxp, hhea and head listed after the tables they set up;
    // hmtx with one long metric and three side bearings.
    TTestFont font;
    const auto [glyf, shortLoca] = GlyfLoca(font.Glyphs);
    // Short loca entries hold half the byte offset, so each is doubled to get the long form: a
    // stored 16 becomes 32.
    QByteArray loca;
    for (int i = 0; i + 1 < shortLoca.size(); i += 2)
        loca += U32(2u * ((static_cast<uint8_t>(shortLoca[i]) << 8) | static_cast<uint8_t>(shortLoca[i + 1])));
    // One full metric (advance 600, bearing 50), then bearings alone for glyphs 1 to 3. Only hhea
    // says that there is a single full metric, and it comes after hmtx in this directory. Read in
    // file order, the bearings could be taken for more advances; read properly, each glyph is 600
    // wide.
    const QByteArray hmtx = U16(600) + U16(50) + U16(10) + U16(20) + U16(0);
    Import(BuildFont({{"loca", loca},
                      {"hmtx", hmtx},
                      {"cmap", font.Cmap},
                      {"glyf", glyf},
                      {"maxp", font.Maxp},
                      {"hhea", Hhea(800, -200, 90, 1)},
                      {"head", Head(1000, 0x0001, 1)}}));
    ASSERT_EQ(fFont.Count(), 4);
    EXPECT_EQ(Outline(1).BoundingBox().Right, 510);
    EXPECT_EQ(Outline(2).BoundingBox().Right, 420);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Layer(i).Metrics().AdvanceWidth(), 600) << i;
    EXPECT_EQ(GlyphOf(0x78), 2);
}

TEST_F(Importer, ZeroLengthEntryLoadsFromAnEmptyWindow)
{
    TTestFont font;
    font.Extra = {{"BASE", QByteArray(), -1, 0}};
    Import(font.Bytes());
    // An entry of length zero is still a table of the font: it is carried with an empty stream and
    // not treated as absent.
    ASSERT_EQ(UnknownTags(), QStringList{"BASE"});
    EXPECT_EQ(fFont.UnknownTables()[0]->Stream().Size(), 0);
}

TEST_F(Importer, DuplicateTagKeepsTheFirstTable)
{
    TTestFont font;
    // The second hmtx says 900 for every glyph, a width the test font does not use, so the advance
    // of glyph 1 tells which table was taken: 520 from the first, 900 from the other.
    font.Extra = {{"hmtx", Hmtx({{900, 50}, {900, 10}, {900, 20}, {900, 0}})}};
    Import(font.Bytes());
    EXPECT_EQ(Layer(1).Metrics().AdvanceWidth(), 520);

    // The same with the other table first in the directory.
    TTestFont swapped;
    std::vector<TEntry> entries = swapped.Entries();
    entries.insert(entries.begin(), TEntry{"hmtx", Hmtx({{900, 50}, {900, 10}, {900, 20}, {900, 0}})});
    Import(BuildFont(entries));
    EXPECT_EQ(Layer(1).Metrics().AdvanceWidth(), 900);
}

TEST_F(Importer, DroppedTablesLeaveNoTraceAndOthersAreCarried)
{
    TTestFont font;
    // The length is given so that the array does not depend on a terminating zero. The bytes form
    // no valid table of these kinds, so the tables that are carried must come through without
    // being understood.
    const QByteArray junk("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    for (const char* tag : {"DSIG", "hdmx", "LTSH", "PCLT", "VDMX", "VORG", "FFTM", "TSI1", "BASE", "MATH", "EBDT",
                            "sbix", "zzzz", "cvt ", "fpgm", "prep", "GSUB"})
        font.Extra.push_back({tag, junk});
    font.Extra.push_back({QByteArray("TSI\xA9", 4), junk});
    Import(font.Bytes());

    // Raw tables in descending tag order, then the layout table the document carries.
    EXPECT_EQ(UnknownTags(), (QStringList{"zzzz", "sbix", "MATH", "EBDT", "BASE", "GSUB"}));
    for (int32_t i = 0; i < fFont.UnknownTables().Count(); ++i)
        EXPECT_EQ(fFont.UnknownTables()[i]->Stream().Bytes(), junk);
    QStringList hinting;
    for (int32_t i = 0; i < fFont.HintingTables().Count(); ++i)
        hinting << fFont.HintingTables()[i]->TableTag().ToQString();
    // The hinting programs are kept in a list of their own, which is why they are missing from the
    // unknown tables above.
    EXPECT_EQ(hinting, (QStringList{"prep", "fpgm", "cvt "}));
    for (const char* tag : {"DSIG", "hdmx", "LTSH", "PCLT", "VDMX", "VORG", "FFTM", "TSI1", "TSI\xA9"})
        EXPECT_EQ(fImporter.FontTables().TableByName(TTag(tag)), nullptr) << tag;

    // The option governs the raw tables only. GSUB, which the document carries for its layout, and
    // the three hinting tables stay. The count of three also shows that a repeated import does not
    // add to the tables of the one before.
    fImporter.SetOptionAllowUnknownTables(false);
    Import(font.Bytes());
    EXPECT_EQ(UnknownTags(), QStringList{"GSUB"});
    EXPECT_EQ(fFont.HintingTables().Count(), 3);
}

TEST_F(Importer, WindowsBmpMappingWinsOverFullRepertoire)
{
    TTestFont font;
    // Both subtables map U+0041, to glyph 1 and to glyph 2, so the result shows which one wins.
    // The other still contributes U+1F600, which the first does not have.
    font.Cmap = Cmap({{3, 1, CmapGroups({{0x41, 0x41, 1}})},
                      {3, 10, CmapGroups({{0x41, 0x41, 2}, {0x1F600, 0x1F600, 2}})}});
    Import(font.Bytes());
    EXPECT_EQ(GlyphOf(0x41), 1);
    EXPECT_EQ(GlyphOf(0x1F600), 2);
    EXPECT_FALSE(fImporter.LastResort());
    EXPECT_FALSE(fFont.GlobalMetrics().GetLastResort());
}

TEST_F(Importer, LastResortSubtableSetsTheFlag)
{
    TTestFont font;
    // Format 13 gives every code of a range the same glyph. Read as format 12, whose glyphs count
    // upwards, U+005A would become glyph 1 + 25 = 26, which this font does not have.
    font.Cmap = Cmap({{3, 10, CmapGroups({{0x41, 0x5A, 1}}, 13)}});
    Import(font.Bytes());
    EXPECT_TRUE(fImporter.LastResort());
    EXPECT_TRUE(fFont.GlobalMetrics().GetLastResort());
    EXPECT_EQ(GlyphOf(0x5A), 1);
}

TEST_F(Importer, MacRomanAloneIsConvertedToUnicode)
{
    TTestFont font;
    // In Mac Roman the byte 0x80 is the letter U+00C4, while 0x41 and 0x09 are the same in both
    // encodings. The code 0x80 must therefore end up unmapped.
    font.Cmap = Cmap({{1, 0, CmapBytes({{0x80, 1}, {0x41, 2}, {0x09, 3}})}});
    Import(font.Bytes());
    EXPECT_EQ(GlyphOf(0x00C4), 1);
    EXPECT_EQ(GlyphOf(0x41), 2);
    EXPECT_EQ(GlyphOf(0x09), 3);
    EXPECT_EQ(GlyphOf(0x80), -1);
}

TEST_F(Importer, MacRomanBesideWindowsGivesOnlyControlCodes)
{
    TTestFont font;
    // The Macintosh subtable disagrees with the Windows one on 0x41 and 0x0D and adds 0x42, 0x09
    // and 0x1D. Just the last two get in: 0x42 is no control code, and the codes that Windows maps
    // already keep their glyphs.
    font.Cmap = Cmap({{1, 0, CmapBytes({{0x09, 2}, {0x0D, 3}, {0x41, 2}, {0x42, 2}, {0x1D, 1}})},
                      {3, 1, CmapGroups({{0x41, 0x41, 1}, {0x0D, 0x0D, 1}})}});
    Import(font.Bytes());
    EXPECT_EQ(GlyphOf(0x41), 1);
    EXPECT_EQ(GlyphOf(0x0D), 1);  // (3,1) mapped it first
    EXPECT_EQ(GlyphOf(0x09), 2);
    EXPECT_EQ(GlyphOf(0x1D), 1);
    EXPECT_EQ(GlyphOf(0x42), -1);
}

TEST_F(Importer, SymbolSubtableMakesASymbolFont)
{
    TTestFont font;
    font.Cmap = Cmap({{3, 0, CmapGroups({{0xF041, 0xF041, 1}, {0xF078, 0xF078, 2}})},
                      {1, 0, CmapBytes({{0x41, 2}, {0x09, 3}})}});
    Import(font.Bytes());
    EXPECT_TRUE(fFont.IsSymbol());
    // The codes stay at U+F041 and U+F078 as the subtable gives them.
    EXPECT_EQ(GlyphOf(0xF041), 1);
    EXPECT_EQ(GlyphOf(0xF078), 2);
    // The Macintosh subtable is not read for a symbol font.
    EXPECT_EQ(GlyphOf(0x09), -1);
}

TEST_F(Importer, OtherWindowsAndUnicodeEncodingsOnlyWhenNothingElse)
{
    TTestFont font;
    // With no Windows subtable present, both Unicode subtables are read and their mappings joined.
    // The second half of the test adds a (3,1) subtable, and the (0,3) one is then ignored
    // altogether.
    font.Cmap = Cmap({{0, 3, CmapGroups({{0x41, 0x41, 1}})}, {0, 4, CmapGroups({{0x42, 0x42, 2}})}});
    Import(font.Bytes());
    EXPECT_EQ(GlyphOf(0x41), 1);
    EXPECT_EQ(GlyphOf(0x42), 2);

    font.Cmap = Cmap({{0, 3, CmapGroups({{0x41, 0x41, 1}})}, {3, 1, CmapGroups({{0x43, 0x43, 2}})}});
    Import(font.Bytes());
    EXPECT_EQ(GlyphOf(0x43), 2);
    EXPECT_EQ(GlyphOf(0x41), -1);
}

TEST_F(Importer, DamagedGlyphCostsOnlyItsOutline)
{
    TTestFont font;
    // Glyph 1 claims 1000 points in a record that holds four.
    QByteArray broken = font.Glyphs[1];
    // A glyph record starts with a 10-byte header, so byte 10 is the end index of the first
    // contour. An end index of 999 means 1000 points.
    broken.replace(10, 2, U16(999));
    font.Glyphs[1] = broken;
    Import(font.Bytes());
    EXPECT_TRUE(Outline(1).IsEmpty());
    EXPECT_FALSE(Outline(2).IsEmpty());
    EXPECT_EQ(Outline(2).BoundingBox().Right, 420);
    EXPECT_EQ(Layer(1).Metrics().AdvanceWidth(), 520);
}

TEST_F(Importer, GlyphWhoseEndLiesBeyondGlyfIsEmpty)
{
    TTestFont font;
    std::vector<TEntry> entries = font.Entries();
    // loca: glyph 2 ends far beyond glyf (short offsets count words).
    QByteArray& loca = entries[5].Data;
    // Each short loca entry takes two bytes, so byte 6 is entry 3, which is the end of glyph 2.
    // The value 0x7000 counts words and so means byte 57344.
    loca.replace(6, 2, U16(0x7000));
    Import(BuildFont(entries));
    EXPECT_FALSE(Outline(0).IsEmpty());
    EXPECT_FALSE(Outline(1).IsEmpty());
    EXPECT_TRUE(Outline(2).IsEmpty());
    EXPECT_EQ(Layer(2).Metrics().AdvanceWidth(), 440);
}

TEST_F(Importer, LeftSideBearingPlacesTheOutlineUnlessHeadSaysItIsZero)
{
    TTestFont font;
    // The bearing of glyph 1 is 30 but its outline starts at 10, so the import moves it by 20: the
    // edges go from 10 and 510 to 30 and 530.
    font.Hmtx = Hmtx({{500, 50}, {520, 30}, {440, 20}, {250, 0}});
    font.Head = Head(1000, 0x0001);
    Import(font.Bytes());
    EXPECT_EQ(Outline(1).BoundingBox().Left, 30);
    EXPECT_EQ(Outline(1).BoundingBox().Right, 530);

    // The added bit 0x0002 states that the left side bearing is at x = 0. The outline then keeps
    // its own coordinates although hmtx still says 30.
    font.Head = Head(1000, 0x0003);
    Import(font.Bytes());
    EXPECT_EQ(Outline(1).BoundingBox().Left, 10);
    EXPECT_EQ(Layer(1).Metrics().AdvanceWidth(), 520);
}

TEST_F(Importer, MetricFallbacksWithoutOS2AndVhea)
{
    TTestFont font;
    font.Extra = {{"post", Post(-120, 60)}};
    Import(font.Bytes());
    TVariationMetrics& m = Metrics();
    EXPECT_EQ(m.f_hasc, 800);
    EXPECT_EQ(m.f_hcla, 800);
    EXPECT_EQ(m.f_hdsc, -200);
    EXPECT_EQ(m.f_hcld, -200);
    EXPECT_EQ(m.f_hlgp, 90);
    // Without vhea the vertical ascender and descender are half the em to either side: 1000 / 2 =
    // 500.
    EXPECT_EQ(m.f_vasc, 500);
    EXPECT_EQ(m.f_vdsc, -500);
    EXPECT_EQ(m.f_xhgt, 480);  // the top of "x"
    EXPECT_EQ(m.f_cpht, 700);  // no "H": 0.7 em
    EXPECT_EQ(m.f_undo, -120);
    EXPECT_EQ(m.f_unds, 60);
    EXPECT_FALSE(fFont.IncludesVertical());

    // Without "x", and at 2048 units per em: halves round to even.
    font.Cmap = Cmap({{3, 1, CmapGroups({{0x48, 0x48, 1}})}});
    // Half of 2045 is 1022.5, a tie that shows the rounding: 1022 is the even neighbour, where
    // rounding up would give 1023. The cap height of 700 must come from the glyph for "H", because
    // 0.7 em would be about 1431 here.
    font.Head = Head(2045);
    Import(font.Bytes());
    EXPECT_EQ(Metrics().f_xhgt, 1022);  // 1022.5
    EXPECT_EQ(Metrics().f_cpht, 700);   // the top of "H"
    EXPECT_EQ(Metrics().f_vasc, 1022);
    EXPECT_EQ(Metrics().f_vdsc, -1022);
}

TEST_F(Importer, ItalicFontsGetTheirCaretOffsetFromTheI)
{
    TTestFont font;
    font.Cmap = Cmap({{3, 1, CmapGroups({{0x49, 0x49, 1}})}});
    // The post table stores the angle as a 16.16 fixed number, so -12 shifted by 16 bits is
    // exactly -12 degrees.
    font.Extra = {{"post", Post(-100, 50, -12 << 16)}};
    Import(font.Bytes());
    EXPECT_DOUBLE_EQ(fFont.FontMasters()->DefaultMaster()->MetricsEx().fItalicAngle, -12);
    const int32_t measured = Metrics().f_hcof;
    // Only checks that some offset was measured; its exact size depends on the outline that stands
    // in for "I".
    EXPECT_NE(measured, 0);

    // Upright: no offset; an offset in hhea stays.
    font.Extra = {{"post", Post()}};
    Import(font.Bytes());
    EXPECT_EQ(Metrics().f_hcof, 0);
    font.Extra = {{"post", Post(-100, 50, -12 << 16)}};
    // Byte 22 of hhea is the caret offset. A value that is not zero is taken as it is, even though
    // the font is italic and could be measured.
    font.Hhea.replace(22, 2, U16(37));
    Import(font.Bytes());
    EXPECT_EQ(Metrics().f_hcof, 37);
}

TEST_F(Importer, SfntVersionIsNormalised)
{
    TTestFont font;
    font.Version = 0x00020000;
    Import(font.Bytes());
    // Only the whole part of the 16.16 version is brought down to 1. The fraction stays, so 2.5
    // becomes 1.5 in the second case.
    EXPECT_EQ(fImporter.Version().Raw(), 0x00010000u);
    font.Version = 0x00028000;
    Import(font.Bytes());
    EXPECT_EQ(fImporter.Version().Raw(), 0x00018000u);
    // Neither glyf/loca nor "OTTO": empty glyphs, no error.
    Import(BuildFont({{"head", Head()}, {"maxp", Maxp(2)}}, 0x74727565));
    EXPECT_EQ(fFont.Count(), 2);
    EXPECT_TRUE(Outline(1).IsEmpty());
}

TEST_F(Importer, WhatIsNoSingleFontIsRefusedByName)
{
    const QString notRead = QStringLiteral(", which cannot be opened: only TrueType and OpenType font files can be read.");
    const struct {
        uint32_t Signature;
        QString Message;
    } cases[] = {
        {0x774F4646, QStringLiteral("The file is a WOFF web font") + notRead},
        {0x774F4632, QStringLiteral("The file is a WOFF2 web font") + notRead},
        {0x74746366, QStringLiteral("The file is a font collection, which cannot be opened: only single TrueType and "
                                    "OpenType font files can be read.")},
        {0x89504E47, QStringLiteral("The file is not a TrueType or OpenType font.")},  // a PNG picture
        {0x00000000, QStringLiteral("The file is not a TrueType or OpenType font.")},
        {0x01000000, QStringLiteral("The file is not a TrueType or OpenType font.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Signature);
        // Whatever follows the signature, a font's tables included, is not looked at.
        TTestFont font;
        // The rest is a complete font that would import under a usual version, so the refusal can
        // only come from these four bytes.
        font.Version = c.Signature;
        EXPECT_EQ(ImportError(font.Bytes()), c.Message);
    }
    // The sfnt versions fonts carry are read.
    for (const uint32_t version : {0x00010000u, 0x74727565u, 0x00020000u}) {
        TTestFont font;
        font.Version = version;
        EXPECT_EQ(ImportError(font.Bytes()), QString()) << version;
    }
}

TEST_F(Importer, EntriesRepeatingTheSameBytesKeepNoMoreThanTheFile)
{
    // A blob of 16 KiB, then 2,000 entries under other tags pointing at it again.
    TTestFont font;
    std::vector<TEntry> entries = font.Entries();
    const int repeats = 2000;
    // Worked out before the blob is added, hence the extra 1. With the test font's seven tables
    // that is 12 + 16 * 2008 = 32140, the first byte behind the directory. The blob goes in at the
    // front, so its data lands there and the repeated entries point at it.
    const int64_t dataStart = 12 + 16 * static_cast<int64_t>(entries.size() + 1 + repeats);
    const QByteArray blob(16384, 'b');
    entries.insert(entries.begin(), {"Zblb", blob});
    // Three base-36 digits allow 46656 different tags, so 2000 entries never share one. That
    // matters because a repeated tag would be dropped as a duplicate, and the test would no longer
    // reach the rule about repeated bytes.
    for (int k = 0; k < repeats; ++k)
        entries.push_back({"z" + QByteArray::number(k, 36).rightJustified(3, '0'), QByteArray(), dataStart,
                           blob.size()});
    const QByteArray bytes = BuildFont(entries);
    Import(bytes);
    EXPECT_EQ(fFont.Count(), 4);
    EXPECT_EQ(GlyphOf(0x41), 1);
    int64_t kept = 0;
    for (int32_t i = 0; i < fFont.UnknownTables().Count(); ++i) kept += fFont.UnknownTables()[i]->MemoryStream().Size();
    // A copy for each entry would come to 2000 * 16384 bytes, more than 32 million, against a file
    // of well under 100,000.
    EXPECT_LE(kept, bytes.size());
    // The first entry of those bytes keeps them.
    const TTableUnknown* first = fFont.UnknownTables().TableByTag(TTag("Zblb"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->MemoryStream().Size(), blob.size());
}

TEST_F(Importer, MissingOutlineTablesAreReported)
{
    TTestFont font;
    std::vector<TEntry> entries = font.Entries();
    // The message names the whole group of tables that TrueType outlines need, not just the one
    // that is gone, so it reads the same whichever of them is missing.
    entries.erase(entries.begin() + 4);  // hmtx
    EXPECT_EQ(ImportError(BuildFont(entries)),
              QStringLiteral("The font is not valid, as maxp, glyf, loca, post and/ or hmtx table(s) are missing!"));

    const QByteArray cffMessage =
        "The font is not valid, as maxp, CFF, post and/ or hmtx table(s) are missing!";
    const std::vector<TEntry> otf = {{"cmap", font.Cmap}, {"head", Head()}, {"hhea", font.Hhea},
                                     {"hmtx", font.Hmtx}, {"maxp", font.Maxp}};
    // The version "OTTO" makes the importer ask for CFF and leads to a message different from the
    // one for glyf and loca.
    EXPECT_EQ(ImportError(BuildFont(otf, 0x4F54544F)), QString::fromLatin1(cffMessage));
    std::vector<TEntry> cff2 = otf;
    // The content is filler: the tag alone brings up the message. With post added as well, the
    // answer is still the one about CFF2 and not the list of missing tables.
    cff2.push_back({"CFF2", QByteArray(16, '\x01')});
    cff2.push_back({"post", Post()});
    EXPECT_EQ(ImportError(BuildFont(cff2, 0x4F54544F)),
              QStringLiteral("The font contains an unsupported CFF2 table. Do visit our website to see if a more "
                             "recent version supports it."));
}

TEST(IsValidTrueType, JudgesTheDirectoryUpToHead)
{
    QTemporaryDir dir;
    // Writes the bytes to one path again and again, replacing the previous case. The file is
    // closed before the test opens it by name, so that all the bytes have reached it.
    auto check = [&](const QByteArray& aBytes) {
        const QString path = dir.filePath("font.ttf");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(aBytes);
        f.close();
        return TOpenTypeImporter::IsValidTrueType(path);
    };
    const QByteArray good = BuildFont({{"head", Head()}, {"maxp", Maxp(1)}});
    EXPECT_TRUE(check(good));
    EXPECT_FALSE(check(BuildFont({})));
    // head partly beyond the end, first and behind another entry.
    EXPECT_FALSE(check(good.left(44 + 30)));
    QByteArray badMagic = good;
    // The magic number is at byte 12 of head and should be 0x5F0F3CF5. This value differs from it
    // in the last bit only.
    badMagic.replace(44 + 12, 4, U32(0x5F0F3CF4));
    EXPECT_FALSE(check(badMagic));
    // Tables behind head are not looked at.
    EXPECT_TRUE(check(BuildFont({{"head", Head()}, {"maxp", Maxp(1), 1 << 20}})));
    EXPECT_FALSE(check(BuildFont({{"maxp", Maxp(1)}, {"head", Head()}}).left(100)));
    EXPECT_FALSE(check(BuildFont({{"maxp", Maxp(1)}})));
    EXPECT_FALSE(TOpenTypeImporter::IsValidTrueType(dir.filePath("missing.ttf")));
}

namespace {

// A format 14 subtable: each selector with its default ranges (first, additional count)
// and non-default mappings (code, glyph).
QByteArray CmapSequences(uint32_t aSelector, const std::vector<std::pair<uint32_t, int>>& aDefaults,
                         const std::vector<std::pair<uint32_t, int>>& aMappings)
{
    // U32 writes four big-endian bytes; leaving out the first gives the 24-bit numbers this format
    // uses. The value must stay below 0x1000000, which holds for any Unicode code point.
    auto u24 = [](uint32_t v) { return U32(v).mid(1); };
    // Ten bytes for the format, length and record count, and eleven for the single selector
    // record: three for the selector and two 4-byte offsets.
    const uint32_t header = 10 + 11;
    QByteArray defaults = U32(static_cast<uint32_t>(aDefaults.size()));
    for (const auto& [first, more] : aDefaults) defaults += u24(first) + QByteArray(1, static_cast<char>(more));
    QByteArray mappings = U32(static_cast<uint32_t>(aMappings.size()));
    for (const auto& [code, glyph] : aMappings) mappings += u24(code) + U16(static_cast<uint32_t>(glyph));
    const uint32_t length = header + defaults.size() + mappings.size();
    // Both offsets count from the start of the subtable. With two default ranges (4 + 2 * 4 = 12
    // bytes) and two mappings (4 + 2 * 5 = 14), the defaults are at 21, the mappings at 33, and
    // the length is 47.
    return U16(14) + U32(length) + U32(1) + u24(aSelector) + U32(header) + U32(header + defaults.size()) + defaults +
           mappings;
}

// post of format 2 with the names given (standard names by their index, others new).
QByteArray PostWithNames(const std::vector<std::pair<int, QByteArray>>& aGlyphs)
{
    QByteArray b = U32(0x00020000) + U32(0) + U16(static_cast<uint16_t>(-100)) + U16(50) + QByteArray(20, '\0') +
                   U16(static_cast<uint32_t>(aGlyphs.size()));
    QByteArray strings;
    // Indices 0 to 257 mean the standard Macintosh names, so the font's own names count from 258
    // in the order in which their strings are stored.
    int next = 258;
    for (const auto& [standard, name] : aGlyphs) {
        // A standard index of 0 or more is written as it is and the text beside it is ignored; -1
        // stores the text as a new name. The four glyphs of the test below get 0, 258, 259 and 3.
        if (standard >= 0) {
            b += U16(static_cast<uint32_t>(standard));
        } else {
            b += U16(static_cast<uint32_t>(next++));
            // Each string is preceded by its length in a single byte, so a name can have at most
            // 255 characters.
            strings += QByteArray(1, static_cast<char>(name.size())) + name;
        }
    }
    return b + strings;
}

} // namespace

TEST_F(Importer, VariationSequencesTakeTheirGlyphs)
{
    TTestFont font;
    // A default sequence takes the glyph the base has anyway, so U+0041 gives glyph 1, while
    // U+005A has none. A mapping names its own glyph: 3 for U+0078, and 99 for U+0079, beyond the
    // four glyphs of the font.
    font.Cmap = Cmap({{0, 5, CmapSequences(0xFE00, {{0x41, 0}, {0x5A, 0}}, {{0x78, 3}, {0x79, 99}})},
                      {3, 1, CmapGroups({{0x41, 0x41, 1}, {0x78, 0x78, 2}})}});
    Import(font.Bytes());
    QStringList sequences;
    for (int32_t i = 0; i < fFont.UniVarSequences().Count(); ++i) {
        const TUniVarSequence* s = fFont.UniVarSequences()[i];
        sequences << QStringLiteral("%1 %2 %3").arg(s->Base, 0, 16).arg(s->Selector, 0, 16).arg(s->Glyph->GlyphIndex());
    }
    // Sorted so that the test does not depend on the order in which the document holds the
    // sequences.
    sequences.sort();
    // The default sequence of an unmapped base and the one to a glyph the font lacks go.
    EXPECT_EQ(sequences, (QStringList{"41 fe00 1", "78 fe00 3"}));
}

TEST_F(Importer, GlyphNamesAreRegeneratedAsAsked)
{
    // Names are made from the character data.
    vellumite::testing::TFontTestDataScope data;
    TTestFont font;
    font.Extra = {{"post", PostWithNames({{0, ".notdef"}, {-1, "Alpha1"}, {-1, "ex"}, {3, "space"}})}};
    // Reads the document each time it is called, so the same lambda serves after every import.
    auto names = [&] {
        QStringList n;
        for (TGlyphContainer* g : fFont) n << g->Name();
        return n;
    };
    fImporter.SetFixGlyphNames(fgnNever);
    Import(font.Bytes());
    EXPECT_EQ(names(), (QStringList{".notdef", "Alpha1", "ex", "space"}));
    // The automatic choice leaves names alone when the font brings them, even "ex" for the glyph
    // of "x".
    fImporter.SetFixGlyphNames(fgnAuto);
    Import(font.Bytes());
    EXPECT_EQ(names(), (QStringList{".notdef", "Alpha1", "ex", "space"}));
    // Now the code points decide: glyph 1 is mapped from U+0041 and glyph 2 from U+0078, and the
    // names from post are discarded.
    fImporter.SetFixGlyphNames(fgnAlways);
    Import(font.Bytes());
    EXPECT_EQ(names()[1], QStringLiteral("A"));
    EXPECT_EQ(names()[2], QStringLiteral("x"));

    // Without names in the font, the automatic choice names the glyphs.
    TTestFont unnamed;
    fImporter.SetFixGlyphNames(fgnAuto);
    Import(unnamed.Bytes());
    EXPECT_EQ(names()[1], QStringLiteral("A"));
    fImporter.SetFixGlyphNames(fgnNever);
    Import(unnamed.Bytes());
    // Qt treats a null and an empty string as equal, so this asks only that the glyph has no name.
    EXPECT_EQ(names()[1], QString());
}

TEST_F(Importer, NonZeroOffsetKeepsTheOutlineWhereItIs)
{
    TTestFont font;
    font.Hmtx = Hmtx({{500, 50}, {520, 30}, {440, 20}, {250, 0}});
    font.Head = Head(1000, 0x0001);
    // The same metrics and flags that move the outline by 20 in the side bearing test. With this
    // option on, the outline stays at 10 and no horizontal difference is recorded in its place.
    fImporter.SetAllowNonZeroOffset(true);
    Import(font.Bytes());
    EXPECT_EQ(Outline(1).BoundingBox().Left, 10);
    EXPECT_EQ(Layer(1).Metrics().AdvanceWidth(), 520);
    EXPECT_EQ(Layer(1).Metrics().HorDiff(), 0);
}

TEST_F(Importer, VerticalMetricsFromVheaAndVmtx)
{
    TTestFont font;
    QByteArray vhea = Hhea(600, -400, 10, 4);
    // The vhea table has the same layout as hhea, so the helper can be reused with only the
    // version changed to 1.1, which is written 0x00011000.
    vhea.replace(0, 4, U32(0x00011000));
    font.Extra = {{"vhea", vhea}, {"vmtx", Hmtx({{1000, 100}, {1100, 110}, {1200, 120}, {1300, 130}})}};
    Import(font.Bytes());
    EXPECT_TRUE(fFont.IncludesVertical());
    EXPECT_EQ(Metrics().f_vasc, 600);
    EXPECT_EQ(Metrics().f_vdsc, -400);
    EXPECT_EQ(Metrics().f_vlgp, 10);
    EXPECT_EQ(Layer(2).Metrics().AdvanceHeight(), 1200);
    EXPECT_EQ(Layer(2).Metrics().IntValueTSB(), 120);
}

TEST_F(Importer, ProjectImportDropsTheVariationTables)
{
    TTestFont font;
    // An fvar without axes and a STAT without design axes are read; HVAR never is.
    font.Extra.push_back({"fvar", U16(1) + U16(0) + U16(16) + U16(2) + U16(0) + U16(20) + U16(0) + U16(4)});
    font.Extra.push_back({"STAT", U16(1) + U16(0) + U16(8) + U16(0) + U32(0) + U16(0) + U32(0)});
    font.Extra.push_back({"HVAR", QByteArray(8, '\x01')});
    Import(font.Bytes());
    // The ordinary import comes first as a control: it shows that the tables can be loaded, so
    // their absence afterwards is due to the project import.
    EXPECT_NE(fImporter.FontTables().TableByName("fvar"), nullptr);
    EXPECT_NE(fImporter.FontTables().TableByName("HVAR"), nullptr);
    const QByteArray bytes = font.Bytes();
    TPointerStream stream(bytes.constData(), bytes.size());
    // The stream is made here because the fixture's Import() always passes false.
    fImporter.ImportFromStream(stream, true);
    for (const char* tag : {"fvar", "STAT", "HVAR"}) EXPECT_EQ(fImporter.FontTables().TableByName(tag), nullptr) << tag;
}

TEST_F(Importer, ProgressRunsFromOneToTheOutlines)
{
    TTestFont font;
    std::vector<int32_t> seen;
    QStringList activities;
    fImporter.SetOnProgress([&](TObjectEx* aSender, const QString& aActivity, int32_t aPercentage, bool aForced) {
        EXPECT_EQ(aSender, &fImporter);
        EXPECT_FALSE(aForced);
        activities << aActivity;
        seen.push_back(aPercentage);
    });
    Import(font.Bytes());
    // 1, then 7 tables (3, 6, ... 20), then the outlines of 4 glyphs.
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 3, 6, 9, 11, 14, 17, 20, 20, 40, 60, 80}));
    activities.removeDuplicates();
    EXPECT_EQ(activities, QStringList{"Loading Font..."});
}

namespace {

// Returns no bytes when the file cannot be opened. The size checks at the start of the tests below
// turn that into a failure, where an empty font would only repeat the empty stream case.
QByteArray SeedFont(const char* aName)
{
    QFile f(QStringLiteral(VELLUMITE_SOURCE_DIR "/fuzz/corpus/opentype_importer/") + QLatin1String(aName));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DamagedFonts : public ::testing::TestWithParam<const char*> {};

// Imports and answers "ok", or the engine's error message; anything else fails the test.
QString Outcome(const QByteArray& aBytes)
{
    // A new document and importer for every call, so nothing left by one damaged font can affect
    // the next.
    TFontContainer font;
    TOpenTypeImporter importer(&font);
    TPointerStream stream(aBytes.constData(), aBytes.size());
    try {
        importer.ImportFromStream(stream, false);
    } catch (const Exception& e) {
        // Catches Exception and not just FontException, as damaged data may be reported by other
        // parts of the engine as well.
        return e.Message();
    } catch (const std::exception& e) {
        // The text returned after this is still "ok", but the failure has been recorded and the
        // test cannot pass.
        ADD_FAILURE() << "unexpected exception: " << e.what();
    }
    return QStringLiteral("ok");
}

} // namespace

TEST_P(DamagedFonts, TruncatedFontsImportOrFailClearly)
{
    const QByteArray font = SeedFont(GetParam());
    ASSERT_GT(font.size(), 1000);
    EXPECT_EQ(Outcome(font), QStringLiteral("ok"));
    EXPECT_EQ(Outcome(font.left(0)), QStringLiteral("Stream is empty!"));
    QSet<QString> outcomes;
    // Starts at 1 because an empty stream has its own check above, and goes in steps of 7 bytes to
    // keep the number of imports down while still cutting at odd positions and inside fields.
    for (int cut = 1; cut < font.size(); cut += 7) outcomes.insert(Outcome(font.left(cut)));
    // Cut in the offset table or directory, before head's or maxp's data, or in a table
    // whose reader needs its bytes: each gives its own message; cut late, the font reads.
    EXPECT_TRUE(outcomes.contains(kHeadMissing));
    // More than two different answers show that the cuts reached different stages of the import
    // and were not all turned away by one early check.
    EXPECT_GT(outcomes.size(), 2);
}

TEST_P(DamagedFonts, GarbledFontsImportOrFailClearly)
{
    const QByteArray font = SeedFont(GetParam());
    ASSERT_GT(font.size(), 1000);
    // The strides are different primes, so the changed bytes fall on different places within the
    // fields and records. No outcome is compared: the test passes as long as each import ends
    // normally or with an engine error.
    for (int stride : {13, 29, 97, 251}) {
        QByteArray garbled = font;
        // Starting at the stride leaves at least the first 13 bytes alone, so the signature and
        // table count still hold and the import gets as far as the damaged directory entries.
        for (int i = stride; i < garbled.size(); i += stride) garbled[i] = static_cast<char>(garbled[i] ^ 0x5A);
        Outcome(garbled);
        // The directory left alone, the tables garbled.
        QByteArray tables = font;
        // The end of the directory: 12 bytes of header plus 16 for each table the header counts.
        // Damage from here on leaves every tag, offset and length right, so the table readers
        // themselves meet the bad bytes.
        const int dataStart = 12 + 16 * ((static_cast<uint8_t>(font[4]) << 8) | static_cast<uint8_t>(font[5]));
        for (int i = dataStart + stride; i < tables.size(); i += stride) tables[i] = static_cast<char>(~tables[i]);
        Outcome(tables);
    }
}

INSTANTIATE_TEST_SUITE_P(SubsetFonts, DamagedFonts,
                         ::testing::Values("dejavu_sans_subset.ttf", "liberation_sans_hinted_subset.ttf",
                                           "noto_sans_subset.ttf", "nimbus_sans_subset.otf",
                                           "inter_variable_subset.ttf"));

// A colour font of paint graphs (COLR version 1), which the document's colour layers
// cannot hold: an export that asks for COLR writes the table as it came, the same
// palettes and every glyph it reaches at its index; one whose colour format leaves COLR
// out says that it left the table out.
namespace {

using exportsample::ExportToBytes;
using exportsample::ReadAll;
using exportsample::TExport;

// 'A' paints two layer glyphs, 'B' a moved one; the layer glyphs have no code point, so
// only COLR reaches them.
const char* kColrFont = R"(
from fontTools.colorLib.builder import buildCOLR, buildCPAL
order = ['.notdef', 'A', 'B', 'layer.round', 'layer.bar', 'layer.dot']
fb = box_font(order, {ord('A'): 'A', ord('B'): 'B'}, 'Paint Graphs')
fb.font['CPAL'] = buildCPAL([[(1, 0, 0, 1), (0, 0, 1, 1), (0, 0.5, 0, 1)]])
solid = lambda i: {'Format': 2, 'PaletteIndex': i, 'Alpha': 1.0}
glyph = lambda g, p: {'Format': 10, 'Glyph': g, 'Paint': p}
fb.font['COLR'] = buildCOLR({
    'A': {'Format': 1, 'Layers': [glyph('layer.round', solid(0)), glyph('layer.bar', solid(1))]},
    'B': {'Format': 12, 'Paint': glyph('layer.dot', solid(2)),
          'Transform': {'xx': 1.0, 'yx': 0.0, 'xy': 0.0, 'yy': 1.0, 'dx': 30, 'dy': 0}},
}, version=1)
fb.save(sys.argv[1])
)";

// The bytes of a table of the font; empty when it has none.
QByteArray SfntTable(const QByteArray& aFont, const char* aTag)
{
    // Looks the tag up in the directory, where an entry has the offset at byte 8 and the length at
    // byte 12. Taking the raw bytes lets the test compare COLR exactly, without a parser that
    // might read two different encodings as equal.
    for (int i = 0; i < sfnt::BE16(aFont, 4); ++i) {
        const int entry = 12 + 16 * i;
        if (aFont.mid(entry, 4) == aTag)
            return aFont.mid(static_cast<int>(sfnt::BE32(aFont, entry + 8)), static_cast<int>(sfnt::BE32(aFont, entry + 12)));
    }
    return {};
}

} // namespace

TEST(ColrPaintGraphs, TravelAsTheyCameOrTheExportSaysItLeftThemOut)
{
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("colr.ttf"));
    // The two scripts run as one program: the first part supplies box_font, which the second part
    // calls.
    const TPythonRun built =
        RunPythonProgram(QString::fromLatin1(vellumite::testing::kBoxFontPython) + QString::fromLatin1(kColrFont), {original});
    ASSERT_TRUE(built.Ok) << built.Errors.toStdString();
    const QByteArray source = ReadAll(original);

    TFontContainer font;
    TOpenTypeImporter importer(&font);
    // Imported once and exported five times below, so an export that changed the document would
    // show up in a later round.
    importer.ImportFromFile(original);

    for (const TColorFormat format : {cfCOLR, cfBoth}) {
        SCOPED_TRACE(static_cast<int>(format));
        TCustomTTFExportOptions options;
        options.ColorFormat = format;
        const TExport out = ExportToBytes(font, options);
        EXPECT_EQ(out.Exporter->DroppedTables().join(',').toStdString(), "");
        EXPECT_EQ(SfntTable(out.Bytes, "COLR"), SfntTable(source, "COLR"));
        const QString exported = dir.filePath(QStringLiteral("exported.ttf"));
        ASSERT_TRUE(sfnt::SaveFile(exported, out.Bytes));
        // Compares the colours as fontTools reads them and not the bytes, so the exporter is free
        // to lay out CPAL in its own way.
        const QString palettes = QStringLiteral("import sys\nfrom fontTools.ttLib import TTFont\nprint(TTFont(sys.argv[1])['CPAL'].palettes)");
        const TPythonRun before = RunPythonProgram(palettes, {original}), after = RunPythonProgram(palettes, {exported});
        ASSERT_TRUE(before.Ok && after.Ok) << before.Errors.toStdString() << after.Errors.toStdString();
        EXPECT_EQ(after.Output.toStdString(), before.Output.toStdString());
        int exitCode = 0;
        const QString ots = testpeers::RunTool(QStringLiteral("ots-sanitize"),
                                               {exported, dir.filePath(QStringLiteral("ots.ttf"))}, exitCode);
        // An exit code of 0 means that the sanitizer accepted the exported font as a whole, which
        // comparing single tables does not show.
        EXPECT_EQ(exitCode, 0) << ots.toStdString();
        // Every glyph at its index (the paint graphs name them so), each with its outline.
        const QString extents = QStringLiteral("import sys\nfrom fontTools.ttLib import TTFont\nf = TTFont(sys.argv[1])\n"
                                               "print(' '.join(str(f['glyf'][g].xMax) for g in f.getGlyphOrder()))");
        // Lists the right edge of each glyph in glyph order. An export that left out the layer
        // glyphs, which have no code point, would give a shorter list.
        const TPythonRun glyphs = RunPythonProgram(extents, {original}), written = RunPythonProgram(extents, {exported});
        ASSERT_TRUE(glyphs.Ok && written.Ok) << glyphs.Errors.toStdString() << written.Errors.toStdString();
        EXPECT_EQ(written.Output.toStdString(), glyphs.Output.toStdString());
    }

    for (const TColorFormat format : {cfNone, cfSVG, cfSVGCPAL}) {
        SCOPED_TRACE(static_cast<int>(format));
        TCustomTTFExportOptions options;
        options.ColorFormat = format;
        const TExport out = ExportToBytes(font, options);
        // Exactly one name: the palettes may go missing as well, but only COLR is reported as left
        // out.
        EXPECT_EQ(out.Exporter->DroppedTables().join(',').toStdString(), "COLR");
        EXPECT_TRUE(SfntTable(out.Bytes, "COLR").isEmpty());
        // Nothing is asserted about CPAL for cfSVGCPAL; with the other two formats the palettes
        // must be gone together with COLR.
        if (format != cfSVGCPAL) {
            EXPECT_TRUE(SfntTable(out.Bytes, "CPAL").isEmpty());
        }
    }
}
