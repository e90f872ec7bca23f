#pragma once
// A table shaping derives from the layout model, kept from one shaping to the next with
// what it was made from. The model may change between two shapings: Kept keeps the table
// while the layout models' change stamp stays (TLayoutModelStamp) and makes it again once
// the stamp moved; Get is given the key each time, everything the table depends on as
// the model holds it now, and an equal key (compared in full) answers the kept table,
// another key makes a new one, which is kept. Threads shaping at once share it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "layout/model_stamp.h"

namespace vellumite {

class TShapingMemo {
public:
    // The table for aKey: kept, or made as TTable(aKey). One memo serves one kind of
    // key and table.
    template <typename TTable, typename TKey> std::shared_ptr<const TTable> Get(TKey aKey)
    {
        using TKept = std::pair<TKey, TTable>;
        {
            const std::lock_guard<std::mutex> lock(fLock);
            if (fKept && fKind == Kind<TKept>()) {
                auto kept = std::static_pointer_cast<const TKept>(fKept);
                if (kept->first == aKey) return std::shared_ptr<const TTable>(kept, &kept->second);
            }
        }
        TTable table(aKey);
        auto made = std::make_shared<const TKept>(std::move(aKey), std::move(table));
        const std::lock_guard<std::mutex> lock(fLock);
        fKept = made;
        fKind = Kind<TKept>();
        fStamp = 0;
        return std::shared_ptr<const TTable>(made, &made->second);
    }

    // The table made by aMake (answering a std::shared_ptr<const TTable>) at the change
    // stamp now: kept, or made and kept.
    template <typename TTable, typename TMake> std::shared_ptr<const TTable> Kept(TMake aMake)
    {
        const uint64_t stamp = TLayoutModelStamp::Current();
        {
            const std::lock_guard<std::mutex> lock(fLock);
            if (fKept && fKind == Kind<TTable>() && fStamp == stamp) return std::static_pointer_cast<const TTable>(fKept);
        }
        std::shared_ptr<const TTable> made = aMake();
        const std::lock_guard<std::mutex> lock(fLock);
        fKept = made;
        fKind = Kind<TTable>();
        fStamp = stamp;
        return made;
    }

private:
    template <typename T> static const void* Kind()
    {
        static const char kind = 0;
        return &kind;
    }

    std::mutex fLock;
    std::shared_ptr<const void> fKept;
    const void* fKind = nullptr;
    // Kept's stamp (0: none).
    uint64_t fStamp = 0;
};

} // namespace vellumite
