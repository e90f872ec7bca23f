#pragma once
// A font document with a few named, mapped glyphs and its layout model, for the tests of
// the layout model.

#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "font/font_container.h"
#include "layout/feature_set.h"
#include "layout/glyph_class.h"
#include "layout/glyph_class_list.h"
#include "platform/exception.h"
#include "support/qstring_printer.h"

namespace vellumite::testing {

// Glyph i is named and mapped as the list gives it (code point -1: unmapped).
struct TTestGlyph {
    const char* Name;
    int32_t Codepoint;
};

class TLayoutTestFont {
public:
    TLayoutTestFont() : TLayoutTestFont(DefaultGlyphs()) {}
    explicit TLayoutTestFont(std::initializer_list<TTestGlyph> aGlyphs) : TLayoutTestFont(std::vector(aGlyphs)) {}
    explicit TLayoutTestFont(const std::vector<TTestGlyph>& aGlyphs) {
        for (const TTestGlyph& glyph : aGlyphs) {
            TGlyphContainer* g = fFont.AddGlyph();
            g->SetName(QString::fromLatin1(glyph.Name));
            if (glyph.Codepoint >= 0) fFont.AddCharacter(glyph.Codepoint, g->GlyphIndex());
        }
        fSet = &FeatureSetOf(fFont);
    }

    // .notdef, a to e (U+0061 ...), A (U+0041), zero to nine (U+0030 ...), acute.
    static std::vector<TTestGlyph> DefaultGlyphs() {
        return {{".notdef", -1}, {"a", 'a'}, {"b", 'b'}, {"c", 'c'}, {"d", 'd'}, {"e", 'e'}, {"A", 'A'},
                {"zero", '0'},   {"one", '1'}, {"two", '2'}, {"three", '3'}, {"four", '4'}, {"five", '5'},
                {"six", '6'},    {"seven", '7'}, {"eight", '8'}, {"nine", '9'}, {"acute", 0x301}};
    }

    TFontContainer& Font() { return fFont; }
    TOpenTypeFeatureSet& Set() { return *fSet; }
    TGlyphClassList& Classes() { return fSet->GlyphClasses(); }
    TGlyphContainer* Glyph(const char* aName) {
        for (TGlyphContainer* g : fFont)
            if (g->Name() == QLatin1String(aName)) return g;
        return nullptr;
    }
    // A class of the glyphs named, not in any list.
    std::unique_ptr<TGlyphClass> NewClass(std::initializer_list<const char*> aNames, const char* aName = "",
                                          TGlyphClassSource aSource = gcsFont) {
        auto c = std::make_unique<TGlyphClass>(fSet, aSource);
        c->SetName(QString::fromLatin1(aName));
        for (const char* n : aNames) c->Glyphs().Add(Glyph(n));
        return c;
    }
    // The same, appended to the feature set's class list.
    TGlyphClass* AddClass(std::initializer_list<const char*> aNames, const char* aName = "",
                          TGlyphClassSource aSource = gcsFont) {
        std::unique_ptr<TGlyphClass> c = NewClass(aNames, aName, aSource);
        TGlyphClass* result = c.get();
        Classes().Add(std::move(c));
        return result;
    }

private:
    TFontContainer fFont;
    TOpenTypeFeatureSet* fSet;  // the font's own
};

// The names of a class's glyphs joined by blanks.
inline QString GlyphNames(const TGlyphClass& aClass) {
    QStringList names;
    for (const TGlyphContainer* g : aClass.Glyphs()) names << g->Name();
    return names.join(QLatin1Char(' '));
}

// The message of the engine's exception that aCall raises; "(no exception)" when none.
inline QString MessageOf(const std::function<void()>& aCall) {
    try {
        aCall();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("(no exception)");
}

// The bytes of a memory stream as lower-case hex pairs separated by blanks.
inline QString HexOf(TMemoryStream& aStream) {
    return QString::fromLatin1(aStream.Bytes().toHex(' '));
}

} // namespace vellumite::testing
