#include "lookups/kern_converters.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "font/font_container.h"
#include "font/kerning_classes.h"
#include "layout/feature_set.h"
#include "layout/glyph_class.h"
#include "layout/glyph_class_list.h"
#include "layout/lookup_base.h"
#include "layout/lookup_lists.h"
#include "lookups/gpos_pair_lookup.h"
#include "lookups/gpos_single_lookup.h"
#include "fontdata/gpos_value_record.h"
#include "platform/streams.h"

namespace vellumite {

// ---------------------------------------------------------------- the base

TAbstractKernConverter::TAbstractKernConverter(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet) {}

TAbstractKernConverter::~TAbstractKernConverter() = default;

void TAbstractKernConverter::Convert() {
    ConvertLookups();
    FinishConversion();
}

void TAbstractKernConverter::ConvertLookups() {
    TFeatureSetLookupList& lookups = fFeatureSet->Lookups();
    for (int32_t i = 0; i < lookups.Count(); ++i) {
        TAbstractFeatureSetLookup& lookup = *lookups.Items(i);
        if (lookup.GetLookupKind() == 1)
            ConvertSingleLookup(lookup);
        else if (lookup.GetLookupKind() == 2)
            ConvertPairLookup(lookup);
        else
            continue;
        lookup.SortItems();
    }
}

void TAbstractKernConverter::ConvertPairLookup(TAbstractFeatureSetLookup& aLookup) {
    for (int32_t s = 0; s < aLookup.SubTables().Count(); ++s)
        if (auto* sub = dynamic_cast<TGPOSPairLookupSub*>(aLookup.SubTables().Items(s))) ConvertPairLookupSub(*sub);
}

void TAbstractKernConverter::ConvertSingleLookup(TAbstractFeatureSetLookup& aLookup) {
    for (int32_t s = 0; s < aLookup.SubTables().Count(); ++s)
        if (auto* sub = dynamic_cast<TGPOSSingleLookupSub*>(aLookup.SubTables().Items(s))) ConvertSingleLookupSub(*sub);
}

// ---------------------------------------------------------------- single adjustments

void TAdvancedSingleToClassKernConverter::ConvertSingleLookupSub(TGPOSSingleLookupSub& aLookupSub) {
    // The subtable's own grouping: rows of equal default values, four or more of them
    // one entry of a "SingleClass" class.
    aLookupSub.AutoClass();
}

// ---------------------------------------------------------------- pairs

namespace {

int32_t CodePointOf(const TGlyphContainer* aGlyph) { return aGlyph ? aGlyph->FirstCodePoint() : -1; }

// The glyph pairs of a subtable by first and second glyph index; found pairs that were
// taken into a block are marked and found no more.
class TKernPairSearchTree {
public:
    void BuildFromLookup(TGPOSPairLookupSub& aLookup) {
        fNodes.clear();
        aLookup.SortItems();
        for (int32_t i = 0; i < aLookup.Items().Count(); ++i) {
            TGPOSPair* pair = aLookup.Items().Items(i);
            if (pair->IsInvalid() || !pair->ClassFirst()->IsSingleClass() || !pair->ClassSecond()->IsSingleClass())
                continue;
            const int32_t first = pair->ClassFirst()->PrimaryGlyphIndex();
            if (fNodes.empty() || fNodes.back().Glyph != first) fNodes.push_back({first, {}});
            fNodes.back().Seconds.push_back({pair->ClassSecond()->PrimaryGlyphIndex(), pair, false});
        }
    }
    struct TLevel2 {
        int32_t Glyph;
        TGPOSPair* Pair;
        bool Marked;
    };
    TLevel2* FindPair(int32_t aLeft, int32_t aRight) {
        auto n = std::lower_bound(fNodes.begin(), fNodes.end(), aLeft,
                                  [](const TLevel1& a, int32_t g) { return a.Glyph < g; });
        if (n == fNodes.end() || n->Glyph != aLeft) return nullptr;
        auto s = std::lower_bound(n->Seconds.begin(), n->Seconds.end(), aRight,
                                  [](const TLevel2& a, int32_t g) { return a.Glyph < g; });
        if (s == n->Seconds.end() || s->Glyph != aRight || s->Marked) return nullptr;
        return &*s;
    }

private:
    struct TLevel1 {
        int32_t Glyph;
        std::vector<TLevel2> Seconds;
    };
    std::vector<TLevel1> fNodes;
};

// One row (first glyph) or column (second glyph) of a grid.
struct TKernGridLine {
    TGlyphContainer* Glyph;
    int32_t CodePoint;
    int32_t Weight = 0;
};

struct TKernGridCell {
    TKernPairSearchTree::TLevel2* Node = nullptr;
    bool Marked = false;
};

// One left candidate class against one right candidate class. The active lines are
// the first RowCount (ColCount) entries of the orders; a hidden line moves behind them.
class TKernGrid {
public:
    TKernGrid(const TGlyphContainerList& aRows, const TGlyphContainerList& aCols, TKernPairSearchTree& aTree) {
        for (TGlyphContainer* g : aRows) fRows.push_back({g, CodePointOf(g)});
        for (TGlyphContainer* g : aCols) fCols.push_back({g, CodePointOf(g)});
        fCells.resize(fRows.size() * fCols.size());
        for (size_t r = 0; r < fRows.size(); ++r)
            for (size_t c = 0; c < fCols.size(); ++c)
                Cell(r, c).Node = aTree.FindPair(fRows[r].Glyph->GlyphIndex(), fCols[c].Glyph->GlyphIndex());
    }
    void Reset() {
        fRowOrder.resize(fRows.size());
        fColOrder.resize(fCols.size());
        for (size_t i = 0; i < fRows.size(); ++i) fRowOrder[i] = i;
        for (size_t i = 0; i < fCols.size(); ++i) fColOrder[i] = i;
        fRowCount = fRows.size();
        fColCount = fCols.size();
    }
    TKernGridCell& Cell(size_t aRow, size_t aCol) { return fCells[aRow * fCols.size() + aCol]; }
    std::vector<TKernGridCell>& Cells() { return fCells; }

    // Hides rows and columns until the active block is fully marked; false when nothing
    // is left.
    bool FindBlock() {
        for (size_t i = 0; i < fRowCount; ++i) fRows[fRowOrder[i]].Weight = 0;
        for (size_t i = 0; i < fColCount; ++i) fCols[fColOrder[i]].Weight = 0;
        size_t marked = 0;
        for (size_t i = 0; i < fRowCount; ++i)
            for (size_t j = 0; j < fColCount; ++j)
                if (Cell(fRowOrder[i], fColOrder[j]).Marked) {
                    ++fRows[fRowOrder[i]].Weight;
                    ++fCols[fColOrder[j]].Weight;
                    ++marked;
                }
        while (fRowCount > 0 && fColCount > 0) {
            if (marked == fRowCount * fColCount) return true;
            const size_t col = Lowest(fCols, fColOrder, fColCount);
            const size_t row = Lowest(fRows, fRowOrder, fRowCount);
            const TKernGridLine& c = fCols[fColOrder[col]];
            const TKernGridLine& r = fRows[fRowOrder[row]];
            const bool hideColumn = c.Weight < r.Weight || (c.Weight == r.Weight && c.CodePoint > r.CodePoint);
            if (hideColumn) {
                const size_t hidden = fColOrder[col];
                for (size_t i = 0; i < fRowCount; ++i)
                    if (Cell(fRowOrder[i], hidden).Marked) {
                        --fRows[fRowOrder[i]].Weight;
                        --marked;
                    }
                Hide(fColOrder, col, fColCount);
            } else {
                const size_t hidden = fRowOrder[row];
                for (size_t j = 0; j < fColCount; ++j)
                    if (Cell(hidden, fColOrder[j]).Marked) {
                        --fCols[fColOrder[j]].Weight;
                        --marked;
                    }
                Hide(fRowOrder, row, fRowCount);
            }
            if (marked == 0) return false;
        }
        return false;
    }
    std::vector<TGlyphContainer*> ActiveRows() const { return Active(fRows, fRowOrder, fRowCount); }
    std::vector<TGlyphContainer*> ActiveCols() const { return Active(fCols, fColOrder, fColCount); }
    std::vector<std::pair<size_t, size_t>> ActiveCells() const {
        std::vector<std::pair<size_t, size_t>> cells;
        for (size_t i = 0; i < fRowCount; ++i)
            for (size_t j = 0; j < fColCount; ++j) cells.emplace_back(fRowOrder[i], fColOrder[j]);
        return cells;
    }

private:
    // The least weight among the active lines: the earliest, or a later one of the same
    // weight whose glyph has a greater first code point.
    static size_t Lowest(const std::vector<TKernGridLine>& aLines, const std::vector<size_t>& aOrder, size_t aCount) {
        size_t best = 0;
        for (size_t i = 1; i < aCount; ++i) {
            const TKernGridLine& line = aLines[aOrder[i]];
            const TKernGridLine& current = aLines[aOrder[best]];
            if (line.Weight < current.Weight || (line.Weight == current.Weight && line.CodePoint > current.CodePoint))
                best = i;
        }
        return best;
    }
    static void Hide(std::vector<size_t>& aOrder, size_t aPosition, size_t& aCount) {
        const size_t line = aOrder[aPosition];
        aOrder.erase(aOrder.begin() + std::ptrdiff_t(aPosition));
        aOrder.push_back(line);
        --aCount;
    }
    static std::vector<TGlyphContainer*> Active(const std::vector<TKernGridLine>& aLines,
                                                const std::vector<size_t>& aOrder, size_t aCount) {
        std::vector<TGlyphContainer*> glyphs;
        for (size_t i = 0; i < aCount; ++i) glyphs.push_back(aLines[aOrder[i]].Glyph);
        return glyphs;
    }

    std::vector<TKernGridLine> fRows, fCols;
    std::vector<TKernGridCell> fCells;
    std::vector<size_t> fRowOrder, fColOrder;
    size_t fRowCount = 0, fColCount = 0;
};

// Glyphs grouped by one integer key in ascending order (ties by glyph index): a new
// class starts wherever the key changes.
void GroupByBearing(TFontKerningClasses& aClasses, const std::vector<TGlyphContainer*>& aGlyphs, bool aRightBearing) {
    TGlyphContainerList sorted;
    for (TGlyphContainer* g : aGlyphs) sorted.Add(g);
    if (aRightBearing)
        sorted.SortByRSB();
    else
        sorted.SortByLSB();
    const auto bearing = [aRightBearing](TGlyphContainer* aGlyph) {
        TGlyphLayerMaster* layer = aGlyph->Layers().DefaultMaster();
        return layer ? (aRightBearing ? layer->Metrics().IntValueRSB() : layer->Metrics().IntValueLSB()) : 0;
    };
    TFontKerningClass* current = nullptr;
    int32_t last = 0;
    for (TGlyphContainer* g : sorted) {
        const int32_t b = bearing(g);
        if (!current || b != last) current = aClasses.Add(std::make_unique<TFontKerningClass>());
        current->Glyphs().Add(g);
        last = b;
    }
}

// A single class for one glyph, else a "PairClass" class of the glyphs by glyph index
// (an equal existing class is used).
TGlyphClass* ClassOf(TOpenTypeFeatureSet& aFeatureSet, const std::vector<TGlyphContainer*>& aGlyphs) {
    TGlyphClassList& classes = aFeatureSet.GlyphClasses();
    if (aGlyphs.size() == 1) return classes.ForceByGlyph(aGlyphs.front());
    auto made = std::make_unique<TGlyphClass>(&aFeatureSet, gcsAuto);
    for (TGlyphContainer* g : aGlyphs) made->Glyphs().Add(g);
    made->SortByGlyphId();
    TGlyphClass* found = nullptr;
    if (classes.FindByClass(*made, found)) return found;
    TGlyphClass* fresh = made.get();
    classes.Add(std::move(made));
    classes.CreateUniqueAutoClassName(*fresh, QStringLiteral("PairClass"));
    return fresh;
}

// One number per distinct value pair of a subtable: both value lists over every
// master, so pairs of a variable font group only when all their masters agree.
std::unordered_map<const TGPOSPair*, int32_t> ValueIds(const TGPOSPairList& aItems) {
    std::unordered_map<const TGPOSPair*, int32_t> ids;
    std::map<QByteArray, int32_t> known;
    for (int32_t i = 0; i < aItems.Count(); ++i) {
        const TGPOSPair* pair = aItems.Items(i);
        TMemoryStream bytes;
        pair->SaveValuesToStream(bytes);
        bytes.SetPosition(0);
        const auto [it, added] = known.try_emplace(bytes.ReadBytes(), int32_t(known.size()));
        ids[pair] = it->second;
    }
    return ids;
}

} // namespace

void TAdvancedPairToClassKernConverter::ConvertPairLookupSub(TGPOSPairLookupSub& aLookupSub) {
    fBlocksMade = 0;
    TGPOSPairList& items = aLookupSub.Items();
    // 1. Candidate classes from the glyph pairs' glyphs.
    std::vector<TGlyphContainer*> lefts, rights;
    {
        std::unordered_map<const TGlyphContainer*, bool> seenLeft, seenRight;
        for (int32_t i = 0; i < items.Count(); ++i) {
            const TGPOSPair& pair = *items.Items(i);
            if (pair.IsInvalid()) continue;
            if (pair.ClassFirst()->IsSingleClass() && seenLeft.emplace(pair.ClassFirst()->PrimaryGlyph(), true).second)
                lefts.push_back(pair.ClassFirst()->PrimaryGlyph());
            if (pair.ClassSecond()->IsSingleClass() &&
                seenRight.emplace(pair.ClassSecond()->PrimaryGlyph(), true).second)
                rights.push_back(pair.ClassSecond()->PrimaryGlyph());
        }
    }
    TFontContainer* font = fFeatureSet->FontContainer();
    TFontKerningClasses classesLeft(font), classesRight(font);
    GroupByBearing(classesLeft, lefts, true);
    GroupByBearing(classesRight, rights, false);

    // 2. The index of the glyph pairs.
    TKernPairSearchTree tree;
    tree.BuildFromLookup(aLookupSub);
    const std::unordered_map<const TGPOSPair*, int32_t> valueIds = ValueIds(items);

    // 3.-5. Every grid, block after block.
    std::vector<TGPOSPair*> taken;
    std::vector<std::unique_ptr<TGPOSPair>> made;
    for (int32_t l = 0; l < classesLeft.Count(); ++l)
        for (int32_t r = 0; r < classesRight.Count(); ++r) {
            TKernGrid grid(classesLeft.Items(l)->Glyphs(), classesRight.Items(r)->Glyphs(), tree);
            for (;;) {
                grid.Reset();
                // The value pairs of the cells that hold a pair, the most frequent first
                // (equally frequent ones in the order they are first met).
                std::vector<std::pair<TGPOSPair*, int32_t>> counts;
                std::unordered_map<int32_t, size_t> slot;
                for (TKernGridCell& cell : grid.Cells()) {
                    cell.Marked = false;
                    if (!cell.Node) continue;
                    const auto [it, added] = slot.try_emplace(valueIds.at(cell.Node->Pair), counts.size());
                    if (added)
                        counts.emplace_back(cell.Node->Pair, 1);
                    else
                        ++counts[it->second].second;
                }
                std::stable_sort(counts.begin(), counts.end(),
                                 [](const auto& a, const auto& b) { return a.second > b.second; });
                if (counts.empty() || counts.front().second < 4) break;
                const TGPOSPair* model = counts.front().first;
                const int32_t modelId = valueIds.at(model);
                for (TKernGridCell& cell : grid.Cells())
                    cell.Marked = cell.Node && valueIds.at(cell.Node->Pair) == modelId;
                if (!grid.FindBlock()) break;
                // The block's pairs leave the subtable; one pair of two classes takes
                // their place.
                auto pair = std::make_unique<TGPOSPair>(fFeatureSet, nullptr, nullptr);
                pair->AssignValues(*model);
                for (const auto& [row, col] : grid.ActiveCells()) {
                    TKernGridCell& cell = grid.Cell(row, col);
                    taken.push_back(cell.Node->Pair);
                    cell.Node->Marked = true;
                    cell.Node = nullptr;
                    cell.Marked = false;
                }
                std::vector<TGlyphContainer*> cols = grid.ActiveCols(), rows = grid.ActiveRows();
                pair->SetClassSecond(ClassOf(*fFeatureSet, cols));
                pair->SetClassFirst(ClassOf(*fFeatureSet, rows));
                made.push_back(std::move(pair));
                ++fBlocksMade;
            }
        }
    if (taken.empty()) return;
    std::sort(taken.begin(), taken.end());
    for (int32_t i = items.Count() - 1; i >= 0; --i)
        if (std::binary_search(taken.begin(), taken.end(), items.Items(i))) items.Delete(i);
    for (auto& pair : made) items.Add(std::move(pair));
}

void TAdvancedPairToClassKernConverter::ConvertPairLookup(TAbstractFeatureSetLookup& aLookup) {
    const int32_t count = aLookup.SubTables().Count();
    std::vector<TGPOSPairLookupSub*> subTables;
    for (int32_t s = 0; s < count; ++s)
        if (auto* sub = dynamic_cast<TGPOSPairLookupSub*>(aLookup.SubTables().Items(s))) subTables.push_back(sub);
    for (TGPOSPairLookupSub* sub : subTables) {
        if (sub->PairPosFormat1()) continue;
        sub->BreakReferencedClasses();
        sub->Items().RebuildIds();
        sub->Items().SortByGlyphIndex();
        sub->Items().RemoveDuplicates();
        ConvertPairLookupSub(*sub);
        sub->SortItems();
        SeparateClassPairs(*sub);
    }
}

// ---------------------------------------------------------------- class pairs apart

namespace {

// The rows of a class matrix (first classes) gathered into groups, each written as a
// subtable of its own: a group's matrix spans only the second classes its rows use, so
// rows that kern against few columns no longer pay for the columns of all the others.
// Groups merge greedily, the merge that saves most bytes first, while one saves any: a
// merge saves a subtable's header and offsets and the class definitions of the columns
// both use, and costs the wider matrix. Answers the first classes of each group, the
// groups in the order of their first row.
std::vector<std::vector<TGlyphClass*>> GroupRows(const std::vector<std::unique_ptr<TGPOSPair>>& aPairs,
                                                 int64_t aRecordSize) {
    std::vector<TGlyphClass*> rows, cols;
    std::unordered_map<const TGlyphClass*, size_t> rowOf, colOf;
    for (const auto& pair : aPairs) {
        if (rowOf.try_emplace(pair->ClassFirst(), rows.size()).second) rows.push_back(pair->ClassFirst());
        if (colOf.try_emplace(pair->ClassSecond(), cols.size()).second) cols.push_back(pair->ClassSecond());
    }
    const size_t words = (cols.size() + 63) / 64;
    struct TGroup {
        std::vector<size_t> Rows;
        int64_t FirstGlyphs = 0;
        std::vector<uint64_t> Cols;
    };
    std::vector<TGroup> groups(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        groups[r].Rows = {r};
        groups[r].FirstGlyphs = rows[r]->Glyphs().Count();
        groups[r].Cols.assign(words, 0);
    }
    for (const auto& pair : aPairs) {
        const size_t c = colOf[pair->ClassSecond()];
        groups[rowOf[pair->ClassFirst()]].Cols[c / 64] |= uint64_t(1) << (c % 64);
    }
    // Subtable header and its offset in the lookup, the headers of the coverage and of
    // both class definitions; two bytes per glyph in each of them.
    constexpr int64_t kFixed = 16 + 2 + 4 + 6 + 6;
    const auto cost = [&](const std::vector<uint64_t>& aCols, size_t aRowCount, int64_t aFirstGlyphs) {
        int64_t colCount = 0, secondGlyphs = 0;
        for (size_t c = 0; c < cols.size(); ++c)
            if (aCols[c / 64] >> (c % 64) & 1) {
                ++colCount;
                secondGlyphs += cols[c]->Glyphs().Count();
            }
        return kFixed + 4 * aFirstGlyphs + 2 * secondGlyphs + int64_t(aRowCount) * (colCount + 1) * aRecordSize;
    };
    const auto own = [&](const TGroup& g) { return cost(g.Cols, g.Rows.size(), g.FirstGlyphs); };
    const auto saving = [&](const TGroup& a, const TGroup& b) {
        std::vector<uint64_t> both(words);
        for (size_t w = 0; w < words; ++w) both[w] = a.Cols[w] | b.Cols[w];
        return own(a) + own(b) - cost(both, a.Rows.size() + b.Rows.size(), a.FirstGlyphs + b.FirstGlyphs);
    };
    const size_t n = groups.size();
    std::vector<int64_t> savings(n * n, 0);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) savings[i * n + j] = saving(groups[i], groups[j]);
    std::vector<bool> alive(n, true);
    for (;;) {
        int64_t best = 0;
        size_t bi = 0, bj = 0;
        for (size_t i = 0; i < n; ++i)
            if (alive[i])
                for (size_t j = i + 1; j < n; ++j)
                    if (alive[j] && savings[i * n + j] > best) {
                        best = savings[i * n + j];
                        bi = i;
                        bj = j;
                    }
        if (best <= 0) break;
        TGroup& into = groups[bi];
        into.Rows.insert(into.Rows.end(), groups[bj].Rows.begin(), groups[bj].Rows.end());
        into.FirstGlyphs += groups[bj].FirstGlyphs;
        for (size_t w = 0; w < words; ++w) into.Cols[w] |= groups[bj].Cols[w];
        alive[bj] = false;
        for (size_t k = 0; k < n; ++k)
            if (alive[k] && k != bi) savings[std::min(k, bi) * n + std::max(k, bi)] = saving(into, groups[k]);
    }
    std::vector<std::vector<TGlyphClass*>> answer;
    for (size_t i = 0; i < n; ++i)
        if (alive[i]) {
            std::vector<size_t> members = groups[i].Rows;
            std::sort(members.begin(), members.end());
            answer.emplace_back();
            for (size_t r : members) answer.back().push_back(rows[r]);
        }
    std::sort(answer.begin(), answer.end(), [&](const auto& a, const auto& b) {
        return rowOf[a.front()] < rowOf[b.front()];
    });
    return answer;
}

} // namespace

std::vector<TGPOSPairLookupSub*> SeparateClassPairs(TGPOSPairLookupSub& aLookupSub) {
    TGPOSPairList& items = aLookupSub.Items();
    std::vector<int32_t> classPairs;
    bool glyphPairs = false;
    for (int32_t i = 0; i < items.Count(); ++i) {
        const TGPOSPair& pair = *items.Items(i);
        if (pair.IsInvalid()) continue;
        if (pair.ClassFirst()->IsSingleClass() && pair.ClassSecond()->IsSingleClass())
            glyphPairs = true;
        else
            classPairs.push_back(i);
    }
    if (classPairs.empty()) return {};

    // Every glyph of a side is keyed by the class pairs whose class on that side holds
    // it; glyphs of one key form one piece, so pieces never overlap and every piece lies
    // inside each class that holds any of its glyphs.
    TOpenTypeFeatureSet& featureSet = *aLookupSub.FeatureSet();
    const auto pieces = [&](bool aFirst) {
        std::map<TGlyphContainer*, std::vector<int32_t>> keys;
        std::vector<TGlyphContainer*> order;
        for (int32_t k = 0; k < int32_t(classPairs.size()); ++k) {
            const TGPOSPair& pair = *items.Items(classPairs[size_t(k)]);
            for (TGlyphContainer* g : (aFirst ? pair.ClassFirst() : pair.ClassSecond())->Glyphs()) {
                auto [it, added] = keys.try_emplace(g);
                if (added) order.push_back(g);
                if (it->second.empty() || it->second.back() != k) it->second.push_back(k);
            }
        }
        std::map<std::vector<int32_t>, std::vector<TGlyphContainer*>> groups;
        std::vector<const std::vector<int32_t>*> groupOrder;
        for (TGlyphContainer* g : order) {
            auto [it, added] = groups.try_emplace(keys[g]);
            if (added) groupOrder.push_back(&it->first);
            it->second.push_back(g);
        }
        // Per class pair, the piece classes of its side.
        std::vector<std::vector<TGlyphClass*>> perPair(classPairs.size());
        for (const std::vector<int32_t>* key : groupOrder) {
            TGlyphClass* piece = ClassOf(featureSet, groups[*key]);
            for (int32_t k : *key) perPair[size_t(k)].push_back(piece);
        }
        return perPair;
    };
    const std::vector<std::vector<TGlyphClass*>> firsts = pieces(true);
    const std::vector<std::vector<TGlyphClass*>> seconds = pieces(false);

    std::vector<std::unique_ptr<TGPOSPair>> refined;
    for (size_t k = 0; k < classPairs.size(); ++k) {
        const TGPOSPair& source = *items.Items(classPairs[k]);
        for (TGlyphClass* first : firsts[k])
            for (TGlyphClass* second : seconds[k]) {
                auto pair = std::make_unique<TGPOSPair>(&featureSet, first, second);
                pair->AssignValues(source);
                refined.push_back(std::move(pair));
            }
    }
    uint16_t format1 = 0, format2 = 0;
    for (const auto& pair : refined) {
        format1 |= pair->GetValueFormatsFirst();
        format2 |= pair->GetValueFormatsSecond();
    }
    const std::vector<std::vector<TGlyphClass*>> groups =
        GroupRows(refined, ValueRecordSize(format1) + ValueRecordSize(format2));
    std::unordered_map<const TGlyphClass*, size_t> groupOf;
    for (size_t g = 0; g < groups.size(); ++g)
        for (const TGlyphClass* first : groups[g]) groupOf[first] = g;

    // The glyph pairs keep this subtable; each group of class pairs goes into a subtable
    // of its own behind it (the first group stays here when there are no glyph pairs).
    for (auto it = classPairs.rbegin(); it != classPairs.rend(); ++it) items.Delete(*it);
    TAbstractFeatureSetLookup* lookup = aLookupSub.Parent();
    std::vector<TGPOSPairLookupSub*> targets;
    std::vector<std::unique_ptr<TAbstractFeatureSetLookupSub>> siblings;
    for (size_t g = 0; g < groups.size(); ++g) {
        if (g == 0 && !glyphPairs) {
            targets.push_back(&aLookupSub);
            continue;
        }
        siblings.push_back(lookup->GetSubTableClass()(&featureSet, lookup));
        siblings.back()->SetName(aLookupSub.Name() + QStringLiteral(" classes %1").arg(g + 1));
        targets.push_back(static_cast<TGPOSPairLookupSub*>(siblings.back().get()));
    }
    for (auto& pair : refined) {
        TGPOSPairLookupSub* target = targets[groupOf[pair->ClassFirst()]];
        target->Items().Add(std::move(pair));
    }
    for (TGPOSPairLookupSub* target : targets) target->SortItems();
    int32_t at = lookup->SubTables().IndexOf(&aLookupSub);
    for (auto& sibling : siblings) lookup->SubTables().Insert(++at, std::move(sibling));
    return targets;
}

} // namespace vellumite
