#pragma once

namespace vellumite {

// Runs the program: start-up, the main loop, shutdown. Returns the exit code.
int RunApplication(int argc, char** argv);

// The start-up check of the software-update part: true when it has started a
// downloaded installer, so the program ends before its main window exists (its
// services are still stopped cleanly). None (the default) means no update is ever
// pending.
using TPendingUpdateStarter = bool (*)();
void SetPendingUpdateStarter(TPendingUpdateStarter aStarter);

} // namespace vellumite
