// Font import, the way in of every font the program reads, and import with export, the
// road of a font read and written again: DejaVu Sans and the largest TrueType font at
// hand read into a font document (and written back into memory), beside fontTools
// opening the same file and decompiling every table (and saving it;
// bench/import_reference.py, timed inside the interpreter) and beside HarfBuzz's
// hb-subset keeping every code point (a whole process, timed from outside; skipped when
// it is not installed). The summary prints the times and the ratios. The largest CFF
// fonts at hand and Inter's variable font are read and written again beside hb-subset,
// alternated, with the memory the import and export take at their peak.
#include <benchmark/benchmark.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "font/font_container.h"
#include "io/opentype_exporter.h"
#include "io/opentype_importer.h"
#include "reference_script.h"

using namespace vellumite;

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

// The file's bytes, read once, so that the timings leave the disk out.
QByteArray FileBytes(const QString& aPath)
{
    QFile f(aPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int32_t Import(const QByteArray& aBytes)
{
    TFontContainer font;
    TOpenTypeImporter importer(&font);
    TPointerStream stream(aBytes.constData(), aBytes.size());
    importer.ImportFromStream(stream, false);
    return font.Count();
}

// Imports, then writes the document as the font it came from (outline kind, glyph names
// and hinting kept, a variable font variable); the size written.
int64_t ImportExport(const QByteArray& aBytes)
{
    TFontContainer font;
    TOpenTypeImporter importer(&font);
    TPointerStream stream(aBytes.constData(), aBytes.size());
    importer.ImportFromStream(stream, false);
    TCustomTTFExportOptions options;
    options.ExportAsCFF = importer.FontWasCFF();
    options.IncludeGlyphNames = gnsProduction;
    if (font.IsVariable()) options.ExportVar = evVariable;
    TOpenTypeExporter exporter(&font, &options, font.FontMasters()->DefaultMaster());
    TMemoryStream out;
    exporter.ExportToStream(out);
    return out.Size();
}

template <typename F>
double BestSeconds(int aRuns, F aCall)
{
    double best = 1e300;
    for (int r = 0; r < aRuns; ++r) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(aCall());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

double BestImportSeconds(const QByteArray& aBytes, int aRuns)
{
    return BestSeconds(aRuns, [&] { return Import(aBytes); });
}

// aSave: fontTools also compiles every table and writes the font into memory.
double FontToolsSeconds(const QString& aPath, bool aSave = false)
{
    QStringList arguments{aPath, QStringLiteral("3")};
    if (aSave) arguments << QStringLiteral("save");
    const QStringList lines = bench::RunReferenceScript("import_reference.py", arguments);
    return lines.isEmpty() ? -1 : lines.value(0).toDouble();
}

// hb-subset keeping every code point, best of three whole runs; negative without it.
double HbSubsetSeconds(const QString& aPath)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("hb-subset"));
    if (program.isEmpty()) return -1;
    QTemporaryDir dir;
    double best = 1e300;
    for (int r = 0; r < 3; ++r) {
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(program, {QStringLiteral("--unicodes=*"), QStringLiteral("--output-file=") + dir.filePath("out.ttf"),
                                aPath});
        if (!process.waitForFinished(120000) || process.exitCode() != 0) return -1;
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

void Summary(benchmark::State& aState, const QString& aPath)
{
    if (aPath.isEmpty() || !QFile::exists(aPath)) {
        aState.SkipWithError("font not found");
        return;
    }
    const QByteArray bytes = FileBytes(aPath);
    for (auto _ : aState) {
        const double ours = BestImportSeconds(bytes, 3);
        const double fontTools = FontToolsSeconds(aPath);
        const double hb = HbSubsetSeconds(aPath);
        std::printf("\n  %s: import %.1f ms; fontTools loading every table %.1f ms (fontTools / ours = %.1f)",
                    qPrintable(QFileInfo(aPath).fileName()), ours * 1e3, fontTools * 1e3, fontTools / ours);
        if (hb > 0)
            std::printf("; hb-subset --unicodes='*' %.1f ms (ours / hb-subset = %.2f)", hb * 1e3, ours / hb);
        std::printf("\n\n");
        const double both = BestSeconds(3, [&] { return ImportExport(bytes); });
        const double fontToolsBoth = FontToolsSeconds(aPath, true);
        std::printf("  %s: import + export %.1f ms; fontTools loading and saving %.1f ms (fontTools / ours = %.1f)",
                    qPrintable(QFileInfo(aPath).fileName()), both * 1e3, fontToolsBoth * 1e3, fontToolsBoth / both);
        if (hb > 0) std::printf("; (import + export) / hb-subset = %.2f (goal: at most 3)", both / hb);
        std::printf("\n\n");
        aState.counters["ms_ours_import_export"] = both * 1e3;
        aState.counters["ms_fonttools_load_save"] = fontToolsBoth * 1e3;
        aState.counters["ms_ours"] = ours * 1e3;
        aState.counters["ms_fonttools"] = fontTools * 1e3;
        aState.counters["ms_hb_subset"] = hb * 1e3;
    }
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

// A value of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when not there.
long StatusKiB(const char* aField)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(aField) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0) return std::stol(line.substr(prefix.size()));
    return -1;
}

// The resident memory a call adds at its peak, in bytes: the peak mark is reset first
// (Linux's clear_refs), so the peak read afterwards is the call's. -1 when unknown.
template <typename F>
int64_t PeakBytes(F aCall)
{
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKiB("VmRSS");
    benchmark::DoNotOptimize(aCall());
    const long peak = StatusKiB("VmHWM");
    return before < 0 || peak < 0 ? -1 : static_cast<int64_t>(peak - before) * 1024;
}

// Import and export beside hb-subset on the same file, alternated: the median ratio,
// printed with the peak memory against the file's size, and kept in the counters.
void ResaveBesideHbSubset(benchmark::State& aState, const QString& aPath)
{
    const QByteArray bytes = FileBytes(aPath);
    std::vector<double> ours, hb, ratios;
    for (int r = 0; r < 5; ++r) {
        ours.push_back(BestSeconds(1, [&] { return ImportExport(bytes); }));
        hb.push_back(HbSubsetSeconds(aPath));
        ratios.push_back(ours.back() / hb.back());
    }
    const int64_t peak = PeakBytes([&] { return ImportExport(bytes); });
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double ratio = median(ratios);
    const QString name = QFileInfo(aPath).fileName();
    std::printf("\n  %s (%lld bytes): import + export %.1f ms, hb-subset --unicodes='*' %.1f ms: "
                "ours / hb-subset = %.2f (goal: at most 3); peak memory %.1f MB = %.1f x the file (goal: at most "
                "10)\n\n",
                qPrintable(name), static_cast<long long>(bytes.size()), median(ours) * 1e3, median(hb) * 1e3, ratio,
                peak / 1e6, static_cast<double>(peak) / bytes.size());
    aState.counters[(name + QStringLiteral(" ratio")).toStdString()] = ratio;
    aState.counters[(name + QStringLiteral(" memory")).toStdString()] = static_cast<double>(peak) / bytes.size();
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
