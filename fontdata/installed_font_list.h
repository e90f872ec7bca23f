#pragma once
// A list of installed font faces: family, style, outline kind and weight of each,
// with the file it comes from. The program keeps one such list for its whole run.

#include <QString>
#include <cstdint>

#include "fontdata/font_data_types.h"
#include "platform/genericlist.h"

namespace vellumite {

class TBaseFontItem {
public:
    TBaseFontItem() = default;
    virtual ~TBaseFontItem() = default;

    // Copies the six face fields.
    void Assign(const TBaseFontItem& aSource);
    // "OpenType TT", "TrueType", ... ("Unknown type" for an unknown or damaged file).
    QString FontTypeToString() const;
    // The key that sorts faces by kind: OpenType TrueType first, then CFF, TrueType,
    // collections, PostScript, raster, vector.
    QString FontTypeToSortString() const;

    QString FontFamilyName;
    QString Style;
    TFontDataType FVFontType = fdtUnknown;
    int32_t Weight = 0;
    bool Regular = false;
    bool Italic = false;
};

class TFontItem : public TBaseFontItem {
public:
    QString FileName;
    int32_t FileSize = 0;
    int32_t CollectionIndex = 0;
    int32_t TouchCount = 0;
    bool Selected = false;
};

class TInstalledFonts : public TObjectList<TFontItem> {
public:
    void ClearSelection();
    // The first item of the same weight, regular and italic flags and family name
    // (exact) whose file is aFilename (file names compare exactly, as the file system
    // does); none when there is none.
    TFontItem* FindSimilar(const QString& aFilename, const TBaseFontItem& aFontItem) const;
    // The item, or none when aIndex is out of range.
    TFontItem* GetSafeItem(int32_t aIndex) const;
};

// The program's list, created on first use and freed at exit.
TInstalledFonts& InstalledFonts();

} // namespace vellumite
