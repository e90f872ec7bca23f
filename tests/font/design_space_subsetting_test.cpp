// Cutting a font document's design space to one variable font: pinned and narrowed
// axes, masters added at the cut and removed outside it, instances, discrete axes and
// their errors; judged on a two-axis font against fontTools' instancer.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

#include "../support/python_reference.h"
#include "design_space_test_font.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// Init, a weight axis 100..400..900, masters Regular (default) at 400, Thin at 100 and
// Black at 900, instances at 100, 400, 700, 700.01 and 900, and a glyph "A" drawn on
// every master.
void MakeWeightFont(TFontContainer& aFont)
{
    // Init itself supplies a default master and one instance at index 0, which is why the code
    // below renames the two rather than adding them. The tests reach "A" as Items(2), so it must
    // stay the first glyph added after Init.
    aFont.Init(false, 0);
    AddAxis(aFont, "wght", 100, 400, 900);
    PlaceDefaultMaster(aFont);
    aFont.FontMasters()->DefaultMaster()->SetName(QStringLiteral("Regular"));
    aFont.GetDefaultVarInstance()->StyleName().SetDefaultName(QStringLiteral("Regular"));
    AddMasterAt(aFont, {100}, QStringLiteral("Thin"));
    AddMasterAt(aFont, {900}, QStringLiteral("Black"));
    AddInstanceAt(aFont, {100}, QStringLiteral("Thin"));
    AddInstanceAt(aFont, {700}, QStringLiteral("Bold"));
    // One hundredth beyond 700, to probe the edge of a cut at 700: Bold has to stay and this one
    // has to go, so a tolerance of 0.01 or more in the range check would be noticed.
    AddInstanceAt(aFont, {700.01f}, QStringLiteral("Bold+"));
    AddInstanceAt(aFont, {900}, QStringLiteral("Black"));
    aFont.BeginUpdate();
    TGlyphContainer* a = AddBoxGlyph(aFont, QStringLiteral("A"), 0x41, aFont.FontMasters()->DefaultMaster(), 500);
    // Runs after the masters are added, so "A" starts with a layer for Regular, Thin and Black.
    // The tests count these layers after a cut to see that they follow the masters.
    for (const auto& m : *aFont.FontMasters()) a->Layers().ForceMaster(m.get(), false);
    aFont.EndUpdate(false);
}

// Weight 100..400..900 and a discrete italic axis 0..0..1; masters at the given
// (weight, italic) locations, the first the default.
void MakeItalicFont(TFontContainer& aFont, std::initializer_list<std::pair<float, float>> aMasters)
{
    aFont.Init(false, 0);
    AddAxis(aFont, "wght", 100, 400, 900);
    TVariationAxis* italic = AddAxis(aFont, "ital", 0, 0, 1);
    // A discrete axis is not interpolated: a cut at a value where no master stands gets no new
    // master there, and SubSet throws instead.
    italic->axisDiscrete = true;
    bool first = true;
    for (auto [weight, slope] : aMasters) {
        // Init has already made a default master and an instance, so the first location moves
        // those two. Adding a master here instead would leave one master more than the caller
        // listed.
        if (first) {
            aFont.FontMasters()->DefaultMaster()->SetCoordinates(Location({weight, slope}));
            aFont.FontMasters()->DefaultMaster()->SetName(QStringLiteral("default"));
            aFont.VarInstances()[0]->Coordinates().Assign(Location({weight, slope}));
            first = false;
        } else {
            // The name is the location as text, so {400, 1} becomes "400 1". The tests identify
            // masters by these names, and the first one is called "default" instead.
            AddMasterAt(aFont, {weight, slope}, QStringLiteral("%1 %2").arg(weight).arg(slope));
        }
    }
}

// Adds a subset for the axis with the given name, such as "Weight", not its tag "wght". Returned
// without limits it leaves the axis whole; an axis that has no subset at all is pinned at its
// default.
TVFSubset* AddSubset(TVFVariableFont& aFont, const QString& aAxisName)
{
    TVFSubset* subset = aFont.AddSubset();
    subset->SetName(aAxisName);
    return subset;
}

// Names come in master order. A master that SubSet adds at a cut has no name and shows up as an
// empty string, which tells it apart from the masters the font started with.
QStringList MasterNames(const TFontContainer& aFont)
{
    QStringList names;
    for (const auto& m : *aFont.FontMasters()) names << m->GetName();
    return names;
}

} // namespace

TEST(DesignSpaceSubsetting, WithoutSubsetsEveryAxisIsPinnedAtItsDefault)
{
    QStringList log;
    // The messages checked at the end reach log through this scope, so it has to exist before
    // SubSet runs. Being declared after log, it is also destroyed before it.
    TDesignSpaceFeatureSetScope scope(log);
    TFontContainer font;
    MakeWeightFont(font);
    AddAxis(font, "wdth", 75, 100, 100);
    // MakeWeightFont placed the default instance and master while weight was the sole axis. With
    // width added, both are given a full two-axis location, so that they stand at the defaults 400
    // and 100.
    font.GetDefaultVarInstance()->Coordinates().Assign(Location({400, 100}));
    font.FontMasters()->DefaultMaster()->SetCoordinates(Location({400, 100}));
    AddMasterAt(font, {400, 75}, QStringLiteral("Condensed"));

    TVFVariableFont pinned;
    pinned.SetName(QStringLiteral("Pinned"));
    // The cut is made in place: font itself becomes the result, while pinned merely describes what
    // to keep.
    font.SubSet(pinned);
    EXPECT_EQ(MasterNames(font), QStringList({"Regular"}));
    // A pinned axis drops out of the coordinates. With both axes pinned, the remaining master and
    // instance have empty locations.
    EXPECT_EQ(MasterLocations(font), QList<QList<float>>({{}}));
    EXPECT_FALSE(font.IsVariable());
    EXPECT_EQ(InstanceNames(font), QStringList({"Regular"}));
    EXPECT_EQ(Values(font.VarInstances()[0]->Coordinates()), QList<float>());
    EXPECT_EQ(font.Items(2)->Layers().Count(), 1);
    EXPECT_EQ(font.VarInstances().Dummy().StyleName().DefaultName(), "Pinned");
    // The font's current layer must refer to the surviving default master, as the other masters
    // have been deleted.
    EXPECT_EQ(font.LayerInstance().Layer(), font.FontMasters()->DefaultMaster());
    EXPECT_TRUE(font.HaveMastersChanged());
    // contains compares whole entries, so rewording this message in SubSet breaks the test.
    EXPECT_TRUE(log.contains("delete master Thin"));
}

TEST(DesignSpaceSubsetting, AMaximumAloneNarrowsTheTop)
{
    QStringList log;
    TDesignSpaceFeatureSetScope scope(log);
    TFontContainer font;
    MakeWeightFont(font);
    TVFVariableFont upTo;
    upTo.SetName(QStringLiteral("Up to Bold"));
    // With just a maximum set, the minimum 100 and default 400 are taken from the axis.
    AddSubset(upTo, QStringLiteral("Weight"))->SetUserMaximum(700);
    font.SubSet(upTo);

    const TVariationAxis* weight = font.VariationAxes()[0];
    EXPECT_TRUE(weight->axisUsed);
    EXPECT_EQ(weight->minValue, 100);
    EXPECT_EQ(weight->defaultValue, 400);
    EXPECT_EQ(weight->maxValue, 700);
    // Survivors keep their order and the new master goes last: 400, 100, 900 gains 700 and then
    // loses 900. The layer check below relies on this when it takes the new master from index 2.
    EXPECT_EQ(MasterLocations(font), QList<QList<float>>({{400}, {100}, {700}}));
    EXPECT_EQ(MasterNames(font).mid(0, 2), QStringList({"Regular", "Thin"}));
    EXPECT_EQ(font.FontMasters()->DefaultMaster(), font.FontMasters()->Items(0));
    // The instance on the new maximum stays, the one just beyond goes.
    EXPECT_EQ(InstanceNames(font), QStringList({"Regular", "Thin", "Bold"}));
    // Every glyph has a layer on the new master, none on the master beyond.
    TGlyphContainer* a = font.Items(2);
    EXPECT_EQ(a->Layers().Count(), 3);
    EXPECT_NE(a->Layers().FindByMaster(font.FontMasters()->Items(2)), nullptr);
    EXPECT_TRUE(log.contains("force intersections"));
    // The logged range is the resolved one: 100 comes from the axis, 700 from the subset.
    EXPECT_TRUE(log.contains("subset 100..700"));
    EXPECT_TRUE(log.contains("delete master Black"));
}

TEST(DesignSpaceSubsetting, TheLastSubsetOfAnAxisApplies)
{
    TFontContainer font;
    MakeWeightFont(font);
    TVFVariableFont twice;
    // This maximum must leave no trace. The later subset replaces the earlier one as a whole, and
    // the two are not combined.
    AddSubset(twice, QStringLiteral("Weight"))->SetUserMaximum(800);
    TVFSubset* last = AddSubset(twice, QStringLiteral("Weight"));
    last->SetUserMinimum(300);
    last->SetUserMaximum(600);
    // Axis names are matched exactly.
    AddSubset(twice, QStringLiteral("weight"))->SetUserValue(400);
    font.SubSet(twice);
    const TVariationAxis* weight = font.VariationAxes()[0];
    EXPECT_EQ(weight->minValue, 300);
    EXPECT_EQ(weight->maxValue, 600);
    // Neither 300 nor 600 has a master at the start, so both ends get a new one, while Thin at 100
    // and Black at 900 fall outside.
    EXPECT_EQ(MasterLocations(font), QList<QList<float>>({{400}, {300}, {600}}));
    EXPECT_EQ(InstanceNames(font), QStringList({"Regular"}));
}

TEST(DesignSpaceSubsetting, ANewDefaultGetsTheSpareInstance)
{
    TFontContainer font;
    MakeWeightFont(font);
    // Starts the spare instance at a different weight class, so that the 500 expected below can
    // come from nothing but SubSet.
    font.VarInstances().Dummy().SetWeightClass(400);
    TVFVariableFont medium;
    medium.SetName(QStringLiteral("Medium"));
    TVFSubset* subset = AddSubset(medium, QStringLiteral("Weight"));
    // No master and no instance stands at 500, so SubSet has to provide both. The minimum is left
    // unset and the maximum equals the axis's own, so the default is what changes.
    subset->SetUserDefault(500);
    subset->SetUserMaximum(900);
    font.SubSet(medium);
    const TVariationAxis* weight = font.VariationAxes()[0];
    EXPECT_EQ(weight->defaultValue, 500);
    EXPECT_EQ(Values(font.FontMasters()->DefaultMaster()->Coordinates()), QList<float>({500}));
    // The spare instance is returned as the default when no listed instance stands at the new
    // default. It then carries the location, the weight class and the variable font's name.
    EXPECT_EQ(font.GetDefaultVarInstance(), &font.VarInstances().Dummy());
    EXPECT_EQ(Values(font.VarInstances().Dummy().Coordinates()), QList<float>({500}));
    EXPECT_EQ(font.VarInstances().Dummy().WeightClass(), 500);
    EXPECT_EQ(font.VarInstances().Dummy().StyleName().DefaultName(), "Medium");
}

TEST(DesignSpaceSubsetting, AnItalicAxisPinnedAtOneNamesTheFallback)
{
    // Pinning at 1 moves the default away from the axis default 0, while pinning at 0 is the
    // counter-case in which the fallback names must stay untouched.
    for (const float pin : {1.0f, 0.0f}) {
        TFontContainer font;
        MakeItalicFont(font, {{400, 0}, {900, 0}, {400, 1}, {900, 1}});
        font.StyleAttributes().ElidedFallbackNames->SetDefaultName(QStringLiteral("Regular"));
        // A second name under another language makes the count 2. The count of 1 expected for pin
        // 1 then shows that this name was dropped too, not just that the default one was replaced.
        font.StyleAttributes().ElidedFallbackNames->ForceName(0x0407, QStringLiteral("Normal"));
        TVFVariableFont slope;
        // Without this empty subset the weight axis would be pinned at 400 and the "900" masters
        // would go.
        AddSubset(slope, QStringLiteral("Weight"));
        AddSubset(slope, QStringLiteral("Italic"))->SetUserValue(pin);
        font.SubSet(slope);
        const TSingleNameList& fallback = *font.StyleAttributes().ElidedFallbackNames;
        if (pin == 1) {
            EXPECT_EQ(fallback.Count(), 1);
            EXPECT_EQ(fallback.DefaultName(), "Italic");
            // The master at the chosen value and the other defaults is the default now.
            EXPECT_EQ(font.FontMasters()->DefaultMaster()->GetName(), "400 1");
            // The two masters with italic 0 are removed. The axis still starts at 100, where this
            // font has no master, so an unnamed one is added at the end.
            EXPECT_EQ(MasterNames(font), QStringList({"400 1", "900 1", ""}));
            EXPECT_EQ(MasterLocations(font), QList<QList<float>>({{400}, {900}, {100}}));
        } else {
            EXPECT_EQ(fallback.Count(), 2);
            EXPECT_EQ(fallback.DefaultName(), "Regular");
            EXPECT_EQ(MasterNames(font), QStringList({"default", "900 0", ""}));
            EXPECT_EQ(MasterLocations(font), QList<QList<float>>({{400}, {900}, {100}}));
        }
        // A pinned axis stays in the list and is just marked unused, so index 1 is still valid.
        // The coordinates do shrink, to one value per master.
        EXPECT_FALSE(font.VariationAxes()[1]->axisUsed);
        EXPECT_TRUE(font.VariationAxes()[0]->axisUsed);
        for (const auto& m : *font.FontMasters()) EXPECT_EQ(m->Coordinates().Count(), 1);
    }
}

TEST(DesignSpaceSubsetting, ADiscreteValueWithoutMastersIsAnEmptySubset)
{
    TFontContainer font;
    MakeItalicFont(font, {{400, 0}, {900, 0}});
    TVFVariableFont italic;
    italic.SetName(QStringLiteral("Italic VF"));
    // Weight has no subset and is pinned at 400, but the failure comes from italic: both masters
    // have italic 0, so none is left at 1.
    AddSubset(italic, QStringLiteral("Italic"))->SetUserValue(1);
    try {
        font.SubSet(italic);
        // FAIL returns from the test, so this line is reached when SubSet throws nothing, and the
        // checks after the try block are then skipped.
        FAIL() << "no error";
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "No masters found in subset Italic VF");
    }
    // This error comes after the masters have been removed, so the font is not restored. A refused
    // range, tested at the end, leaves the font as it was.
    EXPECT_EQ(font.FontMasters()->Count(), 0);
}

TEST(DesignSpaceSubsetting, ADiscreteValueWithoutADefaultMaster)
{
    TFontContainer font;
    // Italic 1 does have a master, at weight 900, but none at the default weight 400. That makes
    // this a different error from the empty subset above.
    MakeItalicFont(font, {{400, 0}, {900, 1}});
    TVFVariableFont italic;
    AddSubset(italic, QStringLiteral("Weight"));
    AddSubset(italic, QStringLiteral("Italic"))->SetUserValue(1);
    try {
        font.SubSet(italic);
        FAIL() << "no error";
    } catch (const FontException&) {
        // This handler stands before the one for Exception, so that a FontException is reported as
        // the wrong class and not accepted there.
        FAIL() << "the general error class is expected";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  "No default master defined at location (wght 400 ital 1) for variable font with discrete axis.");
    }
}

// ---------------------------------------------------------------------------
// Against fontTools' instancer

namespace {

struct TMasterSpec {
    float fWeight, fWidth;
};
struct TInstanceSpec {
    const char* fName;
    float fWeight, fWidth;
};
// A full grid of four weights by two widths, with the default location first. The 650 masters lie
// inside the 300 to 700 cut and must survive it, while 100 and 900 must give way to new masters at
// its ends.
const TMasterSpec kMasters[] = {{400, 100}, {100, 100}, {650, 100}, {900, 100},
                                {400, 75},  {100, 75},  {650, 75},  {900, 75}};
// The order counts: instances are compared in sequence, since DescribeCase sorts masters but not
// instances.
const TInstanceSpec kInstances[] = {{"Thin", 100, 100},    {"Light", 300, 100},     {"Regular", 400, 100},
                                    {"SemiBold", 600, 100}, {"Bold", 700, 100},      {"Black", 900, 100},
                                    {"Condensed", 400, 75}, {"Light Condensed", 300, 75},
                                    {"Black Condensed", 900, 75}};

// A cut: each axis pinned, narrowed or left whole (an empty subset).
struct TCut {
    // The two notations treat an unmentioned axis in opposite ways. In the JSON it stays whole,
    // but without a subset it is pinned at its default. So {"wght": [300, 700]} needs an empty
    // Width subset beside it, and "wdth": 100 is expressed by having none.
    const char* fFontTools;  // the instancer's limits as JSON
    std::function<void(TVFVariableFont&)> fSubsets;
};

// One decimal hides the rounding noise between the floats here and the doubles from Python, so
// 299.99997 and 300.0 both read "300.0".
QString OneDecimal(double v) { return QString::number(v, 'f', 1); }

// "axes: wght 300.0 400.0 700.0 | masters: ...; ... | instances: Light 300.0 100.0; ..."
QString DescribeCase(const QJsonObject& aCase)
{
    QStringList axes, masters, instances;
    for (const QJsonValue& a : aCase["axes"].toArray()) {
        const QJsonArray v = a.toArray();
        axes << v[0].toString() + ' ' + OneDecimal(v[1].toDouble()) + ' ' + OneDecimal(v[2].toDouble()) + ' ' +
                    OneDecimal(v[3].toDouble());
    }
    for (const QJsonValue& m : aCase["masters"].toArray()) {
        QStringList parts;
        for (const QJsonValue& v : m.toArray()) parts << OneDecimal(v.toDouble());
        masters << parts.join(' ');
    }
    for (const QJsonValue& i : aCase["instances"].toArray()) {
        QStringList parts{i.toArray()[0].toString()};
        for (const QJsonValue& v : i.toArray()[1].toArray()) parts << OneDecimal(v.toDouble());
        instances << parts.join(' ');
    }
    // The script collects masters in a Python set, which has no useful order. Both sides are
    // sorted as text, so it does not matter that this is not numeric order.
    masters.sort();
    return "axes: " + axes.join(", ") + " | masters: " + masters.join("; ") + " | instances: " +
           instances.join("; ");
}

// Our font after the cut, described like fontTools' answer: the used axes, every
// master's user location, the instances in order.
QString DescribeOurs(const TFontContainer& aFont)
{
    QJsonObject result;
    QJsonArray axes, masters, instances;
    // Filled before the lambda below is called, because it decides which values are written for
    // masters and instances, and in which order.
    std::vector<const TVariationAxis*> used;
    for (const auto& a : aFont.VariationAxes())
        if (a->axisUsed) {
            used.push_back(a.get());
            axes.append(QJsonArray{TagToString(a->AxisTag), a->minValue, a->defaultValue, a->maxValue});
        }
    auto user = [&](const TVarCoordinates& c) {
        QJsonArray values;
        // The index into the coordinates is LocationIndex, not the position in the axis list. With
        // weight pinned, width is still the second axis but holds the only coordinate. Values are
        // converted to user units because fontTools reports those.
        for (const TVariationAxis* a : used) values.append(a->DesignSpaceToUser(c[a->LocationIndex()]));
        return values;
    };
    for (const auto& m : *aFont.FontMasters()) masters.append(user(m->Coordinates()));
    for (const auto& i : aFont.VarInstances())
        instances.append(QJsonArray{i->StyleName().DefaultName(), user(i->Coordinates())});
    result["axes"] = axes;
    result["masters"] = masters;
    result["instances"] = instances;
    return DescribeCase(result);
}

// Prints one result per entry in limits. Masters are recovered from the peaks of the glyph's
// variation tuples: after a cut to 300..400..700, a peak at -1 gives 400 - 100 = 300, and one at
// 0.8333 gives 400 + 0.8333 * 300, rounded to 650.0. The default has no tuple and is put in first.
// A tuple needs eight deltas, for the four box points and four phantom points, and they are
// nonzero so that no tuple is empty.
const char* kInstancerScript = R"(
import json, sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables.TupleVariation import TupleVariation
from fontTools.varLib import instancer
from fontTools.varLib.models import VariationModel, normalizeLocation

recipe = json.loads(sys.stdin.read())
axes = recipe["axes"]
def box():
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0)); pen.lineTo((0, 100)); pen.lineTo((100, 100)); pen.lineTo((100, 0)); pen.closePath()
    return pen.glyph()
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder([".notdef", "A"])
fb.setupCharacterMap({0x41: "A"})
fb.setupGlyf({".notdef": box(), "A": box()})
fb.setupHorizontalMetrics({".notdef": (500, 0), "A": (500, 0)})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "Test", "styleName": "Regular"})
fb.setupOS2()
fb.setupPost()
fb.setupFvar([tuple(a) for a in axes],
             [dict(location=i["location"], stylename=i["name"]) for i in recipe["instances"]])
triples = {a[0]: (a[1], a[2], a[3]) for a in axes}
model = VariationModel([normalizeLocation(m, triples) for m in recipe["masters"]], axisOrder=[a[0] for a in axes])
# Every master is one tuple of the glyph with deltas of its own.
variations = [TupleVariation(dict(s), [(k + 1, 2 * k + 3)] * 8) for k, s in enumerate(model.supports) if s]
fb.setupGvar({".notdef": [], "A": variations})
out = []
for limits in recipe["limits"]:
    lim = {t: (tuple(v) if isinstance(v, list) else v) for t, v in limits.items()}
    inst = instancer.instantiateVariableFont(fb.font, lim)
    newaxes = [[a.axisTag, a.minValue, a.defaultValue, a.maxValue] for a in inst["fvar"].axes] if "fvar" in inst else []
    def user(a, v):
        return a[2] + v * ((a[3] - a[2]) if v > 0 else (a[2] - a[1]))
    masters = {tuple(float(a[2]) for a in newaxes)}
    for tv in inst["gvar"].variations.get("A", []):
        masters.add(tuple(round(user(a, tv.axes.get(a[0], (0, 0, 0))[1]), 1) for a in newaxes))
    instances = []
    if "fvar" in inst:
        for i in inst["fvar"].instances:
            instances.append([inst["name"].getDebugName(i.subfamilyNameID), [i.coordinates[a[0]] for a in newaxes]])
    out.append({"axes": newaxes, "masters": [list(m) for m in masters], "instances": instances})
print(json.dumps(out))
)";

} // namespace

TEST(DesignSpaceSubsetting, KeepsWhatFontToolsInstancerKeeps)
{
    const std::vector<TCut> cuts = {
        {R"({"wght": [300, 700]})",
         [](TVFVariableFont& f) {
             // Both ends lie between masters, 300 between 100 and 400, and 700 between 650 and
             // 900, so new masters are needed at both widths.
             TVFSubset* weight = AddSubset(f, QStringLiteral("Weight"));
             weight->SetUserMinimum(300);
             weight->SetUserMaximum(700);
             AddSubset(f, QStringLiteral("Width"));
         }},
        {R"({"wght": [300, 700], "wdth": 100})",
         [](TVFVariableFont& f) {
             TVFSubset* weight = AddSubset(f, QStringLiteral("Weight"));
             weight->SetUserMinimum(300);
             weight->SetUserMaximum(700);
         }},
        {R"({"wght": [300, 700], "wdth": 75})",
         [](TVFVariableFont& f) {
             TVFSubset* weight = AddSubset(f, QStringLiteral("Weight"));
             weight->SetUserMinimum(300);
             weight->SetUserMaximum(700);
             AddSubset(f, QStringLiteral("Width"))->SetUserValue(75);
         }},
        {R"({"wdth": [80, 100]})",
         [](TVFVariableFont& f) {
             AddSubset(f, QStringLiteral("Weight"));
             // The maximum stays at the axis's 100, matching the [80, 100] in the JSON. The
             // masters at 75 give way to new ones at 80.
             AddSubset(f, QStringLiteral("Width"))->SetUserMinimum(80);
         }},
        {R"({"wght": 550, "wdth": [80, 100]})",
         [](TVFVariableFont& f) {
             // No master stands at 550, so the new default has to be made between those at 400 and
             // 650.
             AddSubset(f, QStringLiteral("Weight"))->SetUserValue(550);
             AddSubset(f, QStringLiteral("Width"))->SetUserMinimum(80);
         }},
    };

    QJsonObject recipe;
    // Rows are tag, minimum, default, maximum and name. The script passes them to setupFvar as
    // they are and also reads them by position, so their order must not change.
    recipe["axes"] = QJsonArray{QJsonArray{"wght", 100, 400, 900, "Weight"}, QJsonArray{"wdth", 75, 100, 100, "Width"}};
    QJsonArray masters, instances, limits;
    for (const TMasterSpec& m : kMasters) masters.append(QJsonObject{{"wght", m.fWeight}, {"wdth", m.fWidth}});
    for (const TInstanceSpec& i : kInstances)
        instances.append(QJsonObject{{"name", i.fName},
                                     {"location", QJsonObject{{"wght", i.fWeight}, {"wdth", i.fWidth}}}});
    // Limits go in the order of cuts, and the script answers in that order, so answer k belongs to
    // cut k.
    for (const TCut& c : cuts) limits.append(QJsonDocument::fromJson(c.fFontTools).object());
    recipe["masters"] = masters;
    recipe["instances"] = instances;
    recipe["limits"] = limits;
    const QString answer = PythonOutput(QString::fromUtf8(kInstancerScript),
                                        QString::fromUtf8(QJsonDocument(recipe).toJson(QJsonDocument::Compact)));
    const QJsonArray expected = QJsonDocument::fromJson(answer.toUtf8()).array();
    // If Python printed nothing or no valid JSON, the array is empty and the test stops here,
    // before the loop indexes into it. The raw answer is shown to help find the cause.
    ASSERT_EQ(expected.size(), static_cast<qsizetype>(cuts.size())) << answer.toStdString();

    for (size_t k = 0; k < cuts.size(); ++k) {
        // Built anew for each cut, because SubSet changes the font it is called on.
        TFontContainer font;
        font.Init(false, 0);
        AddAxis(font, "wght", 100, 400, 900);
        AddAxis(font, "wdth", 75, 100, 100);
        PlaceDefaultMaster(font);
        // Removes the instance made by Init, so that the list holds exactly kInstances in their
        // order, with Regular third.
        font.VarInstances().DeleteInstance(0);
        // The location 400, 100 is skipped because PlaceDefaultMaster has already put the default
        // master there, and a second one would be a duplicate.
        for (const TMasterSpec& m : kMasters)
            if (m.fWeight != 400 || m.fWidth != 100)
                AddMasterAt(font, {m.fWeight, m.fWidth}, QString());
        for (const TInstanceSpec& i : kInstances)
            AddInstanceAt(font, {i.fWeight, i.fWidth}, QString::fromLatin1(i.fName));
        TVFVariableFont cut;
        cuts[k].fSubsets(cut);
        font.SubSet(cut);
        EXPECT_EQ(DescribeOurs(font), DescribeCase(expected[static_cast<qsizetype>(k)].toObject()))
            << cuts[k].fFontTools;
    }
}

TEST(DesignSpaceSubsetting, ACutThatIsNoRangeIsRefused)
{
    TFontContainer font;
    MakeWeightFont(font);
    TVFVariableFont inverted;
    TVFSubset* weight = AddSubset(inverted, QStringLiteral("Weight"));
    weight->SetUserMinimum(800);
    weight->SetUserMaximum(300);
    try {
        font.SubSet(inverted);
        FAIL() << "no error";
    } catch (const FontException& e) {
        // The 400 in the message is the axis's own default: unset values are filled in before the
        // range is checked.
        EXPECT_EQ(e.Message(), "The range 800, 400, 300 of axis Weight is not valid.");
    }
    // The range is refused before anything is changed, which also lets the next case use the same
    // font.
    EXPECT_EQ(MasterLocations(font), QList<QList<float>>({{400}, {100}, {900}}));
    EXPECT_EQ(font.VariationAxes()[0]->maxValue, 900);

    TVFVariableFont notANumber;
    // Ordered comparisons with NaN are false, so a check that merely looks for a minimum above the
    // default would let it pass.
    AddSubset(notANumber, QStringLiteral("Weight"))->SetUserDefault(std::nan(""));
    EXPECT_THROW(font.SubSet(notANumber), FontException);
    EXPECT_EQ(font.FontMasters()->Count(), 3);
    EXPECT_EQ(font.VarInstances().Count(), 5);
}
