#pragma once
// An OpenType ClassDef table (glyph -> class value) held as a list of classes: the class
// with value n is entry n, class 0 entry 0. A glyph may stand in several classes, and
// several times in one; nothing prevents it (format 1 then keeps the lowest class, and
// format 2 cannot be written).
//
// Reading takes formats 1 and 2 (see the reader notes in layout/README.md); another
// format gives an empty class definition. Writing builds both formats and writes the
// smaller, format 2 on a tie.

#include <memory>
#include <vector>

#include "fontdata/byte_cursor.h"
#include "fontdata/work_budget.h"
#include "foundation/exceptions.h"
#include "layout/glyph_id_list.h"
#include "platform/streams.h"

namespace vellumite {

class TGlyphClass;

// The glyphs of one class value.
class TOTGlyphClass : public TGlyphIdList {
public:
    void Assign(const TOTGlyphClass& aSource) { TGlyphIdList::Assign(aSource); }
    // Ascending.
    void SortClass() { SortByGlyphIndex(); }
};

class TOTGlyphClassList {
public:
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    TOTGlyphClass& Items(int32_t index) const;
    TOTGlyphClass& Add();
    void Clear() { fItems.clear(); }
    // Clears, then a copy of every class of aSource.
    void Assign(const TOTGlyphClassList& aSource);
    void SortClasses();

private:
    std::vector<std::unique_ptr<TOTGlyphClass>> fItems;
};

class TOTClassDef : public TObjectEx {
public:
    TOTClassDef() { Clear(); }

    // Classes held, class 0 included.
    int32_t ClassCount() const { return fClasses.Count(); }
    int32_t GetClassCount() const { return ClassCount(); }
    // The glyphs of class aIndex (out of range raises).
    TOTGlyphClass& GetClass(int32_t aIndex) const { return fClasses.Items(aIndex); }

    // One empty class 0.
    void Clear();
    // No class at all.
    void ClearFull() { fClasses.Clear(); }
    // Appends empty classes until class aClassId exists.
    void ForceClass(int32_t aClassId);
    void AddSingle(int32_t aClassId, uint16_t aGlyphId);
    void ForceValue(int32_t aClassId, uint16_t aValue) { AddSingle(aClassId, aValue); }
    // Forces the class; appends aStart..aEnd when aEnd >= aStart.
    void AddRange(int32_t aClassId, uint16_t aStart, uint16_t aEnd);
    // Appends a class holding the glyph index of every glyph of aClass, in its order.
    void AddFromGlyphClass(const TGlyphClass& aClass);
    // The first class, from 0 up, holding the glyph; -1 when none does.
    int32_t ClassOf(uint16_t aGlyphId) const;
    // Takes the first aGlyphId out of aOldClass and appends it to aNewClass (forced).
    // A glyph that is not in aOldClass raises before anything changes.
    void MoveToClass(uint16_t aGlyphId, int32_t aOldClass, int32_t aNewClass);
    void Assign(const TOTClassDef& aClassDef) { fClasses.Assign(aClassDef.fClasses); }

    // Reads a ClassDef table from the cursor's position. Each glyph put into a class
    // spends one operation of aBudget; a table that would take more raises FontException.
    void LoadFromCursor(TByteCursor& aCursor, TWorkBudget& aBudget);
    // Reads a ClassDef table at the stream's position, with a budget of its own.
    void LoadFromStream(TStream& aStream);
    // The table in the smaller format, format 2 on a tie. Sorts the glyphs of every class.
    // Raises FontException "TOTClassDef.SaveToStream failed." when neither format can
    // hold the classes (a glyph in two classes, and ids 0 and 65535 both classed).
    QByteArray SaveToBytes();
    void SaveToStream(TStream& aStream);

    // The glyphs one stream read may put into classes: a ClassDef of a real font holds
    // each glyph once, 65,536 at most.
    static constexpr int64_t kMaxGlyphsRead = int64_t(1) << 20;

private:
    TOTGlyphClassList fClasses;
};

} // namespace vellumite
