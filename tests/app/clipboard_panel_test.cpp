/*
 * Checks the clipboard viewer and the bevelled panel by what they report and paint. The clipboard
 * tests hang a callback on a viewer, change the real clipboard through one helper and count the
 * calls, so joining twice, leaving and a remade window show up as a wrong count. The panel test
 * paints straight into an image and reads single pixels back, with no window shown.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "app/clipboard_viewer.h"
#include "app/panel.h"
#include "app_test_support.h"
#include "platform/exception.h"

using namespace vellumite;

namespace {

// Runs the event loop once after the change, so a notification that was queued has reached the
// viewer before the caller looks at its counter.
void ChangeClipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(WidgetTest, ClipboardViewerAnnouncesEachChangeOnce) {
    QWidget form;
    TqzkClipboardViewer viewer(&form);
    EXPECT_TRUE(viewer.Active());
    viewer.SetLoading(true);
    viewer.Loaded();
    int calls = 0;
    QObject* sender = nullptr;
    viewer.OnClipboardChanged = [&](QObject* s) {
        ++calls;
        sender = s;
    };
    ChangeClipboard("one");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, &viewer);
    // Leaving and joining again leaves the form joined once.
    viewer.SetActive(false);
    ChangeClipboard("two");
    EXPECT_EQ(calls, 1);
    viewer.SetActive(true);
    // Repeated on purpose: the next change must raise the count from 1 to 2, not to 3.
    viewer.SetActive(true);
    ChangeClipboard("three");
    EXPECT_EQ(calls, 2);
}

// A form whose window is made again (a new window style) still hears every change, once.
TEST_F(WidgetTest, ClipboardViewerStaysJoinedWhenTheWindowIsMadeAgain) {
    QWidget form;
    form.show();
    TqzkClipboardViewer viewer(&form);
    viewer.Loaded();
    int calls = 0;
    viewer.OnClipboardChanged = [&](QObject*) { ++calls; };
    // Changing the flags of a shown widget hides it and makes its native window anew, hence the
    // second show().
    form.setWindowFlags(form.windowFlags() | Qt::WindowStaysOnTopHint);
    form.show();
    ChangeClipboard("after");
    EXPECT_EQ(calls, 1);
}

TEST_F(WidgetTest, ClipboardViewerOnlyAFormCanOwnIt) {
    QWidget form;
    QWidget child(&form);
    TqzkClipboardViewer viewer(&child);
    EXPECT_FALSE(viewer.Active());
    try {
        viewer.SetActive(true);
        // Reached only when SetActive throws nothing.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Can't attach TqzkClipboardViewer component to something else than a TForm.");
    }
}

TEST_F(WidgetTest, QzkPanelPaintsOnlyBevelsUnlessAsked) {
    TQzkPanel panel;
    panel.resize(40, 30);
    panel.Color = QColor(200, 10, 10);
    panel.Caption = "Caption";
    panel.BevelOuter = bvRaised;
    panel.BevelWidth = 2;
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 255));
    {
        // The inner scope ends the painter before the image is read and filled again.
        QPainter p(&image);
        panel.Paint(p);
    }
    EXPECT_EQ(image.pixelColor(20, 15), QColor(0, 0, 255));   // the inside is left alone
    EXPECT_NE(image.pixelColor(0, 0), QColor(0, 0, 255));     // the bevel is drawn
    EXPECT_NE(image.pixelColor(39, 29), QColor(0, 0, 255));
    EXPECT_TRUE(panel.testAttribute(Qt::WA_OpaquePaintEvent));

    panel.SetPaintThePanel(true);
    EXPECT_FALSE(panel.testAttribute(Qt::WA_OpaquePaintEvent));
    image.fill(QColor(0, 0, 255));
    {
        QPainter p(&image);
        panel.Paint(p);
    }
    // With BevelWidth 2 the outer bevel covers pixels 0 and 1, so (3, 3) lies inside it and shows
    // Color.
    EXPECT_EQ(image.pixelColor(3, 3), QColor(200, 10, 10));
}
