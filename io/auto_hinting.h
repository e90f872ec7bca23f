#pragma once
// The auto-hinter: the outside program ttfautohint, run as a child process with an
// argument list (never a shell), reads an unhinted TrueType file and writes a hinted
// copy. TTTFAutoHintRunner builds the arguments from a small ini file, runs the
// program on its own thread, reads the progress items from its output and reports
// the exit code and message. AutoHintFontFile is the whole hinting step of an
// export: run, forward progress, watch for an abort, report.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

#include "foundation/console_app_runner.h"

namespace vellumite {

using TOnWriteComplete = std::function<void(const QByteArray& aData)>;
using TOnHintingDone = std::function<void(uint32_t aCode, const QString& aMsg)>;
using TOnHintingProgress = std::function<void(uint8_t aProgress)>;

// The program the auto-hinter runs: ttfautohint found on the search path, else
// "/usr/bin/ttfautohint". Tests put another one in place (an empty path brings the
// default back); returns the one it replaces.
QString AutoHinterProgram();
QString SetAutoHinterProgram(const QString& aProgram);

class TScopedAutoHinterProgram {
public:
    explicit TScopedAutoHinterProgram(const QString& aProgram) : fPrevious(SetAutoHinterProgram(aProgram)) {}
    ~TScopedAutoHinterProgram() { SetAutoHinterProgram(fPrevious); }
    TScopedAutoHinterProgram(const TScopedAutoHinterProgram&) = delete;
    TScopedAutoHinterProgram& operator=(const TScopedAutoHinterProgram&) = delete;

private:
    QString fPrevious;
};

class TTTFAutoHintRunner : public TThreadedConsoleAppRunner {
public:
    // The program is AutoHinterProgram(); the parameter file is "ttfautohint.ini" in
    // the program's settings folder.
    TTTFAutoHintRunner();
    // Ends the child and the thread before the runner's own fields go.
    ~TTTFAutoHintRunner() override;

    const QString& CFGName() const { return fCFGName; }
    void SetCFGName(const QString& v) { fCFGName = v; }
    const TOnWriteComplete& OnWriteComplete() const { return fWriteComplete; }
    void SetOnWriteComplete(TOnWriteComplete v) { fWriteComplete = std::move(v); }
    const TOnHintingDone& OnHintingDone() const { return fOnHintingDone; }
    void SetOnHintingDone(TOnHintingDone v) { fOnHintingDone = std::move(v); }
    const TOnHintingProgress& OnHintingProgress() const { return fOnHintingProgress; }
    void SetOnHintingProgress(TOnHintingProgress v) { fOnHintingProgress = std::move(v); }

    // Appends the options of section "autohinting" of the parameter file (defaults
    // for a missing file or key) to the parameters.
    void ReadParameters();
    // ReadParameters, then the input and the output file as the last two
    // parameters (a name starting with "-" as "./name", so it cannot pass for an
    // option), and starts the thread. The events are called on that thread.
    void HintFont(const QString& aInputFileName, const QString& aOutputFileName);

protected:
    // Items of the output are separated by blanks and line breaks.
    void DoOutput(const QByteArray& aText) override;
    void AppTerminated(uint32_t aExitCode, const QString& aError) override;
    virtual void DoHintingDone(uint32_t aCode, const QString& aMsg);
    virtual void DoHintingProgress(uint8_t aProgress);

private:
    void CompleteItem();

    QByteArray fWriteData;
    TOnWriteComplete fWriteComplete;
    TOnHintingDone fOnHintingDone;
    TOnHintingProgress fOnHintingProgress;
    QString fCFGName;
};

struct TAutoHintHooks {
    // The hinter's progress in percent (0..100), called on the calling thread.
    std::function<void(uint8_t aProgress)> OnProgress;
    // Polled on the calling thread while the program runs; true ends the program.
    std::function<bool()> Aborted;
};

struct TAutoHintOutcome {
    // The program's exit code; 0xFFFFFFFF when it could not be started,
    // 0xFFFFFFFE when it was ended early.
    uint32_t ExitCode = TThreadedConsoleAppRunner::kNoExitCode;
    QString Message;
    // The hooks asked for the end; the program was ended and waited for.
    bool Aborted = false;
    bool Succeeded() const { return !Aborted && ExitCode == 0; }
};

// Hints aInputFileName into aOutputFileName ("--symbol" first in symbol mode) and
// waits for the end in steps of 10 ms, polling the abort hook before the start and
// after every step (an abort before the start runs nothing). The
// input file is left as it is; a run that ended with code 0 but wrote no output
// counts as failed.
TAutoHintOutcome AutoHintFontFile(const QString& aInputFileName, const QString& aOutputFileName, bool aSymbolMode,
                                 const TAutoHintHooks& aHooks, const QString& aCFGName = QString());

} // namespace vellumite
