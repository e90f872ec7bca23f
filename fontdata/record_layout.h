#pragma once
// Records described once. A record type states its fields in order, as one function
// template over an IO object:
//
//     struct TWOFFHeader {
//         uint32_t signature = 0;
//         int32_t numTables = 0;       // kept wider than its 16-bit field
//         ...
//         template <class Self, class IO> static void Layout(Self& t, IO& io)
//         {
//             io(t.signature);
//             io(As<uint16_t>(t.numTables, "numTables"));
//             io(Reserved<uint16_t>());
//         }
//     };
//
// and every use comes from that one description:
//
//     ReadRecord(header, cursor);      // field by field from a TByteCursor (its policy)
//     WriteRecord(header, writer);     // CheckRecord first, then the bytes: nothing is
//                                      // written when a field does not fit
//     RecordSize(header);              // the bytes it takes (RecordSize<T>() for a
//                                      // record whose size does not depend on its values)
//     CheckRecord(header);             // EFieldOverflow naming the first field that does
//                                      // not fit
//     FieldPosition(header, header.x); // where the field lies from the record's start (a
//                                      // writer queues the table an offset field points
//                                      // at there before the record is written)
//
// A field's type on disk is its type in memory (uint8_t, int8_t, uint16_t, int16_t,
// uint32_t, int32_t, int64_t, TFixedRec, TTag, TPanose), or the type As names. A field
// may be a record with a Layout of its own, and a count followed by its items is one
// field, Counted<CountType>(t.items, "countName") (Counted<CountType, ItemType> for items
// held wider than their type): a read checks that the items fit the bytes left, then sizes
// the vector from the count; a write and a check narrow the vector's size to the count's
// type. A Layout
// that is a private member is run with the IO classes directly (TLayoutReader io(c);
// Layout(*this, io)).

#include <cstdint>
#include <type_traits>
#include <vector>

#include "fontdata/byte_cursor.h"
#include "fontdata/byte_writer.h"

namespace vellumite {

// A field of type Disk held in a wider Member.
template <class Disk, class Member> struct TFieldAs {
    Member& Value;
    const char* Name;
};
template <class Disk, class Member> constexpr TFieldAs<Disk, Member> As(Member& aValue, const char* aName)
{
    static_assert(std::is_integral_v<Disk> && std::is_integral_v<std::remove_const_t<Member>>);
    return {aValue, aName};
}

// A field the record does not keep: written as aValue, skipped when read.
template <class Disk> struct TReservedField {
    Disk Value;
};
template <class Disk> constexpr TReservedField<Disk> Reserved(Disk aValue = Disk{}) { return {aValue}; }

// A count of type CountDisk followed by the items of Items. ItemDisk is void for items
// kept in their own type (numbers or records), else the type of each item on disk, the
// items narrowed to it with aItemName.
template <class CountDisk, class ItemDisk, class Item> struct TCountedField {
    std::vector<Item>& Items;
    const char* CountName;
    const char* ItemName;
};
template <class CountDisk, class ItemDisk = void, class Item>
constexpr TCountedField<CountDisk, ItemDisk, Item> Counted(const std::vector<Item>& aItems, const char* aCountName,
                                                           const char* aItemName = nullptr)
{
    // Only a reader's Layout (over a record it may change) fills the items.
    static_assert(std::is_integral_v<CountDisk> && std::is_unsigned_v<CountDisk>);
    return {const_cast<std::vector<Item>&>(aItems), aCountName, aItemName};
}

// A record with a Layout of its own, used as a field of another.
template <class T, class IO>
concept CLaidOutRecord = requires(T& t, IO& io) { std::remove_const_t<T>::Layout(t, io); };

// The size of a field on disk.
template <class T> struct TDiskSize {
    static constexpr int64_t Value = sizeof(T);
};
template <> struct TDiskSize<TFixedRec> {
    static constexpr int64_t Value = 4;
};
template <> struct TDiskSize<TTag> {
    static constexpr int64_t Value = 4;
};
template <> struct TDiskSize<TPanose> {
    static constexpr int64_t Value = 10;
};

// Adds up the bytes of the fields.
class TLayoutSize {
public:
    int64_t Size = 0;
    template <class T> void operator()(const T&) { Size += TDiskSize<T>::Value; }
    template <class Disk, class Member> void operator()(TFieldAs<Disk, Member>) { Size += TDiskSize<Disk>::Value; }
    template <class Disk> void operator()(TReservedField<Disk>) { Size += TDiskSize<Disk>::Value; }
    template <class T>
        requires CLaidOutRecord<const T, TLayoutSize>
    void operator()(const T& v)
    {
        T::Layout(v, *this);
    }
    template <class CountDisk, class ItemDisk, class Item> void operator()(TCountedField<CountDisk, ItemDisk, Item> f)
    {
        Size += TDiskSize<CountDisk>::Value;
        if constexpr (std::is_void_v<ItemDisk>)
            for (const Item& item : f.Items) (*this)(item);
        else
            Size += TDiskSize<ItemDisk>::Value * static_cast<int64_t>(f.Items.size());
    }
};

// Reads fields from a cursor; a short read does what the cursor's policy says.
class TLayoutReader {
public:
    explicit TLayoutReader(TByteCursor& aCursor) : fCursor(aCursor) {}
    TByteCursor& Cursor() { return fCursor; }

    void operator()(uint8_t& v) { v = fCursor.U8(); }
    void operator()(int8_t& v) { v = fCursor.I8(); }
    void operator()(uint16_t& v) { v = fCursor.U16(); }
    void operator()(int16_t& v) { v = fCursor.I16(); }
    void operator()(uint32_t& v) { v = fCursor.U32(); }
    void operator()(int32_t& v) { v = fCursor.I32(); }
    void operator()(int64_t& v) { v = fCursor.I64(); }
    void operator()(TFixedRec& v) { v = fCursor.Fixed(); }
    void operator()(TTag& v) { v = fCursor.Tag(); }
    void operator()(TPanose& v) { v = fCursor.Panose(); }
    template <class Disk, class Member> void operator()(TFieldAs<Disk, Member> f)
    {
        static_assert(!std::is_const_v<Member>);
        Disk v{};
        (*this)(v);
        f.Value = static_cast<Member>(v);
    }
    template <class Disk> void operator()(TReservedField<Disk>) { fCursor.Skip(TDiskSize<Disk>::Value); }
    template <class T>
        requires CLaidOutRecord<T, TLayoutReader>
    void operator()(T& v)
    {
        T::Layout(v, *this);
    }
    template <class CountDisk, class ItemDisk, class Item> void operator()(TCountedField<CountDisk, ItemDisk, Item> f)
    {
        CountDisk count{};
        (*this)(count);
        // The items must fit the bytes left before the vector is made for them.
        TLayoutSize least;
        if constexpr (std::is_void_v<ItemDisk>)
            least(Item{});
        else
            least.Size = TDiskSize<ItemDisk>::Value;
        f.Items.clear();
        if (!fCursor.CheckRange(count, least.Size)) return;
        f.Items.assign(count, Item{});
        for (Item& item : f.Items) {
            if constexpr (std::is_void_v<ItemDisk>)
                (*this)(item);
            else
                (*this)(As<ItemDisk>(item, f.ItemName));
        }
    }

private:
    TByteCursor& fCursor;
};

// Writes fields through a TBasicByteWriter; fields held wider than their type are
// narrowed with their names.
template <class TWriter> class TLayoutWriter {
public:
    explicit TLayoutWriter(TWriter& aWriter) : fWriter(aWriter) {}
    TWriter& Writer() { return fWriter; }

    void operator()(const uint8_t& v) { fWriter.U8(v); }
    void operator()(const int8_t& v) { fWriter.I8(v); }
    void operator()(const uint16_t& v) { fWriter.U16(v); }
    void operator()(const int16_t& v) { fWriter.I16(v); }
    void operator()(const uint32_t& v) { fWriter.U32(v); }
    void operator()(const int32_t& v) { fWriter.I32(v); }
    void operator()(const int64_t& v) { fWriter.I64(v); }
    void operator()(const TFixedRec& v) { fWriter.Fixed(v); }
    void operator()(const TTag& v) { fWriter.Tag(v); }
    void operator()(const TPanose& v) { fWriter.Panose(v); }
    template <class Disk, class Member> void operator()(TFieldAs<Disk, Member> f)
    {
        (*this)(Narrow<Disk>(f.Value, f.Name));
    }
    template <class Disk> void operator()(TReservedField<Disk> f) { (*this)(f.Value); }
    template <class T>
        requires CLaidOutRecord<const T, TLayoutWriter>
    void operator()(const T& v)
    {
        T::Layout(v, *this);
    }
    template <class CountDisk, class ItemDisk, class Item> void operator()(TCountedField<CountDisk, ItemDisk, Item> f)
    {
        (*this)(Narrow<CountDisk>(f.Items.size(), f.CountName));
        for (const Item& item : f.Items) {
            if constexpr (std::is_void_v<ItemDisk>)
                (*this)(item);
            else
                (*this)(Narrow<ItemDisk>(item, f.ItemName));
        }
    }

private:
    TWriter& fWriter;
};

// Raises EFieldOverflow for the first field held wider than its type whose value does
// not fit it; reads nothing, writes nothing.
class TLayoutCheck {
public:
    template <class T> void operator()(const T&) {}
    template <class Disk, class Member> void operator()(TFieldAs<Disk, Member> f) { (void)Narrow<Disk>(f.Value, f.Name); }
    template <class T>
        requires CLaidOutRecord<const T, TLayoutCheck>
    void operator()(const T& v)
    {
        T::Layout(v, *this);
    }
    template <class CountDisk, class ItemDisk, class Item> void operator()(TCountedField<CountDisk, ItemDisk, Item> f)
    {
        (void)Narrow<CountDisk>(f.Items.size(), f.CountName);
        for (const Item& item : f.Items) {
            if constexpr (std::is_void_v<ItemDisk>)
                (*this)(item);
            else
                (void)Narrow<ItemDisk>(item, f.ItemName);
        }
    }
};

// Adds up the bytes of the fields before the one at fField's address.
class TLayoutFieldPosition {
public:
    explicit TLayoutFieldPosition(const void* aField) : fField(aField) {}
    int64_t Position = 0;
    bool Found = false;

    template <class T> void operator()(const T& v) { Visit(&v, TDiskSize<T>::Value); }
    template <class Disk, class Member> void operator()(TFieldAs<Disk, Member> f) { Visit(&f.Value, TDiskSize<Disk>::Value); }
    template <class Disk> void operator()(TReservedField<Disk>) { Visit(nullptr, TDiskSize<Disk>::Value); }
    template <class T>
        requires CLaidOutRecord<const T, TLayoutFieldPosition>
    void operator()(const T& v)
    {
        if (!Found) T::Layout(v, *this);
    }
    template <class CountDisk, class ItemDisk, class Item> void operator()(TCountedField<CountDisk, ItemDisk, Item> f)
    {
        Visit(nullptr, TDiskSize<CountDisk>::Value);
        if (Found) return;
        if constexpr (std::is_void_v<ItemDisk>) {
            for (const Item& item : f.Items) {
                (*this)(item);
                if (Found) return;
            }
        } else {
            // Items of one size: the field's index among them gives its place.
            const auto field = reinterpret_cast<uintptr_t>(fField);
            const auto first = reinterpret_cast<uintptr_t>(f.Items.data());
            if (field >= first && field < first + f.Items.size() * sizeof(Item)) {
                Position += static_cast<int64_t>((field - first) / sizeof(Item)) * TDiskSize<ItemDisk>::Value;
                Found = true;
                return;
            }
            Position += TDiskSize<ItemDisk>::Value * static_cast<int64_t>(f.Items.size());
        }
    }

private:
    void Visit(const void* aAddress, int64_t aSize)
    {
        if (Found) return;
        if (aAddress == fField) {
            Found = true;
            return;
        }
        Position += aSize;
    }
    const void* fField;
};

template <class TRecord> void ReadRecord(TRecord& aRecord, TByteCursor& aCursor)
{
    TLayoutReader io(aCursor);
    TRecord::Layout(aRecord, io);
}

template <class TRecord> void CheckRecord(const TRecord& aRecord)
{
    TLayoutCheck io;
    TRecord::Layout(aRecord, io);
}

// Checks every field, then writes them all.
template <class TRecord, class TWriter> void WriteRecord(const TRecord& aRecord, TWriter& aWriter)
{
    CheckRecord(aRecord);
    TLayoutWriter<TWriter> io(aWriter);
    TRecord::Layout(aRecord, io);
}

template <class TRecord> int64_t RecordSize(const TRecord& aRecord)
{
    TLayoutSize io;
    TRecord::Layout(aRecord, io);
    return io.Size;
}
template <class TRecord> int64_t RecordSize() { return RecordSize(TRecord{}); }

// The position of aField, a field of aRecord (an item of a Counted field included), from
// the record's start; -1 when aRecord's Layout does not reach it.
template <class TRecord, class TField> int64_t FieldPosition(const TRecord& aRecord, const TField& aField)
{
    TLayoutFieldPosition io(&aField);
    TRecord::Layout(aRecord, io);
    return io.Found ? io.Position : -1;
}

} // namespace vellumite
