/*
 * Evaluates short arithmetic texts to 32-bit integers and checks both the results and the
 * questions asked along the way. Names and functions that are not built in go to a callback,
 * played by TResolver, which looks them up in a fixed table and records the calls. Comparing these
 * records shows how a text was split, even when it turns out invalid. Further tests cover a
 * callback that is null, throws or returns unusable numbers, and the limit on nesting. After a
 * failure the same evaluator can be used again.
 */
#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>

#include <optional>
#include <stdexcept>

#include "foundation/metric_expressions.h"

using namespace vellumite;

namespace {

// Resolves the names the cases use and records every call as
// "function[param|param]"; the value of self() is 50.
struct TResolver {
    // A plain name arrives as a parameter of an empty function, so A has the key "[A]", while
    // rsb(A, Bold) has "rsb[A|Bold]". A key not listed here makes the expression invalid.
    QHash<QString, double> Values{
        {QStringLiteral("[A]"), 100},          {QStringLiteral("[B]"), 30},
        {QStringLiteral("[A-10]"), 7},         {QStringLiteral("[A B]"), 55},
        {QStringLiteral("[A.sc]"), 11},        {QStringLiteral("[uni0041]"), 12},
        {QStringLiteral("[min]"), 9},          {QStringLiteral("lsb[o]"), 15},
        {QStringLiteral("lsb[]"), 3},          {QStringLiteral("rsb[A|Bold]"), 21},
        {QStringLiteral("self[]"), 50},        {QStringLiteral("[Aé_1]"), 13},
    };
    QStringList Calls;
    QList<TExpressionDestination> Destinations;

    // The callback keeps a pointer to this resolver, which must therefore outlive the expression
    // using it.
    TBasicExpressionCallback Callback() {
        return [this](TBasicExpression&, TExpressionDestination aDestination, const QString& aFunction,
                      const QStringList& aParams, bool& aValid, double& aValue) {
            const QString key = aFunction + u'[' + aParams.join(u'|') + u']';
            Calls << key;
            Destinations << aDestination;
            // aValid decides; for an unknown key aValue is left untouched.
            aValid = Values.contains(key);
            if (aValid) aValue = Values.value(key);
        };
    }
};

struct TCase {
    const char16_t* Text;
    std::optional<int32_t> Result;  // nullopt: invalid
    const char16_t* Calls;          // the callback's calls, joined by spaces
};

} // namespace

TEST(MetricExpressions, EveryFormEvaluatesAsWritten)
{
    // A hyphen belongs to a name when no blank precedes it: "A-10" is one name with the value 7,
    // while "A -10" is 100 - 10 = 90. A function needs its parenthesis directly behind it, so "min
    // (3,5)" looks up a name "min" and then fails on the rest. Built-in names are matched by exact
    // case, which sends "Min" to the resolver. "+=10" adds to self(), 50 + 10 = 60, but just at
    // the very start of the text: a leading blank makes it invalid.
    const TCase cases[] = {
        // numbers and signs
        {u"12", 12, u""},
        {u" 12 ", 12, u""},
        {u"+12", 12, u""},
        {u"-12", -12, u""},
        {u"--12", 12, u""},
        {u"1.", 1, u""},
        {u"1.25*4", 5, u""},
        // rounding, halves to even
        {u"7/2", 4, u""},
        {u"5/2", 2, u""},
        {u"1.5", 2, u""},
        {u"2.5", 2, u""},
        {u"3.5", 4, u""},
        {u"-2.5", -2, u""},
        {u"-3.5", -4, u""},
        {u"2.5000001", 3, u""},
        // division by zero
        {u"1/0", std::nullopt, u""},
        {u"1/(2-2)", std::nullopt, u""},
        {u"0/5", 0, u""},
        // precedence and associativity
        {u"2 * (3 + 4)", 14, u""},
        {u"2 * 3 + 4", 10, u""},
        {u"10-2-3", 5, u""},
        {u"100/10/5", 2, u""},
        {u"2+3*4-6/2", 11, u""},
        // built-in functions
        {u"min(3,5)", 3, u""},
        {u"min(5,3)", 3, u""},
        {u"max( 3 , 5 )", 5, u""},
        {u"max(5,3)", 5, u""},
        {u"abs(-4)", 4, u""},
        {u"abs( 4 )", 4, u""},
        {u"min(max(1,2),abs(-7))", 2, u""},
        {u"min (3,5)", std::nullopt, u"[min]"},
        {u"Min(3,5)", std::nullopt, u"Min[]"},
        {u"MAX(3,5)", std::nullopt, u"MAX[]"},
        {u"min(3 5)", std::nullopt, u""},
        {u"min(3,5", std::nullopt, u""},
        // malformed texts
        {u"3 4", std::nullopt, u""},
        {u"(1", std::nullopt, u""},
        {u"1)", std::nullopt, u""},
        {u"abs(1", std::nullopt, u""},
        {u"", std::nullopt, u""},
        {u"   ", std::nullopt, u""},
        {u"1 +", std::nullopt, u""},
        {u"*2", std::nullopt, u""},
        {u"1\t+2", std::nullopt, u""},
        {u"1 % 2", std::nullopt, u""},
        // prefixes
        {u"+=10", 60, u"self[]"},
        {u"-=4", 46, u"self[]"},
        {u"=A", 100, u"[A]"},
        {u"=+=1", std::nullopt, u""},
        {u" +=10", std::nullopt, u""},
        // names
        {u"A", 100, u"[A]"},
        {u"A-10", 7, u"[A-10]"},
        {u"A - 10", 90, u"[A]"},
        {u"A -10", 90, u"[A]"},
        {u"A+B", 130, u"[A] [B]"},
        {u"B*2-A", -40, u"[B] [A]"},
        {u"A.sc", 11, u"[A.sc]"},
        {u"uni0041", 12, u"[uni0041]"},
        {u"Aé_1", 13, u"[Aé_1]"},
        {u"C", std::nullopt, u"[C]"},
        {u"1A", std::nullopt, u""},
        // quoted names
        {u"\"A B\"", 55, u"[A B]"},
        {u"\"A B\"+1", 56, u"[A B]"},
        {u"\"A B", std::nullopt, u"[A B]"},
        {u"lsb(\"A B\")", std::nullopt, u"lsb[]"},
        {u"lsb(\"o\")", 15, u"lsb[o]"},
        {u"lsb(\"o)", std::nullopt, u"lsb[]"},
        // functions handed to the resolver
        {u"lsb(o)", 15, u"lsb[o]"},
        {u"lsb( o )", 15, u"lsb[o]"},
        {u"lsb()", 3, u"lsb[]"},
        {u"lsb( , )", 3, u"lsb[]"},
        {u"max(lsb(o), 20)", 20, u"lsb[o]"},
        {u"rsb(A, Bold)", 21, u"rsb[A|Bold]"},
        {u"rsb(A Bold)", std::nullopt, u"rsb[A]"},
        {u"lsb(o", std::nullopt, u"lsb[o]"},
        {u"lsb (o)", std::nullopt, u"[lsb]"},
        // results a 32-bit value cannot hold
        {u"2147483647", 2147483647, u""},
        {u"-2147483648", -2147483647 - 1, u""},
        {u"2147483648", std::nullopt, u""},
        {u"99999999999999999999999", std::nullopt, u""},
    };
    for (const TCase& c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        // Adds the expression to the failure output, since all cases share the same lines of code.
        SCOPED_TRACE(text.toStdString());
        // A new resolver for each case, so that Calls holds the questions of that case alone.
        TResolver resolver;
        TBasicExpression e(resolver.Callback(), edRSB);
        const bool valid = e.Process(text);
        EXPECT_EQ(valid, c.Result.has_value());
        // A mismatch in validity is already reported above; the guard keeps an empty optional from
        // being read.
        if (valid && c.Result) {
            EXPECT_EQ(e.Value(), *c.Result);
        }
        // Compared for invalid cases too: a name with an unclosed quote is still looked up before
        // the text is refused.
        EXPECT_EQ(resolver.Calls.join(u' '), QString::fromUtf16(c.Calls));
    }
}

TEST(MetricExpressions, TheResolverIsToldTheMetricBeingComputed)
{
    for (const TExpressionDestination d : {edLSB, edRSB, edAW, edTSB, edBSB, edAH}) {
        TResolver resolver;
        TBasicExpression e(resolver.Callback(), d);
        ASSERT_TRUE(e.Process(QStringLiteral("A+lsb(o)")));
        // 100 for A plus 15 for lsb(o). The name and the function are separate calls, and both
        // must be given the destination.
        EXPECT_EQ(e.Value(), 115);
        ASSERT_EQ(resolver.Destinations.size(), 2);
        EXPECT_EQ(resolver.Destinations[0], d);
        EXPECT_EQ(resolver.Destinations[1], d);
        EXPECT_EQ(e.Destination(), d);
    }
}

TEST(MetricExpressions, WithoutResolverEveryNameIsInvalid)
{
    TBasicExpression e(nullptr, edLSB);
    EXPECT_TRUE(e.Process(QStringLiteral("1+2")));
    EXPECT_EQ(e.Value(), 3);
    EXPECT_FALSE(e.Process(QStringLiteral("A")));
    EXPECT_FALSE(e.Process(QStringLiteral("\"A\"")));
    EXPECT_FALSE(e.Process(QStringLiteral("lsb(A)")));
    // Invalid although no name is written, because "+=" needs the current value from self().
    EXPECT_FALSE(e.Process(QStringLiteral("+=1")));
    // The evaluator is reusable: a failure does not stick.
    EXPECT_TRUE(e.Process(QStringLiteral("min(4,2)")));
    EXPECT_EQ(e.Value(), 2);
}

TEST(MetricExpressions, AResolverThatRaisesMakesTheExpressionInvalid)
{
    // Counts across both callbacks. Each is asked once, for A, and the later "7" needs no
    // resolver, which makes 2 in the end.
    int calls = 0;
    const TBasicExpressionCallback raisingEngine = [&](TBasicExpression&, TExpressionDestination, const QString&,
                                                       const QStringList&, bool&, double&) {
        ++calls;
        throw Exception(QStringLiteral("no such glyph"));
    };
    // std::runtime_error stands for exceptions from outside the program's own hierarchy, which
    // must be caught as well.
    const TBasicExpressionCallback raisingOther = [&](TBasicExpression&, TExpressionDestination, const QString&,
                                                      const QStringList&, bool&, double&) {
        ++calls;
        throw std::runtime_error("anything");
    };
    for (const auto& callback : {raisingEngine, raisingOther}) {
        TBasicExpression e(callback, edAW);
        // Starts as true, so that a Process that threw before assigning could not pass as invalid.
        bool valid = true;
        EXPECT_NO_THROW(valid = e.Process(QStringLiteral("1+A")));
        EXPECT_FALSE(valid);
        EXPECT_TRUE(e.Process(QStringLiteral("7")));
        EXPECT_EQ(e.Value(), 7);
    }
    EXPECT_EQ(calls, 2);
}

TEST(MetricExpressions, AResultThatIsNoNumberIsInvalid)
{
    // The callback claims these values are valid, so the evaluator itself must refuse them: none
    // of them can be turned into a 32-bit integer.
    for (const double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 1e300}) {
        TBasicExpression e([v](TBasicExpression&, TExpressionDestination, const QString&, const QStringList&,
                               bool& aValid, double& aValue) { aValid = true; aValue = v; },
                           edLSB);
        EXPECT_FALSE(e.Process(QStringLiteral("A"))) << v;
    }
}

TEST(MetricExpressions, NestingIsBounded)
{
    // Builds, for example, "((1))" from n = 2 and a pair of parentheses.
    const auto nested = [](int n, const QString& open, const QString& close) {
        return open.repeated(n) + u'1' + close.repeated(n);
    };
    TBasicExpression e(nullptr, edLSB);
    // Each parenthesis, function or sign is one level; the number itself is one more.
    const int deepest = TBasicExpression::MaxNestingDepth - 1;
    // These parentheses and the number inside together use up exactly MaxNestingDepth levels, so
    // the next line, with one more, must fail.
    EXPECT_TRUE(e.Process(nested(deepest, QStringLiteral("("), QStringLiteral(")"))));
    EXPECT_EQ(e.Value(), 1);
    EXPECT_FALSE(e.Process(nested(deepest + 1, QStringLiteral("("), QStringLiteral(")"))));
    EXPECT_TRUE(e.Process(nested(deepest, QStringLiteral("abs("), QStringLiteral(")"))));
    EXPECT_FALSE(e.Process(nested(deepest + 1, QStringLiteral("abs("), QStringLiteral(")"))));
    EXPECT_TRUE(e.Process(QStringLiteral("-").repeated(deepest) + u'1'));
    // An odd number of minus signs gives -1. This relies on MaxNestingDepth being even; with an
    // odd depth the signs would cancel and the expected value would be 1.
    EXPECT_EQ(e.Value(), -1);
    EXPECT_FALSE(e.Process(QStringLiteral("-").repeated(deepest + 1) + u'1'));
    // Far beyond the bound, nothing runs the stack out.
    EXPECT_FALSE(e.Process(nested(200000, QStringLiteral("("), QStringLiteral(")"))));
    // Each level closes with ",1)", so the text is well formed and is refused for its depth alone.
    EXPECT_FALSE(e.Process(nested(200000, QStringLiteral("min("), QStringLiteral(",1)"))));
    EXPECT_FALSE(e.Process(QStringLiteral("+-").repeated(200000) + u'1'));
    // Long flat texts are no nesting.
    EXPECT_TRUE(e.Process(QStringLiteral("1+").repeated(100000) + u'1'));
    // 100000 ones from the repeated part plus the last one. A long sum must not use up a level for
    // each term.
    EXPECT_EQ(e.Value(), 100001);
}
