#include "app/deferred_icon_style.h"

#include <qdrawutil.h>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>
#include <png.h>

#include "platform/png_reader.h"

namespace vellumite {

namespace {

// Stands for a picture of the base style until it is needed, then asks for it once.
class TDeferredStyleIconEngine : public QIconEngine {
public:
    TDeferredStyleIconEngine(QStyle* aStyle, QStyle::StandardPixmap aIcon, Qt::LayoutDirection aDirection)
        : fStyle(aStyle), fIcon(aIcon), fDirection(aDirection) {}

    void paint(QPainter* aPainter, const QRect& aRect, QIcon::Mode aMode, QIcon::State aState) override {
        Made().paint(aPainter, aRect, Qt::AlignCenter, aMode, aState);
    }
    QPixmap pixmap(const QSize& aSize, QIcon::Mode aMode, QIcon::State aState) override {
        return Made().pixmap(aSize, aMode, aState);
    }
    QPixmap scaledPixmap(const QSize& aSize, QIcon::Mode aMode, QIcon::State aState, qreal aScale) override {
        return Made().pixmap(aSize, aScale, aMode, aState);
    }
    QSize actualSize(const QSize& aSize, QIcon::Mode aMode, QIcon::State aState) override {
        return Made().actualSize(aSize, aMode, aState);
    }
    QList<QSize> availableSizes(QIcon::Mode aMode, QIcon::State aState) override {
        return Made().availableSizes(aMode, aState);
    }
    // Asked as buttons take the picture: answered without making it.
    bool isNull() override { return fStyle.isNull(); }
    QString key() const override { return QStringLiteral("TDeferredStyleIconEngine"); }
    QIconEngine* clone() const override {
        auto* copy = new TDeferredStyleIconEngine(fStyle.data(), fIcon, fDirection);
        copy->fMade = fMade;
        copy->fPicture = fPicture;
        return copy;
    }

private:
    const QIcon& Made() {
        if (!fMade && fStyle) {
            fMade = true;
            QStyleOption option;
            option.direction = fDirection;
            fPicture = fStyle->standardIcon(fIcon, &option);
        }
        return fPicture;
    }

    QPointer<QStyle> fStyle;
    QStyle::StandardPixmap fIcon;
    Qt::LayoutDirection fDirection;
    bool fMade = false;
    QIcon fPicture;
};

// Where Fusion keeps its group box frame, how far in from the picture's edges its
// corners reach, and the room Fusion leaves between a group box's top and its frame
// beyond the title's line.
const QString kFusionGroupBoxFrame = QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");
constexpr int kGroupBoxFrameCorner = 6;
constexpr int kGroupBoxTopMargin = 3;

bool IsFusion(const QStyle* aStyle) {
    return aStyle && aStyle->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

} // namespace

TDeferredIconStyle::TDeferredIconStyle(QStyle* aBase) : QProxyStyle(aBase) {}

bool TDeferredIconStyle::Deferred(StandardPixmap aIcon) {
    return aIcon == SP_ToolBarHorizontalExtensionButton || aIcon == SP_ToolBarVerticalExtensionButton;
}

QIcon TDeferredIconStyle::standardIcon(StandardPixmap aIcon, const QStyleOption* aOption,
                                       const QWidget* aWidget) const {
    if (!Deferred(aIcon) || !baseStyle()) return QProxyStyle::standardIcon(aIcon, aOption, aWidget);
    const Qt::LayoutDirection direction = aOption ? aOption->direction
                                          : aWidget ? aWidget->layoutDirection()
                                                    : QGuiApplication::layoutDirection();
    return QIcon(new TDeferredStyleIconEngine(baseStyle(), aIcon, direction));
}

namespace {

// Pictures larger than this each way are not decoded.
constexpr png_uint_32 kLargestSide = 4096;

// The PNG library's decoding of any kind of PNG into straight ARGB32; null when it fails.
QImage DecodeAnyPng(const QByteArray& aBytes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, aBytes.constData(), size_t(aBytes.size()))) return QImage();
    // 8-bit colour in the byte order of QImage's ARGB32. The pixmap premultiplies it,
    // which gives the pixels of Qt's own reader (the PNG library may round the colour
    // of a nearly transparent pixel otherwise, which premultiplying takes away).
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png.format = PNG_FORMAT_BGRA;
#else
    png.format = PNG_FORMAT_ARGB;
#endif
    if (png.width == 0 || png.height == 0 || png.width > kLargestSide || png.height > kLargestSide) {
        png_image_free(&png);
        return QImage();
    }
    QImage image(int(png.width), int(png.height), QImage::Format_ARGB32);
    if (image.isNull() ||
        !png_image_finish_read(&png, nullptr, image.bits(), png_int_32(image.bytesPerLine()), nullptr)) {
        png_image_free(&png);
        return QImage();
    }
    return image;
}

} // namespace

QPixmap TDeferredIconStyle::DecodePng(const QString& aPath) {
    QFile file(aPath);
    if (!file.open(QIODevice::ReadOnly)) return QPixmap();
    const QByteArray bytes = file.readAll();
    // Plain 8-bit pictures, Fusion's among them, by the program's own reader (its code
    // is the page reader's, so a start that draws a group box touches none of the PNG
    // library's and zlib's pages); any other kind by the PNG library.
    QImage image = DecodeCommonPngArgb(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()),
                                       kLargestSide);
    if (image.isNull()) image = DecodeAnyPng(bytes);
    if (image.isNull()) return QPixmap();
    return QPixmap::fromImage(std::move(image));
}

const QPixmap& TDeferredIconStyle::GroupBoxFrame() const {
    if (!fGroupBoxFrameTried) {
        fGroupBoxFrameTried = true;
        fGroupBoxFrame = DecodePng(kFusionGroupBoxFrame);
    }
    return fGroupBoxFrame;
}

void TDeferredIconStyle::drawPrimitive(PrimitiveElement aElement, const QStyleOption* aOption, QPainter* aPainter,
                                       const QWidget* aWidget) const {
    if (aElement != PE_FrameGroupBox || !aOption || !aPainter || !IsFusion(baseStyle()) || GroupBoxFrame().isNull()) {
        QProxyStyle::drawPrimitive(aElement, aOption, aPainter, aWidget);
        return;
    }
    // The frame starts below the title's line, or just below the top when the box has
    // neither a title nor a check box.
    const auto* box = qobject_cast<const QGroupBox*>(aWidget);
    const int top = box && !box->isCheckable() && box->title().isEmpty()
                        ? kGroupBoxTopMargin
                        : std::max(baseStyle()->pixelMetric(PM_ExclusiveIndicatorHeight), aOption->fontMetrics.height()) +
                              kGroupBoxTopMargin;
    const QMargins corners(kGroupBoxFrameCorner, kGroupBoxFrameCorner, kGroupBoxFrameCorner, kGroupBoxFrameCorner);
    qDrawBorderPixmap(aPainter, aOption->rect.adjusted(0, top, 0, 0), corners, GroupBoxFrame());
}

} // namespace vellumite
