// Kerning converters: glyph pairs of equal values grouped into class pairs (the H, I, N
// against O, C, G example, the side-bearing candidates, three pairs left alone, the
// diagonal block shrinking to one cell, the tie rules of the block search, values of
// every master kept), single adjustments grouped into "SingleClass" entries, and DejaVu
// Sans' kerning broken into glyph pairs and converted back: fontTools flattens the
// converted lookups to the same kerning.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <iostream>

#include "designspace/font_masters.h"
#include "glyph/glyph_layer.h"
#include "glyph/glyph_metrics.h"
#include "glyph/layer_outline.h"
#include "glyph/layer_stack.h"
#include "glyph/outline_elements.h"
#include "layout/feature_set.h"
#include "layout/glyph_class_list.h"
#include "designspace/axis_fixture.h"
#include "lookups/gpos_lookup_fixture.h"
#include "lookups/gpos_pair_lookup.h"
#include "lookups/gpos_single_lookup.h"
#include "lookups/kern_converters.h"

namespace vellumite {
namespace {

using namespace testing;

// "H I N|O C G=-30" per pair, classes by their glyph names, the values of every master.
QString Describe(const TGPOSPairList& aPairs) {
    QStringList out;
    for (const auto& p : aPairs) {
        QStringList first, second, values;
        for (const TGlyphContainer* g : p->ClassFirst()->Glyphs()) first << g->Name();
        for (const TGlyphContainer* g : p->ClassSecond()->Glyphs()) second << g->Name();
        for (int32_t i = 0; i < p->LayersFirst().Count(); ++i)
            values << QString::number(p->LayersFirst().Items(i)->Value().XAdvance());
        out << first.join(' ') + "|" + second.join(' ') + "=" + values.join('/');
    }
    return out.join(", ");
}

struct TPairFont {
    // Glyphs H I N M (right side bearings as given) and O C G Q (left side bearings).
    explicit TPairFont(std::vector<int> aRsb = {20, 20, 20, 20}, std::vector<int> aLsb = {30, 30, 30, 30})
        : Font({{".notdef", -1}, {"H", 'H'}, {"I", 'I'}, {"N", 'N'}, {"M", 'M'}, {"O", 'O'}, {"C", 'C'}, {"G", 'G'},
                {"Q", 'Q'}}) {
        testaxes::AddAxis(Font.Font().VariationAxes(), "wght", 100, 400, 900);
        TFontMasters& masters = *Font.Font().FontMasters();
        if (!masters.DefaultMaster()) masters.AddDefault();
        for (int i = 0; i < 8; ++i) {
            const int lsb = i < 4 ? 50 : aLsb[size_t(i - 4)];
            const int rsb = i < 4 ? aRsb[size_t(i)] : 50;
            TGlyphContainer* g = Font.Font().Items(i + 1);
            TGlyphLayerMaster* layer = g->Layers().ForceMaster(masters.DefaultMaster(), false);
            TContour& c = layer->Outline()->Elements().AddPath(bcQuadraticTTF)->Contour();
            c.AddNewPointDouble(lsb, 0, true);
            c.AddNewPointDouble(lsb, 700, true);
            c.AddNewPointDouble(lsb + 400, 700, true);
            c.AddNewPointDouble(lsb + 400, 0, true);
            layer->Outline()->Changed();
            layer->Metrics().InitMetrics(lsb, lsb + 400 + rsb, false);
        }
        lookup = dynamic_cast<TGPOSPairLookup*>(Font.Set().AddLookup(2));
        sub = static_cast<TGPOSPairLookupSub*>(lookup->AddSubTable());
    }
    TGPOSPair* Add(const char* aFirst, const char* aSecond, int16_t aValue) {
        TGlyphClassList& classes = Font.Classes();
        TGPOSPair* p = sub->Items().AddPair(classes.ForceByGlyph(Font.Glyph(aFirst)), classes.ForceByGlyph(Font.Glyph(aSecond)));
        p->LayersFirst().SetEmpty();
        p->LayersFirst().DefaultMaster()->Value().SetXAdvance(aValue);
        p->LayersSecond().SetEmpty();
        return p;
    }
    // Prepared as the subtable's AutoClass prepares it, then converted.
    int32_t Convert() {
        sub->Items().RebuildIds();
        sub->Items().SortByGlyphIndex();
        sub->Items().RemoveDuplicates();
        TAdvancedPairToClassKernConverter converter(&Font.Set());
        converter.ConvertPairLookupSub(*sub);
        sub->SortItems();
        return converter.BlocksMade();
    }
    TLayoutTestFont Font;
    TGPOSPairLookup* lookup = nullptr;
    TGPOSPairLookupSub* sub = nullptr;
};

} // namespace

TEST(KernConverters, NinePairsBecomeOneClassPair) {
    TPairFont f;
    for (const char* l : {"H", "I", "N"})
        for (const char* r : {"O", "C", "G"}) f.Add(l, r, -30);
    EXPECT_EQ(f.Convert(), 1);
    EXPECT_EQ(Describe(f.sub->Items()), "H I N|O C G=-30");
    const TGPOSPair& pair = *f.sub->Items().Items(0);
    EXPECT_TRUE(pair.ClassFirst()->Name().startsWith("PairClass")) << pair.ClassFirst()->Name().toStdString();
    EXPECT_TRUE(pair.ClassSecond()->Name().startsWith("PairClass"));
    EXPECT_EQ(pair.ClassFirst()->Source(), gcsAuto);
    EXPECT_TRUE(pair.LayersSecond().AllEmpty());
}

TEST(KernConverters, GridsThatOfferNoBlockOfFourStay) {
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> pairs;
        int blocks;
        const char* result;
    } cases[] = {
        {"three equal pairs", {{"H", "O"}, {"I", "O"}, {"N", "O"}}, 0, "H|O=-30, I|O=-30, N|O=-30"},
        // Four on the diagonal: the block shrinks to one cell, which becomes a glyph pair
        // of the same value; three are left and the next count stops.
        {"a diagonal", {{"H", "O"}, {"I", "C"}, {"N", "G"}, {"M", "Q"}}, 1, ""},
    };
    for (const auto& c : cases) {
        TPairFont f;
        for (const auto& [l, r] : c.pairs) f.Add(l, r, -30);
        EXPECT_EQ(f.Convert(), c.blocks) << c.what;
        if (*c.result) {
            EXPECT_EQ(Describe(f.sub->Items()), c.result) << c.what;
        }
        EXPECT_EQ(f.sub->Items().Count(), int(c.pairs.size())) << c.what;
        for (const auto& p : f.sub->Items()) EXPECT_TRUE(p->ClassFirst()->IsSingleClass() && p->ClassSecond()->IsSingleClass());
    }
}

TEST(KernConverters, OnEqualWeightsTheLineOfTheGreaterCodePointIsHidden) {
    // Rows H I N M (code points 72, 73, 78, 77), columns O C G Q (79, 67, 71, 81).
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> pairs;
        const char* result;
    } cases[] = {
        // Column G (71) against row N (78), then G against I (73): both times the row
        // goes, and H keeps its three columns.
        {"rows go", {{"H", "O"}, {"H", "C"}, {"H", "G"}, {"I", "O"}, {"N", "O"}}, "H|O C G=-30, I|O=-30, N|O=-30"},
        // Column Q (81) against row N (78): the column goes; then G against N and G
        // against I: the rows.
        {"a column goes", {{"H", "O"}, {"H", "G"}, {"H", "Q"}, {"I", "O"}, {"N", "O"}},
         "H|O G=-30, H|Q=-30, I|O=-30, N|O=-30"},
    };
    for (const auto& c : cases) {
        TPairFont f;
        for (const auto& [l, r] : c.pairs) f.Add(l, r, -30);
        EXPECT_EQ(f.Convert(), 1) << c.what;
        EXPECT_EQ(Describe(f.sub->Items()), c.result) << c.what;
    }
}

TEST(KernConverters, CandidateClassesFollowTheSideBearings) {
    // H and I end 20 units from their ink, N 35: two left candidates, {H, I} and {N}.
    TPairFont f({20, 20, 35, 20});
    for (const char* l : {"H", "I", "N"})
        for (const char* r : {"O", "C", "G"}) f.Add(l, r, -30);
    EXPECT_EQ(f.Convert(), 1);
    EXPECT_EQ(Describe(f.sub->Items()), "H I|O C G=-30, N|O=-30, N|C=-30, N|G=-30");
}

TEST(KernConverters, EveryMastersValuesAreKept) {
    TPairFont f;
    TFontMasters& masters = *f.Font.Font().FontMasters();
    TVarTuple boldAt{1};
    TFontMaster* bold = masters.ForceMaster(boldAt, false);
    for (const char* l : {"H", "I", "N"})
        for (const char* r : {"O", "C", "G"}) {
            TGPOSPair* p = f.Add(l, r, -30);
            // The H row kerns wider in the bold master.
            p->LayersFirst().ForceMaster(bold, false)->Value().SetXAdvance(std::string(l) == "H" ? -60 : -40);
        }
    EXPECT_EQ(f.Convert(), 1);
    EXPECT_EQ(Describe(f.sub->Items()), "H|O=-30/-60, H|C=-30/-60, H|G=-30/-60, I N|O C G=-30/-40");
}

TEST(KernConverters, SingleAdjustmentsOfOneValueShareAClass) {
    TLayoutTestFont font;
    auto* lookup = font.Set().AddLookup(1);
    auto* sub = static_cast<TGPOSSingleLookupSub*>(lookup->AddSubTable());
    const auto add = [&](const char* aGlyph, int16_t aValue) {
        TGPOSSingle* item = sub->Items().AddItem(font.Classes().ForceByGlyph(font.Glyph(aGlyph)));
        item->Layers().SetEmpty();
        item->Layers().DefaultMaster()->Value().SetXAdvance(aValue);
    };
    for (const char* g : {"zero", "one", "two", "three"}) add(g, 40);  // four: one class
    for (const char* g : {"a", "b", "c"}) add(g, 12);                  // three stay
    TAdvancedSingleToClassKernConverter converter(&font.Set());
    converter.Convert();
    QStringList seen;
    for (const auto& item : sub->Items())
        seen << (item->GlyphClass()->IsSingleClass() ? QStringLiteral("single") : item->GlyphClass()->Name().left(11));
    seen.sort();
    EXPECT_EQ(seen.join(' '), "SingleClass single single single");
}

// The class pairs leave the glyph pairs' subtable for class subtables behind it. Rows
// (first classes) whose second classes differ go to subtables of their own only when
// their columns are many: a matrix of nine columns each saves more than a subtable's
// header costs, one of two columns each does not.
TEST(KernConverters, ClassPairsMoveBehindTheGlyphPairsInSubtablesOfTheirOwnColumns) {
    QStringList names{QStringLiteral(".notdef")};
    for (int i = 0; i < 40; ++i) names << QStringLiteral("g%1").arg(i);
    const struct {
        int Columns;
        const char* Layout;
    } cases[] = {{9, "glyphs: g4|g5 / row A: 9 columns / row B: 9 columns"},
                 {2, "glyphs: g4|g5 / rows A B: 4 columns"}};
    for (const auto& c : cases) {
        const std::unique_ptr<TLayoutTestFont> font = FontWithGlyphs(names);
        TGPOSPairLookup* lookup = nullptr;
        auto* sub = NewSubtable<TGPOSPairLookup, TGPOSPairLookupSub>(*font, 2, lookup);
        TGlyphClassList& classes = font->Classes();
        const auto add = [&](TGlyphClass* aFirst, const char* aSecond, int16_t aValue) {
            TGPOSPair* p = sub->Items().AddPair(aFirst, classes.ForceByGlyph(font->Glyph(aSecond)));
            p->LayersFirst().SetEmpty();
            p->LayersFirst().DefaultMaster()->Value().SetXAdvance(aValue);
            p->LayersSecond().SetEmpty();
        };
        add(classes.ForceByGlyph(font->Glyph("g4")), "g5", -7);
        TGlyphClass* a = font->AddClass({"g0", "g1"}, "A");
        TGlyphClass* b = font->AddClass({"g2", "g3"}, "B");
        for (int i = 0; i < c.Columns; ++i) {
            add(a, QStringLiteral("g%1").arg(10 + i).toLatin1().constData(), int16_t(-10 - i));
            add(b, QStringLiteral("g%1").arg(25 + i).toLatin1().constData(), int16_t(-20 - i));
        }
        // Every glyph pair with its value, over all subtables (no glyph pair is held twice).
        const auto glyphPairs = [&] {
            QStringList out;
            for (const auto& s : lookup->SubTables())
                for (const auto& p : static_cast<TGPOSPairLookupSub*>(s.get())->Items())
                    for (const TGlyphContainer* f : p->ClassFirst()->Glyphs())
                        for (const TGlyphContainer* g : p->ClassSecond()->Glyphs())
                            out << f->Name() + ' ' + g->Name() + ' ' +
                                       QString::number(p->LayersFirst().DefaultMaster()->Value().XAdvance());
            out.sort();
            return out;
        };
        const QStringList before = glyphPairs();
        const std::vector<TGPOSPairLookupSub*> classSubtables = SeparateClassPairs(*sub);
        QStringList layout;
        for (const auto& s : lookup->SubTables()) {
            auto* pairs = static_cast<TGPOSPairLookupSub*>(s.get());
            if (std::find(classSubtables.begin(), classSubtables.end(), pairs) == classSubtables.end()) {
                layout << "glyphs: " + Describe(pairs->Items()).remove(QRegularExpression("=\\S+"));
                continue;
            }
            QStringList rows, columns;
            for (const auto& p : pairs->Items()) {
                if (!rows.contains(p->ClassFirst()->Name())) rows << p->ClassFirst()->Name();
                if (!columns.contains(p->ClassSecond()->Name())) columns << p->ClassSecond()->Name();
            }
            layout << QStringLiteral("%1 %2: %3 columns")
                          .arg(rows.size() == 1 ? "row" : "rows", rows.join(' '))
                          .arg(columns.size());
        }
        EXPECT_EQ(layout.join(" / "), c.Layout);
        EXPECT_EQ(glyphPairs(), before);
    }
}

// fontTools' side: every lookup (a list of PairPos subtables) flattened as a shaper
// applies it: the first subtable that covers the first glyph decides (format 1 only
// when it holds the pair); "first second v1 v2" for every non-zero result.
const char* const kFlattenPython = R"PY(
import sys, json
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import otTables as ot
from fontTools.ttLib.tables.otBase import OTTableReader
job = json.load(sys.stdin)
font = TTFont(); font.setGlyphOrder(job['glyphs'])
glyphs = job['glyphs']
def val(v):
    return tuple(getattr(v, k, 0) or 0 for k in ('XPlacement','YPlacement','XAdvance','YAdvance')) if v else (0,0,0,0)
def flat(subtables):
    sts = []
    for h in subtables:
        st = ot.PairPos(); st.decompile(OTTableReader(bytes.fromhex(h), tableTag='GPOS'), font); sts.append(st)
    out = {}
    firsts = set()
    for st in sts: firsts.update(st.Coverage.glyphs)
    for a in firsts:
        for st in sts:
            if a not in st.Coverage.glyphs: continue
            if st.Format == 1:
                ps = st.PairSet[st.Coverage.glyphs.index(a)]
                found = {r.SecondGlyph: r for r in ps.PairValueRecord}
                for b, r in found.items():
                    out.setdefault((a, b), (val(r.Value1), val(r.Value2)))
                # a glyph pair subtable lets the next subtable try the seconds it lacks
                continue
            c1 = st.ClassDef1.classDefs.get(a, 0)
            for b in glyphs:
                if (a, b) in out: continue
                c2 = st.ClassDef2.classDefs.get(b, 0)
                rec = st.Class1Record[c1].Class2Record[c2]
                out[(a, b)] = (val(rec.Value1), val(rec.Value2))
            break
    return {'%s %s' % k: v for k, v in out.items() if v != ((0,0,0,0),(0,0,0,0))}
a, b = flat(job['before']), flat(job['after'])
print('pairs %d' % len(a))
diff = [k for k in set(a) | set(b) if a.get(k) != b.get(k)]
print('\n'.join('%s: %s against %s' % (k, a.get(k), b.get(k)) for k in sorted(diff)[:20]))
)PY";

QJsonArray HexList(const std::vector<QByteArray>& aBytes) {
    QJsonArray list;
    for (const QByteArray& b : aBytes) list.append(QString::fromLatin1(b.toHex()));
    return list;
}

std::vector<QByteArray> WrittenLookup(TGPOSPairLookup& aLookup) {
    aLookup.PrepareForFontSave();
    aLookup.SplitSubTables();
    std::vector<QByteArray> bytes;
    for (const auto& s : aLookup.SubTables()) bytes.push_back(WriteSubtable(*s));
    return bytes;
}

// The bytes a lookup of these subtables takes: its header with one offset per subtable,
// and the subtables.
int64_t Size(const std::vector<QByteArray>& aBytes) {
    int64_t size = 6 + 2 * int64_t(aBytes.size());
    for (const QByteArray& b : aBytes) size += b.size();
    return size;
}

// Every glyph's advance and ink extent in a font, by fontTools: "name": [advance] for
// an empty glyph, [advance, xMin, xMax] for one with contours.
const char* const kExtentsPython = R"PY(
import sys, json
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
glyf, hmtx, out = f['glyf'], f['hmtx'], {}
for n in f.getGlyphOrder():
    g, adv = glyf[n], hmtx[n][0]
    if g.numberOfContours == 0:
        out[n] = [adv]
    else:
        g.recalcBounds(glyf)
        out[n] = [adv, g.xMin, g.xMax]
print(json.dumps(out))
)PY";

// Gives every glyph of aFont a default-master outline of a box over the real font's ink
// extent and its advance, so that the side bearings are the real font's.
void TakeSideBearings(TLayoutTestFont& aFont, const QString& aPath) {
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kExtentsPython), {aPath});
    ASSERT_TRUE(run.Ok) << run.Errors.toStdString();
    const QJsonObject extents = QJsonDocument::fromJson(run.Output).object();
    TFontMasters& masters = *aFont.Font().FontMasters();
    if (!masters.DefaultMaster()) masters.AddDefault();
    for (int32_t i = 0; i < aFont.Font().Count(); ++i) {
        TGlyphContainer* g = aFont.Font().Items(i);
        const QJsonArray e = extents.value(g->Name()).toArray();
        ASSERT_FALSE(e.isEmpty()) << g->Name().toStdString();
        TGlyphLayerMaster* layer = g->Layers().ForceMaster(masters.DefaultMaster(), false);
        const int advance = e[0].toInt();
        if (e.size() == 3) {
            const int left = e[1].toInt(), right = e[2].toInt();
            TContour& c = layer->Outline()->Elements().AddPath(bcQuadraticTTF)->Contour();
            c.AddNewPointDouble(left, 0, true);
            c.AddNewPointDouble(left, 500, true);
            c.AddNewPointDouble(right, 500, true);
            c.AddNewPointDouble(right, 0, true);
            layer->Outline()->Changed();
            layer->Metrics().InitMetrics(left, advance, false);
        } else {
            layer->Metrics().InitMetrics(0, advance, false);
        }
    }
}

TEST(KernConverters, DejaVuSansGlyphKerningConvertedToClassesKeepsEveryPair) {
    const QString path = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(QFileInfo::exists(path));
    const TFontSubtables source = ExtractSubtables(path, QStringLiteral("2"));
    ASSERT_FALSE(source.Subtables.empty());
    const std::unique_ptr<TLayoutTestFont> font = FontWithGlyphs(source.Glyphs);
    TakeSideBearings(*font, path);
    int64_t glyphBytes = 0, classBytes = 0;
    for (const TBuiltSubtable& s : source.Subtables) {
        // The lookup as glyph kerning: its class pairs broken into glyph pairs.
        TGPOSPairLookup* glyphLookup = nullptr;
        ReadSubtable(*NewSubtable<TGPOSPairLookup, TGPOSPairLookupSub>(*font, 2, glyphLookup), s.Bytes);
        static_cast<TGPOSPairLookupSub*>(glyphLookup->SubTables().Items(0))->BreakAllItems();
        const std::vector<QByteArray> before = WrittenLookup(*glyphLookup);

        TGPOSPairLookup* lookup = nullptr;
        ReadSubtable(*NewSubtable<TGPOSPairLookup, TGPOSPairLookupSub>(*font, 2, lookup), s.Bytes);
        static_cast<TGPOSPairLookupSub*>(lookup->SubTables().Items(0))->BreakAllItems();
        TAdvancedPairToClassKernConverter converter(&font->Set());
        converter.ConvertPairLookup(*lookup);
        const std::vector<QByteArray> after = WrittenLookup(*lookup);

        const QJsonObject job{{"glyphs", QJsonArray::fromStringList(source.Glyphs)},
                              {"before", HexList(before)},
                              {"after", HexList(after)}};
        const TPythonRun run = RunPythonProgram(QString::fromLatin1(kFlattenPython), {},
                                                QJsonDocument(job).toJson(QJsonDocument::Compact), 600000);
        ASSERT_TRUE(run.Ok) << run.Errors.toStdString();
        const QString verdict = QString::fromUtf8(run.Output).trimmed();
        EXPECT_TRUE(verdict.startsWith("pairs ") && !verdict.contains('\n')) << verdict.toStdString();
        std::cout << verdict.toStdString() << ": " << Size(before) << " bytes of glyph pairs in " << before.size()
                  << " subtables, " << Size(after) << " bytes in " << after.size() << " after conversion\n";
        glyphBytes += Size(before);
        classBytes += Size(after);
    }
    // The class layout is smaller than the glyph pairs, whose format 1 shares the pair
    // sets of first glyphs that kern alike: a class matrix pays for every cell, so the
    // class pairs are spread over several subtables whose matrices span only the columns
    // their rows use.
    std::cout << glyphBytes << " bytes of glyph pairs, " << classBytes << " bytes after conversion\n";
    EXPECT_LT(classBytes, glyphBytes);
}

} // namespace vellumite
