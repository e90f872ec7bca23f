#pragma once
// The installed fonts of the system, as fontconfig knows them.

#include <QList>
#include <QString>
#include <QStringList>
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

// The files of every installed font, as fontconfig reports them (absolute paths,
// each once, in no particular order). False when fontconfig cannot be loaded.
// Every call reads fontconfig's configuration afresh, so fonts installed since the
// last call are seen.
bool InstalledFontFiles(QStringList& aFiles);

// The files of the installed fonts one of whose full names is aFullName (fontconfig
// compares full names ignoring case), each once. False when fontconfig cannot be
// loaded.
bool InstalledFontFilesOfFullName(const QString& aFullName, QStringList& aFiles);

// Rescans one font folder and writes its fontconfig cache, so that the fonts just
// copied into it are known to every program. False when the folder could not be
// scanned.
bool RefreshFontFolder(const QString& aFolder);

} // namespace vellumite
