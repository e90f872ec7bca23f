#pragma once
// The glyph names of a font document: finding glyphs by name (with a sorted name
// index for long passes that do not rename), automatic names from code points,
// special roles, components and the substitutions that produce a glyph, unique and
// valid names (also for export), the case of a name, and the names as a stream and
// as a code point and name pairs file. Names are compared exactly and
// case-sensitively.

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "font/glyph_renaming.h"
#include "platform/streams.h"

namespace vellumite {

class TFontContainer;
class TGlyphContainer;

enum TGNCase : uint8_t { gncUndefined, gncUpper, gncLower, gncMixed };

// What a glyph name tells of case: the case of its parts, the name with every part
// in the other case, and the number of ligature parts.
struct TGlyphNameExtendedInfo {
    QString GlyphName;
    TGNCase GNCase = gncUndefined;
    QString GNOtherCase;
    int32_t Members = 0;
};

// The names of one font document; the font holds the one object of its glyphs
// (TFontContainer::GlyphNames), so there is one name index per font.
class TFontGlyphNames {
public:
    TFontGlyphNames(const TFontGlyphNames&) = delete;
    TFontGlyphNames& operator=(const TFontGlyphNames&) = delete;

    // The layout model's part of the names: adds to aData the substitutions that
    // produce its glyph (each with its feature tag as suffix), and makes the names
    // the model holds valid. Empty until a layout model is attached.
    std::function<void(TGlyphNameData& aData)> OnSuggestedGlyphNameInfo;
    std::function<void()> OnForceValidLayoutNames;

    // The glyph with the trimmed name; false for an empty name or none found.
    bool GlyphByName(const QString& aName, TGlyphContainer*& aGlyph);
    // The same, passing over aCurrentGlyph (outside a fast-search window).
    bool GlyphByNameEx(const QString& aName, const TGlyphContainer* aCurrentGlyph, TGlyphContainer*& aGlyph);
    // -1 when no glyph has the name.
    int32_t GlyphIndexByName(const QString& aName);
    // A window in which lookups use a sorted index of the names at its opening;
    // windows nest, and the index goes with the last End.
    void BeginFastGlyphNameSearch();
    void EndFastGlyphNameSearch();
    bool FastGlyphNameSearch() const { return fFastGlyphNameSearchCount > 0; }

    // ".notdef", ".null", "nonmarkingreturn" for the first glyphs by their role, else
    // the default name of the preferred code point, else empty.
    QString GenerateGlyphNameBasic(int32_t aIndex) const;
    // The name an unmapped glyph's components give it, else empty.
    QString GenerateGlyphNameBasicCo(int32_t aIndex) const;
    // Every glyph a non-empty unique name; named and mapped glyphs claim theirs first.
    void ForceBasicUniqueGlyphNames();
    // A name for aGlyph that no other glyph has (a -> a.001); the glyph keeps its name.
    QString ForceUniqueGlyphName(const TGlyphContainer* aGlyph, const QString& aName);
    // Valid, unique names for every glyph and the layout model; the glyphs are renamed
    // without being marked changed.
    void ForceValidNames();
    // The production names of an exported font, valid and unique; the glyphs are
    // renamed without being marked changed.
    void ForceValidPostScriptNames(bool aAsCFF);
    // Renames every glyph automatically.
    void AutoNameGlyphs();
    TGlyphNameExtendedInfo GetGlyphNameInfo(const QString& aName);
    void ClearGlyphNames();
    // Every glyph's name as a 16-bit big-endian byte count and UTF-16 big-endian text.
    void SaveGlyphNamesToStream(TStream& aStream) const;
    // One name per glyph; the stream reader's error when names are missing (the
    // names read before stay set).
    void LoadGlyphNamesFromStream(TStream& aStream);
    // The code point and name pairs whose names say more than the code point.
    void StoreCodepointGlyphNamePairs(const QString& aFilename) const;

private:
    friend class TFontContainer;
    explicit TFontGlyphNames(TFontContainer& aFont) : fFont(aFont) {}

    TFontContainer& fFont;
    uint32_t fFastGlyphNameSearchCount = 0;
    // The names at the window's opening, each with the first glyph of that name.
    QHash<QString, TGlyphContainer*> fGlyphNameSearcher;
};

// Keeps a fast-search window of a font's names open for its lifetime.
class TFastGlyphNameSearchScope {
public:
    explicit TFastGlyphNameSearchScope(TFontGlyphNames& aNames) : fNames(aNames) { fNames.BeginFastGlyphNameSearch(); }
    ~TFastGlyphNameSearchScope() { fNames.EndFastGlyphNameSearch(); }
    TFastGlyphNameSearchScope(const TFastGlyphNameSearchScope&) = delete;
    TFastGlyphNameSearchScope& operator=(const TFastGlyphNameSearchScope&) = delete;

private:
    TFontGlyphNames& fNames;
};

} // namespace vellumite
