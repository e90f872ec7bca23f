/*
 * Runs the whole program once inside the test process and records what it looked like. RunOnce()
 * queues a probe and then calls RunApplication(), whose main loop delivers it; the probe reads the
 * globals and closes the main window, which lets the program end. The exit code and the clearing
 * of the globals are read after that. A private runtime folder is set up before the tests start.
 */
#include "startup_run.h"

#include "app/application.h"
#include "app/global_modules.h"
#include "app/main_window.h"
#include "fontdata/adobe_glyph_list.h"
#include "fontdata/font_vendors.h"
#include "fontdata/global_data_module.h"
#include "fontdata/glyph_names_of_code_points.h"
#include "fontdata/unicode_scripts.h"
#include "fontdata/unicode_mirroring_joining.h"
#include "fontdata/unicode_blocks.h"
#include "fontdata/unicode_names.h"
#include "fontdata/unicode_planes.h"
#include "foundation/unit_initializer.h"
#include "platform/mainthread.h"
#include "platform/taskbar.h"

#include <QApplication>
#include <QByteArray>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vellumite {

namespace {

// The program's named mutex lives in the runtime folder. Each test process gets a
// folder of its own, so test runs side by side on one machine do not see each
// other's lock (the folder of a test process that runs one test alone included).
struct TPrivateRuntimeFolder {
    std::string Path;
    TPrivateRuntimeFolder() {
        // A writable array, because mkdtemp() replaces the X characters in place. If it fails,
        // Path stays empty, the environment is left alone and nothing is removed later.
        char folder[] = "/tmp/vellumite-test-runtime-XXXXXX";
        if (mkdtemp(folder)) {
            Path = folder;
            qputenv("XDG_RUNTIME_DIR", folder);
        }
    }
    ~TPrivateRuntimeFolder() {
        // The overload with an error code reports failure without throwing, which would end the
        // process from inside a destructor.
        std::error_code ignored;
        if (!Path.empty()) std::filesystem::remove_all(Path, ignored);
    }
};
const TPrivateRuntimeFolder gPrivateRuntimeFolder;

// A missing list gives -1, which keeps it apart from an empty one with 0.
template <typename T> int CountOf(const T* list) { return list ? list->Count() : -1; }

TStartupRun RunOnce() {
    TStartupRun run;
    // Read before the start, as running the program moves this state on.
    run.RegisteringBefore = TUnitInitializer::State() == TInitializerState::isRegistering;
    // Capturing by reference works because the probe runs inside RunApplication(), while run is
    // still alive.
    TMainThreadQueue::Queue([&run] {
        TStartupProbe& p = run.Probe;
        p.Ran = true;
        p.UnicodeNames = CountOf(GlobalUnicodeNames);
        p.Scripts = CountOf(GlobalUnicodeScripts);
        p.Blocks = CountOf(GlobalUnicodeBlocks);
        p.Planes = CountOf(GlobalUnicodePlanes);
        p.Mirroring = CountOf(GlobalUnicodeOMPL);
        p.Joining = CountOf(GlobalArabicShaping);
        p.Vendors = CountOf(GlobalFontVendors);
        p.AdobeGlyphs = CountOf(GlobalAdobeGlyphList);
        p.LegacyGlyphs = CountOf(GlobalLegacyGlyphNames);
        p.ProductionGlyphs = CountOf(GlobalNewGlyphNames);
        p.ProductionSorted = GlobalNewGlyphNames && GlobalNewGlyphNames->SortedByCodepoint();
        p.CyrillicA = GlyphNameForCodepoint(0x0430, QString());
        p.Vendor = GlobalFontVendors ? GlobalFontVendors->GetVendor(QStringLiteral("QZ  ")) : QString();
        p.UnknownA = IsUnknownCodepoint(0x41);
        p.DesktopFileName = QGuiApplication::desktopFileName();
        p.AppUserModelId = GetCurrentAppUserModelID();
        p.ProgressListeners = dmGlobalNon ? dmGlobalNon->ApplicationProgress().ListenerCount() : -1;
        p.Icons = dm ? dm->ilIcons16.Count() : -1;
        // The program runs until its main window is closed.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* mainForm = qobject_cast<TMainFormVellumite*>(w);
            if (!mainForm) continue;
            p.MainWindowShown = mainForm->isVisible();
            p.MainWindowTitle = mainForm->windowTitle();
            // Closing is put off to a later turn of the event loop, so the probe finishes before
            // the window goes.
            QTimer::singleShot(0, mainForm, &QWidget::close);
        }
    });
    char name[] = "vellumite";
    char* argv[] = {name, nullptr};
    run.ExitCode = RunApplication(1, argv);
    run.Probe.GlobalsClearedAfterwards = GlobalUnicodeNames == nullptr && GlobalNewGlyphNames == nullptr &&
                                         GlobalFontVendors == nullptr && GlobalUnicodeBlocks == nullptr;
    return run;
}

} // namespace

const TStartupRun& StartupRun() {
    // The static is initialised by the first call only; later calls return the same record without
    // starting the program again.
    static const TStartupRun run = RunOnce();
    return run;
}

} // namespace vellumite
