#include "lookups/lookup_classes.h"

#include "layout/lookup_base.h"
#include "lookups/context_lookups.h"
#include "lookups/gpos_lookup_classes.h"
#include "lookups/gsub_lookup_classes.h"

namespace vellumite {

void RegisterLookupClasses()
{
    RegisterContextLookupClasses();
    RegisterGSUBLookupClasses();
    RegisterGPOSLookupClasses();
}

namespace {

// The registry of lookup classes calls RegisterLookupClasses at its first use in any
// program this unit is linked into (every one that reads layout tables or imports fonts).
const bool gRegistrarInstalled = (SetLookupClassRegistrar(&RegisterLookupClasses), true);

} // namespace

} // namespace vellumite
