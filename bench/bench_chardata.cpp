// Baselines of the character data: the start-up parse of the carried Unicode
// character table beside taking the table the build prepared, and the lookups that
// shaping and naming make per character; and the whole character data made ready
// (TdmGlobalNon::InitFontData) from the prepared table, the same made by parsing the
// carried text (as start-up did before the build prepared it), and reading the text
// files from disk, alternated, with the median and spread of each.
#include <benchmark/benchmark.h>

#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "fontdata/global_data_module.h"

#include "fontdata/carried_data.h"
#include "fontdata/character_tables.h"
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

static void BM_PreparedUnicodeData(benchmark::State& state) {
    const TCharacterTables prepared(CarriedValue(kCharacterTablesComponent), CharacterTableSources());
    if (!prepared.Valid()) state.SkipWithError("the program carries no prepared character table");
    for (auto _ : state) {
        TUnicodeNames names;
        prepared.FillUnicodeNames(names);
        benchmark::DoNotOptimize(names.Count());
    }
}
BENCHMARK(BM_PreparedUnicodeData)->Unit(benchmark::kMillisecond);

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

namespace {

// The files whose bytes the carried character data holds.
const char* const kCharacterDataFiles[] = {
    "/usr/share/unicode/UnicodeData.txt", "/usr/share/unicode/Blocks.txt",
    "/usr/share/unicode/Scripts.txt",     "/usr/share/unicode/ArabicShaping.txt",
    "/usr/share/unicode/BidiMirroring.txt"};

double InitSeconds(bool aPrepared) {
    const auto start = std::chrono::steady_clock::now();
    {
        TdmGlobalNon data;
        data.InitFontData(aPrepared);
        benchmark::DoNotOptimize(GlobalUnicodeNames->Count());
        const double ready = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return ready;
    }
}

double ReadSeconds(qint64& aBytes) {
    const auto start = std::chrono::steady_clock::now();
    aBytes = 0;
    for (const char* name : kCharacterDataFiles) {
        QFile file(QString::fromLatin1(name));
        if (file.open(QIODevice::ReadOnly)) aBytes += file.readAll().size();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

static void BM_InitFontData(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(InitSeconds(true));
}
BENCHMARK(BM_InitFontData)->Unit(benchmark::kMillisecond);

static void BM_InitFontDataParsed(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(InitSeconds(false));
}
BENCHMARK(BM_InitFontDataParsed)->Unit(benchmark::kMillisecond);

namespace {
void PrintSpread(const char* aWhat, const std::vector<double>& aSeconds) {
    std::printf("  %s: median %.2f ms (fastest %.2f, slowest %.2f)\n", aWhat, Median(aSeconds) * 1000,
                *std::min_element(aSeconds.begin(), aSeconds.end()) * 1000,
                *std::max_element(aSeconds.begin(), aSeconds.end()) * 1000);
}
} // namespace

// The character data made ready, from the call to the moment the lists answer: from the
// prepared table, and by parsing the carried text; beside reading the text files it is
// made of (warm in the page cache). 15 alternated rounds.
static void BM_InitFontDataSummary(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<double> prepared, parsed, reads;
        qint64 bytes = 0;
        for (int round = 0; round < 15; ++round) {
            prepared.push_back(InitSeconds(true));
            parsed.push_back(InitSeconds(false));
            reads.push_back(ReadSeconds(bytes));
        }
        std::printf("\n  Character data ready, 15 alternated rounds:\n");
        PrintSpread("from the prepared table", prepared);
        PrintSpread("parsing the carried text", parsed);
        std::printf("  reading its %lld bytes of text from disk: median %.2f ms\n", static_cast<long long>(bytes),
                    Median(reads) * 1000);
        std::printf("  prepared / parsed: %.3f (median ratio); goal: ready within 50 ms\n\n",
                    Median(prepared) / Median(parsed));
        state.counters["ms_ready"] = Median(prepared) * 1000;
        state.counters["ms_parsed"] = Median(parsed) * 1000;
        state.counters["ms_read"] = Median(reads) * 1000;
    }
}
BENCHMARK(BM_InitFontDataSummary)->Iterations(1)->Unit(benchmark::kMillisecond);
