/*
 * Turns a progress state into a property map and broadcasts it with the application's URI as a
 * D-Bus signal, so no reply is awaited.
 */
#include "app/unity_launcher.h"

#include <QCryptographicHash>
#include <QDBusMessage>

namespace vellumite {

const QString TUnityLauncherSink::kInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");

TUnityLauncherSink::TUnityLauncherSink(const QString& aDesktopId, const QDBusConnection& aBus)
    : fUri(QStringLiteral("application://%1.desktop").arg(aDesktopId)), fBus(aBus) {}

// Hashing the URI gives a fixed run of hex digits, which are valid in an object path where the
// URI's colon and dots are not.
QString TUnityLauncherSink::ObjectPath(const QString& aUri) {
    const QByteArray digest = QCryptographicHash::hash(aUri.toUtf8(), QCryptographicHash::Md5).toHex();
    return QStringLiteral("/com/canonical/unity/launcherentry/") + QString::fromLatin1(digest);
}

QVariantMap TUnityLauncherSink::Properties(TProgressState aState, int32_t aPosition, int32_t aMax) {
    const bool positioned = aState == pbsNormal || aState == pbsError || aState == pbsPaused;
    double progress = 0;
    // Position 30 of 120 gives 0.25. A maximum of 0 or less leaves 0 and avoids the division;
    // positions outside the range are clamped.
    if (positioned && aMax > 0) progress = qBound(0.0, static_cast<double>(aPosition) / aMax, 1.0);
    return {{QStringLiteral("progress-visible"), positioned},
            {QStringLiteral("progress"), progress},
            {QStringLiteral("urgent"), aState == pbsError}};
}

void TUnityLauncherSink::ShowProgress(TProgressState aState, int32_t aPosition, int32_t aMax) {
    if (!fBus.isConnected()) return;
    QDBusMessage signal = QDBusMessage::createSignal(ObjectPath(fUri), kInterface, QStringLiteral("Update"));
    signal << fUri << Properties(aState, aPosition, aMax);
    fBus.send(signal);
}

} // namespace vellumite
