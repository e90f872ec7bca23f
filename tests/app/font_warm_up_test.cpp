#include <gtest/gtest.h>

#include <QFontDatabase>

#include "app/font_warm_up.h"
#include "app_test_support.h"

using namespace vellumite;

TEST_F(WidgetTest, FontWarmUpEndsWhetherOrNotTheApplicationWasReady) {
    {
        // Never told that the application exists: it loads the configuration only,
        // and its end does not wait for anything more.
        TFontWarmUp warmUp;
        warmUp.WaitForConfiguration();
    }
    TFontWarmUp warmUp;
    warmUp.ApplicationReady();
    warmUp.WaitForConfiguration();
    warmUp.Finish();
    warmUp.Finish();
    EXPECT_FALSE(QFontDatabase::families().isEmpty());
}
