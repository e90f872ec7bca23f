#pragma once
// A small read-only XML document model for files that come from outside: no
// document type definitions, no external or custom entities, bounded nesting.
// Character references and the five predefined entities are expanded into text.

#include <QByteArray>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "platform/exception.h"

namespace vellumite {

VELLUMITE_DECLARE_EXCEPTION(EXmlError, Exception);

enum class TXmlNodeKind { nkElement, nkText, nkCData, nkComment, nkProcessingInstruction };

struct TXmlNode {
    TXmlNodeKind Kind = TXmlNodeKind::nkElement;
    QString Name;   // elements and processing instructions
    QString Value;  // text, CDATA, comments, processing-instruction data
    std::vector<std::unique_ptr<TXmlNode>> Children;
    // An element's attributes (name and value), in document order.
    std::vector<std::pair<QString, QString>> Attributes;

    bool IsElement() const { return Kind == TXmlNodeKind::nkElement; }
    // The value of the attribute `aName`; false when the element has none of that name.
    bool Attribute(const QString& aName, QString& aValue) const;
    // The concatenated text and CDATA of the direct children.
    QString Text() const;
};

class TXmlDocument {
public:
    // Deepest element nesting accepted.
    static constexpr int MaxDepth = 64;

    // Parses the bytes; raises EXmlError with the parser's message, the line and the
    // column on malformed XML, a document type definition or nesting beyond MaxDepth.
    void Parse(const QByteArray& data);
    // The document's top-level nodes (the root element among them).
    const std::vector<std::unique_ptr<TXmlNode>>& Nodes() const { return fNodes; }

private:
    std::vector<std::unique_ptr<TXmlNode>> fNodes;
};

} // namespace vellumite
