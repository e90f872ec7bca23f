// The substitution subtables of real fonts (DejaVu Sans, Noto Sans): every single,
// multiple, alternate and ligature subtable (also those inside Extension subtables) is
// read, prepared and written back, and fontTools finds the same substitutions in what we
// wrote as in the font; DejaVu Sans' 'liga' lookups applied to "office fluff" give the
// glyphs hb-shape gives.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "font/font_container.h"
#include "layout/feature_set.h"
#include "layout/glyph_class_list.h"
#include "lookups/gsub_lookup_classes.h"
#include "lookups/gsub_test_font.h"
#include "lookups/test_segment.h"
#include "support/python_reference.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// One program serves both directions. In "list" mode it walks the raw GSUB bytes and prints tagged
// lines: N glyph names, S subtables of types 1 to 4, F the lookups of latn's default 'liga', T the
// glyphs of the text. An Extension subtable is followed through its 32-bit offset and printed
// under its inner type. In the other mode each input line is a type and one or more subtables in
// hex, answered by one line holding the count and the sorted substitutions.
const char* kRealFontPython = R"PY(
import sys, struct
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables.otBase import OTTableReader
from fontTools.ttLib.tables import otTables
mode, path = sys.argv[1], sys.argv[2]
font = TTFont(path)
if mode == "list":
    data = font.reader["GSUB"]
    u16 = lambda o: struct.unpack(">H", data[o:o + 2])[0]
    u32 = lambda o: struct.unpack(">I", data[o:o + 4])[0]
    print("N " + " ".join(font.getGlyphOrder()))
    ll = u16(8)
    for li in range(u16(ll)):
        lo = ll + u16(ll + 2 + 2 * li)
        kind, flags = u16(lo), u16(lo + 2)
        for si in range(u16(lo + 4)):
            so = lo + u16(lo + 6 + 2 * si)
            t = kind
            if kind == 7:
                t = u16(so + 2)
                so += u32(so + 4)
            if 1 <= t <= 4:
                print("S", li, t, flags, data[so:].hex())
    gsub = font["GSUB"].table
    for rec in gsub.ScriptList.ScriptRecord:
        if rec.ScriptTag == "latn":
            for i in rec.Script.DefaultLangSys.FeatureIndex:
                feature = gsub.FeatureList.FeatureRecord[i]
                if feature.FeatureTag == "liga":
                    print("F " + " ".join(str(l) for l in feature.Feature.LookupListIndex))
    cmap = font.getBestCmap()
    print("T " + " ".join(cmap[ord(c)] for c in sys.argv[3]))
    sys.exit(0)
gid = font.getGlyphID
for line in sys.stdin.read().split("\n"):
    if not line: continue
    kind, hexes = line.split(" ", 1)
    kind, lines = int(kind), []
    for sub in hexes.split(" "):
        cls = {1: otTables.SingleSubst, 2: otTables.MultipleSubst, 3: otTables.AlternateSubst, 4: otTables.LigatureSubst}[kind]
        st = cls()
        st.decompile(OTTableReader(bytes.fromhex(sub), tableTag="GSUB"), font)
        if kind == 1: lines += [a + ">" + b for a, b in st.mapping.items()]
        elif kind == 2: lines += [a + ">" + " ".join(b) for a, b in st.mapping.items()]
        elif kind == 3: lines += [a + ">" + " ".join(b) for a, b in st.alternates.items()]
        else: lines += [" ".join([f] + l.Component) + ">" + l.LigGlyph for f, ls in st.ligatures.items() for l in ls]
    print(str(len(lines)) + " " + "|".join(sorted(lines)))
)PY";

// One S line. Lookup is the index in the font's lookup list, so subtables of one lookup share it.
// Bytes run on to the end of the GSUB table, because the length of a subtable is not known before
// it is parsed.
struct TRealSubTable {
    int Lookup;
    int Type;
    int Flags;
    QByteArray Bytes;
};

// Glyphs is in glyph order, so a name's index is its glyph id. Liga keeps the order in which the
// feature names its lookups, which need not be ascending.
struct TRealFont {
    QStringList Glyphs;
    std::vector<TRealSubTable> SubTables;
    std::vector<int> Liga;
    QStringList Text;
};

// A failed run is reported without stopping, as a function returning a value cannot use ASSERT.
// Callers therefore assert that the part they need is not empty.
TRealFont Describe(const QString& aPath, const QString& aText) {
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kRealFontPython), {"list", aPath, aText});
    EXPECT_TRUE(run.Ok) << run.Errors.toStdString();
    TRealFont font;
    for (const QString& line : QString::fromUtf8(run.Output).split('\n', Qt::SkipEmptyParts)) {
        QStringList f = line.split(' ');
        const QString kind = f.takeFirst();
        if (kind == "N") font.Glyphs = f;
        if (kind == "S") font.SubTables.push_back({f[0].toInt(), f[1].toInt(), f[2].toInt(), QByteArray::fromHex(f[3].toLatin1())});
        if (kind == "F")
            for (const QString& l : f) font.Liga.push_back(l.toInt());
        if (kind == "T") font.Text = f;
    }
    return font;
}

// fontTools' sorted substitutions of each line "type hex hex ..." of aSubTables.
QStringList Dumps(const QString& aPath, const QStringList& aSubTables) {
    // All subtables go through one Python run on standard input; their hex could be too long for
    // an argument list.
    const TPythonRun run =
        RunPythonProgram(QString::fromLatin1(kRealFontPython), {"dump", aPath}, aSubTables.join('\n').toLatin1());
    EXPECT_TRUE(run.Ok) << run.Errors.toStdString();
    // A subtable without substitutions still prints its count, "0 ", so no answer is dropped here
    // and line i belongs to input line i.
    return QString::fromUtf8(run.Output).split('\n', Qt::SkipEmptyParts);
}

class TRealFontModel {
public:
    // Subtable bytes name glyphs by id alone, so the glyphs are added in exactly the font's order.
    explicit TRealFontModel(const TRealFont& aFont) {
        RegisterGSUBLookupClasses();
        for (const QString& name : aFont.Glyphs) fFont.AddGlyph()->SetName(name);
        fSet = &FeatureSetOf(fFont);
    }
    // A lookup of the subtable's type and flags holding that subtable.
    TAbstractFeatureSetLookup& Read(const TRealSubTable& aSub, TAbstractFeatureSetLookup* aInto = nullptr) {
        TFastGlyphIdScope fast(fSet->GlyphClasses());
        // Lookup kinds of GSUB are the type plus 10: a ligature subtable, type 4, makes a lookup
        // of kind 14. With aInto the subtable is appended to that lookup instead.
        TAbstractFeatureSetLookup* lookup = aInto ? aInto : fSet->AddLookup(static_cast<TLookupKind>(10 + aSub.Type));
        lookup->SetFlags(static_cast<TOTLFLookupFlags>(aSub.Flags));
        ReadSubTable(*lookup->AddSubTable(), aSub.Bytes);
        lookup->SortItems();
        return *lookup;
    }
    TFontContainer fFont;
    TOpenTypeFeatureSet* fSet;
};

// Each subtable is read into a lookup of its own and compared alone. The skip returns from this
// helper only, so callers must do nothing after it.
void ExpectSameSubstitutions(const QString& aPath) {
    if (!QFile::exists(aPath)) GTEST_SKIP() << aPath.toStdString() << " is not installed";
    // The program needs some text in this mode; the glyph it gives for "a" is not used here.
    const TRealFont real = Describe(aPath, "a");
    ASSERT_FALSE(real.SubTables.empty());
    TRealFontModel model(real);
    QStringList originals, ours;
    for (const TRealSubTable& sub : real.SubTables) {
        originals << QString::number(sub.Type) + " " + QString::fromLatin1(sub.Bytes.toHex());
        TAbstractFeatureSetLookup& lookup = model.Read(sub);
        lookup.PrepareForFontSave();
        lookup.SplitSubTables();
        QString line = QString::number(sub.Type);
        // Splitting may leave several subtables, so all go on one line and are counted together.
        // An original with 300 substitutions split into 200 and 100 must still give "300"; one
        // written twice would make it 301.
        for (const auto& s : lookup.SubTables()) line += " " + QString::fromLatin1(WriteSubTable(*s).toHex());
        ours << line;
    }
    const QStringList expected = Dumps(aPath, originals);
    // Both sides pass through the same dump, so another subtable format or layout is no
    // difference. Since the dump is sorted, the order of ligatures is not compared either.
    const QStringList written = Dumps(aPath, ours);
    // This has to stop the check, because the loop indexes both lists, and real.SubTables, by the
    // same i.
    ASSERT_EQ(written.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(QStringLiteral("lookup %1 type %2").arg(real.SubTables[static_cast<size_t>(i)].Lookup).arg(
                         real.SubTables[static_cast<size_t>(i)].Type).toStdString());
        EXPECT_EQ(written[i].toStdString(), expected[i].toStdString());
    }
}

} // namespace

TEST(GSUBRealFonts, DejaVuSansSubtablesWrittenBackSubstituteTheSame) {
    ExpectSameSubstitutions("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

TEST(GSUBRealFonts, NotoSansSubtablesWrittenBackSubstituteTheSame) {
    ExpectSameSubstitutions("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf");
}

TEST(GSUBRealFonts, DejaVuSansLigaturesOfOfficeFluffAsHarfBuzzShapesThem) {
    const QString path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!QFile::exists(path)) GTEST_SKIP() << "DejaVu Sans is not installed";
    const QString text = "office fluff";
    const TRealFont real = Describe(path, text);
    ASSERT_FALSE(real.Liga.empty());
    TRealFontModel model(real);
    std::vector<TGlyphContainer*> all(model.fFont.begin(), model.fFont.end());
    std::vector<TGlyphContainer*> glyphs;
    // The container has the order of real.Glyphs, so the index of a name picks its glyph. An
    // unknown name gives -1, which becomes a huge size_t and makes at() throw.
    for (const QString& name : real.Text) glyphs.push_back(all.at(static_cast<size_t>(real.Glyphs.indexOf(name))));
    TTestSegment segment(glyphs);
    // The lookups of 'liga', in lookup list order, each with all its subtables.
    std::vector<int> order = real.Liga;
    std::sort(order.begin(), order.end());
    for (int index : order) {
        TAbstractFeatureSetLookup* lookup = nullptr;
        // The first matching subtable creates the lookup and later ones join it in font order,
        // which matters as the first subtable that applies wins.
        for (const TRealSubTable& sub : real.SubTables)
            if (sub.Lookup == index) lookup = &model.Read(sub, lookup);
        // A 'liga' lookup of a type other than 1 to 4 has no S line and would end here.
        ASSERT_NE(lookup, nullptr) << index;
        // Each lookup works on the glyphs the one before it left in the segment.
        lookup->ApplyToRunFull(segment, 0);
    }
    QProcess hb;
    hb.start("hb-shape", {"--features=liga", "--no-positions", "--no-clusters", path, text});
    // If hb-shape is missing this fails rather than skips, unlike a missing font.
    ASSERT_TRUE(hb.waitForFinished(60000));
    const QString shaped = QString::fromUtf8(hb.readAllStandardOutput()).trimmed();
    // The literal pins the reference itself, so a different font or shaper shows up apart from an
    // error in the model. Twelve characters become eight glyphs: ffi, fl and ff each join into
    // one.
    EXPECT_EQ(shaped, "[o|uniFB03|c|e|space|fl|u|uniFB00]");
    EXPECT_EQ("[" + segment.Text().replace(' ', '|') + "]", shaped);
}
