// The Adjust Metrics command: its dialog (the two preview lines, the first with the
// font's kerning, drawn again only by "Update", the factor and digit settings kept only
// after OK) and the optical side bearings written into the default master of the font,
// refused for a symbol font.

#include <gtest/gtest.h>

#include <algorithm>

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
#include "generator/automatic_class_kerning.h"
#include "glyph/glyph_layer.h"
#include "glyph/glyph_metrics.h"
#include "glyph/layer_stack.h"
#include "layout/feature_set.h"
#include "layout/glyph_class_list.h"
#include "layout/gpos_value_layers.h"
#include "lookups/gpos_pair_lookup.h"
#include "message_box_answers.h"
#include "options_test_support.h"
#include "support/character_data.h"
#include "support/named_child.h"

using namespace vellumite;

namespace {

// A font of upright bars and round-ish boxes for the letters of "HOnoil" at 1000 units
// per em, every glyph with bearings of 10 that the optical pass will change.
std::unique_ptr<TFontContainer> BarFont(bool aSymbol = false) {
    std::unique_ptr<TFontContainer> font = BoxLetterFont(
        {
            {u'H', {{0, 0, 90, 700}, {90, 320, 410, 400}, {410, 0, 500, 700}}},
            {u'O', {{0, 0, 90, 700}, {90, 0, 460, 80}, {90, 620, 460, 700}, {460, 0, 550, 700}}},
            {u'n', {{0, 0, 80, 500}, {80, 420, 330, 500}, {330, 0, 410, 500}}},
            {u'o', {{0, 0, 80, 500}, {80, 0, 340, 70}, {80, 430, 340, 500}, {340, 0, 420, 500}}},
            {u'i', {{0, 0, 80, 500}}},
            {u'l', {{0, 0, 80, 720}}},
        },
        10, aSymbol);
    font->FontMasters()->DefaultMaster()->Metrics().SetWinAscent(900);
    return font;
}

TOutlineMetrics& MetricsOf(TFontContainer& aFont, char16_t aChar) {
    TGlyphContainer* glyph = nullptr;
    aFont.GlyphByCodepoint(aChar, glyph);
    return glyph->Layers().DefaultMaster()->Metrics();
}

// The row between the picture's two lines of ink; -1 when there is one line only.
int LineGap(const QImage& aImage);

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

int LineGap(const QImage& aImage) {
    const std::vector<int> rows = InkRows(aImage);
    int gap = -1;
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i] - rows[i - 1] > 3) gap = rows[i - 1] + 1;
    return gap;
}

// Counts the windows shown whose title begins with a text.
class TShownWindows : public QObject {
public:
    explicit TShownWindows(const QString& aTitle) : fTitle(aTitle) { qApp->installEventFilter(this); }
    ~TShownWindows() override { qApp->removeEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject* aObject, QEvent* aEvent) override {
        auto* widget = qobject_cast<QWidget*>(aObject);
        if (aEvent->type() == QEvent::Show && widget && widget->isWindow() && widget->windowTitle().startsWith(fTitle))
            ++Count;
        return false;
    }

private:
    QString fTitle;
};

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
    const int gap = LineGap(picture);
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

// A handwriting font's clipping box is tall: an ascent of 1.2 em and descenders of half an
// em. Both lines are drawn whole, the second with its descenders: each line's ink is as
// high as the other's, and the second ends above the picture's bottom margin.
TEST_F(AdjustMetricsTest, TheSecondLineKeepsItsDescenders) {
    TProgramSettings settings;
    std::unique_ptr<TFontContainer> font = BoxLetterFont(
        {
            {u'p', {{0, -500, 80, 500}, {80, 420, 330, 500}, {80, 0, 330, 80}, {330, 0, 410, 500}}},
            {u'l', {{0, 0, 80, 1200}}},
        },
        10, false);
    font->FontMasters()->DefaultMaster()->Metrics().SetWinAscent(1200);
    font->FontMasters()->DefaultMaster()->Metrics().SetWinDescent(-500);
    AppSettings->AutoMetricsOpticalPreview = QStringLiteral("plp");
    TAdjustMetricsForm form(nullptr, font.get(), font->FontMasters()->DefaultMaster());
    form.Initialize();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    SaveArtefact(form, "adjust_metrics_descenders");
    const QImage picture = form.PreviewImage();
    const std::vector<int> rows = InkRows(picture);
    const int gap = LineGap(picture);
    ASSERT_GT(gap, 0) << "one line of ink only";
    const int firstBottom = *std::prev(std::lower_bound(rows.begin(), rows.end(), gap));
    const int secondTop = *std::upper_bound(rows.begin(), rows.end(), gap);
    EXPECT_EQ(rows.back() - secondTop, firstBottom - rows.front()) << "the second line is cut";
    EXPECT_LT(rows.back(), picture.height() - 1);
}

TEST_F(AdjustMetricsTest, TheFirstLineCarriesTheFontsKerningAndTheSecondOnlyTheOptical) {
    vellumite::testing::TCharacterDataScope data;
    TProgramSettings settings;
    std::unique_ptr<TFontContainer> font = BarFont();
    AppSettings->AutoMetricsOpticalFactor = 20;
    AppSettings->AutoMetricsOpticalPreview = QStringLiteral("HOH");
    TAdjustMetricsForm form(nullptr, font.get(), font->FontMasters()->DefaultMaster());
    form.Initialize();
    const QImage plain = form.PreviewImage();

    // H against O kerned by -300 units in 'kern' of 'latn', as Add Kerning makes it.
    TOpenTypeFeatureSet& featureSet = FeatureSetOf(*font);
    std::unique_ptr<TGPOSPairLookup> lookup = NewAutoKernLookup(featureSet);
    TGlyphContainer *h = nullptr, *o = nullptr;
    ASSERT_TRUE(font->GlyphByCodepoint('H', h) && font->GlyphByCodepoint('O', o));
    TGPOSPair* pair = static_cast<TGPOSPairLookupSub*>(lookup->SubTables().Items(0))
                          ->Items()
                          .AddPair(featureSet.GlyphClasses().ForceByGlyph(h), featureSet.GlyphClasses().ForceByGlyph(o));
    pair->LayersFirst().SetEmpty();
    pair->LayersFirst().DefaultMaster()->Value().SetXAdvance(-300);
    pair->LayersSecond().SetEmpty();
    InstallAutoKernLookup(featureSet, std::move(lookup));
    QTest::mouseClick(form.btnUpdatePreview, Qt::LeftButton);
    const QImage kerned = form.PreviewImage();
    SaveArtefact(form, "adjust_metrics_kerned_preview");

    // The two lines part halfway between the top line's lowest ink and the bottom
    // line's highest in the plain picture.
    const int gap = LineGap(plain);
    ASSERT_GT(gap, 0);
    const std::vector<int> rows = InkRows(plain);
    const int split = (gap + *std::upper_bound(rows.begin(), rows.end(), gap)) / 2;
    // On top the O and the last H move left by the kerning (300 units at the preview's
    // scale: more than 5 pixels); the optical line below is the same picture as before.
    const auto plainTop = InkSpan(plain, 2, split), kernedTop = InkSpan(kerned, 2, split);
    EXPECT_EQ(kernedTop.first, plainTop.first);
    EXPECT_LT(kernedTop.second, plainTop.second - 5);
    EXPECT_EQ(kerned.copy(0, split, kerned.width(), kerned.height() - split),
              plain.copy(0, split, plain.width(), plain.height() - split));
}

TEST_F(AdjustMetricsTest, TheCommandSetsTheDefaultMastersBearingsAndTheKerningFactor) {
    TMainFormVellumite window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.SetFontContainer(BarFont(), "Bars Regular", true);
    window.UpdateGUI();
    window.ShowStepFont();
    TFontContainer& font = *window.Road().Font();
    MetricsOf(font, u'o').SetExpressionLSB(QStringLiteral("n"));
    const int32_t lsbBefore = MetricsOf(font, u'H').IntValueLSB();

    // Cancel in the dialog changes nothing.
    WhenShown<TAdjustMetricsForm>([](TAdjustMetricsForm& aForm) {
        aForm.btnCancel->click();
        return true;
    });
    Child<QPushButton>(window, "btnFontAdjustMetrics")->click();
    EXPECT_EQ(MetricsOf(font, u'H').IntValueLSB(), lsbBefore);
    EXPECT_EQ(window.Road().KernSettings().SpacingFactor, 25);

    // A pass cancelled as soon as it starts changes no bearing either.
    bool cancelled = false;
    WhenShown<TAdjustMetricsForm>([&](TAdjustMetricsForm& aForm) {
        WhenShown<TProgressDialog>([&](TProgressDialog& aDialog) {
            if (!aDialog.windowTitle().startsWith("Adjusting Metrics")) return false;
            aDialog.Button->click();
            cancelled = true;
            return true;
        });
        aForm.btnOk->click();
        return true;
    });
    Child<QPushButton>(window, "btnFontAdjustMetrics")->click();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(font.IsUpdating());
    EXPECT_EQ(MetricsOf(font, u'H').IntValueLSB(), lsbBefore);
    EXPECT_EQ(MetricsOf(font, u'o').ExpressionLSB(), QStringLiteral("n"));

    bool progressSeen = false;
    // The preview font made afterwards, in a moment, shows no window of its own.
    const QString familyBefore = window.FontPreview().Family;
    TShownWindows exporting(QStringLiteral("Exporting Font"));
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
    Child<QPushButton>(window, "btnFontAdjustMetrics")->click();
    EXPECT_TRUE(progressSeen);
    EXPECT_EQ(exporting.Count, 0);
    EXPECT_TRUE(window.FontPreview().Active);
    EXPECT_NE(window.FontPreview().Family, familyBefore) << "the preview font was made anew";
    EXPECT_FALSE(font.IsUpdating());
    EXPECT_EQ(AppSettings->AutoMetricsOpticalFactor, 30);
    EXPECT_EQ(window.Road().KernSettings().SpacingFactor, 30);
    EXPECT_FALSE(window.Road().KernSettings().ExcludeDigits);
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
    Child<QPushButton>(window, "btnFontAdjustMetrics")->click();
    ASSERT_EQ(answers.Texts.size(), 1);
    EXPECT_EQ(answers.Texts[0], "This feature works with Unicode fonts only.");
    window.SetFontContainer(nullptr, QString(), false);
    window.close();
}
