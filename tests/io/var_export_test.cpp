// The variation tables written from a font document's design space: the header
// values byte by byte, the gvar offset forms, HVAR without side-bearing maps, MVAR
// records by tag, STAT 1.2 with every axis value format. A whole font assembled
// around the tables (the static tables from fontTools' font builder, the variation
// and name tables ours) is judged by fontTools (every table read, fontTools'
// instancer at several weights), by OTS and by HarfBuzz.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <tuple>
#include <vector>

#include "font/design_space_test_font.h"
#include "font/font_container.h"
#include "font/font_test_data.h"
#include "fontdata/table_name.h"
#include "glyph/glyph_test_font.h"
#include "glyph/layer_kinds.h"
#include "io/opentype_exporter.h"
#include "io/var_exporter.h"
#include "io/variable_font_peers.h"
#include "support/python_reference.h"
#include "variations/glyph_interpolators.h"
#include "variations/glyph_variation_data.h"

using namespace vellumite;
using namespace vellumite::testing;
using vellumite::testpeers::RunTool;

namespace {

// Reads big-endian, as sfnt tables are stored. The casts to uint8_t keep bytes above 0x7F from
// being sign-extended into the high bits.
uint16_t U16At(const QByteArray& b, qsizetype at)
{
    return static_cast<uint16_t>((uint8_t(b.at(at)) << 8) | uint8_t(b.at(at + 1)));
}
// The upper half is widened before the shift; as a promoted int it could be shifted into the sign
// bit.
uint32_t U32At(const QByteArray& b, qsizetype at) { return (uint32_t(U16At(b, at)) << 16) | U16At(b, at + 2); }

// A weight axis 100..400..900 with Regular (the default) at 400 and Black at 900,
// the font's own .notdef and space, and squares whose Black layers may grow.
class TVarTestFont {
public:
    // The axis has to exist before the masters are placed on it, and the default master before
    // Black is added. Without an axis map, design and user values are the same, so Black's 900 is
    // both.
    TVarTestFont()
    {
        font.Init(false, 0);
        weight = AddAxis(font, "wght", 100, 400, 900);
        PlaceDefaultMaster(font);
        regular = font.FontMasters()->DefaultMaster();
        regular->SetName(QStringLiteral("Regular"));
        black = AddMasterAt(font, {900}, QStringLiteral("Black"));
        // Platform 3 with encoding 1 is Windows Unicode; NameRecordsJson reads the names back from
        // this list.
        names.AddPlatform(3, 1);
    }

    // A square of aSize at Regular and aBlackSize at Black, with those advances.
    TGlyphContainer* AddSquare(const QString& aName, int32_t aCodePoint, double aSize, double aAdvance,
                               double aBlackSize, double aBlackAdvance)
    {
        // Glyphs are appended behind .notdef and space, so the first square gets index 2. Tests
        // that address glyphs or offsets by number depend on the order of these calls.
        TGlyphContainer* g = font.AddGlyph();
        g->SetName(aName);
        font.AddCharacter(aCodePoint, g->GlyphIndex());
        TGlyphLayerMaster* r = g->Layers().ForceMaster(regular, false);
        // Both masters draw the same rectangle with other sizes, so their points correspond one to
        // one. The left edge stays at 50, and only the right and top edges move.
        AddRectCW(r->Outline()->Elements(), 50, 0, 50 + aSize, aSize);
        r->Metrics().InitAW(aAdvance);
        TGlyphLayerMaster* b = g->Layers().ForceMaster(black, false);
        AddRectCW(b->Outline()->Elements(), 50, 0, 50 + aBlackSize, aBlackSize);
        // With equal sizes and equal advances the glyph does not vary at all, which the tests use
        // for a glyph without variation data.
        b->Metrics().InitAW(aBlackAdvance);
        return g;
    }

    // What the exporter does before it writes the tables: the names the tables refer to.
    void RegisterNames()
    {
        // Fills in the name IDs that the tables store, so it must run after the axes, instances
        // and axis values are added and before Table writes them. Tests that look only at counts,
        // tags or offsets can do without it.
        font.VariationAxes().AddToName(names);
        font.StyleAttributes().AddToName(names);
        font.VarInstances().AddToName(names);
    }

    // Runs one writer of a new exporter on an empty stream and returns its bytes, so tables can be
    // requested in any order and share nothing but the font.
    QByteArray Table(void (TVarExporter::*aWriter)(TStream&))
    {
        TVarExporter exporter(font);
        TMemoryStream stream;
        (exporter.*aWriter)(stream);
        return stream.Bytes();
    }

    TFontContainer font;
    // This pointer and the two below refer to objects obtained from the font, so they are for use
    // while the font member exists.
    TVariationAxis* weight = nullptr;
    TFontMaster* regular = nullptr;
    TFontMaster* black = nullptr;
    TNameList names;
};

// --- fvar --------------------------------------------------------------------------

TEST(VarExportFvar, HeaderAxisAndInstanceRecords)
{
    TVarTestFont f;
    f.weight->axisHidden = true;
    AddInstanceAt(f.font, {700}, QStringLiteral("Bold"));
    // The last argument leaves the instance out of the export, yet it keeps its index 2 in the
    // font's list.
    AddInstanceAt(f.font, {650}, QStringLiteral("Left out"), false);
    AddInstanceAt(f.font, {900}, QStringLiteral("Black"));
    f.RegisterNames();
    const QByteArray t = f.Table(&TVarExporter::SaveToStreamFvar);
    // The default instance and two more included, no PostScript names: 4 × 1 + 4 bytes each.
    ASSERT_EQ(t.size(), 16 + 20 + 3 * 8);
    // Field by field: version 1.0, axes at 16, the fixed value 2, one axis of 20 bytes, three
    // instances of 8 bytes.
    EXPECT_EQ(ToHex(t.left(16)), QStringLiteral("00010000001000020001001400030008"));
    EXPECT_EQ(t.mid(16, 4), QByteArray("wght"));
    // Coordinates are 16.16 fixed-point numbers, hence the shift by 16. The axis record holds tag,
    // minimum, default, maximum, flags and name ID.
    EXPECT_EQ(U32At(t, 20), 100u << 16);
    EXPECT_EQ(U32At(t, 24), 400u << 16);
    EXPECT_EQ(U32At(t, 28), 900u << 16);
    EXPECT_EQ(U16At(t, 32), 1);  // hidden
    EXPECT_EQ(U16At(t, 34), f.weight->axisNameID);
    // Name IDs below 256 are reserved for predefined meanings, so a font's own axis names start
    // there.
    EXPECT_GE(f.weight->axisNameID, 256);
    // Pairs of index in the font's list and weight; index 2 is missing because that instance is
    // left out.
    const int32_t expected[][2] = {{0, 400}, {1, 700}, {3, 900}};
    // Instance records start at 16 + 20 = 36. Each holds the subfamily name ID, flags of 0 and one
    // coordinate for the single axis.
    for (int k = 0; k < 3; ++k) {
        const TVarInstance* instance = f.font.VarInstances()[expected[k][0]];
        EXPECT_EQ(U16At(t, 36 + 8 * k), instance->SubfamilyNameID) << k;
        EXPECT_EQ(U16At(t, 38 + 8 * k), 0) << k;
        EXPECT_EQ(U32At(t, 40 + 8 * k), uint32_t(expected[k][1]) << 16) << k;
    }
}

TEST(VarExportFvar, InstanceCoordinatesAreUserValues)
{
    // Design 380 is user 400 through the map 100→150, 400→380, 900→900; design 640
    // lies halfway on the upper segment: user 650.
    TVarTestFont f;
    // The first argument is the user value, the second the design value. The instance below is
    // placed in design units, while fvar stores user values.
    f.weight->AddMap(100, 150);
    f.weight->AddMap(400, 380);
    f.weight->AddMap(900, 900);
    // With the default instance out, the new one is the first record and its coordinate lies at 36
    // + 4 = 40.
    f.font.VarInstances()[0]->SetInclude(false);
    AddInstanceAt(f.font, {640}, QStringLiteral("Semibold"));
    f.RegisterNames();
    const QByteArray t = f.Table(&TVarExporter::SaveToStreamFvar);
    ASSERT_EQ(t.size(), 16 + 20 + 8);
    // The axis default stays at user 400 and does not become the design value 380.
    EXPECT_EQ(U32At(t, 24), 400u << 16);
    EXPECT_EQ(U32At(t, 40), 650u << 16);
}

TEST(VarExportFvar, PostScriptNameIDsGiveTheLongInstanceRecord)
{
    // Only the IDs 6 and 0xFFFF count as no PostScript name.
    struct TCase {
        int32_t id;
        uint16_t size;
    };
    for (const TCase c : {TCase{6, 8}, TCase{0xFFFF, 8}, TCase{300, 10}}) {
        TVarTestFont f;
        // Leaves a single instance in the table, so its PostScript name ID alone decides the
        // record size.
        f.font.VarInstances()[0]->SetInclude(false);
        TVarInstance* bold = AddInstanceAt(f.font, {700}, QStringLiteral("Bold"));
        // The IDs are set by hand and RegisterNames is not called, so the writer sees exactly
        // these numbers.
        bold->SubfamilyNameID = 280;
        bold->PostScriptNameID = c.id;
        const QByteArray t = f.Table(&TVarExporter::SaveToStreamFvar);
        // The record size at byte 14 is 2 + 2 + 4 = 8 for one axis, or 10 with the PostScript name
        // ID at the end.
        EXPECT_EQ(U16At(t, 14), c.size) << c.id;
        ASSERT_EQ(t.size(), 16 + 20 + c.size) << c.id;
        if (c.size == 10) {
            // The ID follows the 8 bytes of the short form: 36 + 8 = 44.
            EXPECT_EQ(U16At(t, 44), 300);
        }
    }
}

TEST(VarExportFvar, AnUnusedAxisIsLeftOutOfFvarAvarAndGvarButNotSTAT)
{
    TVarTestFont f;
    AddAxis(f.font, "wdth", 75, 100, 100);
    // This third axis is the one left out: fvar, avar and gvar count two axes below, STAT three.
    f.font.AddVariationAxis(-1, true)->InitByTag(QStringLiteral("GLBL"));
    f.weight->AddMap(100, 150);
    f.weight->AddMap(400, 380);
    f.weight->AddMap(900, 900);
    const QByteArray fvar = f.Table(&TVarExporter::SaveToStreamFvar);
    EXPECT_EQ(U16At(fvar, 8), 2);
    EXPECT_EQ(fvar.mid(16, 4), QByteArray("wght"));
    // The second axis record follows 20 bytes after the first, at 36.
    EXPECT_EQ(fvar.mid(36, 4), QByteArray("wdth"));
    const QByteArray avar = f.Table(&TVarExporter::SaveToStreamAvar);
    // Version 1.0, a reserved zero, and the number of axes, which must agree with fvar.
    EXPECT_EQ(ToHex(avar.left(8)), QStringLiteral("0001000000000002"));
    const QByteArray gvar = f.Table(&TVarExporter::SaveToStreamGvar);
    EXPECT_EQ(U16At(gvar, 4), 2);
    const QByteArray stat = f.Table(&TVarExporter::SaveToStreamSTAT);
    EXPECT_EQ(U16At(stat, 6), 3);
}

// --- gvar --------------------------------------------------------------------------

TEST(VarExportGvar, HeaderWithShortOffsetsAndEvenPadding)
{
    TVarTestFont f;
    f.AddSquare(QStringLiteral("A"), 'A', 100, 500, 200, 600);
    f.AddSquare(QStringLiteral("B"), 'B', 100, 500, 100, 500);
    const QByteArray t = f.Table(&TVarExporter::SaveToStreamGvar);
    const int32_t glyphs = f.font.GlyphCount();
    // .notdef, space, A and B. The offset array has one entry more than there are glyphs, here
    // five, because each glyph's data end where the next glyph's begin.
    ASSERT_EQ(glyphs, 4);
    EXPECT_EQ(U16At(t, 0), 1);
    EXPECT_EQ(U16At(t, 2), 0);
    EXPECT_EQ(U16At(t, 4), 1);
    EXPECT_EQ(U16At(t, 6), 1);                       // the one peak at Black
    // The offsets take bytes 20 to 29, so the shared tuples start at 30. One tuple for one axis
    // takes 2 bytes, which puts the glyph data at 32.
    EXPECT_EQ(U32At(t, 8), 20u + 2 * (glyphs + 1));  // shared tuples after the offsets
    EXPECT_EQ(U16At(t, 12), glyphs);
    // A flag of 0 announces 16-bit offsets that store half the real distance.
    EXPECT_EQ(U16At(t, 14), 0);
    EXPECT_EQ(U32At(t, 16), 20u + 2 * (glyphs + 1) + 2);
    // Tuple coordinates are 2.14 fixed-point numbers, in which 1.0 is 0x4000.
    EXPECT_EQ(U16At(t, 30), 0x4000);  // the shared tuple: wght +1.0
    // Only A has data; every offset is halved and even.
    EXPECT_EQ(U16At(t, 20), 0);
    EXPECT_EQ(U16At(t, 22), 0);
    EXPECT_EQ(U16At(t, 24), 0);
    // The entry at 26 ends A and starts B. Doubling it gives the length in bytes, since .notdef
    // and space before A take no room.
    const uint32_t endA = 2u * U16At(t, 26);
    EXPECT_GT(endA, 0u);
    // B ends where it starts: it is the same at both masters and has no data.
    EXPECT_EQ(U16At(t, 28), endA / 2);
    EXPECT_EQ(uint32_t(t.size()), U32At(t, 16) + endA);
}

// A glyph of aPoints points whose every point moves by a different amount at Black,
// so that no point number or delta run can be shared and its data is large.
TGlyphContainer* AddZigzag(TVarTestFont& f, const QString& aName, int32_t aPoints, int32_t aSeed)
{
    TGlyphContainer* g = f.font.AddGlyph();
    g->SetName(aName);
    // Both masters get the same number of points in the same order, so that point i of Regular
    // corresponds to point i of Black.
    for (TFontMaster* m : {f.regular, f.black}) {
        TGlyphLayerMaster* layer = g->Layers().ForceMaster(m, false);
        std::vector<double> xy;
        for (int32_t i = 0; i < aPoints; ++i) {
            const double x = i * 3;
            const double y = (i % 2) * 500;
            // With seed 1, points 0, 1 and 2 move by 101, 108 and 115. Regular stands still; the
            // seed makes the amounts differ from glyph to glyph as well.
            const double move = m == f.black ? 100 + (i * 7 + aSeed) % 300 : 0;
            xy.push_back(x + move);
            // The vertical move is half the horizontal one. The added 1 applies to both masters
            // and so does not count towards the difference.
            xy.push_back(y + move / 2 + 1);
        }
        TOutlinePath* path = layer->Outline()->Elements().AddPath(bcQuadraticTTF);
        for (size_t k = 0; k + 1 < xy.size(); k += 2)
            path->Contour().AddNewPointDouble(xy[k], xy[k + 1], true);
        // The advance is the same at both masters, so the variation comes from the outline alone.
        layer->Metrics().InitAW(aPoints * 3);
    }
    return g;
}

// The length of a glyph's variation data as the glyph's headers write it.
size_t DataLength(TGlyphContainer& aGlyph)
{
    // The interpolator must be built before it can be asked for; the cast below then picks the
    // kind that can write variation headers.
    aGlyph.Layers().InterpolatorNeeded();
    auto* interpolator = dynamic_cast<TGlyphLayerInterpolator*>(aGlyph.Layers().Interpolator());
    // A glyph without such an interpolator counts as having no data, and its length is 0.
    if (!interpolator)
        return 0;
    TVarTuples shared;
    std::vector<uint8_t> bytes;
    // Writes to a local buffer, so the length is known without exporting a table. Callers use it
    // to predict the offsets that gvar will contain.
    interpolator->TupleVariationHeaders().Save(bytes, shared, 0);
    aGlyph.Layers().InvalidateInstance();
    return bytes.size();
}

TEST(VarExportGvar, OffsetFormSwitchesAt0x20000)
{
    // Zigzags of 1001 points (odd data lengths) are added until the even-padded data
    // reach 0x20000: one glyph fewer keeps 16-bit offsets.
    size_t padded = 0;
    int32_t needed = 0;
    {
        // The probe font lives in its own block, since it only serves to find the number of
        // glyphs; the fonts under test are built anew below.
        TVarTestFont probe;
        // 0x20000 is the limit because a halved 16-bit offset reaches at most 2 × 0xFFFF =
        // 0x1FFFE.
        while (padded < 0x20000) {
            const size_t n = DataLength(*AddZigzag(probe, QStringLiteral("z%1").arg(needed), 1001, needed));
            // A length of 0 would never bring the sum to the limit, so the test stops here instead
            // of looping forever.
            ASSERT_GT(n, 0u);
            // Rounds odd lengths up to even, as the short form does: 1501 counts as 1502, 1500 as
            // itself.
            padded += n + n % 2;
            ++needed;
        }
    }
    // One glyph below the limit and one at it. Names, point counts and seeds match the probe, so
    // the lengths found there hold here too.
    for (const int32_t glyphs : {needed - 1, needed}) {
        TVarTestFont f;
        for (int32_t i = 0; i < glyphs; ++i)
            AddZigzag(f, QStringLiteral("z%1").arg(i), 1001, i);
        const QByteArray t = f.Table(&TVarExporter::SaveToStreamGvar);
        // Includes .notdef and space, so it is two more than the zigzags added.
        const int32_t n = f.font.GlyphCount();
        const bool longOffsets = glyphs == needed;
        EXPECT_EQ(U16At(t, 14), longOffsets ? 1 : 0) << glyphs;
        const uint32_t dataStart = U32At(t, 16);
        // Header, n + 1 offsets of 4 or 2 bytes, then 2 bytes for the single shared tuple.
        EXPECT_EQ(dataStart, 20u + (n + 1) * (longOffsets ? 4u : 2u) + 2);
        // The last entry is the end of all data: plain bytes in the long form, half of that in the
        // short form.
        const uint32_t last = longOffsets ? U32At(t, 20 + 4 * n) : 2u * U16At(t, 20 + 2 * n);
        EXPECT_EQ(uint32_t(t.size()), dataStart + last) << glyphs;
        // Without padding, the total may fall below 0x20000 by up to one byte for each zigzag,
        // hence the lower bound reduced by their number.
        if (longOffsets)
            EXPECT_GE(last, 0x20000u - needed);  // unpadded
        else
            EXPECT_LT(last, 0x20000u);
    }
}

TEST(VarExportGvar, AnOddGlyphIsPaddedOnlyInTheShortForm)
{
    // A glyph whose data has an odd length occupies one byte more; the next glyph's
    // data start at the even offset after it.
    int32_t found = 0;
    // Tries growing outlines until one has data of odd length, then stops. The search avoids tying
    // the test to one point count whose packed size could change.
    for (int32_t points = 3; points < 40 && found == 0; ++points) {
        TVarTestFont f;
        TGlyphContainer* g = AddZigzag(f, QStringLiteral("z"), points, 1);
        // Measured while the glyph is the last one; the second glyph is added only after an odd
        // length has turned up.
        const size_t n = DataLength(*g);
        if (n % 2 == 0)
            continue;
        found = points;
        AddZigzag(f, QStringLiteral("y"), 4, 2);
        const QByteArray t = f.Table(&TVarExporter::SaveToStreamGvar);
        const int32_t glyphs = f.font.GlyphCount();
        EXPECT_EQ(U16At(t, 14), 0);
        // Of the four glyphs z is the third, so entry 3 marks its end and the start of y. Doubled,
        // it must be one more than the odd length.
        EXPECT_EQ(2u * U16At(t, 20 + 2 * (glyphs - 1)), n + 1);
        const uint32_t dataStart = U32At(t, 16);
        // The byte behind the n bytes of data is the filler, and it is zero.
        EXPECT_EQ(uint8_t(t.at(dataStart + n)), 0);
        EXPECT_EQ(uint32_t(t.size()), dataStart + 2u * U16At(t, 20 + 2 * glyphs));
    }
    // Without this the test would pass without having checked anything when no length was odd.
    EXPECT_GT(found, 0) << "no glyph of odd data length found";
}

// --- HVAR --------------------------------------------------------------------------

TEST(VarExportHVAR, NoSideBearingMapsAndOneEntryPerGlyph)
{
    // The advances change by 100, 0 and 30, so the table holds different deltas as well as a glyph
    // that keeps its width.
    TVarTestFont f;
    f.AddSquare(QStringLiteral("A"), 'A', 100, 500, 200, 600);
    f.AddSquare(QStringLiteral("B"), 'B', 100, 500, 100, 500);
    f.AddSquare(QStringLiteral("C"), 'C', 100, 500, 100, 530);
    const QByteArray t = f.Table(&TVarExporter::SaveToStreamHVAR);
    EXPECT_EQ(U16At(t, 0), 1);
    EXPECT_EQ(U16At(t, 2), 0);
    // The header is a 4-byte version and four 4-byte offsets, 20 bytes in all, and the variation
    // store follows it directly.
    EXPECT_EQ(U32At(t, 4), 20u);
    const uint32_t mapOffset = U32At(t, 8);
    EXPECT_GT(mapOffset, 20u);
    // Zero offsets mean that there is no map for the left or right side bearing.
    EXPECT_EQ(U32At(t, 12), 0u);
    EXPECT_EQ(U32At(t, 16), 0u);
    // The store starts with format 1 and ends where the map begins.
    EXPECT_EQ(U16At(t, 20), 1);
    EXPECT_EQ(t.at(mapOffset), 0);  // format 0
    // The map may have fewer entries than the font has glyphs, because glyphs beyond its end use
    // the last entry. That is why this is an upper bound and not an equality.
    EXPECT_LE(U16At(t, mapOffset + 2), f.font.GlyphCount());
}

// --- MVAR --------------------------------------------------------------------------

TEST(VarExportMVAR, RecordsOnlyForVaryingMetricsSortedByTag)
{
    TVarTestFont f;
    // Only Black changes, so these four metrics differ from Regular and the others stay equal.
    // They are set out of tag order, which leaves the sorting to the writer.
    f.black->Metrics().f_hasc += 40;
    f.black->Metrics().f_cpht += 30;
    f.black->Metrics().f_xhgt += 20;
    f.black->Metrics().f_gsp0 = 8;
    // The metrics were changed directly on the master, so the derived state must be dropped before
    // the export uses it.
    f.font.FontMasters()->InvalidateInstance();
    const QByteArray t = f.Table(&TVarExporter::SaveToStreamMVAR);
    // Four records of 8 bytes: the store at 12 + 32.
    EXPECT_EQ(ToHex(t.left(12)), QStringLiteral("00010000000000080004002c"));
    QStringList tags;
    // The count is at byte 8 and the records start at 12; each begins with its four-letter tag.
    for (int i = 0; i < U16At(t, 8); ++i)
        tags << QString::fromLatin1(t.mid(12 + 8 * i, 4));
    EXPECT_EQ(tags, QStringList({"cpht", "gsp0", "hasc", "xhgt"}));
    // 12 + 4 × 8 = 44, the 0x2C in the header.
    EXPECT_EQ(U16At(t, 44), 1);  // the store's format
}

TEST(VarExportMVAR, EqualMetricsGiveNoRecord)
{
    TVarTestFont f;
    f.font.FontMasters()->InvalidateInstance();
    EXPECT_FALSE(f.font.FontMasters()->HasVariableMetrics());
    const QByteArray t = f.Table(&TVarExporter::SaveToStreamMVAR);
    EXPECT_EQ(U16At(t, 8), 0);
    // The writer still gives a complete header when nothing varies, with the store offset just
    // behind it at 12 + 0 × 8.
    EXPECT_EQ(U16At(t, 10), 12);
}

// --- STAT --------------------------------------------------------------------------

TEST(VarExportSTAT, Version12WithEveryAxisValueFormat)
{
    TVarTestFont f;
    TVariationAxis* width = AddAxis(f.font, "wdth", 75, 100, 100);
    // Differs from the axis's index 1, so a writer that stored the index as the ordering would be
    // noticed.
    width->axisOrdering = 5;
    f.font.AddAxisValue(f.weight, 400, QStringLiteral("Regular"), true);
    // The range runs from 600 to 799.5 with 700 as its nominal value; the half checks that the
    // fraction survives in the file.
    f.font.AddAxisValueRange(f.weight, TFixedRec::FromDouble(600), 700, TFixedRec::FromDouble(799.5),
                             QStringLiteral("Bold"), false);
    f.font.AddAxisValueLinked(f.weight, 400, 700, QStringLiteral("Regular"), false);
    f.font.AddAxisValueCombi(f.weight, 900, width, 75, QStringLiteral("Black Condensed"), false);
    f.RegisterNames();
    const QByteArray t = f.Table(&TVarExporter::SaveToStreamSTAT);
    // Version 1.2, design axis records of 8 bytes, two of them.
    EXPECT_EQ(ToHex(t.left(8)), QStringLiteral("0001000200080002"));
    EXPECT_EQ(U32At(t, 8), 20u);
    EXPECT_EQ(U16At(t, 12), 4);
    // The offset array follows the two axis records: 20 + 16 = 36.
    EXPECT_EQ(U32At(t, 14), 20u + 2 * 8);
    EXPECT_EQ(U16At(t, 18), f.font.StyleAttributes().ElidedFallbackNameID);
    EXPECT_EQ(t.mid(20, 4), QByteArray("wght"));
    EXPECT_EQ(U16At(t, 24), f.weight->axisNameID);
    EXPECT_EQ(t.mid(28, 4), QByteArray("wdth"));
    // The ordering is the last field of an axis record, 6 bytes into the one at 28.
    EXPECT_EQ(U16At(t, 34), 5);
    // Offsets from the offset array: 8, then after records of 12, 20 and 16 bytes.
    const int a = 36;
    // Four 2-byte offsets take 8 bytes; the records then start at 8, 8 + 12 = 20, 20 + 20 = 40 and
    // 40 + 16 = 56, all counted from byte 36.
    EXPECT_EQ(U16At(t, a), 8);
    EXPECT_EQ(U16At(t, a + 2), 20);
    EXPECT_EQ(U16At(t, a + 4), 40);
    EXPECT_EQ(U16At(t, a + 6), 56);
    // The last record has 8 bytes of its own and 6 for each of its two axis and value pairs.
    EXPECT_EQ(t.size(), a + 56 + 8 + 2 * 6);
    const auto* values = f.font.StyleAttributes().StatAxisValues.get();
    // Format 1, elidable.
    EXPECT_EQ(ToHex(t.mid(a + 8, 12)),
              QStringLiteral("000100000002%1%2").arg(values->Items(0)->valueNameID, 4, 16, QLatin1Char('0')).arg(400 << 16, 8, 16, QLatin1Char('0')));
    // Format 2: nominal, then the range's raw values.
    EXPECT_EQ(U16At(t, a + 20), 2);
    // The values of format 2 start 8 bytes into the record, behind format, axis index, flags and
    // name ID.
    EXPECT_EQ(U32At(t, a + 28), 700u << 16);
    EXPECT_EQ(U32At(t, a + 32), 600u << 16);
    // In 16.16 form the half of 799.5 is 0x8000 in the lower 16 bits.
    EXPECT_EQ(U32At(t, a + 36), (799u << 16) + 0x8000);
    // Format 3: the linked value.
    EXPECT_EQ(U16At(t, a + 40), 3);
    // The linked value follows the record's own value, so it is 12 bytes into the record at 40.
    EXPECT_EQ(U32At(t, a + 52), 700u << 16);
    // Format 4: two pairs, the design axis indexes 0 and 1.
    EXPECT_EQ(U16At(t, a + 56), 4);
    EXPECT_EQ(U16At(t, a + 58), 2);
    // Each pair is a 2-byte axis index and a 4-byte value, so the pairs start at 64 and 70.
    EXPECT_EQ(U16At(t, a + 64), 0);
    EXPECT_EQ(U32At(t, a + 66), 900u << 16);
    EXPECT_EQ(U16At(t, a + 70), 1);
    EXPECT_EQ(U32At(t, a + 72), 75u << 16);
}

TEST(VarExportSTAT, NoAxisValuesGiveZeroOffsets)
{
    TVarTestFont f;
    const QByteArray t = f.Table(&TVarExporter::SaveToStreamSTAT);
    // Only the header and one axis record are left. A zero offset goes with the zero count, since
    // there is no array to point to.
    ASSERT_EQ(t.size(), 20 + 8);
    EXPECT_EQ(U16At(t, 12), 0);
    EXPECT_EQ(U32At(t, 14), 0u);
}

TEST(VarExportSTAT, AValueWithoutPairsFailsWithTheListsRangeError)
{
    TVarTestFont f;
    // Setting the format alone leaves the value without an axis and a number, and the writer meets
    // an empty list when it looks for the pair of format 1.
    f.font.StyleAttributes().StatAxisValues->AddStatAxisValue()->format = 1;
    EXPECT_THROW(f.Table(&TVarExporter::SaveToStreamSTAT), EArgumentOutOfRangeException);
}

} // namespace

// --- a whole font, judged by fontTools, OTS and HarfBuzz ----------------------------

namespace {

// Builds the static tables of a TrueType font around the glyphs given (their default
// outlines as point lists, their default advances) with fontTools' font builder,
// adds the name records and the variation tables given as bytes, saves the font to
// the path given, reads every table back and prints what they hold: fvar's axes and
// instances, STAT, the HVAR advance deltas and MVAR deltas at the peak, and from
// fontTools' instancer the outline of every glyph, its advance and OS/2's x-height
// and cap height at each weight asked.
const char* kAssembleAndRead = R"PY(
import io, json, sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables.DefaultTable import DefaultTable
from fontTools.varLib import instancer
from fontTools.varLib.varStore import VarStoreInstancer

d = json.load(sys.stdin)
fb = FontBuilder(1000, isTTF=True)
order = [g["name"] for g in d["glyphs"]]
fb.setupGlyphOrder(order)
fb.setupCharacterMap({g["unicode"]: g["name"] for g in d["glyphs"] if g["unicode"] >= 0})
glyphs = {}
for g in d["glyphs"]:
    pen = TTGlyphPen(None)
    for contour in g["contours"]:
        pen.moveTo(tuple(contour[0]))
        for p in contour[1:]:
            pen.lineTo(tuple(p))
        pen.closePath()
    glyphs[g["name"]] = pen.glyph()
fb.setupGlyf(glyphs)
metrics = {}
for g in d["glyphs"]:
    xs = [p[0] for c in g["contours"] for p in c]
    metrics[g["name"]] = (g["advance"], min(xs) if xs else 0)
fb.setupHorizontalMetrics(metrics)
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "Vellumite Var Test", "styleName": "Regular"})
fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200,
            sxHeight=d["xHeight"], sCapHeight=d["capHeight"])
fb.setupPost()
for nid, text in d["names"]:
    fb.font["name"].setName(text, nid, 3, 1, 0x409)
for tag, data in d["tables"].items():
    t = DefaultTable(tag)
    t.data = bytes.fromhex(data)
    fb.font[tag] = t
fb.save(d["path"])

f = TTFont(d["path"])
f.ensureDecompiled()
out = {}
fvar = f["fvar"]
out["axes"] = [[a.axisTag, a.minValue, a.defaultValue, a.maxValue, a.flags, a.axisNameID] for a in fvar.axes]
out["instances"] = [[i.subfamilyNameID, i.coordinates, i.postscriptNameID] for i in fvar.instances]
stat = f["STAT"].table
out["statVersion"] = stat.Version
out["statAxes"] = [[a.AxisTag, a.AxisNameID, a.AxisOrdering] for a in stat.DesignAxisRecord.Axis]
values = stat.AxisValueArray.AxisValue if stat.AxisValueArray else []
out["statValues"] = [[v.Format, v.Flags, v.ValueNameID] for v in values]
out["elided"] = stat.ElidedFallbackNameID
peak = {a.axisTag: 1.0 for a in fvar.axes}
hvar = f["HVAR"].table
hv = VarStoreInstancer(hvar.VarStore, fvar.axes, peak)
mapping = hvar.AdvWidthMap.mapping
out["hvarDelta"] = {g: hv[mapping[g]] for g in order}
out["hvarSideBearings"] = [hvar.LsbMap is not None, hvar.RsbMap is not None]
if "MVAR" in f:
    mvar = f["MVAR"].table
    mv = VarStoreInstancer(mvar.VarStore, fvar.axes, peak)
    out["mvar"] = {r.ValueTag: mv[r.VarIdx] for r in mvar.ValueRecord}
out["gvarGlyphs"] = sorted(g for g, v in f["gvar"].variations.items() if v)
out["at"] = {}
for w in d["weights"]:
    inst = instancer.instantiateVariableFont(TTFont(d["path"]), {"wght": w})
    glyf = inst["glyf"]
    shapes = {}
    for g in order:
        coords = glyf[g].getCoordinates(glyf)[0]
        shapes[g] = [[x, y] for x, y in coords]
    out["at"][str(w)] = {"outlines": shapes,
                         "advances": {g: inst["hmtx"][g][0] for g in order},
                         "xHeight": inst["OS/2"].sxHeight, "capHeight": inst["OS/2"].sCapHeight}
print(json.dumps(out))
)PY";

// Takes the points from aFrom up to and including aTo, because a contour's end is given as the
// index of its last point.
QJsonArray Points(const std::vector<TCoordinatePoint>& aPoints, size_t aFrom, size_t aTo)
{
    QJsonArray result;
    for (size_t i = aFrom; i <= aTo; ++i)
        result.append(QJsonArray{aPoints[i].X, aPoints[i].Y});
    return result;
}

// Our name records of the Windows platform, English.
QJsonArray NameRecordsJson(const TNameList& aNames)
{
    QJsonArray result;
    const TNamePlatformList* windows = aNames.GetNamePlatformList(3, 1);
    // 0x409 is US English. If the platform or the language has no list, the loop below does not
    // run and the result is an empty array.
    const TNameLanguageList* english = windows ? windows->GetNameLanguageList(0x409) : nullptr;
    for (int i = 0; english && i < english->Count(); ++i)
        result.append(QJsonArray{english->Items(i)->NameID, english->Items(i)->NameString});
    return result;
}


// HarfBuzz's advance of "A" at a weight (user value); -1 when hb-shape fails.
int HarfBuzzAdvance(const QString& aPath, int aWeight)
{
    int exitCode = 0;
    const QString shaped = RunTool(QStringLiteral("hb-shape"),
                                   {QStringLiteral("--variations=wght=%1").arg(aWeight), QStringLiteral("--output-format=json"),
                                    QStringLiteral("--no-glyph-names"), aPath, QStringLiteral("A")},
                                   exitCode);
    const QJsonArray runs = QJsonDocument::fromJson(shaped.toUtf8()).array();
    // One letter must give exactly one glyph. Anything else records a failure with the tool's
    // output, and the -1 returned then fails the caller's comparison as well.
    if (exitCode != 0 || runs.size() != 1) {
        ADD_FAILURE() << shaped.toStdString();
        return -1;
    }
    // The field "ax" is the horizontal advance of the shaped glyph.
    return runs[0].toObject()["ax"].toInt();
}

} // namespace

TEST(VarExportWholeFont, FontToolsOTSAndHarfBuzzReadTheTablesAndPlaceTheGlyphs)
{
    TFontTestDataScope data;
    TVarTestFont f;
    f.weight->AddMap(100, 100);
    f.weight->AddMap(400, 360);
    f.weight->AddMap(900, 900);
    // Regular stands at design 360 (user 400) after the map.
    PlaceDefaultMaster(f.font);
    f.AddSquare(QStringLiteral("A"), 'A', 100, 500, 300, 700);
    f.AddSquare(QStringLiteral("B"), 'B', 100, 500, 100, 500);
    // C keeps its outline and changes its advance alone, which separates the advance deltas from
    // the outline deltas.
    f.AddSquare(QStringLiteral("C"), 'C', 100, 500, 100, 536);
    // The masters differ by 40 in x-height and by 20 in cap height, the deltas expected from MVAR
    // further down.
    f.regular->Metrics().f_xhgt = 500;
    f.regular->Metrics().f_cpht = 700;
    f.black->Metrics().f_xhgt = 540;
    f.black->Metrics().f_cpht = 720;
    f.font.FontMasters()->InvalidateInstance();
    AddInstanceAt(f.font, {630}, QStringLiteral("Bold"));  // user 650
    // The PostScript name of this one instance makes all instance records long; the others then
    // carry 0xFFFF for none.
    AddInstanceAt(f.font, {900}, QStringLiteral("Black"))->NamePostScript().SetDefaultName(QStringLiteral("VarTest-Black"));
    f.font.AddAxisValue(f.weight, 400, QStringLiteral("Regular"), true);
    f.font.AddAxisValueLinked(f.weight, 700, 400, QStringLiteral("Bold"), false);
    // Must come after the last instance and axis value and before the first table is written, or
    // their name IDs would not match the name records passed along.
    f.RegisterNames();
    ASSERT_TRUE(f.font.FontMasters()->HasVariableMetrics());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("VarTest-VF.ttf"));
    QJsonObject tables;
    // The tables travel as hexadecimal text, since JSON has no type for raw bytes; the program
    // turns them back before adding them.
    tables["STAT"] = ToHex(f.Table(&TVarExporter::SaveToStreamSTAT));
    tables["avar"] = ToHex(f.Table(&TVarExporter::SaveToStreamAvar));
    tables["fvar"] = ToHex(f.Table(&TVarExporter::SaveToStreamFvar));
    tables["gvar"] = ToHex(f.Table(&TVarExporter::SaveToStreamGvar));
    tables["HVAR"] = ToHex(f.Table(&TVarExporter::SaveToStreamHVAR));
    tables["MVAR"] = ToHex(f.Table(&TVarExporter::SaveToStreamMVAR));
    QJsonArray glyphs;
    for (int32_t g = 0; g < f.font.GlyphCount(); ++g) {
        TGlyphContainer* glyph = f.font.Items(g);
        // The default master supplies the static outline to which the deltas in gvar are added, so
        // the two must have the same points.
        const TVarGlyphOutline o = VarGlyphOutlineOf(*glyph->Layers().DefaultMaster());
        QJsonArray contours;
        for (int32_t c = 0; c < o.ContourCount(); ++c)
            contours.append(Points(o.Points, size_t(o.ContourStart(c)), size_t(o.ContourEnds[size_t(c)])));
        // A glyph without a character is passed as -1, and the program leaves it out of the
        // character map.
        const std::vector<int32_t> codes = glyph->CodePoints();
        glyphs.append(QJsonObject{{"name", glyph->Name()},
                                  {"unicode", codes.empty() ? -1 : codes.front()},
                                  {"advance", int(o.AdvanceWidth)},
                                  {"contours", contours}});
    }
    // The x-height and cap height are those of Regular: OS/2 holds the default values and MVAR
    // adds the deltas. The weights are user values.
    const QJsonObject input{{"glyphs", glyphs},         {"names", NameRecordsJson(f.names)}, {"tables", tables},
                            {"path", path},             {"xHeight", 500},               {"capHeight", 700},
                            {"weights", QJsonArray{400, 650, 900}}};
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kAssembleAndRead), {},
                                            QJsonDocument(input).toJson(QJsonDocument::Compact));
    // Everything below reads the program's output, so a failed run ends the test here with the
    // error text.
    ASSERT_TRUE(run.Ok) << run.Errors.toStdString();
    const QJsonObject out = QJsonDocument::fromJson(run.Output).object();

    // fvar: user values; the Black instance carries its PostScript name ID.
    EXPECT_EQ(out["axes"].toArray()[0].toArray(),
              (QJsonArray{"wght", 100.0, 400.0, 900.0, 0, f.weight->axisNameID}));
    const QJsonArray instances = out["instances"].toArray();
    ASSERT_EQ(instances.size(), 3);
    EXPECT_EQ(instances[0].toArray()[1].toObject()["wght"].toDouble(), 400);
    EXPECT_EQ(instances[1].toArray()[1].toObject()["wght"].toDouble(), 650);
    EXPECT_EQ(instances[2].toArray()[1].toObject()["wght"].toDouble(), 900);
    EXPECT_EQ(instances[2].toArray()[2].toInt(), f.font.VarInstances()[2]->PostScriptNameID);
    // Bold has no PostScript name, which the long record marks with 0xFFFF.
    EXPECT_EQ(instances[1].toArray()[2].toInt(), 0xFFFF);
    // STAT 1.2.
    EXPECT_EQ(out["statVersion"].toInt(), 0x00010002);
    // A flag of 2 marks the elidable Regular; Bold is format 3 because it is linked to another
    // weight.
    EXPECT_EQ(out["statValues"].toArray(),
              (QJsonArray{QJsonArray{1, 2, f.font.StyleAttributes().StatAxisValues->Items(0)->valueNameID},
                          QJsonArray{3, 0, f.font.StyleAttributes().StatAxisValues->Items(1)->valueNameID}}));
    EXPECT_EQ(out["elided"].toInt(), f.font.StyleAttributes().ElidedFallbackNameID);
    // HVAR: no side-bearing maps; a delta for every glyph at Black.
    EXPECT_EQ(out["hvarSideBearings"].toArray(), (QJsonArray{false, false}));
    const QJsonObject hvar = out["hvarDelta"].toObject();
    // Black minus Regular: 700 - 500 for A, 0 for B and 536 - 500 for C.
    EXPECT_EQ(hvar["A"].toInt(), 200);
    EXPECT_EQ(hvar["B"].toInt(), 0);
    EXPECT_EQ(hvar["C"].toInt(), 36);
    EXPECT_EQ(hvar["space"].toInt(), 0);
    EXPECT_EQ(out["mvar"].toObject(), (QJsonObject{{"cpht", 20}, {"xhgt", 40}}));
    // C is listed although its outline stands still, because gvar also carries the advance as the
    // movement of a phantom point. B changes in neither respect.
    EXPECT_EQ(out["gvarGlyphs"].toArray(), (QJsonArray{"A", "C"}));

    // fontTools' instances against our own interpolation at the same design location.
    const QJsonObject at = out["at"].toObject();
    for (const int user : {400, 650, 900}) {
        const QJsonObject w = at[QString::number(user)].toObject();
        // User 650 is design 630 by the map, and (630 - 360) / (900 - 360) = 0.5, halfway between
        // the masters.
        TVarTuple tuple{f.weight->UserToNormalized(user)};
        // A, B and C were added last, so A is the third glyph from the end.
        TGlyphContainer* a = f.font.Items(f.font.GlyphCount() - 3);
        auto layer = a->Layers().CreateInterpolatedLayer(tuple);
        a->Layers().GenerateLayer(*layer);
        const TVarGlyphOutline ours = VarGlyphOutlineOf(*dynamic_cast<TBaseGlyphLayer*>(layer.get()));
        const QJsonArray theirs = w["outlines"].toObject()["A"].toArray();
        // The loop reads both lists by the same index, so the lengths must agree first.
        ASSERT_EQ(theirs.size(), qsizetype(ours.Points.size())) << user;
        for (size_t i = 0; i < ours.Points.size(); ++i) {
            // The tolerance of half a unit allows for coordinates rounded to whole units on one
            // side only.
            EXPECT_NEAR(theirs[qsizetype(i)].toArray()[0].toDouble(), ours.Points[i].X, 0.5) << user << " " << i;
            EXPECT_NEAR(theirs[qsizetype(i)].toArray()[1].toDouble(), ours.Points[i].Y, 0.5) << user << " " << i;
        }
        EXPECT_NEAR(w["advances"].toObject()["A"].toDouble(), ours.AdvanceWidth, 0.5) << user;
        TLayerInterpolated location(tuple);
        auto metrics = f.font.FontMasters()->MetricsNeeded(location);
        // The metrics are compared exactly: at 650 the x-height is 500 + 20 and the cap height 700
        // + 10.
        EXPECT_EQ(w["xHeight"].toInt(), metrics->Metrics().f_xhgt) << user;
        EXPECT_EQ(w["capHeight"].toInt(), metrics->Metrics().f_cpht) << user;
    }
    // Fixed numbers as well, so that the two interpolations cannot agree on a common mistake.
    EXPECT_EQ(at["900"].toObject()["advances"].toObject()["A"].toInt(), 700);
    EXPECT_EQ(at["900"].toObject()["advances"].toObject()["C"].toInt(), 536);
    EXPECT_EQ(at["400"].toObject()["advances"].toObject()["A"].toInt(), 500);

    int exitCode = 0;
    const QString ots = RunTool(QStringLiteral("ots-sanitize"), {path, dir.filePath(QStringLiteral("out.ttf"))}, exitCode);
    // The sanitizer reports a font it rejects through a nonzero exit code; its output then becomes
    // the failure text.
    EXPECT_EQ(exitCode, 0) << ots.toStdString();

    // HarfBuzz's advances of A at three weights (user values).
    for (const auto& [user, advance] : std::vector<std::pair<int, int>>{{400, 500}, {650, 600}, {900, 700}}) {
        EXPECT_EQ(HarfBuzzAdvance(path, user), advance) << user;
    }
}

// --- through the font exporter ------------------------------------------------------

namespace {

// Prints, per weight asked, fontTools' instance of the font: the points of glyph A,
// its advance and OS/2's x-height.
const char* kInstances = R"PY(
import json, sys
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer
path, weights = sys.argv[1], [float(w) for w in sys.argv[2:]]
out = {"tables": sorted(TTFont(path).keys())}
for w in weights:
    inst = instancer.instantiateVariableFont(TTFont(path), {"wght": w})
    glyf = inst["glyf"]
    out[str(int(w))] = {"A": [list(p) for p in glyf["A"].getCoordinates(glyf)[0]],
                        "advance": inst["hmtx"]["A"][0], "xHeight": inst["OS/2"].sxHeight}
print(json.dumps(out))
)PY";

// The exported variable test font, named "Var Test".
struct TExportedVarFont {
    TVarTestFont f;
    // The folder is removed together with this object, so the exported files can be read only
    // while it exists.
    QTemporaryDir dir;
    QStringList files;

    explicit TExportedVarFont(const QString& aElidedName = QString())
    {
        // The family name without its space becomes the first part of the file name, VarTest.
        f.font.GlobalMetrics().FontName().SetDefaultName(QStringLiteral("Var Test"));
        f.font.GetDefaultVarInstance()->NameFontFamily().SetDefaultName(QStringLiteral("Var Test"));
        f.font.GetDefaultVarInstance()->NameFontSubfamily().SetDefaultName(QStringLiteral("Regular"));
        f.font.GetDefaultVarInstance()->NamePostScript().SetDefaultName(QStringLiteral("VarTest-Regular"));
        // Passed in because the style part of the file name depends on it, as the second test
        // shows with "Semi Condensed".
        f.font.StyleAttributes().ElidedFallbackNames->SetDefaultName(aElidedName);
        f.weight->AddMap(100, 100);
        f.weight->AddMap(400, 360);
        f.weight->AddMap(900, 900);
        // Placed again because the map has moved user 400 to design 360; this has to happen before
        // the squares take their default layer from it.
        PlaceDefaultMaster(f.font);
        f.AddSquare(QStringLiteral("A"), 'A', 100, 500, 300, 700);
        f.AddSquare(QStringLiteral("B"), 'B', 100, 500, 100, 500);
        f.regular->Metrics().f_xhgt = 500;
        f.black->Metrics().f_xhgt = 540;
        f.font.FontMasters()->InvalidateInstance();
        AddInstanceAt(f.font, {630}, QStringLiteral("Bold"));
        f.font.AddAxisValue(f.weight, 400, QStringLiteral("Regular"), true);
        TCustomTTFExportOptions options;
        options.ExportVar = evVariable;
        // The exporter gets the addresses of the font and the options, so both must outlive the
        // export. It is local here, and the written files are all that is kept.
        TOpenTypeExporter exporter(&f.font, &options, f.font.FontMasters()->DefaultMaster());
        exporter.ExportToFolder(dir.path());
        files = exporter.WrittenFiles();
    }
};

} // namespace

TEST(VarExportThroughTheExporter, TheVariableFileIsNamedVFAndItsTablesAreRead)
{
    TFontTestDataScope data;
    TExportedVarFont e;
    // Checked before the list is indexed; the variable export gives one file and not one per
    // instance.
    ASSERT_EQ(e.files.size(), 1);
    EXPECT_EQ(QFileInfo(e.files[0]).fileName(), QStringLiteral("VarTest-VF.ttf"));
    const QString path = e.files[0];

    int exitCode = 0;
    const QString ots = RunTool(QStringLiteral("ots-sanitize"), {path, e.dir.filePath(QStringLiteral("out.ttf"))}, exitCode);
    EXPECT_EQ(exitCode, 0) << ots.toStdString();

    // The weights follow the path as program arguments, and the results come back under the same
    // numbers.
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kInstances), {path, "400", "650", "900"});
    ASSERT_TRUE(run.Ok) << run.Errors.toStdString();
    const QJsonObject out = QJsonDocument::fromJson(run.Output).object();
    const QJsonArray tables = out["tables"].toArray();
    for (const char* tag : {"STAT", "avar", "fvar", "gvar", "HVAR", "MVAR"})
        EXPECT_TRUE(tables.contains(QString::fromLatin1(tag))) << tag;
    // The square from (50, 0)-(150, 100) at Regular to (50, 0)-(350, 300) at Black.
    for (const auto& [user, size, advance, xHeight] :
         std::vector<std::tuple<int, int, int, int>>{{400, 100, 500, 500}, {650, 200, 600, 520}, {900, 300, 700, 540}}) {
        // At 650, halfway between the masters, the size is 200, the advance 600 and the x-height
        // 520.
        const QJsonObject w = out[QString::number(user)].toObject();
        // The corners run clockwise from the lower left and must match exactly, since the halfway
        // values are whole numbers.
        EXPECT_EQ(w["A"].toArray(), (QJsonArray{QJsonArray{50, 0}, QJsonArray{50, size}, QJsonArray{50 + size, size},
                                               QJsonArray{50 + size, 0}}))
            << user;
        EXPECT_EQ(w["advance"].toInt(), advance) << user;
        EXPECT_EQ(w["xHeight"].toInt(), xHeight) << user;
        EXPECT_EQ(HarfBuzzAdvance(path, user), advance) << user;
    }
}

TEST(VarExportThroughTheExporter, AStyleOtherThanRegularKeepsItsNameBeforeVF)
{
    TFontTestDataScope data;
    TExportedVarFont e(QStringLiteral("Semi Condensed"));
    ASSERT_EQ(e.files.size(), 1);
    // The space in the style name is dropped, and the style stands between the family name and VF.
    EXPECT_EQ(QFileInfo(e.files[0]).fileName(), QStringLiteral("VarTest-SemiCondensed-VF.ttf"));
}

// The font exported into memory, its tables kept by the exporter.
struct TStreamExport {
    TStreamExport(TVarTestFont& f, TExportVar aExportVar) : exporter(&f.font, &options, f.font.FontMasters()->DefaultMaster())
    {
        // Must be set before the export starts; the exporter was given the address of the options
        // when it was constructed.
        options.ExportVar = aExportVar;
        exporter.ExportToStream(stream);
    }
    // Declared before the exporter because members are constructed in this order and the exporter
    // receives the address of the options.
    TCustomTTFExportOptions options;
    TOpenTypeExporter exporter;
    TMemoryStream stream;
};

TEST(VarExportThroughTheExporter, AStaticExportWritesOnlySTAT)
{
    TFontTestDataScope data;
    TVarTestFont f;
    f.AddSquare(QStringLiteral("A"), 'A', 100, 500, 300, 700);
    // Binding a reference to a member of the temporary keeps the whole TStreamExport alive until
    // the end of the test, options and stream included.
    const TOpenTypeExporter& exporter = TStreamExport(f, evSingleInstance).exporter;
    EXPECT_NE(exporter.FontTableSTAT(), nullptr);
    EXPECT_EQ(exporter.FontTableFvar(), nullptr);
    EXPECT_EQ(exporter.FontTableGvar(), nullptr);
    EXPECT_EQ(exporter.FontTableHVAR(), nullptr);
    EXPECT_EQ(exporter.FontTableMVAR(), nullptr);
    EXPECT_EQ(exporter.FontTableAvar(), nullptr);
}

TEST(VarExportThroughTheExporter, NormalizedCaretsLeaveNoMVAR)
{
    // The offsets of an upright caret differ between the masters until the export
    // normalises them: afterwards nothing varies and no MVAR is written.
    TFontTestDataScope data;
    TVarTestFont f;
    f.AddSquare(QStringLiteral("A"), 'A', 100, 500, 300, 700);
    // Only Black's caret offset changes, so it is the one metric that can make HasVariableMetrics
    // true below.
    f.black->Metrics().f_hcof = 12;
    f.font.FontMasters()->InvalidateInstance();
    // Shows that there is a difference before the export; otherwise a missing MVAR would prove
    // nothing.
    ASSERT_TRUE(f.font.FontMasters()->HasVariableMetrics());
    TStreamExport e(f, evVariable);
    const TOpenTypeExporter& exporter = e.exporter;
    // The presence of fvar shows that the font was exported as variable, so MVAR is not missing
    // merely because the export was static.
    EXPECT_NE(exporter.FontTableFvar(), nullptr);
    EXPECT_EQ(exporter.FontTableMVAR(), nullptr);
}
