// WOFF2 export, the web font the exporter writes: DejaVu Sans and Noto Sans turned
// into WOFF2 by our exporter (loading the TrueType file, then writing the WOFF2 file)
// beside Google's woff2_compress on the same file, on equal terms: both as whole
// processes reading and writing files (this benchmark started in its child mode, and
// woff2_compress; skipped when the Debian package woff2 is not installed), the runs
// alternated. The summary prints the median and spread of both sides' processor time
// (user and system, from the process's own accounting) and wall time, the sizes, and the
// median per-round ratios ours / woff2_compress: the goal is a time ratio of at most 1
// and a size ratio of at most 1.01.
//
// The child takes the road of the program's web-font step: the font file's bytes go to
// the web-font writer as they are, with no import into a font document.
//
//   bench_woff2 --child IN.ttf OUT.woff2    our exporter alone, as a process
#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include "io/woff_exporter.h"

extern char** environ;

using namespace vellumite;

namespace {

QString DejaVuSans() { return QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"); }
QString NotoSans() { return QStringLiteral("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"); }

struct TProcessTimes {
    double Wall = -1;
    double Cpu = -1;
};

// The wall and processor time (user and system) of a whole process; negative when it
// cannot start or does not end with 0. Its output and messages go nowhere.
TProcessTimes RunProcess(const QString& aProgram, const QStringList& aArguments)
{
    std::vector<std::string> args{aProgram.toStdString()};
    for (const QString& a : aArguments) args.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return {};
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return {};
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    TProcessTimes times;
    times.Wall = std::chrono::duration<double>(end - start).count();
    times.Cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return times;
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
    constexpr int kRounds = 9;
    QTemporaryDir dir;
    // woff2_compress writes beside its input: it works on a copy.
    const QString copy = dir.filePath(QStringLiteral("theirs.ttf"));
    if (!QFile::copy(aFont, copy)) {
        aState.SkipWithError("cannot copy the font");
        return;
    }
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString target = dir.filePath(QStringLiteral("ours.woff2"));
    auto low = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    auto high = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    // "median (lowest .. highest)" in milliseconds or as a ratio.
    auto spread = [&](const std::vector<double>& v, double aScale) {
        char text[96];
        std::snprintf(text, sizeof text, aScale == 1 ? "%.3f (%.3f .. %.3f)" : "%.0f ms (%.0f .. %.0f)",
                      Median(v) * aScale, low(v) * aScale, high(v) * aScale);
        return std::string(text);
    };
    for (auto _ : aState) {
        std::vector<double> oursCpu, theirCpu, cpuRatios, oursWall, theirWall, wallRatios;
        for (int r = 0; r < kRounds; ++r) {
            const TProcessTimes a = RunProcess(self, {QStringLiteral("--child"), aFont, target});
            const TProcessTimes b = RunProcess(program, {copy});
            if (a.Wall < 0 || b.Wall < 0) {
                aState.SkipWithError("a run failed");
                return;
            }
            oursCpu.push_back(a.Cpu);
            theirCpu.push_back(b.Cpu);
            cpuRatios.push_back(a.Cpu / b.Cpu);
            oursWall.push_back(a.Wall);
            theirWall.push_back(b.Wall);
            wallRatios.push_back(a.Wall / b.Wall);
        }
        const int64_t oursSize = QFileInfo(target).size();
        const int64_t theirSize = QFileInfo(dir.filePath(QStringLiteral("theirs.woff2"))).size();
        std::printf("\n  %s as whole processes, %d alternated rounds, medians (lowest .. highest):\n"
                    "    processor time: ours %s, woff2_compress %s; ours / woff2_compress %s\n"
                    "    wall time:      ours %s, woff2_compress %s; ours / woff2_compress %s\n"
                    "    size: ours %lld bytes, woff2_compress %lld bytes; ours / woff2_compress %.4f\n\n",
                    qPrintable(QFileInfo(aFont).fileName()), kRounds, spread(oursCpu, 1e3).c_str(),
                    spread(theirCpu, 1e3).c_str(), spread(cpuRatios, 1).c_str(), spread(oursWall, 1e3).c_str(),
                    spread(theirWall, 1e3).c_str(), spread(wallRatios, 1).c_str(), static_cast<long long>(oursSize),
                    static_cast<long long>(theirSize), double(oursSize) / double(theirSize));
        aState.counters["cpu_ms_ours"] = Median(oursCpu) * 1e3;
        aState.counters["cpu_ms_woff2_compress"] = Median(theirCpu) * 1e3;
        aState.counters["cpu_ratio"] = Median(cpuRatios);
        aState.counters["wall_ratio"] = Median(wallRatios);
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
