#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStyleFactory>

#include "app/deferred_icon_style.h"
#include "app_test_support.h"

using namespace vellumite;

namespace {

// Fusion, counting how often it is asked for a picture.
class TCountingStyle : public QProxyStyle {
public:
    TCountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    QIcon standardIcon(StandardPixmap aIcon, const QStyleOption* aOption, const QWidget* aWidget) const override {
        ++Asked;
        return QProxyStyle::standardIcon(aIcon, aOption, aWidget);
    }
    mutable int Asked = 0;
};

QImage Picture(const QIcon& aIcon, int aSize, QIcon::Mode aMode = QIcon::Normal) {
    return aIcon.pixmap(QSize(aSize, aSize), 1.0, aMode).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

TEST_F(WidgetTest, DeferredIconStyleMakesTheOverflowPicturesWhenFirstDrawn) {
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        SCOPED_TRACE(int(which));
        auto* counting = new TCountingStyle;
        TDeferredIconStyle style(counting);
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        const QIcon icon = style.standardIcon(which);
        EXPECT_FALSE(icon.isNull());
        EXPECT_EQ(counting->Asked, 0) << "asked for the picture before it was drawn";
        const QIcon expected = fusion->standardIcon(which);
        for (const int size : {8, 16, 24}) {
            EXPECT_EQ(Picture(icon, size), Picture(expected, size)) << size;
            EXPECT_EQ(Picture(icon, size, QIcon::Disabled), Picture(expected, size, QIcon::Disabled)) << size;
        }
        EXPECT_EQ(icon.availableSizes(), expected.availableSizes());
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
        const int before = counting->Asked;
        const QIcon icon = style.standardIcon(which);
        EXPECT_EQ(counting->Asked, before + 1) << int(which);
        EXPECT_EQ(Picture(icon, 16), Picture(fusion->standardIcon(which), 16)) << int(which);
    }
}
