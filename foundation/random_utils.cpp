/*
 * Mixes the day number, the fraction of the day, the platform's generator and the tick count into
 * 32-bit values, and joins four of them into a 16-byte GUID.
 */
#include "foundation/random_utils.h"

#include <cmath>
#include <cstring>
#include <thread>

#include "platform/datetime.h"
#include "platform/format.h"
#include "platform/numeric.h"
#include "platform/random.h"
#include "platform/threads.h"

namespace vellumite {

void TGUID::SetWords(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
    const uint32_t words[4] = {w0, w1, w2, w3};
    static_assert(sizeof(TGUID) == 16);
    // On a little-endian machine D2 takes the low half of w1 and D3 the high half.
    std::memcpy(this, words, 16);
}

// Only the low two bits of the index count: 5 reads word 1.
uint32_t TGUID::Word(int aIndex) const {
    uint32_t words[4];
    std::memcpy(words, this, 16);
    return words[aIndex & 3];
}

QString TGUID::ToString() const {
    QString text = Format(QStringLiteral("{%.8x-%.4x-%.4x-"), {D1, D2, D3});
    for (int i = 0; i < 8; ++i) {
        if (i == 2) text += u'-';
        text += IntToHex(D4[i], 2);
    }
    return text + u'}';
}

uint32_t RandomValue32() {
    Randomize();
    const TDateTime now = Now();
    // All arithmetic wraps at 32 bits.
    const uint32_t d = static_cast<uint32_t>(Round(now));
    // The time of day in ten-thousandths of a day: 18:00 is 0.75 and gives 7500.
    const uint32_t f = static_cast<uint32_t>(Round((now - std::floor(now)) * 10000.0));
    uint32_t v = d * (f * 32u);
    v ^= v << 26;
    v *= Random32();
    return v ^ (GetTickCount() >> 2);
}

void CreateRandomGUID(TGUID& aGuid) {
    Randomize();
    const uint32_t w0 = RandomValue32() * GetCurrentThreadId();
    const uint32_t w1 = RandomValue32() * static_cast<uint32_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    const uint32_t w2 = GetTickCount() * RandomValue32();
    const uint32_t w3 = RandomValue32();
    aGuid.SetWords(w0, w1, w2, w3);
}

} // namespace vellumite
