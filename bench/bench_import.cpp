// Font import, the way in of every font the program reads, and import with export, the
// road of a font read and written again: DejaVu Sans and the largest TrueType font at
// hand read into a font document (and written back into memory), beside fontTools
// opening the same file and decompiling every table (and saving it;
// bench/import_reference.py, timed inside the interpreter). Each round runs ours and
// then fontTools; the summary prints the medians with their spread and the median of
// the per-round ratios, our first (cold) run apart. Both sides unpack GSUB, GPOS and
// GDEF: fontTools into its table objects, our import into the layout model (and our
// export writes them from it again), so the work is alike.
// DejaVu Sans, Noto Sans, Nimbus Sans (CFF), Noto Sans SignWriting, the largest CFF
// fonts at hand, Inter's variable font and one face of Noto Sans CJK (a CID-keyed CFF of
// 65,535 glyphs, taken out of its collection first) are read and written again beside HarfBuzz's
// hb-subset keeping every code point, alternated, with the memory the import and export
// take at their peak: on equal terms, both in this process from memory to memory
// (HarfBuzz's subsetter library) and both as whole processes reading and writing files,
// medians with their spread, cold runs apart from warm ones.
#include <benchmark/benchmark.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

#include <hb-subset.h>
#include <hb.h>

#include "font/font_container.h"
#include "import_export_road.h"
#include "io/opentype_importer.h"
#include "process_times.h"
#include "reference_script.h"

using namespace vellumite;
using bench::FileBytes;
using bench::ImportExport;
using bench::LoadCharacterData;

namespace {

QString DejaVuSans() { return QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"); }

// The largest TrueType font under the system's font folder that imports.
const QString& LargestFont()
{
    static const QString path = [] {
        std::vector<QFileInfo> files;
        QDirIterator it(QStringLiteral("/usr/share/fonts/truetype"), {QStringLiteral("*.ttf")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) files.emplace_back(it.next());
        std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) { return a.size() > b.size(); });
        for (const QFileInfo& f : files) {
            try {
                TFontContainer font;
                TOpenTypeImporter(&font).ImportFromFile(f.filePath());
                return f.filePath();
            } catch (const Exception&) {
            }
        }
        return QString();
    }();
    return path;
}

int32_t Import(const QByteArray& aBytes)
{
    TFontContainer font;
    TOpenTypeImporter importer(&font);
    TPointerStream stream(aBytes.constData(), aBytes.size());
    importer.ImportFromStream(stream, false);
    return font.Count();
}

template <typename F>
double TimedSeconds(F aCall)
{
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(aCall());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// fontTools opening the file in an interpreter of its own, timed inside it: its second
// (warm) run, as ours are after the first; aSave also compiles every table and writes
// the font into memory. Negative when it fails.
double FontToolsSeconds(const QString& aPath, bool aSave)
{
    QStringList arguments{aPath, QStringLiteral("2")};
    if (aSave) arguments << QStringLiteral("save");
    const QStringList lines = bench::RunReferenceScript("import_reference.py", arguments);
    return lines.isEmpty() ? -1 : lines.value(0).toDouble();
}

// The largest CFF fonts under the system's font folder that import, largest first.
QStringList LargestCFFFonts(int aCount)
{
    std::vector<QFileInfo> files;
    QDirIterator it(QStringLiteral("/usr/share/fonts"), {QStringLiteral("*.otf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files.emplace_back(it.next());
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) { return a.size() > b.size(); });
    QStringList result;
    for (const QFileInfo& f : files) {
        if (result.size() >= aCount) break;
        try {
            TFontContainer font;
            TOpenTypeImporter importer(&font);
            importer.ImportFromFile(f.filePath());
            if (importer.FontWasCFF()) result << f.filePath();
        } catch (const Exception&) {
        }
    }
    return result;
}

// One face of a font collection ("ttcf") as a font file of its own: the face's table
// directory, then its tables one after another on 4-byte boundaries (tables the faces
// share are copied into this one). Empty when aCollection holds no such face whole.
QByteArray CollectionFace(const QByteArray& aCollection, uint32_t aFace)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(aCollection.constData());
    const uint64_t size = static_cast<uint64_t>(aCollection.size());
    const auto u32 = [&](uint64_t at) -> uint64_t {
        return at + 4 <= size ? uint64_t(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3]
                              : ~uint64_t(0);
    };
    if (u32(0) != 0x74746366 || aFace >= u32(8)) return {};
    const uint64_t face = u32(12 + 4 * uint64_t(aFace));
    if (face + 12 > size) return {};
    const uint64_t tables = uint64_t(bytes[face + 4]) << 8 | bytes[face + 5];
    if (face + 12 + 16 * tables > size) return {};
    QByteArray out(aCollection.constData() + face, static_cast<qsizetype>(12 + 16 * tables));
    for (uint64_t k = 0; k < tables; ++k) {
        const uint64_t record = face + 12 + 16 * k;
        const uint64_t offset = u32(record + 8), length = u32(record + 12);
        if (offset > size || length > size - offset) return {};
        const uint64_t at = static_cast<uint64_t>(out.size());
        for (int i = 0; i < 4; ++i) out[static_cast<qsizetype>(16 * k + 20 + i)] = static_cast<char>(at >> (24 - 8 * i));
        out.append(aCollection.constData() + offset, static_cast<qsizetype>(length));
        while (out.size() % 4 != 0) out.append('\0');
    }
    return out;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Low(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double High(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// HarfBuzz's subsetter keeping every code point (as hb-subset --unicodes='*'), in this
// process from memory to memory; the size of the font made, -1 when it fails.
int64_t HbSubsetInProcess(const QByteArray& aBytes)
{
    hb_blob_t* blob = hb_blob_create(aBytes.constData(), static_cast<unsigned>(aBytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    int64_t size = -1;
    if (input) {
        hb_set_t* unicodes = hb_subset_input_unicode_set(input);
        hb_set_clear(unicodes);
        hb_set_invert(unicodes);
        if (hb_face_t* subset = hb_subset_or_fail(face, input)) {
            hb_blob_t* out = hb_face_reference_blob(subset);
            size = hb_blob_get_length(out);
            hb_blob_destroy(out);
            hb_face_destroy(subset);
        }
        hb_subset_input_destroy(input);
    }
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return size;
}

QString Spread(const std::vector<double>& aSeconds)
{
    return QStringLiteral("%1 ms (%2 .. %3)")
        .arg(Median(aSeconds) * 1e3, 0, 'f', 1)
        .arg(Low(aSeconds) * 1e3, 0, 'f', 1)
        .arg(High(aSeconds) * 1e3, 0, 'f', 1);
}

// Import, and import with export, beside fontTools, runs alternated round by round.
void Summary(benchmark::State& aState, const QString& aPath)
{
    if (aPath.isEmpty() || !QFile::exists(aPath)) {
        aState.SkipWithError("font not found");
        return;
    }
    constexpr int kRounds = 5;
    const QByteArray bytes = FileBytes(aPath);
    const QString name = QFileInfo(aPath).fileName();
    for (auto _ : aState) {
        const double importCold = TimedSeconds([&] { return Import(bytes); });
        const double bothCold = TimedSeconds([&] { return ImportExport(bytes); });
        std::vector<double> ours, theirs, ratios, both, theirsBoth, bothRatios;
        for (int r = 0; r < kRounds; ++r) {
            ours.push_back(TimedSeconds([&] { return Import(bytes); }));
            theirs.push_back(FontToolsSeconds(aPath, false));
            ratios.push_back(theirs.back() / ours.back());
            both.push_back(TimedSeconds([&] { return ImportExport(bytes); }));
            theirsBoth.push_back(FontToolsSeconds(aPath, true));
            bothRatios.push_back(theirsBoth.back() / both.back());
        }
        std::printf("\n  %s, %d alternated rounds (both sides unpack GSUB, GPOS and GDEF: fontTools into its"
                    " objects, ours into the layout model):\n"
                    "    import %s (cold %.1f ms); fontTools loading every table %s;"
                    " fontTools / ours median %.1f (%.1f .. %.1f)\n"
                    "    import + export %s (cold %.1f ms); fontTools loading and saving %s;"
                    " fontTools / ours median %.1f (%.1f .. %.1f)\n\n",
                    qPrintable(name), kRounds, qPrintable(Spread(ours)), importCold * 1e3,
                    qPrintable(Spread(theirs)), Median(ratios), Low(ratios), High(ratios), qPrintable(Spread(both)),
                    bothCold * 1e3, qPrintable(Spread(theirsBoth)), Median(bothRatios), Low(bothRatios),
                    High(bothRatios));
        aState.counters["ms_ours"] = Median(ours) * 1e3;
        aState.counters["ms_fonttools"] = Median(theirs) * 1e3;
        aState.counters["ms_ours_import_export"] = Median(both) * 1e3;
        aState.counters["ms_fonttools_load_save"] = Median(theirsBoth) * 1e3;
    }
}

// Import and export beside HarfBuzz's subsetter keeping every code point, on equal
// terms, each pair of runs alternated: both in this process from memory to memory (the
// first, cold run of each reported apart from the warm ones), and both as whole
// processes reading and writing files (our child program, bench_import_child, and the
// hb-subset program; wall and processor time). Prints medians with their spread and the median ratios, with
// the peak memory against the file's size and per glyph. A whole process starts cold
// every time.
void ResaveBesideHbSubset(benchmark::State& aState, const QString& aPath, int aRounds = 7)
{
    const QByteArray bytes = FileBytes(aPath);
    const QString name = QFileInfo(aPath).fileName();
    // Cold: the first run of each in this process.
    const double oursCold = TimedSeconds([&] { return ImportExport(bytes); });
    const double hbCold = TimedSeconds([&] { return HbSubsetInProcess(bytes); });
    std::vector<double> ours, hb, ratios;
    for (int r = 0; r < aRounds; ++r) {
        ours.push_back(TimedSeconds([&] { return ImportExport(bytes); }));
        hb.push_back(TimedSeconds([&] { return HbSubsetInProcess(bytes); }));
        ratios.push_back(ours.back() / hb.back());
    }
    const int32_t glyphs = Import(bytes);
    std::printf("\n  %s (%lld bytes, %d glyphs), in this process, memory to memory, %d alternated rounds:\n"
                "    import + export warm %s, cold %.1f ms; HarfBuzz subsetter keeping every code point warm %s,"
                " cold %.1f ms\n    ours / HarfBuzz: warm median %.2f (%.2f .. %.2f), cold %.2f (goal: at most 3)\n",
                qPrintable(name), static_cast<long long>(bytes.size()), glyphs, aRounds,
                qPrintable(Spread(ours)), oursCold * 1e3, qPrintable(Spread(hb)), hbCold * 1e3, Median(ratios),
                Low(ratios), High(ratios), oursCold / hbCold);
    aState.counters[(name + QStringLiteral(" ratio")).toStdString()] = Median(ratios);

    // Whole processes reading and writing files.
    const QString hbProgram = QStandardPaths::findExecutable(QStringLiteral("hb-subset"));
    if (hbProgram.isEmpty()) {
        std::printf("    (hb-subset not installed: no whole-process comparison)\n\n");
        return;
    }
    QTemporaryDir dir;
    const QString printedFile = dir.filePath(QStringLiteral("printed.txt"));
    bench::TAlternatedTimes t;
    long peakKiB = 0;
    for (int r = 0; r < aRounds; ++r) {
        const bench::TProcessTimes a =
            bench::RunProcess(QStringLiteral(VELLUMITE_BENCH_CHILD), {aPath, dir.filePath(QStringLiteral("ours.font"))},
                              qPrintable(printedFile));
        peakKiB = std::max(peakKiB, FileBytes(printedFile).trimmed().toLong());
        const bench::TProcessTimes b = bench::RunProcess(
            hbProgram, {QStringLiteral("--unicodes=*"), QStringLiteral("--output-file=") + dir.filePath("hb.font"), aPath});
        if (a.Wall < 0 || b.Wall < 0) {
            std::printf("    (a whole-process run failed)\n\n");
            return;
        }
        t.Add(a, b);
    }
    std::printf("  %s as whole processes reading and writing files, %d alternated rounds:\n"
                "    wall time: ours %s, hb-subset --unicodes='*' %s; ours / hb-subset median %.2f (%.2f .. %.2f)\n"
                "    processor time: ours %s, hb-subset %s; ours / hb-subset median %.2f (%.2f .. %.2f)\n\n",
                qPrintable(name), aRounds, qPrintable(Spread(t.OursWall)), qPrintable(Spread(t.TheirWall)),
                Median(t.WallRatios), Low(t.WallRatios), High(t.WallRatios), qPrintable(Spread(t.OursCpu)),
                qPrintable(Spread(t.TheirCpu)), Median(t.CpuRatios), Low(t.CpuRatios), High(t.CpuRatios));
    const double peak = static_cast<double>(peakKiB) * 1024;
    std::printf("  %s: the import and export add %.1f MB at their peak in a process of their own = %.1f x the"
                " file, %.1f KB per glyph (goals: at most 10 x, 2 KB)\n\n",
                qPrintable(name), peak / 1e6, peak / bytes.size(), glyphs > 0 ? peak / 1e3 / glyphs : 0.0);
    aState.counters[(name + QStringLiteral(" process ratio")).toStdString()] = Median(t.WallRatios);
    aState.counters[(name + QStringLiteral(" process cpu ratio")).toStdString()] = Median(t.CpuRatios);
    aState.counters[(name + QStringLiteral(" memory")).toStdString()] = peak / bytes.size();
}

} // namespace

static void BM_ResaveLargestCFFFonts(benchmark::State& state)
{
    const QStringList fonts = LargestCFFFonts(3);
    if (fonts.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("hb-subset")).isEmpty()) {
        state.SkipWithError("no CFF font or no hb-subset");
        return;
    }
    for (auto _ : state)
        for (const QString& font : fonts) ResaveBesideHbSubset(state, font);
}
BENCHMARK(BM_ResaveLargestCFFFonts)->Iterations(1)->Unit(benchmark::kMillisecond);

// Fonts of every kind at hand: DejaVu Sans, Noto Sans, Nimbus Sans (CFF) and Noto Sans
// SignWriting (a large GSUB and GPOS: fewer rounds).
static void BM_ResaveDebianFonts(benchmark::State& state)
{
    if (QStandardPaths::findExecutable(QStringLiteral("hb-subset")).isEmpty()) {
        state.SkipWithError("no hb-subset");
        return;
    }
    const std::pair<QString, int> fonts[] = {
        {DejaVuSans(), 7},
        {QStringLiteral("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"), 7},
        {QStringLiteral("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"), 7},
        {QStringLiteral("/usr/share/fonts/truetype/noto/NotoSansSignWriting-Regular.ttf"), 3},
    };
    for (auto _ : state)
        for (const auto& [font, rounds] : fonts)
            if (QFile::exists(font)) ResaveBesideHbSubset(state, font, rounds);
}
BENCHMARK(BM_ResaveDebianFonts)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_ResaveInterVariable(benchmark::State& state)
{
    const QString font = QStringLiteral("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf");
    if (!QFile::exists(font) || QStandardPaths::findExecutable(QStringLiteral("hb-subset")).isEmpty()) {
        state.SkipWithError("no Inter or no hb-subset");
        return;
    }
    for (auto _ : state) ResaveBesideHbSubset(state, font);
}
BENCHMARK(BM_ResaveInterVariable)->Iterations(1)->Unit(benchmark::kMillisecond);

// A CID-keyed CFF of 65,535 glyphs: the first face (Japanese) of Debian's Noto Sans CJK
// collection, written out as a font of its own so that both sides read the same file.
static void BM_ResaveNotoSansCJK(benchmark::State& state)
{
    const QString collection = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
    if (!QFile::exists(collection) || QStandardPaths::findExecutable(QStringLiteral("hb-subset")).isEmpty()) {
        state.SkipWithError("no Noto Sans CJK (Debian's fonts-noto-cjk) or no hb-subset");
        return;
    }
    const QByteArray face = CollectionFace(FileBytes(collection), 0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NotoSansCJKjp-Regular.otf"));
    QFile file(path);
    if (face.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(face) != face.size()) {
        state.SkipWithError("the collection's first face could not be written out");
        return;
    }
    file.close();
    for (auto _ : state) ResaveBesideHbSubset(state, path, 3);
}
BENCHMARK(BM_ResaveNotoSansCJK)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_ImportDejaVuSans(benchmark::State& state)
{
    const QByteArray bytes = FileBytes(DejaVuSans());
    if (bytes.isEmpty()) {
        state.SkipWithError("DejaVu Sans not found");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(Import(bytes));
}
BENCHMARK(BM_ImportDejaVuSans)->Unit(benchmark::kMillisecond);

static void BM_ImportSummaryDejaVuSans(benchmark::State& state) { Summary(state, DejaVuSans()); }
BENCHMARK(BM_ImportSummaryDejaVuSans)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_ImportSummaryLargestFont(benchmark::State& state) { Summary(state, LargestFont()); }
BENCHMARK(BM_ImportSummaryLargestFont)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_ImportExportDejaVuSans(benchmark::State& state)
{
    const QByteArray bytes = FileBytes(DejaVuSans());
    if (bytes.isEmpty()) {
        state.SkipWithError("DejaVu Sans not found");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(ImportExport(bytes));
}
BENCHMARK(BM_ImportExportDejaVuSans)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // "--child resave IN OUT" runs the child program in this process's place
    // (scripts/resave_hashes.sh takes either program).
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0 && std::strcmp(argv[2], "resave") == 0) {
        char* child[] = {const_cast<char*>(VELLUMITE_BENCH_CHILD), argv[3], argv[4], nullptr};
        execv(child[0], child);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    LoadCharacterData();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
