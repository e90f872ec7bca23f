// WOFF2 export, the web font the exporter writes: DejaVu Sans and Noto Sans turned
// into WOFF2 by our exporter (loading the TrueType file, then writing the WOFF2 file)
// beside Google's woff2_compress on the same file (a whole process, timed from
// outside; skipped when the Debian package woff2 is not installed). The summary
// prints both times and sizes and the ratios ours / woff2_compress: the goal is a
// time ratio of at most 1 and a size ratio of at most 1.01.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include "io/woff_exporter.h"

using namespace vellumite;

namespace {

QString DejaVuSans() { return QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"); }
QString NotoSans() { return QStringLiteral("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"); }

struct TRun {
    double Seconds = -1;
    int64_t Size = -1;
};

// Our exporter from the TrueType file to the WOFF2 file, best of aRuns.
TRun Ours(const QString& aFont, const QString& aTarget, int aRuns)
{
    TRun run;
    for (int r = 0; r < aRuns; ++r) {
        QElapsedTimer timer;
        timer.start();
        TWOFFExporter exporter;
        exporter.LoadTTFFromFile(aFont);
        exporter.SaveWOFFToFileWoff2(aTarget);
        const double seconds = timer.nsecsElapsed() / 1e9;
        run.Seconds = run.Seconds < 0 ? seconds : std::min(run.Seconds, seconds);
    }
    run.Size = QFileInfo(aTarget).size();
    return run;
}

// woff2_compress on a copy of the font in aDir (it writes beside its input), best of
// aRuns; negative without the program.
TRun Theirs(const QString& aFont, const QTemporaryDir& aDir, int aRuns)
{
    TRun run;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("woff2_compress"));
    if (program.isEmpty()) return run;
    const QString copy = aDir.filePath(QStringLiteral("theirs.ttf"));
    QFile::remove(copy);
    if (!QFile::copy(aFont, copy)) return run;
    for (int r = 0; r < aRuns; ++r) {
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(program, {copy});
        if (!process.waitForFinished(600000) || process.exitCode() != 0) return TRun();
        const double seconds = timer.nsecsElapsed() / 1e9;
        run.Seconds = run.Seconds < 0 ? seconds : std::min(run.Seconds, seconds);
    }
    run.Size = QFileInfo(aDir.filePath(QStringLiteral("theirs.woff2"))).size();
    return run;
}

void Summary(benchmark::State& aState, const QString& aFont)
{
    if (!QFile::exists(aFont)) {
        aState.SkipWithError("font not found");
        return;
    }
    QTemporaryDir dir;
    for (auto _ : aState) {
        const TRun ours = Ours(aFont, dir.filePath(QStringLiteral("ours.woff2")), 3);
        const TRun theirs = Theirs(aFont, dir, 3);
        std::printf("\n  %s: ours %.0f ms, %lld bytes", qPrintable(QFileInfo(aFont).fileName()), ours.Seconds * 1e3,
                    static_cast<long long>(ours.Size));
        if (theirs.Seconds > 0)
            std::printf("; woff2_compress %.0f ms, %lld bytes; time ours / woff2_compress = %.3f, size ours / "
                        "woff2_compress = %.4f",
                        theirs.Seconds * 1e3, static_cast<long long>(theirs.Size), ours.Seconds / theirs.Seconds,
                        double(ours.Size) / double(theirs.Size));
        else
            std::printf("; woff2_compress not installed (Debian package woff2)");
        std::printf("\n\n");
        aState.counters["ms_ours"] = ours.Seconds * 1e3;
        aState.counters["ms_woff2_compress"] = theirs.Seconds * 1e3;
        aState.counters["time_ratio"] = theirs.Seconds > 0 ? ours.Seconds / theirs.Seconds : 0;
        aState.counters["size_ratio"] = theirs.Size > 0 ? double(ours.Size) / double(theirs.Size) : 0;
    }
}

} // namespace

static void BM_Woff2SummaryDejaVuSans(benchmark::State& state) { Summary(state, DejaVuSans()); }
BENCHMARK(BM_Woff2SummaryDejaVuSans)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_Woff2SummaryNotoSans(benchmark::State& state) { Summary(state, NotoSans()); }
BENCHMARK(BM_Woff2SummaryNotoSans)->Iterations(1)->Unit(benchmark::kMillisecond);
