#pragma once
// Progress on the program's launcher, for desktops that follow the Unity launcher API
// (docks of GNOME, KDE Plasma's task manager and others): every change is sent as the
// D-Bus signal com.canonical.Unity.LauncherEntry.Update for the program's desktop
// entry. The error state marks the launcher urgent; states without a position hide
// the progress.

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

#include "platform/taskbar.h"

namespace vellumite {

class TUnityLauncherSink : public TTaskbarProgressSink {
public:
    // On the given bus (the session bus by default) for the desktop entry aDesktopId
    // ("<id>" of "<id>.desktop").
    explicit TUnityLauncherSink(const QString& aDesktopId, const QDBusConnection& aBus = QDBusConnection::sessionBus());
    void ShowProgress(TProgressState aState, int32_t aPosition, int32_t aMax) override;

    // The properties sent for a state.
    static QVariantMap Properties(TProgressState aState, int32_t aPosition, int32_t aMax);
    QString ApplicationUri() const { return fUri; }
    static QString ObjectPath(const QString& aUri);
    static const QString kInterface;

private:
    QString fUri;
    QDBusConnection fBus;
};

} // namespace vellumite
