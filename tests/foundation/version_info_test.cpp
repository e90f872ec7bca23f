/*
 * Builds version resources and a small PE file byte by byte and checks what the reader makes of
 * them. The helpers stack up: numbers and strings form nodes, nodes form a version block, and the
 * block is wrapped in a resource section behind PE headers. Most tests hand a block straight to
 * the block reader, while others go through a file on disk or an image in memory. The failing
 * cases also check which fields of the record a refused block has already changed.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include "foundation/version_info.h"

using namespace vellumite;

namespace {

// Low byte first, whatever the byte order of the machine: 0x04D2 is stored as D2 04.
void PutU16(QByteArray& b, uint16_t v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
void PutU32(QByteArray& b, uint32_t v) {
    PutU16(b, uint16_t(v));
    PutU16(b, uint16_t(v >> 16));
}
// Pads by the size of the buffer, so it aligns correctly only if the buffer itself will start at a
// multiple of 4. Node sees to that by padding before it appends a child.
void Pad4(QByteArray& b) {
    while (b.size() % 4) b.append('\0');
}
// Writes one 16-bit unit for each QChar and a closing zero, so "US" takes 6 bytes.
QByteArray Utf16z(const QString& s) {
    QByteArray b;
    for (QChar c : s) PutU16(b, c.unicode());
    PutU16(b, 0);
    return b;
}

// One node of a version block: header, key, value and children, each aligned to 4.
QByteArray Node(const QString& aKey, uint16_t aType, const QByteArray& aValue, uint16_t aValueLength,
                const QList<QByteArray>& aChildren = {}) {
    // Room for three 16-bit fields: total length, value length and type. They are filled in last,
    // because the total is known only when the children are in place.
    QByteArray b(6, '\0');
    b += Utf16z(aKey);
    Pad4(b);
    b += aValue;
    for (const QByteArray& child : aChildren) {
        // The padding goes before a child and not after it, so the total length of a node does not
        // include padding behind its last child.
        Pad4(b);
        b += child;
    }
    const QByteArray length = [&] { QByteArray l; PutU16(l, uint16_t(b.size())); return l; }();
    b[0] = length[0];
    b[1] = length[1];
    // Passed in by the caller because the unit differs: text values count characters, binary
    // values count bytes.
    b[2] = char(aValueLength & 0xFF);
    b[3] = char(aValueLength >> 8);
    b[4] = char(aType);
    return b;
}

QByteArray String(const QString& aName, const QString& aValue) {
    // The length is in characters with the closing zero, so "US" gives 3 although it takes 6
    // bytes.
    return Node(aName, 1, Utf16z(aValue), uint16_t(aValue.size() + 1));
}

// Thirteen 32-bit values make 52 bytes. A smaller size cuts off the tail, which gives a fixed part
// that is too short.
QByteArray Fixed(uint32_t aFileMS, uint32_t aFileLS, uint32_t aProductMS, uint32_t aProductLS, uint32_t aMask,
                 uint32_t aFlags, int aSize = 52) {
    QByteArray b;
    for (uint32_t v : {0xFEEF04BDu, 0x00010000u, aFileMS, aFileLS, aProductMS, aProductLS, aMask, aFlags, 0x40004u,
                       1u, 0u, 0u, 0u})
        PutU32(b, v);
    b.resize(aSize);
    return b;
}

// The name is the language followed by the code page in hexadecimal. A translation number holds
// the language in its low half, so 0x04E40409 belongs to the table "040904E4".
struct TTable {
    QString Name;  // "040904E4"
    QList<QByteArray> Strings;
};

QByteArray Block(const QByteArray& aFixed, const QList<uint32_t>& aTranslations, const QList<TTable>& aTables) {
    QList<QByteArray> tables;
    for (const TTable& t : aTables) tables << Node(t.Name, 1, {}, 0, t.Strings);
    QByteArray translation;
    for (uint32_t t : aTranslations) PutU32(translation, t);
    const QList<QByteArray> children{Node("StringFileInfo", 1, {}, 0, tables),
                                     Node("VarFileInfo", 1, {}, 0, {Node("Translation", 0, translation, uint16_t(translation.size()))})};
    return Node("VS_VERSION_INFO", 0, aFixed, uint16_t(aFixed.size()), children);
}

// A 64-bit PE file with one section holding the resources: type 16, name 1, one language.
QByteArray PeFile(const QByteArray& aVersionBlock) {
    // The address in memory and the offset in the file differ on purpose: a reader that takes one
    // for the other misses the resources.
    const uint32_t sectionRva = 0x1000, sectionOffset = 0x200;
    QByteArray resources;
    // One directory with a single entry takes 24 bytes: a 16-byte header, whose last field counts
    // the entries with a numeric id, and 8 bytes for the entry. That gives the places 0, 24, 48
    // and 72. The high bit of the target marks another directory; without it the target is a data
    // entry.
    auto directory = [&](uint32_t aId, uint32_t aTarget) {
        for (int i = 0; i < 3; ++i) PutU32(resources, 0);
        PutU16(resources, 0);
        PutU16(resources, 1);
        PutU32(resources, aId);
        PutU32(resources, aTarget);
    };
    directory(16, 0x80000000u | 24);        // types at 0, names at 24
    directory(1, 0x80000000u | 48);         // languages at 48
    directory(0x0409, 72);                  // data entry at 72
    // The data entry takes 16 bytes, so the block begins at 72 + 16 = 88. Unlike the directory
    // targets, this is an address in memory and not an offset within the resources.
    PutU32(resources, sectionRva + 88);     // the block at 88
    PutU32(resources, uint32_t(aVersionBlock.size()));
    PutU32(resources, 0);
    PutU32(resources, 0);
    resources += aVersionBlock;

    QByteArray file(0x40, '\0');
    file[0] = 'M';
    file[1] = 'Z';
    // The field at 0x3C gives the place of the PE signature, which follows directly after these
    // 0x40 bytes.
    file[0x3C] = 0x40;
    file += QByteArray("PE\0\0", 4);
    PutU16(file, 0x8664);  // machine
    PutU16(file, 1);       // sections
    PutU32(file, 0);
    PutU32(file, 0);
    PutU32(file, 0);
    // 112 bytes of fields and 16 data directories of 8 bytes each make 240.
    PutU16(file, 240);  // optional header size
    PutU16(file, 0x22);
    QByteArray optional(240, '\0');
    // The two bytes read as 0x020B, the mark of the 64-bit optional header.
    optional[0] = char(0x0B);
    optional[1] = char(0x02);
    qToLittleEndian<uint32_t>(16, optional.data() + 108);
    // The resource directory is the third, so it lies 2 * 8 = 16 bytes into the table at 112:
    // first its address, then its size.
    qToLittleEndian<uint32_t>(sectionRva, optional.data() + 112 + 16);
    qToLittleEndian<uint32_t>(uint32_t(resources.size()), optional.data() + 112 + 20);
    file += optional;
    QByteArray section(40, '\0');
    memcpy(section.data(), ".rsrc", 5);
    // The section header repeats size and address and adds the size and offset in the file, which
    // a reader needs to turn addresses into file positions.
    qToLittleEndian<uint32_t>(uint32_t(resources.size()), section.data() + 8);
    qToLittleEndian<uint32_t>(sectionRva, section.data() + 12);
    qToLittleEndian<uint32_t>(uint32_t(resources.size()), section.data() + 16);
    qToLittleEndian<uint32_t>(sectionOffset, section.data() + 20);
    file += section;
    // The headers end at 64 + 4 + 20 + 240 + 40 = 368, so zeros fill the gap up to 512, where the
    // section begins.
    file.resize(sectionOffset, '\0');
    return file + resources;
}

TTable Table(const QString& aName, const QString& aCompany, const QString& aFileVersion = {}) {
    TTable t{aName, {String("CompanyName", aCompany), String("LegalTrademarks", "TM " + aCompany)}};
    // Without a version text the table has no such string, and the version of the fixed part shows
    // through.
    if (!aFileVersion.isEmpty()) t.Strings << String("FileVersion", aFileVersion);
    return t;
}

} // namespace

TEST(VersionInfo, AProgramsBlockFromItsFile) {
    // File version 8.0.2.1234, product 8.0.0.0, debug and patched flags (patched not in the mask).
    const QByteArray block = Block(Fixed(0x00080000, 0x000204D2, 0x00080000, 0, 0x3F & ~4u, 1 | 4 | 32), {0x04E40409},
                                   {Table("040904E4", "Ostrel")});
    QTemporaryDir dir;
    const QString name = dir.filePath("program.exe");
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PeFile(block));
    file.close();
    TVersionInfo info;
    ASSERT_TRUE(GetVersionInfo(name, info));
    EXPECT_EQ(info.FileVersionEx.Major, 8);
    EXPECT_EQ(info.FileVersionEx.Minor, 0);
    EXPECT_EQ(info.FileVersionEx.Release, 2);
    EXPECT_EQ(info.FileVersionEx.Build, 1234);
    // The major number sits in the lowest 16 bits, followed by minor, release and build, so
    // comparing two packed values as numbers would rank the build first.
    EXPECT_EQ(info.FileVersionEx.Version(), 8ull | 2ull << 32 | 1234ull << 48);
    EXPECT_EQ(info.FileVersion, "8.0.2.1234");
    EXPECT_EQ(info.ProductVersion, "8.0.0.0");
    EXPECT_EQ(info.FileType, 1u);
    EXPECT_EQ(info.FileOS, 0x40004u);
    // The flags 1 + 4 + 32 pass through the mask 0x3B, which lacks 4, so 1 and 32 remain.
    EXPECT_TRUE(info.FileFlagsEx.DebugBuild);
    EXPECT_FALSE(info.FileFlagsEx.Patched);
    EXPECT_TRUE(info.FileFlagsEx.SpecialBuild);
    EXPECT_FALSE(info.FileFlagsEx.PreRelease);
    EXPECT_EQ(info.CompanyName, "Ostrel");
    EXPECT_EQ(info.LegalTrademakrs, "TM Ostrel");
    EXPECT_TRUE(info.Comments.isEmpty());
}

// Which string table is read, and what the strings replace.
TEST(VersionInfo, TheStringTableOfTheTranslation) {
    struct TCase {
        const char* Name;
        QList<uint32_t> Translations;
        QString Company;
        QString FileVersion;
    };
    const uint32_t german = 0x04E40407;
    // US English with code page 04E4 is preferred wherever it stands in the list; otherwise the
    // first translation is used. In the last case the second entry has the same language but
    // another code page, so German stays.
    const TCase cases[] = {
        {"US English second", {german, 0x04E40409}, "US", "8.0.0.0"},
        {"only German", {german}, "DE", "8.0.0.0"},
        {"German then another", {german, 0x04B00409}, "DE", "8.0.0.0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray block = Block(Fixed(0x00080000, 0, 0x00080000, 0, 0, 0), c.Translations,
                                       {Table("040704E4", "DE"), Table("040904E4", "US")});
        TVersionInfo info;
        ASSERT_TRUE(ReadVersionInfoBlock(block, info));
        EXPECT_EQ(info.CompanyName, c.Company);
        EXPECT_EQ(info.FileVersion, c.FileVersion);
    }
    // A FileVersion string other than the fixed version wins.
    const QByteArray block =
        Block(Fixed(0x00080000, 0, 0, 0, 0, 0), {0x04E40409}, {Table("040904E4", "US", "8.0 beta")});
    TVersionInfo info;
    ASSERT_TRUE(ReadVersionInfoBlock(block, info));
    EXPECT_EQ(info.FileVersion, "8.0 beta");
    EXPECT_EQ(info.FileVersionEx.Major, 8);
}

// What fails, and what the record holds then.
TEST(VersionInfo, BlocksThatAreRefused) {
    TVersionInfo info;
    info.CompanyName = "before";
    // A fixed part of 48 bytes: nothing is read.
    EXPECT_FALSE(ReadVersionInfoBlock(Block(Fixed(0x00010000, 0, 0, 0, 0, 0, 48), {0x04E40409}, {}), info));
    // The record now holds 0, while the text set before the call is still in it, as the next
    // checks show.
    EXPECT_EQ(info.FileVersionEx.Major, 0);
    // No translation list: the fixed part is read, the strings are not.
    EXPECT_FALSE(ReadVersionInfoBlock(Block(Fixed(0x00010000, 0, 0, 0, 0, 0), {}, {Table("040904E4", "US")}), info));
    // A false result does not mean an untouched record: the number has already been replaced.
    EXPECT_EQ(info.FileVersionEx.Major, 1);
    EXPECT_EQ(info.CompanyName, "before");
    // No string table for the translation: true, the strings stay.
    EXPECT_TRUE(ReadVersionInfoBlock(Block(Fixed(0x00020000, 0, 0, 0, 0, 0), {0x04E40409}, {}), info));
    EXPECT_EQ(info.CompanyName, "before");

    // Damaged files: every cut of a good one, and lengths that point outside.
    const QByteArray good = PeFile(Block(Fixed(0x00080000, 0, 0, 0, 0, 0), {0x04E40409}, {Table("040904E4", "US")}));
    ASSERT_TRUE(ReadVersionInfoFromImage(good, info));
    // The remainder of the length after division by 4 changes with each step of 7, so the cuts
    // fall on aligned places as well as between them. Each cut gets a fresh record.
    for (qsizetype cut = 0; cut < good.size(); cut += 7) {
        TVersionInfo partial;
        EXPECT_FALSE(ReadVersionInfoFromImage(good.left(cut), partial)) << cut;
    }
    QByteArray wild = good;
    // The section starts at 0x200 in the file and the block 88 bytes into it. The length now
    // claims 65535 bytes, far more than the file holds.
    qToLittleEndian<uint16_t>(0xFFFF, wild.data() + 0x200 + 88);  // the block's length
    EXPECT_FALSE(ReadVersionInfoFromImage(wild, info));
    EXPECT_FALSE(GetVersionInfo("/nonexistent/file.exe", info));
    EXPECT_FALSE(ReadVersionInfoFromImage(QByteArray("\x7F" "ELF", 4), info));
}
