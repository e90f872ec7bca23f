#pragma once
// The positioning lookup classes of this folder, registered by name for the layout
// model (single adjustment, mark-to-base, mark-to-mark, mark-to-ligature, cursive
// attachment). Registering again changes nothing.

namespace vellumite {

void RegisterGPOSLookupClasses();

} // namespace vellumite
