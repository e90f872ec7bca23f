// Baselines of the character data: the start-up parse of the carried Unicode
// character table and the lookups that shaping and naming make per character.
#include <benchmark/benchmark.h>

#include "fontdata/carried_data.h"
#include "fontdata/resource_inline.h"
#include "fontdata/unicode_scripts.h"
#include "fontdata/unicode_names.h"

using namespace vellumite;

namespace {
TStream& Carried(TqzkResourceInline& r, const char* name) {
    r.LoadData(CarriedValue(name));
    return r.Resource().MemoryStream;
}
} // namespace

static void BM_LoadUnicodeData(benchmark::State& state) {
    TqzkResourceInline r;
    TStream& data = Carried(r, "riUnicode");
    for (auto _ : state) {
        TUnicodeNames names;
        data.SetPosition(0);
        names.LoadFromStream(data);
        benchmark::DoNotOptimize(names.Count());
    }
}
BENCHMARK(BM_LoadUnicodeData)->Unit(benchmark::kMillisecond);

static void BM_CodePointLookup(benchmark::State& state) {
    TqzkResourceInline r;
    TUnicodeNames names;
    names.LoadFromStream(Carried(r, "riUnicode"));
    int32_t cp = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(names.GetUnicodeCodePointInfo(cp));
        cp = (cp + 7919) % 0x30000;
    }
}
BENCHMARK(BM_CodePointLookup);

static void BM_ScriptLookup(benchmark::State& state) {
    TqzkResourceInline r;
    TUnicodeScripts scripts;
    scripts.LoadFromStream(Carried(r, "riScripts"));
    int32_t cp = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scripts.GetScript(cp));
        cp = (cp + 7919) % 0x30000;
    }
}
BENCHMARK(BM_ScriptLookup);
