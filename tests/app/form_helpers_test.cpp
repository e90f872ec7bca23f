/*
 * Checks layout and drawing helpers by exact numbers where the result is computed, and by looking
 * at live widgets or drawn pixels where Qt has a part in it. The pure arithmetic runs as plain
 * tests; what needs widgets, the screen or fonts uses the WidgetTest fixture.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "app/form_helpers.h"
#include "app_test_support.h"

using namespace vellumite;

TEST(FormHelpers, Scaling) {
    EXPECT_EQ(ScaleFrom96(300, 144), 450);
    EXPECT_EQ(ScaleFrom96(100, 96), 100);
    EXPECT_EQ(ScaleFrom96(3, 120), 4);   // 3.75
    EXPECT_EQ(ScaleFrom96(5, 120), 6);   // 6.25
    EXPECT_EQ(ScaleFrom96(2, 120), 3);   // 2.5: halves away from zero
}

TEST_F(WidgetTest, ScalingFromTheScreen) {
    // Scaling is relative to the screen's own density, so an equal density leaves 123 alone and a
    // doubled one turns 100 into 200.
    EXPECT_EQ(ScaleFromScreenPPI(123, ScreenPPI()), 123);
    EXPECT_EQ(ScaleFromScreenPPI(100, 2 * ScreenPPI()), 200);
}

TEST_F(WidgetTest, CenterInWidth) {
    QWidget parent;
    QWidget control(&parent);
    control.setGeometry(7, 9, 101, 20);
    // (400 - 101) / 2 = 149.5, rounded to 150; y stays as set.
    CenterInWidth(&control, 400);
    EXPECT_EQ(control.x(), 150);
    EXPECT_EQ(control.y(), 9);
}

TEST_F(WidgetTest, TabsHideAndShow) {
    QTabWidget none;
    SetTabsVisible(&none, false);  // no pages: nothing happens
    EXPECT_EQ(none.count(), 0);
    QTabWidget pages;
    pages.addTab(new QWidget, "One");
    pages.addTab(new QWidget, "Two");
    pages.show();
    // Hiding covers the tab of each page and the bar itself, and showing must restore both.
    SetTabsVisible(&pages, false);
    EXPECT_FALSE(pages.isTabVisible(0));
    EXPECT_FALSE(pages.isTabVisible(1));
    EXPECT_FALSE(pages.tabBar()->isVisible());
    SetTabsVisible(&pages, true);
    EXPECT_TRUE(pages.isTabVisible(1));
    EXPECT_TRUE(pages.tabBar()->isVisible());
}

TEST_F(WidgetTest, IconSizesGoToControlsThatShowIcons) {
    QWidget form;
    auto* plain = new QPushButton("Plain", &form);
    auto* withIcon = new QPushButton(QIcon(QPixmap(16, 16)), "Icon", &form);
    auto* tagged = new QToolBar(&form);
    // The Tag property selects the list: the bar with Tag 1 takes the first, 24 pixels, and the
    // one without takes the second, 48.
    tagged->setProperty("Tag", 1);
    auto* untagged = new QToolBar(&form);
    const QSize plainBefore = plain->iconSize();

    AssignScaledImages(&form, TImageList(24), TImageList(48));
    EXPECT_EQ(plain->iconSize(), plainBefore);
    EXPECT_EQ(withIcon->iconSize(), QSize(24, 24));
    EXPECT_EQ(tagged->iconSize(), QSize(24, 24));
    EXPECT_EQ(untagged->iconSize(), QSize(48, 48));

    AssignButtonImages(&form, TImageList(32));
    EXPECT_EQ(plain->iconSize(), plainBefore);
    EXPECT_EQ(withIcon->iconSize(), QSize(32, 32));
    EXPECT_EQ(tagged->iconSize(), QSize(24, 24));  // tool bars are no buttons
}

TEST(FormHelpers, RotatedTextIsCentredOnThePoint) {
    // At 90 degrees the text runs upwards, so the origin lies half the height left of the point
    // and half the length below it: (50 - 10, 50 + 50) = (40, 100). At 270 both signs turn.
    EXPECT_EQ(RotatedTextOrigin(90, 50, 50, 100, 20), QPoint(40, 100));
    EXPECT_EQ(RotatedTextOrigin(0, 50, 50, 100, 20), QPoint(0, 40));
    EXPECT_EQ(RotatedTextOrigin(270, 50, 50, 100, 20), QPoint(60, 0));
    EXPECT_EQ(RotatedTextOrigin(90, 50, 50, 101, 21), QPoint(40, 100));  // halves toward zero
}

TEST_F(WidgetTest, RotatedTextIsDrawnWhereItsCentreIs) {
    for (int angle : {0, 90, 270}) {
        SCOPED_TRACE(angle);
        QImage image(200, 200, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            // The inner scope ends the painter before the pixels are read.
            QPainter p(&image);
            QFont font = p.font();
            font.setPixelSize(20);
            p.setFont(font);
            p.setPen(Qt::black);
            DrawRotatedText(p, angle, 100, 100, "MMMMMMMM");
        }
        // The ink's box is centred on (100, 100) and lies along the reading direction.
        int left = 200, right = -1, top = 200, bottom = -1;
        // The bounds start inverted, so the first dark pixel sets all four; right still at -1
        // means that nothing was drawn.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0);
        // Ink fills less than the font's line box, hence the six pixels of tolerance.
        EXPECT_NEAR((left + right) / 2.0, 100, 6);
        EXPECT_NEAR((top + bottom) / 2.0, 100, 6);
        if (angle == 0) {
            EXPECT_GT(right - left, bottom - top);
        } else {
            EXPECT_GT(bottom - top, right - left);
        }
    }
}
