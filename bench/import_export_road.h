#pragma once
// The road of a font read and written again, as the program takes it: the font file
// imported into a font document, then the document exported as the font it came from
// (outline kind, glyph names and hinting kept, a variable font variable). The import
// benchmark runs it in its own process and as a whole process of its own
// (bench/bench_import_child.cpp), so both time the same code.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>

#include "font/font_container.h"
#include "fontdata/global_data_module.h"
#include "io/opentype_exporter.h"
#include "io/opentype_importer.h"

namespace vellumite::bench {

// A file's bytes; empty when it cannot be read.
inline QByteArray FileBytes(const QString& aPath)
{
    QFile f(aPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The character data the program loads at start-up (production glyph names among it):
// without it the export names glyphs otherwise and writes other bytes than the program.
// Loaded once; call it before timing.
inline void LoadCharacterData()
{
    if (dmGlobalNon) return;
    dmGlobalNon = new TdmGlobalNon;
    dmGlobalNon->InitFontData();
}

// Imports aBytes, then writes the document as the font it came from; the size written.
// aOut, when given, is the stream written to (else one of its own, freed on return).
inline int64_t ImportExport(const QByteArray& aBytes, TMemoryStream* aOut = nullptr)
{
    TFontContainer font;
    TCustomTTFExportOptions options;
    {
        // The program's road: the importer is gone before the document is exported.
        TOpenTypeImporter importer(&font);
        TPointerStream stream(aBytes.constData(), aBytes.size());
        importer.ImportFromStream(stream, false);
        options.ExportAsCFF = importer.FontWasCFF();
    }
    options.IncludeGlyphNames = gnsProduction;
    if (font.IsVariable()) options.ExportVar = evVariable;
    TOpenTypeExporter exporter(&font, &options, font.FontMasters()->DefaultMaster());
    TMemoryStream own;
    TMemoryStream& out = aOut ? *aOut : own;
    exporter.ExportToStream(out);
    return out.Size();
}

} // namespace vellumite::bench
