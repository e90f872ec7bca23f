/*
 * Drives the progress state through its setters and compares what a recording sink was shown, then
 * checks that the application identity set for the process reads back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/taskbar.h"
#include "support/recording_progress_sink.h"

using namespace vellumite;

TEST(TaskbarProgress, EveryChangeIsShownWithItsValues) {
    TTaskbarProgress progress;
    EXPECT_EQ(progress.Position(), 0);
    EXPECT_EQ(progress.MaxPos(), 100);
    EXPECT_EQ(progress.State(), pbsNoProgress);
    progress.SetPosition(3);  // without a sink the state is only kept
    EXPECT_EQ(progress.Position(), 3);

    std::vector<TShownProgress> shown;
    progress.SetSink(std::make_unique<TRecordingProgressSink>(shown));
    progress.Progress(5, 10);
    progress.SetState(pbsPaused);
    progress.SetError();
    progress.SetMaxPos(200);
    progress.SetState(pbsNoProgress);
    // One entry per call made after the sink was set, in call order; the earlier position 3 is
    // absent. Progress(5, 10) gives a single entry, SetError moves both position and maximum to
    // 100, and SetMaxPos(200) leaves the position and the error state alone.
    const std::vector<TShownProgress> expected{
        {pbsNormal, 5, 10}, {pbsPaused, 5, 10}, {pbsError, 100, 100}, {pbsError, 100, 200}, {pbsNoProgress, 100, 200}};
    EXPECT_EQ(shown, expected);
}

TEST(TaskbarProgress, TheIdentityIsKeptForTheProcess) {
    EXPECT_TRUE(LoadAppUserModelFunctions());
    EXPECT_FALSE(SetCurrentAppUserModelID(""));
    EXPECT_TRUE(SetCurrentAppUserModelID("OstrelHub.Vellumite.8"));
    EXPECT_EQ(GetCurrentAppUserModelID(), "OstrelHub.Vellumite.8");
    UnloadAppUserModelFunctions();
}
