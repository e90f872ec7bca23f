// The program's whole road through its main window, for the two 300-dpi pages of "Basic
// and Extended Characters" written by the generator tests' page generator: the pages
// loaded by the open path (one queued file per idle pass), the font generated under the
// generation dialog with the setup dialog's defaults, the preview font registered, and
// the font saved as TrueType, WOFF and WOFF2. Every round opens a new main window and
// saves into a fresh folder of its own; the dialogs are answered as a person would, by
// a timer that also watches the main thread's event loop.
//
// Reported, median and spread over the rounds:
// - the whole road's wall time and CPU time, and the time of each step;
// - the longest stall of the event loop while the generation dialog is up (goal: no
//   stall above 50 ms), with the CPU time the main thread spent in it and the time it
//   waited, runnable, for a processor: a stall with little CPU is not the program's
//   work but the thread waiting on a loaded machine (VELLUMITE_BENCH_SHOW_STALLS=1
//   prints every stall above 30 ms as it happens, and for a stall with more than 20 ms
//   of main-thread CPU the events the loop delivered in it); every second round puts
//   the generation's worker back at the main thread's priority, so the rounds compare
//   the program's lowered worker with one that competes with the main thread;
// - the preview font registered by the window as it does after a generation (the
//   generation dialog exported it on a worker; the previous one removed, the bytes
//   registered) beside QFontDatabase::addApplicationFontFromData alone on the same
//   bytes (goal: within 2x); and the whole step with the font applied to the preview
//   text, and the preview font exported again and registered, as the metrics and
//   kerning commands do;
// - beside each round, potrace (the program, one process) on the cells the worker cuts
//   from the same pages, and the ratio of the whole road to it.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/font_setup_dialog.h"
#include "app/generation_dialog.h"
#include "app/main_window.h"
#include "app/warning_dialog.h"
#include "generator/template_to_font_worker.h"
#include "generator/page_images.h"
#include "platform/bitmap32.h"
#include "platform/datetime.h"
#include "platform/threads.h"
#include "handwritten_pages.h"
#include "potrace_comparison.h"
#include "tests/support/named_child.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// The CPU time of the calling thread, in milliseconds.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// How long the calling thread has waited, runnable, for a processor, in milliseconds
// (the kernel's scheduler statistics; 0 where it keeps none).
double ThreadRunQueueMs() {
    std::ifstream stat("/proc/thread-self/schedstat");
    unsigned long long running = 0, waiting = 0;
    if (!(stat >> running >> waiting)) return 0;
    return waiting / 1e6;
}

// The calling thread's user and system CPU time (ms) and its page faults so far.
struct TThreadUsage {
    double UserMs = 0, SystemMs = 0;
    long Faults = 0;
};
TThreadUsage ThreadUsage() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3,
            usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3, usage.ru_minflt + usage.ru_majflt};
}

const QString kFamily = QStringLiteral("Road Bench Hand");

// With VELLUMITE_BENCH_SHOW_STALLS=2, a watcher thread prints the main thread's stack
// (addresses in the binary, for addr2line) once the loop has not ticked for 60 ms while
// generating: where the main thread waits or works in a stall.
std::atomic<double> gLastTickMs{-1};
std::atomic<bool> gWatching{false};
pthread_t gMainThread;

void PrintStack(int) {
    void* frames[48];
    const int n = backtrace(frames, 48);
    const char line[] = "  main thread in a stall:\n";
    if (write(2, line, sizeof line - 1) < 0) return;
    backtrace_symbols_fd(frames, n, 2);
}

double SteadyMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void StartStallWatcher() {
    const char* show = std::getenv("VELLUMITE_BENCH_SHOW_STALLS");
    if (!show || std::strcmp(show, "2") != 0) return;
    gMainThread = pthread_self();
    void* warm[4];
    backtrace(warm, 4);  // loads the unwinder before a signal needs it
    std::signal(SIGUSR2, PrintStack);
    std::thread([] {
        double reported = -1;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const double last = gLastTickMs.load();
            if (gWatching.load() && last >= 0 && last != reported && SteadyMs() - last > 60) {
                reported = last;
                pthread_kill(gMainThread, SIGUSR2);
            }
        }
    }).detach();
}

// With VELLUMITE_BENCH_SHOW_STALLS set, the main thread's CPU time is summed per
// receiver class and event type over each turn of the watched loop, so that a turn
// with much CPU can be traced to what it delivered.
class TTimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* aReceiver, QEvent* aEvent) override {
        if (!fShow || fDepth > 0) return QApplication::notify(aReceiver, aEvent);
        const double cpu = ThreadCpuMs();
        const QString key = QStringLiteral("%1 to %2 \"%3\"")
                                .arg(int(aEvent->type()))
                                .arg(QString::fromLatin1(aReceiver->metaObject()->className()), aReceiver->objectName());
        ++fDepth;
        const bool result = QApplication::notify(aReceiver, aEvent);
        --fDepth;
        auto& [ms, count] = fTurn[key];
        ms += ThreadCpuMs() - cpu;
        ++count;
        return result;
    }
    // Prints the deliveries of the turn that used most, then starts a new turn.
    void EndTurn(bool aPrint) {
        if (aPrint) {
            std::vector<std::pair<double, QString>> rows;
            for (auto it = fTurn.begin(); it != fTurn.end(); ++it)
                rows.push_back({it.value().first, QStringLiteral("%1 x%2").arg(it.key()).arg(it.value().second)});
            std::sort(rows.rbegin(), rows.rend());
            for (size_t i = 0; i < rows.size() && i < 5; ++i)
                std::fprintf(stderr, "    %.1f ms CPU: event %s\n", rows[i].first, qPrintable(rows[i].second));
        }
        fTurn.clear();
    }

private:
    const bool fShow = std::getenv("VELLUMITE_BENCH_SHOW_STALLS") != nullptr;
    int fDepth = 0;
    QMap<QString, std::pair<double, int>> fTurn;
};

double Median(std::vector<double> aValues) {
    std::sort(aValues.begin(), aValues.end());
    return aValues.empty() ? 0 : aValues[aValues.size() / 2];
}

void PrintSpread(const char* aWhat, const std::vector<double>& aValues, const char* aUnit) {
    if (aValues.empty()) return;
    std::printf("  %-44s median %10.2f %s (%.2f .. %.2f)\n", aWhat, Median(aValues), aUnit,
                *std::min_element(aValues.begin(), aValues.end()), *std::max_element(aValues.begin(), aValues.end()));
}

// Answers the dialogs of the road and watches the event loop: ticks every millisecond;
// the gap between two ticks while the generation dialog is up is a stall.
class TRoadDriver : public QObject {
public:
    TRoadDriver() {
        fTimer.setTimerType(Qt::PreciseTimer);
        fTimer.setInterval(1);
        connect(&fTimer, &QTimer::timeout, this, [this] { Tick(); });
        fClock.start();
        fTimer.start();
    }
    // The generation's worker at the main thread's priority (as it was before the
    // program lowered it), for comparing.
    bool NormalPriorityWorkers = false;
    // Queues the file and name filter for the next file dialog.
    void File(const QString& aFile, const QString& aFilter = QString()) { fFiles.push_back({aFile, aFilter}); }

    double LongestStallMs = 0;
    // The main thread's CPU time in the longest stall, and the most it spent between
    // two ticks while generating.
    double LongestStallCpuMs = 0, LongestStallWaitMs = 0, LongestBusyMs = 0;
    int StallsOver50 = 0;
    // When the generation dialog came up and went (ms on the driver's clock).
    double GenerationShown = -1, GenerationGone = -1;
    QStringList Messages;
    double Now() const { return double(fClock.nsecsElapsed()) / 1e6; }

private:
    void Tick() {
        const double now = Now();
        const double cpu = ThreadCpuMs();
        const double wait = ThreadRunQueueMs();
        const TThreadUsage usage = ThreadUsage();
        QWidget* modal = QApplication::activeModalWidget();
        auto* generation = qobject_cast<TGenerateOutlinesForm*>(modal);
        const bool generating = generation != nullptr;
        // In the rounds that compare, the generation's worker is put back to the
        // priority of the main thread before it starts its helper threads.
        if (generation && NormalPriorityWorkers && !fPriorityReset && generation->Worker()) {
            fPriorityReset = true;
            if (!SetThreadPriority(generation->Worker()->ThreadId(), TThreadPriority::tpNormal))
                std::fprintf(stderr, "the worker's priority could not be raised again\n");
        }
        if (generating) {
            if (GenerationShown < 0) GenerationShown = now;
            if (fLastTick >= 0 && fWasGenerating) {
                if (now - fLastTick > 50) ++StallsOver50;
                if (std::getenv("VELLUMITE_BENCH_SHOW_STALLS") && now - fLastTick > 30) {
                    std::fprintf(stderr,
                                 "stall %.1f ms at %.0f ms into the generation, main-thread CPU %.2f ms, waiting "
                                 "for a processor %.2f ms\n",
                                 now - fLastTick, fLastTick - GenerationShown, cpu - fLastCpu, wait - fLastWait);
                    if (cpu - fLastCpu > 20)
                        std::fprintf(stderr, "    of it user %.1f ms, system %.1f ms, %ld page faults\n",
                                     usage.UserMs - fLastUsage.UserMs, usage.SystemMs - fLastUsage.SystemMs,
                                     usage.Faults - fLastUsage.Faults);
                    if (auto* app = dynamic_cast<TTimedApplication*>(QCoreApplication::instance()))
                        app->EndTurn(cpu - fLastCpu > 20);
                }
                if (now - fLastTick > LongestStallMs) {
                    LongestStallMs = now - fLastTick;
                    LongestStallCpuMs = cpu - fLastCpu;
                    LongestStallWaitMs = wait - fLastWait;
                }
                LongestBusyMs = std::max(LongestBusyMs, cpu - fLastCpu);
            }
        } else if (fWasGenerating && GenerationGone < 0) {
            GenerationGone = now;
        }
        if (auto* app = dynamic_cast<TTimedApplication*>(QCoreApplication::instance())) app->EndTurn(false);
        fWasGenerating = generating;
        gWatching = generating;
        gLastTickMs = SteadyMs();
        fLastTick = now;
        fLastCpu = cpu;
        fLastWait = wait;
        fLastUsage = usage;
        if (modal && !modal->property("answered").toBool()) Answer(modal);
    }

    void Answer(QWidget* aModal) {
        if (auto* setup = qobject_cast<TFontGenerateSetupForm*>(aModal)) {
            aModal->setProperty("answered", true);
            setup->edFontName->setText(kFamily);
            setup->IsFontInstalled = [](const QString&) { return false; };
            setup->btnOk->click();
        } else if (auto* files = qobject_cast<QFileDialog*>(aModal)) {
            aModal->setProperty("answered", true);
            if (fFiles.empty()) {
                files->reject();
                return;
            }
            const auto [file, filter] = fFiles.front();
            fFiles.pop_front();
            if (!filter.isEmpty()) files->selectNameFilter(filter);
            files->selectFile(file);
            static_cast<QDialog*>(files)->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(aModal)) {
            aModal->setProperty("answered", true);
            Messages << box->text();
            QAbstractButton* button = box->button(QMessageBox::Ok);
            if (!button) button = box->buttons().value(0);
            if (button) button->click();
        } else if (auto* warning = qobject_cast<TWideWarningForm*>(aModal)) {
            aModal->setProperty("answered", true);
            Messages << warning->lblMessage->text();
            warning->btnYes->click();
        }
    }

    QTimer fTimer;
    QElapsedTimer fClock;
    double fLastTick = -1, fLastCpu = 0, fLastWait = 0;
    TThreadUsage fLastUsage;
    bool fWasGenerating = false;
    bool fPriorityReset = false;
    std::deque<std::pair<QString, QString>> fFiles;
};

struct TRoadRound {
    bool Ok = false;
    QString Failure;
    double LoadMs = 0, GenerateMs = 0, SaveTtfMs = 0, SaveWoffMs = 0, SaveWoff2Ms = 0, WholeMs = 0, WholeCpu = 0;
    double GenerationDialogMs = 0, LongestStallMs = 0, LongestStallCpuMs = 0, LongestStallWaitMs = 0, LongestBusyMs = 0;
    double RegisterMs = 0, PreviewStepMs = 0, PreviewExportMs = 0, AddFontAloneMs = 0;
};

bool NonEmptyWithMagic(const QString& aFile, const QByteArray& aMagic) {
    QFile file(aFile);
    return file.open(QIODevice::ReadOnly) && file.size() > 16 && (aMagic.isEmpty() || file.read(4) == aMagic);
}

double MsOf(const std::function<void()>& aWork) {
    QElapsedTimer clock;
    clock.start();
    aWork();
    return double(clock.nsecsElapsed()) / 1e6;
}

// QFontDatabase::addApplicationFontFromData alone on the bytes (its removal untimed).
double AddFontAloneMs(const QByteArray& aBytes) {
    int id = -1;
    QStringList families;
    const double ms = MsOf([&] {
        id = QFontDatabase::addApplicationFontFromData(aBytes);
        families = QFontDatabase::applicationFontFamilies(id);
    });
    if (id >= 0) QFontDatabase::removeApplicationFont(id);
    return families.isEmpty() ? -1 : ms;
}

TRoadRound RunRoad(const bench::THandwrittenPages& aPages, const QString& aFolder, bool aNormalPriorityWorkers) {
    TRoadRound r;
    TMainFormVellumite window;
    window.show();
    for (int i = 0; i < 200 && !window.isVisible(); ++i) QApplication::processEvents();
    QApplication::processEvents();
    for (int i = 0; i < window.FontTemplates().Count(); ++i)
        if (window.FontTemplates().Items(i)->Name() == bench::kHandwrittenTemplate) Child<QComboBox>(window, "cbTemplateEmpty")->setCurrentIndex(i);
    if (!window.ActiveFontTemplate() || window.ActiveFontTemplate()->Name() != bench::kHandwrittenTemplate || window.IsSinglePage()) {
        r.Failure = QStringLiteral("the window has no two-page template \"%1\"").arg(bench::kHandwrittenTemplate);
        return r;
    }
    window.ShowStepCompletedTemplate();
    Child<QListWidget>(window, "lbCompletedTemplate")->setCurrentRow(0);
    window.lbCompletedTemplateClick();
    QApplication::processEvents();

    TRoadDriver driver;
    driver.NormalPriorityWorkers = aNormalPriorityWorkers;
    const double cpu0 = bench::ProcessCpuSeconds();
    const double t0 = driver.Now();
    // The pages in, by the open path: one queued file per idle pass.
    window.QueueFiles(aPages.Files);
    while (window.Road().HasQueuedFiles() && driver.Now() - t0 < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();
    const double t1 = driver.Now();
    if (window.Road().Pages().Count() < 2 || !window.Road().Pages().AllValid()) {
        r.Failure = QStringLiteral("the pages did not load");
        return r;
    }
    // Generation with the setup dialog's defaults; the preview font follows.
    window.ShowStepFont();
    Child<QPushButton>(window, "btnFontGenerate")->click();
    const double t2 = driver.Now();
    if (!window.Road().Font() || !window.FontPreview().Active) {
        r.Failure = QStringLiteral("no font was generated (%1)").arg(driver.Messages.join(QStringLiteral("; ")));
        return r;
    }
    // Saved as TrueType, WOFF and WOFF2 into the round's folder.
    const QString ttf = QDir(aFolder).filePath(QStringLiteral("RoadBenchHand.ttf"));
    const QString woff = QDir(aFolder).filePath(QStringLiteral("RoadBenchHand.woff"));
    const QString woff2 = QDir(aFolder).filePath(QStringLiteral("RoadBenchHand.woff2"));
    driver.File(ttf);
    Child<QPushButton>(window, "btnFontSaveAs")->click();
    const double t3 = driver.Now();
    driver.File(woff, QStringLiteral("Web Open Font Format 1 (*.woff)"));
    Child<QPushButton>(window, "btnFontSaveWebFont")->click();
    const double t4 = driver.Now();
    driver.File(woff2, QStringLiteral("Web Open Font Format 2 (*.woff2)"));
    Child<QPushButton>(window, "btnFontSaveWebFont")->click();
    const double t5 = driver.Now();
    r.WholeCpu = bench::ProcessCpuSeconds() - cpu0;
    if (!NonEmptyWithMagic(ttf, QByteArray("\0\1\0\0", 4)) || !NonEmptyWithMagic(woff, "wOFF") ||
        !NonEmptyWithMagic(woff2, "wOF2")) {
        r.Failure = QStringLiteral("a font file was not saved (%1)").arg(driver.Messages.join(QStringLiteral("; ")));
        return r;
    }
    r.LoadMs = t1 - t0;
    r.GenerateMs = t2 - t1;
    r.SaveTtfMs = t3 - t2;
    r.SaveWoffMs = t4 - t3;
    r.SaveWoff2Ms = t5 - t4;
    r.WholeMs = t5 - t0;
    r.LongestStallMs = driver.LongestStallMs;
    r.LongestStallCpuMs = driver.LongestStallCpuMs;
    r.LongestStallWaitMs = driver.LongestStallWaitMs;
    r.LongestBusyMs = driver.LongestBusyMs;
    if (driver.GenerationShown >= 0 && driver.GenerationGone >= 0)
        r.GenerationDialogMs = driver.GenerationGone - driver.GenerationShown;

    // The preview font as the window registers it after a generation, beside registering
    // the same bytes alone (outside the road's time): the fastest of five alternated
    // tries each.
    const TPreviewFontBytes made{window.FontPreview().Bytes, window.FontPreview().FullFontName};
    r.RegisterMs = r.PreviewStepMs = r.AddFontAloneMs = 1e30;
    for (int i = 0; i < 5 && r.AddFontAloneMs > 0; ++i) {
        r.AddFontAloneMs = std::min(r.AddFontAloneMs, AddFontAloneMs(made.Bytes));
        r.RegisterMs = std::min(r.RegisterMs, MsOf([&] {
            window.FontPreview().Remove();
            window.FontPreview().Register(made.Bytes, made.Family);
        }));
        r.PreviewStepMs = std::min(r.PreviewStepMs, MsOf([&] { window.UpdatePreviewFont(&made); }));
    }
    // Exported again and registered, as after the metrics and kerning commands.
    r.PreviewExportMs = MsOf([&] { window.UpdatePreviewFont(); });
    // The font is saved: the window closes without a question.
    window.close();
    QApplication::processEvents();
    r.Ok = window.FontPreview().Active && r.AddFontAloneMs > 0;
    if (!r.Ok) r.Failure = QStringLiteral("the preview font was not registered");
    return r;
}

void BM_RoadBesidePotrace(benchmark::State& state) {
    bench::THandwrittenPages& pages = bench::HandwrittenPages();
    if (!pages.Valid) {
        state.SkipWithError("no handwriting font installed, or no template \"Basic and Extended Characters\"");
        return;
    }
    bench::EnsureCharacterData();

    // The cells the worker cuts from the same pages, for potrace.
    std::vector<QImage> cells;
    if (!bench::CutCells(bench::HandwrittenRequest(pages, kFamily), EncodeDateTime(2026, 3, 7, 12, 0, 0, 0), cells)) {
        state.SkipWithError("the generation of the cells failed");
        return;
    }
    const QString potrace = bench::PotraceProgram();
    QTemporaryDir cellFolder;
    const QStringList pbm = bench::WritePbm(cells, cellFolder);

    QTemporaryDir roundsFolder;
    std::vector<double> whole, wholeCpu, load, generate, dialog, stall, stallCpu, stallWait, busy, ttf, woff, woff2, registering,
        step, exportAgain, alone, previewRatio, stepRatio, potraceCpu, cpuRatio, wallRatio, stallLowered, stallNormal,
        generateLowered, generateNormal;
    int round = 0;
    for (auto _ : state) {
        // A fresh folder for every round's files.
        const QString folder = roundsFolder.filePath(QStringLiteral("round%1").arg(++round));
        QDir().mkpath(folder);
        // Every second round runs the generation's worker at the main thread's priority.
        const bool normalPriority = round % 2 == 0;
        const TRoadRound r = RunRoad(pages, folder, normalPriority);
        if (!r.Ok) {
            state.SkipWithError(r.Failure.isEmpty() ? "the road failed" : qPrintable(r.Failure));
            return;
        }
        const double theirs = potrace.isEmpty() ? 0 : bench::RunPotrace(potrace, pbm, cellFolder.path());
        state.SetIterationTime(r.WholeMs / 1000);
        whole.push_back(r.WholeMs);
        wholeCpu.push_back(r.WholeCpu * 1000);
        load.push_back(r.LoadMs);
        generate.push_back(r.GenerateMs);
        dialog.push_back(r.GenerationDialogMs);
        stall.push_back(r.LongestStallMs);
        (normalPriority ? stallNormal : stallLowered).push_back(r.LongestStallMs);
        (normalPriority ? generateNormal : generateLowered).push_back(r.GenerateMs);
        stallCpu.push_back(r.LongestStallCpuMs);
        stallWait.push_back(r.LongestStallWaitMs);
        busy.push_back(r.LongestBusyMs);
        ttf.push_back(r.SaveTtfMs);
        woff.push_back(r.SaveWoffMs);
        woff2.push_back(r.SaveWoff2Ms);
        registering.push_back(r.RegisterMs);
        step.push_back(r.PreviewStepMs);
        exportAgain.push_back(r.PreviewExportMs);
        alone.push_back(r.AddFontAloneMs);
        previewRatio.push_back(r.RegisterMs / r.AddFontAloneMs);
        stepRatio.push_back(r.PreviewStepMs / r.AddFontAloneMs);
        if (theirs > 0) {
            potraceCpu.push_back(theirs * 1000);
            cpuRatio.push_back(r.WholeCpu / theirs);
            wallRatio.push_back(r.WholeMs / 1000 / theirs);
        }
    }
    std::printf("\n  The road through the main window, 2 pages at 300 dpi, %d rounds (%zu cells for potrace):\n", round,
                cells.size());
    PrintSpread("whole road, wall", whole, "ms");
    PrintSpread("whole road, CPU (every thread)", wholeCpu, "ms");
    PrintSpread("  pages loaded by the open path", load, "ms");
    PrintSpread("  generated, with the preview font", generate, "ms");
    PrintSpread("    of which the generation dialog", dialog, "ms");
    PrintSpread("    with the worker below the main thread", generateLowered, "ms");
    PrintSpread("    with the worker at its priority", generateNormal, "ms");
    PrintSpread("  saved as TrueType", ttf, "ms");
    PrintSpread("  saved as WOFF", woff, "ms");
    PrintSpread("  saved as WOFF2", woff2, "ms");
    PrintSpread("longest event-loop stall while generating", stall, "ms");
    PrintSpread("  rounds with the worker below the main thread", stallLowered, "ms");
    PrintSpread("  rounds with the worker at its priority", stallNormal, "ms");
    PrintSpread("  main-thread CPU in that stall", stallCpu, "ms");
    PrintSpread("  main thread waiting for a processor in it", stallWait, "ms");
    PrintSpread("  most main-thread CPU between two ticks", busy, "ms");
    PrintSpread("preview font registered by the window", registering, "ms");
    PrintSpread("addApplicationFontFromData alone", alone, "ms");
    PrintSpread("preview registered / registering alone", previewRatio, "x");
    PrintSpread("  with the font applied to the preview text", step, "ms");
    PrintSpread("  that / registering alone", stepRatio, "x");
    PrintSpread("preview exported again and registered", exportAgain, "ms");
    PrintSpread("potrace on the same cells, CPU", potraceCpu, "ms");
    PrintSpread("whole road CPU / potrace CPU", cpuRatio, "x");
    PrintSpread("whole road wall / potrace CPU", wallRatio, "x");
    std::printf("  goals: no stall above 50 ms; preview within 2x registering alone\n\n");
    state.counters["road_ms"] = Median(whole);
    state.counters["stall_ms"] = Median(stall);
    state.counters["preview_ratio"] = Median(previewRatio);
    state.counters["potrace_cpu_ratio"] = Median(cpuRatio);
}

// The user's folders point into a private temporary folder, so the rounds' settings,
// fonts and reports never reach the real ones.
std::string PrepareEnvironment() {
    char folder[] = "/tmp/vellumite-bench-road-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    const std::string home = folder;
    setenv("HOME", folder, 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        setenv(name, (home + "/" + name).c_str(), 1);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return home;
}

} // namespace

BENCHMARK(BM_RoadBesidePotrace)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    const std::string home = PrepareEnvironment();
    {
        int qtArgc = 1;
        char* qtArgv[] = {argv[0], nullptr};
        TTimedApplication app(qtArgc, qtArgv);
        StartStallWatcher();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    QDir(QString::fromStdString(home)).removeRecursively();
    return 0;
}
