// Start-up of the program to its first painted main window, and its resident memory
// then, beside a bare Qt Widgets program that opens one empty QMainWindow (this
// benchmark itself, started in a second mode). Each round starts both as new processes,
// one after the other, on the same private user folders; prints the median of each and
// the ratios to the bare window.
//
//   bench_startup                      the benchmark
//   bench_startup --child vellumite    the program, reporting its first paint
//   bench_startup --child bare         the bare window, reporting its first paint
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/application.h"
#include "app/main_window.h"

extern char** environ;

using namespace vellumite;

namespace {

// The resident set of this process in KiB.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// The CPU time of this process so far (every thread, or the calling thread alone), in
// milliseconds.
double CpuMilliseconds(int aWho = RUSAGE_SELF) {
    rusage usage{};
    getrusage(aWho, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Tells the parent that the first paint happened, with the memory and the CPU time
// used at that moment (the process's, and the main thread's, which paints). With
// VELLUMITE_BENCH_SMAPS set to a file's path, the process's mappings and what each holds
// resident then (/proc/self/smaps) are copied there; with VELLUMITE_BENCH_EXIT_AT_PAINT
// set the process ends there, so a profiler sees only the way to the first paint.
void ReportPainted() {
    std::printf("painted %ld %.3f %.3f\n", ResidentKiB(), CpuMilliseconds(), CpuMilliseconds(RUSAGE_THREAD));
    std::fflush(stdout);
    if (const char* copy = std::getenv("VELLUMITE_BENCH_SMAPS")) {
        std::ifstream mappings("/proc/self/smaps");
        std::ofstream(copy) << mappings.rdbuf();
    }
    if (std::getenv("VELLUMITE_BENCH_EXIT_AT_PAINT")) _exit(0);
}

// Reports once the frame whose painting began with aWindow's is complete: the window's
// own paint event comes before its children's. The report is an event of high priority,
// which the event loop handles as soon as the painting and flushing of the frame
// return to it, ahead of any work queued before.
class TFrameDoneReport : public QObject {
public:
    explicit TFrameDoneReport(QWidget* aWindow) : QObject(aWindow), fWindow(aWindow) {}

protected:
    void customEvent(QEvent*) override {
        ReportPainted();
        QTimer::singleShot(0, fWindow, &QWidget::close);
    }

private:
    QWidget* fWindow;
};

void ReportWhenFrameIsDone(QWidget* aWindow) {
    QCoreApplication::postEvent(new TFrameDoneReport(aWindow), new QEvent(QEvent::User), Qt::HighEventPriority);
}

class TBareWindow : public QMainWindow {
protected:
    void paintEvent(QPaintEvent* aEvent) override {
        QMainWindow::paintEvent(aEvent);
        if (fReported) return;
        fReported = true;
        ReportWhenFrameIsDone(this);
    }

private:
    bool fReported = false;
};

int RunBare(int argc, char** argv) {
    QApplication app(argc, argv);
    TBareWindow window;
    window.show();
    return app.exec();
}

int RunVellumite(int argc, char** argv) {
    TMainFormVellumite::SetFirstPaintHook(ReportWhenFrameIsDone);
    return RunApplication(argc, argv);
}

struct TStart {
    double Milliseconds = 0;
    double CpuMilliseconds = 0;
    double MainThreadCpuMilliseconds = 0;
    double ResidentMiB = 0;
};

std::string gHome;

// Starts this program in a child mode; the time runs from the start of the process to
// its report of the first paint.
TStart StartChild(const char* aMode) {
    int out[2];
    if (pipe(out) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char exe[] = "/proc/self/exe";
    char child[] = "--child";
    std::string mode = aMode;
    char* argv[] = {exe, child, mode.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, exe, &actions, nullptr, argv, environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    const auto painted = std::chrono::steady_clock::now();
    while (read(out[0], &c, 1) == 1) {
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (line.rfind("painted ", 0) != 0) {
        std::fprintf(stderr, "the %s child did not paint (%s)\n", aMode, line.c_str());
        std::abort();
    }
    TStart result;
    result.Milliseconds = std::chrono::duration<double, std::milli>(painted - start).count();
    char* rest = nullptr;
    result.ResidentMiB = std::strtol(line.c_str() + 8, &rest, 10) / 1024.0;
    result.CpuMilliseconds = std::strtod(rest, &rest);
    result.MainThreadCpuMilliseconds = std::strtod(rest, nullptr);
    return result;
}

double Median(std::vector<double> aValues) {
    std::sort(aValues.begin(), aValues.end());
    return aValues.empty() ? 0 : aValues[aValues.size() / 2];
}

void PrintSpread(const char* aWhat, const std::vector<double>& aValues, const char* aUnit) {
    if (aValues.empty()) return;
    std::printf("  %-40s median %8.2f %s (%.2f .. %.2f)\n", aWhat, Median(aValues), aUnit,
                *std::min_element(aValues.begin(), aValues.end()), *std::max_element(aValues.begin(), aValues.end()));
}

void PrepareEnvironment() {
    char folder[] = "/tmp/vellumite-bench-startup-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    gHome = folder;
    setenv("HOME", folder, 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        setenv(name, (gHome + "/" + name).c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder, 1);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// The settings as the first start left them, put back before each later start: every
// start counts itself in the settings, and the program shows the step hints only in a
// user's first starts, so without this the rounds after the tenth would draw a window
// without them, and the rounds would not be alike.
void KeepSettings() {
    const std::filesystem::path config = gHome + "/XDG_CONFIG_HOME", kept = gHome + "/kept-config";
    std::filesystem::copy(config, kept, std::filesystem::copy_options::recursive);
}

void RestoreSettings() {
    const std::filesystem::path config = gHome + "/XDG_CONFIG_HOME", kept = gHome + "/kept-config";
    std::filesystem::remove_all(config);
    std::filesystem::copy(kept, config, std::filesystem::copy_options::recursive);
}

TStart StartOurs() {
    RestoreSettings();
    return StartChild("vellumite");
}

void StartupBesideBareWindow(benchmark::State& state) {
    PrepareEnvironment();
    // The first start makes the settings and the template collection; later starts
    // find them, as a user's do, each as the second start does.
    StartChild("vellumite");
    KeepSettings();
    StartChild("bare");
    std::vector<double> bareTime, ourTime, bareCpu, ourCpu, bareMainCpu, ourMainCpu, bareMemory, ourMemory, timeRatio,
        cpuRatio;
    int round = 0;
    for (auto _ : state) {
        // The two alternate which starts first, so neither always finds the caches warm.
        TStart bare, ours;
        if (round++ % 2 == 0) {
            bare = StartChild("bare");
            ours = StartOurs();
        } else {
            ours = StartOurs();
            bare = StartChild("bare");
        }
        bareTime.push_back(bare.Milliseconds);
        ourTime.push_back(ours.Milliseconds);
        bareCpu.push_back(bare.CpuMilliseconds);
        ourCpu.push_back(ours.CpuMilliseconds);
        bareMainCpu.push_back(bare.MainThreadCpuMilliseconds);
        ourMainCpu.push_back(ours.MainThreadCpuMilliseconds);
        bareMemory.push_back(bare.ResidentMiB);
        ourMemory.push_back(ours.ResidentMiB);
        if (bare.Milliseconds > 0) timeRatio.push_back(ours.Milliseconds / bare.Milliseconds);
        if (bare.CpuMilliseconds > 0) cpuRatio.push_back(ours.CpuMilliseconds / bare.CpuMilliseconds);
        state.SetIterationTime((bare.Milliseconds + ours.Milliseconds) / 1000.0);
    }
    const double bt = Median(bareTime), ot = Median(ourTime), bm = Median(bareMemory), om = Median(ourMemory);
    state.counters["bare_ms"] = bt;
    state.counters["vellumite_ms"] = ot;
    state.counters["time_ratio"] = bt > 0 ? ot / bt : 0;
    state.counters["cpu_ratio"] = Median(cpuRatio);
    state.counters["bare_rss_MiB"] = bm;
    state.counters["vellumite_rss_MiB"] = om;
    state.counters["rss_ratio"] = bm > 0 ? om / bm : 0;
    std::printf("\n  Start-up to the first painted window, %d alternated rounds: median (min .. max)\n", round);
    PrintSpread("bare window, wall", bareTime, "ms");
    PrintSpread("Vellumite, wall", ourTime, "ms");
    PrintSpread("Vellumite / bare, wall, round by round", timeRatio, "x");
    PrintSpread("bare window, CPU (every thread)", bareCpu, "ms");
    PrintSpread("Vellumite, CPU (every thread)", ourCpu, "ms");
    PrintSpread("Vellumite / bare, CPU, round by round", cpuRatio, "x");
    PrintSpread("bare window, CPU (main thread)", bareMainCpu, "ms");
    PrintSpread("Vellumite, CPU (main thread)", ourMainCpu, "ms");
    PrintSpread("bare window, resident", bareMemory, "MiB");
    PrintSpread("Vellumite, resident", ourMemory, "MiB");
    std::printf("  ratio of the medians: wall %.2f, resident %.2f (goals under X: wall 2, resident 1.5)\n\n",
                bt > 0 ? ot / bt : 0, bm > 0 ? om / bm : 0);
    const std::string remove = "rm -rf '" + gHome + "'";
    if (std::system(remove.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", gHome.c_str());
}

} // namespace

BENCHMARK(StartupBesideBareWindow)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        char* childArgv[] = {argv[0], nullptr};
        return std::strcmp(argv[2], "bare") == 0 ? RunBare(1, childArgv) : RunVellumite(1, childArgv);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
