// The holder of a glyph's layer at a design-space location, the outline data of a
// layer, and the logical order of a layer list.
#include <gtest/gtest.h>

#include "glyph/glyph_layer_instance.h"
#include "glyph/outline_data.h"
#include "layer_test_support.h"
#include "metrics_test_font.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// The values go in one per axis in the order given, so Tuple({0.5}) is a location on a single axis
// at 0.5.
TVarTuple Tuple(std::initializer_list<double> aValues) {
    TVarTuple t;
    for (double v : aValues) t.Add(v);
    return t;
}

class TNamedLayer : public TTupleLayer<TBaseLayer> {
public:
    // Carries its own name, so that two layers at the same location can still be told apart when a
    // list is sorted.
    TNamedLayer(const TVarTuple& aTuple, const QString& aName) : TTupleLayer(aTuple), fName(aName) {}
    QString GetName() const override { return fName; }
    QString fName;
};

// A stack of master layers, each a square; interpolation adds a marker square.
class TTestStack : public TCustomGlyphLayers {
public:
    int32_t Count() const override { return static_cast<int32_t>(fLayers.size()); }
    // Compares addresses, not locations: another TBaseLayer with an equal tuple is not found, and
    // neither the tuple nor the enabled state is looked at here.
    TCustomGlyphLayer* FindByLayer(TBaseLayer* aLayer) override {
        for (auto& l : fLayers)
            if (l->fLayer == aLayer) return l.get();
        return nullptr;
    }
    // Hands the caller an empty layer to own and notes the location asked for. The outline stays
    // empty until GenerateLayer runs, which lets a test tell creating from generating.
    std::unique_ptr<TCustomGlyphLayer> CreateInterpolatedLayer(const TVarTuple& aTuple) override {
        auto layer = std::make_unique<TTestLayer>();
        fTuples.push_back(aTuple);
        return layer;
    }
    void GenerateLayer(TCustomGlyphLayer& aLayer) override {
        ++fGenerated;
        // The 1 x 1 square is the marker: an element count of 1 shows that generation ran once on
        // this layer.
        AddRectCW(aLayer.Outline()->Elements(), 0, 0, 1, 1);
    }
    // The returned pointer stays valid when more masters are added, because the vector moves the
    // unique_ptrs and not the layers. The location is merely pointed at and has to outlive its use
    // by the stack.
    TTestLayer* AddMaster(TBaseLayer* aLocation) {
        fLayers.push_back(std::make_unique<TTestLayer>());
        fLayers.back()->fLayer = aLocation;
        return fLayers.back().get();
    }
    std::vector<std::unique_ptr<TTestLayer>> fLayers;
    std::vector<TVarTuple> fTuples;
    int32_t fGenerated = 0;
};

} // namespace

TEST(LayerInstance, AMastersLocationGivesTheMasterLayer) {
    TLayerInterpolated regular(Tuple({0}));
    TTestStack stack;
    TTestLayer* master = stack.AddMaster(&regular);
    {
        TLayerInstance holder(stack, &regular);
        EXPECT_FALSE(holder.OwnsLayer());
        EXPECT_EQ(holder.Layer(), master);
        EXPECT_EQ(holder.Elements(), &master->Elements());
    }
    // The holder is gone by now, so the master has to be still in the stack and nothing may have
    // been generated.
    EXPECT_EQ(stack.fLayers.size(), 1u);
    EXPECT_EQ(stack.fGenerated, 0);
    // Writing to the master after the holder's end would touch freed memory if the holder had
    // deleted a layer it does not own.
    master->Elements().AddPath(bcQuadraticTTF);  // still alive
}

TEST(LayerInstance, BetweenMastersEachHolderOwnsItsInterpolatedLayer) {
    TLayerInterpolated regular(Tuple({0}));
    TLayerInterpolated between(Tuple({0.5}));
    TTestStack stack;
    stack.AddMaster(&regular);
    TLayerInstance one(stack, &between);
    // Same stack and same location as the first holder, yet it must get a layer of its own rather
    // than share one.
    TLayerInstance two(stack, &between);
    EXPECT_TRUE(one.OwnsLayer());
    EXPECT_TRUE(two.OwnsLayer());
    EXPECT_NE(one.Layer(), two.Layer());
    EXPECT_EQ(stack.fGenerated, 2);
    // Asserted, since the next line indexes the vector.
    ASSERT_EQ(stack.fTuples.size(), 2u);
    EXPECT_TRUE(stack.fTuples[0].Equals(Tuple({0.5})));
    EXPECT_EQ(one.Elements()->Count(), 1);
}

TEST(LayerInstance, ADisabledLocationIsInterpolatedEvenWithALayerThere) {
    TLayerInterpolated regular(Tuple({0}));
    TTestStack stack;
    TTestLayer* master = stack.AddMaster(&regular);
    // FindByLayer would still return the master for this address, so it is the disabled state that
    // has to send the holder to interpolation.
    regular.SetEnabled(false);
    TLayerInstance holder(stack, &regular);
    EXPECT_TRUE(holder.OwnsLayer());
    EXPECT_NE(holder.Layer(), master);
    EXPECT_EQ(stack.fGenerated, 1);
}

TEST(LayerInstance, AGlyphWithoutLayersGivesAnEmptyLayer) {
    TLayerInterpolated somewhere(Tuple({0.3}));
    TTestStack stack;
    TLayerInstance holder(stack, &somewhere);
    EXPECT_TRUE(holder.OwnsLayer());
    ASSERT_NE(holder.Elements(), nullptr);
    EXPECT_EQ(holder.Elements()->Count(), 0);
    // With Count() at 0 there is nothing to interpolate from: a layer is handed out and owned, but
    // GenerateLayer must not be called, so no marker square appears.
    EXPECT_EQ(stack.fGenerated, 0);
}

TEST(LayerInstance, SortLogicalByLocationThenName) {
    TNamedLayer b0(Tuple({0}), QStringLiteral("b"));
    TNamedLayer a0(Tuple({0}), QStringLiteral("a"));
    TNamedLayer a1(Tuple({1}), QStringLiteral("a"));
    // The last name at the lowest location: it comes first only if the location outranks the name.
    TNamedLayer minus(Tuple({-1}), QStringLiteral("z"));
    TTestLayer l1, l2, l3, l4;
    l1.fLayer = &a1;
    l2.fLayer = &b0;
    l3.fLayer = &minus;
    l4.fLayer = &a0;
    TGlyphLayerList list;
    // Added as 1/a, 0/b, -1/z, 0/a; sorted they have to read -1/z, 0/a, 0/b, 1/a.
    for (TTestLayer* l : {&l1, &l2, &l3, &l4}) list.Add(l);
    list.SortLogical();
    EXPECT_EQ(list[0], &l3);
    EXPECT_EQ(list[1], &l4);
    EXPECT_EQ(list[2], &l2);
    EXPECT_EQ(list[3], &l1);
    // Four entries, so 4 is the first index past the end.
    EXPECT_THROW(list.Items(4), EArgumentOutOfRangeException);
}

TEST(OutlineData, WiresTheOutlineToTheLayerAndUnhooksIt) {
    TTestLayer layer;
    // Taken before the outline data exists, so that the later checks count from here whatever the
    // layer reported during its setup.
    const int32_t before = layer.fOutlineChanges;
    auto data = std::make_unique<TOutlineData>(&layer);
    ASSERT_NE(data->Outline(), nullptr);
    EXPECT_EQ(data->Outline()->Parent(), &layer);
    data->Outline()->Elements().AddPath(bcQuadraticTTF);
    EXPECT_EQ(layer.fOutlineChanges, before + 1);
    data->FreeOutline();
    EXPECT_EQ(data->Outline(), nullptr);
    // A second call finds no outline and has to do nothing.
    data->FreeOutline();
    data.reset();
    // Still one change: neither freeing the outline nor destroying its holder may report to the
    // layer.
    EXPECT_EQ(layer.fOutlineChanges, before + 1);
}

TEST(OutlineData, WiresTheMetricsToTheLayer) {
    TTestLayer layer;
    TMetricsTestLayer metricsOwner(nullptr, nullptr);
    {
        TOutlineData data(&layer, &metricsOwner);
        ASSERT_NE(data.Metrics(), nullptr);
        // Parent and listener differ here: the metrics belong to metricsOwner, while their changes
        // are counted by the outline's layer.
        EXPECT_EQ(data.Metrics()->Parent(), &metricsOwner);
        data.Metrics()->InitAW(600);
        EXPECT_EQ(layer.fMetricsChanges, 1);
        data.Metrics()->InitAW(600);  // no change, no report
        EXPECT_EQ(layer.fMetricsChanges, 1);
    }
    // Without a metrics owner no metrics object is made.
    EXPECT_EQ(TOutlineData(&layer).Metrics(), nullptr);
}

TEST(OutlineData, UniversalRecordKeepsInstructionsOnlyInTheSameFont) {
    TTestLayer source;
    AddRectCW(source.Elements(), 0, 0, 10, 10);
    source.fOutline.SetInstructionStream(QByteArray::fromHex("B001"));
    TMemoryStream s;
    TOutlineData data(&source);
    data.Outline()->Assign(source.fOutline);
    data.SaveToUniversalStream(s);
    for (bool sameFont : {false, true}) {
        TTestLayer target;
        TOutlineData data(&target);
        // Both rounds read the same record, so the stream goes back to its start each time.
        s.SetPosition(0);
        data.LoadFromUniversalStream(s, sameFont, 2);
        EXPECT_EQ(data.Outline()->HasHintingData(), sameFont);
        // The source box ends at 10 and the factor is 2, so the right edge lands at 20 whether or
        // not the instructions are kept.
        EXPECT_EQ(data.Outline()->BoundingBox().Right, 20);
    }
}
