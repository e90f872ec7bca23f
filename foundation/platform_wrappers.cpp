/*
 * Builds an XML document whose first node is the version declaration, so the caller appends its
 * root element after it.
 */
#include "foundation/platform_wrappers.h"

#include <QDomDocument>

namespace vellumite {

std::shared_ptr<QDomDocument> CreateXMLDocument() {
    auto document = std::make_shared<QDomDocument>();
    document->appendChild(document->createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\"")));
    return document;
}

} // namespace vellumite
