#pragma once
// Runs of consecutive glyph ids, as the range formats of Coverage and ClassDef tables
// store them, and glyph-to-class pairs for the array format of ClassDef tables.

#include <cstdint>
#include <vector>

#include "layout/glyph_id_list.h"

namespace vellumite {

// One run: StartGlyph..EndGlyph (inclusive) and its Data, the class value of a ClassDef
// range or the coverage index of the run's first glyph.
struct TGlyphRangeEntry {
    int32_t StartGlyph = 0;
    int32_t EndGlyph = 0;
    int32_t Data = 0;
};

class TAbstractGlyphRangeList {
public:
    virtual ~TAbstractGlyphRangeList() = default;

    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    const TGlyphRangeEntry& Items(int32_t index) const;
    std::vector<TGlyphRangeEntry>::const_iterator begin() const { return fItems.begin(); }
    std::vector<TGlyphRangeEntry>::const_iterator end() const { return fItems.end(); }
    void Clear() { fItems.clear(); }

    // Appends the runs of aGlyphList, which the caller has sorted; a duplicated id or a
    // smaller id after a larger one starts a new run. Existing runs stay.
    void Assign(const TGlyphIdList& aGlyphList);
    // By StartGlyph, ascending.
    virtual void SortByRange();

protected:
    // Fills in Data of a finished run.
    virtual void SetEntryData(TGlyphRangeEntry& aEntry) { aEntry.Data = 0; }
    std::vector<TGlyphRangeEntry> fItems;
};

// Runs of one class value.
class TClassRangeList : public TAbstractGlyphRangeList {
public:
    int32_t ClassId() const { return fClassId; }
    void SetClassId(int32_t aClassId) { fClassId = aClassId; }

protected:
    void SetEntryData(TGlyphRangeEntry& aEntry) override { aEntry.Data = fClassId; }

private:
    int32_t fClassId = 0;
};

// Runs of a Coverage table: Data is the coverage index of the run's first glyph.
class TCoverageRangeList : public TAbstractGlyphRangeList {
public:
    // Sorts, then numbers the runs again in their new order.
    void SortByRange() override;

protected:
    void SetEntryData(TGlyphRangeEntry& aEntry) override;

private:
    int32_t fCoverageIndex = 0;
};

struct TGlyphClassEntry {
    int32_t GlyphId = 0;
    int32_t ClassId = 0;
};

// Glyph-to-class pairs in the order they were added.
class TGlyphClassEntryList {
public:
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    const TGlyphClassEntry& Items(int32_t index) const;
    void Clear() { fItems.clear(); }
    // One pair per id of aGlyphList, in its order, all with aClassId.
    void AddGlyphList(const TGlyphIdList& aGlyphList, int32_t aClassId);
    // The class of the first pair with the id; 0 when there is none.
    int32_t GlyphClass(int32_t aGlyphId) const;
    // By GlyphId, ascending (pairs of one glyph keep their order).
    void SortByGlyphId();

private:
    std::vector<TGlyphClassEntry> fItems;
};

} // namespace vellumite
