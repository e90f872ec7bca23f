#include "app/font_preview.h"

#include <QFontDatabase>
#include <QStringList>

namespace vellumite {

QString PreviewFamilyName(uint64_t aTickCount) {
    return QStringLiteral("A Vellumite Font ") + QString::number(aTickCount + 5000000000ull);
}

bool TFontPreview::Register(const QByteArray& aFontBytes, const QString& aFullFontName) {
    Remove();
    if (aFontBytes.isEmpty()) return false;
    const int id = QFontDatabase::addApplicationFontFromData(aFontBytes);
    if (id < 0) return false;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        QFontDatabase::removeApplicationFont(id);
        return false;
    }
    Handle = id;
    Family = families.first();
    FullFontName = aFullFontName;
    Bytes = aFontBytes;
    Active = true;
    return true;
}

void TFontPreview::Remove() {
    if (Handle >= 0) QFontDatabase::removeApplicationFont(Handle);
    Handle = -1;
    Active = false;
    FullFontName.clear();
    Family.clear();
    Bytes.clear();
}

} // namespace vellumite
