#pragma once
// The runtime's random generator: 32-bit values from a generator seeded from the
// clock by Randomize. Tests may replace the source (SetRandomSource) so that what
// depends on randomness is exact; an empty function restores the generator.

#include <cstdint>
#include <functional>

namespace vellumite {

void Randomize();
uint32_t Random32();
using TRandomSourceFunc = std::function<uint32_t()>;
void SetRandomSource(TRandomSourceFunc aSource);

} // namespace vellumite
