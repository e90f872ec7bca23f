// The preview text of the font step: the template's characters as a sample, the user's
// edits turning a sample into the user's own text, the size by keys and wheel, and the
// characters the font lacks shown as its missing-glyph box and named under the text.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTextLayout>
#include <QWheelEvent>

#include "app/application_settings.h"
#include "app/main_window.h"
#include "app_test_support.h"
#include "font/font_container.h"
#include "designspace/font_masters.h"
#include "font/glyph_container.h"
#include "glyph/layer_kinds.h"
#include "glyph/layer_outline.h"
#include "glyph/layer_stack.h"
#include "foundation/sample_list.h"
#include "generator/font_template.h"
#include "io/font_export_threads.h"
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

// A font of "H", "o" and the space, drawn as boxes: none of the typographic signs.
std::unique_ptr<TFontContainer> HoFont() {
    std::unique_ptr<TFontContainer> font =
        BoxLetterFont({{u'H', {{0, 0, 80, 700}, {320, 0, 400, 700}, {80, 310, 320, 390}}},
                       {u'o', {{0, 0, 80, 500}, {80, 0, 320, 80}, {80, 420, 320, 500}, {320, 0, 400, 500}}}},
                      50, false);
    // The missing-glyph box is drawn anew for this font's size when it is exported.
    auto* notdef = dynamic_cast<TGlyphContainer*>(font->GlyphByName(QStringLiteral(".notdef")));
    if (notdef) notdef->Layers().DefaultMaster()->Outline()->Clear();
    TVariationMetrics& metrics = font->FontMasters()->DefaultMaster()->Metrics();
    metrics.SetTypoAscender(800);
    metrics.SetTypoDescender(-200);
    metrics.SetWinAscent(900);
    metrics.SetWinDescent(250);
    return font;
}

class MissingCharactersTest : public WidgetTest {};

TEST_F(MissingCharactersTest, FoundWhereTheyStandAndNamedOnceInALine) {
    const std::unique_ptr<TFontContainer> font = HoFont();
    auto thread = NewPreviewExportThread(font.get(), QStringLiteral("Ho Preview"), false);
    thread->Start();
    thread->WaitFor();
    const QRawFont raw(thread->Stream().Bytes(), 12);
    ASSERT_TRUE(raw.isValid());
    const struct {
        const char16_t* text;
        std::vector<std::pair<int, int>> places;
        const char16_t* line;
    } cases[] = {
        {u"Ho oH", {}, u""},
        // Line breaks, tabs, spaces of other widths and joiners draw nothing.
        {u"H\n\to\u00A0\u2003H\u200Do\r\n", {}, u""},
        {u"H\u20AC o \u2122\u2022\u2020\u2021 \u20ACo",
         {{1, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {10, 1}},
         u"Not in this font: \u20AC \u2122 \u2022 \u2020 \u2021"},
        // A character beyond the first plane counts once with both its halves; a mark
        // alone sits on a dotted circle.
        {u"o\U0001F600Ho\u0301", {{1, 2}, {5, 1}}, u"Not in this font: \U0001F600 \u25CC\u0301"},
        {u"h", {{0, 1}}, u"Not in this font: h"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const TMissingCharacters missing = FindMissingCharacters(raw, text);
        std::vector<std::pair<int, int>> places;
        for (const auto& p : missing.Places) places.emplace_back(p.Position, p.Length);
        EXPECT_EQ(places, c.places) << text.toStdString();
        EXPECT_EQ(MissingCharactersText(missing.Characters), QString::fromUtf16(c.line)) << text.toStdString();
    }
    // Without a font nothing is missed; a long list names forty and counts the rest.
    EXPECT_TRUE(FindMissingCharacters(QRawFont(), QStringLiteral("\u20AC")).Places.empty());
    std::vector<char32_t> many;
    QStringList named;
    for (char32_t c = U'\u0410'; c < U'\u0410' + 45; ++c) {
        many.push_back(c);
        if (named.size() < 40) named << QString::fromUcs4(&c, 1);
    }
    EXPECT_EQ(MissingCharactersText(many),
              QStringLiteral("Not in this font: ") + named.join(u' ') + QStringLiteral(" and 5 more"));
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

TEST_F(PreviewTextTest, CharactersTheFontLacksShowAsItsBoxMarkedAndNamed) {
    TMainFormVellumite window;
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.SetFontContainer(HoFont(), QStringLiteral("Ho"), false);
    window.UpdatePreviewFont();
    window.ShowStepFont();
    ASSERT_TRUE(window.FontPreview().Active);
    auto* missingLine = Child<QLabel>(window, "lblMissingChars");
    auto* text = Child<QPlainTextEdit>(window, "mmFontPreview");

    Child<QSpinBox>(window, "seFontSize")->setValue(36);
    text->setPlainText(QStringLiteral("Ho \u20AC oH\n\u2122 \u2022 \u2020 \u2021 \u20AC Ho"));
    EXPECT_TRUE(missingLine->isVisible());
    EXPECT_EQ(missingLine->text(), QStringLiteral("Not in this font: \u20AC \u2122 \u2022 \u2020 \u2021"));
    // Each of them is tinted where it stands.
    const QList<QTextEdit::ExtraSelection> marks = text->extraSelections();
    ASSERT_EQ(marks.size(), 6);
    for (const QTextEdit::ExtraSelection& mark : marks) {
        EXPECT_EQ(mark.cursor.selectedText().size(), 1);
        EXPECT_FALSE(QStringLiteral("Ho ").contains(mark.cursor.selectedText()));
    }

    // The text is laid out in the preview font alone: the letters it has are its own
    // glyphs, the signs it lacks its missing-glyph box (glyph 0), none from another font.
    QTextLayout layout(QStringLiteral("Ho\u20AC\u2122\u2022\u2020\u2021"), text->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<quint32> glyphs;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        EXPECT_EQ(run.rawFont().familyName(), window.FontPreview().Family);
        glyphs << run.glyphIndexes();
    }
    ASSERT_EQ(glyphs.size(), 7);
    EXPECT_NE(glyphs[0], 0u);
    EXPECT_NE(glyphs[1], 0u);
    for (int i = 2; i < 7; ++i) EXPECT_EQ(glyphs[i], 0u) << i;
    SaveArtefact(window, QStringLiteral("main_window_step3_missing_characters"));

    // Typing what the font has, the line goes; without a font there is nothing to name.
    text->setPlainText(QStringLiteral("Ho oH"));
    EXPECT_FALSE(missingLine->isVisible());
    EXPECT_TRUE(text->extraSelections().isEmpty());
    text->setPlainText(QStringLiteral("\u20AC"));
    EXPECT_TRUE(missingLine->isVisible());
    window.SetFontContainer(nullptr, QString(), false);
    EXPECT_FALSE(missingLine->isVisible());
}

} // namespace
