#pragma once
// The user's folders (XDG base directories through QStandardPaths) and the program
// file. Every function returns a path without a trailing "/", or an empty string
// when the system cannot tell.

#include <QString>

namespace vellumite {

// $XDG_CONFIG_HOME (~/.config): settings and the settings store.
QString UserConfigFolder();
// $XDG_DATA_HOME (~/.local/share): the user's data, the template collection.
QString UserDataFolder();
// $XDG_STATE_HOME (~/.local/state): state kept between runs, error reports.
QString UserStateFolder();
// The user's documents folder.
QString DocumentsFolder();
// The user's font folder (the data folder's "fonts").
QString UserFontsFolder();
// The folder for temporary files.
QString TempFolder();
// The running program file, with links resolved.
QString ExecutableFile();

// Creates the folder with its missing parents; the folder itself is readable only by
// the user (an existing one is closed to others). True when the folder exists
// afterwards.
bool ForcePrivateFolder(const QString& folder);

} // namespace vellumite
