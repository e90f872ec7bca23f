// glyf records of real fonts against fontTools: every glyph decoded from its raw bytes
// gives fontTools' points, on-curve flags, end points, components and instructions;
// fontTools reads every record we write back to the same outline; and decoding our
// own record again writes the same bytes.
#include <gtest/gtest.h>

#include <QFile>
#include <QHash>

#include "../support/python_reference.h"
#include "platform/numeric.h"
#include "layer_test_support.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// Mode "raw": every non-empty record of the font as "gid<TAB>hex<TAB>description".
// Mode "read": the records on standard input ("gid<TAB>hex") as "gid<TAB>description".
const char* kScript = R"PY(
import sys
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph
font = TTFont(sys.argv[2])
glyf = font['glyf']
def describe(g):
    if g.numberOfContours == 0:
        return 'E'
    if g.isComposite():
        parts = []
        for c in g.components:
            xy = 'm%d,%d' % (c.firstPt, c.secondPt) if hasattr(c, 'firstPt') else '%d,%d' % (c.x, c.y)
            t = getattr(c, 'transform', [[1, 0], [0, 1]])
            parts.append('%d:%s:%d:%s' % (font.getGlyphID(c.glyphName), xy, c.flags & 0x1E04,
                                          ','.join(str(round(v * 16384)) for row in t for v in row)))
        program = g.program.getBytecode().hex() if hasattr(g, 'program') else ''
        return 'C ' + ' '.join(parts) + ' I' + program
    points = ' '.join('%d,%d,%d' % (x, y, g.flags[i] & 1) for i, (x, y) in enumerate(g.coordinates))
    return 'S ' + ','.join(map(str, g.endPtsOfContours)) + ' ' + points + ' I' + g.program.getBytecode().hex()
out = []
if sys.argv[1] == 'raw':
    raw = font.reader['glyf']
    loca = font['loca']
    for gid in range(len(font.getGlyphOrder())):
        data = raw[loca[gid]:loca[gid + 1]]
        if not data:
            continue
        g = Glyph(data)
        g.expand(glyf)
        out.append('%d\t%s\t%s' % (gid, data.hex(), describe(g)))
else:
    for line in sys.stdin.read().splitlines():
        gid, hexdata = line.split('\t')
        g = Glyph(bytes.fromhex(hexdata))
        g.expand(glyf)
        out.append('%s\t%s' % (gid, describe(g)))
print('\n'.join(out))
)PY";

// Builds the same text as describe() in the script above, so that two decoders can be compared as
// plain strings. A change to the field order, the flags or the number format must be made in both
// places.
QString Describe(TOutlineBase& aOutline) {
    TOutlineElements& e = aOutline.Elements();
    if (e.Count() == 0) return QStringLiteral("E");
    const QString program = QStringLiteral(" I") + QString::fromLatin1(aOutline.InstructionStream().toHex());
    if (aOutline.GlyphType() == gtComposite) {
        QStringList parts;
        TOutlineComponents& cs = e.OutlineComponents();
        for (int32_t i = 0; i < cs.Count(); ++i) {
            const TCompositeMember& m = *cs[i];
            // The two numbers are an offset or a pair of point numbers to be matched, depending on
            // AreXYValues. The prefix m keeps the two cases apart even when the numbers agree.
            const QString xy = m.AreXYValues ? QStringLiteral("%1,%2").arg(m.offsetX).arg(m.offsetY)
                                             : QStringLiteral("m%1,%2").arg(m.Match1).arg(m.Match2);
            // These five bits together are 0x1E04, the mask the script applies. Other flags
            // describe how the record is packed and may differ between two correct encodings.
            const int flags = (m.UseRound ? 0x4 : 0) | (m.UseMetrics ? 0x200 : 0) |
                              (m.OverlapCompound ? 0x400 : 0) | (m.ScaledComponentOffset ? 0x800 : 0) |
                              (m.UnscaledComponentOffset ? 0x1000 : 0);
            QStringList t;
            // The order of the terms follows the rows of fontTools' transform. Multiplying by
            // 16384 turns the 2.14 fractions into whole numbers, for example 0.5 into 8192, so no
            // decimal formatting can differ.
            for (double v : {m.xScale, m.scale01, m.scale10, m.yScale}) t << QString::number(Round(v * 16384));
            parts << QStringLiteral("%1:%2:%3:%4").arg(m.GlyphIndexOrg).arg(xy).arg(flags).arg(t.join(QLatin1Char(',')));
        }
        return QStringLiteral("C ") + parts.join(QLatin1Char(' ')) + program;
    }
    QStringList ends;
    QStringList points;
    int32_t total = 0;
    TOutlineContours& contours = e.OutlineContours();
    for (int32_t c = 0; c < contours.Count(); ++c) {
        total += contours[c]->Count();
        // The format stores the number of the last point of each contour, counted across the
        // glyph: contours of 4 and 3 points give 3 and 6.
        ends << QString::number(total - 1);
        for (const TTrueTypePoint& p : contours[c]->Points())
            points << QStringLiteral("%1,%2,%3").arg(p.Coordinate.X).arg(p.Coordinate.Y).arg(p.OnCurve ? 1 : 0);
    }
    return QStringLiteral("S ") + ends.join(QLatin1Char(',')) + QLatin1Char(' ') + points.join(QLatin1Char(' ')) +
           program;
}

// The stream is given a bare pointer into aBytes, so the array must live until loading is done. A
// temporary argument does, as it lasts to the end of the calling expression.
void Load(TOutlineBase& aOutline, const QByteArray& aBytes, int32_t aGlyphId) {
    TPointerStream s(aBytes.constData(), aBytes.size());
    aOutline.LoadFromGlyfStream(s, aGlyphId, 0, aBytes.size());
}

// Both encodings of a glyph go through here with the same options, without which their bytes could
// not be compared.
QByteArray Save(TOutlineBase& aOutline) {
    TMemoryStream s;
    aOutline.SaveToStreamTTF(s, false, true, false);
    return Bytes(s);
}

// The parameter is the path of a font file, so each font runs and fails as a test of its own.
class GlyfRecordsFonts : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(GlyfRecordsFonts, EveryGlyphAgainstFontTools) {
    const QString path = QString::fromLatin1(GetParam());
    ASSERT_TRUE(QFile::exists(path)) << GetParam();
    const TPythonRun raw = RunPythonProgram(QString::fromLatin1(kScript), {QStringLiteral("raw"), path});
    ASSERT_TRUE(raw.Ok) << raw.Errors.toStdString();
    const QList<QByteArray> lines = raw.Output.trimmed().split('\n');
    // Guards against a run that passes because the script returned next to nothing.
    ASSERT_GT(lines.size(), 100);

    // Keyed by the glyph id as text, exactly as the script printed it; the second run hands the
    // same text back.
    QHash<QByteArray, QString> expected;
    QByteArray written;
    int32_t decoded = 0;
    int32_t composites = 0;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> f = line.split('\t');
        ASSERT_EQ(f.size(), 3) << line.toStdString();
        const int32_t gid = f[0].toInt();
        TOutlineBase outline(nullptr);
        Load(outline, QByteArray::fromHex(f[1]), gid);
        const QString ours = Describe(outline);
        const QString theirs = QString::fromUtf8(f[2]);
        EXPECT_EQ(ours, theirs) << "glyph " << gid;
        // A glyph that is decoded differently has been reported already. Leaving it out keeps the
        // later checks to glyphs on which both sides agree, and the count after the loop still
        // falls short.
        if (ours != theirs) continue;
        ++decoded;
        if (outline.GlyphType() == gtComposite) ++composites;
        expected.insert(f[0], theirs);

        // Ours again: decode -> encode -> decode -> encode gives the same bytes.
        const QByteArray once = Save(outline);
        TOutlineBase again(nullptr);
        Load(again, once, gid);
        EXPECT_EQ(Describe(again), ours) << "glyph " << gid;
        // Compared as hex so that a failure prints readable bytes.
        EXPECT_EQ(Save(again).toHex(), once.toHex()) << "glyph " << gid;
        // This is the input format of the script's read mode. The records of the whole font are
        // collected so that Python is started once more and not once per glyph.
        written += f[0] + '\t' + once.toHex() + '\n';
    }
    EXPECT_EQ(decoded, lines.size());
    RecordProperty("glyphs", decoded);
    RecordProperty("composites", composites);

    // fontTools reads what we wrote to the same outline.
    const TPythonRun back = RunPythonProgram(QString::fromLatin1(kScript), {QStringLiteral("read"), path}, written);
    ASSERT_TRUE(back.Ok) << back.Errors.toStdString();
    int32_t compared = 0;
    for (const QByteArray& line : back.Output.trimmed().split('\n')) {
        const int tab = line.indexOf('\t');
        ASSERT_GT(tab, 0);
        const QByteArray gid = line.left(tab);
        // For an id that was never sent, value() returns an empty string, which no description
        // equals, so a stray line fails as well.
        EXPECT_EQ(QString::fromUtf8(line.mid(tab + 1)), expected.value(gid)) << "glyph " << gid.toStdString();
        ++compared;
    }
    // The loop above checks only the lines that came back; this catches glyphs for which none did.
    EXPECT_EQ(compared, expected.size());
}

// The paths are absolute, and a font that is not installed fails the test at its first assertion;
// it is not skipped.
INSTANTIATE_TEST_SUITE_P(DebianFonts, GlyfRecordsFonts,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                                           "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
