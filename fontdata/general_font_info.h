#pragma once
// The names and style facts of one font as its name table reports them.

#include <QString>
#include <cstdint>

#include "fontdata/font_data_types.h"

namespace vellumite {

class TGeneralFontInfoItem {
public:
    TGeneralFontInfoItem() = default;
    virtual ~TGeneralFontInfoItem() = default;

    const QString& FullFontNameKnownByWindows() const { return FFullFontNameKnownByWindows; }
    const QString& PreferredFontFamilyName() const { return FPreferredFontFamilyName; }
    const QString& FontNameForRegistry() const { return FFontNameForRegistry; }
    const QString& FontFamilyName() const { return FFontFamilyName; }
    const QString& PreferredFontStyle() const { return FPreferredFontStyle; }
    const QString& FontStyle() const { return FFontStyle; }
    const QString& FullFontName() const { return FFullFontName; }
    const QString& Copyright() const { return FCopyright; }

    // These store the value with blanks and controls trimmed from both ends.
    void SetFontNameForRegistry(const QString& v);
    void SetFontStyle(const QString& v);
    void SetFullFontName(const QString& v);
    void SetPreferredFontFamilyName(const QString& v);
    void SetPreferredFontStyle(const QString& v);
    // These store the value as given.
    void SetFontFamilyName(const QString& v) { FFontFamilyName = v; }
    void SetFullFontNameKnownByWindows(const QString& v) { FFullFontNameKnownByWindows = v; }
    void SetCopyright(const QString& v) { FCopyright = v; }

    bool Selected = false;
    uint16_t FontSelection = 0;  // OS/2 fsSelection
    uint16_t Weight = 0;         // OS/2 weight class
    uint8_t Italic = 0;
    bool IsRegular = false;
    bool IsSymbol = false;
    TFontDataType FVFontType = fdtUnknown;

private:
    QString FFullFontNameKnownByWindows;
    QString FPreferredFontFamilyName;
    QString FFontNameForRegistry;
    QString FFontFamilyName;
    QString FPreferredFontStyle;
    QString FFontStyle;
    QString FFullFontName;
    QString FCopyright;
};

} // namespace vellumite
