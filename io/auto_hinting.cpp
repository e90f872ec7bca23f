/*
 * Runs the ttfautohint program on a font file and turns its console output into progress and a
 * final result. The runner builds the arguments from an ini file, starts the program and splits
 * its output into blank-separated items, some of which are percentages. AutoHintFontFile wraps
 * this in a blocking call: callbacks leave their values in local variables, and a polling loop
 * passes progress on and watches for cancelling. An exit code of zero counts as success only when
 * the output file has content.
 */
#include "io/auto_hinting.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <atomic>
#include <mutex>

#include "foundation/system_utils.h"
#include "platform/format.h"
#include "platform/inifiles.h"

namespace vellumite {

namespace {

const QString kSection = QStringLiteral("autohinting");
// An output item longer than this is cut (the program's items are a few characters).
constexpr qsizetype kMaxItem = 4096;
// Bounds how long a cancel request or a new progress value waits to be noticed.
constexpr uint32_t kWaitStepMs = 10;

std::mutex gProgramLock;
QString gProgram;

// Only the word itself counts, in any case; "1" or "yes" reads as false.
bool IsTrue(const QString& aValue) { return aValue.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

QString ErrorText(const std::exception_ptr& aError) {
    try {
        // Rethrowing is the way to get at the type of a stored exception; one that matches neither
        // typed handler falls through to the fixed text.
        std::rethrow_exception(aError);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return QStringLiteral("The auto-hinter failed");
}

} // namespace

// A program set by SetAutoHinterProgram wins, then one found on the search path, then the fixed
// location, which is returned without checking that it exists.
QString AutoHinterProgram() {
    {
        std::lock_guard<std::mutex> guard(gProgramLock);
        if (!gProgram.isEmpty()) return gProgram;
    }
    const QString found = QStandardPaths::findExecutable(QStringLiteral("ttfautohint"));
    return found.isEmpty() ? QStringLiteral("/usr/bin/ttfautohint") : found;
}

// Returns the former setting so that a caller can put it back; an empty string brings the search
// back.
QString SetAutoHinterProgram(const QString& aProgram) {
    std::lock_guard<std::mutex> guard(gProgramLock);
    QString previous = gProgram;
    gProgram = aProgram;
    return previous;
}

TTTFAutoHintRunner::TTTFAutoHintRunner() {
    SetFileName(AutoHinterProgram());
    const QString settings = TSystemUtils::GetSettingsFolder();
    if (!settings.isEmpty()) fCFGName = settings + QStringLiteral("/ttfautohint.ini");
}

TTTFAutoHintRunner::~TTTFAutoHintRunner() {
    // Stopped and waited for here, while this class's members and overrides still exist; the base
    // destructor would be too late, since output handling uses them.
    Terminate();
    WaitFor();
}

// Appends to the parameters already present, so options added beforehand, such as --symbol, stay
// in front. A key absent from the ini file takes the default given here.
void TTTFAutoHintRunner::ReadParameters() {
    const TMemIniFile ini(fCFGName);
    QStringList& params = ParametersRef();
    auto number = [&](const char* aKey, int32_t aDefault) {
        return uint32_t(ini.ReadInteger(kSection, QLatin1String(aKey), aDefault));
    };
    params << QStringLiteral("--verbose");
    if (IsTrue(ini.ReadString(kSection, QStringLiteral("latin-fallback"), QStringLiteral("false"))))
        params << QStringLiteral("--latin-fallback");
    params << Format("--hinting-limit=%u", {number("hinting-limit", 200)});
    if (IsTrue(ini.ReadString(kSection, QStringLiteral("ignore-restrictions"), QStringLiteral("true"))))
        params << QStringLiteral("--ignore-restrictions");
    params << Format("--hinting-range-min=%u", {number("hinting-range-min", 8)});
    params << Format("--hinting-range-max=%u", {number("hinting-range-max", 50)});
    if (IsTrue(ini.ReadString(kSection, QStringLiteral("no-info"), QStringLiteral("true"))))
        params << QStringLiteral("--no-info");
    params << Format("--stem-width-mode=%s",
                     {ini.ReadString(kSection, QStringLiteral("stem-width-mode"), QStringLiteral("qsq"))});
    params << Format("--increase-x-height=%u", {number("increase-x-height", 14)});
    // Several options may stand in one value: each becomes an argument of its own
    // (quotes group, as a command line's do); nothing is given to a shell.
    const QString extra = ini.ReadString(kSection, QStringLiteral("extraparams"), QString()).trimmed();
    if (!extra.isEmpty()) params << QProcess::splitCommand(extra);
}

void TTTFAutoHintRunner::HintFont(const QString& aInputFileName, const QString& aOutputFileName) {
    ReadParameters();
    // A file name is never read as an option.
    auto file = [](const QString& aName) {
        return aName.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + aName : aName;
    };
    // The file names go last, input before output, after every option.
    ParametersRef() << file(aInputFileName) << file(aOutputFileName);
    Start();
}

void TTTFAutoHintRunner::CompleteItem() {
    // Consecutive blanks produce no empty items.
    if (fWriteData.isEmpty()) return;
    if (fWriteComplete) fWriteComplete(fWriteData);
    // Only two characters and a percent sign count as progress: "42%" reports 42, and "ab%"
    // reports 0. "100%" has four characters and is passed over; the 100 comes from AppTerminated
    // after a successful exit.
    if (fWriteData.size() == 3 && fWriteData[2] == '%') {
        bool ok = false;
        const int value = fWriteData.left(2).toInt(&ok);
        DoHintingProgress(ok && value >= 0 ? uint8_t(value) : 0);
    }
    fWriteData.clear();
}

// Text may arrive cut at any place, so an unfinished item stays in fWriteData until a later call
// brings its blank.
void TTTFAutoHintRunner::DoOutput(const QByteArray& aText) {
    for (const char c : aText) {
        if (IsBlank(c))
            CompleteItem();
        else if (fWriteData.size() < kMaxItem)
            fWriteData.append(c);
    }
}

void TTTFAutoHintRunner::AppTerminated(uint32_t aExitCode, const QString& aError) {
    TThreadedConsoleAppRunner::AppTerminated(aExitCode, aError);
    // The last item may have no blank after it, so it is completed here, before the final progress
    // and the done callback.
    CompleteItem();
    if (aExitCode == 0) DoHintingProgress(100);
    DoHintingDone(aExitCode, aError);
}

void TTTFAutoHintRunner::DoHintingDone(uint32_t aCode, const QString& aMsg) {
    if (fOnHintingDone) fOnHintingDone(aCode, aMsg);
}

void TTTFAutoHintRunner::DoHintingProgress(uint8_t aProgress) {
    if (fOnHintingProgress) fOnHintingProgress(aProgress);
}

TAutoHintOutcome AutoHintFontFile(const QString& aInputFileName, const QString& aOutputFileName, bool aSymbolMode,
                                 const TAutoHintHooks& aHooks, const QString& aCFGName) {
    TAutoHintOutcome result;
    // Cancelled before the start: no process is launched and the output file is not touched.
    if (aHooks.Aborted && aHooks.Aborted()) {
        result.ExitCode = TThreadedConsoleAppRunner::kTerminatedExitCode;
        result.Message = QStringLiteral("Cancelled");
        result.Aborted = true;
        return result;
    }
    // The runner's callbacks write only to these variables; the caller's hooks are called from
    // this function's own thread.
    std::atomic<int> progress{-1};
    std::mutex doneLock;
    bool done = false;
    uint32_t code = TThreadedConsoleAppRunner::kNoExitCode;
    QString message;

    // Declared after the variables its callbacks capture, so it is destroyed first and its
    // destructor waits while they still exist.
    TTTFAutoHintRunner runner;
    if (!aCFGName.isEmpty()) runner.SetCFGName(aCFGName);
    if (aSymbolMode) runner.ParametersRef() << QStringLiteral("--symbol");
    runner.SetOnHintingProgress([&](uint8_t aProgress) { progress = aProgress; });
    runner.SetOnHintingDone([&](uint32_t aCode, const QString& aMsg) {
        std::lock_guard<std::mutex> guard(doneLock);
        done = true;
        code = aCode;
        message = aMsg;
    });

    int forwarded = -1;
    auto forward = [&] {
        const int now = progress.load();
        // -1 means nothing reported yet. Repeated values are dropped, and of several that arrive
        // within one wait step only the latest is passed on.
        if (now >= 0 && now != forwarded) {
            forwarded = now;
            if (aHooks.OnProgress) aHooks.OnProgress(uint8_t(now));
        }
    };

    runner.HintFont(aInputFileName, aOutputFileName);
    while (!runner.WaitFor(kWaitStepMs)) {
        forward();
        if (aHooks.Aborted && aHooks.Aborted()) {
            runner.Terminate();
            // Waits for the end after asking for it, so the exit code and message below are
            // settled.
            runner.WaitFor();
            result.Aborted = true;
            break;
        }
    }
    // Catches progress that came after the last poll, such as the closing 100.
    forward();

    std::lock_guard<std::mutex> guard(doneLock);
    if (done) {
        result.ExitCode = code;
        result.Message = message;
    } else {
        // The thread ended before the program could be run (no pipe, no descriptor).
        result.Message = runner.FatalException() ? ErrorText(runner.FatalException())
                                                 : QStringLiteral("The auto-hinter did not run");
    }
    // The program may finish successfully just as the cancel arrives; the zero is replaced so that
    // a cancelled run does not look like a success.
    if (result.Aborted && result.ExitCode == 0) result.ExitCode = TThreadedConsoleAppRunner::kTerminatedExitCode;
    // QFileInfo gives size 0 for a file that does not exist, so a missing output and an empty one
    // are both turned into a failure.
    if (result.ExitCode == 0 && QFileInfo(aOutputFileName).size() <= 0) {
        result.ExitCode = TThreadedConsoleAppRunner::kNoExitCode;
        result.Message = Format("%s wrote no font file", {QFileInfo(runner.FileName()).fileName()});
    }
    return result;
}

} // namespace vellumite
