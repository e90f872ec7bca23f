#pragma once
// Every peer that can judge an exported font, run through one helper: OTS accepts it;
// fontTools decompiles every table and computes each directory checksum as we wrote
// it; all its words sum to 0xB1B0AFBA; FreeType loads it from a file and from memory
// (the preview's road) and renders every glyph; hb-shape maps the given text to real
// glyphs; fc-scan reports the family, style and full name we set.

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "io/variable_font_peers.h"
#include "support/python_reference.h"
#include "tables/sfnt_fixture.h"

namespace vellumite::exportpeers {

// What the peers should find in the font.
struct TPeerExpectation {
    QString Family;
    QString Style;
    QString FullName;
    // Shaped by hb-shape: every character must reach a glyph other than 0.
    QString Text;
    // hb-shape's glyph ids for Text ("[2|3|5|4]"), when the test knows them.
    QString Glyphs;
    // When set, OTS must refuse the font with this message.
    QString OtsRefusal;
};

inline TPeerExpectation Expect(const QString& aFamily, const QString& aStyle, const QString& aFullName,
                               const QString& aText = {}, const QString& aGlyphs = {})
{
    TPeerExpectation e;
    e.Family = aFamily;
    e.Style = aStyle;
    e.FullName = aFullName;
    e.Text = aText;
    e.Glyphs = aGlyphs;
    return e;
}

inline uint32_t WordSum(const QByteArray& aFont)
{
    uint32_t sum = 0;
    QByteArray padded = aFont;
    while (padded.size() % 4) padded.append('\0');
    for (int i = 0; i < padded.size(); i += 4) sum += sfnt::BE32(padded, i);
    return sum;
}

// The glyph count FreeType sees; -1 when a face does not load or a glyph does not
// render, from the file or from memory, or the two disagree.
inline long FreeTypeGlyphs(const QByteArray& aFont, const QString& aPath)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return -1;
    long glyphs = -1;
    for (int fromFile = 0; fromFile < 2; ++fromFile) {
        FT_Face face = nullptr;
        const FT_Error error =
            fromFile ? FT_New_Face(library, aPath.toUtf8().constData(), 0, &face)
                     : FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(aFont.constData()), aFont.size(), 0,
                                          &face);
        bool ok = error == 0 && FT_Set_Pixel_Sizes(face, 0, 32) == 0;
        for (long g = 0; ok && g < face->num_glyphs; ++g)
            ok = FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_HINTING | FT_LOAD_RENDER) == 0;
        const long count = ok ? face->num_glyphs : -1;
        if (face) FT_Done_Face(face);
        if (count < 0 || (fromFile && count != glyphs)) {
            glyphs = -1;
            break;
        }
        glyphs = count;
    }
    FT_Done_FreeType(library);
    return glyphs;
}

// Every table decompiled by fontTools, and each directory checksum against the one
// fontTools computes from the table's bytes (head with its adjustment zeroed).
inline const char* const kChecksumScript = R"PY(
import sys
from fontTools.ttLib import TTFont
from fontTools.ttLib.sfnt import calcChecksum
font = TTFont(sys.argv[1])
for tag in font.keys():
    if tag != 'GlyphOrder':
        font[tag]
reader = font.reader
bad = []
for tag, entry in reader.tables.items():
    data = reader[tag]
    if tag == 'head':
        data = data[:8] + b'\0\0\0\0' + data[12:]
    if calcChecksum(data) != entry.checkSum:
        bad.append(tag)
print(len(font.getGlyphOrder()))
print(' '.join(bad))
)PY";

// The judgement of every peer; a failure says which peer refused and why.
inline ::testing::AssertionResult PeersAccept(const QByteArray& aFont, const TPeerExpectation& aExpected)
{
    QStringList failures;
    QTemporaryDir dir;
    const bool cff = aFont.startsWith("OTTO");
    const QString path = dir.filePath(cff ? QStringLiteral("exported.otf") : QStringLiteral("exported.ttf"));
    if (!sfnt::SaveFile(path, aFont)) return ::testing::AssertionFailure() << "cannot write " << path.toStdString();

    int exitCode = 0;
    const QString ots =
        testpeers::RunTool(QStringLiteral("ots-sanitize"), {path, dir.filePath(QStringLiteral("ots.ttf"))}, exitCode);
    if (aExpected.OtsRefusal.isEmpty() && exitCode != 0) failures << QStringLiteral("OTS: ") + ots;
    if (!aExpected.OtsRefusal.isEmpty() && (exitCode == 0 || !ots.contains(aExpected.OtsRefusal)))
        failures << QStringLiteral("OTS does not refuse it with \"%1\": %2").arg(aExpected.OtsRefusal, ots);

    if (WordSum(aFont) != 0xB1B0AFBAu) failures << QStringLiteral("the words do not sum to 0xB1B0AFBA");

    long fontToolsGlyphs = -1;
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kChecksumScript), {path});
    if (!run.Ok) {
        failures << QStringLiteral("fontTools: ") + QString::fromUtf8(run.Errors).right(600);
    } else {
        const QStringList lines = QString::fromUtf8(run.Output).split(QLatin1Char('\n'));
        fontToolsGlyphs = lines.value(0).toLong();
        if (!lines.value(1).trimmed().isEmpty())
            failures << QStringLiteral("fontTools computes other checksums for: ") + lines.value(1);
    }

    const long freeTypeGlyphs = FreeTypeGlyphs(aFont, path);
    if (freeTypeGlyphs < 0)
        failures << QStringLiteral("FreeType does not load or render it from a file and from memory");
    else if (fontToolsGlyphs >= 0 && freeTypeGlyphs != fontToolsGlyphs)
        failures << QStringLiteral("FreeType sees %1 glyphs, fontTools %2").arg(freeTypeGlyphs).arg(fontToolsGlyphs);

    if (!aExpected.Text.isEmpty()) {
        const QString shaped = testpeers::RunTool(
            QStringLiteral("hb-shape"),
            {QStringLiteral("--no-glyph-names"), QStringLiteral("--no-positions"), QStringLiteral("--no-clusters"), path,
             aExpected.Text},
            exitCode).trimmed();
        static const QRegularExpression glyphIds(QStringLiteral("^\\[[0-9]+(\\|[0-9]+)*\\]$"));
        if (exitCode != 0 || !glyphIds.match(shaped).hasMatch())
            failures << QStringLiteral("hb-shape: ") + shaped;
        else if (!aExpected.Glyphs.isEmpty() && shaped != aExpected.Glyphs)
            failures << QStringLiteral("hb-shape gives %1, not %2").arg(shaped, aExpected.Glyphs);
        else if (shaped.contains(QStringLiteral("[0|")) || shaped.contains(QStringLiteral("|0|")) ||
                 shaped.contains(QStringLiteral("|0]")) || shaped == QStringLiteral("[0]"))
            failures << QStringLiteral("hb-shape finds no glyph for a character: ") + shaped;
    }

    // One line per face fc-scan sees (a variable font has several); one of them must
    // hold the three names among its values.
    const QString scan = testpeers::RunTool(
        QStringLiteral("fc-scan"), {QStringLiteral("--format"), QStringLiteral("%{family}|%{style}|%{fullname}\\n"), path},
        exitCode);
    bool found = false;
    for (const QString& line : scan.split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char('|'));
        if (fields.size() != 3) continue;
        if (fields[0].split(QLatin1Char(',')).contains(aExpected.Family) &&
            fields[1].split(QLatin1Char(',')).contains(aExpected.Style) &&
            fields[2].split(QLatin1Char(',')).contains(aExpected.FullName))
            found = true;
    }
    if (exitCode != 0 || !found)
        failures << QStringLiteral("fc-scan does not report %1|%2|%3: %4")
                        .arg(aExpected.Family, aExpected.Style, aExpected.FullName, scan.left(600));

    if (failures.isEmpty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << failures.join(QStringLiteral("\n")).toStdString();
}

} // namespace vellumite::exportpeers
