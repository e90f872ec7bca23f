#pragma once
// The change stamp of the layout models: a count that every edit of a layout model
// raises (its lists of scripts, features, lookups, subtables, rules and items, its glyph
// classes and the classes an item refers to). Tables that shaping derives from the model
// are kept with the stamp they were made at and made again once the stamp moved on, so
// that shapings between two edits share them and a shaping after an edit sees it.
//
// One count serves every model of the process: an edit of one font's model makes the
// other fonts' tables again too, which costs a rebuild, never a stale table.

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/genericlist.h"

namespace vellumite {

class TLayoutModelStamp {
public:
    // The stamp now; it never goes back.
    static uint64_t Current() { return sStamp.load(std::memory_order_acquire); }
    // A layout model is being edited: tables made before no longer hold.
    static void Changed() { sStamp.fetch_add(1, std::memory_order_acq_rel); }

private:
    static inline std::atomic<uint64_t> sStamp{1};
};

// An owning list of items of a layout model whose changes move the change stamp.
template <typename T> class TStampedObjectList : public TObjectList<T> {
public:
    int32_t Add(std::unique_ptr<T> aItem)
    {
        TLayoutModelStamp::Changed();
        return TObjectList<T>::Add(std::move(aItem));
    }
    void Insert(int32_t aIndex, std::unique_ptr<T> aItem)
    {
        TLayoutModelStamp::Changed();
        TObjectList<T>::Insert(aIndex, std::move(aItem));
    }
    void Delete(int32_t aIndex)
    {
        TLayoutModelStamp::Changed();
        TObjectList<T>::Delete(aIndex);
    }
    std::unique_ptr<T> Extract(int32_t aIndex)
    {
        TLayoutModelStamp::Changed();
        return TObjectList<T>::Extract(aIndex);
    }
    void Clear()
    {
        TLayoutModelStamp::Changed();
        TObjectList<T>::Clear();
    }
};

} // namespace vellumite
