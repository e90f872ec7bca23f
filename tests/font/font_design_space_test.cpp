// The font document's design space: axes, masters and instances added, deleted and
// moved with every coordinate list following; the static reductions; the import of a
// master; the axis ranges from the masters; an instance's OS/2 classes; the undo
// records of axes and masters.
#include <gtest/gtest.h>

#include "design_space_test_font.h"
#include "fontdata/stream_helper.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// Init, a weight axis 100..400..900 and a width axis 75..100..100, the default master
// and its instance at (400, 100).
void MakeWeightWidthFont(TFontContainer& aFont)
{
    // The axes go in before PlaceDefaultMaster, since the master and its instance get one
    // coordinate for each used axis: weight first (400), then width (100). Later tests rely on
    // that order when they address coordinate 0 as weight and 1 as width.
    aFont.Init(false, 0);
    AddAxis(aFont, "wght", 100, 400, 900);
    AddAxis(aFont, "wdth", 75, 100, 100);
    PlaceDefaultMaster(aFont);
    aFont.FontMasters()->DefaultMaster()->SetName(QStringLiteral("Regular"));
}

int32_t LayerCount(const TFontContainer& aFont, int32_t aGlyph) { return aFont.Items(aGlyph)->Layers().Count(); }

} // namespace

TEST(FontDesignSpace, AGlobalAxisGivesNoCoordinate)
{
    TFontContainer font;
    font.Init(false, 0);
    // Index -1 appends the axis. The second argument makes it global: it stays in the axis list
    // but has no place in any coordinate list, which LocationIndex() reports as -1.
    TVariationAxis* global = font.AddVariationAxis(-1, true);
    EXPECT_FALSE(global->axisUsed);
    EXPECT_EQ(global->LocationIndex(), -1);
    EXPECT_EQ(font.FontMasters()->DefaultMaster()->Coordinates().Count(), 0);
    EXPECT_EQ(font.VarInstances()[0]->Coordinates().Count(), 0);
    EXPECT_FALSE(font.IsVariable());

    // A used axis appended gets the last coordinate; one inserted in front the first.
    TVariationAxis* weight = font.AddVariationAxis(-1, false);
    EXPECT_TRUE(font.IsVariable());
    EXPECT_EQ(weight->ItemIndex(), 1);
    EXPECT_EQ(weight->LocationIndex(), 0);
    // The value 7 is a marker. When an axis is then inserted in front, the lists must become {0,
    // 7}: the new coordinate starts at 0 and the old one shifts instead of being overwritten.
    font.FontMasters()->DefaultMaster()->SetCoordinates(Location({7}));
    font.VarInstances()[0]->Coordinates().Assign(Location({7}));
    TVariationAxis* width = font.AddVariationAxis(0, false);
    EXPECT_EQ(width->LocationIndex(), 0);
    EXPECT_EQ(weight->LocationIndex(), 1);
    // The item index counts all axes and the location index just the used ones. In the order
    // width, global, weight the items are 0, 1, 2, while the locations are 0, -1, 1.
    EXPECT_EQ(global->ItemIndex(), 1);
    EXPECT_EQ(Values(font.FontMasters()->DefaultMaster()->Coordinates()), QList<float>({0, 7}));
    EXPECT_EQ(Values(font.VarInstances()[0]->Coordinates()), QList<float>({0, 7}));
    // The new axis's ordering is the axis count before it came.
    EXPECT_EQ(width->axisOrdering, 2);
}

TEST(FontDesignSpace, AnOwnedLayerInUseFollowsTheAxes)
{
    TFontContainer font;
    font.Init(false, 0);
    AddAxis(font, "wght", 100, 400, 900);
    // This puts a layer in use that belongs to no master, so the axis operations have to find and
    // adapt its tuple separately from the master list.
    font.LayerInstance().SetInstance(TVarTuple{0.5});
    AddAxis(font, "wdth", 75, 100, 100);
    // The tuple holds normalized values, where 0 is an axis's default. Adding width therefore
    // appends 0 and leaves the layer at the same place in the design space.
    EXPECT_TRUE(font.LayerInstance().Layer()->GetTuple().Equals(TVarTuple({0.5, 0})));
    font.MoveVariationAxis(1, 0);
    EXPECT_TRUE(font.LayerInstance().Layer()->GetTuple().Equals(TVarTuple({0, 0.5})));
    // After the move, width is axis 0. Deleting it removes the 0 and must leave the weight's 0.5,
    // not the other way round.
    font.DeleteVariationAxis(0);
    EXPECT_TRUE(font.LayerInstance().Layer()->GetTuple().Equals(TVarTuple({0.5})));
}

TEST(FontDesignSpace, DeletingAnAxisTakesItsCoordinateAndValues)
{
    // The order of these locals matters: they are destroyed in reverse, so the font goes first,
    // then the scope, and last the list that the recorded calls are written to.
    QStringList log;
    TDesignSpaceFeatureSetScope scope(log);
    TFontContainer font;
    MakeWeightWidthFont(font);
    AddMasterAt(font, {900, 75}, QStringLiteral("Black Condensed"));
    AddInstanceAt(font, {700, 87.5}, QStringLiteral("Bold SemiCondensed"));
    TVariationAxis* weight = font.VariationAxes()[0];
    TVariationAxis* width = font.VariationAxes()[1];
    font.AddAxisValue(weight, 700, QStringLiteral("Bold"), false);
    font.AddAxisValue(width, 75, QStringLiteral("Condensed"), false);
    // The three values cover the cases: one on weight alone, one on width alone and one that
    // combines both. Deleting weight has to remove the first and the third, because a combination
    // can't outlive one of its axes.
    font.AddAxisValueCombi(weight, 900, width, 75, QStringLiteral("Black Condensed"), false);

    // With two axes the valid indexes are 0 and 1. The index has to be checked before anything is
    // removed, so the axis and value counts are still 2 and 3 afterwards.
    EXPECT_THROW(font.DeleteVariationAxis(2), EArgumentOutOfRangeException);
    EXPECT_EQ(font.VariationAxes().Count(), 2);
    EXPECT_EQ(font.StyleAttributes().StatAxisValues->Count(), 3);

    font.DeleteVariationAxis(0);
    font.AxesChanged();
    ASSERT_EQ(font.VariationAxes().Count(), 1);
    EXPECT_EQ(font.VariationAxes()[0], width);
    EXPECT_EQ(width->LocationIndex(), 0);
    // The masters stood at (400, 100) and (900, 75). Taking out the weight coordinate leaves 100
    // and 75, and width moves up from location 1 to location 0.
    EXPECT_EQ(MasterLocations(font), QList<QList<float>>({{100}, {75}}));
    EXPECT_EQ(Values(font.VarInstances()[1]->Coordinates()), QList<float>({87.5}));
    ASSERT_EQ(font.StyleAttributes().StatAxisValues->Count(), 1);
    EXPECT_EQ(font.StyleAttributes().StatAxisValues->Items(0)->ValueNames->DefaultName(), "Condensed");
    EXPECT_TRUE(log.contains("delete axis wght"));
    EXPECT_TRUE(font.HaveAxesChanged());
}

TEST(FontDesignSpace, DeletingAGlobalAxisLeavesTheCoordinates)
{
    QStringList log;
    TDesignSpaceFeatureSetScope scope(log);
    TFontContainer font;
    MakeWeightWidthFont(font);
    AddAxis(font, "ital", 0, 0, 1, true);
    font.DeleteVariationAxis(2);
    EXPECT_EQ(MasterLocations(font), QList<QList<float>>({{400, 100}}));
    // A global axis has no coordinate, so the layout data has nothing to drop and gets no call.
    // Compare the "delete axis wght" entry logged when a used axis is deleted.
    EXPECT_TRUE(log.isEmpty());
}

TEST(FontDesignSpace, MovingAnAxisMovesItsCoordinate)
{
    TFontContainer font;
    MakeWeightWidthFont(font);
    AddAxis(font, "ital", 0, 0, 1, true);
    AddMasterAt(font, {900, 75}, QStringLiteral("Black Condensed"));
    AddInstanceAt(font, {700, 87.5}, QStringLiteral("Bold SemiCondensed"));

    // With three axes both arguments must lie in 0..2, and source and target are checked
    // separately. A refused move changes no coordinate and doesn't set the settings-changed flag
    // either.
    EXPECT_THROW(font.MoveVariationAxis(0, 3), EArgumentOutOfRangeException);
    EXPECT_THROW(font.MoveVariationAxis(3, 0), EArgumentOutOfRangeException);
    EXPECT_EQ(MasterLocations(font), QList<QList<float>>({{400, 100}, {900, 75}}));
    EXPECT_FALSE(font.HaveSettingsChanged());

    font.MoveVariationAxis(0, 2);  // wdth ital wght
    EXPECT_EQ(TagToString(font.VariationAxes()[2]->AxisTag), "wght");
    // Weight is now item 2 but location 1, because the global "ital" between the two isn't
    // counted. Coordinates must be moved by location index: using the item index 2 would run past
    // the two-element lists.
    EXPECT_EQ(font.VariationAxes()[2]->LocationIndex(), 1);
    EXPECT_EQ(MasterLocations(font), QList<QList<float>>({{100, 400}, {75, 900}}));
    EXPECT_EQ(Values(font.VarInstances()[1]->Coordinates()), QList<float>({87.5, 700}));
    EXPECT_TRUE(font.HaveSettingsChanged());

    // A global axis, or a move that keeps the location index, moves no coordinate.
    font.MoveVariationAxis(1, 0);  // ital wdth wght
    EXPECT_EQ(MasterLocations(font), QList<QList<float>>({{100, 400}, {75, 900}}));
    font.MoveVariationAxis(1, 0);  // wdth ital wght: wdth stays location 0
    EXPECT_EQ(MasterLocations(font), QList<QList<float>>({{100, 400}, {75, 900}}));
}

TEST(FontDesignSpace, AddVarInstanceStandsAtTheDefaultLocation)
{
    TFontContainer font;
    MakeWeightWidthFont(font);
    TVariationAxis* weight = font.VariationAxes()[0];
    // The maps lead from user values to design values: 400 on the user scale is 380 in the
    // masters' coordinates.
    weight->AddMap(100, 150);
    weight->AddMap(400, 380);
    weight->AddMap(900, 900);
    TVarInstance* instance = font.AddVarInstance();
    EXPECT_EQ(font.VarInstances().Count(), 2);
    // Instance coordinates are design values, so weight's default of 400 goes through the map and
    // gives 380. Width has no maps and keeps its default of 100.
    EXPECT_EQ(Values(instance->Coordinates()), QList<float>({380, 100}));
    font.DeleteInstance(1);
    EXPECT_EQ(font.VarInstances().Count(), 1);
    EXPECT_THROW(font.DeleteInstance(1), EArgumentOutOfRangeException);
}

TEST(FontDesignSpace, ForceDefaultInstanceExportsOnlyTheStaticInstance)
{
    // Init isn't called here, so ForceDefaultInstance has to supply the instance itself.
    TFontContainer staticFont;
    staticFont.ForceDefaultInstance();
    ASSERT_EQ(staticFont.VarInstances().Count(), 1);
    EXPECT_TRUE(staticFont.VarInstances()[0]->Include());
    EXPECT_TRUE(staticFont.VarInstances()[0]->Selected());

    TFontContainer variable;
    AddAxis(variable, "wght", 100, 400, 900);
    variable.ForceDefaultInstance();
    ASSERT_EQ(variable.VarInstances().Count(), 1);
    const TVarInstance* instance = variable.VarInstances()[0];
    // In a variable font the forced instance just marks the default location and is left out of
    // the export. In the static font above it is the sole instance, so it is included and
    // selected.
    EXPECT_FALSE(instance->Include());
    // These are name IDs of the OpenType name table: 17 is the typographic subfamily name and 6
    // the PostScript name.
    EXPECT_EQ(instance->SubfamilyNameID, 17);
    EXPECT_EQ(instance->PostScriptNameID, 6);
    EXPECT_EQ(Values(instance->Coordinates()), QList<float>({400}));
    EXPECT_EQ(variable.LayerInstance().Layer(), variable.FontMasters()->DefaultMaster());
}

TEST(FontDesignSpace, DeleteMasterTakesItsLayersAndLayoutData)
{
    QStringList log;
    TDesignSpaceFeatureSetScope scope(log);
    TFontContainer font;
    MakeWeightWidthFont(font);
    TFontMaster* bold = AddMasterAt(font, {900, 100}, QStringLiteral("Black"));
    font.BeginUpdate();
    AddBoxGlyph(font, QStringLiteral("A"), 0x41, bold, 600);
    // Glyph 0 gets a second layer, on the master to be deleted, so that both the removal of a
    // layer and the survival of the default one can be seen.
    font.Items(0)->Layers().ForceMaster(bold, false);
    font.EndUpdate(false);
    ASSERT_EQ(LayerCount(font, 0), 2);
    // The layer in use is set to the very master that is about to go. Without a switch to another
    // layer, the font would be left pointing at a deleted object.
    font.LayerInstance().SetLayer(bold);

    EXPECT_THROW(font.DeleteMaster(2), EArgumentOutOfRangeException);
    EXPECT_EQ(LayerCount(font, 0), 2);

    font.DeleteMaster(1);
    EXPECT_EQ(font.FontMasters()->Count(), 1);
    EXPECT_EQ(LayerCount(font, 0), 1);
    // The glyph drawn on the deleted master still ends up with one layer, now on the default
    // master. A glyph isn't left without any layer.
    ASSERT_EQ(LayerCount(font, 2), 1);
    EXPECT_EQ(font.Items(2)->Layers()[0]->Master(), font.FontMasters()->DefaultMaster());
    EXPECT_TRUE(log.contains("delete master Black"));
    // The layer in use went with its master: the default master is in use now.
    EXPECT_EQ(font.LayerInstance().Layer(), font.FontMasters()->DefaultMaster());
}

TEST(FontDesignSpace, ForceDefaultGivesEveryGlyphALayerThere)
{
    QStringList log;
    TDesignSpaceFeatureSetScope scope(log);
    TFontContainer font;
    MakeWeightWidthFont(font);
    TFontMaster* black = AddMasterAt(font, {900, 100}, QStringLiteral("Black"));
    font.ForceDefault(black);
    EXPECT_EQ(font.FontMasters()->DefaultMaster(), black);
    for (TGlyphContainer* g : font) EXPECT_NE(g->Layers().FindByMaster(black), nullptr);
    // The whole log is compared, so the layout data must be told of the new default once, not once
    // per glyph.
    EXPECT_EQ(log, QStringList({"force default Black"}));
}

TEST(FontDesignSpace, ForceSingleInstanceKeepsTheDefaultLayers)
{
    QStringList log;
    TDesignSpaceFeatureSetScope scope(log);
    TFontContainer font;
    MakeWeightWidthFont(font);
    TFontMaster* black = AddMasterAt(font, {900, 100}, QStringLiteral("Black"));
    // ForceMaster gives each glyph a layer on Black beside its default one. Without this there
    // would be nothing for ForceSingleInstance to remove.
    for (TGlyphContainer* g : font) g->Layers().ForceMaster(black, false);
    font.ForceSingleInstance();
    for (TGlyphContainer* g : font) {
        ASSERT_EQ(g->Layers().Count(), 1);
        EXPECT_EQ(g->Layers()[0]->Master(), font.FontMasters()->DefaultMaster());
    }
    EXPECT_EQ(log, QStringList({"delete var layers"}));
    font.ApplyVariations(black);
    font.ApplyVariations(nullptr);
    // Applying nullptr is accepted and leaves no entry of its own: the last one is still that for
    // Black.
    EXPECT_EQ(log.last(), "apply Black");
}

TEST(FontDesignSpace, RemoveVarWithoutADefaultInstance)
{
    TFontContainer font;
    MakeWeightWidthFont(font);
    TFontMaster* black = AddMasterAt(font, {900, 100}, QStringLiteral("Black"));
    for (TGlyphContainer* g : font) g->Layers().ForceMaster(black, false);
    // At 401 the instance is one unit off the default weight of 400, so no instance stands at the
    // default location. RemoveVar then has none to keep and drops both.
    font.VarInstances()[0]->Coordinates().Assign(Location({401, 100}));
    AddInstanceAt(font, {900, 100}, QStringLiteral("Black"));
    font.AddAxisValue(font.VariationAxes()[0], 400, QStringLiteral("Regular"), true);
    font.AddAxisValue(font.VariationAxes()[0], 900, QStringLiteral("Black"), false);

    font.RemoveVar();
    EXPECT_EQ(font.FontMasters()->Count(), 1);
    for (TGlyphContainer* g : font) EXPECT_EQ(g->Layers().Count(), 1);
    EXPECT_EQ(font.VarInstances().Count(), 0);
    // When no default instance exists, GetDefaultVarInstance returns the list's dummy object
    // rather than null, so callers have to compare with Dummy() to notice it.
    EXPECT_EQ(font.GetDefaultVarInstance(), &font.VarInstances().Dummy());
    // Of the two axis values the one at weight 400, the default, survives. The value at 900
    // describes a location the static font no longer has.
    ASSERT_EQ(font.StyleAttributes().StatAxisValues->Count(), 1);
    EXPECT_EQ(font.StyleAttributes().StatAxisValues->Items(0)->ValueNames->DefaultName(), "Regular");
    EXPECT_FALSE(font.IsVariable());
    for (const auto& a : font.VariationAxes()) EXPECT_FALSE(a->axisUsed);
}

TEST(FontDesignSpace, RemoveVarKeepsTheFirstInstanceAtTheDefault)
{
    TFontContainer font;
    MakeWeightWidthFont(font);
    AddInstanceAt(font, {900, 100}, QStringLiteral("Black"));
    // Two instances now share the default location (400, 100). The first in list order is kept, so
    // the result depends on the order and not on the name.
    AddInstanceAt(font, {400, 100}, QStringLiteral("Second Regular"));
    font.VarInstances()[0]->StyleName().SetDefaultName(QStringLiteral("Regular"));
    font.RemoveVar();
    EXPECT_EQ(InstanceNames(font), QStringList({"Regular"}));
}

TEST(FontDesignSpace, TruncateKeepsWhatLiesInsideTheRanges)
{
    QStringList log;
    TDesignSpaceFeatureSetScope scope(log);
    TFontContainer font;
    MakeWeightWidthFont(font);
    TVariationAxis* weight = font.VariationAxes()[0];
    AddInstanceAt(font, {700, 100}, QStringLiteral("Bold"));
    // The pairs test the range ends, which are inclusive: 700 and 75 stay inside, while 700.01 and
    // 74.99 fall outside by the smallest of steps. Thin, at 100, lies clearly below the new
    // minimum of 300.
    AddInstanceAt(font, {700.01f, 100}, QStringLiteral("Bold+"));
    AddInstanceAt(font, {300, 75}, QStringLiteral("Light Condensed"));
    AddInstanceAt(font, {300, 74.99f}, QStringLiteral("Light Condensed-"));
    AddInstanceAt(font, {100, 100}, QStringLiteral("Thin"));
    font.AddAxisValue(weight, 700, QStringLiteral("Bold"), false);
    font.AddAxisValue(weight, 900, QStringLiteral("Black"), false);
    weight->minValue = 300;
    weight->maxValue = 700;
    font.TruncateVariableFont();
    // The empty name is the default instance at (400, 100), which was never given a style name.
    // The survivors keep their order.
    EXPECT_EQ(InstanceNames(font), QStringList({"", "Bold", "Light Condensed"}));
    ASSERT_EQ(font.StyleAttributes().StatAxisValues->Count(), 1);
    EXPECT_EQ(font.StyleAttributes().StatAxisValues->Items(0)->ValueNames->DefaultName(), "Bold");
    EXPECT_EQ(log, QStringList({"subset 300..700 75..100"}));
}

TEST(FontDesignSpace, AxisRangesFromTheValueMapsAndMasters)
{
    TFontContainer font;
    font.Init(false, 0);
    // The range starts as 0, 0, 0, so each value checked below must have been worked out from the
    // masters or the maps.
    TVariationAxis* weight = AddAxis(font, "wght", 0, 0, 0);
    // The default master is the heavier of the two. The axis default must follow it to 700 and so
    // coincide with the maximum, instead of being taken from the lowest or first value.
    font.FontMasters()->DefaultMaster()->SetCoordinates(Location({700}));
    AddMasterAt(font, {300}, QStringLiteral("Light"));

    // Without maps: the masters' range, the default master's value as default.
    font.MastersChanged();
    EXPECT_EQ(weight->minValue, 300);
    EXPECT_EQ(weight->maxValue, 700);
    EXPECT_EQ(weight->defaultValue, 700);
    EXPECT_TRUE(font.HaveMastersChanged());

    // Maps from 100 to 900 (identity here) widen it to their ends.
    weight->AddMap(100, 100);
    weight->AddMap(500, 500);
    weight->AddMap(900, 900);
    font.MastersLocationChanged();
    EXPECT_EQ(weight->minValue, 100);
    EXPECT_EQ(weight->maxValue, 900);
    EXPECT_EQ(weight->defaultValue, 700);

    // The masters are converted to user values through the map.
    weight->AxisValueMaps.Clear();
    weight->AddMap(200, 300);
    // The masters' design values are read backwards through these maps: 300 gives user 200 and 700
    // gives user 600. The default master stands at 700, so the default is 600. The light master is
    // then at the minimum, which normalizes to -1.
    weight->AddMap(400, 500);
    weight->AddMap(600, 700);
    font.AxesChanged();
    EXPECT_EQ(weight->minValue, 200);
    EXPECT_EQ(weight->maxValue, 600);
    EXPECT_EQ(weight->defaultValue, 600);
    EXPECT_TRUE(font.HaveAxesChanged());
    // The masters' normalized locations follow the new range.
    EXPECT_TRUE(font.FontMasters()->Items(1)->GetTuple().Equals(TVarTuple({-1})));
}

TEST(FontDesignSpace, AxisRangesKeptWithoutMastersOrMaps)
{
    TFontContainer font;
    TVariationAxis* weight = AddAxis(font, "wght", 100, 400, 900);
    TVariationAxis* global = AddAxis(font, "wdth", 50, 100, 200, true);
    // There are no masters and no value maps to derive a range from, so the values set by hand
    // must stay. Otherwise the update would collapse them. The global axis keeps its own as well.
    font.UpdateAxesValues();
    EXPECT_EQ(weight->minValue, 100);
    EXPECT_EQ(weight->maxValue, 900);
    EXPECT_EQ(global->minValue, 50);
    EXPECT_EQ(global->maxValue, 200);
}

TEST(FontDesignSpace, FeatureVariationConditionsWidenTheRange)
{
    QStringList log;
    TDesignSpaceFeatureSetScope scope(log);
    TFontContainer font;
    font.Init(false, 0);
    TVariationAxis* weight = AddAxis(font, "wght", 0, 0, 0);
    TVariationAxis* width = AddAxis(font, "wdth", 0, 0, 0);
    font.FontMasters()->DefaultMaster()->SetCoordinates(Location({400, 100}));
    AddMasterAt(font, {700, 100}, QStringLiteral("Bold"));
    // Each condition is an axis with two ends. Width's are given in reverse, 120 before 60, and
    // must still widen the range to 60..120. For weight, the masters' 400..700 joined with
    // 350..380 gives 350..700.
    RecordingModel(font).fConditions = {{weight, 350, 380}, {width, 120, 60}};
    font.UpdateAxesValues();
    EXPECT_EQ(weight->minValue, 350);
    EXPECT_EQ(weight->maxValue, 700);
    // Conditions widen a range but don't move the default, which stays at the default master's
    // value.
    EXPECT_EQ(weight->defaultValue, 400);
    EXPECT_EQ(width->minValue, 60);
    EXPECT_EQ(width->maxValue, 120);
    EXPECT_EQ(width->defaultValue, 100);
}

TEST(FontDesignSpace, UpdateAxisValuesGivesTheOS2Classes)
{
    TFontContainer font;
    font.Init(false, 0);
    // Width is added first here, so coordinate 0 is width and coordinate 1 is weight, the reverse
    // of MakeWeightWidthFont.
    AddAxis(font, "wdth", 50, 100, 200);
    AddAxis(font, "wght", 100, 400, 900);
    TVarInstance* instance = AddInstanceAt(font, {100, 400}, QStringLiteral("x"));
    TPanose panose;
    panose.FamilyType = 2;
    panose.Contrast = 7;
    instance->SetPanose(panose);

    struct Case {
        float fWidth;
        int32_t fWidthClass;
    };
    // The class is that of the nearest OS/2 width percentage (50, 62.5, 75, 87.5, 100, 112.5, 125,
    // 150, 200), and a tie goes to the narrower one. So 93.75, halfway between 87.5 and 100, gives
    // class 4, and 93.76 gives 5.
    for (const Case& c : {Case{93.75f, 4}, Case{93.76f, 5}, Case{175, 8}, Case{175.01f, 9}, Case{56.25f, 1},
                          Case{56.26f, 2}, Case{106.25f, 5}, Case{106.26f, 6}, Case{137.5f, 7}, Case{137.51f, 8},
                          Case{81.25f, 3}, Case{68.76f, 3}, Case{68.75f, 2}, Case{118.76f, 7}}) {
        instance->Coordinates().SetItem(0, c.fWidth);
        font.UpdateAxisValues(*instance);
        EXPECT_EQ(instance->WidthClass(), c.fWidthClass) << c.fWidth;
    }

    struct WeightCase {
        float fWeight;
        int32_t fClass;
        int fPanose;
    };
    // The class is the weight rounded, with halves going to the even number: 449.5 gives 450 but
    // 448.5 gives 448. The PANOSE digit follows from the rounded class as (class + 50) / 100 + 1
    // in whole numbers: 450 gives 6, 448 gives 5, 149 gives 2 and 150 gives 3.
    for (const WeightCase& c : {WeightCase{450, 450, 6}, WeightCase{449.5f, 450, 6}, WeightCase{448.5f, 448, 5},
                                WeightCase{149, 149, 2}, WeightCase{150, 150, 3}, WeightCase{949, 949, 10},
                                WeightCase{950, 950, 11}, WeightCase{400, 400, 5}, WeightCase{700, 700, 8}}) {
        instance->Coordinates().SetItem(1, c.fWeight);
        font.UpdateAxisValues(*instance);
        EXPECT_EQ(instance->WeightClass(), c.fClass) << c.fWeight;
        EXPECT_EQ(instance->Panose().Weight, c.fPanose) << c.fWeight;
        // Only the weight digit may change; the rest of the PANOSE has to survive the update.
        EXPECT_EQ(instance->Panose().Contrast, 7);
    }

    // Only a Latin family kind has its PANOSE weight set.
    panose.FamilyType = 5;
    // The digit 1 is a marker: weight 700 would turn it into 8 if the family kind were ignored.
    // The OS/2 weight class doesn't depend on the kind and is still set.
    panose.Weight = 1;
    instance->SetPanose(panose);
    instance->Coordinates().SetItem(1, 700);
    font.UpdateAxisValues(*instance);
    EXPECT_EQ(instance->WeightClass(), 700);
    EXPECT_EQ(instance->Panose().Weight, 1);
}

// ---------------------------------------------------------------------------
// Importing a master

namespace {

// A static source font: Init, then "A" (U+0041) with a box, a gasp range, a named
// default master and instance.
void MakeSourceFont(TFontContainer& aSource, int32_t aWidth)
{
    aSource.Init(false, 0);
    aSource.BeginUpdate();
    TFontMaster* master = aSource.FontMasters()->DefaultMaster();
    master->SetName(QStringLiteral("Bold"));
    master->Metrics().f_xhgt = 520;
    master->SetNote(QStringLiteral("from the bold drawing"));
    AddBoxGlyph(aSource, QStringLiteral("A"), 0x41, master, aWidth);
    aSource.GaspRanges().AddGaspRange(20, 3);
    aSource.GetDefaultVarInstance()->StyleName().SetDefaultName(QStringLiteral("Bold"));
    aSource.GetDefaultVarInstance()->SetWeightClass(700);
    aSource.EndUpdate(false);
}

double AdvanceOn(const TGlyphContainer& aGlyph, const TFontMaster* aMaster)
{
    // A missing layer gives -1, which differs from the advances expected in these tests, so a
    // glyph that wasn't imported fails the comparison instead of crashing.
    TGlyphLayerMaster* layer = aGlyph.Layers().FindByMaster(aMaster);
    return layer ? layer->Metrics().IntValueAW() : -1;
}

} // namespace

TEST(FontDesignSpace, ImportMasterIntoAnEmptyFontTakesTheWholeFont)
{
    QStringList log;
    TDesignSpaceFeatureSetScope scope(log);
    TFontContainer source;
    MakeSourceFont(source, 640);
    // Without Init the font has no axes, so the empty coordinate list is the matching location for
    // the imported master.
    TFontContainer font;
    font.ImportMaster(source, TVarCoordinates{});
    EXPECT_FALSE(font.IsUpdating());
    ASSERT_EQ(font.FontMasters()->Count(), 1);
    TFontMaster* master = font.FontMasters()->DefaultMaster();
    EXPECT_EQ(master->GetName(), "Bold");
    EXPECT_EQ(master->Metrics().f_xhgt, 520);
    EXPECT_EQ(master->Note(), "from the bold drawing");
    EXPECT_EQ(font.LayerInstance().Layer(), master);
    ASSERT_EQ(font.Count(), 3);
    EXPECT_EQ(font.Items(2)->Name(), "A");
    // AddBoxGlyph's advance is the box width plus 100, here 740. The other advances checked below
    // follow the same rule.
    EXPECT_EQ(AdvanceOn(*font.Items(2), master), 640 + 100);
    EXPECT_EQ(font.GlyphIndexByCodepoint(0x41), 2);
    EXPECT_EQ(font.GaspRanges().Count(), 2);
    ASSERT_EQ(font.VarInstances().Count(), 1);
    EXPECT_EQ(font.VarInstances()[0]->StyleName().DefaultName(), "Bold");
    EXPECT_EQ(font.VarInstances()[0]->WeightClass(), 700);
    EXPECT_TRUE(font.VarInstances()[0]->Include());
    // The whole layout model is taken over, not one master's data.
    EXPECT_FALSE(log.join(',').contains("import"));
}

TEST(FontDesignSpace, ImportMasterIntoANewFontCopiesMasterDataOnly)
{
    QStringList log;
    TDesignSpaceFeatureSetScope scope(log);
    TFontContainer source;
    MakeSourceFont(source, 640);
    TFontContainer font;
    font.Init(false, 0);
    AddAxis(font, "wght", 100, 400, 900);
    PlaceDefaultMaster(font);
    font.FontMasters()->DefaultMaster()->SetName(QStringLiteral("Regular"));
    // The last argument leaves this instance out of the export. It stands where the master will be
    // imported, so the import has to replace its data yet keep that flag.
    AddInstanceAt(font, {700}, QStringLiteral("Old Bold"), false);

    font.ImportMaster(source, Location({700}));
    EXPECT_FALSE(font.IsUpdating());
    ASSERT_EQ(font.FontMasters()->Count(), 2);
    TFontMaster* bold = font.FontMasters()->Items(1);
    EXPECT_EQ(bold->GetName(), "Bold");
    EXPECT_EQ(Values(bold->Coordinates()), QList<float>({700}));
    // The new master is normalized against the axis 100..400..900: (700 - 400) / (900 - 400) =
    // 0.6.
    EXPECT_TRUE(bold->GetTuple().Equals(TVarTuple({0.6})));
    EXPECT_EQ(font.FontMasters()->DefaultMaster()->GetName(), "Regular");
    // "A" has no glyph to go to; .notdef and space get the source's layers.
    EXPECT_EQ(font.Count(), 2);
    EXPECT_EQ(AdvanceOn(*font.Items(0), bold), AdvanceOn(*source.Items(0), source.FontMasters()->DefaultMaster()));
    EXPECT_EQ(AdvanceOn(*font.Items(1), bold), 550);
    EXPECT_EQ(log, QStringList({"import Bold as Bold"}));
    // The instance there is the source's, with the include flag it had.
    ASSERT_EQ(font.VarInstances().Count(), 2);
    // The count is still 2: the instance already at 700 was taken over and renamed from "Old
    // Bold", not joined by a second one at the same location.
    EXPECT_EQ(font.VarInstances()[1]->StyleName().DefaultName(), "Bold");
    EXPECT_FALSE(font.VarInstances()[1]->Include());
    EXPECT_EQ(Values(font.VarInstances()[1]->Coordinates()), QList<float>({700}));

    // A new location takes the source instance's include flag.
    font.ImportMaster(source, Location({900}));
    ASSERT_EQ(font.VarInstances().Count(), 3);
    EXPECT_TRUE(font.VarInstances()[2]->Include());
}

TEST(FontDesignSpace, ImportMasterDataNeverOverwritesAnOutline)
{
    TFontContainer source;
    MakeSourceFont(source, 640);
    TFontContainer other;
    // The same glyph is drawn with a different width, so its advance is 400 against 740 in the
    // first source. That shows which of the two imports a layer came from.
    MakeSourceFont(other, 300);
    TGlyphContainer* unmatched = other.AddGlyph();
    unmatched->SetName(QStringLiteral("nomatch"));

    TFontContainer font;
    font.Init(false, 0);
    AddAxis(font, "wght", 100, 400, 900);
    PlaceDefaultMaster(font);
    font.BeginUpdate();
    TGlyphContainer* a = AddBoxGlyph(font, QStringLiteral("A"), 0x41, font.FontMasters()->DefaultMaster(), 500);
    font.EndUpdate(false);
    font.ImportMaster(source, Location({700}));
    TFontMaster* bold = font.FontMasters()->Items(1);
    EXPECT_EQ(AdvanceOn(*a, bold), 740);

    font.ImportMasterData(bold, other, other.FontMasters()->DefaultMaster());
    // The bold layer already has an outline from the first import, so the second leaves it at 740
    // instead of replacing it with 400.
    EXPECT_EQ(AdvanceOn(*a, bold), 740);
    // The source glyph "nomatch" has no counterpart and isn't added: an import into an existing
    // font fills layers but creates no glyphs.
    EXPECT_EQ(font.Count(), 3);
}

TEST(FontDesignSpace, ImportMasterDataFindsTheTargetByCodePointThenName)
{
    TFontContainer source;
    MakeSourceFont(source, 640);
    source.BeginUpdate();
    // The name differs from the target's "B" but both carry U+0042, so the code point has to
    // decide.
    TGlyphContainer* renamed = AddBoxGlyph(source, QStringLiteral("B.alt"), 0x42, source.FontMasters()->DefaultMaster(), 410);
    (void)renamed;
    // Code point -1 means the glyph is not encoded, so "C" can be matched by its name alone.
    AddBoxGlyph(source, QStringLiteral("C"), -1, source.FontMasters()->DefaultMaster(), 420);
    source.EndUpdate(false);

    TFontContainer font;
    font.Init(false, 0);
    AddAxis(font, "wght", 100, 400, 900);
    PlaceDefaultMaster(font);
    font.BeginUpdate();
    TGlyphContainer* b = font.AddGlyph();
    b->SetName(QStringLiteral("B"));
    font.AddCharacter(0x42, b->GlyphIndex());
    TGlyphContainer* c = font.AddGlyph();
    c->SetName(QStringLiteral("C"));
    font.EndUpdate(false);
    font.ImportMaster(source, Location({700}));
    TFontMaster* bold = font.FontMasters()->Items(1);
    // The advances tell the sources apart: 410 + 100 = 510 arrived by code point and 420 + 100 =
    // 520 by name.
    EXPECT_EQ(AdvanceOn(*b, bold), 510);
    EXPECT_EQ(AdvanceOn(*c, bold), 520);
}

// ---------------------------------------------------------------------------
// Undo records

TEST(FontDesignSpace, AxisUndoRecordRestoresTheAxisData)
{
    QStringList log;
    TDesignSpaceFeatureSetScope scope(log);
    TFontContainer font;
    MakeWeightWidthFont(font);
    AddMasterAt(font, {900, 75}, QStringLiteral("Black Condensed"));
    AddInstanceAt(font, {700, 87.5}, QStringLiteral("Bold SemiCondensed"));
    TVariationAxis* weight = font.VariationAxes()[0];
    font.AddAxisValue(weight, 700, QStringLiteral("Bold"), false);
    font.AddAxisValue(font.VariationAxes()[1], 75, QStringLiteral("Condensed"), false);
    // The values of weight stand before and after that of width. The record therefore has to
    // restore their positions, 0 and 2, and not just append them.
    font.AddAxisValue(weight, 900, QStringLiteral("Black"), false);

    // The record covers the axes marked for deletion, so the mark comes first. Saving must also
    // come before DeleteVariationAxis, which takes away the coordinates and values to be recorded.
    weight->MarkForDeletion();
    TMemoryStream record;
    font.SaveToUndoStreamAxis(record);
    font.DeleteVariationAxis(0);
    font.AxesChanged();
    EXPECT_EQ(font.StyleAttributes().StatAxisValues->Count(), 1);

    // The axis comes back first (its own record), then the axis data.
    TVariationAxis* restored = AddAxis(font, "wght", 100, 400, 900);
    // AddAxis appended the new axis at index 1. It has to be back at its old index 0 before the
    // record is read, so that the weight coordinates return to the front of each list.
    font.MoveVariationAxis(1, 0);
    ASSERT_EQ(font.VariationAxes()[0], restored);
    record.SetPosition(0);
    font.LoadFromUndoStreamAxis(record);
    // Reading must consume the record exactly; a byte too many or too few would put whatever
    // follows in a stream out of step.
    EXPECT_EQ(record.Position(), record.Size());
    EXPECT_EQ(MasterLocations(font), QList<QList<float>>({{400, 100}, {900, 75}}));
    EXPECT_EQ(Values(font.VarInstances()[1]->Coordinates()), QList<float>({700, 87.5}));
    const TStatAxisValues& values = *font.StyleAttributes().StatAxisValues;
    ASSERT_EQ(values.Count(), 3);
    EXPECT_EQ(values.Items(0)->ValueNames->DefaultName(), "Bold");
    // The restored value must refer to the newly created axis, since the axis object it was saved
    // with is gone.
    EXPECT_EQ(values.Items(0)->axisCombinations->Items(0)->axis, restored);
    EXPECT_EQ(values.Items(2)->ValueNames->DefaultName(), "Black");
    EXPECT_EQ(log.last(), "axis record 77");

    // A record cut short is refused.
    TMemoryStream shortRecord(record.Bytes().left(6));
    EXPECT_THROW(font.LoadFromUndoStreamAxis(shortRecord), Exception);
}

TEST(FontDesignSpace, MasterUndoRecordRestoresTheLayers)
{
    QStringList log;
    TDesignSpaceFeatureSetScope scope(log);
    TFontContainer font;
    MakeWeightWidthFont(font);
    TFontMaster* black = AddMasterAt(font, {900, 100}, QStringLiteral("Black"));
    font.BeginUpdate();
    TGlyphContainer* a = AddBoxGlyph(font, QStringLiteral("A"), 0x41, black, 800);
    a->Layers().ForceMaster(font.FontMasters()->DefaultMaster(), false)->AddMissingGlyphOutlines(500, 700, 40, 50);
    font.EndUpdate(false);
    ASSERT_EQ(a->Layers().Count(), 2);
    ASSERT_EQ(a->Layers()[1]->Master(), black);

    // The steps are as for an axis: mark the master, save the record, then delete, because the
    // deletion removes the layers the record needs.
    black->MarkForDeletion();
    TMemoryStream record;
    font.SaveToUndoStreamMasters(record);
    font.DeleteMaster(1);
    EXPECT_EQ(a->Layers().Count(), 1);

    // The master itself has to exist again before its record is read, as the record brings back
    // just the glyph layers and layout data that belong to it.
    TFontMaster* back = AddMasterAt(font, {900, 100}, QStringLiteral("Black"));
    record.SetPosition(0);
    font.LoadFromUndoStreamMasters(record);
    EXPECT_EQ(record.Position(), record.Size());
    ASSERT_EQ(a->Layers().Count(), 2);
    // The layer returns to its old position, 1, and is bound to the new master object. Its advance
    // of 800 + 100 = 900 shows that the drawing came back too.
    EXPECT_EQ(a->Layers()[1]->Master(), back);
    EXPECT_EQ(AdvanceOn(*a, back), 900);
    EXPECT_EQ(log.last(), "master record 88");

    // A count beyond the bytes there is refused before anything is added.
    TMemoryStream damaged;
    TStreamHelper h(damaged);
    // The stream claims 1000 entries and holds nothing after the count, so the count has to be
    // checked against the remaining bytes before it is used.
    h.WriteInteger(1000);
    damaged.SetPosition(0);
    EXPECT_THROW(font.LoadFromUndoStreamMasters(damaged), Exception);
    EXPECT_EQ(font.Items(0)->Layers().Count(), 1);
}
