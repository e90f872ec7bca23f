// The template preview: zoom steps and limits, the fitted zooms, the keys, and the
// page it shows being the page that is printed and saved.

#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>

#include "app/template_preview.h"
#include "generator/font_template.h"
#include "template_test_support.h"

namespace vellumite {
namespace {


TEST(TemplatePreviewZoom, ZoomFromTheZoomBoxText) {
    const std::pair<const char*, int32_t> cases[] = {
        {"150%", 150}, {"150", 150}, {" 75 % ", 75}, {"word", 100}, {"", 100}, {"150%%", 100}, {"%", 100},
    };
    for (const auto& [text, zoom] : cases) EXPECT_EQ(ZoomFromText(QString::fromLatin1(text), 100), zoom) << text;
}

void PressKey(QWidget& widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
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
        fPreview.SetPage(source, 1, 2);
        fPreview.resize(700, 500);
        fPreview.show();
        QCoreApplication::processEvents();
    }

    TFontTemplates fList;
    TTemplatePreview fPreview;
};

TEST_F(TemplatePreviewTest, ZoomStepsLimitsAndKeys) {
    int changed = 0;
    QObject::connect(&fPreview, &TTemplatePreview::ZoomChanged, [&] { ++changed; });
    EXPECT_EQ(fPreview.Zoom(), 100);
    fPreview.SetZoom(5);
    EXPECT_EQ(fPreview.Zoom(), 10);
    fPreview.SetZoom(450);
    EXPECT_EQ(fPreview.Zoom(), 400);
    EXPECT_EQ(changed, 2);
    fPreview.SetZoom(400);
    EXPECT_EQ(changed, 3) << "a zoom set is told also when it stays";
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
    const int viewWidth = fPreview.viewport()->width();
    QRect page = fPreview.PageRect();
    EXPECT_LE(page.width(), viewWidth);
    EXPECT_GT(page.width(), viewWidth - 40);
    EXPECT_GT(page.height(), fPreview.viewport()->height()) << "the page scrolls below";
    EXPECT_GT(fPreview.verticalScrollBar()->maximum(), 0);
    SaveArtefact(fPreview, "template_preview_fit_width");

    fPreview.SetZoomState(zsZoomToFit);
    page = fPreview.PageRect();
    EXPECT_LE(page.height(), fPreview.viewport()->height());
    EXPECT_GT(page.height(), fPreview.viewport()->height() - 40);
    EXPECT_TRUE(fPreview.viewport()->rect().contains(page));
    // The fit follows the window's size.
    const int32_t before = fPreview.Zoom();
    fPreview.resize(700, 900);
    QCoreApplication::processEvents();
    EXPECT_GT(fPreview.Zoom(), before);
    EXPECT_EQ(fPreview.ZoomState(), zsZoomToFit);
    SaveArtefact(fPreview, "template_preview_fit_page");
    // A zoom chosen by number leaves the fit.
    fPreview.SetZoom(50);
    EXPECT_EQ(fPreview.ZoomState(), zsZoomOther);
    fPreview.resize(700, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(fPreview.Zoom(), 50);
}

TEST_F(TemplatePreviewTest, ShowsThePageThatIsSavedAndPrinted) {
    fPreview.SetZoom(100);
    fPreview.horizontalScrollBar()->setValue(0);
    fPreview.verticalScrollBar()->setValue(0);
    const int dpi = fPreview.logicalDpiX();
    ASSERT_EQ(fPreview.logicalDpiY(), dpi);
    const QRect page = fPreview.PageRect();
    const TBitmap32 rendered =
        RenderTemplatePage(fPreview.Source(), kLetterWidth, kLetterHeight, dpi, 1, 2, pkTemplatePage);
    ASSERT_EQ(page.width(), rendered.Width());
    ASSERT_EQ(page.height(), rendered.Height());
    const QImage shown = fPreview.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Compare what the view shows of the page, pixel by pixel.
    const QRect visible = page.intersected(QRect(QPoint(0, 0), shown.size()));
    ASSERT_GT(visible.width() * visible.height(), 100000);
    int64_t differing = 0, dark = 0;
    for (int y = visible.top(); y <= visible.bottom(); ++y)
        for (int x = visible.left(); x <= visible.right(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const TColor32 b = rendered.Pixel(x - page.left(), y - page.top());
            dark += qGray(a) < 128;
            if (std::abs(qGray(a) - qGray(QRgb(b))) > 48) ++differing;
        }
    EXPECT_GT(dark, 2000);
    EXPECT_LT(differing, visible.width() * visible.height() / 1000);
}

} // namespace
} // namespace vellumite
