#pragma once
// System-information modules: objects that gather a piece of information about the
// computer and write it into an ini file, created by name through TSystemInfoFactory.

#include <memory>

#include "foundation/class_factory.h"
#include "platform/inifiles.h"

namespace vellumite {

class TSystemInfoModule : public TObjectEx {
public:
    TSystemInfoModule() = default;
    // Gathers the information (nothing here).
    virtual void Update() {}
    // Writes the information.
    virtual void ToIni(TCustomIniFile& aIniFile) = 0;
};

// The class reference of a module: it names the class and makes an instance.
struct TSystemInfoModuleClassRec {
    std::unique_ptr<TSystemInfoModule> (*Create)();
};
using TSystemInfoModuleClass = const TSystemInfoModuleClassRec*;

// The class reference of module class T.
template <class T>
TSystemInfoModuleClass SystemInfoModuleClass() {
    static const TSystemInfoModuleClassRec rec{[]() -> std::unique_ptr<TSystemInfoModule> { return std::make_unique<T>(); }};
    return &rec;
}

class TSystemInfoFactory : public TClassFactory<TSystemInfoFactory, TSystemInfoModuleClass, TSystemInfoModule> {
public:
    static std::unique_ptr<TSystemInfoModule> DoCreateInstance(TSystemInfoModuleClass aClass) { return aClass->Create(); }
};

} // namespace vellumite
