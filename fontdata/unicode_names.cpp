/*
 * Parses the semicolon-separated Unicode character data into entries sorted by code point and
 * answers lookups, name searches, canonical composition and mark reordering from them. Entries
 * live in owned objects, in one block, or are made on demand; Entry, CodePoints and CodePointAt
 * hide which. Lookups go through EntryIndexOf, which relies on the sorted order and on index pages
 * made at first use. Decompositions and composition pairs are likewise derived late, each under
 * its own lock, so whatever replaces the entries must also drop the index and these derived
 * tables. The free functions at the end reorder mark sequences by the combining classes found
 * here.
 */
#include "fontdata/unicode_names.h"

#include <algorithm>
#include <stdexcept>

#include "fontdata/font_data_types.h"
#include "platform/format.h"
#include "platform/strutils.h"
#include "platform/textlines.h"

namespace vellumite {

// Null until set; NamesOrGlobal and IsBlankCodepoint allow for that.
TUnicodeNames* GlobalUnicodeNames = nullptr;

namespace {

struct TCategoryRow {
    const char* abbreviation;
    const char* description;
};

// Indexed by TGeneralCategory in both directions: the row number is the enum value, so rows must
// stay in enum order.
const TCategoryRow kCategories[] = {
    {"Lu", "an uppercase letter"},
    {"Ll", "a lowercase letter"},
    {"Lt", "a digraphic character, with first part uppercase"},
    {"Lm", "a modifier letter"},
    {"Lo", "other letters, including syllables and ideographs"},
    {"Mn", "a nonspacing combining mark (zero advance width)"},
    {"Mc", "a spacing combining mark (positive advance width)"},
    {"Me", "an enclosing combining mark"},
    {"Nd", "a decimal digit"},
    {"Nl", "a letterlike numeric character"},
    {"No", "a numeric character of other type"},
    {"Pc", "a connecting punctuation mark, like a tie"},
    {"Pd", "a dash or hyphen punctuation mark"},
    {"Ps", "an opening punctuation mark (of a pair)"},
    {"Pe", "a closing punctuation mark (of a pair)"},
    {"Pi", "an initial quotation mark"},
    {"Pf", "a final quotation mark"},
    {"Po", "a punctuation mark of other type"},
    {"Sm", "a symbol of mathematical use"},
    {"Sc", "a currency sign"},
    {"Sk", "a non-letterlike modifier symbol"},
    {"So", "a symbol of other type"},
    {"Zs", "a space character (of various non-zero widths)"},
    {"Zl", "U+2028 LINE SEPARATOR only"},
    {"Zp", "U+2029 PARAGRAPH SEPARATOR only"},
    {"Cc", "a C0 or C1 control code"},
    {"Cf", "a format control character"},
    {"Cs", "a surrogate code point"},
    {"Co", "a private-use character"},
    {"Cn", "a reserved unassigned code point or a noncharacter"},
};
// Checks only the number of rows, not their order: a new category fails to compile until it gets a
// row, but two swapped rows would go unnoticed.
static_assert(sizeof(kCategories) / sizeof(kCategories[0]) == gcUnassigned + 1);

// In the order of TBidiClass from bcLeftToRight on: LoadFromLines adds the position here to that
// value, so "AL" at position 2 becomes bcLeftToRight + 2. Its loop bound of 23 must follow the
// length of this list.
const char* const kBidiClasses[] = {"L",   "R",   "AL",  "EN",  "ES",  "ET",  "AN",  "CS",
                                    "NSM", "BN",  "B",   "S",   "WS",  "ON",  "LRE", "LRO",
                                    "RLE", "RLO", "PDF", "LRI", "RLI", "FSI", "PDI"};

struct TTagRow {
    const char* tag;
    TDecompositionType type;
};

// Matched with the angle brackets included. A tag not listed leaves the entry at dtNone, and its
// mappings are then not stored.
const TTagRow kDecompositionTags[] = {
    {"<font>", dtFont},         {"<noBreak>", dtNoBreak},   {"<initial>", dtInitial},
    {"<medial>", dtMedial},     {"<final>", dtFinal},       {"<isolated>", dtIsolated},
    {"<circle>", dtCircle},     {"<super>", dtSuperscript}, {"<sub>", dtSubscript},
    {"<vertical>", dtVertical}, {"<wide>", dtWide},         {"<narrow>", dtNarrow},
    {"<small>", dtSmall},       {"<square>", dtSquare},     {"<fraction>", dtFraction},
    {"<compat>", dtCompatibility},
};

// Nested canonical decompositions deeper than this are cut (a damaged file could
// make them cyclic).
constexpr int kMaxExpansionDepth = 32;

// With neither a given nor a global table, the shared empty one answers: its lookups find no entry
// and its combining classes are 0, so the reorderings leave a list as it is instead of
// dereferencing null.
const TUnicodeNames& NamesOrGlobal(const TUnicodeNames* names) {
    static const TUnicodeNames empty;
    if (names) return *names;
    return GlobalUnicodeNames ? *GlobalUnicodeNames : empty;
}

} // namespace

// False does not mean zero width: modifier letters, modifier symbols and other punctuation also
// end in the default branch. RequiresZeroAW is the test for marks that must have no advance.
bool TUnicodeMapping::RequiresPositiveAW() const {
    switch (GeneralCategory) {
    case gcUppercaseLetter: case gcLowercaseLetter: case gcTitlecaseLetter:
    case gcOtherLetter: case gcSpacingMark: case gcDecimalNumber: case gcLetterNumber:
    case gcOtherNumber: case gcConnectorPunctuation: case gcDashPunctuation:
    case gcOpenPunctuation: case gcClosePunctuation: case gcInitialPunctuation:
    case gcFinalPunctuation: case gcMathSymbol: case gcCurrencySymbol: case gcOtherSymbol:
    case gcSpaceSeparator:
        return true;
    default:
        return false;
    }
}

void TCanonical::Reorder(const TUnicodeNames& names) { SortByCombiningClass(fMappings, &names); }

TCanonical* TCanonicals::ByCodePoint(int32_t aCodePoint) const {
    for (const auto& c : fItems)
        if (c->UnicodeValue() == aCodePoint) return c.get();
    return nullptr;
}

// The result is the longest match only because SortByCount has put longer decompositions first:
// for 0061 0323 0302, the three-character decomposition of U+1EAD is met before the two-character
// one of U+1EA1.
TCanonical* TCanonicals::Find(const TIntegerList& aCodepoints) const {
    for (const auto& c : fItems) {
        const TIntegerList& m = c->Mappings();
        // The count is compared first because std::equal reads as many items from aCodepoints as m
        // has, and would run past the end of a shorter list.
        if (m.Count() <= aCodepoints.Count() && std::equal(m.begin(), m.end(), aCodepoints.begin()))
            return c.get();
    }
    return nullptr;
}

// Stable, so decompositions of equal length keep the order of their entries and Find gives the
// same answer each time.
void TCanonicals::SortByCount() {
    std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) {
        return a->Mappings().Count() > b->Mappings().Count();
    });
}

TUnicodeNames::TUnicodeNames() : fCanonicals(std::make_unique<TCanonicals>()) {}

TUnicodeNames::~TUnicodeNames() { ForgetMadeOnDemand(); }

// The range check is made here because Entry makes none; the other callers pass indexes already
// known to be in range.
TUnicodeMapping* TUnicodeNames::Items(int index) const {
    if (index < 0 || index >= Count()) throw std::out_of_range("TUnicodeNames::Items");
    return Entry(static_cast<size_t>(index));
}

TUnicodeMapping* TUnicodeNames::Entry(size_t aIndex) const {
    return fOnDemand.Active() ? fOnDemand.Entry(aIndex) : fItems[aIndex];
}

void TUnicodeNames::CodePoints(size_t aFirst, size_t aCount, int32_t* aOut) const {
    if (fOnDemand.Active()) fCodePoints.Fill(aFirst, aCount, aOut);
    else
        for (size_t i = 0; i < aCount; ++i) aOut[i] = fItems[aFirst + i]->UnicodeValue;
}

int32_t TUnicodeNames::CodePointAt(size_t aIndex) const {
    return fOnDemand.Active() ? fCodePoints.At(aIndex) : fItems[aIndex]->UnicodeValue;
}

// The entries are filled before ForgetMadeOnDemand, which drops the means of making them. Pointers
// are taken only after the move into fBlock, and fBlock must not grow afterwards, since fItems
// points into its storage.
void TUnicodeNames::MakeEveryEntry() {
    if (!fOnDemand.Active()) return;
    std::vector<TUnicodeMapping> entries(fOnDemand.Count());
    fOnDemand.FillEvery(entries.data());
    ForgetMadeOnDemand();
    fBlock = std::move(entries);
    fItems.reserve(fBlock.size());
    for (TUnicodeMapping& m : fBlock) fItems.push_back(&m);
}

// The on-demand entries go before the code point runs, which have to outlive them. After this
// Count() falls back to the size of fItems.
void TUnicodeNames::ForgetMadeOnDemand() {
    fOnDemand.Forget();
    fCodePoints = {};
    fCategoryAt = nullptr;
}

void TUnicodeNames::LoadFromFile(const QString& Filename) {
    TFileStream file(Filename, fmOpenRead | fmShareDenyNone);
    LoadFromStream(file);
}

void TUnicodeNames::LoadFromStream(TStream& fsData) {
    LoadFromLines(ReadTextLines(fsData, TTextDefaultEncoding::Ansi));
}

// Replaces the entries but leaves the index and the decompositions alone; Assign and LoadFromLines
// forget those around this call. fItems is rebuilt at once because its old pointers refer to
// entries just freed or about to be.
void TUnicodeNames::Own(std::vector<std::unique_ptr<TUnicodeMapping>> aItems) {
    ForgetMadeOnDemand();
    fOwned = std::move(aItems);
    fBlock.clear();
    fItems.clear();
    fItems.reserve(fOwned.size());
    for (const auto& m : fOwned) fItems.push_back(m.get());
}

void TUnicodeNames::Assign(std::vector<std::unique_ptr<TUnicodeMapping>> aItems) {
    ForgetIndex();
    Own(std::move(aItems));
    ForgetCanonicals();
}

// The entries must arrive sorted by code point, as no sort follows here and the lookups search by
// order. Without aMakeCanonicals the decompositions are built from the entries.
void TUnicodeNames::Assign(std::vector<TUnicodeMapping> aItems,
                           std::function<std::unique_ptr<TCanonicals>()> aMakeCanonicals) {
    ForgetIndex();
    ForgetMadeOnDemand();
    fOwned.clear();
    fBlock = std::move(aItems);
    fItems.clear();
    fItems.reserve(fBlock.size());
    for (TUnicodeMapping& m : fBlock) fItems.push_back(&m);
    ForgetCanonicals(std::move(aMakeCanonicals));
}

void TUnicodeNames::Assign(TFillEntries aFill, const TCodePointRuns& aCodePoints, TCategoryAt aCategoryAt,
                           std::function<std::unique_ptr<TCanonicals>()> aMakeCanonicals) {
    ForgetIndex();
    ForgetMadeOnDemand();
    fOwned.clear();
    fBlock.clear();
    fItems.clear();
    // With no code points the on-demand source is never started, which leaves a plain empty table
    // with Count() 0.
    if (aCodePoints.Count() > 0) {
        fOnDemand.Start(aCodePoints.Count(), std::move(aFill));
        fCodePoints = aCodePoints;
        fCategoryAt = std::move(aCategoryAt);
    }
    ForgetCanonicals(std::move(aMakeCanonicals));
}

// Reads one entry per line, taking the fields strictly left to right. For U+00C0 with the
// decomposition "0041 0300" and lowercase 00E0, the entry gets type dtCanonical, mappings 0x41,
// 0x300, -1, -1, LowercaseMapping 0xE0 and UppercaseMapping -1.
void TUnicodeNames::LoadFromLines(const QStringList& lines) {
    ForgetIndex();
    std::vector<std::unique_ptr<TUnicodeMapping>> items;
    const QString semicolon = QStringLiteral(";");
    const QString blank = QStringLiteral(" ");
    // Copied on purpose: each ExtractField call takes its field off the front of the line, so the
    // order of the calls decides which field is read.
    for (QString line : lines) {
        const QString field0 = Trim(ExtractField(line, semicolon));
        if (field0.isEmpty() || field0.startsWith(u'#')) continue;
        const int32_t code = HexToIntDef(field0, -1);
        // A first field that is not a hexadecimal number yields -1, and the line is skipped rather
        // than failing the load.
        if (code < 0) continue;
        auto entry = std::make_unique<TUnicodeMapping>();
        entry->UnicodeValue = code;
        QString name = ExtractField(line, semicolon);
        const QString category = ExtractField(line, semicolon);
        entry->CanonicalCombiningClass = DecToIntDef(ExtractField(line, semicolon), -1);
        const QString bidi = ExtractField(line, semicolon);
        QString decomposition = Trim(ExtractField(line, semicolon));

        TDecompositionType type = dtNone;
        // A leading tag names a compatibility kind; a decomposition without a tag is canonical.
        // Taking the tag off leaves just the code points for the mapping step.
        if (decomposition.startsWith(u'<')) {
            const QString tag = Trim(ExtractField(decomposition, blank));
            for (const TTagRow& row : kDecompositionTags)
                if (tag == QLatin1String(row.tag)) type = row.type;
        } else if (!decomposition.isEmpty()) {
            type = dtCanonical;
        }
        entry->DecompositionType = type;
        // For the other kinds, such as <font> or <circle>, only the type is kept and the mappings
        // stay 0.
        if (type == dtCanonical || type == dtInitial || type == dtMedial || type == dtFinal ||
            type == dtIsolated || type == dtCompatibility) {
            const QString first = Trim(ExtractField(decomposition, blank));
            if (!first.isEmpty()) {
                int32_t m[4];
                m[0] = HexToIntDef(first, -1);
                // Missing positions become -1, and code points after the fourth are dropped.
                for (int k = 1; k < 4; ++k)
                    m[k] = HexToIntDef(Trim(ExtractField(decomposition, blank)), -1);
                // An unreadable first code point, or a character that decomposes into itself,
                // leaves all four mappings at 0; a self-reference would otherwise send Expand back
                // to the same entry.
                if (m[0] > 0 && m[0] != code) {
                    entry->DecompositionMapping1 = m[0];
                    entry->DecompositionMapping2 = m[1];
                    entry->DecompositionMapping3 = m[2];
                    entry->DecompositionMapping4 = m[3];
                }
            }
        }
        // Fields 6 to 9 are not kept but must still be taken off, so that the next call returns
        // field 10, the Unicode 1 name.
        for (int k = 6; k <= 9; ++k) ExtractField(line, semicolon);
        const QString unicode1Name = ExtractField(line, semicolon);
        // Control characters share the name "<control>", so the older name is appended to tell
        // them apart: U+0000 becomes "<control> [NULL]".
        if (name == QLatin1String("<control>") && !unicode1Name.isEmpty())
            name = Format(QStringLiteral("%s [%s]"), {name, unicode1Name});
        entry->UnicodeName = name;
        ExtractField(line, semicolon);
        entry->UppercaseMapping = HexToIntDef(ExtractField(line, semicolon), -1);
        entry->LowercaseMapping = HexToIntDef(ExtractField(line, semicolon), -1);
        entry->GeneralCategory = GeneralCategoryFromAbbreviation(category);
        // Stays bcUnknown when the field matches none of the listed classes.
        entry->BidiClass = bcUnknown;
        for (int k = 0; k < 23; ++k)
            if (bidi == QLatin1String(kBidiClasses[k])) entry->BidiClass = TBidiClass(bcLeftToRight + k);
        items.push_back(std::move(entry));
    }
    // Sorting must follow, since the lines may come in any order and the lookups need code-point
    // order. The decompositions are forgotten last, once the new entries are in place.
    Own(std::move(items));
    SortByUnicodeCodePoint();
    ForgetCanonicals();
}

// Follows only the first character of each canonical pair and appends the second on the way back.
// U+1EAD is 1EA1 0302 and U+1EA1 is 0061 0323, so the result is 0061 0323 0302. At the depth limit
// the code point itself is added, which ends a cycle.
void TUnicodeNames::Expand(int32_t codePoint, TIntegerList& out, int depth) const {
    const TUnicodeMapping* m = GetUnicodeCodePointInfo(codePoint);
    if (m && m->DecompositionType == dtCanonical && m->DecompositionMapping1 > 32 &&
        depth < kMaxExpansionDepth) {
        Expand(m->DecompositionMapping1, out, depth + 1);
        out.Add(m->DecompositionMapping2);
    } else {
        out.Add(codePoint);
    }
}

TCanonicals& TUnicodeNames::Canonicals() const {
    // The acquire load pairs with the release store in MakeCanonicals: a caller that sees the flag
    // set also sees the finished list. The reference returned must not be kept across a new load
    // or Assign, because the list is then cleared or replaced.
    if (!fCanonicalsMade.load(std::memory_order_acquire)) MakeCanonicals();
    return *fCanonicals;
}

// The two locks are taken one after the other, never together. The compositions are marked stale
// too, because they are derived from the decompositions.
void TUnicodeNames::ForgetCanonicals(std::function<std::unique_ptr<TCanonicals>()> aMake) {
    {
        const std::lock_guard<std::mutex> lock(fCanonicalsLock);
        fMakeCanonicals = std::move(aMake);
        fCanonicalsMade.store(false, std::memory_order_release);
    }
    const std::lock_guard<std::mutex> lock(fCompositionsLock);
    fCompositionsMade.store(false, std::memory_order_release);
}

void TUnicodeNames::MakeCanonicals() const {
    const std::lock_guard<std::mutex> lock(fCanonicalsLock);
    // Another thread may have finished the list while this one waited for the lock.
    if (fCanonicalsMade.load(std::memory_order_relaxed)) return;
    // Runs with fCanonicalsLock held, so the maker must not call Canonicals() on this table: the
    // mutex is not recursive. A maker that returns null falls back to building from the entries.
    std::unique_ptr<TCanonicals> made = fMakeCanonicals ? fMakeCanonicals() : nullptr;
    if (made) fCanonicals = std::move(made);
    else BuildCanonicals();
    fCanonicalsMade.store(true, std::memory_order_release);
}

// Called with fCanonicalsLock held. It visits each entry, so a table made on demand has all its
// entries made by this.
void TUnicodeNames::BuildCanonicals() const {
    // A second load replaces the decompositions of the first.
    fCanonicals->Clear();
    for (size_t i = 0; i < static_cast<size_t>(Count()); ++i) {
        const TUnicodeMapping* m = Entry(i);
        // First mappings up to U+0020 are no usable decomposition; 0 stands for none.
        // CanonicalPair and Expand apply the same limit and must agree with this one.
        if (m->DecompositionType != dtCanonical || m->DecompositionMapping1 <= 32) continue;
        auto canonical = std::make_unique<TCanonical>(m->UnicodeValue);
        Expand(m->DecompositionMapping1, canonical->Mappings(), 1);
        canonical->Mappings().Add(m->DecompositionMapping2);
        // Joining nested decompositions can leave marks out of canonical order, and Find compares
        // item by item, so the order has to be settled here.
        canonical->Reorder(*this);
        fCanonicals->Add(std::move(canonical));
    }
    fCanonicals->SortByCount();
}

namespace {

// Characters whose canonical decomposition is never composed again (the script-specific
// and post-composition-version exclusions of the Unicode normalization forms); the
// singletons and the decompositions that start with a combining mark are told by the
// character data itself.
const int32_t kCompositionExclusions[][2] = {
    {0x0958, 0x095F}, {0x09DC, 0x09DD}, {0x09DF, 0x09DF}, {0x0A33, 0x0A33}, {0x0A36, 0x0A36},
    {0x0A59, 0x0A5B}, {0x0A5E, 0x0A5E}, {0x0B5C, 0x0B5D}, {0x0F43, 0x0F43}, {0x0F4D, 0x0F4D},
    {0x0F52, 0x0F52}, {0x0F57, 0x0F57}, {0x0F5C, 0x0F5C}, {0x0F69, 0x0F69}, {0x0F76, 0x0F76},
    {0x0F78, 0x0F78}, {0x0F93, 0x0F93}, {0x0F9D, 0x0F9D}, {0x0FA2, 0x0FA2}, {0x0FA7, 0x0FA7},
    {0x0FAC, 0x0FAC}, {0x0FB9, 0x0FB9}, {0x2ADC, 0x2ADC}, {0xFB1D, 0xFB1D}, {0xFB1F, 0xFB1F},
    {0xFB2A, 0xFB36}, {0xFB38, 0xFB3C}, {0xFB3E, 0xFB3E}, {0xFB40, 0xFB41}, {0xFB43, 0xFB44},
    {0xFB46, 0xFB4E}, {0x1D15E, 0x1D164}, {0x1D1BB, 0x1D1C0},
};

bool ExcludedFromComposition(int32_t aCodePoint) {
    for (const auto& range : kCompositionExclusions)
        if (aCodePoint >= range[0] && aCodePoint <= range[1]) return true;
    return false;
}

// The first character fills the upper 32 bits: 0x41 and 0x300 give 0x0000004100000300. Going
// through uint32_t keeps a negative second value from sign-extending over the first.
uint64_t PairKey(int32_t aFirst, int32_t aSecond) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(aFirst)) << 32) | static_cast<uint32_t>(aSecond);
}

} // namespace

// One step only, unlike the full expansion in Canonicals(): U+1EAD gives 1EA1 and 0302. On false
// the outputs are left untouched.
bool TUnicodeNames::CanonicalPair(int32_t aCodePoint, int32_t& aFirst, int32_t& aSecond) const {
    const TUnicodeMapping* m = GetUnicodeCodePointInfo(aCodePoint);
    if (!m || m->DecompositionType != dtCanonical || m->DecompositionMapping1 <= 32) return false;
    aFirst = m->DecompositionMapping1;
    // A loaded single-character decomposition holds -1 here, which is turned into the 0 that
    // MakeCompositions tests for.
    aSecond = m->DecompositionMapping2 > 0 ? m->DecompositionMapping2 : 0;
    return true;
}

int32_t TUnicodeNames::Compose(int32_t aFirst, int32_t aSecond) const {
    if (!fCompositionsMade.load(std::memory_order_acquire)) MakeCompositions();
    const auto found = fCompositions.find(PairKey(aFirst, aSecond));
    return found == fCompositions.end() ? -1 : found->second;
}

void TUnicodeNames::MakeCompositions() const {
    // Fetched before fCompositionsLock is taken, since it may lock fCanonicalsLock and build the
    // list; this way the two locks are never held together.
    const TCanonicals& canonicals = Canonicals();
    const std::lock_guard<std::mutex> lock(fCompositionsLock);
    if (fCompositionsMade.load(std::memory_order_relaxed)) return;
    fCompositions.clear();
    for (int i = 0; i < canonicals.Count(); ++i) {
        const int32_t composite = canonicals.Items(i)->UnicodeValue();
        int32_t first = 0, second = 0;
        // Leaves out single-character decompositions, the listed exclusions, and pairs where the
        // composite or its first character is itself a combining mark.
        if (!CanonicalPair(composite, first, second) || second == 0 || ExcludedFromComposition(composite) ||
            CombiningClassOf(composite) != 0 || CombiningClassOf(first) != 0)
            continue;
        // emplace keeps the first composite when two entries share a pair.
        fCompositions.emplace(PairKey(first, second), composite);
    }
    fCompositionsMade.store(true, std::memory_order_release);
}

namespace {
// Stands for a page without entries. Being non-null, it marks the page as already looked up, so
// the search is not repeated; it is static and therefore never put in fIndexMade.
const uint16_t kNoEntries[256] = {};
} // namespace

// Frees the pages themselves as well as the table of pointers, so a page pointer obtained earlier
// is invalid after this.
void TUnicodeNames::ForgetIndex() {
    const std::lock_guard<std::mutex> lock(fIndexLock);
    fIndexPages.reset();
    fIndexMade.clear();
}

// Binary search: entries before lo are below aCodePoint, those from hi on are at or above it.
// Entries out of order would make it miss code points that are present.
size_t TUnicodeNames::FirstAtOrAbove(int32_t aCodePoint) const {
    if (fOnDemand.Active()) return fCodePoints.FirstAtOrAbove(aCodePoint);
    size_t lo = 0, hi = static_cast<size_t>(Count());
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (CodePointAt(mid) < aCodePoint) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

const uint16_t* TUnicodeNames::IndexPage(size_t aPage) const {
    if (fIndexPages)
        if (const uint16_t* page = fIndexPages[aPage].load(std::memory_order_acquire)) return page;
    // Reached when the page table or this page does not exist yet; MakeIndexPage checks both again
    // under the lock.
    return MakeIndexPage(aPage);
}

// Fills one page from the sorted entries. Page 3 starts at 0x300, so the entry of U+0323 goes into
// slot 0x23 as its index + 1, which leaves 0 free to mean no entry.
const uint16_t* TUnicodeNames::MakeIndexPage(size_t aPage) const {
    const std::lock_guard<std::mutex> lock(fIndexLock);
    if (!fIndexPages) fIndexPages = std::make_unique<std::atomic<const uint16_t*>[]>(kIndexPageCount);
    if (const uint16_t* page = fIndexPages[aPage].load(std::memory_order_relaxed)) return page;
    // Entries are in code-point order: the page's entries follow the first at or above
    // its first code point. Of equal ones the first is found.
    const int32_t start = static_cast<int32_t>(aPage << 8);
    const size_t count = static_cast<size_t>(Count());
    std::unique_ptr<uint16_t[]> made;
    constexpr size_t kChunk = 64;  // code points read at a time
    int32_t cps[kChunk];
    for (size_t first = FirstAtOrAbove(start); first < count;) {
        const size_t n = std::min(kChunk, count - first);
        CodePoints(first, n, cps);
        size_t i = 0;
        // No value falls below start, because the scan begins at FirstAtOrAbove(start); the
        // subtraction used for the slot therefore stays within 0..255.
        for (; i < n && cps[i] < start + 256; ++i) {
            if (!made) made = std::make_unique<uint16_t[]>(256);
            uint16_t& slot = made[static_cast<size_t>(cps[i] - start)];
            // Only an empty slot is written, so of several entries with one code point the first
            // wins, as it does in the binary search.
            if (!slot) slot = static_cast<uint16_t>(first + i + 1);
        }
        // Stopping inside a chunk means a code point beyond the page was met; otherwise the page
        // may continue in the next chunk.
        if (i < n) break;
        first += n;
    }
    const uint16_t* page = made ? made.get() : kNoEntries;
    if (made) fIndexMade.push_back(std::move(made));
    // Stored last, with release order, so that a reader who loads the pointer finds the slots
    // already filled.
    fIndexPages[aPage].store(page, std::memory_order_release);
    return page;
}

size_t TUnicodeNames::EntryIndexOf(int32_t aCodePoint) const {
    const size_t count = static_cast<size_t>(Count());
    // The count limit keeps index + 1 within 16 bits. Larger tables, and code points outside the
    // paged range, take the binary search below.
    if (count > 0 && count < 0xFFFF && aCodePoint >= 0 && aCodePoint <= TCodePointPages<uint16_t>::kLast) {
        const uint16_t at = IndexPage(static_cast<size_t>(aCodePoint) >> 8)[aCodePoint & 255];
        return at ? at - 1u : count;
    }
    const size_t lo = FirstAtOrAbove(aCodePoint);
    return lo < count && CodePointAt(lo) == aCodePoint ? lo : count;
}

TUnicodeMapping* TUnicodeNames::GetUnicodeCodePointInfo(int32_t Index) const {
    const size_t at = EntryIndexOf(Index);
    return at < static_cast<size_t>(Count()) ? Entry(at) : nullptr;
}

// aCategory is left unchanged when the result is false.
bool TUnicodeNames::GeneralCategoryOf(int32_t aCodePoint, TGeneralCategory& aCategory) const {
    const size_t at = EntryIndexOf(aCodePoint);
    if (at >= static_cast<size_t>(Count())) return false;
    // Once an entry is made it is read itself, so a change to its category through the pointers
    // handed out is respected.
    if (fOnDemand.Active() && fCategoryAt && !fOnDemand.Made(at))
        aCategory = fCategoryAt(at);
    else
        aCategory = Entry(at)->GeneralCategory;
    return true;
}

QString TUnicodeNames::GetUnicode(int32_t Index) const {
    if (Index < 0) return {};
    const TUnicodeMapping* m = GetUnicodeCodePointInfo(Index);
    return m ? m->UnicodeName : QString();
}

// A missing entry counts as class 0, like a character that takes no part in mark reordering.
int32_t TUnicodeNames::CombiningClassOf(int32_t codePoint) const {
    const TUnicodeMapping* m = GetUnicodeCodePointInfo(codePoint);
    return m ? m->CanonicalCombiningClass : 0;
}

// Lowercases the name, then restores two capitals: "LATIN CAPITAL LETTER A" becomes "Latin capital
// letter A". No entry, or a code out of range, gives an empty string.
QString TUnicodeNames::GetCharacterDescription(int64_t aCharMapping, bool aIsSymbol) const {
    if (aCharMapping < 0) return {};
    int64_t code = aCharMapping;
    // In symbol fonts, codes from 0xF000 up are first mapped to Unicode; the check after this
    // catches a negative result.
    if (aIsSymbol && code >= 0xF000) code = code > INT32_MAX ? -1 : AnsiCodeToUnicode(static_cast<int32_t>(code));
    if (code < 0 || code > INT32_MAX) return {};
    QString name = GetUnicode(static_cast<int32_t>(code)).toLower();
    const QString capital = QStringLiteral("capital letter ");
    const qsizetype at = name.indexOf(capital);
    // The size test guards the access to the character after the phrase when a name ends with it.
    if (at >= 0 && at + capital.size() < name.size()) {
        QChar& c = name[at + capital.size()];
        if (c >= u'a' && c <= u'z') c = c.toUpper();
    }
    if (!name.isEmpty() && name.at(0) >= u'a' && name.at(0) <= u'z') name[0] = name.at(0).toUpper();
    return name;
}

QString TUnicodeNames::GetCharacterGeneralCategory(int64_t aCharMapping, bool aIsSymbol) const {
    if (aIsSymbol || aCharMapping < 0 || aCharMapping > INT32_MAX) return {};
    const TUnicodeMapping* m = GetUnicodeCodePointInfo(static_cast<int32_t>(aCharMapping));
    return m ? GeneralCategoryDescription(m->GeneralCategory) : QString();
}

// Continues from the last hit, which is itself excluded: forwards it returns the next higher
// match, backwards the next lower one. Passing -1 forwards therefore starts at U+0000. With
// FindWholeWordsOnly the whole name must equal the search text.
int32_t TUnicodeNames::SearchPartOfName(const QString& SearchString, int64_t PreviousUnicodeValue,
                                        bool MatchCase, bool FindWholeWordsOnly,
                                        bool SearchBackward) const {
    const size_t count = static_cast<size_t>(Count());
    if (count == 0) return -1;
    const QString needle = MatchCase ? SearchString : SearchString.toUpper();
    auto matches = [&](const TUnicodeMapping& m) {
        const QString name = MatchCase ? m.UnicodeName : m.UnicodeName.toUpper();
        return FindWholeWordsOnly ? name == needle : name.contains(needle);
    };
    if (SearchBackward) {
        // The code point is compared first, so entries on the wrong side of the start are passed
        // over without being made.
        for (size_t i = count; i-- > 0;)
            if (CodePointAt(i) < PreviousUnicodeValue && matches(*Entry(i))) return CodePointAt(i);
    } else {
        for (size_t i = 0; i < count; ++i)
            if (CodePointAt(i) > PreviousUnicodeValue && matches(*Entry(i))) return CodePointAt(i);
    }
    return -1;
}

// Sorts only the pointers in fItems, which is why on-demand entries have to be made first. Being
// stable, it keeps duplicates in file order, so a lookup finds the first of them.
void TUnicodeNames::SortByUnicodeCodePoint() {
    ForgetIndex();
    MakeEveryEntry();
    std::stable_sort(fItems.begin(), fItems.end(),
                     [](const auto& a, const auto& b) { return a->UnicodeValue < b->UnicodeValue; });
}

// Negative values count as blank too. The fixed lists work without a table; the global table, when
// set, adds the remaining control and format characters, for example U+061C.
bool IsBlankCodepoint(int32_t C) {
    if (C <= 32 || (C >= 127 && C <= 160)) return true;
    switch (C) {
    case 0x00A0: case 0x1680: case 0x180E: case 0x2011: case 0x3000: case 0xFEFF:
    case 0x00AD: case 0x034F: case 0x115F: case 0x1160: case 0x2800: case 0x2D7C:
    case 0x3164: case 0xFFA0:
        return true;
    default:
        break;
    }
    if ((C >= 0x2000 && C <= 0x200F) || (C >= 0x2028 && C <= 0x202F) ||
        (C >= 0x205F && C <= 0x2063) || (C >= 0xFE00 && C <= 0xFE0F) ||
        (C >= 0xFFF9 && C <= 0xFFFD))
        return true;
    if (GlobalUnicodeNames) {
        const TUnicodeMapping* m = GlobalUnicodeNames->GetUnicodeCodePointInfo(C);
        if (m && (m->GeneralCategory == gcControl || m->GeneralCategory == gcFormat)) return true;
    }
    return false;
}

// Unknown or empty text gives gcUnassigned, the same as "Cn".
TGeneralCategory GeneralCategoryFromAbbreviation(const QString& Text) {
    for (int i = 0; i <= gcUnassigned; ++i)
        if (Text == QLatin1String(kCategories[i].abbreviation)) return TGeneralCategory(i);
    return gcUnassigned;
}

QString GeneralCategoryDescription(TGeneralCategory Category) {
    if (Category > gcUnassigned) return {};
    return QString::fromLatin1(kCategories[Category].description);
}

// Bubble sort that swaps neighbours only when both classes are positive and the later one is
// smaller: 0302 (230) before 0323 (220) is exchanged. Equal classes keep their order, and a
// character of class 0 or without an entry is a barrier no mark crosses.
void SortByCombiningClass(TIntegerList& List, const TUnicodeNames* names) {
    const TUnicodeNames& n = NamesOrGlobal(names);
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int32_t i = List.Count() - 1; i >= 1; --i) {
            const TUnicodeMapping* a = n.GetUnicodeCodePointInfo(List[i - 1]);
            const TUnicodeMapping* b = n.GetUnicodeCodePointInfo(List[i]);
            if (a && b && a->CanonicalCombiningClass > 0 && b->CanonicalCombiningClass > 0 &&
                b->CanonicalCombiningClass < a->CanonicalCombiningClass) {
                List.Exchange(i - 1, i);
                swapped = true;
            }
        }
    }
}

bool IsModifierCombiningMark(int32_t CodePoint) {
    switch (CodePoint) {
    case 0x0654: case 0x0655: case 0x0658: case 0x06DC: case 0x06E3: case 0x06E7:
    case 0x06E8: case 0x08D3: case 0x08F3:
        return true;
    default:
        return false;
    }
}

// Class 33 is that of the shadda. 064E 0651 becomes 0651 064E, and the other marks keep their
// relative order. The list must hold only marks, so the caller removes the base first.
void MoveShaddaFirst(TIntegerList& List, const TUnicodeNames* names) {
    const TUnicodeNames& n = NamesOrGlobal(names);
    std::vector<int32_t> order = List.ToArray();
    std::stable_partition(order.begin(), order.end(),
                          [&](int32_t c) { return n.CombiningClassOf(c) == 33; });
    for (int32_t i = 0; i < List.Count(); ++i)
        if (List[i] != order[static_cast<size_t>(i)]) List.SetItem(i, order[static_cast<size_t>(i)]);
}

// Moves the modifier marks that open a run of the given class to the front of the list. For class
// 230, 0651 0654 0653 becomes 0654 0651 0653.
void MoveModifierCombiningMarks(TIntegerList& List, int32_t CombiningClass,
                                const TUnicodeNames* names) {
    const TUnicodeNames& n = NamesOrGlobal(names);
    int32_t target = 0;
    bool stop = false;
    for (int32_t i = 0; i < List.Count(); ++i) {
        const int32_t c = List[i];
        if (n.CombiningClassOf(c) != CombiningClass) {
            // Another class ends the run: the next run may move marks again, and they go ahead of
            // those moved earlier.
            stop = false;
            target = 0;
        } else if (!stop) {
            if (IsModifierCombiningMark(c)) {
                // Deleting at i and inserting at or before i shifts only items already visited, so
                // the loop goes on with the right one.
                List.Delete(i);
                List.Insert(target, c);
                ++target;
            } else {
                // The first ordinary mark closes the opening stretch; modifier marks after it in
                // the same run stay where they are.
                stop = true;
            }
        }
    }
}

// The base is taken off so that position 0 is the first mark, and put back at the end; a list with
// only a base comes out unchanged. Class 220 is moved last and so ends up in front of 230: 0628
// 064E 0651 0655 0654 becomes 0628 0655 0654 0651 064E.
void ReorderArabicMarks(TIntegerList& List, const TUnicodeNames* names) {
    if (List.IsEmpty()) throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    const int32_t base = List.First();
    List.Delete(0);
    MoveShaddaFirst(List, names);
    MoveModifierCombiningMarks(List, 230, names);
    MoveModifierCombiningMarks(List, 220, names);
    List.Insert(0, base);
}

} // namespace vellumite
