#include "fontdata/installed_font_list.h"

namespace vellumite {

void TBaseFontItem::Assign(const TBaseFontItem& aSource) {
    FontFamilyName = aSource.FontFamilyName;
    Style = aSource.Style;
    FVFontType = aSource.FVFontType;
    Weight = aSource.Weight;
    Regular = aSource.Regular;
    Italic = aSource.Italic;
}

QString TBaseFontItem::FontTypeToString() const {
    switch (FVFontType) {
    case fdtRaster: return QStringLiteral("Raster");
    case fdtVector: return QStringLiteral("Vector");
    case fdtPostScript: return QStringLiteral("PostScript Type 1");
    case fdtTrueTypeCollectionTT: return QStringLiteral("OpenType Collection TT");
    case fdtTrueTypeCollectionCFF: return QStringLiteral("OpenType Collection CFF");
    case fdtTrueType: return QStringLiteral("TrueType");
    case fdtOpenTypeTT: return QStringLiteral("OpenType TT");
    case fdtOpenTypeTTVar: return QStringLiteral("OpenType TT (VAR)");
    case fdtOpenTypeCFF: return QStringLiteral("OpenType CFF");
    case fdtOpenTypeCFFVar: return QStringLiteral("OpenType CFF (VAR)");
    case fdtPostScriptMM: return QStringLiteral("Multiple master");
    case fdtUnknown:
    case fdtError: break;
    }
    return QStringLiteral("Unknown type");
}

QString TBaseFontItem::FontTypeToSortString() const {
    switch (FVFontType) {
    case fdtRaster: return QStringLiteral("F");
    case fdtVector: return QStringLiteral("G");
    case fdtPostScript: return QStringLiteral("E");
    case fdtTrueTypeCollectionTT:
    case fdtTrueTypeCollectionCFF: return QStringLiteral("D");
    case fdtTrueType: return QStringLiteral("C");
    case fdtOpenTypeTT: return QStringLiteral("A");
    case fdtOpenTypeTTVar: return QStringLiteral("AV");
    case fdtOpenTypeCFF: return QStringLiteral("B");
    case fdtOpenTypeCFFVar: return QStringLiteral("BV");
    case fdtPostScriptMM:
    case fdtUnknown:
    case fdtError: break;
    }
    return QStringLiteral("H");
}

void TInstalledFonts::ClearSelection() {
    for (const auto& item : *this) item->Selected = false;
}

TFontItem* TInstalledFonts::FindSimilar(const QString& aFilename, const TBaseFontItem& aFontItem) const {
    for (const auto& item : *this) {
        if (item->Weight == aFontItem.Weight && item->Regular == aFontItem.Regular &&
            item->Italic == aFontItem.Italic && item->FontFamilyName == aFontItem.FontFamilyName &&
            item->FileName == aFilename)
            return item.get();
    }
    return nullptr;
}

TFontItem* TInstalledFonts::GetSafeItem(int32_t aIndex) const {
    if (aIndex < 0 || aIndex >= Count()) return nullptr;
    return Items(aIndex);
}

TInstalledFonts& InstalledFonts() {
    static TInstalledFonts list;
    return list;
}

} // namespace vellumite
