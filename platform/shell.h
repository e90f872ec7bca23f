#pragma once
// Opening files, folders and web pages with the desktop's handlers.

#include <QString>

namespace vellumite {

// Opens `target` (a file, a folder or a web address) with the desktop's handler.
// With `params`, `target` must be a program: it is started detached with `params`
// split into arguments the way a command line is (quotes group, no shell). False
// when nothing could be started or when no desktop session is available.
bool ShellOpen(const QString& target, const QString& params);

// True for the links that texts from outside (markup, a server's answer) may open:
// https and http addresses with a host, and mailto addresses.
bool IsOpenableWebLink(const QString& link);
// Opens such a link in the desktop's browser or mail program. False for any other
// link (nothing is started) and when nothing could be started.
bool OpenWebLink(const QString& link);

} // namespace vellumite
