#pragma once
// Where readers of font files report recoverable problems. The collector accepts
// every report and keeps nothing, so it needs no lock and Warnings stays empty.

#include <QString>
#include <QStringList>
#include <initializer_list>

#include "platform/format.h"

namespace vellumite {

class TWarningCollector {
public:
    TWarningCollector() = default;
    virtual ~TWarningCollector() = default;

    static void Add(const QString& Msg);
    // Formats first (a malformed pattern raises EConvertError), then Add.
    static void AddFmt(const QString& Msg, std::initializer_list<TVarRec> Args);
    static void AddFmt(const QString& Msg, const TVarRecs& Args);
    static void Clear();
    static const QStringList& Warnings();

private:
    QStringList FWarnings;
};

// The process-wide collector.
TWarningCollector& GlobalWarningCollector();

} // namespace vellumite
