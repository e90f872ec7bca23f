// Regions and their scalars: the plain scalar against fontTools' supportScalar on
// random locations, the extrapolating scalar on the edge cases of both axis sides,
// shared tuples and region comparisons.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <random>

#include "support/python_reference.h"
#include "variations/variation_regions.h"

namespace vellumite {
namespace {

TVarTuple T(std::initializer_list<double> v) { return TVarTuple(v); }

TVariationAxis* AddAxis(TVariationAxes& aAxes, const char* aTag, double aMin, double aDef, double aMax)
{
    TVariationAxis* a = aAxes.AddVariationAxis(-1);
    a->InitByTag(QString::fromLatin1(aTag));
    a->minValue = aMin;
    a->defaultValue = aDef;
    a->maxValue = aMax;
    return a;
}

double Plain(std::initializer_list<double> s, std::initializer_list<double> p, std::initializer_list<double> e,
             double v)
{
    return CalcRegionScalar(T({v}), T(s), T(p), T(e));
}

TEST(PlainScalar, OneAxisRegionAlongItsFlanks)
{
    EXPECT_DOUBLE_EQ(Plain({0}, {1}, {1}, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(Plain({0}, {1}, {1}, 1), 1);
    EXPECT_DOUBLE_EQ(Plain({0}, {1}, {1}, 0), 0);
    EXPECT_DOUBLE_EQ(Plain({0}, {1}, {1}, -0.2), 0);
    EXPECT_DOUBLE_EQ(Plain({0}, {0.5}, {1}, 0.75), 0.5);   // falling flank (e - v)/(e - p)
    EXPECT_DOUBLE_EQ(Plain({0}, {0.5}, {1}, 0.25), 0.5);   // rising flank (v - s)/(p - s)
    EXPECT_DOUBLE_EQ(Plain({0.2}, {0.6}, {1}, 0.3), 0.25); // start not at 0
    EXPECT_DOUBLE_EQ(Plain({-1}, {-1}, {0}, -0.5), 0.5);
}

TEST(PlainScalar, AxesThatDoNotCount)
{
    // A peak at 0 (within 1e-4) leaves the axis out, wherever the location is.
    EXPECT_DOUBLE_EQ(Plain({0}, {0}, {0}, 0.7), 1);
    EXPECT_DOUBLE_EQ(Plain({0}, {0.00005}, {1}, -0.7), 1);
    EXPECT_DOUBLE_EQ(Plain({0}, {0.0002}, {1}, -0.7), 0);
    // Crossing zero with a non-zero peak, and ill-formed ranges, are ignored.
    EXPECT_DOUBLE_EQ(Plain({-0.5}, {0.5}, {1}, -0.9), 1);
    EXPECT_DOUBLE_EQ(Plain({0.5}, {0.2}, {1}, 0.9), 1);
    EXPECT_DOUBLE_EQ(Plain({0}, {0.8}, {0.5}, 0.9), 1);
    // Two axes multiply; one outside gives 0 at once.
    EXPECT_DOUBLE_EQ(CalcRegionScalar(T({0.5, 0.25}), T({0, 0}), T({1, 0.5}), T({1, 1})), 0.25);
    EXPECT_DOUBLE_EQ(CalcRegionScalar(T({0.5, -0.25}), T({0, 0}), T({1, 0.5}), T({1, 1})), 0);
}

TEST(PlainScalar, ShorterRegionIsARangeError)
{
    EXPECT_THROW(CalcRegionScalar(T({0.5, 0.5}), T({0}), T({1}), T({1})), EArgumentOutOfRangeException);
}

class ExtrapolatedScalar : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddAxis(fAxes, "wght", 100, 400, 900);  // both sides
        AddAxis(fAxes, "wdth", 100, 100, 200);  // no negative side
        AddAxis(fAxes, "slnt", -10, 0, 0);      // no positive side
    }
    // The region on one axis (the others at peak 0), at value v there.
    double At(int aAxis, double s, double p, double e, double v)
    {
        TVarTuple start{0, 0, 0}, peak{0, 0, 0}, end{0, 0, 0}, loc{0, 0, 0};
        start.SetItem(aAxis, s);
        peak.SetItem(aAxis, p);
        end.SetItem(aAxis, e);
        loc.SetItem(aAxis, v);
        TVariationRegion region(start, peak, end, &fAxes);
        return region.CalcAxisScalar(loc, true);
    }
    TVariationAxes fAxes;
};

TEST_F(ExtrapolatedScalar, BeyondTheEndsOfAnAxisWithBothSides)
{
    EXPECT_DOUBLE_EQ(At(0, 0, 1, 1, -0.2), 0);  // start 0 is not the axis end -1
    EXPECT_DOUBLE_EQ(At(0, -1, -1, 0, -1.5), 1.5);
    EXPECT_DOUBLE_EQ(At(0, -1, -1, 0, -0.5), 0.5);
    EXPECT_DOUBLE_EQ(At(0, 0, 1, 1, 1.25), 1.25);
    EXPECT_DOUBLE_EQ(At(0, 0, 0.5, 1, 1.25), -0.5);
    EXPECT_DOUBLE_EQ(At(0, -1, -0.5, 0, -1.25), -0.5);  // rising flank continued below the start
    EXPECT_DOUBLE_EQ(At(0, 0, 0.5, 0.8, 1.25), 0);      // does not reach +1
}

TEST_F(ExtrapolatedScalar, ARangeCrossingZeroCountsOneEverywhere)
{
    // Start -0.5, peak 0.5, end 1 crosses zero with a non-zero peak: the axis is left
    // out inside, below and beyond the region alike, as in the plain scalar.
    for (const double v : {-1.5, -0.9, -0.5, 0.0, 0.5, 0.75, 1.0, 1.4})
        EXPECT_DOUBLE_EQ(At(0, -0.5, 0.5, 1, v), 1) << v;
    // The same peak with a start at 0 is an ordinary region.
    EXPECT_DOUBLE_EQ(At(0, 0, 0.5, 1, -0.9), 0);
}

TEST_F(ExtrapolatedScalar, CollapsedSidesMeasureFromZero)
{
    // wdth has no negative side: -1.2 is 20 % of the range below the minimum.
    EXPECT_NEAR(At(1, 0, 1, 1, -1.2), -0.2, 1e-12);
    // slnt has no positive side: +1.3 is 30 % beyond; a region (-1, -1, 0) continues
    // its falling flank: (v - s)/(p - s) with v = 0.3.
    EXPECT_NEAR(At(2, -1, -1, 0, 1.3), -0.3, 1e-12);
    EXPECT_NEAR(At(2, -1, -0.5, 0, 1.3), (0.3 - 0) / (-0.5 - 0), 1e-12);
}

TEST_F(ExtrapolatedScalar, WithoutAxesOrExtrapolationItIsThePlainScalar)
{
    TVariationRegion region(T({0, 0, 0}), T({1, 0, 0}), T({1, 0, 0}), nullptr);
    EXPECT_DOUBLE_EQ(region.CalcAxisScalar(T({1.25, 0, 0}), true), 0);
    TVariationRegion withAxes(T({0, 0, 0}), T({1, 0, 0}), T({1, 0, 0}), &fAxes);
    EXPECT_DOUBLE_EQ(withAxes.CalcAxisScalar(T({1.25, 0, 0}), false), 0);
    EXPECT_DOUBLE_EQ(withAxes.CalcAxisScalar(T({1.25, 0, 0}), true), 1.25);
    // Inside the region both agree; a zero factor on one axis does not stop the others.
    EXPECT_DOUBLE_EQ(withAxes.CalcAxisScalar(T({0.5, 0.3, -0.2}), true), 0.5);
    TVariationRegion twoAxes(T({0, 0, 0}), T({1, 1, 0}), T({1, 1, 0}), &fAxes);
    // wdth has no negative side: -0.5 lies half the range below its minimum, 0.5 from
    // the start, and the rising flank continues there.
    EXPECT_DOUBLE_EQ(twoAxes.CalcAxisScalar(T({1.5, -0.5, 0}), true), 0.75);
    // A region that does not reach the end gives 0 there; the other axes still multiply.
    TVariationRegion notToTheEnd(T({0, 0, 0}), T({0.5, 1, 0}), T({0.8, 1, 0}), &fAxes);
    EXPECT_DOUBLE_EQ(notToTheEnd.CalcAxisScalar(T({1.25, 0.5, 0}), true), 0);
}

TEST(PlainScalar, EqualsFontToolsSupportScalarOnRandomRegions)
{
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    QJsonArray cases;
    std::vector<double> ours;
    for (int n = 0; n < 400; ++n) {
        const int axes = 1 + n % 3;
        TVarTuple s, p, e, loc;
        QJsonArray js, jp, je, jl;
        for (int a = 0; a < axes; ++a) {
            // A well-formed range on one side of zero, sometimes independent of the axis.
            double x = std::fabs(unit(random)), y = std::fabs(unit(random)), z = std::fabs(unit(random));
            double lo = std::min({x, y, z}), hi = std::max({x, y, z}), mid = x + y + z - lo - hi;
            if (n % 5 == 0)
                lo = 0;
            if (random() % 2) {
                std::swap(lo, hi);
                lo = -lo, hi = -hi, mid = -mid;
            }
            if (random() % 7 == 0)
                mid = 0, lo = 0, hi = 0;
            s.Add(lo), p.Add(mid), e.Add(hi), loc.Add(unit(random));
            js.append(lo), jp.append(mid), je.append(hi), jl.append(loc.Last());
        }
        ours.push_back(CalcRegionScalar(loc, s, p, e));
        cases.append(QJsonArray{js, jp, je, jl});
    }
    const QString script = QStringLiteral(
        "import json,sys\n"
        "from fontTools.varLib.models import supportScalar\n"
        "for s,p,e,l in json.load(sys.stdin):\n"
        "    loc={str(i):v for i,v in enumerate(l)}\n"
        "    sup={str(i):(s[i],p[i],e[i]) for i in range(len(l))}\n"
        "    print(repr(supportScalar(loc,sup)))\n");
    const QStringList lines =
        PythonOutput(script, QString::fromUtf8(QJsonDocument(cases).toJson(QJsonDocument::Compact))).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(ours.size()));
    int zeros = 0, partial = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        const double theirs = lines[static_cast<qsizetype>(i)].toDouble();
        EXPECT_NEAR(ours[i], theirs, 1e-12) << "case " << i;
        zeros += theirs == 0;
        partial += theirs > 0 && theirs < 1;
    }
    // The cases reach all three outcomes.
    EXPECT_GT(zeros, 50);
    EXPECT_GT(partial, 50);
}

TEST(Regions, OrderWithKeepsMinimumAndMaximum)
{
    TVarTuple a{0.5, -1, 0.2}, b{0.1, 0, 0.2};
    OrderWith(a, b);
    EXPECT_EQ(a.ToArray(), (std::vector<double>{0.1, -1, 0.2}));
    EXPECT_EQ(b.ToArray(), (std::vector<double>{0.5, 0, 0.2}));
}

// Masters nearest the default first; those at the same distance in the order of their
// locations, whatever order the list named them in (a font's tables may name them in
// any order, and what is written must not follow it).
TEST(Regions, SortByOriginOrdersEqualDistancesByLocation)
{
    TVariationAxes axes;
    AddAxis(axes, "wght", 100, 400, 900);
    AddAxis(axes, "wdth", 50, 100, 200);
    TFontMasters masters{&axes};
    TFontMaster* origin = masters.AddDefault();
    const std::vector<TVarTuple> sorted = {T({-1, 0}),  T({0, -1}), T({0, 1}), T({1, 0}),
                                           T({-1, -1}), T({-1, 1}), T({1, -1}), T({1, 1})};
    std::vector<TFontMaster*> list;
    for (const TVarTuple& t : sorted)
        list.push_back(masters.AddMaster(t));
    const std::vector<TFontMaster*> expected = list;
    std::mt19937 random(84);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(list.begin(), list.end(), random);
        SortByOrigin(list, *origin);
        EXPECT_EQ(list, expected) << "round " << round;
    }
}

TEST(Regions, EqualsHoldsAndExtremeTuples)
{
    TVariationRegion r(T({0, -0.5}), T({0.5, -0.5}), T({1, 0}), nullptr);
    TVariationRegion copy;
    copy.Assign(r);
    EXPECT_TRUE(r.EqualsEx(copy));
    EXPECT_TRUE(r.HoldsRegion(copy, -1));
    TVariationRegion near(T({0.00005, -0.5}), T({0.5, -0.5}), T({1, 0}), nullptr);
    EXPECT_TRUE(r.EqualsEx(near));
    TVariationRegion lower(T({-0.1, -0.5}), T({0.5, -0.5}), T({1, 0}), nullptr);
    EXPECT_FALSE(r.HoldsRegion(lower, -1));
    EXPECT_TRUE(r.HoldsRegion(lower, 0));  // the differing axis ignored
    EXPECT_TRUE(lower.HoldsRegion(r, -1));
    const TVarTuple *far = nullptr, *close = nullptr;
    EXPECT_TRUE(r.GetExtremeTuples(far, close));
    EXPECT_EQ(close, &r.StartTuple());  // |start| 0.5 < |end| 1
    EXPECT_EQ(far, &r.EndTuple());
    TVariationRegion even(T({-1}), T({0}), T({1}), nullptr);
    even.GetExtremeTuples(far, close);
    EXPECT_EQ(close, &even.EndTuple());  // equal distances: the end counts as close
}

// The inline rounding gives what RoundValue gives, clamped to int32: halves to even on
// both sides of 0, next to the fast road's limit and beyond it.
TEST(Regions, RoundVariationValueIsRoundValueClamped)
{
    std::vector<double> values = {0, -0.0, 0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 0.49999999999999994, -0.49999999999999994,
                                  3.7, -3.7, 1e-300, 32767.5, -32768.5, 2147483645.5, 2147483646.5, -2147483646.5,
                                  2147483646.9, 2147483647.0, -2147483647.0, 2147483647.5, -2147483648.5, 1e12, -1e12};
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> any(-70000, 70000);
    for (int i = 0; i < 1000; ++i) values.push_back(any(random));
    for (int i = -8; i <= 8; ++i) values.push_back(i / 4.0);
    for (double v : values)
        EXPECT_EQ(RoundVariationValue(v), std::clamp<int64_t>(RoundValue(v), INT32_MIN, INT32_MAX)) << v;
}

TEST(SharedTuples, ForceReusesTuplesWithinTolerance)
{
    TVarTuples tuples;
    EXPECT_EQ(tuples.Force(T({1, 0})), 0);
    EXPECT_EQ(tuples.Force(T({0, 1})), 1);
    EXPECT_EQ(tuples.Force(T({1.00005, 0})), 0);
    EXPECT_EQ(tuples.Force(T({1.0002, 0})), 2);
    EXPECT_EQ(tuples.Force(T({1})), 3);  // another count is another tuple
}

TEST(SharedTuples, WrittenAsF2Dot14AndReadBack)
{
    TVarTuples tuples;
    tuples.Force(T({1, -1}));
    tuples.Force(T({0.5, -0.000030517578125}));  // half a unit rounds to even: 0
    tuples.Force(T({2.5, -3}));                  // clamped
    TMemoryStream out;
    tuples.SaveToStream(out);
    EXPECT_EQ(ToHex(out.Bytes()), QStringLiteral("4000c000" "20000000" "7fff8000"));
    TPointerStream in(out.Memory(), out.Size());
    TVarTuples back;
    back.LoadFromStream(in, 3, 2);
    ASSERT_EQ(back.Count(), 3);
    EXPECT_DOUBLE_EQ(back[1]->Items(0), 0.5);
    EXPECT_DOUBLE_EQ(back[0]->Items(1), -1);
    TPointerStream shortIn(out.Memory(), out.Size() - 1);
    TVarTuples none;
    EXPECT_THROW(none.LoadFromStream(shortIn, 3, 2), EReadError);
    EXPECT_EQ(none.Count(), 0);
}

} // namespace
} // namespace vellumite
