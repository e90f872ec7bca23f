// The anchor layers of an anchor set in a font's layout model: which layer answers for
// a location, forced and reinterpolated layers, copies between fonts by master
// position, single anchors gathered by component, comparisons, compacting and the
// project record byte for byte.
#include <gtest/gtest.h>

#include "font/font_container.h"
#include "layout/anchor_layers.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include "weight_masters_fixture.h"

namespace vellumite {
namespace {

// A font document with a weight axis (100..400..900) and masters at the given
// normalized weights, the first the default one.
struct TAnchorFont {
    TFontContainer font;
    TVarAnchorLayers layers{&font.GetFeatureSet()};
    explicit TAnchorFont(std::initializer_list<double> aWeights = {0, 1})
    {
        testmasters::AddWeightMasters(font, aWeights);
    }
    TFontMasters& Masters() { return *font.FontMasters(); }
    TFontMaster* Master(int32_t i) { return Masters().Items(i); }
    // Sets the master's layer to the anchors given as (x, y) pairs; a pair of
    // (INT16_MIN, INT16_MIN) is a NULL entry.
    TVarAnchorLayerPrimary* Set(TVarAnchorLayers& aLayers, int32_t aMaster, std::initializer_list<std::pair<int, int>> aAnchors)
    {
        TVarAnchorLayerPrimary* layer = aLayers.ForceMaster(Master(aMaster), false);
        layer->Anchors().Clear();
        int32_t i = 0;
        for (const auto& [x, y] : aAnchors) {
            TOTGPOSAnchor* a = layer->Anchors().ForceAnchor(i++);
            if (x == INT16_MIN) {
                a->SetIsNULL(true);
                continue;
            }
            a->SetXCoord(int16_t(x));
            a->SetYCoord(int16_t(y));
        }
        return layer;
    }
    TVarAnchorLayerPrimary* Set(int32_t aMaster, std::initializer_list<std::pair<int, int>> aAnchors)
    {
        return Set(layers, aMaster, aAnchors);
    }
};

constexpr std::pair<int, int> kNull{INT16_MIN, INT16_MIN};

// "x,y" per entry, "-" for a NULL one, separated by blanks.
QString Text(const TOTGPOSAnchorList& aList)
{
    QStringList parts;
    for (const auto& a : aList)
        parts << (a->IsNULL() ? QStringLiteral("-") : QStringLiteral("%1,%2").arg(a->XCoord()).arg(a->YCoord()));
    return parts.join(QLatin1Char(' '));
}

TEST(AnchorLayers, TheDefaultLayerAndTheInstances)
{
    TAnchorFont f({0, 1, -1});
    EXPECT_EQ(f.layers.DefaultMaster(), nullptr);
    EXPECT_EQ(f.layers.ContainsMasterMarkedForDeletion(), drAll);

    // Without a layer for the default master the first layer is the reference.
    f.Set(2, {{5, 5}});
    f.Set(1, {{9, 9}});
    EXPECT_EQ(f.layers.DefaultMaster()->Master(), f.Master(2));

    TAnchorFont g;
    auto empty = g.layers.InstanceNeededEx(g.Master(1));
    EXPECT_TRUE(empty->OwnsLayer());
    EXPECT_TRUE(empty->Layer()->Anchors().IsEmpty());

    g.Set(0, {{100, 200}});
    g.Set(1, {{300, 200}});
    auto stored = g.layers.InstanceNeededEx(g.Master(1));
    EXPECT_FALSE(stored->OwnsLayer());
    EXPECT_EQ(stored->Layer(), g.layers.FindByLayer(g.Master(1)));

    // A layer of NULL entries only is no answer for its master, nor is a disabled master's.
    g.Set(1, {kNull});
    auto computed = g.layers.InstanceNeededEx(g.Master(1));
    EXPECT_TRUE(computed->OwnsLayer());
    EXPECT_EQ(Text(computed->Layer()->Anchors()), QStringLiteral("100,200"));
    g.Set(1, {{300, 200}});
    g.Master(1)->SetEnabled(false);
    auto disabled = g.layers.InstanceNeededEx(g.Master(1));
    EXPECT_TRUE(disabled->OwnsLayer());
    EXPECT_EQ(Text(disabled->Layer()->Anchors()), QStringLiteral("100,200"));

    auto none = TVarAnchorLayers::EmptyInstance(*g.Master(1));
    EXPECT_TRUE(none->OwnsLayer());
    EXPECT_TRUE(none->Layer()->Anchors().IsEmpty());
    EXPECT_TRUE(none->Layer()->BaseLayer()->Tuple().Equals(g.Master(1)->Tuple()));
}

TEST(AnchorLayers, ForcedAndReinterpolatedLayers)
{
    TAnchorFont f({0, 1, 0.5});
    EXPECT_TRUE(f.layers.ForceMaster(f.Master(1), true)->Anchors().IsEmpty());
    f.layers.Clear();

    f.Set(0, {{100, 10}, kNull});
    EXPECT_EQ(Text(f.layers.ForceMaster(f.Master(1), true)->Anchors()), QStringLiteral("100,10 -"));
    f.Set(1, {{300, 30}, kNull});
    // Halfway: (200, 20), computed from the two others while the layer is ignored.
    TVarAnchorLayerPrimary* middle = f.Set(2, {{0, 0}});
    EXPECT_EQ(f.layers.Reinterpolate(f.Master(2)), middle);
    EXPECT_FALSE(middle->Ignore());
    EXPECT_EQ(Text(middle->Anchors()), QStringLiteral("200,20 -"));

    f.layers.DeleteMaster(f.Master(2));
    f.layers.ForceIntersections();
    ASSERT_EQ(f.layers.Count(), 3);
    EXPECT_EQ(Text(f.layers.FindByLayer(f.Master(2))->Anchors()), QStringLiteral("200,20 -"));

    f.layers.DeleteVarLayers();
    ASSERT_EQ(f.layers.Count(), 1);
    EXPECT_EQ(f.layers.Items(0)->Master(), f.Master(0));
    f.Master(0)->MarkForDeletion();
    EXPECT_EQ(f.layers.ContainsMasterMarkedForDeletion(), drAll);
    f.Set(1, {{1, 1}});
    EXPECT_EQ(f.layers.ContainsMasterMarkedForDeletion(), drSome);

    TFontMasterReferenceList masters;
    masters.Add(f.Master(1));
    f.layers.CollectMasters(masters);
    EXPECT_EQ(masters.ToArray(), (std::vector<TFontMaster*>{f.Master(1), f.Master(0)}));
}

TEST(AnchorLayers, CopiesBetweenFontsPairMastersByPosition)
{
    TAnchorFont source({0, 1});
    source.Set(1, {{7, 8}});
    source.Set(0, {{1, 2}, kNull, {3, 4}});
    TAnchorFont target({0, -1});
    target.Set(0, {{99, 99}});
    target.layers.Assign(source.layers);
    ASSERT_EQ(target.layers.Count(), 2);
    EXPECT_EQ(target.layers.Items(0)->Master(), target.Master(1));
    EXPECT_EQ(Text(target.layers.Items(0)->Anchors()), QStringLiteral("7,8"));
    EXPECT_EQ(Text(target.layers.Items(1)->Anchors()), QStringLiteral("1,2 - 3,4"));
    EXPECT_TRUE(target.layers.SameEx(source.layers));

    TAnchorFont small({0});
    EXPECT_THROW(small.layers.Assign(source.layers), EArgumentOutOfRangeException);

    // SameEx compares the anchors only, not the masters.
    TAnchorFont a, b;
    a.Set(0, {{5, 5}});
    b.Set(1, {{5, 5}});
    EXPECT_TRUE(a.layers.SameEx(b.layers));
    b.Set(1, {{5, 6}});
    EXPECT_FALSE(a.layers.SameEx(b.layers));
}

TEST(AnchorLayers, SingleAnchorsGatheredByComponent)
{
    TAnchorFont f;
    TVarAnchorLayers first(&f.font.GetFeatureSet()), second(&f.font.GetFeatureSet()), ligature(&f.font.GetFeatureSet());
    f.Set(first, 0, {{10, 1}});
    f.Set(first, 1, {{20, 2}});
    f.Set(second, 0, {{30, 3}, {99, 99}});
    f.Set(ligature, 0, {{0, 0}});  // cleared by component 0

    ligature.AssignToComponent(first, 0);
    ligature.AssignToComponent(second, 1);
    EXPECT_EQ(Text(ligature.FindByLayer(f.Master(0))->Anchors()), QStringLiteral("10,1 30,3"));
    EXPECT_EQ(Text(ligature.FindByLayer(f.Master(1))->Anchors()), QStringLiteral("20,2"));
    EXPECT_EQ(ligature.MaxComponents(), 2);
    EXPECT_TRUE(ligature.ContainsAnchor(1));
    EXPECT_FALSE(ligature.ContainsAnchor(2));

    // first's entry 0 against the ligature's component 0 on every master either has.
    EXPECT_TRUE(first.MatchesComponent(ligature, 0));
    EXPECT_FALSE(first.MatchesComponent(ligature, 1));  // 10,1 against 30,3 on the default master
    // Component 1 exists on the default master only, like onlyDefault's anchor: both
    // are missing on the other master.
    TVarAnchorLayers onlyDefault(&f.font.GetFeatureSet());
    f.Set(onlyDefault, 0, {{30, 3}});
    EXPECT_TRUE(onlyDefault.MatchesComponent(ligature, 1));
    f.Set(onlyDefault, 1, {{20, 2}});  // now there is one on master 1 where the ligature has none
    EXPECT_FALSE(onlyDefault.MatchesComponent(ligature, 1));
    EXPECT_FALSE(ligature.MatchesComponent(first, 0));  // the ligature holds two components
    EXPECT_FALSE(first.MatchesComponent(ligature, 5));  // no such anchor anywhere
}

TEST(AnchorLayers, OperationsOnEveryLayer)
{
    TAnchorFont f;
    f.Set(0, {{1, 1}, kNull, kNull});
    f.Set(1, {kNull, kNull});
    f.layers.LockAnchors(true);
    EXPECT_TRUE(f.layers.Items(0)->Anchors().Items(0)->Locked());
    EXPECT_TRUE(f.layers.Items(1)->Anchors().Items(1)->Locked());
    f.layers.ReferenceAnchor(0);
    EXPECT_EQ(f.layers.Items(0)->Anchors().Items(0)->RefCount(), 1);
    f.layers.ClearReferences();
    EXPECT_EQ(f.layers.Items(0)->Anchors().Items(0)->RefCount(), 0);

    f.layers.Items(0)->Anchors().Items(0)->AutoAttached();
    f.layers.ClearInternalFlags();
    EXPECT_TRUE(f.layers.Items(0)->Anchors().Items(0)->WasInherited());
    EXPECT_FALSE(f.layers.Items(0)->Anchors().Items(0)->Locked());
    f.layers.RemoveInheritedAnchors();
    EXPECT_TRUE(f.layers.Items(0)->Anchors().Items(0)->IsNULL());

    f.Set(0, {{1, 1}, kNull, kNull});
    f.layers.Compact();  // the layer of NULL entries only goes
    ASSERT_EQ(f.layers.Count(), 1);
    EXPECT_EQ(Text(f.layers.Items(0)->Anchors()), QStringLiteral("1,1"));
    EXPECT_FALSE(f.layers.IsNull());
    f.layers.SetEmpty();
    EXPECT_TRUE(f.layers.IsNull());
}

TEST(AnchorLayers, ProjectRecordByteForByte)
{
    TAnchorFont f;
    f.Set(1, {{1, -2}});
    f.Set(0, {kNull, {3, 4}});
    TMemoryStream s;
    f.layers.SaveToProjectStream(s);
    EXPECT_EQ(s.Bytes().toHex(), QByteArray("02000000"
                                            "01000000" "01000000" "00" "0000803f" "000000c0"
                                            "00000000" "02000000" "01" "00000000" "00000000" "00" "00004040" "00008040"));
    s.Seek(0, soBeginning);
    TAnchorFont g;
    g.layers.LoadFromStreamZX14(s);
    EXPECT_EQ(s.Position(), s.Size());
    ASSERT_EQ(g.layers.Count(), 2);
    EXPECT_EQ(g.layers.Items(0)->Master(), g.Master(1));
    EXPECT_TRUE(g.layers.SameEx(f.layers));

    // A master stored twice collects both lists.
    TMemoryStream twice(QByteArray::fromHex("02000000" "00000000" "01000000" "00" "0000803f" "0000803f"
                                            "00000000" "01000000" "00" "00000040" "00000040"));
    g.layers.LoadFromStreamZX14(twice);
    ASSERT_EQ(g.layers.Count(), 1);
    EXPECT_EQ(Text(g.layers.Items(0)->Anchors()), QStringLiteral("1,1 2,2"));
}

TEST(AnchorLayers, DamagedProjectRecordsRaise)
{
    struct TCase {
        const char* bytes;
        bool rangeError;
    } cases[] = {
        {"01000000" "02000000" "00000000", true},  // the master position equals the master count
        {"01000000" "ffffffff" "00000000", true},
        {"ffffff7f", false},                      // a count no bytes hold
        {"01000000" "00000000" "05000000" "00", false},
        {"0100", false},
    };
    for (const TCase& c : cases) {
        TAnchorFont f;
        TMemoryStream s(QByteArray::fromHex(c.bytes));
        if (c.rangeError)
            EXPECT_THROW(f.layers.LoadFromStreamZX14(s), EArgumentOutOfRangeException) << c.bytes;
        else
            EXPECT_THROW(f.layers.LoadFromStreamZX14(s), EReadError) << c.bytes;
    }
}

} // namespace
} // namespace vellumite
