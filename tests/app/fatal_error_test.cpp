#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

// An exception that escapes from main is told on stderr, whether or not the program
// installed its hooks; with them a report is written too and the process ends with 1.

namespace {

struct TFatalRun {
    int ExitCode = -1;
    bool Crashed = false;
    QString Errors;
    QStringList Reports;
};

TFatalRun RunFatalErrorProgram(const QStringList& args) {
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_STATE_HOME", home.filePath("state"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VELLUMITE_FATAL_ERROR_PROGRAM), args);
    TFatalRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.Crashed = process.exitStatus() == QProcess::CrashExit;
    run.ExitCode = process.exitCode();
    run.Errors = QString::fromUtf8(process.readAllStandardError());
    run.Reports = QDir(home.filePath("state/Ostrel-Hub/Errors")).entryList({"*.dat"}, QDir::Files);
    return run;
}

const QString kMessage = QString::fromUtf8("The page image \u00ABscan 3\u00BB could not be read");

} // namespace

TEST(FatalError, WithTheProgramsHooksIsReportedAndToldOnStderr) {
    const TFatalRun run = RunFatalErrorProgram({"--with-hooks"});
    EXPECT_FALSE(run.Crashed);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Errors.contains("Fatal error: ")) << run.Errors.toStdString();
    EXPECT_TRUE(run.Errors.contains(kMessage)) << run.Errors.toStdString();
    ASSERT_EQ(run.Reports.size(), 1);
    EXPECT_TRUE(run.Errors.contains("Error report written to ")) << run.Errors.toStdString();
    EXPECT_TRUE(run.Errors.contains(run.Reports[0])) << run.Errors.toStdString();
}

TEST(FatalError, LoadingTheEngineInstallsNoHandler) {
    // Nothing but start-up installs the report writer: the runtime's own handler tells
    // the error and aborts, and no report is written.
    const TFatalRun run = RunFatalErrorProgram({});
    EXPECT_TRUE(run.Crashed);
    EXPECT_TRUE(run.Errors.contains(kMessage)) << run.Errors.toStdString();
    EXPECT_FALSE(run.Errors.contains("Fatal error: ")) << run.Errors.toStdString();
    EXPECT_TRUE(run.Reports.isEmpty());
}
