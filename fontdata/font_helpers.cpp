/*
 * Looks for an installed face with a given weight class and slant, and draws text through Qt.
 */
#include "fontdata/font_helpers.h"

#include <QPainter>
#include <QRect>

#include "platform/installedfonts.h"

namespace vellumite {

bool TFontHelper::FontExists(const QString& TheFontName, bool IsBold, bool IsItalic) {
    const QString name = TheFontName.left(31);
    try {
        for (const TInstalledFace& face : InstalledFacesOfFamily(name)) {
            const bool bold = face.Weight >= 700;
            if (bold != IsBold) continue;
            if (face.Italic == IsItalic) return true;
        }
    } catch (...) {
        // A failing lookup answers "not installed".
    }
    return false;
}

void DrawUnicodeText(QPainter& DC, const QString& Text, const TRect& Rect, int32_t Format) {
    // QRect's two-point constructor includes its second corner, while TRect's right and bottom
    // edges lie outside: Left 0 and Right 100 cover pixels 0 to 99.
    DC.drawText(QRect(QPoint(Rect.Left, Rect.Top), QPoint(Rect.Right - 1, Rect.Bottom - 1)), Format, Text);
}

} // namespace vellumite
