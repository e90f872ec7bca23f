#include "app/application.h"

#include <QApplication>
#include <atomic>
#include <cstdio>
#include <memory>

#include "app/deferred_icon_style.h"
#include "app/desktop_identity.h"
#include "app/font_warm_up.h"
#include "app/global_modules.h"
#include "app/main_window.h"
#include "app/resource_module.h"
#include "fontdata/global_data_module.h"
#include "foundation/exception_handler.h"
#include "foundation/exceptions.h"
#include "foundation/unit_initializer.h"
#include "platform/mainthread.h"
#include "platform/namedmutex.h"
#include "platform/systeminfo.h"

namespace vellumite {

namespace {

// Ends the services on every way out of the program: a normal end, an early end
// (a pending update handed over) or an exception.
class TServicesRunning {
public:
    TServicesRunning() { TUnitInitializer::Initialize(); }
    ~TServicesRunning() {
        if (TUnitInitializer::State() == TInitializerState::isInitialized) {
            try {
                TUnitInitializer::Finalize();
            } catch (const std::exception& e) {
                // The services that report errors are ending too: said on the error output.
                std::fprintf(stderr, "Vellumite: the services did not end cleanly: %s\n", e.what());
            }
        }
    }
    TServicesRunning(const TServicesRunning&) = delete;
    TServicesRunning& operator=(const TServicesRunning&) = delete;
};

// The software-update check at start-up; until the update part installs its own,
// no update is ever pending.
bool NoPendingUpdate() { return false; }
std::atomic<TPendingUpdateStarter> gPendingUpdateStarter{&NoPendingUpdate};

bool StartPendingUpdate() {
    const TPendingUpdateStarter starter = gPendingUpdateStarter.load();
    return starter && starter();
}

} // namespace

void SetPendingUpdateStarter(TPendingUpdateStarter aStarter) {
    gPendingUpdateStarter = aStarter ? aStarter : &NoPendingUpdate;
}

void InstallProcessHooks() { TExceptionHandler::Install(); }

int RunApplication(int argc, char** argv) {
    InstallProcessHooks();
    // Under X11, Qt's accessibility bridge asks for the session bus while the window's
    // first controls are made, and the main thread waits for the answer. Where the
    // process is given no bus and the D-Bus library's own start of one cannot succeed,
    // it would still fork the whole process to look for dbus-launch, after which every
    // page the process writes faults once more: the bus is marked as none instead, with
    // the same answer at once. Set before any thread runs; programs started from here
    // inherit it, and find no bus as they would have.
    if (!SessionBusGiven() && SessionBusLaunchFails()) qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    TMainThreadQueue::SetMainThread();
    // The fonts load beside the application object and the services.
    TFontWarmUp fontWarmUp;
    QApplication app(argc, argv);
    fontWarmUp.ApplicationReady();
    // Done with Qt's font database before the application object goes.
    struct TFinishFontWarmUp {
        TFontWarmUp& warmUp;
        ~TFinishFontWarmUp() { warmUp.Finish(); }
    } finishFontWarmUp{fontWarmUp};
    // The platform's style, with the overflow buttons' pictures made when first drawn.
    QApplication::setStyle(new TDeferredIconStyle(QApplication::style()));
    QApplication::setApplicationName(QStringLiteral("Vellumite"));
    // The title until the main window puts in the full product name.
    QApplication::setApplicationDisplayName(QStringLiteral("Ostrel-Hub Vellumite"));
    QApplication::setOrganizationName(QStringLiteral("Ostrel-Hub"));
    QApplication::setApplicationVersion(QStringLiteral(VELLUMITE_VERSION));
    // The desktop knows the program by its desktop entry before any window shows.
    QGuiApplication::setDesktopFileName(kDesktopId);

    // The crash-report context of start-up.
    TCrashReportHooks::StoreInfo(QStringLiteral("Vellumite"), QStringLiteral("Initialize"));
    // The services start in priority order (timer manager, uploader) and are
    // finalised on every way out below.
    TServicesRunning services;
    // The named mutex, held until the end; a second instance is not refused.
    TNamedMutex mutex(QStringLiteral("QZVellumite"));
    // A pending update ends the program here, its services stopped cleanly.
    if (StartPendingUpdate()) {
        mutex.Close();
        return 0;
    }
    // The character data fills the font-data module once the main window is on the
    // screen; the window is made and painted first, so the program shows itself at
    // once. The main thread is busy until the data is there, so no command reads it
    // early.
    // The shared resources come first; the font-data module follows the window.
    TResourceModule resources;
    std::unique_ptr<TdmGlobalNon> globalNon;
    // After the font-data module: the desktop identity, the jump list and launcher
    // progress; then the icon lists (and the character data the data files did not give).
    std::unique_ptr<TdmGlobal> global;
    std::unique_ptr<Tdm> dataModule;
    int exitCode = 0;
    {
        // The main window, shown until it is closed; it keeps the settings. The pages of
        // the later steps are made once it is on the screen.
        // The window measures text from its first controls on.
        fontWarmUp.WaitForConfiguration();
        TMainFormVellumite mainForm(nullptr, TMainFormVellumite::TStepPages::spAfterFirstPaint);
        mainForm.OnStartupContinues = [&globalNon, &global, &dataModule] {
            globalNon = std::make_unique<TdmGlobalNon>();
            globalNon->InitFontData();
            global = std::make_unique<TdmGlobal>();
            dataModule = std::make_unique<Tdm>();
            // Calls handed to the main thread before the loop existed run now.
            TMainThreadQueue::ProcessPending();
        };
        mainForm.show();
        exitCode = app.exec();
    }
    TMainThreadQueue::ProcessPending();
    return exitCode;
}

} // namespace vellumite
