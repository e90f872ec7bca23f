/*
 * Runs the auto hinter in two ways, through TTTFAutoHintRunner directly and through
 * AutoHintFontFile, mostly with small shell scripts in place of the real program. The scripts
 * leave evidence in the sandbox, such as the arguments or the process ID they got, and the tests
 * read it back once the run is over. What a runner reports while it works is collected by
 * TRecorder or by hooks. Most tests name an ini file that does not exist, so the built-in options
 * apply; one test hints a generated font and has fontTools and OTS judge the result.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>

#include "foundation/sandbox.h"
#include "io/auto_hinting.h"
#include "io/probe_font.h"
#include "support/qstring_printer.h"
#include "support/script_file.h"

using namespace vellumite;

namespace {

constexpr uint32_t kWaitBoundMs = 120000;  // a bound against hanging, never a claim about speed

// The options expected when no ini file is found. Tests compare whole lists, so the order here
// counts as much as the values.
const QStringList kDefaultOptions = {"--verbose",           "--hinting-limit=200",   "--ignore-restrictions",
                                     "--hinting-range-min=8", "--hinting-range-max=50", "--no-info",
                                     "--stem-width-mode=qsq", "--increase-x-height=14"};

class AutoHintingTest : public ::testing::Test {
protected:
    // An executable script in the sandbox.
    QString Script(const QString& aName, const QByteArray& aBody) { return WriteScriptFile(fBox.Path(aName), aBody); }
    // A program that writes each of its arguments on a line of a file, then exits 0.
    QString ArgumentsProgram() {
        // Quoting "$@" keeps an argument with blanks on one line, so "in put.ttf" is recorded as a
        // single entry. The redirection truncates the file, so a second run replaces the first
        // one's record. The path sits in single quotes and must hold none itself.
        return Script("args.sh", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + fBox.Path("args.txt").toUtf8() +
                                     "'\n");
    }
    // An empty argument leaves no trace here, because empty lines are dropped together with the
    // one after the last newline.
    QStringList RecordedArguments() {
        QFile f(fBox.Path("args.txt"));
        // A marker instead of an empty list, so a failed comparison shows that the program never
        // wrote its file.
        if (!f.open(QIODevice::ReadOnly)) return {"<no arguments file>"};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QString Ini(const QByteArray& aText) {
        const QString path = fBox.Path("ttfautohint.ini");
        QFile f(path);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and only compiles in
        // void functions. The file is closed when f goes out of scope, so the text is complete
        // before a runner reads it.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(aText);
        return path;
    }
    QString ProbeFont(int aOHeight) {
        const QString path = fBox.Path("probe.ttf");
        QString error;
        EXPECT_TRUE(vellumite::testing::MakeProbeFont(path, "Vellumite Probe", "Vellumite Probe Regular", aOHeight, error))
            << error.toStdString();
        return path;
    }
    // A file that cannot be opened gives the same empty array as an empty file.
    static QByteArray ReadAll(const QString& aPath) {
        QFile f(aPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TFolderSandbox fBox;
};

// Records what a runner reports, from the runner's thread.
struct TRecorder {
    // Guards the fields below while callbacks write them; the tests read them without it, but only
    // after WaitFor has returned true.
    std::mutex lock;
    QList<QByteArray> items;
    QList<int> progress;
    // Counted rather than flagged, so a second end report would show.
    int ends = 0;
    uint32_t code = 0;
    QString message;

    // The callbacks keep a pointer to this recorder, so it must stay alive as long as the runner
    // may call them.
    void Connect(TTTFAutoHintRunner& aRunner) {
        aRunner.SetOnWriteComplete([this](const QByteArray& d) {
            std::lock_guard<std::mutex> g(lock);
            items << d;
        });
        aRunner.SetOnHintingProgress([this](uint8_t p) {
            std::lock_guard<std::mutex> g(lock);
            progress << p;
        });
        aRunner.SetOnHintingDone([this](uint32_t c, const QString& m) {
            std::lock_guard<std::mutex> g(lock);
            ++ends;
            code = c;
            message = m;
        });
    }
};

} // namespace

TEST_F(AutoHintingTest, WithoutAnIniFileTheDefaultOptionsComeBeforeTheTwoFiles) {
    TTTFAutoHintRunner runner;
    runner.SetFileName(ArgumentsProgram());
    runner.SetCFGName(fBox.Path("missing.ini"));
    TRecorder rec;
    rec.Connect(runner);
    runner.HintFont("in put.ttf", "out.ttf");
    ASSERT_TRUE(runner.WaitFor(kWaitBoundMs));
    EXPECT_EQ(RecordedArguments(), (kDefaultOptions + QStringList{"in put.ttf", "out.ttf"}));
    EXPECT_EQ(rec.ends, 1);
    EXPECT_EQ(rec.code, 0u);
    // The script prints nothing, so the single 100 comes from the end with code 0.
    EXPECT_EQ(rec.progress, QList<int>{100});
}

TEST_F(AutoHintingTest, FileNamesThatLookLikeOptionsStayFileNames) {
    TTTFAutoHintRunner runner;
    runner.SetFileName(ArgumentsProgram());
    runner.SetCFGName(fBox.Path("missing.ini"));
    runner.HintFont("--help", "-o.ttf");
    ASSERT_TRUE(runner.WaitFor(kWaitBoundMs));
    // With "./" in front, a name starting with a dash still means the same file but can no longer
    // be read as an option.
    EXPECT_EQ(RecordedArguments(), (kDefaultOptions + QStringList{"./--help", "./-o.ttf"}));
}

TEST_F(AutoHintingTest, TheIniFileChangesEveryOptionAndItsExtraParametersBecomeSeparateArguments) {
    const QString ini = Ini("[other]\nhinting-limit=1\n[AutoHinting]\nlatin-fallback=TRUE\nhinting-limit=0\n"
                            "ignore-restrictions=no\nhinting-range-min=10\nhinting-range-max=60\nno-info=False\n"
                            "stem-width-mode=nsn\nincrease-x-height=-1\n"
                            "extraparams=  --windows-compatibility   --fallback-stem-width=50 \"--x y\" ;rm  \n");
    TTTFAutoHintRunner runner;
    runner.SetFileName(ArgumentsProgram());
    runner.SetCFGName(ini);
    runner.HintFont("a.ttf", "b.ttf");
    ASSERT_TRUE(runner.WaitFor(kWaitBoundMs));
    // The limit of 1 under [other] is ignored. "no" and "False" drop their flags, while "TRUE"
    // adds one. The height of -1 comes out as unsigned 32-bit, 4294967295. Quotes hold "--x y"
    // together, and ";rm" arrives as plain text because no shell reads it.
    EXPECT_EQ(RecordedArguments(),
              (QStringList{"--verbose", "--latin-fallback", "--hinting-limit=0", "--hinting-range-min=10",
                           "--hinting-range-max=60", "--stem-width-mode=nsn", "--increase-x-height=4294967295",
                           "--windows-compatibility", "--fallback-stem-width=50", "--x y", ";rm", "a.ttf",
                           "b.ttf"}));
}

TEST_F(AutoHintingTest, SymbolModePutsItsOptionFirst) {
    // AutoHintFontFile takes no program path, so this object selects the program for the calls
    // below.
    TScopedAutoHinterProgram program(ArgumentsProgram());
    const QString out = fBox.Path("out.ttf");
    TAutoHintOutcome result = AutoHintFontFile(fBox.Path("in.ttf"), out, true, {}, fBox.Path("missing.ini"));
    // The stand-in writes no font: a run without output is no success.
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.Message, "args.sh wrote no font file");
    EXPECT_EQ(RecordedArguments(), (QStringList{"--symbol"} + kDefaultOptions + QStringList{fBox.Path("in.ttf"), out}));
    // Only the recorded arguments matter here: this run overwrites the list, which must now lack
    // "--symbol".
    AutoHintFontFile(fBox.Path("in.ttf"), out, false, {}, fBox.Path("missing.ini"));
    EXPECT_EQ(RecordedArguments(), (kDefaultOptions + QStringList{fBox.Path("in.ttf"), out}));
}

TEST_F(AutoHintingTest, ProgressComesFromItemsOfTwoDigitsAndAPercentSign) {
    TTTFAutoHintRunner runner;
    runner.SetCFGName(fBox.Path("missing.ini"));
    // Items arrive split across writes, glued together and at the very end.
    runner.SetFileName(Script("progress.sh", "printf '  7 glyphs\\n 12%% 3'; printf '4%%\\t100%%  5%% ab%% 9x%%\\n'; "
                                             "printf '%%%% 99%%'\n"));
    TRecorder rec;
    rec.Connect(runner);
    runner.HintFont("a.ttf", "b.ttf");
    ASSERT_TRUE(runner.WaitFor(kWaitBoundMs));
    // In printf "%%" is one percent sign. The first write ends in "3" and the next starts with
    // "4%", which must join to "34%". Only items of exactly three characters count as progress, so
    // "100%", "5%" and "%%" report nothing.
    EXPECT_EQ(rec.items, (QList<QByteArray>{"7", "glyphs", "12%", "34%", "100%", "5%", "ab%", "9x%", "%%", "99%"}));
    // "ab%" and "9x%" read as 0; the end with code 0 reports 100.
    EXPECT_EQ(rec.progress, (QList<int>{12, 34, 0, 0, 99, 100}));
    EXPECT_EQ(rec.code, 0u);
}

TEST_F(AutoHintingTest, TtfautohintHintsAFontThatOtsAccepts) {
    const QString in = ProbeFont(500);
    const QByteArray before = ReadAll(in);
    const QString out = fBox.Path("hinted.ttf");
    QList<int> progress;
    TAutoHintHooks hooks;
    hooks.OnProgress = [&](uint8_t p) { progress << p; };
    const TAutoHintOutcome result = AutoHintFontFile(in, out, false, hooks, fBox.Path("missing.ini"));
    ASSERT_TRUE(result.Succeeded()) << result.ExitCode << " " << result.Message.toStdString();
    EXPECT_EQ(ReadAll(in), before);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 100);

    QString tables;
    ASSERT_TRUE(RunPython("from fontTools.ttLib import TTFont\nf = TTFont('" + out +
                              "')\nprint(' '.join(t for t in ('fpgm', 'prep', 'cvt ', 'gasp') if t in f))\n"
                              "print(f['maxp'].maxFunctionDefs > 0)",
                          tables))
        << tables.toStdString();
    // The tag "cvt " ends in a blank of its own, hence two blanks before "gasp".
    EXPECT_EQ(tables, "fpgm prep cvt  gasp\nTrue");
    QProcess ots;
    ots.start("ots-sanitize", {out});
    // Also false when ots-sanitize cannot be started, so a missing tool fails the test.
    ASSERT_TRUE(ots.waitForFinished(kWaitBoundMs));
    EXPECT_EQ(ots.exitCode(), 0) << ots.readAllStandardError().toStdString();
}

TEST_F(AutoHintingTest, AMissingProgramLeavesTheUnhintedFileAndSaysSo) {
    const QString in = ProbeFont(500);
    const QByteArray before = ReadAll(in);
    TScopedAutoHinterProgram program(fBox.Path("tools/ttfautohint"));
    const QString out = fBox.Path("hinted.ttf");
    const TAutoHintOutcome result = AutoHintFontFile(in, out, false, {}, fBox.Path("missing.ini"));
    EXPECT_FALSE(result.Succeeded());
    EXPECT_FALSE(result.Aborted);
    // A child's exit status lies between 0 and 255, so this value cannot be mistaken for one.
    EXPECT_EQ(result.ExitCode, 0xFFFFFFFFu);
    EXPECT_EQ(result.Message, "ttfautohint not found");
    EXPECT_EQ(ReadAll(in), before);
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST_F(AutoHintingTest, AFailingProgramReportsItsCodeAndWhatItSaid) {
    TScopedAutoHinterProgram program(Script("fail.sh", "echo 'bad font' >&2; exit 3\n"));
    const TAutoHintOutcome result = AutoHintFontFile(fBox.Path("in.ttf"), fBox.Path("out.ttf"), false, {},
                                                    fBox.Path("missing.ini"));
    EXPECT_EQ(result.ExitCode, 3u);
    // echo ends its line with a newline, which stays in the message until trimmed.
    EXPECT_EQ(result.Message.trimmed(), "bad font");
    // Takes over from the first program while both objects live.
    TScopedAutoHinterProgram silent(Script("silent.sh", "exit 1\n"));
    const TAutoHintOutcome quiet = AutoHintFontFile(fBox.Path("in.ttf"), fBox.Path("out.ttf"), false, {},
                                                   fBox.Path("missing.ini"));
    EXPECT_EQ(quiet.ExitCode, 1u);
    // With nothing on the error output, the message is built from the code and a fixed program
    // name, not the script's.
    EXPECT_EQ(quiet.Message, "ttfautohint.exe terminated with errorcode 1");
}

TEST_F(AutoHintingTest, AnAbortEndsTheChild) {
    // The child says who it is and how far it got, then would sleep for ten minutes.
    TScopedAutoHinterProgram program(Script("slow.sh", "echo $$ > '" + fBox.Path("pid").toUtf8() +
                                                           "'; printf ' 10%% '; exec sleep 600\n"));
    bool started = false;
    int polls = 0;
    TAutoHintHooks hooks;
    // Abort is held back until the 10% arrives. The script writes its process ID before printing
    // that, so the pid file is there by the time the child is ended.
    hooks.OnProgress = [&](uint8_t p) { started = started || p == 10; };
    hooks.Aborted = [&] {
        ++polls;
        return started;
    };
    const TAutoHintOutcome result = AutoHintFontFile(fBox.Path("in.ttf"), fBox.Path("out.ttf"), false, hooks,
                                                    fBox.Path("missing.ini"));
    EXPECT_TRUE(result.Aborted);
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.ExitCode, 0xFFFFFFFEu);
    EXPECT_GE(polls, 1);
    bool isNumber = false;
    // exec keeps the process ID, so the number the shell wrote is that of sleep itself.
    const pid_t child = pid_t(ReadAll(fBox.Path("pid")).trimmed().toLongLong(&isNumber));
    // kill treats zero and negative numbers as groups of processes, so only a positive one may go
    // on.
    ASSERT_TRUE(isNumber && child > 0);
    errno = 0;
    // Signal 0 sends nothing and only asks whether the process exists. An ended child that nobody
    // has waited for still counts as existing, so ESRCH proves both steps.
    EXPECT_EQ(::kill(child, 0), -1);  // ended and collected
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(AutoHintingTest, AnAbortBeforeTheStartRunsNothing) {
    TScopedAutoHinterProgram program(ArgumentsProgram());
    TAutoHintHooks hooks;
    hooks.Aborted = [] { return true; };
    const TAutoHintOutcome result = AutoHintFontFile(fBox.Path("in.ttf"), fBox.Path("out.ttf"), false, hooks,
                                                     fBox.Path("missing.ini"));
    EXPECT_TRUE(result.Aborted);
    EXPECT_EQ(result.ExitCode, 0xFFFFFFFEu);
    // The script would have created this file, so its absence shows that no child ran.
    EXPECT_FALSE(QFileInfo::exists(fBox.Path("args.txt")));
}
