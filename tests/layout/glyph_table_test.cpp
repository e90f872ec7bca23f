// Tables keyed by glyph object: the first value given for a glyph stays, a null glyph is
// never a key, and a table made without room grows and keeps every glyph.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "layout/glyph_table.h"

using namespace vellumite;

namespace {

// Distinct addresses standing for glyphs (the tables never look inside a glyph).
std::vector<const TGlyphContainer*> Glyphs(size_t aCount, std::vector<uint64_t>& aStorage)
{
    aStorage.assign(aCount, 0);
    std::vector<const TGlyphContainer*> glyphs;
    for (uint64_t& slot : aStorage) glyphs.push_back(reinterpret_cast<const TGlyphContainer*>(&slot));
    return glyphs;
}

} // namespace

TEST(GlyphTable, FirstValueStaysAndNullIsNoKey)
{
    std::vector<uint64_t> storage;
    const std::vector<const TGlyphContainer*> g = Glyphs(3, storage);
    TGlyphTable<int32_t> table(2);
    EXPECT_FALSE(table.Contains(g[0]));
    EXPECT_EQ(*table.Insert(g[0], 7), 7);
    EXPECT_EQ(*table.Insert(g[0], 9), 7);
    EXPECT_EQ(table.Insert(nullptr, 1), nullptr);
    EXPECT_FALSE(table.Contains(nullptr));
    ASSERT_NE(table.Find(g[0]), nullptr);
    EXPECT_EQ(*table.Find(g[0]), 7);
    EXPECT_EQ(table.Find(g[1]), nullptr);
    EXPECT_EQ(table.Count(), 1u);

    // A table made without room answers for nothing until something is added.
    TGlyphTable<int32_t> empty;
    EXPECT_FALSE(empty.Contains(g[2]));
    size_t visited = 0;
    empty.ForEachGlyph([&](const TGlyphContainer*) { ++visited; });
    EXPECT_EQ(visited, 0u);
}

TEST(GlyphTable, GrowsAndKeepsEveryGlyph)
{
    std::vector<uint64_t> storage;
    const std::vector<const TGlyphContainer*> g = Glyphs(5000, storage);
    TGlyphTable<std::vector<int32_t>> table;
    for (size_t i = 0; i < g.size(); ++i) table.Insert(g[i], {})->push_back(static_cast<int32_t>(i));
    for (size_t i = 0; i < g.size(); i += 2) table.Insert(g[i], {})->push_back(-1);
    EXPECT_EQ(table.Count(), g.size());
    for (size_t i = 0; i < g.size(); ++i) {
        const std::vector<int32_t>* values = table.Find(g[i]);
        ASSERT_NE(values, nullptr) << i;
        EXPECT_EQ(values->front(), static_cast<int32_t>(i));
        EXPECT_EQ(values->size(), i % 2 == 0 ? 2u : 1u);
    }
    std::map<const TGlyphContainer*, int> seen;
    table.ForEach([&](const TGlyphContainer* aGlyph, const std::vector<int32_t>&) { ++seen[aGlyph]; });
    table.ForEachGlyph([&](const TGlyphContainer* aGlyph) { ++seen[aGlyph]; });
    EXPECT_EQ(seen.size(), g.size());
    for (const auto& [glyph, times] : seen) EXPECT_EQ(times, 2);
}

TEST(GlyphNumberLists, ListsInOrderWithRepeatsKeptOnce)
{
    std::vector<uint64_t> storage;
    const std::vector<const TGlyphContainer*> g = Glyphs(4, storage);
    // Glyph 0 twice for number 1 in a row (kept once), then 3 and 1 again (kept: not right
    // after the other 1); glyph 1 once; a null glyph left out; glyph 3 never given.
    const TGlyphNumberLists lists({{g[0], 1}, {g[1], 2}, {g[0], 1}, {nullptr, 5}, {g[0], 3}, {g[2], 0}, {g[0], 1}});
    const std::vector<std::pair<const TGlyphContainer*, std::vector<int32_t>>> cases = {
        {g[0], {1, 3, 1}}, {g[1], {2}}, {g[2], {0}}, {g[3], {}}, {nullptr, {}}};
    for (const auto& [glyph, numbers] : cases) {
        const TGlyphNumberLists::TSpan span = lists.Find(glyph);
        EXPECT_EQ(std::vector<int32_t>(span.begin(), span.end()), numbers);
        EXPECT_EQ(span.Empty(), numbers.empty());
    }
    EXPECT_TRUE(TGlyphNumberLists({}).Find(g[0]).Empty());
}

TEST(GlyphDigest, HoldsEveryGlyphAddedAndTellsMostOthersApart)
{
    std::vector<uint64_t> storage;
    const std::vector<const TGlyphContainer*> g = Glyphs(1000, storage);
    TGlyphTable<int32_t> table;
    for (size_t i = 0; i < 10; ++i) table.Insert(g[i * 7], 0);
    TGlyphDigest merged;
    merged.Add(table.Digest());
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_TRUE(table.Digest().MayHold(g[i * 7])) << i;
        EXPECT_TRUE(merged.MayHold(g[i * 7])) << i;
    }
    // Ten glyphs set at most ten bits of 256: most other glyphs are told apart.
    size_t told = 0;
    for (const TGlyphContainer* glyph : g) told += table.Digest().MayHold(glyph) ? 0 : 1;
    EXPECT_GT(told, 800u);
    TGlyphDigest all;
    all.AddAll();
    EXPECT_TRUE(all.MayHold(g[1]));
    EXPECT_FALSE(TGlyphDigest().MayHold(g[1]));
}
