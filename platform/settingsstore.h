#pragma once
// The settings store in place of the system registry: one INI file per root key,
// keeping the key paths (backslashes become groups) and the value names.
//   HKEY_CURRENT_USER:  $XDG_CONFIG_HOME/Ostrel-Hub/registry.ini (read and write)
//   HKEY_LOCAL_MACHINE: the first "Ostrel-Hub/registry.ini" found in the system
//                       configuration folders ($XDG_CONFIG_DIRS, /etc/xdg); read only
// There is one view; the 64-bit and 32-bit views of the registry are the same here.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace vellumite {

enum class TRootKey { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };

class TSettingsStore {
public:
    // The INI file behind a root key (empty when there is none for reading).
    static QString FileName(TRootKey root);

    static std::optional<QVariant> ReadValue(TRootKey root, const QString& key, const QString& name);
    // A text value (empty when absent or not text).
    static QString ReadString(TRootKey root, const QString& key, const QString& name);
    // False when the store cannot be written.
    static bool WriteValue(TRootKey root, const QString& key, const QString& name, const QVariant& value);
    static bool DeleteValue(TRootKey root, const QString& key, const QString& name);
    static bool KeyExists(TRootKey root, const QString& key);
};

} // namespace vellumite
