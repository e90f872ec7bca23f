// The importer's steps that copy what is neither outline nor metric into the document:
// the palettes, colour layers and SVG documents, and the font names.
#include <QByteArray>
#include <QString>

#include "designspace/named_instances.h"
#include "designspace/style_attributes.h"
#include "designspace/variation_axes.h"
#include "font/color_palettes.h"
#include "font/font_container.h"
#include "font/font_document_names.h"
#include "fontdata/table_name.h"
#include "fontdata/table_unknown.h"
#include "io/opentype_importer.h"
#include "platform/xml_document.h"
#include "tables/table_colr.h"
#include "tables/table_cpal.h"
#include "tables/table_svg.h"

namespace vellumite {

namespace {

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Removes from the root element's start tag an attribute id="aValue" (either quote),
// with the blank before it. The document is well-formed XML: declarations, comments
// and processing instructions before the root are passed over.
bool RemoveRootIdAttribute(QByteArray& aDocument, const QByteArray& aValue)
{
    const qsizetype size = aDocument.size();
    qsizetype pos = aDocument.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // The root element's start tag.
    for (;;) {
        while (pos < size && IsXmlSpace(aDocument[pos])) ++pos;
        if (pos >= size || aDocument[pos] != '<') return false;
        qsizetype end = -1;
        if (aDocument.mid(pos, 2) == "<?")
            end = aDocument.indexOf("?>", pos + 2) + 2;
        else if (aDocument.mid(pos, 4) == "<!--")
            end = aDocument.indexOf("-->", pos + 4) + 3;
        else
            break;
        if (end < 2) return false;
        pos = end;
    }
    ++pos;
    while (pos < size && !IsXmlSpace(aDocument[pos]) && aDocument[pos] != '>' && aDocument[pos] != '/') ++pos;
    // Its attributes, one by one.
    for (;;) {
        const qsizetype blank = pos;
        while (pos < size && IsXmlSpace(aDocument[pos])) ++pos;
        if (pos >= size || aDocument[pos] == '>' || aDocument[pos] == '/') return false;
        const qsizetype nameStart = pos;
        while (pos < size && aDocument[pos] != '=' && !IsXmlSpace(aDocument[pos])) ++pos;
        const QByteArray name = aDocument.mid(nameStart, pos - nameStart);
        while (pos < size && (IsXmlSpace(aDocument[pos]) || aDocument[pos] == '=')) ++pos;
        if (pos >= size) return false;
        const char quote = aDocument[pos];
        if (quote != '"' && quote != '\'') return false;
        const qsizetype valueEnd = aDocument.indexOf(quote, pos + 1);
        if (valueEnd < 0) return false;
        const QByteArray value = aDocument.mid(pos + 1, valueEnd - pos - 1);
        pos = valueEnd + 1;
        if (name == "id" && value == aValue) {
            aDocument.remove(blank, pos - blank);
            return true;
        }
    }
}

} // namespace

// --- colour -----------------------------------------------------------------------------

void TOpenTypeImporter::ImportColor()
{
    ImportPalettes();
    if (const TTableCOLR* colr = FontTableCOLR(); colr && colr->Version() != 0) {
        // Paint graphs (version 1) are more than the document's colour layers can hold:
        // the table travels as it came (its palettes are the document's), and every
        // glyph it reaches stays in the font with it.
        auto raw = std::make_unique<TTableUnknown>(TTag("COLR"));
        raw->Assign(*colr);
        fFontContainer->UnknownTables().Add(std::move(raw));
    } else {
        ImportColorLayers();
    }
    ImportSVGDocuments();
}

void TOpenTypeImporter::ImportPalettes()
{
    TFontContainer& fc = *fFontContainer;
    if (const TTableCPAL* cpal = FontTableCPAL()) {
        const int64_t colors = static_cast<int64_t>(cpal->Colors.size());
        for (const auto& record : cpal->Palettes) {
            TFontPalette* palette = fc.Palettes().AddPalette();
            // A palette that runs past the colour records ends there.
            for (int64_t j = 0; j < cpal->NumPaletteEntries; ++j) {
                const int64_t index = static_cast<int64_t>(record->FirstColorIndex) + j;
                if (index < 0 || index >= colors) break;
                palette->AddColor(cpal->Colors[static_cast<size_t>(index)]->Color);
            }
        }
    }
    fc.InitPalette();
}

void TOpenTypeImporter::ImportColorLayers()
{
    const TTableCOLR* colr = FontTableCOLR();
    if (!colr) return;
    TFontContainer& fc = *fFontContainer;
    const int64_t layers = static_cast<int64_t>(colr->GlyphLayers.size());
    for (const auto& base : colr->BaseGlyphs) {
        if (!fc.ValidGlyphId(base->GlyphIndex) || base->NumLayers <= 0) continue;
        for (int64_t k = 0; k < base->NumLayers; ++k) {
            const int64_t index = static_cast<int64_t>(base->FirstLayerIndex) + k;
            if (index < 0 || index >= layers) continue;
            const TColrGlyphLayer& layer = *colr->GlyphLayers[static_cast<size_t>(index)];
            if (!fc.ValidGlyphId(layer.GlyphIndex) || !fc.ValidPaletteId(layer.PaletteIndex)) continue;
            fc.AddColorLayer(base->GlyphIndex, layer.GlyphIndex, layer.PaletteIndex);
        }
    }
}

void TOpenTypeImporter::ImportSVGDocuments()
{
    const TTableSVG* svg = FontTableSVG();
    if (!svg) return;
    TFontContainer& fc = *fFontContainer;
    for (const auto& record : svg->SVGDocuments) {
        QByteArray document = record->Document;
        bool parsed = true;
        try {
            TXmlDocument check;
            check.Parse(document);
        } catch (const EXmlError&) {
            parsed = false;
        }
        for (int32_t g = record->StartGlyphID; g <= record->EndGlyphID; ++g) {
            if (!fc.ValidGlyphId(g)) continue;
            TMemoryStream& stream = fc.Items(g)->ColorSVGDocumentStream();
            stream.Clear();
            // A glyph's own id on the root goes, for this glyph and the rest of the range.
            if (parsed) RemoveRootIdAttribute(document, "glyph" + QByteArray::number(g));
            stream.WriteBuffer(document);
            stream.SetPosition(0);
        }
    }
}

// --- names ------------------------------------------------------------------------------

void TOpenTypeImporter::ImportNames()
{
    const TTableName* name = FontTableName();
    if (!name) return;
    TFontContainer& fc = *fFontContainer;
    const TGlobalMetrics& g = fc.GlobalMetrics();
    TVarInstance& i = *fc.GetDefaultVarInstance();
    const bool symbol = fc.IsSymbol();
    const struct {
        uint16_t NameID;
        TSingleNameList& Target;
    } targets[] = {
        {0, g.NameCopyright()},
        {1, i.NameFontFamily()},
        {2, i.NameFontSubfamily()},
        {3, i.NameUniqueFontID()},
        {4, i.NameFullFontName()},
        {5, i.NameVersion()},
        {6, i.NamePostScript()},
        {7, g.NameTrademark()},
        {8, g.NameVendor()},
        {9, g.NameDesigner()},
        {10, g.NameDescription()},
        {11, g.NameVendorURL()},
        {12, g.NameDesignerURL()},
        {13, g.NameLicense()},
        {14, g.NameLicenseURL()},
        {16, g.FontName()},
        {17, i.StyleName()},
        {18, i.NameCompatibleFull()},
        {19, g.NameSample()},
        {20, i.NamePostScriptCIDFindfontName()},
        {21, i.NameWWSFamily()},
        {22, i.NameWWSSubfamily()},
        {23, g.NamePaletteBackgroundLight()},
        {24, g.NamePaletteBackgroundDark()},
        {25, g.NameVarPostScriptPrefix()},
    };
    for (const auto& t : targets) name->FillSingleNameList(t.Target, t.NameID, symbol);
    // The typographic family and subfamily are also the default instance's own, so that
    // the font written again names them as the font read did.
    name->FillSingleNameList(i.NameTypographicFamily(), 16, symbol);
    name->FillSingleNameList(i.NameTypographicSubfamily(), 17, symbol);

    // The Windows records, to whoever uses their name IDs: the design axes, the named
    // instances and the style attributes.
    if (const TNamePlatformList* windows = name->GetPlatform(3, symbol ? 0 : 1)) {
        for (const auto& language : windows->NameLanguageList) {
            for (const auto& field : language->NameLanguageList) {
                fc.VariationAxes().ProcessNaming(language->LanguageID, field->NameID, field->NameString);
                fc.VarInstances().ProcessNaming(language->LanguageID, field->NameID, field->NameString);
                fc.StyleAttributes().ProcessNaming(language->LanguageID, field->NameID, field->NameString);
            }
        }
    }
    FixFontNames(fc);
}

} // namespace vellumite
