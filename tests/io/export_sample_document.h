#pragma once
// The small documents the exporter's tests write: a generated-looking font named
// "Quill Test" (".notdef", space and four mapped glyphs), the same with a weight axis
// and a Bold master, and the bytes of one export into memory.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "font/design_space_test_font.h"
#include "font/font_container.h"
#include "io/opentype_exporter.h"
#include "support/quadratic_layer.h"
#include "tables/sfnt_fixture.h"

namespace vellumite::exportsample {

struct TDocGlyph {
    const char* Name;
    int32_t Codepoint;
    int32_t Width;
    std::vector<testing::TContourPoints> Contours;
};

inline void FillLayer(TGlyphContainer& aGlyph, TFontMaster* aMaster, const TDocGlyph& aData)
{
    testing::FillQuadraticLayer(aGlyph, aMaster, aData.Width, aData.Contours);
}

// "A", "o" (300 units high), "bar" and "H", in this order after ".notdef" and space.
inline const std::vector<TDocGlyph>& SampleGlyphs()
{
    static const std::vector<TDocGlyph> glyphs = {
        {"A", 'A', 640, {{{0, 0, true}, {300, 600, false}, {600, 0, true}}}},
        {"o", 'o', 520,
         {{{100, 0, true}, {400, 0, false}, {400, 300, false}, {100, 300, true}},
          {{200, 100, true}, {200, 200, true}, {300, 200, true}}}},
        {"bar", '|', 200, {{{50, 0, true}, {150, 0, true}, {150, 700, true}, {50, 700, true}}}},
        {"H", 'H', 700, {{{0, 0, true}, {0, 700, true}, {600, 700, true}, {600, 0, true}}}},
    };
    return glyphs;
}

// Names the document's default instance as a user would: family and style, the full
// name made of both (the family alone for "Regular"), the PostScript name without
// blanks, a unique ID and a version.
inline void SetDocumentNames(TFontContainer& aFont, const QString& aFamily, const QString& aStyle)
{
    TVarInstance& instance = *aFont.GetDefaultVarInstance();
    const QString full = aStyle == QLatin1String("Regular") ? aFamily : aFamily + QLatin1Char(' ') + aStyle;
    QString ps = full;
    ps.remove(QLatin1Char(' '));
    instance.StyleName().ForceName(aStyle);
    instance.NameFontFamily().ForceName(aFamily);
    instance.NameFontSubfamily().ForceName(aStyle);
    instance.NameFullFontName().ForceName(full);
    instance.NamePostScript().ForceName(ps);
    instance.NameUniqueFontID().ForceName(QStringLiteral("1.000;QZ;") + ps);
    instance.NameVersion().ForceName(QStringLiteral("Version 1.000"));
    aFont.GlobalMetrics().FontName().ForceName(aFamily);
}

// A new font (.notdef, space) with the sample glyphs mapped, named "Quill Test".
struct TSampleDocument {
    TFontContainer Font;

    explicit TSampleDocument(const QString& aStyle = QStringLiteral("Regular"), bool aIsSymbol = false)
    {
        Font.Init(aIsSymbol, 0);
        Font.BeginUpdate();
        for (const TDocGlyph& data : SampleGlyphs()) {
            TGlyphContainer* glyph = Font.AddGlyph();
            glyph->SetName(QString::fromLatin1(data.Name));
            FillLayer(*glyph, Font.FontMasters()->DefaultMaster(), data);
            Font.AddCharacter(data.Codepoint, glyph->GlyphIndex());
        }
        Font.EndUpdate(false);
        SetNames(QStringLiteral("Quill Test"), aStyle);
    }

    void SetNames(const QString& aFamily, const QString& aStyle) { SetDocumentNames(Font, aFamily, aStyle); }
};

// The sample with a weight axis 400..700 and a Bold master where "H" is 900 wide.
struct TVariableSample : TSampleDocument {
    TFontMaster* Bold = nullptr;
    TVariableSample()
    {
        Font.BeginUpdate();
        testing::AddAxis(Font, "wght", 400, 400, 700);
        // The Regular master and its instance at the axis's default.
        testing::PlaceDefaultMaster(Font);
        Bold = Font.FontMasters()->AddMaster(TVarTuple{1});
        Bold->SetName(QStringLiteral("Bold"));
        // The sample glyphs follow .notdef and space; at Bold they keep their outlines.
        for (size_t i = 0; i < SampleGlyphs().size(); ++i) {
            TDocGlyph data = SampleGlyphs()[i];
            if (QLatin1String(data.Name) == QLatin1String("H")) data.Width = 900;
            FillLayer(*Font[2 + static_cast<int32_t>(i)], Bold, data);
        }
        Font.EndUpdate(false);
    }
};

struct TExport {
    QByteArray Bytes;
    std::unique_ptr<TOpenTypeExporter> Exporter;
};

// One font exported into memory at the default master; the exporter keeps its tables.
inline TExport ExportToBytes(TFontContainer& aFont, TCustomTTFExportOptions& aOptions)
{
    TExport result;
    result.Exporter = std::make_unique<TOpenTypeExporter>(&aFont, &aOptions, aFont.FontMasters()->DefaultMaster());
    TMemoryStream stream;
    result.Exporter->ExportToStream(stream);
    result.Bytes = QByteArray(reinterpret_cast<const char*>(stream.Memory()), static_cast<int>(stream.Size()));
    return result;
}

inline QStringList DirectoryTags(const QByteArray& aFont)
{
    QStringList tags;
    for (int i = 0; i < sfnt::BE16(aFont, 4); ++i) tags << QString::fromLatin1(aFont.mid(12 + 16 * i, 4));
    return tags;
}

inline QByteArray ReadAll(const QString& aPath)
{
    QFile f(aPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace vellumite::exportsample
