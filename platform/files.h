#pragma once
// Small file operations on paths.

#include <QString>
#include <cstdint>

namespace vellumite {

bool FileExists(const QString& path);
// Creates the file only when no file of that name exists (O_CREAT | O_EXCL), readable
// and writable by the user alone, and closes it again. False when the name is taken
// or the file cannot be created.
bool CreateFileExclusive(const QString& path);
// Copies source to target; fails (false) rather than replace an existing target.
bool CopyFileNew(const QString& source, const QString& target);
// Removes the file; true when no file of that name is left.
bool RemoveFile(const QString& path);

// The process's file creation mask (022 when the system does not tell it).
uint32_t ProcessUmask();
// Gives the file the permissions of a file created at its place directly: 0666 less the
// process's umask (a file made through a private temporary file is readable by its
// owner only until then).
void GiveDefaultFilePermissions(const QString& path);
// The file name with its extension (if any) replaced by aExtension (".woff"): "a.ttf"
// gives "a.woff", "a" and ".hidden" give "a.woff" and ".hidden.woff".
QString ChangeFileExtension(const QString& path, const QString& aExtension);

} // namespace vellumite
