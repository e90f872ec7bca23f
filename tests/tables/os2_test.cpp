/*
 * Checks the OS/2 table: its size for each version, how it is read and written, and its exchange
 * of values with the global, master and instance data. Loading raises older versions to 4 and
 * fills what they lack, while saving goes by the Version field. The Windows descent is held
 * negated in memory and flipped on the way in and out, so tests on the member and tests on the
 * bytes expect opposite signs.
 */
#include <gtest/gtest.h>

#include "tables/hex_bytes.h"
#include "tables/table_os2.h"

namespace vellumite {
namespace {

// A version 5 table whose fields all differ.
QByteArray Version5()
{
    // The fields are laid out so that the first 78, 86 and 96 bytes are what versions 0, 1 and 2
    // to 4 hold. The tests below cut the table there with left() and patch the version, the weight
    // at bytes 4 and 5, or the descent at bytes 76 and 77, so those positions must stay put.
    return Hex("0005" "01F4" "0258" "0007" "0004"
               "0101010201030104010501060107010801090110" "0801"
               "02030405060708090A0B"
               "11111111222222223333333344444444" "41424344"
               "00A1" "0020" "FFFD"
               "0320" "FF38" "0064" "0384" "00C8"
               "AAAAAAAABBBBBBBB"
               "01F0" "02BC" "0000" "0020" "0003"
               "000C" "0048");
}

TEST(TableOS2, DefaultsAndSizes)
{
    TTableOS_2 os2;
    QByteArray b = os2.SavedBytes();
    ASSERT_EQ(b.size(), 96);
    // Version 4, average width 0, weight 400 and width class 5.
    EXPECT_EQ(b.left(8), Hex("0004" "0000" "0190" "0005"));
    EXPECT_EQ(b.mid(58, 4), "    ");
    EXPECT_EQ(b.mid(74, 4), Hex("073E" "01B2"));  // winAscent 1854, winDescent 434
    EXPECT_EQ(b.mid(78, 8), Hex("00000001" "00000000"));
    // The written length has to agree with SizeOfVersion, also for version 6, one past the newest
    // layout used here.
    for (uint16_t version : {0, 1, 2, 3, 4, 5, 6}) {
        os2.Version = version;
        EXPECT_EQ(os2.SavedBytes().size(), TTableOS_2::SizeOfVersion(version));
    }
    EXPECT_EQ(TTableOS_2::SizeOfVersion(0), 78);
    EXPECT_EQ(TTableOS_2::SizeOfVersion(1), 86);
    EXPECT_EQ(TTableOS_2::SizeOfVersion(4), 96);
    EXPECT_EQ(TTableOS_2::SizeOfVersion(5), 100);
}

TEST(TableOS2, Version5RoundTrips)
{
    TTableOS_2 os2;
    os2.LoadFromBytes(Version5());
    EXPECT_EQ(os2.SavedBytes().toHex(), Version5().toHex());
    // The file holds 00C8, which is 200.
    EXPECT_EQ(os2.usWinDescent, -200);
    EXPECT_EQ(os2.sxHeight, 0x1F0);
    EXPECT_EQ(os2.sCapHeight, 0x2BC);
    EXPECT_EQ(os2.ulCodePageRange1, 0xAAAAAAAAu);
    EXPECT_EQ(os2.ulCodePageRange2, 0xBBBBBBBBu);
    EXPECT_EQ(os2.usLowerPointSize, 12);
    EXPECT_EQ(os2.usUpperPointSize, 0x48);
    EXPECT_EQ(os2.achVendID, TTag("ABCD"));
    EXPECT_EQ(os2.panose.Proportion, 5);
    EXPECT_EQ(os2.ySuperscriptYOffset, 0x108);
}

TEST(TableOS2, OldVersionsAreRaisedTo4)
{
    TTableOS_2 os2;
    QByteArray v0 = Version5().left(78);
    // The version's high byte is already 0, so patching the low byte is enough to make this
    // version 0.
    v0[1] = 0;
    os2.LoadFromBytes(v0);
    EXPECT_EQ(os2.Version, 4);
    EXPECT_EQ(os2.ulCodePageRange1, 0u);
    EXPECT_EQ(os2.ulCodePageRange2, 0u);
    EXPECT_EQ(os2.sxHeight, 0);
    EXPECT_EQ(os2.sCapHeight, 0);
    EXPECT_EQ(os2.usLowerPointSize, 0);
    // Unlike the other missing fields, the upper point size is filled with the largest value, so
    // the range from 0 upward has no limit.
    EXPECT_EQ(os2.usUpperPointSize, 0xFFFF);
    const QByteArray out = os2.SavedBytes();
    ASSERT_EQ(out.size(), 96);
    // Apart from the version, the 76 bytes read are written back unchanged. Version 4 then adds 18
    // zero bytes, 8 for code pages and 10 for the fields after them.
    EXPECT_EQ(out.mid(2, 76), v0.mid(2));
    EXPECT_EQ(out.mid(78), QByteArray(18, '\0'));
    // Version 1 keeps its code pages.
    QByteArray v1 = Version5().left(86);
    v1[1] = 1;
    os2.LoadFromBytes(v1);
    EXPECT_EQ(os2.ulCodePageRange2, 0xBBBBBBBBu);
    EXPECT_EQ(os2.sxHeight, 0);
    // A table shorter than its version calls for is an error.
    try {
        os2.LoadFromBytes(Version5().left(99));
        ADD_FAILURE();
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "The OS/2 table is too short: 99 bytes, 100 needed");
    }
}

TEST(TableOS2, WeightRepairAndDescent)
{
    // A weight outside 1 to 1000 is replaced by 400 on loading; both ends of the range are kept.
    for (auto [file, held] : {std::pair{0, 400}, std::pair{1200, 400}, std::pair{1000, 1000}, std::pair{1, 1}}) {
        QByteArray b = Version5();
        b[4] = static_cast<char>(file >> 8);
        b[5] = static_cast<char>(file);
        TTableOS_2 os2;
        os2.LoadFromBytes(b);
        EXPECT_EQ(os2.usWeightClass, held) << file;
    }
    // Negation is done modulo 65536, so each 16-bit value returns to itself. For example 40000 is
    // held as 25536, and negating that gives 40000 again; 0x8000 is its own negative.
    for (uint16_t descent : {434, 0, 0x8000, 0xFFFF, 40000}) {
        QByteArray b = Version5();
        b[76] = static_cast<char>(descent >> 8);
        b[77] = static_cast<char>(descent);
        TTableOS_2 os2;
        os2.LoadFromBytes(b);
        EXPECT_EQ(os2.usWinDescent, static_cast<int16_t>(-descent));
        EXPECT_EQ(os2.SavedBytes(), b) << descent;
    }
}

// Holds the metrics by the member names that ExportData and VariationMetricsImport use. The values
// all differ, so a field copied from the wrong member would show.
struct TOS2MetricsStub {
    int32_t f_sbxs = 1, f_sbys = 2, f_sbxo = 3, f_sbyo = 4, f_spxs = 5, f_spys = 6, f_spxo = 7, f_spyo = 8,
            f_strs = 9, f_stro = 10, f_hasc = 800, f_hdsc = -200, f_hlgp = 90, f_hcla = 950, f_hcld = -250,
            f_xhgt = 500, f_cpht = 700;
};
struct TOS2InstanceStub {
    int32_t fWeightClass = 700, fWidthClass = 3, fFamilyClass = 0x0801, fSelection = 0x40;
    TPanose fPanose{2, 0, 0, 9};
};

TEST(TableOS2, ExportData)
{
    TGlobalMetrics gm;
    gm.fFontEmbedding = 4;
    gm.fUnicodeRange1 = 1;
    gm.fUnicodeRange4 = 4;
    gm.fCodePageRange1 = 0x80000000u;
    gm.fCodePageRange2 = 2;
    gm.fVendID = TTag("VLMT");
    // This setting becomes bit 7 of fsSelection: the instance's 0x40 turns into 0xC0.
    gm.fUseTypoMetrics = true;
    TCalculatedProperties cp;
    cp.AvgCharWidth = 512;
    cp.FirstCharacter = 0x20;
    // Lies beyond 16 bits, so the last character index is capped at 0xFFFF.
    cp.LastCharacter = 0x1F600;
    cp.BreakChar = 0x20;
    TTableOS_2 os2;
    // A leftover value, to show that the export resets this field to 0.
    os2.usMaxContext = 9;
    os2.ExportData(gm, TOS2MetricsStub(), TOS2InstanceStub(), cp, false);
    EXPECT_EQ(os2.Version, 4);
    EXPECT_EQ(os2.fsSelection, 0xC0);
    EXPECT_EQ(os2.usLastCharIndex, 0xFFFF);
    EXPECT_EQ(os2.usFirstCharIndex, 0x20);
    // The metric f_hcld is already negative and is stored as it is; saving flips it to 00FA, which
    // is 250.
    EXPECT_EQ(os2.usWinDescent, -250);
    EXPECT_EQ(os2.SavedBytes().mid(76, 2), Hex("00FA"));
    EXPECT_EQ(os2.usMaxContext, 0);
    EXPECT_EQ(os2.usBreakChar, 0x20);
    EXPECT_EQ(os2.ySubscriptXSize, 1);
    EXPECT_EQ(os2.yStrikeoutPosition, 10);
    EXPECT_EQ(os2.sxHeight, 500);
    EXPECT_EQ(os2.sCapHeight, 700);
    EXPECT_EQ(os2.usWeightClass, 700);
    EXPECT_EQ(os2.sFamilyClass, 0x0801);
    EXPECT_EQ(os2.fsType, 4);
    EXPECT_EQ(os2.achVendID, TTag("VLMT"));
    EXPECT_EQ(os2.ulUnicodeRange4, 4u);

    TOS2InstanceStub typo;
    // Bit 7 is set in the instance while the global setting is off. The global setting decides, so
    // the bit is cleared and 0x40 remains.
    typo.fSelection = 0xC0;
    gm.fUseTypoMetrics = false;
    // The last argument selects version 1, which ends after the code pages at 86 bytes.
    os2.ExportData(gm, TOS2MetricsStub(), typo, cp, true);
    EXPECT_EQ(os2.fsSelection, 0x40);
    EXPECT_EQ(os2.Version, 1);
    EXPECT_EQ(os2.SavedBytes().size(), 86);

    TGlobalMetrics back;
    os2.GlobalMetricsImport(back);
    EXPECT_EQ(back.fUseTypoMetrics, false);
    EXPECT_EQ(back.fCodePageRange1, 0x80000000u);
    EXPECT_EQ(back.fVendID, TTag("VLMT"));
    TOS2MetricsStub m{};
    os2.VariationMetricsImport(m);
    EXPECT_EQ(m.f_hcld, -250);
    TOS2InstanceStub vi{};
    os2.VarInstanceImport(vi);
    EXPECT_EQ(vi.fSelection, 0x40);
}

TEST(TableOS2, GeneralFontInfo)
{
    TTableOS_2 os2;
    // Bit 0 marks italic and bit 6 regular; both are reported independently. Bit 31 of the first
    // code page field marks a symbol font.
    os2.fsSelection = 0x41;
    os2.usWeightClass = 300;
    os2.ulCodePageRange1 = 0x80000000u;
    TGeneralFontInfoItem info;
    os2.AddGeneralFontInfo(info);
    EXPECT_TRUE(info.IsSymbol);
    EXPECT_TRUE(info.IsRegular);
    EXPECT_EQ(info.Italic, 1);
    EXPECT_EQ(info.Weight, 300);
    // Version 0 has no code page fields, so the symbol bit is ignored although the member still
    // holds it.
    os2.Version = 0;
    TGeneralFontInfoItem v0;
    os2.AddGeneralFontInfo(v0);
    EXPECT_FALSE(v0.IsSymbol);
    EXPECT_THROW(TTableOS_2(TTag("OS/3")), FontException);
}

} // namespace
} // namespace vellumite
