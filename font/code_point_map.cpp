#include "font/code_point_map.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "font/font_container.h"
#include "fontdata/unicode_blocks.h"
#include "fontdata/unicode_names.h"

namespace vellumite {

// ---------------------------------------------------------------------------
// One mapping

TCharacterContainer::TCharacterContainer(int64_t aCodepoint, TGlyphContainer* aGlyph)
    : fCodepoint(aCodepoint), fGlyph(aGlyph)
{
    fGlyph->CodePointList().Add(static_cast<int32_t>(aCodepoint));
    fGlyph->DoStateChange({gsPropertyChanged}, {});
}

TCharacterContainer::~TCharacterContainer()
{
    if (fCodepoint >= 0 && fGlyph) fGlyph->CodePointList().Remove(static_cast<int32_t>(fCodepoint));
}

void TCharacterContainer::SetCodepoint(int64_t aValue)
{
    if (aValue == fCodepoint) return;
    if (fCodepoint >= 0) fGlyph->CodePointList().Remove(static_cast<int32_t>(fCodepoint));
    fCodepoint = aValue;
    if (aValue >= 0) fGlyph->CodePointList().Add(static_cast<int32_t>(aValue));
    fGlyph->DoStateChange({gsPropertyChanged}, {});
    InvalidateStates();
}

void TCharacterContainer::UpdateStates()
{
    fUpdateRequired = false;
    fIsNonVisualChar = false;
    fIsInvalid = false;
    fIsUndefined = false;
    const TFontContainer* font = fGlyph ? FontContainerOf(*fGlyph) : nullptr;
    if (font && font->IsSymbol()) {
        // A symbol font encodes its characters in U+F000..U+F0FF.
        fIsInvalid = fCodepoint < 0xF000 || fCodepoint > 0xF0FF;
        fIsNonVisualChar = fCodepoint == 0xF020;
        return;
    }
    fIsInvalid = IsInvalidCodepoint(fCodepoint);
    const bool inRange = fCodepoint >= 0 && fCodepoint <= 0x10FFFF;
    const int32_t cp = inRange ? static_cast<int32_t>(fCodepoint) : -1;
    switch (fCodepoint) {
    case 0x0000: case 0x0008: case 0x0009: case 0x000A: case 0x000D: case 0x001D:
        fIsUndefined = false;
        break;
    default:
        fIsUndefined = !inRange || IsUnknownCodepoint(cp);
    }
    fIsNonVisualChar = inRange && IsBlankCodepoint(cp);
}

bool TCharacterContainer::IsInvalid()
{
    Refresh();
    return fIsInvalid;
}

bool TCharacterContainer::IsUndefined()
{
    Refresh();
    return fIsUndefined;
}

bool TCharacterContainer::IsNonVisualChar()
{
    Refresh();
    return fIsNonVisualChar;
}

bool TCharacterContainer::MissingOutlines()
{
    return !IsNonVisualChar();
}

bool TCharacterContainer::IsIncomplete()
{
    if (fGlyph->Layers().Count() == 0) return true;
    const TOutlineBase* outline = fGlyph->Layers().MainOutline();
    if (outline && outline->HasOutlines()) return false;
    return !IsNonVisualChar();
}

bool TCharacterContainer::IsOvercomplete()
{
    const TOutlineBase* outline = fGlyph->Layers().MainOutline();
    return outline && outline->GlyphType() != gtEmpty && IsNonVisualChar();
}

// ---------------------------------------------------------------------------
// The map

TCharacterList::~TCharacterList()
{
    Clear();
}

void TCharacterList::CheckIndex(int32_t aIndex) const
{
    if (aIndex < 0 || aIndex >= Count())
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
}

TCharacterContainer* TCharacterList::GetItem(int32_t Index) const
{
    CheckIndex(Index);
    return fCharacterList[static_cast<size_t>(Index)].get();
}

int32_t TCharacterList::IndexOf(const TCharacterContainer* aCharacter) const
{
    for (size_t i = 0; i < fCharacterList.size(); ++i)
        if (fCharacterList[i].get() == aCharacter) return static_cast<int32_t>(i);
    return -1;
}

int32_t TCharacterList::Add(std::unique_ptr<TCharacterContainer> Value)
{
    int32_t index = Count();
    if (fSortedByCodepoint && !fCharacterList.empty() &&
        !(fCharacterList.back()->Codepoint() < Value->Codepoint())) {
        Find(Value->Codepoint(), index);
    }
    fCharacterList.insert(fCharacterList.begin() + index, std::move(Value));
    return index;
}

void TCharacterList::Append(std::unique_ptr<TCharacterContainer> Value)
{
    fCharacterList.push_back(std::move(Value));
    fSortedByCodepoint = false;
}

int32_t TCharacterList::Add(int64_t aCodepoint, int32_t aGlyphIndex)
{
    TGlyphContainer* glyph = fFontContainer->Items(aGlyphIndex);
    return Add(std::make_unique<TCharacterContainer>(aCodepoint, glyph));
}

bool TCharacterList::Find(int64_t aCodepoint, int32_t& aIndex)
{
    CheckSorted();
    // Past the last code point (a map filled in order asks so for each new one).
    if (Count() > 0 && fCharacterList.back()->Codepoint() < aCodepoint) {
        aIndex = Count();
        return false;
    }
    bool found = false;
    int32_t lo = 0;
    int32_t hi = Count() - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int64_t cp = fCharacterList[static_cast<size_t>(mid)]->Codepoint();
        if (cp < aCodepoint) {
            lo = mid + 1;
        } else {
            // Searching on to the left finds the first of equal code points.
            hi = mid - 1;
            if (cp == aCodepoint) found = true;
        }
    }
    aIndex = lo;
    return found;
}

void TCharacterList::FreeMappings(std::vector<std::unique_ptr<TCharacterContainer>>& aMappings)
{
    // Each glyph's leaving code points in the map's order, gathered by a stable sort on
    // the glyph rather than a table of lists (one allocation instead of one a glyph).
    std::vector<std::pair<TGlyphContainer*, int32_t>> leaving;
    leaving.reserve(aMappings.size());
    for (auto& c : aMappings) {
        if (!c || c->fCodepoint < 0 || !c->fGlyph) continue;
        leaving.emplace_back(c->fGlyph, static_cast<int32_t>(c->fCodepoint));
        // Taken out of the map: its destructor leaves the glyph alone.
        c->fCodepoint = -1;
    }
    std::stable_sort(leaving.begin(), leaving.end(),
                     [](const auto& a, const auto& b) { return std::less<TGlyphContainer*>()(a.first, b.first); });
    std::vector<int32_t> codepoints;
    for (size_t i = 0; i < leaving.size();) {
        TGlyphContainer* glyph = leaving[i].first;
        codepoints.clear();
        for (; i < leaving.size() && leaving[i].first == glyph; ++i) codepoints.push_back(leaving[i].second);
        glyph->CodePointList().RemoveEach(codepoints);
    }
    aMappings.clear();
}

void TCharacterList::Clear()
{
    std::vector<std::unique_ptr<TCharacterContainer>> old;
    old.swap(fCharacterList);
    FreeMappings(old);
    fSortedByCodepoint = true;
}

void TCharacterList::DiscardAll()
{
    // Taken out of the map first: a mapping's destructor then leaves its glyph alone.
    for (auto& c : fCharacterList)
        if (c) c->fCodepoint = -1;
    fCharacterList.clear();
    fSortedByCodepoint = true;
}

void TCharacterList::Assign(const TCharacterList& aSource)
{
    if (&aSource == this) return;
    Clear();
    // The map Add would build one mapping after the other (sorted, each code point's
    // mappings in the reverse of their source order, as each goes before its equals),
    // built at once. The source is sorted again whatever its flag says: a changed code
    // point does not move its mapping.
    fCharacterList.reserve(aSource.fCharacterList.size());
    for (const auto& c : aSource.fCharacterList)
        fCharacterList.push_back(
            std::make_unique<TCharacterContainer>(c->Codepoint(), fFontContainer->Items(c->Glyph()->GlyphIndex())));
    QuickSort();
    auto run = fCharacterList.begin();
    while (run != fCharacterList.end()) {
        auto next = run + 1;
        while (next != fCharacterList.end() && (*next)->Codepoint() == (*run)->Codepoint()) ++next;
        std::reverse(run, next);
        run = next;
    }
    fSortedByCodepoint = true;
}

template <typename P> void TCharacterList::DeleteWhere(P aPredicate)
{
    // One pass: the kept mappings keep their order, the others are freed together.
    std::vector<std::unique_ptr<TCharacterContainer>> kept;
    std::vector<std::unique_ptr<TCharacterContainer>> freed;
    kept.reserve(fCharacterList.size());
    for (auto& c : fCharacterList) {
        if (aPredicate(*c))
            freed.push_back(std::move(c));
        else
            kept.push_back(std::move(c));
    }
    fCharacterList.swap(kept);
    FreeMappings(freed);
}

void TCharacterList::DeleteMarkedForDeletion()
{
    DeleteWhere([](const TCharacterContainer& c) { return c.MarkedForDeletion(); });
}

void TCharacterList::DeleteMarkedGlyphs()
{
    DeleteWhere([](const TCharacterContainer& c) { return c.Glyph()->States().Contains(gsDeletePending); });
}

bool TCharacterList::RemoveDuplicates()
{
    CheckSorted();
    const size_t before = fCharacterList.size();
    int64_t previous = -1;
    DeleteWhere([&](const TCharacterContainer& c) {
        if (c.Codepoint() == previous) return true;
        previous = c.Codepoint();
        return false;
    });
    return fCharacterList.size() != before;
}

std::unique_ptr<TCharacterContainer> TCharacterList::Extract(const TCharacterContainer* aCharacter)
{
    const int32_t index = IndexOf(aCharacter);
    if (index < 0) return nullptr;
    std::unique_ptr<TCharacterContainer> item = std::move(fCharacterList[static_cast<size_t>(index)]);
    fCharacterList.erase(fCharacterList.begin() + index);
    return item;
}

void TCharacterList::Delete(int32_t Index)
{
    CheckIndex(Index);
    fCharacterList.erase(fCharacterList.begin() + Index);
}

void TCharacterList::QuickSort()
{
    // A map already in order (a copy of a sorted one, above all) is left as it is, as the
    // stable sort would leave it, without the sort's merging passes and buffer.
    const auto before = [](const auto& a, const auto& b) { return a->Codepoint() < b->Codepoint(); };
    if (std::is_sorted(fCharacterList.begin(), fCharacterList.end(), before)) return;
    std::stable_sort(fCharacterList.begin(), fCharacterList.end(), before);
}

void TCharacterList::CheckSorted()
{
    if (fSortedByCodepoint) return;
    fSortedByCodepoint = true;
    QuickSort();
}

} // namespace vellumite
