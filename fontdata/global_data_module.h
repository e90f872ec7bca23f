#pragma once
// The non-visual module that owns the engine's process-wide character data: it
// creates the global lists, carries the data files the program needs even without
// its data folder, and fills the lists from the data folder or from those copies.

#include <QStringList>
#include <memory>

#include "fontdata/resource_group_inline.h"
#include "fontdata/resource_inline.h"

namespace vellumite {

class TApplicationProgress;
class TOpenTypeFeatureTagRecList;
class TUnicodeOMPL;
class TUnicodeArabicShapingEntries;
class TUnicodeScripts;
class TUnicodeNames;
class TUnicodeBlocks;
class TUnicodePlanes;
class TFontVendors;
class TGlyphNames;
class TLegacyGlyphNameList;

class TdmGlobalNon {
public:
    // Loads the carried components, then creates the empty globals.
    TdmGlobalNon();
    // Frees the globals in the reverse order of their creation.
    virtual ~TdmGlobalNon();
    TdmGlobalNon(const TdmGlobalNon&) = delete;
    TdmGlobalNon& operator=(const TdmGlobalNon&) = delete;

    // Fills the globals: each file from the data folder when it is there, else from
    // the copy the program carries. A failing step leaves its list as far as it got.
    // The lists filled from the carried copies and the production names made from them
    // come from the table the build prepared (fontdata/character_tables.h) unless
    // aPrepared is false, when they are parsed and made as the data folder's files are.
    void InitFontData(bool aPrepared = true);

    TApplicationProgress& ApplicationProgress() const { return *fAppProgress; }
    QStringList& PreviewText() { return fPreviewText; }
    TOpenTypeFeatureTagRecList& FeatureTags() const { return *fFeatureTags; }

    // The carried components.
    TqzkResourceGroupInline qzkrgiCodepages;
    TqzkResourceInline riVendors;
    TqzkResourceInline riOmpl;
    TqzkResourceInline qzkRIAGLFN;
    TqzkResourceInline riLegacyGlyphNames;
    TqzkResourceInline riUnicode;
    TqzkResourceInline riScripts;
    TqzkResourceInline riBlocks;
    TqzkResourceInline riArabicShaping;

private:
    std::unique_ptr<TApplicationProgress> fAppProgress;
    QStringList fPreviewText;
    std::unique_ptr<TOpenTypeFeatureTagRecList> fFeatureTags;

    std::unique_ptr<TUnicodeOMPL> fUnicodeOMPL;
    std::unique_ptr<TUnicodeArabicShapingEntries> fArabicShaping;
    std::unique_ptr<TUnicodeScripts> fUnicodeScripts;
    std::unique_ptr<TUnicodeNames> fUnicodeNames;
    std::unique_ptr<TUnicodeBlocks> fUnicodeBlocks;
    std::unique_ptr<TUnicodePlanes> fUnicodePlanes;
    std::unique_ptr<TFontVendors> fFontVendors;
    std::unique_ptr<TGlyphNames> fAdobeGlyphList;
    std::unique_ptr<TLegacyGlyphNameList> fLegacyGlyphNames;
    std::unique_ptr<TGlyphNames> fNewGlyphNames;
};

// The single instance, created at start-up.
extern TdmGlobalNon* dmGlobalNon;

} // namespace vellumite
