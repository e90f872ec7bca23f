#pragma once

namespace vellumite {

// Runs the program: start-up, the main loop, shutdown. Returns the exit code.
int RunApplication(int argc, char** argv);

} // namespace vellumite
