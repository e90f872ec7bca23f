#pragma once
// What shape_text does, for shape_text, its fuzz target and the shaping benchmark: a font
// file imported, its GDEF, GSUB and GPOS read into the layout model, and one line of text
// shaped by the layout model through a glyph run, printed the way
// `hb-shape --output-format=json --no-glyph-names` prints it: one JSON array per line of
// {"g","cl","dx","dy","ax","ay"} in font units, visual order, clusters counted in
// characters (a combining mark belongs to the character before it). The segment's
// character-level steps run first, normalisation among them.
//
// Features are given in hb-shape's syntax ("-liga,+smcp,kern=0,aalt=2,ss01[3:5]"); the
// features HarfBuzz switches on by default for horizontal text (for Arabic also 'isol',
// 'fina', 'medi', 'init' and 'mset') are selected unless a setting switches them off. Features apply in lookup-list order, GSUB then GPOS, the
// way HarfBuzz applies them for the simple scripts. A setting for part of the text
// ("ss01[3:5]", "-kern[2:]", "liga[4]": clusters from the first up to, not including,
// the second) overrides the whole-text setting of its feature there, later settings
// over earlier ones. It is decided at the glyph where a lookup starts (the segment's
// gate, TScriptLevelSteps::DoProcess): the other glyphs a lookup takes in (a
// ligature's components, a pair's second glyph) are not asked, where HarfBuzz asks
// every glyph it matches.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "designspace/base_layer.h"
#include "designspace/variation_axes.h"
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
#include "platform/streams.h"

namespace vellumite::shapetext {

struct TFeatureSetting {
    TTag Tag;
    uint32_t Value = 1;
    // Clusters [Start, End) the setting holds for; End -1: up to the end. A setting for
    // the whole text is global.
    int32_t Start = 0;
    int32_t End = -1;
    bool Global() const { return Start == 0 && End < 0; }
    bool Covers(int32_t aCluster) const { return aCluster >= Start && (End < 0 || aCluster < End); }
};

struct TAxisSetting {
    TTag Tag;
    double Value = 0;  // user coordinate
};

struct TShapeOptions {
    std::vector<TFeatureSetting> Features;
    // The instance of a variable font to shape with; axes not named keep their default.
    std::vector<TAxisSetting> Variations;
    bool RightToLeft = false;
    bool DirectionGiven = false;
    TTag Script;  // none: guessed from the text
};

// The cluster range of a feature setting, the text between "[" and "]": "" for the whole
// text, "3:5", "3:", ":5", or "3" for cluster 3 alone.
inline bool ParseFeatureRange(const QString& aText, TFeatureSetting& aSetting)
{
    const QString text = aText.trimmed();
    if (text.isEmpty()) return true;
    auto number = [](const QString& aNumber, int32_t& aValue) {
        bool ok = false;
        const uint32_t value = aNumber.trimmed().toUInt(&ok);
        if (!ok || value > 0x7fffffff) return false;
        aValue = static_cast<int32_t>(value);
        return true;
    };
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        if (!number(text, aSetting.Start) || aSetting.Start == 0x7fffffff) return false;
        aSetting.End = aSetting.Start + 1;
        return true;
    }
    const QString start = text.left(colon).trimmed();
    const QString end = text.mid(colon + 1).trimmed();
    if (!start.isEmpty() && !number(start, aSetting.Start)) return false;
    if (!end.isEmpty() && !number(end, aSetting.End)) return false;
    return true;
}

// hb-shape's feature list: "-liga", "+smcp", "kern=0", "aalt=2", "liga" (on),
// "kern=off"/"on", each with an optional cluster range after the tag ("ss01[3:5]",
// "aalt[2:4]=2"). False with a message for anything else.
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
        if (const qsizetype open = item.indexOf(QLatin1Char('[')); open >= 0) {
            if (!item.endsWith(QLatin1Char(']')) ||
                !ParseFeatureRange(item.mid(open + 1, item.size() - open - 2), setting)) {
                aError = QStringLiteral("bad feature range: %1").arg(item);
                return false;
            }
            item.truncate(open);
            item = item.trimmed();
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

// hb-shape's variations: "wght=700,wdth=75". False with a message for anything else.
inline bool ParseVariations(const QString& aText, std::vector<TAxisSetting>& aAxes, QString& aError)
{
    for (QString item : aText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        item = item.trimmed();
        const qsizetype sep = item.indexOf(QLatin1Char('='));
        bool ok = false;
        const QString tag = item.left(sep).trimmed();
        const double value = sep < 0 ? 0 : item.mid(sep + 1).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value) || tag.isEmpty() || tag.size() > 4 ||
            std::any_of(tag.begin(), tag.end(), [](QChar c) { return c.unicode() < 32 || c.unicode() > 126; })) {
            aError = QStringLiteral("bad variation: %1").arg(item);
            return false;
        }
        aAxes.push_back({TTag::Padded(TTag(tag.toLatin1().constData())), value});
    }
    return true;
}

// The normalized location of a variable font's instance the way HarfBuzz takes it: each
// user value clamped to its axis's range, normalized through the axis's value map and
// rounded to 2.14; axes the font lacks are ignored.
inline TVarTuple InstanceTuple(const TFontContainer& aFont, const std::vector<TAxisSetting>& aAxes)
{
    const TVariationAxes& axes = aFont.VariationAxes();
    TVarTuple tuple;
    axes.DefaultTuple(tuple);
    for (const TAxisSetting& a : aAxes) {
        TVariationAxis* axis = nullptr;
        if (!axes.FindUsedByTag(a.Tag, axis) || !axis || !axes.ValidAxisId(axis->LocationIndex())) continue;
        const double user = std::clamp(a.Value, std::min(axis->minValue, axis->maxValue),
                                       std::max(axis->minValue, axis->maxValue));
        const double normalized = std::clamp(axis->UserToNormalized(user), -1.0, 1.0);
        if (axis->LocationIndex() < tuple.Count())
            tuple.SetItem(axis->LocationIndex(), std::round(normalized * 16384.0) / 16384.0);
    }
    return tuple;
}

// The features HarfBuzz selects by default for horizontal text of the simple scripts,
// and for Arabic its joining forms and the features after them ('isol' to 'init' act
// only where a letter has that form: the segment's gate, TScriptShapingSteps::DoProcess).
inline std::vector<TTag> DefaultFeatures(const TTag& aScript, bool aRightToLeft)
{
    // Made once: every line shaped asks for them.
    static const auto kSets = [] {
        std::vector<TTag> common;
        for (const char* t : {"rvrn", "ccmp", "locl", "mark", "mkmk", "rlig", "calt", "clig", "curs", "dist", "kern",
                              "liga", "rclt", "abvm", "blwm"})
            common.push_back(TTag(t));
        // Left to right, right to left, and each with the Arabic forms.
        std::array<std::vector<TTag>, 4> sets;
        for (int rtl = 0; rtl < 2; ++rtl)
            for (int arabic = 0; arabic < 2; ++arabic) {
                std::vector<TTag>& tags = sets[static_cast<size_t>(rtl * 2 + arabic)];
                tags = common;
                tags.push_back(TTag(rtl ? "rtla" : "ltra"));
                tags.push_back(TTag(rtl ? "rtlm" : "ltrm"));
                if (arabic)
                    for (const char* t : {"isol", "fina", "medi", "init", "mset"}) tags.push_back(TTag(t));
            }
        return sets;
    }();
    static const TTag kArabic("arab");
    return kSets[static_cast<size_t>((aRightToLeft ? 2 : 0) + (aScript == kArabic ? 1 : 0))];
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
    // Raises the engine's exceptions for a file that cannot be imported. aFaceIndex
    // picks a font of a collection (.ttc, .otc); a single font file has face 0 only.
    explicit TShapeTextFont(const QString& aPath, uint32_t aFaceIndex = 0)
    {
        TOpenTypeImporter importer(&fFont);
        if (aFaceIndex == 0 && !IsCollection(aPath)) {
            importer.ImportFromFile(aPath);
        } else {
            TMemoryStream stream;
            stream.LoadFromFile(aPath);
            stream.SetPosition(FaceOffset(stream, aFaceIndex));
            importer.ImportFromStream(stream, false);
        }
        LoadLayout();
    }
    // The font given; its layout tables carried as bytes are read into its model.
    TShapeTextFont() = default;
    void LoadLayout()
    {
        // The engine registers its lookup kinds itself: nothing is registered here, so that
        // shape_text shows what any program of the engine does.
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
    static uint32_t ReadUInt32(const TMemoryStream& aStream, int64_t aAt)
    {
        const uint8_t* p = aStream.Memory() + aAt;
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    }
    static bool IsCollection(const QString& aPath)
    {
        QFile file(aPath);
        return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArrayLiteral("ttcf");
    }
    // Where the offset table of face aFaceIndex starts: in a collection its entry of
    // the collection header (the tables' offsets count from the file's start, so the
    // face is imported from the whole file at that position); 0 for face 0 of a single
    // font. Raises for a face the file does not hold.
    static int64_t FaceOffset(TMemoryStream& aStream, uint32_t aFaceIndex)
    {
        const int64_t size = aStream.Size();
        const bool collection = size >= 12 && ReadUInt32(aStream, 0) == 0x74746366;  // 'ttcf'
        if (!collection) {
            if (aFaceIndex == 0) return 0;
            RaiseFontException(QStringLiteral("Face %1 does not exist: the file holds a single font").arg(aFaceIndex));
        }
        const uint32_t faces = ReadUInt32(aStream, 8);
        if (aFaceIndex >= faces || 12 + 4 * int64_t(aFaceIndex) + 4 > size)
            RaiseFontException(QStringLiteral("Face %1 does not exist: the collection holds %2 fonts")
                                   .arg(aFaceIndex)
                                   .arg(faces));
        const int64_t offset = ReadUInt32(aStream, 12 + 4 * int64_t(aFaceIndex));
        if (offset + 12 > size) RaiseFontException(QStringLiteral("Face %1 lies outside the file").arg(aFaceIndex));
        return offset;
    }

    TFontContainer fFont;
};

// The features set for part of the text or given a value: a lookup of such a feature
// applies where its first glyph's cluster has the feature on (the last setting covering
// the cluster, else the whole-text selection), and an alternate substitution there picks
// alternate value - 1, as HarfBuzz takes a feature's value per glyph; everything else is
// left to the run's own steps.
class TRangedFeatureGate : public TScriptLevelSteps {
public:
    using TClusterOf = std::function<int32_t(const TGlyphPositioning&)>;
    TRangedFeatureGate(TScriptLevelSteps* aSteps, std::vector<TTag> aGlobalTags, std::vector<TFeatureSetting> aRanged,
                       std::vector<TFeatureSetting> aValued, TClusterOf aClusterOf)
        : fSteps(aSteps), fGlobalTags(std::move(aGlobalTags)), fRanged(std::move(aRanged)),
          fValued(std::move(aValued)), fClusterOf(std::move(aClusterOf))
    {
    }
    // Whether some setting of aSettings gives a feature a value above 1.
    static bool Valued(const std::vector<TFeatureSetting>& aSettings)
    {
        return std::any_of(aSettings.begin(), aSettings.end(), [](const TFeatureSetting& f) { return f.Value > 1; });
    }
    void ScriptShapeOpenType(TScriptSegment& aSegment) override
    {
        if (fSteps) fSteps->ScriptShapeOpenType(aSegment);
    }
    void ValidateGlyphType(TScriptSegment& aSegment) override
    {
        if (fSteps) fSteps->ValidateGlyphType(aSegment);
    }
    bool DoProcess(TScriptSegment& aSegment, const TTag& aFeatureTag, int32_t aIndex) override
    {
        if (!On(aFeatureTag, fClusterOf(*aSegment.Items(aIndex)))) return false;
        return !fSteps || fSteps->DoProcess(aSegment, aFeatureTag, aIndex);
    }
    int32_t AlternateIndex(TScriptSegment& aSegment, const TTag& aFeatureTag, int32_t aIndex,
                           int32_t aAlternateIndex) override
    {
        const int32_t cluster = fClusterOf(*aSegment.Items(aIndex));
        // The last whole-text value (1 for a feature on by default), then the values set
        // for ranges covering the cluster, in order.
        uint32_t value = 0;
        bool set = false;
        for (const TFeatureSetting& f : fValued)
            if (f.Tag == aFeatureTag && f.Global()) value = f.Value, set = true;
        for (const TFeatureSetting& f : fValued)
            if (f.Tag == aFeatureTag && !f.Global() && cluster >= 0 && f.Covers(cluster)) value = f.Value, set = true;
        if (!set || value == 0) return fSteps ? fSteps->AlternateIndex(aSegment, aFeatureTag, aIndex, aAlternateIndex)
                                              : aAlternateIndex;
        return static_cast<int32_t>(std::min<uint32_t>(value, 0x8000)) - 1;
    }
    bool ProcessesEveryIndex(const TScriptSegment& aSegment, const TTag& aFeatureTag) const override
    {
        for (const TFeatureSetting& f : fRanged)
            if (f.Tag == aFeatureTag) return false;
        for (const TFeatureSetting& f : fValued)
            if (f.Tag == aFeatureTag && f.Value > 1) return false;
        return std::find(fGlobalTags.begin(), fGlobalTags.end(), aFeatureTag) != fGlobalTags.end() &&
               (!fSteps || fSteps->ProcessesEveryIndex(aSegment, aFeatureTag));
    }

private:
    bool On(const TTag& aTag, int32_t aCluster) const
    {
        bool on = std::find(fGlobalTags.begin(), fGlobalTags.end(), aTag) != fGlobalTags.end();
        if (aCluster < 0) return on;
        for (const TFeatureSetting& f : fRanged)
            if (f.Tag == aTag && f.Covers(aCluster)) on = f.Value != 0;
        return on;
    }

    TScriptLevelSteps* fSteps;
    std::vector<TTag> fGlobalTags;
    std::vector<TFeatureSetting> fRanged;
    // Every setting, in order, when some gives a value above 1; none otherwise.
    std::vector<TFeatureSetting> fValued;
    TClusterOf fClusterOf;
};

struct TShapedGlyph {
    int32_t Glyph, Cluster, Dx, Dy, Ax, Ay;
};

// Shapes one line; the glyphs in visual order. aWatch, when given, sees the run when it
// is made (aShaped false) and once the features are applied (aShaped true).
inline std::vector<TShapedGlyph> ShapeLine(TFontContainer& aFont, const std::vector<uint32_t>& aText,
                                           const TShapeOptions& aOptions,
                                           const std::function<void(TGlyphRun&, bool aShaped)>& aWatch = {})
{
    const TTag script = aOptions.Script == TTag() ? GuessScript(aText) : aOptions.Script;
    const bool rtl = aOptions.DirectionGiven ? aOptions.RightToLeft
                                             : (script == TTag("arab") || script == TTag("hebr"));
    std::vector<TSmartChar> chars;
    chars.reserve(aText.size());
    for (uint32_t c : aText) chars.emplace_back(ctChar, static_cast<int32_t>(c), QString());

    // The instance's layer; none for the default master.
    std::unique_ptr<TLayerInterpolated> instance;
    if (!aOptions.Variations.empty() && aFont.IsVariable()) {
        const TVarTuple tuple = InstanceTuple(aFont, aOptions.Variations);
        if (!tuple.IsDefault()) instance = std::make_unique<TLayerInterpolated>(tuple);
    }
    TGlyphRun run(&aFont);
    if (aWatch) aWatch(run, false);
    TScriptSegment* segment = run.AddSegment(script, rtl ? bcRightToLeft : bcLeftToRight, instance.get());
    TGlyphContainer* notdef = aFont.Count() > 0 ? aFont.Items(0) : nullptr;
    // The glyphs of the code points met so far (a text repeats its characters).
    struct TCmapSlot {
        int64_t Codepoint = -1;
        TGlyphContainer* Glyph = nullptr;
    };
    std::vector<TCmapSlot> cmap(256);
    for (size_t i = 0; i < aText.size(); ++i) {
        const int32_t codepoint = static_cast<int32_t>(aText[i]);
        TCmapSlot& slot = cmap[aText[i] & 255];
        TGlyphContainer* glyph = nullptr;
        if (slot.Codepoint == codepoint) {
            glyph = slot.Glyph;
        } else if (aFont.GlyphByCodepoint(codepoint, glyph) && glyph) {
            slot = {codepoint, glyph};
        } else {
            glyph = notdef;
            run.AddMissingChar(codepoint);
        }
        if (glyph) segment->AddGlyph(glyph, codepoint, &chars[i]);
    }
    // Clusters: a combining mark joins the character before it (the record made for a
    // character knows the general category of its code point), and so do the characters
    // HarfBuzz continues a cluster with: the zero width joiner, emoji skin tone modifiers
    // and tag characters.
    std::vector<int32_t> clusters(aText.size());
    for (int32_t i = 0, r = 0; i < static_cast<int32_t>(aText.size()); ++i) {
        clusters[static_cast<size_t>(i)] = i;
        uint8_t category = gcUnassigned;
        const TGlyphPositioning* record = r < segment->Count() ? segment->Items(r) : nullptr;
        TGlyphPositioning* first = nullptr;
        if (record && record->fSmartChar == &chars[static_cast<size_t>(i)]) {
            category = record->fOriginalGeneralCategory;
            first = segment->Items(r);
            ++r;
        } else if (const TUnicodeMapping* m = GlobalUnicodeNames ? GlobalUnicodeNames->GetUnicodeCodePointInfo(
                                                                       static_cast<int32_t>(aText[static_cast<size_t>(i)]))
                                                                 : nullptr) {
            category = m->GeneralCategory;
        }
        const uint32_t c = aText[static_cast<size_t>(i)];
        if (i > 0 && (category == gcNonspacingMark || category == gcSpacingMark || category == gcEnclosingMark ||
                      c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F)))
            clusters[static_cast<size_t>(i)] = clusters[static_cast<size_t>(i) - 1];
        if (first) first->fCluster = clusters[static_cast<size_t>(i)];
    }
    run.Prepare();

    std::vector<TTag> tags = DefaultFeatures(script, rtl);
    std::vector<TFeatureSetting> ranged;
    for (const TFeatureSetting& f : aOptions.Features) {
        if (!f.Global()) {
            ranged.push_back(f);
            continue;
        }
        tags.erase(std::remove(tags.begin(), tags.end(), f.Tag), tags.end());
        if (f.Value != 0) tags.push_back(f.Tag);
    }
    const std::vector<TTag> globalTags = tags;
    for (const TFeatureSetting& f : ranged)
        if (f.Value != 0 && std::find(tags.begin(), tags.end(), f.Tag) == tags.end()) tags.push_back(f.Tag);
    const bool valued = TRangedFeatureGate::Valued(aOptions.Features);
    TRangedFeatureGate gate(run.ScriptSteps(), globalTags, ranged,
                            valued ? aOptions.Features : std::vector<TFeatureSetting>(),
                            [&](const TGlyphPositioning& aRecord) {
                                const ptrdiff_t c = aRecord.fSmartChar ? aRecord.fSmartChar - chars.data() : -1;
                                return c >= 0 && c < static_cast<ptrdiff_t>(clusters.size())
                                           ? clusters[static_cast<size_t>(c)]
                                           : -1;
                            });
    if (!ranged.empty() || valued) run.SetScriptSteps(&gate);
    // The segment's character-level steps run first, as HarfBuzz normalises every text:
    // mirroring in right-to-left text, and each base with its marks decomposed where the
    // font lacks a character, put in canonical order and composed where the font has the
    // composite (TScriptShapingSteps::NormalizeClusters).
    tags.push_back(FEATURE_NORMALIZE);
    TFeatureSetShaper(FeatureSetOf(aFont)).ApplyToRun(*segment, tags, 0, false);
    if (aWatch) aWatch(run, true);

    // Pen positions in visual order; marks and cursive glyphs are placed from the glyph
    // they hang on.
    const int32_t n = segment->Count();
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) order[static_cast<size_t>(i)] = rtl ? n - 1 - i : i;
    std::vector<int64_t> pen(static_cast<size_t>(n)), absX(static_cast<size_t>(n)), absY(static_cast<size_t>(n));
    std::vector<TShapedGlyph> out(static_cast<size_t>(n));
    // The index before aBefore of the record a glyph hangs on (most often a few glyphs
    // back, else found through a table of every record's index, made once); -1 when that
    // record is not there.
    std::unordered_map<const TGlyphPositioning*, int32_t> indexes;
    auto indexBefore = [&](const TGlyphPositioning* aRecord, int32_t aBefore) {
        for (int32_t a = aBefore - 1; a >= std::max(aBefore - 64, 0); --a)
            if (segment->Items(a) == aRecord) return a;
        if (indexes.empty())
            for (int32_t k = 0; k < n; ++k) indexes.emplace(segment->Items(k), k);
        const auto found = indexes.find(aRecord);
        return found != indexes.end() && found->second < aBefore ? found->second : int32_t(-1);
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
        // The record's own cluster (merged by ligatures), else its character's.
        g.Cluster = r.fCluster >= 0 ? r.fCluster
                    : charIndex >= 0 && charIndex < static_cast<int32_t>(clusters.size())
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
        const int32_t a = anchor ? indexBefore(anchor, i) : -1;
        if (a >= 0) {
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
