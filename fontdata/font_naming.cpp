#include "fontdata/font_naming.h"

#include "fontdata/stream_helper.h"
#include "fontdata/font_global_metrics.h"
#include "fontdata/named_instance.h"

namespace vellumite {

TFontNaming::TFontNaming() : fNameInfoList(std::make_unique<TNameInfoList>()) {}

void TFontNaming::FillFromCustom(TSingleNameList& aSingleNameList, int32_t aNameID) const
{
    for (const auto& record : *fNameInfoList)
        if (record->NameID == aNameID)
            aSingleNameList.ForceName(record->LanguageID, record->NameString);
}

void TFontNaming::LoadFromStream(TStream& aStream, TGlobalMetrics& aGlobalMetrics, TVarInstance& aVarInstance)
{
    TStreamHelper h(aStream);
    const int32_t version = h.ReadInteger();
    if (version >= 3) {
        fNameInfoList->LoadFromStream(aStream);
        if (version <= 4)
            fNameInfoList->UpdateTagsToV5();
    }
    if (version >= 4)
        h.ReadByte();
    auto readDefault = [&](TSingleNameList& set) { set.SetDefaultName(h.ReadString()); };
    TGlobalMetrics& gm = aGlobalMetrics;
    TVarInstance& vi = aVarInstance;
    if (version >= 1) {
        readDefault(*vi.fNameFullFontName);
        readDefault(*vi.fNameFontFamily);
        readDefault(gm.NameCopyright());
    }
    if (version >= 2) {
        readDefault(*vi.fNameFontSubfamily);
        readDefault(gm.FontName());
        readDefault(*vi.fStyleName);
        readDefault(*vi.fNameWWSFamily);
        readDefault(*vi.fNameWWSSubfamily);
        readDefault(*vi.fNameVersion);
        readDefault(*vi.fNameUniqueFontID);
        readDefault(*vi.fNamePostScript);
        readDefault(*vi.fNamePostScriptCIDFindfontName);
        readDefault(*vi.fNameCompatibleFull);
        readDefault(gm.NameSample());
        readDefault(gm.NameTrademark());
        readDefault(gm.NameLicense());
        readDefault(gm.NameLicenseURL());
        readDefault(gm.NameVendor());
        readDefault(gm.NameVendorURL());
        readDefault(gm.NameDesigner());
        readDefault(gm.NameDesignerURL());
        readDefault(gm.NameDescription());
    }
    if (version >= 7) {
        readDefault(gm.NamePaletteBackgroundLight());
        readDefault(gm.NamePaletteBackgroundDark());
        readDefault(gm.NameVarPostScriptPrefix());
    }
    if (version < 1)
        return;
    const struct {
        TSingleNameList* set;
        int32_t id;
    } custom[] = {
        {&gm.NameCopyright(), 0},
        {vi.fNameFontFamily.get(), 1},
        {vi.fNameFontSubfamily.get(), 2},
        {vi.fNameUniqueFontID.get(), 3},
        {vi.fNameFullFontName.get(), 4},
        {vi.fNameVersion.get(), 5},
        {vi.fNamePostScript.get(), 6},
        {&gm.NameTrademark(), 7},
        {&gm.NameVendor(), 8},
        {&gm.NameDesigner(), 9},
        {&gm.NameDescription(), 10},
        {&gm.NameVendorURL(), 11},
        {&gm.NameDesignerURL(), 12},
        {&gm.NameLicense(), 13},
        {&gm.NameLicenseURL(), 14},
        {&gm.FontName(), 16},
        {vi.fStyleName.get(), 17},
        {vi.fNameCompatibleFull.get(), 18},
        {&gm.NameSample(), 19},
        {vi.fNamePostScriptCIDFindfontName.get(), 20},
        {vi.fNameWWSFamily.get(), 21},
        {vi.fNameWWSSubfamily.get(), 22},
        {&gm.NamePaletteBackgroundLight(), 23},
        {&gm.NamePaletteBackgroundDark(), 24},
        {&gm.NameVarPostScriptPrefix(), 25},
    };
    for (const auto& c : custom)
        FillFromCustom(*c.set, c.id);
}

} // namespace vellumite
