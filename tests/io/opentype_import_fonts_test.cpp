// Real fonts imported and judged by fontTools: the glyph count is maxp's, the code
// point map is getBestCmap() (less the mappings to glyph 0, which the import drops,
// and with the control codes 0, 8, 9, 13 and 29 of the Macintosh subtable it adds),
// every advance width is hmtx's, the glyph names are the glyph order, and a sample of
// outlines has fontTools' points and components (TrueType) or control boxes (CFF).
#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QMap>

#include "font/font_container.h"
#include "geometry/outline_contours.h"
#include "glyph/composite_member.h"
#include "glyph/layer_kinds.h"
#include "io/opentype_importer.h"
#include "support/python_reference.h"

using namespace vellumite;

namespace {

// N count; O font-wide values; M code glyph; A glyph advance; P glyph name; S/C glyph outline (TrueType);
// B glyph box (CFF), for every 13th glyph.
const char* kScript = R"PY(
import sys
from fontTools.ttLib import TTFont
from fontTools.pens.boundsPen import ControlBoundsPen
font = TTFont(sys.argv[1])
order = font.getGlyphOrder()
out = ['N %d' % font['maxp'].numGlyphs]
best = dict(font.getBestCmap())
mac = font['cmap'].getcmap(1, 0)
if mac is not None:
    for code in (0, 8, 9, 13, 29):
        if code in mac.cmap and code not in best:
            best[code] = mac.cmap[code]
for cp, name in sorted(best.items()):
    out.append('M %d %d' % (cp, font.getGlyphID(name)))
os2, hhea, post = font['OS/2'], font['hhea'], font['post']
out.append('O %d %d %d %d %d %d %d %d %d %d %d %d %d %d %g' % (
    font['head'].unitsPerEm, os2.usWeightClass, os2.usWidthClass, os2.sTypoAscender, os2.sTypoDescender,
    os2.sTypoLineGap, os2.usWinAscent, os2.usWinDescent, getattr(os2, 'sxHeight', 0),
    getattr(os2, 'sCapHeight', 0), hhea.ascent, hhea.descent, post.underlinePosition,
    post.underlineThickness, post.italicAngle))
metrics = font['hmtx'].metrics
for i, name in enumerate(order):
    out.append('A %d %d' % (i, metrics[name][0]))
    out.append('P %d %s' % (i, name))
glyphset = font.getGlyphSet()
for i in range(0, len(order), 13):
    name = order[i]
    if 'glyf' in font:
        g = font['glyf'][name]
        if g.numberOfContours == 0:
            out.append('S %d E' % i)
        elif g.isComposite():
            parts = []
            for c in g.components:
                if not hasattr(c, 'x'):
                    parts = None
                    break
                parts.append('%d@%d,%d' % (font.getGlyphID(c.glyphName), c.x, c.y))
            if parts is not None:
                out.append('C %d %s' % (i, ' '.join(parts)))
        else:
            coords, ends, flags = g.getCoordinates(font['glyf'])
            pts = ' '.join('%d,%d,%d' % (x, y, flags[k] & 1) for k, (x, y) in enumerate(coords))
            out.append('S %d %s %s' % (i, ','.join(map(str, ends)), pts))
    else:
        pen = ControlBoundsPen(glyphset)
        glyphset[name].draw(pen)
        b = pen.bounds
        out.append('B %d %s' % (i, 'E' if b is None else '%g %g %g %g' % b))
print('\n'.join(out))
)PY";

// Builds the same text the script prints after the glyph number of an 'S' line, so the two can be
// compared as strings: the last point index of each contour joined by commas, a space, then
// "x,y,on" for each point. Separators and order must stay in step with kScript, or every simple
// glyph fails.
QString DescribeSimple(TOutlineBase& aOutline)
{
    TOutlineContours& contours = aOutline.Elements().OutlineContours();
    if (aOutline.Elements().Count() == 0) return QStringLiteral("E");
    QStringList ends;
    QStringList points;
    int32_t total = 0;
    for (int32_t c = 0; c < contours.Count(); ++c) {
        // The running total turns contour sizes into end indices counted over the whole glyph:
        // contours of 4 and 3 points give "3,6".
        total += contours[c]->Count();
        ends << QString::number(total - 1);
        for (const TTrueTypePoint& p : contours[c]->Points())
            points << QStringLiteral("%1,%2,%3").arg(p.Coordinate.X).arg(p.Coordinate.Y).arg(p.OnCurve ? 1 : 0);
    }
    return ends.join(QLatin1Char(',')) + QLatin1Char(' ') + points.join(QLatin1Char(' '));
}

// Mirrors the script's 'C' line, "glyph@x,y" per component in file order. The script prints no
// line for a composite with a component that lacks an x offset (one placed by matching points), so
// offsets are enough here. Scales are not compared.
QString DescribeComposite(TOutlineBase& aOutline)
{
    QStringList parts;
    TOutlineComponents& components = aOutline.Elements().OutlineComponents();
    for (int32_t i = 0; i < components.Count(); ++i) {
        const TCompositeMember& m = *components[i];
        parts << QStringLiteral("%1@%2,%3").arg(m.GlyphIndexOrg).arg(m.offsetX).arg(m.offsetY);
    }
    return parts.join(QLatin1Char(' '));
}

class ImportRealFonts : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(ImportRealFonts, AgreesWithFontTools)
{
    const QString path = QString::fromLatin1(GetParam());
    // A font that is not installed fails the test rather than skipping it.
    ASSERT_TRUE(QFile::exists(path)) << GetParam();
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kScript), {path});
    ASSERT_TRUE(run.Ok) << run.Errors.toStdString();

    TFontContainer font;
    TOpenTypeImporter importer(&font);
    // Names must come through as the font holds them, because the 'P' lines compare them with
    // fontTools' glyph order. Regenerated names would not match.
    importer.SetFixGlyphNames(fgnNever);
    importer.ImportFromFile(path);

    QMap<int64_t, int32_t> expectedMap;
    int32_t outlines = 0;
    int32_t advances = 0;
    // The trim removes the newline that print adds at the end. Without it the split would yield an
    // empty last line, which has no kind character to read.
    for (const QByteArray& line : run.Output.trimmed().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        const char kind = f[0][0];
        if (kind == 'N') {
            // This is the script's first line, so the glyph count is settled before any later line
            // uses a glyph number as an index.
            ASSERT_EQ(font.Count(), f[1].toInt());
            continue;
        }
        // Handled before the glyph lookup below, because the first field of this line is the units
        // per em. Read as a glyph number, 2048 would pick some unrelated glyph or fail the range
        // check.
        if (kind == 'O') {
            const TFontMaster& master = *font.FontMasters()->DefaultMaster();
            const TVariationMetrics& m = master.Metrics();
            const TVarInstance& instance = *font.GetDefaultVarInstance();
            EXPECT_EQ(font.GlobalMetrics().UnitsPerEm(), f[1].toInt());
            EXPECT_EQ(instance.WeightClass(), f[2].toInt());
            EXPECT_EQ(instance.WidthClass(), f[3].toInt());
            EXPECT_EQ(m.f_hasc, f[4].toInt());
            EXPECT_EQ(m.f_hdsc, f[5].toInt());
            EXPECT_EQ(m.f_hlgp, f[6].toInt());
            EXPECT_EQ(m.f_hcla, f[7].toInt());
            // The model holds the Windows descent below the baseline as a negative number.
            EXPECT_EQ(m.f_hcld, -f[8].toInt());
            // The script prints 0 when the OS/2 table has no such field, which leaves nothing to
            // compare; the same goes for the cap height below.
            if (f[9].toInt() != 0) {
                EXPECT_EQ(m.f_xhgt, f[9].toInt());
            }
            if (f[10].toInt() != 0) {
                EXPECT_EQ(m.f_cpht, f[10].toInt());
            }
            EXPECT_EQ(master.MetricsEx().fAscender, f[11].toInt());
            EXPECT_EQ(master.MetricsEx().fDescender, f[12].toInt());
            EXPECT_EQ(m.f_undo, f[13].toInt());
            EXPECT_EQ(m.f_unds, f[14].toInt());
            // The script prints the angle with %g, which keeps six significant digits, so an exact
            // comparison could fail on rounding alone.
            EXPECT_NEAR(master.MetricsEx().fItalicAngle, f[15].toDouble(), 1e-4);
            continue;
        }
        // An 'M' line gives the code point first and the glyph second; the other kinds that reach
        // this point start with the glyph.
        const int32_t gid = f[kind == 'M' ? 2 : 1].toInt();
        ASSERT_LT(gid, font.Count()) << line.toStdString();
        TGlyphContainer& glyph = *font.Items(gid);
        TGlyphLayerMaster& layer = *glyph.Layers().DefaultMaster();
        TOutlineBase& outline = *layer.Outline();
        switch (kind) {
        case 'M':
            if (gid != 0) expectedMap.insert(f[1].toLongLong(), gid);
            break;
        case 'A':
            EXPECT_EQ(layer.Metrics().AdvanceWidth(), f[2].toInt()) << "glyph " << gid;
            // Counted so that the check after the loop can tell that each glyph had its width
            // compared, and not just that no width differed.
            ++advances;
            break;
        case 'P':
            // fontTools marks a repeated name with '#'.
            if (!f[2].contains('#')) {
                EXPECT_EQ(glyph.Name(), QString::fromLatin1(f[2])) << "glyph " << gid;
            }
            break;
        case 'S':
            // The search from position 2 finds the space behind the glyph number, and the rest is
            // the description. In "S 13 3 10,0,1" that space is at 4, so the text compared starts
            // at 5 with "3 10,0,1".
            EXPECT_EQ(DescribeSimple(outline), QString::fromLatin1(line.mid(line.indexOf(' ', 2) + 1)))
                << "glyph " << gid;
            ++outlines;
            break;
        case 'C':
            EXPECT_EQ(DescribeComposite(outline), QString::fromLatin1(line.mid(line.indexOf(' ', 2) + 1)))
                << "glyph " << gid;
            ++outlines;
            break;
        // The braces give the box a scope of its own; without them the jump to the default label
        // would cross its initialization, which C++ does not allow.
        case 'B': {
            if (f[2] == "E") {
                EXPECT_TRUE(outline.IsEmpty()) << "glyph " << gid;
            } else {
                const TDoubleRect box = outline.BoundingBox();
                EXPECT_NEAR(box.Left, f[2].toDouble(), 1e-3) << "glyph " << gid;
                // The script gives the bounds as left, lowest, right, highest. Taking the smaller
                // and the larger of Top and Bottom keeps the check independent of which way up the
                // rectangle is stored.
                EXPECT_NEAR(std::min(box.Top, box.Bottom), f[3].toDouble(), 1e-3) << "glyph " << gid;
                EXPECT_NEAR(box.Right, f[4].toDouble(), 1e-3) << "glyph " << gid;
                EXPECT_NEAR(std::max(box.Top, box.Bottom), f[5].toDouble(), 1e-3) << "glyph " << gid;
            }
            ++outlines;
            break;
        }
        default:
            FAIL() << line.toStdString();
        }
    }
    EXPECT_EQ(advances, font.Count());
    // Guards against a run that compares next to nothing. With one glyph in 13 sampled, 21
    // outlines need at least 261 glyphs, the last of them at index 260.
    EXPECT_GT(outlines, 20);

    // Collected from the document's characters, so this comparison also notices code points that
    // fontTools does not have.
    QMap<int64_t, int32_t> ours;
    for (int32_t i = 0; i < font.Characters().Count(); ++i) {
        const TCharacterContainer* c = font.Characters().Items(i);
        ours.insert(c->Codepoint(), c->Glyph()->GlyphIndex());
    }
    EXPECT_EQ(ours.size(), expectedMap.size());
    EXPECT_TRUE(ours == expectedMap);
    // Names only the first code point that differs, to keep the log short when a whole map is off.
    // The value -1 stands for an unmapped code, as 0 is a glyph index. Codes that only the import
    // has show up in the two checks above, not here.
    for (auto it = expectedMap.begin(); it != expectedMap.end(); ++it)
        if (ours.value(it.key(), -1) != it.value()) {
            ADD_FAILURE() << "U+" << std::hex << it.key() << " ours " << std::dec << ours.value(it.key(), -1)
                          << " fontTools " << it.value();
            break;
        }
    // The extension is a fair test for the fonts listed below, where the one .otf file is also the
    // one that goes through the control box comparison.
    EXPECT_EQ(importer.FontWasCFF(), path.endsWith(QStringLiteral(".otf")));
}

INSTANTIATE_TEST_SUITE_P(DebianFonts, ImportRealFonts,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                           "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                                           "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"));
