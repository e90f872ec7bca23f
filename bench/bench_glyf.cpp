// glyf records, the hot path of every import and export: decode every non-empty record
// of the largest TrueType font at hand into a layer outline and encode it again, beside
// fontTools decoding and re-encoding the same records (bench/glyf_reference.py, timed
// inside the interpreter). The summary prints both times per glyph and their ratio.
#include <benchmark/benchmark.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "glyph/layer_outline.h"
#include "reference_script.h"

using namespace vellumite;

namespace {

struct TGlyfFont {
    QString Path;
    QByteArray Bytes;
    struct TRecord {
        int32_t GlyphId;
        int64_t Start;
        int64_t End;
    };
    std::vector<TRecord> Records;
};

uint32_t U32(const QByteArray& b, int64_t p) {
    if (p < 0 || p + 4 > b.size()) return 0;
    const auto* d = reinterpret_cast<const uint8_t*>(b.constData()) + p;
    return (uint32_t(d[0]) << 24) | (uint32_t(d[1]) << 16) | (uint32_t(d[2]) << 8) | d[3];
}
uint16_t U16(const QByteArray& b, int64_t p) {
    if (p < 0 || p + 2 > b.size()) return 0;
    const auto* d = reinterpret_cast<const uint8_t*>(b.constData()) + p;
    return static_cast<uint16_t>((d[0] << 8) | d[1]);
}

// The glyf records of a TrueType font through its loca table; empty when it has none.
bool ReadGlyfFont(const QString& aPath, TGlyfFont& aFont) {
    QFile file(aPath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    aFont.Path = aPath;
    aFont.Bytes = file.readAll();
    const QByteArray& b = aFont.Bytes;
    if (U32(b, 0) != 0x00010000) return false;
    const int tables = U16(b, 4);
    int64_t glyf = -1, glyfLength = 0, loca = -1, head = -1, maxp = -1;
    for (int i = 0; i < tables; ++i) {
        const int64_t e = 12 + 16 * i;
        const QByteArray tag = b.mid(e, 4);
        const int64_t offset = U32(b, e + 8);
        if (tag == "glyf") { glyf = offset; glyfLength = U32(b, e + 12); }
        if (tag == "loca") loca = offset;
        if (tag == "head") head = offset;
        if (tag == "maxp") maxp = offset;
    }
    if (glyf < 0 || loca < 0 || head < 0 || maxp < 0) return false;
    const bool longOffsets = U16(b, head + 50) != 0;
    const int32_t glyphs = U16(b, maxp + 4);
    auto offset = [&](int32_t i) -> int64_t {
        return longOffsets ? int64_t(U32(b, loca + 4 * i)) : int64_t(U16(b, loca + 2 * i)) * 2;
    };
    for (int32_t i = 0; i < glyphs; ++i) {
        const int64_t s = offset(i), e = offset(i + 1);
        if (e > s && e <= glyfLength) aFont.Records.push_back({i, glyf + s, glyf + e});
    }
    return !aFont.Records.empty();
}

// The largest TrueType font with a glyf table under the system's font folder.
const TGlyfFont& LargestFont() {
    static TGlyfFont font = [] {
        std::vector<QFileInfo> files;
        QDirIterator it(QStringLiteral("/usr/share/fonts/truetype"), {QStringLiteral("*.ttf")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) files.emplace_back(it.next());
        std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) { return a.size() > b.size(); });
        for (const QFileInfo& f : files) {
            TGlyfFont candidate;
            if (ReadGlyfFont(f.filePath(), candidate)) return candidate;
        }
        return TGlyfFont{};
    }();
    return font;
}

// Decodes and re-encodes every record, each into the same buffer as fontTools compiles
// each glyph into bytes of its own; the bytes written.
int64_t RoundTripAll(const TGlyfFont& aFont) {
    TPointerStream in(aFont.Bytes.constData(), aFont.Bytes.size());
    TMemoryStream out;
    int64_t written = 0;
    for (const TGlyfFont::TRecord& r : aFont.Records) {
        TOutlineBase outline(nullptr);
        outline.LoadFromGlyfStream(in, r.GlyphId, r.Start, r.End);
        out.SetPosition(0);
        outline.SaveToStreamTTF(out, false, true, false);
        written += out.Position();
    }
    return written;
}

// fontTools on the same records: (seconds, records), or a negative time.
std::pair<double, double> FontTools(const QString& aPath, int aRuns) {
    const QStringList lines = bench::RunReferenceScript("glyf_reference.py", {aPath, QString::number(aRuns)});
    if (lines.isEmpty()) return {-1, 0};
    return {lines.value(0).toDouble(), lines.value(1).toDouble()};
}

} // namespace

static void BM_GlyfDecodeEncode(benchmark::State& state) {
    const TGlyfFont& font = LargestFont();
    if (font.Records.empty()) {
        state.SkipWithError("no TrueType font with a glyf table found");
        return;
    }
    int64_t bytes = 0;
    for (auto _ : state) bytes = RoundTripAll(font);
    state.SetItemsProcessed(state.iterations() * int64_t(font.Records.size()));
    state.counters["bytes_written"] = double(bytes);
}
BENCHMARK(BM_GlyfDecodeEncode)->Unit(benchmark::kMillisecond);

// Ours and fontTools on the same records, per glyph, and the ratio.
static void BM_GlyfSummary(benchmark::State& state) {
    const TGlyfFont& font = LargestFont();
    if (font.Records.empty()) {
        state.SkipWithError("no TrueType font with a glyf table found");
        return;
    }
    for (auto _ : state) {
        double best = 1e300;
        for (int r = 0; r < 3; ++r) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(RoundTripAll(font));
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        const auto [seconds, records] = FontTools(font.Path, 1);
        if (seconds < 0) {
            state.SkipWithError("fontTools is not available");
            return;
        }
        const double n = double(font.Records.size());
        std::printf("\n  %s, %.0f glyf records: ours %.2f us per glyph, fontTools %.2f us per glyph (%.0f records);"
                    " fontTools / ours = %.1f\n\n",
                    qPrintable(QFileInfo(font.Path).fileName()), n, best / n * 1e6, seconds / records * 1e6, records,
                    (seconds / records) / (best / n));
        state.counters["us_per_glyph_ours"] = best / n * 1e6;
        state.counters["us_per_glyph_fonttools"] = seconds / records * 1e6;
        state.counters["speedup"] = (seconds / records) / (best / n);
    }
}
BENCHMARK(BM_GlyfSummary)->Iterations(1)->Unit(benchmark::kMillisecond);
