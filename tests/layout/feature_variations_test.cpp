// Feature variations: conditions matched at locations with 2.14 rounding, overlap and
// cutting to a sub-space, the first matching record, substitutions kept one per
// source feature, copies between fonts, the records and the undo of an axis deletion;
// and the split of overlapping records, judged at every part of the axis against
// fontTools' own overlay of the same records.
#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>

#include "designspace/axis_fixture.h"
#include "designspace/base_layer.h"
#include "fontdata/integer_list.h"
#include "layout/feature_variation_split.h"
#include "layout/feature_variations.h"
#include "layout/features.h"
#include "layout_test_font.h"
#include "support/python_reference.h"
#include "test_lookups.h"

namespace vellumite {
namespace {

using testing::AddTestLookup;
using testing::HexOf;
using testing::MessageOf;
using testing::TLayoutTestFont;
using testing::TTestLookupClasses;

constexpr TLookupKind kLigature = 14;  // a GSUB kind
constexpr TLookupKind kPair = 2;       // a GPOS kind

// A layout model over a font with the axes wght (100, 400, 900) and wdth (0, 0, 1).
struct TVariationModel {
    // Members are built in this order and destroyed in reverse. The set is a reference into the
    // font, and the axes, the list and rlig are made through the font, so each has to come after
    // what it uses.
    TTestLookupClasses lookupClasses;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    // The order of these two calls gives the axes their positions: wght is 0 and wdth is 1.
    // Coordinate tuples, the sub-space bounds and the saved records all address axes by that
    // position.
    TVariationAxis* wght = testaxes::AddAxis(font.Font().VariationAxes(), "wght", 100, 400, 900);
    TVariationAxis* wdth = testaxes::AddAxis(font.Font().VariationAxes(), "wdth", 0, 0, 1);
    TOpenTypeFeatureVariationList list{&set};
    // The source feature of each substitution that Record makes. It is the first feature of the
    // set, so it has position 0 in saved records and sorts ahead of those added later.
    TOpenTypeFeature* rlig = set.AddFeature(TTag("rlig"));

    // A feature of the tag holding new lookups of the names.
    TOpenTypeFeature* Feature(const char* aTag, QStringList aLookups, TLookupKind aKind = kLigature)
    {
        // A second feature with a tag already in the set is a separate object. That is how an
        // alternate 'rlig' can stand beside the source 'rlig'.
        TOpenTypeFeature* f = set.AddFeature(TTag(aTag));
        // With no names the feature stays without lookups. CopiesFindAxesAndFeaturesByPosition
        // uses that for a mere placeholder.
        for (const QString& name : aLookups)
            f->Lookups().AddReference(AddTestLookup(set, aKind, name));
        return f;
    }
    // A record with user ranges on wght and an alternate 'rlig' of new lookups.
    TOpenTypeFeatureVariation* Record(double aMin, double aMax, QStringList aLookups, TVariationAxis* aAxis = nullptr)
    {
        // Records are appended, so the order of the calls is the order of precedence when several
        // match.
        TOpenTypeFeatureVariation* v = list.AddVariation();
        // The bounds are user values such as 400 to 900. AddCondition, used elsewhere in these
        // tests, takes normalized ones.
        v->Conditions().AddConditionUser(aAxis ? aAxis : wght, aMin, aMax);
        // All records made here replace the same source feature, so where two of them overlap they
        // compete for it, and the split has to join their lookups.
        v->Substitutions().AddSubstitution(rlig, Feature("rlig", aLookups));
        return v;
    }
    // Names the lookups of the first substitution's alternate, in list order. The result is "-"
    // for a null record as well as for one without substitutions, so what FindReplacement returns
    // can be passed in directly.
    static QString Lookups(const TOpenTypeFeatureVariation* v)
    {
        if (!v || v->Substitutions().IsEmpty())
            return QStringLiteral("-");
        QStringList names;
        for (const TAbstractFeatureSetLookup* l : v->Substitutions().First()->FeatureTo()->Lookups())
            names << l->Name();
        return names.join(QLatin1Char(' '));
    }
    // "min..max:lookups" per record on the axis, records joined by " | ".
    QString Describe(TVariationAxis* aAxis = nullptr) const
    {
        QStringList parts;
        for (const TOpenTypeFeatureVariation* v : list) {
            // The record must have a condition on the chosen axis, because the result is used
            // without a null check.
            const TVarCondition* c = v->Conditions().FindByAxis(aAxis ? aAxis : wght);
            // Numbers are printed with six significant digits, so tiny differences do not show:
            // 799.99999995 comes out as 800.
            parts << QStringLiteral("%1..%2:%3").arg(c->MinValue()).arg(c->MaxValue()).arg(Lookups(v));
        }
        return parts.join(QStringLiteral(" | "));
    }
};

// Checks the conversion between normalized and user values and the tolerance of matching. With a
// default of 400 and a maximum of 900, normalized 0.5 is 400 + 0.5 * 500 = 650.
TEST(FeatureVariations, ConditionsMatchIn2Dot14Units)
{
    TVariationModel m;
    TOpenTypeFeatureVariation* v = m.list.AddVariation();
    const TVarCondition* c = v->AddCondition(m.wght, 0.5, 1.0);  // normalized ends
    EXPECT_DOUBLE_EQ(c->MinValue(), 650);
    EXPECT_DOUBLE_EQ(c->MaxValue(), 900);
    EXPECT_DOUBLE_EQ(c->NormalizedMinValue(), 0.5);
    // One 2.14 unit is 1/16384, and the values are compared after rounding to it. 0.49999 is
    // 8191.84 units and rounds to 8192, the same as 0.5, while 0.4999 rounds to 8190 and falls
    // below. Likewise 1.00003 rounds to 16384 and still matches, but 1.0001 rounds to 16386 and
    // does not.
    for (const auto& [value, matches] : std::vector<std::pair<double, bool>>{
             {0.5, true}, {1.0, true}, {0.49999, true}, {0.4999, false}, {1.00003, true}, {1.0001, false}})
        EXPECT_EQ(c->MatchesT(value), matches) << value;

    // A record holds where every condition holds, for a table its features concern.
    v->AddCondition(m.wdth, 0, 0.5);
    v->Substitutions().AddSubstitution(m.rlig, m.Feature("rlig", {"L1"}));
    // Both locations satisfy the wght condition. They differ on wdth alone, where 0.25 lies within
    // 0 to 0.5 and 0.75 does not, so the second condition decides.
    const TLayerInterpolated inside(TVarTuple{0.75, 0.25});
    const TLayerInterpolated outside(TVarTuple{0.75, 0.75});
    EXPECT_TRUE(v->Matches(inside, ltGSUB));
    // The only alternate holds a ligature lookup, which belongs to GSUB, so the record has nothing
    // to offer a GPOS query even at a matching location.
    EXPECT_FALSE(v->Matches(inside, ltGPOS));
    EXPECT_FALSE(v->Matches(outside, ltGSUB));
    EXPECT_EQ(m.list.FindReplacement(inside, ltGSUB), v);
    EXPECT_EQ(m.list.FindReplacement(outside, ltGSUB), nullptr);
    EXPECT_EQ(v->GetDisplayNameEx(), QStringLiteral("Variation (wght: 650 to 900) (wdth: 0 to 0.5)"));
}

// Ranges that merely meet must count as apart, since the split itself produces such neighbours,
// for example 0..0.4 beside 0.4..0.6.
TEST(FeatureVariations, OverlapNeedsMoreThanASharedBound)
{
    TVariationModel m;
    TVarConditions set(&m.set);
    const TVarCondition* a = set.AddConditionUser(m.wght, 100, 400);
    const TVarCondition* b = set.AddConditionUser(m.wght, 400, 900);
    const TVarCondition* c = set.AddConditionUser(m.wght, 100, 400.1);
    const TVarCondition* d = set.AddConditionUser(m.wght, 100, 400.00000005);
    EXPECT_FALSE(a->Overlaps(*b));
    EXPECT_FALSE(b->Overlaps(*a));
    // Here the shared part is 400 to 400.1, far wider than the tolerance.
    EXPECT_TRUE(c->Overlaps(*b));
    EXPECT_FALSE(d->Overlaps(*b));  // equal within 1e-7
    // Equality uses a tolerance too: an end of 400.00000005 equals 400, an end of 400.1 does not.
    EXPECT_TRUE(a->Matches(*d));
    EXPECT_FALSE(a->Matches(*c));
}

// The lower and upper corners of the sub-space are given in user values, one per axis in axis
// order. The records have no wdth condition, so only the wght bounds act on them.
TEST(FeatureVariations, SubSetCutsOrRemoves)
{
    TVariationModel m;
    m.Record(300, 700, {"A"});
    m.Record(300, 700, {"B"});
    // 300 to 700 is cut to the part inside 400 to 900. Both records survive, in their order,
    // although they are now equal in range.
    m.list.SubSet(TVarCoordinates{400, 0}, TVarCoordinates{900, 1});
    EXPECT_EQ(m.Describe(), QStringLiteral("400..700:A | 400..700:B"));
    m.list.Items(1)->Conditions().First()->SetMaxValue(799.99999995);  // touches 800 within 1e-7
    // Record A ends at 700, below the new minimum of 800, and is removed. B ends within the
    // tolerance of 800 and stays as a range of a single point.
    m.list.SubSet(TVarCoordinates{800, 0}, TVarCoordinates{900, 1});
    EXPECT_EQ(m.Describe(), QStringLiteral("800..800:B"));
}

// Normalized 0.5 is 650 on wght, inside both ranges. The record added first is returned, and the
// narrower range gets no preference.
TEST(FeatureVariations, TheFirstMatchingRecordWins)
{
    TVariationModel m;
    TOpenTypeFeatureVariation* wide = m.Record(400, 900, {"wide"});
    m.Record(600, 700, {"narrow"});
    const TLayerInterpolated at(TVarTuple{0.5, 0});
    EXPECT_EQ(m.list.FindReplacement(at, ltGSUB), wide);
}

TEST(FeatureVariations, SubstitutionsKeepOnePerSourceAndDropEmptyOnes)
{
    TVariationModel m;
    // Made after rlig, so it comes later in the feature list. Below it is nevertheless substituted
    // first, which lets the test see the sorting.
    TOpenTypeFeature* kern = m.Feature("kern", {"k"}, kPair);
    TOpenTypeFeatureVariation* v = m.list.AddVariation();
    v->Substitutions().AddSubstitution(kern, m.Feature("kern", {"k2"}, kPair));
    v->Substitutions().AddSubstitution(m.rlig, m.Feature("rlig", {"r2"}));
    // A second alternate for a source the record already has. It is accepted here, and the
    // duplicate goes only when the list is prepared for saving.
    v->Substitutions().AddSubstitution(kern, m.Feature("kern", {"k3"}, kPair));
    EXPECT_TRUE(v->Substitutions().ContainsLookupType(ltGPOS));
    m.list.PrepareForFontSave();
    // Three substitutions become two, one per source feature, and they now follow the order of the
    // source features instead of the order of adding.
    ASSERT_EQ(v->Substitutions().Count(), 2);
    EXPECT_EQ(v->Substitutions().Items(0)->FeatureFrom(), m.rlig);  // rlig was made first
    EXPECT_EQ(v->Substitutions().Items(1)->FeatureFrom(), kern);

    TOpenTypeFeatureVariation* empty = m.list.AddVariation();
    // The alternate has no lookups at all, which is what makes this record's substitutions
    // useless.
    empty->Substitutions().AddSubstitution(m.rlig, m.set.AddFeature(TTag("rlig")));
    EXPECT_TRUE(empty->Substitutions().Useless());
    EXPECT_FALSE(v->Substitutions().Useless());
    // Removes useless substitutions but not the records that held them: a matching record without
    // substitutions still ends the search for later ones.
    m.list.CleanUp();
    EXPECT_TRUE(empty->Substitutions().IsEmpty());
    EXPECT_EQ(m.list.Count(), 2);  // the record stays
    EXPECT_EQ(v->Substitutions().Count(), 2);
    EXPECT_TRUE(m.list.FeatureInUseAsFrom(kern));
    // Dropping a feature takes its substitutions out of the records, so v goes from two to one and
    // keeps the one for rlig.
    m.list.DeleteFeature(kern);
    EXPECT_FALSE(m.list.FeatureInUse(kern));
    EXPECT_EQ(v->Substitutions().Count(), 1);
}

// A source feature may take the place of another only while no record gives the two different
// alternates.
TEST(FeatureVariations, ReplacingAFeatureNeedsMatchingAlternates)
{
    TVariationModel m;
    TOpenTypeFeature* calt = m.Feature("calt", {"c"});
    TOpenTypeFeatureVariation* v = m.Record(400, 900, {"r"});
    // Allowed, as the record has no alternate for calt yet that could contradict the one for rlig.
    EXPECT_TRUE(m.list.CanReplaceFeature(m.rlig, calt));
    v->Substitutions().AddSubstitution(calt, m.Feature("calt", {"c2"}));
    // The record now leads rlig to lookup r and calt to lookup c2, so the two can no longer stand
    // for each other.
    EXPECT_FALSE(m.list.CanReplaceFeature(m.rlig, calt));
    // This goes the other way, from calt to rlig. The substitution is changed in place and keeps
    // its index 1, so the record names rlig as source twice.
    m.list.ReplaceFeature(calt, m.rlig);
    EXPECT_EQ(v->Substitutions().Items(1)->FeatureFrom(), m.rlig);
}

TEST(FeatureVariations, RecordsRoundTripAndRefuseWhatTheFontLacks)
{
    TVariationModel m;
    TOpenTypeFeatureVariation* v = m.Record(400, 700, {"A"});
    v->Conditions().AddConditionUser(m.wdth, 0, 0.5);
    // Substitutions are saved as feature numbers, so the numbers have to be current before the
    // list is written.
    m.set.Features().UpdateIds();
    TMemoryStream s;
    m.list.SaveToProjectStream(s);
    // 1 record; 2 conditions (axis 0: 400, 700; axis 1: 0, 0.5); 1 substitution (0 -> 1).
    EXPECT_EQ(HexOf(s), QStringLiteral("01 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 79 40 00 00 00 00 "
                                       "00 e0 85 40 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 e0 3f "
                                       "01 00 00 00 00 00 00 00 01 00 00 00"));
    // The second list works on the same set, so the feature numbers read back lead to the very
    // same feature objects.
    TOpenTypeFeatureVariationList back(&m.set);
    // Writing leaves the position at the end. Each stream in this test is rewound before it is
    // read.
    s.SetPosition(0);
    back.LoadFromProjectStream(s);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_TRUE(back.First()->Conditions().Matches(v->Conditions()));
    EXPECT_TRUE(back.First()->Substitutions().Matches(v->Substitutions()));
    EXPECT_EQ(back.First()->Substitutions().First()->FeatureTo(), v->Substitutions().First()->FeatureTo());

    QByteArray bytes = s.Bytes();
    // Byte 8 starts the first condition's axis index, after the record count and the condition
    // count of four bytes each. Only the indexes 0 and 1 exist.
    bytes[8] = 2;  // an axis the font does not have
    TMemoryStream bad;
    bad.WriteBuffer(bytes.constData(), bytes.size());
    bad.SetPosition(0);
    EXPECT_THROW(back.LoadFromProjectStream(bad), EArgumentOutOfRangeException);
    TMemoryStream cut;
    // 30 bytes end in the middle of the second condition's axis index, which takes bytes 28 to 31.
    cut.WriteBuffer(s.Bytes().constData(), 30);
    cut.SetPosition(0);
    EXPECT_THROW(back.LoadFromProjectStream(cut), EReadError);
    TMemoryStream huge;
    // The record count is read as 2147483647, far more than the empty rest of the stream can hold.
    // It has to be refused as a read error, not used to make that many records.
    huge.WriteBuffer("\xff\xff\xff\x7f", 4);
    huge.SetPosition(0);
    EXPECT_THROW(back.LoadFromProjectStream(huge), EReadError);
    bytes = s.Bytes();
    // Bytes 12 to 19 are the first condition's minimum, a double that follows its axis index.
    for (int i = 12; i < 20; ++i)
        bytes[i] = char(0xff);  // the first minimum: not a number
    TMemoryStream nan;
    nan.WriteBuffer(bytes.constData(), bytes.size());
    nan.SetPosition(0);
    EXPECT_THROW(back.LoadFromProjectStream(nan), EReadError);
}

TEST(FeatureVariations, UndoingAnAxisDeletionPutsConditionsBack)
{
    TVariationModel m;
    TOpenTypeFeatureVariation* v = m.Record(400, 700, {"A"});
    // The wdth condition goes in front of the wght one, so the test can tell a return to the old
    // position from a mere append.
    v->Conditions().Insert(0, std::make_unique<TVarCondition>(&m.set));
    v->Conditions().First()->SetAxis(m.wdth);
    v->Conditions().First()->SetMaxValue(0.25);
    // The undo record is written without naming an axis, so the mark has to be set before the
    // call, and the record has to be saved before the conditions are deleted.
    m.wdth->MarkForDeletion();
    TMemoryStream undo;
    m.list.SaveToUndoStreamAxis(undo);
    // Only the conditions in the list go. The axis stays in the font, so the undo record can still
    // find it by its index.
    m.list.DeleteVariationAxis(m.wdth->ItemIndex());
    EXPECT_EQ(v->Conditions().GetDisplayName(), QStringLiteral("(wght: 400 to 700)"));
    undo.SetPosition(0);
    m.list.LoadFromUndoStreamAxis(undo);
    EXPECT_EQ(v->Conditions().GetDisplayName(), QStringLiteral("(wdth: 0 to 0.25) (wght: 400 to 700)"));
}

// Found by fuzzing: an undo record with a range end that is no number made the split
// of overlapping records run without end.
TEST(FeatureVariations, RangeEndsThatAreNoNumberAreRefused)
{
    TVariationModel m;
    m.Record(100, 900, {"A"});
    m.Record(100, 900, {"B"}, m.wdth);
    const QByteArray undo = QByteArray::fromBase64("AQAAAAAAAAABAAAAAAAAAP////////////////////////8AAE5AAIAAAAAAXkAAAAAoAA==");
    TMemoryStream s;
    s.WriteBuffer(undo.constData(), undo.size());
    s.SetPosition(0);
    // The bad value is stopped while reading, before it can get into a condition.
    EXPECT_THROW(m.list.LoadFromUndoStreamAxis(s), EReadError);
    // The setter takes the value without that check, so the split has to cope with it by itself.
    // Ordered comparisons with a NaN are false, which can keep a loop that waits for ranges to
    // come apart from ending.
    m.list.Items(1)->Conditions().First()->SetMinValue(std::nan(""));
    m.Record(0.2, 0.8, {"C"}, m.wdth);
    SplitOverlappingVariations(m.list);  // ends; the range that is no number overlaps nothing
    // Three records go in, and the split neither adds nor merges any.
    EXPECT_EQ(m.list.Count(), 3);
}

TEST(FeatureVariations, CopiesFindAxesAndFeaturesByPosition)
{
    TVariationModel a;
    TVariationModel b;
    TOpenTypeFeatureVariation* v = a.Record(400, 700, {"A"});
    b.Feature("rlig", {});  // b's feature list: rlig and this one, as a's
    // Positions carry the references across fonts. In a, the source is feature 0 and the alternate
    // feature 1, so b needs a feature at index 1 before the copy is made.
    b.list.Assign(a.list);
    ASSERT_EQ(b.list.Count(), 1);
    const TOpenTypeFeatureVariation* copy = b.list.First();
    EXPECT_EQ(copy->Conditions().First()->Axis(), b.wght);
    EXPECT_EQ(copy->Substitutions().First()->FeatureFrom(), b.rlig);
    EXPECT_EQ(copy->Substitutions().First()->FeatureTo(), b.set.Features().Items(1));

    // A record copied within one set brings a new alternate with the lookups.
    TOpenTypeFeatureVariation* clone = a.list.AddVariation();
    clone->Assign(v);
    EXPECT_EQ(a.Lookups(clone), QStringLiteral("A"));
    // The alternate is not shared within a set, so a later change to the lookups of one record's
    // alternate leaves the other record alone.
    EXPECT_NE(clone->Substitutions().First()->FeatureTo(), v->Substitutions().First()->FeatureTo());
    EXPECT_TRUE(a.set.Features().HasUniqueName(*clone->Substitutions().First()->FeatureTo()));
    TOpenTypeFeatureVariation* none = a.list.AddVariation();
    // A record without conditions and substitutions cannot be the source of a copy: the call
    // raises.
    EXPECT_THROW(clone->Assign(none), EArgumentOutOfRangeException);
}

// Build makes one run record per referenced feature, in the order of the references. FindByFeature
// gives the index in that order, or -1 for a feature that is not there.
TEST(FeatureVariations, ShapingRecordsFollowTheSubstitutions)
{
    TVariationModel m;
    TOpenTypeFeature* liga = m.Feature("liga", {"l"});
    TOpenTypeFeatureReferenceList features(&m.set);
    features.AddReference(m.rlig);
    features.AddReference(liga);
    TOpenTypeFeatureExList run(&m.set);
    run.Build(features);
    EXPECT_EQ(run.FindByFeature(liga), 1);
    EXPECT_EQ(run.FindByFeature(nullptr), -1);
    TOpenTypeFeature* alternate = m.Feature("liga", {"l2"});
    // Stands in for a matching variation that sends liga to its alternate for this run.
    run.Items(1)->TargetFeature = alternate;
    run.Items(1)->TargetLookups = &alternate->Lookups();
    // Undoes the redirection: there is no target feature any more, and the lookups are again those
    // of the feature itself. Without it the next run would still use l2.
    run.ResetTargetLookups();
    EXPECT_EQ(run.Items(1)->TargetFeature, nullptr);
    EXPECT_EQ(run.Items(1)->TargetLookups, &liga->Lookups());
}

// --- splitting -------------------------------------------------------------------------

struct TSplitCase {
    std::vector<std::tuple<double, double, const char*>> records;  // user ranges on wght, lookups
    // The expected list in the form Describe gives, so the order of the records and of the lookups
    // inside an overlap both count.
    const char* after;
};

TEST(FeatureVariationSplit, OverlapsBecomeRecordsOfTheirOwn)
{
    const std::vector<TSplitCase> cases = {
        {{{0, 0.6, "A"}, {0.4, 1, "B"}}, "0..0.4:A | 0.4..0.6:B A | 0.6..1:B"},
        {{{0, 1, "A"}, {0.2, 0.5, "B"}}, "0..0.2:A | 0.2..0.5:B A | 0.5..1:A"},
        {{{0.2, 0.5, "A"}, {0.2, 0.8, "B"}}, "0.2..0.5:A B | 0.5..0.8:B"},
        {{{0.2, 0.8, "A"}, {0.2, 0.5, "B"}}, "0.5..0.8:A | 0.2..0.5:B A"},
        {{{0.2, 0.8, "A"}, {0.5, 0.8, "B"}}, "0.2..0.5:A | 0.5..0.8:B A"},
        {{{0.5, 0.8, "A"}, {0.2, 0.8, "B"}}, "0.5..0.8:A B | 0.2..0.5:B"},
        {{{0.5, 0.8, "A"}, {0.2, 1, "B"}}, "0.5..0.8:A B | 0.2..0.5:B | 0.8..1:B"},
        {{{0.5, 1, "A"}, {0.2, 0.8, "B"}}, "0.5..0.8:A B | 0.2..0.5:B | 0.8..1:A"},
        {{{0.2, 0.5, "A"}, {0.5, 0.8, "B"}}, "0.2..0.5:A | 0.5..0.8:B"},  // touching only
        {{{0.2, 0.5, "A"}, {0.2, 0.5, "B"}}, "0.2..0.5:A B"},             // identical: merged
    };
    for (const TSplitCase& c : cases) {
        TVariationModel m;
        // On an axis with minimum and default 0 and maximum 1, user and normalized values are the
        // same. It is the third axis of the font.
        TVariationAxis* unit = testaxes::AddAxis(m.font.Font().VariationAxes(), "unit", 0, 0, 1);
        for (const auto& [min, max, lookups] : c.records)
            m.Record(min, max, {QString::fromLatin1(lookups)}, unit);
        SplitOverlappingVariations(m.list);
        EXPECT_EQ(m.Describe(unit), QString::fromLatin1(c.after)) << c.after;
    }
}

// On wght the ranges share 600 to 900, but on wdth 0 to 0.3 and 0.5 to 1 never meet. No location
// matches both records, so one axis apart is enough to leave them whole.
TEST(FeatureVariationSplit, RecordsApartOnOneSharedAxisStayApart)
{
    TVariationModel m;
    TOpenTypeFeatureVariation* p = m.Record(400, 900, {"A"});
    TOpenTypeFeatureVariation* q = m.Record(600, 900, {"B"});
    p->Conditions().AddConditionUser(m.wdth, 0, 0.3);
    q->Conditions().AddConditionUser(m.wdth, 0.5, 1);
    SplitOverlappingVariations(m.list);
    EXPECT_EQ(m.Describe(), QStringLiteral("400..900:A | 600..900:B"));
}

TEST(FeatureVariationSplit, ARecordWithoutSubstitutionsOnlyLosesRange)
{
    TVariationModel m;
    // The end is 700, normalized 0.6.
    m.Record(0, 0.6 * 500 + 400, {"A"});
    TOpenTypeFeatureVariation* bare = m.list.AddVariation();
    bare->Conditions().AddConditionUser(m.wght, 500, 900);
    const int32_t features = m.set.Features().Count();
    SplitOverlappingVariations(m.list);
    EXPECT_EQ(m.Describe(), QStringLiteral("0..500:A | 500..700:-"));
    // No alternate is made for the overlap, because the bare record has no substitution to join
    // with A's.
    EXPECT_EQ(m.set.Features().Count(), features);
}

// fontTools overlays the same records (first match wins in both): at a point inside
// every part of the axis, both give the same lookups (as a set: the two order the
// lookups of an overlap differently).
const char* const kPythonOverlay = R"(
import sys
from fontTools.varLib.featureVars import overlayFeatureVariations
for line in sys.stdin.read().split('\n'):
    if not line.strip(): continue
    records, points = line.split('|')
    conds = []
    for r in records.split(';'):
        lo, hi, names = r.split(':')
        conds.append(([{'unit': (float(lo), float(hi))}], {n: n for n in names.split()}))
    boxes = overlayFeatureVariations(conds)
    out = []
    for p in map(float, points.split()):
        found = '-'
        for box, subs in boxes:
            lo, hi = box['unit']
            if lo <= p <= hi:
                found = ' '.join(sorted({n for s in subs for n in s.values()}))
                break
        out.append(found)
    print(','.join(out))
)";

TEST(FeatureVariationSplit, FirstMatchesAgreeWithFontToolsOverlay)
{
    const std::vector<std::vector<std::tuple<double, double, const char*>>> cases = {
        {{0, 0.6, "A"}, {0.4, 1, "B"}},
        {{0, 1, "A"}, {0.2, 0.5, "B"}, {0.4, 0.9, "C"}},
        {{0.1, 0.3, "A"}, {0.2, 0.7, "B"}, {0.6, 0.8, "C"}, {0, 1, "D"}},
        {{0.5, 1, "A"}, {0.25, 0.75, "B"}, {0, 0.5, "C"}},
    };
    QString input;
    std::vector<std::vector<double>> points;
    for (const auto& records : cases) {
        // The ends of the axis are added so that stretches outside the records are tested too.
        std::vector<double> bounds = {0, 1};
        QStringList parts;
        for (const auto& [min, max, lookups] : records) {
            bounds.push_back(min);
            bounds.push_back(max);
            parts << QStringLiteral("%1:%2:%3").arg(min).arg(max).arg(QString::fromLatin1(lookups));
        }
        std::sort(bounds.begin(), bounds.end());
        std::vector<double> mids;
        QStringList text;
        // Takes the middle of each part between neighbouring bounds and skips bounds that occur
        // twice. For the first case 0, 0, 0.4, 0.6, 1, 1 gives 0.2, 0.5 and 0.8. Middles avoid the
        // shared bounds, where two neighbours match and the order of the records would decide.
        for (size_t i = 0; i + 1 < bounds.size(); ++i)
            if (bounds[i + 1] - bounds[i] > 1e-6) {
                mids.push_back((bounds[i] + bounds[i + 1]) / 2);
                text << QString::number(mids.back());
            }
        points.push_back(mids);
        // One line per case, such as "0:0.6:A;0.4:1:B|0.2 0.5 0.8", which the script answers with
        // one line of its own.
        input += parts.join(QLatin1Char(';')) + QLatin1Char('|') + text.join(QLatin1Char(' ')) + QLatin1Char('\n');
    }
    const QStringList expected = PythonOutput(QString::fromLatin1(kPythonOverlay), input).trimmed().split(QLatin1Char('\n'));
    // Has to stop the test, since the loop below reads one expected line per case.
    ASSERT_EQ(expected.size(), qsizetype(cases.size())) << expected.join(QLatin1Char('\n')).toStdString();
    for (size_t k = 0; k < cases.size(); ++k) {
        TVariationModel m;
        TVariationAxis* unit = testaxes::AddAxis(m.font.Font().VariationAxes(), "unit", 0, 0, 1);
        for (const auto& [min, max, lookups] : cases[k])
            m.Record(min, max, {QString::fromLatin1(lookups)}, unit);
        SplitOverlappingVariations(m.list);
        QStringList ours;
        for (double p : points[k]) {
            // The tested point is the third coordinate, because unit was added after wght and
            // wdth.
            const TLayerInterpolated at(TVarTuple{0, 0, p});
            QStringList names = TVariationModel::Lookups(m.list.FindReplacement(at, ltGSUB)).split(QLatin1Char(' '));
            // The script prints a sorted set of names, so the names found here are sorted and
            // freed of repeats before the comparison. A point without a record gives "-" on both
            // sides.
            names.sort();
            names.removeDuplicates();
            ours << names.join(QLatin1Char(' '));
        }
        EXPECT_EQ(ours.join(QLatin1Char(',')), expected[qsizetype(k)]) << input.split(QLatin1Char('\n'))[k].toStdString();
    }
}

} // namespace
} // namespace vellumite
