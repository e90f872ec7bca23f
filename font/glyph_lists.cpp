/*
 * Handles working lists of glyphs by pointer: the methods here add, drop, copy and reorder entries
 * without freeing a glyph. The numeric sorts share SortByKey and differ only in the key they
 * supply, while sorting by name first writes sort names into the glyphs and then compares those.
 * Reference counts and sort names are kept in the glyphs themselves, so lists that hold the same
 * glyph see each other's changes.
 */
#include "font/glyph_lists.h"

#include <algorithm>

#include "font/font_container.h"
#include "font/glyph_order.h"
#include "glyph/glyph_metrics.h"
#include "platform/format.h"

namespace vellumite {

TGlyphContainer* TGlyphContainerList::Items(int aIndex) const
{
    if (aIndex < 0 || aIndex >= Count())
        throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {aIndex}));
    return fItems[static_cast<size_t>(aIndex)];
}

void TGlyphContainerList::Insert(int aIndex, TGlyphContainer* aGlyph)
{
    if (aIndex < 0 || aIndex > Count())
        throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {aIndex}));
    fItems.insert(fItems.begin() + aIndex, aGlyph);
}

void TGlyphContainerList::Delete(int aIndex)
{
    // Called only for its range check, which throws before erase could be given an invalid
    // position.
    Items(aIndex);
    fItems.erase(fItems.begin() + aIndex);
}

int TGlyphContainerList::IndexOf(const TGlyphContainer* aGlyph) const
{
    const auto it = std::find(fItems.begin(), fItems.end(), aGlyph);
    return it == fItems.end() ? -1 : static_cast<int>(it - fItems.begin());
}

void TGlyphContainerList::AddUnique(TGlyphContainer* aGlyph)
{
    // The search is linear, so adding a long range costs time in proportion to the product of both
    // lengths. Entries keep the order in which they were first added.
    if (IndexOf(aGlyph) < 0)
        Add(aGlyph);
}

void TGlyphContainerList::AddUniqueRange(const TGlyphContainerList& aGlyphs)
{
    if (&aGlyphs == this)
        return;
    for (TGlyphContainer* g : aGlyphs.fItems)
        AddUnique(g);
}

void TGlyphContainerList::Assign(const TGlyphContainerList& aList)
{
    if (&aList != this)
        fItems = aList.fItems;
}

void TGlyphContainerList::ClearReferences() const
{
    for (TGlyphContainer* g : fItems)
        g->ClearReferences();
}

void TGlyphContainerList::ReferenceGlyphs() const
{
    for (TGlyphContainer* g : fItems)
        g->Reference();
}

bool TGlyphContainerList::IsReferenced() const
{
    // One referenced glyph is enough; an empty list gives false.
    return std::any_of(fItems.begin(), fItems.end(), [](const TGlyphContainer* g) { return g->ReferenceCount() > 0; });
}

bool TGlyphContainerList::Matches(const TGlyphContainerList& aOther) const
{
    // Equal means the same glyph pointers in the same order, so a re-sorted list no longer
    // matches.
    return fItems == aOther.fItems;
}

void TGlyphContainerList::SortByKey(const std::function<int32_t(const TGlyphContainer&)>& aKey)
{
    // Each key is computed once up front instead of in every comparison.
    std::vector<std::pair<int32_t, TGlyphContainer*>> keyed;
    keyed.reserve(fItems.size());
    for (TGlyphContainer* g : fItems)
        keyed.emplace_back(aKey(*g), g);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        // Ties go by position in the font: two glyphs with key 500 at indexes 7 and 3 come out as
        // 3, then 7.
        return a.second->GlyphIndex() < b.second->GlyphIndex();
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        fItems[i] = keyed[i].second;
}

namespace {

int32_t DefaultMetricsValue(const TGlyphContainer& aGlyph, int32_t (TOutlineMetrics::*aValue)() const)
{
    const TOutlineMetrics* metrics = aGlyph.DefaultMetrics();
    // A glyph without default metrics sorts as 0, after negative side bearings and before positive
    // ones.
    return metrics ? (metrics->*aValue)() : 0;
}

} // namespace

void TGlyphContainerList::SortByAdvanceWidth()
{
    SortByKey([](const TGlyphContainer& g) { return DefaultMetricsValue(g, &TOutlineMetrics::IntValueAW); });
}

void TGlyphContainerList::SortByLSB()
{
    SortByKey([](const TGlyphContainer& g) { return DefaultMetricsValue(g, &TOutlineMetrics::IntValueLSB); });
}

void TGlyphContainerList::SortByRSB()
{
    SortByKey([](const TGlyphContainer& g) { return DefaultMetricsValue(g, &TOutlineMetrics::IntValueRSB); });
}

void TGlyphContainerList::SortByCodePoint()
{
    SortByKey([](const TGlyphContainer& g) { return g.FirstCodePoint(); });
}

void TGlyphContainerList::SortByGlyphId()
{
    SortByKey([](const TGlyphContainer& g) { return g.GlyphIndex(); });
}

void TGlyphContainerList::BuildSortNames(TFontContainer& aFontContainer) const
{
    // Names are cleared across the whole font, not just this list, so none from an earlier call
    // survives on a glyph outside it. This also happens before the order object is created.
    for (TGlyphContainer* g : aFontContainer) g->SetSortName(QString());
    TRecommendedGlyphOrder order(aFontContainer);
    for (TGlyphContainer* g : fItems)
        g->SetSortName(order.RecommendedSortName(*g));
}

void TGlyphContainerList::SortByGlyphName(TFontContainer& aFontContainer)
{
    BuildSortNames(aFontContainer);
    // Unlike in SortByKey, glyphs with equal names keep their present order in the list, whatever
    // their index in the font.
    std::stable_sort(fItems.begin(), fItems.end(),
                     [](const TGlyphContainer* a, const TGlyphContainer* b) { return a->SortName() < b->SortName(); });
}

} // namespace vellumite
