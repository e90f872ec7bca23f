#pragma once
// The program's style: the platform's own, except that the pictures of the overflow
// buttons of menu bars and tool bars are made when one is first drawn. Every menu bar
// and tool bar asks for its picture as it is made, and the style reads it from an
// image file, which loads the image and icon plugins; a window rarely overflows, so
// the program starts without them. What is drawn is the platform style's picture,
// pixel for pixel.
//
// Over Fusion, the frame of a group box is drawn from the same picture Fusion draws it
// from, decoded once by the program's own PNG reader: Qt's image reader would first load
// every image plugin to ask whether one of them reads PNG, and a window with a group box
// would wait for that before its first frame.

#include <QPixmap>
#include <QProxyStyle>

namespace vellumite {

class TDeferredIconStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Over aBase, which the style takes over (the application's style when null).
    explicit TDeferredIconStyle(QStyle* aBase = nullptr);

    QIcon standardIcon(StandardPixmap aIcon, const QStyleOption* aOption = nullptr,
                       const QWidget* aWidget = nullptr) const override;

    void drawPrimitive(PrimitiveElement aElement, const QStyleOption* aOption, QPainter* aPainter,
                       const QWidget* aWidget = nullptr) const override;

    // True for the pictures made only when first drawn.
    static bool Deferred(StandardPixmap aIcon);

    // The picture of the resource or file aPath, decoded without Qt's image plugins
    // (the pixmap Qt's reader would give); null when it is not a PNG that decodes.
    static QPixmap DecodePng(const QString& aPath);

private:
    // Fusion's group box frame; null (and drawn by the base style) when unavailable.
    const QPixmap& GroupBoxFrame() const;

    mutable bool fGroupBoxFrameTried = false;
    mutable QPixmap fGroupBoxFrame;
};

} // namespace vellumite
