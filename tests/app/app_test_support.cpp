#include "app_test_support.h"

#include <QDir>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vellumite {

namespace {

const char* const kUserVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                      "XDG_CACHE_HOME"};

void PointUserFoldersAt(const QString& root) {
    qputenv("HOME", QFile::encodeName(root));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(root + "/state"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + "/cache"));
}

// The whole test process runs with a home of its own, so nothing a test provokes
// (the documents folder's "Fonts", settings, error reports) reaches the real one.
struct TPrivateProcessHome {
    std::string Path;
    TPrivateProcessHome() {
        char folder[] = "/tmp/vellumite-test-home-XXXXXX";
        if (mkdtemp(folder)) {
            Path = folder;
            PointUserFoldersAt(QString::fromLocal8Bit(folder));
        }
    }
    ~TPrivateProcessHome() {
        std::error_code ignored;
        if (!Path.empty()) std::filesystem::remove_all(Path, ignored);
    }
};
const TPrivateProcessHome gPrivateProcessHome;

} // namespace

TPrivateUserFolders::TPrivateUserFolders() {
    for (const char* name : kUserVariables) fSaved.emplace_back(name, qgetenv(name));
    PointUserFoldersAt(fDir.path());
}

TPrivateUserFolders::~TPrivateUserFolders() {
    for (const auto& [name, value] : fSaved) qputenv(name, value);
}

QString TPrivateUserFolders::SettingsFolder() const { return ConfigFolder() + "/Ostrel-Hub/Vellumite/8.0"; }

QString TPrivateUserFolders::PersonalFontsFolder() const { return fDir.filePath(QStringLiteral("Documents/Fonts")); }

void SaveArtefact(QWidget& widget, const QString& name) {
    const QString folder = QStringLiteral(VELLUMITE_ARTEFACTS_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(widget.grab().save(folder + "/" + name + ".png")) << name.toStdString();
}

} // namespace vellumite
