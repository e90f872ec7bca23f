// The positioning subtables of real fonts (single adjustment, mark-to-base, mark-to-mark,
// mark-to-ligature, cursive) read into the model and written back: fontTools describes
// every original subtable and ours alike, anchor by anchor and value by value.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "layout/feature_set.h"
#include "lookups/gpos_lookup_fixture.h"
#include "lookups/gpos_single_lookup.h"

namespace vellumite {
namespace {

using namespace testing;

class GPOSFontRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(GPOSFontRoundTrip, EverySubtableMeansTheSameWrittenBack)
{
    const QString path = QString::fromLatin1(GetParam());
    ASSERT_TRUE(QFileInfo::exists(path)) << GetParam();
    const TFontSubtables source = ExtractSubtables(path, QStringLiteral("1,3,4,5,6"));
    ASSERT_FALSE(source.Subtables.empty());
    const std::unique_ptr<TLayoutTestFont> ownFont = FontWithGlyphs(source.Glyphs);
    TLayoutTestFont& f = *ownFont;
    TFastGlyphIdScope fast(f.Classes());
    std::vector<TBuiltSubtable> both;
    for (const TBuiltSubtable& s : source.Subtables) {
        TAbstractFeatureSetLookup* lookup = f.Set().AddLookup(TOpenTypeFeatureSet::GetGPOSLookupType(uint16_t(s.Type)));
        TAbstractFeatureSetLookupSub* sub = lookup->AddSubTable();
        ReadSubtable(*sub, s.Bytes);
        lookup->PrepareForFontSave();
        both.push_back(s);
        both.push_back({s.Type, WriteSubtable(*lookup->SubTables()[0])});
    }
    const QStringList dumps = DumpSubtables(source.Glyphs, both);
    ASSERT_EQ(dumps.size(), int(both.size()));
    int compared = 0;
    for (int i = 0; i < dumps.size(); i += 2) {
        // A single adjustment may take the other format; its glyphs and values may not.
        const auto content = [](const QString& d) { return d.mid(d.indexOf('\n') + 1); };
        EXPECT_EQ(content(dumps[i + 1]), content(dumps[i])) << "subtable " << i / 2 << " type " << both[size_t(i)].Type;
        ++compared;
    }
    std::cout << compared << " subtables compared\n";

    // hb-shape: the font with our subtables in place of its own shapes alike.
    std::vector<QByteArray> ours;
    for (size_t i = 1; i < both.size(); i += 2) ours.push_back(both[i].Bytes);
    const QString verdict = CompareShaping(path, {1, 3, 4, 5, 6}, ours, ShapingWords());
    EXPECT_EQ(verdict, QStringLiteral("shaped %1").arg(ShapingWords().size())) << verdict.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fonts, GPOSFontRoundTrip,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"));

} // namespace
} // namespace vellumite
