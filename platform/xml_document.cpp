/*
 * Turns XML bytes into a tree of nodes and answers simple questions about a node. Parsing is one
 * pass over a pull reader, in which a stack of open elements decides whether a new node becomes a
 * child or a top-level node. The tree is owned from the top down, so node pointers taken from a
 * document end with its next parse. A refused or malformed input leaves the document empty and
 * raises.
 */
#include "platform/xml_document.h"

#include <QXmlStreamReader>

namespace vellumite {

bool TXmlNode::Attribute(const QString& aName, QString& aValue) const
{
    // The first match wins, and aValue keeps its old content when nothing matches.
    for (const auto& [name, value] : Attributes)
        if (name == aName) {
            aValue = value;
            return true;
        }
    return false;
}

QString TXmlNode::Text() const
{
    QString text;
    // Text inside child elements is left out: for "a<b>c</b>d" the result is "ad".
    for (const auto& child : Children)
        if (child->Kind == TXmlNodeKind::nkText || child->Kind == TXmlNodeKind::nkCData) text += child->Value;
    return text;
}

void TXmlDocument::Parse(const QByteArray& data)
{
    fNodes.clear();
    QXmlStreamReader reader(data);
    // Nothing is ever fetched or expanded beyond the predefined entities.
    reader.setNamespaceProcessing(false);
    reader.setEntityExpansionLimit(0);
    // These raw pointers stay valid while the vectors grow, because growth moves the owning
    // pointers and not the nodes.
    std::vector<TXmlNode*> open;
    auto appendNode = [&](std::unique_ptr<TXmlNode> node) -> TXmlNode* {
        TXmlNode* raw = node.get();
        if (open.empty())
            fNodes.push_back(std::move(node));
        else
            open.back()->Children.push_back(std::move(node));
        return raw;
    };
    auto fail = [&](const QString& message) {
        fNodes.clear();
        throw EXmlError(QStringLiteral("XML error at line %1, column %2: %3")
                            .arg(reader.lineNumber())
                            .arg(reader.columnNumber())
                            .arg(message));
    };
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        switch (token) {
        case QXmlStreamReader::DTD:
            fail(QStringLiteral("document type definitions are not accepted"));
            break;
        case QXmlStreamReader::EntityReference:
            fail(QStringLiteral("entity \"%1\" is not accepted").arg(reader.name().toString()));
            break;
        case QXmlStreamReader::StartElement: {
            // Tested before the push: with 64 elements open, the next start tag is refused.
            if (static_cast<int>(open.size()) >= MaxDepth) fail(QStringLiteral("elements nested too deeply"));
            auto node = std::make_unique<TXmlNode>();
            node->Kind = TXmlNodeKind::nkElement;
            node->Name = reader.qualifiedName().toString();
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                node->Attributes.emplace_back(attribute.qualifiedName().toString(), attribute.value().toString());
            open.push_back(appendNode(std::move(node)));
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty()) open.pop_back();
            break;
        case QXmlStreamReader::Characters: {
            auto node = std::make_unique<TXmlNode>();
            node->Kind = reader.isCDATA() ? TXmlNodeKind::nkCData : TXmlNodeKind::nkText;
            node->Value = reader.text().toString();
            // Outside the root element there is no parent, so the white space between top-level
            // nodes is dropped.
            if (!open.empty()) appendNode(std::move(node));
            break;
        }
        case QXmlStreamReader::Comment: {
            auto node = std::make_unique<TXmlNode>();
            node->Kind = TXmlNodeKind::nkComment;
            node->Value = reader.text().toString();
            appendNode(std::move(node));
            break;
        }
        case QXmlStreamReader::ProcessingInstruction: {
            auto node = std::make_unique<TXmlNode>();
            node->Kind = TXmlNodeKind::nkProcessingInstruction;
            node->Name = reader.processingInstructionTarget().toString();
            node->Value = reader.processingInstructionData().toString();
            appendNode(std::move(node));
            break;
        }
        default:
            break;
        }
    }
    // A syntax error also ends the loop, so it must be told apart from a normal end here.
    if (reader.hasError()) fail(reader.errorString());
}

} // namespace vellumite
