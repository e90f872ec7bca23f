// Inter's variable font read into a document and written again: the font we write
// passes OTS, ttx reads its fvar, gvar and STAT, fontTools' instancer places its
// glyphs where it places the original's, and HarfBuzz renders it like the original
// at several locations of the design space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "font/font_container.h"
#include "io/opentype_exporter.h"
#include "io/opentype_importer.h"
#include "io/export_sample_document.h"
#include "io/variable_font_peers.h"
#include "support/python_reference.h"
#include "tables/sfnt_fixture.h"

namespace vellumite {
namespace {

using testpeers::kInter;
using testpeers::RunTool;

const char* kText = "Hamburgefonstiv \u00C1\u00C5\u00E9";

// Per location (wght,slnt) and character of the text: the points fontTools'
// instancer gives the glyph of the character in each of the two fonts, and its advance.
const char* kInstances = R"PY(
import sys, json
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer
a, b, text = sys.argv[1], sys.argv[2], sys.argv[3]
out = []
for loc in sys.argv[4:]:
    w, s = (float(v) for v in loc.split(','))
    fonts = [instancer.instantiateVariableFont(TTFont(p), {'wght': w, 'slnt': s}) for p in (a, b)]
    for ch in text:
        if ch == ' ':
            continue
        row = []
        for f in fonts:
            name = f.getBestCmap()[ord(ch)]
            glyf = f['glyf']
            coords, ends, flags = glyf[name].getCoordinates(glyf)
            row.append([[list(p) for p in coords], list(ends), f['hmtx'][name][0]])
        out.append([loc, ch, row])
print(json.dumps(out))
)PY";

// The variable font of the file read into aFont, and options that export it variable.
void ImportVariable(const QString& aPath, TFontContainer& aFont, TCustomTTFExportOptions& aOptions)
{
    TOpenTypeImporter importer(&aFont);
    importer.ImportFromFile(aPath);
    ASSERT_TRUE(aFont.IsVariable());
    aOptions.ExportVar = evVariable;
}

// HarfBuzz's rendering of the text at a location, as a grey image.
QImage Render(const QString& aFont, const QString& aLocation, const QString& aPng)
{
    int exitCode = 0;
    const QString out = RunTool(QStringLiteral("hb-view"),
                                {QStringLiteral("--font-size=96"), QStringLiteral("--variations=") + aLocation,
                                 QStringLiteral("--output-format=png"), QStringLiteral("--output-file=") + aPng, aFont,
                                 QString::fromUtf8(kText)},
                                exitCode);
    if (exitCode != 0) {
        ADD_FAILURE() << out.toStdString();
        return {};
    }
    return QImage(aPng).convertToFormat(QImage::Format_Grayscale8);
}

} // namespace

TEST(VarRoundTripInter, TheWrittenFontIsReadAndRenderedLikeTheOriginal)
{
    if (!QFile::exists(QString::fromLatin1(kInter)))
        GTEST_SKIP() << "Inter is not installed (Debian fonts-inter-variable)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString original = testpeers::InterSubset(dir, QString::fromUtf8(kText));
    ASSERT_FALSE(original.isEmpty());

    TFontContainer font;
    TCustomTTFExportOptions options;
    ASSERT_NO_FATAL_FAILURE(ImportVariable(original, font, options));
    TOpenTypeExporter exporter(&font, &options, font.FontMasters()->DefaultMaster());
    exporter.ExportToFolder(dir.path());
    ASSERT_EQ(exporter.WrittenFiles().size(), 1);
    const QString ours = exporter.WrittenFiles()[0];
    EXPECT_TRUE(QFileInfo(ours).fileName().endsWith(QStringLiteral("-VF.ttf"))) << ours.toStdString();

    int exitCode = 0;
    const QString ots = RunTool(QStringLiteral("ots-sanitize"), {ours, dir.filePath(QStringLiteral("ots.ttf"))}, exitCode);
    EXPECT_EQ(exitCode, 0) << ots.toStdString();
    const QString ttx = RunTool(QStringLiteral("ttx"),
                                {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("fvar"), QStringLiteral("-t"),
                                 QStringLiteral("gvar"), QStringLiteral("-t"), QStringLiteral("STAT"), QStringLiteral("-o"),
                                 dir.filePath(QStringLiteral("ours.ttx")), ours},
                                exitCode);
    EXPECT_EQ(exitCode, 0) << ttx.toStdString();
    QFile dump(dir.filePath(QStringLiteral("ours.ttx")));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QByteArray xml = dump.readAll();
    for (const char* element : {"<fvar>", "<gvar>", "<STAT>", "<AxisTag value=\"wght\"/>", "<AxisTag value=\"slnt\"/>"})
        EXPECT_TRUE(xml.contains(element)) << element;

    const QStringList locations{"100,0", "400,0", "550,-5", "700,-10", "900,0", "900,-10"};
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kInstances),
                                            QStringList{original, ours, QString::fromUtf8(kText)} + locations);
    ASSERT_TRUE(run.Ok) << run.Errors.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(run.Output).array();
    double worst = 0;
    int compared = 0;
    for (const QJsonValue& r : rows) {
        const QJsonArray row = r.toArray();
        const QString where = row[0].toString() + QLatin1Char(' ') + row[1].toString();
        const QJsonArray theirs = row[2].toArray()[0].toArray(), mine = row[2].toArray()[1].toArray();
        EXPECT_NEAR(theirs[2].toDouble(), mine[2].toDouble(), 1.0) << where.toStdString();
        EXPECT_EQ(theirs[1].toArray(), mine[1].toArray()) << where.toStdString();
        const QJsonArray p = theirs[0].toArray(), q = mine[0].toArray();
        ASSERT_EQ(p.size(), q.size()) << where.toStdString();
        for (qsizetype i = 0; i < p.size(); ++i)
            for (int k = 0; k < 2; ++k)
                worst = std::max(worst, std::fabs(p[i].toArray()[k].toDouble() - q[i].toArray()[k].toDouble()));
        ++compared;
    }
    EXPECT_EQ(compared, 6 * 18);
    EXPECT_LE(worst, 1.0);

    for (const QString& location : {QStringLiteral("wght=100"), QStringLiteral("wght=400"), QStringLiteral("wght=700,slnt=-10"),
                                     QStringLiteral("wght=900")}) {
        const QImage a = Render(original, location, dir.filePath(QStringLiteral("a.png")));
        const QImage b = Render(ours, location, dir.filePath(QStringLiteral("b.png")));
        ASSERT_FALSE(a.isNull());
        ASSERT_EQ(a.size(), b.size()) << location.toStdString();
        int64_t ink = 0, differing = 0;
        for (int y = 0; y < a.height(); ++y) {
            const uchar* pa = a.constScanLine(y);
            const uchar* pb = b.constScanLine(y);
            for (int x = 0; x < a.width(); ++x) {
                ink += pa[x] < 128;
                differing += std::abs(int(pa[x]) - int(pb[x])) > 64;
            }
        }
        EXPECT_GT(ink, 1000) << location.toStdString();
        EXPECT_LE(differing, ink / 1000) << location.toStdString() << ": " << differing << " of " << ink;
    }
}

// A variable font whose GSUB swaps features by location (FeatureVariations) is imported
// and exported whole: the export is written (the document's copy takes the alternate
// features along), OTS accepts it, fontTools reads the same records back, and hb-shape
// gives the same glyphs and positions inside and outside every condition range.
namespace {

using exportsample::ExportToBytes;

// Two records on Inter's two axes: heavy weights turn '$' into 'a', a strong slant turns
// 'b' into 'a'; the same feature ('rvrn') is swapped by both, once with a shared alternate.
const char* kAddFeatureVariations = R"PY(
from fontTools.varLib.featureVars import addFeatureVariations
a, b, dollar = (font.getBestCmap()[ord(c)] for c in 'ab$')
addFeatureVariations(font, [([{'wght': (0.5, 1.0)}], {dollar: a}),
                            ([{'slnt': (-1.0, -0.5)}], {b: a})], featureTag='rvrn')
)PY";

// Per record its conditions and, per substitution, the feature's tag and its alternate's
// single substitutions by glyph id (the export writes no glyph names).
const char* kDumpFeatureVariations = R"PY(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
t = f['GSUB'].table
for r in t.FeatureVariations.FeatureVariationRecord:
    print('record', [(c.AxisIndex, c.FilterRangeMinValue, c.FilterRangeMaxValue) for c in r.ConditionSet.ConditionTable])
    for s in r.FeatureTableSubstitution.SubstitutionRecord:
        tag = t.FeatureList.FeatureRecord[s.FeatureIndex].FeatureTag
        rules = [sorted((f.getGlyphID(a), f.getGlyphID(b)) for a, b in st.mapping.items())
                 for i in s.Feature.LookupListIndex for st in t.LookupList.Lookup[i].SubTable]
        print(' ', tag, rules)
)PY";

QString ShapeWordAt(const QString& aFont, const QString& aLocation)
{
    int exitCode = 0;
    return testpeers::RunTool(QStringLiteral("hb-shape"),
                              {QStringLiteral("--no-glyph-names"), QStringLiteral("--variations=") + aLocation, aFont,
                               QStringLiteral("ab$ba")},
                              exitCode);
}

} // namespace

TEST(FeatureVariationsExport, TheFontIsWrittenAndShapesAsBefore)
{
    if (!QFile::exists(QString::fromLatin1(testpeers::kInter)))
        GTEST_SKIP() << "Inter is not installed (Debian fonts-inter-variable)";
    QTemporaryDir dir;
    const QString original = testpeers::InterSubset(dir, QStringLiteral("ab$"), QString::fromLatin1(kAddFeatureVariations));
    ASSERT_FALSE(original.isEmpty());

    TFontContainer font;
    TCustomTTFExportOptions options;
    ASSERT_NO_FATAL_FAILURE(ImportVariable(original, font, options));
    const QByteArray bytes = ExportToBytes(font, options).Bytes;
    const QString exported = dir.filePath(QStringLiteral("exported.ttf"));
    ASSERT_TRUE(sfnt::SaveFile(exported, bytes));

    int exitCode = 0;
    const QString ots =
        testpeers::RunTool(QStringLiteral("ots-sanitize"), {exported, dir.filePath(QStringLiteral("ots.ttf"))}, exitCode);
    EXPECT_EQ(exitCode, 0) << ots.toStdString();

    const TPythonRun before = RunPythonProgram(QString::fromLatin1(kDumpFeatureVariations), {original});
    const TPythonRun after = RunPythonProgram(QString::fromLatin1(kDumpFeatureVariations), {exported});
    ASSERT_TRUE(before.Ok && after.Ok) << before.Errors.toStdString() << after.Errors.toStdString();
    // fontTools adds a record for where both ranges hold.
    EXPECT_EQ(before.Output.count("record"), 3);
    EXPECT_EQ(after.Output.toStdString(), before.Output.toStdString());

    // Inside each record, inside both, at the default, and just outside the weight range.
    for (const char* location : {"wght=800", "slnt=-9", "wght=900,slnt=-10", "wght=400", "wght=600,slnt=-4"}) {
        const QString expected = ShapeWordAt(original, QString::fromLatin1(location));
        EXPECT_EQ(ShapeWordAt(exported, QString::fromLatin1(location)).toStdString(), expected.toStdString()) << location;
    }
    EXPECT_NE(ShapeWordAt(original, QStringLiteral("wght=800")), ShapeWordAt(original, QStringLiteral("wght=400")));
    EXPECT_NE(ShapeWordAt(original, QStringLiteral("slnt=-9")), ShapeWordAt(original, QStringLiteral("wght=400")));
}

} // namespace vellumite
