#include "app/font_warm_up.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <fontconfig/fontconfig.h>

namespace vellumite {

namespace {

// The warm-up that PlatformReady tells (one at a time: the program's).
std::mutex gCurrentLock;
TFontWarmUp* gCurrent = nullptr;

} // namespace

TFontWarmUp::TFontWarmUp() {
    fThread = std::thread([this] { Run(); });
    std::lock_guard<std::mutex> guard(gCurrentLock);
    gCurrent = this;
}

TFontWarmUp::~TFontWarmUp() {
    {
        std::lock_guard<std::mutex> guard(gCurrentLock);
        if (gCurrent == this) gCurrent = nullptr;
    }
    Finish();
}

void TFontWarmUp::Run() {
    // The configuration is the process's own: loaded once, whichever thread asks.
    FcInit();
    std::unique_lock<std::mutex> guard(fLock);
    fConfigured = true;
    fChanged.notify_all();
    fChanged.wait(guard, [this] { return fPlatformReady || fStop; });
    // Once the platform is ready the list is filled to its end (Finish waits for it).
    if (!fPlatformReady) return;
    guard.unlock();
    // Asking for the families fills the database (under Qt's own lock, so a main thread
    // that needs it meanwhile waits for this rather than doing it again).
    QFontDatabase::families();
}

void TFontWarmUp::ApplicationReady() {
    std::lock_guard<std::mutex> guard(fLock);
    fPlatformReady = true;
    fChanged.notify_all();
}

void TFontWarmUp::PlatformReady() {
    // A QCoreApplication has no platform and no font database.
    if (QGuiApplication::platformName().isEmpty()) return;
    std::lock_guard<std::mutex> current(gCurrentLock);
    if (gCurrent) gCurrent->ApplicationReady();
}

namespace {

// Qt runs its start-up functions while it makes the application object, after the
// platform and before the rest (the style, the session, the widgets' globals), which
// the font list need not wait for.
void FillFontListOnceThePlatformIsMade() { TFontWarmUp::PlatformReady(); }
Q_COREAPP_STARTUP_FUNCTION(FillFontListOnceThePlatformIsMade)

} // namespace

void TFontWarmUp::WaitForConfiguration() {
    std::unique_lock<std::mutex> guard(fLock);
    fChanged.wait(guard, [this] { return fConfigured; });
}

void TFontWarmUp::Finish() {
    {
        std::lock_guard<std::mutex> guard(fLock);
        fStop = true;
        fChanged.notify_all();
    }
    if (fThread.joinable()) fThread.join();
}

} // namespace vellumite
