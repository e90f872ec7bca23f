/*
 * Keeps the list of service procedures and drives it through a one-way sequence of states, from
 * registering through initialized to finalized. Initialize sorts the entries by priority and calls
 * each with ieInitialize; Finalize walks the same order backwards with ieFinalize. A call made in
 * the wrong state throws. TUnitInitializer forwards its calls to a single shared list.
 */
#include "foundation/unit_initializer.h"

#include <algorithm>

#include "foundation/exceptions.h"

namespace vellumite {

TInitializerlist::~TInitializerlist() {
    // A list that was never initialized has started nothing, so it may go without a report, as may
    // a finalized one.
    if (fState != TInitializerState::isFinalized && fState != TInitializerState::isRegistering &&
        fState != TInitializerState::isRegistrationDone)
        TCrashReportHooks::StoreException(QStringLiteral("TUnitInitializer.Destroy : State != finalized"));
    // The entries are freed last first.
    while (!fEntries.empty()) fEntries.pop_back();
}

void TInitializerlist::Register(TInitializerProc aInitializerProc, int32_t aPriority) {
    // The state has already changed when the initialisers run, so one that tries to register
    // another is refused too.
    if (fState != TInitializerState::isRegistering)
        throw Exception(QStringLiteral(
            "TUnitInitializer.RegisterFinalizer : You are too late, register process already completed!\""));
    fEntries.push_back(std::make_unique<TInitializerEntry>(aPriority, aInitializerProc));
}

void TInitializerlist::RegisterDone() {
    if (fState != TInitializerState::isRegistering)
        throw Exception(QStringLiteral("TUnitInitializer.RegisterDone : Invalid State Change!\""));
    fState = TInitializerState::isRegistrationDone;
}

void TInitializerlist::Initialize() {
    // RegisterDone is optional: Initialize also accepts a list that is still registering.
    if (fState != TInitializerState::isRegistering && fState != TInitializerState::isRegistrationDone)
        throw Exception(QStringLiteral("TUnitInitializer.Initialize : Already initialized!\""));
    fState = TInitializerState::isInitializing;
    // The stable sort keeps registration order among equal priorities. Priorities registered as 6,
    // 1, 7 run as 1, 6, 7, and Finalize runs them as 7, 6, 1.
    std::stable_sort(fEntries.begin(), fEntries.end(),
                     [](const auto& a, const auto& b) { return a->fPriority < b->fPriority; });
    for (const auto& entry : fEntries) {
        try {
            entry->fProc(ieInitialize);
        } catch (...) {
            // A failing initialiser leaves its service missing; the others go on.
        }
    }
    // Set even when some initialisers threw. Finalize calls every entry, so a stop procedure must
    // cope with a start that failed, as StopManager does with an empty pointer.
    fState = TInitializerState::isInitialized;
}

void TInitializerlist::Finalize() {
    if (fState != TInitializerState::isInitialized)
        throw Exception(QStringLiteral("TUnitInitializer.Finalize : State != initialized!"));
    fState = TInitializerState::isFinalizing;
    for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it) {
        // An exception is dropped here so that the remaining services are still stopped.
        try {
            (*it)->fProc(ieFinalize);
        } catch (...) {
        }
    }
    fState = TInitializerState::isFinalized;
}

std::vector<int32_t> TInitializerlist::Priorities() const {
    std::vector<int32_t> priorities;
    priorities.reserve(fEntries.size());
    for (const auto& entry : fEntries) priorities.push_back(entry->fPriority);
    return priorities;
}

TInitializerlist& TUnitInitializer::List() {
    // Created on first registration, whichever unit registers first; it lives until
    // the program ends.
    static TInitializerlist list;
    return list;
}

void TUnitInitializer::Register(TInitializerProc aInitializerProc, int32_t aPriority) {
    List().Register(aInitializerProc, aPriority);
}
void TUnitInitializer::RegisterDone() { List().RegisterDone(); }
void TUnitInitializer::Initialize() { List().Initialize(); }
void TUnitInitializer::Finalize() { List().Finalize(); }
TInitializerState TUnitInitializer::State() { return List().State(); }

} // namespace vellumite
