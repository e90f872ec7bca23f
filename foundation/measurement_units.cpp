/*
 * Supplies the fixed tables behind the page settings, namely step, decimals, name and conversion
 * factor for each unit, and maps link numbers to addresses that are handed to the desktop. The
 * functions keep no state, and an unknown unit or index gets a fallback instead of an error.
 */
#include "foundation/measurement_units.h"

#include "foundation/system_utils.h"

namespace vellumite {

double MeasurementUnitIncrement(TMeasurementUnit aUnit) { return aUnit == muMillimeters ? 1.0 : 0.1; }

int MeasurementUnitDecimals(TMeasurementUnit aUnit) { return aUnit == muMillimeters ? 1 : 2; }

QString MeasurementUnitName(TMeasurementUnit aUnit) {
    switch (aUnit) {
    case muInches: return QStringLiteral("in");
    case muCentimeters: return QStringLiteral("cm");
    case muMillimeters: return QStringLiteral("mm");
    }
    // Reached only by a value cast from outside the enumeration, since the cases above cover its
    // three members.
    return QStringLiteral("?");
}

// Each pair of units has its own direct factor, with no intermediate unit: 2 inches become 2 *
// 2.54 = 5.08 centimetres.
double ConvertMeasurement(double aValue, TMeasurementUnit aFrom, TMeasurementUnit aTo) {
    switch (aFrom) {
    case muInches:
        if (aTo == muCentimeters) return aValue * 2.54;
        if (aTo == muMillimeters) return aValue * 25.4;
        // No target matched, so control leaves the switch for the shared return of the unchanged
        // value.
        break;
    case muCentimeters:
        if (aTo == muInches) return aValue / 2.54;
        if (aTo == muMillimeters) return aValue * 10;
        break;
    case muMillimeters:
        if (aTo == muInches) return aValue / 25.4;
        if (aTo == muCentimeters) return aValue / 10;
        break;
    }
    return aValue;
}

QString WebLinkAddress(int aIndex) {
    static const char* const kHome = "https://www.ostrel-hub.example/";
    // Index 8 has no case and therefore gets the home page through the default.
    switch (aIndex) {
    case 1: return QStringLiteral("https://www.ostrel-hub.example/vellumite/support/");
    case 2: return QStringLiteral("https://www.ostrel-hub.example/news/");
    case 3: return QStringLiteral("https://www.ostrel-hub.example/shop/");
    case 4: return QStringLiteral("https://www.ostrel-hub.example/shop/upgrade/");
    case 5: return QStringLiteral("https://www.ostrel-hub.example/download/");
    case 6: return QStringLiteral("http://download.ostrel-hub.example/");
    case 7: return QStringLiteral("https://www.ostrel-hub.example/forum/");
    case 9: return QStringLiteral("https://www.ostrel-hub.example/vellumite/");
    case 10: return QStringLiteral("https://www.ostrel-hub.example/vellumite/faq/");
    case 11: return QStringLiteral("https://www.ostrel-hub.example/vellumite/manual/8/");
    case 12: return QStringLiteral("mailto:support@ostrel-hub.example");
    default: return QString::fromLatin1(kHome);
    }
}

// WebLinkAddress answers for every index, so a wrong number opens the home page and is not
// reported as a failure.
bool OpenWebLink(int aIndex) { return TSystemUtils::LaunchFile(WebLinkAddress(aIndex)); }

} // namespace vellumite
