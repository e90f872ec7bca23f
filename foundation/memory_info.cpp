/*
 * Takes a snapshot of the system's paged, physical and virtual memory and writes it to an ini
 * file. Update turns each total and free pair into a record through MakeInfo, and ToIni writes the
 * stored records without reading the system again, so Update must run first for current figures.
 * The module enters itself in the factory during static initialization.
 */
#include "foundation/memory_info.h"

#include "foundation/ini_file_helpers.h"
#include "foundation/byte_counts.h"
#include "platform/localeformat.h"
#include "platform/systeminfo.h"

namespace vellumite {

namespace {
void WriteSection(TCustomIniFile& ini, const QString& section, const TMemoryInfo& info) {
    // Gives the readable twin of a raw count, so each size is stored both as a number and as text.
    auto sized = [](uint64_t count) { return FormatSizePrefixed(count, 1, 2) + QLatin1Char('B'); };
    TCustomIniFileHelper::WriteInt64(ini, section, QStringLiteral("total"), int64_t(info.Total));
    ini.WriteString(section, QStringLiteral("totalstr"), sized(info.Total));
    TCustomIniFileHelper::WriteInt64(ini, section, QStringLiteral("free"), int64_t(info.Free));
    ini.WriteString(section, QStringLiteral("freestr"), sized(info.Free));
    TCustomIniFileHelper::WriteInt64(ini, section, QStringLiteral("used"), int64_t(info.Used));
    ini.WriteString(section, QStringLiteral("usedstr"), sized(info.Used));
    ini.WriteString(section, QStringLiteral("percent"), FloatToStrFixedLocal(info.Percent, 2));
}

// The module is known to the factory from program start.
const bool gRegistered = (TSysInfoMemory::RegisterModule(), true);
} // namespace

TSysInfoMemory::TSysInfoMemory() : TSysInfoMemory(true) {}

TSysInfoMemory::TSysInfoMemory(bool aUpdate) {
    // A virtual call inside a constructor runs this class's Update, not an override in a derived
    // class; such a class passes false and gathers its own data.
    if (aUpdate) Update();
}

TMemoryInfo TSysInfoMemory::MakeInfo(uint64_t aTotal, uint64_t aFree) {
    TMemoryInfo info;
    info.Total = aTotal;
    info.Free = aFree;
    // The counts are unsigned, so a free count above the total would wrap round to a huge number;
    // it gives 0 instead.
    info.Used = aTotal >= aFree ? aTotal - aFree : 0;
    // A zero total would divide by zero. With a total of 8000 and 2000 free, used is 6000 and the
    // share 75.
    info.Percent = aTotal == 0 ? 0.0f : float(double(info.Used) / double(aTotal) * 100.0);
    return info;
}

void TSysInfoMemory::Update() {
    TMemoryStatus status;
    if (!GlobalMemoryStatus(status)) RaiseError("Update: Failed to retrieve memory info");
    fPaged = MakeInfo(status.TotalPageFile, status.AvailPageFile);
    fPhysical = MakeInfo(status.TotalPhys, status.AvailPhys);
    fVirtual = MakeInfo(status.TotalVirtual, status.AvailVirtual);
}

void TSysInfoMemory::ToIni(TCustomIniFile& aIniFile) {
    WriteSection(aIniFile, QStringLiteral("memory.paged"), fPaged);
    WriteSection(aIniFile, QStringLiteral("memory.physical"), fPhysical);
    WriteSection(aIniFile, QStringLiteral("memory.virtual"), fVirtual);
}

void TSysInfoMemory::RegisterModule() {
    // The check makes a repeated call harmless.
    if (!TSystemInfoFactory::Registered(QStringLiteral("memory")))
        TSystemInfoFactory::RegisterClass(QStringLiteral("memory"), SystemInfoModuleClass<TSysInfoMemory>());
}

void TSysInfoMemory::UnRegisterModule() {
    if (TSystemInfoFactory::Registered(QStringLiteral("memory")))
        TSystemInfoFactory::UnRegisterClass(QStringLiteral("memory"));
}

} // namespace vellumite
