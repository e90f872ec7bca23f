#pragma once
// The program's style: the platform's own, except that the pictures of the overflow
// buttons of menu bars and tool bars are made when one is first drawn. Every menu bar
// and tool bar asks for its picture as it is made, and the style reads it from an
// image file, which loads the image and icon plugins; a window rarely overflows, so
// the program starts without them. What is drawn is the platform style's picture,
// pixel for pixel.

#include <QProxyStyle>

namespace vellumite {

class TDeferredIconStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Over aBase, which the style takes over (the application's style when null).
    explicit TDeferredIconStyle(QStyle* aBase = nullptr);

    QIcon standardIcon(StandardPixmap aIcon, const QStyleOption* aOption = nullptr,
                       const QWidget* aWidget = nullptr) const override;

    // True for the pictures made only when first drawn.
    static bool Deferred(StandardPixmap aIcon);
};

} // namespace vellumite
