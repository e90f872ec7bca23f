#include <gtest/gtest.h>

#include <QFile>

#include "app/application.h"
#include "foundation/utils.initializer.h"
#include "foundation/utils.timermanager.h"
#include "platform/namedmutex.h"

using namespace vellumite;

TEST(Startup, RunsTheServicesAndStopsThemAgain) {
    ASSERT_EQ(TUnitInitializer::State(), TInitializerState::isRegistering);
    char name[] = "vellumite";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(RunApplication(1, argv), 0);
    // Every service was started and finalised: the timer thread is gone and the
    // mutex released.
    EXPECT_EQ(TUnitInitializer::State(), TInitializerState::isFinalized);
    EXPECT_EQ(TTimerManager::Manager(), nullptr);
    TNamedMutex again(QStringLiteral("QZVellumite"));
    EXPECT_TRUE(again.Owned());
}

TEST(Startup, ASecondHolderOfTheNamedMutexIsNotRefused) {
    TNamedMutex first(QStringLiteral("QZVellumiteTest"));
    TNamedMutex second(QStringLiteral("QZVellumiteTest"));
    EXPECT_TRUE(first.Owned());
    EXPECT_FALSE(second.Owned());
    first.Close();
    EXPECT_FALSE(QFile::exists(first.FileName()));
}
