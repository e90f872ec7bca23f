#pragma once
// Installed font files and font installation. Which files are installed, and which
// file belongs to a font of a given full name, is fontconfig's answer; installing
// copies a font file into the user's font folder and refreshes fontconfig there.
// Paths compare case-sensitively, as the file system does.

#include <QString>
#include <QStringList>

namespace vellumite {

// The paths of every installed font file, sorted, each once.
class TRegistryFontFileNames {
public:
    TRegistryFontFileNames() = default;
    virtual ~TRegistryFontFileNames() = default;

    // Refills the list from fontconfig; empty when fontconfig cannot be loaded.
    void ReadAll();
    int Count() const { return int(fFiles.size()); }
    const QString& Strings(int aIndex) const { return fFiles.at(aIndex); }
    // Whether aFileName is in the list: the whole path, with "." and ".." parts and
    // doubled separators resolved; a path that reaches a listed file through a link
    // counts as that file.
    bool Contains(const QString& aFileName) const;

private:
    QStringList fFiles;
};

// Whether aFileName is an installed font file.
bool IsFontFileInstalled(const QString& aFileName);

// The installed file of the font whose full name is aFullName (ignoring case, as
// fontconfig compares names); when several are, the first in path order. False and
// an empty aFileName when there is none. Raises Exception when fontconfig cannot be
// read at all.
bool FindInstalledFontFile(const QString& aFullName, QString& aFileName);

// The file name a font of full name aFullName is installed under: the full name
// without what a file name cannot hold (separators, control characters, leading
// dots, so no ".." either), followed by aExtension (".ttf" or ".otf", taken as is
// only when it is one of the font extensions; ".ttf" otherwise).
QString InstallFontFileName(const QString& aFullName, const QString& aExtension);

// Installs the font file aFileName for the current user: copies it into the user's
// font folder (created when missing) under InstallFontFileName, a name that is free
// there (an existing file is never replaced), and refreshes fontconfig's cache of the
// folder. On success aInstalledFile is the new file; on failure aReason says why and
// nothing is left behind.
bool InstallFontFile(const QString& aFileName, const QString& aFullName, QString& aInstalledFile, QString& aReason);

// The texts of the install command.
extern const char* const kFontAlreadyInstalledText;  // "%s": full name
extern const char* const kFontInstalledText;         // "%s": full name
extern const char* const kFontNotInstalledText;      // "%s": full name, "%s": reason

} // namespace vellumite
