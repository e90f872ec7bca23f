// The layout round trip: layout_round_trip (our reader builds the layout model from
// GDEF/GSUB/GPOS and our writer writes them again) beside hb-subset keeping every glyph and
// code point (which re-serialises the same tables in C++) and fontTools decompiling and
// compiling GSUB, GPOS and GDEF, each a whole process on the same font, alternated; the
// summary prints the median times and the ratios ours / hb-subset (goal: at most 2) and
// ours / fontTools.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char* kFontToolsLayout = R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
for tag in ('GDEF', 'GSUB', 'GPOS'):
    if tag in f:
        f[tag].compile(f)
)";

// Seconds of one run of the program; negative when it failed.
double Run(const QString& aProgram, const QStringList& aArgs)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(aProgram, aArgs);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

double Median(std::vector<double> aTimes)
{
    std::sort(aTimes.begin(), aTimes.end());
    return aTimes.empty() ? -1 : aTimes[aTimes.size() / 2];
}

void Summary(benchmark::State& aState, const QString& aFont)
{
    if (!QFile::exists(aFont)) {
        aState.SkipWithError("font not found");
        return;
    }
    QTemporaryDir dir;
    const QString ours = QStringLiteral(VELLUMITE_LAYOUT_ROUND_TRIP);
    for (auto _ : aState) {
        std::vector<double> tOurs, tHb, tFt;
        for (int r = 0; r < 5; ++r) {
            tOurs.push_back(Run(ours, {aFont, dir.filePath(QStringLiteral("ours.ttf"))}));
            tHb.push_back(Run(QStringLiteral("hb-subset"), {aFont, QStringLiteral("--unicodes=*"), QStringLiteral("--retain-gids"),
                                                            QStringLiteral("--output-file=") + dir.filePath(QStringLiteral("hb.ttf"))}));
            tFt.push_back(Run(QStringLiteral(VELLUMITE_PYTHON3), {QStringLiteral("-c"), QString::fromLatin1(kFontToolsLayout), aFont}));
        }
        const double o = Median(tOurs), h = Median(tHb), f = Median(tFt);
        std::printf("\n  %s: layout_round_trip %.0f ms, hb-subset %.0f ms, fontTools %.0f ms; ours / hb-subset = %.2f, "
                    "ours / fontTools = %.2f\n\n",
                    qPrintable(QFileInfo(aFont).fileName()), o * 1e3, h * 1e3, f * 1e3, h > 0 ? o / h : 0, f > 0 ? o / f : 0);
        aState.counters["ms_ours"] = o * 1e3;
        aState.counters["ms_hb_subset"] = h * 1e3;
        aState.counters["ms_fonttools"] = f * 1e3;
        aState.counters["ratio_hb_subset"] = h > 0 ? o / h : 0;
        aState.counters["ratio_fonttools"] = f > 0 ? o / f : 0;
    }
}

} // namespace

static void BM_LayoutRoundTripDejaVuSans(benchmark::State& state)
{
    Summary(state, QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
}
BENCHMARK(BM_LayoutRoundTripDejaVuSans)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_LayoutRoundTripNotoSans(benchmark::State& state)
{
    Summary(state, QStringLiteral("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"));
}
BENCHMARK(BM_LayoutRoundTripNotoSans)->Iterations(1)->Unit(benchmark::kMillisecond);
