// The 'CFF ' table of a font document: the values read from the document (the
// default named instance, the font-wide values, the underline at the master written,
// the computed figures), the glyphs at that master, and the table written from a
// document judged by fontTools, OTS and FreeType against a TrueType font that
// fontTools builds from the same quadratic outlines.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <tuple>
#include <vector>

#include "designspace/variation_axes.h"
#include "font/font_container.h"
#include "glyph/glyph_metrics.h"
#include "glyph/outline_elements.h"
#include "tables/cff_document_conversion.h"
#include "tables/cff_fixture.h"
#include "tables/sfnt_fixture.h"
#include "tables/table_cff.h"
#include "support/quadratic_layer.h"

namespace vellumite {
namespace {

using testing::TContourPoints;

// One glyph of test data. Contours hold points as {x, y, on-curve}; two off-curve points in a row
// imply an on-curve point midway between them, and an empty list means a glyph without outline.
struct TDocGlyph {
    const char* Name;
    int32_t Width;
    std::vector<TContourPoints> Contours;
};

// Puts the contours (quadratic) and the width into aGlyph's layer at aMaster.
void FillLayer(TGlyphContainer& aGlyph, TFontMaster* aMaster, const TDocGlyph& aData)
{
    // Both the sample document's default master and the second master of a later test are filled
    // through here, so the two get their outlines in the same way.
    testing::FillQuadraticLayer(aGlyph, aMaster, aData.Width, aData.Contours);
}

// The glyphs after .notdef and space of the sample document. Control points are chosen
// so that (end + 2 * control) / 3 is a whole number: the cubic form is exact.
const std::vector<TDocGlyph>& SampleGlyphs()
{
    // Built once and shared by reference, so tests may read it but must copy an entry before
    // changing it. The order matters: entry k becomes glyph k + 2 of the document. For the arch of
    // A the cubic control points are (0 + 2 * 300) / 3 = 200, (0 + 2 * 600) / 3 = 400 and (600 + 2
    // * 300) / 3 = 400, 400. In "o" the implied point is (400, 150), which gives whole numbers as
    // well.
    static const std::vector<TDocGlyph> glyphs = {
        // a quadratic arch
        {"A", 640, {{{0, 0, true}, {300, 600, false}, {600, 0, true}}}},
        // lines only, as wide as the default width: no width operand
        {"bar", 200, {{{50, 0, true}, {150, 0, true}, {150, 700, true}, {50, 700, true}}}},
        // two control points in a row (an implied on-curve point between them), two contours
        {"o", 520,
         {{{100, 0, true}, {400, 0, false}, {400, 300, false}, {100, 300, true}},
          {{200, 100, true}, {200, 200, true}, {300, 200, true}}}},
        // no outline
        {"blank", 0, {}},
        // a name that differs from the one before only in case
        {"O", 700, {{{0, 0, true}, {0, 600, false}, {600, 600, true}, {600, 0, true}}}},
    };
    return glyphs;
}

// A new font (.notdef with its box, space) and the sample glyphs, with names, values
// and the underline of the default master.
struct TSampleDocument {
    TFontContainer Font;

    TSampleDocument()
    {
        Font.Init(false, 0);
        // The glyphs are appended behind the two that the new font already has, inside one update
        // bracket that is closed once all layers are filled.
        Font.BeginUpdate();
        for (const TDocGlyph& data : SampleGlyphs()) {
            TGlyphContainer* glyph = Font.AddGlyph();
            glyph->SetName(QString::fromLatin1(data.Name));
            // The outlines go in as quadratic curves and stay so until a test calls ForceCubic.
            FillLayer(*glyph, Font.FontMasters()->DefaultMaster(), data);
        }
        Font.EndUpdate(false);
        TVarInstance& instance = *Font.GetDefaultVarInstance();
        // Each name gets a different text, so a value copied from the wrong name record shows up
        // in the comparisons.
        instance.NamePostScript().ForceName(QStringLiteral("MyHand-BoldCondensedItalic"));
        // Three characters longer than the 26 that the font entry keeps, so the cut is exercised.
        instance.NameFullFontName().ForceName(QStringLiteral("My Hand Bold Condensed Italic"));  // 29
        instance.NameFontFamily().ForceName(QStringLiteral("My Hand"));
        instance.NameFontSubfamily().ForceName(QStringLiteral("Bold Condensed Italic"));
        // Below the 600 from which the weight alone makes a font bold, so here only the selection
        // bit can do it.
        instance.SetWeightClass(500);
        // In OS/2 fsSelection 0x20 is the bold bit and 0x01 the italic bit.
        instance.SetSelection(0x20 | 0x01);
        Font.GlobalMetrics().NameCopyright().ForceName(QStringLiteral("(c) 2026 Someone"));
        // A 16.16 fixed-point number: 0x00018000 / 0x10000 = 1.5, written to the table as the
        // version "1.500".
        Font.GlobalMetrics().SetFontRevision(0x00018000);
        TVariationMetrics& metrics = Font.FontMasters()->DefaultMaster()->Metrics();
        // Position and thickness are kept as the document states them. The font entry holds the
        // middle of the stroke instead: -100 - 50 / 2 = -125.
        metrics.SetUnderlinePosition(-100);
        metrics.SetUnderlineThickness(50);
    }

    // The exporter's step before the conversion: every outline made cubic.
    void ForceCubic()
    {
        // Changes the glyphs in place. Whatever needs the quadratic points, such as PythonGlyphs,
        // has to read them before this runs.
        Font.BeginUpdate();
        for (int32_t i = 0; i < Font.Count(); ++i) Font.Items(i)->ForceCubicBezierCurves();
        Font.EndUpdate(false);
    }
};

// Figures set by hand and not computed from the sample glyphs, so each can be recognised where it
// lands in the table.
TCalculatedProperties SampleFigures()
{
    TCalculatedProperties figures;
    // Becomes the nominal width of the font entry, from which the widths in the charstrings are
    // counted.
    figures.AvgCharWidth = 480;
    // The order is left, lowest y, right, highest y; the member named Bottom holds the highest y,
    // 800.2. The halves test the conversion to whole numbers: -200.5 has to come out as -200 and
    // 900.5 as 900, so rounding halves away from zero would fail.
    figures.BoundingBoxInfo.BoundingBox = {-0.4, -200.5, 900.5, 800.2};
    return figures;
}

TEST(CFFDocument, ValuesComeFromTheDefaultInstanceTheFontAndTheMaster)
{
    TSampleDocument doc;
    // A null master selects the default one; the explicit call further down has to agree with it.
    const TCFFConversionValues v = CFFConversionValues(doc.Font, nullptr, SampleFigures());
    EXPECT_EQ(v.PostScriptName, QStringLiteral("MyHand-BoldCondensedItalic"));
    EXPECT_EQ(v.FullFontName, QStringLiteral("My Hand Bold Condensed Italic"));
    EXPECT_EQ(v.FamilyName, QStringLiteral("My Hand"));
    EXPECT_EQ(v.SubfamilyName, QStringLiteral("Bold Condensed Italic"));
    EXPECT_EQ(v.Copyright, QStringLiteral("(c) 2026 Someone"));
    EXPECT_EQ(v.FontRevision.Raw(), 0x00018000u);
    EXPECT_EQ(v.WeightClass, 500);
    EXPECT_EQ(v.FsSelection, 0x21);
    // Still the document's own position. The shift to the middle of the stroke happens only when
    // the entry is filled, as the -125 below shows.
    EXPECT_EQ(v.UnderlineOffset, -100);
    EXPECT_EQ(v.UnderlineSize, 50);
    EXPECT_EQ(v.UnitsPerEm, 2048);
    EXPECT_EQ(v.AvgCharWidth, 480);
    // The box is still fractional at this stage; it becomes whole in the font entry.
    EXPECT_EQ(v.BoundingBox.Right, 900.5);
    // The two glyphs a new font starts with come first, then the samples in the order they were
    // added.
    QStringList names = {".notdef", "space"};
    for (const TDocGlyph& g : SampleGlyphs()) names << QString::fromLatin1(g.Name);
    EXPECT_EQ(v.GlyphNames, names);
    // The default master named explicitly gives the same.
    const TCFFConversionValues w =
        CFFConversionValues(doc.Font, doc.Font.FontMasters()->DefaultMaster(), SampleFigures());
    EXPECT_EQ(w.UnderlineOffset, -100);
    EXPECT_EQ(w.GlyphNames, names);

    // Filled into the entry: the full name cut, the version, bold by the selection bit,
    // the underline's position at its middle.
    TTableCFF table;
    // The glyphs are still quadratic here. The checks that follow read the entry's values and the
    // size of the charset, not the outlines.
    ConvertFontToCFF(doc.Font, nullptr, SampleFigures(), table);
    const TCFFFontEntry& e = *table.CFFFont().Entries(0);
    EXPECT_EQ(e.Name(), QStringLiteral("MyHand-BoldCondensedItalic"));
    EXPECT_EQ(e.FullFontName(), QStringLiteral("My Hand Bold Condensed Ita"));
    EXPECT_EQ(e.Version(), QStringLiteral("1.500"));
    // The entry's weight text is the subfamily name, not something derived from the weight class
    // 500.
    EXPECT_EQ(e.Weight(), QStringLiteral("Bold Condensed Italic"));
    EXPECT_TRUE(e.ForceBold());
    EXPECT_EQ(e.UnderlinePosition(), -125);
    EXPECT_EQ(e.UnderlineThickness(), 50);
    EXPECT_EQ(e.FontBBox().Left, 0);
    EXPECT_EQ(e.FontBBox().Bottom, 800);
    // A glyph exactly this wide needs no width in its charstring; any other stores its difference
    // from the nominal width, for example 640 - 480 = 160.
    EXPECT_EQ(e.DefaultWidthX(), 200);
    EXPECT_EQ(e.NominalWidthX(), 480);
    // The count includes .notdef, so it equals the number of glyphs in the document: 7.
    EXPECT_EQ(e.CharSet().Count(), names.size());
}

TEST(CFFDocument, MissingNamesAreEmptyAndWeightDecidesBold)
{
    TSampleDocument doc;
    TVarInstance& instance = *doc.Font.GetDefaultVarInstance();
    instance.NamePostScript().Clear();
    instance.SetSelection(0);
    // Either condition is enough for bold: a weight of at least 600, or selection bit 0x20. 600
    // and 599 sit on both sides of the limit, and the last case shows that the italic bit does not
    // count.
    const struct {
        int32_t Weight;
        uint16_t Selection;
        bool Bold;
    } cases[] = {{600, 0, true}, {599, 0, false}, {500, 0x20, true}, {500, 0x01, false}};
    for (const auto& c : cases) {
        instance.SetWeightClass(c.Weight);
        instance.SetSelection(c.Selection);
        // A new table for each case, so no flag can remain from the case before.
        TTableCFF table;
        ConvertFontToCFF(doc.Font, nullptr, SampleFigures(), table);
        EXPECT_EQ(table.CFFFont().Entries(0)->ForceBold(), c.Bold) << c.Weight << " " << c.Selection;
        // The cleared PostScript name gives an empty entry name and no replacement text. In Qt a
        // null QString compares equal to an empty one.
        EXPECT_EQ(table.CFFFont().Entries(0)->Name(), QString());
    }
}

TEST(CFFDocument, GlyphsAreTheLayersAtTheMasterWithTheirWidths)
{
    TSampleDocument doc;
    doc.ForceCubic();
    TCFFDocumentGlyphs glyphs(doc.Font, nullptr);
    // Stops the test here if the counts differ, as the loop uses the same index for both sides.
    ASSERT_EQ(glyphs.GlyphCount(), doc.Font.Count());
    for (int32_t i = 0; i < glyphs.GlyphCount(); ++i) {
        TGlyphLayerMaster* layer = doc.Font.Items(i)->Layers().DefaultMaster();
        // asked in either order, for the same glyph
        const int32_t width = glyphs.AdvanceWidth(i);
        TOutlineElements* outline = glyphs.GlyphOutline(i);
        EXPECT_EQ(width, layer->Metrics().IntValueAW()) << i;
        // Compares addresses: the outline handed out is the layer's own, not a copy, so the
        // document has to outlive its use.
        EXPECT_EQ(outline, &layer->Outline()->Elements()) << i;
    }
    // The space of the new font, whose width the sample data does not set; the next index is A,
    // the first sample glyph.
    EXPECT_EQ(glyphs.AdvanceWidth(1), 550);
    EXPECT_EQ(glyphs.AdvanceWidth(2), 640);
}

TEST(CFFDocument, ASecondMasterGivesItsOwnLayersAndUnderline)
{
    TSampleDocument doc;
    TVariationAxis* axis = doc.Font.VariationAxes().AddVariationAxis(-1);
    axis->InitByTag(QStringLiteral("wght"));
    // The default lies at the minimum, so the default master sits at the light end and the axis
    // reaches only upwards, to 700.
    axis->minValue = 400;
    axis->defaultValue = 400;
    axis->maxValue = 700;
    // Masters and instances are each told about the new axis at index 0 before a master is
    // requested on it.
    doc.Font.FontMasters()->AddVariationAxis(0);
    doc.Font.VarInstances().AddVariationAxis(0);
    TVarTuple boldTuple{1};
    TFontMaster* bold = doc.Font.FontMasters()->ForceMaster(boldTuple, false);
    // If the default master came back, the lines below would overwrite its underline and layers,
    // and the comparison of the two masters would prove nothing.
    ASSERT_NE(bold, doc.Font.FontMasters()->DefaultMaster());
    bold->Metrics().SetUnderlinePosition(-75);
    bold->Metrics().SetUnderlineThickness(50);
    doc.Font.BeginUpdate();
    for (int32_t i = 0; i < doc.Font.Count(); ++i) {
        // .notdef and space have no sample entry: in the bold master they get no contours and a
        // width of 0 + 60.
        TDocGlyph wide{"", 0, {}};
        if (i >= 2) wide = SampleGlyphs()[static_cast<size_t>(i - 2)];
        // Every bold width differs from the sample's by 60, so a width taken from the wrong layer
        // is visible in the charstring bytes.
        wide.Width += 60;
        FillLayer(*doc.Font.Items(i), bold, wide);
    }
    doc.Font.EndUpdate(false);
    // Has to follow the filling of the bold layers, which adds quadratic contours again.
    doc.ForceCubic();

    const TCFFConversionValues v = CFFConversionValues(doc.Font, bold, SampleFigures());
    EXPECT_EQ(v.UnderlineOffset, -75);
    TTableCFF table;
    ConvertFontToCFF(doc.Font, bold, SampleFigures(), table);
    EXPECT_EQ(table.CFFFont().Entries(0)->UnderlinePosition(), -100);  // -75 - 50 div 2
    TTableCFF read;
    // Reads the saved bytes back into a second table, so the checks cover what was written and not
    // just what the conversion left in memory.
    read.LoadFromBytes(table.SavedBytes());
    ASSERT_NE(read.FirstFont(), nullptr);
    EXPECT_EQ(read.FirstFont()->UnderlinePosition(), -100);
    // Each charstring carries the bold layer's width: 640 + 60 - 480 for A, 200 + 60 - 480 for bar.
    EXPECT_EQ(read.FirstFont()->CharStrings().Item(2).Bytes().left(2).toHex(), QByteArray("f7") + "70");
    // The first operand is the width. In Type 2 charstrings fb 70 means -(0x70) - 108 = -112 - 108
    // = -220, and f7 70 above is 112 + 108 = 220. At 260 units bar no longer has the default width
    // 200, so it now carries an operand.
    EXPECT_EQ(read.FirstFont()->CharStrings().Item(3).Bytes().left(2).toHex(), QByteArray("fb") + "70");
    // The default master written instead: A without the extra width.
    TTableCFF regular;
    ConvertFontToCFF(doc.Font, nullptr, SampleFigures(), regular);
    TTableCFF readRegular;
    readRegular.LoadFromBytes(regular.SavedBytes());
    // f7 34 is 0x34 + 108 = 52 + 108 = 160, which is 640 - 480. Converting for the bold master
    // first has not changed what the default master yields.
    EXPECT_EQ(readRegular.FirstFont()->CharStrings().Item(2).Bytes().left(2).toHex(), QByteArray("f7") + "34");
}

// ---------------------------------------------------------------------------
// Judged by the peers

// The quadratic contours of the sample glyphs as a Python literal: per glyph its name,
// width and contours of (x, y, on) points.
QString PythonGlyphs(const TSampleDocument& aDoc)
{
    QStringList glyphs;
    for (int32_t i = 0; i < aDoc.Font.Count(); ++i) {
        TGlyphLayerMaster* layer = aDoc.Font.Items(i)->Layers().DefaultMaster();
        QStringList contours;
        TOutlineElements& elements = layer->Outline()->Elements();
        for (int32_t e = 0; e < elements.Count(); ++e) {
            TOutlinePath* path = nullptr;
            // Only paths are listed; an element of another kind is passed over and does not appear
            // in the literal.
            if (!elements.ElementAsPath(e, path)) continue;
            QStringList points;
            const TContour& c = path->Contour();
            for (int32_t p = 0; p < c.Count(); ++p)
                points << QStringLiteral("(%1,%2,%3)")
                              .arg(c.Items(p).Coordinate.X)
                              .arg(c.Items(p).Coordinate.Y)
                              .arg(c.Items(p).OnCurve ? "True" : "False");
            contours << "[" + points.join(',') + "]";
        }
        // Gives for example ('bar', 200, [[(50,0,True),...]]), and ('blank', 0, []) for a glyph
        // without contours. The name goes between single quotes as it is, so it must not contain
        // one.
        glyphs << QStringLiteral("('%1', %2, [%3])")
                      .arg(aDoc.Font.Items(i)->Name())
                      .arg(layer->Metrics().IntValueAW())
                      .arg(contours.join(','));
    }
    return "[" + glyphs.join(",\n") + "]";
}

TEST(CFFDocument, WrittenTableReadsInFontToolsPassesOTSAndRendersLikeTheTrueTypeOutlines)
{
    TSampleDocument doc;
    // Taken before ForceCubic, because afterwards the layers no longer hold the quadratic points
    // that the reference outlines are drawn from.
    const QString quadratic = PythonGlyphs(doc);
    doc.ForceCubic();
    TTableCFF table;
    ConvertFontToCFF(doc.Font, nullptr, SampleFigures(), table);
    const QByteArray cff = table.SavedBytes();

    // Holds font.cff written here and the two fonts the script saves; the directory is removed
    // when the test ends.
    QTemporaryDir dir;
    ASSERT_TRUE(sfnt::SaveFile(dir.filePath("font.cff"), cff));
    QString out;
    // The script appends to a short prologue that defines folder and glyphs. It is added after
    // arg() has run, so its own percent signs are left alone. It saves twin.ttf from the quadratic
    // points, decodes font.cff, prints the values checked below, compares each glyph's width and
    // segments, then puts the table into ours.otf. Both fonts come from the same frame function
    // with the same glyph order, so glyph n of one matches glyph n of the other.
    ASSERT_TRUE(RunPython(QStringLiteral("folder = '%1'\nglyphs = %2\n").arg(dir.path(), quadratic) + R"(
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.pens.recordingPen import RecordingPen
from fontTools.cffLib import CFFFontSet
from fontTools.misc.psCharStrings import T2CharString
from fontTools.pens.reverseContourPen import ReverseContourPen
from fontTools.ttLib import newTable, TTFont
import io
names = [g[0] for g in glyphs]
widths = {g[0]: g[1] for g in glyphs}
def draw(pen, contours):
    for c in contours:
        # start at an on-curve point
        k = next(i for i, p in enumerate(c) if p[2])
        c = c[k:] + c[:k]
        pen.moveTo(c[0][:2])
        offs = []
        for p in c[1:] + [c[0]]:
            if p[2]:
                if offs: pen.qCurveTo(*[o[:2] for o in offs], p[:2]); offs = []
                else: pen.lineTo(p[:2])
            else: offs.append(p)
        if offs: pen.qCurveTo(*[o[:2] for o in offs], c[0][:2])
        pen.closePath()
# the left side bearings of the TrueType outlines, where FreeType puts them
def bearings():
    lsb = {}
    for n, w, contours in glyphs:
        xs = [p[0] for c in contours for p in c]
        lsb[n] = int(min(xs)) if xs else 0
    return lsb
lsb = bearings()
def frame(ttf):
    fb = FontBuilder(2048, isTTF=ttf)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({0x20: 'space', 0x41: 'A', 0x4F: 'O', 0x6F: 'o', 0x7C: 'bar'})
    if ttf:
        g = {}
        for n, w, contours in glyphs:
            pen = TTGlyphPen(None); draw(pen, contours); g[n] = pen.glyph()
        fb.setupGlyf(g)
    else:
        fb.setupCFF('MyHand', {}, {n: T2CharString(program=['endchar']) for n in names}, {})
    fb.setupHorizontalMetrics({n: (w, lsb[n]) for n, w, c in glyphs})
    fb.setupHorizontalHeader(ascent=1600, descent=-450)
    fb.setupNameTable({'familyName': 'My Hand', 'styleName': 'Bold'})
    fb.setupOS2()
    fb.setupPost()
    return fb.font
ttf = frame(True)
ttf.save(folder + '/twin.ttf')
# the CFF table alone, as fontTools reads it
cff = CFFFontSet()
data = open(folder + '/font.cff', 'rb').read()
cff.decompile(io.BytesIO(data), None)
top = cff.topDictIndex[0]
print('Name', cff.fontNames[0])
print('FullName', top.FullName, '|FamilyName', top.FamilyName, '|Weight', top.Weight, '|Version', top.version, '|Notice', getattr(top, 'Copyright', ''))
print('FontMatrix', ' '.join('%g' % v for v in top.FontMatrix))
print('Underline', top.UnderlinePosition, top.UnderlineThickness)
print('FontBBox', top.FontBBox)
print('Charset', ' '.join(top.charset))
print('Private', top.Private.defaultWidthX, top.Private.nominalWidthX)
# every glyph: the width in its charstring and its drawing against the quadratic
# outline made cubic with (A + 2Q) / 3 and (D + 2Q) / 3
class Cubic(RecordingPen):
    def qCurveTo(self, *pts):
        start = self.current
        from fontTools.pens.basePen import decomposeQuadraticSegment
        for q, d in decomposeQuadraticSegment(pts):
            c1 = (start[0] + 2 * q[0]) / 3, (start[1] + 2 * q[1]) / 3
            c2 = (d[0] + 2 * q[0]) / 3, (d[1] + 2 * q[1]) / 3
            self.value.append(('curveTo', (c1, c2, d))); start = d
        self.current = start
    def moveTo(self, p): self.current = p; self.value.append(('moveTo', (p,)))
    def lineTo(self, p): self.current = p; self.value.append(('lineTo', (p,)))
def normal(value):
    # Contours as closed rings of segments (the closing line made explicit), each ring
    # started at its smallest point and the rings sorted: start points and the order
    # of contours do not matter, the segments and their direction do.
    rings = []; ring = None
    def close():
        if ring is None: return
        start, segs = ring
        if not segs or segs[-1][-1] != start: segs.append(('lineTo', start))
        starts = [start] + [s[-1] for s in segs[:-1]]
        k = min(range(len(segs)), key=lambda i: starts[i])
        rings.append(tuple(segs[k:] + segs[:k]))
    for op, pts in value:
        pts = tuple((round(x), round(y)) for x, y in pts)
        if op == 'moveTo':
            close(); ring = (pts[0], [])
        elif op in ('lineTo', 'curveTo'):
            ring[1].append((op,) + pts)
        else:
            close(); ring = None
    close()
    return sorted(rings)
bad = 0; badwidth = 0
for n, w, contours in glyphs:
    cs = top.CharStrings[n]
    theirs = RecordingPen(); cs.draw(theirs)
    if cs.width != w: badwidth += 1; print('width', n, cs.width, w)
    # PostScript outlines run the other way round: the cubic conversion reverses them.
    expected = Cubic(); draw(ReverseContourPen(expected), contours)
    if normal(theirs.value) != normal(expected.value):
        bad += 1; print('glyph', n, normal(theirs.value), normal(expected.value))
print('glyphs %d drawn apart %d widths apart %d' % (len(glyphs), bad, badwidth))
otf = frame(False)
t = newTable('CFF '); t.decompile(data, otf); otf['CFF '] = t
otf.save(folder + '/ours.otf')
)",
                          out))
        << out.toStdString();
    EXPECT_TRUE(out.contains("Name MyHand-BoldCondensedItalic\n")) << out.toStdString();
    // The texts keep their spaces; the full name is cut to 26 characters.
    EXPECT_TRUE(out.contains("FullName My Hand Bold Condensed Ita |FamilyName My Hand |Weight Bold Condensed Italic "
                             "|Version 1.500 |Notice (c) 2026 Someone\n"))
        << out.toStdString();
    // 1 / 2048 = 0.00048828125, shown with the six significant digits of %g.
    EXPECT_TRUE(out.contains("FontMatrix 0.000488281 0 0 0.000488281 0 0\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("Underline -125 50\n")) << out.toStdString();
    // The hand-set box made whole: -0.4, -200.5, 900.5 and 800.2 have all moved towards zero.
    EXPECT_TRUE(out.contains("FontBBox [0, -200, 900, 800]\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("Charset .notdef space A bar o blank O\n")) << out.toStdString();
    // Default and nominal width. fontTools adds the nominal width to a charstring's operand, or
    // takes the default when there is none; the widths compared in the next check rest on this
    // pair.
    EXPECT_TRUE(out.contains("Private 200 480\n")) << out.toStdString();
    // Counts .notdef and space as well as the five samples. On a mismatch the script prints the
    // glyph with both forms, and that text appears in the failure message.
    EXPECT_TRUE(out.contains("glyphs 7 drawn apart 0 widths apart 0")) << out.toStdString();

    QByteArray ours, twin;
    {
        // Both files are written by the script, so they can be read only after it has succeeded.
        QFile a(dir.filePath("ours.otf")), b(dir.filePath("twin.ttf"));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        ours = a.readAll();
        twin = b.readAll();
    }
    QString ots;
    EXPECT_TRUE(sfnt::OtsAccepts(ours, ots)) << ots.toStdString();
    // FreeType's CFF and TrueType rasterizers differ by a few coverage levels along the
    // edges (even of straight lines): the ink of each glyph agrees within one pixel's
    // worth of coverage; the points themselves are judged exactly by fontTools above.
    EXPECT_EQ(cff::FreeTypeDifferences(twin, ours, 1.0), QStringLiteral("0 of 7"));
}

} // namespace
} // namespace vellumite
