#pragma once
// The character data the font document's tests need: the Unicode character table and
// blocks of Debian's unicode-data package and the production glyph names built from
// them, loaded once per test program and installed as the globals for a scope.

#include <QByteArray>
#include <QString>

#include <ostream>

#include "fontdata/adobe_glyph_list.h"
#include "fontdata/carried_data.h"
#include "fontdata/production_glyph_names.h"
#include "fontdata/unicode_blocks.h"
#include "fontdata/unicode_names.h"
#include "platform/streams.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& aText, std::ostream* aOut) { *aOut << '"' << aText.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vellumite::testing {

struct TFontTestData {
    TUnicodeNames names;
    TUnicodeBlocks blocks;
    TGlyphNames adobe;
    TGlyphNames production;

    TFontTestData() {
        names.LoadFromFile("/usr/share/unicode/UnicodeData.txt");
        blocks.LoadFromFile("/usr/share/unicode/Blocks.txt");
        blocks.CalculateBlockSizes(names);
        const QByteArray value = CarriedValue("qzkRIAGLFN");
        TMemoryStream ms(value.mid(1 + static_cast<uint8_t>(value.at(0))));
        adobe.LoadFromStream(ms);
        // The production names are made the way the font-data loader makes them,
        // with the character table and the Adobe list installed.
        TUnicodeNames* oldNames = GlobalUnicodeNames;
        TGlyphNames* oldAdobe = GlobalAdobeGlyphList;
        GlobalUnicodeNames = &names;
        GlobalAdobeGlyphList = &adobe;
        AddProductionGlyphNames(names, production);
        production.SortByCodepoint();
        GlobalUnicodeNames = oldNames;
        GlobalAdobeGlyphList = oldAdobe;
    }

    static TFontTestData& Get() {
        static TFontTestData* data = new TFontTestData;
        return *data;
    }
};

// Installs the data as the global lists for its lifetime.
class TFontTestDataScope {
public:
    TFontTestDataScope() {
        TFontTestData& d = TFontTestData::Get();
        GlobalUnicodeNames = &d.names;
        GlobalUnicodeBlocks = &d.blocks;
        GlobalAdobeGlyphList = &d.adobe;
        GlobalNewGlyphNames = &d.production;
    }
    ~TFontTestDataScope() {
        GlobalUnicodeNames = nullptr;
        GlobalUnicodeBlocks = nullptr;
        GlobalAdobeGlyphList = nullptr;
        GlobalNewGlyphNames = nullptr;
    }
    TFontTestDataScope(const TFontTestDataScope&) = delete;
    TFontTestDataScope& operator=(const TFontTestDataScope&) = delete;
};

} // namespace vellumite::testing
