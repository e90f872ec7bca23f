/*
 * Follows TSingleton through its states, from none over creating and created to freed, and pins
 * the message for each call that comes at the wrong moment. The state belongs to the type and
 * these tests have no way to reset it, so each test works on a type of its own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/foundation_test_util.h"
#include "foundation/singleton.h"

using namespace vellumite;
using vellumite::test::MessageOf;

namespace {

// The number makes each instantiation a separate type with separate counters and a separate
// singleton, so tests do not see each other's objects.
template <int N>
struct TCounted {
    static inline std::atomic<int> created{0};
    static inline std::atomic<int> destroyed{0};
    TCounted() { ++created; }
    ~TCounted() { ++destroyed; }
};

template <int N>
class TFacade : public TSingleton<TCounted<N>> {};

struct TFailing {
    static inline int attempts = 0;
    TFailing() {
        ++attempts;
        throw Exception(QStringLiteral("cannot start"));
    }
};

// Destructors are noexcept by default; without noexcept(false) the throw would end the process
// instead of reaching FreeInstance.
struct TThrowingDestructor {
    ~TThrowingDestructor() noexcept(false) { throw Exception(QStringLiteral("destructor failed")); }
};

struct TSelfAsking {
    TSelfAsking();
};
// Runs while the outer Instance call is still creating the object, so the inner call finds the
// state at creating.
TSelfAsking::TSelfAsking() { TSingleton<TSelfAsking>::Instance(); }

} // namespace

TEST(Singleton, CreatesOnFirstUseAndRefusesAfterFreeing) {
    using F = TFacade<1>;
    EXPECT_EQ(F::State(), TSingletonState::ssNone);
    auto& a = F::Instance();
    EXPECT_EQ(&a, &F::Instance());
    EXPECT_EQ(TCounted<1>::created, 1);
    EXPECT_EQ(F::State(), TSingletonState::ssCreated);
    F::FreeInstance();
    EXPECT_EQ(TCounted<1>::destroyed, 1);
    EXPECT_EQ(F::State(), TSingletonState::ssFreed);
    EXPECT_EQ(MessageOf([] { F::Instance(); }), "You are too late, as I'm already gone...");
    EXPECT_EQ(MessageOf([] { F::FreeInstance(); }), "This singleton has already been freed!");
}

TEST(Singleton, FreeBeforeUseLeavesStateNoneAndALaterInstanceIsNotFreedAgain) {
    using F = TFacade<2>;
    F::FreeInstance();
    EXPECT_EQ(F::State(), TSingletonState::ssNone);
    F::Instance();
    EXPECT_EQ(TCounted<2>::created, 1);
    // The early FreeInstance already counted, although there was nothing to free, so this one is
    // refused and the object stays alive.
    EXPECT_EQ(MessageOf([] { F::FreeInstance(); }), "This singleton has already been freed!");
    EXPECT_EQ(TCounted<2>::destroyed, 0);
}

TEST(Singleton, AFailedConstructionRefusesEveryLaterInstance) {
    EXPECT_EQ(MessageOf([] { TSingleton<TFailing>::Instance(); }), "cannot start");
    EXPECT_EQ(MessageOf([] { TSingleton<TFailing>::Instance(); }), "It's me again, so big problem here...");
    EXPECT_EQ(TFailing::attempts, 1);
    // The throw leaves the state at creating, which is why the second call gave the message for a
    // repeated entry and did not run the constructor again.
    EXPECT_EQ(TSingleton<TFailing>::State(), TSingletonState::ssCreating);
}

TEST(Singleton, AConstructorAskingForItsOwnSingletonIsRefused) {
    EXPECT_EQ(MessageOf([] { TSingleton<TSelfAsking>::Instance(); }), "It's me again, so big problem here...");
}

TEST(Singleton, StateBecomesFreedEvenWhenTheDestructorRaises) {
    using S = TSingleton<TThrowingDestructor>;
    S::Instance();
    EXPECT_EQ(MessageOf([] { S::FreeInstance(); }), "destructor failed");
    EXPECT_EQ(S::State(), TSingletonState::ssFreed);
    EXPECT_FALSE(S::Assigned());
}

TEST(Singleton, ConcurrentFirstCallsCreateOneInstance) {
    using F = TFacade<3>;
    std::vector<std::thread> threads;
    std::atomic<const void*> seen[8] = {};
    // The index is captured by value; by reference, a thread could see a later i and write to the
    // wrong slot.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = &F::Instance(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(TCounted<3>::created, 1);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(seen[i].load(), seen[0].load());
    F::FreeInstance();
}
