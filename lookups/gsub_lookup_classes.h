#pragma once
// Registers the substitution lookup classes of this folder under their names (single,
// multiple, alternate, ligature substitution and the unknown GSUB lookup), so that the
// layout model makes them by lookup kind and by GSUB lookup type. Calling it again does
// nothing; the engine also calls it while it starts, where the program links this unit.

namespace vellumite {

void RegisterGSUBLookupClasses();

} // namespace vellumite
