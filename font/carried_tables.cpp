/*
 * Writes and reads the project section for both lists of carried tables, and finds or removes
 * unknown tables by tag. Loading must mirror saving field by field, and it checks each size
 * against the bytes left before using it.
 */
#include "font/carried_tables.h"

#include "fontdata/stream_helper.h"
#include "platform/read_error.h"

namespace vellumite {

namespace {

constexpr int32_t CarriedSectionVersion = 2;
// A section of this version holds no tables.
constexpr int32_t EmptyCarriedSectionVersion = 1;
// A tag and a byte count.
constexpr int64_t CarriedTableHeaderSize = 8;

} // namespace

template <typename T> void TCarriedTables<T>::SaveToStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteInteger(CarriedSectionVersion);
    h.WriteInteger(this->Count());
    for (const auto& table : *this) {
        h.WriteTag(table->TableTag());
        table->SaveToStreamEx(aStream);
    }
}

template <typename T> void TCarriedTables<T>::LoadFromStream(TStream& aStream)
{
    TStreamHelper h(aStream);
    // A version 1 section ends right after its version number, so not even a count may be read.
    if (h.ReadInteger() == EmptyCarriedSectionVersion) return;
    const int32_t count = h.ReadCount(CarriedTableHeaderSize);
    for (int32_t i = 0; i < count; ++i) {
        // The count was checked before any table bytes were consumed, so room for each header is
        // tested again.
        if (h.Remaining() < CarriedTableHeaderSize) RaiseStreamReadError();
        auto table = std::make_unique<T>(h.ReadTag());
        const int32_t byteCount = h.ReadInteger();
        if (byteCount < 0 || byteCount > h.Remaining()) RaiseStreamReadError();
        // A table of zero bytes is still added, with its tag alone.
        if (byteCount > 0) table->CopyFrom(aStream, byteCount);
        this->Add(std::move(table));
    }
}

template class TCarriedTables<TTableHinting>;
template class TCarriedTables<TTableUnknown>;

TTableUnknown* TUnknownTables::TableByTag(const TTag& aTag) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i)->TableTag() == aTag) return Items(i);
    return nullptr;
}

void TUnknownTables::RemoveTable(const TTag& aTag)
{
    // Running backwards keeps the indexes still to be visited valid after a deletion.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Items(i)->TableTag() == aTag) Delete(i);
}

} // namespace vellumite
