// Linked-metric expressions as the user types them, evaluated with a resolver that
// knows a few names, rejects others and raises for one.
#include <QString>
#include <QStringList>

#include "foundation/metric_expressions.h"
#include "fuzz_input.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(input.Data), static_cast<qsizetype>(input.Size));
    const auto resolver = [](TBasicExpression&, TExpressionDestination, const QString& aFunction,
                             const QStringList& aParams, bool& aValid, double& aValue) {
        const QString name = aParams.value(0);
        if (name == u"raise") throw Exception(QStringLiteral("resolver failed"));
        aValid = !name.startsWith(u'X');
        aValue = aFunction.size() * 10 + aParams.size() + name.size() * 0.5;
    };
    TBasicExpression expression(input.Choice % 2 == 0 ? TBasicExpressionCallback(resolver) : nullptr,
                                static_cast<TExpressionDestination>(input.Choice % 6));
    if (expression.Process(text)) (void)expression.Value();
    return 0;
}
