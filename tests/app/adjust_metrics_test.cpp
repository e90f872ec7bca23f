// The Adjust Metrics command: its dialog (the two preview lines, drawn again only by
// "Update", the factor and digit settings kept only after OK) and the optical side
// bearings written into the default master of the font, refused for a symbol font.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "app/adjust_metrics_dialog.h"
#include "app/application_settings.h"
#include "app/main_window.h"
#include "app/progress_dialog.h"
#include "app_test_support.h"
#include "font/font_container.h"
#include "font/optical_side_bearings.h"
#include "glyph/glyph_layer.h"
#include "glyph/glyph_metrics.h"
#include "glyph/layer_outline.h"
#include "glyph/layer_stack.h"
#include "glyph/outline_elements.h"
#include "message_box_answers.h"
#include "options_test_support.h"

using namespace vellumite;

namespace {

// A font of upright bars and round-ish boxes for the letters of "HOnoil" at 1000 units
// per em, every glyph with bearings of 10 that the optical pass will change.
std::unique_ptr<TFontContainer> BarFont(bool aSymbol = false) {
    auto font = std::make_unique<TFontContainer>();
    font->Init(aSymbol, 0);
    font->GlobalMetrics().SetUnitsPerEm(1000);
    font->FontMasters()->DefaultMaster()->Metrics().SetWinAscent(900);
    font->BeginUpdate();
    const struct {
        char16_t c;
        std::vector<std::array<double, 4>> boxes;
    } letters[] = {
        {u'H', {{0, 0, 90, 700}, {90, 320, 410, 400}, {410, 0, 500, 700}}},
        {u'O', {{0, 0, 90, 700}, {90, 0, 460, 80}, {90, 620, 460, 700}, {460, 0, 550, 700}}},
        {u'n', {{0, 0, 80, 500}, {80, 420, 330, 500}, {330, 0, 410, 500}}},
        {u'o', {{0, 0, 80, 500}, {80, 0, 340, 70}, {80, 430, 340, 500}, {340, 0, 420, 500}}},
        {u'i', {{0, 0, 80, 500}}},
        {u'l', {{0, 0, 80, 720}}},
    };
    for (const auto& letter : letters) {
        TGlyphContainer* glyph = font->AddGlyph();
        TGlyphLayerMaster* layer = glyph->Layers().ForceMaster(font->FontMasters()->DefaultMaster(), false);
        double right = 0;
        TOutlineElements& elements = layer->Outline()->Elements();
        for (const auto& b : letter.boxes) {
            TContour& c = elements.AddPath(bcQuadraticTTF)->Contour();
            c.AddNewPointDouble(b[0] + 10, b[1], true);
            c.AddNewPointDouble(b[0] + 10, b[3], true);
            c.AddNewPointDouble(b[2] + 10, b[3], true);
            c.AddNewPointDouble(b[2] + 10, b[1], true);
            right = std::max(right, b[2]);
        }
        layer->Outline()->Changed();
        layer->Metrics().InitMetrics(0, right + 20, false);
        font->AddCharacter(letter.c, glyph->GlyphIndex());
    }
    font->EndUpdate(false);
    return font;
}

TOutlineMetrics& MetricsOf(TFontContainer& aFont, char16_t aChar) {
    TGlyphContainer* glyph = nullptr;
    aFont.GlyphByCodepoint(aChar, glyph);
    return glyph->Layers().DefaultMaster()->Metrics();
}

// Rows of the picture that hold ink (dark pixels).
std::vector<int> InkRows(const QImage& aImage) {
    std::vector<int> rows;
    for (int y = 0; y < aImage.height(); ++y)
        for (int x = 0; x < aImage.width(); ++x)
            if (qGray(aImage.pixel(x, y)) < 100) {
                rows.push_back(y);
                break;
            }
    return rows;
}

// The dark columns of one band of rows: where the ink of the line begins and ends.
std::pair<int, int> InkSpan(const QImage& aImage, int aTop, int aBottom) {
    int first = aImage.width(), last = -1;
    for (int y = aTop; y < aBottom; ++y)
        for (int x = 0; x < aImage.width(); ++x)
            if (qGray(aImage.pixel(x, y)) < 100) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

class AdjustMetricsTest : public WidgetTest {
protected:
    TPrivateUserFolders Home;
};

} // namespace

TEST_F(AdjustMetricsTest, TheDialogDrawsTwoLinesAndKeepsItsChoicesOnlyAfterOK) {
    TProgramSettings settings;
    std::unique_ptr<TFontContainer> font = BarFont();
    AppSettings->AutoMetricsOpticalFactor = 20;
    AppSettings->AutoMetricsOpticalFigures = 1;
    AppSettings->AutoMetricsOpticalPreview = QStringLiteral("HOnoil");
    TAdjustMetricsForm form(nullptr, font.get(), font->FontMasters()->DefaultMaster());
    form.Initialize();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), "Adjust Metrics");
    EXPECT_EQ(form.seOpticalFactor->value(), 20);
    EXPECT_EQ(form.cbFigures->currentText(), "Proportional figures");
    EXPECT_EQ(form.edPreview->text(), "HOnoil");
    EXPECT_EQ(form.lblPreviewInfo->text(), "Preview based on glyph spacing factor 20");
    EXPECT_EQ(form.OpticalMetrics().FaultFactor1(), 20);
    EXPECT_DOUBLE_EQ(form.OpticalMetrics().UpemPerc(), 0.22);
    SaveArtefact(form, "adjust_metrics_dialog");

    // Two lines of ink: the current spacing on top, the optical one below, whose gaps
    // follow the factor, so they differ from the font's own bearings of 10.
    const QImage picture = form.PreviewImage();
    const std::vector<int> rows = InkRows(picture);
    ASSERT_FALSE(rows.empty());
    int gap = -1;
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i] - rows[i - 1] > 3) gap = rows[i - 1] + 1;
    ASSERT_GT(gap, 0) << "one line of ink only";
    const auto top = InkSpan(picture, 2, gap);
    const auto bottom = InkSpan(picture, gap, picture.height());
    EXPECT_EQ(top.first, bottom.first);
    EXPECT_GT(bottom.second, top.second) << "the optical gaps at factor 20 are wider than 10 units";

    // The factor changes nothing until "Update"; then the label names it.
    form.seOpticalFactor->setValue(5);
    EXPECT_EQ(form.lblPreviewInfo->text(), "Preview based on glyph spacing factor 20");
    EXPECT_EQ(form.PreviewImage(), picture);
    QTest::mouseClick(form.btnUpdatePreview, Qt::LeftButton);
    EXPECT_EQ(form.lblPreviewInfo->text(), "Preview based on glyph spacing factor 5");
    EXPECT_NE(form.PreviewImage(), picture);
    // Factor 0 asks the engine for the least distance it allows.
    form.seOpticalFactor->setValue(0);
    form.edPreview->setText(QStringLiteral("   "));
    QTest::mouseClick(form.btnUpdatePreview, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(form.OpticalMetrics().UpemPerc(), 0.05);
    EXPECT_FALSE(InkRows(form.PreviewImage()).empty()) << "a blank text shows \"Preview Text\"";

    // Without Finalize (Cancel) the settings stay; Finalize takes the controls.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(AppSettings->AutoMetricsOpticalFactor, 20);
    form.Finalize();
    EXPECT_EQ(AppSettings->AutoMetricsOpticalFactor, 0);
    EXPECT_EQ(AppSettings->AutoMetricsOpticalFigures, 1);
    EXPECT_EQ(AppSettings->AutoMetricsOpticalPreview, "   ");
}

TEST_F(AdjustMetricsTest, TheCommandSetsTheDefaultMastersBearingsAndTheKerningFactor) {
    TMainFormVellumite window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.SetFontContainer(BarFont(), "Bars Regular", true);
    window.UpdateGUI();
    window.ShowStepFont();
    TFontContainer& font = *window.fFontContainer;
    MetricsOf(font, u'o').SetExpressionLSB(QStringLiteral("n"));
    const int32_t lsbBefore = MetricsOf(font, u'H').IntValueLSB();

    // Cancel in the dialog changes nothing.
    WhenShown<TAdjustMetricsForm>([](TAdjustMetricsForm& aForm) {
        aForm.btnCancel->click();
        return true;
    });
    window.btnFontAdjustMetrics->click();
    EXPECT_EQ(MetricsOf(font, u'H').IntValueLSB(), lsbBefore);
    EXPECT_EQ(window.fKernAutoKernSettings.SpacingFactor, 25);

    bool progressSeen = false;
    WhenShown<TAdjustMetricsForm>([&](TAdjustMetricsForm& aForm) {
        aForm.seOpticalFactor->setValue(30);
        aForm.cbFigures->setCurrentIndex(1);
        WhenShown<TProgressDialog>([&](TProgressDialog& aDialog) {
            if (!aDialog.windowTitle().startsWith("Adjusting Metrics")) return false;
            progressSeen = true;
            EXPECT_TRUE(font.IsUpdating()) << "the pass runs inside the update bracket";
            SaveArtefact(aDialog, "adjust_metrics_progress");
            return true;
        });
        aForm.btnOk->click();
        return true;
    });
    window.btnFontAdjustMetrics->click();
    EXPECT_TRUE(progressSeen);
    EXPECT_FALSE(font.IsUpdating());
    EXPECT_EQ(AppSettings->AutoMetricsOpticalFactor, 30);
    EXPECT_EQ(window.fKernAutoKernSettings.SpacingFactor, 30);
    EXPECT_FALSE(window.fKernAutoKernSettings.ExcludeDigits);
    // Optical bearings at 0.3 em are far wider than the 10 units the glyphs had.
    for (const char16_t c : {u'H', u'O', u'n', u'o', u'l'}) {
        EXPECT_GT(MetricsOf(font, c).IntValueLSB(), 30) << char(c);
        EXPECT_GT(MetricsOf(font, c).IntValueRSB(), 30) << char(c);
    }
    EXPECT_TRUE(MetricsOf(font, u'o').ExpressionLSB().isEmpty());
    QApplication::processEvents();
    SaveArtefact(window, "adjust_metrics_applied");

    // A symbol font is refused before the dialog.
    window.SetFontContainer(BarFont(true), "Symbols Regular", true);
    TMessageBoxAnswers answers;
    answers.Answer(QMessageBox::Ok);
    window.btnFontAdjustMetrics->click();
    ASSERT_EQ(answers.Texts.size(), 1);
    EXPECT_EQ(answers.Texts[0], "This feature works with Unicode fonts only.");
    window.SetFontContainer(nullptr, QString(), false);
    window.close();
}
