/*
 * Tests the options command of the main window from the menu action to the redrawn template page.
 * Triggering the action runs the options dialog modally, so the callback that fills it in and
 * closes it is registered first. Pictures of the preview and the sample count are taken before and
 * after. With OK both must change; with Cancel both must stay, although a logo loaded in the
 * dialog is stored at once.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/application_settings.h"
#include "app/main_window.h"
#include "app/options_dialog.h"
#include "app/template_drawing.h"
#include "app/template_preview.h"
#include "app_test_support.h"
#include "foundation/sample_list.h"
#include "options_test_support.h"
#include "support/named_child.h"

using namespace vellumite;

namespace {

class OptionsCommandTest : public WidgetTest {
protected:
    // As a member of the fixture it exists before the test body builds its window, and outlives
    // that window.
    TPrivateUserFolders Home;
};

QImage PreviewPicture(TMainFormVellumite& window) {
    // Pending layout and paint events are handled first, so that the picture shows the current
    // state and two pictures can be compared.
    QApplication::processEvents();
    return Child<TTemplatePreview>(window, "ppTemplate")->viewport()->grab().toImage();
}

} // namespace

TEST_F(OptionsCommandTest, OkWritesTheSettingsAndRedrawsTheTemplatePage) {
    TMainFormVellumite window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_NE(AppSettings, nullptr);
    const QImage before = PreviewPicture(window);
    const int samples = window.Samples().Count();
    OnModal<TOptionsForm>([](TOptionsForm& d) {
        EXPECT_EQ(d.fSamples->Count(), 4) << "the window's samples";
        EXPECT_NE(d.DefaultLogo, nullptr);
        d.PageControl->setCurrentIndex(2);
        d.edTemplateTitle->setText("Handwriting Club");
        d.PageControl->setCurrentIndex(1);
        d.cbGuideLineBaseline->setChecked(true);
        d.PageControl->setCurrentIndex(4);
        d.btnSamplesAdd->click();
        SaveArtefact(d, "options_dialog_from_main_window");
        d.btnOk->click();
    });
    Child<QAction>(window, "miToolsOptions")->trigger();
    EXPECT_EQ(AppSettings->TemplateTitle, "Handwriting Club");
    EXPECT_TRUE(AppSettings->TemplateGuideLineBaselineInclude);
    EXPECT_EQ(window.Samples().Count(), samples + 1);
    // The new sample is appended, so its index in the list equals the old count: with 4 samples
    // before, it is found at index 4.
    EXPECT_EQ(Child<QComboBox>(window, "cbSampleText2")->findText("New sample text"), samples);
    EXPECT_NE(PreviewPicture(window), before) << "the page is drawn again with the new title and line";
}

TEST_F(OptionsCommandTest, CancelLeavesSamplesCaptionsAndTheDrawnLogo) {
    TMainFormVellumite window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QByteArray settings = AppSettings->ToJson();
    const QImage before = PreviewPicture(window);
    const int samples = window.Samples().Count();
    QTemporaryDir dir;
    const QString picture = dir.filePath("logo.png");
    QImage logo(80, 40, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    ASSERT_TRUE(logo.save(picture));
    OnModal<TOptionsForm>([&](TOptionsForm& d) {
        d.cbTemplateCaptions->setCurrentIndex(0);
        d.edTemplateTitle->setText("Not kept");
        d.btnSamplesAdd->click();
        EXPECT_TRUE(d.LoadLogo(picture));
        d.btnCancel->click();
    });
    Child<QAction>(window, "miToolsOptions")->trigger();
    EXPECT_EQ(window.Samples().Count(), samples);
    EXPECT_EQ(PreviewPicture(window), before);
    // Only the logo changed at once (its file and setting), not what is drawn.
    EXPECT_FALSE(AppSettings->TemplateLogoFilename.isEmpty());
    // With the one allowed difference cleared, comparing the whole JSON proves that no other
    // setting changed. This relies on the logo name having been empty before the dialog opened.
    AppSettings->TemplateLogoFilename.clear();
    EXPECT_EQ(AppSettings->ToJson(), settings);
}
