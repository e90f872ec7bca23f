#pragma once
// Registers the substitution lookup classes of this folder under their names (single,
// multiple, alternate, ligature and reverse chaining substitution, and the unknown GSUB
// and GPOS lookups), so that the layout model makes them by lookup kind and by lookup
// type. Calling it again does nothing; RegisterLookupClasses (lookups/lookup_classes.h)
// calls it.

namespace vellumite {

void RegisterGSUBLookupClasses();

} // namespace vellumite
