#pragma once
// Runs a short Python program with the system interpreter (fontTools is installed
// by scripts/deps.sh) and returns what it prints, trimmed.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace vellumite::oracle {

inline bool RunPython(const QString& program, QString& output) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), program});
    if (!p.waitForStarted(10000)) return false;
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    output = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        output += QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    return true;
}

inline QString ToHex(const QByteArray& b) { return QString::fromLatin1(b.toHex()); }

} // namespace vellumite::oracle
