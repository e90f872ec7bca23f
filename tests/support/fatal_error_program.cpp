// A program that lets an exception escape from main, for the tests of what a fatal
// error leaves behind. With "--with-hooks" it first installs the process hooks as the
// program's start-up does; without it only the engine has been loaded.

#include <cstring>

#include "app/application.h"
#include "platform/exception.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--with-hooks") == 0) vellumite::InstallProcessHooks();
    throw vellumite::Exception(QStringLiteral("The page image \u00ABscan 3\u00BB could not be read"));
}
