// The part of TWOFFExporter that imports the font into a document of its own: only a
// program that loads font files this way links the document and the importer.
#include "font/font_container.h"
#include "io/opentype_importer.h"
#include "io/woff_exporter.h"

namespace vellumite {

// The importer refers to the document: it is destroyed first.
struct TWOFFExporter::TImportedFont {
    TFontContainer Font;
    TOpenTypeImporter Importer{&Font};
};

void TWOFFExporter::MakeDocument() const
{
    if (fImported) return;
    fImported = std::unique_ptr<TImportedFont, TImportedFontDeleter>(new TImportedFont,
                                                                     [](TImportedFont* aFont) { delete aFont; });
}

TFontContainer& TWOFFExporter::FontContainer() const
{
    MakeDocument();
    return fImported->Font;
}

TOpenTypeImporter& TWOFFExporter::Importer() const
{
    MakeDocument();
    return fImported->Importer;
}

void TWOFFExporter::LoadTTFFromFile(const QString& aFileName)
{
    TMemoryStream stream;
    stream.LoadFromFile(aFileName);
    stream.SetPosition(0);
    Importer().ImportFromStream(stream, false);
    stream.SetPosition(0);
    fFontLight->LoadFromStream(stream);
    fFlavor = fImported->Importer.Version();
    ReadTables();
}

} // namespace vellumite
