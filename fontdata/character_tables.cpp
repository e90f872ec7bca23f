#include "fontdata/character_tables.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <cstring>
#include <zlib.h>

#include "fontdata/adobe_glyph_list.h"
#include "fontdata/carried_data.h"
#include "fontdata/unicode_names.h"

namespace vellumite {

namespace {

// The table is made and read by the same build on the same machine, so its records are
// in the machine's own byte order; the header's order mark refuses any other.
constexpr uint32_t kMagic = 0x54434C56;  // "VLCT"
constexpr uint32_t kVersion = 1;
constexpr uint32_t kByteOrderMark = 0x01020304;
constexpr int kMaxSources = 8;

struct TTableHeader {
    uint32_t Magic;
    uint32_t Version;
    uint32_t ByteOrder;
    uint32_t SourceCount;
    uint32_t SourceSize[kMaxSources];
    uint32_t SourceCrc[kMaxSources];
    uint32_t MappingCount;
    uint32_t MappingsOffset;
    uint32_t NameCount;
    uint32_t NamesOffset;
    uint32_t TextOffset;
    uint32_t TextLength;  // UTF-16 units
    uint32_t TotalSize;
};

// One entry of the Unicode character table.
struct TMappingRecord {
    int32_t UnicodeValue;
    uint32_t NameOffset;  // UTF-16 units into the text
    uint32_t NameLength;
    int32_t CanonicalCombiningClass;
    uint8_t GeneralCategory;
    uint8_t BidiClass;
    uint8_t DecompositionType;
    uint8_t Reserved;
    int32_t Decomposition[4];
    int32_t UppercaseMapping;
    int32_t LowercaseMapping;
};

// One production glyph name.
struct TNameRecord {
    int32_t Codepoint;
    uint32_t NameOffset;
    uint32_t NameLength;
};

static_assert(sizeof(TTableHeader) % 4 == 0 && sizeof(TMappingRecord) % 4 == 0 && sizeof(TNameRecord) % 4 == 0);

uint32_t Crc(const QByteArray& aBytes) {
    uLong crc = crc32(0L, nullptr, 0);
    const auto* p = reinterpret_cast<const Bytef*>(aBytes.constData());
    for (qsizetype left = aBytes.size(); left > 0;) {
        const uInt n = static_cast<uInt>(std::min<qsizetype>(left, 1 << 30));
        crc = crc32(crc, p, n);
        p += n;
        left -= n;
    }
    return static_cast<uint32_t>(crc);
}

// Collects the text of the names, each name once.
class TTextPool {
public:
    uint32_t Add(const QString& aText) {
        const auto found = fOffsets.constFind(aText);
        if (found != fOffsets.constEnd()) return *found;
        const uint32_t offset = static_cast<uint32_t>(fText.size());
        fText += aText;
        fOffsets.insert(aText, offset);
        return offset;
    }
    const QString& Text() const { return fText; }

private:
    QString fText;
    QHash<QString, uint32_t> fOffsets;
};

template <typename T> void Append(QByteArray& aOut, const T& aValue) {
    aOut.append(reinterpret_cast<const char*>(&aValue), sizeof(T));
}

template <typename T> T At(const char* aData, size_t aOffset) {
    T value;
    std::memcpy(&value, aData + aOffset, sizeof(T));
    return value;
}

} // namespace

QList<QByteArray> CharacterTableSources() {
    return {CarriedValue("riUnicode"), CarriedValue("riScripts"), CarriedValue("qzkRIAGLFN")};
}

QByteArray BuildCharacterTables(const TUnicodeNames& aNames, const TGlyphNames& aProductionNames,
                                const QList<QByteArray>& aSources) {
    if (aSources.size() > kMaxSources) return {};
    TTextPool pool;
    QByteArray mappings;
    for (int i = 0; i < aNames.Count(); ++i) {
        const TUnicodeMapping& m = *aNames.Items(i);
        TMappingRecord r{};
        r.UnicodeValue = m.UnicodeValue;
        r.NameOffset = pool.Add(m.UnicodeName);
        r.NameLength = static_cast<uint32_t>(m.UnicodeName.size());
        r.CanonicalCombiningClass = m.CanonicalCombiningClass;
        r.GeneralCategory = m.GeneralCategory;
        r.BidiClass = m.BidiClass;
        r.DecompositionType = m.DecompositionType;
        r.Decomposition[0] = m.DecompositionMapping1;
        r.Decomposition[1] = m.DecompositionMapping2;
        r.Decomposition[2] = m.DecompositionMapping3;
        r.Decomposition[3] = m.DecompositionMapping4;
        r.UppercaseMapping = m.UppercaseMapping;
        r.LowercaseMapping = m.LowercaseMapping;
        Append(mappings, r);
    }
    QByteArray names;
    for (int i = 0; i < aProductionNames.Count(); ++i) {
        const TGlyphName& n = *aProductionNames.Items(i);
        const TNameRecord r{n.Codepoint, pool.Add(n.GlyphName), static_cast<uint32_t>(n.GlyphName.size())};
        Append(names, r);
    }

    TTableHeader h{};
    h.Magic = kMagic;
    h.Version = kVersion;
    h.ByteOrder = kByteOrderMark;
    h.SourceCount = static_cast<uint32_t>(aSources.size());
    for (qsizetype i = 0; i < aSources.size(); ++i) {
        h.SourceSize[i] = static_cast<uint32_t>(aSources[i].size());
        h.SourceCrc[i] = Crc(aSources[i]);
    }
    h.MappingCount = static_cast<uint32_t>(aNames.Count());
    h.MappingsOffset = sizeof(TTableHeader);
    h.NameCount = static_cast<uint32_t>(aProductionNames.Count());
    h.NamesOffset = h.MappingsOffset + static_cast<uint32_t>(mappings.size());
    h.TextOffset = h.NamesOffset + static_cast<uint32_t>(names.size());
    h.TextLength = static_cast<uint32_t>(pool.Text().size());
    h.TotalSize = h.TextOffset + h.TextLength * 2;

    QByteArray table;
    table.reserve(h.TotalSize);
    Append(table, h);
    table += mappings;
    table += names;
    table.append(reinterpret_cast<const char*>(pool.Text().utf16()), pool.Text().size() * 2);
    return table;
}

TCharacterTables::TCharacterTables(const QByteArray& aTable, const QList<QByteArray>& aSources) {
    if (static_cast<size_t>(aTable.size()) < sizeof(TTableHeader) || aSources.size() > kMaxSources) return;
    // The records are read in place: the text must sit on UTF-16 boundaries.
    if (reinterpret_cast<uintptr_t>(aTable.constData()) % alignof(char16_t) != 0) return;
    const auto h = At<TTableHeader>(aTable.constData(), 0);
    if (h.Magic != kMagic || h.Version != kVersion || h.ByteOrder != kByteOrderMark ||
        h.SourceCount != static_cast<uint32_t>(aSources.size()) || h.TotalSize != static_cast<uint64_t>(aTable.size()))
        return;
    const uint64_t mappingsEnd = h.MappingsOffset + uint64_t{h.MappingCount} * sizeof(TMappingRecord);
    const uint64_t namesEnd = h.NamesOffset + uint64_t{h.NameCount} * sizeof(TNameRecord);
    if (h.MappingsOffset < sizeof(TTableHeader) || mappingsEnd > h.NamesOffset || namesEnd > h.TextOffset ||
        h.TextOffset % 2 != 0 || h.TextOffset + uint64_t{h.TextLength} * 2 != h.TotalSize)
        return;
    for (qsizetype i = 0; i < aSources.size(); ++i)
        if (h.SourceSize[i] != static_cast<uint32_t>(aSources[i].size()) || h.SourceCrc[i] != Crc(aSources[i]))
            return;
    fData = aTable.constData();
    fMappingCount = h.MappingCount;
    fMappingsOffset = h.MappingsOffset;
    fNameCount = h.NameCount;
    fNamesOffset = h.NamesOffset;
    fTextOffset = h.TextOffset;
    fTextLength = h.TextLength;
    fValid = true;
}

namespace {

// The text of a record, sharing the table's bytes; empty when the range is outside it.
QString TextAt(const char* aData, uint32_t aTextOffset, uint32_t aTextLength, uint32_t aOffset, uint32_t aLength) {
    if (aLength == 0 || uint64_t{aOffset} + aLength > aTextLength) return {};
    return QString::fromRawData(reinterpret_cast<const QChar*>(aData + aTextOffset) + aOffset, aLength);
}

} // namespace

void TCharacterTables::FillUnicodeNames(TUnicodeNames& aNames) const {
    if (!fValid) return;
    std::vector<std::unique_ptr<TUnicodeMapping>> items;
    items.reserve(fMappingCount);
    for (uint32_t i = 0; i < fMappingCount; ++i) {
        const auto r = At<TMappingRecord>(fData, fMappingsOffset + size_t{i} * sizeof(TMappingRecord));
        auto m = std::make_unique<TUnicodeMapping>();
        m->UnicodeValue = r.UnicodeValue;
        m->UnicodeName = TextAt(fData, fTextOffset, fTextLength, r.NameOffset, r.NameLength);
        m->CanonicalCombiningClass = r.CanonicalCombiningClass;
        m->GeneralCategory = static_cast<TGeneralCategory>(r.GeneralCategory);
        m->BidiClass = static_cast<TBidiClass>(r.BidiClass);
        m->DecompositionType = static_cast<TDecompositionType>(r.DecompositionType);
        m->DecompositionMapping1 = r.Decomposition[0];
        m->DecompositionMapping2 = r.Decomposition[1];
        m->DecompositionMapping3 = r.Decomposition[2];
        m->DecompositionMapping4 = r.Decomposition[3];
        m->UppercaseMapping = r.UppercaseMapping;
        m->LowercaseMapping = r.LowercaseMapping;
        items.push_back(std::move(m));
    }
    aNames.Assign(std::move(items));
}

void TCharacterTables::AddProductionNames(TGlyphNames& aList) const {
    if (!fValid) return;
    QSet<QString> given;
    for (int i = 0; i < aList.Count(); ++i) given.insert(aList.Items(i)->GlyphName);
    TGlyphNameList items;
    items.reserve(fNameCount);
    for (uint32_t i = 0; i < fNameCount; ++i) {
        const auto r = At<TNameRecord>(fData, fNamesOffset + size_t{i} * sizeof(TNameRecord));
        QString name = TextAt(fData, fTextOffset, fTextLength, r.NameOffset, r.NameLength);
        // The table holds each name once; only names the list held before can repeat.
        if (name.isEmpty() || (!given.isEmpty() && given.contains(name))) continue;
        items.push_back(std::make_unique<TGlyphName>(r.Codepoint, name));
    }
    aList.AddNames(std::move(items));
}

} // namespace vellumite
