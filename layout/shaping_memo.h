#pragma once
// A table shaping derives from the layout model, kept from one shaping to the next with
// what it was made from. The model may change between two shapings, so each time the
// caller gives the key, everything the table depends on as the model holds it now; an
// equal key (compared in full) answers the kept table, another key makes a new one,
// which is kept. Threads shaping at once share it.

#include <memory>
#include <mutex>
#include <utility>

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
        return std::shared_ptr<const TTable>(made, &made->second);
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
};

} // namespace vellumite
