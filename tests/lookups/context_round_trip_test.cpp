// The context and chained context lookups of real fonts (Inter, Cantarell) read into
// rules and written back: fontTools spells out the rules a shaper would try for every
// glyph, and those of the written subtables equal the font's own; the font with the
// written subtables passes ots-sanitize and hb-shape shapes a word list as before.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "layout/feature_set.h"
#include "lookups/context_fixture.h"
#include "lookups/layout_rules_script.h"
#include "lookups/table_optimizer.h"
#include "support/python_reference.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// The table's bytes, its glyph order and, per lookup, its type (Extension unwrapped) and
// the places of its subtables in the table.
const char* const kListLookups = R"PY(
import struct, sys
from fontTools.ttLib import TTFont
path, tag = sys.argv[1], sys.argv[2]
f = TTFont(path, lazy=True)
data = f.reader[tag]
u16 = lambda o: struct.unpack('>H', data[o:o + 2])[0]
u32 = lambda o: struct.unpack('>L', data[o:o + 4])[0]
ext = 7 if tag == 'GSUB' else 9
print(' '.join(f.getGlyphOrder()))
print(data.hex())
lookups = u16(8)
for i in range(u16(lookups)):
    at = lookups + u16(lookups + 2 + 2 * i)
    kind = u16(at)
    places = []
    for j in range(u16(at + 4)):
        sub = at + u16(at + 6 + 2 * j)
        if kind == ext:
            places.append((u16(sub + 2), sub + u32(sub + 4)))
        else:
            places.append((kind, sub))
    print(i, places[0][0] if places else kind, ' '.join(str(p) for _, p in places))
)PY";

// Splices the written subtables (argv[4]: lines "lookup hex hex ...") into the font,
// compares the rules, saves the font to argv[3].
const char* const kSplice = R"PY(
path, tag, out, written = sys.argv[1:5]
f = TTFont(path)
glyphs = f.getGlyphOrder()
table = f[tag].table
lookups = table.LookupList.Lookup
before = {i: lookup_rules(l, tag, glyphs) for i, l in enumerate(lookups) if is_context(l, tag)}
chained = 6 if tag == 'GSUB' else 8
for line in open(written):
    parts = line.split()
    lookup = lookups[int(parts[0])]
    subtables = [subtable_of(bytes.fromhex(h), tag, chained, f) for h in parts[1:]]
    lookup.LookupType = chained
    lookup.SubTable = subtables
    lookup.SubTableCount = len(subtables)
differ = [i for i in before if lookup_rules(lookups[i], tag, glyphs) != before[i]]
rules = sum(len(r) for b in before.values() for r in b.values())
f.save(out)
print('lookups', len(before), 'rules', rules, 'differ', differ)
)PY";

// One row of the listing: the lookup's index in the font, its type with Extension already
// unwrapped, and the subtable positions in bytes from the start of the table.
struct TLookupPlaces {
    int32_t Index;
    int32_t Type;
    std::vector<int64_t> Places;
};

// Gives a tool 10 seconds to start and 5 minutes to finish; otherwise the code is -1 and the text
// says so. Standard output comes first and the error output is appended, so comparing two results
// also compares their warnings.
QString RunTool(const QString& aProgram, const QStringList& aArgs, int& aCode)
{
    QProcess p;
    p.start(aProgram, aArgs);
    if (!p.waitForStarted(10000) || !p.waitForFinished(300000)) {
        aCode = -1;
        return aProgram + QStringLiteral(" did not run");
    }
    aCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// Each entry becomes one line of the word list and is shaped on its own. Fractions, arrows, digits
// around a colon or an x, and capitals beside punctuation are texts where the right glyph can
// depend on its neighbours.
const char* const kWords[] = {
    "Hello world", "1/2 3/4 10/20", "-> <- <-> => <= >= != :: ...", "12:30 3x4 1280x720 #1 @home",
    "AT&T (HELLO) [World] {Inter}", "--- -- - + ± × ÷", "office affine fluffy ff fi fl",
    "H:M A-Z a-z 0-9", "→ ← ↑ ↓ ⇒", "Straße ÆØÅ ǅ İ", "x+y=z a*b c/d", "HELLO-WORLD hello-world Hello-World",
    "0x1F 0b101 #ff00ff", "i.e. e.g. U.S.A. Ph.D.", "'quoted' \"double\" «guillemets»"};

class ContextRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(ContextRoundTrip, RulesReadAndWrittenBackShapeAsBefore)
{
    const QString path = QString::fromLatin1(GetParam());
    // A font that is not installed fails the test instead of skipping it.
    ASSERT_TRUE(QFile::exists(path)) << GetParam();
    const TPythonRun listing = RunPythonProgram(QString::fromLatin1(kListLookups), {path, QStringLiteral("GSUB")});
    ASSERT_TRUE(listing.Ok) << listing.Errors.toStdString();
    const QList<QByteArray> lines = listing.Output.split('\n');
    ASSERT_GT(lines.size(), 2);

    // These byte arrays stay alive for the whole test, since the glyph entries below are built
    // from pointers into them. The names are in the font's glyph order, so a glyph index read from
    // a subtable means the same glyph here.
    std::vector<QByteArray> names = [&] {
        std::vector<QByteArray> n;
        for (const QByteArray& name : lines[0].split(' ')) n.push_back(name);
        return n;
    }();
    std::vector<TTestGlyph> glyphs;
    for (const QByteArray& name : names) glyphs.push_back({name.constData(), -1});
    TLayoutTestFont font(glyphs);
    TOpenTypeFeatureSet& set = font.Set();
    RegisterLookupClasses();

    const QByteArray table = QByteArray::fromHex(lines[1]);
    std::vector<TLookupPlaces> lookups;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        // The output ends with a line break, so the split leaves an empty last line, which has a
        // single field and is passed over.
        if (fields.size() < 2) continue;
        TLookupPlaces l{fields[0].toInt(), fields[1].toInt(), {}};
        for (qsizetype j = 2; j < fields.size(); ++j) l.Places.push_back(fields[j].toLongLong());
        lookups.push_back(l);
    }

    // Every lookup takes its place in the lookup list, so that nested indexes resolve to
    // it; only the context lookups read their subtables.
    std::vector<TAbstractContextBaseLookup*> context(lookups.size(), nullptr);
    {
        // The inner block ends this scope object once the subtables are read, before references
        // are resolved.
        TFastGlyphIdScope fast(set.GlyphClasses());
        for (const TLookupPlaces& l : lookups) {
            // In GSUB, types 5 and 6 are the context and chained context lookups. Other types get
            // a stub that keeps the numbering: without it, lookup 7 after two left-out lookups
            // would sit at place 5, and nested indexes would name the wrong lookups.
            if (l.Type != 5 && l.Type != 6) {
                set.AddLookup(TLookupClass{QStringLiteral("TStubSubstLookup"), &MakeLookup<TStubSubstLookup>});
                continue;
            }
            auto* lookup = static_cast<TAbstractContextBaseLookup*>(set.AddLookup(TOpenTypeFeatureSet::GetGSUBLookupType(l.Type)));
            context[static_cast<size_t>(l.Index)] = lookup;
            for (int64_t place : l.Places) {
                // The stream holds the whole table and is set to the subtable's start, because the
                // offsets inside a subtable count from that start and the listing gives no length
                // to cut at.
                TOpenTypeFeatureFontStream stream;
                stream.WriteBuffer(table.constData(), table.size());
                stream.SetPosition(place);
                lookup->AddSubTable()->LoadFromFontStream(stream);
            }
        }
    }
    // This has to wait until the list is complete, as a record may name a lookup that comes later
    // in the font.
    set.Lookups().ResolveReferences(nullptr);
    set.UpdateIds();

    QTemporaryDir dir;
    QFile written(dir.filePath(QStringLiteral("written.txt")));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    int32_t contextLookups = 0;
    for (TAbstractContextBaseLookup* lookup : context) {
        if (!lookup) continue;
        ++contextLookups;
        lookup->PrepareForFontSave();
        // Splitting can change the number of subtables, so it comes before the loop below, which
        // reads the count afresh.
        lookup->SplitSubTables();
        // Thanks to the stubs, the place in this list is also the index in the font, and the
        // Python side uses it to choose the lookup to replace.
        QByteArray line = QByteArray::number(set.Lookups().IndexOf(lookup));
        for (int32_t i = 0; i < lookup->SubTables().Count(); ++i) {
            // A stream and an optimizer for each subtable make its bytes self-contained, with
            // offsets from its own start. The bytes are taken only after ProcessAll has run, when
            // the optimizer has finished with the stream.
            TOpenTypeFeatureFontStream out;
            TTableOptimizer optimizer(&out, 0);
            lookup->SubTables().Items(i)->SaveToFontStream(out, &optimizer);
            optimizer.ProcessAll(out);
            line += ' ' + out.Bytes().toHex();
        }
        written.write(line + '\n');
    }
    // Closing flushes the file, which the Python process opens by name next.
    written.close();
    // Without this check a font that has no context lookups would pass with nothing compared.
    ASSERT_GT(contextLookups, 0);

    const QString spliced = dir.filePath(QStringLiteral("spliced.ttf"));
    // The first script supplies the helper functions that the second calls, so they are joined
    // into one program in this order. The arguments are font, table tag, output font and the file
    // of written subtables.
    const TPythonRun splice = RunPythonProgram(QString::fromLatin1(kLayoutRulesScript) + QString::fromLatin1(kSplice),
                                               {path, QStringLiteral("GSUB"), spliced, written.fileName()});
    ASSERT_TRUE(splice.Ok) << splice.Errors.toStdString();
    // The script lists the indexes of lookups whose rules changed, so "differ [12]" would point to
    // lookup 12 and an empty list means that none did.
    EXPECT_TRUE(splice.Output.contains("differ []")) << splice.Output.toStdString();

    int code = 0;
    const QString ots = RunTool(QStringLiteral("ots-sanitize"), {spliced}, code);
    EXPECT_EQ(code, 0) << ots.toStdString();

    QFile words(dir.filePath(QStringLiteral("words.txt")));
    ASSERT_TRUE(words.open(QIODevice::WriteOnly));
    for (const char* w : kWords) words.write(QByteArray(w) + '\n');
    words.close();
    const QStringList shapeArgs = {QStringLiteral("--text-file=") + words.fileName()};
    const QString before = RunTool(QStringLiteral("hb-shape"), QStringList{path} + shapeArgs, code);
    // The unchanged font has to shape successfully first, since its output is the yardstick for
    // the spliced one.
    ASSERT_EQ(code, 0) << before.toStdString();
    const QString after = RunTool(QStringLiteral("hb-shape"), QStringList{spliced} + shapeArgs, code);
    EXPECT_EQ(after, before);
}

// One font is a variable .ttf and the other an .otf, both taken from their installed system paths.
// Each runs as a test of its own, so a failure in one does not hide the result of the other.
INSTANTIATE_TEST_SUITE_P(Fonts, ContextRoundTrip,
                         ::testing::Values("/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf",
                                           "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf"));

} // namespace
