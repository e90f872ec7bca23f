// Drawing text without antialiasing, apart from the XML document wrapper so that a
// program that only writes XML does not load Qt Gui.
#include "foundation/platform_wrappers.h"

#include <QFont>
#include <QPainter>

namespace vellumite {

void SetCanvasFontQuality(QPainter& aCanvas) {
    QFont font = aCanvas.font();
    font.setStyleStrategy(QFont::NoAntialias);
    aCanvas.setFont(font);
}

} // namespace vellumite
