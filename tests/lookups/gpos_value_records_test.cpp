// GPOS value records written from value layers: the plain fields of static fonts byte
// for byte, and in variable fonts device offsets to VariationIndex tables whose rows hold
// each field's deltas over exactly the regions it moves in, shared between fields and
// items, read back to the same values at every master.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "designspace/axis_fixture.h"
#include "fontdata/byte_cursor.h"
#include "font/font_container.h"
#include "layout/gpos_value_layers.h"
#include "lookups/gpos_value_records.h"
#include "variations/item_variation_store.h"
#include "variations/variation_source_memo.h"

namespace vellumite {
namespace {

// A font with a weight axis (100..400..900) and masters at the given normalized
// weights, the first the default one; or a static font with its default master.
struct TValueFont {
    TFontContainer font;
    explicit TValueFont(std::initializer_list<double> aWeights, bool aVariable = true)
    {
        if (aVariable) testaxes::AddAxis(font.VariationAxes(), "wght", 100, 400, 900);
        font.FontMasters()->AddDefault();
        for (double w : aWeights) {
            TVarTuple t{w};
            font.FontMasters()->ForceMaster(t, false);
        }
    }
    TFontMaster* Master(int32_t i) { return font.FontMasters()->Items(i); }
    // Layers with one value per master, in master order.
    std::unique_ptr<TGPOSValueLayers> Layers(std::initializer_list<TOTGPOSValue> aValues)
    {
        auto layers = std::make_unique<TGPOSValueLayers>(&font.GetFeatureSet());
        int32_t i = 0;
        for (const TOTGPOSValue& v : aValues) layers->ForceMaster(Master(i++), false)->Value().Assign(v);
        return layers;
    }
};

std::string Hex(TMemoryStream& aStream) { return aStream.Bytes().toHex(' ').toStdString(); }

TEST(GPOSValueRecords, StaticFontsWriteThePlainFieldsOnly)
{
    TValueFont f({}, false);
    auto layers = f.Layers({TOTGPOSValue(5, 7, -10, 3)});
    struct TCase {
        uint16_t Format;
        const char* Bytes;
    };
    for (const TCase& c : std::initializer_list<TCase>{{0x0000, ""},
                                                       {0x0005, "00 05 ff f6"},
                                                       {0x000F, "00 05 00 07 ff f6 00 03"},
                                                       {0x0044, "ff f6 00 00"},  // nothing varies: offset 0
                                                       {0x00F8, "00 03 00 00 00 00 00 00 00 00"}}) {
        SCOPED_TRACE(c.Format);
        TMemoryStream stream;
        TTableOptimizer optimizer(&stream, 0);
        WriteValueRecord(stream, c.Format, *layers, optimizer);
        EXPECT_EQ(Hex(stream), c.Bytes);
        EXPECT_EQ(optimizer.PendingCount(), 0);
        EXPECT_TRUE(f.font.ItemVariationStore().IsEmpty());
    }
    TMemoryStream empty;
    WriteEmptyValueRecord(empty, 0x00FF);
    EXPECT_EQ(empty.Bytes(), QByteArray(16, '\0'));
    WriteEmptyValueRecord(empty, 0x0000);
    WriteEmptyValueRecord(empty, 0x0011);
    EXPECT_EQ(empty.Bytes(), QByteArray(20, '\0'));

    // An item without a default layer writes zeros.
    TGPOSValueLayers none(&f.font.GetFeatureSet());
    none.Clear();
    TMemoryStream stream;
    TTableOptimizer optimizer(&stream, 0);
    WriteValueRecord(stream, 0x0005, none, optimizer);
    EXPECT_EQ(Hex(stream), "00 00 00 00");
}

// Masters: default, light (-1), bold (+1). The first item's XAdvance moves only toward
// bold, its XPlacement only toward light; the second item's YAdvance moves toward bold
// as the first one's XAdvance does.
TEST(GPOSValueRecords, VariableFieldsGetRowsOverTheirRegionsSharedAndReadBack)
{
    TValueFont f({-1, 1});
    auto first = f.Layers({TOTGPOSValue(0, 0, 10, 0), TOTGPOSValue(-20, 0, 10, 0), TOTGPOSValue(0, 0, 110, 0)});
    auto second = f.Layers({TOTGPOSValue(0, 3, 0, 0), TOTGPOSValue(0, 3, 0, 0), TOTGPOSValue(0, 3, 0, 100)});
    EXPECT_EQ(first->GetValueFormats(), 0x0054);
    EXPECT_EQ(second->GetValueFormats(), 0x0082);

    TMemoryStream stream;
    TTableOptimizer optimizer(&stream, 0);
    WriteValueRecord(stream, 0x00F4, *first, optimizer);  // YPlaDevice and YAdvDevice: nothing moves
    WriteValueRecord(stream, 0x0082, *second, optimizer);
    EXPECT_EQ(Hex(stream), "00 0a 73 37 00 00 73 37 00 00 00 03 73 37");
    optimizer.ProcessAll(stream);
    // XPlacement's table (row 0 of data 0) at 14; XAdvance's (row 0 of data 1) at 19,
    // overlapping the first by one byte, and shared by the second item's YAdvance.
    EXPECT_EQ(Hex(stream), "00 0a 00 0e 00 00 00 13 00 00 00 03 00 13 "
                           "00 00 00 00 80 00 01 00 00 80 00");

    TItemVariationStore& store = f.font.ItemVariationStore();
    ASSERT_EQ(store.VariationRegionList().Count(), 2);
    ASSERT_EQ(store.ItemVariationDataSubtables().Count(), 2);
    for (int32_t k = 0; k < 2; ++k) {
        const TItemVariationDataSubtable& data = *store.ItemVariationDataSubtables().Items(k);
        EXPECT_EQ(data.RegionIndexes.Count(), 1);
        EXPECT_EQ(data.DeltaSets.Count(), 1);
    }

    // Read back, every master has the values written.
    const QByteArray bytes = stream.Bytes();
    TByteCursor whole(bytes);
    TByteCursor record(bytes);
    TGPOSValueLayers readFirst(&f.font.GetFeatureSet()), readSecond(&f.font.GetFeatureSet());
    readFirst.ReadValueRecord(record, whole, 0x00F4);
    readSecond.ReadValueRecord(record, whole, 0x0082);
    EXPECT_EQ(f.font.FontMasters()->Count(), 3);
    // The reader makes layers for the masters of the regions a record's rows use; a
    // master without one has the default values.
    auto valueAt = [](const TGPOSValueLayers& aLayers, TFontMaster* aMaster) {
        const auto* layer = aLayers.FindByLayer(aMaster);
        return layer ? layer->Value() : aLayers.DefaultMaster()->Value();
    };
    for (int32_t m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        EXPECT_TRUE(valueAt(readFirst, f.Master(m)).Matches(valueAt(*first, f.Master(m))));
        EXPECT_TRUE(valueAt(readSecond, f.Master(m)).Matches(valueAt(*second, f.Master(m))));
    }
    EXPECT_EQ(readSecond.FindByLayer(f.Master(1)), nullptr);  // light: the second item does not move
}

// A writer's memo hands equal sources one set of headers, the ones an interpolator of its
// own would hold, and writes the same bytes into the same store as the road without it.
TEST(GPOSValueRecords, MemoSharesEqualSourcesAndWritesTheSameBytes)
{
    const auto write = [](bool aMemo) {
        TValueFont f({-1, 1});
        std::vector<std::unique_ptr<TGPOSValueLayers>> items;
        items.push_back(f.Layers({TOTGPOSValue(0, 0, 10, 0), TOTGPOSValue(-20, 0, 10, 0), TOTGPOSValue(0, 0, 110, 0)}));
        items.push_back(f.Layers({TOTGPOSValue(0, 0, 10, 0), TOTGPOSValue(-20, 0, 10, 0), TOTGPOSValue(0, 0, 110, 0)}));
        items.push_back(f.Layers({TOTGPOSValue(0, 0, 10, 0), TOTGPOSValue(-20, 0, 10, 0), TOTGPOSValue(0, 0, 111, 0)}));
        items.push_back(f.Layers({TOTGPOSValue(0, 0, 10, 0), TOTGPOSValue(-20, 0, 10, 0), TOTGPOSValue(0, 0, 110, 0)}));
        items.back()->Items(2)->SetIgnore(true);
        TItemVariationStore& store = f.font.ItemVariationStore();
        std::optional<TVariationSourceMemoScope> scope;
        if (aMemo) {
            scope.emplace(store);
            TVariationSourceMemo& memo = *store.SourceMemo();
            const TVariationAxes* axes = &f.font.VariationAxes();
            const TGPOSValueHeaders& shared = memo.ValueHeaders(axes, *items[0]);
            EXPECT_EQ(&memo.ValueHeaders(axes, *items[1]), &shared);
            EXPECT_NE(&memo.ValueHeaders(axes, *items[2]), &shared);  // a value at a master differs
            EXPECT_NE(&memo.ValueHeaders(axes, *items[3]), &shared);  // a layer takes no part
            TGPOSValueInterpolator own(axes, *items[0]);
            own.Prepare();
            EXPECT_EQ(shared.Count(), 2);
            EXPECT_EQ(shared.Count(), own.GPOSValueHeaders().Count());
            for (int32_t i = 0; i < std::min(shared.Count(), own.GPOSValueHeaders().Count()); ++i) {
                EXPECT_TRUE(shared.Items(i)->EqualsEx(*own.GPOSValueHeaders().Items(i)));
                EXPECT_TRUE(shared.Items(i)->Deltas().Matches(own.GPOSValueHeaders().Items(i)->Deltas()));
            }
        }
        TMemoryStream stream;
        TTableOptimizer optimizer(&stream, 0);
        for (int pass = 0; pass < 2; ++pass)
            for (const auto& item : items) WriteValueRecord(stream, 0x00FF, *item, optimizer);
        optimizer.ProcessAll(stream);
        TMemoryStream storeBytes;
        store.SaveToStream(storeBytes, &f.font.VariationAxes());
        return Hex(stream) + " | " + Hex(storeBytes);
    };
    EXPECT_EQ(write(true), write(false));
}

} // namespace
} // namespace vellumite
