#pragma once
// The evaluator of the short texts that link a glyph metric to other glyphs:
// `base()`, `A+10`, `max(lsb(o), 20)`, `+=5`. It knows numbers, + - * /, parentheses
// and min, max and abs; every other name (a glyph name, a metric function with its
// parameters) goes to a callback together with the metric being computed. One text
// is parsed and evaluated in a single pass; nothing is ever raised.
//
// Names: a bare name starts with an ASCII letter and goes on with letters, digits,
// '-', '.' and '_' (so `A-10` is one name; `A - 10` is a difference). A name in
// double quotes at the top level may hold any character but the quote. A function
// call is letters directly followed by '(' (`min (3,5)` is the name `min` and a
// stray parenthesis); only lower-case min, max and abs are built in.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "foundation/exceptions.h"

namespace vellumite {

// The metric an expression computes.
enum TExpressionDestination : uint8_t { edLSB, edRSB, edAW, edTSB, edBSB, edAH };

enum TExpressionTokenType : uint8_t {
    etUnknown, etEOS, etSpace, etComma, etNumber, etCallback, etPlus, etMinus, etMultiply, etDivide,
    etMin, etMax, etAbs, etLeftParenthesis, etRightParenthesis
};

class TBasicExpression;

// Resolves one name or function call. aFunction is empty for a bare or quoted name
// (then aParams holds the name). The callback sets aValid, and aValue when valid;
// anything it raises makes the expression invalid.
using TBasicExpressionCallback =
    std::function<void(TBasicExpression& Sender, TExpressionDestination aDestination, const QString& aFunction,
                       const QStringList& aParams, bool& aValid, double& aValue)>;

class TBasicExpression : public TObjectEx {
public:
    // Deeper nesting of parentheses, functions and signs makes an expression invalid.
    static constexpr int32_t MaxNestingDepth = 64;

    // The callback may be empty: then every name is invalid.
    TBasicExpression(TBasicExpressionCallback aCallback, TExpressionDestination aDestination);

    // Evaluates aInput; true when the whole text is a valid expression whose result,
    // rounded half to even, fits a signed 32-bit value (then it is in Value).
    bool Process(const QString& aInput);
    // Meaningful only after Process answered true.
    int32_t Value() const { return fValue; }
    TExpressionDestination Destination() const { return fDestination; }

private:
    void NextToken();  // the next token that is not a run of spaces
    void ReadToken();
    void ReadCallbackParams();
    void ReadParameter();
    void SkipSpaces();
    QChar CharAt(int32_t aPos) const { return aPos < fInput.size() ? fInput.at(aPos) : QChar(); }
    bool AtEnd() const { return fNextCharPos >= fInput.size(); }

    double Expression();
    double Term();
    double Factor();
    double CallCallback();
    double ClosingParenthesis(double aValue);
    bool ExpectToken(TExpressionTokenType aTokenType);

    TExpressionDestination fDestination;
    TBasicExpressionCallback fCallback;
    QString fInput;
    bool fFailed = false;
    int32_t fValue = 0;
    QString fFunction;
    int32_t fParamCount = 0;
    QStringList fCallbackParams;
    TExpressionTokenType fTokenType = etEOS;
    // Positions count from 0.
    int32_t fNextCharPos = 0;
    int32_t fTokenStart = 0;
    int32_t fTokenLength = 0;
    int32_t fStateNextCharPos = 0;
    int32_t fStateTokenLength = 0;
    double fNumber = 0;
    int32_t fDepth = 0;
};

} // namespace vellumite
