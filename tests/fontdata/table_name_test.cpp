// The 'name' table model: reading, writing with shared storage, lookups, and
// fontTools as the judge of what we write and read.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <set>
#include <tuple>
#include "fontdata/font_data_types.h"
#include "fontdata/general_font_info.h"
#include "fontdata/name_sets.h"
#include "fontdata/table_name.h"
#include "foundation/sub_stream.h"

using namespace vellumite;

namespace {

// Each call writes to a fresh stream, so the offsets in the result count from byte 0 of the table.
QByteArray Save(TTableName& table)
{
    TMemoryStream ms;
    table.SaveToStream(ms);
    return ms.Bytes();
}

// Reads a big-endian word; the caller must make sure that offset + 1 lies within b. The casts to
// uint8_t matter where char is signed: a byte such as E9 would otherwise be extended to a negative
// number and spoil the high bits.
uint16_t U16(const QByteArray& b, int offset)
{
    return static_cast<uint16_t>((static_cast<uint8_t>(b[offset]) << 8) | static_cast<uint8_t>(b[offset + 1]));
}

// One record as it stands in the file: six 16-bit words, 12 bytes. The length is in bytes, and the
// offset counts from the start of the string storage, not of the table.
struct Record {
    uint16_t platform, encoding, language, nameID, length, offset;
};

// Decodes the records from the raw bytes without using TTableName, so a mistake shared by its
// reader and writer cannot hide. The count is at byte 2 and the records start at byte 6, which
// puts record 1 at 6 + 12 = 18. File order is kept, as the sorting tests need it.
std::vector<Record> Records(const QByteArray& b)
{
    std::vector<Record> r;
    const int count = U16(b, 2);
    for (int i = 0; i < count; ++i) {
        const int p = 6 + 12 * i;
        r.push_back({U16(b, p), U16(b, p + 2), U16(b, p + 4), U16(b, p + 6), U16(b, p + 8), U16(b, p + 10)});
    }
    return r;
}

using NameSet = std::set<std::tuple<int, int, int, int, QString>>;

// Flattens the platform, language and name lists into a set of tuples, so two tables compare equal
// whatever the order of their lists. Equal tuples collapse into one, so the set's size counts
// distinct names. The encoding is cast to 16 unsigned bits to match the numbers that the JSON rows
// carry.
NameSet ModelNames(const TTableName& table)
{
    NameSet s;
    for (int i = 0; i < table.PlatformCount(); ++i) {
        const TNamePlatformList* p = table.Platforms(i);
        for (int j = 0; j < p->Count(); ++j) {
            const TNameLanguageList* l = p->Items(j);
            for (int k = 0; k < l->Count(); ++k)
                s.insert({p->PlatformID, static_cast<uint16_t>(p->PlatformSpecificEncodingID), l->LanguageID,
                          l->Items(k)->NameID, l->Items(k)->NameString});
        }
    }
    return s;
}

// Expects rows of platform, encoding, language, name ID and text, the same order as in ModelNames.
// Output that is not valid JSON gives an empty set, which then fails against a filled table.
NameSet FromJson(const QByteArray& json)
{
    NameSet s;
    const QJsonArray rows = QJsonDocument::fromJson(json).array();
    for (const auto& row : rows) {
        const QJsonArray r = row.toArray();
        s.insert({r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt(), r[4].toString()});
    }
    return s;
}

// The arguments after the script reach it as sys.argv[1] and up. The checks here do not stop the
// test: after a timeout of 60 seconds or a non-zero exit code the output so far is still returned,
// and the caller's comparison fails as well.
QByteArray RunPython(const QString& script, const QStringList& args)
{
    QProcess py;
    py.start("/usr/bin/python3", QStringList{"-c", script} + args);
    EXPECT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    return py.readAllStandardOutput();
}

// Fills a table with eight names: five on (3, 1), two on (1, 0) and one on (0, 3), a platform that
// SetNameString has to create itself. The texts include a character outside the 16-bit range and a
// Macintosh accent, so both encodings are exercised. Several tests count on this exact content, so
// an added name changes their expected numbers.
TTableName* FilledTable(TTableName& t)
{
    t.AddPlatform(1, 0);
    t.AddPlatform(3, 1);
    t.SetNameString(3, 1, 1033, 1, "Vellum Sans");
    t.SetNameString(3, 1, 1033, 2, "Bold Italic");
    t.SetNameString(3, 1, 1033, 17, "Bold");
    t.SetNameString(3, 1, 1031, 2, QString::fromUtf8("Fett Kursiv"));
    t.SetNameString(3, 1, 1033, 0, QString::fromUtf8("© 2026 Ostrel — “quoted” ✓ 😀"));
    t.SetNameString(1, 0, 0, 1, "Vellum Sans");
    t.SetNameString(1, 0, 0, 2, QString::fromUtf8("Bold Italic é"));
    t.SetNameString(0, 3, 0, 4, "Unicode platform");
    return &t;
}

} // namespace

TEST(NameTable, EmptyTableIsSixBytes)
{
    TTableName t;
    // The six bytes are three words: format 0, no records, and a string storage that would start
    // at 6, right after the header.
    EXPECT_EQ(Save(t), QByteArray::fromHex("000000000006"));
    TTableName back;
    TMemoryStream ms(QByteArray::fromHex("000000000006"));
    back.LoadFromStream(ms);
    EXPECT_EQ(back.PlatformCount(), 0);
}

TEST(NameTable, WrongTagIsRefused)
{
    try {
        TTableName t(TTag("cmap"));
        FAIL();
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "Creating Fonttable TTableName with tag cmap");
    }
}

TEST(NameTable, RecordsSortedByPlatformEncodingLanguageNameID)
{
    // The names are set out of order on purpose, so that only sorting at write time can give the
    // expected sequence.
    TTableName t;
    t.SetNameString(3, 1, 1033, 2, "b");
    t.SetNameString(3, 1, 1031, 1, "c");
    t.SetNameString(1, 0, 0, 1, "d");
    t.SetNameString(3, 0, 1033, 1, "e");
    t.SetNameString(3, 1, 1033, 1, "f");
    t.SetNameString(0, 3, 0, 1, "g");
    const std::vector<Record> r = Records(Save(t));
    // Must stop the test on failure, since the loop below uses the record's index to reach into
    // the six expected rows.
    ASSERT_EQ(r.size(), 6u);
    const uint16_t expected[][4] = {{0, 3, 0, 1}, {1, 0, 0, 1}, {3, 0, 1033, 1},
                                    {3, 1, 1031, 1}, {3, 1, 1033, 1}, {3, 1, 1033, 2}};
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].platform, expected[i][0]) << i;
        EXPECT_EQ(r[i].encoding, expected[i][1]) << i;
        EXPECT_EQ(r[i].language, expected[i][2]) << i;
        EXPECT_EQ(r[i].nameID, expected[i][3]) << i;
    }
}

TEST(NameTable, SubstringsShareStorageWithinOneStorageClass)
{
    TTableName t;
    t.SetNameString(3, 1, 1033, 2, "Bold Italic");
    t.SetNameString(3, 1, 1033, 17, "Bold");
    t.SetNameString(3, 1, 1033, 18, "Italic");
    t.SetNameString(3, 1, 1031, 2, "Bold Italic");
    t.SetNameString(1, 0, 0, 2, "Bold");
    t.SetNameString(3, 1, 1033, 19, "");
    // Five of the six strings belong to the two-byte class and one to the one-byte class. "Bold",
    // "Italic" and the German text all lie within the English "Bold Italic", so they need no
    // storage of their own.
    const QByteArray b = Save(t);
    const std::vector<Record> r = Records(b);
    ASSERT_EQ(r.size(), 6u);
    // Storage: "Bold" in one byte for platform 1, then "Bold Italic" once in UTF-16.
    const int storage = U16(b, 4);
    EXPECT_EQ(storage, 6 + 12 * 6);
    // The records end at 6 + 72 = 78. "Bold" adds 4 bytes and the 11 characters of "Bold Italic"
    // add 22, so the whole table takes 104 bytes.
    EXPECT_EQ(b.size(), storage + 4 + 22);
    // A missing record is reported as a failure and returned as zeros, so the checks after it
    // still run on defined values.
    auto find = [&](int platform, int language, int nameID) {
        for (const Record& x : r)
            if (x.platform == platform && x.language == language && x.nameID == nameID)
                return x;
        ADD_FAILURE();
        return Record{};
    };
    const Record mac = find(1, 0, 2);
    EXPECT_EQ(mac.length, 4);
    EXPECT_EQ(b.mid(storage + mac.offset, 4), "Bold");
    const Record full = find(3, 1033, 2);
    const Record german = find(3, 1031, 2);
    EXPECT_EQ(german.offset, full.offset);
    const Record bold = find(3, 1033, 17);
    EXPECT_EQ(bold.offset, full.offset);
    EXPECT_EQ(bold.length, 8);
    // "Italic" begins after the five characters of "Bold ", so 5 x 2 = 10 bytes into the shared
    // string, and takes 6 x 2 = 12 bytes.
    const Record italic = find(3, 1033, 18);
    EXPECT_EQ(italic.offset, full.offset + 10);
    EXPECT_EQ(italic.length, 12);
    // The one-byte "Bold" cannot be found inside the UTF-16 text, where each letter has a zero
    // byte before it, so it keeps a place of its own.
    EXPECT_NE(mac.offset, full.offset);
    EXPECT_EQ(find(3, 1033, 19).length, 0);

    TTableName back;
    TMemoryStream ms(b);
    back.LoadFromStream(ms);
    EXPECT_EQ(ModelNames(back), ModelNames(t));
}

TEST(NameTable, MacRomanForPlatformOne)
{
    TTableName t;
    t.SetNameString(1, 0, 0, 1, QString::fromUtf8("Café™"));
    const QByteArray b = Save(t);
    const std::vector<Record> r = Records(b);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].length, 5);
    // Five characters give five bytes; the accented letter is 8E and the trade mark sign AA in Mac
    // Roman. The slice has no length and so runs to the table's end, which also proves that
    // nothing follows the string.
    EXPECT_EQ(b.mid(U16(b, 4) + r[0].offset), QByteArray("Caf\x8E\xAA"));
    TTableName back;
    TMemoryStream ms(b);
    back.LoadFromStream(ms);
    QString text;
    ASSERT_TRUE(back.GetPlatform(1, 0)->GetNameStringEx(0, 1, text));
    EXPECT_EQ(text, QString::fromUtf8("Café™"));
}

TEST(NameTable, NullCharacterCutsText)
{
    TTableName t;
    // The length of 9 has to be passed: without it the conversion itself would stop at the null,
    // and the table would never see the rest. The text is cut when it is set, so the model and the
    // written length (4 x 2 = 8 bytes) agree.
    t.SetNameString(3, 1, 1033, 1, QString::fromUtf16(u"Keep\0Drop", 9));
    QString text;
    ASSERT_TRUE(t.GetPlatform(3, 1)->GetNameStringEx(1033, 1, text));
    EXPECT_EQ(text, "Keep");
    EXPECT_EQ(Records(Save(t))[0].length, 8);
}

TEST(NameTable, ReadingTolerance)
{
    // Two records: the first string lies beyond the end and is skipped.
    QByteArray b = QByteArray::fromHex("0000" "0002" "001E"
                                       "0003000104090001" "0010" "0100"
                                       "0003000104090002" "0004" "0000") + QByteArray::fromHex("0041");
    b += QByteArray::fromHex("0042");
    // The table is 6 + 24 + 4 = 34 bytes long. The first record asks for 16 bytes at 30 + 256 =
    // 286 and is dropped, but reading goes on to the second, which finds "AB" at 30.
    TTableName t;
    TMemoryStream ms(b);
    t.LoadFromStream(ms);
    const NameSet names = ModelNames(t);
    EXPECT_EQ(names, NameSet({{3, 1, 0x409, 2, "AB"}}));

    // Records past the end of the stream read as zeros: an empty name 0 of (0, 0, 0).
    TTableName zeros;
    // The header announces two records, but the stream ends right after it. Both would read as the
    // same zeros, so the set holds a single entry.
    TMemoryStream short_(QByteArray::fromHex("0000" "0002" "0006"));
    zeros.LoadFromStream(short_);
    EXPECT_EQ(ModelNames(zeros), NameSet({{0, 0, 0, 0, ""}}));

    // A format-0 table with records of platform 7, encoding 11, name 21 is read in full;
    // after a non-zero format selector such a record ends the reading.
    auto table = [](const char* format) {
        // Builds two records with the storage at 30. The first takes two bytes at offset 0, "A" in
        // UTF-16; the second takes one byte at offset 2, the "Z", because platform 7 is read with
        // one byte per character.
        return QByteArray::fromHex(QByteArray(format) + "0002" "001E"
                                   "00030001040900010002" "0000"
                                   "0007000B00000015" "0001" "0002") + QByteArray::fromHex("0041") + "Z";
    };
    TTableName f0;
    TMemoryStream m0(table("0000"));
    f0.LoadFromStream(m0);
    EXPECT_EQ(ModelNames(f0), NameSet({{3, 1, 0x409, 1, "A"}, {7, 11, 0, 21, "Z"}}));
    TTableName f1;
    TMemoryStream m1(table("0001"));
    // Reading ends at the odd record without raising, and what was read before it is kept.
    f1.LoadFromStream(m1);
    EXPECT_EQ(ModelNames(f1), NameSet({{3, 1, 0x409, 1, "A"}}));

    // The light reading keeps only the names a font list needs.
    TTableName full;
    FilledTable(full);
    const QByteArray saved = Save(full);
    TTableName light;
    TMemoryStream ml(saved);
    light.LoadFromStreamLight(ml);
    for (const auto& n : ModelNames(light))
        EXPECT_TRUE(std::get<3>(n) == 1 || std::get<3>(n) == 2 || std::get<3>(n) == 4 || std::get<3>(n) == 17);
    EXPECT_EQ(ModelNames(light).size(), ModelNames(full).size() - 1);
}

TEST(NameTable, TooLargeIsRefusedAndWritesNothing)
{
    const QString message = "One or more naming fields too large. Check fields in Font Properties dialog.";
    TTableName t;
    // 40000 units take 80000 bytes, more than the 16-bit length field can hold.
    t.SetNameString(3, 1, 1033, 1, QString(40000, QChar(u'x')));
    TMemoryStream ms;
    try {
        t.SaveToStream(ms);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), message);
    }
    // The sizes must be checked before the first byte goes out, or a refused table would leave a
    // partial one in the caller's stream.
    EXPECT_EQ(ms.Size(), 0);

    // Offsets beyond 16 bits: two different strings of 20000 units each.
    TTableName o;
    // Each length, 40000 bytes, still fits its field. The three texts share nothing, so they start
    // at 0, 40000 and 80000, and the last offset no longer fits 16 bits.
    o.SetNameString(3, 1, 1033, 1, QString(20000, QChar(u'a')));
    o.SetNameString(3, 1, 1033, 2, QString(20000, QChar(u'b')));
    o.SetNameString(3, 1, 1033, 3, QString(20000, QChar(u'c')));
    EXPECT_THROW(o.SaveToStream(ms), Exception);
    EXPECT_EQ(ms.Size(), 0);

    // Shared strings need no storage of their own and stay writable.
    TTableName s;
    // The text takes 60000 bytes once. Stored three times it would push the offsets past the
    // limit, so this save succeeds only because equal strings are merged.
    s.SetNameString(3, 1, 1033, 1, QString(30000, QChar(u'a')));
    s.SetNameString(3, 1, 1033, 2, QString(30000, QChar(u'a')));
    s.SetNameString(3, 1, 1033, 3, QString(30000, QChar(u'a')));
    EXPECT_NO_THROW(s.SaveToStream(ms));
}

// The storage offset is count x 12 + 6 and must fit 16 bits: 5460 records do,
// 5461 do not, whatever the texts.
TEST(NameTable, StorageOffsetAtTheSixteenBitLimit)
{
    for (const int records : {5460, 5461}) {
        // 5460 x 12 + 6 = 65526 still fits 16 bits, 5461 x 12 + 6 = 65538 does not. Splitting the
        // index into a language (i / 500) and a name ID (i % 500) keeps the pairs distinct, since
        // a repeated pair would replace a name instead of adding a record. Record 5459, for
        // example, becomes language 10, name 459.
        TTableName t;
        for (int i = 0; i < records; ++i)
            t.SetNameString(3, 1, static_cast<uint16_t>(i / 500), static_cast<uint16_t>(i % 500), "");
        TMemoryStream ms;
        if (records == 5460) {
            t.SaveToStream(ms);
            const QByteArray b = ms.Bytes();
            EXPECT_EQ(U16(b, 2), records);
            EXPECT_EQ(U16(b, 4), records * 12 + 6);
            // With empty texts the storage takes no bytes, so the table ends where its storage
            // would begin.
            EXPECT_EQ(b.size(), records * 12 + 6);
            TTableName back;
            TMemoryStream in(b);
            back.LoadFromStream(in);
            EXPECT_EQ(ModelNames(back).size(), static_cast<size_t>(records));
        } else {
            try {
                t.SaveToStream(ms);
                ADD_FAILURE() << "a storage offset beyond 16 bits was written";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(),
                          "One or more naming fields too large. Check fields in Font Properties dialog.");
            }
            EXPECT_EQ(ms.Size(), 0);
        }
    }
}

TEST(NameTable, WrittenTableDecompilesInFontTools)
{
    TTableName t;
    FilledTable(t);
    QTemporaryDir dir;
    const QString path = dir.filePath("name.bin");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Save(t));
    // The file must be closed before Python starts, or bytes still buffered here would be missing
    // when the script reads it.
    f.close();
    const QByteArray json = RunPython(
        "import sys, json\n"
        "from fontTools.ttLib.tables._n_a_m_e import table__n_a_m_e\n"
        "t = table__n_a_m_e()\n"
        "t.decompile(open(sys.argv[1], 'rb').read(), None)\n"
        "print(json.dumps([[r.platformID, r.platEncID, r.langID, r.nameID, r.toUnicode()] for r in t.names]))\n",
        {path});
    EXPECT_EQ(FromJson(json), ModelNames(t));
}

TEST(NameTable, TableCompiledByFontToolsReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("name.bin");
    // The script does two jobs: it writes the compiled table to the file and prints the same names
    // as JSON, so the expected set comes from the library and not from a list kept here.
    const QByteArray json = RunPython(
        "import sys, json\n"
        "from fontTools.ttLib.tables._n_a_m_e import table__n_a_m_e\n"
        "t = table__n_a_m_e(); t.names = []\n"
        "t.setName('Vellum Sans', 1, 3, 1, 0x409)\n"
        "t.setName('Bold Italic', 2, 3, 1, 0x409)\n"
        "t.setName('Fett Kursiv', 2, 3, 1, 0x407)\n"
        "t.setName('\\u00a9 Ostrel \\u2014 \\U0001F600', 0, 3, 1, 0x409)\n"
        "t.setName('Vellum Sans', 1, 1, 0, 0)\n"
        "t.setName('Caf\\u00e9', 4, 1, 0, 0)\n"
        "t.setName('Var name', 256, 3, 1, 0x409)\n"
        "open(sys.argv[1], 'wb').write(t.compile(None))\n"
        "print(json.dumps([[r.platformID, r.platEncID, r.langID, r.nameID, r.toUnicode()] for r in t.names]))\n",
        {path});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    TTableName t;
    TMemoryStream ms(f.readAll());
    t.LoadFromStream(ms);
    EXPECT_EQ(ModelNames(t), FromJson(json));
    // The fixed count guards against a run in which both sides are empty and therefore equal.
    EXPECT_EQ(ModelNames(t).size(), 7u);
}

TEST(NameTable, ModelOperations)
{
    TTableName t;
    FilledTable(t);
    // The highest name ID in the table is 17, so the answer is the start of the font-specific
    // range. After 256 on the Macintosh platform and 257 on Windows it is 258, which shows that
    // the search spans the platforms.
    EXPECT_EQ(t.NameList->GetNextAvailableFontSpecificNameId(), 256);
    t.SetNameString(1, 0, 0, 256, "x");
    t.SetNameString(3, 1, 1033, 257, "y");
    EXPECT_EQ(t.NameList->GetNextAvailableFontSpecificNameId(), 258);

    // Deleting a name raises whichever part is missing: the name ID, the language or the platform.
    // Deleting a whole platform that is absent does nothing.
    EXPECT_THROW(t.DeleteNameString(3, 1, 1033, 99), FontException);
    EXPECT_THROW(t.DeleteNameString(3, 1, 9999, 1), FontException);
    EXPECT_THROW(t.DeleteNameString(3, 7, 1033, 1), FontException);
    t.DeleteNameString(3, 1, 1033, 257);
    EXPECT_FALSE(t.GetPlatform(3, 1)->ContainsNameId(257));
    t.DeletePlatform(9, 9);  // silent
    EXPECT_EQ(t.GetPlatform(-1, 0), nullptr);

    // The flag asks for the Macintosh text first, which the accent in name 2 makes visible. Name 4
    // exists only on the Unicode platform, so the lookup has to fall back to it.
    EXPECT_EQ(t.GetBestNameString(false, 1), "Vellum Sans");
    EXPECT_EQ(t.GetBestNameString(false, 4), "Unicode platform");
    EXPECT_EQ(t.GetBestNameString(true, 2), QString::fromUtf8("Bold Italic é"));

    TSingleNameList style;
    // The two entries are the Windows languages. The Macintosh text of name 2 neither adds a third
    // entry nor replaces the English one.
    t.FillSingleNameList(style, 2, false);
    ASSERT_EQ(style.Count(), 2);
    EXPECT_EQ(style.NameByLanguage(1033), "Bold Italic");
    EXPECT_EQ(style.NameByLanguage(1031), "Fett Kursiv");

    t.AddPlatform(3, 1);  // a duplicate shadows the earlier list
    EXPECT_EQ(t.GetPlatform(3, 1)->Count(), 0);
    t.RemoveEmptyLanguageLists();
}

TEST(NameTable, FromSingleNameListAndForceNameString)
{
    TTableName t;
    t.AddPlatform(1, 0);
    t.AddPlatform(3, 1);
    TSingleNameList names;
    names.AddName(1033, "Wide");
    names.AddName(1031, "Breit");
    // Name 18 goes to the Macintosh platform alone. That list takes just the English text, stored
    // under language 0, so "Breit" is left out.
    t.FromSingleNameList(names, 18);
    EXPECT_FALSE(t.GetPlatform(3, 1)->ContainsNameId(18));
    QString text;
    ASSERT_TRUE(t.GetPlatform(1, 0)->GetNameStringEx(0, 18, text));
    EXPECT_EQ(text, "Wide");

    // ForceNameString returns the ID of a name that already has exactly these texts, or else
    // stores them under the next free ID. The order of the languages does not matter, so the
    // second list finds 256 again; an added language or one different text does not match and gets
    // 257, then 258.
    const uint16_t id = t.NameList->ForceNameString(names, vniFontSpecific);
    EXPECT_EQ(id, 256);
    TSingleNameList same;
    same.AddName(1031, "Breit");
    same.AddName(1033, "Wide");
    EXPECT_EQ(t.NameList->ForceNameString(same, vniFontSpecific), 256);
    same.AddName(1036, "Large");
    EXPECT_EQ(t.NameList->ForceNameString(same, vniFontSpecific), 257);
    TSingleNameList other;
    other.AddName(1033, "Narrow");
    other.AddName(1031, "Breit");
    EXPECT_EQ(t.NameList->ForceNameString(other, vniFontSpecific), 258);

    TSingleNameList empty;
    // An empty list still writes a name: an empty English text on Windows, not a missing one.
    t.FromSingleNameList(empty, 5);
    ASSERT_TRUE(t.GetPlatform(3, 1)->GetNameStringEx(1033, 5, text));
    EXPECT_EQ(text, "");
}

TEST(NameTable, FontNameInfo)
{
    TTableName t;
    FilledTable(t);
    t.SetNameString(3, 1, 1033, 6, "VellumSans-BoldItalic");
    t.SetNameString(3, 1, 1033, 16, " Vellum ");
    TGeneralFontInfoItem item;
    // Platform (3, 1) has no name 4, so the full name is put together from names 1 and 2. The
    // "Unicode platform" text on (0, 3) is not used. The spaces around name 16 are trimmed for the
    // item.
    t.AddFontNameInfo(item, 3, 1);
    EXPECT_EQ(item.FullFontName(), "Vellum Sans Bold Italic");
    EXPECT_EQ(item.FontFamilyName(), "Vellum Sans");
    EXPECT_EQ(item.FontStyle(), "Bold Italic");
    EXPECT_EQ(item.PreferredFontFamilyName(), "Vellum");
    EXPECT_EQ(item.PreferredFontStyle(), "Bold");
    EXPECT_EQ(item.FullFontNameKnownByWindows(), "");  // no name 4 on Windows or Macintosh
    TGeneralFontInfoItem cff;
    // For a CFF font the name known by Windows is the PostScript name, name 6, so here it is
    // filled although name 4 is missing.
    cff.FVFontType = fdtOpenTypeCFF;
    t.AddFontNameInfo(cff, 3, 1);
    EXPECT_EQ(cff.FullFontNameKnownByWindows(), "VellumSans-BoldItalic");

    // Unlike the font info item, this record keeps the text as stored, spaces included, and gives
    // an empty string for a name the table lacks.
    const TAdditionalFontNameInfo info = t.GetAdditionalFontNameInfoEx(3, 1);
    EXPECT_EQ(info.PreferredFamily, " Vellum ");
    EXPECT_EQ(info.Copyright, QString::fromUtf8("© 2026 Ostrel — “quoted” ✓ 😀"));
    EXPECT_EQ(info.Trademark, "");
}

TEST(NameTable, AssignAndEqualsGoThroughTheBytes)
{
    TTableName a;
    FilledTable(a);
    TTableName b;
    b.Assign(a);
    EXPECT_TRUE(b.Equals(a));
    EXPECT_EQ(ModelNames(b), ModelNames(a));
    // Changing b alone must break the equality; if Assign shared the lists, both tables would
    // change together and still be equal.
    b.SetNameString(3, 1, 1033, 1, "Other");
    EXPECT_FALSE(b.Equals(a));
}

TEST(NameTable, CodePageEncodingsOfWindowsAndOtherPlatforms)
{
    TTableName t;
    // The names are added in falling platform and encoding order, but the written records are
    // sorted: r[0] is (2, 0), r[1] is (3, 3) and r[2] is (3, 4). Four Big5 characters make 8
    // bytes, and each byte is widened to two, hence the length of 16.
    t.SetNameString(3, 4, 0x404, 1, QString::fromUtf8("中文字型"));
    t.SetNameString(3, 3, 0x804, 1, QString::fromUtf8("中文"));
    t.SetNameString(2, 0, 0, 1, QString::fromUtf8("Ansi é"));
    const QByteArray b = Save(t);
    const std::vector<Record> r = Records(b);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].platform, 2);
    EXPECT_EQ(r[0].length, 6);  // one byte per character in the ANSI code page
    EXPECT_EQ(b.mid(U16(b, 4) + r[0].offset, 6), QByteArray("Ansi \xE9"));
    EXPECT_EQ(r[2].encoding, 4);
    EXPECT_EQ(r[2].length, 16);  // four Big5 characters, each byte kept as one UTF-16 unit
    TTableName back;
    TMemoryStream ms(b);
    back.LoadFromStream(ms);
    EXPECT_EQ(ModelNames(back), ModelNames(t));
}

namespace {

// The bytes of one table of a font file, found through its table directory.
QByteArray FontTable(const QByteArray& font, const char* tag)
{
    // The top byte is cast to 32 bits before the shift, because shifting a promoted int by 24
    // could run into its sign bit.
    auto u32 = [&](int o) {
        return (static_cast<uint32_t>(static_cast<uint8_t>(font[o])) << 24) |
               (static_cast<uint32_t>(static_cast<uint8_t>(font[o + 1])) << 16) | (U16(font, o + 2));
    };
    // The table count is at byte 4 and the directory starts at 12 with 16 bytes per entry, so
    // entry 1 is at 28. Within an entry the offset is at 8 and the length at 12. An absent tag
    // gives an empty array, which the caller checks.
    const int count = U16(font, 4);
    for (int i = 0; i < count; ++i) {
        const int r = 12 + 16 * i;
        if (font.mid(r, 4) == tag)
            return font.mid(static_cast<int>(u32(r + 8)), static_cast<int>(u32(r + 12)));
    }
    return QByteArray();
}

} // namespace

TEST(NameTable, RealFontsAgreeWithFontTools)
{
    for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}) {
        QFile f(QString::fromLatin1(path));
        // The test needs these fonts installed, and a missing file fails it instead of skipping
        // it.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path << " (fonts-dejavu-core)";
        const QByteArray bytes = FontTable(f.readAll(), "name");
        ASSERT_FALSE(bytes.isEmpty());
        TTableName t;
        TMemoryStream ms(bytes);
        t.LoadFromStream(ms);

        const QByteArray fontJson = RunPython(
            "import sys, json\n"
            "from fontTools.ttLib import TTFont\n"
            "f = TTFont(sys.argv[1])\n"
            "print(json.dumps([[r.platformID, r.platEncID, r.langID, r.nameID, r.toUnicode()] for r in f['name'].names]))\n",
            {QString::fromLatin1(path)});
        EXPECT_EQ(ModelNames(t), FromJson(fontJson)) << path;

        QTemporaryDir dir;
        const QString out = dir.filePath("name.bin");
        QFile o(out);
        ASSERT_TRUE(o.open(QIODevice::WriteOnly));
        const QByteArray written = Save(t);
        o.write(written);
        o.close();
        EXPECT_LE(written.size(), bytes.size()) << path;  // shared storage never costs space
        const QByteArray ourJson = RunPython(
            "import sys, json\n"
            "from fontTools.ttLib.tables._n_a_m_e import table__n_a_m_e\n"
            "t = table__n_a_m_e()\n"
            "t.decompile(open(sys.argv[1], 'rb').read(), None)\n"
            "print(json.dumps([[r.platformID, r.platEncID, r.langID, r.nameID, r.toUnicode()] for r in t.names]))\n",
            {out});
        // Both sides are read by fontTools here, so this judges the writer alone, while the
        // comparison before it judged the reader.
        EXPECT_EQ(FromJson(ourJson), FromJson(fontJson)) << path;
    }
}

TEST(NameTable, DamagedTablesReadWithoutHarm)
{
    TTableName source;
    FilledTable(source);
    const QByteArray good = Save(source);
    // A fixed seed makes the damage the same on every run, so the round printed with a failure can
    // be repeated. The high bits are used because the low bits of such a generator repeat after a
    // short period.
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    // Runs from an empty stream up to and including the whole table, so it cuts inside the header,
    // between records and within the strings.
    for (int cut = 0; cut <= good.size(); ++cut) {
        TTableName t;
        TMemoryStream ms(good.left(cut));
        EXPECT_NO_THROW(t.LoadFromStream(ms)) << cut;
    }
    for (int round = 0; round < 300; ++round) {
        QByteArray bad = good;
        for (int k = 0; k < 6; ++k)
            bad[static_cast<int>(next() % bad.size())] = static_cast<char>(next() & 0xFF);
        TTableName t;
        TMemoryStream ms(bad);
        EXPECT_NO_THROW(t.LoadFromStream(ms)) << round;
        TMemoryStream out;
        try {
            // A damaged length or offset may give a model too large to write, so this one refusal
            // is accepted. Its message is compared, so another error does not pass unseen.
            t.SaveToStream(out);  // whatever was read can be written again or is refused
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "One or more naming fields too large. Check fields in Font Properties dialog.");
        }
    }
}

TEST(NameTable, PlatformAndLanguageHousekeeping)
{
    TTableName t;
    TNamePlatformList* p = t.AddPlatform(3, 1);
    p->AddLanguage(1033)->SetNameString(1, "Kept");
    // These two languages stay without names and exist only to be removed; the list for 1033 has a
    // name and must survive.
    p->AddLanguage(1031);
    p->AddLanguage(1036);
    EXPECT_EQ(p->AddLanguage(1033)->Count(), 1);  // an existing language list is reused
    t.RemoveEmptyLanguageLists();
    ASSERT_EQ(p->Count(), 1);
    EXPECT_EQ(p->Items(0)->LanguageID, 1033);

    // The platform list itself is changed, not replaced, so p stays valid and is found under its
    // new encoding.
    t.ChangePlatform(3, 1, 10);
    EXPECT_EQ(t.GetPlatform(3, 1), nullptr);
    EXPECT_EQ(t.GetPlatform(3, 10), p);
    EXPECT_EQ(t.GetPreferredPlatform(), p);
    t.ChangePlatform(3, 7, 1);  // absent: nothing
    t.AddPlatform(1, 0);
    // The order of preference is (3, 1), then (3, 10), before (1, 0). The Macintosh list does not
    // displace p, but (3, 1) does as soon as it is added, although it comes last.
    EXPECT_EQ(t.GetPreferredPlatform(), p);
    t.AddPlatform(3, 1);
    EXPECT_EQ(t.GetPreferredPlatform(), t.GetPlatform(3, 1));
    EXPECT_EQ(t.NameList->GetWindowsPlatform(), t.GetPlatform(3, 1));

    TNamePlatformList copy;
    // Assign takes over the languages and names but not the identity of the platform, so the ID of
    // the copy stays 0.
    copy.Assign(*p);
    EXPECT_EQ(copy.PlatformID, 0);
    QString text;
    EXPECT_TRUE(copy.GetNameStringEx(1033, 1, text));
    EXPECT_EQ(text, "Kept");
    copy.DeleteNameString(1033, 1);
    EXPECT_FALSE(copy.ContainsNameId(1));
    t.DeletePlatform(3, 10);
    EXPECT_EQ(t.GetPlatform(3, 10), nullptr);
}

// Records are ordered by language before name ID: (3,1,1031,2) comes before
// (3,1,1033,1), which ordering by name ID first would turn round.
TEST(NameTable, LanguageOrdersBeforeNameID)
{
    // The names are added in the wrong order, so the order of insertion cannot pass for the sorted
    // one.
    TTableName t;
    t.SetNameString(3, 1, 1033, 1, "Family");
    t.SetNameString(3, 1, 1031, 2, "Fett");
    const std::vector<Record> r = Records(Save(t));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].language, 1031);
    EXPECT_EQ(r[0].nameID, 2);
    EXPECT_EQ(r[1].language, 1033);
    EXPECT_EQ(r[1].nameID, 1);
}

// The table is its window of the font and nothing more: a string that would lie
// past the table's end is skipped even when the font's next bytes are there.
TEST(NameTable, StringsComeFromTheTableOnly)
{
    // The table has 6 + 24 + 2 = 32 bytes and its strings start at 30. The second record points at
    // 30 + 2 = 32, exactly one byte past the end, so being off by one in the bounds check would
    // show here.
    const QByteArray table = QByteArray::fromHex("0000" "0002" "001E"
                                                 "0003000104090001" "0002" "0000"
                                                 "0003000104090002" "0002" "0002") +
                             QByteArray::fromHex("0041");
    // The next table begins with the bytes the second record points at: "B".
    TMemoryStream font(QByteArray("HEAD") + table + QByteArray::fromHex("0042") + "NEXT");
    // The window starts after the four bytes of "HEAD" and leaves out the "B", although the font
    // goes on behind it.
    TSubStream window(font, 4, static_cast<int32_t>(table.size()));
    TTableName t;
    t.LoadFromStream(window);
    EXPECT_EQ(ModelNames(t), NameSet({{3, 1, 0x409, 1, "A"}}));

    // The same bytes as a table of their own hold both strings.
    TMemoryStream whole(table + QByteArray::fromHex("0042"));
    TTableName both;
    both.LoadFromStream(whole);
    EXPECT_EQ(ModelNames(both), NameSet({{3, 1, 0x409, 1, "A"}, {3, 1, 0x409, 2, "B"}}));
}

namespace {

// A table of `count` records of platform (3, 1), with name IDs from 0 up in English
// or with name ID 1 in languages from 0 up, every one pointing at one string of
// `length` bytes at the storage offset (which wraps at 16 bits for many records).
QByteArray SharedStringTable(int count, int length, bool distinctLanguages)
{
    QByteArray b;
    auto word = [&](int v) {
        b.append(static_cast<char>((v >> 8) & 0xFF));
        b.append(static_cast<char>(v & 0xFF));
    };
    word(0);
    word(count);
    // For 5460 records this is 65526. For 65535 records it is 786426, of which word() keeps the
    // low 16 bits, 65530. That place lies inside record 5460, on its language field, so the shared
    // string still comes from within the table.
    word(6 + 12 * count);
    for (int i = 0; i < count; ++i) {
        word(3);
        word(1);
        word(distinctLanguages ? i : 0x409);
        word(distinctLanguages ? 1 : i);
        word(length);
        word(0);
    }
    // Writes the letters A to Z in turn, two bytes each, so the length must be even to be filled
    // completely.
    for (int i = 0; i < length / 2; ++i)
        word(0x41 + i % 26);
    return b;
}

// Counts UTF-16 units, not bytes; the caller doubles the result to compare it with the table's
// size.
int64_t DecodedUnits(const TTableName& t)
{
    int64_t units = 0;
    for (int i = 0; i < t.PlatformCount(); ++i)
        for (int j = 0; j < t.Platforms(i)->Count(); ++j)
            for (int k = 0; k < t.Platforms(i)->Items(j)->Count(); ++k)
                units += t.Platforms(i)->Items(j)->Items(k)->NameString.size();
    return units;
}

} // namespace

// 5,460 records all pointing at one string of 65,534 bytes would decode to 341 MiB:
// the decoded text stays within a small multiple of the table's size, and the
// records within it are read.
TEST(NameTable, RepeatedStringsAreBounded)
{
    const QByteArray b = SharedStringTable(5460, 65534, false);
    TMemoryStream ms(b);
    TTableName t;
    t.LoadFromStream(ms);
    const int64_t decodedBytes = DecodedUnits(t) * 2;
    // The table has 65526 + 65534 = 131060 bytes. The upper limit is 16 times that plus 1048576,
    // or 3145536 bytes, which is room for 47 full strings. The lower limit of 1048480 calls for at
    // least 16, so a reader that gives up after a few records fails as well.
    EXPECT_LE(decodedBytes, 16 * b.size() + (1 << 20));
    EXPECT_GT(decodedBytes, 8 * b.size());
    ASSERT_EQ(t.PlatformCount(), 1);
    QString text;
    ASSERT_TRUE(t.GetPlatform(3, 1)->GetNameStringEx(0x409, 0, text));
    // The first record must be read whole: 65534 / 2 = 32767 units, so the limit drops later
    // records and does not shorten this text.
    EXPECT_EQ(text.size(), 32767);
    EXPECT_EQ(text.left(3), "ABC");
}

// 65,535 distinct records (one per language) are all read, each to its own list.
TEST(NameTable, ManyDistinctRecordsAreAllRead)
{
    // The strings are one character each, so the limit on decoded text must not come into play
    // even at the largest count that the 16-bit field can hold.
    const QByteArray b = SharedStringTable(65535, 2, true);
    TMemoryStream ms(b);
    TTableName t;
    t.LoadFromStream(ms);
    ASSERT_EQ(t.PlatformCount(), 1);
    const TNamePlatformList* p = t.GetPlatform(3, 1);
    ASSERT_EQ(p->Count(), 65535);
    EXPECT_EQ(p->Items(0)->LanguageID, 0);
    // Record i was given language i, so the position in the list and the language must agree up to
    // the last one.
    EXPECT_EQ(p->Items(65534)->LanguageID, 65534);
    for (int i = 0; i < p->Count(); ++i) {
        // Stops at the first bad list, which keeps one fault from printing thousands of messages.
        ASSERT_EQ(p->Items(i)->Count(), 1) << i;
        ASSERT_EQ(p->Items(i)->Items(0)->NameID, 1) << i;
    }
}
