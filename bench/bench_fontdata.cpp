// Baselines of the stream primitives every font table and project record goes
// through: big-endian table values written through the checked writer and read back
// as stream records, the table checksum, the little-endian project records with their
// strings, and the character-selection text form users type.
#include <benchmark/benchmark.h>

#include "fontdata/byte_writer.h"
#include "fontdata/character_selection.h"
#include "fontdata/integer_list.h"
#include "fontdata/stream_helper.h"
#include "fontdata/stream_record.h"

using namespace vellumite;

namespace {

constexpr int kValues = 100000;

// A glyf-like run of values: 16-bit coordinates, flags and 32-bit offsets.
void WriteTableValues(TStream& aStream) {
    TStreamByteWriter w(aStream);
    for (int i = 0; i < kValues; ++i) {
        w.I16(i - 50000, "coordinate");
        w.U16(i, "flags");
        w.U32(int64_t{i} * 4, "offset");
        w.U8(static_cast<uint8_t>(i));
    }
}

void BM_WriteBigEndianValues(benchmark::State& state) {
    for (auto _ : state) {
        TMemoryStream s;
        WriteTableValues(s);
        benchmark::DoNotOptimize(s.Size());
    }
    state.SetItemsProcessed(state.iterations() * kValues * 4);
}
BENCHMARK(BM_WriteBigEndianValues);

// One record of the stream per run of values, read through its cursor.
void BM_ReadBigEndianValues(benchmark::State& state) {
    TMemoryStream s;
    WriteTableValues(s);
    for (auto _ : state) {
        s.SetPosition(0);
        int64_t sum = 0;
        for (int i = 0; i < kValues; ++i) {
            TStreamRecord in(s, 9);
            TByteCursor& c = in.Cursor();
            sum += c.I16();
            sum += c.U16();
            sum += c.U32();
            sum += c.U8();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues * 4);
}
BENCHMARK(BM_ReadBigEndianValues);

void BM_TableChecksum(benchmark::State& state) {
    TMemoryStream s;
    TStreamHelper h(s);
    TStreamByteWriter w(s);
    for (uint32_t i = 0; i < 0x40000; ++i) w.U32(i * 2654435761u);  // 1 MiB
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
