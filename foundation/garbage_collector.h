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
#include <vector>

#include "foundation/singleton.h"
#include "foundation/thread_ex.h"

namespace vellumite {

// Owns one object of any type until it is freed.
class TGarbageObject {
public:
    TGarbageObject() = default;
    template <class T>
    explicit TGarbageObject(T* aObject)
        : fObject(aObject), fDelete([](void* p) { delete static_cast<T*>(p); }) {}
    bool Assigned() const { return fObject != nullptr; }
    // Frees the object (once); its destructor's exceptions pass on.
    void Free() {
        void* object = fObject;
        fObject = nullptr;
        if (object) fDelete(object);
    }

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
    void Collect(TGarbageObject aObject);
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
    // Frees one object; an Exception from its destructor goes to the crash-report
    // handling as continuable.
    static void FreeObject(TGarbageObject& aObject);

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
    static void Collect(T* aObject) {
        Instance().Collect(TGarbageObject(aObject));
    }
    template <class T>
    static void Collect(std::unique_ptr<T> aObject) {
        Instance().Collect(TGarbageObject(aObject.release()));
    }
    // The list stays with the caller, unchanged; its objects belong to the collector.
    template <class T>
    static void CollectList(const std::vector<T*>& aList) {
        std::vector<TGarbageObject> objects;
        objects.reserve(aList.size());
        for (T* object : aList) objects.emplace_back(object);
        Instance().CollectList(std::move(objects));
    }
    // The owning list is emptied; its objects belong to the collector.
    template <class T>
    static void CollectList(std::vector<std::unique_ptr<T>>& aList) {
        std::vector<TGarbageObject> objects;
        objects.reserve(aList.size());
        for (auto& object : aList) objects.emplace_back(object.release());
        aList.clear();
        Instance().CollectList(std::move(objects));
    }
    static void LogResults() { Instance().LogResults(); }
};

} // namespace vellumite
