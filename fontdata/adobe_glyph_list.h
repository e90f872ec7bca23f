#pragma once
// Lists of (code point, glyph name) entries: the Adobe Glyph List For New Fonts,
// the production names made for every Unicode character, and the list that maps
// glyph names of an older naming generation to their new names.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>
#include "fontdata/code_point_runs.h"
#include "fontdata/name_filter.h"
#include "platform/entries_on_demand.h"
#include "platform/streams.h"

namespace vellumite {

class TGlyphName {
public:
    TGlyphName() = default;
    TGlyphName(int32_t aCodepoint, const QString& aGlyphName) : Codepoint(aCodepoint), GlyphName(aGlyphName) {}
    int32_t Codepoint = 0;
    QString GlyphName;
};

using TGlyphNameList = std::vector<std::unique_ptr<TGlyphName>>;

class TGlyphNames {
public:
    TGlyphNames() = default;
    virtual ~TGlyphNames();
    TGlyphNames(const TGlyphNames&) = delete;
    TGlyphNames& operator=(const TGlyphNames&) = delete;

    void Clear();
    // With aOverride the first entry of the code point takes the name; otherwise,
    // or when there is no such entry, a new entry is appended.
    void AddName(int32_t aCodepoint, const QString& aName, bool aOverride = false);
    // Appends entries as AddName without override does, with the name index built once.
    // aHashes, when given, holds NameHash of every item's name, in order (a table
    // prepared at build time); it serves only when the list was empty.
    void AddNames(TGlyphNameList aItems, const std::vector<uint32_t>* aHashes = nullptr);
    // The same with entries held in one block.
    void AddNames(std::vector<TGlyphName> aItems, const std::vector<uint32_t>* aHashes = nullptr);
    // The hash the name index keeps of a name.
    static uint32_t NameHash(const QString& aName);

    // One slot of the name index, four bytes: the entry's index plus one in the low
    // kIndexBits bits (0: an empty slot) and, above them, the top bits of its name's hash,
    // so that a probe seldom reads an entry of another name. A slot's place comes from the
    // hash's low bits; a list of more than kMaxEntries names keeps no index (lookups scan).
    struct TNameSlot {
        static constexpr int kIndexBits = 20;
        static constexpr size_t kMaxEntries = (size_t{1} << kIndexBits) - 1;
        uint32_t Bits = 0;
        static TNameSlot Of(uint32_t aHash, size_t aIndex)
        {
            return {(aHash >> kIndexBits << kIndexBits) | static_cast<uint32_t>(aIndex + 1)};
        }
        bool Empty() const { return Bits == 0; }
        size_t Index() const { return (Bits & kMaxEntries) - 1; }
        // Whether a name of hash aHash could be the entry's.
        bool Tags(uint32_t aHash) const { return (Bits ^ aHash) >> kIndexBits == 0; }
    };
    // Gives an empty list aCount entries in code-point order, each name once and none empty
    // (a table prepared at build time), made a block at a time when one of the block is first
    // asked for: aFill fills the entries aFirst.. aFirst + aCount - 1 into aOut, and aCodePoints
    // holds the entries' code points, read without making the entries. aSlots is the name
    // index made at build time for exactly these entries (NameIndex of a list of them), read
    // in place, and aFilter a filter of the entries' names (NameHash) that a look-up asks
    // before the index. What aFill reads, aCodePoints' runs, aSlots and aFilter's words must
    // outlive the list's use of them, which ends with its first change (every entry is made
    // then). Refused (false, nothing added) for a list that is not empty, no entries or more
    // than an index takes, code points of another count of entries, or an index whose size
    // is not a power of two that holds the entries.
    using TFillNames = TEntriesOnDemand<TGlyphName>::TFill;
    bool AssignPrepared(size_t aCount, TFillNames aFill, const TCodePointRuns& aCodePoints, const TNameSlot* aSlots,
                        size_t aSlotCount, const TNameFilter& aFilter);
    // The name index's slots; empty while the index is out of step with the entries.
    std::vector<TNameSlot> NameIndex() const;

    // Raises EArgumentException for an index outside the list.
    TGlyphName* GetItem(int aIndex) const;
    TGlyphName* Items(int aIndex) const { return GetItem(aIndex); }
    int GetCount() const { return static_cast<int>(fOnDemand.Active() ? fOnDemand.Count() : fGlyphNames.size()); }
    int Count() const { return GetCount(); }

    TGlyphName* GetItemByCodepoint(int32_t aCodepoint) const;
    QString GetGlyphName(int32_t aCodepoint) const;
    // GetGlyphName, or "u" and at least four upper-case hex digits for a valid
    // code point without an entry.
    QString GetGlyphNameEx(int32_t TheCharacterMapping) const;
    int32_t GetUnicodeValueBasic(const QString& GlyphName) const;
    int32_t GetUnicodeValue(const QString& GlyphName) const;
    int32_t SearchPartOfName(const QString& SearchString, int32_t PreviousUnicodeValue, bool MatchCase,
                             bool FindWholeWordsOnly, bool SearchBackward) const;

    void LoadFromFile(const QString& TheFilename);
    void OverrideFromFile(const QString& aFilename);
    void LoadFromStream(TStream& StreamData);
    void LoadFromStrings(const QStringList& aLines, bool aOverride);

    void SaveToFile(const QString& TheFilename);
    void SaveDupesToFile(const QString& TheFilename);

    void SortByCodepoint();
    void SortByGlyphName();
    bool SortedByCodepoint() const { return fSortedByCodepoint; }

private:
    int FindCodepoint(int32_t aCodepoint) const;
    // The index of the first entry of every name, so that looking a name up in a
    // list of every Unicode character is not a scan. It is kept in step by the
    // operations that change the list (never by a lookup, as readers share lists
    // across threads); while it is invalid, lookups scan.
    void RebuildNameIndex(const std::vector<uint32_t>* aHashes = nullptr);
    // Adds entry aIndex, whose name has aHash, to the index unless an entry before it
    // has the same name.
    void IndexName(int aIndex, uint32_t aHash);
    // No index: lookups scan (a list too long for the slots' entry indexes).
    void DropNameIndex();
    // Appends a block of entries; returns the index of its first.
    size_t AppendBlock(std::vector<TGlyphName> aItems);
    // Notes whether the list is still sorted by code point after entries aFirst.. arrived.
    void NoteOrder(size_t aFirst, bool aWasEmpty);
    // Appends the entries aFirst.. of fGlyphNames that the caller just added.
    void AddedNames(size_t aFirst, bool aWasEmpty, const std::vector<uint32_t>* aHashes);
    // The first entry named aName, -1 when none.
    int FindName(const QString& aName) const;
    // Entry aIndex (in range), made with its block when the entries are made on demand.
    TGlyphName* Entry(size_t aIndex) const;
    int32_t CodepointAt(size_t aIndex) const
    {
        return fOnDemand.Active() ? fCodePoints.At(aIndex) : fGlyphNames[aIndex]->Codepoint;
    }
    // Entries made on demand are all made and listed in fGlyphNames (before any change).
    void MakeEveryEntry();
    // Drops the entries made on demand and their means.
    void ForgetMadeOnDemand();

    // The entries, each in fOwned, in one of fBlocks (a block never changes size) or in one
    // of fOnDemand's blocks; none while they are made on demand.
    std::vector<TGlyphName*> fGlyphNames;
    TGlyphNameList fOwned;
    std::vector<std::vector<TGlyphName>> fBlocks;
    // Entries made on demand (AssignPrepared), their code points read in place from
    // fCodePoints. The blocks stay with the list, their entries listed, once every entry
    // is made.
    TEntriesOnDemand<TGlyphName> fOnDemand;
    TCodePointRuns fCodePoints;
    bool fSortedByCodepoint = false;
    // Makes fSlots the list's own slots (after they changed, or to change a borrowed index),
    // without a filter.
    void UseOwnSlots();

    // Open addressing over a power-of-two table at most three quarters full, probed
    // linearly. fSlots is either fNameSlots or an index prepared at build time, which
    // comes with a filter of its names (none for the list's own slots).
    std::vector<TNameSlot> fNameSlots;
    const TNameSlot* fSlots = nullptr;
    TNameFilter fFilter;
    size_t fSlotCount = 0;
    size_t fNamesIndexed = 0;
    bool fNameIndexValid = true;
};

class TLegacyGlyphName {
public:
    TLegacyGlyphName() = default;
    TLegacyGlyphName(const QString& aNew, const QString& aOld) : GlyphNameNew(aNew), GlyphNameOld(aOld) {}
    QString GlyphNameNew;
    QString GlyphNameOld;
};

class TLegacyGlyphNameList {
public:
    TLegacyGlyphNameList() = default;
    virtual ~TLegacyGlyphNameList() = default;
    TLegacyGlyphNameList(const TLegacyGlyphNameList&) = delete;
    TLegacyGlyphNameList& operator=(const TLegacyGlyphNameList&) = delete;

    void Clear() { fItems.clear(); }
    int Count() const { return static_cast<int>(fItems.size()); }
    TLegacyGlyphName* Items(int aIndex) const;

    void LoadFromFile(const QString& aFilename);
    void LoadFromStream(TStream& aStreamData);
    void LoadFromStrings(const QStringList& aLines);
    void Assign(std::vector<std::unique_ptr<TLegacyGlyphName>> aItems) { fItems = std::move(aItems); }

    TLegacyGlyphName* FindByOldName(const QString& aOldGlyphName) const;
    QString GetNewGlyphName(const QString& aOldGlyphName) const;

private:
    std::vector<std::unique_ptr<TLegacyGlyphName>> fItems;
};

// The process-wide glyph-name lists. The font-data loader creates them empty at
// start-up and fills them once; afterwards they are only read. Null until created.
extern TGlyphNames* GlobalAdobeGlyphList;
extern TGlyphNames* GlobalNewGlyphNames;
extern TLegacyGlyphNameList* GlobalLegacyGlyphNames;

} // namespace vellumite
