#pragma once
// The program runs once per test process; every start-up test reads that one run.
#include <QString>

namespace vellumite {

// What the character-data globals held once start-up had handed over to the main
// loop (a call queued for the main thread runs there).
struct TStartupProbe {
    bool Ran = false;
    int UnicodeNames = -1, Scripts = -1, Blocks = -1, Planes = -1, Mirroring = -1, Joining = -1;
    int Vendors = -1, AdobeGlyphs = -1, LegacyGlyphs = -1, ProductionGlyphs = -1;
    bool ProductionSorted = false;
    QString CyrillicA, Vendor;
    bool UnknownA = true;
    // The main window was on the screen, under this title.
    bool MainWindowShown = false;
    QString MainWindowTitle;
    // The program on the desktop: its desktop entry, its task bar identity, whether the
    // launcher follows the application progress, and the icons of the icon lists.
    QString DesktopFileName, AppUserModelId;
    int ProgressListeners = -1, Icons = -1;
    // After the program ended.
    bool GlobalsClearedAfterwards = false;
};

struct TStartupRun {
    int ExitCode = -1;
    bool RegisteringBefore = false;
    TStartupProbe Probe;
};

// Runs the program the first time it is called and answers what was seen.
const TStartupRun& StartupRun();

} // namespace vellumite
