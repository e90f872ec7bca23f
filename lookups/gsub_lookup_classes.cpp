/*
 * Ties lookup class names to the functions that make the lookups. Registration runs during static
 * initialisation and may also be requested by a call; a local static makes the name list register
 * just once.
 */
#include "lookups/gsub_lookup_classes.h"

#include "lookups/gsub_alternate.h"
#include "lookups/gsub_ligature.h"
#include "lookups/gsub_multiple.h"
#include "lookups/gsub_reverse_chaining.h"
#include "lookups/gsub_single.h"
#include "lookups/unknown_lookups.h"

namespace vellumite {

void RegisterGSUBLookupClasses()
{
    // This stands outside the guard below, so it runs on every call and before the names are
    // added.
    RegisterEngineLookupClasses();
    static const bool registered = [] {
        RegisterLookupClass(QStringLiteral("TGSUBSingleLookup"), &MakeLookup<TGSUBSingleLookup>);
        RegisterLookupClass(QStringLiteral("TGSUBMultipleLookup"), &MakeLookup<TGSUBMultipleLookup>);
        RegisterLookupClass(QStringLiteral("TGSUBAlternateLookup"), &MakeLookup<TGSUBAlternateLookup>);
        RegisterLookupClass(QStringLiteral("TGSUBLigatureLookup"), &MakeLookup<TGSUBLigatureLookup>);
        RegisterLookupClass(QStringLiteral("TGSUBRevChainingContextLookup"), &MakeLookup<TGSUBRevChainingContextLookup>);
        RegisterLookupClass(QStringLiteral("TGSUBUnknownLookup"), &MakeLookup<TGSUBUnknownLookup>);
        RegisterLookupClass(QStringLiteral("TGPOSUnknownLookup"), &MakeLookup<TGPOSUnknownLookup>);
        return true;
    }();
    (void)registered;
}

namespace {

// The comma expression exists for its side effect: initialising this constant makes the call.
const bool kRegistered = (RegisterGSUBLookupClasses(), true);

} // namespace

} // namespace vellumite
