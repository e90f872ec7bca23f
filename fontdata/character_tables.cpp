#include "fontdata/character_tables.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <algorithm>
#include <cstring>

#include "fontdata/adobe_glyph_list.h"
#include "fontdata/carried_data.h"
#include "fontdata/code_point_runs.h"
#include "fontdata/font_vendors.h"
#include "fontdata/unicode_blocks.h"
#include "fontdata/unicode_mirroring_joining.h"
#include "fontdata/unicode_names.h"
#include "fontdata/unicode_scripts.h"

namespace vellumite {

namespace {

// The table is made and read by the same build on the same machine, so its records are
// in the machine's own byte order; the header's order mark refuses any other.
constexpr uint32_t kMagic = 0x54434C56;  // "VLCT"
constexpr uint32_t kVersion = 11;
constexpr uint32_t kByteOrderMark = 0x01020304;
constexpr int kMaxSources = 12;

// The stored values the table is made from, in the order of its marks.
const char* const kSourceComponents[] = {"riUnicode",       "riScripts", "qzkRIAGLFN", "riBlocks",
                                         "riArabicShaping", "riOmpl",    "riVendors",  "riLegacyGlyphNames"};

// The sections of the table, each an array of one record type.
enum TSectionKind {
    skMappings,          // TMappingRecord
    skProductionNames,   // uint32_t, where each production name's text starts, in code-point
                         // order, and where the last one ends: the names' texts lie one after
                         // the other (their code points are skProductionNameCodePointRuns)
    skScripts,           // TScriptRecord, sorted by start
    skScriptTags,        // TTagRecord, in the order a load first meets them
    skBlocks,            // TBlockRecord
    skArabicShaping,     // TCodeValueRecord (code point, joining type), sorted
    skMirroring,         // TCodeValueRecord (code point, mirror), sorted
    skGlyphList,         // TNameRecord, sorted by code point
    skLegacyGlyphNames,  // TTextPairRecord (new name, old name)
    skVendors,           // TTextPairRecord (ID, name), as a load leaves the list
    skCanonicals,        // TCanonicalRecord, in the order of the character table's list
    skCanonicalMappings, // int32_t, the canonicals' code points one after the other
    skProductionNameIndex, // TGlyphNames::TNameSlot, the production names' name index
    // The code points and categories a font's characters are looked up in, side by side.
    skMappingCodePointRuns, // TCodePointRun, the code points of the TMappingRecords, in their order
    skProductionNameCodePointRuns, // TCodePointRun, the code points of the production names
    skMappingCategories, // uint8_t, the general category of each TMappingRecord, in its order
    skProductionNameFilter, // uint64_t, a TNameFilter of the production names
    skSectionCount
};

struct TSectionRecord {
    uint32_t Offset;
    uint32_t Count;
};

struct TTableHeader {
    uint32_t Magic;
    uint32_t Version;
    uint32_t ByteOrder;
    uint32_t SourceCount;
    uint32_t SourceSize[kMaxSources];
    uint32_t SourceCrc[kMaxSources];
    TSectionRecord Sections[skSectionCount];
    uint32_t TextOffset;
    uint32_t TextLength;  // UTF-16 units
    uint32_t TotalSize;
};

// A text of the table: UTF-16 units into its text.
struct TTextRef {
    uint32_t Offset;
    uint32_t Length;
};

// One entry of the Unicode character table.
struct TMappingRecord {
    int32_t UnicodeValue;
    TTextRef Name;
    int32_t CanonicalCombiningClass;
    uint8_t GeneralCategory;
    uint8_t BidiClass;
    uint8_t DecompositionType;
    uint8_t Reserved;
    int32_t Decomposition[4];
    int32_t UppercaseMapping;
    int32_t LowercaseMapping;
};

// One glyph name, with the hash the list's name index keeps of it.
struct TNameRecord {
    int32_t Codepoint;
    TTextRef Name;
    uint32_t Hash;
};

struct TTagRecord {
    uint8_t Length;
    uint8_t Chars[4];
    uint8_t Reserved[3];
};

// One script range.
struct TScriptRecord {
    int32_t StartCode;
    int32_t EndCode;
    TTextRef Name;
    TTagRecord Script;
};

// One block with what the character table tells of it.
struct TBlockRecord {
    int32_t StartCode;
    int32_t EndCode;
    int32_t LastChar;
    int32_t Size;
    int32_t CharCount;
    uint32_t HasKnownUnicodeNames;
    TTextRef BlockName;
    TTextRef CharNameFirst;
    TTextRef CharNameLast;
};

struct TCodeValueRecord {
    uint32_t Code;
    uint32_t Value;
};

struct TTextPairRecord {
    TTextRef First;
    TTextRef Second;
};

// One canonical decomposition: its code points in skCanonicalMappings.
struct TCanonicalRecord {
    int32_t UnicodeValue;
    uint32_t First;
    uint32_t Count;
};

constexpr uint32_t kRecordSize[skSectionCount] = {
    sizeof(TMappingRecord),   sizeof(uint32_t),         sizeof(TScriptRecord),   sizeof(TTagRecord),
    sizeof(TBlockRecord),     sizeof(TCodeValueRecord), sizeof(TCodeValueRecord), sizeof(TNameRecord),
    sizeof(TTextPairRecord),  sizeof(TTextPairRecord),  sizeof(TCanonicalRecord), sizeof(int32_t),
    sizeof(TGlyphNames::TNameSlot), sizeof(TCodePointRun), sizeof(TCodePointRun), sizeof(uint8_t),
    sizeof(uint64_t)};

static_assert(sizeof(TGlyphNames::TNameSlot) == 4 && alignof(TGlyphNames::TNameSlot) == 4);
static_assert(sizeof(TTableHeader) % 4 == 0 && sizeof(TMappingRecord) % 4 == 0 && sizeof(TNameRecord) % 4 == 0 &&
              sizeof(TScriptRecord) % 4 == 0 && sizeof(TBlockRecord) % 4 == 0 && sizeof(TTagRecord) % 4 == 0);

// Collects the texts, each once, and the records of each section. Each section starts on a
// four-byte boundary (a section of bytes is padded to one).
class TTableWriter {
public:
    TTextRef Add(const QString& aText) {
        const uint32_t length = static_cast<uint32_t>(aText.size());
        if (length == 0) return {0, 0};
        const auto found = fOffsets.constFind(aText);
        if (found != fOffsets.constEnd()) return {*found, length};
        const uint32_t offset = static_cast<uint32_t>(fText.size());
        fText += aText;
        fOffsets.insert(aText, offset);
        return {offset, length};
    }
    // Appends aText after the text so far, even when an equal one is there: texts added so
    // one after another lie one after another. Where it starts.
    uint32_t AddAfter(const QString& aText) {
        const uint32_t offset = static_cast<uint32_t>(fText.size());
        fText += aText;
        return offset;
    }
    uint32_t TextEnd() const { return static_cast<uint32_t>(fText.size()); }
    template <typename T> void Append(TSectionKind aSection, const T& aRecord) {
        fSections[aSection].append(reinterpret_cast<const char*>(&aRecord), sizeof(T));
        ++fCounts[aSection];
    }
    QByteArray Table(const QList<TTableSource>& aSources) const {
        TTableHeader h{};
        h.Magic = kMagic;
        h.Version = kVersion;
        h.ByteOrder = kByteOrderMark;
        h.SourceCount = static_cast<uint32_t>(aSources.size());
        for (qsizetype i = 0; i < aSources.size(); ++i) {
            h.SourceSize[i] = aSources[i].Size;
            h.SourceCrc[i] = aSources[i].Crc;
        }
        uint32_t offset = sizeof(TTableHeader);
        for (int s = 0; s < skSectionCount; ++s) {
            h.Sections[s] = {offset, fCounts[s]};
            offset += Padded(fSections[s].size());
        }
        h.TextOffset = offset;
        h.TextLength = static_cast<uint32_t>(fText.size());
        h.TotalSize = h.TextOffset + h.TextLength * 2;
        QByteArray table;
        table.reserve(h.TotalSize);
        table.append(reinterpret_cast<const char*>(&h), sizeof h);
        for (const QByteArray& section : fSections) {
            table += section;
            table.append(Padded(section.size()) - section.size(), '\0');
        }
        table.append(reinterpret_cast<const char*>(fText.utf16()), fText.size() * 2);
        return table;
    }

private:
    static uint32_t Padded(qsizetype aSize) { return static_cast<uint32_t>((aSize + 3) & ~qsizetype{3}); }

    QString fText;
    QHash<QString, uint32_t> fOffsets;
    QByteArray fSections[skSectionCount];
    uint32_t fCounts[skSectionCount] = {};
};

TTagRecord TagRecord(const TTag& aTag) {
    TTagRecord r{};
    r.Length = aTag.Length;
    std::memcpy(r.Chars, aTag.Chars, 4);
    return r;
}

TTag TagOf(const TTagRecord& aRecord) {
    TTag tag;
    tag.Length = aRecord.Length > 4 ? 4 : aRecord.Length;
    std::memcpy(tag.Chars, aRecord.Chars, 4);
    return tag;
}

void AddNames(TTableWriter& aWriter, TSectionKind aSection, const TGlyphNames& aList) {
    for (int i = 0; i < aList.Count(); ++i) {
        const TGlyphName& n = *aList.Items(i);
        aWriter.Append(aSection, TNameRecord{n.Codepoint, aWriter.Add(n.GlyphName), TGlyphNames::NameHash(n.GlyphName)});
    }
}

} // namespace

TTableSource TableSourceOf(const QByteArray& aValue) {
    return {static_cast<uint32_t>(aValue.size()), CarriedCrc(aValue)};
}

QList<TTableSource> CharacterTableSources() {
    QList<TTableSource> sources;
    for (const char* component : kSourceComponents)
        sources.append({static_cast<uint32_t>(CarriedValue(component).size()), CarriedValueCrc(component)});
    return sources;
}

QByteArray BuildCharacterTables(const TCharacterLists& aLists, const QList<TTableSource>& aSources) {
    if (aSources.size() > kMaxSources || !aLists.Names || !aLists.ProductionNames || !aLists.Scripts ||
        !aLists.Blocks || !aLists.ArabicShaping || !aLists.Mirroring || !aLists.GlyphList ||
        !aLists.LegacyGlyphNames || !aLists.Vendors || !aLists.ProductionNames->SortedByCodepoint())
        return {};
    TTableWriter w;
    const TUnicodeNames& names = *aLists.Names;
    std::vector<int32_t> codePoints;
    for (int i = 0; i < names.Count(); ++i) {
        const TUnicodeMapping& m = *names.Items(i);
        TMappingRecord r{};
        r.UnicodeValue = m.UnicodeValue;
        r.Name = w.Add(m.UnicodeName);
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
        w.Append(skMappings, r);
        codePoints.push_back(m.UnicodeValue);
        w.Append(skMappingCategories, static_cast<uint8_t>(m.GeneralCategory));
    }
    for (const TCodePointRun& run : TCodePointRuns::Of(codePoints.data(), codePoints.size()))
        w.Append(skMappingCodePointRuns, run);
    uint32_t mappingCount = 0;
    for (int i = 0; i < names.Canonicals().Count(); ++i) {
        const TCanonical& c = *names.Canonicals().Items(i);
        const uint32_t count = static_cast<uint32_t>(c.Mappings().Count());
        w.Append(skCanonicals, TCanonicalRecord{c.UnicodeValue(), mappingCount, count});
        for (const int32_t cp : c.Mappings()) w.Append(skCanonicalMappings, cp);
        mappingCount += count;
    }
    // A production name's record is where its text starts: the names' texts lie one after
    // the other, so that the next one's start is its end; its code point stands apart for
    // the search by code point, and the hash of the name index's slots is not asked of it.
    codePoints.clear();
    std::vector<uint32_t> hashes;
    for (int i = 0; i < aLists.ProductionNames->Count(); ++i) {
        const TGlyphName& n = *aLists.ProductionNames->Items(i);
        w.Append(skProductionNames, w.AddAfter(n.GlyphName));
        codePoints.push_back(n.Codepoint);
        hashes.push_back(TGlyphNames::NameHash(n.GlyphName));
    }
    w.Append(skProductionNames, w.TextEnd());
    for (const uint64_t word : TNameFilter::Of(hashes)) w.Append(skProductionNameFilter, word);
    for (const TCodePointRun& run : TCodePointRuns::Of(codePoints.data(), codePoints.size()))
        w.Append(skProductionNameCodePointRuns, run);
    for (const TGlyphNames::TNameSlot& slot : aLists.ProductionNames->NameIndex())
        w.Append(skProductionNameIndex, slot);
    const TUnicodeScripts& scripts = *aLists.Scripts;
    for (int i = 0; i < scripts.Count(); ++i) {
        const TUnicodeScript& s = *scripts.Items(i);
        w.Append(skScripts, TScriptRecord{s.StartCode, s.EndCode, w.Add(s.Name), TagRecord(s.Script)});
    }
    for (int i = 0; i < scripts.Scripts().Count(); ++i)
        w.Append(skScriptTags, TagRecord(scripts.Scripts().Items(i)->Script));
    const TUnicodeBlocks& blocks = *aLists.Blocks;
    for (int i = 0; i < blocks.Count(); ++i) {
        const TUnicodeBlock& b = *blocks.Items(i);
        w.Append(skBlocks, TBlockRecord{b.StartCode, b.EndCode, b.LastChar, b.Size, b.CharCount,
                                        b.HasKnownUnicodeNames ? 1u : 0u, w.Add(b.BlockName), w.Add(b.CharNameFirst),
                                        w.Add(b.CharNameLast)});
    }
    for (int i = 0; i < aLists.ArabicShaping->Count(); ++i) {
        const TQZUnicodeArabicShapingEntry& e = *aLists.ArabicShaping->Items(i);
        w.Append(skArabicShaping, TCodeValueRecord{e.CodePoint, static_cast<uint32_t>(e.JoiningType)});
    }
    for (int i = 0; i < aLists.Mirroring->Count(); ++i) {
        const TOMPLPair& p = *aLists.Mirroring->Items(i);
        w.Append(skMirroring, TCodeValueRecord{p.UnicodeValue, p.Mirror});
    }
    AddNames(w, skGlyphList, *aLists.GlyphList);
    for (int i = 0; i < aLists.LegacyGlyphNames->Count(); ++i) {
        const TLegacyGlyphName& n = *aLists.LegacyGlyphNames->Items(i);
        w.Append(skLegacyGlyphNames, TTextPairRecord{w.Add(n.GlyphNameNew), w.Add(n.GlyphNameOld)});
    }
    for (int i = 0; i < aLists.Vendors->Count(); ++i) {
        const TFontVendor& v = *aLists.Vendors->Items(i);
        w.Append(skVendors, TTextPairRecord{w.Add(v.Id), w.Add(v.Name)});
    }
    return w.Table(aSources);
}

TCharacterTables::TCharacterTables(const QByteArray& aTable, const QList<TTableSource>& aSources) {
    static_assert(kSectionCount == skSectionCount);
    if (static_cast<size_t>(aTable.size()) < sizeof(TTableHeader) || aSources.size() > kMaxSources) return;
    // The records are read in place: the text must sit on UTF-16 boundaries.
    if (reinterpret_cast<uintptr_t>(aTable.constData()) % alignof(char16_t) != 0) return;
    TTableHeader h;
    std::memcpy(&h, aTable.constData(), sizeof h);
    if (h.Magic != kMagic || h.Version != kVersion || h.ByteOrder != kByteOrderMark ||
        h.SourceCount != static_cast<uint32_t>(aSources.size()) || h.TotalSize != static_cast<uint64_t>(aTable.size()))
        return;
    if (h.TextOffset % 2 != 0 || h.TextOffset + uint64_t{h.TextLength} * 2 != h.TotalSize) return;
    for (int s = 0; s < skSectionCount; ++s) {
        const uint64_t end = h.Sections[s].Offset + uint64_t{h.Sections[s].Count} * kRecordSize[s];
        if (h.Sections[s].Offset < sizeof(TTableHeader) || end > h.TextOffset) return;
    }
    if (h.Sections[skMappingCategories].Count != h.Sections[skMappings].Count) return;
    for (qsizetype i = 0; i < aSources.size(); ++i)
        if (h.SourceSize[i] != aSources[i].Size || h.SourceCrc[i] != aSources[i].Crc) return;
    fData = aTable.constData();
    for (int s = 0; s < skSectionCount; ++s) fSections[s] = {h.Sections[s].Offset, h.Sections[s].Count};
    fTextOffset = h.TextOffset;
    fTextLength = h.TextLength;
    fValid = true;
}

TCodePointRuns TCharacterTables::CodePoints(int aRuns, size_t aCount) const {
    return TCodePointRuns(fData + fSections[aRuns].Offset, fSections[aRuns].Count, aCount);
}

size_t TCharacterTables::ProductionNameCount() const {
    const uint32_t starts = fSections[skProductionNames].Count;
    return starts > 0 ? starts - 1 : 0;
}

template <typename TRecord, typename F>
void TCharacterTables::ForRange(int aSection, size_t aFirst, size_t aCount, F&& aTake) const {
    const char* p = fData + fSections[aSection].Offset + aFirst * sizeof(TRecord);
    for (size_t i = 0; i < aCount; ++i, p += sizeof(TRecord)) {
        TRecord r;
        std::memcpy(&r, p, sizeof r);
        aTake(r);
    }
}

template <typename TItem, typename TRecord, typename F>
std::vector<TItem> TCharacterTables::Block(int aSection, F&& aFill) const {
    std::vector<TItem> items;
    items.reserve(fSections[aSection].Count);
    ForEach<TRecord>(aSection, [&](const TRecord& r) { aFill(items.emplace_back(), r); });
    return items;
}

template <typename TRecord, typename F> void TCharacterTables::ForEach(int aSection, F&& aTake) const {
    ForRange<TRecord>(aSection, 0, fSections[aSection].Count, aTake);
}

template <typename TItem, typename TRecord, typename F>
std::vector<std::unique_ptr<TItem>> TCharacterTables::Items(int aSection, F&& aMake) const {
    std::vector<std::unique_ptr<TItem>> items;
    items.reserve(fSections[aSection].Count);
    ForEach<TRecord>(aSection, [&](const TRecord& r) { items.push_back(aMake(r)); });
    return items;
}

template <typename TRef> QString TCharacterTables::Text(const TRef& aRef) const {
    if (aRef.Length == 0 || uint64_t{aRef.Offset} + aRef.Length > fTextLength) return {};
    return QString::fromRawData(reinterpret_cast<const QChar*>(fData + fTextOffset) + aRef.Offset, aRef.Length);
}

void TCharacterTables::FillUnicodeNames(TUnicodeNames& aNames) const {
    if (!fValid) return;
    // The entries are made from their records a block at a time, when first asked for,
    // and so are the canonical decompositions as the build made them from the same
    // entries (the table's bytes stay).
    aNames.Assign(
        [table = *this](size_t aFirst, size_t aCount, TUnicodeMapping* aOut) { table.FillMappings(aFirst, aCount, aOut); },
        CodePoints(skMappingCodePointRuns, fSections[skMappings].Count),
        [table = *this](size_t aIndex) { return table.MappingCategory(aIndex); },
        [table = *this] { return table.Canonicals(); });
}

void TCharacterTables::FillMappings(size_t aFirst, size_t aCount, TUnicodeMapping* aOut) const {
    TUnicodeMapping* m = aOut;
    ForRange<TMappingRecord>(skMappings, aFirst, aCount, [&](const TMappingRecord& r) {
        m->UnicodeValue = r.UnicodeValue;
        m->UnicodeName = Text(r.Name);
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
        ++m;
    });
}

// From the categories held apart: a font's characters, spread over the character table,
// read a few pages of one byte an entry instead of a page of records for each.
TGeneralCategory TCharacterTables::MappingCategory(size_t aIndex) const {
    return static_cast<TGeneralCategory>(
        static_cast<uint8_t>(fData[fSections[skMappingCategories].Offset + aIndex]));
}

std::unique_ptr<TCanonicals> TCharacterTables::Canonicals() const {
    auto canonicals = std::make_unique<TCanonicals>();
    const TSection& mappings = fSections[skCanonicalMappings];
    auto items = Items<TCanonical, TCanonicalRecord>(skCanonicals, [&](const TCanonicalRecord& r) {
        auto canonical = std::make_unique<TCanonical>(r.UnicodeValue);
        for (uint64_t i = r.First; i < uint64_t{r.First} + r.Count && i < mappings.Count; ++i) {
            int32_t cp;
            std::memcpy(&cp, fData + mappings.Offset + i * sizeof cp, sizeof cp);
            canonical->Mappings().Add(cp);
        }
        return canonical;
    });
    for (auto& canonical : items) canonicals->Add(std::move(canonical));
    return canonicals;
}

void TCharacterTables::FillScripts(TUnicodeScripts& aScripts) const {
    if (!fValid) return;
    std::vector<TTag> tags;
    ForEach<TTagRecord>(skScriptTags, [&](const TTagRecord& r) { tags.push_back(TagOf(r)); });
    aScripts.Assign(Block<TUnicodeScript, TScriptRecord>(skScripts,
                                                         [&](TUnicodeScript& s, const TScriptRecord& r) {
                                                             s.StartCode = r.StartCode;
                                                             s.EndCode = r.EndCode;
                                                             s.Name = Text(r.Name);
                                                             s.Script = TagOf(r.Script);
                                                         }),
                    tags);
}

void TCharacterTables::FillBlocks(TUnicodeBlocks& aBlocks, bool aCounts) const {
    if (!fValid) return;
    aBlocks.Assign(Items<TUnicodeBlock, TBlockRecord>(skBlocks, [&](const TBlockRecord& r) {
        auto b = std::make_unique<TUnicodeBlock>();
        b->StartCode = r.StartCode;
        b->EndCode = r.EndCode;
        b->BlockName = Text(r.BlockName);
        if (aCounts) {
            b->LastChar = r.LastChar;
            b->Size = r.Size;
            b->CharCount = r.CharCount;
            b->HasKnownUnicodeNames = r.HasKnownUnicodeNames != 0;
            b->CharNameFirst = Text(r.CharNameFirst);
            b->CharNameLast = Text(r.CharNameLast);
        }
        return b;
    }));
}

void TCharacterTables::FillArabicShaping(TUnicodeArabicShapingEntries& aEntries) const {
    if (!fValid) return;
    aEntries.Assign(Block<TQZUnicodeArabicShapingEntry, TCodeValueRecord>(
        skArabicShaping, [](TQZUnicodeArabicShapingEntry& e, const TCodeValueRecord& r) {
            e.CodePoint = r.Code;
            e.JoiningType = r.Value <= OTJTTransparent ? static_cast<TOpenTypeJoiningTypes>(r.Value) : OTJTUndefined;
        }));
}

void TCharacterTables::FillMirroring(TUnicodeOMPL& aPairs) const {
    if (!fValid) return;
    aPairs.Assign(Block<TOMPLPair, TCodeValueRecord>(skMirroring, [](TOMPLPair& p, const TCodeValueRecord& r) {
        p.UnicodeValue = r.Code;
        p.Mirror = r.Value;
    }));
}

void TCharacterTables::FillGlyphNames(int aSection, size_t aFirst, size_t aCount, TGlyphName* aOut) const {
    TGlyphName* n = aOut;
    ForRange<TNameRecord>(aSection, aFirst, aCount, [&](const TNameRecord& r) {
        n->Codepoint = r.Codepoint;
        n->GlyphName = Text(r.Name);
        ++n;
    });
}

void TCharacterTables::FillProductionNames(size_t aFirst, size_t aCount, TGlyphName* aOut) const {
    TGlyphName* n = aOut;
    CodePoints(skProductionNameCodePointRuns, ProductionNameCount()).Each(aFirst, aCount, [&](int32_t aCodePoint) {
        (n++)->Codepoint = aCodePoint;
    });
    // Each name's text runs from its start to the next name's.
    const char* starts = fData + fSections[skProductionNames].Offset + aFirst * sizeof(uint32_t);
    for (size_t i = 0; i < aCount; ++i, starts += sizeof(uint32_t)) {
        uint32_t startAndEnd[2];
        std::memcpy(startAndEnd, starts, sizeof startAndEnd);
        aOut[i].GlyphName = Text(TTextRef{startAndEnd[0], startAndEnd[1] - startAndEnd[0]});
    }
}

std::vector<TGlyphName> TCharacterTables::GlyphNames(int aSection, std::vector<uint32_t>* aHashes) const {
    std::vector<TGlyphName> names(fSections[aSection].Count);
    FillGlyphNames(aSection, 0, names.size(), names.data());
    if (aHashes) {
        aHashes->reserve(names.size());
        ForEach<TNameRecord>(aSection, [&](const TNameRecord& r) { aHashes->push_back(r.Hash); });
    }
    return names;
}

void TCharacterTables::FillGlyphList(TGlyphNames& aList) const {
    if (!fValid) return;
    std::vector<uint32_t> hashes;
    std::vector<TGlyphName> items = GlyphNames(skGlyphList, &hashes);
    aList.Clear();
    aList.AddNames(std::move(items), &hashes);
    aList.SortByCodepoint();
}

void TCharacterTables::FillLegacyGlyphNames(TLegacyGlyphNameList& aList) const {
    if (!fValid) return;
    aList.Assign(Items<TLegacyGlyphName, TTextPairRecord>(skLegacyGlyphNames, [&](const TTextPairRecord& r) {
        return std::make_unique<TLegacyGlyphName>(Text(r.First), Text(r.Second));
    }));
}

void TCharacterTables::FillVendors(TFontVendors& aVendors) const {
    if (!fValid) return;
    aVendors.Assign(Items<TFontVendor, TTextPairRecord>(skVendors, [&](const TTextPairRecord& r) {
        auto v = std::make_unique<TFontVendor>();
        v->Id = Text(r.First);
        v->Name = Text(r.Second);
        return v;
    }));
}

void TCharacterTables::AddProductionNames(TGlyphNames& aList) const {
    if (!fValid) return;
    // An empty list takes the table's names as they stand: each once, in code-point order, made
    // a block at a time when first asked for (a font's glyphs ask for a few of 40,000), with
    // the name index the build made, read in place (AssignPrepared checks that its size fits).
    // A search by code point reads the code points held apart as runs.
    const TSection& index = fSections[skProductionNameIndex];
    const char* slots = fData + index.Offset;
    if (aList.Count() == 0 && reinterpret_cast<uintptr_t>(slots) % alignof(TGlyphNames::TNameSlot) == 0 &&
        aList.AssignPrepared(
            ProductionNameCount(),
            [table = *this](size_t aFirst, size_t aCount, TGlyphName* aOut) {
                table.FillProductionNames(aFirst, aCount, aOut);
            },
            CodePoints(skProductionNameCodePointRuns, ProductionNameCount()),
            reinterpret_cast<const TGlyphNames::TNameSlot*>(slots), index.Count,
            TNameFilter(fData + fSections[skProductionNameFilter].Offset, fSections[skProductionNameFilter].Count)))
        return;
    QSet<QString> given;
    for (int i = 0; i < aList.Count(); ++i) given.insert(aList.Items(i)->GlyphName);
    std::vector<TGlyphName> items(ProductionNameCount());
    FillProductionNames(0, items.size(), items.data());
    // The table holds each name once; only names the list held before can repeat.
    std::erase_if(items, [&](const TGlyphName& n) {
        return n.GlyphName.isEmpty() || (!given.isEmpty() && given.contains(n.GlyphName));
    });
    aList.AddNames(std::move(items), nullptr);
}

} // namespace vellumite
