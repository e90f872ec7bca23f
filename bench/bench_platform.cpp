// Baselines of the text formatter and of the stream reads that table readers lean on.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/format.h"
#include "platform/streams.h"

using namespace vellumite;

// Times formatting one string from arguments that change each pass, and summing 16-bit words read
// two bytes at a time from memory.
static void BM_FormatMixed(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        QString s = Format("%s glyph %d at (%.2f, %.2f) uni%.4x", {"name", i, 1.25 * i, -3.5, i & 0xFFFF});
        benchmark::DoNotOptimize(s);
        ++i;
    }
}
BENCHMARK(BM_FormatMixed);

static void BM_ReadBigEndianWords(benchmark::State& state) {
    const int64_t words = state.range(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(words * 2));
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(k * 31);
    for (auto _ : state) {
        // A new stream each pass starts again at the first byte.
        TPointerStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
        uint32_t sum = 0;
        for (int64_t k = 0; k < words; ++k) {
            uint8_t b[2];
            s.ReadBuffer(b, 2);
            // High byte first: the second word, bytes 62 and 93, gives 0x3E5D. The unsigned sum
            // may wrap, which is well defined.
            sum += static_cast<uint16_t>((b[0] << 8) | b[1]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * words);
}
// 4,194,304 words, so an 8 MiB buffer.
BENCHMARK(BM_ReadBigEndianWords)->Arg(4 << 20);
