#pragma once
// What shape_text does, for shape_text, its fuzz target and the shaping benchmark: a font
// file imported, its GDEF, GSUB and GPOS read into the layout model, and one line of text
// shaped by the layout model through a glyph run, printed the way
// `hb-shape --output-format=json --no-glyph-names` prints it: one JSON array per line of
// {"g","cl","dx","dy","ax","ay"} in font units, visual order, clusters counted in
// characters (a combining mark belongs to the character before it).
//
// Features are given in hb-shape's syntax ("-liga,+smcp,kern=0,aalt=2"); the features
// HarfBuzz switches on by default for horizontal text are selected unless a setting
// switches them off. Features apply in lookup-list order, GSUB then GPOS, the way
// HarfBuzz applies them for the simple scripts. A setting for part of the text
// ("ss01[3:5]") is refused: features here apply to a whole segment.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "font/font_container.h"
#include "font/glyph_container.h"
#include "fontdata/opentype_tag.h"
#include "fontdata/table_unknown.h"
#include "fontdata/unicode_names.h"
#include "io/opentype_importer.h"
#include "layout/feature_set.h"
#include "layout/smart_text.h"
#include "layoutio/gdef_reader.h"
#include "layoutio/glyph_run.h"
#include "layoutio/layout_table_reader.h"
#include "layoutio/shaping_driver.h"
#include "lookups/lookup_classes.h"

namespace vellumite::shapetext {

struct TFeatureSetting {
    TTag Tag;
    uint32_t Value = 1;
};

struct TShapeOptions {
    std::vector<TFeatureSetting> Features;
    bool RightToLeft = false;
    bool DirectionGiven = false;
    TTag Script;  // none: guessed from the text
};

// hb-shape's feature list: "-liga", "+smcp", "kern=0", "aalt=2", "liga" (on),
// "kern=off"/"on". False with a message for anything else, also for ranges.
inline bool ParseFeatures(const QString& aText, std::vector<TFeatureSetting>& aFeatures, QString& aError)
{
    for (QString item : aText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        item = item.trimmed();
        TFeatureSetting setting;
        if (item.startsWith(QLatin1Char('-'))) {
            setting.Value = 0;
            item.remove(0, 1);
        } else if (item.startsWith(QLatin1Char('+'))) {
            item.remove(0, 1);
        }
        QString value;
        if (const qsizetype eq = item.indexOf(QLatin1Char('=')); eq >= 0) {
            value = item.mid(eq + 1);
            item.truncate(eq);
        }
        if (item.contains(QLatin1Char('['))) {
            aError = QStringLiteral("feature ranges are not supported: %1").arg(item);
            return false;
        }
        if (item.isEmpty() || item.size() > 4) {
            aError = QStringLiteral("bad feature: %1").arg(item);
            return false;
        }
        for (QChar c : item)
            if (c.unicode() < 32 || c.unicode() > 126) {
                aError = QStringLiteral("bad feature: %1").arg(item);
                return false;
            }
        if (!value.isEmpty()) {
            bool ok = false;
            if (value == QLatin1String("on") || value == QLatin1String("true")) setting.Value = 1;
            else if (value == QLatin1String("off") || value == QLatin1String("false")) setting.Value = 0;
            else {
                setting.Value = value.toUInt(&ok);
                if (!ok) {
                    aError = QStringLiteral("bad feature value: %1").arg(value);
                    return false;
                }
            }
        }
        setting.Tag = TTag::Padded(TTag(item.toLatin1().constData()));
        aFeatures.push_back(setting);
    }
    return true;
}

// The features HarfBuzz selects by default for horizontal text of the simple scripts.
inline std::vector<TTag> DefaultFeatures(bool aRightToLeft)
{
    std::vector<TTag> tags;
    for (const char* t : {"rvrn", "ccmp", "locl", "mark", "mkmk", "rlig", "calt", "clig", "curs", "dist", "kern",
                          "liga", "rclt", "abvm", "blwm"})
        tags.push_back(TTag(t));
    tags.push_back(TTag(aRightToLeft ? "rtla" : "ltra"));
    tags.push_back(TTag(aRightToLeft ? "rtlm" : "ltrm"));
    return tags;
}

// The OpenType script of the first character of a script the simple shaper knows; 'latn'
// for text without one.
inline TTag GuessScript(const std::vector<uint32_t>& aText)
{
    for (uint32_t c : aText) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
            (c >= 0x1E00 && c <= 0x1EFF))
            return TTag("latn");
        if ((c >= 0x370 && c <= 0x3FF && c != 0x37E && c != 0x387) || (c >= 0x1F00 && c <= 0x1FFF))
            return TTag("grek");
        if (c >= 0x400 && c <= 0x52F) return TTag("cyrl");
        if (c >= 0x590 && c <= 0x5FF) return TTag("hebr");
        if (c >= 0x600 && c <= 0x6FF) return TTag("arab");
    }
    return TTag("latn");
}

// A font and its layout model, read once.
class TShapeTextFont {
public:
    // Raises the engine's exceptions for a file that cannot be imported.
    explicit TShapeTextFont(const QString& aPath)
    {
        TOpenTypeImporter importer(&fFont);
        importer.ImportFromFile(aPath);
        LoadLayout();
    }
    // The font given; its layout tables carried as bytes are read into its model.
    TShapeTextFont() = default;
    void LoadLayout()
    {
        RegisterLookupClasses();
        TOpenTypeFeatureSet& model = FeatureSetOf(fFont);
        auto bytesOf = [&](const char* aTag) -> QByteArray {
            const TTableUnknown* table = fFont.UnknownTables().TableByTag(TTag(aTag));
            return table ? table->Stream().Bytes() : QByteArray();
        };
        const QByteArray gdef = bytesOf("GDEF");
        if (!gdef.isEmpty()) TGDEFOpenTypeFeatureSetReader(&model).Load(gdef);
        const QByteArray gsub = bytesOf("GSUB");
        if (!gsub.isEmpty()) TGSUBOpenTypeFeatureSetReader(&model).Load(gsub);
        const QByteArray gpos = bytesOf("GPOS");
        if (!gpos.isEmpty()) TGPOSOpenTypeFeatureSetReader(&model).Load(gpos);
    }
    TFontContainer& Font() { return fFont; }

private:
    TFontContainer fFont;
};

struct TShapedGlyph {
    int32_t Glyph, Cluster, Dx, Dy, Ax, Ay;
};

// Shapes one line; the glyphs in visual order.
inline std::vector<TShapedGlyph> ShapeLine(TFontContainer& aFont, const std::vector<uint32_t>& aText,
                                           const TShapeOptions& aOptions)
{
    // Clusters: a combining mark joins the character before it.
    std::vector<int32_t> clusters(aText.size());
    for (size_t i = 0; i < aText.size(); ++i) {
        clusters[i] = static_cast<int32_t>(i);
        if (i == 0 || !GlobalUnicodeNames) continue;
        const TUnicodeMapping* m = GlobalUnicodeNames->GetUnicodeCodePointInfo(static_cast<int32_t>(aText[i]));
        if (m && (m->GeneralCategory == gcNonspacingMark || m->GeneralCategory == gcSpacingMark ||
                  m->GeneralCategory == gcEnclosingMark))
            clusters[i] = clusters[i - 1];
    }

    const TTag script = aOptions.Script == TTag() ? GuessScript(aText) : aOptions.Script;
    const bool rtl = aOptions.DirectionGiven ? aOptions.RightToLeft
                                             : (script == TTag("arab") || script == TTag("hebr"));
    std::vector<TSmartChar> chars;
    chars.reserve(aText.size());
    for (uint32_t c : aText) chars.emplace_back(ctChar, static_cast<int32_t>(c), QString());

    TGlyphRun run(&aFont);
    TScriptSegment* segment = run.AddSegment(script, rtl ? bcRightToLeft : bcLeftToRight, nullptr);
    TGlyphContainer* notdef = aFont.Count() > 0 ? aFont.Items(0) : nullptr;
    for (size_t i = 0; i < aText.size(); ++i) {
        TGlyphContainer* glyph = nullptr;
        if (!aFont.GlyphByCodepoint(static_cast<int32_t>(aText[i]), glyph) || !glyph) {
            glyph = notdef;
            run.AddMissingChar(static_cast<int32_t>(aText[i]));
        }
        if (glyph) segment->AddGlyph(glyph, static_cast<int32_t>(aText[i]), &chars[i]);
    }
    run.Prepare(0);

    std::vector<TTag> tags = DefaultFeatures(rtl);
    int32_t alternate = 0;
    for (const TFeatureSetting& f : aOptions.Features) {
        tags.erase(std::remove(tags.begin(), tags.end(), f.Tag), tags.end());
        if (f.Value == 0) continue;
        tags.push_back(f.Tag);
        if (f.Value > 1) alternate = static_cast<int32_t>(std::min<uint32_t>(f.Value, 0x7fff)) - 1;
    }
    TFeatureSetShaper(FeatureSetOf(aFont)).ApplyToRun(*segment, tags, alternate, false);

    // Pen positions in visual order; marks and cursive glyphs are placed from the glyph
    // they hang on.
    const int32_t n = segment->Count();
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) order[static_cast<size_t>(i)] = rtl ? n - 1 - i : i;
    std::vector<int64_t> pen(static_cast<size_t>(n)), absX(static_cast<size_t>(n)), absY(static_cast<size_t>(n));
    std::vector<TShapedGlyph> out(static_cast<size_t>(n));
    auto indexOf = [&](const TGlyphPositioning* aRecord) {
        for (int32_t i = 0; i < n; ++i)
            if (segment->Items(i) == aRecord) return i;
        return -1;
    };
    int64_t x = 0;
    for (int32_t v = 0; v < n; ++v) {
        const int32_t i = order[static_cast<size_t>(v)];
        const TGlyphPositioning& r = *segment->Items(i);
        pen[static_cast<size_t>(i)] = x;
        const bool mark = r.fOrgOTTypeUsed == gotMark;
        const int32_t ax = mark ? 0 : r.GetAdvanceWidth() + r.fXAdvance;
        TShapedGlyph& g = out[static_cast<size_t>(v)];
        g.Glyph = r.fGlyph ? r.fGlyph->GlyphIndex() : 0;
        int32_t charIndex = -1;
        if (r.fSmartChar) charIndex = static_cast<int32_t>(r.fSmartChar - chars.data());
        g.Cluster = charIndex >= 0 && charIndex < static_cast<int32_t>(clusters.size())
                        ? clusters[static_cast<size_t>(charIndex)]
                        : 0;
        g.Ax = ax;
        g.Ay = r.fYAdvance;
        x += ax;
    }
    // Offsets: a glyph hanging on another (placed before it in logical order) takes that
    // glyph's origin plus the attachment offset.
    for (int32_t i = 0; i < n; ++i) {
        const TGlyphPositioning& r = *segment->Items(i);
        const TGlyphPositioning* anchor = r.fPlacementGlyphMarkPos ? r.fPlacementGlyphMarkPos : r.fConnectGlyphCursPrev;
        const int32_t a = anchor ? indexOf(anchor) : -1;
        if (a >= 0 && a < i) {
            absX[static_cast<size_t>(i)] = absX[static_cast<size_t>(a)] + r.fXPlacementMrk;
            absY[static_cast<size_t>(i)] = absY[static_cast<size_t>(a)] + r.fYPlacement;
        } else {
            absX[static_cast<size_t>(i)] = pen[static_cast<size_t>(i)] + r.fXPlacementVal;
            absY[static_cast<size_t>(i)] = r.fYPlacement;
        }
    }
    for (int32_t v = 0; v < n; ++v) {
        const int32_t i = order[static_cast<size_t>(v)];
        out[static_cast<size_t>(v)].Dx = static_cast<int32_t>(absX[static_cast<size_t>(i)] - pen[static_cast<size_t>(i)]);
        out[static_cast<size_t>(v)].Dy = static_cast<int32_t>(absY[static_cast<size_t>(i)]);
    }
    return out;
}

inline QByteArray ToJson(const std::vector<TShapedGlyph>& aGlyphs)
{
    QByteArray text = "[";
    for (size_t k = 0; k < aGlyphs.size(); ++k) {
        const TShapedGlyph& g = aGlyphs[k];
        if (k) text += ',';
        text += "{\"g\":" + QByteArray::number(g.Glyph) + ",\"cl\":" + QByteArray::number(g.Cluster) +
                ",\"dx\":" + QByteArray::number(g.Dx) + ",\"dy\":" + QByteArray::number(g.Dy) +
                ",\"ax\":" + QByteArray::number(g.Ax) + ",\"ay\":" + QByteArray::number(g.Ay) + "}";
    }
    return text + "]";
}

} // namespace vellumite::shapetext
