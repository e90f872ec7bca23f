// Importing a font reads its GDEF, GSUB and GPOS into the layout model, and the export
// writes them again from the model: OTS accepts what DejaVu Sans and Noto Sans become,
// and hb-shape sets a few words with the same glyphs at the same positions before and
// after. Glyphs the font's glyph class definition leaves out stay unclassified. A font
// whose tables the model cannot take whole (a damaged GPOS) keeps all three as they came.
// An old 'kern' table kerns through GPOS. An export keeps every glyph the characters reach
// (fontTools' subsetter judges) and vertical text shapes as before. A lookup flag with a
// mark attachment type is written with that type again. A script listed without features
// stays, and so does a GPOS that lists nothing else.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "font/font_container.h"
#include "fontdata/table_unknown.h"
#include "io/export_sample_document.h"
#include "io/opentype_importer.h"
#include "layout/feature_set.h"
#include "layout/lookup_lists.h"
#include "support/box_font_python.h"
#include "support/python_reference.h"
#include "io/variable_font_peers.h"
#include "tables/sfnt_fixture.h"

namespace vellumite {
namespace {

using exportsample::ExportToBytes;
using exportsample::ReadAll;

// The tags of the layout tables the document carries as bytes.
QString CarriedLayout(TFontContainer& aFont)
{
    QStringList tags;
    for (int32_t i = 0; i < aFont.UnknownTables().Count(); ++i) {
        const QString tag = aFont.UnknownTables()[i]->TableTag().ToQString();
        if (tag == "GDEF" || tag == "GSUB" || tag == "GPOS") tags << tag;
    }
    tags.sort();
    return tags.join(',');
}

QByteArray Resave(const QByteArray& aFont, TFontContainer& aInto)
{
    TOpenTypeImporter importer(&aInto);
    TPointerStream in(aFont.constData(), aFont.size());
    importer.ImportFromStream(in, false);
    TCustomTTFExportOptions options;
    options.IncludeGlyphNames = gnsProduction;
    return ExportToBytes(aInto, options).Bytes;
}

// hb-shape's glyph names, clusters and positions, one line per word (names, as the export
// leaves out glyphs that nothing reaches).
QString Shape(const QString& aFont, const QString& aWords)
{
    QProcess hb;
    hb.start(QStringLiteral("hb-shape"), {QStringLiteral("--font-file=") + aFont, QStringLiteral("--text-file=") + aWords});
    hb.waitForFinished(300000);
    return QString::fromUtf8(hb.readAllStandardOutput()) + QString::fromUtf8(hb.readAllStandardError());
}

// Ligatures, kerning pairs, marks on bases and on marks, Greek, Cyrillic and Arabic
// joining (a font without Arabic gives the same missing glyphs both times).
const char* const kWords[] = {
    "office", "ffl", "AVATAR", "Tower", "Wave", "Type", "y\u0301", "e\u0302\u0301", "n\u0300", "\u0150rs",
    "\u0416\u0443\u043A", "\u043F\u0440\u0438\u0432\u0435\u0442", "\u03BB\u03CC\u03B3\u03BF\u03C2",
    "\u0633\u0644\u0627\u0645", "\u0628\u064E\u064A\u0652\u062A", "1/2", "L\u2019Y", "q\u0323\u0307",
};

class LayoutImport : public ::testing::TestWithParam<const char*> {};

TEST_P(LayoutImport, WrittenFromTheModelShapesAsBefore)
{
    const QString path = QString::fromLatin1(GetParam());
    if (!QFile::exists(path)) GTEST_SKIP() << "not installed: " << GetParam();
    const QByteArray original = ReadAll(path);
    TFontContainer font;
    const QByteArray exported = Resave(original, font);
    EXPECT_EQ(CarriedLayout(font), QString());  // read whole into the model
    EXPECT_GT(FeatureSetOf(font).Lookups().Count(), 10);
    const QStringList tags = exportsample::DirectoryTags(exported);
    for (const char* tag : {"GDEF", "GPOS", "GSUB"}) EXPECT_TRUE(tags.contains(QLatin1String(tag))) << tag;

    QString ots;
    EXPECT_TRUE(sfnt::OtsAccepts(exported, ots)) << ots.toStdString();
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("exported.ttf"));
    ASSERT_TRUE(sfnt::SaveFile(out, exported));
    QStringList words;
    for (const char* word : kWords) words << QString::fromUtf8(word);
    const QString list = dir.filePath(QStringLiteral("words.txt"));
    ASSERT_TRUE(sfnt::SaveFile(list, words.join(QLatin1Char('\n')).toUtf8()));
    const QString before = Shape(path, list);
    ASSERT_EQ(before.count(QLatin1Char('\n')), words.size()) << before.toStdString();
    EXPECT_EQ(Shape(out, list).toStdString(), before.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Fonts, LayoutImport,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"),
                         [](const auto& aInfo) {
                             return QFileInfo(QString::fromLatin1(aInfo.param)).baseName().remove('-').toStdString();
                         });

// A font whose glyph class definition classes a combining mark as a base, and leaves
// another out, with kerning that skips marks. Its GDEF as fontTools reads it follows.
QString ClassedFontScript()
{
    return QString::fromLatin1(testing::kBoxFontPython) + QStringLiteral(R"PY(
fb = box_font(['.notdef', 'a', 'b', 'acutecomb', 'gravecomb', 'tildecomb'],
              {0x61: 'a', 0x62: 'b', 0x301: 'acutecomb', 0x300: 'gravecomb', 0x303: 'tildecomb'}, 'Classes Test')
addOpenTypeFeaturesFromString(fb.font, '''
languagesystem DFLT dflt;
table GDEF { GlyphClassDef [a b tildecomb], , [acutecomb], ; } GDEF;
feature kern { lookupflag IgnoreMarks; pos a b -50; } kern;
''')
fb.save(sys.argv[1])
)PY");
}

const char* const kGlyphClassesScript = R"PY(
from fontTools.ttLib import TTFont
font = TTFont(path)
classes = font['GDEF'].table.GlyphClassDef.classDefs
print(' '.join('%s=%d' % (g, classes[g]) for g in font.getGlyphOrder() if g in classes))
)PY";

// The glyph class definition is taken whole: a glyph it leaves out is unclassified, so
// the export does not class it anew from its character, and a font saved again comes out
// the same. The export writes the font's classes as they came, every glyph's (shapers
// take them for every glyph), not only the ones the lookups' flags need.
TEST(LayoutImport, GlyphsTheClassDefinitionLeavesOutStayUnclassified)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("classes.ttf"));
    const TPythonRun made = RunPythonProgram(ClassedFontScript(), {path});
    ASSERT_TRUE(made.Ok) << made.Errors.toStdString();
    TFontContainer font;
    const QByteArray first = Resave(ReadAll(path), font);
    QStringList types;
    for (const TGlyphContainer* g : font) types << QString::number(g->OTType());
    EXPECT_EQ(types.join(QLatin1Char(' ')), QStringLiteral("0 1 1 3 0 1"));  // .notdef is not listed either
    EXPECT_EQ(CarriedLayout(font), QString());

    TFontContainer again;
    const QByteArray second = Resave(first, again);
    EXPECT_TRUE(second == first);
    QString classes;
    ASSERT_TRUE(sfnt::FontTools(second, QString::fromLatin1(kGlyphClassesScript), classes)) << classes.toStdString();
    EXPECT_EQ(classes.trimmed(), QStringLiteral("a=1 b=1 acutecomb=3 tildecomb=1"));
}

// A GPOS whose lookup list lies beyond its bytes cannot be read: the document carries
// GDEF, GSUB and GPOS as they came, holds no layout of its own, and the export writes the
// three tables byte for byte.
TEST(LayoutImport, TablesTheModelCannotReadAreCarriedUnchanged)
{
    const QString path = sfnt::DejaVuSans();
    if (path.isEmpty()) GTEST_SKIP() << "DejaVu Sans is not installed";
    sfnt::TFontFile file;
    ASSERT_TRUE(sfnt::ReadFontFile(path, file));
    QByteArray& gpos = file.Tables["GPOS"];
    gpos.replace(8, 2, sfnt::Bytes16(0xFFF0));  // the LookupList offset
    const QByteArray damaged = sfnt::WriteFontFile(file);

    TFontContainer font;
    const QByteArray exported = Resave(damaged, font);
    EXPECT_EQ(CarriedLayout(font), QStringLiteral("GDEF,GPOS,GSUB"));
    EXPECT_TRUE(FeatureSetOf(font).IsEmpty());
    sfnt::TFontFile out;
    QTemporaryDir dir;
    ASSERT_TRUE(sfnt::SaveFile(dir.filePath(QStringLiteral("out.ttf")), exported));
    ASSERT_TRUE(sfnt::ReadFontFile(dir.filePath(QStringLiteral("out.ttf")), out));
    for (const char* tag : {"GDEF", "GPOS", "GSUB"})
        EXPECT_TRUE(out.Tables.value(tag) == file.Tables.value(tag)) << tag;
}

// Two box letters (440 and 480 units wide) kerned by an old 'kern' table (a b: -80), and
// with "gpos" also by a GPOS 'kern' feature (a b: -50).
QString KernTableFontScript()
{
    return QString::fromLatin1(testing::kBoxFontPython) + QStringLiteral(R"PY(
fb = box_font(['.notdef', 'a', 'b'], {0x61: 'a', 0x62: 'b'}, 'Kern Test')
from fontTools.ttLib import newTable
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0
kern = newTable('kern')
kern.version = 0
sub = KernTable_format_0()
sub.version, sub.coverage, sub.format, sub.tupleIndex = 0, 1, 0, 0
sub.kernTable = {('a', 'b'): -80}
kern.kernTables = [sub]
fb.font['kern'] = kern
if sys.argv[2] == 'gpos':
    addOpenTypeFeaturesFromString(fb.font, 'languagesystem DFLT dflt; feature kern { pos a b -50; } kern;')
fb.save(sys.argv[1])
)PY");
}

QString ShapeText(const QString& aFont, const QString& aText)
{
    QProcess hb;
    hb.start(QStringLiteral("hb-shape"), {QStringLiteral("--font-file=") + aFont, QStringLiteral("--text=") + aText});
    hb.waitForFinished(60000);
    return QString::fromUtf8(hb.readAllStandardOutput()).trimmed() + QString::fromUtf8(hb.readAllStandardError());
}

// The kern table's pairs become the pair lookup "KerningFromKernTable", reached through a
// new 'kern' feature of 'latn' when the font's GPOS does not kern already; otherwise the
// GPOS kerning wins and the lookup is gone. Either way the exported font kerns.
TEST(LayoutImport, AKernTableKernsThroughGPOSUnlessGPOSKernsAlready)
{
    struct TCase {
        const char* Variant;
        bool FromKernTable;
        const char* Shaped;
    } const cases[] = {{"none", true, "[a=0+360|b=1+480]"}, {"gpos", false, "[a=0+390|b=1+480]"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Variant);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kern.ttf"));
        const TPythonRun made =
            RunPythonProgram(KernTableFontScript(), {path, QString::fromLatin1(c.Variant)});
        ASSERT_TRUE(made.Ok) << made.Errors.toStdString();
        TFontContainer font;
        const QByteArray exported = Resave(ReadAll(path), font);
        TOpenTypeFeatureSet& model = FeatureSetOf(font);
        EXPECT_EQ(model.Lookups().FindByName(QStringLiteral("KerningFromKernTable")) != nullptr, c.FromKernTable);
        EXPECT_EQ(model.Lookups().Count(), 1);
        QString ots;
        EXPECT_TRUE(sfnt::OtsAccepts(exported, ots)) << ots.toStdString();
        const QString out = dir.filePath(QStringLiteral("exported.ttf"));
        ASSERT_TRUE(sfnt::SaveFile(out, exported));
        EXPECT_EQ(ShapeText(out, QStringLiteral("ab")).toStdString(), c.Shaped);
    }
}

// A base letter 'a' and Greek alpha, and a combining acute placed on both by a 'latn' mark
// feature. argv: path, then "beside" (GPOS also lists DFLT without any feature) or "only"
// (GPOS lists nothing but a featureless 'latn': no feature, no lookup).
QString EmptyScriptFontScript()
{
    return QString::fromLatin1(testing::kBoxFontPython) + QStringLiteral(R"PY(
fb = box_font(['.notdef', 'a', 'alpha', 'acutecomb'], {0x61: 'a', 0x3B1: 'alpha', 0x301: 'acutecomb'},
              'Empty Script', marks=('acutecomb',))
addOpenTypeFeaturesFromString(fb.font, """
languagesystem DFLT dflt;
languagesystem latn dflt;
markClass acutecomb <anchor 0 600> @TOP;
feature mark { script latn; pos base [a alpha] <anchor 220 700> mark @TOP; } mark;
""")
from fontTools.ttLib.tables import otTables as ot
def empty_script(tag):
    record = ot.ScriptRecord()
    record.ScriptTag = tag
    record.Script = ot.Script()
    record.Script.DefaultLangSys = ot.LangSys()
    record.Script.DefaultLangSys.LookupOrder = None
    record.Script.DefaultLangSys.ReqFeatureIndex = 0xFFFF
    record.Script.DefaultLangSys.FeatureIndex = []
    record.Script.LangSysRecord = []
    return record
gpos = fb.font['GPOS'].table
if sys.argv[2] == 'beside':
    others = [r for r in gpos.ScriptList.ScriptRecord if r.ScriptTag != 'DFLT']
    gpos.ScriptList.ScriptRecord = [empty_script('DFLT')] + others
else:
    gpos.ScriptList.ScriptRecord = [empty_script('latn')]
    gpos.FeatureList.FeatureRecord = []
    gpos.LookupList.Lookup = []
fb.save(sys.argv[1])
)PY");
}

// A script a table lists without features still steers a shaper: for Greek, finding the
// empty DFLT it applies nothing, where without it HarfBuzz would take 'latn's mark feature;
// and a GPOS of empty scripts only keeps HarfBuzz from placing marks by its own guess. The
// export keeps both, so the marks sit where they sat.
TEST(LayoutImport, AScriptListedWithoutFeaturesIsKept)
{
    const char* const texts[] = {"\u03B1\u0301", "a\u0301"};
    for (const char* variant : {"beside", "only"}) {
        SCOPED_TRACE(variant);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("empty.ttf"));
        const TPythonRun made = RunPythonProgram(EmptyScriptFontScript(), {path, QString::fromLatin1(variant)});
        ASSERT_TRUE(made.Ok) << made.Errors.toStdString();
        TFontContainer font;
        const QByteArray exported = Resave(ReadAll(path), font);
        EXPECT_TRUE(exportsample::DirectoryTags(exported).contains(QStringLiteral("GPOS")));
        QString ots;
        EXPECT_TRUE(sfnt::OtsAccepts(exported, ots)) << ots.toStdString();
        const QString out = dir.filePath(QStringLiteral("exported.ttf"));
        ASSERT_TRUE(sfnt::SaveFile(out, exported));
        for (const char* text : texts) {
            const QString before = ShapeText(path, QString::fromUtf8(text));
            EXPECT_TRUE(before.startsWith(QLatin1Char('['))) << before.toStdString();
            EXPECT_EQ(ShapeText(out, QString::fromUtf8(text)).toStdString(), before.toStdString()) << text;
        }
    }
}

// Fonts whose layout names one structure many times: a lookup list of L entries that all
// point at one lookup, whose S subtable offsets all point at one subtable (a few KB that
// stand for L x S subtables). Importing reads the repeated subtable once per lookup (or,
// when even that is more work than the bytes allow, carries the table as it came), the
// export is written with every glyph and OTS accepts it, and where HarfBuzz still takes
// the original the export shapes like it.

// argv: path, glyphs mapped by the one subtable, lookups, subtables per lookup. The glyphs
// g0.. (U+4E00..) become s0..; fontTools stores equal tables once, so every reference
// points at the same bytes.
const char* kSharedFont = R"PY(
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables import otTables as ot
path, n, lookups, subtables = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
def box():
    p = TTGlyphPen(None); p.moveTo((50, 0)); p.lineTo((50, 700)); p.lineTo((450, 700)); p.lineTo((450, 0)); p.closePath(); return p.glyph()
order = ['.notdef'] + ['g%d' % i for i in range(n)] + ['s%d' % i for i in range(n)]
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(order)
fb.setupCharacterMap({0x4E00 + i: 'g%d' % i for i in range(n)})
fb.setupGlyf({g: box() for g in order})
fb.setupHorizontalMetrics({g: (500, 50) for g in order})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({'familyName': 'Shared References', 'styleName': 'Regular'})
fb.setupOS2()
fb.setupPost()
sub = ot.SingleSubst(); sub.mapping = {'g%d' % i: 's%d' % i for i in range(n)}
lookup = ot.Lookup(); lookup.LookupType = 1; lookup.LookupFlag = 0
lookup.SubTable = [sub] * subtables; lookup.SubTableCount = subtables
gsub = ot.GSUB(); gsub.Version = 0x10000
gsub.LookupList = ot.LookupList(); gsub.LookupList.Lookup = [lookup] * lookups; gsub.LookupList.LookupCount = lookups
feature = ot.Feature(); feature.FeatureParams = None
feature.LookupListIndex = list(range(lookups)); feature.LookupCount = lookups
record = ot.FeatureRecord(); record.FeatureTag = 'ccmp'; record.Feature = feature
gsub.FeatureList = ot.FeatureList(); gsub.FeatureList.FeatureRecord = [record]; gsub.FeatureList.FeatureCount = 1
langSys = ot.LangSys(); langSys.LookupOrder = None; langSys.ReqFeatureIndex = 0xFFFF
langSys.FeatureIndex = [0]; langSys.FeatureCount = 1
script = ot.Script(); script.DefaultLangSys = langSys; script.LangSysRecord = []; script.LangSysCount = 0
scriptRecord = ot.ScriptRecord(); scriptRecord.ScriptTag = 'DFLT'; scriptRecord.Script = script
gsub.ScriptList = ot.ScriptList(); gsub.ScriptList.ScriptRecord = [scriptRecord]; gsub.ScriptList.ScriptCount = 1
table = newTable('GSUB'); table.table = gsub; fb.font['GSUB'] = table
fb.save(path)
)PY";

struct TSharedCase {
    int Glyphs, Lookups, SubTables;
    // More repeated work than the table's bytes allow: the model does not take the
    // layout, the document carries its bytes instead.
    bool Carried;
    bool HarfBuzzTakesIt;  // HarfBuzz gives up on the layout of the larger ones
};

// numGlyphs of the font's maxp table; -1 without one.
int MaxpGlyphs(const QByteArray& aFont)
{
    for (int i = 0; i < sfnt::BE16(aFont, 4); ++i)
        if (aFont.mid(12 + 16 * i, 4) == "maxp") return sfnt::BE16(aFont, static_cast<int>(sfnt::BE32(aFont, 12 + 16 * i + 8)) + 4);
    return -1;
}

QString ShapeHan(const QString& aFont)
{
    int exitCode = 0;
    return testpeers::RunTool(QStringLiteral("hb-shape"),
                              {QStringLiteral("--no-glyph-names"), aFont, QString::fromUtf8("\u4E00\u4E01\u4E00")}, exitCode);
}


TEST(SharedReferences, EachLookupReadsARepeatedSubtableOnceAndTheExportIsValid)
{
    const TSharedCase cases[] = {
        {2, 10, 10, false, true}, {200, 100, 100, false, false}, {2000, 1000, 10, true, false}};
    for (const TSharedCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Glyphs << " glyphs, " << c.Lookups << " x " << c.SubTables);
        QTemporaryDir dir;
        const QString original = dir.filePath(QStringLiteral("shared.ttf"));
        const TPythonRun built =
            RunPythonProgram(QString::fromLatin1(kSharedFont), {original, QString::number(c.Glyphs),
                                                                 QString::number(c.Lookups), QString::number(c.SubTables)});
        ASSERT_TRUE(built.Ok) << built.Errors.toStdString();

        TFontContainer font;
        TOpenTypeImporter importer(&font);
        importer.ImportFromFile(original);
        const TOpenTypeFeatureSet& model = FeatureSetOf(font);
        EXPECT_EQ(font.UnknownTables().TableByTag(TTag("GSUB")) != nullptr, c.Carried);
        ASSERT_EQ(model.Lookups().Count(), c.Carried ? 0 : c.Lookups);
        for (const TAbstractFeatureSetLookup* lookup : model.Lookups()) {
            ASSERT_EQ(lookup->SubTables().Count(), 1);
            EXPECT_EQ(lookup->FullItemCount(), c.Glyphs);
        }

        TCustomTTFExportOptions options;
        const QByteArray bytes = ExportToBytes(font, options).Bytes;
        const QString exported = dir.filePath(QStringLiteral("exported.ttf"));
        ASSERT_TRUE(sfnt::SaveFile(exported, bytes));
        int exitCode = 0;
        const QString ots = testpeers::RunTool(QStringLiteral("ots-sanitize"),
                                               {exported, dir.filePath(QStringLiteral("ots.ttf"))}, exitCode);
        EXPECT_EQ(exitCode, 0) << ots.toStdString();
        EXPECT_EQ(MaxpGlyphs(bytes), 1 + 2 * c.Glyphs);
        if (c.HarfBuzzTakesIt) {
            const QString expected = ShapeHan(original);
            EXPECT_TRUE(expected.startsWith(QStringLiteral("[%1=").arg(1 + c.Glyphs))) << expected.toStdString();
            EXPECT_EQ(ShapeHan(exported).toStdString(), expected.toStdString());
        }
    }
}

// --- the glyphs an export keeps ---
// An export leaves out the glyphs nothing reaches, and keeps every glyph the font's
// character map leads to through GSUB (single, multiple, alternate and ligature
// substitutions, contexts and reverse chains), composites and the like. fontTools'
// subsetter judges the kept set: what it keeps of the original for all its characters
// and every feature must be in the export, by glyph name. hb-shape then sets a few
// strings horizontally and vertically with the same glyphs at the same positions before
// and after, so no lookup names a neighbour of the glyph it named.

// The glyphs of fontTools' closure of the original (every character but U+0000, whose
// glyph the export leaves out unless something else reaches it; every feature; MATH and
// colour layers) that the export lacks, one a line; then the two glyph counts. A glyph is
// found by its name, or, when the export renamed it (a carriage return's glyph is
// "nonmarkingreturn"), by the characters it is mapped to. The closure is taken before
// fontTools adds composite components: the export flattens nested composites, so a glyph
// that only stood inside another composite's component may go.
const char* const kClosureScript = R"PY(
import sys
from fontTools.ttLib import TTFont
from fontTools import subset
original, exported = sys.argv[1], sys.argv[2]
font = TTFont(original)
options = subset.Options()
options.layout_features = ['*']
options.glyph_names = True
options.notdef_outline = True
subsetter = subset.Subsetter(options)
subsetter.populate(unicodes=[u for u in font.getBestCmap() if u != 0])
subsetter._closure_glyphs(font)
out = TTFont(exported)
kept = set(out.getGlyphOrder())
mapped = {}
for u, name in font.getBestCmap().items():
    if u != 0:
        mapped.setdefault(name, []).append(u)
cmap = out.getBestCmap()
for name in sorted(subsetter.glyphs_bslned - kept):
    if name in mapped and all(u in cmap for u in mapped[name]):
        continue
    print('lost', name)
print(len(font.getGlyphOrder()), len(kept))
)PY";

// hb-shape's glyph names, clusters and positions for each line of the text file, in the
// text's own direction (aDirection empty) or the one given.
QString ShapeIn(const QString& aFont, const QString& aTextFile, const QString& aDirection)
{
    QStringList args{QStringLiteral("--font-file=") + aFont, QStringLiteral("--text-file=") + aTextFile};
    // Vertical positions without a vmtx come from the outlines' extents, which the export
    // may round anew; the glyphs and clusters are what the lookups decide.
    if (!aDirection.isEmpty()) args << QStringLiteral("--direction=") + aDirection << QStringLiteral("--no-positions");
    QProcess hb;
    hb.start(QStringLiteral("hb-shape"), args);
    hb.waitForFinished(120000);
    return QString::fromUtf8(hb.readAllStandardOutput()) + QString::fromUtf8(hb.readAllStandardError());
}

struct TClosureCase {
    const char* Path;
    // Strings that reach the font's substitutions: ligatures, contexts, vertical forms.
    const char* Text;
};

// DejaVu Sans Bold: ligatures, Arabic joining and contextual forms of its alternates;
// Nushu: hundreds of vertical forms through 'vert'; Khojki: vowel signs chosen by
// context.
const TClosureCase kCases[] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
     "office ffl fi\n\u0633\u0644\u0627\u0645 \u0628\u064A\u062A\nq\u0323\u0307 e\u0302\u0301\n\u0416\u0443\u043A "
     "\u0431\u0433\u0434\n\u3008\u300C\u2026"},
    {"/usr/share/fonts/truetype/noto/NotoTraditionalNushu-Regular.ttf",
     "\U0001B170\U0001B171\U0001B172\U0001B173\n\U0001B200\U0001B201\U0001B250\U0001B2F0\n\u3001\u3002\uFF08\uFF09"},
    {"/usr/share/fonts/truetype/noto/NotoSerifKhojki-Regular.ttf",
     "\U00011200\U0001122C\U00011208\U0001122E\n\U00011213\U00011235\U00011230\U0001122D\U00011209\U00011231"},
};

class ExportGlyphClosure : public ::testing::TestWithParam<TClosureCase> {};

TEST_P(ExportGlyphClosure, KeepsWhatTheCharactersReachAndShapesAsBefore)
{
    const QString path = QString::fromLatin1(GetParam().Path);
    if (!QFile::exists(path)) GTEST_SKIP() << "not installed: " << GetParam().Path;
    TFontContainer font;
    const QByteArray exported = Resave(ReadAll(path), font);
    QString ots;
    EXPECT_TRUE(sfnt::OtsAccepts(exported, ots)) << ots.toStdString();

    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("exported.ttf"));
    ASSERT_TRUE(sfnt::SaveFile(out, exported));
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kClosureScript), {path, out});
    ASSERT_TRUE(run.Ok) << run.Errors.toStdString();
    const QStringList lines = QString::fromUtf8(run.Output).trimmed().split(QLatin1Char('\n'));
    // Only the counts: every glyph of the closure is kept.
    EXPECT_EQ(lines.size(), 1) << run.Output.toStdString();

    const QString text = dir.filePath(QStringLiteral("text.txt"));
    ASSERT_TRUE(sfnt::SaveFile(text, QString::fromUtf8(GetParam().Text).toUtf8()));
    for (const QString& direction : {QString(), QStringLiteral("ttb")}) {
        SCOPED_TRACE(direction.toStdString());
        const QString before = ShapeIn(path, text, direction);
        ASSERT_FALSE(before.contains(QStringLiteral("error"))) << before.toStdString();
        EXPECT_EQ(ShapeIn(out, text, direction).toStdString(), before.toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, ExportGlyphClosure, ::testing::ValuesIn(kCases), [](const auto& aInfo) {
    return QFileInfo(QString::fromLatin1(aInfo.param.Path)).baseName().remove('-').toStdString();
});

// Two mark-to-base lookups whose anchors agree on 'a' and on the acute: the first ('mark')
// leaves 'b' without an anchor, so the acute stays where it is on 'b'; the second, which
// only 'ss01' turns on, has one for 'b'. Held as one anchor class, the two would give
// 'b' an attachment under 'mark' that the font does not have, so they stay apart.
TEST(ExportGlyphClosure, MarksStayUnattachedWhereTheFontLeavesThemSo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("marks.ttf"));
    const TPythonRun made = RunPythonProgram(QString::fromLatin1(testing::kBoxFontPython) + QStringLiteral(R"PY(
fb = box_font(['.notdef', 'a', 'b', 'acutecomb'], {0x61: 'a', 0x62: 'b', 0x301: 'acutecomb'}, 'Anchor Test', marks=('acutecomb',))
addOpenTypeFeaturesFromString(fb.font, '''
languagesystem DFLT dflt;
languagesystem latn dflt;
table GDEF { GlyphClassDef [a b], , [acutecomb], ; } GDEF;
markClass acutecomb <anchor 0 450> @TOP;
feature mark { lookup plain { pos base a <anchor 100 500> mark @TOP; pos base b <anchor NULL> mark @TOP; } plain; } mark;
feature ss01 { lookup styled { pos base a <anchor 100 500> mark @TOP; pos base b <anchor 300 700> mark @TOP; } styled; } ss01;
''')
fb.save(sys.argv[1])
)PY"), {path});
    ASSERT_TRUE(made.Ok) << made.Errors.toStdString();
    TFontContainer font;
    const QByteArray exported = Resave(ReadAll(path), font);
    const QString out = dir.filePath(QStringLiteral("exported.ttf"));
    ASSERT_TRUE(sfnt::SaveFile(out, exported));
    for (const char* features : {"", "ss01"}) {
        SCOPED_TRACE(features);
        const auto shape = [&](const QString& aFont) {
            int exitCode = 0;
            return testpeers::RunTool(QStringLiteral("hb-shape"),
                                      {aFont, QString::fromUtf8("a\u0301b\u0301"),
                                       QStringLiteral("--features=") + QLatin1String(features)},
                                      exitCode);
        };
        const QString before = shape(path);
        EXPECT_EQ(before.contains(QStringLiteral("acutecomb=2@-180,250")), *features != 0) << before.toStdString();
        EXPECT_EQ(shape(out).toStdString(), before.toStdString());
    }
}

// A table's fontTools dump, every glyph named by its name: two fonts whose tables name
// the same glyphs in the same places give the same text, whatever their indexes.
const char* const kTableXmlScript = R"PY(
import io, sys
from fontTools.ttLib import TTFont
from fontTools.misc.xmlWriter import XMLWriter
font = TTFont(sys.argv[1])
out = io.BytesIO()
writer = XMLWriter(out, newlinestr='\n')
font[sys.argv[2]].toXML(writer, font)
writer.close()
sys.stdout.write(out.getvalue().decode('utf-8'))
)PY";

QString TableXml(const QString& aFont, const char* aTag)
{
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kTableXmlScript), {aFont, QString::fromLatin1(aTag)});
    return run.Ok ? QString::fromUtf8(run.Output) : QStringLiteral("failed: ") + run.Errors;
}

// Colour layers (COLR version 0) are glyphs without a character that only the colour
// table reaches: the export keeps every layer of a kept base glyph, writes the table
// anew with the glyphs renumbered after the unreached one it leaves out, and each base
// still names its own layers and palette entries.
TEST(ExportGlyphClosure, ColourLayersStayWithTheirBaseGlyphs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("layers.ttf"));
    const TPythonRun made = RunPythonProgram(QString::fromLatin1(testing::kBoxFontPython) + QStringLiteral(R"PY(
from fontTools.colorLib.builder import buildCOLR, buildCPAL
order = ['.notdef', 'A', 'unreached', 'B', 'A.ring', 'A.bar', 'B.dot']
fb = box_font(order, {0x41: 'A', 0x42: 'B'}, 'Layer Test')
fb.font['CPAL'] = buildCPAL([[(1, 0, 0, 1), (0, 0, 1, 1)]])
fb.font['COLR'] = buildCOLR({'A': [('A.ring', 0), ('A.bar', 1)], 'B': [('B.dot', 1), ('A.bar', 0xFFFF)]}, version=0)
fb.save(sys.argv[1])
)PY"), {path});
    ASSERT_TRUE(made.Ok) << made.Errors.toStdString();

    TFontContainer font;
    TOpenTypeImporter importer(&font);
    importer.ImportFromFile(path);
    TCustomTTFExportOptions options;
    options.ColorFormat = cfCOLR;
    options.IncludeGlyphNames = gnsProduction;
    const exportsample::TExport out = ExportToBytes(font, options);
    EXPECT_EQ(out.Exporter->DroppedTables().join(',').toStdString(), "");
    QString ots;
    EXPECT_TRUE(sfnt::OtsAccepts(out.Bytes, ots)) << ots.toStdString();
    const QString exported = dir.filePath(QStringLiteral("exported.ttf"));
    ASSERT_TRUE(sfnt::SaveFile(exported, out.Bytes));
    EXPECT_EQ(MaxpGlyphs(out.Bytes), 6);  // 'unreached' is left out
    EXPECT_EQ(TableXml(exported, "COLR").toStdString(), TableXml(path, "COLR").toStdString());
    const TPythonRun closure = RunPythonProgram(QString::fromLatin1(kClosureScript), {path, exported});
    ASSERT_TRUE(closure.Ok) << closure.Errors.toStdString();
    EXPECT_EQ(closure.Output.trimmed().toStdString(), "7 6");
}

// A math font's MATH table names the size variants and assembly parts of its stretchy
// glyphs by index, most of them glyphs without a character. The table is carried as it
// came, so the export keeps every glyph where it was, each with its outline and advance,
// and the table unchanged.
TEST(ExportGlyphClosure, MathVariantsAndPartsStayWithTheirBases)
{
    const QString path = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf");
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString() << " is missing (see scripts/test-tools.txt)";
    TFontContainer font;
    TOpenTypeImporter importer(&font);
    importer.ImportFromFile(path);
    TCustomTTFExportOptions options;
    options.IncludeGlyphNames = gnsProduction;
    const exportsample::TExport out = ExportToBytes(font, options);
    EXPECT_EQ(out.Exporter->DroppedTables().join(',').toStdString(), "");
    QString ots;
    EXPECT_TRUE(sfnt::OtsAccepts(out.Bytes, ots)) << ots.toStdString();
    QTemporaryDir dir;
    const QString exported = dir.filePath(QStringLiteral("exported.ttf"));
    ASSERT_TRUE(sfnt::SaveFile(exported, out.Bytes));
    const QString before = TableXml(path, "MATH");
    ASSERT_GT(before.count(QStringLiteral("<PartRecords")), 100) << before.left(400).toStdString();
    sfnt::TFontFile original, written;
    ASSERT_TRUE(sfnt::ReadFontFile(path, original));
    ASSERT_TRUE(sfnt::ReadFontFile(exported, written));
    EXPECT_TRUE(written.Tables.value("MATH") == original.Tables.value("MATH"));
    // Every glyph at its index: the same advances, glyph by glyph.
    const QString glyphs = QStringLiteral(
        "import sys\nfrom fontTools.ttLib import TTFont\nf = TTFont(sys.argv[1])\n"
        "print(' '.join(str(f['hmtx'][n][0]) for n in f.getGlyphOrder()))");
    const TPythonRun a = RunPythonProgram(glyphs, {path}), b = RunPythonProgram(glyphs, {exported});
    ASSERT_TRUE(a.Ok && b.Ok) << a.Errors.toStdString() << b.Errors.toStdString();
    EXPECT_TRUE(a.Output == b.Output);
}

// --- mark attachment types ---
// A lookup that skips every mark outside one GDEF mark attachment class keeps that type
// on export: the flag, MarkAttachClassDef and no mark filtering set, as the source had
// them, and hb-shape sets the marks as before.

// The flag and filtering set of each lookup that has either (GSUB, then GPOS), and GDEF's
// mark attachment classes by glyph name.
const char* const kAttachmentFlagsScript = R"PY(
from fontTools.ttLib import TTFont
font = TTFont(path)
for tag in ('GSUB', 'GPOS'):
    if tag in font:
        for l in font[tag].table.LookupList.Lookup:
            if l.LookupFlag & 0xFF10:
                print(tag, hex(l.LookupFlag), getattr(l, 'MarkFilteringSet', None))
attach = font['GDEF'].table.MarkAttachClassDef if 'GDEF' in font else None
classes = {}
for g, k in (attach.classDefs.items() if attach else []):
    classes.setdefault(k, []).append(g)
for k in sorted(classes):
    print('class', k, ' '.join(sorted(classes[k])))
)PY";

// Two mark classes (the half marks, the acute) and two mark-to-base lookups, each of which
// sees one class only: a mark of the other class between a base and its mark is skipped.
const char* const kAttachmentTypeFont = R"PY(
order = ['.notdef', 'a', 'o', 'uni25CC', 'uniFE20', 'uniFE21', 'acutecomb']
marks = ('uniFE20', 'uniFE21', 'acutecomb')
fb = box_font(order, {0x61: 'a', 0x6F: 'o', 0x25CC: 'uni25CC', 0xFE20: 'uniFE20', 0xFE21: 'uniFE21', 0x301: 'acutecomb'},
              'Attachment Test', marks=marks)
addOpenTypeFeaturesFromString(fb.font, '''
languagesystem DFLT dflt; languagesystem latn dflt;
table GDEF { GlyphClassDef [a o uni25CC], , [uniFE20 uniFE21 acutecomb], ; } GDEF;
@HALF = [uniFE20 uniFE21];
@ACUTE = [acutecomb];
markClass [uniFE20 uniFE21] <anchor 0 650> @TOP;
markClass acutecomb <anchor 100 700> @ACC;
lookup half { lookupflag MarkAttachmentType @HALF; pos base [a o uni25CC] <anchor 400 700> mark @TOP; } half;
lookup acute { lookupflag MarkAttachmentType @ACUTE; pos base [a o] <anchor 250 720> mark @ACC; } acute;
feature mark { lookup half; lookup acute; } mark;
''')
fb.save(sys.argv[1])
)PY";

TEST(LayoutImport, MarkAttachmentTypesStayTypesOnExport)
{
    QTemporaryDir dir;
    const QString built = dir.filePath(QStringLiteral("attach.ttf"));
    const TPythonRun made =
        RunPythonProgram(QString::fromLatin1(testing::kBoxFontPython) + QString::fromLatin1(kAttachmentTypeFont), {built});
    ASSERT_TRUE(made.Ok) << made.Errors.toStdString();
    // The fixture, and Liberation Sans, whose half marks (U+FE20..FE23) attach by type. The
    // export leaves out Liberation's scripts without features (DFLT among them), so its
    // marks are set after letters only.
    const struct {
        QString Path;
        const char* Text;
    } cases[] = {
        {built, "a\uFE20\na\u0301\uFE21\no\uFE20\u0301\n\u25CC\uFE20\n\u25CC\u0301\uFE21"},
        {QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"),
         "a\uFE20\na\u0301\uFE21\no\uFE20\u0301\na\uFE21\uFE22\no\uFE23\nx\u0308\uFE22\u0301"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        if (!QFile::exists(c.Path)) continue;
        const QByteArray original = ReadAll(c.Path);
        TFontContainer font;
        const QByteArray exported = Resave(original, font);
        QString before, after;
        ASSERT_TRUE(sfnt::FontTools(original, QString::fromLatin1(kAttachmentFlagsScript), before)) << before.toStdString();
        ASSERT_TRUE(sfnt::FontTools(exported, QString::fromLatin1(kAttachmentFlagsScript), after)) << after.toStdString();
        EXPECT_TRUE(before.contains(QStringLiteral("GPOS 0x100 None\n"))) << before.toStdString();
        EXPECT_EQ(after.toStdString(), before.toStdString());

        const QString out = dir.filePath(QStringLiteral("exported.ttf"));
        ASSERT_TRUE(sfnt::SaveFile(out, exported));
        const QString text = dir.filePath(QStringLiteral("text.txt"));
        ASSERT_TRUE(sfnt::SaveFile(text, QString::fromUtf8(c.Text).toUtf8()));
        const QString shaped = ShapeIn(c.Path, text, QString());
        ASSERT_FALSE(shaped.contains(QStringLiteral("error"))) << shaped.toStdString();
        EXPECT_EQ(ShapeIn(out, text, QString()).toStdString(), shaped.toStdString());
    }
}

} // namespace
} // namespace vellumite
