#pragma once
// The memory status as a system-information module, registered as "memory".

#include <cstdint>

#include "foundation/system_info_modules.h"

namespace vellumite {

struct TMemoryInfo {
    uint64_t Free = 0;
    uint64_t Total = 0;
    uint64_t Used = 0;
    float Percent = 0;  // the used share in percent
};

class TSysInfoMemory : public TSystemInfoModule {
public:
    TSysInfoMemory();
    // Reads the memory status; raises "Update: Failed to retrieve memory info".
    void Update() override;
    // Sections "memory.paged", "memory.physical", "memory.virtual".
    void ToIni(TCustomIniFile& aIniFile) override;

    const TMemoryInfo& Paged() const { return fPaged; }
    const TMemoryInfo& Physical() const { return fPhysical; }
    const TMemoryInfo& Virtual() const { return fVirtual; }

    // Fills a record from a total and a free count.
    static TMemoryInfo MakeInfo(uint64_t aTotal, uint64_t aFree);
    // Registers the module with the factory under "memory" (once).
    static void RegisterModule();
    static void UnRegisterModule();

protected:
    // Used by Create; a derived class may gather without the system.
    explicit TSysInfoMemory(bool aUpdate);

    TMemoryInfo fPaged;
    TMemoryInfo fPhysical;
    TMemoryInfo fVirtual;
};

} // namespace vellumite
