#pragma once
// The one read error of the program's readers.

namespace vellumite {

// Raises EReadError "Stream read error": what every reader raises when a stream or a
// record holds fewer bytes than it claims.
[[noreturn]] void RaiseStreamReadError();

} // namespace vellumite
