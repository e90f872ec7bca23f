// WOFF2 export, the web font the exporter writes: DejaVu Sans and Noto Sans turned
// into WOFF2 by our exporter (loading the TrueType file, then writing the WOFF2 file)
// beside Google's woff2_compress on the same file, on equal terms: both as whole
// processes reading and writing files (this benchmark started in its child mode, and
// woff2_compress; skipped when the Debian package woff2 is not installed), the runs
// alternated. The summary prints the median and spread of both times, the sizes and the
// median ratios ours / woff2_compress: the goal is a time ratio of at most 1 and a size
// ratio of at most 1.01.
//
// The child takes the road of the program's web-font step: the font file's bytes go to
// the web-font writer as they are, with no import into a font document.
//
//   bench_woff2 --child IN.ttf OUT.woff2    our exporter alone, as a process
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "io/woff_exporter.h"

using namespace vellumite;

namespace {

QString DejaVuSans() { return QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"); }
QString NotoSans() { return QStringLiteral("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"); }

// The wall time of a whole process, -1 when it fails.
double ProcessSeconds(const QString& aProgram, const QStringList& aArguments)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(aProgram, aArguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Summary(benchmark::State& aState, const QString& aFont)
{
    if (!QFile::exists(aFont)) {
        aState.SkipWithError("font not found");
        return;
    }
    const QString program = QStandardPaths::findExecutable(QStringLiteral("woff2_compress"));
    if (program.isEmpty()) {
        aState.SkipWithError("woff2_compress not installed (Debian package woff2)");
        return;
    }
    constexpr int kRounds = 7;
    QTemporaryDir dir;
    // woff2_compress writes beside its input: it works on a copy.
    const QString copy = dir.filePath(QStringLiteral("theirs.ttf"));
    if (!QFile::copy(aFont, copy)) {
        aState.SkipWithError("cannot copy the font");
        return;
    }
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString target = dir.filePath(QStringLiteral("ours.woff2"));
    for (auto _ : aState) {
        std::vector<double> ours, theirs, ratios;
        for (int r = 0; r < kRounds; ++r) {
            const double a = ProcessSeconds(self, {QStringLiteral("--child"), aFont, target});
            const double b = ProcessSeconds(program, {copy});
            if (a < 0 || b < 0) {
                aState.SkipWithError("a run failed");
                return;
            }
            ours.push_back(a);
            theirs.push_back(b);
            ratios.push_back(a / b);
        }
        const int64_t oursSize = QFileInfo(target).size();
        const int64_t theirSize = QFileInfo(dir.filePath(QStringLiteral("theirs.woff2"))).size();
        auto low = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
        auto high = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
        std::printf("\n  %s as whole processes, %d alternated rounds: ours %.0f ms (%.0f .. %.0f), %lld bytes;"
                    " woff2_compress %.0f ms (%.0f .. %.0f), %lld bytes; time ours / woff2_compress median %.3f"
                    " (%.3f .. %.3f), size ours / woff2_compress = %.4f\n\n",
                    qPrintable(QFileInfo(aFont).fileName()), kRounds, Median(ours) * 1e3, low(ours) * 1e3,
                    high(ours) * 1e3, static_cast<long long>(oursSize), Median(theirs) * 1e3, low(theirs) * 1e3,
                    high(theirs) * 1e3, static_cast<long long>(theirSize), Median(ratios), low(ratios), high(ratios),
                    double(oursSize) / double(theirSize));
        aState.counters["ms_ours"] = Median(ours) * 1e3;
        aState.counters["ms_woff2_compress"] = Median(theirs) * 1e3;
        aState.counters["time_ratio"] = Median(ratios);
        aState.counters["size_ratio"] = double(oursSize) / double(theirSize);
    }
}

} // namespace

static void BM_Woff2SummaryDejaVuSans(benchmark::State& state) { Summary(state, DejaVuSans()); }
BENCHMARK(BM_Woff2SummaryDejaVuSans)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_Woff2SummaryNotoSans(benchmark::State& state) { Summary(state, NotoSans()); }
BENCHMARK(BM_Woff2SummaryNotoSans)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        try {
            QFile in(QString::fromLocal8Bit(argv[2]));
            if (!in.open(QIODevice::ReadOnly)) return 1;
            TWOFFExporter exporter;
            exporter.LoadFromBytes(in.readAll());
            exporter.SaveWOFFToFileWoff2(QString::fromLocal8Bit(argv[3]));
            return 0;
        } catch (const Exception&) {
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
