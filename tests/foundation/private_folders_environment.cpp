// Every test of this program runs with private user folders: error reports that
// the runtime writes when a test provokes a failure, and the settings store, never
// reach the real home folder.

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

class TPrivateFolders : public ::testing::Environment {
public:
    void SetUp() override {
        fDir = std::make_unique<QTemporaryDir>();
        qputenv("XDG_STATE_HOME", (fDir->path() + "/state").toUtf8());
        qputenv("XDG_CONFIG_HOME", (fDir->path() + "/config").toUtf8());
    }
    void TearDown() override { fDir.reset(); }

private:
    std::unique_ptr<QTemporaryDir> fDir;
};

const auto* gEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateFolders);

} // namespace
