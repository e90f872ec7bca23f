/*
 * Hands objects to a collector that destroys them on a thread of its own, and checks order,
 * thread, shutdown and what happens when a destructor throws. TTracked objects note their id and
 * the freeing thread in a static list, which a test clears first and reads once the collector is
 * idle or destroyed. Throwing destructors are followed through TCrashReportRecorder, which catches
 * the reported error. The last test covers in-place byte swapping, which is independent of the
 * collector.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "foundation/foundation_test_util.h"
#include "foundation/thread_registry.h"
#include "foundation/byte_swapping.h"
#include "foundation/garbage_collector.h"
#include "platform/threads.h"

using namespace vellumite;
using vellumite::test::MessageOf;

namespace {

// Records the thread that frees it.
struct TTracked {
    // Guards freed, since destructors run on the collector's thread while the test reads on its
    // own; Freed() therefore returns a copy.
    static inline std::mutex lock;
    static inline std::vector<std::pair<int, uint32_t>> freed;  // id, thread
    explicit TTracked(int aId) : id(aId) {}
    // Destructors are noexcept by default, and an override may not be looser than its base, so
    // TThrowing needs this here too.
    virtual ~TTracked() noexcept(false) {
        std::lock_guard<std::mutex> guard(lock);
        freed.emplace_back(id, GetCurrentThreadId());
    }
    static std::vector<std::pair<int, uint32_t>> Freed() {
        std::lock_guard<std::mutex> guard(lock);
        return freed;
    }
    static void Reset() {
        std::lock_guard<std::mutex> guard(lock);
        freed.clear();
    }
    int id;
};

struct TThrowing : TTracked {
    using TTracked::TTracked;
    // The base destructor still runs while the exception unwinds, so the id is recorded although
    // freeing failed.
    ~TThrowing() noexcept(false) override { throw Exception(QStringLiteral("cannot free")); }
};

// Waits (without asserting on time) until the collector has nothing left.
void Drain(TGarbageCollectorInstance& gc) {
    while (gc.IsBusy()) std::this_thread::yield();
}

} // namespace

TEST(GarbageCollector, FreesOnItsOwnThreadInOrder) {
    TTracked::Reset();
    uint32_t collectorThread = 0;
    {
        TGarbageCollectorInstance gc;
        collectorThread = gc.ThreadId();
        for (int i = 0; i < 10; ++i) gc.Collect(TGarbageObject(std::make_unique<TTracked>(i)));
        // Reading the list before the queue is empty could find fewer than ten entries.
        Drain(gc);
        const auto freed = TTracked::Freed();
        ASSERT_EQ(freed.size(), 10u);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(freed[i].first, i);
            EXPECT_EQ(freed[i].second, collectorThread);
        }
        EXPECT_EQ(gc.Total(), 10u);
        // The value depends on how the two threads interleave, so only its bounds can be checked.
        EXPECT_GE(gc.Max(), 1);
        EXPECT_LE(gc.Max(), 10);
    }
    EXPECT_NE(collectorThread, GetCurrentThreadId());
}

TEST(GarbageCollector, EverythingIsFreedBeforeDestructionReturns) {
    TTracked::Reset();
    {
        TGarbageCollectorInstance gc;
        // Hold the collector thread in a batch so that more objects stay queued.
        std::vector<TGarbageObject> list;
        for (int i = 0; i < 1000; ++i) list.emplace_back(std::make_unique<TTracked>(i));
        gc.CollectList(std::move(list));
        for (int i = 1000; i < 1100; ++i) gc.Collect(TGarbageObject(std::make_unique<TTracked>(i)));
    }
    // Nothing was drained: the closing brace destroyed the collector with work possibly still
    // queued, and that alone must free all 1100 objects.
    const auto freed = TTracked::Freed();
    ASSERT_EQ(freed.size(), 1100u);
    // A set drops duplicates, so 1100 distinct ids show that no object was freed twice in place of
    // another.
    std::set<int> ids;
    for (const auto& f : freed) ids.insert(f.first);
    EXPECT_EQ(ids.size(), 1100u);
}

TEST(GarbageCollector, AThrowingDestructorDoesNotStopIt) {
    TTracked::Reset();
    // Declared outside the inner block so that it outlives the collector, whose thread may report
    // up to its end.
    test::TCrashReportRecorder recorder;
    {
        TGarbageCollectorInstance gc;
        gc.Collect(TGarbageObject(std::make_unique<TTracked>(1)));
        gc.Collect(TGarbageObject(std::make_unique<TThrowing>(2)));
        gc.Collect(TGarbageObject(std::make_unique<TTracked>(3)));
        Drain(gc);
        const auto freed = TTracked::Freed();
        // Three, because the object that threw is recorded too.
        ASSERT_EQ(freed.size(), 3u);
        EXPECT_EQ(freed[2].first, 3);
        // The collector still works.
        gc.Collect(TGarbageObject(std::make_unique<TTracked>(4)));
        Drain(gc);
        EXPECT_EQ(TTracked::Freed().size(), 4u);
    }
    EXPECT_EQ(recorder.ContinuablesSeen(), QStringList{"Exception: cannot free"});
}

TEST(GarbageCollector, AnInactiveCollectorFreesAtOnceOnTheCaller) {
    TTracked::Reset();
    TGarbageCollectorInstance gc;
    gc.Collect(TGarbageObject(std::make_unique<TTracked>(1)));
    gc.SetActive(false);
    // No Drain is needed: SetActive(false) returns with the queue already empty.
    EXPECT_FALSE(gc.IsBusy());
    EXPECT_EQ(TTracked::Freed().size(), 1u);
    gc.Collect(TGarbageObject(std::make_unique<TTracked>(2)));
    std::vector<TGarbageObject> pair;
    pair.emplace_back(std::make_unique<TTracked>(3));
    pair.emplace_back(std::make_unique<TTracked>(4));
    gc.CollectList(std::move(pair));
    const auto freed = TTracked::Freed();
    ASSERT_EQ(freed.size(), 4u);
    // Starts at index 1, as the first object was queued while the collector was active and may
    // have been freed on its thread.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(freed[i].second, GetCurrentThreadId());
    EXPECT_EQ(freed[2].first, 3);
    EXPECT_EQ(freed[3].first, 4);
    gc.Collect(TGarbageObject());  // none: only counted
    // Calls are counted, not objects: two single objects, one list of two and one empty holder
    // make 4, though the list alone freed two.
    EXPECT_EQ(gc.Total(), 4u);
}

TEST(GarbageCollector, AnEmptyListAndNoneAreHarmless) {
    TGarbageCollectorInstance gc;
    gc.CollectList({});
    gc.Collect(TGarbageObject());
    Drain(gc);
    // An empty list counts as a call as well.
    EXPECT_EQ(gc.Total(), 2u);
}

// A holder frees exactly once: moving hands the object on, and one that is dropped
// unqueued frees it then, its destructor's error reported rather than thrown.
TEST(GarbageCollector, AHeldObjectHasOneOwner) {
    TTracked::Reset();
    test::TCrashReportRecorder recorder;
    {
        TGarbageObject first(std::make_unique<TTracked>(1));
        TGarbageObject second(std::move(first));
        // The source of a move is left empty, which is what keeps several holders from freeing one
        // object.
        EXPECT_FALSE(first.Assigned());
        EXPECT_TRUE(second.Assigned());
        TGarbageObject third;
        third = std::move(second);
        EXPECT_TRUE(TTracked::Freed().empty());
        third = TGarbageObject(std::make_unique<TTracked>(2));  // the old object goes now
        ASSERT_EQ(TTracked::Freed().size(), 1u);
        EXPECT_EQ(TTracked::Freed()[0].first, 1);
        third.Free();
        third.Free();  // once only
        EXPECT_EQ(TTracked::Freed().size(), 2u);
        // Dropped at the closing brace. An exception leaving the holder's own destructor would end
        // the program, so it has to be reported instead.
        TGarbageObject throwing(std::make_unique<TThrowing>(3));
    }
    EXPECT_EQ(TTracked::Freed().size(), 3u);
    EXPECT_EQ(recorder.ContinuablesSeen(), QStringList{"Exception: cannot free"});
}

TEST(GarbageCollector, TheFacadeTakesOwnedLists) {
    TTracked::Reset();
    std::vector<std::unique_ptr<TTracked>> owned;
    owned.push_back(std::make_unique<TTracked>(7));
    owned.push_back(std::make_unique<TTracked>(8));
    // The vector is taken by reference and left empty, since its objects now belong to the
    // collector.
    TGarbageCollector::CollectList(owned);
    EXPECT_TRUE(owned.empty());
    TGarbageCollector::Collect(std::make_unique<TTracked>(9));
    while (TGarbageCollector::Instance().IsBusy()) std::this_thread::yield();
    // The shared collector outlives this test, so waiting until it is idle takes the place of
    // destroying it.
    EXPECT_EQ(TTracked::Freed().size(), 3u);
}

TEST(ByteSwapping, SwapsItemsInPlace) {
    uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    // The count is in bytes: 6 bytes are three 16-bit items.
    SwapUInt16Array(six, 6);
    EXPECT_EQ(std::vector<uint8_t>(six, six + 6), (std::vector<uint8_t>{2, 1, 4, 3, 6, 5}));
    EXPECT_EQ(MessageOf([&] { SwapUInt16Array(six, 5); }), "Invalid swap count");
    // The count is checked before the first item is touched, so the 2 from the earlier swap is
    // still in place.
    EXPECT_EQ(six[0], 2);  // nothing changed
    uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SwapUInt32Array(eight, 8);
    EXPECT_EQ(std::vector<uint8_t>(eight, eight + 8), (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5}));
    // 6 would do for 16-bit items but is no multiple of 4.
    EXPECT_EQ(MessageOf([&] { SwapUInt32Array(eight, 6); }), "Invalid swap count");
    // A null pointer is accepted when the count is zero.
    SwapUInt32Array(nullptr, 0);
    EXPECT_EQ(SwapUInt32(0x11223344u), 0x44332211u);
    EXPECT_EQ(SwapUInt16(0x1122u), 0x2211u);
    uint16_t w = 0xABCD;
    SwapUInt16InPlace(w);
    EXPECT_EQ(w, 0xCDAB);
    uint32_t d = 0x01020304u;
    SwapUInt32InPlace(d);
    EXPECT_EQ(d, 0x04030201u);
}
