#pragma once
// An executable shell script written for a test: stand-ins for outside programs.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace vellumite {

// Writes "#!/bin/sh" and aBody to aPath, executable by the owner only; returns aPath.
inline QString WriteScriptFile(const QString& aPath, const QByteArray& aBody) {
    QFile f(aPath);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << aPath.toStdString();
    f.write("#!/bin/sh\n" + aBody);
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return aPath;
}

} // namespace vellumite
