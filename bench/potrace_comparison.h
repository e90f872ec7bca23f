#pragma once
// What the benchmarks that set our work beside potrace share: the cells written as
// PBM files, potrace run once over a set of them, and the CPU clocks of this thread
// and of finished child processes.

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <time.h>

#include <vector>

namespace vellumite::bench {

// The cells as PBM files in aDir, in order (black where a cell's pixel is dark).
inline QStringList WritePbm(const std::vector<QImage>& aCells, const QTemporaryDir& aDir) {
    QStringList files;
    for (size_t i = 0; i < aCells.size(); ++i) {
        const QString file = aDir.filePath(QStringLiteral("cell%1.pbm").arg(i));
        aCells[i].convertToFormat(QImage::Format_Mono, Qt::ThresholdDither).save(file, "PBM");
        files << file;
    }
    return files;
}

inline double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The CPU time of every child process that has ended and been waited for.
inline double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) * 1e-6 + double(usage.ru_stime.tv_sec) +
           double(usage.ru_stime.tv_usec) * 1e-6;
}

// potrace, or empty when it is not installed.
inline QString PotraceProgram() { return QStandardPaths::findExecutable(QStringLiteral("potrace")); }

// Traces aFiles with one potrace process into SVG files beside them (given several
// files, potrace writes one output beside each input) and answers the CPU seconds it
// took.
inline double RunPotrace(const QString& aPotrace, const QStringList& aFiles, const QString& aWorkingDirectory) {
    const double c0 = ChildrenCpuSeconds();
    QProcess process;
    process.setWorkingDirectory(aWorkingDirectory);
    process.start(aPotrace, QStringList{QStringLiteral("-b"), QStringLiteral("svg")} << aFiles);
    process.waitForFinished(-1);
    return ChildrenCpuSeconds() - c0;
}

} // namespace vellumite::bench
