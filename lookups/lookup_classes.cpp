#include "lookups/lookup_classes.h"

#include "lookups/context_lookups.h"

namespace vellumite {

void RegisterLookupClasses()
{
    RegisterContextLookupClasses();
}

} // namespace vellumite
