/*
 * Builds the program's version record from two build-time macros. FourPartVersion brings them into
 * the form "a.b.c.d"; Load fills the record from that text and has SplitFileVersion derive the
 * short version and the build part.
 */
#include "foundation/file_version.h"

#include <QStringList>

namespace vellumite {

namespace {
#ifndef VELLUMITE_VERSION
#define VELLUMITE_VERSION "8.0.0"
#endif
#ifndef VELLUMITE_BUILD_NUMBER
#define VELLUMITE_BUILD_NUMBER 0
#endif

QString FourPartVersion() {
    QStringList parts = QString::fromLatin1(VELLUMITE_VERSION).split(QLatin1Char('.'));
    while (parts.size() < 3) parts << QStringLiteral("0");
    parts = parts.mid(0, 3);
    parts << QString::number(VELLUMITE_BUILD_NUMBER);
    return parts.join(QLatin1Char('.'));
}

TFileVersionInfo Load() {
    TFileVersionInfo info;
    try {
        info.CompanyName = QStringLiteral("Ostrel-Hub");
        info.ProductName = QStringLiteral("Vellumite");
        info.FileVersion = FourPartVersion();
        info.Version = info.FileVersion;
        info.Copyright = QStringLiteral("Copyright \u00A9 Ostrel-Hub");
        info.FullProductName = info.ProductName + QLatin1Char(' ') + info.Version;
        SplitFileVersion(info);
    } catch (...) {
        // Resetting the record keeps a failure halfway from leaving some fields filled.
        info = TFileVersionInfo();
    }
    return info;
}
} // namespace

void SplitFileVersion(TFileVersionInfo& aInfo) {
    const QStringList parts = aInfo.FileVersion.split(QLatin1Char('.'));
    auto part = [&](int i) { return i < parts.size() ? parts[i] : QString(); };
    QString text = part(0) + QLatin1Char('.') + part(1);
    if (part(2) != QLatin1String("0")) text += QLatin1Char('.') + part(2);
    aInfo.FileVersionWithoutBuild = text;
    aInfo.FileBuildVersion = part(3);
}

const TFileVersionInfo& FileVersionInfo() {
    // Loaded on the first call; C++ makes concurrent first callers wait for it.
    static const TFileVersionInfo info = Load();
    return info;
}

TFixedFileVersion ProgramFileVersion() {
    TFixedFileVersion v;
    const QStringList parts = FourPartVersion().split(QLatin1Char('.'));
    uint32_t* fields[4] = {&v.Major, &v.Minor, &v.Release, &v.Build};
    // toUInt yields 0 for a part that is not a number.
    for (int i = 0; i < 4 && i < parts.size(); ++i) fields[i][0] = parts[i].toUInt();
    return v;
}

} // namespace vellumite
