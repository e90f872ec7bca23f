#pragma once
// Runs a Python reference script of bench/ (fontTools beside our code) and hands back
// its output lines. The script lives in bench/ of the source tree, beside this file or
// beside the build folder of the executable.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>

namespace vellumite::bench {

// The lines the script printed; empty when it could not run or failed.
inline QStringList RunReferenceScript(const char* aFileName, const QStringList& aArguments, int aTimeoutMs = 600000) {
    namespace fs = std::filesystem;
    fs::path script = fs::path(__FILE__).parent_path() / aFileName;
    std::error_code ec;
    if (!fs::exists(script, ec))
        script = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "bench" / aFileName;
    QProcess process;
    process.start(QStringLiteral(VELLUMITE_PYTHON3), QStringList{QString::fromStdString(script.string())} + aArguments);
    if (!process.waitForFinished(aTimeoutMs) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
}

} // namespace vellumite::bench
