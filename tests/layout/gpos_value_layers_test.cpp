// The value layers of a positioning item in a font's layout model: the ValueFormat
// the writer needs, empty and marked lists, copies within a font, between single-master
// fonts and by master name, the project records byte for byte, and binary value records
// read from static fonts, from hand-made device tables and from a variable font that
// fontTools' varLib built, whose values at every location equal fontTools' instancer.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "fontdata/byte_cursor.h"
#include "fontdata/work_budget.h"
#include "font/font_container.h"
#include "layout/feature_set.h"
#include "layout/gpos_value_layers.h"
#include "platform/exception.h"
#include "support/python_reference.h"
#include "weight_masters_fixture.h"
#include "variations/font_file_tables.h"
#include "variations/item_variation_store.h"

namespace vellumite {
namespace {

// A font document with a weight axis (100..400..900) and masters at the given
// normalized weights, the first the default one; or a static font without axes.
struct TValueFont {
    // The font must be declared before the layers: their initializer takes the font's feature set,
    // and in destruction the layers go first.
    TFontContainer font;
    TGPOSValueLayers layers{&font.GetFeatureSet()};
    explicit TValueFont(std::initializer_list<double> aWeights = {0, 1}, bool aVariable = true)
    {
        testmasters::AddWeightMasters(font, aWeights, aVariable);
    }
    TFontMasters& Masters() { return *font.FontMasters(); }
    TFontMaster* Master(int32_t i) { return Masters().Items(i); }
    // A new layer goes to the end of the list, so the order of the calls to Set is the order of
    // the layers, which several tests rely on.
    TGPOSValueLayerMasterPrimary* Set(int32_t aMaster, const TOTGPOSValue& aValue)
    {
        TGPOSValueLayerMasterPrimary* layer = layers.ForceMaster(Master(aMaster), false);
        layer->Value().Assign(aValue);
        return layer;
    }
};

// The constructor takes XPlacement, YPlacement, XAdvance and YAdvance in that order, the same as
// in the stored records.
TOTGPOSValue XAdvance(int16_t v) { return TOTGPOSValue(0, 0, v, 0); }

TEST(GPOSValueLayers, ValueFormatsAddADeviceBitForEveryFieldThatVaries)
{
    // The low four bits stand for non-zero default values of XPlacement, YPlacement, XAdvance and
    // YAdvance, and the next four for their device tables. In the last case the four defaults give
    // 0x0F, and the second and fourth fields vary, adding 0x20 and 0x80: 0xAF. In the first case
    // the default is 0, so only the device bit 0x40 is needed.
    struct TCase {
        TOTGPOSValue def, other;
        uint16_t formats;
    } cases[] = {
        {XAdvance(0), XAdvance(20), 0x0040},
        {XAdvance(20), XAdvance(0), 0x0044},
        {TOTGPOSValue(5, 0, 0, 0), TOTGPOSValue(5, 0, 0, 0), 0x0001},
        {TOTGPOSValue(1, 2, 3, 4), TOTGPOSValue(1, 3, 3, 5), 0x00AF},
    };
    for (const TCase& c : cases) {
        TValueFont f;
        f.Set(1, c.other);  // the default layer need not come first
        f.Set(0, c.def);
        EXPECT_EQ(f.layers.GetValueFormats(), c.formats) << c.def.ToInfoString().toStdString();
    }
    TValueFont empty;
    EXPECT_EQ(empty.layers.GetValueFormats(), 0);
}

TEST(GPOSValueLayers, EmptyValuesAndWholeListEdits)
{
    TValueFont f;
    EXPECT_TRUE(f.layers.AllEmpty());
    EXPECT_EQ(f.layers.ContainsMasterMarkedForDeletion(), drAll);  // 2 for an empty list
    f.Set(0, XAdvance(-20));
    f.Set(1, TOTGPOSValue(3, 0, 0, 0));
    EXPECT_FALSE(f.layers.AllEmpty());
    // The default master's value is copied over the other layers, so the XPlacement of 3 is lost
    // and -20 as XAdvance takes its place.
    f.layers.LayersToDefault();
    EXPECT_TRUE(f.layers.Items(1)->Value().Matches(XAdvance(-20)));
    // ClearValues zeroes the values and keeps both layers, while SetEmpty below also reduces the
    // list to the default master's layer.
    f.layers.ClearValues();
    EXPECT_TRUE(f.layers.AllEmpty());
    EXPECT_EQ(f.layers.Count(), 2);
    f.layers.SetEmpty();
    ASSERT_EQ(f.layers.Count(), 1);
    EXPECT_EQ(f.layers.Items(0)->Master(), f.Masters().DefaultMaster());
}

TEST(GPOSValueLayers, LayersComeAndGoInAnyOrder)
{
    // The first layer is held in the list's own storage, the others on the heap; a
    // layer made after the first has gone takes its place.
    TValueFont f({0, 1, 0.5});
    // The second round starts after Clear, so it repeats the steps on a list that has been emptied
    // once.
    for (int round = 0; round < 2; ++round) {
        f.Set(0, XAdvance(10));
        f.Set(1, XAdvance(20));
        // This removes the layer that came first, so the next one made takes over its storage
        // while still being last in the order.
        f.layers.DeleteMaster(f.Master(0));
        f.Set(2, XAdvance(30));
        f.Set(0, XAdvance(40));
        ASSERT_EQ(f.layers.Count(), 3);
        // Positions follow the order of creation, not the place of storage: 20 moves up to the
        // front, then 30, and the 40 made last stays last.
        const int16_t expected[] = {20, 30, 40};
        for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(f.layers.Items(i)->Value().XAdvance(), expected[i]);
        // The default master's layer is now at position 2, so it has to be found by its master and
        // not by position.
        EXPECT_EQ(f.layers.DefaultMaster()->Value().XAdvance(), 40);
        f.layers.DeleteMaster(f.Master(1));
        if (round == 0) f.layers.Clear();
    }
    ASSERT_EQ(f.layers.Count(), 2);
    // What is left are the layers 30 and 40. Copying them shows that the list is whole after the
    // removals.
    TGPOSValueLayers copy{&f.font.GetFeatureSet()};
    copy.Assign(f.layers);
    EXPECT_TRUE(copy.Matches(f.layers));
}

TEST(GPOSValueLayers, AFontWithoutMastersGetsItsDefaultMaster)
{
    TFontContainer font;
    ASSERT_EQ(font.FontMasters()->Count(), 0);
    TGPOSValueLayers layers{&font.GetFeatureSet()};
    // A layer needs a master to refer to, so this call changes the font as well: it gets a default
    // master.
    layers.SetEmpty();
    ASSERT_EQ(font.FontMasters()->Count(), 1);
    EXPECT_EQ(layers.Items(0)->Master(), font.FontMasters()->DefaultMaster());
}

TEST(GPOSValueLayers, TheLayoutModelOfAFontHoldsThem)
{
    TValueFont f;
    // This is a second feature set on the same font, apart from the one the font owns. The lists
    // made here therefore belong to different sets but share the masters.
    TOpenTypeFeatureSet set(&f.font);
    TGPOSValueLayers layers(&set);
    EXPECT_EQ(layers.FeatureSet(), &set);
    EXPECT_EQ(&layers.FontContainer(), &f.font);
    // This layer belongs to the other master, so SetEmpty has to drop it and make one for the
    // default master.
    layers.ForceMaster(f.Master(1), false)->Value().SetXAdvance(20);
    layers.SetEmpty();
    ASSERT_EQ(layers.Count(), 1);
    EXPECT_EQ(layers.Items(0)->Master(), f.Masters().DefaultMaster());
    // Lists of two models of one font copy by name, not by master object.
    f.Master(1)->SetName(QStringLiteral("Bold"));
    f.Set(1, XAdvance(5));
    // The font has a master named Bold, so the name leads back to the same master object. The
    // default layer held before is replaced.
    layers.Assign(f.layers);
    ASSERT_EQ(layers.Count(), 1);
    EXPECT_EQ(layers.Items(0)->Master(), f.Master(1));
}

TEST(GPOSValueLayers, MatchingComparesLocationsAndValues)
{
    TValueFont f;
    TGPOSValueLayers other{&f.font.GetFeatureSet()};
    f.Set(0, XAdvance(1));
    f.Set(1, XAdvance(2));
    other.ForceMaster(f.Master(0), false)->Value().Assign(XAdvance(1));
    // The first layers agree, but one list has two layers and the other has one.
    EXPECT_FALSE(f.layers.Matches(other));
    other.ForceMaster(f.Master(1), false)->Value().Assign(XAdvance(2));
    EXPECT_TRUE(f.layers.Matches(other));
    // One differing field is enough, even if the master and the other three fields agree.
    other.Items(1)->Value().SetYAdvance(1);
    EXPECT_FALSE(f.layers.Matches(other));

    // The same masters and values as in the first list, only in the other order.
    TGPOSValueLayers swapped{&f.font.GetFeatureSet()};
    swapped.ForceMaster(f.Master(1), false)->Value().Assign(XAdvance(2));
    swapped.ForceMaster(f.Master(0), false)->Value().Assign(XAdvance(1));
    EXPECT_FALSE(f.layers.Matches(swapped));  // position by position
}

TEST(GPOSValueLayers, AssignWithinOneFontGoesByMaster)
{
    TValueFont f({0, 1, 0.5});
    f.Set(2, XAdvance(7));
    f.Set(0, XAdvance(9));
    TGPOSValueLayers copy{&f.font.GetFeatureSet()};
    // This layer is for a master that the source lacks, and it must not survive the assignment.
    copy.ForceMaster(f.Master(1), false);
    copy.Assign(f.layers);
    EXPECT_TRUE(copy.Matches(f.layers));
    // The order of the source is kept, so the layer of master 2 stays ahead of the default one.
    EXPECT_EQ(copy.Items(0)->Master(), f.Master(2));
    // The target is emptied before copying, so assigning a list to itself has to be caught or it
    // would end up empty.
    copy.Assign(copy);  // onto itself: nothing lost
    EXPECT_EQ(copy.Count(), 2);
}

TEST(GPOSValueLayers, AssignBetweenFontsGoesBySingleMasterOrByName)
{
    {  // two single-master fonts: the one value, whatever the masters are called
        TValueFont a({0}, false), b({0}, false);
        // The names differ on purpose: with one master on each side the value is carried over
        // without comparing names.
        a.Masters().Items(0)->SetName(QStringLiteral("Regular"));
        b.Masters().Items(0)->SetName(QStringLiteral("Book"));
        a.Set(0, XAdvance(-15));
        b.layers.Assign(a.layers);
        ASSERT_EQ(b.layers.Count(), 1);
        EXPECT_EQ(b.layers.Items(0)->Master(), b.Masters().DefaultMaster());
        EXPECT_EQ(b.layers.Items(0)->Value().XAdvance(), -15);
    }
    {  // several masters: by name, the others dropped
        // Medium has index 2 in one font and 1 in the other, so copying by index would put values
        // on the wrong master.
        TValueFont a({0, 1, 0.5}), b({0, 0.5});
        const char* namesA[] = {"Regular", "Bold", "Medium"};
        const char* namesB[] = {"Regular", "Medium"};
        for (int i = 0; i < 3; ++i)
            a.Master(i)->SetName(QString::fromLatin1(namesA[i]));
        for (int i = 0; i < 2; ++i)
            b.Master(i)->SetName(QString::fromLatin1(namesB[i]));
        a.Set(1, XAdvance(1));
        a.Set(2, XAdvance(2));
        a.Set(0, XAdvance(3));
        b.layers.Assign(a.layers);
        ASSERT_EQ(b.layers.Count(), 2);
        // The source order is Bold, Medium, Regular. Bold has no partner and is dropped, so Medium
        // comes first here, followed by Regular.
        EXPECT_EQ(b.layers.Items(0)->Master(), b.Master(1));
        EXPECT_EQ(b.layers.Items(0)->Value().XAdvance(), 2);
        EXPECT_EQ(b.layers.Items(1)->Master(), b.Master(0));
        EXPECT_EQ(b.layers.Items(1)->Value().XAdvance(), 3);

        for (int i = 0; i < 2; ++i)
            b.Master(i)->SetName(QStringLiteral("Other %1").arg(i));
        // No name matches any longer. The two layers from the previous call are gone too, since
        // the target is emptied even if nothing can be copied.
        b.layers.Assign(a.layers);
        EXPECT_EQ(b.layers.Count(), 0);
    }
}

TEST(GPOSValueLayers, ProjectRecordsByteForByte)
{
    TValueFont f({0, 1, 0.5});
    f.Set(2, TOTGPOSValue(1, -1, 300, 0));
    f.Set(0, XAdvance(-20));
    TMemoryStream s;
    f.layers.SaveToStreamZX14(s);
    // The count 2 is followed by a master index and four 16-bit fields for each layer, low byte
    // first. 300 is 0x012c and is stored as 2c01; -20 is 0xffec and is stored as ecff.
    EXPECT_EQ(s.Bytes().toHex(), QByteArray("02000000" "02000000" "0100ffff2c010000" "00000000" "00000000ecff0000"));

    s.Seek(0, soBeginning);
    TGPOSValueLayers read{&f.font.GetFeatureSet()};
    read.AddMaster(f.Master(1));  // cleared first
    read.LoadFromStreamZX14(s);
    EXPECT_TRUE(read.Matches(f.layers));

    // A master stored twice keeps one layer with the last value.
    TMemoryStream twice(QByteArray::fromHex("02000000" "01000000" "0100000000000000" "01000000" "0200000000000000"));
    // Both entries name master 1, with XPlacement 1 and then 2. The second one overwrites the
    // first instead of adding a layer.
    read.LoadFromStreamZX14(twice);
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.Items(0)->Value().XPlacement(), 2);

    // The older record: one value for the default master, appended.
    TMemoryStream older(QByteArray::fromHex("0000000005000000"));
    // This record has neither a count nor a master index, just the four fields. The third is 5,
    // the XAdvance. The layer of master 1 from before stays in place.
    read.LoadFromStreamZX13(older);
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read.Items(1)->Master(), f.Masters().DefaultMaster());
    EXPECT_EQ(read.Items(1)->Value().XAdvance(), 5);
}

TEST(GPOSValueLayers, DamagedProjectRecordsRaise)
{
    TValueFont f;
    TGPOSValueLayers read{&f.font.GetFeatureSet()};
    // Master index 2 is one past the two masters of the font.
    TMemoryStream badMaster(QByteArray::fromHex("01000000" "02000000" "0000000000000000"));
    EXPECT_THROW(read.LoadFromStreamZX14(badMaster), EArgumentOutOfRangeException);  // two masters only
    TMemoryStream negative(QByteArray::fromHex("01000000" "ffffffff" "0000000000000000"));
    EXPECT_THROW(read.LoadFromStreamZX14(negative), EArgumentOutOfRangeException);
    // The count is the largest 32-bit integer, but there are bytes for a single entry. Nothing of
    // that entry is kept.
    TMemoryStream huge(QByteArray::fromHex("ffffff7f" "00000000" "0000000000000000"));
    EXPECT_THROW(read.LoadFromStreamZX14(huge), EReadError);
    EXPECT_EQ(read.Count(), 0);
    // The master index is complete, but only three of the eight bytes of the value are there.
    TMemoryStream cut(QByteArray::fromHex("01000000" "00000000" "000000"));
    EXPECT_THROW(read.LoadFromStreamZX14(cut), EReadError);
    TMemoryStream cutOlder(QByteArray::fromHex("000000"));
    EXPECT_THROW(read.LoadFromStreamZX13(cutOlder), EReadError);
    EXPECT_EQ(read.Count(), 0);
}

// --- binary value records ------------------------------------------------------------

TEST(GPOSValueLayers, AStaticFontReadsTheFieldsAndConsumesTheDeviceOffsets)
{
    // The format tells which 16-bit fields are present, in bit order. 0x0005 has XPlacement and
    // XAdvance: 000a is 10 and fff6 is -10. 0x0051 has XPlacement and two device offsets, so three
    // fields are read and only the 7 is kept.
    struct TCase {
        uint16_t format;
        const char* bytes;
        TOTGPOSValue value;
    } cases[] = {
        {0x0000, "", TOTGPOSValue()},
        {0x0005, "000afff6", TOTGPOSValue(10, 0, -10, 0)},
        {0x000A, "0001" "0002", TOTGPOSValue(0, 1, 0, 2)},
        {0x00FF, "0001000200030004" "fff0fff1fff2fff3", TOTGPOSValue(1, 2, 3, 4)},  // offsets lead nowhere
        {0x0051, "0007" "0100" "0200", TOTGPOSValue(7, 0, 0, 0)},
    };
    for (const TCase& c : cases) {
        TValueFont f({0}, false);
        // Two extra bytes follow the record, so a reader that takes too much shows up in the
        // position instead of running into the end.
        const QByteArray bytes = QByteArray::fromHex(c.bytes) + QByteArray::fromHex("abcd");
        TByteCursor cursor(bytes);
        // The first cursor reads the record and moves along; the second is the base for device
        // offsets. Here both are the same, because a static font does not follow the offsets.
        f.layers.ReadValueRecord(cursor, cursor, c.format);
        EXPECT_EQ(cursor.Position(), ValueRecordSize(c.format)) << c.format;
        ASSERT_EQ(f.layers.Count(), 1);
        EXPECT_EQ(f.layers.Items(0)->Master(), f.Masters().DefaultMaster());
        EXPECT_TRUE(f.layers.Items(0)->Value().Matches(c.value)) << c.format;
    }
    TValueFont f({0}, false);
    // Format 0x0003 asks for two fields, four bytes, and only two bytes are there.
    const QByteArray cut = QByteArray::fromHex("0001");
    TByteCursor cursor(cut);
    EXPECT_THROW(f.layers.ReadValueRecord(cursor, cursor, 0x0003), EReadError);
}

// A one-axis store whose subtable 0 has the region (0, 1, 1) and the rows given.
void SetStore(TFontContainer& aFont, std::initializer_list<int32_t> aRows)
{
    TItemVariationStore& store = aFont.ItemVariationStore();
    // The subtable below refers to this region as index 0, so the function expects a store that
    // has no regions yet.
    store.ForceRegion(TVariationRegion(TVarTuple{0}, TVarTuple{1}, TVarTuple{1}, &aFont.VariationAxes()));
    auto subtable = std::make_unique<TItemVariationDataSubtable>();
    subtable->RegionIndexes.Add(0);
    // The subtable has one region, so each row is a delta set with exactly one delta.
    for (int32_t row : aRows)
        subtable->AddDeltaSet()->Add(row);
    // The store takes ownership of the subtable, and the local pointer must not be used
    // afterwards.
    store.ItemVariationDataSubtables().Add(std::move(subtable));
}

TEST(GPOSValueLayers, VariationIndexTablesMakeTheMastersAndTheirValues)
{
    // The font starts with the default master only, so a second one can come only from reading the
    // record.
    TValueFont f({0});
    ASSERT_TRUE(f.font.IsVariable());
    SetStore(f.font, {100, -30});
    // YPlacement 5 and XAdvance 10; the YPlacement's device table (at 8) is one of
    // format 1 and is ignored, the XAdvance's (at 14) a VariationIndex table for row 0.
    const QByteArray parent = QByteArray::fromHex("0005" "000a" "0008" "000e" "000c00100001" "000000008000");
    TByteCursor record(parent);
    // A separate cursor stays at the start, because the device offsets 8 and 14 count from there
    // while the record cursor moves on.
    TByteCursor whole(parent);
    f.layers.ReadValueRecord(record, whole, 0x0066);
    // Format 0x0066 has four bits set: two values and two offsets of two bytes each make 8.
    EXPECT_EQ(record.Position(), 8);
    ASSERT_EQ(f.Masters().Count(), 2);  // the master at the region's peak was made
    ASSERT_EQ(f.layers.Count(), 2);
    // The default master gets the plain values of the record, without a delta.
    EXPECT_TRUE(f.layers.DefaultMaster()->Value().Matches(TOTGPOSValue(0, 5, 10, 0)));
    const TGPOSValueLayerMasterPrimary* peak = f.layers.FindByLayer(f.Master(1));
    ASSERT_NE(peak, nullptr);
    EXPECT_DOUBLE_EQ(f.Master(1)->Tuple()[0], 1);
    // Row 0 holds the delta 100, so XAdvance is 10 + 100 = 110 at the peak. YPlacement has no
    // usable delta and stays 5.
    EXPECT_TRUE(peak->Value().Matches(TOTGPOSValue(0, 5, 110, 0)));
    // YPlacement gives 0x02, XAdvance 0x04 and its variation 0x40. The bit 0x20 of the record does
    // not come back, since YPlacement does not vary.
    EXPECT_EQ(f.layers.GetValueFormats(), 0x0046);

    // Reading again finds the master and makes no other.
    TByteCursor again(parent);
    f.layers.ReadValueRecord(again, whole, 0x0066);
    EXPECT_EQ(f.Masters().Count(), 2);
    EXPECT_EQ(f.layers.Count(), 2);

    // A VariationIndex table beyond the bytes raises.
    const QByteArray outside = QByteArray::fromHex("0040");
    TByteCursor c(outside);
    // The only field is a device offset of 0x0040, that is 64, in a record of two bytes.
    EXPECT_THROW(f.layers.ReadValueRecord(c, c, 0x0040), EReadError);
}

TEST(GPOSValueLayers, TheWorkBudgetBoundsTheMastersARecordMayMake)
{
    TValueFont f({0});
    SetStore(f.font, {100});
    // The record is a single offset, 2, and the VariationIndex table for row 0 follows it
    // directly.
    const QByteArray parent = QByteArray::fromHex("0002" "000000008000");
    TWorkBudget none(0);
    TByteCursor c1(parent);
    // The record itself is well formed, so it is the budget of 0 that makes the reading fail.
    EXPECT_THROW(f.layers.ReadValueRecord(c1, c1, 0x0040, &none), EReadError);
    TWorkBudget enough(10);
    TByteCursor c2(parent);
    // With enough budget the same bytes give two layers, one for the default master and one for
    // the region's peak.
    f.layers.ReadValueRecord(c2, c2, 0x0040, &enough);
    EXPECT_EQ(f.layers.Count(), 2);
}

// The script reads its input as JSON from stdin. It builds a font for each master with one
// positioning rule for A, merges them, and writes the variable font to the given path. It prints
// one row of four values per requested weight; fields missing from an instance are printed as 0,
// so each row is complete.
const char* const kBuildVariableFont = R"(
import io, json, sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.designspaceLib import DesignSpaceDocument, SourceDescriptor, AxisDescriptor
from fontTools import varLib
from fontTools.varLib import instancer
from fontTools.ttLib import TTFont

def master(values):
    fb = FontBuilder(1000, isTTF=True)
    names = ['.notdef', 'A', 'V']
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({0x41: 'A', 0x56: 'V'})
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0)); pen.lineTo((0, 100)); pen.lineTo((100, 0)); pen.closePath()
    glyph = pen.glyph()
    fb.setupGlyf({n: glyph for n in names})
    fb.setupHorizontalMetrics({n: (500, 0) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({'familyName': 'Values', 'styleName': 'Regular'})
    fb.setupOS2()
    fb.setupPost()
    addOpenTypeFeaturesFromString(fb.font, 'feature kern { pos A <%d %d %d %d>; } kern;' % tuple(values))
    return fb.font

d = json.load(sys.stdin)
doc = DesignSpaceDocument()
axis = AxisDescriptor()
axis.tag, axis.name, axis.minimum, axis.default, axis.maximum = 'wght', 'Weight', 100, 400, 900
doc.addAxis(axis)
for i, (wght, values) in enumerate(d['masters']):
    s = SourceDescriptor()
    s.font, s.location, s.name = master(values), {'Weight': wght}, 'm%d' % i
    doc.addSource(s)
vf, _, _ = varLib.build(doc)
buf = io.BytesIO()
vf.save(buf)
data = buf.getvalue()
open(d['path'], 'wb').write(data)
lookup = vf['GPOS'].table.LookupList.Lookup[0]
assert lookup.LookupType == 1 and lookup.SubTable[0].Format == 1
result = []
for wght in d['instances']:
    v = instancer.instantiateVariableFont(TTFont(io.BytesIO(data)), {'wght': wght})['GPOS'].table.LookupList.Lookup[0].SubTable[0].Value
    result.append([getattr(v, f, 0) or 0 for f in ('XPlacement', 'YPlacement', 'XAdvance', 'YAdvance')])
print(json.dumps(result))
)";

TEST(GPOSValueLayers, ValuesAtEveryLocationEqualFontToolsInstancer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("values.ttf"));
    // Besides the three masters' own weights, the list has points between them on both sides of
    // the default, some of which give fractional values.
    const double weights[] = {100, 250, 400, 475, 525, 550, 650, 775, 900};
    QJsonObject input;
    input[QStringLiteral("path")] = path;
    // Regular at 400, Light at 100 and Bold at 900: three masters, two regions.
    input[QStringLiteral("masters")] = QJsonArray{QJsonArray{400, QJsonArray{10, -20, 30, 0}},
                                                  QJsonArray{100, QJsonArray{-14, -20, 90, 8}},
                                                  QJsonArray{900, QJsonArray{50, -20, -70, 44}}};
    QJsonArray instances;
    for (double w : weights)
        instances.append(w);
    input[QStringLiteral("instances")] = instances;
    const QJsonArray expected =
        QJsonDocument::fromJson(PythonOutput(QString::fromUtf8(kBuildVariableFont),
                                             QString::fromUtf8(QJsonDocument(input).toJson()))
                                    .toUtf8())
            .array();
    // A script that failed would leave the array empty or short, and the loop at the end would
    // compare against missing values.
    ASSERT_EQ(expected.size(), int(std::size(weights)));

    const QByteArray gdef = testfonts::FontTable(path, "GDEF");
    const QByteArray gpos = testfonts::FontTable(path, "GPOS");
    ASSERT_FALSE(gdef.isEmpty());
    ASSERT_FALSE(gpos.isEmpty());

    TValueFont f({0});
    TByteCursor gdefCursor(gdef);
    ASSERT_GE(gdefCursor.U16At(2), 3);  // GDEF 1.3 carries the store
    // In the GDEF header the offset of the variation store is a 32-bit field at byte 14, present
    // from minor version 3 on.
    TByteCursor storeCursor = gdefCursor.From(gdefCursor.U32At(14));
    // The store must be loaded before the value record is read, because the VariationIndex tables
    // in the record point to its rows.
    f.font.ItemVariationStore().Load(storeCursor, 1);

    // GPOS: the first lookup's first subtable, a SinglePos of format 1.
    TByteCursor g(gpos);
    // The offsets are followed level by level, each relative to the table that holds it: the
    // lookup list at byte 8 of the header, the first lookup at 2 and its first subtable at 6.
    TByteCursor lookupList = g.From(g.U16At(8));
    TByteCursor lookup = lookupList.From(lookupList.U16At(2));
    ASSERT_EQ(lookup.U16At(0), 1);
    TByteCursor subtable = lookup.From(lookup.U16At(6));
    ASSERT_EQ(subtable.U16At(0), 1);
    // In a SinglePos subtable of format 1, the format number and the coverage offset come first,
    // then the value format at byte 4 and the record at byte 6.
    const uint16_t format = subtable.U16At(4);
    TByteCursor record = subtable.From(6);
    // The subtable is passed as the base, since the device offsets in its value record count from
    // its start.
    f.layers.ReadValueRecord(record, subtable, format);
    EXPECT_EQ(record.Position(), ValueRecordSize(format));
    EXPECT_EQ(f.layers.Count(), 3);  // the default and one master per region end

    for (size_t i = 0; i < std::size(weights); ++i) {
        const double w = weights[i];
        // Weights are normalized separately on each side of the default: 250 gives -150 / 300 =
        // -0.5, and 650 gives 250 / 500 = 0.5.
        TLayerInterpolated location(TVarTuple{w < 400 ? (w - 400) / 300 : (w - 400) / 500});
        const TOTGPOSValue v = f.layers.InstanceNeededEx(&location)->Layer()->Value();
        const QJsonArray want = expected[int(i)].toArray();
        // At 650 XPlacement is 10 + 0.5 * 40 = 30 and XAdvance 30 - 0.5 * 100 = -20. At 475
        // YAdvance comes to 0.15 * 44 = 6.6, so rounding has to agree with the instancer too.
        EXPECT_EQ(v.XPlacement(), want[0].toInt()) << w;
        EXPECT_EQ(v.YPlacement(), want[1].toInt()) << w;
        EXPECT_EQ(v.XAdvance(), want[2].toInt()) << w;
        EXPECT_EQ(v.YAdvance(), want[3].toInt()) << w;
    }
}

} // namespace
} // namespace vellumite
