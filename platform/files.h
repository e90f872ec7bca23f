#pragma once
// Small file operations on paths.

#include <QString>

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

} // namespace vellumite
