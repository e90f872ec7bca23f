#pragma once
// The options of one font export: outline kind, which glyphs, how components,
// contours, colour, hinting and glyph names are treated, the recalculations to run,
// the target and the policy for existing files.
#include <QString>
#include <cstdint>

#include "fontdata/font_data_types.h"
#include "platform/enumset.h"
#include "platform/inifiles.h"

namespace vellumite {

// Ordinals are stored in settings files: never reorder.
enum TGlyphNameStyle : uint8_t { gnsNone, gnsRelease, gnsProduction };
enum TContourAction : uint8_t { conNoChange, conRemoveOverlap };
enum TTTFETriStateValue : uint8_t { tsvDefault, tsvAlways, tsvNever };
using TTTFEIncludeHinting = TTTFETriStateValue;
enum TColorFormat : uint8_t { cfNone, cfBoth, cfCOLR, cfSVGCPAL, cfSVG };
enum TExportAutoCalc : uint8_t { eacModified, eacCharRanges, eacFamilyNames, eacExtendedNames, eacMetrics };
using TExportAutoCalcs = TEnumSet<TExportAutoCalc>;
enum TFontDestination : uint8_t { fdDesktop, fdWeb };
enum TExportVar : uint8_t { evVariable, evAllMasters, evAllInstances, evSingleInstance };
enum TExistingFileAction : uint8_t { efaRenameExisting, efaOverwrite, efaSkip, efaForceUnique };

class TAbstractTTFExportOptions {
public:
    TAbstractTTFExportOptions() = default;
    virtual ~TAbstractTTFExportOptions() = 0;

    // ".otf" for CFF outlines, else ".ttf".
    QString FileExtension() const;

    TGlyphNameStyle IncludeGlyphNames = gnsNone;
    bool ExportAsCFF = false;
    TComponentAction ComponentAction = comNoChange;
    TContourAction ContourAction = conNoChange;
    TTTFEIncludeHinting IncludeHinting = tsvDefault;
    TColorFormat ColorFormat = cfNone;
    QString Folder;
    QString FileName;
    // When not empty, replaces the family, full and PostScript names.
    QString FontFamily;
    TExportAutoCalcs AutoCalcs;
    TGlyphExportOption ExportOption = eoAll;
    TOpenContours OpenContours = ocClose;
    bool ExcludeLegacyFontData = true;
    bool ExcludeDSIG = false;
    TFontDestination FontDestination = fdDesktop;
    TExportVar ExportVar = evVariable;
    TExistingFileAction ExistingFiles = efaRenameExisting;
    // 0 WOFF and WOFF2, 1 WOFF only, 2 WOFF2 only.
    int32_t WOFFVersions = 0;
};

// The defaults, used when no settings are given.
class TCustomTTFExportOptions : public TAbstractTTFExportOptions {
public:
    TCustomTTFExportOptions() = default;
};

// The defaults, then the keys of aSection ("options.ttf", "options.woff") and of the
// shared section "options". An integer outside its enumeration keeps the default and
// adds a warning.
class TIniFileTTFExportOptions : public TAbstractTTFExportOptions {
public:
    TIniFileTTFExportOptions(const TCustomIniFile& aSettings, const QString& aSection);
};

} // namespace vellumite
