#pragma once
// The lookup classes of the layout model register by name (layout/lookup_base.h). The
// registry calls RegisterLookupClasses itself at its first use in a program that links
// this unit (the layout-table readers and the font importer do), so a font with a
// legacy 'kern' table and no GSUB or GPOS imports and shapes in any such program; an
// explicit call changes nothing. Each lookup unit adds its own call here.

namespace vellumite {

// Registers every lookup class of lookups/ (idempotent).
void RegisterLookupClasses();

} // namespace vellumite
