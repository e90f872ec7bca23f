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
#include <fstream>
#include <spawn.h>
#include <string>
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

// Tells the parent that the first paint happened, with the memory at that moment.
void ReportPainted() {
    std::printf("painted %ld\n", ResidentKiB());
    std::fflush(stdout);
}

class TBareWindow : public QMainWindow {
protected:
    void paintEvent(QPaintEvent* aEvent) override {
        QMainWindow::paintEvent(aEvent);
        if (fReported) return;
        fReported = true;
        ReportPainted();
        QTimer::singleShot(0, this, &QWidget::close);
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
    TMainFormVellumite::SetFirstPaintHook([](QWidget* aWindow) {
        ReportPainted();
        QTimer::singleShot(0, aWindow, &QWidget::close);
    });
    return RunApplication(argc, argv);
}

struct TStart {
    double Milliseconds = 0;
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
    result.ResidentMiB = std::strtol(line.c_str() + 8, nullptr, 10) / 1024.0;
    return result;
}

double Median(std::vector<double> aValues) {
    std::sort(aValues.begin(), aValues.end());
    return aValues.empty() ? 0 : aValues[aValues.size() / 2];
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

void StartupBesideBareWindow(benchmark::State& state) {
    PrepareEnvironment();
    // The first start makes the settings and the template collection; later starts
    // find them, as a user's do.
    StartChild("vellumite");
    StartChild("bare");
    std::vector<double> bareTime, ourTime, bareMemory, ourMemory;
    for (auto _ : state) {
        const TStart bare = StartChild("bare");
        const TStart ours = StartChild("vellumite");
        bareTime.push_back(bare.Milliseconds);
        ourTime.push_back(ours.Milliseconds);
        bareMemory.push_back(bare.ResidentMiB);
        ourMemory.push_back(ours.ResidentMiB);
        state.SetIterationTime((bare.Milliseconds + ours.Milliseconds) / 1000.0);
    }
    const double bt = Median(bareTime), ot = Median(ourTime), bm = Median(bareMemory), om = Median(ourMemory);
    state.counters["bare_ms"] = bt;
    state.counters["vellumite_ms"] = ot;
    state.counters["time_ratio"] = bt > 0 ? ot / bt : 0;
    state.counters["bare_rss_MiB"] = bm;
    state.counters["vellumite_rss_MiB"] = om;
    state.counters["rss_ratio"] = bm > 0 ? om / bm : 0;
    std::printf("start-up to the first painted window: bare %.1f ms, Vellumite %.1f ms, ratio %.2f\n", bt, ot,
                bt > 0 ? ot / bt : 0);
    std::printf("resident memory then: bare %.1f MiB, Vellumite %.1f MiB, ratio %.2f\n", bm, om, bm > 0 ? om / bm : 0);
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
