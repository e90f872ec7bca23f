/*
 * Checks how a layer holder and a design-space location relate to a font's masters. The holder
 * either refers to a master, which it does not own, or owns an interpolated layer, and its
 * copying, matching and axis edits depend on which of the two it has. A location is a name with
 * values by axis tag; the masters search for it, or add it, through the axes, which supply
 * defaults for tags it leaves out.
 */
#include <gtest/gtest.h>

#include "designspace/font_masters.h"
#include "designspace/layer_instance.h"
#include "axis_fixture.h"
#include "record_bytes.h"

namespace vellumite {
namespace {

using namespace testbytes;

TEST(BaseLayerInstance, AnotherHoldersInterpolatedLayerIsCopied)
{
    TBaseLayerInstance holder;
    EXPECT_EQ(holder.Layer(), nullptr);
    {
        TBaseLayerInstance other;
        other.SetInstance(TVarTuple{0.5});
        // The layer belongs to the other holder and dies with it at the end of this block, so
        // keeping the pointer would leave it dangling. The checks after the block read the copy.
        holder.SetLayer(other.Layer());
        EXPECT_TRUE(holder.OwnsLayer());
        EXPECT_NE(holder.Layer(), other.Layer());
    }
    ASSERT_NE(holder.Layer(), nullptr);
    EXPECT_EQ(Values(holder.Layer()->Tuple()), Values(TVarTuple{0.5}));
    EXPECT_EQ(holder.Layer()->LayerType(), ltInterpolated);
}

TEST(BaseLayerInstance, MatchesByTupleForLocationsAndByObjectForMasters)
{
    TVariationAxes axes;
    TVariationAxis* a = axes.AddVariationAxis(-1);
    a->minValue = 100;
    a->defaultValue = 400;
    a->maxValue = 900;
    TFontMasters masters(&axes);
    TFontMaster* def = masters.AddDefault();
    TFontMaster* half = masters.AddMaster(TVarTuple{0.5});

    TBaseLayerInstance holder;
    holder.SetInstance(TVarTuple{0.5});
    // The tolerance lies between these two: a difference of 0.00001 still matches, one of 0.0002
    // does not.
    TLayerInterpolated near(TVarTuple{0.50001});
    TLayerInterpolated far(TVarTuple{0.5002});
    EXPECT_TRUE(holder.Matches(&near));
    EXPECT_FALSE(holder.Matches(&far));
    // The master stands at the same tuple, but a master is matched only by identity.
    EXPECT_FALSE(holder.Matches(half));

    holder.SetLayer(half);
    EXPECT_FALSE(holder.OwnsLayer());
    EXPECT_EQ(holder.Layer(), half);
    EXPECT_TRUE(holder.Matches(half));
    EXPECT_FALSE(holder.Matches(def));
    EXPECT_FALSE(holder.Matches(&near));

    TBaseLayerInstance copy;
    copy.Assign(holder);
    EXPECT_EQ(copy.Layer(), half);
    holder.SetInstance(TVarTuple{-1});
    copy.Assign(holder);
    EXPECT_TRUE(copy.OwnsLayer());
    EXPECT_NE(copy.Layer(), holder.Layer());
    // The argument is the tuple of the very layer being replaced, so its values have to survive
    // until the new layer has them.
    copy.SetInstance(copy.Layer()->Tuple());
    EXPECT_EQ(Values(copy.Layer()->Tuple()), Values(TVarTuple{-1}));
}

TEST(BaseLayerInstance, AxisEditsReachOnlyAnOwnedLayer)
{
    TVariationAxes axes;
    axes.AddVariationAxis(-1);
    TFontMasters masters(&axes);
    TFontMaster* def = masters.AddDefault();
    TBaseLayerInstance holder;
    holder.SetLayer(def);
    // The master list changes the tuples of its own masters; if the holder did so too, one edit
    // would be applied twice.
    holder.AddVariationAxis(-1);
    EXPECT_EQ(def->Tuple().Count(), 1);
    holder.SetInstance(TVarTuple{0.25});
    holder.AddVariationAxis(0);
    EXPECT_EQ(Values(holder.Layer()->Tuple()), Values(TVarTuple{0, 0.25}));
    holder.MoveVariationAxis(0, 1);
    EXPECT_EQ(Values(holder.Layer()->Tuple()), Values(TVarTuple{0.25, 0}));
    holder.DeleteVariationAxis(1);
    EXPECT_EQ(Values(holder.Layer()->Tuple()), Values(TVarTuple{0.25}));
}

TEST(DSLocation, RecordRoundTripsAndAppends)
{
    TDSLocation loc;
    loc.SetName("Bold");
    loc.AddAxisValue(TTag("wght"), 700);
    loc.AddAxisValue(TTag("wdth"), 87.5);
    TMemoryStream s;
    loc.SaveToStream(s);
    EXPECT_EQ(s.Bytes(), Str("Bold") + LE32(2) + QByteArray("wght") + LEDouble(700) + QByteArray("wdth") +
                             LEDouble(87.5));
    s.SetPosition(0);
    TDSLocation back;
    // Loading appends to what is already there, so this value is still counted beside the two from
    // the stream.
    back.AddAxisValue(TTag("opsz"), 12);
    back.LoadFromStream(s);
    EXPECT_EQ(back.Name(), "Bold");
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.FindAxis(TTag("wdth"))->Value, 87.5);
    EXPECT_EQ(back.FindAxis(TTag("ital")), nullptr);
    EXPECT_EQ(back.FindAxis(TTag("WGHT")), nullptr);
}

TEST(DSLocation, EmptyAndDamagedRecords)
{
    TMemoryStream empty(Str("Light") + LE32(0));
    TDSLocation loc;
    loc.LoadFromStream(empty);
    EXPECT_EQ(loc.Name(), "Light");
    EXPECT_EQ(loc.Count(), 0);
    // The count promises a million axis values where only one follows, and the load fails without
    // adding even that one. The next record does the same with a name length of 50 and two bytes.
    TMemoryStream damaged(Str("x") + LE32(1000000) + QByteArray("wght") + LEDouble(1));
    TDSLocation bad;
    EXPECT_THROW(bad.LoadFromStream(damaged), EReadError);
    EXPECT_EQ(bad.Count(), 0);
    TMemoryStream shortName(LE32(50) + QByteArray("ab"));
    EXPECT_THROW(bad.LoadFromStream(shortName), EReadError);
}

// Here user and design values differ: the map puts the wght default 400 at 380, and master
// coordinates and locations are design values. GRAD is unused, so coordinates have two entries,
// not three.
struct MappedFont {
    TVariationAxes axes;
    TFontMasters masters{&axes};
    MappedFont()
    {
        TVariationAxis* w = testaxes::AddAxis(axes, "wght", 100, 400, 900);
        // The user default 400 sits at design 380.
        w->AddMap(100, 100);
        w->AddMap(400, 380);
        w->AddMap(900, 900);
        testaxes::AddAxis(axes, "wdth", 75, 100, 125);
        testaxes::AddAxis(axes, "GRAD", 0, 0, 1)->axisUsed = false;
        axes.RebuildIds();
        masters.AddDefault()->SetName("Regular");
    }
};

TEST(DSLocation, AnAxisTheLocationDoesNotNameStandsAtItsDesignDefault)
{
    MappedFont f;
    TFontMaster* bold = f.masters.AddMaster();
    bold->SetCoordinates(TVarCoordinates{380, 125});
    TDSLocation loc;
    loc.AddAxisValue(TTag("wdth"), 125);
    // wght is missing: it stands at its design default 380, not at the user default 400.
    EXPECT_TRUE(bold->MatchLocation(loc));
    EXPECT_FALSE(f.masters[0]->MatchLocation(loc));
    loc.AddAxisValue(TTag("GRAD"), 50);  // not used: ignored
    EXPECT_TRUE(bold->MatchLocation(loc));
}

TEST(DSLocation, SetLocationFromMastersAndFreeLayers)
{
    MappedFont f;
    TFontMaster* m = f.masters.AddMaster();
    m->SetCoordinates(TVarCoordinates{700, 80});
    m->SetName("Semi");
    TDSLocation loc;
    loc.AddAxisValue(TTag("xxxx"), 1);
    // The old content of the location is replaced, so the unknown tag disappears, and the unused
    // GRAD gets no entry.
    f.axes.SetLocation(loc, *m);
    EXPECT_EQ(loc.Name(), "Semi");
    ASSERT_EQ(loc.Count(), 2);
    EXPECT_EQ(loc[0]->Tag, TTag("wght"));
    EXPECT_FLOAT_EQ(loc[0]->Value, 700);
    EXPECT_FLOAT_EQ(loc[1]->Value, 80);
    TLayerInterpolated free(TVarTuple{-0.5, 3});
    f.axes.SetLocation(loc, free);
    EXPECT_EQ(loc.Name(), "");
    // Half of the way down from the design default: 380 - 0.5 * (380 - 100) = 240. The 3 on wdth
    // is clamped to its maximum.
    EXPECT_DOUBLE_EQ(loc[0]->Value, 240);
    EXPECT_DOUBLE_EQ(loc[1]->Value, 125);
}

TEST(DSLocation, ForceByLocationFindsOrAddsANamedMaster)
{
    MappedFont f;
    TDSLocation loc;
    loc.SetName("Black");
    loc.AddAxisValue(TTag("wght"), 900);
    loc.AddAxisValue(TTag("ital"), 1);
    TFontMaster* black = f.masters.ForceByLocation(loc, true);
    EXPECT_EQ(f.masters.Count(), 2);
    EXPECT_EQ(black->Name(), "Black");
    // The tag ital has no axis here and is ignored, while the unnamed wdth takes its default 100.
    EXPECT_EQ(Values(black->Coordinates()), Values(TVarCoordinates{900, 100}));
    EXPECT_DOUBLE_EQ(black->Tuple()[0], 1);
    EXPECT_EQ(f.masters.ForceByLocation(loc, true), black);
    loc.SetName("Heavy");
    EXPECT_EQ(f.masters.FindByLocation(loc, true), nullptr);
    EXPECT_EQ(f.masters.FindByLocation(loc, false), black);
    TDSLocation regular;
    regular.SetName("Regular");
    // A location without any values stands at the design default of every used axis, which is
    // where the default master is.
    EXPECT_EQ(f.masters.FindByLocation(regular, true), f.masters[0]);
}

} // namespace
} // namespace vellumite
