/*
 * Drives a real, shown preview frame through its buttons, zoom box and keys, and checks the
 * widgets, the page's pixels, the saved settings and the clipboard. The fixture plays the frame's
 * owner: it lends the page and answers the two callbacks, one to refresh the commands and one
 * after a turn. Tests that need a page call Show() first, since the frame starts without one.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

#include "app/application_settings.h"
#include "app/preview_frame.h"
#include "app/template_preview.h"
#include "app_test_support.h"
#include "generator/page_images.h"
#include "platform/bitmap32.h"

using namespace vellumite;

namespace {

// A page whose top-left quarter is black, so the turn is visible.
TBitmap32 MarkedPage() {
    TBitmap32 page(200, 300);
    page.Clear(0xFFFFFFFFu);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 100; ++x) page.SetPixel(x, y, 0xFF000000u);
    // One red pixel in the opposite corner tells a half turn from a mirroring: only the half turn
    // brings (199, 299) to (0, 0).
    page.SetPixel(199, 299, 0xFFFF0000u);
    return page;
}

// The frame is declared last and so destroyed first, while the page it points to and the counters
// its callbacks write are still alive. Keep that order when adding members.
class PreviewFrameTest : public WidgetTest {
protected:
    TPackedPage page{MarkedPage()};
    int rotated = 0;
    int updates = 0;
    bool valid = false;
    TFramePreview frame{nullptr};
    void SetUp() override {
        frame.TemplateImage = &page;
        // The frame asks its owner to refresh, and the owner answers with UpdateGUI and the
        // current valid. UpdateGUI must therefore not call back here unconditionally, or the two
        // would recurse without end.
        frame.OnOwnerUpdateGUI = [this] {
            ++updates;
            frame.UpdateGUI(valid);
        };
        frame.OnPageRotated = [this] {
            ++rotated;
            // The preview gets an image built again from the page, which the frame turns in place.
            frame.ppTemplateCompleted->SetPageImage(PageImageOf(page));
        };
        frame.resize(640, 720);
        frame.show();
        // Visibility checks need a shown window, and a fatal failure in SetUp keeps the test body
        // from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }
    void Show() {
        // Set as well as passed below, so that later refreshes through OnOwnerUpdateGUI keep the
        // commands on.
        valid = true;
        frame.ppTemplateCompleted->SetPageImage(PageImageOf(page));
        frame.UpdateGUI(true);
    }
    void EnterZoom(const QString& aText) {
        QLineEdit* edit = frame.cbPrintPreviewCompletedZoom->lineEdit();
        edit->setFocus();
        // With the old text selected, typing replaces it instead of adding to it; Return then
        // commits the entry.
        edit->selectAll();
        QTest::keyClicks(edit, aText);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

TEST_F(PreviewFrameTest, WithoutAPageTheCommandsAreOffAndTheLabelShows) {
    frame.UpdateGUI(false);
    EXPECT_FALSE(frame.btnCompletedTemplateFitWidth->isEnabled());
    EXPECT_FALSE(frame.btnCompletedTemplateFitPage->isEnabled());
    EXPECT_FALSE(frame.btnCompletedTemplateRotate180->isEnabled());
    EXPECT_FALSE(frame.btnCompletedTemplateCopy->isEnabled());
    EXPECT_FALSE(frame.cbPrintPreviewCompletedZoom->isEnabled());
    EXPECT_TRUE(frame.lblCompletedTemplateInfo->isVisible());
    EXPECT_FALSE(frame.ppTemplateCompleted->isVisible());
    EXPECT_EQ(frame.lblCompletedTemplateInfo->text(), QStringLiteral("No completed template. Click Scan or Load button."));
    SaveArtefact(frame, QStringLiteral("preview_frame_empty"));
    Show();
    EXPECT_TRUE(frame.btnCompletedTemplateRotate180->isEnabled());
    EXPECT_TRUE(frame.ppTemplateCompleted->isVisible());
    EXPECT_FALSE(frame.lblCompletedTemplateInfo->isVisible());
    SaveArtefact(frame, QStringLiteral("preview_frame_page"));
}

// Every command stays on screen however narrow the frame is made: the page's commands
// move under the zoom commands instead of into an overflow menu.
TEST_F(PreviewFrameTest, TheToolBarsKeepEveryCommandInSight) {
    Show();
    const auto commandsShown = [this](const char* aWidth) {
        for (QToolBar* bar : {frame.tbCompletedTemplate, frame.tbCompletedTemplatePage}) {
            // This is the name Qt itself gives a tool bar's overflow button. It may be absent or
            // merely hidden; both mean that nothing was pushed out.
            auto* more = bar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"));
            EXPECT_TRUE(more == nullptr || !more->isVisible()) << aWidth;
        }
        for (QAction* action : {frame.btnCompletedTemplateFitWidth, frame.btnCompletedTemplateFitPage,
                                frame.btnCompletedTemplateRotate180, frame.btnCompletedTemplateCopy}) {
            // widgetForAction gives null for an action that is not on that bar, so the second bar
            // is asked next.
            QWidget* button = frame.tbCompletedTemplate->widgetForAction(action);
            if (!button) button = frame.tbCompletedTemplatePage->widgetForAction(action);
            ASSERT_NE(button, nullptr) << aWidth;
            EXPECT_TRUE(button->isVisible()) << aWidth << " " << action->text().toStdString();
            // isVisible stays true for a button clipped by its parent, so its whole rectangle, in
            // frame coordinates, must also lie inside the frame.
            const QRect shown(button->mapTo(&frame, QPoint(0, 0)), button->size());
            EXPECT_TRUE(frame.rect().contains(shown)) << aWidth << " " << action->text().toStdString();
        }
    };
    // Whether Copy stands below the zoom box rather than beside it.
    const auto copyBelowZoom = [this] {
        QWidget* copy = frame.tbCompletedTemplatePage->widgetForAction(frame.btnCompletedTemplateCopy);
        QComboBox* zoom = frame.cbPrintPreviewCompletedZoom;
        // Compares Copy's top edge with the first row under the zoom box, so a shared row gives
        // false even if the heights differ a little.
        return copy->mapTo(&frame, QPoint(0, 0)).y() >= zoom->mapTo(&frame, QPoint(0, zoom->height())).y();
    };
    commandsShown("wide");
    EXPECT_FALSE(copyBelowZoom());
    // Qt holds a window to its minimum size, so asking for 1 gives the narrowest width the frame
    // allows.
    frame.resize(1, 720);
    QTest::qWait(20);
    // Without this, a minimum as wide as the starting 640 would let the narrow checks pass on the
    // wide layout.
    EXPECT_LT(frame.width(), 640);
    commandsShown("narrow");
    EXPECT_TRUE(copyBelowZoom());
    SaveArtefact(frame, QStringLiteral("preview_frame_narrow"));
}

TEST_F(PreviewFrameTest, ZoomByTextKeysAndItems) {
    Show();
    EnterZoom(QStringLiteral("250%"));
    EXPECT_EQ(frame.ppTemplateCompleted->Zoom(), 250);
    // Text that is no number leaves the zoom at 250.
    EnterZoom(QStringLiteral("big"));
    EXPECT_EQ(frame.ppTemplateCompleted->Zoom(), 250);
    // Entries above the maximum are held at 400, and the box then shows the value in force rather
    // than the one typed.
    EnterZoom(QStringLiteral("1000"));
    EXPECT_EQ(frame.ppTemplateCompleted->Zoom(), 400);
    EXPECT_EQ(frame.cbPrintPreviewCompletedZoom->currentText(), QStringLiteral("400%"));
    frame.ppTemplateCompleted->setFocus();
    QTest::keyClick(frame.ppTemplateCompleted, Qt::Key_Plus, Qt::ControlModifier);
    // Already at the maximum, zooming in changes nothing.
    EXPECT_EQ(frame.ppTemplateCompleted->Zoom(), 400);
    QTest::keyClick(frame.ppTemplateCompleted, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(frame.ppTemplateCompleted->Zoom(), 100);
    // The keypad's minus carries an extra modifier and must work like the main one; from 100 the
    // next step down is 75.
    QTest::keyClick(frame.ppTemplateCompleted, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(frame.ppTemplateCompleted->Zoom(), 75);
    // Qt emits activated only for a user's choice, so the signal is sent by hand. Item 3 is 50
    // percent and item 6 fits the whole page; reordering the list breaks these numbers.
    Q_EMIT frame.cbPrintPreviewCompletedZoom->activated(3);
    EXPECT_EQ(frame.ppTemplateCompleted->Zoom(), 50);
    Q_EMIT frame.cbPrintPreviewCompletedZoom->activated(6);
    EXPECT_EQ(frame.ppTemplateCompleted->ZoomState(), zsZoomToFit);
    EXPECT_TRUE(frame.btnCompletedTemplateFitPage->isChecked());
    // The two fit buttons exclude each other: checking one must release the other.
    EXPECT_FALSE(frame.btnCompletedTemplateFitWidth->isChecked());
    frame.btnCompletedTemplateFitWidth->trigger();
    EXPECT_EQ(frame.ppTemplateCompleted->ZoomState(), zsZoomToWidth);
    EXPECT_TRUE(frame.btnCompletedTemplateFitWidth->isChecked());
    EXPECT_GT(updates, 0);

    TPrivateUserFolders folders;
    TAppSettings settings;
    frame.SaveGUI(&settings);
    // Zoom to width is stored as 1, along with the percentage it currently results in.
    EXPECT_EQ(settings.PreviewTemplateCompletedZoomState, 1);
    EXPECT_EQ(settings.PreviewTemplateCompletedZoom, frame.ppTemplateCompleted->Zoom());
}

TEST_F(PreviewFrameTest, RotateTwiceGivesThePageBackAndCopyFillsTheClipboard) {
    Show();
    const TBitmap32 original = page.Unpacked();
    frame.btnCompletedTemplateRotate180->trigger();
    EXPECT_EQ(rotated, 1);
    // A half turn takes (x, y) to (199 - x, 299 - y): red arrives at (0, 0), black at (199, 299),
    // and the white of (199, 0) at (0, 299).
    EXPECT_EQ(page.Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(page.Pixel(199, 299), 0xFF000000u);
    EXPECT_EQ(page.Pixel(0, 299), 0xFFFFFFFFu);
    SaveArtefact(frame, QStringLiteral("preview_frame_turned"));
    frame.btnCompletedTemplateRotate180->trigger();
    EXPECT_EQ(rotated, 2);
    // Kept in a variable because both ends of the range below must point into the same living
    // bitmap.
    const TBitmap32 turnedBack = page.Unpacked();
    EXPECT_TRUE(std::equal(turnedBack.Bits(), turnedBack.Bits() + 200 * 300, original.Bits()));

    // Emptied first, so an image found afterwards can only come from Copy.
    QApplication::clipboard()->clear();
    frame.btnCompletedTemplateCopy->trigger();
    const QImage copied = QApplication::clipboard()->image();
    // Stops here if the clipboard holds no image, since the pixel reads below would be out of
    // range.
    ASSERT_EQ(copied.size(), QSize(200, 300));
    EXPECT_EQ(copied.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(copied.pixel(199, 299), 0xFFFF0000u);
}

} // namespace
