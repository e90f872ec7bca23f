#pragma once

namespace vellumite {

// Runs the program: start-up, the main loop, shutdown. Returns the exit code.
// Start-up begins with InstallProcessHooks.
int RunApplication(int argc, char** argv);

// Installs what the program sets for the whole process: the terminate handler that
// reports an escaping exception (and tells it on stderr), the crash-report entry points
// and the application's exception event. The engine library installs none of them
// when it loads; a program built on the engine calls this first thing.
void InstallProcessHooks();

// The start-up check of the software-update part: true when it has started a
// downloaded installer, so the program ends before its main window exists (its
// services are still stopped cleanly). None (the default) means no update is ever
// pending.
using TPendingUpdateStarter = bool (*)();
void SetPendingUpdateStarter(TPendingUpdateStarter aStarter);

} // namespace vellumite
