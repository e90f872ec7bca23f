#pragma once
// Measurement units of the page settings, and the maker's web pages.

#include <QString>

namespace vellumite {

enum class TMeasurementUnit { muInches = 0, muCentimeters = 1, muMillimeters = 2 };
using enum TMeasurementUnit;

// The step of a spin edit: 1 for millimetres, 0.1 otherwise.
double MeasurementUnitIncrement(TMeasurementUnit aUnit);
// 1 for millimetres, 2 otherwise.
int MeasurementUnitDecimals(TMeasurementUnit aUnit);
// "in", "cm", "mm", or "?" for any other value.
QString MeasurementUnitName(TMeasurementUnit aUnit);
// The same unit, or a value outside the three, returns the value unchanged.
double ConvertMeasurement(double aValue, TMeasurementUnit aFrom, TMeasurementUnit aTo);

// The address of web page `aIndex` (0 home, 1 support, 2 news, 3 shop, 4 upgrade,
// 5 download, 6 official download, 7 forum, 9 product, 10 questions, 11 manual,
// 12 e-mail to support); any other index is the home page.
QString WebLinkAddress(int aIndex);
// Opens the page; true when it could be handed to the desktop.
bool OpenWebLink(int aIndex);

} // namespace vellumite
