/*
 * Pairs class-name strings with MakeLookup factories in one call, so a positioning lookup can be
 * created from its name alone.
 */
#include "lookups/gpos_lookup_classes.h"

#include "lookups/gpos_cursive_lookup.h"
#include "lookups/gpos_mark_ligature_lookup.h"
#include "lookups/gpos_mark_lookups.h"
#include "lookups/gpos_pair_lookup.h"
#include "lookups/gpos_single_lookup.h"

namespace vellumite {

void RegisterGPOSLookupClasses()
{
    RegisterEngineLookupClasses();
    // Each name is a separate string literal, not derived from the template argument, so renaming
    // a class here means changing both places together.
    RegisterLookupClass(QStringLiteral("TGPOSSingleLookup"), &MakeLookup<TGPOSSingleLookup>);
    RegisterLookupClass(QStringLiteral("TGPOSPairLookup"), &MakeLookup<TGPOSPairLookup>);
    RegisterLookupClass(QStringLiteral("TGPOSMarkToXXXLookup"), &MakeLookup<TGPOSMarkToXXXLookup>);
    RegisterLookupClass(QStringLiteral("TGPOSMarkToMarkLookup"), &MakeLookup<TGPOSMarkToMarkLookup>);
    RegisterLookupClass(QStringLiteral("TGPOSMarkToLigatureLookup"), &MakeLookup<TGPOSMarkToLigatureLookup>);
    RegisterLookupClass(QStringLiteral("TGPOSCursiveLookup"), &MakeLookup<TGPOSCursiveLookup>);
}

} // namespace vellumite
