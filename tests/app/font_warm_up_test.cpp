#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>

#include "app/font_warm_up.h"
#include "app/step_hint_font.h"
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

// A family the system lacks (here, too, the step hints' when it does): the stand-in
// found ahead is the font Qt itself takes for that family, so asking for it by name
// draws the same, in each style asked for.
TEST_F(WidgetTest, FontWarmUpFindsTheFamilyStandingInForAMissingOne) {
    for (const QString& missing : {QStringLiteral("No Such Family At All"), StepHintFamily()}) {
        SCOPED_TRACE(missing.toStdString());
        if (QFontDatabase::hasFamily(missing)) continue;
        EXPECT_EQ(TFontWarmUp::FamilySubstitute(missing), QString());  // no warm-up runs
        {
            TFontWarmUp warmUp(missing);
            warmUp.ApplicationReady();
            warmUp.Finish();
            const QString standIn = TFontWarmUp::FamilySubstitute(missing);
            ASSERT_FALSE(standIn.isEmpty());
            EXPECT_FALSE(QFontDatabase::writingSystems(standIn).isEmpty());
            EXPECT_EQ(TFontWarmUp::FamilySubstitute(QStringLiteral("Another Family")), QString());
            for (const bool bold : {false, true}) {
                QFont asked(missing);
                asked.setBold(bold);
                asked.setPointSize(14);
                QFont byName(standIn);
                byName.setBold(bold);
                byName.setPointSize(14);
                const QFontInfo a(asked), b(byName);
                EXPECT_EQ(a.family(), b.family());
                EXPECT_EQ(a.style(), b.style());
                EXPECT_EQ(a.bold(), b.bold());
                EXPECT_EQ(QFontMetrics(asked).height(), QFontMetrics(byName).height());
            }
        }
        EXPECT_EQ(TFontWarmUp::FamilySubstitute(missing), QString());  // ended with its warm-up
    }
}

// Once the fonts change, the family is asked for by its own name again.
TEST_F(WidgetTest, FontWarmUpForgetsTheStandInWhenTheFontsChange) {
    const QString missing = QStringLiteral("No Such Family At All");
    TFontWarmUp warmUp(missing);
    warmUp.ApplicationReady();
    warmUp.Finish();
    ASSERT_FALSE(TFontWarmUp::FamilySubstitute(missing).isEmpty());
    warmUp.ForgetStandIn();
    EXPECT_EQ(TFontWarmUp::FamilySubstitute(missing), QString());
}

// A family the system has needs no stand-in.
TEST_F(WidgetTest, FontWarmUpFindsNoStandInForAnInstalledFamily) {
    const QString installed = QFontInfo(QFont(QStringLiteral("DejaVu Sans"))).family();
    TFontWarmUp warmUp(installed);
    warmUp.ApplicationReady();
    warmUp.Finish();
    EXPECT_EQ(TFontWarmUp::FamilySubstitute(installed), QString());
}
