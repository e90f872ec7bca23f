#pragma once
// The thread manager: a singleton facade whose notices about threads, objects and
// wait states are built and then discarded.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "foundation/singleton.h"
#include "foundation/thread_registry.h"

namespace vellumite {

class TThreadEx;

// One notice as the manager would pass it on. Texts are 8-bit (Windows-1252), at
// most 255 characters.
struct TThreadManagerNotice {
    enum Kind : uint8_t { nkThread = 0, nkObject = 1, nkWaitState = 2 };
    Kind kind = nkThread;
    uint32_t id = 0;
    const void* object = nullptr;
    QByteArray name;
    QByteArray state;
    TThreadExWaitState threadState = wsInitializing;
    bool active = false;
    int32_t refCount = 0;
};

class TThreadExManagerInstance {
public:
    TThreadExManagerInstance() : fRunning(true) {}
    virtual ~TThreadExManagerInstance() = default;

    // The next object id, from 1 on.
    int32_t NextObjectId() { return ++fLastObjectId; }
    // The delivery step: the notice is discarded.
    void Deliver(const TThreadManagerNotice&) {}
    bool IsRunning() const { return fRunning; }

private:
    int32_t fSessionid = 0;
    std::atomic<int32_t> fLastObjectId{0};
    std::mutex fCriticalSection;
    bool fRunning;
};

class TThreadManager : public TSingleton<TThreadExManagerInstance> {
public:
    static int32_t RegisterObject(const void* aObject, const QString& aName);
    static void RegisterThread(const void* aThread);
    static void RegisterThread(const QString& aName);
    static void RegisterThreadEx(const TThreadEx* aThread);
    static void SetWaitState(int32_t aObjectId, TThreadExWaitState aThreadState, const void* aObject, bool aActive,
                             const QString& aState, int32_t aRefCount);
};

} // namespace vellumite
