// FeatureVariations through layout_round_trip: a variable font built by fontTools with two
// records (one on each side of the default), once through varLib and once from a feature
// file's condition sets and variation blocks, comes back with the same records as fontTools
// reads them, OTS accepts it, and hb-shape gives the same glyphs inside and outside both
// condition ranges.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "layoutio/layout_round_trip_reference.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// Builds the font at argv[1]: glyphs and a weight axis, 'smcp' under DFLT and latn (with
// a Turkish language system), and 'rvrn' swapped in by two records.
const char* kFontStart = R"(
order = ['.notdef', 'a', 'b', 'dollar', 'dollar.alt', 'b.alt', 'a.sc']
fb = box_font(order, {ord('a'): 'a', ord('b'): 'b', ord('$'): 'dollar'}, 'Feature Variations')
fb.setupFvar([('wght', 100, 400, 900, 'Weight')], [])
features = '''
languagesystem DFLT dflt;
languagesystem latn dflt;
languagesystem latn TRK;
feature smcp { sub a by a.sc; } smcp;
'''
)";

const char* kByVarLib = R"(
from fontTools.varLib.featureVars import addFeatureVariations
addOpenTypeFeaturesFromString(fb.font, features)
addFeatureVariations(fb.font, [([{'wght': (0.4, 1.0)}], {'dollar': 'dollar.alt', 'a': 'a.sc'}),
                               ([{'wght': (-1.0, -0.6)}], {'b': 'b.alt'})], featureTag='rvrn')
fb.save(sys.argv[1])
)";

// The same records in feature-file form (weights 640 and 220 normalise to 0.48 and -0.6).
const char* kByFeatureFile = R"(
addOpenTypeFeaturesFromString(fb.font, features + '''
conditionset heavy { wght 640 900; } heavy;
conditionset light { wght 100 220; } light;
variation rvrn heavy { sub dollar by dollar.alt; sub a by a.sc; } rvrn;
variation rvrn light { sub b by b.alt; } rvrn;
''')
fb.save(sys.argv[1])
)";

// Per record: its conditions, then per substitution the feature's tag and its alternate's
// single substitutions.
const char* kDumpVariations = R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
t = f['GSUB'].table
print('version %#x' % t.Version)
for r in t.FeatureVariations.FeatureVariationRecord:
    print('record', [(c.AxisIndex, c.FilterRangeMinValue, c.FilterRangeMaxValue) for c in r.ConditionSet.ConditionTable])
    for s in r.FeatureTableSubstitution.SubstitutionRecord:
        tag = t.FeatureList.FeatureRecord[s.FeatureIndex].FeatureTag
        rules = [sorted(st.mapping.items()) for i in s.Feature.LookupListIndex for st in t.LookupList.Lookup[i].SubTable]
        print(' ', tag, rules)
)";

QString ShapeAt(const QString& aFont, const QString& aVariations) {
    QProcess hb;
    hb.start(QStringLiteral("hb-shape"),
             {QStringLiteral("--variations=") + aVariations, QStringLiteral("--features=smcp"), aFont, QStringLiteral("ab$ b")});
    hb.waitForFinished(60000);
    return QString::fromUtf8(hb.readAllStandardOutput()) + QString::fromUtf8(hb.readAllStandardError());
}

} // namespace

TEST(FeatureVariationsRoundTrip, RecordsAndShapingStay) {
    for (const char* records : {kByVarLib, kByFeatureFile}) {
        SCOPED_TRACE(records == kByVarLib ? "varLib" : "feature file");
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("in.ttf")), out = dir.filePath(QStringLiteral("out.ttf"));
        const TPythonRun built = RunPythonProgram(
            QString::fromLatin1(kBoxFontPython) + QString::fromLatin1(kFontStart) + QString::fromLatin1(records), {in});
        ASSERT_TRUE(built.Ok) << built.Errors.toStdString();

        ASSERT_EQ(RoundTripAndSanitize(in, out), "");

        const TPythonRun before = RunPythonProgram(QString::fromLatin1(kDumpVariations), {in});
        const TPythonRun after = RunPythonProgram(QString::fromLatin1(kDumpVariations), {out});
        ASSERT_TRUE(before.Ok && after.Ok) << before.Errors.toStdString() << after.Errors.toStdString();
        EXPECT_TRUE(after.Output.startsWith("version 0x10001\n")) << after.Output.toStdString();
        EXPECT_EQ(after.Output.toStdString(), before.Output.toStdString());
        EXPECT_EQ(before.Output.count("record"), 2);

        // Inside the light record, between both, inside the heavy one, and just outside it.
        for (const char* weight : {"wght=120", "wght=400", "wght=800", "wght=600"}) {
            const QString original = ShapeAt(in, QString::fromLatin1(weight));
            EXPECT_EQ(ShapeAt(out, QString::fromLatin1(weight)).toStdString(), original.toStdString()) << weight;
        }
        EXPECT_NE(ShapeAt(in, QStringLiteral("wght=800")), ShapeAt(in, QStringLiteral("wght=400")));
        EXPECT_NE(ShapeAt(in, QStringLiteral("wght=120")), ShapeAt(in, QStringLiteral("wght=400")));
    }
}
