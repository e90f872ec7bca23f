// The GPOS value interpolator over a record's per-master layers, and the layer list's
// operations that use it: the headers of two and three masters, rounding halves to
// even, the device selection of the writer, ignored and disabled masters, forced and
// reinterpolated layers, and ForceIntersections over seven intermediate masters judged
// by fontTools' variation model.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "designspace/axis_fixture.h"
#include "support/python_reference.h"
#include "variations/gpos_value_interpolator.h"

namespace vellumite {
namespace {

// A weight axis 100..400..900: Regular (the default) at 0 and Bold at 1.
struct TValueFont {
    TVariationAxes axes;
    TFontMasters masters{&axes};
    TFontMaster* regular = nullptr;
    TFontMaster* bold = nullptr;
    TGPOSValueLayersBase layers{&masters};
    TValueFont()
    {
        testaxes::AddAxis(axes, "wght", 100, 400, 900);
        regular = masters.AddDefault();
        bold = masters.AddMaster(TVarTuple{1});
    }
    TGPOSValueLayerMasterPrimary* Set(TFontMaster* aMaster, const TOTGPOSValue& aValue)
    {
        TGPOSValueLayerMasterPrimary* layer = layers.ForceMaster(aMaster, false);
        layer->Value().Assign(aValue);
        return layer;
    }
    std::unique_ptr<TGPOSValueInterpolator> Prepared()
    {
        auto i = std::make_unique<TGPOSValueInterpolator>(&axes, layers);
        i->Prepare();
        return i;
    }
    // The value the list gives at a normalized weight.
    TOTGPOSValue At(double aWeight)
    {
        TLayerInterpolated location(TVarTuple{aWeight});
        return layers.InstanceNeededEx(&location)->Layer()->Value();
    }
};

TOTGPOSValue XAdvance(int16_t v) { return TOTGPOSValue(0, 0, v, 0); }

TEST(GPOSValueInterpolator, AnXAdvanceOfMinusTwentyAtTheDefaultAndZeroAtOne)
{
    TValueFont f;
    f.Set(f.regular, XAdvance(-20));
    f.Set(f.bold, XAdvance(0));
    auto i = f.Prepared();
    ASSERT_EQ(i->GPOSValueHeaders().Count(), 1);
    const TGPOSValueHeader& h = *i->GPOSValueHeaders()[0];
    EXPECT_DOUBLE_EQ(h.StartTuple()[0], 0);
    EXPECT_DOUBLE_EQ(h.PeakTuple()[0], 1);
    EXPECT_DOUBLE_EQ(h.EndTuple()[0], 1);
    ASSERT_EQ(h.Deltas().Count(), 4);
    EXPECT_EQ(h.Deltas()[2], 20);
    EXPECT_EQ(h.Deltas()[0], 0);

    struct TCase {
        double weight;
        int16_t xAdvance;
    } cases[] = {{0.5, -10}, {0.375, -12}, {0.125, -18}, {0, -20}, {1, 0}, {0.625, -8}};
    for (const TCase& c : cases)
        EXPECT_EQ(f.At(c.weight).XAdvance(), c.xAdvance) << c.weight;  // 7.5 -> 8, 2.5 -> 2, 12.5 -> 12
}

TEST(GPOSValueInterpolator, OnlyDeviceMembersSelectADelta)
{
    TValueFont f;
    f.Set(f.regular, TOTGPOSValue(1, 2, 3, 4));
    f.Set(f.bold, TOTGPOSValue(11, 32, 53, 74));
    auto i = f.Prepared();
    ASSERT_EQ(i->GPOSValueHeaders().Count(), 1);
    const TGPOSValueHeader& h = *i->GPOSValueHeaders()[0];
    EXPECT_EQ(h.GetSingleValue(vfXPlaDevice), 10);
    EXPECT_EQ(h.GetSingleValue(vfYPlaDevice), 30);
    EXPECT_EQ(h.GetSingleValue(vfXAdvDevice), 50);
    EXPECT_EQ(h.GetSingleValue(vfYAdvDevice), 70);
    EXPECT_EQ(h.GetSingleValue(vfXAdvance), 0);
    EXPECT_EQ(h.GetSingleValue(vfXPlacement), 0);
    EXPECT_EQ(h.GetSingleValue(vfReserved), 0);
    // Each field interpolates on its own.
    EXPECT_TRUE(f.At(0.5).Matches(TOTGPOSValue(6, 17, 28, 39)));
}

TEST(GPOSValueInterpolator, UselessHeadersAreDropped)
{
    TValueFont f;
    f.Set(f.regular, TOTGPOSValue(5, 6, 7, 8));
    f.Set(f.bold, TOTGPOSValue(5, 6, 7, 8));
    EXPECT_EQ(f.Prepared()->GPOSValueHeaders().Count(), 0);
    EXPECT_TRUE(f.At(0.7).Matches(TOTGPOSValue(5, 6, 7, 8)));

    // Three masters in line: the middle one is what the outer one predicts, so its
    // header folds into the outer one's; one unit off it keeps its own.
    struct TCase {
        int16_t middle;
        int32_t headers;
    } cases[] = {{-10, 1}, {-11, 2}};
    for (const TCase& c : cases) {
        TValueFont g;
        TFontMaster* medium = g.masters.AddMaster(TVarTuple{0.5});
        g.Set(g.regular, XAdvance(-20));
        g.Set(medium, XAdvance(c.middle));
        g.Set(g.bold, XAdvance(0));
        EXPECT_EQ(g.Prepared()->GPOSValueHeaders().Count(), c.headers) << c.middle;
        EXPECT_EQ(g.At(0.75).XAdvance(), c.middle == -10 ? -5 : -6) << c.middle;  // -5.5 -> -6
    }
}

TEST(GPOSValueInterpolator, ExtrapolatesBeyondTheMasters)
{
    TValueFont f;
    TFontMaster* light = f.masters.AddMaster(TVarTuple{-1});
    f.Set(f.regular, XAdvance(0));
    f.Set(f.bold, XAdvance(100));
    // Generation for the user extrapolates beyond the last master; on the other side
    // of the default no header acts until a master is there.
    EXPECT_EQ(f.At(1.2).XAdvance(), 120);
    EXPECT_EQ(f.At(-0.5).XAdvance(), 0);
    f.Set(light, XAdvance(-40));
    EXPECT_EQ(f.At(-0.5).XAdvance(), -20);
    EXPECT_EQ(f.At(0.5).XAdvance(), 50);
}

TEST(GPOSValueLayerList, InstancesReferToStoredLayersOfEnabledMasters)
{
    TValueFont f;
    TGPOSValueLayerMasterPrimary* r = f.Set(f.regular, XAdvance(-20));
    TGPOSValueLayerMasterPrimary* b = f.Set(f.bold, XAdvance(0));
    auto stored = f.layers.InstanceNeededEx(f.bold);
    EXPECT_FALSE(stored->OwnsLayer());
    EXPECT_EQ(stored->Layer(), b);

    f.bold->SetEnabled(false);  // a disabled master is interpolated, and is no source
    auto computed = f.layers.InstanceNeededEx(f.bold);
    EXPECT_TRUE(computed->OwnsLayer());
    EXPECT_EQ(computed->Layer()->Value().XAdvance(), -20);
    f.bold->SetEnabled(true);

    b->SetIgnore(true);  // an ignored layer is no source either
    TLayerInterpolated half(TVarTuple{0.5});
    EXPECT_EQ(f.layers.InstanceNeededEx(&half)->Layer()->Value().XAdvance(), -20);
    b->SetIgnore(false);
    EXPECT_EQ(f.layers.InstanceNeededEx(&half)->Layer()->Value().XAdvance(), -10);
    EXPECT_EQ(f.layers.DefaultMaster(), r);
}

TEST(GPOSValueLayerList, ForcingAndReinterpolatingLayers)
{
    TValueFont f;
    TFontMaster* medium = f.masters.AddMaster(TVarTuple{0.5});
    f.Set(f.regular, XAdvance(-20));
    f.Set(f.bold, XAdvance(0));

    EXPECT_EQ(f.layers.ForceMaster(medium, true)->Value().XAdvance(), -10);
    EXPECT_EQ(f.layers.Count(), 3);
    EXPECT_EQ(f.layers.ForceMaster(medium, true), f.layers.Items(2));  // found, not made
    f.layers.DeleteMaster(medium);
    EXPECT_EQ(f.layers.ForceMaster(medium, false)->Value().XAdvance(), 0);  // no interpolation asked
    f.layers.DeleteMaster(medium);
    f.layers.ForceDefault(medium);
    EXPECT_EQ(f.layers.FindByLayer(medium)->Value().XAdvance(), -10);

    // An enabled master with a layer is its own instance: reinterpolation keeps it.
    f.layers.FindByLayer(medium)->Value().SetXAdvance(-3);
    EXPECT_EQ(f.layers.Reinterpolate(medium)->Value().XAdvance(), -3);
    EXPECT_FALSE(f.layers.FindByLayer(medium)->Ignore());
    // A disabled one is recomputed from the others.
    medium->SetEnabled(false);
    EXPECT_EQ(f.layers.Reinterpolate(medium)->Value().XAdvance(), -10);
    EXPECT_FALSE(f.layers.FindByLayer(medium)->Ignore());
    // A master without a layer gets one.
    f.layers.DeleteMaster(f.bold);
    EXPECT_EQ(f.layers.Reinterpolate(f.bold)->Value().XAdvance(), -20);
}

TEST(GPOSValueLayerList, DefaultLayerDeletionAndMarks)
{
    TValueFont f;
    EXPECT_EQ(f.layers.DefaultMaster(), nullptr);
    EXPECT_EQ(f.layers.ContainsMasterMarkedForDeletion(), drAll);  // empty
    TGPOSValueLayerMasterPrimary* b = f.Set(f.bold, XAdvance(1));
    EXPECT_EQ(f.layers.DefaultMaster(), b);  // no default layer: the first
    TGPOSValueLayerMasterPrimary* r = f.Set(f.regular, XAdvance(2));
    EXPECT_EQ(f.layers.DefaultMaster(), r);
    EXPECT_EQ(f.layers.ContainsMasterMarkedForDeletion(), drNone);
    f.bold->MarkForDeletion();
    EXPECT_EQ(f.layers.ContainsMasterMarkedForDeletion(), drSome);
    f.regular->MarkForDeletion();
    EXPECT_EQ(f.layers.ContainsMasterMarkedForDeletion(), drAll);
    f.layers.DeleteVarLayers();
    ASSERT_EQ(f.layers.Count(), 1);
    EXPECT_EQ(f.layers.Items(0), r);
    f.layers.AddMaster(f.regular);  // no duplicate check
    f.layers.DeleteMaster(f.regular);
    EXPECT_EQ(f.layers.Count(), 0);
    // An empty list interpolates to a zero value.
    EXPECT_TRUE(f.At(0.5).Empty());
}

// Two axes, weight -1..0..1 and width 0..1; six layered masters and seven masters
// off the axes without layers.
TEST(GPOSValueLayerList, ForceIntersectionsGivesSevenIntermediateMastersWhatFontToolsInterpolates)
{
    TVariationAxes axes;
    testaxes::AddAxis(axes, "wght", 100, 400, 900);
    testaxes::AddAxis(axes, "wdth", 100, 100, 200);
    TFontMasters masters{&axes};
    TGPOSValueLayersBase layers{&masters};
    masters.AddDefault();
    struct TLayered {
        double w, d;
        int16_t xp, yp, xa, ya;
    } layered[] = {{0, 0, 0, 0, 0, 0},        {1, 0, 32, -16, 48, 0},  {0, 1, -48, 16, 0, 64},
                   {1, 1, 96, 64, -32, 16},   {-1, 0, -64, 0, 16, -32}, {-1, 1, 16, 48, 80, 96}};
    for (const TLayered& m : layered) {
        TVarTuple t{m.w, m.d};
        TFontMaster* master = masters.ForceMaster(t, false);
        layers.ForceMaster(master, false)->Value().Assign(TOTGPOSValue(m.xp, m.yp, m.xa, m.ya));
    }
    const double intermediate[7][2] = {{0.5, 0.5}, {1, 0.5}, {0.5, 1}, {-0.5, 0.5}, {-1, 0.5}, {-0.5, 1}, {0.25, 0.75}};
    for (const auto& t : intermediate) {
        TVarTuple tuple{t[0], t[1]};
        EXPECT_EQ(masters.ForceMaster(tuple, false)->LayerType(), ltIntermediateMaster);
    }
    ASSERT_EQ(masters.Count(), 13);
    layers.ForceIntersections();
    ASSERT_EQ(layers.Count(), 13);

    QJsonObject input;
    QJsonArray locations, values[4], wanted;
    for (const TLayered& m : layered) {
        locations.append(QJsonArray{m.w, m.d});
        const int16_t v[4] = {m.xp, m.yp, m.xa, m.ya};
        for (int k = 0; k < 4; ++k)
            values[k].append(v[k]);
    }
    for (const auto& t : intermediate)
        wanted.append(QJsonArray{t[0], t[1]});
    input[QStringLiteral("masters")] = locations;
    input[QStringLiteral("values")] = QJsonArray{values[0], values[1], values[2], values[3]};
    input[QStringLiteral("wanted")] = wanted;
    const QString program = QStringLiteral(R"(
import json, sys
from fontTools.varLib.models import VariationModel
d = json.load(sys.stdin)
model = VariationModel([{'wght': w, 'wdth': x} for w, x in d['masters']], axisOrder=['wght', 'wdth'])
for w, x in d['wanted']:
    print(' '.join(str(round(model.interpolateFromMasters({'wght': w, 'wdth': x}, v))) for v in d['values']))
)");
    const QStringList expected =
        PythonOutput(program, QString::fromUtf8(QJsonDocument(input).toJson())).trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(expected.size(), 7);
    for (int n = 0; n < 7; ++n) {
        TVarTuple tuple{intermediate[n][0], intermediate[n][1]};
        TFontMaster* master = nullptr;
        ASSERT_TRUE(masters.FindByTuple(tuple, master));
        const TGPOSValueLayerMasterPrimary* layer = layers.FindByLayer(master);
        ASSERT_NE(layer, nullptr);
        const TOTGPOSValue& v = layer->Value();
        EXPECT_EQ(QStringLiteral("%1 %2 %3 %4").arg(v.XPlacement()).arg(v.YPlacement()).arg(v.XAdvance()).arg(v.YAdvance()),
                  expected[n].trimmed())
            << intermediate[n][0] << " " << intermediate[n][1];
    }
}

} // namespace
} // namespace vellumite
