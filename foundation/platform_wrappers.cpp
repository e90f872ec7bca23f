#include "foundation/platform_wrappers.h"

#include <QFont>
#include <QPainter>

namespace vellumite {

void SetCanvasFontQuality(QPainter& aCanvas) {
    QFont font = aCanvas.font();
    font.setStyleStrategy(QFont::NoAntialias);
    aCanvas.setFont(font);
}

std::shared_ptr<QDomDocument> CreateXMLDocument() {
    auto document = std::make_shared<QDomDocument>();
    document->appendChild(document->createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\"")));
    return document;
}

} // namespace vellumite
