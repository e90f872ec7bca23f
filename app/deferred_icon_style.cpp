#include "app/deferred_icon_style.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>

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

} // namespace vellumite
