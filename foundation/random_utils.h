#pragma once
// Random 32-bit values and random GUIDs (the console runner names its pipes with
// them). They mix the clock, the tick count and the platform's generator.

#include <QString>
#include <cstdint>

namespace vellumite {

struct TGUID {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    uint8_t D4[8] = {};
    // The four 32-bit words, in order.
    void SetWords(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);
    uint32_t Word(int aIndex) const;
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
    QString ToString() const;
};

uint32_t RandomValue32();
void CreateRandomGUID(TGUID& aGuid);

} // namespace vellumite
