// The GDEF reader: glyph types from the glyph class definition, mark attachment classes
// and mark glyph sets as named classes of the layout model, ligature carets as "caret"
// anchors, the item variation store,
// what damaged tables do, and real fonts' tables read as fontTools reads them.
#include <gtest/gtest.h>

#include <QStringList>
#include <string>

#include "designspace/axis_fixture.h"
#include "layout/class_definitions.h"
#include "layout/glyph_anchors.h"
#include "layout/glyph_class_reference_list.h"
#include "layout/layout_test_font.h"
#include "layoutio/gdef_reader.h"
#include "platform/exception.h"
#include "support/python_reference.h"
#include "variations/item_variation_store.h"

using namespace vellumite;
using vellumite::testing::GlyphNames;
using vellumite::testing::TLayoutTestFont;

namespace {

void Read(TLayoutTestFont& font, const char* hex) {
    TGDEFOpenTypeFeatureSetReader reader(&font.Set());
    reader.Load(QByteArray::fromHex(hex));
}

QString Types(TLayoutTestFont& font) {
    QStringList types;
    for (TGlyphContainer* g : font.Font()) types << QString::number(g->OTType());
    return types.join(QLatin1Char(' '));
}

} // namespace

// Version 1.0: glyph classes 1 to 4 give the glyph types, 7 and glyphs beyond the font
// are skipped, a glyph in no class keeps its type, and the model keeps every glyph's class; attachment classes 3 and 1 make
// "class0", class 1, an empty class 2 and class 3.
TEST(GDEFReader, GlyphTypesAndMarkAttachmentClasses) {
    TLayoutTestFont font;
    font.Glyph("A")->SetOTType(gotLigature);
    Read(font,
         "0001 0000 000c 0000 0000 0034"
         "0002 0006 0001 0001 0001 0002 0002 0002 0003 0003 0003 0004 0004 0004 0005 0005 0007 01f4 01fe 0003"
         "0002 0002 0010 0010 0003 0011 0011 0001");
    EXPECT_EQ(Types(font), "5 1 2 3 4 5 2 5 5 5 5 5 5 5 5 5 5 5");  // 5: automatic, as made
    EXPECT_TRUE(font.Set().KeepsAllGlyphClasses());  // GDEF is written with every glyph's class
    TGlyphClassReferenceList& attach = font.Set().AttachClasses();
    ASSERT_EQ(attach.Count(), 4);
    EXPECT_EQ(attach.Items(0), font.Classes().Class0());
    EXPECT_EQ(GlyphNames(*attach.Items(1)), "acute");
    EXPECT_EQ(GlyphNames(*attach.Items(2)), "");
    EXPECT_EQ(GlyphNames(*attach.Items(3)), "nine");
    QStringList names;
    for (int32_t k = 1; k < 4; ++k) {
        EXPECT_EQ(attach.Items(k)->Source(), gcsFont);
        EXPECT_TRUE(attach.Items(k)->Name().startsWith(QStringLiteral("MarkAttachmentClass")));
        names << attach.Items(k)->Name();
    }
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 3);
    EXPECT_EQ(font.Classes().Count(), 3);
    EXPECT_EQ(font.Set().FilterClasses().Count(), 0);
}

// Version 1.2: two mark glyph sets become two filter classes of source gcsGDEF, in order.
TEST(GDEFReader, MarkGlyphSetsBecomeFilterClasses) {
    TLayoutTestFont font;
    Read(font, "0001 0002 0000 0000 0000 0000 000e"
               "0001 0002 0000000c 00000012"
               "0001 0001 0011"
               "0001 0002 0003 0011");
    TGlyphClassReferenceList& filter = font.Set().FilterClasses();
    ASSERT_EQ(filter.Count(), 2);
    EXPECT_EQ(GlyphNames(*filter.Items(0)), "acute");
    EXPECT_EQ(GlyphNames(*filter.Items(1)), "c acute");
    for (int32_t k = 0; k < 2; ++k) {
        EXPECT_EQ(filter.Items(k)->Source(), gcsGDEF);
        EXPECT_TRUE(filter.Items(k)->Name().startsWith(QStringLiteral("MarkFilteringSet")));
    }
    EXPECT_NE(filter.Items(0)->Name(), filter.Items(1)->Name());
    EXPECT_EQ(font.Set().AttachClasses().Count(), 0);
    EXPECT_FALSE(font.Set().KeepsAllGlyphClasses());  // no glyph class definition read
}

// Version 1.3 in a font without axes: the store is the document's, read for no axes.
TEST(GDEFReader, TheItemVariationStoreBecomesTheDocuments) {
    TLayoutTestFont font;
    Read(font, "0001 0003 0000 0000 0000 0000 0000 00000012"
               "0001 0000000c 0001 00000010"
               "0000 0000"
               "0002 0000 0000");
    const TItemVariationStore& store = font.Font().ItemVariationStore();
    ASSERT_EQ(store.ItemVariationDataSubtables().Count(), 1);
    EXPECT_EQ(store.ItemVariationDataSubtables().Items(0)->DeltaSets.Count(), 2);
    EXPECT_TRUE(store.Warnings().isEmpty());
}

TEST(GDEFReader, DamagedTables) {
    struct TCase {
        const char* Hex;
        const char* Outcome;  // "read", "EReadError" or "FontException"
    };
    for (const TCase& c : std::initializer_list<TCase>{
             {"0002 0000 000c 0000 0000 0000", "read"},                 // another major version: ignored
             {"0001 0000 000c", "EReadError"},                          // the header ends early
             {"0001 0002 0000 0000 0000 0000", "EReadError"},           // no markGlyphSetsDefOffset
             {"0001 0000 000c 0000 0000 0000 0009", "read"},            // glyph classes of format 9: none
             {"0001 0000 000c 0000 0000 0000 0001 0001 0005", "read"},  // glyph classes cut short: none
             {"0001 0000 0000 0000 0000 000c 0002 0001 0000", "EReadError"},      // attachment classes cut
             {"0001 0000 0000 0000 0000 000c 0003 0000", "read"},                 // of format 3: class0 only
             {"0001 0002 0000 0000 0000 0000 000e 0001 0001 0000 0040", "EReadError"},  // a set beyond
             {"0001 0002 0000 0000 0000 0000 000e 0001 0001 0000 0008 0003 0000", "FontException"},
             {"0001 0002 0000 0000 0000 0000 000e 0001 ffff", "EReadError"},  // more sets than bytes
             {"0001 0000 0100 0000 0000 0000", "read"},  // glyph classes beyond the table: none
         }) {
        SCOPED_TRACE(c.Hex);
        TLayoutTestFont font;
        std::string outcome = "read";
        try {
            Read(font, c.Hex);
        } catch (const EReadError&) {
            outcome = "EReadError";
        } catch (const FontException&) {
            outcome = "FontException";
        }
        EXPECT_EQ(outcome, c.Outcome);
        if (outcome == "read") {
            EXPECT_EQ(Types(font), "5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5");
        }
    }
}

// Many mark glyph sets of one glyph each: naming each searches the ones before, so the
// budget stops the table long before its end, while a few hundred still read.
TEST(GDEFReader, ManyClassesSpendTheBudget) {
    auto table = [](int32_t aSets) {
        QByteArray bytes = QByteArray::fromHex("0001 0002 0000 0000 0000 0000 000e 0001");
        const int32_t coverage = 4 + 4 * aSets;
        bytes.append(char(aSets >> 8)).append(char(aSets & 0xFF));
        for (int32_t k = 0; k < aSets; ++k) bytes.append(QByteArray::fromHex("0000")).append(char(coverage >> 8)).append(char(coverage & 0xFF));
        return bytes.append(QByteArray::fromHex("0001 0001 0011"));
    };
    TLayoutTestFont few;
    TGDEFOpenTypeFeatureSetReader(&few.Set()).Load(table(200));
    EXPECT_EQ(few.Set().FilterClasses().Count(), 200);
    TLayoutTestFont many;
    EXPECT_THROW(TGDEFOpenTypeFeatureSetReader(&many.Set()).Load(table(5000)), FontException);
}

namespace {

// For each font: its glyph count, "axes" and its variation axes (tag, minimum, default,
// maximum), its GDEF table in hex, then "types" and the type of
// every glyph (5, automatic, as the test font makes them, for a glyph in no class 1 to 4), "attach" and per attachment class from 1 its glyph ids, "set" and per
// mark glyph set its glyph ids, "caret", a ligature's glyph id and its caret positions in the
// default master, "store" and the numbers of regions and of delta sets.
const char* kFontToolsGDEF = R"(
import sys
from fontTools.ttLib import TTFont
for path in sys.argv[1:]:
    f = TTFont(path)
    order = f.getGlyphOrder()
    gid = {n: i for i, n in enumerate(order)}
    g = f['GDEF'].table
    print(len(order))
    axes = f['fvar'].axes if 'fvar' in f else []
    print('axes', ' '.join('%s,%g,%g,%g' % (a.axisTag, a.minValue, a.defaultValue, a.maxValue) for a in axes))
    print(f.getTableData('GDEF').hex())
    cls = g.GlyphClassDef.classDefs if g.GlyphClassDef else {}
    print('types', ' '.join(str(cls.get(n, 0)) if 1 <= cls.get(n, 0) <= 4 else '5' for n in order))
    if g.MarkAttachClassDef:
        defs = g.MarkAttachClassDef.classDefs
        for k in range(1, max(defs.values()) + 1):
            print(('attach ' + ' '.join(str(i) for i in sorted(gid[n] for n, v in defs.items() if v == k))).strip())
    if getattr(g, 'MarkGlyphSetsDef', None):
        for cov in g.MarkGlyphSetsDef.Coverage:
            print(('set ' + ' '.join(str(gid[n]) for n in cov.glyphs)).strip())
    if g.LigCaretList:
        for n, lg in zip(g.LigCaretList.Coverage.glyphs, g.LigCaretList.LigGlyph):
            print('caret', gid[n], ' '.join(str(getattr(c, 'Coordinate', 0)) for c in lg.CaretValue))
    vs = getattr(g, 'VarStore', None)
    if vs:
        print('store', vs.VarRegionList.RegionCount, sum(d.ItemCount for d in vs.VarData))
    print('end')
)";

} // namespace

TEST(GDEFReader, RealFontsReadAsFontToolsReadsThem) {
    const QStringList fonts{QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                            QStringLiteral("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"),
                            QStringLiteral("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf"),
                            QStringLiteral("/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf")};
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kFontToolsGDEF), fonts);
    ASSERT_TRUE(run.Ok) << run.Errors.toStdString();
    const QStringList lines = QString::fromLatin1(run.Output).split(QLatin1Char('\n'));
    int line = 0;
    for (const QString& path : fonts) {
        SCOPED_TRACE(path.toStdString());
        const int32_t glyphCount = lines[line++].toInt();
        std::vector<std::string> names;
        for (int32_t i = 0; i < glyphCount; ++i) names.push_back("g" + std::to_string(i));
        std::vector<vellumite::testing::TTestGlyph> glyphs;
        for (const std::string& n : names) glyphs.push_back({n.c_str(), -1});
        TLayoutTestFont font(glyphs);
        for (const QString& axis : lines[line++].mid(5).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList a = axis.split(QLatin1Char(','));
            testaxes::AddAxis(font.Font().VariationAxes(), a[0].toLatin1().constData(), a[1].toDouble(), a[2].toDouble(),
                              a[3].toDouble());
        }
        TGDEFOpenTypeFeatureSetReader reader(&font.Set());
        reader.Load(QByteArray::fromHex(lines[line++].toLatin1()));
        QStringList attach, sets, carets;
        QString expectedStore;
        for (; lines[line] != QLatin1String("end"); ++line) {
            const QString& l = lines[line];
            if (l.startsWith(QLatin1String("types "))) {
                const QStringList expected = l.mid(6).split(QLatin1Char(' ')), read = Types(font).split(QLatin1Char(' '));
                ASSERT_EQ(read.size(), expected.size());
                for (qsizetype i = 0; i < read.size(); ++i) ASSERT_EQ(read[i], expected[i]) << "glyph " << i;
            }
            if (l.startsWith(QLatin1String("attach"))) attach << l;
            if (l.startsWith(QLatin1String("set"))) sets << l;
            if (l.startsWith(QLatin1String("caret"))) carets << l;
            if (l.startsWith(QLatin1String("store"))) expectedStore = l;
        }
        ++line;
        auto ids = [](const char* aWhat, const TGlyphClass& aClass) {
            QString text = QString::fromLatin1(aWhat);
            for (const TGlyphContainer* g : aClass.Glyphs()) text += QLatin1Char(' ') + QString::number(g->GlyphIndex());
            return text.trimmed();
        };
        QStringList readAttach, readSets;
        TGlyphClassReferenceList& attachClasses = font.Set().AttachClasses();
        for (int32_t k = 1; k < attachClasses.Count(); ++k) {
            TGlyphClass sorted(&font.Set(), gcsFont);
            sorted.AddByClass(*attachClasses.Items(k));
            sorted.SortByGlyphId();
            readAttach << ids("attach", sorted);
        }
        for (TGlyphClass* c : font.Set().FilterClasses()) readSets << ids("set", *c);
        EXPECT_EQ(readAttach, attach);
        EXPECT_EQ(readSets, sets);
        QStringList readCarets;
        if (TAnchorClass* caret = font.Set().AnchorClasses().FindClass(QStringLiteral("caret")))
            for (TGlyphContainer* g : font.Font()) {
                if (!font.Set().Anchors().FindAnchorSetBase(g, caret)) continue;
                QString line = QStringLiteral("caret %1").arg(g->GlyphIndex());
                for (int32_t k = 0; const TOTGPOSAnchor* a = font.Set().Anchors().FindAnchor(g, caret, false, k); ++k)
                    line += QStringLiteral(" %1").arg(a->XCoord());
                readCarets << line;
            }
        EXPECT_EQ(readCarets, carets);
        const TItemVariationStore& store = font.Font().ItemVariationStore();
        int32_t rows = 0;
        for (int32_t k = 0; k < store.ItemVariationDataSubtables().Count(); ++k)
            rows += store.ItemVariationDataSubtables().Items(k)->DeltaSets.Count();
        if (!expectedStore.isEmpty())
            EXPECT_EQ(QStringLiteral("store %1 %2").arg(store.VariationRegionList().Count()).arg(rows), expectedStore);
        else
            EXPECT_TRUE(store.IsEmpty());
    }
}
