// Baselines of the stream primitives every font table and project record goes
// through: big-endian table values written and read one at a time, the table
// checksum, the little-endian project records with their strings, and the
// character-selection text form users type.
#include <benchmark/benchmark.h>

#include "fontdata/character_selection.h"
#include "fontdata/integer_list.h"
#include "fontdata/stream_helper.h"

using namespace vellumite;

namespace {

constexpr int kValues = 100000;

// A glyf-like run of values: 16-bit coordinates, flags and 32-bit offsets.
void WriteTableValues(TStreamHelper& h) {
    for (int i = 0; i < kValues; ++i) {
        h.WriteInt16BE(i - 50000);
        h.WriteUInt16BE(static_cast<uint32_t>(i));
        h.WriteUInt32BE(static_cast<uint32_t>(i) * 4u);
        h.WriteUInt8(static_cast<uint32_t>(i));
    }
}

void BM_WriteBigEndianValues(benchmark::State& state) {
    for (auto _ : state) {
        TMemoryStream s;
        TStreamHelper h(s);
        WriteTableValues(h);
        benchmark::DoNotOptimize(s.Size());
    }
    state.SetItemsProcessed(state.iterations() * kValues * 4);
}
BENCHMARK(BM_WriteBigEndianValues);

void BM_ReadBigEndianValues(benchmark::State& state) {
    TMemoryStream s;
    TStreamHelper w(s);
    WriteTableValues(w);
    for (auto _ : state) {
        s.SetPosition(0);
        TStreamHelper h(s);
        int64_t sum = 0;
        for (int i = 0; i < kValues; ++i) {
            sum += h.ReadInt16BE();
            sum += h.ReadUInt16BE();
            sum += h.ReadUInt32BE();
            sum += h.ReadUInt8();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues * 4);
}
BENCHMARK(BM_ReadBigEndianValues);

void BM_TableChecksum(benchmark::State& state) {
    TMemoryStream s;
    TStreamHelper h(s);
    for (uint32_t i = 0; i < 0x40000; ++i) h.WriteUInt32BE(i * 2654435761u);  // 1 MiB
    for (auto _ : state) benchmark::DoNotOptimize(h.TableChecksum(0, static_cast<uint32_t>(s.Size())));
    state.SetBytesProcessed(state.iterations() * s.Size());
}
BENCHMARK(BM_TableChecksum);

// A project record per point: a string, an integer list and doubles.
void BM_ProjectRecordsRoundTrip(benchmark::State& state) {
    const QString name = QStringLiteral("uni0041.alt");
    TIntegerList list{65, 66, 67, 68};
    for (auto _ : state) {
        TMemoryStream s;
        TStreamHelper h(s);
        for (int i = 0; i < 10000; ++i) {
            h.WriteString(name);
            list.SaveToStream(s);
            h.WriteCoordinatePoint({i * 0.5, -i * 0.25});
        }
        s.SetPosition(0);
        TIntegerList back;
        double sum = 0;
        for (int i = 0; i < 10000; ++i) {
            sum += h.ReadString().size();
            back.LoadFromStream(s);
            sum += h.ReadCoordinatePoint().X;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ProjectRecordsRoundTrip);

void BM_CharacterSelectionParseAndPrint(benchmark::State& state) {
    const QString text = QStringLiteral("$20-$7E, $A0-$17F, $2013, $2014, $2018-$201A, $201C-$201E, $2020-$2022, "
                                        "$2026, $2030, $2039, $203A, $20AC, $2122, $FB01, $FB02");
    for (auto _ : state) {
        TCharacterSelection s;
        s.AssignCharactersEx(text);
        benchmark::DoNotOptimize(s.ToStringEx());
    }
}
BENCHMARK(BM_CharacterSelectionParseAndPrint);

} // namespace
