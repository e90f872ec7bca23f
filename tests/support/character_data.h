#pragma once
// The character data tests need, loaded once per test program: the Unicode character
// table, blocks and scripts of Debian's unicode-data package, the Adobe glyph list the
// program carries, and the production glyph names built from them the way the
// font-data loader builds them. A scope installs them as the global lists.

#include <QByteArray>

#include "fontdata/adobe_glyph_list.h"
#include "fontdata/carried_data.h"
#include "fontdata/production_glyph_names.h"
#include "fontdata/unicode_blocks.h"
#include "fontdata/unicode_names.h"
#include "fontdata/unicode_scripts.h"
#include "platform/streams.h"

namespace vellumite::testing {

// Reads the Adobe glyph list the program carries into aList.
inline void LoadCarriedAdobeGlyphList(TGlyphNames& aList)
{
    const QByteArray value = CarriedValue("qzkRIAGLFN");
    TMemoryStream ms(value.mid(1 + static_cast<uint8_t>(value.at(0))));
    aList.LoadFromStream(ms);
}

struct TCharacterData {
    TUnicodeNames names;
    TUnicodeBlocks blocks;
    TUnicodeScripts scripts;
    TGlyphNames adobe;
    TGlyphNames production;

    TCharacterData()
    {
        names.LoadFromFile("/usr/share/unicode/UnicodeData.txt");
        blocks.LoadFromFile("/usr/share/unicode/Blocks.txt");
        blocks.CalculateBlockSizes(names);
        scripts.LoadFromFile("/usr/share/unicode/Scripts.txt");
        LoadCarriedAdobeGlyphList(adobe);
        adobe.SortByCodepoint();
        // The loader makes the production names with the character table, the scripts
        // and the Adobe list installed.
        TUnicodeNames* oldNames = GlobalUnicodeNames;
        TUnicodeScripts* oldScripts = GlobalUnicodeScripts;
        TGlyphNames* oldAdobe = GlobalAdobeGlyphList;
        GlobalUnicodeNames = &names;
        GlobalUnicodeScripts = &scripts;
        GlobalAdobeGlyphList = &adobe;
        AddProductionGlyphNames(names, production);
        production.SortByCodepoint();
        GlobalUnicodeNames = oldNames;
        GlobalUnicodeScripts = oldScripts;
        GlobalAdobeGlyphList = oldAdobe;
    }

    // Loaded on first use, kept to the end of the program.
    static TCharacterData& Get()
    {
        static TCharacterData* data = new TCharacterData;
        return *data;
    }
};

// Installs the data as the global lists for its lifetime; the lists installed before
// come back afterwards.
class TCharacterDataScope {
public:
    TCharacterDataScope()
    {
        TCharacterData& d = TCharacterData::Get();
        GlobalUnicodeNames = &d.names;
        GlobalUnicodeBlocks = &d.blocks;
        GlobalUnicodeScripts = &d.scripts;
        GlobalAdobeGlyphList = &d.adobe;
        GlobalNewGlyphNames = &d.production;
    }
    ~TCharacterDataScope()
    {
        GlobalUnicodeNames = fNames;
        GlobalUnicodeBlocks = fBlocks;
        GlobalUnicodeScripts = fScripts;
        GlobalAdobeGlyphList = fAdobe;
        GlobalNewGlyphNames = fProduction;
    }
    TCharacterDataScope(const TCharacterDataScope&) = delete;
    TCharacterDataScope& operator=(const TCharacterDataScope&) = delete;

private:
    TUnicodeNames* fNames = GlobalUnicodeNames;
    TUnicodeBlocks* fBlocks = GlobalUnicodeBlocks;
    TUnicodeScripts* fScripts = GlobalUnicodeScripts;
    TGlyphNames* fAdobe = GlobalAdobeGlyphList;
    TGlyphNames* fProduction = GlobalNewGlyphNames;
};

} // namespace vellumite::testing
