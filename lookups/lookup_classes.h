#pragma once
// The lookup classes of the layout model register by name (layout/lookup_base.h). The
// engine is a static library, so a unit's registration runs only when something calls
// it: the layout-table readers and writers, and every program or test that makes lookups
// by kind, call RegisterLookupClasses first. Each lookup unit adds its own call.

namespace vellumite {

// Registers every lookup class of lookups/ (idempotent).
void RegisterLookupClasses();

} // namespace vellumite
