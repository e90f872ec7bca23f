/*
 * Evaluates a short arithmetic text to a 32-bit integer by recursive descent. Process rewrites the
 * assignment prefixes, resets the state and starts the scanner; Expression, Term and Factor then
 * consume one token of lookahead, held in the token fields. Names, function calls and quoted
 * strings are left to the callback, which supplies their value. Errors set fFailed and parsing
 * runs on until it unwinds, so a result counts only when Process returns true.
 */
#include "foundation/metric_expressions.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/numeric.h"

namespace vellumite {

namespace {

bool IsAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A character of a name after its first: any letter, '-', '.', '_' and the digits.
bool IsNameChar(QChar c, bool aFirst)
{
    // Because '-' belongs to names, "a-b" is one name; a subtraction after a bare name needs a
    // space before the sign, as in "a -b".
    return c.isLetter() || c == u'-' || c == u'.' || c == u'_' || (!aFirst && IsDigit(c));
}

} // namespace

TBasicExpression::TBasicExpression(TBasicExpressionCallback aCallback, TExpressionDestination aDestination)
    : fDestination(aDestination), fCallback(std::move(aCallback))
{
}

bool TBasicExpression::Process(const QString& aInput)
{
    QString input = aInput;
    // A relative input becomes an ordinary sum: "+=5" is parsed as "self()+5", and the callback
    // has to resolve "self" with no parameters.
    if (input.startsWith(u"+="))
        input.replace(0, 2, QStringLiteral("self()+"));
    else if (input.startsWith(u"-="))
        input.replace(0, 2, QStringLiteral("self()-"));
    else if (input.startsWith(u'='))
        input.remove(0, 1);

    fFailed = false;
    fInput = input;
    fNextCharPos = 0;
    fTokenStart = 0;
    fTokenLength = 0;
    fDepth = 0;
    fValue = 0;
    try {
        // The grammar methods expect the current token to be loaded already, so the first one is
        // read here.
        NextToken();
        const double result = Expression();
        // A result no 32-bit value holds (or no number at all) is no metric.
        if (!std::isfinite(result) || result < -2147483648.5 || result > 2147483647.5)
            fFailed = true;
        else {
            // The range test above keeps huge values away from the integer conversion; the test
            // below catches a limit case such as 2147483647.5 should it round up.
            const int64_t rounded = Round(result);
            if (rounded < std::numeric_limits<int32_t>::min() || rounded > std::numeric_limits<int32_t>::max())
                fFailed = true;
            else
                fValue = static_cast<int32_t>(rounded);
        }
    } catch (...) {
        // Whatever a resolver raises, the expression is simply not valid.
        fFailed = true;
    }
    // Text left over after a complete expression is an error too: "1 2" stops at the second
    // number, not at the end.
    return !fFailed && fTokenType == etEOS;
}

// --- scanner -------------------------------------------------------------------

void TBasicExpression::NextToken()
{
    do
        ReadToken();
    while (fTokenType == etSpace);
}

void TBasicExpression::SkipSpaces()
{
    while (!AtEnd() && fInput.at(fNextCharPos) == u' ') ++fNextCharPos;
}

void TBasicExpression::ReadToken()
{
    fTokenStart = fNextCharPos;
    fTokenLength = 0;
    if (AtEnd()) {
        fTokenType = etEOS;
        return;
    }
    const QChar c = fInput.at(fNextCharPos);
    if (c == u' ') {
        SkipSpaces();
        fTokenType = etSpace;
    } else if (IsDigit(c)) {
        while (!AtEnd() && IsDigit(fInput.at(fNextCharPos))) ++fNextCharPos;
        if (CharAt(fNextCharPos) == u'.') {
            ++fNextCharPos;
            while (!AtEnd() && IsDigit(fInput.at(fNextCharPos))) ++fNextCharPos;
        }
        fTokenType = etNumber;
        // The digits are plain ASCII by now, so Latin-1 loses nothing, and std::from_chars reads
        // '.' as the decimal point in every locale.
        QByteArray text = fInput.mid(fTokenStart, fNextCharPos - fTokenStart).toLatin1();
        if (text.endsWith('.')) text.chop(1);  // "1." is the number 1
        const auto [end, error] = std::from_chars(text.constData(), text.constData() + text.size(), fNumber);
        if (error != std::errc() || end != text.constData() + text.size()) fFailed = true;
    } else if (c == u'"') {
        // A quoted string reaches the callback with an empty function name and everything between
        // the quotes, spaces included, as its one parameter.
        fTokenType = etCallback;
        fFunction.clear();
        fCallbackParams.clear();
        ++fNextCharPos;
        const int32_t start = fNextCharPos;
        const int32_t close = static_cast<int32_t>(fInput.indexOf(u'"', start));
        if (close < 0) {
            fFailed = true;
            // An unclosed quote takes the rest of the text, which leaves the scanner at the end.
            fNextCharPos = static_cast<int32_t>(fInput.size());
            fCallbackParams.append(fInput.mid(start));
        } else {
            fCallbackParams.append(fInput.mid(start, close - start));
            fNextCharPos = close + 1;
        }
        fParamCount = static_cast<int32_t>(fCallbackParams.size());
    } else if (IsAsciiLetter(c)) {
        // The start is remembered because only the character after the letters tells a function
        // from a bare name, and a bare name may go on with digits or '-' that this scan stops at.
        fStateNextCharPos = fNextCharPos;
        fStateTokenLength = fTokenLength;
        fFunction.clear();
        while (!AtEnd() && IsAsciiLetter(fInput.at(fNextCharPos))) ++fNextCharPos;
        if (CharAt(fNextCharPos) == u'(') {
            fFunction = fInput.mid(fStateNextCharPos, fNextCharPos - fStateNextCharPos);
            ++fNextCharPos;
            SkipSpaces();
        } else {
            // A bare name: its letters are read again as its one parameter.
            fNextCharPos = fStateNextCharPos;
            fTokenLength = fStateTokenLength;
        }
        // fFunction is filled only when '(' followed, so a bare "min" goes to the callback as a
        // name. The match is case-sensitive, and the parenthesis is already consumed when one of
        // these tokens is returned.
        if (fFunction == u"min")
            fTokenType = etMin;
        else if (fFunction == u"max")
            fTokenType = etMax;
        else if (fFunction == u"abs")
            fTokenType = etAbs;
        else {
            fTokenType = etCallback;
            ReadCallbackParams();
        }
    } else {
        // The character is consumed even if unknown, so each call moves forward.
        ++fNextCharPos;
        switch (c.unicode()) {
        case u'(': fTokenType = etLeftParenthesis; break;
        case u')': fTokenType = etRightParenthesis; break;
        case u'*': fTokenType = etMultiply; break;
        case u'+': fTokenType = etPlus; break;
        case u',': fTokenType = etComma; break;
        case u'-': fTokenType = etMinus; break;
        case u'/': fTokenType = etDivide; break;
        default: fTokenType = etUnknown; break;
        }
    }
    fTokenLength = fNextCharPos - fTokenStart;
}

void TBasicExpression::ReadCallbackParams()
{
    fCallbackParams.clear();
    fParamCount = 0;
    // A bare name is its own single parameter: "width" gives an empty function and the list
    // "width", while "foo(a, b)" gives "foo" and the list "a", "b".
    if (fFunction.isEmpty()) {
        ReadParameter();
    } else {
        for (;;) {
            ReadParameter();
            if (AtEnd()) {
                fFailed = true;
                break;
            }
            const QChar c = fInput.at(fNextCharPos);
            if (c == u')') {
                ++fNextCharPos;
                break;
            }
            // A parameter cannot begin with a digit, so "foo(1)" reads an empty one and fails here
            // at the '1'.
            if (c != u',') {
                fFailed = true;
                break;
            }
            ++fNextCharPos;
        }
    }
    fParamCount = static_cast<int32_t>(fCallbackParams.size());
}

void TBasicExpression::ReadParameter()
{
    SkipSpaces();
    // Quotes around a parameter do not widen the characters allowed in it: "a b" in quotes stops
    // at the space and fails for want of the closing quote.
    const bool quoted = CharAt(fNextCharPos) == u'"';
    if (quoted) ++fNextCharPos;
    const int32_t start = fNextCharPos;
    while (!AtEnd() && IsNameChar(fInput.at(fNextCharPos), fNextCharPos == start)) ++fNextCharPos;
    QString text = fInput.mid(start, fNextCharPos - start);
    if (quoted) {
        if (CharAt(fNextCharPos) == u'"') {
            ++fNextCharPos;
        } else {
            fFailed = true;
            text.clear();
        }
    }
    SkipSpaces();
    // Empty parameters are dropped, not passed on: "foo(a,,b)" hands over two, and "foo()" none.
    if (!text.isEmpty()) fCallbackParams.append(text);
}

// --- grammar -------------------------------------------------------------------

double TBasicExpression::Expression()
{
    double result = Term();
    if (fFailed) return result;
    // Looping instead of recursing groups from the left: "10-4-3" is (10-4)-3 = 3.
    while ((fTokenType == etPlus || fTokenType == etMinus) && !fFailed) {
        const bool add = fTokenType == etPlus;
        NextToken();
        const double operand = Term();
        result = add ? result + operand : result - operand;
    }
    return result;
}

double TBasicExpression::Term()
{
    // Products are finished before Expression sees the next sign, so "2+3*4" gives 14.
    double result = Factor();
    while (fTokenType == etMultiply || fTokenType == etDivide) {
        const bool multiply = fTokenType == etMultiply;
        NextToken();
        const double operand = Factor();
        // Division by zero fails the whole expression and leaves the partial result as it was, so
        // no infinity arises from it.
        if (multiply)
            result *= operand;
        else if (operand == 0)
            fFailed = true;
        else
            result /= operand;
    }
    return result;
}

bool TBasicExpression::ExpectToken(TExpressionTokenType aTokenType)
{
    // A mismatch leaves the token in place; callers go on and rely on fFailed.
    if (fTokenType != aTokenType) {
        fFailed = true;
        return false;
    }
    NextToken();
    return true;
}

double TBasicExpression::ClosingParenthesis(double aValue)
{
    // The inner expression was evaluated as the argument of this call, so the current token is the
    // one right after it.
    ExpectToken(etRightParenthesis);
    return aValue;
}

double TBasicExpression::CallCallback()
{
    if (!fCallback) {
        fFailed = true;
        return 0;
    }
    // The callback must set this to true; one that ignores a name thereby rejects it.
    bool valid = false;
    double value = 0;
    fCallback(*this, fDestination, fFunction, fCallbackParams, valid, value);
    // Scanning on may overwrite fFunction and fCallbackParams, so it has to wait until the
    // callback has used them.
    NextToken();
    if (!valid) {
        fFailed = true;
        return 0;
    }
    return value;
}

double TBasicExpression::Factor()
{
    // Every nesting passes through here: bound it so that no text runs the stack out.
    struct TDepthGuard {
        // A reference to the member, so the destructor lowers the count on every return and also
        // when a callback throws.
        int32_t& Depth;
        explicit TDepthGuard(int32_t& aDepth) : Depth(++aDepth) {}
        ~TDepthGuard() { --Depth; }
    } guard(fDepth);
    if (fDepth > MaxNestingDepth) {
        fFailed = true;
        return 0;
    }

    switch (fTokenType) {
    case etNumber: {
        const double value = fNumber;
        NextToken();
        return value;
    }
    case etCallback:
        return CallCallback();
    case etPlus:
        NextToken();
        return Factor();
    case etMinus:
        NextToken();
        // The sign applies to the next factor alone: "-2*3" is (-2)*3, and "--2" is 2.
        return -Factor();
    case etMin:
    case etMax: {
        // Kept before NextToken replaces the token type that tells the two apart.
        const bool isMin = fTokenType == etMin;
        NextToken();
        const double a = Expression();
        ExpectToken(etComma);
        const double b = Expression();
        ExpectToken(etRightParenthesis);
        // For "min(3, 5)" a is 3 and b is 5, so a is returned; equal values also return a.
        if (isMin) return a > b ? b : a;
        return b > a ? b : a;
    }
    case etAbs: {
        NextToken();
        // The argument is a full expression: "abs(2-5)" evaluates -3 and returns 3.
        const double a = Expression();
        return std::fabs(ClosingParenthesis(a));
    }
    case etLeftParenthesis: {
        NextToken();
        return ClosingParenthesis(Expression());
    }
    default:
        // No value can start with this token; "2*" ends up here with the end of the text.
        fFailed = true;
        return 0;
    }
}

} // namespace vellumite
