#include <gtest/gtest.h>

#include <QFile>
#include <sys/wait.h>
#include <unistd.h>

#include "app/application.h"
#include "app/application_settings.h"
#include "foundation/exception_uploader.h"
#include "foundation/unit_initializer.h"
#include "foundation/timer_manager.h"
#include "platform/namedmutex.h"
#include "startup_run.h"

using namespace vellumite;

TEST(Startup, RunsTheServicesAndStopsThemAgain) {
    const TStartupRun& run = StartupRun();
    ASSERT_TRUE(run.RegisteringBefore);
    EXPECT_EQ(run.ExitCode, 0);
    // Every service was started and finalised: the timer thread is gone and the
    // mutex released.
    EXPECT_EQ(TUnitInitializer::State(), TInitializerState::isFinalized);
    EXPECT_EQ(TTimerManager::Manager(), nullptr);
    TNamedMutex again(QStringLiteral("QZVellumite"));
    EXPECT_TRUE(again.Owned());
}

// The program runs its main window until it is closed, and keeps its settings then.
TEST(Startup, ShowsTheMainWindowAndKeepsTheSettings) {
    const TStartupRun& run = StartupRun();
    EXPECT_TRUE(run.Probe.MainWindowShown);
    EXPECT_TRUE(run.Probe.MainWindowTitle.startsWith("Vellumite ")) << run.Probe.MainWindowTitle.toStdString();
    TAppSettings settings;
    settings.LoadFromFile();
    EXPECT_GE(settings.RunCounter, 1);
    EXPECT_FALSE(settings.FirstRun);
}

// A lock left by an instance that ended without releasing it stops nothing.
TEST(Startup, AStaleLockIsTakenOver) {
    const QString name = QStringLiteral("QZVellumiteStale");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TNamedMutex held(name);
        _exit(held.Owned() ? 0 : 1);  // ends without unlocking
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(TNamedMutex::LockFileName(name)));
    TNamedMutex after(name);
    EXPECT_TRUE(after.Owned());
}

// Start-up creates the character-data globals and fills them before anything reads
// them: glyph naming, vendors, blocks and shaping all depend on it.
TEST(Startup, FillsTheCharacterDataGlobals) {
    const TStartupProbe& p = StartupRun().Probe;
    ASSERT_TRUE(p.Ran);
    EXPECT_GT(p.UnicodeNames, 30000);
    EXPECT_GT(p.Scripts, 1000);
    EXPECT_GT(p.Blocks, 300);
    EXPECT_GT(p.Planes, 5);
    EXPECT_GT(p.Mirroring, 300);
    EXPECT_GT(p.Joining, 500);
    EXPECT_GE(p.Vendors, 8);
    EXPECT_GT(p.AdobeGlyphs, 500);
    EXPECT_GT(p.LegacyGlyphs, 0);
    EXPECT_GT(p.ProductionGlyphs, 30000);
    EXPECT_TRUE(p.ProductionSorted);
    EXPECT_EQ(p.CyrillicA, "a-cyrl");
    EXPECT_EQ(p.Vendor, "Ostrel-Hub / Made with Tessaline");
    EXPECT_FALSE(p.UnknownA);
    // The module went with the program: nothing points at freed lists.
    EXPECT_TRUE(p.GlobalsClearedAfterwards);
}

// The program on the desktop: named by its desktop entry, known to the task bar, the
// launcher following the application progress, the icon lists made.
TEST(Startup, MakesTheDesktopModules) {
    const TStartupProbe& p = StartupRun().Probe;
    ASSERT_TRUE(p.Ran);
    EXPECT_EQ(p.DesktopFileName, "example.ostrel_hub.Vellumite");
    EXPECT_EQ(p.AppUserModelId, "OstrelHub.Vellumite.8");
    EXPECT_EQ(p.ProgressListeners, 1);
    EXPECT_GE(p.Icons, 1);
}

TEST(Startup, ASecondHolderOfTheNamedMutexIsNotRefused) {
    TNamedMutex first(QStringLiteral("QZVellumiteTest"));
    TNamedMutex second(QStringLiteral("QZVellumiteTest"));
    EXPECT_TRUE(first.Owned());
    EXPECT_FALSE(second.Owned());
    first.Close();
    EXPECT_FALSE(QFile::exists(first.FileName()));
}

// The lock file is never reached through a link someone left at its name: the file
// the link points at stays as it was, and the program starts all the same.
TEST(Startup, TheNamedMutexFollowsNoLinkAtItsName) {
    const QString name = QStringLiteral("QZVellumiteLinked");
    const QString path = TNamedMutex::LockFileName(name);
    const QString target = path + QStringLiteral(".target");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(target, path));
    {
        TNamedMutex linked(name);
        EXPECT_FALSE(linked.Owned());
    }
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep me"));
    QFile::remove(path);
    QFile::remove(target);
}

namespace {

// What the pending-update check saw of the running program.
bool gServicesRanAtUpdateCheck = false;

bool StartAnInstaller() {
    gServicesRanAtUpdateCheck = TUnitInitializer::State() == TInitializerState::isInitialized &&
                                TTimerManager::Manager() != nullptr;
    return true;
}

// Runs the program with a pending update; the result names the first thing that
// was not as it should be (0: all well).
int RunWithAPendingUpdate() {
    SetPendingUpdateStarter(&StartAnInstaller);
    char name[] = "vellumite";
    char* argv[] = {name, nullptr};
    if (RunApplication(1, argv) != 0) return 1;
    if (!gServicesRanAtUpdateCheck) return 2;
    // The program ended early, but every service was stopped: finalised, the timer
    // thread and the uploader gone, the mutex released.
    if (TUnitInitializer::State() != TInitializerState::isFinalized) return 3;
    if (TTimerManager::Manager() != nullptr) return 4;
    if (TExceptionUploader::State() != TSingletonState::ssFreed) return 5;
    if (!TNamedMutex(QStringLiteral("QZVellumite")).Owned()) return 6;
    return 0;
}

} // namespace

TEST(Startup, APendingUpdateEndsTheProgramWithItsServicesStopped) {
    // In a process of its own: the services start only once per process.
    // A code of its own for success, so that a program that just exits 0 on the
    // way does not pass.
    constexpr int kAllWell = 77;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const int result = RunWithAPendingUpdate();
            std::exit(result == 0 ? kAllWell : result);
        },
        testing::ExitedWithCode(kAllWell), "");
}
