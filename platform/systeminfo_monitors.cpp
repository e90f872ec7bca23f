// The monitors of the window system, apart from the other facts about the computer so
// that a program without a window system does not load Qt Gui (platform/systeminfo.h).
#include "platform/systeminfo.h"

#include <QGuiApplication>
#include <QScreen>

namespace vellumite {

namespace {

std::vector<TMonitorInfo> ScreenMonitors() {
    std::vector<TMonitorInfo> result;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return result;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens())
        result.push_back({screen == primary, qRound(screen->logicalDotsPerInch())});
    return result;
}

const bool kScreenMonitorsSet = (SetMonitorSource(&ScreenMonitors), true);

} // namespace

} // namespace vellumite
