#pragma once
// The installed fonts of the system, as fontconfig knows them.

#include <QList>
#include <QString>
#include <cstdint>

namespace vellumite {

// One installed face of a family: its OS/2 weight class (400 regular, 700 bold)
// and whether it slants (italic or oblique).
struct TInstalledFace {
    int32_t Weight = 400;
    bool Italic = false;
};

// Every installed face whose family name matches (case-insensitively, as
// fontconfig compares family names); empty when none or fontconfig fails.
QList<TInstalledFace> InstalledFacesOfFamily(const QString& familyName);

} // namespace vellumite
