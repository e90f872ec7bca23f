/*
 * Turns a table of glyph rows into a font in memory, with a glyph run and a preview text on top,
 * and turns the results into strings a test can compare. The fixture first installs the global
 * character data, then fills the font, then creates the run on the font and the text on the run.
 * Tests work through Run() and Text() and read the outcome with Segments() or TraceText(). The
 * global tables are shared state, put back when the fixture ends.
 */
#pragma once
// A small font of Latin, Arabic, Hebrew, Thai and Lao glyphs with advance widths and
// glyph classes, a glyph run over it, and the character data the shaper consults
// (names, scripts, mirrored pairs, joining types) installed for the test's lifetime.

#include <QString>
#include <QStringList>
#include <algorithm>
#include <memory>

#include "designspace/font_masters.h"
#include "fontdata/font_data_types.h"
#include "designspace/variation_metrics.h"
#include "font/font_container.h"
#include "font/glyph_container.h"
#include "fontdata/unicode_mirroring_joining.h"
#include "glyph/glyph_metrics.h"
#include "layoutio/glyph_run.h"
#include "layoutio/preview_text.h"
#include "layoutio/shaping_trace.h"
#include "support/character_data.h"

namespace vellumite::testing {

// A Codepoint of -1 means that no character maps to the glyph, as for "a.alt" and "f_f". Advance
// is in font units, 1000 to the em.
struct TPreviewGlyph {
    const char* Name;
    int32_t Codepoint;
    int32_t Advance;
    TGlyphOpenTypeType Type;
};

inline std::vector<TPreviewGlyph> PreviewGlyphs()
{
    // Every mark has a zero advance. The parentheses differ in width, 310 and 320, so a total
    // width shows which of the two was used. Each call builds a new vector, which the caller may
    // change freely.
    return {
        {".notdef", -1, 500, gotBase},    {"space", 0x20, 250, gotBase},     {"slash", '/', 300, gotBase},
        {"backslash", '\\', 300, gotBase}, {"parenleft", '(', 310, gotBase}, {"parenright", ')', 320, gotBase},
        {"a", 'a', 500, gotBase},          {"b", 'b', 510, gotBase},          {"c", 'c', 520, gotBase},
        {"d", 'd', 530, gotBase},          {"e", 'e', 540, gotBase},          {"f", 'f', 300, gotBase},
        {"one", '1', 550, gotBase},        {"two", '2', 550, gotBase},        {"acutecomb", 0x301, 0, gotMark},
        {"eacute", 0xE9, 540, gotBase},    {"a.alt", -1, 600, gotBase},       {"f_f", -1, 580, gotLigature},
        {"beh", 0x628, 600, gotBase},      {"alef", 0x627, 300, gotBase},     {"fatha", 0x64E, 0, gotMark},
        {"kasra", 0x650, 0, gotMark},      {"shadda", 0x651, 0, gotMark},     {"hebalef", 0x5D0, 620, gotBase},
        {"dagesh", 0x5BC, 0, gotMark},     {"hebbet", 0x5D1, 600, gotBase},   {"thkokai", 0xE01, 610, gotBase},
        {"thsaraam", 0xE33, 400, gotBase}, {"thnikhahit", 0xE4D, 0, gotMark}, {"thsaraaa", 0xE32, 400, gotBase},
        {"thmaiek", 0xE48, 0, gotMark},    {"lakoo", 0xE81, 600, gotBase},    {"laam", 0xEB3, 400, gotBase},
        {"laniggahita", 0xECD, 0, gotMark}, {"laaa", 0xEB2, 400, gotBase},    {"lamaiek", 0xEC8, 0, gotMark},
        {"dottedcircle", 0x25CC, 580, gotBase}, {"hebbetdagesh", 0xFB31, 600, gotBase}, {"cyrde", 0x434, 560, gotBase},
    };
}

// Mirrored pairs and joining types, loaded once and installed while a scope lives.
class TShapingDataScope {
public:
    TShapingDataScope()
    {
        // The static's initializer runs at the first construction only, and later scopes reuse the
        // table. The scope does not own it and its destructor must not delete it.
        static TUnicodeOMPL* mirrors = [] {
            auto* m = new TUnicodeOMPL;
            m->LoadFromFile("/usr/share/unicode/BidiMirroring.txt");
            return m;
        }();
        static TUnicodeArabicShapingEntries* joining = [] {
            auto* j = new TUnicodeArabicShapingEntries;
            j->LoadFromFile("/usr/share/unicode/ArabicShaping.txt");
            return j;
        }();
        // The earlier pointers are already saved here, because member initializers run before the
        // constructor body.
        GlobalUnicodeOMPL = mirrors;
        GlobalArabicShaping = joining;
    }
    ~TShapingDataScope()
    {
        // Scopes must end in the reverse order of their start. If an outer one ended first, the
        // inner one would then put the outer one's tables back.
        GlobalUnicodeOMPL = fMirrors;
        GlobalArabicShaping = fJoining;
    }
    // A copy would restore the globals a second time, at its own end. This also keeps the fixture
    // that holds a scope from being copied, so the font address held by its run stays valid.
    TShapingDataScope(const TShapingDataScope&) = delete;
    TShapingDataScope& operator=(const TShapingDataScope&) = delete;

private:
    // Read at construction, before the body replaces the globals. A null pointer is kept and put
    // back like any other value.
    TUnicodeOMPL* fMirrors = GlobalUnicodeOMPL;
    TUnicodeArabicShapingEntries* fJoining = GlobalArabicShaping;
};

// The glyphs without those named.
inline std::vector<TPreviewGlyph> PreviewGlyphsWithout(std::initializer_list<const char*> aNames)
{
    std::vector<TPreviewGlyph> out;
    // Names are compared by their text, not by pointer. The remaining rows keep their order, and a
    // name that is not in the table has no effect.
    for (const TPreviewGlyph& g : PreviewGlyphs())
        if (std::none_of(aNames.begin(), aNames.end(), [&](const char* n) { return QLatin1String(n) == QLatin1String(g.Name); }))
            out.push_back(g);
    return out;
}

class TPreviewRunFixture {
public:
    explicit TPreviewRunFixture(const std::vector<TPreviewGlyph>& aGlyphs = PreviewGlyphs(), bool aSymbol = false)
    {
        fFont.Init(aSymbol, 0);
        // The glyphs and characters are all added between BeginUpdate and EndUpdate, so keep new
        // ones inside this pair.
        fFont.BeginUpdate();
        fFont.ClearAll();
        fFont.ForceDefaultInstance();
        for (const TPreviewGlyph& g : aGlyphs) {
            TGlyphContainer* glyph = fFont.AddGlyph();
            glyph->SetName(QString::fromLatin1(g.Name));
            glyph->DefaultMetrics()->InitAW(g.Advance);
            glyph->SetOTType(g.Type);
            // The mapping needs the glyph's index, so the glyph has to be added first. Rows with
            // -1 are left without a character.
            if (g.Codepoint >= 0) fFont.AddCharacter(g.Codepoint, glyph->GlyphIndex());
        }
        fFont.EndUpdate(false);
        fFont.GlobalMetrics().SetUnitsPerEm(1000);
        Metrics().f_hcla = 900;
        Metrics().f_hcld = -300;
        // The run is given the address of fFont and the text a reference to the run, so they are
        // made in this order, after the font is filled.
        fRun = std::make_unique<TGlyphRun>(&fFont);
        fRun->SetTraced(true);  // the tests read the trace
        fText = std::make_unique<TPreviewText>(*fRun);
    }

    // The default master's metric set (clipping ascent 900, descent -300).
    TVariationMetrics& Metrics() { return fFont.FontMasters()->DefaultMaster()->Metrics(); }

    TFontContainer& Font() { return fFont; }
    TGlyphContainer* Glyph(const char* aName)
    {
        // A linear search that returns the first glyph of that name. The result is null for a
        // missing name, for example one dropped with PreviewGlyphsWithout, so check it before use.
        for (TGlyphContainer* g : fFont)
            if (g->Name() == QLatin1String(aName)) return g;
        return nullptr;
    }
    TGlyphRun& Run() { return *fRun; }
    TPreviewText& Text() { return *fText; }

    // Each segment as "[g1 g2 ...]" by glyph names; a settings-only segment as "{...}".
    QString Segments() const
    {
        QStringList out;
        for (int32_t i = 0; i < fRun->Count(); ++i) {
            const TScriptSegment& s = *fRun->Items(i);
            QStringList names;
            for (int32_t j = 0; j < s.Count(); ++j) names << s.Items(j)->GetGlyphName();
            // A segment of f_f and a followed by a settings-only one with beh reads "[f_f a]
            // {beh}". A segment without glyphs gives "[]", and a run without segments an empty
            // string.
            out << (s.fFeatureTagsOnly ? "{" + names.join(u' ') + "}" : "[" + names.join(u' ') + "]");
        }
        return out.join(u' ');
    }
    // The glyph names of one segment.
    static QString Names(const TScriptSegment& aSegment)
    {
        // Static and without brackets, for checking a single segment that the test already has in
        // hand.
        QStringList names;
        for (int32_t j = 0; j < aSegment.Count(); ++j) names << aSegment.Items(j)->GetGlyphName();
        return names.join(u' ');
    }

private:
    // The order of these members matters. They are destroyed from the last to the first: text,
    // run, font, then the two scopes, so the global data stays installed until everything built on
    // it is gone.
    TCharacterDataScope fCharacters;
    TShapingDataScope fShapingData;
    TFontContainer fFont;
    std::unique_ptr<TGlyphRun> fRun;
    std::unique_ptr<TPreviewText> fText;
};

// The trace tree as indented display names, one node a line.
inline void DumpTrace(const TOTLFDebugBase& aNode, int aDepth, QStringList& aOut)
{
    // A node's own line comes before those of its children, with two spaces for each level: a node
    // at depth 2 starts after four spaces.
    aOut << QString(aDepth * 2, u' ') + aNode.DisplayName();
    // Only a TOTLFDebugActions node has children to visit; any other node ends the recursion here.
    if (const auto* actions = dynamic_cast<const TOTLFDebugActions*>(&aNode))
        for (int32_t i = 0; i < actions->Count(); ++i) DumpTrace(*actions->Items(i), aDepth + 1, aOut);
}

inline QString TraceText(const TOTLFDebugBase& aNode)
{
    // The node passed in becomes the first line, without indent. The lines are joined, so there is
    // no line break at the end.
    QStringList out;
    DumpTrace(aNode, 0, out);
    return out.join(u'\n');
}

} // namespace vellumite::testing
