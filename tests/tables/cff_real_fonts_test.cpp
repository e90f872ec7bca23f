// Real CFF fonts (the URW base35 OpenType fonts and Cantarell) judged by fontTools: the
// Top and Private DICT values and the charsets, every glyph's decoded points, and an
// OpenType font whose 'CFF ' table our converter and writer made, judged by OTS and
// fontTools against the original.
#include <gtest/gtest.h>

#include <QDir>

#include "geometry/outline_contours.h"
#include "glyph/outline_elements.h"
#include "tables/cff_fixture.h"
#include "tables/cff_truetype_conversion.h"
#include "tables/sfnt_fixture.h"
#include "tables/table_cff.h"

namespace vellumite {
namespace {

using sfnt::BE16;

// The one list drives both the Python script and the loops here, so both sides print fonts in the
// same order. A missing folder adds nothing and raises no error; the tests guard against that by
// asking for at least 40 fonts.
QStringList CFFFonts()
{
    QStringList paths;
    for (const char* folder : {"/usr/share/fonts/opentype/urw-base35", "/usr/share/fonts/opentype/cantarell"})
        for (const QString& name : QDir(folder).entryList({"*.otf"}, QDir::Files, QDir::Name))
            paths << QDir(folder).filePath(name);
    return paths;
}

// A number as both sides print it: at most four decimals, no trailing zeros, no "-0".
QString Num(double v)
{
    // Half of the last printed digit is the limit: -0.00003 would otherwise print as -0.0000 and
    // be trimmed to "-0", a difference in text but not in the outline.
    if (std::fabs(v) < 0.00005) return QStringLiteral("0");
    // Four decimals are printed even for whole numbers, so there is a point at which the trimming
    // stops: 100 becomes "100.0000", then "100." and "100", without losing its own zeros.
    QString s = QString::number(v, 'f', 4);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    return s;
}

// The Python side of Num, of the point lists and of the DICT summary.
const char* kPythonHelpers = R"(
import sys
from fontTools.ttLib import TTFont
def num(v):
    if abs(v) < 0.00005: return '0'
    s = '%.4f' % v
    s = s.rstrip('0').rstrip('.')
    return s
class Pen:
    skipEmptyLines = False
    def __init__(self): self.contours = []; self.cur = None; self.comps = []
    def moveTo(self, p): self._close(); self.cur = [(p, True)]
    def lineTo(self, p):
        if not (self.skipEmptyLines and self.cur[-1] == (p, True)): self.cur.append((p, True))
    def curveTo(self, *pts):
        c1, c2, p = pts
        self.cur += [(c1, False), (c2, False), (p, True)]
    def closePath(self): self._close()
    def endPath(self): self._close()
    def addComponent(self, name, t): self.comps.append(name)
    def _close(self):
        if self.cur is None: return
        c = self.cur; self.cur = None
        if len(c) >= 2 and c[0][1] and c[-1][1] and abs(c[0][0][0] - c[-1][0][0]) <= 1e-7 and abs(c[0][0][1] - c[-1][0][1]) <= 1e-7:
            c.pop()
        self.contours.append(c)
    def text(self):
        parts = []
        for c in self.contours:
            parts.append(' '.join(('%s,%s' if on else '(%s,%s)') % (num(p[0]), num(p[1])) for p, on in c))
        return ' | '.join(parts)
def points(font):
    cff = font['CFF '].cff
    top = cff.topDictIndex[0]
    out = []
    for name in top.charset:
        pen = Pen()
        top.CharStrings[name].draw(pen)
        out.append(pen.text())
    return out
)";

// Writes the same text as Pen.text in the Python helpers: points split by spaces, off-curve ones
// in brackets, contours split by " | ". The two must change together, since the tests compare them
// as strings.
QString PointsText(TOutlineElements& aLayer)
{
    QStringList parts;
    for (int32_t e = 0; e < aLayer.Count(); ++e) {
        TOutlinePath* path = nullptr;
        // Elements that are not paths are passed over and leave no empty part in the text.
        if (!aLayer.ElementAsPath(e, path)) continue;
        QStringList points;
        const TContour& contour = path->Contour();
        for (int32_t i = 0; i < contour.Count(); ++i) {
            const TTrueTypePoint& p = contour.Items(i);
            const QString xy = Num(p.Coordinate.X) + QLatin1Char(',') + Num(p.Coordinate.Y);
            points << (p.OnCurve ? xy : QLatin1Char('(') + xy + QLatin1Char(')'));
        }
        parts << points.join(QLatin1Char(' '));
    }
    return parts.join(QStringLiteral(" | "));
}

// Our reading of a font file's 'CFF ' table, with units per em from its head.
std::unique_ptr<TTableCFF> ReadCFF(const sfnt::TFontFile& aFont)
{
    auto table = std::make_unique<TTableCFF>();
    // Byte 18 of head is unitsPerEm. It is set before the load so that the value is in place while
    // the table is read.
    table->SetUnitsPerEm(BE16(aFont.Tables["head"], 18));
    table->LoadFromBytes(aFont.Tables["CFF "]);
    return table;
}

TEST(CFFRealFonts, TopAndPrivateDictsAndCharsetsEqualFontTools)
{
    const QStringList fonts = CFFFonts();
    // Without a minimum the test would pass on a machine without these fonts, having compared
    // nothing.
    ASSERT_GE(fonts.size(), 40) << "fonts-urw-base35 and fonts-cantarell (scripts/deps-extra.txt)";
    QString theirs;
    // The script prints one fact a line, in the order in which the loop below builds its own. The
    // first four matrix values are multiplied by the units per em, so 0.001 at 1000 units becomes
    // 1 and counts as standard; rounding takes off the decimal noise. Entries missing from a DICT
    // get their default, such as 0.039625 for BlueScale.
    const QString script = QString::fromUtf8(kPythonHelpers) + QStringLiteral(R"(
for path in paths:
    f = TTFont(path)
    cff = f['CFF '].cff
    top = cff.topDictIndex[0]
    priv = top.Private
    upem = f['head'].unitsPerEm
    fm = [round(v * upem, 5) if i < 4 else v for i, v in enumerate(top.FontMatrix)]
    print('##', path)
    print('Name', cff.fontNames[0])
    for key, attr in (('Version', 'version'), ('Copyright', 'Copyright'), ('FullName', 'FullName'),
                      ('FamilyName', 'FamilyName'), ('Weight', 'Weight')):
        print(key, getattr(top, attr, ''))
    print('Underline', round(top.UnderlinePosition), round(top.UnderlineThickness))
    print('CharstringType', top.CharstringType)
    print('FontBBox', ' '.join(str(round(v)) for v in top.FontBBox))
    print('FontMatrix', 'standard' if fm == [1, 0, 0, 1, 0, 0] else fm)
    print('BlueScale', '%.10g' % getattr(priv, 'BlueScale', 0.039625))
    print('ForceBold', 1 if getattr(priv, 'ForceBold', 0) else 0)
    print('Widths', round(getattr(priv, 'defaultWidthX', 0)), round(getattr(priv, 'nominalWidthX', 0)))
    print('Subrs', len(priv.Subrs) if hasattr(priv, 'Subrs') and priv.Subrs is not None else 0, len(cff.GlobalSubrs))
    print('Glyphs', len(top.charset))
    for i, name in enumerate(top.charset):
        print('Charset', i, name)
)");
    // The paths become a Python list literal put in front of the script, so one interpreter run
    // handles all the fonts.
    QStringList quoted;
    for (const QString& p : fonts) quoted << "'" + p + "'";
    ASSERT_TRUE(RunPython("paths = [" + quoted.join(',') + "]\n" + script, theirs)) << theirs.toStdString();

    QStringList ours;
    for (const QString& path : fonts) {
        sfnt::TFontFile font;
        ASSERT_TRUE(sfnt::ReadFontFile(path, font));
        std::unique_ptr<TTableCFF> table = ReadCFF(font);
        const TCFFFontEntry* e = table->FirstFont();
        ASSERT_NE(e, nullptr) << path.toStdString();
        // fontTools gives the box as xMin, yMin, xMax, yMax, and Top is printed second, so Top
        // carries the lower y here, not the upper.
        const TRect box = e->FontBBox();
        // Labels, order and number formats must match the print calls of the script exactly, as
        // the lines are compared as text.
        ours << "## " + path << "Name " + e->Name() << "Version " + e->Version() << "Copyright " + e->Copyright()
             << "FullName " + e->FullFontName() << "FamilyName " + e->FamilyName() << "Weight " + e->Weight()
             << QStringLiteral("Underline %1 %2").arg(e->UnderlinePosition()).arg(e->UnderlineThickness())
             << QStringLiteral("CharstringType %1").arg(e->CharStringType())
             << QStringLiteral("FontBBox %1 %2 %3 %4").arg(box.Left).arg(box.Top).arg(box.Right).arg(box.Bottom)
             << QStringLiteral("FontMatrix %1").arg(IsIdentityMatrix(e->Matrix2) ? "standard" : "other")
             << "BlueScale " + QString::number(e->BlueScale(), 'g', 10)
             << QStringLiteral("ForceBold %1").arg(e->ForceBold() ? 1 : 0)
             << QStringLiteral("Widths %1 %2").arg(e->DefaultWidthX()).arg(e->NominalWidthX())
             << QStringLiteral("Subrs %1 %2").arg(e->SubRoutines().Count()).arg(table->CFFFont().SubrsGlobal().Count())
             << QStringLiteral("Glyphs %1").arg(table->GetGlyphCount());
        // One line for each glyph, beginning with glyph 0, so a charset with a shifted name shows
        // at the glyph where it starts.
        for (int32_t i = 0; i < e->CharSet().Count(); ++i)
            ours << QStringLiteral("Charset %1 %2").arg(i).arg(e->CharSet().Names(i));
    }
    const QStringList expected = theirs.split(QLatin1Char('\n'));
    // The comparison goes by line number. With unequal counts the lines would pair up wrongly and
    // the loop could index past the end of the shorter list.
    ASSERT_EQ(ours.size(), expected.size());
    // Every line whole: the charsets name one glyph a line.
    int differences = 0;
    // Trimming matters for fields that are empty, where just the label and a space are left. The
    // counter rises for all differences, but no more than 20 are printed, so one shifted line does
    // not flood the log.
    for (int i = 0; i < ours.size(); ++i)
        if (ours[i].trimmed() != expected[i].trimmed() && ++differences <= 20)
            ADD_FAILURE() << "ours:   " << ours[i].trimmed().toStdString() << "\ntheirs: " << expected[i].trimmed().toStdString();
    EXPECT_EQ(differences, 0);
}

TEST(CFFRealFonts, EveryGlyphDecodesToFontToolsPoints)
{
    const QStringList fonts = CFFFonts();
    ASSERT_GE(fonts.size(), 40);
    QStringList quoted;
    for (const QString& p : fonts) quoted << "'" + p + "'";
    QString theirs;
    // The script prints a heading for each font and then one line for each glyph in charset order.
    // Ours must come in glyph order with the same headings for the line numbers to agree.
    ASSERT_TRUE(RunPython("paths = [" + quoted.join(',') + "]\n" + QString::fromUtf8(kPythonHelpers) +
                              "for path in paths:\n    print('## ' + path)\n    print('\\n'.join(points(TTFont(path))))\n",
                          theirs))
        << theirs.left(2000).toStdString();
    // Glyphs without contours, such as the space, give empty lines. The split keeps those, and
    // dropping them would shift all later glyphs.
    const QStringList expected = theirs.split(QLatin1Char('\n'));
    QStringList ours;
    int failures = 0;
    for (const QString& path : fonts) {
        sfnt::TFontFile font;
        ASSERT_TRUE(sfnt::ReadFontFile(path, font));
        std::unique_ptr<TTableCFF> table = ReadCFF(font);
        ours << "## " + path;
        for (int32_t i = 0; i < table->GetGlyphCount(); ++i) {
            TOutlineElements layer(nullptr);
            // A failed glyph is counted but still adds its line below, so the glyphs after it stay
            // beside their counterparts.
            if (!table->GetGlyphOutlines(i, [](int32_t) { return -1; }, layer)) ++failures;
            ours << PointsText(layer);
        }
    }
    EXPECT_EQ(failures, 0);
    // A wrong total means that a glyph or a font went missing, and comparing line by line would
    // then say nothing useful.
    ASSERT_EQ(ours.size(), expected.size());
    int differences = 0;
    // Point lists can be long, so at most five differences are shown, each side cut to 400
    // characters; the total still counts them all.
    for (int i = 0; i < ours.size(); ++i)
        if (ours[i] != expected[i] && ++differences <= 5)
            ADD_FAILURE() << "line " << i << "\nours   " << ours[i].left(400).toStdString() << "\ntheirs "
                          << expected[i].left(400).toStdString();
    EXPECT_EQ(differences, 0) << "of " << ours.size() << " glyphs";
}

// The outlines and advance widths of a font, decoded by us.
class TDecodedGlyphs : public TCFFGlyphSource {
public:
    // Decodes all glyphs at once, so the table and the font file are not needed after
    // construction. Outlines and widths are stored in glyph order under the same index.
    TDecodedGlyphs(TTableCFF& aTable, const sfnt::TFontFile& aFont)
    {
        const QByteArray& hmtx = aFont.Tables["hmtx"];
        // Byte 34 of hhea is the number of full records in hmtx, which may be smaller than the
        // number of glyphs.
        const int longMetrics = BE16(aFont.Tables["hhea"], 34);
        for (int32_t i = 0; i < aTable.GetGlyphCount(); ++i) {
            auto layer = std::make_unique<TOutlineElements>(nullptr);
            aTable.GetGlyphOutlines(i, [](int32_t) { return -1; }, *layer);
            fLayers.push_back(std::move(layer));
            // A full record is 4 bytes, the advance and then the left side bearing. Glyphs past
            // the last record share its advance: with 3 records, glyph 7 reads at 4 * min(7, 2) =
            // 8.
            fWidths.push_back(BE16(hmtx, 4 * std::min(i, longMetrics - 1)));
        }
    }
    int32_t GlyphCount() const override { return static_cast<int32_t>(fLayers.size()); }
    // The pointer stays owned by this object, which must therefore outlive the converter that is
    // given it. There is no range check, so the index must lie below GlyphCount.
    TOutlineElements* GlyphOutline(int32_t aIndex) override { return fLayers[static_cast<size_t>(aIndex)].get(); }
    int32_t AdvanceWidth(int32_t aIndex) override { return fWidths[static_cast<size_t>(aIndex)]; }

private:
    // The outlines sit on the heap behind unique_ptr, so their addresses hold when the vector
    // grows.
    std::vector<std::unique_ptr<TOutlineElements>> fLayers;
    std::vector<int32_t> fWidths;
};

class CFFWrittenFonts : public ::testing::TestWithParam<const char*> {};

TEST_P(CFFWrittenFonts, ConvertedFontPassesOTSAndDrawsLikeTheOriginal)
{
    const QString path = QString::fromLatin1(GetParam());
    sfnt::TFontFile font;
    ASSERT_TRUE(sfnt::ReadFontFile(path, font)) << path.toStdString();
    std::unique_ptr<TTableCFF> original = ReadCFF(font);
    // The source of the conversion is our own decoding of the original. A decoding error would
    // therefore reach the converted font as well and show up in the comparisons with the original
    // below.
    TDecodedGlyphs glyphs(*original, font);

    TCFFConversionValues values;
    values.PostScriptName = original->FirstFont()->Name();
    values.Copyright = original->FirstFont()->Copyright();
    values.FullFontName = original->FirstFont()->FullFontName();
    values.FamilyName = original->FirstFont()->FamilyName();
    values.SubfamilyName = QStringLiteral("Regular");
    // Byte 4 of head is fontRevision, already a 16.16 number, so its raw bits are taken over
    // without scaling.
    values.FontRevision = TFixedRec::FromRaw(sfnt::BE32(font.Tables["head"], 4));
    values.UnitsPerEm = BE16(font.Tables["head"], 18);
    values.AvgCharWidth = BE16(font.Tables["OS/2"], 2);
    const QByteArray& head = font.Tables["head"];
    // Bytes 36 to 42 of head are xMin, yMin, xMax and yMax as signed 16-bit values. The cast
    // brings the sign back: ff38 reads as 65336 and becomes -200.
    values.BoundingBox = {double(int16_t(BE16(head, 36))), double(int16_t(BE16(head, 38))),
                          double(int16_t(BE16(head, 40))), double(int16_t(BE16(head, 42)))};
    // Bytes 8 and 10 of post are the underline position and thickness. The position is usually
    // negative, which is why the cast is needed here too.
    values.UnderlineOffset = int16_t(BE16(font.Tables["post"], 8));
    values.UnderlineSize = int16_t(BE16(font.Tables["post"], 10));
    // Names go in by glyph index; the last check of this test demands the same glyph order from
    // both fonts.
    for (int32_t i = 0; i < original->GetGlyphCount(); ++i) values.GlyphNames << original->GetGlyphName(i);
    TTableCFF converted;
    TTrueTypeToCFFConverter(values, &glyphs, converted).Convert();
    // All other tables stay those of the original, so a difference found below comes from the 'CFF
    // ' table.
    sfnt::TFontFile rebuilt = font;
    rebuilt.Tables["CFF "] = converted.SavedBytes();
    const QByteArray ours = sfnt::WriteFontFile(rebuilt);

    QString ots;
    // An expectation and not an assertion, so that the drawing comparisons still run after a
    // refusal and help to find the cause.
    EXPECT_TRUE(sfnt::OtsAccepts(ours, ots)) << ots.toStdString();
    // FreeType renders every glyph of ours exactly as the original (unhinted: ours
    // carries no hints).
    EXPECT_EQ(cff::FreeTypeDifferences(sfnt::WriteFontFile(font), ours), QStringLiteral("0 of %1").arg(original->GetGlyphCount()));
    // fontTools draws every glyph of ours as the original (whose coordinates are whole
    // numbers), and each charstring carries the advance width of hmtx.
    QString out;
    // skipEmptyLines is set on the class and thus holds for both fonts; otherwise the original's
    // lines of length 0 would count as differences. fontTools learns the width of a charstring
    // while drawing it, so cs.draw has to come before cs.width. Up to three differing glyphs are
    // printed ahead of the summary.
    ASSERT_TRUE(sfnt::FontTools(ours,
                                QStringLiteral("orig = '%1'\n").arg(path) + QString::fromUtf8(kPythonHelpers) + R"(
# the writer leaves out lines of length 0
Pen.skipEmptyLines = True
a = TTFont(orig); b = TTFont(path)
pa = points(a); pb = points(b)
bad = [i for i in range(len(pa)) if pa[i] != pb[i]]
top = b['CFF '].cff.topDictIndex[0]
widths = 0
for name in top.charset:
    cs = top.CharStrings[name]
    cs.draw(Pen())
    if cs.width != b['hmtx'][name][0]: widths += 1
for i in bad[:3]: print(pa[i]); print(pb[i])
print('glyphs %d differ %d widths %d names %d' % (len(pa), len(bad), widths, b.getGlyphOrder() != a.getGlyphOrder()))
)",
                                out))
        << out.left(3000).toStdString();
    // Compares just the end, because the number of glyphs differs from font to font and lines
    // about differing glyphs may come first. The three zeros stand for outlines, advance widths
    // and glyph order.
    EXPECT_TRUE(out.endsWith(QStringLiteral(" differ 0 widths 0 names 0"))) << out.toStdString();
}

// Each path runs as a test of its own, so a failure names its font. The paths are fixed, and a
// font that is not installed fails at the first assertion instead of being skipped.
INSTANTIATE_TEST_SUITE_P(Fonts, CFFWrittenFonts,
                         ::testing::Values("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
                                           "/usr/share/fonts/opentype/urw-base35/C059-BdIta.otf",
                                           "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf"));

} // namespace
} // namespace vellumite
