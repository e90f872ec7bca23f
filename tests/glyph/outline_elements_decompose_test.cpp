// Decomposition of real composites judged by fontTools: the glyphs of DejaVu Sans are
// dumped by fontTools into our model, decomposed by it, and drawn by fontTools' own
// glyph drawing next to its DecomposingRecordingPen output.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/python_reference.h"
#include "glyph_test_font.h"

namespace vellumite {
namespace {

using testing::TTestFont;
using testing::TTestGlyph;

// The scripts hold their own copies of this path, and they are started here without a path
// argument. Changing the constant alone would move the existence check and leave the font that is
// read as it was.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Composites with one level of components and with nested ones.
const QStringList kTargets = {"Aacute",  "Ccedilla", "Atilde",  "onehalf", "uni01D5", "uni01D6",   "uni01DE",
                              "uni01C4", "uni022A",  "uni01EC", "aringacute", "napostrophe", "uni01E0"};

// fontTools dumps every glyph the targets need: contours (x, y, on-curve) or
// components (name, 2x2, offsets).
const char* kDumpScript = R"PY(
import sys, json
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1] if len(sys.argv) > 1 else '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')
glyf = font['glyf']
targets = sys.stdin.read().split()
out = {}
todo = list(targets)
while todo:
    name = todo.pop()
    if name in out: continue
    g = glyf[name]
    if g.isComposite():
        comps = []
        for c in g.components:
            t = getattr(c, 'transform', [[1, 0], [0, 1]])
            comps.append({'base': c.glyphName, 'xx': t[0][0], 'xy': t[0][1], 'yx': t[1][0], 'yy': t[1][1],
                          'dx': getattr(c, 'x', 0), 'dy': getattr(c, 'y', 0), 'xy_values': not hasattr(c, 'firstPt')})
            todo.append(c.glyphName)
        out[name] = {'components': comps}
    else:
        contours = []
        if g.numberOfContours > 0:
            start = 0
            for end in g.endPtsOfContours:
                contours.append([[g.coordinates[i][0], g.coordinates[i][1], bool(g.flags[i] & 1)]
                                 for i in range(start, end + 1)])
                start = end + 1
        out[name] = {'contours': contours}
print(json.dumps(out))
)PY";

// Reads {name: [[x, y, on], ...] contours} of ours, and compares fontTools' drawing of
// them with its decomposition of the font's glyph.
const char* kJudgeScript = R"PY(
import sys, json
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphCoordinates
from fontTools.pens.recordingPen import RecordingPen, DecomposingRecordingPen
font = TTFont('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')
gs = font.getGlyphSet()
ours = json.loads(sys.stdin.read())
bad = []
def close(a, b):
    if len(a) != len(b): return False
    for (op1, args1), (op2, args2) in zip(a, b):
        if op1 != op2 or len(args1) != len(args2): return False
        for p, q in zip(args1, args2):
            if abs(p[0] - q[0]) > 1e-6 or abs(p[1] - q[1]) > 1e-6: return False
    return True
for name, contours in ours.items():
    ref = DecomposingRecordingPen(gs)
    gs[name].draw(ref)
    g = Glyph()
    g.numberOfContours = len(contours)
    coords, flags, ends = [], [], []
    for c in contours:
        for x, y, on in c:
            coords.append((x, y)); flags.append(1 if on else 0)
        ends.append(len(coords) - 1)
    g.coordinates = GlyphCoordinates(coords)
    g.flags = bytearray(flags)
    g.endPtsOfContours = ends
    g.program = None
    mine = RecordingPen()
    g.draw(mine, None)
    if not close(ref.value, mine.value):
        bad.append(name)
print(json.dumps({'checked': len(ours), 'bad': bad}))
)PY";

// Loads the dumped glyphs into a test font and has fontTools judge the outlines the tests derive
// from them. Contours travel both ways as JSON: a glyph name with a list of contours, each a list
// of x, y and an on-curve flag.
class DejaVuDecomposition : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests can rely on a filled
        // font.
        if (!QFile::exists(QString::fromLatin1(kDejaVu))) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        const QString dump = PythonOutput(QString::fromUtf8(kDumpScript), kTargets.join(" "));
        // Text that is not valid JSON parses to an empty object. The assertion below catches that
        // and prints what the script really wrote.
        const QJsonObject glyphs = QJsonDocument::fromJson(dump.toUtf8()).object();
        ASSERT_FALSE(glyphs.isEmpty()) << dump.toStdString();
        // All glyphs are created before any is filled, because a component may refer to a glyph
        // that comes later in key order: Aacute sorts before acute.
        for (const QString& name : glyphs.keys()) fFont.Add(name);
        for (const QString& name : glyphs.keys()) {
            TTestGlyph* glyph = fFont.Glyph(name);
            const QJsonObject g = glyphs[name].toObject();
            // A dumped glyph has either contours or components. The absent key reads as an empty
            // array, so one of the two loops simply does nothing.
            for (const QJsonValue& c : g["contours"].toArray()) {
                TOutlinePath* path = glyph->Elements().AddPath(bcQuadraticTTF);
                for (const QJsonValue& p : c.toArray()) {
                    const QJsonArray xyOn = p.toArray();
                    // The points keep the font's order and starting point, since the judge
                    // compares drawing commands one by one.
                    path->Contour().AddNewPointDouble(xyOn[0].toDouble(), xyOn[1].toDouble(), xyOn[2].toBool());
                }
            }
            for (const QJsonValue& v : g["components"].toArray()) {
                const QJsonObject c = v.toObject();
                TCompositeMember& m = glyph->Elements().AddComponent()->Component();
                m.SetGlyph(fFont.Glyph(c["base"].toString()));
                m.xScale = c["xx"].toDouble();
                // The dump names the matrix entries after fontTools, with xy as the x row's second
                // entry and yx as the y row's first. Swapping these two would transpose the matrix
                // and go unnoticed in components that are merely moved or scaled.
                m.scale01 = c["xy"].toDouble();
                m.scale10 = c["yx"].toDouble();
                m.yScale = c["yy"].toDouble();
                m.offsetX = c["dx"].toDouble();
                m.offsetY = c["dy"].toDouble();
                // This is false for a component attached by point numbers. Such a component has no
                // x and y in the font, so the dump gives it offsets of 0.
                m.AreXYValues = c["xy_values"].toBool();
            }
        }
    }

    // Our contours of each named glyph, as the judge reads them.
    static QJsonArray ContoursJson(const TOutlineElements& aPaths) {
        QJsonArray contours;
        for (int i = 0; i < aPaths.Count(); ++i) {
            const TOutlinePath* p = aPaths[i]->AsPath();
            EXPECT_NE(p, nullptr);
            // EXPECT_NE records the failure but does not leave the function, so a component left
            // in the list has to be passed over before it is dereferenced.
            if (!p) continue;
            QJsonArray points;
            for (int k = 0; k < p->Contour().Count(); ++k) {
                const TTrueTypePoint& pt = p->Contour().Items(k);
                points.append(QJsonArray{pt.Coordinate.X, pt.Coordinate.Y, pt.OnCurve});
            }
            contours.append(points);
        }
        return contours;
    }

    QJsonObject Judge(const QJsonObject& aOurs) {
        // The names and contours go to the script on its standard input; what it prints is an
        // object with the number of glyphs checked and the names that differ.
        const QString verdict =
            PythonOutput(QString::fromUtf8(kJudgeScript), QString::fromUtf8(QJsonDocument(aOurs).toJson()));
        return QJsonDocument::fromJson(verdict.toUtf8()).object();
    }

    // GoogleTest builds a new fixture object for each test, so a test may change these glyphs
    // without affecting the others.
    TTestFont fFont;
};

TEST_F(DejaVuDecomposition, DecomposedOutlinesEqualFontTools) {
    QJsonObject ours;
    for (const QString& name : kTargets) {
        TTestGlyph* g = fFont.Glyph(name);
        ASSERT_NE(g, nullptr) << name.toStdString();
        // A target without components would pass unchanged and prove nothing about decomposition.
        ASSERT_GT(g->Elements().OutlineComponents().Count(), 0) << name.toStdString();
        TOutlineElements paths(nullptr);
        g->Elements().Decompose(paths);
        ours[name] = ContoursJson(paths);
    }
    const QJsonObject verdict = Judge(ours);
    // The count shows that the judge really went through every target, because a verdict that
    // could not be read would have an empty list of differences too.
    EXPECT_EQ(verdict["checked"].toInt(), kTargets.size());
    EXPECT_TRUE(verdict["bad"].toArray().isEmpty()) << QJsonDocument(verdict["bad"].toArray()).toJson().toStdString();

    // The judge tells a component placed one unit off.
    TTestGlyph* c = fFont.Glyph("Ccedilla");
    // This moves a component of the font's own glyph, so it has to come after the comparison
    // above. One unit is far beyond the judge's tolerance of 1e-6.
    c->Elements()[1]->MoveElement(1, 0);
    TOutlineElements moved(nullptr);
    c->Elements().Decompose(moved);
    const QJsonObject control = Judge(QJsonObject{{"Ccedilla", ContoursJson(moved)}});
    // The control expects exactly this name, which shows that the judge can fail and that an empty
    // list above means something.
    EXPECT_EQ(control["bad"].toArray(), QJsonArray{"Ccedilla"});
}

TEST_F(DejaVuDecomposition, ConvertToSimpleAndDecomposeElementAgree) {
    QJsonObject ours;
    for (const QString& name : kTargets) {
        // Decomposing each component in place leaves paths only, in the same outline.
        TTestGlyph* g = fFont.Glyph(name);
        // The work is done on a copy that belongs to the same outline, so the glyph in the font
        // keeps its components and can still be used by other targets.
        TOutlineElements copy(g->fOutline.get());
        copy.Assign(g->Elements());
        // Each pass takes out the first component and appends its paths at the end. For two
        // components c0 and c1 the list goes from c0 c1 to c1 p0 and then to p0 p1, which keeps
        // the contour order the judge expects.
        while (copy.OutlineComponents().Count() > 0) {
            TOutlineComponent* c = nullptr;
            // The call hands the component back through its argument. The loop condition has made
            // sure that there is one to find.
            copy.FindFirstComponent(c);
            copy.DecomposeElement(c->ElementIndex());
        }
        ours[name] = ContoursJson(copy);
    }
    const QJsonObject verdict = Judge(ours);
    EXPECT_TRUE(verdict["bad"].toArray().isEmpty()) << QJsonDocument(verdict["bad"].toArray()).toJson().toStdString();
}

TEST_F(DejaVuDecomposition, FlatteningLeavesOneLevelAndTheSameShape) {
    QJsonObject ours;
    for (const QString& name : kTargets) {
        TTestGlyph* g = fFont.Glyph(name);
        TOutlineElements flat(g->fOutline.get());
        // The identity matrix adds no placement of its own at the top, so the flattened components
        // carry just the transformations gathered on the way down.
        g->Elements().AddFlattened(flat, TCM::Identity());
        for (int i = 0; i < flat.Count(); ++i) {
            const TOutlineComponent* c = flat[i]->AsComponent();
            // Flattening may leave paths as well as components, and the one-level rule concerns
            // components.
            if (!c) continue;
            ASSERT_NE(c->Component().fGlyph, nullptr);
            EXPECT_EQ(c->Component().fGlyph->MainOutlineElements()->OutlineComponents().Count(), 0)
                << name.toStdString();
            // The stored index has to follow the link to the new glyph; otherwise connecting the
            // composites again by index would bring back another glyph.
            EXPECT_EQ(c->Component().GlyphIndexOrg, c->Component().fGlyph->GetGlyphIndex());
        }
        TOutlineElements paths(nullptr);
        // Expanding the flattened list must give the same outline as expanding the nested one,
        // which shows that the transformations were combined correctly.
        flat.Decompose(paths);
        ours[name] = ContoursJson(paths);
    }
    const QJsonObject verdict = Judge(ours);
    EXPECT_TRUE(verdict["bad"].toArray().isEmpty()) << QJsonDocument(verdict["bad"].toArray()).toJson().toStdString();
}

TEST_F(DejaVuDecomposition, NestedCompositeKeepsItsOwnComponentsWhenSelectedForDecomposition) {
    // uni01D5 (U dieresis macron) refers to Udieresis, itself a composite.
    TTestGlyph* g = fFont.Glyph("uni01D5");
    ASSERT_NE(g, nullptr);
    int udieresis = -1;
    for (int i = 0; i < g->Elements().Count(); ++i) {
        const TOutlineComponent* c = g->Elements()[i]->AsComponent();
        // The nested composite is found by its structure, as the component whose glyph has
        // components itself, so the test does not depend on the order in the font.
        if (c && c->Component().fGlyph->MainOutlineElements()->OutlineComponents().Count() > 0) udieresis = i;
    }
    ASSERT_GE(udieresis, 0);
    const TCustomGlyphContainer* nested = g->Elements()[udieresis]->AsComponent()->Component().fGlyph;
    const int before = g->Elements().Count();
    // MainOutlineElements is called through a non-const pointer, hence the cast; the glyph is
    // merely read. Both counts are taken before the call that changes the list.
    const int nestedCount = const_cast<TCustomGlyphContainer*>(nested)->MainOutlineElements()->Count();
    TElementSelection sel;
    sel.AddSelection(udieresis);
    g->Elements().DecomposeSelectedComponents(sel);
    // One component leaves and the elements of its glyph take its place. With 2 elements and a
    // nested glyph of 2 that makes 2 - 1 + 2 = 3.
    EXPECT_EQ(g->Elements().Count(), before - 1 + nestedCount);
    // The nested glyph's components arrive as components, selected, at the end.
    for (int i = before - 1; i < g->Elements().Count(); ++i) {
        // Removing the component leaves before - 1 elements in front, so the new ones start at
        // that index.
        EXPECT_TRUE(g->Elements()[i]->Selected());
        EXPECT_NE(g->Elements()[i]->AsComponent(), nullptr);
    }
}

} // namespace
} // namespace vellumite
