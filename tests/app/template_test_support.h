#pragma once
// What the template tests share: a widget application per test and pictures of what
// they draw and open, saved under the build folder's artefacts/ for people to look at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QString>
#include <QWidget>

#include "generator/page_images.h"
#include "platform/bitmap32.h"

namespace vellumite::testing {

// The build folder's artefacts/ (the test program lives in the build folder).
inline QString TemplateArtefactsDir() {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/artefacts");
    QDir().mkpath(folder);
    return folder;
}

inline void SaveWidgetPicture(QWidget& widget, const QString& name) {
    EXPECT_TRUE(widget.grab().save(TemplateArtefactsDir() + "/" + name + ".png")) << name.toStdString();
}

inline void SaveBitmapPicture(const TBitmap32& bitmap, const QString& name) {
    SaveBitmap32As(bitmap, TemplateArtefactsDir() + "/" + name + ".png", ifPNG, -1);
}

// A widget application for one test; none may outlive its test.
class TemplateWidgetTest : public ::testing::Test {
protected:
    int argc = 1;
    char name[9] = "test_app";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

} // namespace vellumite::testing
