#pragma once
// A private home for tests that touch the user's folders: the XDG folders point
// into a fresh temporary folder for the test's life.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>

class TFolderSandbox {
public:
    TFolderSandbox() {
        Save("XDG_CONFIG_HOME");
        Save("XDG_DATA_HOME");
        Save("XDG_STATE_HOME");
        Save("XDG_CONFIG_DIRS");
        Set("XDG_CONFIG_HOME", Path("config"));
        Set("XDG_DATA_HOME", Path("data"));
        Set("XDG_STATE_HOME", Path("state"));
        Set("XDG_CONFIG_DIRS", Path("sysconfig"));
    }
    ~TFolderSandbox() {
        for (int i = 0; i < fCount; ++i) {
            if (fSaved[i].had)
                qputenv(fSaved[i].name, fSaved[i].value);
            else
                qunsetenv(fSaved[i].name);
        }
    }
    // A path inside the sandbox.
    QString Path(const QString& sub) const { return fDir.path() + "/" + sub; }

private:
    struct TSaved {
        const char* name;
        bool had;
        QByteArray value;
    };
    void Save(const char* name) { fSaved[fCount++] = {name, qEnvironmentVariableIsSet(name), qgetenv(name)}; }
    static void Set(const char* name, const QString& value) { qputenv(name, value.toUtf8()); }
    QTemporaryDir fDir;
    TSaved fSaved[4];
    int fCount = 0;
};
