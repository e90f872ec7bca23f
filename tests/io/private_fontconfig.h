#pragma once
// A private font world for a test: the XDG folders of a fresh sandbox, and a
// fontconfig that knows only the user's font folder there and a "system" folder the
// test fills, with its cache in the sandbox too. fc-list run by the test sees the
// same world.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "foundation/sandbox.h"

namespace vellumite::testing {

// Sets an environment variable for the scope and restores it afterwards.
class TScopedEnv {
public:
    TScopedEnv(const char* aName, const QString& aValue)
        : fName(aName), fHad(qEnvironmentVariableIsSet(aName)), fOld(qgetenv(aName)) {
        qputenv(aName, aValue.toUtf8());
    }
    ~TScopedEnv() {
        if (fHad)
            qputenv(fName, fOld);
        else
            qunsetenv(fName);
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    const char* fName;
    bool fHad;
    QByteArray fOld;
};

class TPrivateFontconfig {
public:
    TPrivateFontconfig()
        : fCache("XDG_CACHE_HOME", fBox.Path("cache")),
          fDataDirs("XDG_DATA_DIRS", fBox.Path("sysdata")),
          fConfig("FONTCONFIG_FILE", fBox.Path("fonts.conf")) {
        QDir().mkpath(SystemFonts());
        QFile conf(fBox.Path("fonts.conf"));
        EXPECT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
                   "  <dir prefix=\"xdg\">fonts</dir>\n  <dir>" +
                   SystemFonts().toUtf8() + "</dir>\n  <cachedir prefix=\"xdg\">fontconfig</cachedir>\n</fontconfig>\n");
    }

    QString Path(const QString& aSub) const { return fBox.Path(aSub); }
    QString UserFonts() const { return fBox.Path("data/fonts"); }
    QString SystemFonts() const { return fBox.Path("system"); }

    // What fc-list, run as its own program, reports: "file|full name" lines, sorted.
    static QStringList FcList() {
        QProcess process;
        process.start(QStringLiteral("fc-list"), {QStringLiteral("--format=%{file}|%{fullname}\\n")});
        EXPECT_TRUE(process.waitForFinished(60000));
        QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    }

private:
    TFolderSandbox fBox;
    TScopedEnv fCache;
    // fontconfig looks for "fonts" in every data folder, the system's too.
    TScopedEnv fDataDirs;
    TScopedEnv fConfig;
};

} // namespace vellumite::testing
