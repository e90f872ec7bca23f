#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <dlfcn.h>
#include <thread>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "app/font_face_ahead.h"
#include "app/font_warm_up.h"
#include "app/step_hint_font.h"
#include "app_test_support.h"

using namespace vellumite;

namespace {

QFont FontOf(const QString& aFamily, int aWeight) {
    QFont font(aFamily);
    font.setWeight(QFont::Weight(aWeight));
    font.setPixelSize(19);
    return font;
}

// Text drawn on a thread of its own: Qt keeps font faces per thread, so it opens the
// font's face there anew, as the main thread does for its first frame.
QImage DrawnOnANewThread(const QFont& aFont) {
    QImage image(220, 40, QImage::Format_ARGB32_Premultiplied);
    std::thread([&image, &aFont] {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(aFont);
        painter.setPen(Qt::red);
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Step 1: Agh, fiQ"));
    }).join();
    return image;
}

} // namespace

// The application's FT_New_Face is the one every library of its process calls.
TEST_F(WidgetTest, TheApplicationsNewFaceStandsInFrontOfFreeTypes) {
    EXPECT_NE(reinterpret_cast<void*>(&FT_New_Face), dlsym(RTLD_NEXT, "FT_New_Face"));
}

// The face worked out for a family and weight is the one Qt opens for that font (Qt takes
// it when it is opened ahead), in families of one file a style, of several foundries and of
// several files a style (each URW family has a .t1 and a .pfb file of one foundry and an
// OpenType file of another), at weights the family has and between them; and a Type 1 face
// opened ahead draws the same pixels as the face Qt opens itself.
TEST_F(WidgetTest, AFaceOpenedAheadIsTheOneQtOpensAndDrawsTheSame) {
    struct TCase {
        const char* Family;
        int Weight;
    };
    const TCase cases[] = {
        {"Z003", 700},         {"Z003", 400},        {"Nimbus Roman", 400},    {"Nimbus Roman", 700},
        {"Nimbus Sans", 600},  {"C059", 400},        {"URW Bookman", 300},     {"URW Bookman", 700},
        {"URW Gothic", 500},   {"Nimbus Mono PS", 700}, {"DejaVu Sans", 700}, {"Noto Sans", 400},
        {"Liberation Serif", 700},
    };
    int type1 = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Family) + " " + std::to_string(c.Weight));
        const TFaceFile face = QtFaceFile(QString::fromLatin1(c.Family), c.Weight);
        ASSERT_FALSE(face.File.isEmpty());
        const QFont font = FontOf(QString::fromLatin1(c.Family), c.Weight);
        const QImage own = DrawnOnANewThread(font);
        TFontFaceAhead::Claim();
        TFontFaceAhead::Open(face);
        const QImage ahead = DrawnOnANewThread(font);
        EXPECT_TRUE(TFontFaceAhead::Taken()) << face.File.toStdString();
        TFontFaceAhead::Discard();
        if (IsType1Face(face)) {
            ++type1;
            EXPECT_TRUE(own == ahead) << face.File.toStdString();
        }
    }
    // The step hints' stand-in among them.
    EXPECT_TRUE(IsType1Face(QtFaceFile(QStringLiteral("Z003"), kStepHintWeight)));
    EXPECT_GE(type1, 4);
    EXPECT_FALSE(IsType1Face(QtFaceFile(QStringLiteral("DejaVu Sans"), 400)));
    EXPECT_TRUE(QtFaceFile(QStringLiteral("No Such Family At All"), 400).File.isEmpty());
}

// Start-up's warm-up opens the step hints' face ahead once the stand-ins are found, and the
// hints' font takes it.
TEST_F(WidgetTest, FontWarmUpOpensTheStepHintsFaceAhead) {
    TFontWarmUp warmUp(std::vector<TFontWarmUp::TStandInQuery>{{StepHintFamily(), {}, kStepHintWeight}});
    warmUp.ApplicationReady();
    warmUp.FindStandIns();
    const QString standIn = TFontWarmUp::FamilySubstitute(StepHintFamily());
    const QString family = standIn.isEmpty() ? StepHintFamily() : standIn;
    if (!IsType1Face(QtFaceFile(family, kStepHintWeight))) GTEST_SKIP() << "the step hints' font is no Type 1 font here";
    TFontFaceAhead::AwaitSettled();
    DrawnOnANewThread(FontOf(family, kStepHintWeight));
    EXPECT_TRUE(TFontFaceAhead::Taken());
    warmUp.Finish();
}

// Nobody waits for a face ahead: asked for before it is open, it is opened by its caller,
// and then not opened ahead (once the claim was pending), or closed unused.
TEST_F(WidgetTest, AFaceOpenedByItsCallerMeanwhileIsNotOpenedAhead) {
    const TFaceFile face = QtFaceFile(QStringLiteral("Z003"), kStepHintWeight);
    ASSERT_TRUE(IsType1Face(face));
    const QFont font = FontOf(QStringLiteral("Z003"), kStepHintWeight);
    TFontFaceAhead::Claim();
    const QImage before = DrawnOnANewThread(font);
    TFontFaceAhead::Open(face);
    DrawnOnANewThread(font);
    EXPECT_FALSE(TFontFaceAhead::Taken());
    // Another face asked for while the claim was pending does not keep this one from
    // being opened.
    TFontFaceAhead::Claim();
    DrawnOnANewThread(FontOf(QStringLiteral("DejaVu Sans"), 400));
    TFontFaceAhead::Open(face);
    EXPECT_TRUE(DrawnOnANewThread(font) == before);
    EXPECT_TRUE(TFontFaceAhead::Taken());
    TFontFaceAhead::Discard();
}
