#pragma once
// The character data of the font document's tests (tests/support/character_data.h),
// installed for a scope, and QString printing for their messages.

#include <QString>

#include <ostream>

#include "support/character_data.h"
#include "support/qstring_printer.h"

namespace vellumite::testing {

using TFontTestDataScope = TCharacterDataScope;

} // namespace vellumite::testing
