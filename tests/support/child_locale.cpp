// Programs the tests start (hb-shape, hb-view, python3, ttx) read their arguments and
// files through the locale. With none set, as in an empty environment, they run in the
// POSIX locale and refuse text beyond ASCII ("Invalid byte sequence in conversion
// input"). The tests' texts are UTF-8 on every machine, so every test process, and with
// it every child it starts, runs in C.UTF-8 whatever the environment it was given; a
// test that needs another locale (a decimal comma) sets it by name for itself.
#include <cstdlib>

namespace {
const bool kChildLocale = [] {
    setenv("LC_ALL", "C.UTF-8", 1);
    return true;
}();
} // namespace
