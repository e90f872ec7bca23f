/*
 * Loads a font held in memory into the system's font database and tells which characters of a text
 * it lacks. Register drops the old font before it tries the new one, and Remove brings every field
 * back to the inactive state. Raw, which Register fills, suits FindMissingCharacters, whose
 * Characters list MissingCharactersText turns into one line.
 */
#include "app/font_preview.h"

#include <QFontDatabase>
#include <QSet>
#include <QStringList>

namespace vellumite {

// A tick count of 1234 gives "A Vellumite Font 5000001234".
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
        // Handle is not set yet, so a later Remove could not release this id; it has to go here.
        QFontDatabase::removeApplicationFont(id);
        return false;
    }
    Handle = id;
    Family = families.first();
    FullFontName = aFullFontName;
    Bytes = aFontBytes;
    // The result is not checked: FindMissingCharacters tests isValid itself and then reports
    // nothing missing.
    Raw.loadFromData(aFontBytes, 12, QFont::PreferDefaultHinting);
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
    Raw = QRawFont();
}

namespace {

// How many missing characters the line under the preview names.
constexpr std::size_t kNamedMissing = 40;

// Characters that the preview draws as nothing, so no glyph is missed for them.
bool DrawsNothing(char32_t aCode) {
    if (QChar::isSpace(aCode)) return true;
    const QChar::Category category = QChar::category(aCode);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

} // namespace

// Walks UTF-16 units but judges whole code points. U+1F600 after two letters gives the place {2,
// 2}; a surrogate without its partner is judged alone with length 1.
TMissingCharacters FindMissingCharacters(const QRawFont& aFont, const QString& aText) {
    TMissingCharacters missing;
    if (!aFont.isValid()) return missing;
    QSet<char32_t> seen;
    for (int i = 0; i < aText.size();) {
        char32_t code = aText.at(i).unicode();
        int length = 1;
        if (QChar::isHighSurrogate(code) && i + 1 < aText.size() && aText.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(aText.at(i), aText.at(i + 1));
            length = 2;
        }
        if (!DrawsNothing(code) && !aFont.supportsCharacter(code)) {
            missing.Places.push_back({i, length});
            if (!seen.contains(code)) {
                seen.insert(code);
                missing.Characters.push_back(code);
            }
        }
        i += length;
    }
    return missing;
}

// With 45 characters the line names 40 and ends in " and 5 more"; with exactly 40 nothing is
// added.
QString MissingCharactersText(const std::vector<char32_t>& aCharacters) {
    if (aCharacters.empty()) return QString();
    QStringList named;
    for (std::size_t i = 0; i < aCharacters.size() && i < kNamedMissing; ++i) {
        const char32_t code = aCharacters[i];
        // A mark shown alone sits on a dotted circle, as character tables show it.
        const QChar::Category category = QChar::category(code);
        const bool mark = category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
                          category == QChar::Mark_Enclosing;
        named << (mark ? QString(QChar(0x25CC)) : QString()) + QString::fromUcs4(&code, 1);
    }
    QString text = QStringLiteral("Not in this font: ") + named.join(QLatin1Char(' '));
    if (aCharacters.size() > kNamedMissing)
        text += QStringLiteral(" and %1 more").arg(aCharacters.size() - kNamedMissing);
    return text;
}

} // namespace vellumite
