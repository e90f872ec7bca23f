/*
 * Serves registry-style reads and writes from INI files through QSettings. Each call resolves its
 * root key to a file, turns the backslashed key path into a group and the value name into an
 * escaped entry, then opens a QSettings of its own, so this class keeps no state between calls.
 * Reads treat a missing file as a missing value, while writes and deletes are refused for any root
 * but the current user's.
 */
#include "platform/settingsstore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "platform/folders.h"

namespace vellumite {

namespace {

constexpr const char* kStoreFile = "Ostrel-Hub/registry.ini";

// "\Software\Ostrel-Hub\Vellumite" → "Software/Ostrel-Hub/Vellumite"
QString GroupOf(const QString& key) {
    // Skipping empty parts drops leading, trailing and doubled backslashes, which would otherwise
    // leave empty group names in the path.
    QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('/'));
}

QString KeyOf(const QString& key, const QString& name) {
    const QString group = GroupOf(key);
    // QSettings treats "/" and "\" in a value name as group separators; a value
    // name keeps them by escaping through percent forms.
    QString escaped = name;
    // The percent sign must go first, or the ones added by the next two replacements would be
    // escaped again: "a/b%" becomes "a%2Fb%25".
    escaped.replace(QLatin1Char('%'), QStringLiteral("%25"));
    escaped.replace(QLatin1Char('/'), QStringLiteral("%2F"));
    escaped.replace(QLatin1Char('\\'), QStringLiteral("%5C"));
    if (escaped.isEmpty()) escaped = QStringLiteral("@Default");
    return group.isEmpty() ? escaped : group + QLatin1Char('/') + escaped;
}

} // namespace

QString TSettingsStore::FileName(TRootKey root) {
    if (root == TRootKey::HKEY_CURRENT_USER) {
        // This path is returned even when the file does not exist yet, so that a first write can
        // create it; readers check for the file themselves.
        const QString config = UserConfigFolder();
        return config.isEmpty() ? QString() : config + QLatin1Char('/') + kStoreFile;
    }
    const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    // The first entry is the user's own folder; the machine's folders follow.
    for (int i = 1; i < dirs.size(); ++i) {
        const QString candidate = dirs[i] + QLatin1Char('/') + kStoreFile;
        if (QFileInfo::exists(candidate)) return candidate;
    }
    return QString();
}

std::optional<QVariant> TSettingsStore::ReadValue(TRootKey root, const QString& key, const QString& name) {
    const QString file = FileName(root);
    if (file.isEmpty() || !QFileInfo::exists(file)) return std::nullopt;
    QSettings settings(file, QSettings::IniFormat);
    const QString k = KeyOf(key, name);
    // Asking first keeps a stored empty value apart from an absent one.
    if (!settings.contains(k)) return std::nullopt;
    return settings.value(k);
}

QString TSettingsStore::ReadString(TRootKey root, const QString& key, const QString& name) {
    auto value = ReadValue(root, key, name);
    if (!value || !value->canConvert<QString>()) return QString();
    return value->toString();
}

bool TSettingsStore::WriteValue(TRootKey root, const QString& key, const QString& name, const QVariant& value) {
    if (root != TRootKey::HKEY_CURRENT_USER) return false;
    const QString file = FileName(root);
    if (file.isEmpty()) return false;
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(KeyOf(key, name), value);
    // setValue only changes memory; syncing here makes status() report whether the file itself
    // could be written.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool TSettingsStore::DeleteValue(TRootKey root, const QString& key, const QString& name) {
    if (root != TRootKey::HKEY_CURRENT_USER) return false;
    const QString file = FileName(root);
    if (file.isEmpty() || !QFileInfo::exists(file)) return false;
    QSettings settings(file, QSettings::IniFormat);
    const QString k = KeyOf(key, name);
    if (!settings.contains(k)) return false;
    settings.remove(k);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool TSettingsStore::KeyExists(TRootKey root, const QString& key) {
    const QString file = FileName(root);
    if (file.isEmpty() || !QFileInfo::exists(file)) return false;
    QSettings settings(file, QSettings::IniFormat);
    const QString group = GroupOf(key);
    if (group.isEmpty()) return true;
    // A key exists only through values stored in it or below it. The added slash keeps
    // "Software/Foo" from matching "Software/FooBar/x".
    for (const QString& k : settings.allKeys())
        if (k.startsWith(group + QLatin1Char('/'))) return true;
    return false;
}

} // namespace vellumite
