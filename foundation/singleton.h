#pragma once
// TSingleton<T>: a lazily created, process-wide instance of the service class T,
// behind a facade class that offers only static members ("class methods").
//
//   class TGarbageCollector : public TSingleton<TGarbageCollectorInstance> {
//   public:
//       static void Collect(...) { Instance().Collect(...); }
//   };
//
// Each T has its own state: an alive flag (cleared by the first FreeInstance), a
// lock, the state none → creating → created → freeing → freed, and the instance.
// The state exists from program start (before any unit initialiser runs); at
// program exit an instance that FreeInstance never freed is freed then.
// Errors of Instance are raised with the facade's exception class, Exception.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "foundation/exceptions.h"

namespace vellumite {

enum class TSingletonState : uint8_t { ssNone = 0, ssCreating = 1, ssCreated = 2, ssFreeing = 3, ssFreed = 4 };

template <class T>
class TSingleton : public TObjectEx {
public:
    // The instance, created on first use.
    static T& Instance() {
        TData& d = Data();
        const TSingletonState state = d.state.load();
        if (state == TSingletonState::ssFreeing)
            RaiseErrorOf<TObjectEx>(QStringLiteral("It is not wise to talk to me while I'm moving out of here!"));
        if (state == TSingletonState::ssFreed)
            RaiseErrorOf<TObjectEx>(QStringLiteral("You are too late, as I'm already gone..."));
        std::lock_guard<std::recursive_mutex> guard(d.lock);
        if (!d.instance) {
            // Creating here means T's constructor asked for its own singleton, or an
            // earlier construction failed.
            if (d.state.load() == TSingletonState::ssCreating)
                RaiseErrorOf<TObjectEx>(QStringLiteral("It's me again, so big problem here..."));
            d.state = TSingletonState::ssCreating;
            T* created = new T();
            d.instance.store(created);
            d.state = TSingletonState::ssCreated;
        }
        return *d.instance.load();
    }

    // Frees the instance. The state becomes freed even when T's destructor raises;
    // the exception then propagates. A second call raises.
    static void FreeInstance() { Free(Data()); }

    static TSingletonState State() { return Data().state.load(); }
    // True while the instance exists (does not create it).
    static bool Assigned() { return Data().instance.load() != nullptr; }

private:
    struct TData;
    static void Free(TData& d) {
        if (!d.alive.exchange(false))
            throw Exception(QStringLiteral("This singleton has already been freed!"));
        std::lock_guard<std::recursive_mutex> guard(d.lock);
        if (d.state.load() == TSingletonState::ssFreed) return;
        T* instance = d.instance.load();
        if (!instance) return;
        d.state = TSingletonState::ssFreeing;
        struct TFinish {
            TData& d;
            ~TFinish() {
                d.instance.store(nullptr);
                d.state = TSingletonState::ssFreed;
            }
        } finish{d};
        delete instance;
    }

    struct TData {
        std::atomic<bool> alive{true};
        std::recursive_mutex lock;
        std::atomic<TSingletonState> state{TSingletonState::ssNone};
        std::atomic<T*> instance{nullptr};
        // Program exit: free what FreeInstance has not.
        ~TData() {
            if (alive.load()) {
                try {
                    Free(*this);
                } catch (...) {
                }
            }
        }
    };
    static TData& Data() {
        static TData data;
        return data;
    }
};

} // namespace vellumite
