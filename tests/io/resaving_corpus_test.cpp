// Re-saving settles: a sample of the fonts of the Debian packages at hand is imported
// and exported, and what was exported, imported and exported again, gives the very
// same bytes. fontTools then compares each first export with its
// original: every name record is still there, and so are the bold and italic bits.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>

#include "export_sample_document.h"
#include "font/font_container.h"
#include "io/opentype_importer.h"
#include "support/python_reference.h"

using namespace vellumite;
using namespace vellumite::exportsample;

namespace {

// A fixed sample of each package, every n-th font in name order, so that the test runs
// in minutes under the sanitizers. Every variable font of Inter is in: those with two
// axes (weight and slant) have masters at the same distance from the default, whose
// order must not follow the order the font's tables named them in.
QStringList CorpusFonts()
{
    QStringList fonts;
    const struct {
        const char* Folder;
        int Stride;
    } folders[] = {
        {"/usr/share/fonts/truetype/dejavu", 4},     {"/usr/share/fonts/truetype/liberation2", 3},
        {"/usr/share/fonts/opentype/cantarell", 2},  {"/usr/share/fonts/truetype/inter-vf", 1},
        {"/usr/share/fonts/opentype/urw-base35", 7}, {"/usr/share/fonts/truetype/noto", 45},
    };
    for (const auto& f : folders) {
        const QStringList names = QDir(QString::fromLatin1(f.Folder))
                                      .entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files,
                                                 QDir::Name);
        for (int i = 0; i < names.size(); i += f.Stride)
            fonts << QString::fromLatin1(f.Folder) + QLatin1Char('/') + names[i];
    }
    return fonts;
}

// One save as a user makes it: the outlines as they came, a variable font variable.
QByteArray Resave(const QByteArray& aFont)
{
    TFontContainer font;
    TOpenTypeImporter importer(&font);
    TPointerStream in(aFont.constData(), aFont.size());
    importer.ImportFromStream(in, false);
    TCustomTTFExportOptions options;
    options.ExportAsCFF = importer.FontWasCFF();
    if (font.IsVariable()) options.ExportVar = evVariable;
    return ExportToBytes(font, options).Bytes;
}

// The tags whose bytes differ between two fonts, for the failure message.
QStringList DifferentTables(const QByteArray& a, const QByteArray& b)
{
    auto tables = [](const QByteArray& f) {
        std::map<QString, QByteArray> result;
        for (int i = 0; i < sfnt::BE16(f, 4); ++i) {
            const int entry = 12 + 16 * i;
            result[QString::fromLatin1(f.mid(entry, 4))] = f.mid(sfnt::BE32(f, entry + 8), sfnt::BE32(f, entry + 12));
        }
        return result;
    };
    const auto ta = tables(a), tb = tables(b);
    QStringList different;
    for (const auto& [tag, bytes] : ta) {
        const auto other = tb.find(tag);
        if (other == tb.end() || other->second != bytes) different << tag;
    }
    for (const auto& [tag, bytes] : tb)
        if (!ta.count(tag)) different << tag + QStringLiteral("(new)");
    return different;
}

// For each pair of lines "original exported": the Windows name records of the original
// that the export lacks (a typographic family or subfamily that repeats the family or
// subfamily is written once, as those), and the italic and bold bits of fsSelection
// when they changed. Names 18 and 20 are written for the Macintosh alone, as they are
// defined. A variable font's names from 256 up are left out: the axes and instances are
// numbered anew when written, and the feature names come with the layout tables.
const char* kNamesScript = R"PY(
import sys
from fontTools.ttLib import TTFont
def records(font):
    variable = 'fvar' in font
    return {(n.platEncID, n.langID, n.nameID, n.toUnicode()) for n in font['name'].names
            if n.platformID == 3 and n.nameID not in (15, 18, 20) and not (variable and n.nameID >= 256)}
for line in sys.stdin.read().splitlines():
    original, exported = line.split('\t')
    a, b = TTFont(original), TTFont(exported)
    kept = records(b)
    for (enc, lang, nid, text) in sorted(records(a) - kept):
        if nid in (16, 17) and (enc, lang, nid - 15, text) in kept:
            continue
        print('%s: name %d %d %d %r lost' % (original, enc, lang, nid, text))
    bits = lambda f: f['OS/2'].fsSelection & 0x21
    if bits(a) != bits(b):
        print('%s: fsSelection %d became %d' % (original, a['OS/2'].fsSelection, b['OS/2'].fsSelection))
)PY";

} // namespace

TEST(ResavingCorpus, ExportingWhatWasExportedGivesTheSameBytesAndKeepsTheNames)
{
    const QStringList fonts = CorpusFonts();
    ASSERT_GT(fonts.size(), 20);
    QTemporaryDir dir;
    QByteArray pairs;
    int unsettled = 0;
    for (int i = 0; i < fonts.size(); ++i) {
        const QString& path = fonts[i];
        SCOPED_TRACE(path.toStdString());
        const QByteArray original = ReadAll(path);
        QByteArray first, second;
        try {
            first = Resave(original);
            second = Resave(first);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message().toStdString();
            continue;
        }
        if (first != second) {
            ++unsettled;
            ADD_FAILURE() << "changed on re-saving: " << DifferentTables(first, second).join(',').toStdString();
        }
        const QString exported = dir.filePath(QStringLiteral("%1.font").arg(i));
        ASSERT_TRUE(sfnt::SaveFile(exported, first));
        pairs += (path + QLatin1Char('\t') + exported + QLatin1Char('\n')).toUtf8();
    }
    EXPECT_EQ(unsettled, 0) << "of " << fonts.size();
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kNamesScript), {}, pairs, 600000);
    ASSERT_TRUE(run.Ok) << run.Errors.toStdString();
    EXPECT_EQ(run.Output.toStdString(), "");
}
