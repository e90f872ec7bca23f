#pragma once
// Colour glyphs drawn as SVG documents ('SVG '), one document per range of glyph IDs.
// Version 0 is read, inflating gzip-compressed documents, and written with every
// document gzip-compressed at the highest level.
//
// Inflating is bounded: a document inflates to at most kSvgInflateRatio times its
// compressed size and never beyond kMaxSvgDocumentSize, and all the documents of a
// table together hold at most kMaxSvgTableContent bytes; beyond, the table fails with
// FontException. Entries that point at the same bytes share one copy of them.
#include <QByteArray>
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/table_base.h"

namespace vellumite {

constexpr int64_t kSvgInflateRatio = 100;
constexpr int64_t kMaxSvgDocumentSize = int64_t(32) << 20;
constexpr int64_t kMaxSvgTableContent = int64_t(128) << 20;

class TSVGDocument {
public:
    virtual ~TSVGDocument() = default;
    uint16_t StartGlyphID = 0;
    uint16_t EndGlyphID = 0;
    // The document's bytes, uncompressed.
    QByteArray Document;
};

class TTableSVG : public TFontTable {
public:
    // Raises FontException "Creating Fonttable %s with tag %s" for a tag other than 'SVG '.
    explicit TTableSVG(const TTag& aTableTag = TTag("SVG "));

    void Clear() { SVGDocuments.clear(); }
    // Raises FontException "The SVG table cannot hold ..." for more than 65535
    // documents or more than 4 GB, before its first byte.
    void SaveToStream(TStream& aStream) const override;
    bool IsEmpty() const override { return SVGDocuments.empty(); }

    // Appends a document for one glyph whose root element carries the id "glyph"
    // followed by the glyph index. A document the XML reader refuses (malformed, with
    // a document type definition or entities) is kept exactly as given.
    TSVGDocument& AddDocument(int32_t aGlyphIndex, const QByteArray& aColorSVGDocument);

    std::vector<std::unique_ptr<TSVGDocument>> SVGDocuments;

protected:
    // Raises FontException "Unknown SVG table version (%d)" for a version other than 0,
    // the short-table error for a directory or document outside the table, and
    // EZDecompressionError for a gzip stream that cannot be inflated.
    void LoadFromWindow(TTableWindow& aTable) override;

private:
    uint16_t fVersion = 0;
};

// gzip (RFC 1952) at the highest level.
QByteArray GZipCompress(const QByteArray& aData);
// The content of the first gzip member of aData. Raises EZDecompressionError for
// damaged data, and FontException "An SVG document inflates beyond %d bytes" when
// the content would exceed aMaxSize.
QByteArray GZipDecompress(const QByteArray& aData, int64_t aMaxSize);

} // namespace vellumite
