#include "app/font_warm_up.h"

#include <QFontDatabase>
#include <QStringList>
#include <fontconfig/fontconfig.h>

namespace vellumite {

TFontWarmUp::TFontWarmUp() : fThread([this] { Run(); }) {}

TFontWarmUp::~TFontWarmUp() { Finish(); }

void TFontWarmUp::Run() {
    // The configuration is the process's own: loaded once, whichever thread asks.
    FcInit();
    std::unique_lock<std::mutex> guard(fLock);
    fConfigured = true;
    fChanged.notify_all();
    fChanged.wait(guard, [this] { return fApplicationReady || fStop; });
    if (fStop) return;
    guard.unlock();
    // Asking for the families fills the database (under Qt's own lock, so a main
    // thread that needs it meanwhile waits for this rather than doing it again).
    QFontDatabase::families();
}

void TFontWarmUp::ApplicationReady() {
    std::lock_guard<std::mutex> guard(fLock);
    fApplicationReady = true;
    fChanged.notify_all();
}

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
