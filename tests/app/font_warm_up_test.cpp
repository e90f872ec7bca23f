#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QRect>
#include <QStringList>
#include <QTest>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include "app/font_warm_up.h"
#include "app/main_window.h"
#include "app/step_hint_font.h"
#include "app_test_support.h"
#include "generator/template_page_drawing.h"
#include "message_box_answers.h"
#include "platform/canvas.h"
#include "platform/installedfonts.h"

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
            EXPECT_EQ(warmUp.FindStandIns(), QString());  // no application family given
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
    warmUp.FindStandIns();
    ASSERT_FALSE(TFontWarmUp::FamilySubstitute(missing).isEmpty());
    warmUp.ForgetStandIn();
    EXPECT_EQ(TFontWarmUp::FamilySubstitute(missing), QString());
}

// A family the system has needs no stand-in.
// The application's FcFontMatch is the one every library of its process calls, in front
// of fontconfig's, and answers a font engine's question about its own file.
TEST_F(WidgetTest, TheApplicationsFontMatchStandsInFrontOfFontconfigs) {
    ASSERT_NE(reinterpret_cast<void*>(&FcFontMatch), dlsym(RTLD_NEXT, "FcFontMatch"));
    FcPattern* query = FcPatternCreate();
    const FcChar8* dejavu = reinterpret_cast<const FcChar8*>("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    FcPatternAddString(query, FC_FILE, dejavu);
    FcPatternAddInteger(query, FC_INDEX, 0);
    FcConfigSubstitute(nullptr, query, FcMatchPattern);
    FcDefaultSubstitute(query);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, query, &result);
    FcChar8* file = nullptr;
    ASSERT_NE(match, nullptr);
    ASSERT_EQ(FcPatternGetString(match, FC_FILE, 0, &file), FcResultMatch);
    EXPECT_STREQ(reinterpret_cast<const char*>(file), reinterpret_cast<const char*>(dejavu));
    FcPatternDestroy(match);
    FcPatternDestroy(query);
}

TEST_F(WidgetTest, FontWarmUpFindsNoStandInForAnInstalledFamily) {
    const QString installed = QFontInfo(QFont(QStringLiteral("DejaVu Sans"))).family();
    TFontWarmUp warmUp(installed);
    warmUp.ApplicationReady(installed);
    EXPECT_EQ(warmUp.FindStandIns(), QString());
    EXPECT_EQ(TFontWarmUp::FamilySubstitute(installed), QString());
}

// The application font's family and the template pages' asked for through the
// stand-ins found ahead (as start-up does) draw the main window pixel for pixel as
// the families asked for by their own names do.
TEST_F(WidgetTest, FontWarmUpStandInsDrawTheMainWindowAsTheNamedFamilies) {
    TPrivateUserFolders home;
    const QFont applicationFont = QApplication::font();
    const auto picture = [](const char* aArtefact) {
        // A box the window shows (closing warns when the settings cannot be written) is
        // answered at once and fails the test, instead of waiting for someone to press it.
        TMessageBoxAnswers answers;
        TMainFormVellumite window;
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Until the layout has settled (a layout request may post another).
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
        }
        if (aArtefact) SaveArtefact(window, QString::fromLatin1(aArtefact));
        const QImage image = window.grab().toImage();
        window.close();
        EXPECT_TRUE(answers.Texts.isEmpty()) << answers.Texts.join(u'|').toStdString();
        return image;
    };
    const QImage named = picture(nullptr);

    TFontWarmUp warmUp(TemplatePageLastFamily());
    warmUp.ApplicationReady(applicationFont.family());
    const QString applicationStandIn = warmUp.FindStandIns();
    const QString pageStandIn = TFontWarmUp::FamilySubstitute(TemplatePageLastFamily());
    if (applicationStandIn.isEmpty() && pageStandIn.isEmpty()) GTEST_SKIP() << "the system has both families";
    if (!applicationStandIn.isEmpty()) {
        QFont font = applicationFont;
        font.setFamilies({applicationStandIn});
        QApplication::setFont(font);
    }
    TCanvas::SetFamilyStandIn(&TFontWarmUp::FamilySubstitute);
    const QImage standIns = picture("main_window_with_stand_ins");
    TCanvas::SetFamilyStandIn(nullptr);
    QApplication::setFont(applicationFont);

    ASSERT_EQ(named.size(), standIns.size());
    QRect differing;
    for (int y = 0; y < named.height(); ++y)
        for (int x = 0; x < named.width(); ++x)
            if (named.pixel(x, y) != standIns.pixel(x, y)) differing |= QRect(x, y, 1, 1);
    EXPECT_TRUE(differing.isNull()) << applicationStandIn.toStdString() << " / " << pageStandIn.toStdString()
                                    << ": pixels differ in " << differing.x() << "," << differing.y() << " "
                                    << differing.width() << "x" << differing.height();
}
