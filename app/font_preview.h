#pragma once
// The preview font: the generated font, exported into memory, registered as a font
// of this process alone under a family name of its own, so that the preview text shows
// it; registering the next one removes the previous one.

#include <QByteArray>
#include <QRawFont>
#include <QString>
#include <cstdint>
#include <vector>

namespace vellumite {

// "A Vellumite Font " followed by the tick count plus 5000000000: every preview export
// carries a family name of its own.
QString PreviewFamilyName(uint64_t aTickCount);

// A preview font already exported: its bytes (empty when the export failed) and the
// family it was exported under.
struct TPreviewFontBytes {
    QByteArray Bytes;
    QString Family;
};

class TFontPreview {
public:
    TFontPreview() = default;
    ~TFontPreview() { Remove(); }
    TFontPreview(const TFontPreview&) = delete;
    TFontPreview& operator=(const TFontPreview&) = delete;

    // Registers the font's bytes (the previous font is removed first); false, and
    // inactive, when the bytes are no font the system accepts.
    bool Register(const QByteArray& aFontBytes, const QString& aFullFontName);
    // Removes the registered font; inactive afterwards.
    void Remove();

    // The handle of the registered font (-1 for none).
    int Handle = -1;
    // The full name of the registered font and the family the system knows it by.
    QString FullFontName;
    QString Family;
    // The registered font's bytes (shared with the system's copy).
    QByteArray Bytes;
    // The same font read for its character map.
    QRawFont Raw;
    bool Active = false;
};

// The characters of a preview text that the preview font has no glyph for. Spaces,
// line breaks and other characters that draw nothing are not counted.
struct TMissingCharacters {
    // Where each of them stands in the text, every time: position and length in UTF-16
    // units (2 for a character outside the Basic Multilingual Plane).
    struct TPlace {
        int Position = 0;
        int Length = 1;
    };
    std::vector<TPlace> Places;
    // Each of them once, in the order they first come.
    std::vector<char32_t> Characters;
};
TMissingCharacters FindMissingCharacters(const QRawFont& aFont, const QString& aText);

// The line under the preview that names the missing characters: "Not in this font: "
// and the characters apart by spaces (the first 40, then how many more); empty for
// none.
QString MissingCharactersText(const std::vector<char32_t>& aCharacters);

} // namespace vellumite
