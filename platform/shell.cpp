/*
 * Hands files, folders and links to the desktop, or starts a program detached when parameters are
 * given. Web links pass a check of scheme and content before they are opened.
 */
#include "platform/shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

namespace vellumite {

bool ShellOpen(const QString& target, const QString& params) {
    if (target.trimmed().isEmpty()) return false;
    if (!params.isEmpty()) {
        QFileInfo info(target);
        if (!info.isFile() || !info.isExecutable()) return false;
        // The program starts in its own folder, not in the caller's.
        return QProcess::startDetached(info.absoluteFilePath(), QProcess::splitCommand(params),
                                       info.absolutePath());
    }
    // The desktop services need the window system of a GUI application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    QUrl url;
    // An existing path wins over reading the text as an address. Other text needs a scheme, so a
    // bare "readme" that is not on disk is refused below.
    if (QFileInfo::exists(target))
        url = QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
    else
        url = QUrl(target, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return false;
    return QDesktopServices::openUrl(url);
}

bool IsOpenableWebLink(const QString& link) {
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    // A mailto link has no host; its recipient is in the path.
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
    return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !url.host().isEmpty();
}

bool OpenWebLink(const QString& link) {
    if (!IsOpenableWebLink(link)) return false;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    return QDesktopServices::openUrl(QUrl(link.trimmed(), QUrl::StrictMode));
}

} // namespace vellumite
