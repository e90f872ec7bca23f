#pragma once
// The stored values of the character-data components the build embeds
// (data/chardata.cmake): "riUnicode", "riBlocks", "riScripts", "riArabicShaping",
// "riOmpl", "riVendors" (inline resources) and "qzkrgiCodepages" (a group).

#include <QByteArray>

namespace vellumite {

// The stored value of a component (shares the program's bytes), empty when unknown.
QByteArray CharDataCarriedValue(const char* component);

} // namespace vellumite
