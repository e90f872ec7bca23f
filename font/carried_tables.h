#pragma once
// Tables a font document carries from the font file it was read from to the files it
// writes, unchanged: the TrueType hinting tables, and every table the engine has no
// model for. Several tables may share a tag; the list order is the reading order.
//
// The project section of either list: int32 version (2), int32 table count
// (little-endian), then per table its tag as four bytes (a shorter tag padded with
// blanks, so 'cvt' is written and read back as 'cvt '), an int32 byte count and the
// bytes. A section of version 1 holds nothing further.

#include "fontdata/opentype_tag.h"
#include "fontdata/table_hinting.h"
#include "fontdata/table_unknown.h"
#include "platform/genericlist.h"
#include "platform/streams.h"

namespace vellumite {

template <typename T> class TCarriedTables : public TObjectList<T> {
public:
    // A new table of the list's class with aSource's tag and a copy of its bytes.
    T* AddTableCopy(const T& aSource)
    {
        auto table = std::make_unique<T>(aSource.TableTag());
        table->Assign(aSource);
        return this->Items(this->Add(std::move(table)));
    }
    // Clears, then copies every source table in order.
    void Assign(const TCarriedTables& aSource)
    {
        if (&aSource == this) return;
        this->Clear();
        for (int32_t i = 0; i < aSource.Count(); ++i) AddTableCopy(*aSource[i]);
    }

    void SaveToStream(TStream& aStream) const;
    // Appends the tables of a section to what the list holds. A count or a byte count
    // that runs past the end of the stream, or a negative byte count, raises
    // EReadError; the tables read whole before it stay in the list, the damaged one is
    // not added.
    void LoadFromStream(TStream& aStream);
};

class THintingTables : public TCarriedTables<TTableHinting> {};

class TUnknownTables : public TCarriedTables<TTableUnknown> {
public:
    // The first table with exactly that tag, or nullptr.
    TTableUnknown* TableByTag(const TTag& aTag) const;
    // Removes and frees every table with that tag.
    void RemoveTable(const TTag& aTag);
};

extern template class TCarriedTables<TTableHinting>;
extern template class TCarriedTables<TTableUnknown>;

} // namespace vellumite
