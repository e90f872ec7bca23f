/*
 * Checks the class factory that maps names to system information modules, and the memory module
 * that writes its figures to an ini file. The factories are class templates given their own
 * descendant as an argument, which lets the tests keep registries apart from the program's. The
 * lifecycle test is one sequence in which each step relies on what earlier steps registered. The
 * memory module is tested twice: on live figures, where only relations can be checked, and on
 * fixed ones, where exact texts can.
 */
#include <gtest/gtest.h>

#include "foundation/memory_info.h"
#include "foundation/mem_ini_file_ex.h"

using namespace vellumite;

namespace {

class TDummyModule : public TSystemInfoModule {
public:
    void ToIni(TCustomIniFile& aIniFile) override { aIniFile.WriteString("dummy", "x", "1"); }
};

// A factory of its own, so the tests never disturb the program's registry.
class TTestFactory : public TClassFactory<TTestFactory, TSystemInfoModuleClass, TSystemInfoModule> {
public:
    // CreateInstance finds this through the descendant type given to the template, so it takes the
    // place of the base version that only raises. The caller owns the returned module.
    static std::unique_ptr<TSystemInfoModule> DoCreateInstance(TSystemInfoModuleClass aClass) { return aClass->Create(); }
};

// Without its own DoCreateInstance, creation falls through to the base version and its error.
class TBareFactory : public TClassFactory<TBareFactory, TSystemInfoModuleClass, TSystemInfoModule> {};

// Memory figures of a known machine.
class TFixedMemory : public TSysInfoMemory {
public:
    TFixedMemory() : TSysInfoMemory(false) {
        // Total comes first, then free; the rest is derived. 16 GiB with 4 GiB free means 12 GiB
        // used, or 75 percent.
        fPhysical = MakeInfo(uint64_t(16) << 30, uint64_t(4) << 30);
        fPaged = MakeInfo(1536, 512);
        // A total of zero would make the percentage a division by zero; it has to come out as
        // 0.00.
        fVirtual = MakeInfo(0, 0);
    }
};

// Returns the text of a factory exception. Exceptions of other types pass through and fail the
// test.
QString FactoryError(const std::function<void()>& call) {
    try {
        call();
    } catch (const EClassFactoryException& e) {
        return e.Message();
    }
    return "no error";
}

} // namespace

TEST(ClassFactory, RegistryLifecycle) {
    auto dummy = SystemInfoModuleClass<TDummyModule>();
    EXPECT_FALSE(TTestFactory::Registered("dummy"));
    // An empty registry has its own error text; once something is registered, the same call on an
    // unknown name reports "not registered" instead.
    EXPECT_EQ(FactoryError([] { TTestFactory::FindClassType("dummy"); }),
              "FindClassType: Empty factory, cannot create instance");
    EXPECT_EQ(FactoryError([] { TTestFactory::UnRegisterClass("dummy"); }),
              "UnRegisterClass: Empty factory, cannot unregister");
    TTestFactory::RegisterClass("dummy", dummy);
    // Names are matched without regard to case, so "Dummy" below counts as a duplicate of "dummy".
    EXPECT_TRUE(TTestFactory::Registered("DUMMY"));
    EXPECT_TRUE(TTestFactory::Registered(dummy));
    EXPECT_EQ(FactoryError([&] { TTestFactory::RegisterClass("Dummy", dummy); }),
              "RegisterClass: Class already registered \"Dummy\"");
    EXPECT_EQ(FactoryError([] { TTestFactory::FindClassType("other"); }),
              "FindClassType: Class not registered \"other\"");
    EXPECT_EQ(FactoryError([] { TTestFactory::UnRegisterClass("other"); }),
              "UnRegisterClass: Class not registered, cannot unregister");
    EXPECT_EQ(FactoryError([] { TTestFactory::RegisteredClasses(nullptr); }),
              "RegisteredClasses: Cannot store registered classes into a nil pointer");
    // One class may have several names. Entries keep the order of registration, dummy, a, b, so
    // "b" has index 2; sorted by name it would come second.
    TTestFactory::RegisterClass(std::vector<QString>{"a", "b"}, dummy);
    TTestFactory::TEntries entries;
    TTestFactory::RegisteredClasses(&entries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].first, "b");
    auto module = TTestFactory::CreateInstance("A");
    ASSERT_TRUE(module);
    TMemIniFile ini;
    module->ToIni(ini);
    EXPECT_EQ(ini.ReadString("dummy", "x", ""), "1");
    // This also empties the registry, which is why the lookup below reports an empty factory
    // again.
    TTestFactory::UnRegisterClass(dummy);  // every name of the class
    EXPECT_FALSE(TTestFactory::Registered("a"));
    EXPECT_EQ(FactoryError([] { TTestFactory::FindClassType("dummy"); }),
              "FindClassType: Empty factory, cannot create instance");
    TBareFactory::RegisterClass("dummy", dummy);
    EXPECT_EQ(FactoryError([] { TBareFactory::CreateInstance("dummy"); }),
              "DoCreateInstance: Implement DoCreateInstance in the descendant class");
    TBareFactory::UnRegisterAll();
    EXPECT_FALSE(TBareFactory::Registered("dummy"));
}

TEST(SysInfoMemory, RegisteredAsMemoryAndReadsTheSystem) {
    EXPECT_TRUE(TSystemInfoFactory::Registered("MEMORY"));
    EXPECT_EQ(FactoryError([] {
                  TSystemInfoFactory::RegisterClass("memory", SystemInfoModuleClass<TSysInfoMemory>());
              }),
              "RegisterClass: Class already registered \"memory\"");
    auto module = TSystemInfoFactory::CreateInstance("memory");
    auto* memory = dynamic_cast<TSysInfoMemory*>(module.get());
    // CreateInstance returns the base type; stopping here avoids using a null pointer if another
    // class answers to the name.
    ASSERT_TRUE(memory);
    EXPECT_GT(memory->Physical().Total, 0u);
    EXPECT_LE(memory->Physical().Free, memory->Physical().Total);
    EXPECT_EQ(memory->Physical().Used, memory->Physical().Total - memory->Physical().Free);
    // Equality is allowed, as the two totals may coincide.
    EXPECT_GE(memory->Paged().Total, memory->Physical().Total);
}

TEST(SysInfoMemory, ToIniSectionsAndTexts) {
    TFixedMemory memory;
    TMemIniFileEx ini;
    int changes = 0;
    ini.SetOnChange([&](TMemIniFileEx*) { ++changes; });
    memory.ToIni(ini);
    // Three sections of seven keys each, with one notification per value written.
    EXPECT_EQ(changes, 21);
    QStringList sections, keys;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, QStringList({"memory.paged", "memory.physical", "memory.virtual"}));
    ini.ReadSection("memory.physical", keys);
    EXPECT_EQ(keys, QStringList({"total", "totalstr", "free", "freestr", "used", "usedstr", "percent"}));
    // 16 times 2^30 bytes.
    EXPECT_EQ(ini.ReadString("memory.physical", "total", ""), "17179869184");
    EXPECT_EQ(ini.ReadString("memory.physical", "totalstr", ""), "16.00 GiB");
    EXPECT_EQ(ini.ReadString("memory.physical", "usedstr", ""), "12.00 GiB");
    EXPECT_EQ(ini.ReadString("memory.physical", "percent", ""), "75.00");
    // 1536 / 1024 is 1.5, shown with two decimals; amounts below 1024 stay whole bytes.
    EXPECT_EQ(ini.ReadString("memory.paged", "totalstr", ""), "1.50 KiB");
    EXPECT_EQ(ini.ReadString("memory.paged", "freestr", ""), "512 B");
    EXPECT_EQ(ini.ReadString("memory.virtual", "percent", ""), "0.00");
}
