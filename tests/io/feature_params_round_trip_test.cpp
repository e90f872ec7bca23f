// A font whose 'size', 'ss01' and 'cv01' features carry names, built by fontTools' feaLib,
// keeps those names through import and export, and fontTools reads the FeatureParams
// tables we write back: both when the layout model reads the font's layout tables whole
// and writes them again, and when it cannot (GDEF attachment points, which the model has
// no place for) and the document carries the three tables as bytes.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "font/font_container.h"
#include "fontdata/table_unknown.h"
#include "io/export_sample_document.h"
#include "io/opentype_importer.h"
#include "layout/feature_params.h"
#include "layout/feature_set.h"
#include "layout/features.h"
#include "layout/lookup_lists.h"
#include "support/box_font_python.h"
#include "support/python_reference.h"
#include "tables/sfnt_fixture.h"

namespace vellumite {
namespace {

QString FeaFontScript()
{
    return QString::fromLatin1(testing::kBoxFontPython) + QStringLiteral(R"PY(
fb = box_font(['.notdef', 'a', 'b'], {0x61: 'a', 0x62: 'b'}, 'Fea Test')
addOpenTypeFeaturesFromString(fb.font, '''
languagesystem DFLT dflt;
languagesystem latn dflt;
feature size { parameters 10.0 3 80 139; sizemenuname "Small text"; sizemenuname 3 1 0x40C "Petit texte"; } size;
feature ss01 { featureNames { name "Round dots"; name 3 1 0x407 "Runde Punkte"; }; sub a by b; } ss01;
feature cv01 { cvParameters {
    FeatUILabelNameID { name "Alternate a"; };
    FeatUITooltipTextNameID { name "A tip"; };
    SampleTextNameID { name "aaa"; };
    ParamUILabelNameID { name "First"; };
    ParamUILabelNameID { name "Second"; };
    Character 0x61; Character 0x10FFFF; }; sub a by b; } cv01;
''' + sys.argv[2])
fb.save(sys.argv[1])
)PY");
}

// Every FeatureParams table of GSUB and GPOS as fontTools reads it, with the Windows
// names its name IDs point at.
const char* const kFeatureParamsScript = R"PY(
from fontTools.ttLib import TTFont
font = TTFont(path)
name = font['name']
def texts(i):
    return ','.join('%04X=%s' % (n.langID, n.toUnicode()) for n in sorted(name.names, key=lambda n: n.langID)
                    if n.platformID == 3 and n.nameID == i) if i >= 256 else ('low:%d' % i if i else '-')
out = []
for t in ('GPOS', 'GSUB'):
    for rec in font[t].table.FeatureList.FeatureRecord:
        p = rec.Feature.FeatureParams
        if p is None: continue
        kind = type(p).__name__
        if kind == 'FeatureParamsSize':
            out.append('%s %s %s %d [%s] %s %s' % (rec.FeatureTag, kind, p.DesignSize, p.SubfamilyID,
                       texts(p.SubfamilyNameID), p.RangeStart, p.RangeEnd))
        elif kind == 'FeatureParamsStylisticSet':
            out.append('%s %s %d [%s]' % (rec.FeatureTag, kind, p.Version, texts(p.UINameID)))
        else:
            params = [texts(p.FirstParamUILabelNameID + k) for k in range(p.NumNamedParameters)]
            out.append('%s %s [%s] [%s] [%s] %d [%s] %s' % (rec.FeatureTag, kind, texts(p.FeatUILabelNameID),
                       texts(p.FeatUITooltipTextNameID), texts(p.SampleTextNameID), p.NumNamedParameters,
                       '|'.join(params), ' '.join('%X' % c for c in p.Character)))
print('\n'.join(sorted(set(out))))
)PY";

// The bytes of one table of a font file.
QByteArray TableOf(const QByteArray& aFont, const char* aTag)
{
    for (int i = 0; i < sfnt::BE16(aFont, 4); ++i) {
        const int entry = 12 + 16 * i;
        if (aFont.mid(entry, 4) == aTag) return aFont.mid(sfnt::BE32(aFont, entry + 8), sfnt::BE32(aFont, entry + 12));
    }
    return {};
}

struct TLayoutCase {
    const char* Name;
    const char* Features;  // more feature file text
    const char* Carried;   // the layout tables that travel as bytes
};

class FeatureParamsRoundTrip : public ::testing::TestWithParam<TLayoutCase> {};

TEST_P(FeatureParamsRoundTrip, FeaLibNamesSurviveImportAndExport)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fea.ttf");
    const TPythonRun made = RunPythonProgram(FeaFontScript(), {path, QString::fromLatin1(GetParam().Features)});
    ASSERT_TRUE(made.Ok) << made.Errors.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();

    QString before;
    ASSERT_TRUE(sfnt::FontTools(original, QString::fromLatin1(kFeatureParamsScript), before)) << before.toStdString();
    const QString expected = QStringLiteral(
        "cv01 FeatureParamsCharacterVariants [0409=Alternate a] [0409=A tip] [0409=aaa] 2 [0409=First|0409=Second] 61 10FFFF\n"
        "size FeatureParamsSize 10.0 3 [0409=Small text,040C=Petit texte] 8.0 13.9\n"
        "ss01 FeatureParamsStylisticSet 0 [0407=Runde Punkte,0409=Round dots]");
    ASSERT_EQ(before.trimmed(), expected);  // the font is what the test means

    TFontContainer font;
    TOpenTypeImporter importer(&font);
    TMemoryStream in(original);
    importer.ImportFromStream(in, false);
    QStringList carried;
    for (int32_t i = 0; i < font.UnknownTables().Count(); ++i) carried << font.UnknownTables()[i]->TableTag().ToQString();
    carried.sort();
    const bool read = *GetParam().Carried == 0;
    EXPECT_EQ(carried.join(','), QString::fromLatin1(GetParam().Carried));
    EXPECT_EQ(FeatureSetOf(font).Features().Count(), read ? 4 : 0);
    EXPECT_EQ(FeatureSetOf(font).Lookups().Count(), read ? 3 : 0);

    // The model holds the texts by role.
    const TFeatureParams& params = FeatureSetOf(font).FeatureParams();
    const TFeatureParamOpticalSize& size = params.OTLFFeatureParamOpticalSize();
    EXPECT_EQ(size.DesignSize(), 100);
    EXPECT_EQ(size.SubfamilyValue(), 3);
    EXPECT_EQ(size.RangeStartAfter(), 80);
    EXPECT_EQ(size.RangeEndAt(), 139);
    EXPECT_EQ(size.Names().Count(), 2);
    const TFeatureParamStylisticSets& sets = params.OTLFFeatureParamStylisticSets();
    EXPECT_TRUE(sets.IncludesStylisticSet(1));
    EXPECT_FALSE(sets.IncludesStylisticSet(2));
    const TCharacterVariant& cv01 = params.OTLFFeatureParamCharacterVariants().Items(0);
    EXPECT_TRUE(cv01.IsAvailable());
    EXPECT_EQ(cv01.Names().Count(), 5);
    ASSERT_EQ(cv01.Characters().Count(), 2);
    EXPECT_EQ(cv01.Characters()[1], 0x10FFFF);

    // Written again, every table names the same texts under the name IDs export gave.
    TCustomTTFExportOptions options;
    const exportsample::TExport out = exportsample::ExportToBytes(font, options);
    QString after;
    ASSERT_TRUE(sfnt::FontTools(out.Bytes, QString::fromLatin1(kFeatureParamsScript), after)) << after.toStdString();
    EXPECT_EQ(after.trimmed(), expected);
    // Carried, GDEF goes out as it came in (GSUB and GPOS get their FeatureParams renamed).
    if (!read) {
        EXPECT_EQ(TableOf(out.Bytes, "GDEF").toHex(), TableOf(original, "GDEF").toHex());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layout, FeatureParamsRoundTrip,
    ::testing::Values(TLayoutCase{"ReadIntoTheModel", "feature kern { pos a b -50; } kern;", ""},
                      TLayoutCase{"CarriedAsBytes", "feature kern { pos a b -50; } kern; table GDEF { Attach a 1; } GDEF;",
                                  "GDEF,GPOS,GSUB"}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

} // namespace
} // namespace vellumite
