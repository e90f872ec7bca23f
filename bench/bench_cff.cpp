// Decoding every charstring of the URW base35 OpenType fonts into contours, beside
// fontTools drawing the same charstrings (a fresh T2 charstring per glyph, decompiled
// and drawn into a recording pen), timed in the same run.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "glyph/outline_elements.h"
#include "reference_script.h"
#include "tables/table_cff.h"

using namespace vellumite;

namespace {

const char* const kFolder = "/usr/share/fonts/opentype/urw-base35";

uint32_t BE32(const QByteArray& b, qsizetype at)
{
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) | (uint32_t(uint8_t(b[at + 2])) << 8) |
           uint8_t(b[at + 3]);
}

// The 'CFF ' tables of the URW fonts, read once.
std::vector<std::unique_ptr<TTableCFF>>& Fonts()
{
    static std::vector<std::unique_ptr<TTableCFF>> fonts = [] {
        std::vector<std::unique_ptr<TTableCFF>> list;
        for (const QString& name : QDir(kFolder).entryList({"*.otf"}, QDir::Files, QDir::Name)) {
            QFile file(QDir(kFolder).filePath(name));
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QByteArray b = file.readAll();
            if (b.size() < 12) continue;
            const int count = (uint8_t(b[4]) << 8) | uint8_t(b[5]);
            for (int i = 0; i < count && 12 + 16 * i + 16 <= b.size(); ++i) {
                const qsizetype rec = 12 + 16 * i;
                if (b.mid(rec, 4) != "CFF ") continue;
                auto table = std::make_unique<TTableCFF>();
                table->LoadFromBytes(b.mid(BE32(b, rec + 8), BE32(b, rec + 12)));
                list.push_back(std::move(table));
            }
        }
        return list;
    }();
    return fonts;
}

// Decodes every glyph of every font; answers the number of glyphs.
int64_t DecodeAll()
{
    int64_t glyphs = 0;
    for (auto& font : Fonts()) {
        for (int32_t i = 0; i < font->GetGlyphCount(); ++i) {
            TOutlineElements layer(nullptr);
            font->GetGlyphOutlines(i, [](int32_t) { return 0; }, layer);
            ++glyphs;
        }
    }
    return glyphs;
}

// fontTools' best time of three over the same glyphs, and its glyph count.
std::pair<double, double> FontTools()
{
    const QStringList lines = bench::RunReferenceScript("cff_reference.py", {QString::fromLatin1(kFolder)});
    if (lines.size() < 2) return {-1, 0};
    return {lines.value(0).toDouble(), lines.value(1).toDouble()};
}

} // namespace

static void BM_DecodeURWCharStrings(benchmark::State& state)
{
    Fonts();
    int64_t glyphs = 0;
    for (auto _ : state) glyphs = DecodeAll();
    state.SetItemsProcessed(state.iterations() * glyphs);
    state.counters["glyphs"] = double(glyphs);
}
BENCHMARK(BM_DecodeURWCharStrings)->Unit(benchmark::kMillisecond);

// Ours and fontTools side by side, with the ratio of the times.
static void BM_DecodeURWCharStringsSummary(benchmark::State& state)
{
    Fonts();
    for (auto _ : state) {
        double best = 1e300;
        int64_t glyphs = 0;
        for (int r = 0; r < 3; ++r) {
            const auto start = std::chrono::steady_clock::now();
            glyphs = DecodeAll();
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        const auto [seconds, theirs] = FontTools();
        if (seconds < 0) {
            state.SkipWithError("fontTools is not available");
            return;
        }
        std::printf("\n  URW charstrings: ours %.1f ms for %lld glyphs, fontTools %.1f ms for %.0f glyphs;"
                    " time ratio %.3f\n\n",
                    best * 1000, static_cast<long long>(glyphs), seconds * 1000, theirs, best / seconds);
        state.counters["ms_ours"] = best * 1000;
        state.counters["ms_fonttools"] = seconds * 1000;
        state.counters["time_ratio"] = best / seconds;
    }
}
BENCHMARK(BM_DecodeURWCharStringsSummary)->Iterations(1)->Unit(benchmark::kMillisecond);
