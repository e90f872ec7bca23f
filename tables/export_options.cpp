/*
 * Turns stored settings into one set of export options and gives the file extension that goes with
 * them. Most enumerated values pass through ReadOrdinal to ReadRanged, which checks the integer
 * before it is cast, while colour and hinting use switches because their stored numbers differ
 * from the enumerators' ordinals. Fields the constructor does not assign keep the initializers of
 * the base class.
 */
#include "tables/export_options.h"

#include "fontdata/warning_collector.h"

namespace vellumite {

// Derived destructors call this one even though it is declared pure virtual, so the definition has
// to exist for the program to link.
TAbstractTTFExportOptions::~TAbstractTTFExportOptions() = default;

QString TAbstractTTFExportOptions::FileExtension() const
{
    return ExportAsCFF ? QStringLiteral(".otf") : QStringLiteral(".ttf");
}

namespace {

// The key's value when it lies in 0 … aLast; otherwise aDefault, with a warning.
int32_t ReadRanged(const TCustomIniFile& aSettings, const QString& aSection, const char* aKey, int32_t aDefault,
                   int32_t aLast)
{
    const int32_t value = aSettings.ReadInteger(aSection, QLatin1String(aKey), aDefault);
    if (value >= 0 && value <= aLast)
        return value;
    TWarningCollector::AddFmt(QStringLiteral("Export option %s=%d in [%s] is out of range; the default %d is used"),
                              {QString::fromLatin1(aKey), value, aSection, aDefault});
    return aDefault;
}

// The key's value as an ordinal of an enumeration whose last value is aLast.
template <class E>
E ReadOrdinal(const TCustomIniFile& aSettings, const QString& aSection, const char* aKey, E aDefault, E aLast)
{
    // The cast relies on the range check before it: in an enumeration stored in eight bits, an
    // unchecked 257 would turn into ordinal 1.
    return static_cast<E>(ReadRanged(aSettings, aSection, aKey, aDefault, aLast));
}

} // namespace

TIniFileTTFExportOptions::TIniFileTTFExportOptions(const TCustomIniFile& aSettings, const QString& aSection)
{
    const QString options = QStringLiteral("options");
    ExportVar = ReadOrdinal(aSettings, aSection, "instances", evVariable, evSingleInstance);
    ExportAsCFF = aSettings.ReadInteger(aSection, QStringLiteral("outlinefmt"), 0) == 1;
    ComponentAction = ReadOrdinal(aSettings, aSection, "components", comDecomposeScaled, comDecomposeAll);
    ContourAction = ReadOrdinal(aSettings, aSection, "contours", conNoChange, conRemoveOverlap);
    // The stored number is not the TColorFormat ordinal: 1 selects cfCOLR, whose ordinal is 2, and
    // 4 selects cfBoth, whose ordinal is 1. An unknown number gives cfNone without a warning.
    switch (aSettings.ReadInteger(aSection, QStringLiteral("color"), 0)) {
    case 1: ColorFormat = cfCOLR; break;
    case 2: ColorFormat = cfSVG; break;
    case 3: ColorFormat = cfSVGCPAL; break;
    case 4: ColorFormat = cfBoth; break;
    default: ColorFormat = cfNone; break;
    }
    IncludeGlyphNames = ReadOrdinal(aSettings, aSection, "psnames", gnsNone, gnsProduction);
    // A missing key reads as 0 and gives tsvNever; a number other than 0 and 1 gives tsvDefault.
    switch (aSettings.ReadInteger(aSection, QStringLiteral("hinting"), 0)) {
    case 0: IncludeHinting = tsvNever; break;
    case 1: IncludeHinting = tsvAlways; break;
    default: IncludeHinting = tsvDefault; break;
    }
    OpenContours = ReadOrdinal(aSettings, aSection, "opencontours", ocClose, ocDoubleStroke);
    Folder = aSettings.ReadString(aSection, QStringLiteral("path"), QString());
    ExistingFiles = ReadOrdinal(aSettings, aSection, "files", efaRenameExisting, efaForceUnique);
    // These flags come from the shared section, not from aSection. Without keys, every
    // recalculation except eacMetrics is included.
    if (aSettings.ReadBool(options, QStringLiteral("automodified"), true))
        AutoCalcs.Include(eacModified);
    if (aSettings.ReadBool(options, QStringLiteral("autocharranges"), true))
        AutoCalcs.Include(eacCharRanges);
    if (aSettings.ReadBool(options, QStringLiteral("autocalcnaming"), true))
        AutoCalcs.Include(eacExtendedNames);
    if (aSettings.ReadBool(options, QStringLiteral("autocalcnaming2"), true))
        AutoCalcs.Include(eacFamilyNames);
    if (aSettings.ReadBool(options, QStringLiteral("autometrics"), false))
        AutoCalcs.Include(eacMetrics);
    WOFFVersions = ReadRanged(aSettings, aSection, "versions", 0, 2);
}

} // namespace vellumite
