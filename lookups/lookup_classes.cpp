#include "lookups/lookup_classes.h"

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

} // namespace vellumite
