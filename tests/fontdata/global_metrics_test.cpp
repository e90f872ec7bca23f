// Name sets, loose name records, font-wide values with their project record, the
// legacy naming block and raw table streams.
#include <gtest/gtest.h>

#include "fontdata/integer_list.h"
#include "fontdata/name_sets.h"
#include "fontdata/stream_helper.h"
#include "fontdata/table_hinting.h"
#include "fontdata/table_stream.h"
#include "fontdata/table_unknown.h"
#include "fontdata/font_naming.h"
#include "fontdata/font_global_metrics.h"
#include "fontdata/named_instance.h"

using namespace vellumite;

namespace {

// Bytes go from low to high; the cast to unsigned lets the shift work on the plain bit pattern, so
// a negative value such as -3 comes out as FD FF FF FF.
QByteArray LE32(int32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return b;
}

// Fills the array from its end, so the low n bytes of v stand most significant first:
// BE(0x00018000, 4) gives 00 01 80 00. Keep n at 8 or less, since a 64-bit value cannot be shifted
// by 64 bits or more.
QByteArray BE(uint64_t v, int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[n - 1 - i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

// Builds a string as the project records hold it: a four-byte count of UTF-16 units, not of bytes,
// then the units with the low byte first. "Ab" gives 02 00 00 00 41 00 62 00.
QByteArray Utf16LE(const QString& s)
{
    QByteArray b = LE32(static_cast<int32_t>(s.size()));
    for (QChar c : s) {
        b += static_cast<char>(c.unicode() & 0xFF);
        b += static_cast<char>(c.unicode() >> 8);
    }
    return b;
}

} // namespace

TEST(SingleNameList, ForceSameAndLanguages)
{
    TSingleNameList l;
    l.AddName(1031, "eins");
    // A second AddName for the same language appends, so the list now holds two entries for 1031.
    l.AddName(1031, "zwei");
    // ForceName overwrites the first entry of the language and leaves the later duplicate as it
    // was.
    l.ForceName(1031, "drei");
    EXPECT_EQ(l.Items(0)->Value, "drei");
    EXPECT_EQ(l.Items(1)->Value, "zwei");
    EXPECT_FALSE(l.ContainsDefault());
    l.SetDefaultName("one");
    EXPECT_TRUE(l.ContainsDefault());
    EXPECT_EQ(l.DefaultName(), "one");
    // Both 1031 entries count as non-default, while CollectLanguages merges them: three entries
    // give the two languages 1031 and 1033.
    EXPECT_EQ(l.NonDefaultCount(), 2);
    TIntegerList langs;
    l.CollectLanguages(langs);
    EXPECT_EQ(langs.Count(), 2);

    // The two lists are filled in opposite orders yet compare equal, and afterwards both start
    // with 1033. Code that uses Items by index must not expect the order of insertion to survive.
    TSingleNameList a, b;
    a.AddName(1036, "un");
    a.AddName(1033, "one");
    b.AddName(1033, "one");
    b.AddName(1036, "un");
    EXPECT_TRUE(a.Same(b));
    EXPECT_EQ(a.Items(0)->Language, 1033);
    EXPECT_EQ(b.Items(0)->Language, 1033);
    b.ForceName(1036, "Un");
    EXPECT_FALSE(a.Same(b));

    // Deleting by language takes out both 1031 duplicates at once, which brings the count from
    // three to one.
    l.DeleteName(1031);
    EXPECT_EQ(l.Count(), 1);
    l.AddName(1036, "x");
    // 1033 is the default language, so the new 1036 entry goes and the default name stays.
    l.ClearNonDefault();
    EXPECT_EQ(l.Count(), 1);
    EXPECT_THROW(l.Items(5), EArgumentException);
}

TEST(SingleNameList, ProjectRecord)
{
    TSingleNameList l;
    l.AddName(1033, "Ab");
    TMemoryStream ms;
    l.SaveToStream(ms);
    EXPECT_EQ(ms.Bytes(), LE32(1) + LE32(1033) + Utf16LE("Ab"));
    ms.SetPosition(0);
    TSingleNameList back;
    // The stale entry shows that loading replaces the contents; if it added to them, the count
    // would be two.
    back.AddName(1, "stale");
    back.LoadFromStream(ms);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.NameByLanguage(1033), "Ab");

    // With the second argument true, an entry has four more bytes between language and text. The
    // 77 has to be skipped, or it would be taken for the length of the string.
    TMemoryStream old(LE32(1) + LE32(1031) + LE32(77) + Utf16LE("Alt"));
    back.LoadFromStream(old, true);
    EXPECT_EQ(back.NameByLanguage(1031), "Alt");

    // A count beyond the bytes there is refused before anything is allocated.
    TMemoryStream bad(LE32(0x7FFFFFFF) + LE32(1033));
    EXPECT_THROW(back.LoadFromStream(bad), EReadError);
    // A negative count reads no entry.
    TMemoryStream negative(LE32(-3) + LE32(1033));
    back.LoadFromStream(negative);
    EXPECT_EQ(back.Count(), 0);
    // The four count bytes are consumed and the value behind them stays unread.
    EXPECT_EQ(negative.Position(), 4);
}

TEST(NameInfoList, RecordsAndTagUpdate)
{
    TNameInfoList l;
    l.AddName(1033, 2, "a");
    // AddName looks for a record with the same language and name number and replaces its text, so
    // three calls leave two records. Add skips that search.
    l.AddName(1033, 2, "b");
    l.AddName(1031, 1, "c");
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l.DefaultName(2), "b");
    l.Add(1033, 2, "again");  // appended beside the first
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Items(2)->NameString, "again");
    // Both records for language 1033 and number 2 go, "b" and "again" alike, and the 1031 record
    // remains.
    l.DeleteByLanguageName(1033, 2);
    EXPECT_EQ(l.Count(), 1);
    l.AddName(1033, 2, "b");
    EXPECT_TRUE(l.Exists(1031, 1));
    l.SortByNameId();
    EXPECT_EQ(l.Items(0)->NameID, 1);

    TSingleNameList names;
    names.AddName(1033, "en");
    names.AddName(1036, "fr");
    // The entries of the set are added under number 9 except the one in the default language 1033,
    // which the caller has to add itself.
    l.AddNonDefault(names, 9);
    EXPECT_FALSE(l.Exists(1033, 9));
    EXPECT_TRUE(l.Exists(1036, 9));

    TNameInfoList tags;
    tags.AddName(1033, 1, "<font family> and <Font Subfamily Not Localized>");
    tags.AddName(1033, 2, "<FONT FAMILY NOT LOCALIZED> <Font Subfamily>");
    // Tags match without regard to case. A tag marked as not localized becomes the plain tag, and
    // a plain tag becomes a localized one. The result of the first change must not go through the
    // second, or the not-localized subfamily in the first record would end up localized.
    tags.UpdateTagsToV5();
    EXPECT_EQ(tags.Items(0)->NameString, "<Font Family Localized> and <Font Subfamily>");
    EXPECT_EQ(tags.Items(1)->NameString, "<Font Family> <Localized>");

    TMemoryStream ms;
    tags.SaveToStream(ms);
    ms.SetPosition(0);
    TNameInfoList back;
    back.LoadFromStream(ms);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Items(1)->NameString, "<Font Family> <Localized>");
    TNameInfoList copy;
    copy.Assign(back);
    EXPECT_EQ(copy.Count(), 2);
    copy.DeleteByLanguageName(1033, 1);
    EXPECT_EQ(copy.Count(), 1);
}

TEST(GlobalMetrics, DefaultsAndRecordLayout)
{
    TGlobalMetrics m;
    EXPECT_TRUE(m.UseTypoMetrics());
    EXPECT_EQ(m.FontEmbedding(), 8);
    EXPECT_EQ(m.LowestRecPPEM(), 7);
    EXPECT_EQ(m.UnitsPerEm(), 0);
    EXPECT_EQ(m.FontRevision(), 0);
    for (int i = 0; i < TGlobalMetrics::kNameSetCount; ++i)
        EXPECT_EQ(m.NameSet(i).Count(), 0);
    EXPECT_FALSE(m.LastResort());
    m.SetLastResort(true);
    // The last-resort mark has no field of its own but is bit 14 of the flags, so SetFlags
    // overwrites it too.
    EXPECT_EQ(m.Flags(), 1 << 14);
    m.SetLastResort(false);

    m.SetFontRevision(0x00018000);
    m.SetUnitsPerEm(1000);
    // Eight different byte values make a swapped or shortened date show up in the comparison
    // below.
    m.SetCreated(0x0102030405060708LL);
    m.SetModified(2);
    m.SetFlags(3);
    m.SetDataDlng("Latn");
    m.SetMaxZones(2);
    m.SetMaxStackElements(256);
    m.SetCodePageRange1(0x80000001u);
    m.SetUnicodeRange4(0x10);
    m.SetVendID(TTag("OSTR"));
    m.SetUseTypoMetrics(false);
    m.SetUpperOpticalPointSize(72);
    m.NameCopyright().SetDefaultName("C");
    m.NameVarPostScriptPrefix().AddName(1031, "V");

    // The record starts with its own version, 5. Revision, dates and the two language strings are
    // big-endian, the other integers little-endian. The strings carry a length in bytes, so "Latn"
    // is 8 followed by four two-byte units; the explicit size of 8 is needed because the literal
    // contains zero bytes.
    QByteArray expected = LE32(5) + BE(0x00018000, 4) + LE32(1000) + BE(0x0102030405060708ULL, 8) + BE(2, 8) +
                          LE32(7) + LE32(3) + BE(8, 2) + QByteArray("\0L\0a\0t\0n", 8) + BE(0, 2) + LE32(2) +
                          LE32(0) + LE32(0) + LE32(0) + LE32(0) + LE32(256) + LE32(0) + LE32(8) +
                          LE32(static_cast<int32_t>(0x80000001u)) + LE32(0) + LE32(0) + LE32(0) + LE32(0) + LE32(0x10) +
                          "OSTR" + QByteArray(1, '\0') + LE32(0) + LE32(72);
    expected += LE32(0);                                      // font name
    expected += LE32(1) + LE32(1033) + Utf16LE("C");          // copyright
    for (int i = 2; i < 13; ++i)
        expected += LE32(0);
    expected += LE32(1) + LE32(1031) + Utf16LE("V");          // variable PostScript prefix
    TMemoryStream ms;
    m.SaveToStream(ms);
    // Comparing hexadecimal text makes a failure print readable bytes.
    EXPECT_EQ(ms.Bytes().toHex().toStdString(), expected.toHex().toStdString());

    ms.SetPosition(0);
    TGlobalMetrics back;
    back.LoadFromStream(ms, 20);
    EXPECT_TRUE(back.Equals(m));
    // Ending exactly at the end shows that the reader takes as many bytes as the writer put out,
    // which matters when more data follows the record.
    EXPECT_EQ(ms.Position(), ms.Size());
    EXPECT_EQ(back.NameVarPostScriptPrefix().NameByLanguage(1031), "V");
    back.SetMaxZones(1);
    EXPECT_FALSE(back.Equals(m));
    TGlobalMetrics copy;
    copy.Assign(m);
    EXPECT_TRUE(copy.Equals(m));

    TGlobalMetrics fresh, freshBack;
    TMemoryStream fs;
    fresh.SaveToStream(fs);
    fs.SetPosition(0);
    // Project versions 1 to 14 use the old layout, so 15 is the lowest one that must read the
    // record as it is saved now.
    freshBack.LoadFromStream(fs, 15);
    EXPECT_TRUE(freshBack.Equals(fresh));
}

TEST(GlobalMetrics, OlderRecordVersions)
{
    // Record version 4: no maximum-profile values, the typo-metrics byte is there.
    QByteArray v4 = LE32(4) + BE(0x00010000, 4) + LE32(2048) + BE(0, 8) + BE(0, 8) + LE32(9) + LE32(0) + BE(0, 2) +
                    BE(0, 2) + LE32(4) + LE32(1) + LE32(2) + LE32(3) + LE32(4) + LE32(5) + LE32(6) + "ABCD" +
                    QByteArray(1, '\0') + LE32(6) + LE32(12);
    // One empty count for each of the fourteen name sets.
    for (int i = 0; i < 14; ++i)
        v4 += LE32(0);
    TGlobalMetrics m;
    TMemoryStream ms(v4);
    m.LoadFromStream(ms, 20);
    EXPECT_EQ(m.UnitsPerEm(), 2048);
    EXPECT_EQ(m.MaxZones(), 2);
    // These maximum values are not in the record, so the loader supplies them. They are not the
    // defaults of a new object, which saves zero for the twilight points, storage and function
    // definitions.
    EXPECT_EQ(m.MaxTwilightPoints(), 500);
    EXPECT_EQ(m.MaxStorage(), 1000);
    EXPECT_EQ(m.MaxFunctionDefs(), 300);
    EXPECT_EQ(m.MaxInstructionDefs(), 0);
    EXPECT_EQ(m.MaxStackElements(), 10000);
    EXPECT_EQ(m.MaxSizeOfInstructions(), 30000);
    EXPECT_EQ(m.FontEmbedding(), 4);
    EXPECT_EQ(m.UnicodeRange4(), 6u);
    EXPECT_FALSE(m.UseTypoMetrics());
    EXPECT_EQ(m.UpperOpticalPointSize(), 12);
    EXPECT_EQ(ms.Position(), ms.Size());

    // Project versions 1 to 14: no record version, the revision as a double, 12 + 4 +
    // 18 + 4 skipped bytes, and neither the typo-metrics byte nor the name sets.
    QByteArray old;
    const double revision = 1.5;
    // The eight bytes are the host's own form of the double. Loading turns it into 16.16 fixed
    // point: 1.5 times 65536 is 98304, or 0x00018000.
    old.append(reinterpret_cast<const char*>(&revision), 8);
    old += LE32(1000) + BE(0, 8) + BE(0, 8) + LE32(7) + LE32(0) + QByteArray(12, 'x') + BE(0, 2) + BE(0, 2) +
           QByteArray(4, 'x') + QByteArray(18, 'x') + LE32(2) + QByteArray(4, 'x') + LE32(0) + LE32(0) + LE32(0) +
           LE32(0) + LE32(0) + LE32(0) + "VEND" + LE32(1) + LE32(2);
    TGlobalMetrics o;
    // This value and the sample name below are set before loading because the old layout has
    // neither; loading must leave them alone and not reset them.
    o.SetUseTypoMetrics(true);
    o.NameSample().SetDefaultName("keep");
    TMemoryStream os(old);
    o.LoadFromStream(os, 14);
    EXPECT_EQ(o.FontRevision(), 0x00018000);
    EXPECT_EQ(o.FontEmbedding(), 2);
    EXPECT_EQ(o.VendID(), TTag("VEND"));
    EXPECT_TRUE(o.UseTypoMetrics());
    EXPECT_EQ(o.NameSample().DefaultName(), "keep");
    EXPECT_EQ(o.LowerOpticalPointSize(), 1);
    EXPECT_EQ(os.Position(), os.Size());
}

TEST(FontNaming, LegacyBlock)
{
    TGlobalMetrics gm;
    TVarInstance vi;
    {
        TFontNaming naming;
        // Block version 0 means that nothing follows, so the reader stops after four bytes and
        // leaves "rest" for whoever reads next.
        TMemoryStream ms(LE32(0) + "rest");
        naming.LoadFromStream(ms, gm, vi);
        EXPECT_EQ(ms.Position(), 4);
        EXPECT_EQ(vi.fNameFullFontName->Count(), 0);
    }
    // Version 7: custom records, one ignored byte, then the 25 default texts.
    QByteArray b = LE32(7);
    b += LE32(2) + LE32(1031) + LE32(1) + Utf16LE("Familie") + LE32(1033) + LE32(0) + Utf16LE("Custom C");
    b += QByteArray(1, '\1');
    const char* texts[] = {"Full",    "Family", "Copy",  "Sub",     "FontName", "Style",    "WWSF",
                           "WWSS",    "Ver",    "UID",   "PS",      "CID",      "Compat",   "Sample",
                           "TM",      "Lic",    "LicU",  "Vendor",  "VendorU",  "Designer", "DesignerU",
                           "Descr",   "Light",  "Dark",  "Prefix"};
    // The default texts carry no key and are told apart by position alone, so the order of the
    // array is the format. Some go to the global metrics and others to the instance.
    for (const char* t : texts)
        b += Utf16LE(t);
    TFontNaming naming;
    TMemoryStream ms(b);
    naming.LoadFromStream(ms, gm, vi);
    EXPECT_EQ(ms.Position(), ms.Size());
    EXPECT_EQ(vi.fNameFullFontName->DefaultName(), "Full");
    EXPECT_EQ(vi.fNameFontFamily->DefaultName(), "Family");
    EXPECT_EQ(vi.fNameFontFamily->NameByLanguage(1031), "Familie");
    // The custom record in the default language was read first and wins over the default text
    // "Copy". The family had a custom record for 1031 only, so there the default text fills the
    // gap.
    EXPECT_EQ(gm.NameCopyright().DefaultName(), "Custom C");
    EXPECT_EQ(vi.fNameFontSubfamily->DefaultName(), "Sub");
    EXPECT_EQ(gm.FontName().DefaultName(), "FontName");
    EXPECT_EQ(vi.fStyleName->DefaultName(), "Style");
    EXPECT_EQ(vi.fNamePostScriptCIDFindfontName->DefaultName(), "CID");
    EXPECT_EQ(gm.NameSample().DefaultName(), "Sample");
    EXPECT_EQ(gm.NameDescription().DefaultName(), "Descr");
    EXPECT_EQ(gm.NamePaletteBackgroundDark().DefaultName(), "Dark");
    EXPECT_EQ(gm.NameVarPostScriptPrefix().DefaultName(), "Prefix");
}

TEST(TableStream, RawBytesAndProjectRecord)
{
    TTableUnknown t(TTag("zzzz"));
    TMemoryStream source(QByteArray("abcdef"));
    // The position is moved on purpose: loading raw bytes takes the source from its start, not
    // from where it stands.
    source.SetPosition(4);
    t.LoadFromStream(source);
    EXPECT_EQ(t.Stream().Bytes(), "abcdef");

    TMemoryStream out;
    out.WriteBuffer(QByteArray("<"));
    t.SaveToStreamEx(out);
    out.WriteBuffer(QByteArray(">"));
    EXPECT_EQ(out.Bytes(), QByteArray("<") + LE32(6) + "abcdef>");
    out.SetPosition(1);
    TTableHinting h(TTag("fpgm"));
    h.LoadFromStreamEx(out);
    EXPECT_EQ(h.Stream().Bytes(), "abcdef");
    // One byte for the opening mark, four for the length and six of data make 11, so the closing
    // mark is still unread.
    EXPECT_EQ(out.Position(), 11);

    TTableStream empty(TTag("cvt "));
    TMemoryStream e;
    empty.SaveToStream(e);
    EXPECT_EQ(e.Size(), 0);
    // The plain form writes nothing for an empty table, while the project record still needs its
    // zero length so that a reader knows where it ends.
    empty.SaveToStreamEx(e);
    EXPECT_EQ(e.Bytes(), LE32(0));
    e.WriteBuffer(QByteArray("next"));
    e.SetPosition(0);
    // A zero length empties the table, which held "abcdef" until now, and leaves the following
    // bytes in the stream.
    h.LoadFromStreamEx(e);
    EXPECT_EQ(h.Stream().Size(), 0);
    EXPECT_EQ(e.Position(), 4);

    TMemoryStream shortRecord(LE32(100) + "abc");
    EXPECT_THROW(h.LoadFromStreamEx(shortRecord), EReadError);
    // The record promises 100 bytes and has three. The error comes after those three replaced the
    // old contents, so a caller that catches it must not expect the former data.
    EXPECT_EQ(h.Stream().Bytes(), "abc");

    TTableUnknown copy(TTag("zzzz"));
    copy.Assign(t);
    EXPECT_TRUE(copy.Equals(t));
    EXPECT_FALSE(copy.IsEmpty());
}

TEST(GlobalMetrics, DamagedRecordsRaiseReadErrorsOnly)
{
    TGlobalMetrics m;
    m.NameCopyright().SetDefaultName("Copyright");
    m.NameDesigner().AddName(1031, "Gestalter");
    TMemoryStream ms;
    m.SaveToStream(ms);
    const QByteArray good = ms.Bytes();
    // The fixed seed gives the same damage on every run, so a failing round can be repeated.
    uint32_t seed = 99;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    // The loop checks no values: a round passes if loading succeeds or raises a stream error, and
    // another exception fails the test. The remainder by three switches between the current and
    // the old layout.
    for (int round = 0; round < 400; ++round) {
        QByteArray bad = round % 2 ? good.left(static_cast<int>(next() % good.size())) : good;
        for (int k = 0; k < 4; ++k)
            bad[static_cast<int>(next() % bad.size())] = static_cast<char>(next() & 0xFF);
        TMemoryStream in(bad);
        TGlobalMetrics back;
        try {
            back.LoadFromStream(in, round % 3 ? 20 : 14);
        } catch (const EStreamError&) {
        }
        TMemoryStream naming(bad);
        TVarInstance vi;
        TFontNaming n;
        try {
            // The metrics go in as the first load left them, possibly half filled, so the naming
            // block is also tried on top of an interrupted load.
            n.LoadFromStream(naming, back, vi);
        } catch (const EStreamError&) {
        }
    }
}
