#pragma once
// An OpenType Coverage table: an ordered list of glyph ids whose positions are the
// coverage indexes. The table keeps the order glyphs were added in and never sorts or
// drops duplicates by itself; a writer that needs a valid Coverage adds each glyph once
// and sorts (SortByGlyphIndex) before saving. Both written formats keep the list order.
//
// Reading takes formats 1 and 2; another format raises EOTLFTableReaderException
// "Unsupported Coverage table format", and so does a table that would hold more glyphs
// than the reader's budget allows. Missing bytes raise EReadError.

#include "fontdata/byte_cursor.h"
#include "fontdata/font_data_types.h"
#include "fontdata/work_budget.h"
#include "layout/glyph_id_list.h"
#include "platform/streams.h"

namespace vellumite {

class TOpenTypeFeatureSet;

// A layout subtable that cannot be read; the layout reader drops the subtable.
VELLUMITE_DECLARE_EXCEPTION(EOTLFTableReaderException, FontException);

class TOpenTypeCoverageTable : public TGlyphIdList {
public:
    // aFeatureSet: the layout model the table belongs to (not owned).
    explicit TOpenTypeCoverageTable(TOpenTypeFeatureSet* aFeatureSet = nullptr) : fFeatureSet(aFeatureSet) {}
    virtual ~TOpenTypeCoverageTable() = default;
    TOpenTypeFeatureSet* FeatureSet() const { return fFeatureSet; }

    // Replaces the content by the Coverage table at the cursor's position. Every glyph
    // read spends one operation of aBudget.
    void LoadFromCursor(TByteCursor& aCursor, TWorkBudget& aBudget);
    // The same at the stream's position, with a budget of its own.
    void LoadFromStream(TStream& aStream);
    // Appends a bare glyph array (count, then the ids); with aStartWithSecondGlyph the
    // count includes a first glyph stored elsewhere, so one id fewer follows.
    void LoadFromCursorFormat1(TByteCursor& aCursor, TWorkBudget& aBudget, bool aStartWithSecondGlyph);
    void LoadFromStreamFormat1(TStream& aStream, bool aStartWithSecondGlyph);

    // The table in the smaller format, format 2 on a tie.
    QByteArray SaveToBytes() const;
    void SaveToStream(TStream& aStream) const;
    // Format 1 whatever its size.
    QByteArray SaveToBytesFormat1() const;
    void SaveToStreamFormat1(TStream& aStream) const;

    // The glyphs one stream read may take: a real Coverage holds each glyph once.
    static constexpr int64_t kMaxGlyphsRead = int64_t(1) << 20;

private:
    TOpenTypeFeatureSet* fFeatureSet;  // not owned
};

} // namespace vellumite
