/*
 * Packs each call's arguments into a TThreadManagerNotice and passes it to Deliver on the manager
 * that Instance() returns. Nothing of a notice outlives the call, so the lasting effect of these
 * methods is the object counter that RegisterObject advances. Texts go through NoticeText before
 * they enter a notice.
 */
#include "foundation/thread_manager.h"

#include "foundation/thread_ex.h"
#include "foundation/unit_initializer.h"
#include "platform/threads.h"

namespace vellumite {

namespace {
// Notice texts are 8-bit, at most 255 characters.
QByteArray NoticeText(const QString& aText) { return aText.left(255).toLatin1(); }
} // namespace

int32_t TThreadManager::RegisterObject(const void* aObject, const QString& aName) {
    TThreadExManagerInstance& manager = Instance();
    TThreadManagerNotice notice;
    notice.kind = TThreadManagerNotice::nkObject;
    notice.id = static_cast<uint32_t>(manager.NextObjectId());
    notice.object = aObject;
    notice.name = NoticeText(aName);
    manager.Deliver(notice);
    // The counter value passes through the unsigned id field and back unchanged: a counter at 0
    // gives the first object id 1.
    return static_cast<int32_t>(notice.id);
}

void TThreadManager::RegisterThread(const void* aThread) {
    TThreadManagerNotice notice;
    notice.kind = TThreadManagerNotice::nkThread;
    // The id is the caller's, so this overload has to run on the thread it announces.
    notice.id = GetCurrentThreadId();
    notice.object = aThread;
    notice.name = NoticeText(QStringLiteral("VCL Thread"));
    Instance().Deliver(notice);
}

void TThreadManager::RegisterThread(const QString& aName) {
    TThreadManagerNotice notice;
    notice.kind = TThreadManagerNotice::nkThread;
    notice.id = GetCurrentThreadId();
    notice.name = NoticeText(aName);
    Instance().Deliver(notice);
}

void TThreadManager::RegisterThreadEx(const TThreadEx* aThread) {
    TThreadManagerNotice notice;
    notice.kind = TThreadManagerNotice::nkThread;
    // A null thread still produces a notice, with id 0 and an empty name.
    notice.id = aThread ? aThread->ThreadId() : 0;
    notice.object = aThread;
    notice.name = NoticeText(aThread ? aThread->Name() : QString());
    Instance().Deliver(notice);
}

void TThreadManager::SetWaitState(int32_t aObjectId, TThreadExWaitState aThreadState, const void* aObject,
                                  bool aActive, const QString& aState, int32_t aRefCount) {
    TThreadManagerNotice notice;
    notice.kind = TThreadManagerNotice::nkWaitState;
    notice.id = static_cast<uint32_t>(aObjectId);
    notice.object = aObject;
    notice.state = NoticeText(aState);
    notice.threadState = aThreadState;
    notice.active = aActive;
    notice.refCount = aRefCount;
    Instance().Deliver(notice);
}

namespace {
// Priority 1.
const bool gRegistered = TUnitInitializer::RegisterService<1, nullptr, &TThreadManager::FreeInstance>();
} // namespace

} // namespace vellumite
