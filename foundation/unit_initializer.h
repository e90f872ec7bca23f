#pragma once
// TUnitInitializer decides when the process-wide services start and stop. Each
// service unit registers one initialiser procedure with a priority while the program
// loads; the program entry calls Initialize once (ascending priority) and the end of
// the program calls Finalize once (descending priority).
//
// Priorities of the runtime services: log client 0, thread manager 1, performance
// manager 2, garbage collector 6, timer manager 7, crash-report uploader 8.

#include <memory>
#include <vector>

#include "platform/exception.h"

namespace vellumite {

enum TInitializerEvent { ieRegister = 0, ieInitialize = 1, ieFinalize = 2 };

using TInitializerProc = void (*)(TInitializerEvent aEvent);

enum class TInitializerState {
    isRegistering = 0,
    isRegistrationDone = 1,
    isInitializing = 2,
    isInitialized = 3,
    isFinalizing = 4,
    isFinalized = 5,
};

class TInitializerEntry {
public:
    TInitializerEntry(int32_t aPriority, TInitializerProc aProc) : fPriority(aPriority), fProc(aProc) {}
    virtual ~TInitializerEntry() = default;
    int32_t fPriority;
    TInitializerProc fProc;
};

// The entries and the state. TUnitInitializer works on the program's one list; a
// test may run its own.
class TInitializerlist {
public:
    TInitializerlist() = default;
    // A list destroyed in another state than finalized reports
    // "TUnitInitializer.Destroy : State != finalized" through the error-report hook
    // and leaves the registered services as they are.
    ~TInitializerlist();

    void Register(TInitializerProc aInitializerProc, int32_t aPriority);
    void RegisterDone();
    void Initialize();
    void Finalize();
    TInitializerState State() const { return fState; }
    int Count() const { return static_cast<int>(fEntries.size()); }
    // The entries' priorities in list order (sorted once Initialize has run).
    std::vector<int32_t> Priorities() const;

private:
    std::vector<std::unique_ptr<TInitializerEntry>> fEntries;
    TInitializerState fState = TInitializerState::isRegistering;
};

// All members are static and act on the program's list.
class TUnitInitializer {
public:
    // Allowed only while registering.
    static void Register(TInitializerProc aInitializerProc, int32_t aPriority);
    static void RegisterDone();
    // Runs every initialiser with ieInitialize, lowest priority first; an exception
    // in one is dropped and the next runs.
    static void Initialize();
    // Runs every initialiser with ieFinalize, highest priority first.
    static void Finalize();
    static TInitializerState State();

    static TInitializerlist& List();

    // Registers the initialiser of a service unit: `Start` runs at Initialize and
    // `Stop` at Finalize (either may be none). Called from a static initialiser of
    // the unit's source:  const bool gRegistered =
    //     TUnitInitializer::RegisterService<6, nullptr, &TMyFacade::FreeInstance>();
    template <int32_t Priority, void (*Start)(), void (*Stop)()>
    static bool RegisterService() {
        Register(&ServiceProc<Start, Stop>, Priority);
        return true;
    }

private:
    template <void (*Start)(), void (*Stop)()>
    static void ServiceProc(TInitializerEvent aEvent) {
        if (aEvent == ieInitialize && Start) Start();
        if (aEvent == ieFinalize && Stop) Stop();
    }
};

} // namespace vellumite
