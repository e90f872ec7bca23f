/*
 * Owns the character, glyph name and vendor lists, publishes them through global pointers and
 * fills them. The constructor creates the lists empty and hands the carried data to its
 * components; InitFontData then fills each list from a data folder file, a prepared table or the
 * carried copy. Later steps build on earlier ones: block sizes need the character names, planes
 * need the blocks, and production names need the character names. The destructor takes back the
 * global pointers that still lead to its own objects.
 */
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
    // A stream stays where its last reader left it, so without the rewind a second load would
    // start at the end of the data.
    component.Resource().MemoryStream.SetPosition(0);
    return component.Resource().MemoryStream;
}

// Runs one loading step; an error leaves the list as far as it got.
template <typename F>
void Guarded(F&& step) {
    // Each list stands alone: when one file is bad, the steps after it still run. A flag assigned
    // from a load that throws keeps its earlier value, false.
    try {
        step();
    } catch (...) {
    }
}

// The global only borrows the object; the unique_ptr stays its owner.
template <typename T>
void Install(std::unique_ptr<T>& owner, T*& global) {
    owner = std::make_unique<T>();
    global = owner.get();
}

// The global is cleared only while it leads to this owner's object. If a second module was made
// later, its lists stay published when the first one goes.
template <typename T>
void Uninstall(std::unique_ptr<T>& owner, T*& global) {
    if (global == owner.get()) global = nullptr;
    owner.reset();
}

} // namespace

TdmGlobalNon::TdmGlobalNon() {
    // The stored values the program carries, handed to their components, which read them
    // when first used: with the prepared character table most are never read.
    qzkrgiCodepages.LoadDataOnFirstUse(CarriedValue("qzkrgiCodepages"));
    riVendors.LoadDataOnFirstUse(CarriedValue("riVendors"));
    riOmpl.LoadDataOnFirstUse(CarriedValue("riOmpl"));
    qzkRIAGLFN.LoadDataOnFirstUse(CarriedValue("qzkRIAGLFN"));
    riLegacyGlyphNames.LoadDataOnFirstUse(CarriedValue("riLegacyGlyphNames"));
    riUnicode.LoadDataOnFirstUse(CarriedValue("riUnicode"));
    riScripts.LoadDataOnFirstUse(CarriedValue("riScripts"));
    riBlocks.LoadDataOnFirstUse(CarriedValue("riBlocks"));
    riArabicShaping.LoadDataOnFirstUse(CarriedValue("riArabicShaping"));

    fAppProgress = std::make_unique<TApplicationProgress>();
    fFeatureTags = std::make_unique<TOpenTypeFeatureTagRecList>();
    // Points at a member of this object, so the destructor has to clear it as well.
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
    // The first module keeps this pointer, while the list globals set above follow the module made
    // last.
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
    // Every list made from the carried files, and the production names made from them,
    // come prepared from the build when it carries them; files of the data folder are
    // parsed.
    const TCharacterTables prepared(aPrepared ? CarriedValue(kCharacterTablesComponent) : QByteArray(),
                                    CharacterTableSources());
    // Leaves the full name of the file in path, which load hands to fromFile straight afterwards.
    auto found = [&path](const QString& folder, const char* name) {
        return TSystemUtils::GetBestDataPath(folder, QString::fromLatin1(name), path);
    };
    // One list: from the data folder's file, else from the prepared table, else parsed
    // from the carried copy. True when the carried data filled it.
    auto load = [&](const QString& folder, const char* name, auto&& fromFile, auto&& fromTable,
                    auto&& fromCarried) {
        // A file in the data folder wins over both carried forms. The false result tells the later
        // steps that data prepared from the carried files may not match this list.
        if (found(folder, name)) {
            fromFile(path);
            return false;
        }
        if (prepared.Valid()) fromTable();
        else fromCarried();
        return true;
    };
    // These stay false when the list came from the data folder or its step threw. The prepared
    // production names are taken only when all three are true, because they were made from the
    // carried data; otherwise the names are worked out from the character names now loaded.
    bool carriedNames = false, carriedScripts = false, carriedGlyphList = false;
    Guarded([&] {
        load(kUnicodeFolder, "BidiMirroring.txt", [&](const QString& file) { fUnicodeOMPL->LoadFromFile(file); },
             [&] { prepared.FillMirroring(*fUnicodeOMPL); },
             [&] { fUnicodeOMPL->LoadFromStream(Carried(riOmpl)); });
    });
    Guarded([&] {
        load(kUnicodeFolder, "ArabicShaping.txt", [&](const QString& file) { fArabicShaping->LoadFromFile(file); },
             [&] { prepared.FillArabicShaping(*fArabicShaping); },
             [&] { fArabicShaping->LoadFromStream(Carried(riArabicShaping)); });
    });
    Guarded([&] {
        carriedScripts = load(
            kUnicodeFolder, "Scripts.txt", [&](const QString& file) { fUnicodeScripts->LoadFromFile(file); },
            [&] { prepared.FillScripts(*fUnicodeScripts); },
            [&] { fUnicodeScripts->LoadFromStream(Carried(riScripts)); });
    });
    Guarded([&] {
        carriedNames = load(
            kUnicodeFolder, "UnicodeData.txt", [&](const QString& file) { fUnicodeNames->LoadFromFile(file); },
            [&] { prepared.FillUnicodeNames(*fUnicodeNames); },
            [&] { fUnicodeNames->LoadFromStream(Carried(riUnicode)); });
    });
    Guarded([&] {
        // The prepared blocks come counted over the carried character table.
        bool counted = false;
        load(kUnicodeFolder, "Blocks.txt", [&](const QString& file) { fUnicodeBlocks->LoadFromFile(file); },
             [&] {
                 // The prepared sizes hold only for the carried character names. With a
                 // UnicodeData.txt in the data folder carriedNames is false, counted stays false,
                 // and the sizes are calculated below from the names really loaded.
                 prepared.FillBlocks(*fUnicodeBlocks, carriedNames);
                 counted = carriedNames;
             },
             [&] { fUnicodeBlocks->LoadFromStream(Carried(riBlocks)); });
        Guarded([&] {
            // This needs fUnicodeNames filled, so the blocks must load after the names; the planes
            // come last because they are made from the finished blocks.
            if (!counted) fUnicodeBlocks->CalculateBlockSizes(*fUnicodeNames);
            fUnicodePlanes->FromBlocks(*fUnicodeBlocks);
        });
    });
    Guarded([&] {
        load(QString(), "vendor.dat", [&](const QString& file) { fFontVendors->LoadFromFile(file); },
             [&] { prepared.FillVendors(*fFontVendors); },
             [&] { fFontVendors->LoadFromStream(Carried(riVendors)); });
    });
    Guarded([&] {
        carriedGlyphList = load(
            QString(), "glyphlist.dat", [&](const QString& file) { fAdobeGlyphList->LoadFromFile(file); },
            [&] { prepared.FillGlyphList(*fAdobeGlyphList); },
            [&] { fAdobeGlyphList->LoadFromStream(Carried(qzkRIAGLFN)); });
        // Sorted now, while only this thread sees it: lookups by code point then search.
        fAdobeGlyphList->SortByCodepoint();
    });
    Guarded([&] {
        load(QString(), "glyphnameslegacy.dat",
             [&](const QString& file) { fLegacyGlyphNames->LoadFromFile(file); },
             [&] { prepared.FillLegacyGlyphNames(*fLegacyGlyphNames); },
             [&] { fLegacyGlyphNames->LoadFromStream(Carried(riLegacyGlyphNames)); });
    });
    // The made production names: an error here ends the loading.
    if (prepared.Valid() && carriedNames && carriedScripts && carriedGlyphList)
        prepared.AddProductionNames(*fNewGlyphNames);
    else
        AddProductionGlyphNames(*fUnicodeNames, *fNewGlyphNames);
    // Runs after the production names are in the list, so the entries of this optional file are
    // applied over them. Without the file the list stays as built.
    Guarded([&] {
        if (found(QString(), "glyphnamesnew.dat")) fNewGlyphNames->OverrideFromFile(path);
    });
    // Sorting comes last because the override may change the list, and has its own guard so that a
    // failed override does not leave the list unsorted.
    Guarded([&] { fNewGlyphNames->SortByCodepoint(); });
}

} // namespace vellumite
