#pragma once
// The character data of the font document's tests (tests/support/character_data.h),
// installed for a scope, and QString printing for their messages.

#include <QString>

#include <ostream>

#include "support/character_data.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& aText, std::ostream* aOut) { *aOut << '"' << aText.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vellumite::testing {

using TFontTestDataScope = TCharacterDataScope;

} // namespace vellumite::testing
