#pragma once
// The Unicode character table ("UnicodeData.txt"): name, general category,
// combining class, bidirectional class, decomposition and simple case mappings of
// every listed code point, the canonical decompositions built from it, canonical
// ordering and the Arabic mark reordering of mark sequences.

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "fontdata/code_point_pages.h"
#include "fontdata/code_point_runs.h"
#include "fontdata/integer_list.h"
#include "fontdata/unicode_categories.h"
#include "platform/entries_on_demand.h"
#include "platform/streams.h"

namespace vellumite {

class TUnicodeMapping {
public:
    virtual ~TUnicodeMapping() = default;

    int32_t UnicodeValue = 0;
    QString UnicodeName;
    int32_t CanonicalCombiningClass = 0;
    TGeneralCategory GeneralCategory = gcUppercaseLetter;
    TBidiClass BidiClass = bcUnknown;
    TDecompositionType DecompositionType = dtNone;
    int32_t DecompositionMapping1 = 0;
    int32_t DecompositionMapping2 = 0;
    int32_t DecompositionMapping3 = 0;
    int32_t DecompositionMapping4 = 0;
    int32_t UppercaseMapping = 0;
    int32_t LowercaseMapping = 0;

    bool IsControl() const { return GeneralCategory == gcControl; }
    bool IsLowerCase() const { return GeneralCategory == gcLowercaseLetter; }
    bool RequiresPositiveAW() const;
    bool RequiresZeroAW() const { return GeneralCategory == gcNonspacingMark; }
};

class TUnicodeNames;

// The complete canonical decomposition of one composed character.
class TCanonical {
public:
    explicit TCanonical(int32_t aUnicodeValue) : fUnicodeValue(aUnicodeValue) {}
    virtual ~TCanonical() = default;

    int32_t UnicodeValue() const { return fUnicodeValue; }
    const TIntegerList& Mappings() const { return fMappings; }
    TIntegerList& Mappings() { return fMappings; }
    // Puts the mappings in canonical order by the classes of `names`.
    void Reorder(const TUnicodeNames& names);

private:
    int32_t fUnicodeValue;
    TIntegerList fMappings;
};

// Every canonical decomposition, longest first.
class TCanonicals {
public:
    int Count() const { return static_cast<int>(fItems.size()); }
    TCanonical* Items(int index) const { return fItems.at(static_cast<size_t>(index)).get(); }
    void Add(std::unique_ptr<TCanonical> item) { fItems.push_back(std::move(item)); }
    void Clear() { fItems.clear(); }

    // The decomposition of a composed character, or nullptr.
    TCanonical* ByCodePoint(int32_t aCodePoint) const;
    // The first decomposition (longest first) that is a prefix of `aCodepoints`.
    TCanonical* Find(const TIntegerList& aCodepoints) const;
    void SortByCount();

private:
    std::vector<std::unique_ptr<TCanonical>> fItems;
};

class TUnicodeNames {
public:
    TUnicodeNames();
    virtual ~TUnicodeNames();
    TUnicodeNames(const TUnicodeNames&) = delete;
    TUnicodeNames& operator=(const TUnicodeNames&) = delete;

    int Count() const { return static_cast<int>(fOnDemand.Active() ? fOnDemand.Count() : fItems.size()); }
    // Raises std::out_of_range for an index outside 0..Count-1.
    TUnicodeMapping* Items(int index) const;
    // Made when first asked for (only shaping asks), from the entries or as the last
    // Assign was told to make them.
    TCanonicals& Canonicals() const;

    // Raises EFOpenError for a file that cannot be opened.
    void LoadFromFile(const QString& Filename);
    void LoadFromStream(TStream& fsData);
    // Takes entries already in code-point order (a table prepared at build time) and
    // builds the canonical decompositions from them, as a load does.
    void Assign(std::vector<std::unique_ptr<TUnicodeMapping>> aItems);
    // The same, held in one block; aMakeCanonicals makes the canonical decompositions,
    // as a load builds them from the entries, when they are first asked for.
    void Assign(std::vector<TUnicodeMapping> aItems, std::function<std::unique_ptr<TCanonicals>()> aMakeCanonicals);
    // aCodePoints.Count() entries in code-point order (a table prepared at build time), made
    // a block at a time when one of the block is first asked for: aFill fills the entries
    // aFirst.. aFirst + aCount - 1 into aOut; aCodePoints holds their code points, read
    // without making them (its runs outlive the entries made on demand). Most entries are
    // never asked for. aMakeCanonicals as above.
    // aCategoryAt answers the general category entry aIndex will have, without making it.
    using TFillEntries = TEntriesOnDemand<TUnicodeMapping>::TFill;
    using TCategoryAt = std::function<TGeneralCategory(size_t aIndex)>;
    void Assign(TFillEntries aFill, const TCodePointRuns& aCodePoints, TCategoryAt aCategoryAt,
                std::function<std::unique_ptr<TCanonicals>()> aMakeCanonicals);

    TUnicodeMapping* GetUnicodeCodePointInfo(int32_t Index) const;
    // The general category of the entry of aCodePoint; false when there is none. An entry
    // made on demand is not made for it: its block is read when it is made already, else
    // the category comes from where the entry would be made from.
    bool GeneralCategoryOf(int32_t aCodePoint, TGeneralCategory& aCategory) const;
    TUnicodeMapping* UnicodeCodePointInfo(int32_t Index) const { return GetUnicodeCodePointInfo(Index); }
    QString GetUnicode(int32_t Index) const;
    QString Unicode(int32_t Index) const { return GetUnicode(Index); }
    QString GetCharacterDescription(int64_t aCharMapping, bool aIsSymbol) const;
    QString GetCharacterGeneralCategory(int64_t aCharMapping, bool aIsSymbol) const;
    int32_t SearchPartOfName(const QString& SearchString, int64_t PreviousUnicodeValue,
                             bool MatchCase, bool FindWholeWordsOnly, bool SearchBackward) const;
    void SortByUnicodeCodePoint();
    // The combining class of a code point, 0 when it has no entry.
    int32_t CombiningClassOf(int32_t codePoint) const;
    // The one-step canonical decomposition of aCodePoint: aFirst and aSecond (0 for a
    // decomposition into one character); false when it has none.
    bool CanonicalPair(int32_t aCodePoint, int32_t& aFirst, int32_t& aSecond) const;
    // The character aFirst followed by aSecond composes into under canonical composition
    // (the pairs of two-character decompositions, less the composition exclusions and the
    // decompositions that start with a combining mark); -1 when none. The pairs are made
    // from the canonical decompositions when first asked for.
    int32_t Compose(int32_t aFirst, int32_t aSecond) const;

private:
    void LoadFromLines(const QStringList& lines);
    void BuildCanonicals() const;
    // The entries changed: the decompositions are made again when next asked for, by
    // aMake when given, else from the entries.
    void ForgetCanonicals(std::function<std::unique_ptr<TCanonicals>()> aMake = {});
    void MakeCanonicals() const;
    void MakeCompositions() const;
    void Expand(int32_t codePoint, TIntegerList& out, int depth) const;
    // The entries changed: the index by code point is made again when next asked.
    void ForgetIndex();
    // The index page of aPage (code points aPage * 256 ..), made from the entries of
    // those code points when first asked for.
    const uint16_t* IndexPage(size_t aPage) const;
    const uint16_t* MakeIndexPage(size_t aPage) const;
    // The first entry whose code point is aCodePoint or above (Count() when none).
    size_t FirstAtOrAbove(int32_t aCodePoint) const;
    // The index of the first entry of aCodePoint; Count() when there is none.
    size_t EntryIndexOf(int32_t aCodePoint) const;

    // Takes entries, each of its own.
    void Own(std::vector<std::unique_ptr<TUnicodeMapping>> aItems);
    // Entry aIndex (in range), made with its block when the entries are made on demand.
    TUnicodeMapping* Entry(size_t aIndex) const;
    // The code points of the entries aFirst.. aFirst + aCount - 1 (in range), into aOut.
    void CodePoints(size_t aFirst, size_t aCount, int32_t* aOut) const;
    int32_t CodePointAt(size_t aIndex) const;
    // Entries made on demand become entries of fBlock, every one made.
    void MakeEveryEntry();
    // Drops the entries made on demand and their means.
    void ForgetMadeOnDemand();

    // The entries, in fOwned or in fBlock; none while they are made on demand.
    std::vector<TUnicodeMapping*> fItems;
    std::vector<std::unique_ptr<TUnicodeMapping>> fOwned;
    std::vector<TUnicodeMapping> fBlock;
    mutable std::unique_ptr<TCanonicals> fCanonicals;
    std::function<std::unique_ptr<TCanonicals>()> fMakeCanonicals;
    mutable std::mutex fCanonicalsLock;
    mutable std::atomic<bool> fCanonicalsMade{false};
    // Composite by (first, second) character, as Compose answers.
    mutable std::unordered_map<uint64_t, int32_t> fCompositions;
    mutable std::mutex fCompositionsLock;
    mutable std::atomic<bool> fCompositionsMade{false};
    // Per code point the first entry's index + 1 (0: none), in pages of 256 code points,
    // each made under fIndexLock when a code point of it is first looked up: a font asks
    // for a few scripts' pages, not for the 38,000 entries. Pages without entries share
    // kNoEntries. Only for fewer than 0xFFFF entries (the values are 16 bits).
    static constexpr size_t kIndexPageCount = (TCodePointPages<uint16_t>::kLast >> 8) + 1;
    mutable std::mutex fIndexLock;
    mutable std::unique_ptr<std::atomic<const uint16_t*>[]> fIndexPages;
    mutable std::vector<std::unique_ptr<uint16_t[]>> fIndexMade;
    // Entries made on demand, their code points and categories read without making them.
    TEntriesOnDemand<TUnicodeMapping> fOnDemand;
    TCodePointRuns fCodePoints;
    TCategoryAt fCategoryAt;
};

// The process-wide character table, created and filled at start-up.
extern TUnicodeNames* GlobalUnicodeNames;

bool IsBlankCodepoint(int32_t CodePoint);
TGeneralCategory GeneralCategoryFromAbbreviation(const QString& Text);
QString GeneralCategoryDescription(TGeneralCategory Category);

// Canonical ordering in place, by the classes of `names` (the global table when
// none is given).
void SortByCombiningClass(TIntegerList& List, const TUnicodeNames* names = nullptr);
// Arabic mark transient reordering of a base followed by its marks, in place.
// Raises EArgumentOutOfRangeException for an empty list.
void ReorderArabicMarks(TIntegerList& List, const TUnicodeNames* names = nullptr);
void MoveShaddaFirst(TIntegerList& List, const TUnicodeNames* names = nullptr);
void MoveModifierCombiningMarks(TIntegerList& List, int32_t CombiningClass,
                                const TUnicodeNames* names = nullptr);
bool IsModifierCombiningMark(int32_t CodePoint);

} // namespace vellumite
