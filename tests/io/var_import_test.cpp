// Variable fonts imported: the variation tables read one by one from bytes laid out
// by hand, and Inter's variable font imported whole and judged by fontTools (axes,
// instances, STAT values, the masters the glyph variations name, and every master
// layer against fontTools' instancer at the master's location).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>

#include "designspace/font_masters.h"
#include "designspace/named_instances.h"
#include "designspace/style_attributes.h"
#include "designspace/variation_axes.h"
#include "font/font_container.h"
#include "font/glyph_container.h"
#include "glyph/layer_stack.h"
#include "io/opentype_importer.h"
#include "io/var_importer.h"
#include "support/python_reference.h"
#include "io/font_bytes.h"
#include "io/variable_font_peers.h"
#include "variations/glyph_variation_data.h"

using namespace vellumite;
using namespace vellumite::fontbytes;

namespace {

// Encodes a 16.16 number, rounded to the nearest 1/65536. The step through int32_t keeps a
// negative value's two's complement bits, so -1 becomes 0xFFFF0000, and 600.5 becomes 0x02588000.
QByteArray Fixed(double v) { return U32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536)))); }

} // namespace

// --- Inter ---------------------------------------------------------------------------------

namespace {

// X axis; I instance; V STAT value; T tuple of the glyph variations (peak, start, end).
const char* kDesignSpaceScript = R"PY(
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
out = []
for a in font['fvar'].axes:
    out.append('X %s %g %g %g %d %d' % (a.axisTag, a.minValue, a.defaultValue, a.maxValue, a.flags, a.axisNameID))
tags = [a.axisTag for a in font['fvar'].axes]
for i in font['fvar'].instances:
    out.append('I %d %d %s' % (i.subfamilyNameID, i.flags, ' '.join('%g' % i.coordinates[t] for t in tags)))
stat = font['STAT'].table
design = [a.AxisTag for a in stat.DesignAxisRecord.Axis]
for v in (stat.AxisValueArray.AxisValue if stat.AxisValueArray else []):
    if v.Format == 4:
        pairs = ' '.join('%s=%g' % (design[r.AxisIndex], r.Value) for r in v.AxisValueRecord)
    else:
        pairs = '%s=%g' % (design[v.AxisIndex], v.Value)
    out.append('V %d %d %d %s' % (v.Format, v.Flags, v.ValueNameID, pairs))
tuples = set()
for name, variations in font['gvar'].variations.items():
    for tv in variations:
        peak = tuple(round(tv.axes.get(t, (0, 0, 0))[1], 4) for t in tags)
        tuples.add(peak)
        for k in (0, 2):
            tuples.add(tuple(round(tv.axes.get(t, (0, 0, 0))[k], 4) if t in tv.axes else 0.0 for t in tags))
for t in sorted(tuples):
    out.append('T ' + ' '.join('%g' % v for v in t))
print('\n'.join(out))
)PY";

// Must spell a tuple exactly as the script's T lines do, because the two sides are compared as
// strings. Both round to four decimals and print six significant digits at most, so a 2.14 value
// such as 3277/16384 (0.200012...) reads "0.2" on both sides.
QString TupleText(const TVarTuple& aTuple)
{
    QStringList parts;
    for (double v : aTuple) parts << QString::number(std::round(v * 10000) / 10000, 'g', 6);
    return parts.join(QLatin1Char(' '));
}

} // namespace

TEST(VarImportInter, DesignSpaceAgreesWithFontTools)
{
    ASSERT_TRUE(QFile::exists(QString::fromLatin1(testpeers::kInter)));
    // The font is read twice, here by fontTools and below by the importer, and the script's text
    // output is the only thing the two readings share.
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kDesignSpaceScript), {QString::fromLatin1(testpeers::kInter)});
    ASSERT_TRUE(run.Ok) << run.Errors.toStdString();

    TFontContainer font;
    TOpenTypeImporter importer(&font);
    importer.ImportFromFile(QString::fromLatin1(testpeers::kInter));

    const TVariationAxes& axes = font.VariationAxes();
    // The script prints axes, instances and STAT values in table order, so a running index per
    // kind pairs each line with the imported item at the same position. The checks after the loop
    // catch items the script did not print.
    int32_t axisIndex = 0, instanceIndex = 0, valueIndex = 0;
    QSet<QString> tuples;
    // The output must be trimmed before it is split. The newline at its end would otherwise give
    // an empty last line, whose first field has no first character for the switch to look at.
    for (const QByteArray& line : run.Output.trimmed().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        switch (f[0][0]) {
        case 'X': {
            // Fatal, unlike the value checks below it, because the next line indexes the list. An
            // import that gave too few axes must stop here and not read past the end.
            ASSERT_LT(axisIndex, axes.Count());
            const TVariationAxis& axis = *axes.Items(axisIndex++);
            EXPECT_EQ(axis.AxisTag.ToQString(), QString::fromLatin1(f[1]));
            EXPECT_DOUBLE_EQ(axis.minValue, f[2].toDouble());
            EXPECT_DOUBLE_EQ(axis.defaultValue, f[3].toDouble());
            EXPECT_DOUBLE_EQ(axis.maxValue, f[4].toDouble());
            EXPECT_EQ(axis.Flags(), f[5].toInt());
            EXPECT_EQ(axis.axisNameID, f[6].toInt());
            EXPECT_TRUE(axis.axisUsed);
            break;
        }
        case 'I': {
            ASSERT_LT(instanceIndex, font.VarInstances().Count());
            const TVarInstance& instance = *font.VarInstances().Items(instanceIndex++);
            EXPECT_EQ(instance.SubfamilyNameID, f[1].toInt());
            EXPECT_EQ(instance.flags, f[2].toInt());
            EXPECT_TRUE(instance.Include());
            // Three fields, the letter, the name ID and the flags, come before the coordinates;
            // hence the 3 here and the offset in the loop. The coordinates follow fvar's axis
            // order, and the weight class check below relies on weight being the first axis.
            ASSERT_EQ(instance.Coordinates().Count(), f.size() - 3);
            for (int32_t a = 0; a < instance.Coordinates().Count(); ++a)
                EXPECT_FLOAT_EQ(instance.Coordinates()[a], f[3 + a].toFloat()) << "instance " << instanceIndex;
            // The OS/2 classes follow the instance's location.
            EXPECT_EQ(instance.WeightClass(), f[3].toInt()) << "instance " << instanceIndex;
            break;
        }
        case 'V': {
            const TStatAxisValues& values = *font.StyleAttributes().StatAxisValues;
            ASSERT_LT(valueIndex, values.Count());
            const TStatAxisValue& value = *values.Items(valueIndex++);
            EXPECT_EQ(value.format, f[1].toInt());
            EXPECT_EQ(value.Flags(), f[2].toInt());
            EXPECT_EQ(value.valueNameID, f[3].toInt());
            // The index has already moved on, so 1 means the first value: it alone is expected to
            // be selected.
            EXPECT_EQ(value.Selected(), valueIndex == 1);
            break;
        }
        case 'T':
            // Drops the "T " prefix, leaving the text that TupleText must reproduce. The script
            // has already removed duplicates by collecting the tuples in a set.
            tuples.insert(QString::fromLatin1(line.mid(2)));
            break;
        }
    }
    EXPECT_EQ(axisIndex, axes.Count());
    // A fixed number, where the neighbouring checks compare with the imported count. It also fails
    // if the script printed no instances at all, a case in which the loop above would have checked
    // none.
    EXPECT_EQ(instanceIndex, 18);
    EXPECT_EQ(valueIndex, font.StyleAttributes().StatAxisValues->Count());

    // Exactly one master per tuple the glyph variations name.
    QSet<QString> masters;
    for (int32_t m = 0; m < font.FontMasters()->Count(); ++m)
        masters.insert(TupleText(font.FontMasters()->Items(m)->Tuple()));
    // The expected tuples hold the start and end of each region as well as its peak. The default
    // master is matched in this way too, through the regions that start or end at zero on every
    // axis.
    EXPECT_EQ(masters, tuples);
    // The set comparison cannot see two masters at the same tuple, since they collapse into one
    // string. Comparing the counts does.
    EXPECT_EQ(font.FontMasters()->Count(), tuples.size());
    // A primary master's slant is its italic angle.
    int32_t slanted = 0;
    for (int32_t m = 0; m < font.FontMasters()->Count(); ++m) {
        const TFontMaster& master = *font.FontMasters()->Items(m);
        // Adds one for each master whose angle is exactly -10. Secondary masters are counted as
        // well, while the check below looks at primary ones only.
        slanted += master.MetricsEx().ItalicAngle() == -10;
        if (master.IsPrimary()) {
            // Coordinate 1 belongs to the second axis, the slant, so the test depends on the
            // font's axis order here.
            EXPECT_DOUBLE_EQ(master.MetricsEx().ItalicAngle(), master.Coordinates()[1]);
        }
    }
    // Without this the angle check could pass on a font whose masters are all upright, with 0
    // compared to 0 each time.
    EXPECT_GE(slanted, 1);
}

namespace {

// For every location "wght=…,slnt=…" given: G location glyph advance, then the points
// (x,y) of a simple glyph or the offsets of a composite's components, unrounded (the
// instancer keeps the inferred deltas' fractions until the font is compiled); the
// advance is hmtx's, rounded.
const char* kInstancerScript = R"PY(
import sys
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer
for k, location in enumerate(sys.argv[2:]):
    loc = {p.split('=')[0]: float(p.split('=')[1]) for p in location.split(',')}
    font = instancer.instantiateVariableFont(TTFont(sys.argv[1]), loc)
    glyf, hmtx = font['glyf'], font['hmtx']
    for i, name in enumerate(font.getGlyphOrder()):
        g = glyf[name]
        if g.isComposite():
            parts = ['C'] + ['%r,%r' % (c.x, c.y) for c in g.components]
        else:
            coords = g.getCoordinates(glyf)[0] if g.numberOfContours > 0 else []
            parts = ['P'] + ['%r,%r' % (x, y) for x, y in coords]
        print('G %d %d %d %s' % (k, i, hmtx[name][0], ' '.join(parts)))
)PY";

} // namespace

TEST(VarImportInter, MasterLayersAgreeWithTheInstancer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A small subset keeps the instancer affordable, as it builds a whole font for every master.
    // It includes a space, which has no outline, and an accented capital beside its base letter.
    const QString path = testpeers::InterSubset(dir, QStringLiteral("Aao\u00C1. nH"));
    ASSERT_FALSE(path.isEmpty());

    TFontContainer font;
    TOpenTypeImporter importer(&font);
    importer.SetFixGlyphNames(fgnNever);
    importer.ImportFromFile(path);

    const TFontMasters& masters = *font.FontMasters();
    const TVariationAxes& axes = font.VariationAxes();
    ASSERT_GE(masters.Count(), 4);
    QStringList locations;
    // The instancer takes user values while masters hold design values, so each coordinate is
    // converted back before it is written. LocationIndex, not the loop index, picks the
    // coordinate, as an axis states its own place in a location.
    for (int32_t m = 0; m < masters.Count(); ++m) {
        QStringList parts;
        for (int32_t a = 0; a < axes.Count(); ++a) {
            const TVariationAxis& axis = *axes.Items(a);
            parts << QStringLiteral("%1=%2").arg(axis.AxisTag.ToQString())
                         .arg(axis.DesignSpaceToUser(masters.Items(m)->Coordinates()[axis.LocationIndex()]));
        }
        locations << parts.join(QLatin1Char(','));
    }
    // One run serves all masters. The locations are passed in master order after the font's path,
    // so the number k that the script prints is the master's index in the font.
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kInstancerScript), QStringList{path} + locations);
    ASSERT_TRUE(run.Ok) << run.Errors.toStdString();

    int32_t compared = 0;
    for (const QByteArray& line : run.Output.trimmed().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        // The five fields are G, the location, the glyph, the advance and the kind letter. A glyph
        // without contours prints a bare P and so has exactly five, which makes its point count
        // zero below.
        ASSERT_GE(f.size(), 5) << line.constData();
        // Both indices come straight from the script: the location number is the master index, and
        // the glyph number is the position in the font's glyph order, which the importer has to
        // keep for this lookup to hold.
        const TFontMaster* master = masters.Items(f[1].toInt());
        TGlyphContainer* glyph = font.Items(f[2].toInt());
        TGlyphLayerMaster* layer = glyph->Layers().FindByMaster(master);
        if (!layer) continue;  // the glyph does not vary at this master
        const TVarGlyphOutline ours = VarGlyphOutlineOf(*layer);
        const QString where = QStringLiteral("%1 at %2").arg(f[2].constData(), locations[f[1].toInt()]);
        // hmtx holds whole units while our advance keeps its fraction, so the two may differ by
        // half a unit. The small extra allows for floating point error at exactly one half.
        EXPECT_NEAR(ours.AdvanceWidth, f[3].toDouble(), 0.5 + 1e-6) << qPrintable(where);
        // C lines carry component offsets and P lines carry points. A glyph imported as the wrong
        // kind fails on the count in the next check, unless both lists happen to have the same
        // length.
        const std::vector<TCoordinatePoint>& points = f[4] == "C" ? ours.ComponentOffsets : ours.Points;
        ASSERT_EQ(points.size(), static_cast<size_t>(f.size() - 5)) << qPrintable(where);
        for (size_t i = 0; i < points.size(); ++i) {
            const QList<QByteArray> xy = f[static_cast<int>(i) + 5].split(',');
            // The tolerance is this tight because neither side rounds: the script prints full
            // precision, and inferred deltas must agree down to their fractions.
            EXPECT_NEAR(points[i].X, xy[0].toDouble(), 1e-6) << qPrintable(where) << " point " << i;
            EXPECT_NEAR(points[i].Y, xy[1].toDouble(), 1e-6) << qPrintable(where) << " point " << i;
        }
        // Counts only the layers really compared. The skip above would otherwise let the test pass
        // if the importer made no layers.
        ++compared;
    }
    // Every glyph but the space varies at the four corners of the design space.
    EXPECT_GE(compared, 4 * 7);
}

namespace {

// Adds an avar (wght 0.5 to 0.7) and an MVAR (x-height +40 at the heaviest weight, -7
// at the full slant) to the subset.
const char* kAvarMvar = R"PY(
from fontTools.ttLib import newTable
from fontTools.varLib import builder
from fontTools.ttLib.tables import otTables as ot
avar = newTable('avar')
avar.segments = {'wght': {-1.0: -1.0, 0.0: 0.0, 0.5: 0.7, 1.0: 1.0}, 'slnt': {-1.0: -1.0, 0.0: 0.0, 1.0: 1.0}}
font['avar'] = avar
regions = builder.buildVarRegionList([{'wght': (0, 1, 1)}, {'slnt': (-1, -1, 0)}], ['wght', 'slnt'])
store = builder.buildVarStore(regions, [builder.buildVarData([0, 1], [[40, -7]])])
mvar = newTable('MVAR')
mvar.table = ot.MVAR()
mvar.table.Version = 0x00010000
mvar.table.Reserved = 0
mvar.table.ValueRecordSize = 8
record = ot.MetricsValueRecord()
record.ValueTag = 'xhgt'
record.VarIdx = 0
mvar.table.ValueRecord = [record]
mvar.table.ValueRecordCount = 1
mvar.table.VarStore = store
font['MVAR'] = mvar
)PY";

// N normalized value of each user value given on wght (avar applied); H the
// x-height of the instance at each location given.
const char* kAvarMvarScript = R"PY(
import sys
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer
from fontTools.varLib.models import normalizeValue, piecewiseLinearMap
font = TTFont(sys.argv[1])
axis = [a for a in font['fvar'].axes if a.axisTag == 'wght'][0]
for v in (100, 250, 400, 650, 800, 900):
    n = normalizeValue(v, (axis.minValue, axis.defaultValue, axis.maxValue))
    print('N %g %r' % (v, piecewiseLinearMap(n, font['avar'].segments['wght'])))
for k, location in enumerate(sys.argv[2:]):
    loc = {p.split('=')[0]: float(p.split('=')[1]) for p in location.split(',')}
    print('H %d %d' % (k, instancer.instantiateVariableFont(TTFont(sys.argv[1]), loc)['OS/2'].sxHeight))
)PY";

// Gives one location string per master, in the order of the masters passed in, so that a line
// number printed by the script can index that same list. Axes that are not used are left out, as
// they have no place in a location given to the instancer.
QStringList UserLocations(const TFontContainer& aFont, const std::vector<const TFontMaster*>& aMasters)
{
    QStringList locations;
    const TVariationAxes& axes = aFont.VariationAxes();
    for (const TFontMaster* master : aMasters) {
        QStringList parts;
        for (int32_t a = 0; a < axes.Count(); ++a) {
            const TVariationAxis& axis = *axes.Items(a);
            if (!axis.axisUsed) continue;
            parts << QStringLiteral("%1=%2").arg(axis.AxisTag.ToQString())
                         .arg(axis.DesignSpaceToUser(master->Coordinates()[axis.LocationIndex()]));
        }
        locations << parts.join(QLatin1Char(','));
    }
    return locations;
}

} // namespace

TEST(VarImportInter, AxisMapsAndMetricVariationsAgreeWithFontTools)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The third argument is Python run on the subset before it is saved, which gives the font
    // tables whose contents this test knows.
    const QString path = testpeers::InterSubset(dir, QStringLiteral("Hx"), QString::fromLatin1(kAvarMvar));
    ASSERT_FALSE(path.isEmpty());

    TFontContainer font;
    TOpenTypeImporter importer(&font);
    importer.ImportFromFile(path);
    const TVariationAxis& weight = *font.VariationAxes().Items(0);
    // Only weight has a map that bends: 0.5 goes to 0.7. The slant's segments send every value to
    // itself, and such a map is expected to leave the axis without value maps.
    ASSERT_TRUE(weight.HasAxisValueMaps());
    EXPECT_FALSE(font.VariationAxes().Items(1)->HasAxisValueMaps());

    std::vector<const TFontMaster*> primary;
    for (int32_t m = 0; m < font.FontMasters()->Count(); ++m)
        if (font.FontMasters()->Items(m)->IsPrimary()) primary.push_back(font.FontMasters()->Items(m));
    ASSERT_EQ(primary.size(), 4u);  // the default, both weight ends and the full slant
    // Built from the primary masters only, so the numbers in the H lines index primary and not the
    // font's full list of masters.
    const QStringList locations = UserLocations(font, primary);
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kAvarMvarScript), QStringList{path} + locations);
    ASSERT_TRUE(run.Ok) << run.Errors.toStdString();
    int32_t normalized = 0, heights = 0;
    for (const QByteArray& line : run.Output.trimmed().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        // The script prints its N lines first and its H lines after them, but the letter alone
        // decides here. With a default of 400 and a maximum of 900, the user value 650 normalizes
        // to 0.5 and the added avar sends it to 0.7.
        if (f[0] == "N") {
            // fontTools maps in 2.14 steps; our map holds the same points as user values.
            EXPECT_NEAR(weight.UserToNormalized(f[1].toDouble()), f[2].toDouble(), 1.0 / 16384) << line.constData();
            ++normalized;
        } else {
            // The index counts within primary, matching the order of the locations handed to the
            // script.
            const TFontMaster& master = *primary[static_cast<size_t>(f[1].toInt())];
            EXPECT_EQ(master.Metrics().f_xhgt, f[2].toInt()) << qPrintable(locations[f[1].toInt()]);
            ++heights;
        }
    }
    // Six is the number of weights the script lists and four the number of primary masters, so a
    // script that printed less cannot pass unnoticed.
    EXPECT_EQ(normalized, 6);
    EXPECT_EQ(heights, 4);
    // The metric varies: the heaviest master's x-height is not the default's.
    TFontMaster* heaviest = nullptr;
    // The tuple is normalized: full weight, no slant. There the weight region applies in full and
    // the slant region not at all, so the difference has to be the whole 40.
    ASSERT_TRUE(font.FontMasters()->FindByTuple(TVarTuple{1.0, 0.0}, heaviest));
    EXPECT_EQ(font.FontMasters()->DefaultMaster()->Metrics().f_xhgt + 40, heaviest->Metrics().f_xhgt);
}

// --- the tables one by one ------------------------------------------------------------------

namespace {

// Encodes a 2.14 number, the form used for normalized coordinates: 1 becomes 0x4000 and -1 becomes
// 0xC000. Values that are not multiples of 1/16384 shift slightly, so 0.2 is stored as 3277/16384,
// and tests that read it back must allow for that.
QByteArray F2(double v) { return U16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 16384)))); }

// One axis record as the tests spell it, with limits in user values. The field order matters,
// since the tests fill it with brace lists and leave off the trailing fields they do not care
// about.
struct TFvarAxis {
    const char* Tag;
    double Min, Def, Max;
    uint16_t Flags = 0;
    uint16_t NameID = 256;
};
struct TFvarInstance {
    uint16_t SubfamilyNameID;
    uint16_t Flags;
    // One user value per axis, in axis order. Fvar sizes the record from the number of axes and
    // not from this list, so the two should match.
    std::vector<double> Coordinates;
    // Written only when the record has six or more bytes besides its coordinates; otherwise the
    // value given here never reaches the table.
    uint16_t PostScriptNameID = 0xFFFF;
};

// An fvar table; records padded with 0xEE bytes up to their stride.
QByteArray Fvar(const std::vector<TFvarAxis>& aAxes, const std::vector<TFvarInstance>& aInstances,
                int aAxisSize = 20, int aInstanceSizeExtra = 4, uint16_t aMajor = 1)
{
    // Four bytes per coordinate plus the extra: 4 covers the name ID and the flags, 6 adds the
    // PostScript name ID. With one axis these give strides of 8 and 10 bytes.
    const int instanceSize = 4 * static_cast<int>(aAxes.size()) + aInstanceSizeExtra;
    // Eight 16-bit fields make a header of 16 bytes, which is also the offset written in it for
    // the first axis record.
    QByteArray b = U16(aMajor) + U16(0) + U16(16) + U16(2) + U16(static_cast<uint32_t>(aAxes.size())) +
                   U16(static_cast<uint32_t>(aAxisSize)) + U16(static_cast<uint32_t>(aInstances.size())) +
                   U16(static_cast<uint32_t>(instanceSize));
    for (const TFvarAxis& a : aAxes) {
        QByteArray r = QByteArray(a.Tag, 4) + Fixed(a.Min) + Fixed(a.Def) + Fixed(a.Max) + U16(a.Flags) + U16(a.NameID);
        // The record is always written in full, 20 bytes, even when the stride given is smaller. A
        // size of 16 therefore makes a table whose header claims overlapping records, while 24
        // adds four padding bytes that a reader must step over.
        b += r + QByteArray(std::max(0, aAxisSize - 20), '\xEE');
    }
    for (const TFvarInstance& i : aInstances) {
        QByteArray r = U16(i.SubfamilyNameID) + U16(i.Flags);
        for (double c : i.Coordinates) r += Fixed(c);
        // Room for more than the name ID still gets the name ID, followed by padding. This lets a
        // test tell a reader that wants the exact size from one that only wants enough bytes.
        if (aInstanceSizeExtra >= 6) r += U16(i.PostScriptNameID);
        b += r + QByteArray(std::max<qsizetype>(0, instanceSize - r.size()), '\xEE');
    }
    return b;
}

// The smallest useful fvar: one axis on which 100, 400 and 900 normalize to -1, 0 and 1.
QByteArray WeightFvar() { return Fvar({{"wght", 100, 400, 900}}, {}); }

// Gives each test an empty font and an importer bound to it. Tables are fed to the importer
// singly, so a test must load them in the order they depend on each other, fvar before the tables
// that refer to its axes.
class VarTables : public ::testing::Test {
protected:
    // Runs one table loader, passed as a pointer to member, over the bytes as if they were the
    // whole table. A loader that returns normally must leave the stream at the position where it
    // found it, here 0; one that throws skips that check.
    template <typename F> void Read(F aLoad, const QByteArray& aBytes)
    {
        TPointerStream stream(aBytes.constData(), aBytes.size());
        (fImporter.*aLoad)(stream);
        EXPECT_EQ(stream.Position(), 0);
    }
    // Returns the message of the expected exception, or "no error" if nothing was thrown. Only E
    // and types derived from it are caught: any other exception leaves the helper and fails the
    // test. E has to be named by the caller, while F is deduced.
    template <typename E, typename F> QString ReadError(F aLoad, const QByteArray& aBytes)
    {
        try {
            Read(aLoad, aBytes);
        } catch (const E& e) {
            return e.Message();
        }
        return QStringLiteral("no error");
    }
    TVariationAxis& Axis(int32_t i) { return *fFont.VariationAxes().Items(i); }

    // Declared before the importer, which takes its address: members are constructed in this order
    // and destroyed in reverse, so the font outlives the importer.
    TFontContainer fFont;
    TVarImporter fImporter{&fFont};
};

} // namespace

TEST_F(VarTables, FvarGivesAxesAndInstances)
{
    Read(&TVarImporter::LoadFromStreamFvar,
         Fvar({{"wght", 100, 400, 900, 0, 256}, {"wdth", 75, 100, 125.5, 1, 257}},
              {{258, 0, {100, 75}}, {259, 0, {900, 125.5}}}, 24));
    const TVariationAxes& axes = fFont.VariationAxes();
    ASSERT_EQ(axes.Count(), 2);
    EXPECT_EQ(axes.Used(), 2);
    EXPECT_EQ(Axis(0).AxisTag, TTag("wght"));
    EXPECT_EQ(Axis(0).minValue, 100);
    EXPECT_EQ(Axis(0).defaultValue, 400);
    EXPECT_EQ(Axis(0).maxValue, 900);
    // The first axis has flags 0 and the second flags 1. That bit marks an axis as hidden, and a
    // hidden axis is expected to start unselected.
    EXPECT_FALSE(Axis(0).axisHidden);
    EXPECT_TRUE(Axis(0).Selected());
    EXPECT_EQ(Axis(0).axisNameID, 256);
    // The second record is read 24 bytes after the first, past the padding.
    EXPECT_EQ(Axis(1).AxisTag, TTag("wdth"));
    EXPECT_EQ(Axis(1).minValue, 75);
    EXPECT_EQ(Axis(1).maxValue, 125.5);
    EXPECT_TRUE(Axis(1).axisHidden);
    EXPECT_FALSE(Axis(1).Selected());
    EXPECT_EQ(Axis(1).axisNameID, 257);
    EXPECT_EQ(Axis(1).LocationIndex(), 1);

    // The instances start after both padded axis records, at 16 + 2 * 24 = 64 bytes, so reading
    // them correctly also depends on the stride.
    ASSERT_EQ(fFont.VarInstances().Count(), 2);
    const TVarInstance& bold = *fFont.VarInstances().Items(1);
    EXPECT_TRUE(bold.Include());
    EXPECT_EQ(bold.SubfamilyNameID, 259);
    // Each record here is 12 bytes, two coordinates and four more, which leaves no room for a
    // PostScript name ID; -1 stands for its absence.
    EXPECT_EQ(bold.PostScriptNameID, -1);
    EXPECT_EQ(bold.Coordinates().Count(), 2);
    EXPECT_FLOAT_EQ(bold.Coordinates()[0], 900);
    EXPECT_FLOAT_EQ(bold.Coordinates()[1], 125.5);
}

TEST_F(VarTables, FvarInstancesCarryAPostScriptNameOnlyWhenTheirSizeHasRoomForIt)
{
    // With one axis the record sizes are 8, 10 and 12 bytes. Name 300 is written in the last two
    // cases but expected only for 10: at 12 bytes the size is not exactly that of a record with a
    // name, so the field is not taken.
    for (const auto& [extra, expected] : std::vector<std::pair<int, int>>{{4, -1}, {6, 300}, {8, -1}}) {
        // A font and importer of its own for each case, in place of the fixture's, so that the
        // count of one instance holds each time.
        TFontContainer font;
        TVarImporter importer(&font);
        const QByteArray bytes = Fvar({{"wght", 100, 400, 900}}, {{258, 1, {700}, 300}}, 20, extra);
        TPointerStream stream(bytes.constData(), bytes.size());
        importer.LoadFromStreamFvar(stream);
        ASSERT_EQ(font.VarInstances().Count(), 1) << extra;
        EXPECT_EQ(font.VarInstances().Items(0)->PostScriptNameID, expected) << extra;
        EXPECT_EQ(font.VarInstances().Items(0)->flags, 1);
        EXPECT_FLOAT_EQ(font.VarInstances().Items(0)->Coordinates()[0], 700);
    }
}

TEST_F(VarTables, FvarOfAnotherMajorVersionOrWithOverlappingRecordsFails)
{
    EXPECT_EQ(ReadError<FontException>(&TVarImporter::LoadFromStreamFvar, Fvar({{"wght", 100, 400, 900}}, {}, 20, 4, 2)),
              "Unknown fvar table version (2.0)");
    EXPECT_EQ(ReadError<EVARException>(&TVarImporter::LoadFromStreamFvar, Fvar({{"wght", 100, 400, 900}}, {}, 16)),
              "The fvar axis records are 16 bytes apart, less than their size");
    EXPECT_EQ(ReadError<EVARException>(&TVarImporter::LoadFromStreamFvar,
                                       Fvar({{"wght", 100, 400, 900}}, {{258, 0, {700}}}, 20, 2)),
              "The fvar instance records are 6 bytes apart, less than their size");
    // A record reaching past the table's end.
    QByteArray cut = Fvar({{"wght", 100, 400, 900}}, {{258, 0, {700}}});
    // The table is 16 + 20 + 8 = 44 bytes long. Cutting one leaves the only instance with an
    // incomplete coordinate, although the header still promises the full record.
    cut.chop(1);
    EXPECT_NE(ReadError<EReadError>(&TVarImporter::LoadFromStreamFvar, cut), "no error");
}

namespace {

// One axis's segment map: the number of pairs, then each pair as two 2.14 values. Its length
// depends on that number, so a reader can find the next axis's map only by reading through this
// one.
QByteArray AvarMap(const std::vector<std::pair<double, double>>& aPairs)
{
    QByteArray b = U16(static_cast<uint32_t>(aPairs.size()));
    for (const auto& [from, to] : aPairs) b += F2(from) + F2(to);
    return b;
}

QByteArray Avar(const std::vector<QByteArray>& aMaps, uint16_t aMajor = 1)
{
    QByteArray b = U16(aMajor) + U16(0) + U16(0) + U16(static_cast<uint32_t>(aMaps.size()));
    for (const QByteArray& m : aMaps) b += m;
    return b;
}

} // namespace

TEST_F(VarTables, AvarGivesEachAxisItsValueMap)
{
    // avar names no axes and matches its maps to them by position, so the axes must exist before
    // it is read.
    Read(&TVarImporter::LoadFromStreamFvar, Fvar({{"wght", 100, 400, 900}, {"wdth", 50, 100, 200}}, {}));
    const QByteArray identity = AvarMap({{-1, -1}, {0, 0}, {1, 1}});
    Read(&TVarImporter::LoadFromStreamAvar, Avar({identity, AvarMap({{-1, -1}, {0, 0}, {0.5, 0.75}, {1, 1}})}));
    // The identity map changes no value, and an axis given one is expected to report no maps, as
    // if it had none.
    EXPECT_FALSE(Axis(0).HasAxisValueMaps());
    ASSERT_TRUE(Axis(1).HasAxisValueMaps());
    // wdth 150 is normalized 0.5, which the map sends to 0.75: design value 175.
    EXPECT_NEAR(Axis(1).UserToDesignSpace(150), 175, 1e-9);
    EXPECT_NEAR(Axis(1).UserToDesignSpace(100), 100, 1e-9);

    // Another major version changes nothing.
    Read(&TVarImporter::LoadFromStreamAvar, Avar({identity, identity}, 2));
    // The second table holds an identity map for this axis. Had it been read, the earlier map
    // would be gone.
    EXPECT_TRUE(Axis(1).HasAxisValueMaps());
    // More maps than axes.
    EXPECT_NE(ReadError<EArgumentOutOfRangeException>(&TVarImporter::LoadFromStreamAvar,
                                                      Avar({identity, identity, identity})),
              "no error");
}

namespace {

// One design axis record. The position of the record in the list is the axis index that axis
// values use, while Ordering is a separate number.
struct TStatAxis {
    const char* Tag;
    uint16_t NameID;
    uint16_t Ordering;
};

// A STAT table of the given minor version over the design axes and the axis value
// records (each laid out by the caller).
QByteArray Stat(uint16_t aMinor, const std::vector<TStatAxis>& aAxes, const std::vector<QByteArray>& aValues,
                int aDesignAxisSize = 8, uint16_t aMajor = 1)
{
    // Version 1.0 ends without the elided fallback name ID, which takes the last two of the 20
    // bytes in later minor versions. The offsets below are computed from this size and have to
    // follow it.
    const int headerSize = aMinor == 0 ? 18 : 20;
    const int axesOffset = aAxes.empty() ? 0 : headerSize;
    QByteArray axes;
    for (const TStatAxis& a : aAxes) {
        const QByteArray r = QByteArray(a.Tag, 4) + U16(a.NameID) + U16(a.Ordering);
        // Makes the record as long as its declared size: cut at 6 bytes, which drops the ordering,
        // or filled with zeros beyond 8. The records thus never overlap, whatever size a test asks
        // for.
        axes += r.left(aDesignAxisSize) + QByteArray(std::max(0, aDesignAxisSize - 8), '\0');
    }
    const int valuesOffset = headerSize + static_cast<int>(axes.size());
    QByteArray offsets, records;
    for (const QByteArray& v : aValues) {
        // Offsets count from the start of the offset array itself, so the array's own length comes
        // first. Two records of 12 bytes get the offsets 4 and 16. The records size must be read
        // before this record is appended.
        offsets += U16(static_cast<uint32_t>(2 * aValues.size() + records.size()));
        records += v;
    }
    QByteArray b = U16(aMajor) + U16(aMinor) + U16(static_cast<uint32_t>(aDesignAxisSize)) +
                   U16(static_cast<uint32_t>(aAxes.size())) + U32(static_cast<uint32_t>(axesOffset)) +
                   U16(static_cast<uint32_t>(aValues.size())) + U32(static_cast<uint32_t>(valuesOffset));
    if (aMinor != 0) b += U16(2);
    return b + axes + offsets + records;
}

// A format 1 record: one value on one axis, 12 bytes in all. The axis is an index into the table's
// own design axes, not into fvar.
QByteArray Value1(uint16_t aAxis, uint16_t aFlags, uint16_t aName, double aValue)
{
    return U16(1) + U16(aAxis) + U16(aFlags) + U16(aName) + Fixed(aValue);
}

} // namespace

TEST_F(VarTables, StatGivesStyleAttributes)
{
    Read(&TVarImporter::LoadFromStreamFvar, WeightFvar());
    // One record for each format from 1 to 4, with the unknown formats 0 and 5 among them. Format
    // 0 stands in the middle so that the reader has to go on after skipping it, which moves format
    // 4 from place 4 to place 3 in the list.
    const std::vector<QByteArray> values = {
        Value1(0, 2, 301, 400),
        U16(2) + U16(0) + U16(0) + U16(302) + Fixed(700) + Fixed(600.5) + Fixed(800),
        U16(3) + U16(1) + U16(1) + U16(303) + Fixed(0) + Fixed(1),
        U16(0) + U16(0) + U16(0) + U16(304),
        U16(4) + U16(2) + U16(2) + U16(305) + U16(0) + Fixed(900) + U16(1) + Fixed(1),
        U16(5) + U16(0) + U16(0) + U16(306) + Fixed(1),
    };
    // The design axes are wght, then ital, and their orderings run the other way. Taking an
    // ordering for an axis index would attach the values to the wrong axis.
    Read(&TVarImporter::LoadFromStreamSTAT, Stat(2, {{"wght", 256, 1}, {"ital", 300, 0}}, values));
    const TStyleAttributes& style = fFont.StyleAttributes();
    EXPECT_EQ(style.ElidedFallbackNameID, 2);

    // ital is not in fvar: an unused axis, with the record's name ID; both take their ordering.
    const TVariationAxes& axes = fFont.VariationAxes();
    ASSERT_EQ(axes.Count(), 2);
    EXPECT_EQ(axes.Used(), 1);
    EXPECT_EQ(Axis(0).axisOrdering, 1);
    EXPECT_EQ(Axis(1).AxisTag, TTag("ital"));
    EXPECT_FALSE(Axis(1).axisUsed);
    EXPECT_EQ(Axis(1).axisNameID, 300);
    EXPECT_EQ(Axis(1).axisOrdering, 0);

    // Formats 0 and 5 make no value.
    const TStatAxisValues& list = *style.StatAxisValues;
    ASSERT_EQ(list.Count(), 4);
    const TStatAxisValue& regular = *list.Items(0);
    EXPECT_EQ(regular.format, 1);
    // Flag value 2 makes a name elidable and flag value 1 marks an older sibling font, as the
    // third value shows.
    EXPECT_TRUE(regular.Elidable());
    EXPECT_FALSE(regular.OlderSiblingFont());
    EXPECT_EQ(regular.valueNameID, 301);
    EXPECT_TRUE(regular.Selected());
    EXPECT_TRUE(regular.InRange(400));
    EXPECT_FALSE(regular.InRange(401));

    const TStatAxisValue& bold = *list.Items(1);
    EXPECT_EQ(bold.format, 2);
    EXPECT_FALSE(bold.Selected());
    // Compared as raw 16.16 bits, so the half must survive exactly: 600 is 0x0258 and 0.5 is
    // 0x8000.
    EXPECT_EQ(bold.rangeMinValue.Raw(), 0x02588000u);
    EXPECT_EQ(bold.rangeMaxValue.Raw(), 0x03200000u);

    const TStatAxisValue& upright = *list.Items(2);
    EXPECT_EQ(upright.format, 3);
    EXPECT_TRUE(upright.OlderSiblingFont());
    EXPECT_EQ(upright.linkedValue, 1);
    // Axis index 1 is the second design axis, ital, whatever the document's order.
    ASSERT_EQ(upright.axisCombinations->Count(), 1);
    EXPECT_EQ(upright.axisCombinations->Items(0)->axis, &Axis(1));
    EXPECT_EQ(upright.axisCombinations->Items(0)->value, 0);

    const TStatAxisValue& blackItalic = *list.Items(3);
    EXPECT_EQ(blackItalic.format, 4);
    EXPECT_EQ(blackItalic.valueNameID, 305);
    EXPECT_TRUE(blackItalic.Elidable());
    ASSERT_EQ(blackItalic.axisCombinations->Count(), 2);
    // Pairs keep the order of the record, and each points to the document's own axis object and
    // not to a copy of it.
    EXPECT_EQ(blackItalic.axisCombinations->Items(0)->axis, &Axis(0));
    EXPECT_EQ(blackItalic.axisCombinations->Items(0)->value, 900);
    EXPECT_EQ(blackItalic.axisCombinations->Items(1)->axis, &Axis(1));
    EXPECT_EQ(blackItalic.axisCombinations->Items(1)->value, 1);
}

TEST_F(VarTables, StatVersionsDecideWhatIsRead)
{
    // All the STAT tables below are read into this one font, so each check also depends on what
    // the reads before it left behind.
    Read(&TVarImporter::LoadFromStreamFvar, WeightFvar());
    // 1.0 has no elided fallback name.
    Read(&TVarImporter::LoadFromStreamSTAT, Stat(0, {{"wght", 256, 0}}, {Value1(0, 0, 301, 400)}));
    EXPECT_EQ(fFont.StyleAttributes().ElidedFallbackNameID, -1);
    EXPECT_EQ(fFont.StyleAttributes().StatAxisValues->Count(), 1);
    // Another major version is ignored.
    Read(&TVarImporter::LoadFromStreamSTAT, Stat(1, {{"wght", 256, 0}}, {Value1(0, 0, 301, 400)}, 8, 2));
    // The ignored table carries a fallback name and a value of its own. Neither the ID nor the
    // count may change, so nothing of it was taken in.
    EXPECT_EQ(fFont.StyleAttributes().ElidedFallbackNameID, -1);
    EXPECT_EQ(fFont.StyleAttributes().StatAxisValues->Count(), 1);
    // 1.1 sets it.
    Read(&TVarImporter::LoadFromStreamSTAT, Stat(1, {{"wght", 256, 0}}, {}));
    EXPECT_EQ(fFont.StyleAttributes().ElidedFallbackNameID, 2);
}

TEST_F(VarTables, StatValuesNeedTheDesignAxes)
{
    Read(&TVarImporter::LoadFromStreamFvar, WeightFvar());
    // Design axis records of 6 bytes are not read: axis index 0 names no design axis.
    EXPECT_NE(ReadError<EArgumentOutOfRangeException>(&TVarImporter::LoadFromStreamSTAT,
                                                      Stat(1, {{"wght", 256, 0}}, {Value1(0, 0, 301, 400)}, 6)),
              "no error");
    // Here the design axis is read, but the value asks for index 1 where only index 0 exists.
    EXPECT_NE(ReadError<EArgumentOutOfRangeException>(&TVarImporter::LoadFromStreamSTAT,
                                                      Stat(1, {{"wght", 256, 0}}, {Value1(1, 0, 301, 400)})),
              "no error");
    // A value whose offset points past the table.
    QByteArray stat = Stat(1, {{"wght", 256, 0}}, {Value1(0, 0, 301, 400)});
    // Takes the last two bytes of the record's four-byte value. The header and the offset stay
    // intact, so the failure comes only when the value itself is read.
    stat.chop(2);
    EXPECT_NE(ReadError<EReadError>(&TVarImporter::LoadFromStreamSTAT, stat), "no error");
}

namespace {

// An MVAR table with one record (tag, outer 0, inner 0) over a store of one region
// (0, 1, 1) on one axis and one row holding aDelta.
QByteArray Mvar(const char* aTag, int16_t aDelta, uint16_t aMajor = 1)
{
    // The region list: one axis, one region, then its start, peak and end. It is 10 bytes long.
    const QByteArray regions = U16(1) + U16(1) + F2(0) + F2(1) + F2(1);
    // The delta data: one row, one column stored as a 16-bit word, and one region index, 0,
    // followed by the delta itself.
    const QByteArray data = U16(1) + U16(1) + U16(1) + U16(0) + U16(static_cast<uint16_t>(aDelta));
    // The store's header takes 12 bytes, so the regions start at 12 and the data at 12 + 10 = 22,
    // both counted from the start of the store.
    const QByteArray store = U16(1) + U32(12) + U16(1) + U32(12 + regions.size()) + regions + data;
    // The store follows 12 bytes of header and one 8-byte record, which gives its offset of 20.
    // The two zeros after the tag are the outer and inner index, leading to the only row.
    return U16(aMajor) + U16(0) + U16(0) + U16(8) + U16(1) + U16(20) + QByteArray(aTag, 4) + U16(0) + U16(0) + store;
}

} // namespace

TEST_F(VarTables, MvarDeltasReachThePrimaryMastersAtTheirLocation)
{
    Read(&TVarImporter::LoadFromStreamFvar, WeightFvar());
    fFont.ForceDefaultInstance();
    TFontMasters& masters = *fFont.FontMasters();
    // Set by hand because no other table is loaded. The deltas are added to the default master's
    // value, so this is the base for all the results below.
    masters.DefaultMaster()->Metrics().f_xhgt = 500;
    TVarTuple bold{1.0}, light{-1.0}, half{0.5};
    // The masters are made before the metrics are applied, since MVAR by itself adds none. They
    // stand for those that glyph variations would have given.
    TFontMaster* boldMaster = masters.ForceMaster(bold, true);
    TFontMaster* lightMaster = masters.ForceMaster(light, true);
    TFontMaster* halfMaster = masters.ForceMaster(half, true);
    Read(&TVarImporter::LoadFromStreamMVAR, Mvar("xhgt", 40));
    // Reading only stores the record; no master changes until InstantiateMasters is called.
    ASSERT_EQ(fImporter.ValueRecords().Count(), 1);
    EXPECT_EQ(fImporter.ValueRecords().Items(0)->valueTag, TTag("xhgt"));
    fImporter.InstantiateMasters();
    EXPECT_EQ(masters.Count(), 4);
    EXPECT_EQ(masters.DefaultMaster()->Metrics().f_xhgt, 500);
    // The region rises from 0 at the default to 1 at full weight. The bold master gets all of 40,
    // the half master 0.5 * 40 = 20, and the light one, outside the region, nothing.
    EXPECT_EQ(boldMaster->Metrics().f_xhgt, 540);
    EXPECT_EQ(halfMaster->Metrics().f_xhgt, 520);
    EXPECT_EQ(lightMaster->Metrics().f_xhgt, 500);
}

TEST_F(VarTables, MvarWithoutGlyphVariationsChangesNoMaster)
{
    Read(&TVarImporter::LoadFromStreamFvar, WeightFvar());
    fFont.ForceDefaultInstance();
    fFont.FontMasters()->DefaultMaster()->Metrics().f_xhgt = 500;
    Read(&TVarImporter::LoadFromStreamMVAR, Mvar("xhgt", 40));
    fImporter.InstantiateMasters();
    // The region peaks at 1, yet no master appears there, and the default lies at the region's
    // start, where its scalar is 0.
    EXPECT_EQ(fFont.FontMasters()->Count(), 1);
    EXPECT_EQ(fFont.FontMasters()->DefaultMaster()->Metrics().f_xhgt, 500);
    EXPECT_EQ(ReadError<FontException>(&TVarImporter::LoadFromStreamMVAR, Mvar("xhgt", 40, 3)),
              "Unknown MVAR table version (3.0)");
}

// --- glyph variations, through the importer ------------------------------------------------

namespace {

// Held in rising order for reading; the table itself stores the peak first, then the start and the
// end.
struct TTupleRegion {
    double Start, Peak, End;
};

// A gvar table over aGlyphCount glyphs on one axis (or aAxisCount) where glyph 1 (the
// four-point rectangle "A") has one tuple variation per region given, each with an
// intermediate region, moving every point by (10, -5) and the advance edge by 40.
QByteArray Gvar(int aGlyphCount, const std::vector<TTupleRegion>& aTuples, int aAxisCount = 1, uint16_t aMajor = 1)
{
    QByteArray headers, data;
    for (const TTupleRegion& t : aTuples) {
        QByteArray d = QByteArray(1, '\0');  // every point
        // The x deltas, a run of eight single bytes: 10 for each of the four outline points, then
        // the four phantom points. Of those only the second, the advance edge, moves, by 0x28 =
        // 40.
        d += QByteArray(1, '\x07') + QByteArray(4, '\x0A') + QByteArray(1, '\0') + QByteArray(1, '\x28') +
             QByteArray(2, '\0');
        // The y deltas in the same layout: 0xFB is -5 as a signed byte, and the phantom points
        // stay where they are.
        d += QByteArray(1, '\x07') + QByteArray(4, '\xFB') + QByteArray(4, '\0');
        // The flags say that the peak, the intermediate region and the point numbers are all
        // stored with this tuple, so nothing is taken from shared tuples. A header is therefore 10
        // bytes and its data 19.
        headers += U16(static_cast<uint32_t>(d.size())) + U16(0x8000 | 0x4000 | 0x2000) + F2(t.Peak) + F2(t.Start) +
                   F2(t.End);
        data += d;
    }
    // The second field is where the data begins, after these 4 bytes and all the headers. The data
    // blocks must follow in the same order as their headers, which give only sizes.
    const QByteArray glyph = U16(static_cast<uint32_t>(aTuples.size())) + U16(4 + headers.size()) + headers + data;
    QByteArray offsets;
    // There is one offset more than there are glyphs, and a glyph's data runs from its own offset
    // to the next. With four glyphs and one region the offsets are 0, 0, 33, 33, 33: only glyph 1
    // has data.
    for (int g = 0; g <= aGlyphCount; ++g) offsets += U32(g <= 1 ? 0 : glyph.size());
    // The header is 20 bytes long. Both the shared tuples, of which there are none, and the glyph
    // data are said to start here, right after the offsets.
    const int start = 20 + offsets.size();
    return U16(aMajor) + U16(0) + U16(static_cast<uint32_t>(aAxisCount)) + U16(0) + U32(start) +
           U16(static_cast<uint32_t>(aGlyphCount)) + U16(1) + U32(start) + offsets + glyph;
}

// Imports a complete font held in memory, the shared test font plus the tables a test adds, so the
// variation tables are read together with the outlines they change.
class VarFonts : public ::testing::Test {
protected:
    void Import(const std::vector<TEntry>& aExtra)
    {
        fontbytes::TTestFont font;
        font.Extra = aExtra;
        const QByteArray bytes = font.Bytes();
        TPointerStream stream(bytes.constData(), bytes.size());
        fImporter.ImportFromStream(stream, false);
    }
    // Like ReadError, but for a whole import. Exceptions of other types pass through and fail the
    // test.
    template <typename E> QString ImportError(const std::vector<TEntry>& aExtra)
    {
        try {
            Import(aExtra);
        } catch (const E& e) {
            return e.Message();
        }
        return QStringLiteral("no error");
    }

    TFontContainer fFont;
    TOpenTypeImporter fImporter{&fFont};
};

} // namespace

TEST_F(VarFonts, GlyphVariationErrors)
{
    EXPECT_EQ(ImportError<FontException>({{"fvar", WeightFvar()}, {"gvar", Gvar(4, {{0, 1, 1}}, 1, 2)}}),
              "Unknown gvar table version (2.0)");
    EXPECT_EQ(ImportError<EVARException>({{"fvar", WeightFvar()}, {"gvar", Gvar(4, {{0, 1, 1}}, 2)}}),
              "Unexpected value for AxisCount in gvar");
    // Without an fvar the font has no axes, so a gvar for one axis does not match either.
    EXPECT_EQ(ImportError<EVARException>({{"gvar", Gvar(4, {{0, 1, 1}})}}), "Unexpected value for AxisCount in gvar");
    // The test font has four glyphs, so a table made for five is refused before its variations are
    // used.
    EXPECT_EQ(ImportError<EVARException>({{"fvar", WeightFvar()}, {"gvar", Gvar(5, {{0, 1, 1}})}}),
              "Unexpected value for GlyphCount in gvar");
    EXPECT_EQ(ImportError<FontException>({{"fvar", Fvar({{"wght", 100, 400, 900}}, {}, 20, 4, 3)}}),
              "Unknown fvar table version (3.0)");
    EXPECT_EQ(ImportError<FontException>({{"fvar", WeightFvar()}, {"MVAR", Mvar("xhgt", 10, 2)}}),
              "Unknown MVAR table version (2.0)");
}

TEST_F(VarFonts, IntermediateRegionsGiveAMasterAtEachOfTheirTuples)
{
    // The listed tuples are in the order the masters are expected to be created: the peak, then
    // the start, then the end, leaving out those that already exist.
    struct TCase {
        TTupleRegion Tuple;
        std::vector<double> Masters;  // the masters' tuples after the default
    };
    // The first region gives three new masters. In the next two, one end lies at 0, where the
    // default master already is. In the last, all three tuples are the same, so only one master is
    // added.
    for (const TCase& c : std::vector<TCase>{{{0.2, 0.5, 1.0}, {0.5, 0.2, 1.0}},
                                             {{0, 0.5, 1.0}, {0.5, 1.0}},
                                             {{-1, -0.5, 0}, {-0.5, -1}},
                                             {{0.5, 0.5, 0.5}, {0.5}}}) {
        // Every round imports into the same font, and the exact counts below hold only if an
        // import replaces what the one before it left.
        Import({{"fvar", WeightFvar()}, {"gvar", Gvar(4, {c.Tuple})}});
        const TFontMasters& masters = *fFont.FontMasters();
        const QString where = QStringLiteral("%1 %2 %3").arg(c.Tuple.Start).arg(c.Tuple.Peak).arg(c.Tuple.End);
        ASSERT_EQ(masters.Count(), static_cast<int32_t>(c.Masters.size()) + 1) << qPrintable(where);
        EXPECT_TRUE(masters.Items(0)->IsDefault());
        for (size_t m = 0; m < c.Masters.size(); ++m) {
            const TFontMaster& master = *masters.Items(static_cast<int32_t>(m) + 1);
            // 0.2 is not a multiple of 1/16384, so the stored tuple is about 0.200012.
            EXPECT_NEAR(master.Tuple()[0], c.Masters[m], 1e-4) << qPrintable(where);
            EXPECT_TRUE(master.IsPrimary());
        }
        // Glyph "A" has a layer at each master, moved by the tuple's scalar there.
        TGlyphLayers& layers = fFont.Items(1)->Layers();
        // One layer for each master, the default included. The glyph after it has no variation
        // data and keeps its default layer only.
        EXPECT_EQ(layers.Count(), masters.Count()) << qPrintable(where);
        EXPECT_EQ(fFont.Items(2)->Layers().Count(), 1);
        for (int32_t m = 1; m < masters.Count(); ++m) {
            const TFontMaster* master = masters.Items(m);
            TGlyphLayerMaster* layer = layers.FindByMaster(master);
            ASSERT_NE(layer, nullptr) << qPrintable(where);
            // The region as the table holds it, in 2.14.
            auto q = [](double v) { return std::round(v * 16384) / 16384; };
            // Rounded in the same way as the table, so that comparing the tuple with the peak for
            // equality is meaningful.
            const double t = master->Tuple()[0], start = q(c.Tuple.Start), peak = q(c.Tuple.Peak), end = q(c.Tuple.End);
            double scalar = 0;
            // Testing the peak first also keeps the slopes from dividing by zero in the case where
            // start, peak and end coincide. At the start and end masters the scalar stays 0: their
            // layers exist but equal the default outline.
            if (t == peak) scalar = 1;
            else if (t > start && t < peak) scalar = (t - start) / (peak - start);
            else if (t > peak && t < end) scalar = (end - t) / (end - peak);
            const TVarGlyphOutline outline = VarGlyphOutlineOf(*layer);
            // Only the rectangle's own points are expected; the phantom points show up in the
            // advance instead.
            ASSERT_EQ(outline.Points.size(), 4u);
            // The rectangle's first point is at (10, 0) and its advance is 520 in the default. At
            // the peak they become (20, -5) and 560.
            EXPECT_NEAR(outline.Points[0].X, 10 + 10 * scalar, 1e-9) << qPrintable(where) << " master " << m;
            EXPECT_NEAR(outline.Points[0].Y, -5 * scalar, 1e-9) << qPrintable(where) << " master " << m;
            EXPECT_NEAR(outline.AdvanceWidth, 520 + 40 * scalar, 1e-9) << qPrintable(where) << " master " << m;
        }
    }
}
