/*
 * Checks the loca and maxp tables through their bytes, their chosen formats and their errors. A
 * loca table depends on two values kept outside its bytes, the glyph count and the offset format,
 * which the caller sets before loading or saving. For maxp the version decides how much is read or
 * written, and ExportData fills the table from global settings and calculated maxima.
 */
#include <gtest/gtest.h>

#include "tables/hex_bytes.h"
#include "tables/table_loca.h"

namespace vellumite {
namespace {

TEST(TableLoca, FormatChoice)
{
    struct Case { std::vector<uint32_t> offsets; int16_t format; };
    // The short format stores half of each offset in 16 bits, so every offset must be even and at
    // most 2 * 65535 = 131070. Thus 131072 needs the long format for its size, and 11 needs it for
    // being odd.
    for (const Case& c : {Case{{}, 0}, Case{{0, 10, 130000}, 0}, Case{{0, 10, 130000, 131072}, 1},
                          Case{{0, 10, 11}, 1}, Case{{0, 131070}, 0}, Case{{0, 131071}, 1}}) {
        TTableLoca loca;
        // Starting from a value that is neither format shows that the update assigns the field
        // even for an empty list.
        loca.indexToLocFormat = 7;
        for (uint32_t o : c.offsets) loca.AddOffset(o);
        loca.UpdateIndexToLocFormat();
        EXPECT_EQ(loca.indexToLocFormat, c.format) << c.offsets.size();
    }
}

TEST(TableLoca, BytesOfBothFormats)
{
    TTableLoca loca;
    for (uint32_t o : {0u, 10u, 20u}) loca.AddOffset(o);
    // AddOffset does not set the glyph count. Two glyphs need three offsets, because the last one
    // marks the end of the final glyph.
    loca.NumGlyphs = 2;
    EXPECT_EQ(loca.SavedBytes(), Hex("0000" "0005" "000A"));
    loca.indexToLocFormat = 1;
    EXPECT_EQ(loca.SavedBytes(), Hex("00000000" "0000000A" "00000014"));
    loca.AddOffset(30);  // only NumGlyphs + 1 offsets are written
    EXPECT_EQ(loca.SavedBytes().size(), 12);

    TTableLoca in;
    in.NumGlyphs = 1;
    in.LoadFromBytes(Hex("00000005"));
    ASSERT_EQ(in.Count(), 2);
    EXPECT_EQ(in.Get(0)->Offset, 0u);
    EXPECT_EQ(in.Get(1)->Offset, 10u);
    in.indexToLocFormat = 1;
    // Long offsets are taken as they stand, without doubling, so an odd value such as 0x30001
    // survives.
    in.LoadFromBytes(Hex("00000001" "00030001"));
    EXPECT_EQ(in.Get(1)->Offset, 0x30001u);
}

TEST(TableLoca, Errors)
{
    TTableLoca loca;
    // A new table has no glyphs, and saving it raises an error rather than giving empty bytes.
    try {
        loca.SavedBytes();
        ADD_FAILURE();
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "Can't save loca table to stream when numglyphs is zero!");
    }
    loca.NumGlyphs = 2;
    loca.AddOffset(0);
    loca.AddOffset(4);
    EXPECT_THROW(loca.SavedBytes(), FontException);  // three offsets needed
    loca.AddOffset(8);
    // All three offsets are now present, so the format value is the one thing left to refuse. The
    // six bytes loaded below would likewise fit three short offsets.
    loca.indexToLocFormat = 2;
    try {
        loca.SavedBytes();
        ADD_FAILURE();
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "Wrong indexToLocFormat value 2");
    }
    EXPECT_THROW(loca.LoadFromBytes(Hex("000000000000")), FontException);
    loca.indexToLocFormat = 0;
    try {
        loca.LoadFromBytes(Hex("00000001"));
        ADD_FAILURE();
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "The loca table is too short: 4 bytes, 6 needed");
    }
    // The three offsets added earlier are gone after the failed loads, so a caller that catches
    // the exception finds an empty list.
    EXPECT_EQ(loca.Count(), 0);
    // Without glyphs nothing is read.
    loca.NumGlyphs = 0;
    loca.LoadFromBytes(QByteArray());
    EXPECT_EQ(loca.Count(), 0);
}

TEST(TableMaxp, VersionsOnLoadAndSave)
{
    TTableMaxp maxp;
    EXPECT_EQ(maxp.SavedBytes().size(), 32);
    // Version 0.5 holds just the glyph count. It is raised to 1.0 on loading, and saving then
    // writes the 13 maxima as zeros, 26 bytes after the first 6.
    maxp.LoadFromBytes(Hex("00005000" "000C"));
    EXPECT_EQ(maxp.Version().Raw(), 0x00010000u);
    EXPECT_EQ(maxp.NumGlyphs(), 12);
    EXPECT_EQ(maxp.SavedBytes(), Hex("00010000" "000C") + QByteArray(26, '\0'));

    // The 13 maxima count up from 1, so a field's value gives its place: maxZones is fifth and
    // maxComponentDepth thirteenth.
    const QByteArray full = Hex("00010000" "0102" "000100020003000400050006000700080009000A000B000C000D");
    maxp.LoadFromBytes(full);
    EXPECT_EQ(maxp.SavedBytes().toHex(), full.toHex());
    EXPECT_EQ(maxp.maxZones, 5);
    EXPECT_EQ(maxp.maxComponentDepth, 0x0D);

    // An unknown version reads nothing more and keeps the maxima.
    maxp.LoadFromBytes(Hex("00020000" "0003" "FFFF"));
    EXPECT_EQ(maxp.Version().Raw(), 0x00010000u);
    EXPECT_EQ(maxp.NumGlyphs(), 3);
    EXPECT_EQ(maxp.maxZones, 5);

    maxp.SetVersion(TFixedRec::FromRaw(0x00020001));
    TMemoryStream out;
    try {
        maxp.SaveToStream(out);
        ADD_FAILURE();
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "Unknown maxp table version (2,1)");
    }
    // The version is checked before the first byte goes out, so a refused save leaves the stream
    // empty.
    EXPECT_EQ(out.Size(), 0);
    EXPECT_THROW(maxp.LoadFromBytes(Hex("00010000" "0001" "0000")), FontException);
}

TEST(TableMaxp, ExportData)
{
    TGlobalMetrics gm;
    gm.fMaxZones = 2;
    gm.fMaxTwilightPoints = 11;
    gm.fMaxStorage = 12;
    gm.fMaxFunctionDefs = 13;
    gm.fMaxInstructionDefs = 14;
    gm.fMaxStackElements = 15;
    TCalculatedProperties cp;
    cp.MaxPoints = 100;
    cp.MaxContours = 0x10005;  // low 16 bits
    cp.MaxCompositePoints = 3;
    cp.MaxCompositeContours = 4;
    cp.MaxSizeOfInstructions = 16;
    cp.MaxComponentElements = 6;
    cp.MaxComponentDepth = 7;
    TTableMaxp maxp;
    // The first flag selects version 0.5, which drops all maxima and leaves 6 bytes; 012C is 300
    // glyphs. The second flag decides whether the values for instructions are taken over; when it
    // is false they become 0 and maxZones becomes 1.
    maxp.ExportData(gm, cp, 300, true, true);
    EXPECT_EQ(maxp.SavedBytes(), Hex("00005000" "012C"));
    maxp.ExportData(gm, cp, 300, false, true);
    EXPECT_EQ(maxp.SavedBytes().toHex(),
              Hex("00010000" "012C" "0064" "0005" "0003" "0004" "0002" "000B" "000C" "000D" "000E" "000F" "0010"
                  "0006" "0007").toHex());
    maxp.ExportData(gm, cp, 300, false, false);
    EXPECT_EQ(maxp.maxZones, 1);
    EXPECT_EQ(maxp.maxTwilightPoints + maxp.maxStorage + maxp.maxFunctionDefs + maxp.maxInstructionDefs +
                  maxp.maxStackElements + maxp.maxSizeOfInstructions, 0);
    // Zone counts of 0 and 3 are replaced by 1, while the 2 exported above was kept.
    for (int zones : {0, 3}) {
        gm.fMaxZones = zones;
        maxp.ExportData(gm, cp, 1, false, true);
        EXPECT_EQ(maxp.maxZones, 1);
    }
    // The exports in the loop above ran with the second flag true, so the instruction maxima are
    // filled again. The size of instructions came from the calculated properties and still travels
    // back into the global metrics.
    TGlobalMetrics back;
    maxp.GlobalMetricsImport(back);
    EXPECT_EQ(back.fMaxStackElements, 15);
    EXPECT_EQ(back.fMaxSizeOfInstructions, 16);

    TTableMaxp copy;
    copy.Assign(maxp);
    EXPECT_TRUE(copy.Equals(maxp));
}

} // namespace
} // namespace vellumite
