#pragma once
// A glyph layer for the tests of the layer outline, its glyf records and its issue
// cache: it owns one outline, belongs to a glyph of the small test font, and records
// what the outline asked of it.

#include <ostream>
#include <vector>

#include "glyph/layer_outline.h"
#include "glyph_test_font.h"
#include "support/qstring_printer.h"

namespace vellumite::testing {

class TTestLayer : public TCustomGlyphLayer {
public:
    explicit TTestLayer(TTestGlyph* aGlyph = nullptr, TTestFont* aFont = nullptr)
        : fGlyph(aGlyph), fFont(aFont), fOutline(this) {
        fOutline.SetListener(this);
    }
    TBaseLayer* BaseLayer() const override { return fLayer; }
    TCustomGlyphContainer* OwningGlyph() const override { return fGlyph; }
    TCustomFontContainer* OwningFont() const override { return fFont; }
    TOutlineBase* Outline() const override { return fHideOutline ? nullptr : const_cast<TOutlineBase*>(&fOutline); }
    double ItalicAngle() const override { return fItalicAngle; }
    void TransformAnchors(const TCM& aMatrix) override { fAnchorMatrices.push_back(aMatrix); }
    void OutlineChanged(TObjectEx*) override { ++fOutlineChanges; }
    void MetricsChanged(TObjectEx*) override { ++fMetricsChanges; }

    TOutlineElements& Elements() { return fOutline.Elements(); }

    TTestGlyph* fGlyph;
    TTestFont* fFont;
    TBaseLayer* fLayer = nullptr;
    double fItalicAngle = 0;
    std::vector<TCM> fAnchorMatrices;
    int32_t fOutlineChanges = 0;
    int32_t fMetricsChanges = 0;
    bool fHideOutline = false;  // the layer answers no outline
    TOutlineBase fOutline;
};

// The record SaveToStreamTTF writes, as upper-case hex.
inline QString GlyfHex(TOutlineBase& aOutline, bool aHasOverlap = false, bool aIncludeHinting = true) {
    TMemoryStream s;
    aOutline.SaveToStreamTTF(s, aHasOverlap, aIncludeHinting, false);
    return QString::fromLatin1(Bytes(s).toHex()).toUpper();
}

// Reads a record given as hex (spaces ignored) into aOutline.
inline void LoadGlyfHex(TOutlineBase& aOutline, const QString& aHex, int32_t aGlyphId = 0) {
    const QByteArray bytes = QByteArray::fromHex(QString(aHex).remove(QLatin1Char(' ')).toLatin1());
    TPointerStream s(bytes.constData(), bytes.size());
    aOutline.LoadFromGlyfStream(s, aGlyphId, 0, bytes.size());
}

inline QString Hex(const char* aSpaced) { return QString::fromLatin1(aSpaced).remove(QLatin1Char(' ')).toUpper(); }

} // namespace vellumite::testing
