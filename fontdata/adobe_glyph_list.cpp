/*
 * Keeps glyph names with their code points and answers look-ups both ways, and keeps a second list
 * that leads from old glyph names to new ones. Entries come from text lines, from ready-made
 * vectors or from a prepared table whose entries are made in blocks when asked for; the first
 * change to such a table makes them all. Names are found through a hash index of entry positions,
 * code points by binary search while the list is known to be sorted. Whatever reorders or renames
 * entries must therefore rebuild or invalidate the index, and look-ups scan when either aid is
 * unavailable.
 */
#include "fontdata/adobe_glyph_list.h"

#include <algorithm>
#include "fontdata/font_data_types.h"
#include "platform/codepages.h"
#include "platform/format.h"
#include "platform/strtoint.h"
#include "platform/textlines.h"

namespace vellumite {

TGlyphNames* GlobalAdobeGlyphList = nullptr;
TGlyphNames* GlobalNewGlyphNames = nullptr;
TLegacyGlyphNameList* GlobalLegacyGlyphNames = nullptr;

namespace {

const char* const kGlyphListHeader1 = "# Unicode - Postscript Name mapping";
const char* const kGlyphListHeader2 = "# Based on Adobe Glyph List For New Fonts v1.1 located at";
const char* const kGlyphListHeader3 = "# https://github.com/adobe-type-tools/agl-aglfn";

// Writes lines as system-ANSI text with CR LF line ends.
void WriteAnsiLines(const QString& fileName, const QStringList& lines)
{
    // The whole text is encoded before fmCreate empties or creates the file.
    QByteArray out;
    for (const QString& line : lines) {
        out += UnicodeToAnsi(line);
        out += "\r\n";
    }
    TFileStream fs(fileName, fmCreate);
    fs.WriteBuffer(out);
}

QString EntryLine(const TGlyphName& e)
{
    // Four digits are a minimum: 0x41 gives "0041", 0x1F600 gives "1F600".
    return Format(QStringLiteral("%.4x;%s"), {e.Codepoint, e.GlyphName});
}

bool IsHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= u'9')
        return u - u'0';
    // Setting bit 0x20 folds upper case to lower: 'F' (0x46) becomes 'f' (0x66), which gives 15.
    // The caller must have checked the character with IsHexDigit.
    return (u | 0x20) - u'a' + 10;
}

// Changes a to z alone, so a search that ignores case still compares letters outside ASCII
// exactly.
QString UpperAsciiLetters(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(c.unicode() - 32);
    return r;
}

} // namespace

// The lines of a file, or none when it cannot be read.
static QStringList FileLines(const QString& aFilename, TTextDefaultEncoding aEncoding)
{
    try {
        return ReadTextFileLines(aFilename, aEncoding);
    } catch (const Exception&) {
        // An unreadable file thus counts as one without lines: LoadFromFile ends with an empty
        // list, OverrideFromFile keeps the entries it had.
        return {};
    }
}

// ---- TGlyphNames

TGlyphNames::~TGlyphNames()
{
    ForgetMadeOnDemand();
}

// The sort flag may keep its old value, since an empty list has nothing to find and every way of
// adding entries sets the flag anew.
void TGlyphNames::Clear()
{
    ForgetMadeOnDemand();
    fGlyphNames.clear();
    fOwned.clear();
    fBlocks.clear();
    fNameSlots.clear();
    UseOwnSlots();
    fNamesIndexed = 0;
    fNameIndexValid = true;
}

// Must follow each change of fNameSlots, because fSlots and fSlotCount are copies of its address
// and size. The filter goes too: it knows the prepared names and could reject one added later.
void TGlyphNames::UseOwnSlots()
{
    fSlots = fNameSlots.data();
    fSlotCount = fNameSlots.size();
    fFilter = {};
}

// FNV-1a over the UTF-16 units of a name, its bits mixed (MurmurHash3's finaliser) so
// that the low bits a slot is chosen by depend on every unit.
uint32_t TGlyphNames::NameHash(const QString& aName)
{
    uint32_t h = 2166136261u;
    for (const QChar c : aName)
        h = (h ^ c.unicode()) * 16777619u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

namespace {

// Whether aCount entries fill aSlots slots more than three quarters: linear probing still
// finds a name in about two probes at that load, in half the memory of a table kept half
// full (the production names' index is 0.5 MB instead of 1 MB).
bool Crowded(size_t aCount, size_t aSlots)
{
    // Sixteen slots take 12 entries (48 against 48) but not 13 (52). The free quarter also
    // guarantees the empty slot at which a probe ends.
    return aCount * 4 > aSlots * 3;
}

// A power of two that holds aCount entries without crowding.
size_t SlotCount(size_t aCount)
{
    size_t n = 16;
    // For 100 entries 128 slots are too few, as they take 96, so the result is 256.
    while (Crowded(aCount, n))
        n *= 2;
    return n;
}

} // namespace

void TGlyphNames::RebuildNameIndex(const std::vector<uint32_t>* aHashes)
{
    MakeEveryEntry();
    fNamesIndexed = 0;
    if (fGlyphNames.size() > TNameSlot::kMaxEntries) {
        DropNameIndex();
        return;
    }
    fNameSlots.assign(SlotCount(fGlyphNames.size()), TNameSlot{});
    // Needed before the loop: IndexName compares fSlots with the own table and would otherwise
    // take the old address for a borrowed index and copy from it.
    UseOwnSlots();
    // Hashes of another count cannot belong to these entries one by one, so the names are hashed
    // here instead.
    const bool hashed = aHashes && aHashes->size() == fGlyphNames.size();
    for (size_t i = 0; i < fGlyphNames.size(); ++i)  // walking forward, the first one wins
        IndexName(static_cast<int>(i), hashed ? (*aHashes)[i] : NameHash(fGlyphNames[i]->GlyphName));
    fNameIndexValid = true;
}

std::vector<TGlyphNames::TNameSlot> TGlyphNames::NameIndex() const
{
    if (!fNameIndexValid)
        return {};
    return std::vector<TNameSlot>(fSlots, fSlots + fSlotCount);
}

void TGlyphNames::IndexName(int aIndex, uint32_t aHash)
{
    if (fSlots != fNameSlots.data()) {  // a borrowed index is copied before it changes
        fNameSlots.assign(fSlots, fSlots + fSlotCount);
        UseOwnSlots();
    }
    // Also true for a table without slots, which gets its first 16 here. The 13th distinct name
    // moves a table of 16 to 32.
    if (Crowded(fNamesIndexed + 1, fNameSlots.size())) {
        // A slot keeps only the top of its hash: the place in the larger table comes from
        // the name again.
        std::vector<TNameSlot> slots(SlotCount(fNamesIndexed + 1));
        const size_t mask = slots.size() - 1;
        for (const TNameSlot& s : fNameSlots) {
            if (s.Empty())
                continue;
            size_t at = NameHash(fGlyphNames[s.Index()]->GlyphName) & mask;
            // No names are compared here, because those already indexed are all different; any
            // free slot on the probe path will do.
            while (!slots[at].Empty())
                at = (at + 1) & mask;
            slots[at] = s;
        }
        fNameSlots = std::move(slots);
        UseOwnSlots();
    }
    const QString& name = fGlyphNames[static_cast<size_t>(aIndex)]->GlyphName;
    const uint32_t hash = aHash;
    const size_t mask = fNameSlots.size() - 1;
    size_t at = hash & mask;
    for (; !fNameSlots[at].Empty(); at = (at + 1) & mask)
        if (fNameSlots[at].Tags(hash) && fGlyphNames[fNameSlots[at].Index()]->GlyphName == name)
            return;
    // Hash 0xABC12345 with entry 4 is stored as 0xABC00005: the top 12 bits of the hash, then the
    // index plus one, which keeps entry 0 distinct from an empty slot.
    fNameSlots[at] = TNameSlot::Of(hash, static_cast<size_t>(aIndex));
    ++fNamesIndexed;
}

// FindName reports every name as missing once there are no slots, so callers must look at
// fNameIndexValid first, as GetUnicodeValueBasic does.
void TGlyphNames::DropNameIndex()
{
    fNameSlots.clear();
    UseOwnSlots();
    fNamesIndexed = 0;
    fNameIndexValid = false;
}

int TGlyphNames::FindName(const QString& aName) const
{
    if (fSlotCount == 0)
        return -1;
    const uint32_t hash = NameHash(aName);
    if (!fFilter.MayHold(hash))
        return -1;
    const size_t mask = fSlotCount - 1;
    // A prepared index is read as it stands: an entry index outside the list ends the search.
    for (size_t at = hash & mask, probes = 0; !fSlots[at].Empty() && probes < fSlotCount;
         at = (at + 1) & mask, ++probes) {
        const size_t index = fSlots[at].Index();
        if (index >= static_cast<size_t>(GetCount()))
            return -1;
        // The tag is compared first so that a prepared entry, and the block around it, is not made
        // merely because its slot lies on the probe path.
        if (fSlots[at].Tags(hash) && Entry(index)->GlyphName == aName)
            return static_cast<int>(index);
    }
    return -1;
}

void TGlyphNames::AddName(int32_t aCodepoint, const QString& aName, bool aOverride)
{
    MakeEveryEntry();
    if (aOverride) {
        if (TGlyphName* item = GetItemByCodepoint(aCodepoint)) {
            item->GlyphName = aName;
            // The old name's slot still points at this entry and the new name has none. Look-ups
            // scan until a rebuild, which LoadFromStrings does once after its last line.
            fNameIndexValid = false;
            return;
        }
    }
    fOwned.push_back(std::make_unique<TGlyphName>(aCodepoint, aName));
    fGlyphNames.push_back(fOwned.back().get());
    // Dropped without comparing code points, so look-ups by code point scan until SortByCodepoint
    // runs.
    fSortedByCodepoint = false;
    if (fNameIndexValid && fGlyphNames.size() > TNameSlot::kMaxEntries)
        DropNameIndex();
    else if (fNameIndexValid)
        IndexName(static_cast<int>(fGlyphNames.size()) - 1, NameHash(aName));
}

void TGlyphNames::AddNames(TGlyphNameList aItems, const std::vector<uint32_t>* aHashes)
{
    // NoteOrder reads the first added entry, so it must not be reached when there is none.
    if (aItems.empty())
        return;
    // Must come before the emptiness test: entries still made on demand are not in fGlyphNames,
    // and the list would pass for an empty one.
    MakeEveryEntry();
    const bool wasEmpty = fGlyphNames.empty();
    const size_t first = fGlyphNames.size();
    fGlyphNames.reserve(first + aItems.size());
    for (auto& item : aItems) {
        fGlyphNames.push_back(item.get());
        fOwned.push_back(std::move(item));
    }
    AddedNames(first, wasEmpty, aHashes);
}

void TGlyphNames::AddNames(std::vector<TGlyphName> aItems, const std::vector<uint32_t>* aHashes)
{
    if (aItems.empty())
        return;
    MakeEveryEntry();
    const bool wasEmpty = fGlyphNames.empty();
    const size_t first = AppendBlock(std::move(aItems));
    AddedNames(first, wasEmpty, aHashes);
}

bool TGlyphNames::AssignPrepared(size_t aCount, TFillNames aFill, const TCodePointRuns& aCodePoints,
                                 const TNameSlot* aSlots, size_t aSlotCount, const TNameFilter& aFilter)
{
    // Sizes are checked, contents are not: the caller answers for the order of the code points and
    // for slots that match the entries. The bit test accepts powers of two, which the probe mask
    // relies on.
    const bool fits = GetCount() == 0 && aCount > 0 && aCount <= TNameSlot::kMaxEntries && aFill &&
                      aCodePoints.Count() == aCount && aSlots && aSlotCount > 0 && (aSlotCount & (aSlotCount - 1)) == 0 &&
                      !Crowded(aCount, aSlotCount);
    if (!fits)
        return false;
    Clear();
    fOnDemand.Start(aCount, std::move(aFill));
    fCodePoints = aCodePoints;
    fSortedByCodepoint = true;
    fSlots = aSlots;
    fSlotCount = aSlotCount;
    fFilter = aFilter;
    // Each prepared name is distinct, so the count is exact and a later addition knows how full
    // the copied table is.
    fNamesIndexed = aCount;
    fNameIndexValid = true;
    return true;
}

TGlyphName* TGlyphNames::Entry(size_t aIndex) const
{
    return fOnDemand.Active() ? fOnDemand.Entry(aIndex) : fGlyphNames[aIndex];
}

void TGlyphNames::MakeEveryEntry()
{
    if (!fOnDemand.Active())
        return;
    // Positions do not change, so the prepared index stays valid and is not rebuilt here.
    fGlyphNames = fOnDemand.MakeEvery();
    fCodePoints = {};
}

void TGlyphNames::ForgetMadeOnDemand()
{
    fOnDemand.Forget();
    fCodePoints = {};
}

size_t TGlyphNames::AppendBlock(std::vector<TGlyphName> aItems)
{
    const size_t first = fGlyphNames.size();
    // When fBlocks grows, its inner vectors are moved and their elements stay where they are, so
    // pointers into earlier blocks remain good.
    fBlocks.push_back(std::move(aItems));
    fGlyphNames.reserve(first + fBlocks.back().size());
    for (TGlyphName& item : fBlocks.back())
        fGlyphNames.push_back(&item);
    return first;
}

void TGlyphNames::NoteOrder(size_t aFirst, bool aWasEmpty)
{
    // Entries that arrive in code-point order after a sorted list leave it sorted, and a
    // later sort has nothing to do.
    const auto byCodepoint = [](const auto& a, const auto& b) { return a->Codepoint < b->Codepoint; };
    // After a sorted list ending at 0x41, the entries 0x41 and 0x50 keep the flag, while a first
    // entry of 0x40 clears it.
    fSortedByCodepoint = (aWasEmpty || fSortedByCodepoint) &&
                         (aFirst == 0 || fGlyphNames[aFirst - 1]->Codepoint <= fGlyphNames[aFirst]->Codepoint) &&
                         std::is_sorted(fGlyphNames.begin() + static_cast<std::ptrdiff_t>(aFirst), fGlyphNames.end(), byCodepoint);
}

void TGlyphNames::AddedNames(size_t aFirst, bool aWasEmpty, const std::vector<uint32_t>* aHashes)
{
    NoteOrder(aFirst, aWasEmpty);
    // The hashes cover the new items alone, whereas the rebuild starts at entry 0; they line up
    // only if nothing stood before them.
    RebuildNameIndex(aWasEmpty ? aHashes : nullptr);
}

TGlyphName* TGlyphNames::GetItem(int aIndex) const
{
    if (aIndex < 0 || aIndex >= GetCount())
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    return Entry(static_cast<size_t>(aIndex));
}

// Requires a list sorted by code point. In 0x20, 0x41, 0x41, 0x42 a search for 0x41 hits index 1,
// goes on to the left, and returns 1.
int TGlyphNames::FindCodepoint(int32_t aCodepoint) const
{
    if (fOnDemand.Active()) {
        const size_t at = fCodePoints.Find(aCodepoint);
        return at < fCodePoints.Count() ? static_cast<int>(at) : -1;
    }
    int lo = 0, hi = GetCount() - 1, found = -1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int32_t cp = CodepointAt(static_cast<size_t>(mid));
        if (cp < aCodepoint) {
            lo = mid + 1;
        } else {
            if (cp == aCodepoint)
                found = mid;  // keep looking to the left for the first equal entry
            hi = mid - 1;
        }
    }
    return found;
}

TGlyphName* TGlyphNames::GetItemByCodepoint(int32_t aCodepoint) const
{
    if (fSortedByCodepoint) {
        const int i = FindCodepoint(aCodepoint);
        return i >= 0 ? Entry(static_cast<size_t>(i)) : nullptr;
    }
    for (size_t i = 0; i < static_cast<size_t>(GetCount()); ++i)
        if (CodepointAt(i) == aCodepoint)
            return Entry(i);
    return nullptr;
}

QString TGlyphNames::GetGlyphName(int32_t aCodepoint) const
{
    const TGlyphName* item = GetItemByCodepoint(aCodepoint);
    return item ? item->GlyphName : QString();
}

QString TGlyphNames::GetGlyphNameEx(int32_t TheCharacterMapping) const
{
    QString name = GetGlyphName(TheCharacterMapping);
    // An entry with an empty name is treated like a missing one.
    if (name.isEmpty() && IsValidCodepoint(TheCharacterMapping))
        name = Format(QStringLiteral("u%.4x"), {TheCharacterMapping});
    return name;
}

int32_t TGlyphNames::GetUnicodeValueBasic(const QString& GlyphName) const
{
    if (fNameIndexValid) {
        const int i = FindName(GlyphName);
        return i < 0 ? -1 : CodepointAt(static_cast<size_t>(i));
    }
    for (size_t i = 0; i < static_cast<size_t>(GetCount()); ++i)
        if (Entry(i)->GlyphName == GlyphName)
            return Entry(i)->Codepoint;
    return -1;
}

// The list has precedence, then a plain number such as "65", then the forms "u0041" and "uni0041";
// -1 means none of them fitted.
int32_t TGlyphNames::GetUnicodeValue(const QString& GlyphName) const
{
    int32_t value = GetUnicodeValueBasic(GlyphName);
    if (value != -1)
        return value;
    if (TryStrToInt(GlyphName, value))
        return value;
    if (GlyphName.startsWith(QLatin1String("0x")))
        return -1;
    const qsizetype n = GlyphName.size();
    if (n >= 5 && (GlyphName[0] == QLatin1Char('u') || GlyphName[0] == QLatin1Char('U'))) {
        qsizetype start = 1;
        if (n >= 7 && (GlyphName[1] == QLatin1Char('n') || GlyphName[1] == QLatin1Char('N')) &&
            (GlyphName[2] == QLatin1Char('i') || GlyphName[2] == QLatin1Char('I')))
            start = 3;
        int64_t acc = 0;
        for (qsizetype i = start; i < n; ++i) {
            if (!IsHexDigit(GlyphName[i]))
                return -1;
            acc = acc * 16 + HexDigitValue(GlyphName[i]);
            // Holding the value here prevents overflow in a long name while its remaining
            // characters are still checked. "uni00410042" passes the limit at its last digit and
            // gives -1.
            if (acc > 0x10FFFF)
                acc = 0x110000;  // too large whatever follows
        }
        if (n - start >= 4 && acc >= 1 && IsValidCodepoint(static_cast<int32_t>(acc)))
            return static_cast<int32_t>(acc);
        return -1;
    }
    return -1;
}

// Returns the code point of the next match, to be passed back in to go on; -1 as the start
// includes code point 0. The walk follows list order, so hits come in code-point order when the
// list is sorted. A whole-word match means the entire name.
int32_t TGlyphNames::SearchPartOfName(const QString& SearchString, int32_t PreviousUnicodeValue, bool MatchCase,
                                      bool FindWholeWordsOnly, bool SearchBackward) const
{
    const int count = GetCount();
    if (count == 0)
        return -1;
    const QString needle = MatchCase ? SearchString : UpperAsciiLetters(SearchString);
    auto matches = [&](const TGlyphName& e) {
        const QString name = MatchCase ? e.GlyphName : UpperAsciiLetters(e.GlyphName);
        return FindWholeWordsOnly ? name == needle : name.contains(needle);
    };
    if (!SearchBackward) {
        for (int i = 0; i < count; ++i)
            if (CodepointAt(static_cast<size_t>(i)) > PreviousUnicodeValue && matches(*Entry(static_cast<size_t>(i))))
                return CodepointAt(static_cast<size_t>(i));
    } else {
        for (int i = count - 1; i >= 0; --i)
            if (CodepointAt(static_cast<size_t>(i)) < PreviousUnicodeValue && matches(*Entry(static_cast<size_t>(i))))
                return CodepointAt(static_cast<size_t>(i));
    }
    return -1;
}

void TGlyphNames::LoadFromStrings(const QStringList& aLines, bool aOverride)
{
    for (const QString& line : aLines) {
        QString rest = line;
        const QString first = ExtractToken(rest, QStringLiteral(";"));
        if (first.isEmpty() || first.startsWith(QLatin1Char('#')))
            continue;
        int32_t cp;
        // The "$" makes the field hexadecimal: "0041;A" names code point 0x41. A field that does
        // not parse costs its own line and no other.
        if (!TryStrToInt(QLatin1Char('$') + first, cp) || cp < 0)
            continue;
        const QString name = ExtractToken(rest, QStringLiteral(";"));
        AddName(cp, name, aOverride);
    }
    fSortedByCodepoint = false;
    if (!fNameIndexValid)
        RebuildNameIndex();
}

void TGlyphNames::LoadFromFile(const QString& TheFilename)
{
    Clear();
    LoadFromStrings(FileLines(TheFilename, TTextDefaultEncoding::Ansi), false);
}

void TGlyphNames::OverrideFromFile(const QString& aFilename)
{
    LoadFromStrings(FileLines(aFilename, TTextDefaultEncoding::Utf8), true);
}

void TGlyphNames::LoadFromStream(TStream& StreamData)
{
    Clear();
    LoadFromStrings(ReadTextLines(StreamData, TTextDefaultEncoding::Utf8), false);
}

void TGlyphNames::SaveToFile(const QString& TheFilename)
{
    // SortByCodepoint returns at once for a prepared list, which is sorted already, and the loop
    // below would find fGlyphNames empty.
    MakeEveryEntry();
    SortByCodepoint();
    QStringList lines{QString::fromLatin1(kGlyphListHeader1), QString::fromLatin1(kGlyphListHeader2),
                      QString::fromLatin1(kGlyphListHeader3)};
    for (const auto& e : fGlyphNames)
        lines.append(EntryLine(*e));
    try {
        WriteAnsiLines(TheFilename, lines);
    } catch (const Exception&) {
        // a list that cannot be saved is simply not saved
    }
}

void TGlyphNames::SaveDupesToFile(const QString& TheFilename)
{
    MakeEveryEntry();
    if (fGlyphNames.size() < 2)
        return;
    // The list stays in name order afterwards. Equal names are now neighbours and are written pair
    // by pair, so three of them give four lines.
    SortByGlyphName();
    QStringList lines;
    for (size_t i = 1; i < fGlyphNames.size(); ++i) {
        if (fGlyphNames[i - 1]->GlyphName == fGlyphNames[i]->GlyphName) {
            lines.append(EntryLine(*fGlyphNames[i - 1]));
            lines.append(EntryLine(*fGlyphNames[i]));
        }
    }
    if (lines.isEmpty())
        lines.append(QStringLiteral("No dupes!"));
    WriteAnsiLines(TheFilename, lines);
}

void TGlyphNames::SortByCodepoint()
{
    if (fSortedByCodepoint)
        return;
    fSortedByCodepoint = true;
    // With entries still made on demand there is nothing to sort here; they are in code-point
    // order by contract, and the rebuild below makes them.
    std::stable_sort(fGlyphNames.begin(), fGlyphNames.end(),
                     [](const auto& a, const auto& b) { return a->Codepoint < b->Codepoint; });
    RebuildNameIndex();
}

void TGlyphNames::SortByGlyphName()
{
    MakeEveryEntry();
    fSortedByCodepoint = false;
    std::stable_sort(fGlyphNames.begin(), fGlyphNames.end(),
                     [](const auto& a, const auto& b) { return a->GlyphName < b->GlyphName; });
    // Slots hold positions, which the sort has changed.
    RebuildNameIndex();
}

// ---- TLegacyGlyphNameList

TLegacyGlyphName* TLegacyGlyphNameList::Items(int aIndex) const
{
    if (aIndex < 0 || aIndex >= Count())
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    return fItems[static_cast<size_t>(aIndex)].get();
}

// Replaces the list from lines of the form "new;old"; a line that lacks either name is skipped.
void TLegacyGlyphNameList::LoadFromStrings(const QStringList& aLines)
{
    Clear();
    for (const QString& line : aLines) {
        QString rest = line;
        const QString newName = ExtractToken(rest, QStringLiteral(";"));
        if (newName.isEmpty() || newName.startsWith(QLatin1Char('#')))
            continue;
        const QString oldName = ExtractToken(rest, QStringLiteral(";"));
        if (oldName.isEmpty())
            continue;
        fItems.push_back(std::make_unique<TLegacyGlyphName>(newName, oldName));
    }
}

void TLegacyGlyphNameList::LoadFromFile(const QString& aFilename)
{
    LoadFromStrings(FileLines(aFilename, TTextDefaultEncoding::Ansi));
}

void TLegacyGlyphNameList::LoadFromStream(TStream& aStreamData)
{
    LoadFromStrings(ReadTextLines(aStreamData, TTextDefaultEncoding::Utf8));
}

// Compares exactly and in list order, so the first of several entries with the same old name is
// used.
TLegacyGlyphName* TLegacyGlyphNameList::FindByOldName(const QString& aOldGlyphName) const
{
    for (const auto& e : fItems)
        if (e->GlyphNameOld == aOldGlyphName)
            return e.get();
    return nullptr;
}

QString TLegacyGlyphNameList::GetNewGlyphName(const QString& aOldGlyphName) const
{
    const TLegacyGlyphName* e = FindByOldName(aOldGlyphName);
    return e ? e->GlyphNameNew : QString();
}

} // namespace vellumite
