/*
 * Derives STAT axis values from the instance style names or from fixed lists, and composes names
 * for unnamed masters. The instance path puts the names into groups by their value on one axis,
 * moves the leading words a group shares out of those names, and adds one axis value per group.
 * The names therefore shrink from axis to axis, and the groups only borrow pointers to them.
 * Master naming reads the STAT values, so these must exist before ForceMasterNames if masters are
 * to use their names.
 */
#include "font/axis_values.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "designspace/variation_axes.h"
#include "font/font_container.h"
#include "foundation/value_format.h"
#include "platform/format.h"
#include "platform/numeric.h"

namespace vellumite {

namespace {

const TTag kWeight("wght");
const TTag kWidth("wdth");
const TTag kItalic("ital");
const TTag kOpticalSize("opsz");
const TTag kSlant("slnt");

struct TNamedPosition {
    double fValue;
    const char* fName;
};

// An empty name marks the position that style names leave unsaid, such as 400 on the weight axis.
// It still counts as a hit in the lookup.
const TNamedPosition kWeightNames[] = {{100, "Thin"},     {200, "ExtraLight"}, {300, "Light"},
                                       {400, ""},         {500, "Medium"},     {600, "SemiBold"},
                                       {700, "Bold"},     {800, "ExtraBold"},  {900, "Black"},
                                       {1000, "ExtraBlack"}};
const TNamedPosition kWidthNames[] = {{50, "UltraCondensed"}, {62.5, "ExtraCondensed"}, {75, "Condensed"},
                                      {87.5, "SemiCondensed"},  {100, ""},                {112.5, "SemiExpanded"},
                                      {125, "Expanded"},        {150, "ExtraExpanded"},   {200, "UltraExpanded"}};
const TNamedPosition kItalicNames[] = {{0, ""}, {1, "Italic"}};

// The result tells a hit from a miss, because a hit may yield an empty name. aName is written only
// on a hit.
template <size_t N> bool FindNamedPosition(const TNamedPosition (&aTable)[N], double aValue, QString& aName)
{
    for (const TNamedPosition& p : aTable)
        if (SameValueE7(p.fValue, aValue)) {
            aName = QString::fromLatin1(p.fName);
            return true;
        }
    return false;
}

// The midpoint of two optical sizes, to one decimal (halves to even).
double OpticalSizeMidpoint(double a, double b)
{
    // Dividing the sum by 0.2 gives ten times the midpoint, so rounding it and dividing by 10
    // keeps one decimal. For 9 and 14, 23 / 0.2 = 115 gives 11.5.
    return static_cast<double>(Round((a + b) / 0.2)) / 10;
}

} // namespace

// A listed position returns at once, even with an empty name, so weight 400 gives an empty text
// and not "wght=400". A value between the listed ones, or another axis, falls through to the tag
// and number.
QString AxisValueName(const TVariationAxis& aAxis, double aValue)
{
    QString name;
    if (aAxis.AxisTag == kWeight && FindNamedPosition(kWeightNames, aValue, name)) return name;
    if (aAxis.AxisTag == kWidth && FindNamedPosition(kWidthNames, aValue, name)) return name;
    if (aAxis.AxisTag == kItalic && FindNamedPosition(kItalicNames, aValue, name)) return name;
    return Format(QStringLiteral("%s=%s"), {TagToString(aAxis.AxisTag), FloatToValueText(aValue, false)});
}

// Runs of separators and separators at either end yield no empty words, so an empty or blank text
// gives an empty list. A no-break space (U+00A0) lies above the limit and stays inside its word.
QStringList SplitWords(const QString& aText)
{
    QStringList words;
    QString word;
    for (QChar c : aText) {
        if (c.unicode() <= 0x20) {
            if (!word.isEmpty()) words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty()) words << word;
    return words;
}

// ---------------------------------------------------------------------------
// Working lists

TVarInstanceName::TVarInstanceName(TVarInstance* aVarInstance, bool aIsDefault)
    : fVarInstance(aVarInstance), fIsDefault(aIsDefault), fName(aVarInstance->StyleName().DefaultName())
{
}

void TVarInstanceNamesRef::SortDefaultLast()
{
    // The difference is negative when only b is the default, which moves the default behind the
    // others.
    Sort([](TVarInstanceName* const& a, TVarInstanceName* const& b) {
        return static_cast<int>(a->fIsDefault) - static_cast<int>(b->fIsDefault);
    });
}

TVarAxisValueGroup::TVarAxisValueGroup(double aValue)
    : fVarInstanceNamesRef(std::make_unique<TVarInstanceNamesRef>()), fValue(aValue)
{
}

// The first name supplies the candidate words and each further name can only lower the count.
// "Bold Condensed" and "Bold" start with two words and end with a count of 1. The group must hold
// at least one name, which AddByValue ensures by adding one to each group it creates.
bool TVarAxisValueGroup::FindMatching()
{
    TVarInstanceNamesRef& names = *fVarInstanceNamesRef;
    names.SortDefaultLast();
    fMatchingWords = SplitWords(names.Items(0)->fName);
    fMatchCount = static_cast<int32_t>(fMatchingWords.size());
    for (int32_t i = 1; i < names.Count(); ++i) {
        const TVarInstanceName* name = names.Items(i);
        // A default instance without a name says nothing about the group, and comparing it would
        // force the count to 0. Sorting it last keeps it from supplying the candidate words when
        // the group has other names.
        if (name->fIsDefault && name->fName.isEmpty()) continue;
        const QStringList words = SplitWords(name->fName);
        int32_t shared = 0;
        while (shared < words.size() && shared < fMatchingWords.size() && words[shared] == fMatchingWords[shared])
            ++shared;
        fMatchCount = std::min(fMatchCount, shared);
    }
    return fMatchCount > 0;
}

// Relies on the words and count left by FindMatching, and on the caller having lowered the count
// where needed. With a count of 0 both the group name and the instance names stay as they are.
void TVarAxisValueGroup::SplitMatching()
{
    if (fMatchCount <= 0) return;
    fName += fMatchingWords.mid(0, fMatchCount).join(QLatin1Char(' '));
    for (TVarInstanceName* name : *fVarInstanceNamesRef) {
        QStringList words = SplitWords(name->fName);
        // A name that lacks the shared words, such as the empty default name FindMatching passed
        // over, must not lose words of its own.
        bool starts = words.size() >= fMatchCount;
        for (int32_t i = 0; starts && i < fMatchCount; ++i) starts = words[i] == fMatchingWords[i];
        if (!starts) continue;
        name->fName = words.mid(fMatchCount).join(QLatin1Char(' '));
    }
}

// The group keeps the value of its first member, and later members within the tolerance do not
// shift it. The group stores the pointer only, so the name must outlive it.
void TVarAxisValueGroups::AddByValue(double aValue, TVarInstanceName* aVarInstanceName)
{
    TVarAxisValueGroup* group = nullptr;
    for (const auto& g : *this)
        if (SameValueE4(g->fValue, aValue)) {
            group = g.get();
            break;
        }
    if (!group) {
        auto created = std::make_unique<TVarAxisValueGroup>(aValue);
        // The raw pointer is taken before ownership moves to the list, and it stays valid because
        // the object itself does not move.
        group = created.get();
        Add(std::move(created));
    }
    group->fVarInstanceNamesRef->Add(aVarInstanceName);
}

void TVarAxisValueGroups::SortByValue()
{
    // Ownership moves out to a vector for sorting and then back into the list, so the groups
    // themselves are neither copied nor freed. The ascending order lets the optical size ranges
    // use list neighbours as value neighbours.
    std::vector<std::unique_ptr<TVarAxisValueGroup>> groups;
    while (Count() > 0) groups.push_back(Extract(0));
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a->fValue < b->fValue; });
    for (auto& g : groups) Add(std::move(g));
}

void TVarAxisValueGroups::SplitMatching()
{
    for (const auto& g : *this) g->SplitMatching();
}

TVarInstanceNames::TVarInstanceNames() : fVarAxisValueGroups(std::make_unique<TVarAxisValueGroups>())
{
}

// The list owns the new entry and the returned pointer is borrowed.
TVarInstanceName* TVarInstanceNames::AddInstance(TVarInstance* aVarInstance, bool aIsDefault)
{
    auto name = std::make_unique<TVarInstanceName>(aVarInstance, aIsDefault);
    TVarInstanceName* result = name.get();
    Add(std::move(name));
    return result;
}

// On false the instance names are untouched, so the same axis can be tried again later. The groups
// are rebuilt on each call, which ends the life of any group a caller still refers to.
bool TVarInstanceNames::ProcessAxis(const TVariationAxis& aVariationAxis)
{
    TVarAxisValueGroups& groups = *fVarAxisValueGroups;
    groups.Clear();
    for (const auto& name : *this) {
        const TVarInstance& instance = *name->fVarInstance;
        // The value stays 0 for a missing coordinate and for an unused axis other than weight,
        // width and italic, so such instances fall into one group.
        double value = 0;
        if (aVariationAxis.axisUsed) {
            const int32_t k = aVariationAxis.LocationIndex();
            // Coordinates are design space values, while STAT values are user values, so they are
            // mapped before grouping.
            if (instance.Coordinates().ValidIndex(k))
                value = aVariationAxis.DesignSpaceToUser(instance.Coordinates()[k]);
        } else if (aVariationAxis.AxisTag == kWeight) {
            value = instance.WeightClass();
        } else if (aVariationAxis.AxisTag == kWidth) {
            value = WidthClassToPercent(instance.WidthClass());
        } else if (aVariationAxis.AxisTag == kItalic) {
            // Only a remaining name that is exactly "Italic" counts, so the outcome depends on
            // which words earlier axes have already removed.
            value = name->fName == QLatin1String("Italic") ? 1 : 0;
        }
        groups.AddByValue(value, name.get());
    }
    groups.SortByValue();

    int32_t matching = 0;
    for (const auto& g : groups)
        if (g->FindMatching()) ++matching;
    // One group may lack shared words, as the regular position often goes unnamed. With three
    // groups two must match; a single group passes even without a match.
    if (matching < groups.Count() - 1) return false;

    // A single group would always agree with itself, and the loop below would strip its count down
    // to 0, so at least two groups are needed.
    if (groups.Count() >= 2) {
        // Trailing words that every group found ("Thin Italic", "Bold Italic") stay in the names.
        auto sameLastWord = [&] {
            const TVarAxisValueGroup* first = groups.Items(0);
            if (first->fMatchCount <= 0) return false;
            const QString& word = first->fMatchingWords[first->fMatchCount - 1];
            for (const auto& g : groups)
                if (g->fMatchCount <= 0 || g->fMatchingWords[g->fMatchCount - 1] != word) return false;
            return true;
        };
        // "Thin Italic" and "Bold Italic" begin with a count of 2 and drop to 1, where "Thin" and
        // "Bold" differ. The loop ends at the latest when a count reaches 0.
        while (sameLastWord())
            for (const auto& g : groups) --g->fMatchCount;
    }
    groups.SplitMatching();
    // Names such as "Italic Text" and "Italic Display" were grouped at 0 because neither is
    // exactly "Italic". Once the shared word turns out to be "Italic", the value has to be 1.
    if (!aVariationAxis.axisUsed && groups.Count() == 1 && aVariationAxis.AxisTag == kItalic &&
        groups.Items(0)->fName == QLatin1String("Italic"))
        groups.Items(0)->fValue = 1.0;
    return true;
}

// ---------------------------------------------------------------------------
// Axis values of the font

TStatAxisValue* TFontContainer::AddAxisValue(TVariationAxis* aVariationAxis, double aValue, const QString& aName,
                                             bool aElided)
{
    if (!aVariationAxis->InRange(aValue)) return nullptr;
    TStatAxisValue* value = fStyleAttributes->StatAxisValues->AddStatAxisValue();
    value->AddAxisValue(aVariationAxis, aValue);
    value->format = 1;
    value->ValueNames->SetDefaultName(aName);
    value->SetElidable(aElided);
    return value;
}

// The link needs its target within the axis range. On a weight axis from 300 to 600, 400 linked to
// 700 stays a plain format 1 value.
TStatAxisValue* TFontContainer::AddAxisValueLinked(TVariationAxis* aVariationAxis, double aValue,
                                                   double aLinkedValue, const QString& aName, bool aElided)
{
    TStatAxisValue* value = AddAxisValue(aVariationAxis, aValue, aName, aElided);
    if (value && aVariationAxis->InRange(aLinkedValue)) {
        value->format = 3;
        value->linkedValue = aLinkedValue;
    }
    return value;
}

// Only aValue is tested against the axis range; the two bounds are stored as given.
TStatAxisValue* TFontContainer::AddAxisValueRange(TVariationAxis* aVariationAxis, const TFixedRec& aMin,
                                                  double aValue, const TFixedRec& aMax, const QString& aName,
                                                  bool aElided)
{
    TStatAxisValue* value = AddAxisValue(aVariationAxis, aValue, aName, aElided);
    if (value) {
        value->format = 2;
        value->rangeMinValue = aMin;
        value->rangeMaxValue = aMax;
    }
    return value;
}

// The first axis and its value decide whether the record is created; the second pair is then added
// to the same record.
TStatAxisValue* TFontContainer::AddAxisValueCombi(TVariationAxis* aVariationAxis1, double aValue1,
                                                  TVariationAxis* aVariationAxis2, double aValue2,
                                                  const QString& aName, bool aElided)
{
    TStatAxisValue* value = AddAxisValue(aVariationAxis1, aValue1, aName, aElided);
    if (value) {
        value->format = 4;
        value->AddAxisValue(aVariationAxis2, aValue2);
    }
    return value;
}

// Axes are tried in their sort order, and each one that yields values is dropped from the working
// list. The loop ends when a whole pass over the remaining axes yields nothing.
void TFontContainer::GenerateAxisValuesFromInstances()
{
    TVarInstanceNames names;
    const int32_t used = fVariationAxes->Used();
    for (const auto& instance : *fVarInstances) {
        if (!instance->Include()) continue;
        // The count is compared first, so IsDefault is asked only about coordinates with one entry
        // per used axis.
        const bool isDefault =
            instance->Coordinates().Count() == used && fVariationAxes->IsDefault(instance->Coordinates());
        names.AddInstance(instance.get(), isDefault);
    }

    TVariationAxesRef axes;
    for (const auto& axis : *fVariationAxes) axes.Add(axis.get());
    axes.SortByOrder();

    const QString fallbackName = fStyleAttributes->ElidedFallbackNames->DefaultName();
    int32_t i = 0;
    while (i < axes.Count()) {
        TVariationAxis* axis = axes.Items(i);
        if (!names.ProcessAxis(*axis)) {
            ++i;
            continue;
        }
        const TVarAxisValueGroups& groups = names.Groups();
        const TTag tag = axis->AxisTag;
        for (int32_t g = 0; g < groups.Count(); ++g) {
            const TVarAxisValueGroup& group = *groups.Items(g);
            const double v = group.fValue;
            QString name = group.fName;
            bool elided;
            if (!name.isEmpty()) {
                // A named group is elided only at weight 400, and only when its name is the one
                // the font falls back to once everything is elided.
                elided = tag == kWeight && SameValueE4(v, 400) && name == fallbackName;
            } else {
                // An unnamed group adds nothing to style names, so it is elidable, but its record
                // still gets a readable name.
                elided = true;
                name = QStringLiteral("Regular");
                if (tag == kWidth && SameValueE4(v, 100))
                    name = QStringLiteral("Normal");
                else if (tag == kItalic && SameValueE4(v, 0))
                    name = QStringLiteral("Roman");
                else if (tag == TTag("YTDE"))
                    name = QStringLiteral("Default");
            }
            // The regular weight links to bold at 700, and upright links to italic at 1 below. The
            // exact literals replace a group value that may be off within the tolerance.
            if (tag == kWeight && SameValueE4(v, 400)) {
                AddAxisValueLinked(axis, 400, 700, name, elided);
            } else if (tag == kItalic && SameValueE4(v, 0)) {
                AddAxisValueLinked(axis, 0, 1, name, elided);
            } else if (tag == kOpticalSize) {
                // Neighbouring ranges meet at the midpoint of their values. For sizes 8, 12 and 18
                // the middle one runs from 10 to 15, the first starts at 0 and the last has no
                // upper limit.
                TFixedRec mn = TFixedRec::FromRaw(DoubleToFixed(0));
                TFixedRec mx;
                mx.SetIsMax();
                if (g > 0) mn = TFixedRec::FromRaw(DoubleToFixed(OpticalSizeMidpoint(groups.Items(g - 1)->fValue, v)));
                if (g < groups.Count() - 1)
                    mx = TFixedRec::FromRaw(DoubleToFixed(OpticalSizeMidpoint(v, groups.Items(g + 1)->fValue)));
                AddAxisValueRange(axis, mn, v, mx, name, elided);
            } else {
                AddAxisValue(axis, v, name, elided);
            }
        }
        axes.Delete(i);
        // An axis that failed before may succeed now that words are gone. With "Light", "Bold",
        // "Light Condensed" and "Bold Condensed", width fails until weight has taken its words and
        // left "Condensed". Each restart follows a removal, so this ends.
        i = 0;
    }
}

// Offers fixed positions for the known axes in use. AddAxisValue drops those outside the axis
// range, so a weight axis from 300 to 700 gets Light to Bold only.
void TFontContainer::GenerateDefaultAxisValues()
{
    TVariationAxis* axis = nullptr;
    // The lambda captures axis by reference and so works on the axis found by the latest lookup.
    // The exact comparison is sound because both sides come from literals.
    auto rows = [&](std::initializer_list<TNamedPosition> aRows, double aElidedValue) {
        for (const TNamedPosition& r : aRows)
            AddAxisValue(axis, r.fValue, QString::fromLatin1(r.fName), r.fValue == aElidedValue);
    };
    // Equals no row value, so none of the rows is marked elidable.
    const double kNone = -1e300;

    if (fVariationAxes->FindUsedByTag(kWeight, axis)) {
        // An axis that reaches below 75 has room for a lighter step, so the light names move down:
        // 100 is then ExtraLight instead of Thin.
        if (axis->minValue < 75)
            rows({{50, "Thin"}, {100, "ExtraLight"}, {200, "Light"}, {300, "SemiLight"}}, kNone);
        else
            rows({{100, "Thin"}, {200, "ExtraLight"}, {300, "Light"}}, kNone);
        AddAxisValueLinked(axis, 400, 700, QStringLiteral("Regular"), true);
        rows({{500, "Medium"}, {600, "SemiBold"}, {700, "Bold"}, {800, "ExtraBold"}, {900, "Black"},
              {1000, "ExtraBlack"}},
             kNone);
    }
    if (fVariationAxes->FindUsedByTag(kWidth, axis))
        rows({{50, "UltraCondensed"}, {62.5, "ExtraCondensed"}, {75, "Condensed"}, {87.5, "SemiCondensed"},
              {100, "Normal"}, {112.5, "SemiExpanded"}, {125, "Expanded"}, {150, "ExtraExpanded"},
              {200, "UltraExpanded"}},
             100);
    if (fVariationAxes->FindUsedByTag(kOpticalSize, axis))
        rows({{8, "8pt"}, {12, "12pt"}, {18, "18pt"}, {24, "24pt"}, {36, "36pt"}, {48, "48pt"}, {72, "72pt"},
              {96, "96pt"}},
             kNone);
    if (fVariationAxes->FindUsedByTag(kItalic, axis)) {
        AddAxisValueLinked(axis, 0, 1, QStringLiteral("Roman"), true);
        AddAxisValue(axis, 1, QStringLiteral("Italic"), false);
    }
    if (fVariationAxes->FindUsedByTag(TTag("CASL"), axis)) rows({{0, "Linear"}, {1, "Casual"}}, 0);
    if (fVariationAxes->FindUsedByTag(kSlant, axis)) {
        TVariationAxis* cursive = nullptr;
        // With both axes present, upright and italic are positions on the pair, so each record
        // carries a value for slant and one for CRSV.
        if (fVariationAxes->FindUsedByTag(TTag("CRSV"), cursive) && axis->minValue < 0) {
            AddAxisValueCombi(axis, 0, cursive, 0.5, QStringLiteral("Upright"), true);
            AddAxisValueCombi(axis, axis->minValue, cursive, 1, QStringLiteral("Italic"), false);
        } else {
            // Negative slant leans forward in OpenType, so the minimum is the slanted end and
            // upright links to it. A positive maximum leans backwards.
            if (axis->minValue < 0) {
                AddAxisValue(axis, axis->minValue, QStringLiteral("Slanted"), false);
                AddAxisValueLinked(axis, 0, axis->minValue, QStringLiteral("Upright"), true);
            } else {
                AddAxisValue(axis, 0, QStringLiteral("Upright"), false);
            }
            if (axis->maxValue > 0) AddAxisValue(axis, axis->maxValue, QStringLiteral("Backslanted"), false);
        }
    }
    if (fVariationAxes->FindUsedByTag(TTag("FILL"), axis)) rows({{0, "Normal"}, {1, "Fill"}}, 0);
    if (fVariationAxes->FindUsedByTag(TTag("MONO"), axis)) rows({{0, "Proportional"}, {1, "Mono"}}, 0);
    if (fVariationAxes->FindUsedByTag(TTag("WONK"), axis)) rows({{0, "Normal"}, {1, "Wonky"}}, 0);
}

// ---------------------------------------------------------------------------
// Master names

void TFontContainer::ProcessFontMasters()
{
    // Unique names come after the naming step, since two masters can be given the same text, for
    // instance the fallback name.
    ForceMasterNames();
    fFontMasters->ForceUniqueNames();
    fFontMasters->ForceColors();
}

// Names only masters without a name. An instance at the same coordinates takes precedence;
// otherwise the name is put together axis by axis.
void TFontContainer::ForceMasterNames()
{
    fVariationAxes->RebuildIds();
    std::vector<TVariationAxis*> order;
    if (fVariationAxes->HasValidOrdering())
        for (int32_t i = 0; i < fVariationAxes->Count(); ++i) order.push_back(fVariationAxes->AxisByOrder(i));
    else
        for (const auto& axis : *fVariationAxes) order.push_back(axis.get());

    const TStatAxisValues& values = *fStyleAttributes->StatAxisValues;
    for (const auto& m : *fFontMasters) {
        TFontMaster& master = *m;
        if (!master.GetName().isEmpty()) continue;
        QString name;
        TVarInstance* instance = nullptr;
        if (fVarInstances->FindByCoordinates(master.Coordinates(), instance)) {
            name = instance->StyleName().DefaultName();
        } else {
            bool allElided = true;
            auto addPart = [&](const QString& aPart) {
                name += QLatin1Char(' ') + aPart;
                allElided = false;
            };
            for (TVariationAxis* axis : order) {
                // An unused axis has no coordinate in the master, so its STAT value is looked up
                // at 0, and contributes only when it is not elidable.
                if (!axis->axisUsed) {
                    const TStatAxisValue* best = values.GetBestValue(axis, 0.0);
                    if (best && !best->Elidable()) addPart(best->ValueNames->DefaultName());
                    continue;
                }
                const int32_t k = axis->LocationIndex();
                if (!master.Coordinates().ValidIndex(k)) continue;
                // STAT values and position names are user values.
                const double v = axis->DesignSpaceToUser(master.Coordinates()[k]);
                const TStatAxisValue* best = values.GetBestValue(axis, v);
                // The best value may still not cover the position; then the name is derived from
                // the position itself.
                if (best && best->InRange(v)) {
                    if (!best->Elidable()) addPart(best->ValueNames->DefaultName());
                } else {
                    addPart(AxisValueName(*axis, v));
                }
            }
            // A blank name can also come from parts that are empty, such as weight 400 without a
            // matching STAT value. allElided is false then, and the coordinates are displayed
            // instead of the fallback name.
            if (name.trimmed().isEmpty()) {
                if (fVariationAxes->Used() == 0)
                    name = GetDefaultVarInstance()->StyleName().DefaultName();
                else if (allElided)
                    name = fStyleAttributes->ElidedFallbackNames->DefaultName();
                else
                    name = fVariationAxes->DisplayName(master.Coordinates());
            }
        }
        // Each part was added with a blank before it, so the leading one is cut here.
        master.SetName(name.trimmed());
    }
}

} // namespace vellumite
