/*
 * Holds TDeferredIconStyle to the look of Qt's Fusion style while checking that it puts work off.
 * A counting style placed beneath it records how often a picture is really asked for, and a
 * separate plain Fusion style supplies the expected images. Icons, whole group boxes and decoded
 * PNG files are turned into images of one pixel format and compared pixel for pixel, so the
 * smallest difference in drawing fails a test.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <utility>

#include "app/deferred_icon_style.h"
#include "app_test_support.h"

using namespace vellumite;

namespace {

// Fusion, counting how often it is asked for a picture.
class TCountingStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the Fusion style it is given.
    TCountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    QIcon standardIcon(StandardPixmap aIcon, const QStyleOption* aOption, const QWidget* aWidget) const override {
        ++Asked;
        return QProxyStyle::standardIcon(aIcon, aOption, aWidget);
    }
    // Mutable because standardIcon is const and still has to count.
    mutable int Asked = 0;
};

// The ratio of 1.0 keeps the picture's size independent of the screen, and one common format makes
// == compare pixels instead of failing on differing formats.
QImage Picture(const QIcon& aIcon, int aSize, QIcon::Mode aMode = QIcon::Normal) {
    return aIcon.pixmap(QSize(aSize, aSize), 1.0, aMode).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

TEST_F(WidgetTest, DeferredIconStyleMakesTheOverflowPicturesWhenFirstDrawn) {
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        SCOPED_TRACE(int(which));
        // A new counter for each picture, so the checks below can expect exactly 0 and then 1.
        auto* counting = new TCountingStyle;
        TDeferredIconStyle style(counting);
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        const QIcon icon = style.standardIcon(which);
        EXPECT_FALSE(icon.isNull());
        // The isNull() call above is covered too: it has to be answered without asking the style
        // beneath.
        EXPECT_EQ(counting->Asked, 0) << "asked for the picture before it was drawn";
        const QIcon expected = fusion->standardIcon(which);
        for (const int size : {8, 16, 24}) {
            EXPECT_EQ(Picture(icon, size), Picture(expected, size)) << size;
            EXPECT_EQ(Picture(icon, size, QIcon::Disabled), Picture(expected, size, QIcon::Disabled)) << size;
        }
        EXPECT_EQ(icon.availableSizes(), expected.availableSizes());
        // Three sizes in two modes and availableSizes() make seven requests to the icon, yet the
        // style beneath was asked a single time.
        EXPECT_EQ(counting->Asked, 1) << "the picture is made once";
        // A copy of the icon keeps what was made.
        const QIcon copy = icon;
        EXPECT_EQ(Picture(copy, 16), Picture(expected, 16));
        EXPECT_EQ(counting->Asked, 1);
    }
}

TEST_F(WidgetTest, DeferredIconStylePassesEveryOtherPictureOn) {
    auto* counting = new TCountingStyle;
    TDeferredIconStyle style(counting);
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_MessageBoxWarning, QStyle::SP_DialogOkButton, QStyle::SP_ArrowLeft, QStyle::SP_TitleBarCloseButton}) {
        // One counter serves the four pictures of this loop, so each is measured against the count
        // just before it. Here the request must go through at once, not at the first drawing.
        const int before = counting->Asked;
        const QIcon icon = style.standardIcon(which);
        EXPECT_EQ(counting->Asked, before + 1) << int(which);
        EXPECT_EQ(Picture(icon, 16), Picture(fusion->standardIcon(which), 16)) << int(which);
    }
}

namespace {

// Draws a group box with a child label without showing it. setStyle does not take ownership, so
// the caller's style can serve one box after another but must outlive each call. The fixed size of
// 180 by 100 gives both styles the same area to fill, whatever size they would suggest.
QImage GroupBoxPicture(QStyle* aStyle, const QString& aTitle, bool aCheckable, bool aFlat, int aPointSize) {
    QGroupBox box(aTitle);
    box.setStyle(aStyle);
    box.setCheckable(aCheckable);
    box.setFlat(aFlat);
    QFont font = box.font();
    font.setPointSize(aPointSize);
    box.setFont(font);
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(QStringLiteral("Inside"), &box));
    box.resize(180, 100);
    return box.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST_F(WidgetTest, DeferredIconStyleDrawsGroupBoxesAsFusionDoes) {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    TDeferredIconStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    // Three titles, two checkable states, two flat states and three font sizes make 36 boxes. The
    // titles cover no text, text with spaces at its ends and text with a mnemonic marked by &.
    for (const QString& title : {QString(), QStringLiteral(" Preview "), QStringLiteral("&A longer title")})
        for (const bool checkable : {false, true})
            for (const bool flat : {false, true})
                for (const int points : {6, 9, 20}) {
                    SCOPED_TRACE(title.toStdString() + (checkable ? " checkable" : "") + (flat ? " flat" : "") + " " +
                                 std::to_string(points));
                    EXPECT_EQ(GroupBoxPicture(&style, title, checkable, flat, points),
                              GroupBoxPicture(fusion.get(), title, checkable, flat, points));
                }
}

TEST_F(WidgetTest, DeferredIconStyleDecodesPngAsQtDoes) {
    // Fusion's own picture, and pictures of every colour type written by Qt.
    QTemporaryDir dir;
    // The leading colon makes this a path into Qt's resources, so the decoder is tried on a
    // resource as well as on files from disk.
    QStringList paths = {QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png")};
    // Every alpha with every value of each colour component.
    QImage colours(256, 256, QImage::Format_ARGB32);
    // Alpha is the row and the colours depend on the column. At x = 40 red is 40, green 215 and
    // blue 280 % 256 = 24. As 7 is odd, x * 7 % 256 takes each value once along a row, so no blue
    // value is left out.
    for (int y = 0; y < colours.height(); ++y)
        for (int x = 0; x < colours.width(); ++x) colours.setPixel(x, y, qRgba(x, 255 - x, (x * 7) % 256, y));
    const std::pair<QImage, const char*> written[] = {
        {colours, "rgba.png"},
        {colours.convertToFormat(QImage::Format_RGB32), "rgb.png"},
        {colours.convertToFormat(QImage::Format_Grayscale8), "grey.png"},
        {colours.convertToFormat(QImage::Format_Indexed8), "palette.png"},
    };
    for (const auto& [image, name] : written) {
        paths << dir.filePath(QString::fromLatin1(name));
        // Fatal on failure, as the loop below would otherwise look for a picture that was not
        // written.
        ASSERT_TRUE(image.save(paths.back(), "PNG")) << name;
    }
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QPixmap ours = TDeferredIconStyle::DecodePng(path);
        ASSERT_FALSE(ours.isNull());
        // A pixmap holds its pixels premultiplied, and so they are drawn.
        EXPECT_EQ(ours.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    // A missing file and a file whose content is no PNG both have to give a null pixmap, even when
    // the name ends in .png.
    EXPECT_TRUE(TDeferredIconStyle::DecodePng(QStringLiteral(":/no/such/picture.png")).isNull());
    QFile notPng(dir.filePath(QStringLiteral("text.png")));
    ASSERT_TRUE(notPng.open(QIODevice::WriteOnly));
    notPng.write("not a picture");
    // Closing writes out the buffered bytes before DecodePng opens the file by its name.
    notPng.close();
    EXPECT_TRUE(TDeferredIconStyle::DecodePng(notPng.fileName()).isNull());
}
