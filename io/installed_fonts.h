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

// The installed files of the fonts whose full name is aFullName (ignoring case, as
// fontconfig compares names), in path order, each once. Raises Exception when
// fontconfig cannot be read at all.
QStringList FindInstalledFontFiles(const QString& aFullName);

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

// Whether the installed file aFileName of a font of full name aFullName is one this
// program installed, and so one it may replace: a plain file (no link) right in the
// user's font folder under the name InstallFontFileName gives that full name, with
// ".ttf" or ".otf" and maybe a "(n)" before it (letter case aside). A font the person
// or the system installed otherwise is never taken for one.
bool IsOwnInstalledFontFile(const QString& aFileName, const QString& aFullName);

// Installs the font file aFileName in place of aReplaced, the installed files of
// the same full name aFullName, every one of which IsOwnInstalledFontFile accepts
// (else nothing is done). The new copy is written beside them first; then the others
// are removed and the copy is moved over the one kept in one step (the one under the
// name InstallFontFileName gives, else the first of the new file's extension; when
// none is of that extension, the copy takes that name anew and the last old file goes
// after it), and fontconfig's cache of the folder is refreshed. On success aInstalledFile is the new file and it
// is the only one of them left; on failure aReason says why, the copy is gone and the
// file kept is the old one.
bool ReplaceFontFile(const QString& aFileName, const QString& aFullName, const QStringList& aReplaced,
                     QString& aInstalledFile, QString& aReason);

// The texts of the install command.
extern const char* const kFontAlreadyInstalledText;  // "%s": full name
extern const char* const kFontInstalledText;         // "%s": full name
extern const char* const kFontNotInstalledText;      // "%s": full name, "%s": reason
// A font of the same full name that this program did not install.
extern const char* const kFontInstalledByOthersText;  // "%s": full name, "%s": its files

} // namespace vellumite
