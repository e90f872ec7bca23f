#include "fontdata/global_data_module.h"

#include "fontdata/adobe_glyph_list.h"
#include "fontdata/application_progress.h"
#include "fontdata/carried_data.h"
#include "fontdata/character_tables.h"
#include "fontdata/code_page_ranges.h"
#include "fontdata/font_vendors.h"
#include "fontdata/production_glyph_names.h"
#include "fontdata/unicode_scripts.h"
#include "fontdata/unicode_mirroring_joining.h"
#include "fontdata/unicode_blocks.h"
#include "fontdata/unicode_names.h"
#include "fontdata/unicode_planes.h"
#include "foundation/system_utils.h"
#include "fontdata/opentype_feature_tags.h"

namespace vellumite {

TdmGlobalNon* dmGlobalNon = nullptr;

namespace {

const QString kUnicodeFolder = QStringLiteral("Unicode");

// The carried copy of a file, from its start.
TStream& Carried(TqzkResourceInline& component) {
    component.Resource().MemoryStream.SetPosition(0);
    return component.Resource().MemoryStream;
}

// Runs one loading step; an error leaves the list as far as it got.
template <typename F>
void Guarded(F&& step) {
    try {
        step();
    } catch (...) {
    }
}

template <typename T>
void Install(std::unique_ptr<T>& owner, T*& global) {
    owner = std::make_unique<T>();
    global = owner.get();
}

template <typename T>
void Uninstall(std::unique_ptr<T>& owner, T*& global) {
    if (global == owner.get()) global = nullptr;
    owner.reset();
}

} // namespace

TdmGlobalNon::TdmGlobalNon() {
    // The stored values the program carries, handed to their components.
    qzkrgiCodepages.LoadData(CarriedValue("qzkrgiCodepages"));
    riVendors.LoadData(CarriedValue("riVendors"));
    riOmpl.LoadData(CarriedValue("riOmpl"));
    qzkRIAGLFN.LoadData(CarriedValue("qzkRIAGLFN"));
    riLegacyGlyphNames.LoadData(CarriedValue("riLegacyGlyphNames"));
    riUnicode.LoadData(CarriedValue("riUnicode"));
    riScripts.LoadData(CarriedValue("riScripts"));
    riBlocks.LoadData(CarriedValue("riBlocks"));
    riArabicShaping.LoadData(CarriedValue("riArabicShaping"));

    fAppProgress = std::make_unique<TApplicationProgress>();
    fFeatureTags = std::make_unique<TOpenTypeFeatureTagRecList>();
    GlobalCodePagesResource = &qzkrgiCodepages;
    Install(fUnicodeOMPL, GlobalUnicodeOMPL);
    Install(fArabicShaping, GlobalArabicShaping);
    Install(fUnicodeScripts, GlobalUnicodeScripts);
    Install(fUnicodeNames, GlobalUnicodeNames);
    Install(fUnicodeBlocks, GlobalUnicodeBlocks);
    Install(fUnicodePlanes, GlobalUnicodePlanes);
    Install(fFontVendors, GlobalFontVendors);
    Install(fAdobeGlyphList, GlobalAdobeGlyphList);
    Install(fLegacyGlyphNames, GlobalLegacyGlyphNames);
    Install(fNewGlyphNames, GlobalNewGlyphNames);
    if (!dmGlobalNon) dmGlobalNon = this;
}

TdmGlobalNon::~TdmGlobalNon() {
    Uninstall(fNewGlyphNames, GlobalNewGlyphNames);
    Uninstall(fLegacyGlyphNames, GlobalLegacyGlyphNames);
    Uninstall(fAdobeGlyphList, GlobalAdobeGlyphList);
    Uninstall(fFontVendors, GlobalFontVendors);
    Uninstall(fUnicodePlanes, GlobalUnicodePlanes);
    Uninstall(fUnicodeBlocks, GlobalUnicodeBlocks);
    Uninstall(fUnicodeNames, GlobalUnicodeNames);
    Uninstall(fUnicodeScripts, GlobalUnicodeScripts);
    Uninstall(fArabicShaping, GlobalArabicShaping);
    Uninstall(fUnicodeOMPL, GlobalUnicodeOMPL);
    if (GlobalCodePagesResource == &qzkrgiCodepages) GlobalCodePagesResource = nullptr;
    fFeatureTags.reset();
    fAppProgress.reset();
    if (dmGlobalNon == this) dmGlobalNon = nullptr;
}

void TdmGlobalNon::InitFontData(bool aPrepared) {
    QString path;
    // The character table and the production names made from the carried files come
    // prepared from the build when it carries them; files of the data folder are parsed.
    const TCharacterTables prepared(aPrepared ? CarriedValue(kCharacterTablesComponent) : QByteArray(),
                                    CharacterTableSources());
    bool carriedNames = false, carriedScripts = false, carriedGlyphList = false;
    auto found = [&path](const QString& folder, const char* name) {
        return TSystemUtils::GetBestDataPath(folder, QString::fromLatin1(name), path);
    };
    Guarded([&] {
        if (found(kUnicodeFolder, "BidiMirroring.txt")) fUnicodeOMPL->LoadFromFile(path);
        else fUnicodeOMPL->LoadFromStream(Carried(riOmpl));
    });
    Guarded([&] {
        if (found(kUnicodeFolder, "ArabicShaping.txt")) fArabicShaping->LoadFromFile(path);
        else fArabicShaping->LoadFromStream(Carried(riArabicShaping));
    });
    Guarded([&] {
        if (found(kUnicodeFolder, "Scripts.txt")) fUnicodeScripts->LoadFromFile(path);
        else {
            fUnicodeScripts->LoadFromStream(Carried(riScripts));
            carriedScripts = true;
        }
    });
    Guarded([&] {
        if (found(kUnicodeFolder, "UnicodeData.txt")) fUnicodeNames->LoadFromFile(path);
        else {
            if (prepared.Valid()) prepared.FillUnicodeNames(*fUnicodeNames);
            else fUnicodeNames->LoadFromStream(Carried(riUnicode));
            carriedNames = true;
        }
    });
    Guarded([&] {
        if (found(kUnicodeFolder, "Blocks.txt")) fUnicodeBlocks->LoadFromFile(path);
        else fUnicodeBlocks->LoadFromStream(Carried(riBlocks));
        Guarded([&] {
            fUnicodeBlocks->CalculateBlockSizes(*fUnicodeNames);
            fUnicodePlanes->FromBlocks(*fUnicodeBlocks);
        });
    });
    Guarded([&] {
        if (found(QString(), "vendor.dat")) fFontVendors->LoadFromFile(path);
        else fFontVendors->LoadFromStream(Carried(riVendors));
    });
    Guarded([&] {
        if (found(QString(), "glyphlist.dat")) fAdobeGlyphList->LoadFromFile(path);
        else {
            fAdobeGlyphList->LoadFromStream(Carried(qzkRIAGLFN));
            carriedGlyphList = true;
        }
        // Sorted now, while only this thread sees it: lookups by code point then search.
        fAdobeGlyphList->SortByCodepoint();
    });
    Guarded([&] {
        if (found(QString(), "glyphnameslegacy.dat")) fLegacyGlyphNames->LoadFromFile(path);
        else fLegacyGlyphNames->LoadFromStream(Carried(riLegacyGlyphNames));
    });
    // The made production names: an error here ends the loading.
    if (prepared.Valid() && carriedNames && carriedScripts && carriedGlyphList)
        prepared.AddProductionNames(*fNewGlyphNames);
    else
        AddProductionGlyphNames(*fUnicodeNames, *fNewGlyphNames);
    Guarded([&] {
        if (found(QString(), "glyphnamesnew.dat")) fNewGlyphNames->OverrideFromFile(path);
    });
    Guarded([&] { fNewGlyphNames->SortByCodepoint(); });
}

} // namespace vellumite
