#pragma once
// The positioning lookup classes of this folder, registered by name for the layout
// model (single and pair adjustment, mark-to-base, mark-to-mark, mark-to-ligature, cursive
// attachment). Registering again changes nothing; lookups/lookup_classes.h registers
// every lookup class of the folder at once.

namespace vellumite {

void RegisterGPOSLookupClasses();

} // namespace vellumite
