// Feature parameters: import naming, export naming with fresh name IDs, the FeatureParams
// tables judged by fontTools, and the project records.
#include <gtest/gtest.h>

#include "fontdata/byte_writer.h"
#include "fontdata/table_name.h"
#include "layout/feature_params.h"
#include "layout/features.h"
#include "layout_test_font.h"
#include "support/python_reference.h"

using namespace vellumite;
using vellumite::testing::HexOf;
using vellumite::testing::TLayoutTestFont;

namespace {

// The name table's Windows texts as "id:language:text" lines, by name ID.
QStringList WindowsNames(const TNameList& aTable)
{
    QStringList lines;
    const TNamePlatformList* windows = aTable.GetNamePlatformList(3, 1);
    // A table without a Windows Unicode platform gives an empty list instead of a null access.
    if (!windows) return lines;
    // IDs from 0x8000 up are not looked at. Within one ID, English (0x409) comes before German
    // (0x407), and expected lists must follow that order.
    for (uint32_t id = 0; id < 0x8000; ++id) {
        for (uint16_t language : {uint16_t(0x409), uint16_t(0x407)}) {
            QString text;
            // An ID without a text prints no line, so IDs handed out but left unnamed show up as
            // gaps.
            if (windows->GetNameStringEx(language, static_cast<uint16_t>(id), text))
                lines << QStringLiteral("%1:%2:%3").arg(id).arg(language, 0, 16).arg(text);
        }
    }
    return lines;
}

// fontTools' reading of a FeatureParams table of the class.
QString FontToolsReads(const char* aClass, const QByteArray& aTable)
{
    // The class name and the table's hex digits arrive as arguments. Sorting the attributes by
    // name gives a fixed order that can be compared with a literal.
    const QString program = QStringLiteral(
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "from fontTools.ttLib.tables import otTables\n"
        "from fontTools.ttLib.tables.otBase import OTTableReader\n"
        "p = getattr(otTables, sys.argv[1])()\n"
        "p.decompile(OTTableReader(bytes.fromhex(sys.argv[2])), TTFont())\n"
        "print(sorted(p.__dict__.items()))\n");
    const TPythonRun run = RunPythonProgram(program, {QString::fromLatin1(aClass), QString::fromLatin1(aTable.toHex())});
    // If Python fails, its error text is returned, so the failed comparison shows the cause.
    return run.Ok ? QString::fromUtf8(run.Output).trimmed() : QString::fromUtf8(run.Errors);
}

} // namespace

TEST(FeatureParams, ImportNamingCollectsTheTextsTheTablesName)
{
    TFeatureParams params;
    TFeatureParamOpticalSize& size = params.OTLFFeatureParamOpticalSize();
    size.SetSubfamilyValue(1);
    size.SetUISubfamilyNameID(300);
    // Ids() counts from 0 while the sets count from 1: items 0 and 4 are ss01 and ss05. Both name
    // ID 301, so one text has to reach two sets.
    params.OTLFFeatureParamStylisticSets().Ids().SetItem(0, 301);
    params.OTLFFeatureParamStylisticSets().Ids().SetItem(4, 301);
    TCharacterVariant& cv = params.OTLFFeatureParamCharacterVariants().Items(0);
    TMemoryStream table;
    // In order: format 0, label 302, tooltip 303, no sample text, 2 named parameters starting at
    // 304, and 1 character, which follows as three bytes.
    for (uint16_t v : {0, 302, 303, 0, 2, 304, 1}) TStreamByteWriter(table).U16(v, "value");
    TStreamByteWriter(table).U24(0x61, "value");
    table.SetPosition(0);
    params.OTLFFeatureParamCharacterVariants().LoadFeatureParamsFromStream(0, table);
    EXPECT_TRUE(cv.IsAvailable());
    EXPECT_EQ(cv.Characters().ToArray(), (std::vector<int32_t>{0x61}));

    // The table just read holds 0 as its sample text ID, so 0 has to mean "no name" and must not
    // match that field.
    EXPECT_FALSE(params.ProcessNaming(0x409, 0, "nothing"));
    EXPECT_TRUE(params.ProcessNaming(0x409, 300, "Display"));
    EXPECT_FALSE(params.ProcessNaming(0x409, 300, "Display again"));  // once per language
    // Another language is a new text for the same ID, which makes the two names counted below.
    EXPECT_TRUE(params.ProcessNaming(0x407, 300, "Anzeige"));
    EXPECT_TRUE(params.ProcessNaming(0x409, 301, "Alternate a"));
    EXPECT_FALSE(params.ProcessNaming(0x409, 301, "Alternate a"));
    EXPECT_TRUE(params.ProcessNaming(0x409, 302, "Label"));
    EXPECT_TRUE(params.ProcessNaming(0x409, 302, "Label"));  // character variants append again
    // The two parameters own IDs 304 and 305, so 305 is taken and 306, the next one, is refused.
    EXPECT_TRUE(params.ProcessNaming(0x409, 305, "Second parameter"));
    EXPECT_FALSE(params.ProcessNaming(0x409, 306, "beyond the parameters"));
    EXPECT_EQ(size.Names().Count(), 2);
    const auto sets = params.OTLFFeatureParamStylisticSets().GetNamesByStylisticSet(5);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0]->NameString, "Alternate a");
    EXPECT_TRUE(params.OTLFFeatureParamStylisticSets().IncludesStylisticSet(1));
    EXPECT_FALSE(params.OTLFFeatureParamStylisticSets().IncludesStylisticSet(2));
    // The label was appended twice and the second parameter once.
    ASSERT_EQ(cv.Names().Count(), 3);
    // Parameters are kept under slot numbers from 100 up, not under their table IDs: 305 - 304 +
    // 100 = 101.
    EXPECT_EQ(cv.Names().Items(2)->NameID, 101);
    EXPECT_TRUE(params.OTLFFeatureParamCharacterVariants().IncludesCharacterVariant(0));
    // The variants run from 0 to 98. An index outside that range answers false and does not throw.
    EXPECT_FALSE(params.OTLFFeatureParamCharacterVariants().IncludesCharacterVariant(99));
    EXPECT_FALSE(params.OTLFFeatureParamCharacterVariants().IncludesCharacterVariant(-1));

    TMemoryStream cut;
    // The last word promises five characters, but the stream ends right after it.
    for (uint16_t v : {0, 1, 2, 3, 0, 0, 5}) TStreamByteWriter(cut).U16(v, "value");
    cut.SetPosition(0);
    EXPECT_THROW(params.OTLFFeatureParamCharacterVariants().LoadFeatureParamsFromStream(1, cut), EReadError);
}

TEST(FeatureParams, ExportNamingAndTablesThatFontToolsReads)
{
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    // The positions matter, as bytesOf below takes them: 0 size, 1 to 3 the stylistic sets, 4
    // cv01, 5 cv02, and 6 a second cv01.
    for (const char* tag : {"size", "ss01", "ss02", "ss03", "cv01", "cv02", "cv01"}) set.AddFeature(TTag(tag));
    const uint8_t kept[] = {0xAA};
    set.Features()[3]->FeatureParams().Write(kept, 1);  // ss03 has no names: its bytes stay
    TFeatureParams& params = set.FeatureParams();
    TFeatureParamOpticalSize& size = params.OTLFFeatureParamOpticalSize();
    // Sizes are in tenths of a point, so 120 is read back as 12.0.
    size.SetDesignSize(120);
    size.SetSubfamilyValue(1);
    size.SetRangeStartAfter(100);
    size.SetRangeEndAt(140);
    size.AddNaming(0x409, "Display");
    size.AddNaming(0x407, "Anzeige");
    params.OTLFFeatureParamStylisticSets().AddNaming(0x409, 1, "Round dots");
    params.OTLFFeatureParamStylisticSets().AddNaming(0x409, 2, "Open digits");
    // No ss04 feature exists, so this text gets no name ID and does not appear in the name table.
    params.OTLFFeatureParamStylisticSets().AddNaming(0x409, 4, "No feature");
    // cv01: label, and parameters 100 and 102 (101 has no text but keeps its ID).
    TCharacterVariant& cv01 = params.OTLFFeatureParamCharacterVariants().Items(0);
    // Slot 1 is the label and slots from 100 up are parameters. They are added out of order, so
    // the export cannot rely on list order.
    cv01.Names().Add(0x409, 102, "Third");
    cv01.Names().Add(0x409, 1, "Tails");
    cv01.Names().Add(0x409, 100, "First");
    cv01.Characters().Add('a');
    cv01.Characters().Add(0x1F600);
    // cv02: only parameters, the lowest missing: never onto the low name IDs.
    TCharacterVariant& cv02 = params.OTLFFeatureParamCharacterVariants().Items(1);
    // The count runs from slot 100 to the highest slot used, here two. The first ID, 261, stays
    // without a text and this text lands on 262.
    cv02.Names().Add(0x409, 101, "Only the second");
    // cv05 has names but no feature.
    params.OTLFFeatureParamCharacterVariants().Items(4).Names().Add(0x409, 1, "Unused");

    TTableName name;
    name.AddPlatform(3, 1);
    name.NameList->SetNameString(3, 1, 0x409, 1, "Family");
    // Sits just after the first free ID. The label still fits at 256, but the three parameters
    // need consecutive IDs, because their table stores a first ID and a count, so they start at
    // 258.
    name.NameList->SetNameString(3, 1, 0x409, 257, "Taken");
    // Does two jobs: it puts the texts into the name table and writes the matching parameter bytes
    // into the features. The checks of IDs and bytes below depend on it having run.
    params.AddToName(*name.NameList, set.Features());

    EXPECT_EQ(WindowsNames(*name.NameList), QStringList({
                                                "1:409:Family",
                                                "256:409:Tails",       // cv01 label
                                                "257:409:Taken",       // kept: no hand-out over it
                                                "258:409:First",       // cv01 parameters 258..260
                                                "260:409:Third",
                                                "262:409:Only the second",  // cv02 parameters 261..262
                                                "263:409:Display",     // size
                                                "263:407:Anzeige",
                                                "264:409:Round dots",  // ss01
                                                "265:409:Open digits", // ss02
                                            }));
    EXPECT_EQ(cv01.FirstParamUiLabelNamedId(), 258);
    // Slots 100 to 102 make three parameters, although only two have a text.
    EXPECT_EQ(cv01.NumberOfNamedParameters(), 3);
    EXPECT_EQ(cv02.FirstParamUiLabelNamedId(), 261);
    // Without a cv05 feature no ID is handed out, and the label ID stays 0.
    EXPECT_EQ(params.OTLFFeatureParamCharacterVariants().Items(4).FeatUiLabelNameId(), 0);

    auto bytesOf = [&](int aIndex) { return set.Features()[aIndex]->FeatureParams().Bytes(); };
    EXPECT_EQ(FontToolsReads("FeatureParamsSize", bytesOf(0)),
              "[('DesignSize', 12.0), ('RangeEnd', 14.0), ('RangeStart', 10.0), ('SubfamilyID', 1), "
              "('SubfamilyNameID', 263)]");
    EXPECT_EQ(FontToolsReads("FeatureParamsStylisticSet", bytesOf(1)), "[('UINameID', 264), ('Version', 0)]");
    EXPECT_EQ(FontToolsReads("FeatureParamsStylisticSet", bytesOf(2)), "[('UINameID', 265), ('Version', 0)]");
    EXPECT_EQ(bytesOf(3), QByteArray(1, char(0xAA)));
    const QString cv01Read = FontToolsReads("FeatureParamsCharacterVariants", bytesOf(4));
    // The characters are 'a' (97) and 0x1F600 (128512). The second does not fit in 16 bits, so it
    // also checks the three-byte form.
    EXPECT_EQ(cv01Read,
              "[('CharCount', 2), ('Character', [97, 128512]), ('FeatUILabelNameID', 256), "
              "('FeatUITooltipTextNameID', 0), ('FirstParamUILabelNameID', 258), ('Format', 0), "
              "('NumNamedParameters', 3), ('SampleTextNameID', 0)]");
    EXPECT_EQ(bytesOf(6), bytesOf(4));  // every feature of the tag
    EXPECT_EQ(FontToolsReads("FeatureParamsCharacterVariants", bytesOf(5)),
              "[('CharCount', 0), ('Character', []), ('FeatUILabelNameID', 0), ('FeatUITooltipTextNameID', 0), "
              "('FirstParamUILabelNameID', 261), ('Format', 0), ('NumNamedParameters', 2), ('SampleTextNameID', 0)]");
}

TEST(FeatureParams, SizeWithoutSubfamilyAndWithoutDesignSize)
{
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    set.AddFeature(TTag("size"));
    TFeatureParamOpticalSize& size = set.FeatureParams().OTLFFeatureParamOpticalSize();
    size.SetDesignSize(100);
    size.SetRangeStartAfter(80);
    size.SetRangeEndAt(120);
    // A leftover ID, as an import might leave behind. With no subfamily value set it must not
    // reach the table.
    size.SetUISubfamilyNameID(999);
    TTableName name;
    name.AddPlatform(3, 1);
    set.FeatureParams().AddToName(*name.NameList, set.Features());
    // Design size 100 is 0x0064. The other four words are zero although a range and a name ID were
    // set, because the subfamily value is 0.
    EXPECT_EQ(HexOf(set.Features()[0]->FeatureParams()), "00 64 00 00 00 00 00 00 00 00");
    // No design size: no table at all.
    size.SetDesignSize(0);
    // Removes the bytes of the first export, so that a size of 0 afterwards shows that the second
    // call wrote nothing.
    set.Features()[0]->FeatureParams().Clear();
    set.FeatureParams().AddToName(*name.NameList, set.Features());
    EXPECT_EQ(set.Features()[0]->FeatureParams().Size(), 0);
}

TEST(FeatureParams, ProjectRecordsCurrentAndOlder)
{
    TFeatureParams params;
    // Two different bytes, so a swapped byte order would show in the record.
    params.OTLFFeatureParamOpticalSize().SetDesignSize(0x0102);
    params.OTLFFeatureParamOpticalSize().SetUISubfamilyNameID(7);  // not stored
    params.OTLFFeatureParamStylisticSets().AddNaming(0x409, 3, "x");
    // Index 98 is the last variant, so a reader that stops early or loses its place would miss
    // this character.
    params.OTLFFeatureParamCharacterVariants().Items(98).Characters().Add(0x41);
    TMemoryStream record;
    params.SaveToStream(record);
    // size: four big-endian words and an empty name list; the sets' one name; 99 variants.
    EXPECT_EQ(HexOf(record).left(59), "01 02 00 00 00 00 00 00 00 00 00 00 01 00 00 00 09 04 00 00");
    // The sum is 826 bytes: 12 for the optical size, 18 for the sets with one name of a single
    // two-byte character, 98 empty variants of 8 bytes, and the last variant with 4 more for its
    // character.
    EXPECT_EQ(record.Size(), 8 + 4 + (4 + 12 + 2) + 98 * 8 + (4 + 8));

    TFeatureParams read;
    // Put there beforehand to show that loading replaces what a variant held and does not add to
    // it.
    read.OTLFFeatureParamCharacterVariants().Items(0).Characters().Add(1);
    record.SetPosition(0);
    read.LoadFromStream(record);
    // The reader must stop exactly at the record's end, or whatever is stored behind it would be
    // read from the wrong place.
    EXPECT_EQ(record.Position(), record.Size());
    EXPECT_EQ(read.OTLFFeatureParamOpticalSize().DesignSize(), 0x0102);
    EXPECT_EQ(read.OTLFFeatureParamOpticalSize().UISubfamilyNameID(), 0);
    EXPECT_EQ(read.OTLFFeatureParamCharacterVariants().Items(0).Characters().Count(), 0);
    EXPECT_EQ(read.OTLFFeatureParamCharacterVariants().Items(98).Characters().ToArray(), (std::vector<int32_t>{0x41}));

    // The older record: a byte before each part and a marker before the variants.
    auto older = [&](uint16_t aMarker) {
        TMemoryStream old;
        TStreamHelper h(old);
        h.WriteByte(9);
        params.OTLFFeatureParamOpticalSize().SaveToStream(old);
        h.WriteByte(9);
        params.OTLFFeatureParamStylisticSets().SaveToStream(old);
        h.WriteByte(9);
        TStreamByteWriter(h.Stream()).U16(aMarker, "value");
        // Written whatever the marker says, so the second case below can show that the reader
        // leaves these bytes unused.
        params.OTLFFeatureParamCharacterVariants().SaveToStream(old);
        old.SetPosition(0);
        return old.Bytes();
    };
    TFeatureParams fromOld;
    fromOld.OTLFFeatureParamCharacterVariants().Items(0).Characters().Add(5);
    // With marker 1244 the variants are read: the stream is used up and the character added above
    // is gone.
    TMemoryStream withVariants(older(1244));
    fromOld.LoadFromStreamZX13(withVariants);
    EXPECT_EQ(withVariants.Position(), withVariants.Size());
    EXPECT_EQ(fromOld.OTLFFeatureParamCharacterVariants().Items(0).Characters().Count(), 0);
    TFeatureParams keep;
    keep.OTLFFeatureParamCharacterVariants().Items(0).Characters().Add(5);
    // With marker 1 the variants are not loaded, so the character added beforehand survives. The
    // stylistic sets stand before the marker and are still read.
    TMemoryStream withoutVariants(older(1));
    keep.LoadFromStreamZX13(withoutVariants);
    EXPECT_EQ(keep.OTLFFeatureParamCharacterVariants().Items(0).Characters().Count(), 1);
    EXPECT_EQ(keep.OTLFFeatureParamStylisticSets().Names().Count(), 1);
}
