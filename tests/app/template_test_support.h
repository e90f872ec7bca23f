#pragma once
// What the template tests add to the application tests' support: pictures of the pages
// they draw, saved under the build folder's artefacts/ for people to look at.

#include <QDir>
#include <QString>

#include "app_test_support.h"
#include "generator/page_images.h"
#include "platform/bitmap32.h"

namespace vellumite::testing {

// The build folder's artefacts/, made when missing.
inline QString TemplateArtefactsDir() {
    const QString folder = QStringLiteral(VELLUMITE_ARTEFACTS_DIR);
    QDir().mkpath(folder);
    return folder;
}

inline void SaveBitmapPicture(const TBitmap32& bitmap, const QString& name) {
    SaveBitmap32As(bitmap, TemplateArtefactsDir() + "/" + name + ".png", ifPNG, -1);
}

} // namespace vellumite::testing
