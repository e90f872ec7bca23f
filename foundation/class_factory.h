/*
 * Keeps pairs of a name and a class reference in one vector that is searched from the front under
 * a recursive lock. An empty factory is a null registry pointer: FindClassType and both forms of
 * UnRegisterClass raise on it, while Registered and RegisteredClasses treat it as having no
 * entries. CreateInstance finds the reference through FindClassType and passes it to
 * Derived::DoCreateInstance.
 */
#pragma once
// TClassFactory: a process-wide registry of classes by name, one registry per
// instantiation. Names compare without regard to case. The registry is created on
// the first registration and freed when it becomes empty.
//
// `TClassRef` is the class reference (a value that names a class and can make an
// object of it); `Derived` is the concrete factory, whose static DoCreateInstance
// makes an instance from a class reference.

#include <QString>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/exceptions.h"

namespace vellumite {

VELLUMITE_DECLARE_EXCEPTION(EClassFactoryException, Exception);

template <class Derived, class TClassRef, class TBase>
class TClassFactory : public TObjectEx {
public:
    VELLUMITE_ERROR_CLASS(EClassFactoryException)

    using TEntry = std::pair<QString, TClassRef>;
    using TEntries = std::vector<TEntry>;

    // The duplicate check and the append share one lock, so two threads cannot both add the same
    // name. One class may be registered under several names, since the class itself is not
    // compared.
    static void RegisterClass(const QString& aName, TClassRef aClass) {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        auto& registry = Registry();
        if (!registry) registry = std::make_unique<TEntries>();
        if (IndexOf(*registry, aName) >= 0)
            RaiseErrorOf<TClassFactory>("RegisterClass: Class already registered \"%s\"", {aName});
        registry->emplace_back(aName, aClass);
    }

    // The lock is taken anew for each name, so the list is not added as a unit: if the second of
    // three names is already taken, the first stays registered and the third is not tried.
    static void RegisterClass(const std::vector<QString>& aNames, TClassRef aClass) {
        for (const QString& name : aNames) RegisterClass(name, aClass);
    }

    static void UnRegisterClass(const QString& aName) {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        auto& registry = Registry();
        if (!registry) RaiseErrorOf<TClassFactory>("UnRegisterClass: Empty factory, cannot unregister");
        const int index = IndexOf(*registry, aName);
        if (index < 0) RaiseErrorOf<TClassFactory>("UnRegisterClass: Class not registered, cannot unregister");
        registry->erase(registry->begin() + index);
        // Removing the last entry brings back the null pointer, which the other methods test to
        // recognise an empty factory.
        if (registry->empty()) registry.reset();
    }

    static void UnRegisterClass(TClassRef aClass) {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        auto& registry = Registry();
        if (!registry) RaiseErrorOf<TClassFactory>("UnRegisterClass: Empty factory, cannot unregister");
        // Drops the class under each name it was registered with. A class that is not in a
        // non-empty registry is no error here, unlike an unknown name.
        std::erase_if(*registry, [&](const TEntry& e) { return e.second == aClass; });
        if (registry->empty()) registry.reset();
    }

    static void UnRegisterAll() {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Registry().reset();
    }

    static bool Registered(const QString& aName) {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        return Registry() && IndexOf(*Registry(), aName) >= 0;
    }

    static bool Registered(TClassRef aClass) {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        if (!Registry()) return false;
        for (const TEntry& e : *Registry())
            if (e.second == aClass) return true;
        return false;
    }

    static void RegisteredClasses(TEntries* aList) {
        if (!aList) RaiseErrorOf<TClassFactory>("RegisteredClasses: Cannot store registered classes into a nil pointer");
        std::lock_guard<std::recursive_mutex> guard(Lock());
        aList->clear();
        // The caller gets a copy and can walk it without the lock, but it does not follow later
        // registrations.
        if (Registry()) *aList = *Registry();
    }

    static TClassRef FindClassType(const QString& aName) {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        if (!Registry()) RaiseErrorOf<TClassFactory>("FindClassType: Empty factory, cannot create instance");
        const int index = IndexOf(*Registry(), aName);
        if (index < 0) RaiseErrorOf<TClassFactory>("FindClassType: Class not registered \"%s\"", {aName});
        return (*Registry())[index].second;
    }

    // The lock is released when FindClassType returns, so a slow constructor does not hold up
    // other threads that use the registry.
    static std::unique_ptr<TBase> CreateInstance(const QString& aName) {
        return Derived::DoCreateInstance(FindClassType(aName));
    }

    // A factory that does not say how to make an instance refuses.
    static std::unique_ptr<TBase> DoCreateInstance(TClassRef) {
        RaiseErrorOf<TClassFactory>("DoCreateInstance: Implement DoCreateInstance in the descendant class");
    }

private:
    // Being created on first use, the lock and the registry are ready even when a static
    // initialiser elsewhere registers a class.
    static std::recursive_mutex& Lock() {
        static std::recursive_mutex lock;
        return lock;
    }
    static std::unique_ptr<TEntries>& Registry() {
        static std::unique_ptr<TEntries> registry;
        return registry;
    }
    static int IndexOf(const TEntries& entries, const QString& aName) {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].first.compare(aName, Qt::CaseInsensitive) == 0) return int(i);
        return -1;
    }
};

} // namespace vellumite
