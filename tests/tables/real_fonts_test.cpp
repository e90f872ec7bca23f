// Every table of real fonts is read and written back; what the rules allow to change
// is judged by fontTools against the original, and OTS judges the rebuilt font.
#include <gtest/gtest.h>

#include "fontdata/table_name.h"
#include "tables/table_factory.h"
#include "tables/table_head.h"
#include "tables/table_hmtx.h"
#include "tables/table_loca.h"
#include "tables/table_raw.h"
#include "tables/sfnt_fixture.h"

namespace vellumite {
namespace {

using sfnt::BE16;

// The tables whose bytes must come back unchanged whatever the font.
const QList<QByteArray> kExact = {"head", "hhea", "maxp", "loca", "glyf", "gasp", "GSUB", "GPOS", "GDEF",
                                  "cvt ", "fpgm", "prep", "vhea", "STAT", "fvar", "gvar", "avar", "HVAR", "MVAR"};

// The modelled tables fontTools judges field by field (the others come back exactly).
const QList<QByteArray> kJudged = {"head", "hhea", "maxp", "OS/2", "hmtx", "vhea", "vmtx", "post", "gasp", "meta",
                                   "DSIG"};

// fontTools compares every field of the original's tables with ours, but for the
// fields our writers set anew.
const char* kCompare = R"(
import sys
from fontTools.ttLib import TTFont
a = TTFont(orig); b = TTFont(path)
skip = {'head': {'checkSumAdjustment'},
        'post': {'minMemType42', 'maxMemType42', 'minMemType1', 'maxMemType1', 'extraNames', 'mapping', 'data'},
        'OS/2': {'version'}, 'hhea': set(), 'DSIG': {'signatureRecords', 'usNumSigs'}}
def norm(v, depth=0):
    if depth > 3:
        return repr(v)
    if isinstance(v, (list, tuple)):
        return [norm(x, depth + 1) for x in v]
    if isinstance(v, dict):
        return {k: norm(x, depth + 1) for k, x in v.items()}
    if hasattr(v, '__dict__'):
        return norm(vars(v), depth + 1)
    return v
bad = []
fields = 0
for tag in tags:
    if tag not in a:
        continue
    ta, tb = a[tag], b[tag]
    for k, v in vars(ta).items():
        if k.startswith('_') or k in skip.get(tag, ()) or k == 'tableTag':
            continue
        fields += 1
        if norm(getattr(tb, k, None)) != norm(v):
            bad.append(('%s.%s: %r / %r' % (tag, k, norm(v), norm(getattr(tb, k, None))))[:300])
if a.getGlyphOrder() != b.getGlyphOrder():
    bad.append('glyph order')
print('\n'.join(bad + ['fields %d' % fields]))
)";

// The parameter is a short font name that PathOf turns into a path, so each font runs and fails as
// a test of its own.
class RealFonts : public ::testing::TestWithParam<const char*> {};

// A name that matches none of the comparisons yields Noto Sans, so a font added to the suite needs
// its own line here. The result is empty when the font is not installed.
QString PathOf(const char* aName)
{
    const QString n = QString::fromLatin1(aName);
    if (n == "DejaVuSans") return sfnt::DejaVuSans();
    if (n == "LiberationSans") return sfnt::LiberationSans();
    if (n == "NimbusSans") return sfnt::NimbusSans();
    return sfnt::NotoSans();
}

TEST_P(RealFonts, EveryTableRoundTrips)
{
    const QString path = PathOf(GetParam());
    // A font that is not installed fails the test instead of skipping it, so a machine without the
    // fonts cannot pass unnoticed.
    ASSERT_FALSE(path.isEmpty()) << "font of " << GetParam() << " missing (scripts/deps-extra.txt installs it)";
    sfnt::TFontFile font;
    ASSERT_TRUE(sfnt::ReadFontFile(path, font));
    const QByteArray& maxpBytes = font.Tables["maxp"];
    // The glyph count is at offset 4 in both maxp versions, so it can be read before the version
    // is known.
    const uint16_t numGlyphs = BE16(maxpBytes, 4);

    // Starting from a full copy means that a table the loop leaves without storing goes into the
    // rebuilt font with its original bytes.
    sfnt::TFontFile rebuilt = font;
    QStringList modelled;
    for (auto it = font.Tables.begin(); it != font.Tables.end(); ++it) {
        const QByteArray& tag = it.key();
        SCOPED_TRACE(tag.toStdString());
        std::unique_ptr<TFontTable> table = CreateFontTable(TTag(tag));
        // These tables do not record their own dimensions, so the counts from maxp and hhea, vhea
        // or head must be set before LoadFromStream. They are taken from the original font, not
        // from the rebuilt one, so what the loop has already stored cannot affect them.
        if (auto* hmtx = dynamic_cast<TTableHmtx*>(table.get())) {
            hmtx->InitializeNumGlyphs(numGlyphs);
            hmtx->SetnumberOfHMetrics(BE16(font.Tables["hhea"], 34));
        } else if (auto* vmtx = dynamic_cast<TTableVmtx*>(table.get())) {
            vmtx->InitializeNumGlyphs(numGlyphs);
            vmtx->SetNumOfLongVerMetrics(BE16(font.Tables["vhea"], 34));
        } else if (auto* loca = dynamic_cast<TTableLoca*>(table.get())) {
            // Offset 50 of head tells whether loca holds 16-bit or 32-bit offsets, without which
            // its bytes cannot be read correctly.
            loca->indexToLocFormat = static_cast<int16_t>(BE16(font.Tables["head"], 50));
            loca->NumGlyphs = numGlyphs;
        }
        TMemoryStream source(it.value());
        ASSERT_NO_THROW(table->LoadFromStream(source));
        const QByteArray saved = table->SavedBytes();
        if (tag == "maxp" && BE16(it.value(), 0) == 0) {
            // A version 0.5 table is read as version 1.0 with zero maxima.
            EXPECT_EQ(saved.toHex(), (QByteArray::fromHex("00010000") + it.value().mid(4, 2) + QByteArray(26, '\0')).toHex());
            // Leaving here keeps the original 6-byte maxp in the rebuilt font and keeps the tag
            // out of the list for fontTools, which would otherwise report the version and the
            // added maxima as differences.
            continue;
        }
        // Comparing as hex makes a failure readable, as the bytes are mostly unprintable.
        if (kExact.contains(tag)) {
            EXPECT_EQ(saved.toHex(), it.value().toHex());
        }
        if (dynamic_cast<TTableName*>(table.get()) != nullptr)
            continue;  // the name table is judged by its own tests
        // This must come before the hhea patch below. The map is sorted and hhea precedes hmtx, so
        // our hhea is already stored when hmtx is reached and the patched count is not overwritten
        // later.
        rebuilt.Tables[tag] = saved;
        if (kJudged.contains(tag))
            modelled << QString::fromLatin1(tag);
        if (auto* hmtx = dynamic_cast<TTableHmtx*>(table.get())) {
            QByteArray& hhea = rebuilt.Tables["hhea"];
            // The writer may need fewer full metrics than the original had, and hhea has to state
            // the number that hmtx really contains or readers would split the table wrongly.
            // Replacing 2 bytes by 2 leaves the size of hhea as it was.
            hhea.replace(34, 2, sfnt::Bytes16(hmtx->CalculatedNumberOfHMetrics()));
            EXPECT_LE(hmtx->CalculatedNumberOfHMetrics(), BE16(font.Tables["hhea"], 34));
        }
    }
    const QByteArray ours = sfnt::WriteFontFile(rebuilt);
    QString out;
    QStringList quoted;
    // The tags become the elements of a Python list, so each needs quotes of its own.
    for (const QString& t : modelled) quoted << "'" + t + "'";
    ASSERT_TRUE(sfnt::FontTools(ours,
                                QStringLiteral("orig = '%1'\ntags = [%2]\n").arg(path, quoted.join(',')) +
                                    QString::fromUtf8(kCompare),
                                out))
        << out.toStdString();
    // Nothing differs, and every judged table was compared field by field.
    ASSERT_TRUE(out.startsWith("fields ")) << out.toStdString();
    // The script prints differences first and the line with the field count last, so text that
    // starts with fields means there were none. The number begins at position 7, and the lower
    // bound stops a run that compared almost nothing from passing.
    EXPECT_GT(out.mid(7).toInt(), 60);
    QString ots;
    EXPECT_TRUE(sfnt::OtsAccepts(ours, ots)) << ots.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fonts, RealFonts,
                         ::testing::Values("DejaVuSans", "LiberationSans", "NimbusSans", "NotoSans"));

} // namespace
} // namespace vellumite
