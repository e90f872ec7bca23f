#pragma once
// Runs a Python script under the system interpreter (where python3-fonttools lives)
// with the given standard input and returns what it prints.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace vellumite::testing {

inline QString RunPython(const QString& script, const QString& input) {
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start /usr/bin/python3";
        return {};
    }
    process.write(input.toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        ADD_FAILURE() << "python did not finish";
        process.kill();
        return {};
    }
    if (process.exitCode() != 0)
        ADD_FAILURE() << "python failed: " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace vellumite::testing
