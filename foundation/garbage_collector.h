#pragma once
// Deferred freeing: code that removes objects from a structure another part may
// still be walking hands them to TGarbageCollector instead of freeing them; the
// collector's thread frees them a moment later, in batches. Objects handed over
// after the collector became inactive or terminated are freed at once on the
// caller's thread. A destructor that raises an Exception never stops the
// collector: the error goes to the crash-report handling and the next object is
// freed.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/singleton.h"
#include "foundation/thread_ex.h"

namespace vellumite {

// Owns one object of any type until it is freed: taken over from a std::unique_ptr,
// moved but never copied, so exactly one holder frees it exactly once. An object still
// held when its holder goes is freed then; an Exception its destructor raises on that
// path goes to the crash-report handling as continuable.
class TGarbageObject {
public:
    TGarbageObject() = default;
    template <class T>
    explicit TGarbageObject(std::unique_ptr<T> aObject)
        : fObject(aObject.release()), fDelete([](void* p) { delete static_cast<T*>(p); }) {}
    TGarbageObject(TGarbageObject&& aOther) noexcept
        : fObject(std::exchange(aOther.fObject, nullptr)), fDelete(aOther.fDelete) {}
    TGarbageObject& operator=(TGarbageObject&& aOther) noexcept;
    TGarbageObject(const TGarbageObject&) = delete;
    TGarbageObject& operator=(const TGarbageObject&) = delete;
    ~TGarbageObject();

    bool Assigned() const { return fObject != nullptr; }
    // Frees the object (once); its destructor's exceptions pass on.
    void Free() {
        void* object = std::exchange(fObject, nullptr);
        if (object) fDelete(object);
    }
    // Frees the object (once); an Exception from its destructor goes to the crash-report
    // handling as continuable.
    void FreeReporting() noexcept;

private:
    void* fObject = nullptr;
    void (*fDelete)(void*) = nullptr;
};

class TGarbageCollectorInstance final : public TThreadEx {
public:
    TGarbageCollectorInstance();
    ~TGarbageCollectorInstance() override;

    // The collector logs under no tag of its own.
    uint32_t GetLogTag() const override { return 0; }

    // The object now belongs to the collector. Counts the call even for none.
    void Collect(TGarbageObject&& aObject);
    // Every object of the list now belongs to the collector, freed in list order.
    void CollectList(std::vector<TGarbageObject> aList);
    void LogResults();
    // Frees every queued object in order on the calling thread.
    void FreeAll();

    bool Active() const { return fActive.load(); }
    // Setting false frees everything queued at once and waits for a running batch.
    void SetActive(bool aValue);
    // True while objects are queued or a batch is being freed.
    bool IsBusy();

    uint32_t Total() const { return fTotal.load(); }
    int64_t Max() const { return fMax.load(); }

protected:
    void Execute() override;

private:
    std::atomic<uint32_t> fTotal{0};
    std::atomic<int64_t> fMax{0};
    std::vector<TGarbageObject> fGarbage;
    std::mutex fCriticalSection;
    std::unique_ptr<TEvent> fEventObject;
    std::atomic<bool> fActive{true};
    int32_t fWorkLoad = 0;
};

class TGarbageCollector : public TSingleton<TGarbageCollectorInstance> {
public:
    template <class T>
    static void Collect(std::unique_ptr<T> aObject) {
        Instance().Collect(TGarbageObject(std::move(aObject)));
    }
    // The owning list is emptied; its objects belong to the collector.
    template <class T>
    static void CollectList(std::vector<std::unique_ptr<T>>& aList) {
        std::vector<TGarbageObject> objects;
        objects.reserve(aList.size());
        for (auto& object : aList) objects.emplace_back(std::move(object));
        aList.clear();
        Instance().CollectList(std::move(objects));
    }
    static void LogResults() { Instance().LogResults(); }
};

} // namespace vellumite
