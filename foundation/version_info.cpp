/*
 * Extracts version data from a Windows program in two stages. The first walks the PE headers and
 * the three-level resource tree to the raw version block; the second reads that block as a tree of
 * nodes, each with a key, a value and children. Reads go through one little-endian reader that
 * refuses offsets outside the bytes, so a failed step ends the walk. The fixed numbers are stored
 * before the translation is looked up, and the strings come last because the translation names
 * their table.
 */
#include "foundation/version_info.h"

#include <QFile>
#include <QStringList>
#include <array>

namespace vellumite {

namespace {

// Files larger than this are not looked into.
constexpr qint64 kMaxImageSize = qint64(1) << 30;
constexpr uint32_t kResourceVersion = 16;   // RT_VERSION
constexpr uint32_t kVersionResourceId = 1;  // VS_VERSION_INFO
constexpr uint32_t kUSEnglishAnsi = 0x04E40409;
// Laid out as a translation entry reads in little-endian order: the language 0x0409 in the low
// word, the code page 0x04E4 (1252) in the high word.
constexpr size_t kFixedFileInfoSize = 52;

// Little-endian reads at offsets of a byte block; a read outside the block fails.
class TLittleEndianBytes {
public:
    // Keeps a bare pointer into the array, so the array must outlive this reader and stay
    // unchanged while it is in use.
    explicit TLittleEndianBytes(const QByteArray& aBytes)
        : fData(reinterpret_cast<const uint8_t*>(aBytes.constData())), fSize(size_t(aBytes.size())) {}

    size_t Size() const { return fSize; }
    // The length is compared with what remains after the offset, not added to it, so a huge offset
    // or length can't wrap around and pass.
    bool Has(size_t aOffset, size_t aLength) const { return aOffset <= fSize && aLength <= fSize - aOffset; }
    bool U16(size_t aOffset, uint16_t& aValue) const {
        if (!Has(aOffset, 2)) return false;
        aValue = uint16_t(fData[aOffset] | fData[aOffset + 1] << 8);
        return true;
    }
    // Built from two 16-bit reads, so the offset needs no alignment. If either read fails, aValue
    // keeps its former content.
    bool U32(size_t aOffset, uint32_t& aValue) const {
        uint16_t low = 0, high = 0;
        if (!U16(aOffset, low) || !U16(aOffset + 2, high)) return false;
        aValue = uint32_t(low) | uint32_t(high) << 16;
        return true;
    }
    // UTF-16 text from aOffset up to its terminating zero or aEnd; aNext is after the zero.
    QString Text(size_t aOffset, size_t aEnd, size_t& aNext) const {
        QString text;
        size_t p = aOffset;
        uint16_t unit = 0;
        // A text without a terminating zero stops at aEnd, or one byte before it when the length
        // is odd.
        while (p + 2 <= aEnd && U16(p, unit)) {
            p += 2;
            if (unit == 0) break;
            text.append(QChar(unit));
        }
        aNext = p;
        return text;
    }

private:
    const uint8_t* fData;
    size_t fSize;
};

// Rounds up to a multiple of four: 5 gives 8, and 8 stays 8.
size_t Align4(size_t aOffset) { return (aOffset + 3) & ~size_t(3); }

// One node of the version block: its key, its value and where its children lie.
struct TVersionNode {
    size_t End = 0;
    QString Key;
    uint16_t Type = 0;  // 1: text, 0: binary
    size_t ValueOffset = 0;
    size_t ValueSize = 0;  // in bytes
    size_t ChildrenOffset = 0;
};

// A node starts with three 16-bit words (total length, value length, type), then the key, the
// value and the children, the last two aligned to four bytes. Both failing returns come before the
// first write to aNode, so a refused node leaves it as it was.
bool ReadNode(const TLittleEndianBytes& aBytes, size_t aOffset, size_t aLimit, TVersionNode& aNode) {
    uint16_t length = 0, valueLength = 0, type = 0;
    if (!aBytes.U16(aOffset, length) || !aBytes.U16(aOffset + 2, valueLength) || !aBytes.U16(aOffset + 4, type))
        return false;
    // A length of at least six covers the header and guarantees that FindChild moves forward from
    // one sibling to the next. The limit keeps a child inside its parent.
    if (length < 6 || aOffset + length > aLimit) return false;
    aNode.End = aOffset + length;
    aNode.Type = type;
    size_t afterKey = 0;
    aNode.Key = aBytes.Text(aOffset + 6, aNode.End, afterKey);
    // The padding may lead past the end of the node. Without this cap the subtraction for
    // ValueSize below could wrap to a huge number.
    aNode.ValueOffset = std::min(Align4(afterKey), aNode.End);
    // A text value counts UTF-16 units, a binary one bytes; a value reaching beyond its
    // node is cut at the node's end.
    const size_t declared = type == 1 ? size_t(valueLength) * 2 : size_t(valueLength);
    aNode.ValueSize = std::min(declared, aNode.End - aNode.ValueOffset);
    aNode.ChildrenOffset = std::min(Align4(aNode.ValueOffset + aNode.ValueSize), aNode.End);
    return true;
}

// The child of aParent with the key aKey (compared without case).
bool FindChild(const TLittleEndianBytes& aBytes, const TVersionNode& aParent, const QString& aKey, TVersionNode& aChild) {
    size_t p = aParent.ChildrenOffset;
    while (p < aParent.End) {
        if (!ReadNode(aBytes, p, aParent.End, aChild)) return false;
        if (aChild.Key.compare(aKey, Qt::CaseInsensitive) == 0) return true;
        p = Align4(aChild.End);
    }
    return false;
}

// The node at a path of keys below the root; the root itself for an empty path.
bool Query(const TLittleEndianBytes& aBytes, const QStringList& aPath, TVersionNode& aNode) {
    if (!ReadNode(aBytes, 0, aBytes.Size(), aNode)) return false;
    for (const QString& key : aPath) {
        // The parent must stay intact while its children are searched, hence the separate node,
        // copied only after a match.
        TVersionNode child;
        if (!FindChild(aBytes, aNode, key, child)) return false;
        aNode = child;
    }
    return true;
}

// A version from its two double words, most significant first.
TVersionRec VersionOf(uint32_t aMostSignificant, uint32_t aLeastSignificant) {
    return {uint16_t(aMostSignificant >> 16), uint16_t(aMostSignificant), uint16_t(aLeastSignificant >> 16),
            uint16_t(aLeastSignificant)};
}

QString VersionText(const TVersionRec& aVersion) {
    return QStringLiteral("%1.%2.%3.%4").arg(aVersion.Major).arg(aVersion.Minor).arg(aVersion.Release).arg(aVersion.Build);
}

// Maps a relative virtual address of a PE file to its file offset.
class TImageSections {
public:
    TImageSections(const TLittleEndianBytes& aBytes, size_t aTable, uint16_t aCount) : fBytes(aBytes), fTable(aTable), fCount(aCount) {}

    // Finds the section that holds the address and moves it by that section's position in the
    // file. With the section at address 0x1000 and its data at file offset 0x400, the address
    // 0x1234 becomes 0x634.
    bool Offset(uint32_t aRva, size_t aLength, size_t& aOffset) const {
        for (uint16_t i = 0; i < fCount; ++i) {
            const size_t s = fTable + size_t(i) * 40;
            uint32_t virtualSize = 0, virtualAddress = 0, rawSize = 0, rawPointer = 0;
            if (!fBytes.U32(s + 8, virtualSize) || !fBytes.U32(s + 12, virtualAddress) || !fBytes.U32(s + 16, rawSize) ||
                !fBytes.U32(s + 20, rawPointer))
                return false;
            // Either size can be the larger one, so the greater decides whether the address
            // belongs here. The sum below is taken in 64 bits because a section near the top of
            // the address range would overflow 32.
            const uint64_t span = std::max(virtualSize, rawSize);
            if (aRva < virtualAddress || uint64_t(aRva) >= uint64_t(virtualAddress) + span) continue;
            const uint64_t inSection = aRva - virtualAddress;
            // Addresses past the raw data exist only in memory and have no bytes in the file to
            // read.
            if (inSection + aLength > rawSize) return false;
            const uint64_t offset = uint64_t(rawPointer) + inSection;
            if (!fBytes.Has(size_t(offset), aLength)) return false;
            aOffset = size_t(offset);
            return true;
        }
        return false;
    }

private:
    const TLittleEndianBytes& fBytes;
    size_t fTable;
    uint16_t fCount;
};

// The entry of the resource directory at aDirectory to follow: the one with aId, or
// the first one when aId is 0 or not there. Answers the entry's offset field.
bool ResourceEntry(const TLittleEndianBytes& aBytes, size_t aDirectory, uint32_t aId, bool aIdRequired, uint32_t& aTarget) {
    uint16_t named = 0, ids = 0;
    if (!aBytes.U16(aDirectory + 12, named) || !aBytes.U16(aDirectory + 14, ids)) return false;
    const size_t count = size_t(named) + ids;
    // The whole entry table is checked here, which is why the reads in the loop can ignore their
    // results.
    if (count == 0 || !aBytes.Has(aDirectory + 16, count * 8)) return false;
    bool found = false;
    for (size_t i = 0; i < count; ++i) {
        uint32_t name = 0, target = 0;
        aBytes.U32(aDirectory + 16 + i * 8, name);
        aBytes.U32(aDirectory + 20 + i * 8, target);
        // A set high bit marks an entry with a text name instead of a number; it can't match aId
        // but may still serve as the first entry.
        if ((name & 0x80000000u) == 0 && name == aId) {
            aTarget = target;
            return true;
        }
        if (!found) {
            aTarget = target;
            found = true;
        }
    }
    return !aIdRequired && found;
}

} // namespace

QByteArray FindVersionResource(const QByteArray& aFile) {
    const TLittleEndianBytes bytes(aFile);
    uint16_t mz = 0, sectionCount = 0, optionalSize = 0, magic = 0;
    uint32_t peOffset = 0, signature = 0;
    // The file must begin with "MZ"; the double word at 0x3C tells where the "PE" signature lies.
    if (!bytes.U16(0, mz) || mz != 0x5A4D || !bytes.U32(0x3C, peOffset)) return {};
    if (!bytes.U32(peOffset, signature) || signature != 0x00004550) return {};
    const size_t coff = size_t(peOffset) + 4;
    if (!bytes.U16(coff + 2, sectionCount) || !bytes.U16(coff + 16, optionalSize)) return {};
    const size_t optional = coff + 20;
    if (!bytes.U16(optional, magic)) return {};
    size_t directories = 0, directoryCount = 0;
    // The 32-bit and 64-bit optional headers differ in size before the data directories; in both,
    // the directory count is the four bytes just ahead of them.
    if (magic == 0x10B) directories = 96, directoryCount = 92;
    else if (magic == 0x20B) directories = 112, directoryCount = 108;
    else return {};
    uint32_t count = 0, resourceRva = 0, resourceSize = 0;
    // The resource directory is the third entry, at index 2, so its eight bytes start 16 into the
    // table.
    if (!bytes.U32(optional + directoryCount, count) || count < 3) return {};
    if (directories + 3 * 8 > optionalSize) return {};
    if (!bytes.U32(optional + directories + 16, resourceRva) || !bytes.U32(optional + directories + 20, resourceSize))
        return {};
    if (resourceRva == 0 || resourceSize < 16) return {};
    // The section table follows the optional header directly, at the size the file declares for
    // it.
    const TImageSections sections(bytes, optional + optionalSize, sectionCount);
    size_t root = 0;
    if (!sections.Offset(resourceRva, 16, root)) return {};
    // Three levels: the resource type, the resource's name, its language.
    uint32_t target = 0;
    // The high bit says that the entry leads to another directory. The remaining bits count from
    // the resource root, not from the start of the file.
    if (!ResourceEntry(bytes, root, kResourceVersion, true, target) || (target & 0x80000000u) == 0) return {};
    const size_t names = root + (target & 0x7FFFFFFFu);
    if (!ResourceEntry(bytes, names, kVersionResourceId, false, target) || (target & 0x80000000u) == 0) return {};
    const size_t languages = root + (target & 0x7FFFFFFFu);
    // At the language level the target must be a data entry, so here a set high bit is the
    // failure.
    if (!ResourceEntry(bytes, languages, 0, false, target) || (target & 0x80000000u) != 0) return {};
    const size_t entry = root + target;
    uint32_t dataRva = 0, dataSize = 0;
    if (!bytes.U32(entry, dataRva) || !bytes.U32(entry + 4, dataSize) || dataSize == 0) return {};
    size_t data = 0;
    // Unlike the offsets inside the tree, the data entry holds an image address, so it has to go
    // through the section table again.
    if (!sections.Offset(dataRva, dataSize, data)) return {};
    return aFile.mid(qsizetype(data), qsizetype(dataSize));
}

bool ReadVersionInfoBlock(const QByteArray& aBlock, TVersionInfo& aInfo) {
    const TLittleEndianBytes bytes(aBlock);
    TVersionNode node;
    if (!Query(bytes, {}, node) || node.ValueSize != kFixedFileInfoSize) return false;
    const size_t fixed = node.ValueOffset;
    std::array<uint32_t, 13> f{};  // signature ... file date
    // These reads can't fail: the value is exactly 52 bytes, thirteen double words, and ReadNode
    // has kept it inside the block.
    for (size_t i = 0; i < f.size(); ++i) bytes.U32(fixed + i * 4, f[i]);
    aInfo.FileVersionEx = VersionOf(f[2], f[3]);
    // The numeric texts stand in for the strings; a "FileVersion" or "ProductVersion" found in the
    // string table replaces them further down.
    aInfo.FileVersion = VersionText(aInfo.FileVersionEx);
    aInfo.ProductVersionEx = VersionOf(f[4], f[5]);
    aInfo.ProductVersion = VersionText(aInfo.ProductVersionEx);
    aInfo.FileFlagsMask = f[6];
    aInfo.FileFlags = f[7];
    aInfo.FileOS = f[8];
    aInfo.FileType = f[9];
    aInfo.FileSubType = f[10];
    // A flag counts only if the mask declares its bit valid.
    const auto flag = [&](uint32_t aBit) { return (aInfo.FileFlags & aBit) != 0 && (aInfo.FileFlagsMask & aBit) != 0; };
    aInfo.FileFlagsEx.DebugBuild = flag(1);
    aInfo.FileFlagsEx.PreRelease = flag(2);
    aInfo.FileFlagsEx.Patched = flag(4);
    aInfo.FileFlagsEx.PrivateBuild = flag(8);
    aInfo.FileFlagsEx.SpecialBuild = flag(32);

    TVersionNode translation;
    if (!Query(bytes, {QStringLiteral("VarFileInfo"), QStringLiteral("Translation")}, translation) ||
        translation.ValueSize < 4)
        return false;
    // The first translation is the default, and US English takes its place wherever it stands in
    // the list.
    uint32_t chosen = 0;
    bytes.U32(translation.ValueOffset, chosen);
    for (size_t p = 0; p + 4 <= translation.ValueSize; p += 4) {
        uint32_t entry = 0;
        bytes.U32(translation.ValueOffset + p, entry);
        if (entry == kUSEnglishAnsi) chosen = entry;
    }
    // The language first, then the code page.
    const QString table = QStringLiteral("%1%2")
                              .arg(chosen & 0xFFFF, 4, 16, QLatin1Char('0'))
                              .arg(chosen >> 16, 4, 16, QLatin1Char('0'))
                              .toUpper();
    const std::pair<const char*, QString TVersionInfo::*> strings[] = {
        {"Comments", &TVersionInfo::Comments},
        {"CompanyName", &TVersionInfo::CompanyName},
        {"FileDescription", &TVersionInfo::FileDescription},
        {"FileVersion", &TVersionInfo::FileVersion},
        {"InternalName", &TVersionInfo::InternalName},
        {"LegalCopyright", &TVersionInfo::LegalCopyright},
        {"LegalTrademarks", &TVersionInfo::LegalTrademakrs},
        {"OriginalFilename", &TVersionInfo::OriginalFilename},
        {"PrivateBuild", &TVersionInfo::PrivateBuild},
        {"ProductName", &TVersionInfo::ProductName},
        {"ProductVersion", &TVersionInfo::ProductVersion},
        {"SpecialBuild", &TVersionInfo::SpecialBuild},
    };
    // Each string is looked up from the root anew. A missing or zero-length one is skipped, so the
    // field keeps what it had.
    for (const auto& [name, field] : strings) {
        TVersionNode value;
        if (!Query(bytes, {QStringLiteral("StringFileInfo"), table, QString::fromLatin1(name)}, value) ||
            value.ValueSize == 0)
            continue;
        size_t next = 0;
        aInfo.*field = bytes.Text(value.ValueOffset, value.ValueOffset + value.ValueSize, next);
    }
    return true;
}

bool ReadVersionInfoFromImage(const QByteArray& aFile, TVersionInfo& aInfo) {
    const QByteArray block = FindVersionResource(aFile);
    return !block.isEmpty() && ReadVersionInfoBlock(block, aInfo);
}

bool GetVersionInfo(const QString& aFileName, TVersionInfo& aInfo) {
    QFile file(aFileName);
    // The whole file is read into memory, so its size is limited before that happens.
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0 || file.size() > kMaxImageSize) return false;
    const QByteArray bytes = file.readAll();
    // A short read counts as a failure rather than being parsed as a truncated image.
    return bytes.size() == file.size() && ReadVersionInfoFromImage(bytes, aInfo);
}

} // namespace vellumite
