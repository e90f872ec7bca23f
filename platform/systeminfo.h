#pragma once
// Facts about the computer and the running process for error reports and the
// system information: disk space, uptime, languages, monitors, debugger presence,
// memory status, the session bus, the command line and the call stack.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace vellumite {

// Total size of the file system that holds `path`, and the bytes available to the
// caller there; false when the system cannot tell.
bool DiskSpace(const QString& path, uint64_t& total, uint64_t& available);

// Seconds since the system started (0 when unknown).
uint64_t SystemUptimeSeconds();

struct TLanguageInfo {
    int Id = 0;           // a number for the language and territory
    QString EnglishName;  // "English (United States)"
    friend bool operator==(const TLanguageInfo&, const TLanguageInfo&) = default;
};
// The language of the system's and of the user's user interface.
TLanguageInfo SystemUILanguage();
TLanguageInfo UserUILanguage();

struct TMonitorInfo {
    bool Primary = false;
    int PixelsPerInch = 96;
};
// The monitors of the window system (none without a GUI application).
std::vector<TMonitorInfo> Monitors();
// Where Monitors() asks the window system. The unit that asks Qt Gui
// (platform/systeminfo_monitors.cpp) sets itself from a static constructor, so a
// program that links only the units it calls, and has no window system, never loads
// Qt Gui for it: there Monitors() answers none, as it does without a GUI application.
using TMonitorSource = std::vector<TMonitorInfo> (*)();
void SetMonitorSource(TMonitorSource aSource);

// True when a debugger or tracer is attached to the process.
bool DebuggerPresent();

struct TMemoryStatus {
    uint64_t TotalPhys = 0, AvailPhys = 0;
    uint64_t TotalPageFile = 0, AvailPageFile = 0;  // memory plus swap
    uint64_t TotalVirtual = 0, AvailVirtual = 0;    // the process's address space
};
// False when the memory status cannot be read.
bool GlobalMemoryStatus(TMemoryStatus& status);

// Whether the process is given a session bus: an address in DBUS_SESSION_BUS_ADDRESS,
// or the user's bus at $XDG_RUNTIME_DIR/bus. Without either, the D-Bus library asked
// for the session bus tries to start one of its own (under X11 by running dbus-launch
// from a fork of the process). The second form answers for the given address and
// runtime folder.
bool SessionBusGiven();
bool SessionBusGiven(const QByteArray& aAddress, const QString& aRuntimeFolder);
// Whether the D-Bus library's own start of a session bus can only fail after a fork of
// the process: it starts one for the X display (DISPLAY is set) by running dbus-launch,
// and no dbus-launch is installed.
bool SessionBusLaunchFails();

// The program's command-line arguments, without the program itself.
QStringList CommandLineArguments();

// The calling thread's call stack, one frame a line.
QString CurrentCallStack();

} // namespace vellumite
