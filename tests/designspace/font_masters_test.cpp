/*
 * Exercises the list of masters of a variable font: creating, finding, naming and deleting
 * masters, storing them in project and undo streams, and interpolating their metrics. TwoAxisFont
 * gives a test two axes and a default master, and the list works on those axes through a pointer.
 * A master's position is held twice, as a normalised tuple and as axis coordinates, and many
 * checks compare the two. Interpolator factories are shared by all lists, so the test that needs
 * one installs it through a guard object.
 */
#include <gtest/gtest.h>

#include "designspace/font_masters.h"
#include "designspace/layer_instance.h"
#include "fontdata/stream_helper.h"
#include "axis_fixture.h"
#include "record_bytes.h"

namespace vellumite {
namespace {

using namespace testbytes;
using testaxes::AddAxis;

// The order of the members matters: masters points to axes, so axes is built before it and
// destroyed after it. Each side of a default has its own scale: on wght, 0.5 is 400 + 0.5 * 500 =
// 650, but -0.5 is 400 - 0.5 * 300 = 250.
struct TwoAxisFont {
    TVariationAxes axes;
    TFontMasters masters{&axes};
    TwoAxisFont()
    {
        AddAxis(axes, "wght", 100, 400, 900);
        AddAxis(axes, "wdth", 75, 100, 125);
        masters.AddDefault();
    }
};

TEST(FontMasters, ANewDocumentHasOnePrimaryDefaultMasterAtTheOrigin)
{
    TwoAxisFont f;
    ASSERT_EQ(f.masters.Count(), 1);
    TFontMaster* m = f.masters[0];
    EXPECT_EQ(f.masters.DefaultMaster(), m);
    EXPECT_TRUE(m->IsPrimary());
    EXPECT_TRUE(m->IsDefault());
    EXPECT_TRUE(m->Selected());
    EXPECT_EQ(m->Name(), "");
    EXPECT_EQ(Values(m->Tuple()), Values(TVarTuple{0, 0}));
    EXPECT_EQ(Values(m->Coordinates()), Values(TVarCoordinates{400, 100}));
    EXPECT_TRUE(m->Enabled());
    EXPECT_FALSE(m->Visible());
    EXPECT_EQ(m->Metrics().CaretSlopeRise(), 1);
    // Addresses are compared here, not values: the metrics refer to the master's own tuple, so a
    // change of position reaches them without a copy step.
    EXPECT_EQ(&m->Metrics().Tuple(), &m->Tuple());
    EXPECT_EQ(m->Metrics().LayerType(), ltPrimaryMaster);
}

TEST(FontMasters, AsMasterRefusesALayerThatIsNoMaster)
{
    TwoAxisFont f;
    TLayerInterpolated layer(TVarTuple{0.5, 0});
    try {
        layer.AsMaster();
        FAIL();
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "Error TBaseLayer.GetAsMaster but no master!");
    }
    EXPECT_EQ(static_cast<TBaseLayer*>(f.masters[0])->AsMaster(), f.masters[0]);
    // The metrics object is a layer too and even reports ltPrimaryMaster, so the layer type alone
    // does not tell whether AsMaster will succeed.
    EXPECT_THROW(f.masters[0]->Metrics().AsMaster(), FontException);
}

TEST(FontMasters, SettersKeepTupleAndCoordinatesTogether)
{
    TwoAxisFont f;
    TFontMaster* m = f.masters.AddMaster(TVarTuple{0.5, -1});
    EXPECT_EQ(Values(m->Coordinates()), Values(TVarCoordinates{650, 75}));
    m->SetCoordinates(TVarCoordinates{250, 112.5});
    EXPECT_DOUBLE_EQ(m->Tuple()[0], -0.5);
    EXPECT_DOUBLE_EQ(m->Tuple()[1], 0.5);
    m->SetNameFromCoordinates();
    EXPECT_EQ(m->Name(), "wght 250 wdth 112.5");
    EXPECT_EQ(f.axes.DisplayName(*m), "wght 250 wdth 112.5");
}

TEST(FontMasters, SectionRoundTripsWithTheDefaultFlag)
{
    TwoAxisFont f;
    f.masters[0]->SetName("Regular");
    f.masters[0]->Metrics().SetTypoAscender(800);
    f.masters[0]->MetricsEx().SetItalicAngle(-12);
    f.masters[0]->SetNote("note");
    TFontMaster* bold = f.masters.AddMaster(TVarTuple{1, 0});
    bold->SetName("Bold");
    bold->SetColor(0xFF112233);
    bold->SetLocked(true);
    TFontMaster* mid = f.masters.AddMaster(TVarTuple{0.5, 0.5});
    mid->SetName("Mid");
    f.masters.ForceIntermediate(mid);
    // Moved off the first master so that the reader has to take the default from the stored flag
    // and not from the position in the list.
    f.masters.SetDefaultMaster(bold);
    TMemoryStream out;
    f.masters.SaveToProjectStream(out);
    out.SetPosition(0);
    TFontMasters back(&f.axes);
    back.LoadFromProjectStream(out);
    EXPECT_EQ(out.Position(), out.Size());
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.DefaultMaster(), back[1]);
    EXPECT_EQ(back[0]->Metrics().TypoAscender(), 800);
    EXPECT_EQ(back[0]->MetricsEx().ItalicAngle(), -12);
    EXPECT_EQ(back[0]->Note(), "note");
    EXPECT_TRUE(back[1]->Locked());
    EXPECT_EQ(back[1]->Color(), 0xFF112233u);
    EXPECT_FALSE(back[2]->IsPrimary());
    EXPECT_EQ(back[2]->ItemIndex(), 2);
    TMemoryStream again;
    back.SaveToProjectStream(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());
    // An intermediate master's record stops after its colour.
    const QByteArray tail = Str("Mid") + Byte(0) + LE32(2) + LEDouble(0.5) + LEDouble(0.5) + LE32(2) +
                            LESingle(650) + LESingle(112.5) + Byte(0) + Byte(0) + Byte(0) + LE32(0);
    EXPECT_TRUE(out.Bytes().endsWith(tail));
}

// Builds the metrics block of a primary master's record: a count, then a tag and a 32-bit value
// for each metric. Only entry 0, read back as TypoAscender, gets a value other than zero.
QByteArray MetricRecord(int32_t ascender)
{
    QByteArray b = LE32(38);
    for (int i = 0; i < 38; ++i)
        b += TVariationMetrics::TagOf(i).ToBytes() + LE32(i == 0 ? ascender : 0);
    return b;
}

TEST(FontMasters, VersionThreeRecordsReadTwoFourteenTuples)
{
    TwoAxisFont f;
    // Tuple values are signed 16-bit numbers with 14 fraction bits, high byte first: 8192 / 16384
    // = 0.5 and -16384 / 16384 = -1. The byte before the tuple marks a primary master, the first
    // byte after it the default one. Coordinates are not stored, so the reader computes them from
    // the axes.
    QByteArray b = LE32(3) + LE32(1) + Str("Old") + Byte(1) + LE32(2) + BE16(8192) + BE16(-16384) + Byte(1) +
                   Byte(0) + Byte(0) + LE32(7) + MetricRecord(640) + LE32(1) + LE32(2) + LE32(3) + LEDouble(-5) +
                   Str("old note");
    TMemoryStream s(b);
    TFontMasters masters(&f.axes);
    masters.LoadFromProjectStream(s);
    EXPECT_EQ(s.Position(), s.Size());
    ASSERT_EQ(masters.Count(), 1);
    TFontMaster* m = masters[0];
    EXPECT_EQ(masters.DefaultMaster(), m);
    EXPECT_EQ(Values(m->Tuple()), Values(TVarTuple{0.5, -1}));
    EXPECT_EQ(Values(m->Coordinates()), Values(TVarCoordinates{650, 75}));
    EXPECT_EQ(m->Metrics().TypoAscender(), 640);
    EXPECT_EQ(m->MetricsEx().LineGap(), 3);
    EXPECT_EQ(m->Note(), "old note");
}

TEST(FontMasters, VersionFourRecordsComputeTheirCoordinates)
{
    TwoAxisFont f;
    // The tuple now holds doubles, which can carry the 2 used here; a 2.14 number ends just below
    // it.
    QByteArray b = LE32(4) + LE32(1) + Str("V4") + Byte(1) + LE32(2) + LEDouble(-0.5) + LEDouble(2) + Byte(0) +
                   Byte(1) + Byte(0) + LE32(0) + MetricRecord(1) + LE32(1) + LE32(2) + LE32(3) + LEDouble(0) +
                   Str("");
    TMemoryStream s(b);
    TFontMasters masters(&f.axes);
    masters.LoadFromProjectStream(s);
    EXPECT_EQ(s.Position(), s.Size());
    // Extrapolated: 2 on an axis 100 .. 125 above the default.
    EXPECT_EQ(Values(masters[0]->Coordinates()), Values(TVarCoordinates{250, 150}));
    EXPECT_TRUE(masters[0]->Visible());
    EXPECT_EQ(masters.DefaultMaster(), nullptr);
}

TEST(FontMasters, DamagedSectionsAreRefused)
{
    TwoAxisFont f;
    // The counts claim more than the stream or the axes allow: 100000 masters in 20 bytes, one
    // tuple value for two axes, 0x10000000 values backed by one double, and 50000000 metrics with
    // nothing behind them. A reader that reserved room before checking could fail with an
    // allocation error instead of EReadError.
    const QByteArray cases[] = {
        LE32(5) + LE32(100000) + QByteArray(20, '\0'),
        // A tuple count that does not match the axes.
        LE32(5) + LE32(1) + Str("x") + Byte(0) + LE32(1) + LEDouble(0) + LE32(1) + LESingle(0) + Byte(0) + Byte(0) +
            Byte(0) + LE32(0),
        LE32(5) + LE32(1) + Str("x") + Byte(0) + LE32(0x10000000) + LEDouble(0),
        LE32(5) + LE32(1) + Str("x") + Byte(1) + LE32(2) + LEDouble(0) + LEDouble(0) + LE32(2) + LESingle(0) +
            LESingle(0) + Byte(0) + Byte(0) + Byte(0) + LE32(0) + LE32(50000000),
    };
    for (const QByteArray& b : cases) {
        TMemoryStream s(b);
        TFontMasters masters(&f.axes);
        EXPECT_THROW(masters.LoadFromProjectStream(s), EReadError) << b.toHex().constData();
    }
}

TEST(FontMasters, UniqueNames)
{
    TwoAxisFont f;
    f.masters.AddMaster();
    f.masters.AddMaster();
    for (auto* m : {f.masters[0], f.masters[1], f.masters[2]})
        m->SetName("A");
    f.masters.ForceUniqueNames();
    EXPECT_EQ(f.masters[0]->Name(), "A");
    EXPECT_EQ(f.masters[1]->Name(), "A (1)");
    EXPECT_EQ(f.masters[2]->Name(), "A (2)");
    f.masters[1]->SetName("A");
    f.masters[2]->SetName("A (1)");
    // Names are settled in list order against the masters before them: [1] becomes "A (1)"
    // although [2] still holds that name, and [2] then has to give way.
    f.masters.ForceUniqueNames();
    EXPECT_EQ(f.masters[1]->Name(), "A (1)");
    EXPECT_EQ(f.masters[2]->Name(), "A (1) (1)");
    f.masters[1]->SetName("A (1)");
    // The counter works on the name passed in, not on the old one: "A" and "A (1)" are taken, so
    // "A (2)" is next.
    f.masters.ForceUniqueName(f.masters[2], "A");
    EXPECT_EQ(f.masters[2]->Name(), "A (2)");
}

TEST(FontMasters, DeletingTheDefaultMakesTheFirstRemainingOneDefaultAndPrimary)
{
    TwoAxisFont f;
    f.masters[0]->Metrics().SetCapHeight(700);
    TFontMaster* other = f.masters.AddMaster(TVarTuple{1, 1});
    f.masters.ForceIntermediate(other);
    other->Metrics().SetCapHeight(-1);
    f.masters.DeleteMaster(0);
    ASSERT_EQ(f.masters.Count(), 1);
    EXPECT_EQ(f.masters.DefaultMaster(), other);
    EXPECT_TRUE(other->IsPrimary());
    EXPECT_EQ(other->ItemIndex(), 0);
    // Its metrics were interpolated (here: taken from the default) before it became
    // primary; with the default gone, the fallback has nothing and keeps them.
    EXPECT_THROW(f.masters.DeleteMaster(0), EArgumentOutOfRangeException);
    EXPECT_EQ(f.masters.DefaultMaster(), nullptr);
    EXPECT_THROW(f.masters.DeleteMaster(0), EArgumentOutOfRangeException);
}

TEST(FontMasters, ForceMasterFindsOrCreatesByTuple)
{
    TwoAxisFont f;
    // The distance of 0.00005 from the origin is within the tolerance of the search, so the
    // default master is returned and none is added.
    TVarTuple t{0.00005, 0};
    EXPECT_EQ(f.masters.ForceMaster(t, false), f.masters[0]);
    TVarTuple onAxis{0.5, 0};
    TFontMaster* a = f.masters.ForceMaster(onAxis, false);
    EXPECT_TRUE(a->IsPrimary());
    TVarTuple offAxis{0.5, 0.5};
    TFontMaster* b = f.masters.ForceMaster(offAxis, false);
    EXPECT_FALSE(b->IsPrimary());
    EXPECT_EQ(f.masters.Count(), 3);
    // With its minimum equal to its default, wdth has no range on the negative side. Passing true
    // lets ForceMaster set the -0.5 there to 0 in the caller's tuple, and the search then finds
    // the master at 0.5, 0.
    f.axes[1]->minValue = 100;
    TVarTuple neutral{0.5, -0.5};
    EXPECT_EQ(f.masters.ForceMaster(neutral, true), a);
    EXPECT_EQ(neutral[1], 0);
}

TEST(FontMasters, ForceIntersectionsFillsEveryCombination)
{
    TwoAxisFont f;
    f.masters.AddMaster(TVarTuple{1, 1});
    // Three values on each of two axes give 9 positions. The default and the master at 900, 125
    // already hold two of them, so seven masters are added behind these.
    f.masters.ForceIntersections(TVarCoordinates{100, 75}, TVarCoordinates{400, 100}, TVarCoordinates{900, 125});
    ASSERT_EQ(f.masters.Count(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(f.masters[i]->IsPrimary()) << i;
        EXPECT_EQ(f.masters[i]->ItemIndex(), i);
    }
    // Depth first, the first axis outermost, each axis in the order its values were
    // collected (minimum, default, maximum, then the masters').
    EXPECT_EQ(Values(f.masters[2]->Coordinates()), Values(TVarCoordinates{100, 75}));
    EXPECT_EQ(Values(f.masters[3]->Coordinates()), Values(TVarCoordinates{100, 100}));
    EXPECT_EQ(Values(f.masters[4]->Coordinates()), Values(TVarCoordinates{100, 125}));
    EXPECT_EQ(Values(f.masters[5]->Coordinates()), Values(TVarCoordinates{400, 75}));
    // The existing positions 400, 100 and 900, 125 are skipped in the walk, which is why the last
    // index holds 900, 100.
    EXPECT_EQ(Values(f.masters[8]->Coordinates()), Values(TVarCoordinates{900, 100}));
    EXPECT_DOUBLE_EQ(f.masters[2]->Tuple()[0], -1);
}

TEST(FontMasters, NextAndPreviousWrapAround)
{
    TwoAxisFont f;
    f.masters.AddMaster();
    f.masters.AddMaster();
    EXPECT_EQ(f.masters.FindNextLayer(f.masters[2]), f.masters[0]);
    EXPECT_EQ(f.masters.FindPreviousLayer(f.masters[0]), f.masters[2]);
    EXPECT_EQ(f.masters.FindNextLayer(f.masters[0]), f.masters[1]);
    TLayerInterpolated free(TVarTuple{0, 0});
    // A layer outside the list is treated as if it stood before the first master.
    EXPECT_EQ(f.masters.FindNextLayer(&free), f.masters[0]);
    TFontMasters empty(&f.axes);
    EXPECT_THROW(empty.FindNextLayer(&free), EArgumentOutOfRangeException);
}

TEST(FontMasters, MetricsInstanceRefersToAPrimaryMasterAndOwnsInterpolatedCopies)
{
    TwoAxisFont f;
    TFontMaster* def = f.masters.DefaultMaster();
    def->Metrics().SetxHeight(500);
    {
        // A primary master has metrics of its own, so the instance only refers to them and a write
        // through it changes the master.
        auto instance = f.masters.MetricsNeeded(*def);
        EXPECT_FALSE(instance->OwnsLayer());
        instance->Metrics().SetxHeight(510);
        EXPECT_EQ(def->Metrics().xHeight(), 510);
    }
    TFontMaster* mid = f.masters.AddMaster(TVarTuple{0.5, 0.5});
    f.masters.ForceIntermediate(mid);
    // For an intermediate master the instance owns a layer generated at the master's tuple.
    // Without an installed interpolator its metrics are those of the default, hence 510.
    auto instance = f.masters.MetricsNeeded(*mid);
    EXPECT_TRUE(instance->OwnsLayer());
    EXPECT_EQ(instance->Metrics().LayerType(), ltInterpolated);
    EXPECT_EQ(Values(instance->Metrics().Tuple()), Values(mid->Tuple()));
    EXPECT_EQ(instance->Metrics().xHeight(), 510);
    instance->Metrics().SetxHeight(1);
    EXPECT_EQ(def->Metrics().xHeight(), 510);
}

// An interpolator that scales the default's x-height by (1 + tuple[0]) and counts
// how often it is prepared.
int gPrepared = 0;
class TScaledXHeight : public TFontMetricsInterpolatorBase {
public:
    // Generate works from the value cached here, so a later change of the default has no effect
    // until Prepare runs again.
    void Prepare(const TVariationAxes&, const TFontMasters& aMasters) override
    {
        ++gPrepared;
        fBase = aMasters.DefaultMaster()->Metrics().xHeight();
    }
    // The target already carries its position when it arrives: with a base of 400 and 0.5 on the
    // first axis it gets 600. The cast cuts off any fraction.
    void Generate(TVariationMetrics& aTarget) override
    {
        aTarget.SetxHeight(static_cast<int32_t>(fBase * (1 + aTarget.Tuple()[0])));
    }
    bool HasVariableMetrics() const override { return true; }

private:
    int32_t fBase = 0;
};

// The factories are static and would outlast the test, so the destructor resets them even when the
// test returns early. Later tests rely on this, since they expect the default's metrics unscaled.
struct InstalledInterpolator {
    InstalledInterpolator()
    {
        gPrepared = 0;
        TFontMasters::SetInterpolatorFactories([] { return std::make_unique<TScaledXHeight>(); }, nullptr);
    }
    ~InstalledInterpolator() { TFontMasters::SetInterpolatorFactories(nullptr, nullptr); }
};

TEST(FontMasters, InterpolatorsArePreparedOnceAndDroppedOnChanges)
{
    InstalledInterpolator installed;
    TwoAxisFont f;
    f.masters.DefaultMaster()->Metrics().SetxHeight(400);
    TLayerInterpolated a(TVarTuple{0.5, 0}), b(TVarTuple{-0.5, 0});
    EXPECT_EQ(f.masters.MetricsNeeded(a)->Metrics().xHeight(), 600);
    EXPECT_EQ(f.masters.MetricsNeeded(b)->Metrics().xHeight(), 200);
    EXPECT_EQ(gPrepared, 1);
    EXPECT_TRUE(f.masters.HasVariableMetrics());
    EXPECT_EQ(gPrepared, 1);
    TFontMaster* m = f.masters.AddMaster(TVarTuple{1, 0});
    // Another master can change what is interpolated, so adding one drops the interpolator; the
    // next request prepares a new one.
    EXPECT_EQ(f.masters.Interpolator(), nullptr);
    f.masters.ForceIntermediate(m);
    // Becoming primary again fills the master's own metrics by interpolation: 400 * (1 + 1) = 800.
    f.masters.ForcePrimary(m);
    EXPECT_EQ(m->Metrics().xHeight(), 800);
    EXPECT_EQ(gPrepared, 2);
    f.masters.DefaultMaster()->Metrics().SetxHeight(100);
    f.masters.Reinterpolate(m);
    // 100 * (1 + 1) = 200 shows that the base was read again; the cached 400 would have given 800.
    EXPECT_EQ(m->Metrics().xHeight(), 200);
}

TEST(FontMasters, AxisEditsMoveEveryMastersValues)
{
    TwoAxisFont f;
    f.masters.AddMaster(TVarTuple{0.5, 1});
    f.masters.AddVariationAxis(0);
    EXPECT_EQ(Values(f.masters[1]->Tuple()), Values(TVarTuple{0, 0.5, 1}));
    EXPECT_EQ(Values(f.masters[1]->Coordinates()), Values(TVarCoordinates{0, 650, 125}));
    f.masters.MoveVariationAxis(0, 2);
    EXPECT_EQ(Values(f.masters[1]->Tuple()), Values(TVarTuple{0.5, 1, 0}));
    f.masters.DeleteVariationAxis(2);
    EXPECT_EQ(Values(f.masters[1]->Coordinates()), Values(TVarCoordinates{650, 125}));
    EXPECT_THROW(f.masters.DeleteVariationAxis(5), EArgumentOutOfRangeException);
}

TEST(FontMasters, UndoRecordOfAnAxisEditRestoresClampedCoordinates)
{
    TwoAxisFont f;
    TFontMaster* m = f.masters.AddMaster(TVarTuple{0.5, 2});
    TMemoryStream s;
    f.masters.SaveToUndoStreamAxis(s);
    m->SetTuple(TVarTuple{0, 0});
    s.SetPosition(0);
    f.masters.LoadFromUndoStreamAxis(s);
    EXPECT_EQ(Values(m->Tuple()), Values(TVarTuple{0.5, 2}));
    // The tuple comes back unchanged, but the coordinates computed from it are held within the
    // axis: 100 + 2 * 25 = 150 becomes the maximum 125. Loading a version 4 project record does
    // not clamp in this way.
    EXPECT_EQ(Values(m->Coordinates()), Values(TVarCoordinates{650, 125}));
}

TEST(FontMasters, AssignCopiesAndFindsTheDefaultByName)
{
    TwoAxisFont f;
    f.masters[0]->SetName("Regular");
    f.masters[0]->Metrics().SetCapHeight(700);
    TFontMaster* bold = f.masters.AddMaster(TVarTuple{1, 0});
    bold->SetName("Bold");
    TFontMasters copy(&f.axes);
    copy.Assign(f.masters);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.DefaultMaster(), copy[0]);
    EXPECT_EQ(copy[1]->Metrics().CapHeight(), 700);
    // The copied metrics must refer to the tuple of their new master; a reference to the source's
    // tuple would dangle once the source is gone.
    EXPECT_EQ(&copy[1]->Metrics().Tuple(), &copy[1]->Tuple());
    // The default is found again by name: with two masters of the same name, the
    // first of them.
    bold->SetName("Regular");
    f.masters.SetDefaultMaster(bold);
    TFontMasters byName(&f.axes);
    byName.Assign(f.masters);
    EXPECT_EQ(byName.DefaultMaster(), byName[0]);
}

TEST(FontMasters, ColoursCycleThroughTwelve)
{
    TwoAxisFont f;
    // Together with the default this makes 13 masters, so index 12 is the first to reuse a colour.
    for (int i = 0; i < 12; ++i)
        f.masters.AddMaster();
    f.masters.ForceColors();
    EXPECT_EQ(f.masters[0]->Color(), 0xFFB94030u);
    EXPECT_EQ(f.masters[11]->Color(), 0xFF5083DEu);
    EXPECT_EQ(f.masters[12]->Color(), f.masters[0]->Color());
}

TEST(FontMasters, SortByTagsOrdersByCoordinates)
{
    TwoAxisFont f;
    f.masters.AddMaster(TVarTuple{1, 0});
    f.masters.AddMaster(TVarTuple{-1, 0});
    TFontMaster* def = f.masters.DefaultMaster();
    // The wght values 400, 900, 100 become 100, 400, 900; the default stays the same object and
    // gets a new index.
    f.masters.SortByTags();
    EXPECT_EQ(f.masters[0]->Coordinates()[0], 100);
    EXPECT_EQ(f.masters[1], def);
    EXPECT_EQ(def->ItemIndex(), 1);
}

TEST(FontMasters, ReferenceListsHoldEachMasterOnce)
{
    TwoAxisFont f;
    TFontMaster* other = f.masters.AddMaster();
    TFontMasterReferenceList list;
    list.AddUnique(other);
    list.AddUnique(f.masters[0]);
    list.AddUnique(other);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], other);
}

TEST(FontMasters, CombinedPropertiesOfTheSelection)
{
    TwoAxisFont f;
    TFontMaster* m = f.masters[0];
    // A negative run leans the caret to a positive angle: atan(20 / 100) is about 11.3099 degrees.
    m->Metrics().SetCaretSlopeRun(-20);
    m->Metrics().SetCaretSlopeRise(100);
    m->Metrics().SetUnderlinePosition(-75);
    m->Metrics().SetGasp(9, 65535);
    m->MetricsEx().SetLineGap(67);
    TCombinedMasterProperties p = f.masters.CalcCombinedProperties();
    EXPECT_EQ(p.fUnderlinePosition.fValue, -75);
    EXPECT_EQ(p.fGaspRange9.fValue, 65535);
    EXPECT_EQ(p.fLineGap.fValue, 67);
    EXPECT_NEAR(p.fCaretSlope.fValue, 11.3099, 1e-4);
    EXPECT_EQ(p.fAxesLocation.size(), 2u);
    EXPECT_EQ(p.fAxesLocation[1].fValue, 100);
    EXPECT_TRUE(p.fIncludeMetrics.fValue);
    // The default master is selected from its creation, so the combined values above come from it
    // without a selection step.
    EXPECT_EQ(f.masters.SingleSelected(), m);
}

} // namespace
} // namespace vellumite
