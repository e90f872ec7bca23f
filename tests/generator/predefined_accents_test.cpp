// The spacing accents a generated font receives: the accents font the build makes
// (judged by OTS and fontTools), carried inside the program, copied into a font where
// it lacks them, scaled with the handwriting and moved towards the accent height.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "data/accent_outlines.h"
#include "fontdata/resource_group_inline.h"
#include "generator/finishing_test_font.h"
#include "generator/predefined_accents.h"
#include "io/opentype_exporter.h"
#include "io/opentype_importer.h"
#include "platform/streams.h"
#include "tables/export_options.h"

namespace vellumite {
namespace {

using testing::TFinishingFont;

QByteArray CarriedAccentsFont()
{
    TMemoryStream stream;
    AccentsResourceGroup().SaveResourceToStream(QStringLiteral("accents.ttf"), stream);
    return QByteArray(reinterpret_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.Size()));
}

QString RunTool(const QString& aProgram, const QStringList& aArguments, int& aExitCode)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(aProgram, aArguments);
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000)) {
        aExitCode = -1;
        return QStringLiteral("(did not run)");
    }
    aExitCode = p.exitCode();
    return QString::fromUtf8(p.readAll()).trimmed();
}

TEST(AccentsFont, TheProgramCarriesTheFontTheBuildMade)
{
    QFile built(QStringLiteral(VELLUMITE_ACCENTS_TTF));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly)) << VELLUMITE_ACCENTS_TTF;
    EXPECT_EQ(CarriedAccentsFont(), built.readAll());
}

TEST(AccentsFont, OtsAcceptsIt)
{
    int code = 0;
    const QString out = RunTool(QStringLiteral("ots-sanitize"), {QStringLiteral(VELLUMITE_ACCENTS_TTF)}, code);
    EXPECT_EQ(code, 0) << out.toStdString();
}

// fontTools reads every table and reports each accent's code point, advance, ink box
// and signed area (negative: clockwise outer contours, as TrueType draws them).
TEST(AccentsFont, FontToolsSeesTheTwelveAccentsWhereTheyBelong)
{
    const char* script = R"PY(
import sys
from fontTools.ttLib import TTFont
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.areaPen import AreaPen
f = TTFont(sys.argv[1])
for t in f.keys():
    f[t]
gs = f.getGlyphSet()
cmap = f.getBestCmap()
print(f['head'].unitsPerEm)
for cp in sorted(cmap):
    n = cmap[cp]
    b = BoundsPen(gs); gs[n].draw(b)
    a = AreaPen(gs); gs[n].draw(a)
    if b.bounds:
        print(cp, f['hmtx'][n][0], *[round(v) for v in b.bounds], 1 if a.value < 0 else 0)
)PY";
    int code = 0;
    const QString out = RunTool(QStringLiteral("/usr/bin/python3"),
                            {QStringLiteral("-c"), QString::fromLatin1(script), QStringLiteral(VELLUMITE_ACCENTS_TTF)}, code);
    ASSERT_EQ(code, 0) << out.toStdString();
    QStringList lines = out.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.takeFirst(), "2048");
    ASSERT_EQ(lines.size(), 12) << out.toStdString();
    for (const QString& line : lines) {
        const QStringList v = line.split(QLatin1Char(' '));
        ASSERT_EQ(v.size(), 7);
        const int32_t cp = v[0].toInt();
        const int advance = v[1].toInt(), xmin = v[2].toInt(), ymin = v[3].toInt(), xmax = v[4].toInt(),
                  ymax = v[5].toInt();
        EXPECT_NE(std::find(kPredefinedAccentCodepoints.begin(), kPredefinedAccentCodepoints.end(), cp),
                  kPredefinedAccentCodepoints.end());
        EXPECT_EQ(v[6], "1") << cp;  // drawn clockwise
        EXPECT_GE(xmin, 0);
        EXPECT_LE(xmax, advance);
        EXPECT_GT(advance, 400);
        EXPECT_LT(advance, 1000);
        if (cp == 0x00B8 || cp == 0x02DB) {
            EXPECT_LT(ymin, -200) << cp;  // hangs below the baseline
            EXPECT_LE(ymax, 60) << cp;
        } else {
            EXPECT_GT(ymin, 1100) << cp;  // above the x-height
            EXPECT_LT(ymax, 1600) << cp;
        }
    }
}

// ---------------------------------------------------------------- copying

TEST(PredefinedAccents, AllTwelveAreAddedWithTheirSizeAtScale100)
{
    TFinishingFont doc;
    EXPECT_EQ(AddPredefinedAccents(doc.Font, 1360, 100), 12);
    for (const accents::TAccentOutline& a : accents::AccentOutlines()) {
        TOutlineBase* outline = doc.Outline(a.Codepoint);
        ASSERT_NE(outline, nullptr) << a.Name;
        int16_t xmin = 32767, xmax = -32768, ymin = 32767, ymax = -32768;
        for (const auto& contour : a.Contours)
            for (const accents::TAccentPoint& p : contour) {
                xmin = std::min(xmin, p.X), xmax = std::max(xmax, p.X);
                ymin = std::min(ymin, p.Y), ymax = std::max(ymax, p.Y);
            }
        // The point box of the drawing, whether moved or not: the same size.
        const TDoubleRect box = outline->BoundingBox();
        EXPECT_NEAR(box.Right - box.Left, xmax - xmin, 0.5) << a.Name;
        EXPECT_NEAR(box.Bottom - box.Top, ymax - ymin, 0.5) << a.Name;
        EXPECT_EQ(outline->Elements().Count(), static_cast<int32_t>(a.Contours.size())) << a.Name;
    }
}

TEST(PredefinedAccents, AWrittenAccentIsKept)
{
    TFinishingFont doc;
    const int32_t acute = doc.Add(0x00B4, {{100, 1200, 200, 1500}});
    EXPECT_EQ(AddPredefinedAccents(doc.Font, 1360, 100), 11);
    EXPECT_EQ(doc.Font.GlyphIndexByCodepoint(0x00B4), acute);
    EXPECT_EQ(doc.Outline(0x00B4)->Elements().Count(), 1);
}

TEST(PredefinedAccents, AnAccentMovesToTheTargetOnlyBeyondFiftyUnits)
{
    // The grave's ink spans 1180 .. 1540: centre 1360. The cedilla's centre lies below
    // the baseline and never moves.
    const struct {
        int32_t Mid;
        double GraveCentre;
    } cases[] = {
        {1360, 1360}, {1410, 1360}, {1310, 1360}, {1411, 1411}, {1309, 1309}, {900, 900},
    };
    for (const auto& c : cases) {
        TFinishingFont doc;
        AddPredefinedAccents(doc.Font, c.Mid, 100);
        const TDoubleRect grave = doc.Outline(0x0060)->BoundingBoxInk();
        EXPECT_NEAR((grave.Top + grave.Bottom) / 2, c.GraveCentre, 1e-6) << c.Mid;
        const TDoubleRect cedilla = doc.Outline(0x00B8)->BoundingBoxInk();
        EXPECT_NEAR(cedilla.Bottom, 40, 1e-6) << c.Mid;
    }
}

TEST(PredefinedAccents, TheGenerationScaleScalesAboutTheOrigin)
{
    TFinishingFont doc;
    // Half size: the grave spans 90 .. 235 and 590 .. 770 (centre 680), then moves to 1000.
    AddPredefinedAccents(doc.Font, 1000, 50);
    const TDoubleRect grave = doc.Outline(0x0060)->BoundingBoxInk();
    EXPECT_NEAR(grave.Left, 90, 1e-6);
    EXPECT_NEAR(grave.Right, 235, 1e-6);
    EXPECT_NEAR(grave.Bottom - grave.Top, 180, 1e-6);
    EXPECT_NEAR((grave.Top + grave.Bottom) / 2, 1000, 1e-6);
}

// A resource group carrying an "accents.ttf" of two box accents: the grave with its
// ink centred on y = 0, the acute centred on y = 1.
void CarryTwoBoxAccents(TqzkResourceGroupInline& aGroup)
{
    TFinishingFont accents;
    accents.Add(0x0060, {{100, -100, 300, 100}});
    accents.Add(0x00B4, {{100, -99, 300, 101}});
    accents.Font.EndUpdate(false);
    TCustomTTFExportOptions options;
    TOpenTypeExporter exporter(&accents.Font, &options, accents.Font.FontMasters()->DefaultMaster());
    TMemoryStream font;
    exporter.ExportToStream(font);
    accents.Font.BeginUpdate();

    // The decompressed group: one entry, its name, its source path, offset and size.
    const QByteArray name("accents.ttf");
    QByteArray group;
    const auto put = [&group](uint32_t aValue, int aBytes) {
        for (int i = 0; i < aBytes; ++i) group.append(char((aValue >> (8 * i)) & 0xFF));
    };
    put(1, 2);
    put(uint32_t(name.size()), 2);
    group.append(name);
    put(uint32_t(name.size()), 2);
    group.append(name);
    put(uint32_t(group.size() + 8), 4);
    put(uint32_t(font.Size()), 4);
    group.append(reinterpret_cast<const char*>(font.Memory()), static_cast<qsizetype>(font.Size()));
    aGroup.Resource().MemoryStream.WriteBuffer(group.constData(), group.size());
}

TEST(PredefinedAccents, OnlyTheAccentsTheFontHasAreAddedAndACentreAtZeroStays)
{
    TqzkResourceGroupInline group;
    CarryTwoBoxAccents(group);
    TFinishingFont doc;
    EXPECT_EQ(AddPredefinedAccents(doc.Font, 100, 100, group), 2);
    for (const int32_t c : kPredefinedAccentCodepoints)
        EXPECT_EQ(doc.Font.GlyphIndexByCodepoint(c) >= 0, c == 0x0060 || c == 0x00B4) << c;
    // Centre 0: not moved, although 100 units from the target. Centre 1: moved to it.
    const TDoubleRect grave = doc.Outline(0x0060)->BoundingBoxInk();
    EXPECT_NEAR((grave.Top + grave.Bottom) / 2, 0, 1e-6);
    const TDoubleRect acute = doc.Outline(0x00B4)->BoundingBoxInk();
    EXPECT_NEAR((acute.Top + acute.Bottom) / 2, 100, 1e-6);
}

TEST(PredefinedAccents, AGroupWithoutTheFontRaisesTheResourceError)
{
    TFinishingFont doc;
    TqzkResourceGroupInline empty;
    try {
        AddPredefinedAccents(doc.Font, 1360, 100, empty);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Resource accents.ttf not found.");
    }
    EXPECT_EQ(doc.Font.GlyphIndexByCodepoint(0x0060), -1);
}

} // namespace
} // namespace vellumite
