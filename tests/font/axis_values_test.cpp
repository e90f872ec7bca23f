// STAT axis values of a font document: the four constructors with their range checks,
// the built-in rows, the values derived from the instances' style names, the names of
// positions and of masters.
#include <gtest/gtest.h>

#include "design_space_test_font.h"
#include "font/axis_values.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// Ten significant digits without trailing zeros keep the expected strings short, 62.5 or 400, and
// hide differences beyond the tenth digit.
QString Number(double v) { return QString::number(v, 'g', 10); }

// "wght 400: Regular (3, elided, linked 700)", "opsz 8: Caption (2, 0..10)".
QString Row(const TStatAxisValue& aValue)
{
    QStringList pairs;
    // A single-axis value yields one pair; a combination is joined with " + ", as in "wght 700 +
    // wdth 150".
    for (const auto& item : *aValue.axisCombinations)
        pairs << TagToString(item->axis->AxisTag) + ' ' + Number(item->value);
    // The format comes first, then the elided mark, then the link or range. The expected strings
    // depend on this order, and the linked and range fields are read only in the formats that use
    // them.
    QStringList details{QString::number(aValue.format)};
    if (aValue.Elidable()) details << QStringLiteral("elided");
    if (aValue.format == 3) details << "linked " + Number(aValue.linkedValue);
    // An open upper end is a special maximum, not a position on the axis, so it is printed as
    // "max" instead of a number.
    if (aValue.format == 2)
        details << Number(aValue.rangeMinValue.AsDouble()) + ".." +
                       (aValue.rangeMaxValue.IsMax() ? QStringLiteral("max") : Number(aValue.rangeMaxValue.AsDouble()));
    return pairs.join(" + ") + ": " + aValue.ValueNames->DefaultName() + " (" + details.join(", ") + ")";
}

QStringList Rows(const TFontContainer& aFont)
{
    QStringList rows;
    // Rows keep their stored order, so each comparison also checks the order in which values were
    // added.
    for (const auto& v : *aFont.StyleAttributes().StatAxisValues) rows << Row(*v);
    return rows;
}

// Init and one used axis (the default master and its instance at its default).
TVariationAxis* OneAxisFont(TFontContainer& aFont, const char* aTag, double aMin, double aDef, double aMax)
{
    aFont.Init(false, 0);
    TVariationAxis* axis = AddAxis(aFont, aTag, aMin, aDef, aMax);
    PlaceDefaultMaster(aFont);
    // Callers go on using this pointer after adding further axes, so adding an axis must not move
    // the existing ones in memory.
    return axis;
}

} // namespace

TEST(AxisValues, AxisValueNameOfRegisteredPositions)
{
    TVariationAxis weight, width, italic, size;
    weight.InitByTag(QStringLiteral("wght"));
    width.InitByTag(QStringLiteral("wdth"));
    italic.InitByTag(QStringLiteral("ital"));
    size.InitByTag(QStringLiteral("opsz"));
    struct Case {
        const TVariationAxis* fAxis;
        double fValue;
        const char* fName;
    };
    // A registered position gives its style word, and the regular one of an axis (400, 100 or 0)
    // gives an empty name. Other positions give tag=value with at most two decimals, so 12.3456
    // becomes 12.35. Matching is stricter than this rounding: 700.00001 is not Bold but prints as
    // "wght=700", and 399.999 prints as "wght=400" instead of being empty.
    for (const Case& c : {Case{&weight, 100, "Thin"}, Case{&weight, 200, "ExtraLight"}, Case{&weight, 300, "Light"},
                          Case{&weight, 400, ""}, Case{&weight, 500, "Medium"}, Case{&weight, 600, "SemiBold"},
                          Case{&weight, 700, "Bold"}, Case{&weight, 800, "ExtraBold"}, Case{&weight, 900, "Black"},
                          Case{&weight, 1000, "ExtraBlack"}, Case{&weight, 450, "wght=450"},
                          Case{&weight, 50, "wght=50"}, Case{&weight, 700.00001, "wght=700"},
                          Case{&weight, 399.999, "wght=400"}, Case{&width, 50, "UltraCondensed"},
                          Case{&width, 62.5, "ExtraCondensed"}, Case{&width, 75, "Condensed"},
                          Case{&width, 87.5, "SemiCondensed"}, Case{&width, 100, ""},
                          Case{&width, 112.5, "SemiExpanded"}, Case{&width, 125, "Expanded"},
                          Case{&width, 150, "ExtraExpanded"}, Case{&width, 200, "UltraExpanded"},
                          Case{&width, 87.25, "wdth=87.25"}, Case{&italic, 0, ""}, Case{&italic, 1, "Italic"},
                          Case{&italic, 0.5, "ital=0.5"}, Case{&size, 12, "opsz=12"},
                          Case{&size, 12.3456, "opsz=12.35"}, Case{&size, -3, "opsz=-3"}})
        EXPECT_EQ(AxisValueName(*c.fAxis, c.fValue), QString::fromLatin1(c.fName)) << c.fValue;
}

TEST(AxisValues, ConstructorsCheckTheRange)
{
    TFontContainer font;
    TVariationAxis* weight = OneAxisFont(font, "wght", 100, 400, 900);
    TVariationAxis* width = AddAxis(font, "wdth", 75, 100, 100);
    // The range of this global axis is the single point 0, which lets the accepted value 5 below
    // show that global axes are not range checked.
    TVariationAxis* global = AddAxis(font, "ital", 0, 0, 0, true);

    // Both values miss the range 100..900 by only 0.01, so the check allows no such tolerance at
    // either end.
    EXPECT_EQ(font.AddAxisValue(weight, 99.99, QStringLiteral("x"), false), nullptr);
    EXPECT_EQ(font.AddAxisValue(weight, 900.01, QStringLiteral("x"), false), nullptr);
    EXPECT_EQ(font.AddAxisValueRange(weight, TFixedRec::FromDouble(0), 950, TFixedRec::FromDouble(999),
                                     QStringLiteral("x"), false),
              nullptr);
    EXPECT_EQ(font.AddAxisValueLinked(weight, 950, 400, QStringLiteral("x"), false), nullptr);
    // The first value, 50, is below 100 and decides the refusal, although 100 is valid for the
    // width axis.
    EXPECT_EQ(font.AddAxisValueCombi(weight, 50, width, 100, QStringLiteral("x"), false), nullptr);
    // A refused call returns null and must leave no partly built row in the list.
    EXPECT_EQ(font.StyleAttributes().StatAxisValues->Count(), 0);

    EXPECT_NE(font.AddAxisValue(weight, 100, QStringLiteral("Thin"), false), nullptr);
    EXPECT_NE(font.AddAxisValue(global, 5, QStringLiteral("Anything"), true), nullptr);
    // A linked value outside the range leaves a single value.
    EXPECT_NE(font.AddAxisValueLinked(weight, 900, 1000, QStringLiteral("Black"), false), nullptr);
    // 700 lies inside the axis, so the link is kept and the row has format 3, while the row at 900
    // lost its link to 1000 and became format 1.
    EXPECT_NE(font.AddAxisValueLinked(weight, 400, 700, QStringLiteral("Regular"), true), nullptr);
    EXPECT_NE(font.AddAxisValueRange(weight, TFixedRec::FromDouble(150), 200, TFixedRec::FromDouble(250),
                                     QStringLiteral("Light-ish"), false),
              nullptr);
    // The second value of a combination is not checked.
    EXPECT_NE(font.AddAxisValueCombi(weight, 700, width, 150, QStringLiteral("Bold Wide"), false), nullptr);
    // Rows stay in the order of the calls and are sorted neither by axis nor by value.
    EXPECT_EQ(Rows(font), QStringList({"wght 100: Thin (1)", "ital 5: Anything (1, elided)", "wght 900: Black (1)",
                                       "wght 400: Regular (3, elided, linked 700)",
                                       "wght 200: Light-ish (2, 150..250)", "wght 700 + wdth 150: Bold Wide (4)"}));
}

TEST(AxisValues, BuiltInRowsOfTheWeightAxis)
{
    TFontContainer from100;
    OneAxisFont(from100, "wght", 100, 400, 900);
    from100.GenerateDefaultAxisValues();
    EXPECT_EQ(Rows(from100), QStringList({"wght 100: Thin (1)", "wght 200: ExtraLight (1)", "wght 300: Light (1)",
                                          "wght 400: Regular (3, elided, linked 700)", "wght 500: Medium (1)",
                                          "wght 600: SemiBold (1)", "wght 700: Bold (1)", "wght 800: ExtraBold (1)",
                                          "wght 900: Black (1)"}));

    // With a minimum of 1 the light names sit elsewhere than with 100: Thin is at 50 and
    // ExtraLight at 100, and SemiLight fills 300. From 400 up the names are the same, and 1000
    // adds ExtraBlack because it now fits.
    TFontContainer from1;
    OneAxisFont(from1, "wght", 1, 400, 1000);
    from1.GenerateDefaultAxisValues();
    EXPECT_EQ(Rows(from1), QStringList({"wght 50: Thin (1)", "wght 100: ExtraLight (1)", "wght 200: Light (1)",
                                        "wght 300: SemiLight (1)", "wght 400: Regular (3, elided, linked 700)",
                                        "wght 500: Medium (1)", "wght 600: SemiBold (1)", "wght 700: Bold (1)",
                                        "wght 800: ExtraBold (1)", "wght 900: Black (1)",
                                        "wght 1000: ExtraBlack (1)"}));

    // Neither generator clears what is there; a narrow axis gets what fits.
    TFontContainer narrow;
    OneAxisFont(narrow, "wght", 350, 400, 650);
    narrow.AddAxisValue(narrow.VariationAxes()[0], 400, QStringLiteral("Book"), false);
    narrow.GenerateDefaultAxisValues();
    // 700 is beyond the maximum of 650, so Regular has nothing to link to and falls back to format
    // 1. The earlier Book row stays in front, which leaves two rows at 400: values at the same
    // position are not merged.
    EXPECT_EQ(Rows(narrow), QStringList({"wght 400: Book (1)", "wght 400: Regular (1, elided)",
                                         "wght 500: Medium (1)", "wght 600: SemiBold (1)"}));
}

TEST(AxisValues, BuiltInRowsOfTheOtherAxes)
{
    TFontContainer font;
    OneAxisFont(font, "wdth", 50, 100, 200);
    // The sizes come from a fixed list cut to the axis range, not from the ends of the axis, so
    // neither 6 nor 144 gets a row.
    AddAxis(font, "opsz", 6, 12, 144);
    AddAxis(font, "ital", 0, 0, 1);
    AddAxis(font, "CASL", 0, 0, 1);
    AddAxis(font, "FILL", 0, 0, 1);
    AddAxis(font, "MONO", 0, 0, 1);
    AddAxis(font, "WONK", 0, 0, 1);
    // This tag has no built-in values, so the axis adds no rows.
    AddAxis(font, "XTRA", 0, 0, 1000);
    // A global axis is not looked at.
    AddAxis(font, "wght", 100, 400, 900, true);
    font.GenerateDefaultAxisValues();
    // Rows are grouped by axis in the order the axes were added, with rising values inside each
    // group. Only the italic axis links its zero position to 1; the on/off axes after it have an
    // elided zero of format 1 without a link.
    EXPECT_EQ(Rows(font),
              QStringList({"wdth 50: UltraCondensed (1)", "wdth 62.5: ExtraCondensed (1)", "wdth 75: Condensed (1)",
                           "wdth 87.5: SemiCondensed (1)", "wdth 100: Normal (1, elided)",
                           "wdth 112.5: SemiExpanded (1)", "wdth 125: Expanded (1)", "wdth 150: ExtraExpanded (1)",
                           "wdth 200: UltraExpanded (1)", "opsz 8: 8pt (1)", "opsz 12: 12pt (1)", "opsz 18: 18pt (1)",
                           "opsz 24: 24pt (1)", "opsz 36: 36pt (1)", "opsz 48: 48pt (1)", "opsz 72: 72pt (1)",
                           "opsz 96: 96pt (1)", "ital 0: Roman (3, elided, linked 1)", "ital 1: Italic (1)",
                           "CASL 0: Linear (1, elided)", "CASL 1: Casual (1)", "FILL 0: Normal (1, elided)",
                           "FILL 1: Fill (1)", "MONO 0: Proportional (1, elided)", "MONO 1: Mono (1)",
                           "WONK 0: Normal (1, elided)", "WONK 1: Wonky (1)"}));
}

TEST(AxisValues, BuiltInRowsOfTheSlantAxis)
{
    TFontContainer backwards;
    OneAxisFont(backwards, "slnt", -12, 0, 6);
    backwards.GenerateDefaultAxisValues();
    // The two ends of the axis supply the positions -12 and 6. Upright links to the negative end,
    // which is the ordinary direction of slant.
    EXPECT_EQ(Rows(backwards), QStringList({"slnt -12: Slanted (1)", "slnt 0: Upright (3, elided, linked -12)",
                                            "slnt 6: Backslanted (1)"}));

    TFontContainer forwardOnly;
    OneAxisFont(forwardOnly, "slnt", 0, 0, 10);
    forwardOnly.GenerateDefaultAxisValues();
    // Without a negative side Upright has no partner to link to, and it is then a plain value that
    // is not elided either.
    EXPECT_EQ(Rows(forwardOnly), QStringList({"slnt 0: Upright (1)", "slnt 10: Backslanted (1)"}));

    TFontContainer cursive;
    OneAxisFont(cursive, "slnt", -15, 0, 0);
    AddAxis(cursive, "CRSV", 0, 0.5, 1);
    cursive.GenerateDefaultAxisValues();
    // With a cursive axis each row combines both axes in format 4. Upright takes cursive 0.5, the
    // default here, and the slanted end takes cursive 1 and is named Italic instead of Slanted.
    EXPECT_EQ(Rows(cursive),
              QStringList({"slnt 0 + CRSV 0.5: Upright (4, elided)", "slnt -15 + CRSV 1: Italic (4)"}));

    // A cursive axis does not change an upright-only slant axis.
    TFontContainer upright;
    OneAxisFont(upright, "slnt", 0, 0, 0);
    AddAxis(upright, "CRSV", 0, 0.5, 1);
    upright.GenerateDefaultAxisValues();
    EXPECT_EQ(Rows(upright), QStringList({"slnt 0: Upright (1)"}));
}

// ---------------------------------------------------------------------------
// From the instances

namespace {

// Removes the instance a new font already has, whose style name would otherwise take part in the
// generation and add or rename rows.
void ClearInstances(TFontContainer& aFont)
{
    while (aFont.VarInstances().Count() > 0) aFont.DeleteInstance(0);
}

} // namespace

TEST(AxisValues, LightRegularBoldOnAWeightAxis)
{
    // Regular is elided only when it equals the elided fallback name, so the same instances are
    // run with a fallback that differs and one that matches.
    for (const char* fallback : {"Book", "Regular"}) {
        TFontContainer font;
        OneAxisFont(font, "wght", 100, 400, 900);
        ClearInstances(font);
        font.StyleAttributes().ElidedFallbackNames->SetDefaultName(QString::fromLatin1(fallback));
        AddInstanceAt(font, {700}, QStringLiteral("Bold"));
        AddInstanceAt(font, {300}, QStringLiteral("Light"));
        AddInstanceAt(font, {400}, QStringLiteral("Regular"));
        // The false argument keeps this instance out of the generation: no row appears at 900,
        // although the instance and its name remain in the font.
        AddInstanceAt(font, {900}, QStringLiteral("Black"), false);
        font.GenerateAxisValuesFromInstances();
        const QString regular = QString::fromLatin1(fallback) == "Regular"
                                    ? QStringLiteral("wght 400: Regular (3, elided, linked 700)")
                                    : QStringLiteral("wght 400: Regular (3, linked 700)");
        // The instances were added as 700, 300, 400, but the rows come out sorted by axis value.
        EXPECT_EQ(Rows(font), QStringList({"wght 300: Light (1)", regular, "wght 700: Bold (1)"}));
        // The instances keep their names.
        EXPECT_EQ(InstanceNames(font), QStringList({"Bold", "Light", "Regular", "Black"}));
    }
}

TEST(AxisValues, WeightThenWidth)
{
    TFontContainer font;
    TVariationAxis* weight = OneAxisFont(font, "wght", 100, 400, 900);
    TVariationAxis* width = AddAxis(font, "wdth", 75, 100, 100);
    weight->axisOrdering = 0;
    width->axisOrdering = 1;
    ClearInstances(font);
    // Weight is tried first. The names at 300 share the leading word Light and those at 700 share
    // Bold. With these words removed, width 75 is left with Condensed and width 100 with nothing;
    // that empty remainder becomes Normal and is elided.
    AddInstanceAt(font, {300, 75}, QStringLiteral("Light Condensed"));
    AddInstanceAt(font, {700, 75}, QStringLiteral("Bold Condensed"));
    AddInstanceAt(font, {300, 100}, QStringLiteral("Light"));
    AddInstanceAt(font, {700, 100}, QStringLiteral("Bold"));
    font.GenerateAxisValuesFromInstances();
    EXPECT_EQ(Rows(font), QStringList({"wght 300: Light (1)", "wght 700: Bold (1)", "wdth 75: Condensed (1)",
                                       "wdth 100: Normal (1, elided)"}));
}

TEST(AxisValues, AnAxisThatFailsIsTriedAgainAfterAnother)
{
    // Width first in the ordering: its groups share no leading words until the weight
    // words are gone.
    TFontContainer font;
    TVariationAxis* weight = OneAxisFont(font, "wght", 100, 400, 900);
    TVariationAxis* width = AddAxis(font, "wdth", 75, 100, 100);
    weight->axisOrdering = 1;
    width->axisOrdering = 0;
    ClearInstances(font);
    AddInstanceAt(font, {300, 75}, QStringLiteral("Light Condensed"));
    AddInstanceAt(font, {700, 75}, QStringLiteral("Bold Condensed"));
    AddInstanceAt(font, {300, 100}, QStringLiteral("Light Wide"));
    AddInstanceAt(font, {700, 100}, QStringLiteral("Bold Wide"));
    font.GenerateAxisValuesFromInstances();
    // Rows follow the order in which the axes succeeded, so weight comes first although its
    // ordering number is higher. Width 100 still has the word Wide left, so it is an ordinary
    // value and not an elided Normal.
    EXPECT_EQ(Rows(font), QStringList({"wght 300: Light (1)", "wght 700: Bold (1)", "wdth 75: Condensed (1)",
                                       "wdth 100: Wide (1)"}));

    // An axis that still fails when no other succeeds gets nothing.
    TFontContainer stuck;
    OneAxisFont(stuck, "wght", 100, 400, 900);
    ClearInstances(stuck);
    // Light and Thin share the position 300, and Bold and Heavy share 700. Neither group has a
    // common leading word, and there is no second axis whose words could be removed first, so no
    // rows result.
    AddInstanceAt(stuck, {300}, QStringLiteral("Light"));
    AddInstanceAt(stuck, {300}, QStringLiteral("Thin"));
    AddInstanceAt(stuck, {700}, QStringLiteral("Bold"));
    AddInstanceAt(stuck, {700}, QStringLiteral("Heavy"));
    stuck.GenerateAxisValuesFromInstances();
    EXPECT_EQ(Rows(stuck), QStringList());
}

TEST(AxisValues, ASingleRegularInstance)
{
    TFontContainer font;
    OneAxisFont(font, "wght", 100, 400, 900);
    font.StyleAttributes().ElidedFallbackNames->SetDefaultName(QStringLiteral("Regular"));
    ClearInstances(font);
    AddInstanceAt(font, {400}, QStringLiteral("Regular"));
    font.GenerateAxisValuesFromInstances();
    // The link to 700 is set although no instance lies there, so it does not depend on finding a
    // Bold instance.
    EXPECT_EQ(Rows(font), QStringList({"wght 400: Regular (3, elided, linked 700)"}));
}

TEST(AxisValues, SharedTrailingWordsStayInTheNames)
{
    TFontContainer font;
    TVariationAxis* weight = OneAxisFont(font, "wght", 100, 400, 900);
    TVariationAxis* italic = AddAxis(font, "ital", 0, 0, 1);
    weight->axisOrdering = 0;
    italic->axisOrdering = 1;
    ClearInstances(font);
    // Each weight has a single instance, so its whole name would count as shared. Italic ends both
    // names and must be held back, or the weights would become "Thin Italic" and "Bold Italic" and
    // nothing would be left to name italic 1.
    AddInstanceAt(font, {100, 1}, QStringLiteral("Thin Italic"));
    AddInstanceAt(font, {700, 1}, QStringLiteral("Bold Italic"));
    font.GenerateAxisValuesFromInstances();
    EXPECT_EQ(Rows(font), QStringList({"wght 100: Thin (1)", "wght 700: Bold (1)", "ital 1: Italic (1)"}));
}

TEST(AxisValues, OpticalSizeRanges)
{
    TFontContainer font;
    OneAxisFont(font, "opsz", 6, 12, 72);
    ClearInstances(font);
    // Values are sorted before the borders are set halfway between neighbours: (8 + 12) / 2 = 10
    // and (12 + 18) / 2 = 15. The lowest range starts at 0 and the highest is open, whatever the
    // axis limits of 6 and 72 are. Neighbouring ranges share their border value.
    AddInstanceAt(font, {18}, QStringLiteral("Display"));
    AddInstanceAt(font, {8}, QStringLiteral("Caption"));
    AddInstanceAt(font, {12}, QStringLiteral("Text"));
    font.GenerateAxisValuesFromInstances();
    EXPECT_EQ(Rows(font), QStringList({"opsz 8: Caption (2, 0..10)", "opsz 12: Text (2, 10..15)",
                                       "opsz 18: Display (2, 15..max)"}));

    // Midpoints are kept to one decimal.
    TFontContainer two;
    OneAxisFont(two, "opsz", 6, 12, 72);
    ClearInstances(two);
    AddInstanceAt(two, {11}, QStringLiteral("Text"));
    AddInstanceAt(two, {8}, QStringLiteral("Caption"));
    two.GenerateAxisValuesFromInstances();
    EXPECT_EQ(Rows(two), QStringList({"opsz 8: Caption (2, 0..9.5)", "opsz 11: Text (2, 9.5..max)"}));
}

TEST(AxisValues, GlobalAxesTakeTheOS2ClassesAndTheItalicName)
{
    TFontContainer font;
    font.Init(false, 0);
    TVariationAxis* weight = AddAxis(font, "wght", 100, 400, 900, true);
    TVariationAxis* italic = AddAxis(font, "ital", 0, 0, 1, true);
    weight->axisOrdering = 0;
    italic->axisOrdering = 1;
    ClearInstances(font);
    // Instances have no coordinate on a global axis, hence the empty position. The weight is taken
    // from the weight class, and the italic value from whether the style name contains Italic.
    AddInstanceAt(font, {}, QStringLiteral("Bold"))->SetWeightClass(700);
    AddInstanceAt(font, {}, QStringLiteral("Bold Italic"))->SetWeightClass(700);
    font.GenerateAxisValuesFromInstances();
    // Both instances have weight class 700 but give one row. The name without Italic yields the
    // Roman row at 0, linked to 1.
    EXPECT_EQ(Rows(font),
              QStringList({"wght 700: Bold (1)", "ital 0: Roman (3, elided, linked 1)", "ital 1: Italic (1)"}));

    TFontContainer wide;
    wide.Init(false, 0);
    AddAxis(wide, "wdth", 50, 100, 200, true);
    ClearInstances(wide);
    // Width class 6 stands for 112.5 percent of normal width, which is the position expected on
    // the axis.
    AddInstanceAt(wide, {}, QStringLiteral("SemiExpanded"))->SetWidthClass(6);
    wide.GenerateAxisValuesFromInstances();
    EXPECT_EQ(Rows(wide), QStringList({"wdth 112.5: SemiExpanded (1)"}));
}

// ---------------------------------------------------------------------------
// Master names

TEST(AxisValues, MasterNamesFromInstancesValuesAndPositions)
{
    TFontContainer font;
    TVariationAxis* weight = OneAxisFont(font, "wght", 100, 400, 900);
    font.StyleAttributes().ElidedFallbackNames->SetDefaultName(QStringLiteral("Regular"));
    // Only masters with an empty name are given a new one, so the default master's name is emptied
    // first; the master called Kept shows the opposite case.
    font.FontMasters()->DefaultMaster()->SetName(QString());
    // The default instance lies at 400 as well. Excluding it and emptying its name leaves the axis
    // value as the source of the name Regular.
    font.GetDefaultVarInstance()->SetInclude(false);
    font.GetDefaultVarInstance()->StyleName().SetDefaultName(QString());
    ClearInstances(font);
    font.AddAxisValueLinked(weight, 400, 700, QStringLiteral("Regular"), true);
    font.AddAxisValueRange(weight, TFixedRec::FromDouble(560), 600, TFixedRec::FromDouble(640),
                           QStringLiteral("DemiBold"), false);
    AddMasterAt(font, {450}, QString());
    AddMasterAt(font, {620}, QString());
    AddMasterAt(font, {800}, QString());
    AddMasterAt(font, {300}, QString());
    // This instance lies exactly on the master at 300, and its name wins over the registered name
    // Light.
    AddInstanceAt(font, {300}, QStringLiteral("Book"));
    AddMasterAt(font, {900}, QStringLiteral("Kept"));
    AddMasterAt(font, {400}, QString());
    font.ProcessFontMasters();
    QStringList names;
    for (const auto& m : *font.FontMasters()) names << m->GetName();
    // The master at 450 matches no instance, value or registered position and gets tag=value. 620
    // falls inside the range 560..640 and becomes DemiBold although the nominal value is 600. 800
    // has no value in the font and takes the registered ExtraBold. The second master at 400 would
    // also be Regular and receives a number.
    EXPECT_EQ(names, QStringList({"Regular", "wght=450", "DemiBold", "ExtraBold", "Book", "Kept", "Regular (1)"}));
    for (const auto& m : *font.FontMasters()) EXPECT_NE(m->Color(), 0u);
}

TEST(AxisValues, MasterNamesWithGlobalAxesAndFallbacks)
{
    // Global axes give their value nearest 0 unless it is elided; no used axis takes the
    // default instance's name.
    TFontContainer font;
    font.Init(false, 0);
    TVariationAxis* global = AddAxis(font, "CASL", 0, 0, 1, true);
    font.AddAxisValue(global, 1, QStringLiteral("Casual"), false);
    ClearInstances(font);
    // The instance list is now empty, and the name set here is the one later found as the default
    // instance's name.
    font.VarInstances().Dummy().StyleName().SetDefaultName(QStringLiteral("Plain"));
    font.FontMasters()->DefaultMaster()->SetName(QString());
    font.ProcessFontMasters();
    EXPECT_EQ(font.FontMasters()->DefaultMaster()->GetName(), "Casual");

    // With its only value elided, the global axis contributes nothing, so naming moves on to the
    // default instance.
    font.StyleAttributes().StatAxisValues->Items(0)->SetElidable(true);
    // Without emptying the name again, the earlier result Casual would count as a given name and
    // stay.
    font.FontMasters()->DefaultMaster()->SetName(QString());
    font.ProcessFontMasters();
    EXPECT_EQ(font.FontMasters()->DefaultMaster()->GetName(), "Plain");

    // A position with an empty name that is not elided falls back to the axes' values.
    TFontContainer unnamed;
    OneAxisFont(unnamed, "wght", 100, 400, 900);
    ClearInstances(unnamed);
    unnamed.FontMasters()->DefaultMaster()->SetName(QString());
    unnamed.ProcessFontMasters();
    // 400 is the regular weight, whose registered name is empty, and the font has no axis value
    // for it. The last fallback writes tag and value with a space, unlike the "wght=450" form.
    EXPECT_EQ(unnamed.FontMasters()->DefaultMaster()->GetName(), "wght 400");
}

TEST(AxisValues, UniqueMasterNames)
{
    TFontContainer font;
    OneAxisFont(font, "wght", 100, 400, 900);
    font.FontMasters()->DefaultMaster()->SetName(QStringLiteral("A"));
    AddMasterAt(font, {100}, QStringLiteral("B"));
    AddMasterAt(font, {200}, QStringLiteral("A"));
    AddMasterAt(font, {300}, QStringLiteral("B"));
    AddMasterAt(font, {500}, QStringLiteral("A"));
    font.ProcessFontMasters();
    QStringList names;
    for (const auto& m : *font.FontMasters()) names << m->GetName();
    // The first master with a name keeps it, and later ones are numbered in master order,
    // separately for each name: the third A gets (2) because (1) is taken, while B starts again at
    // (1).
    EXPECT_EQ(names, QStringList({"A", "B", "A (1)", "B (1)", "A (2)"}));
}
