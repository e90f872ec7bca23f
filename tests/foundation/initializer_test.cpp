/*
 * Runs lists of start and stop procedures and checks their order, their states and the texts of
 * refused calls. Procedures start from the lowest priority number up and stop in reverse. A list
 * moves one way, from registering to initialized to finalized, and a call in the wrong state
 * raises. The test procedures log to gCalls, so tests that run a list of their own clear it first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "foundation/foundation_test_util.h"
#include "foundation/unit_initializer.h"

using namespace vellumite;
using vellumite::test::MessageOf;

namespace {

// Global because the procedures receive nothing but the event and so have no other place to log.
std::vector<std::pair<TInitializerEvent, int>> gCalls;

// The priority as template argument makes a separate function for each number, which lets the log
// tell them apart.
template <int P>
void Proc(TInitializerEvent aEvent) {
    gCalls.emplace_back(aEvent, P);
}

void Failing(TInitializerEvent aEvent) {
    // Logged before the throw, so the failed start still shows; on ieFinalize nothing is thrown.
    gCalls.emplace_back(aEvent, 99);
    if (aEvent == ieInitialize) throw Exception(QStringLiteral("start failed"));
}

std::vector<int> Order(TInitializerEvent aEvent) {
    std::vector<int> order;
    for (const auto& [event, priority] : gCalls)
        if (event == aEvent) order.push_back(priority);
    return order;
}

} // namespace

TEST(UnitInitializer, RunsByPriorityAndStopsInReverse) {
    gCalls.clear();
    TInitializerlist list;
    // Registered out of order on purpose, so that a sorted log can only come from the priorities.
    list.Register(&Proc<8>, 8);
    list.Register(&Proc<0>, 0);
    list.Register(&Proc<7>, 7);
    list.Register(&Proc<1>, 1);
    list.Register(&Proc<6>, 6);
    list.Register(&Proc<2>, 2);
    list.Initialize();
    EXPECT_EQ(list.State(), TInitializerState::isInitialized);
    EXPECT_EQ(Order(ieInitialize), (std::vector<int>{0, 1, 2, 6, 7, 8}));
    list.Finalize();
    EXPECT_EQ(Order(ieFinalize), (std::vector<int>{8, 7, 6, 2, 1, 0}));
    EXPECT_EQ(list.State(), TInitializerState::isFinalized);
}

TEST(UnitInitializer, AFailingInitialiserDoesNotStopTheOthersAndIsStillFinalised) {
    gCalls.clear();
    TInitializerlist list;
    list.Register(&Failing, 3);
    list.Register(&Proc<5>, 5);
    list.Initialize();
    // The error does not leave Initialize, and 5 still runs; 99 marks the procedure registered at
    // priority 3.
    EXPECT_EQ(Order(ieInitialize), (std::vector<int>{99, 5}));
    list.Finalize();
    EXPECT_EQ(Order(ieFinalize), (std::vector<int>{5, 99}));
}

TEST(UnitInitializer, WrongStatesAreRefusedWithTheirTexts) {
    gCalls.clear();
    TInitializerlist list;
    EXPECT_EQ(MessageOf([&] { list.Finalize(); }), "TUnitInitializer.Finalize : State != initialized!");
    list.RegisterDone();
    EXPECT_EQ(MessageOf([&] { list.RegisterDone(); }), "TUnitInitializer.RegisterDone : Invalid State Change!\"");
    EXPECT_EQ(MessageOf([&] { list.Register(&Proc<1>, 1); }),
              "TUnitInitializer.RegisterFinalizer : You are too late, register process already completed!\"");
    // RegisterDone is optional, as the tests above initialize without it, but it may come first.
    list.Initialize();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(MessageOf([&] { list.Register(&Proc<1>, 1); }),
              "TUnitInitializer.RegisterFinalizer : You are too late, register process already completed!\"");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(MessageOf([&] { list.Initialize(); }), "TUnitInitializer.Initialize : Already initialized!\"");
    list.Finalize();
    EXPECT_EQ(MessageOf([&] { list.Finalize(); }), "TUnitInitializer.Finalize : State != initialized!");
    EXPECT_TRUE(gCalls.empty());
}

TEST(UnitInitializer, TheRuntimeServicesRegisterWithTheirPriorities) {
    // While the program loads, the log client (0), thread manager (1), performance
    // manager (2), garbage collector (6), timer manager (7) and crash-report
    // uploader (8) register once each; nothing has started yet.
    EXPECT_EQ(TUnitInitializer::State(), TInitializerState::isRegistering);
    std::vector<int32_t> priorities = TUnitInitializer::List().Priorities();
    std::sort(priorities.begin(), priorities.end());
    // Other priorities may be present too; just these six must occur exactly once.
    for (const int32_t service : {0, 1, 2, 6, 7, 8})
        EXPECT_EQ(std::count(priorities.begin(), priorities.end(), service), 1) << "priority " << service;
}
