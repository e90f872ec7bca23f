/*
 * Checks how a path's extension is replaced, and how a file's permissions are brought to what the
 * process's umask allows.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "platform/files.h"

using namespace vellumite;

TEST(Files, ChangeFileExtension)
{
    struct Case {
        const char* Path;
        const char* Expected;
    };
    // Only the last dot of the file name counts, and neither a leading dot nor one in a directory
    // starts an extension.
    const Case cases[] = {
        {"/a/font.ttf", "/a/font.woff"},
        {"/a/font", "/a/font.woff"},
        {"/a/.hidden", "/a/.hidden.woff"},
        {"/a.b/font", "/a.b/font.woff"},
        {"font.tar.gz", "font.tar.woff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChangeFileExtension(QString::fromLatin1(c.Path), QStringLiteral(".woff")), QString::fromLatin1(c.Expected))
            << c.Path;
}

TEST(Files, DefaultPermissionsFollowTheUmask)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f");
    ASSERT_TRUE(CreateFileExclusive(path));  // 0600
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(077)}) {
        // The umask belongs to the whole process, so it is put back before an ASSERT can leave the
        // test.
        const mode_t previous = ::umask(mask);
        EXPECT_EQ(ProcessUmask(), uint32_t(mask));
        GiveDefaultFilePermissions(path);
        ::umask(previous);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        // For example, 0666 with mask 027 gives 0640.
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
    }
}
