#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QTest>
#include <fontconfig/fontconfig.h>

#include "app/font_warm_up.h"
#include "app/main_window.h"
#include "app/step_hint_font.h"
#include "app_test_support.h"
#include "support/named_child.h"
#include "support/qstring_printer.h"

using namespace vellumite;

namespace {

// "family: style" of the face fontconfig's own match picks for a font request (its
// families, weight, slant and size), after the configuration's substitutions, as any
// program asking fontconfig would get it.
QString MatchedByFontconfig(const QFont& aFont) {
    FcPattern* pattern = FcPatternCreate();
    for (const QString& family : aFont.families())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.toUtf8().constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(aFont.weight()));
    FcPatternAddInteger(pattern, FC_SLANT, aFont.italic() ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (aFont.pointSizeF() > 0) FcPatternAddDouble(pattern, FC_SIZE, aFont.pointSizeF());
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    QString found;
    FcChar8* family = nullptr;
    FcChar8* style = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
        FcPatternGetString(match, FC_STYLE, 0, &style) == FcResultMatch)
        found = QString::fromUtf8(reinterpret_cast<const char*>(family)) + QStringLiteral(": ") +
                QString::fromUtf8(reinterpret_cast<const char*>(style));
    if (match) FcPatternDestroy(match);
    return found;
}

// "family: style" of the face Qt draws a font with. Qt names a family that several
// foundries make "family [foundry]"; fontconfig names the family alone.
QString FaceQtDraws(const QFont& aFont) {
    const QFontInfo info(aFont);
    QString family = info.family();
    if (family.endsWith(QLatin1Char(']'))) family.truncate(family.lastIndexOf(QStringLiteral(" [")));
    return family + QStringLiteral(": ") + info.styleName();
}

} // namespace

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

// The window's text is drawn in the faces fontconfig's public match gives for the same
// requests: the window's own font, a heading's (bold and larger) and the step hints'
// (a family that may be missing, so fontconfig's substitutes decide). Nothing in the
// program changes which face a request gets.
TEST_F(WidgetTest, TheWindowDrawsItsTextInTheFacesFontconfigMatches) {
    TPrivateUserFolders folders;
    TMainFormVellumite window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QFont hints(StepHintFamily());
    hints.setWeight(kStepHintWeight);
    hints.setPointSizeF(window.font().pointSizeF() * 1.5);
    const QFont requests[] = {window.font(), Child<QWidget>(window, "tsFont")->findChild<QLabel*>()->font(),
                              Child<QLabel>(window, "sbpInfo")->font(), hints};
    for (const QFont& request : requests) {
        const QString matched = MatchedByFontconfig(request);
        ASSERT_FALSE(matched.isEmpty()) << request.toString().toStdString();
        EXPECT_EQ(FaceQtDraws(request), matched) << request.toString().toStdString();
    }
}
