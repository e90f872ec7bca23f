#pragma once
// Runs the Python programs that judge our results with an independent implementation
// (fontTools, the standard library), under the interpreter the build found: Debian's,
// which has python3-fonttools (scripts/deps.sh installs it). CTest hands its path over
// in VELLUMITE_PYTHON3.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace vellumite {

// The interpreter the build found (Debian's when a test program runs by hand).
inline QString PythonInterpreter() {
    return qEnvironmentVariable("VELLUMITE_PYTHON3", QStringLiteral("/usr/bin/python3"));
}

struct TPythonRun {
    // Started, finished in time and ended with exit code 0.
    bool Ok = false;
    QByteArray Output;
    // Standard error, or why the program did not run.
    QByteArray Errors;
};

// Runs `python3 -c program args...` with `input` on its standard input.
inline TPythonRun RunPythonProgram(const QString& program, const QStringList& args = {},
                                   const QByteArray& input = {}, int timeoutMs = 120000) {
    TPythonRun run;
    QProcess process;
    process.start(PythonInterpreter(), QStringList{QStringLiteral("-c"), program} + args);
    if (!process.waitForStarted(10000)) {
        run.Errors = "cannot start " + PythonInterpreter().toUtf8();
        return run;
    }
    if (!input.isEmpty()) process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.Errors = "python did not finish";
        return run;
    }
    run.Output = process.readAllStandardOutput();
    run.Errors = process.readAllStandardError();
    run.Ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

// The program's trimmed output; false, with the errors after the output, when it failed.
inline bool RunPython(const QString& program, QString& output) {
    const TPythonRun run = RunPythonProgram(program);
    output = QString::fromUtf8(run.Output).trimmed();
    if (!run.Ok) output += QString::fromUtf8(run.Errors);
    return run.Ok;
}

// The output of a script fed `input` on standard input; a failure fails the test.
inline QString PythonOutput(const QString& script, const QString& input) {
    const TPythonRun run = RunPythonProgram(script, {}, input.toUtf8());
    if (!run.Ok) ADD_FAILURE() << "python failed: " << run.Errors.toStdString();
    return QString::fromUtf8(run.Output);
}

inline QString ToHex(const QByteArray& b) { return QString::fromLatin1(b.toHex()); }

} // namespace vellumite
