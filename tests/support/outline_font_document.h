#pragma once
// A font document made from the outlines of a TrueType font file, for tests that
// measure real glyphs: the units per em of head, one glyph per glyph record in file
// order (named after post, components joined to their glyphs), the advance widths and
// left side bearings of hmtx, and the mappings of cmap's fullest Unicode record. The
// design space is a single default master. It reads only what those tests need and
// trusts the file (one of the system's fonts): it is no importer.

#include <QFile>
#include <QString>

#include "font/font_container.h"
#include "tables/sfnt_fixture.h"
#include "tables/table_cmap.h"
#include "tables/table_head.h"
#include "tables/table_hmtx.h"
#include "tables/table_loca.h"
#include "tables/table_post.h"

namespace vellumite::testing {

inline bool LoadOutlineFontDocument(const QString& aPath, TFontContainer& aFont, QString& aError)
{
    sfnt::TFontFile file;
    if (!sfnt::ReadFontFile(aPath, file)) {
        aError = QStringLiteral("cannot read ") + aPath;
        return false;
    }
    for (const char* tag : {"head", "hhea", "maxp", "loca", "glyf", "hmtx", "cmap"})
        if (!file.Tables.contains(tag)) {
            aError = aPath + QStringLiteral(" has no ") + QLatin1String(tag);
            return false;
        }

    TTableHead head;
    head.LoadFromBytes(file.Tables["head"]);
    TTableHhea hhea;
    hhea.LoadFromBytes(file.Tables["hhea"]);
    TTableMaxp maxp;
    maxp.LoadFromBytes(file.Tables["maxp"]);
    const int32_t glyphCount = maxp.NumGlyphs();
    TTableLoca loca;
    loca.indexToLocFormat = head.IndexToLocFormat;
    loca.NumGlyphs = static_cast<uint16_t>(glyphCount);
    loca.LoadFromBytes(file.Tables["loca"]);
    TTableHmtx hmtx;
    hmtx.InitializeNumGlyphs(static_cast<uint16_t>(glyphCount));
    hmtx.SetnumberOfHMetrics(hhea.NumberOfHMetrics);
    hmtx.LoadFromBytes(file.Tables["hmtx"]);
    TTableCmap cmap;
    cmap.InitializeNumGlyphs(glyphCount);
    cmap.LoadFromBytes(file.Tables["cmap"]);
    TTablePost post;
    if (file.Tables.contains("post")) post.LoadFromBytes(file.Tables["post"]);
    if (loca.Count() < glyphCount + 1 || hmtx.Count() < glyphCount) {
        aError = aPath + QStringLiteral(": loca or hmtx shorter than the glyph count");
        return false;
    }

    const QByteArray& glyf = file.Tables["glyf"];
    aFont.BeginUpdate();
    aFont.ClearAll();
    aFont.ForceDefaultInstance();
    aFont.GlobalMetrics().SetUnitsPerEm(head.UnitsPerEm());
    for (int32_t i = 0; i < glyphCount; ++i) {
        TGlyphContainer* glyph = aFont.AddGlyph();
        QString name = post.GetPostScriptName(i);
        if (name.isEmpty()) name = QStringLiteral("glyph%1").arg(i);
        glyph->SetName(name);
        const uint32_t start = loca.Items(i)->Offset;
        const uint32_t end = loca.Items(i + 1)->Offset;
        if (end > start && end <= static_cast<uint32_t>(glyf.size())) {
            TPointerStream stream(glyf.constData(), glyf.size());
            glyph->MainOutline()->LoadFromGlyfStream(stream, i, start, end);
        }
    }
    for (int32_t i = 0; i < glyphCount; ++i) {
        TGlyphContainer* glyph = aFont.Items(i);
        glyph->MainOutline()->InitCompositeConnections();
        glyph->DefaultMetrics()->InitHmtxMetrics(hmtx.GetHorizontalMetricsLeftSide(i),
                                                 hmtx.GetHorizontalMetricsWidth(i));
    }

    TCmapEncodingSubTable* unicode = nullptr;
    for (auto [platform, encoding] : {std::pair{3, 10}, {3, 1}, {0, 4}, {0, 3}})
        if (!unicode) unicode = cmap.GetCmapEncodingSubTable(platform, encoding);
    if (unicode)
        for (int i = 0; i < unicode->Count(); ++i) {
            const TCharacterToGlyphIndexMapping& m = unicode->Get(i);
            if (m.GlyphIndex < glyphCount) aFont.AddCharacter(m.Character, m.GlyphIndex);
        }
    aFont.EndUpdate(false);
    return true;
}

} // namespace vellumite::testing
