/*
 * Tests the smaller tables: gasp with its ranges, meta with its language strings, the layout and
 * variation tables held as raw bytes, a text table and the DSIG header. The usual path is to load
 * from bytes or fill by hand, then compare the fields or the saved bytes with hex written out in
 * the test. What loading keeps and what saving writes can differ: versions, flags and signature
 * counts are changed on the way. Constructors of classes bound to one tag throw on another, and
 * tables cut short raise a FontException.
 */
#include <gtest/gtest.h>

#include "tables/hex_bytes.h"
#include "tables/table_gasp.h"
#include "tables/table_raw.h"

namespace vellumite {
namespace {

std::vector<std::pair<int, int>> Ranges(const TTableGasp& g)
{
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < g.Count(); ++i) out.push_back({g.Get(i)->RangeMaxPPEM, g.Get(i)->RangeGaspBehavior});
    return out;
}

// Ranges are sorted by their upper limit, and a new one goes behind those with the same limit, so
// {8, 4} lands after {8, 2}.
TEST(TableGasp, SortedInsertKeepsOrderOfEqualLimits)
{
    TTableGasp g;
    g.AddRange(20, 1);
    g.AddRange(8, 2);
    g.AddRange(0xFFFF, 3);
    g.AddRange(8, 4);
    EXPECT_EQ(Ranges(g), (std::vector<std::pair<int, int>>{{8, 2}, {8, 4}, {20, 1}, {0xFFFF, 3}}));
    TGaspRange* second = g.Get(1);
    // Remove takes the range itself and Delete a position. Once {8, 4} is gone, position 0 is
    // still {8, 2}.
    g.Remove(second);
    g.Delete(0);
    EXPECT_EQ(Ranges(g), (std::vector<std::pair<int, int>>{{20, 1}, {0xFFFF, 3}}));
}

TEST(TableGasp, VersionBump)
{
    TTableGasp g;
    g.SetSingleGrayRange();
    // The written version depends on the behaviour values: 0x000A has the bit worth 8, beyond the
    // two low bits of version 0, so version 1 is written.
    EXPECT_EQ(g.SavedBytes(), Hex("0001" "0001" "FFFF" "000A"));
    EXPECT_EQ(g.Version(), 0);  // the held version is left alone

    TTableGasp low;
    low.AddRange(8, 2);
    low.AddRange(0xFFFF, 3);
    EXPECT_EQ(low.SavedBytes(), Hex("0000" "0002" "0008" "0002" "FFFF" "0003"));
    // Behaviours 2 and 3 fit version 0; the first value with the bit worth 4 raises it.
    low.AddRange(100, 4);
    EXPECT_EQ(low.SavedBytes().left(2), Hex("0001"));
}

TEST(TableGasp, Loading)
{
    TTableGasp g;
    g.LoadFromBytes(Hex("0001" "0002" "FFFF" "000F" "0008" "0002"));
    EXPECT_EQ(g.Version(), 1);
    // The bytes list 0xFFFF before 8, so loading sorts as well.
    EXPECT_EQ(Ranges(g), (std::vector<std::pair<int, int>>{{8, 2}, {0xFFFF, 15}}));
    try {
        g.LoadFromBytes(Hex("0002" "0000"));
        ADD_FAILURE();
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "Unknown gasp table version (2)");
    }
    // The two ranges loaded before are gone: a refused version leaves the table empty.
    EXPECT_EQ(g.Count(), 0);
    // Two ranges are declared and the bytes of one are there.
    EXPECT_THROW(g.LoadFromBytes(Hex("0000" "0002" "0008" "0002")), FontException);
}

// Stands in for a master's metrics. The import and export accept this local type, so they work
// with any type that has fields of these names.
struct TGaspSlots {
    int32_t f_gsp0 = 0, f_gsp1 = 0, f_gsp2 = 0, f_gsp3 = 0, f_gsp4 = 0, f_gsp5 = 0, f_gsp6 = 0, f_gsp7 = 0,
            f_gsp8 = 0, f_gsp9 = 0;
};

TEST(TableGasp, MasterSlots)
{
    TTableGasp g;
    // Twelve ranges with limits 10 to 120, two more than there are slots.
    for (int i = 0; i < 12; ++i) g.AddRange(10 * (i + 1), 1);
    TGaspSlots slots;
    g.VariationMetricsImport(slots);
    EXPECT_EQ(slots.f_gsp0, 10);
    EXPECT_EQ(slots.f_gsp9, 100);
    slots.f_gsp0 = 5;
    slots.f_gsp9 = 99;
    g.MetricsExport(slots);
    EXPECT_EQ(g.Get(0)->RangeMaxPPEM, 5);
    EXPECT_EQ(g.Get(9)->RangeMaxPPEM, 99);
    // The eleventh range has no slot and keeps its limit of 110.
    EXPECT_EQ(g.Get(10)->RangeMaxPPEM, 110);
    TTableGasp two;
    two.AddRange(7, 1);
    TGaspSlots untouched;
    untouched.f_gsp1 = 42;
    two.VariationMetricsImport(untouched);
    EXPECT_EQ(untouched.f_gsp0, 7);
    // With fewer ranges than slots, the import leaves the remaining slots as they were and does
    // not zero them.
    EXPECT_EQ(untouched.f_gsp1, 42);
}

TEST(TableMeta, TheWrittenExample)
{
    TTableMeta meta;
    EXPECT_TRUE(meta.IsEmpty());
    meta.fDataDlng = QStringLiteral("Latn");
    EXPECT_FALSE(meta.IsEmpty());
    EXPECT_EQ(meta.SavedBytes().toHex(),
              (Hex("00000001" "00000000" "0000001C" "00000001") + "dlng" + Hex("0000001C" "00000004") + "Latn")
                  .toHex());
    meta.fDataSlng = QStringLiteral("Latn, Cyrl");
    const QByteArray both = meta.SavedBytes();
    // The header takes 16 bytes and a map entry 12. One entry puts the data at 28, or 0x1C; two
    // move it to 40, or 0x28.
    EXPECT_EQ(both.mid(8, 8), Hex("00000028" "00000002"));
    // The second entry sits at 16 + 12 = 28. Its text follows the 4 bytes of "Latn", at 0x2C, and
    // is 10 bytes long.
    EXPECT_EQ(both.mid(28, 12), QByteArray("slng") + Hex("0000002C" "0000000A"));
    TTableMeta back;
    back.LoadFromBytes(both);
    EXPECT_EQ(back.fDataDlng, "Latn");
    EXPECT_EQ(back.fDataSlng, "Latn, Cyrl");
    EXPECT_TRUE(back.Equals(meta));
}

TEST(TableMeta, LoadingDropsWhatItDoesNotKeep)
{
    // 0x2711 is 10001 bytes, more than is kept for a string, and "xxxx" is a tag the class has no
    // field for. Both are dropped without an error, and the flags of 7 become 0.
    QByteArray big = Hex("00000001" "00000007" "0000001C" "00000002") + "dlng" + Hex("00000034" "00002711") + "xxxx" +
                     Hex("00000034" "00000003") + QByteArray(10001, 'L');
    TTableMeta meta;
    meta.LoadFromBytes(big);
    EXPECT_TRUE(meta.fDataDlng.isEmpty());
    EXPECT_EQ(meta.fFlags, 0u);
    EXPECT_TRUE(meta.IsEmpty());
    meta.LoadFromBytes(Hex("00000002" "00000000" "0000001C" "00000001") + "dlng" + Hex("0000001C" "00000004") + "Latn");
    // A table of version 2 is not read, even though its entry is well formed, and the object goes
    // back to version 1.
    EXPECT_EQ(meta.fVersion, 1u);
    EXPECT_TRUE(meta.fDataDlng.isEmpty());
    // A map outside the table.
    try {
        meta.LoadFromBytes(Hex("00000001" "00000000" "0000001C" "00000001") + "dlng" + Hex("0000001C" "00000005") +
                           "Latn");
        ADD_FAILURE();
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "The meta table is too short: 32 bytes, 33 needed");
    }
    // 0x10000000 entries of 12 bytes need 3221225472 bytes, beyond a signed 32-bit number, so the
    // size check must not wrap.
    EXPECT_THROW(meta.LoadFromBytes(Hex("00000001" "00000000" "0000001C" "10000000")), FontException);
}

TEST(TableRaw, LayoutTables)
{
    EXPECT_THROW(TTableGSUB(TTag("GPOS")), FontException);
    EXPECT_THROW(TTableGDEF(TTag("gdef")), FontException);
    // The base class takes any tag; the check belongs to the classes derived from it.
    EXPECT_NO_THROW(TTableOTBase(TTag("anyt")));
    TTableGSUB gsub;
    EXPECT_TRUE(gsub.IsEmpty());
    gsub.Data().WriteBuffer("\x7f", 1);
    EXPECT_FALSE(gsub.IsEmpty());
    EXPECT_EQ(gsub.SavedBytes(), "\x7f");
    gsub.SetMaxContext(3);
    EXPECT_EQ(gsub.SavedBytes(), "\x7f");

    QByteArray bytes;
    for (int i = 0; i < 200; ++i) bytes.append(static_cast<char>(i));
    TMemoryStream s(bytes);
    s.SetPosition(100);
    TTableGPOS gpos;
    // Copying starts at the stream's current position, here 100, and not at its beginning.
    gpos.CopyFrom(s, 20);
    EXPECT_EQ(gpos.Data().Bytes(), bytes.mid(100, 20));
    s.SetPosition(190);
    EXPECT_THROW(gpos.CopyFrom(s, 20), FontException);
    // From 190 just 10 bytes are left. The copy fails as a whole and the earlier content stays.
    EXPECT_EQ(gpos.Data().Bytes(), bytes.mid(100, 20));
}

TEST(TableRaw, OwnTagsAreChecked)
{
    EXPECT_THROW(TTableGlyf(TTag("loca")), FontException);
    EXPECT_THROW(TTableSTAT(TTag("stat")), FontException);
    EXPECT_THROW(TTableAvar(TTag("fvar")), FontException);
    EXPECT_THROW(TTableFvar(TTag("avar")), FontException);
    EXPECT_THROW(TTableGvar(TTag("glyf")), FontException);
    EXPECT_THROW(TTableMVAR(TTag("HVAR")), FontException);
    try {
        TTableHVAR t(TTag("MVAR"));
        ADD_FAILURE();
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "Creating Fonttable TTableHVAR with tag MVAR");
    }
    TTableGvar gvar;
    // The length is passed because the data begins with a zero byte, which would otherwise end the
    // string.
    gvar.LoadFromBytes(QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(gvar.SavedBytes(), QByteArray("\x00\x01\x02", 3));
}

// Loading splits at CR LF, CR or LF, and a final line end adds no empty line. The encoding follows
// the byte order mark, UTF-8 or UTF-16; without one, 0x80 becomes the euro sign, as in
// Windows-1252.
TEST(TableRaw, TSIV)
{
    TTableTSIV t(TTag("abcd"));
    t.LoadFromBytes("a\r\nb");
    EXPECT_EQ(t.Data(), (QStringList{"a", "b"}));
    t.LoadFromBytes("x\ry\nz\n");
    EXPECT_EQ(t.Data(), (QStringList{"x", "y", "z"}));
    t.LoadFromBytes("\xEF\xBB\xBF\xC3\xA9");
    EXPECT_EQ(t.Data(), QStringList{QStringLiteral("\u00e9")});
    t.LoadFromBytes(QByteArray("\xFF\xFE\xE9\x00", 4));
    EXPECT_EQ(t.Data(), QStringList{QStringLiteral("\u00e9")});
    t.LoadFromBytes("\x80");
    EXPECT_EQ(t.Data(), QStringList{QStringLiteral("\u20ac")});
    TMemoryStream out(QByteArray("keep"));
    out.SetPosition(2);
    // Saving writes nothing. Starting in the middle of existing bytes makes both a stray write and
    // a moved position show up.
    t.SaveToStream(out);
    EXPECT_EQ(out.Bytes(), "keep");
    EXPECT_EQ(out.Position(), 2);
}

TEST(TableDSIG, HeaderOnly)
{
    TTableDSIG dsig;
    EXPECT_EQ(dsig.SavedBytes(), Hex("00000001" "0000" "0000"));
    // A table without signatures still counts as filled, because its header alone is worth
    // writing.
    EXPECT_FALSE(dsig.IsEmpty());
    dsig.LoadFromBytes(Hex("00000001" "0002" "0001") + QByteArray(40, '\x55'));
    // The loaded count stays readable in memory although saving declares 0; the flag is kept in
    // both.
    EXPECT_EQ(dsig.NumSigs(), 2);
    EXPECT_EQ(dsig.Flag(), 1);
    // The signatures are not kept, so none is declared.
    EXPECT_EQ(dsig.SavedBytes(), Hex("00000001" "0000" "0001"));
    EXPECT_THROW(dsig.LoadFromBytes(Hex("00000001" "0000")), FontException);
    EXPECT_THROW(TTableDSIG(TTag("dsig")), FontException);
}

} // namespace
} // namespace vellumite
