/*
 * Tests two kinds of carried values, single resources and groups of named ones, and the data built
 * into the program in those layouts. Both start with a length byte and a banner that has to
 * contain the maker's name. A single resource follows as plain bytes, a group as a 4-byte
 * decompressed size and a zlib stream, which opens with a directory of names, paths, offsets and
 * sizes. The helpers build such values by hand, so that loading, lookup, writing and damaged input
 * are checked against independent bytes.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <zlib.h>

#include "fontdata/carried_data.h"
#include "fontdata/resource_group_inline.h"
#include "fontdata/resource_inline.h"
#include "foundation/compression.h"

using namespace vellumite;

namespace {

// The length goes into one byte, so the text may have at most 255 characters. The 20 characters of
// kBanner get the prefix 0x14.
QByteArray Banner(const char* text) {
    QByteArray b(text);
    return QByteArray(1, static_cast<char>(b.size())) + b;
}

// Low byte first: 22 becomes 16 00 in hex.
QByteArray U16(int v) {
    QByteArray b;
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
    return b;
}
// Four bytes, low byte first: 5000 is 0x1388 and becomes 88 13 00 00.
QByteArray I32(int64_t v) {
    QByteArray b;
    for (int i = 0; i < 4; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return b;
}

// What a loader leaves in the stream in place of a value it rejects: a 16-bit length of 22 and the
// text. Taken as a group, the same two bytes would announce 22 entries.
QByteArray CorruptText() { return U16(22) + QByteArray("Corrupt resource data."); }

// The decompressed group of entries (name, path, bytes), bytes after the directory.
QByteArray Group(const std::vector<std::array<QByteArray, 3>>& entries) {
    // The directory size must be known before the first offset is written. It is 2 bytes for the
    // count, then per entry two length fields, both strings and 8 bytes for offset and size. One
    // entry with "OEM.dat" as name and path gives 2 + 2 + 7 + 2 + 7 + 8 = 28, so its data starts
    // at 28.
    int directory = 2;
    for (const auto& e : entries) directory += 2 + e[0].size() + 2 + e[1].size() + 8;
    QByteArray head = U16(static_cast<int>(entries.size())), body;
    for (const auto& e : entries) {
        head += U16(e[0].size()) + e[0] + U16(e[1].size()) + e[1];
        // Offsets count from the start of the group. The body does not yet hold this entry's
        // bytes, so its present size is where they will begin.
        head += I32(directory + body.size()) + I32(e[2].size());
        body += e[2];
    }
    return head + body;
}

QByteArray Zlib(const QByteArray& data) {
    // On input size is the room in the buffer; compress2 replaces it with the length really used,
    // to which the buffer is then cut. Level 1 matters, because WriteAndReadBack compares this
    // output byte for byte with what WriteData produces.
    uLongf size = compressBound(data.size());
    QByteArray out(static_cast<qsizetype>(size), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(data.constData()), data.size(), 1);
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

QByteArray Holder(TMemoryStream& s) { return s.Bytes(); }

const QByteArray kBanner = Banner("Test v1.0 Ostrel-Hub");

} // namespace

TEST(ResourceInline, ValidValues) {
    TqzkResourceInline r;
    r.LoadData(kBanner + QByteArray("file bytes\x00\x01", 12));
    EXPECT_EQ(Holder(r.Resource().MemoryStream), QByteArray("file bytes\x00\x01", 12));
    EXPECT_EQ(r.Resource().MemoryStream.Position(), 0);
    // A banner with nothing behind it is a valid, empty resource, unlike a value with no bytes at
    // all.
    r.LoadData(kBanner);
    EXPECT_EQ(r.Resource().MemoryStream.Size(), 0);
}

TEST(ResourceInline, CorruptValues) {
    // The last two cases do contain the maker's name, so it is the length check that has to reject
    // them: they announce 63 and 11 banner bytes, but only 10 follow.
    const QByteArray cases[] = {
        QByteArray(),                                 // empty
        Banner("Test v1.0 Someone Else") + "data",    // banner without the maker
        QByteArray("\x3FOstrel-Hub", 11),             // shorter than its banner
        QByteArray("\x0BOstrel-Hub", 11),             // one byte short of 1 + n
    };
    for (const QByteArray& value : cases) {
        TqzkResourceInline r;
        r.LoadData(value);
        // Loading does not raise on such a value; the replacement text is the only sign of the
        // failure.
        EXPECT_EQ(Holder(r.Resource().MemoryStream), CorruptText()) << value.toHex().constData();
        EXPECT_EQ(r.Resource().MemoryStream.Position(), 0);
    }
}

TEST(ResourceInline, WriterLayout) {
    TqzkResourceInline r;
    r.LoadData(kBanner + "abc");
    TMemoryStream out;
    r.WriteData(out);
    const QByteArray bytes = out.Bytes();
    // The value was loaded with a 20-character banner, yet 63 characters are written: the writer
    // puts its own banner in front and does not repeat the one it read.
    ASSERT_EQ(bytes.size(), 1 + 63 + 3);
    EXPECT_EQ(static_cast<uint8_t>(bytes.at(0)), 63);
    EXPECT_TRUE(bytes.mid(1, 63).contains("Ostrel-Hub"));
    EXPECT_EQ(bytes.mid(64), "abc");
    TqzkResourceInline back;
    back.LoadData(bytes);
    EXPECT_EQ(Holder(back.Resource().MemoryStream), "abc");
    TqzkResourceInline copy;
    copy.SetResource(back.Resource());
    EXPECT_EQ(Holder(copy.Resource().MemoryStream), "abc");
}

TEST(ResourceGroup, LookupByName) {
    const QByteArray group = Group({{"MSWC1250.dat", "C:\\x\\MSWC1250.dat", "0020;0020\n"},
                                    {"OEM.dat", "OEM.dat", "0041;0041\n0042;0042\n"}});
    TqzkResourceGroupInline g;
    g.LoadData(kBanner + I32(group.size()) + Zlib(group));
    EXPECT_EQ(Holder(g.Resource().MemoryStream), group);
    TMemoryStream target;
    target.WriteBuffer(QByteArray("old content that goes"));
    // The name differs in case from the directory's. The target held 21 bytes and must end up with
    // just the 10 of the entry, so the old content is dropped and not merely overwritten.
    g.SaveResourceToStream("mswc1250.DAT", target);
    EXPECT_EQ(target.Bytes(), "0020;0020\n");
    EXPECT_EQ(target.Position(), target.Size());
    g.SaveResourceToStream("OEM.dat", target);
    EXPECT_EQ(target.Bytes(), "0041;0041\n0042;0042\n");
    try {
        g.SaveResourceToStream("MSWC9999.dat", target);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Resource MSWC9999.dat not found.");
    }
}

TEST(ResourceGroup, EmptyCorruptAndDamagedGroups) {
    TMemoryStream target;
    TqzkResourceGroupInline empty;
    empty.LoadData(kBanner);
    EXPECT_EQ(empty.Resource().MemoryStream.Size(), 0);
    EXPECT_THROW(empty.SaveResourceToStream("OEM.dat", target), Exception);
    TMemoryStream written;
    empty.WriteData(written);
    // An empty group gets neither a size field nor a zlib stream: 1 length byte plus 63 banner
    // characters.
    EXPECT_EQ(written.Size(), 64);  // the banner alone

    TqzkResourceGroupInline corrupt;
    corrupt.LoadData(Banner("no maker") + "xyz");
    EXPECT_EQ(Holder(corrupt.Resource().MemoryStream), CorruptText());
    // The bogus directory is walked safely and the lookup fails.
    EXPECT_THROW(corrupt.SaveResourceToStream("OEM.dat", target), Exception);

    TqzkResourceGroupInline damaged;
    EXPECT_THROW(damaged.LoadData(kBanner + I32(100) + QByteArray("not zlib data")), EZDecompressionError);
    EXPECT_EQ(damaged.Resource().MemoryStream.Size(), 0);

    // A stored size beyond the compressed data.
    TqzkResourceGroupInline shortData;
    // The size field promises 1000 bytes, while the stream unpacks to 3.
    EXPECT_THROW(shortData.LoadData(kBanner + I32(1000) + Zlib("abc")), EStreamError);

    // Entries that point outside the group.
    QByteArray bad = U16(1) + U16(3) + "A.x" + U16(0) + I32(2) + I32(5000);
    // The group is 17 bytes long. Its entry starts inside, at offset 2, but 5000 bytes from there
    // run past the end. Loading accepts this; the error comes when the entry is looked up.
    TqzkResourceGroupInline outside;
    outside.LoadData(kBanner + I32(bad.size()) + Zlib(bad));
    EXPECT_THROW(outside.SaveResourceToStream("a.X", target), EStreamError);
    QByteArray many = U16(60000) + U16(3) + "A.x";
    // The count claims 60000 entries, but the 7 bytes end right after the first name. The walk has
    // to stop with a stream error instead of reporting an unknown name.
    TqzkResourceGroupInline truncated;
    truncated.LoadData(kBanner + I32(many.size()) + Zlib(many));
    EXPECT_THROW(truncated.SaveResourceToStream("B.x", target), EStreamError);
}

TEST(ResourceGroup, WriteAndReadBack) {
    const QByteArray group = Group({{"a.dat", "a", QByteArray(5000, 'a')}, {"b.dat", "", "b"}});
    TqzkResourceGroupInline g;
    g.LoadData(kBanner + I32(group.size()) + Zlib(group));
    TMemoryStream out;
    g.WriteData(out);
    const QByteArray bytes = out.Bytes();
    EXPECT_EQ(static_cast<uint8_t>(bytes.at(0)), 63);
    // The size field follows the 64 banner bytes and holds the decompressed length; the zlib
    // stream begins at 68.
    EXPECT_EQ(bytes.mid(64, 4), I32(group.size()));
    EXPECT_EQ(bytes.mid(68), Zlib(group));  // fastest level
    TqzkResourceGroupInline back;
    back.LoadData(bytes);
    EXPECT_EQ(Holder(back.Resource().MemoryStream), group);
}

TEST(ResourceGroup, ReadOnFirstUse) {
    const QByteArray group = Group({{"OEM.dat", "OEM.dat", "0041;0041\n"}});
    TMemoryStream target;
    TqzkResourceGroupInline g;
    g.LoadDataOnFirstUse(kBanner + I32(group.size()) + Zlib(group));
    g.SaveResourceToStream("OEM.dat", target);
    EXPECT_EQ(target.Bytes(), "0041;0041\n");
    // A damaged value raises where the group is used, and again at the next use.
    TqzkResourceGroupInline damaged;
    // Nothing is checked at this point, so the damaged value does not raise yet.
    damaged.LoadDataOnFirstUse(kBanner + I32(100) + QByteArray("not zlib data"));
    EXPECT_THROW(damaged.SaveResourceToStream("OEM.dat", target), EZDecompressionError);
    EXPECT_THROW(damaged.Resource(), EZDecompressionError);
    // A value read at once replaces one that waits.
    const QByteArray value = kBanner + I32(group.size()) + Zlib(group);
    TPointerStream stream(value.constData(), value.size());
    damaged.ReadData(stream);
    EXPECT_EQ(Holder(damaged.Resource().MemoryStream), group);

    TqzkResourceInline r;
    r.LoadDataOnFirstUse(kBanner + "abc");
    TMemoryStream written;
    // Writing counts as a use as well: the waiting value is read before anything is put out.
    r.WriteData(written);
    EXPECT_EQ(written.Bytes().mid(64), "abc");
    r.LoadDataOnFirstUse(Banner("no maker") + "xyz");
    EXPECT_EQ(Holder(r.Resource().MemoryStream), CorruptText());
}

// Needs the Unicode files installed under /usr/share/unicode. The comparison is byte for byte, so
// an installed edition that differs from the carried copy fails the test.
TEST(CarriedData, InlineCopiesOfTheUnicodeFiles) {
    struct Case { const char* component; const char* file; };
    const Case cases[] = {{"riUnicode", "/usr/share/unicode/UnicodeData.txt"},
                          {"riBlocks", "/usr/share/unicode/Blocks.txt"},
                          {"riScripts", "/usr/share/unicode/Scripts.txt"},
                          {"riArabicShaping", "/usr/share/unicode/ArabicShaping.txt"},
                          {"riOmpl", "/usr/share/unicode/BidiMirroring.txt"}};
    for (const Case& c : cases) {
        QFile f(c.file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray value = CarriedValue(c.component);
        ASSERT_EQ(static_cast<uint8_t>(value.at(0)), 63) << c.component;
        EXPECT_TRUE(value.mid(1, 63).startsWith("QzkResourceInline v1.0"));
        EXPECT_TRUE(value.mid(1, 63).contains("Ostrel-Hub"));
        EXPECT_EQ(value.mid(64), f.readAll()) << c.component;
        TqzkResourceInline r;
        r.LoadData(value);
        EXPECT_EQ(r.Resource().MemoryStream.Size(), value.size() - 64);
    }
    EXPECT_TRUE(CarriedValue("nothing").isEmpty());
}

TEST(CarriedData, CodePageGroup) {
    const QByteArray value = CarriedValue("qzkrgiCodepages");
    ASSERT_GT(value.size(), 68);
    EXPECT_EQ(static_cast<uint8_t>(value.at(0)), 63);
    EXPECT_TRUE(value.mid(1, 63).startsWith("QzkResourceGroupInline v1.0"));
    TqzkResourceGroupInline g;
    g.LoadData(value);
    TMemoryStream& group = g.Resource().MemoryStream;
    // Puts together the three low bytes of the size field, which is enough for a group below
    // 16777216 bytes.
    EXPECT_EQ(group.Size(), static_cast<uint8_t>(value.at(64)) | (static_cast<uint8_t>(value.at(65)) << 8) |
                                (static_cast<uint8_t>(value.at(66)) << 16));
    const uint8_t* m = group.Memory();
    // The directory's count equals the number of keys listed below, so an added or removed table
    // means changing both.
    EXPECT_EQ(m[0] | (m[1] << 8), 33);
    const char* const keys[] = {"MSWC1250", "MSWC1251", "MSWC1252", "MSWC1253", "MSWC1254", "MSWC1255",
                                "MSWC1256", "MSWC1257", "MSWC1258", "MSWC874", "MSWC932", "MSWC936",
                                "MSWC949", "MSWC950", "MSWC1361", "MCROMAN", "OEM", "MSWC437",
                                "MSWC708", "MSWC737", "MSWC775", "MSWC850", "MSWC852", "MSWC855",
                                "MSWC857", "MSWC860", "MSWC861", "MSWC862", "MSWC863", "MSWC864",
                                "MSWC865", "MSWC866", "MSWC869"};
    // One stream serves all lookups. As each save replaces its content, the size checked belongs
    // to the current table alone.
    TMemoryStream table;
    for (const char* key : keys) {
        g.SaveResourceToStream(QString::fromLatin1(key) + ".dat", table);
        EXPECT_GT(table.Size(), 1000) << key;
    }
    g.SaveResourceToStream("MSWC1252.dat", table);
    const QByteArray text = table.Bytes();
    EXPECT_TRUE(text.startsWith("#"));
    // Table lines pair a code with a Unicode code point, both in hex: 0x80 is the euro sign,
    // U+20AC. The line breaks on both sides make sure that a whole line matches.
    EXPECT_TRUE(text.contains("\n0080;20AC\n"));
    EXPECT_TRUE(text.contains("\n0041;0041\n"));
    g.SaveResourceToStream("MSWC932.dat", table);
    // A two-byte code: 82A0 stands for U+3042.
    EXPECT_TRUE(table.Bytes().contains("\n82A0;3042\n"));
    g.SaveResourceToStream("MSWC1258.dat", table);
    EXPECT_TRUE(table.Bytes().contains("\n0041;0041\n"));
    g.SaveResourceToStream("OEM.dat", table);
    EXPECT_TRUE(table.Bytes().contains("\n00B0;2591\n"));
}
