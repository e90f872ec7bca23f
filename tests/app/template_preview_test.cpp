// The template preview: zoom steps and limits, the fitted zooms, the keys, and the
// page it shows being the page that is printed and saved.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <QKeyEvent>
#include <QScrollBar>

#include "app/template_preview.h"
#include "generator/font_template.h"
#include "template_test_support.h"

namespace vellumite {
namespace {


TEST(TemplatePreviewZoom, ZoomFromTheZoomBoxText) {
    // The second argument is the fallback for a text that is no zoom. Blanks round the number and
    // the sign are allowed and the sign may be left out, but a second sign or a sign alone gives
    // the fallback of 100. No valid case expects 100, so that result can only be the fallback.
    const std::pair<const char*, int32_t> cases[] = {
        {"150%", 150}, {"150", 150}, {" 75 % ", 75}, {"word", 100}, {"", 100}, {"150%%", 100}, {"%", 100},
    };
    for (const auto& [text, zoom] : cases) EXPECT_EQ(ZoomFromText(QString::fromLatin1(text), 100), zoom) << text;
}

void PressKey(QWidget& widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    // sendEvent delivers the key at once and straight to the widget, so the widget needs no
    // keyboard focus and the caller can check the zoom right after the call.
    QCoreApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(&widget, &release);
}

class TemplatePreviewTest : public WidgetTest {
protected:
    void SetUp() override {
        fList.AddBuiltInTemplates();
        TTemplatePageSource source;
        source.Template = fList.GetItem(0);
        source.Logo = BuiltInLogo().Picture();
        // Page 1 of 2; the test that compares pixels renders its own page with the same two
        // numbers, so change them together.
        fPreview.SetPage(source, 1, 2);
        fPreview.resize(700, 500);
        fPreview.show();
        // The viewport and scroll bars get their sizes while the show and resize events are
        // handled; the tests measure both.
        QCoreApplication::processEvents();
    }

    // Declared before the preview because the page source holds a pointer to a template in this
    // list. Members are destroyed in reverse order, so the preview goes first.
    TFontTemplates fList;
    TTemplatePreview fPreview;
};

TEST_F(TemplatePreviewTest, ZoomStepsLimitsAndKeys) {
    int changed = 0;
    QObject::connect(&fPreview, &TTemplatePreview::ZoomChanged, [&] { ++changed; });
    EXPECT_EQ(fPreview.Zoom(), 100);
    // Values outside the limits are brought to the nearest limit: 5 becomes 10 and 450 becomes
    // 400, each telling one change.
    fPreview.SetZoom(5);
    EXPECT_EQ(fPreview.Zoom(), 10);
    fPreview.SetZoom(450);
    EXPECT_EQ(fPreview.Zoom(), 400);
    EXPECT_EQ(changed, 2);
    fPreview.SetZoom(400);
    EXPECT_EQ(changed, 3) << "a zoom set is told also when it stays";
    // The rows depend on their order, as each key starts from the zoom the row before left: 400
    // goes to 100, then 125, 150, 125, 150, 125 and 100. The equals key zooms in like plus, the
    // keypad keys act like the main ones, and plus without Ctrl changes nothing.
    struct TKey {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int32_t zoom;
    } keys[] = {
        {Qt::Key_0, Qt::ControlModifier, 100},
        {Qt::Key_Plus, Qt::ControlModifier, 125},
        {Qt::Key_Equal, Qt::ControlModifier, 150},
        {Qt::Key_Minus, Qt::ControlModifier, 125},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 150},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, 125},
        {Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier, 100},
        {Qt::Key_Plus, Qt::NoModifier, 100},
    };
    for (const TKey& k : keys) {
        PressKey(fPreview, k.key, k.modifiers);
        EXPECT_EQ(fPreview.Zoom(), k.zoom) << k.key;
    }
    // A step of 25 from 20 or from 390 would pass a limit (390 + 25 = 415), so the zoom stops at
    // 10 and at 400.
    fPreview.SetZoom(20);
    PressKey(fPreview, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(fPreview.Zoom(), 10);
    fPreview.SetZoom(390);
    PressKey(fPreview, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(fPreview.Zoom(), 400);
    EXPECT_EQ(fPreview.ZoomState(), zsZoomOther);
    SaveArtefact(fPreview, "template_preview_400");
}

TEST_F(TemplatePreviewTest, FittedZooms) {
    int changed = 0;
    QObject::connect(&fPreview, &TTemplatePreview::ZoomChanged, [&] { ++changed; });
    fPreview.SetZoomState(zsZoomToWidth);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(fPreview.ZoomState(), zsZoomToWidth);
    // Read after the fit is set, since a vertical scroll bar that appears with it can narrow the
    // viewport.
    const int viewWidth = fPreview.viewport()->width();
    QRect page = fPreview.PageRect();
    EXPECT_LE(page.width(), viewWidth);
    // The fit may leave a margin, but less than 40 pixels in all; without this lower bound a tiny
    // page would pass too.
    EXPECT_GT(page.width(), viewWidth - 40);
    EXPECT_GT(page.height(), fPreview.viewport()->height()) << "the page scrolls below";
    EXPECT_GT(fPreview.verticalScrollBar()->maximum(), 0);
    SaveArtefact(fPreview, "template_preview_fit_width");

    // In this wide, low view the height is the tighter side, so the page nearly fills the height
    // and lies wholly inside the viewport.
    fPreview.SetZoomState(zsZoomToFit);
    page = fPreview.PageRect();
    EXPECT_LE(page.height(), fPreview.viewport()->height());
    EXPECT_GT(page.height(), fPreview.viewport()->height() - 40);
    EXPECT_TRUE(fPreview.viewport()->rect().contains(page));
    // The fit follows the window's size.
    const int32_t before = fPreview.Zoom();
    // Only the height grows, and height was what held the fitted zoom down, so the zoom must rise
    // while the state stays a fit.
    fPreview.resize(700, 900);
    QCoreApplication::processEvents();
    EXPECT_GT(fPreview.Zoom(), before);
    EXPECT_EQ(fPreview.ZoomState(), zsZoomToFit);
    SaveArtefact(fPreview, "template_preview_fit_page");
    // A zoom chosen by number leaves the fit.
    fPreview.SetZoom(50);
    EXPECT_EQ(fPreview.ZoomState(), zsZoomOther);
    // Back to the first size: with the fit left, the resize must not touch the 50 percent.
    fPreview.resize(700, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(fPreview.Zoom(), 50);
}

TEST_F(TemplatePreviewTest, ShowsThePageThatIsSavedAndPrinted) {
    // At 100 percent one page pixel rendered at the screen's dpi is one pixel of the view, so the
    // two images can be compared without scaling.
    fPreview.SetZoom(100);
    fPreview.horizontalScrollBar()->setValue(0);
    fPreview.verticalScrollBar()->setValue(0);
    const int dpi = fPreview.logicalDpiX();
    // RenderTemplatePage is given a single dpi, so the comparison needs the same one in both
    // directions.
    ASSERT_EQ(fPreview.logicalDpiY(), dpi);
    const QRect page = fPreview.PageRect();
    const TBitmap32 rendered =
        RenderTemplatePage(fPreview.Source(), kLetterWidth, kLetterHeight, dpi, 1, 2, pkTemplatePage);
    ASSERT_EQ(page.width(), rendered.Width());
    ASSERT_EQ(page.height(), rendered.Height());
    const QImage shown = fPreview.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Compare what the view shows of the page, pixel by pixel.
    const QRect visible = page.intersected(QRect(QPoint(0, 0), shown.size()));
    // The page is larger than the view, so just a part is compared; this makes sure that part is
    // not so small that the test proves nothing.
    ASSERT_GT(visible.width() * visible.height(), 100000);
    int64_t differing = 0, dark = 0;
    for (int y = visible.top(); y <= visible.bottom(); ++y)
        for (int x = visible.left(); x <= visible.right(); ++x) {
            const QRgb a = shown.pixel(x, y);
            // PageRect is in viewport coordinates, so taking off its corner gives the pixel's
            // place in the rendered page.
            const TColor32 b = rendered.Pixel(x - page.left(), y - page.top());
            dark += qGray(a) < 128;
            if (std::abs(qGray(a) - qGray(QRgb(b))) > 48) ++differing;
        }
    // Enough dark pixels show that real content was compared and not two blank pages. Grey
    // differences up to 48 are let pass, and larger ones must stay under one pixel in a thousand:
    // fewer than 200 for a visible part of 200,000.
    EXPECT_GT(dark, 2000);
    EXPECT_LT(differing, visible.width() * visible.height() / 1000);
}

// A filled-in page shown zoomed out keeps its thin lines: each screen pixel averages the
// page pixels under it, so a line two pixels wide in a page of 2,400 by 3,000 still
// darkens its column at 10 percent (sampling a few page pixels, most lines vanish).
TEST_F(TemplatePreviewTest, AZoomedOutPageKeepsItsThinLines) {
    constexpr int kWidth = 2400, kHeight = 3000, kStep = 300;
    TBitmap32 page(kWidth, kHeight);
    page.Clear(0xFFFFFFFFu);
    // Lines start at x = 150, 450 and so on to 2250, eight in all, each covering the columns x and
    // x + 1.
    for (int x = kStep / 2; x < kWidth; x += kStep)
        for (int y = 0; y < kHeight; ++y) {
            page.SetPixel(x, y, 0xFF000000u);
            page.SetPixel(x + 1, y, 0xFF000000u);
        }
    fPreview.SetPageImage(page);
    fPreview.SetZoom(TTemplatePreview::MinZoom);
    QCoreApplication::processEvents();
    const QImage shown = fPreview.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    SaveArtefact(fPreview, "template_preview_zoomed_out_page");
    const QRect paper = fPreview.PageRect();
    // The page fitted into the paper, centred.
    const double scale = std::min(double(paper.width()) / kWidth, double(paper.height()) / kHeight);
    const double left = paper.left() + (paper.width() - kWidth * scale) / 2;
    const int y = paper.top() + paper.height() / 2;
    int lines = 0, marked = 0;
    for (int x = kStep / 2; x < kWidth; x += kStep) {
        ++lines;
        // x + 1 is the boundary between the line's two columns, thus its middle. If the paper were
        // 80 pixels wide and its width the tighter side, the scale would be 1/30 and the first
        // line would fall 151 / 30, so 5 pixels in from the left edge.
        const int column = int(left + (x + 1) * scale);
        int darkest = 255;
        // The neighbours are looked at as well, since rounding can move the line by a pixel.
        for (int dx = -1; dx <= 1; ++dx) darkest = std::min(darkest, qGray(shown.pixel(column + dx, y)));
        // At a scale of 1/30 a pixel averages 30 page columns, two of them black: 255 * 28 / 30 =
        // 238. Split evenly over two pixels, the line still gives about 246, so 252 tells a line
        // from white paper.
        if (darkest < 252) ++marked;
    }
    EXPECT_EQ(marked, lines);
}

// The preview keeps no more of a large page than the paper at the highest zoom shows.
TEST_F(TemplatePreviewTest, ALargePageIsKeptAtTheSizeItCanBeShown) {
    TBitmap32 page(6000, 6000);
    page.Clear(0xFFFFFFFFu);
    fPreview.SetPageImage(page);
    fPreview.SetZoom(TTemplatePreview::MaxZoom);
    // PageRect is in logical pixels; the ratio turns it into the device pixels the screen can
    // really show.
    const QSize largest = fPreview.PageRect().size() * fPreview.devicePixelRatioF();
    EXPECT_LE(fPreview.PageImage().width(), largest.width());
    EXPECT_LE(fPreview.PageImage().height(), largest.height());
    // The square page is limited by the paper's shorter side, and must still fill it so that no
    // sharpness is lost at the highest zoom. One pixel is allowed for rounding.
    EXPECT_GE(fPreview.PageImage().width(), std::min(largest.width(), largest.height()) - 1);
    // A small page is kept as it is, a copy of its own.
    TBitmap32 small(300, 200);
    small.Clear(0xFF102030u);
    fPreview.SetPageImage(small);
    // Overwriting the caller's bitmap afterwards shows whether the preview shares its pixels; the
    // old colour must remain.
    small.Clear(0xFFFFFFFFu);
    EXPECT_EQ(fPreview.PageImage().size(), QSize(300, 200));
    EXPECT_EQ(fPreview.PageImage().pixel(5, 5), 0xFF102030u);
}

} // namespace
} // namespace vellumite
