// Baselines of the runtime core's stream tools: big-endian words read through a
// stream window, as the table readers do.
#include <benchmark/benchmark.h>

#include <vector>

#include "foundation/sub_stream.h"
#include "platform/streams.h"

using namespace vellumite;

static void BM_ReadBigEndianWordsThroughWindow(benchmark::State& state) {
    const int64_t words = state.range(0);
    // The window sits inside a larger stream, as a table inside a font file.
    const int64_t before = 4096;
    std::vector<uint8_t> bytes(static_cast<size_t>(before + words * 2 + 4096));
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(k * 31);
    TPointerStream file(bytes.data(), static_cast<int64_t>(bytes.size()));
    for (auto _ : state) {
        TSubStream window(file, static_cast<int32_t>(before), static_cast<int32_t>(words * 2));
        uint32_t sum = 0;
        for (int64_t k = 0; k < words; ++k) {
            uint8_t b[2];
            window.ReadBuffer(b, 2);
            sum += static_cast<uint16_t>((b[0] << 8) | b[1]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * words);
}
BENCHMARK(BM_ReadBigEndianWordsThroughWindow)->Arg(4 << 20);
