// The preview text of the font step: the template's characters as a sample, the user's
// edits turning a sample into the user's own text, and the size by keys and wheel.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>

#include "app/application_settings.h"
#include "app/main_window.h"
#include "app_test_support.h"
#include "font/font_container.h"
#include "foundation/sample_list.h"
#include "generator/font_template.h"
#include "support/named_child.h"

using namespace vellumite;

namespace {

TEST(PreviewText, TheCharacterSetInLinesOfTwentyAndTheSignature) {
    TFontTemplate t;
    // 45 characters of one UTF-16 unit each.
    t.Characters->AssignCharactersEx(QStringLiteral("$41-$5A,$61-$73"));
    ASSERT_EQ(t.Characters->Count(), 45);
    t.SignatureCodepoint = 0;
    EXPECT_EQ(TemplateCharacterSetText(t), QStringLiteral("ABCDEFGHIJKLMNOPQRST\nUVWXYZabcdefghijklmn\nopqrs"));
    t.SignatureCodepoint = 0x5E;
    EXPECT_EQ(TemplateCharacterSetText(t), QStringLiteral("ABCDEFGHIJKLMNOPQRST\nUVWXYZabcdefghijklmn\nopqrs\n^"));
}

class PreviewTextTest : public WidgetTest {
protected:
    TPrivateUserFolders Home;
};

TEST_F(PreviewTextTest, EditingASampleMakesItTheUsersOwnText) {
    TMainFormVellumite window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.SetFontContainer(std::make_unique<TFontContainer>(), QString(), false);
    window.Road().Font()->Init(false, 0);
    window.UpdateGUI();
    window.ShowStepFont();
    ASSERT_GE(window.Samples().Count(), 1);
    const int custom = Child<QComboBox>(window, "cbSampleText2")->count() - 1;
    EXPECT_EQ(Child<QComboBox>(window, "cbSampleText2")->itemText(custom), QStringLiteral("Custom Sample Text"));
    // The sample of the template's characters shows them.
    int characterSet = -1;
    for (int i = 0; i < window.Samples().Count(); ++i)
        if (window.Samples().Items(i)->Text() == TSampleList::kTemplateCharacterSet) characterSet = i;
    if (characterSet >= 0) {
        Child<QComboBox>(window, "cbSampleText2")->setCurrentIndex(characterSet);
        Q_EMIT Child<QComboBox>(window, "cbSampleText2")->activated(characterSet);
        EXPECT_EQ(Child<QPlainTextEdit>(window, "mmFontPreview")->toPlainText(), TemplateCharacterSetText(*window.ActiveFontTemplate()));
    }
    Child<QComboBox>(window, "cbSampleText2")->setCurrentIndex(0);
    Q_EMIT Child<QComboBox>(window, "cbSampleText2")->activated(0);
    const QString title = window.Samples().Items(0)->Title();
    EXPECT_EQ(window.Samples().ItemIndex(), 0);
    Child<QPlainTextEdit>(window, "mmFontPreview")->setFocus();
    Child<QPlainTextEdit>(window, "mmFontPreview")->moveCursor(QTextCursor::End);
    QTest::keyClicks(Child<QPlainTextEdit>(window, "mmFontPreview"), QStringLiteral(" and more"));
    EXPECT_EQ(window.Samples().ItemIndex(), -1);
    EXPECT_EQ(Child<QComboBox>(window, "cbSampleText2")->currentIndex(), custom);
    EXPECT_EQ(window.Samples().CurrentTitle(), title + QStringLiteral(" *"));
    EXPECT_TRUE(window.Samples().CurrentText().endsWith(QLatin1String(" and more")));
    // Choosing "Custom Sample Text" afterwards changes nothing.
    const QString typed = Child<QPlainTextEdit>(window, "mmFontPreview")->toPlainText();
    Q_EMIT Child<QComboBox>(window, "cbSampleText2")->activated(custom);
    EXPECT_EQ(Child<QPlainTextEdit>(window, "mmFontPreview")->toPlainText(), typed);

    // Ctrl+0 gives 18; Ctrl+plus and Ctrl+wheel grow by 2 while the text has the focus.
    Child<QSpinBox>(window, "seFontSize")->setValue(30);
    QTest::keyClick(Child<QPlainTextEdit>(window, "mmFontPreview"), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(Child<QSpinBox>(window, "seFontSize")->value(), 18);
    QTest::keyClick(Child<QPlainTextEdit>(window, "mmFontPreview"), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(Child<QSpinBox>(window, "seFontSize")->value(), 20);
    auto wheel = [&](int aDelta) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, aDelta), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(Child<QPlainTextEdit>(window, "mmFontPreview")->viewport(), &event);
    };
    wheel(120);
    EXPECT_EQ(Child<QSpinBox>(window, "seFontSize")->value(), 22);
    wheel(-120);
    EXPECT_EQ(Child<QSpinBox>(window, "seFontSize")->value(), 20);
    Child<QSpinBox>(window, "seFontSize")->setFocus();
    wheel(120);
    EXPECT_EQ(Child<QSpinBox>(window, "seFontSize")->value(), 20);
    EXPECT_EQ(Child<QPlainTextEdit>(window, "mmFontPreview")->font().pointSize(), 20);
}

} // namespace
