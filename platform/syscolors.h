#pragma once
// The window system's named colours, as 0x00BBGGRR values. There is no system
// colour scheme to ask here: the classic default scheme answers.

#include <cstdint>

namespace vellumite {

// The colour of system colour index `aIndex` (0 scroll bar … 30 menu bar); black
// for an unknown index.
uint32_t GetSysColor(uint32_t aIndex);

} // namespace vellumite
