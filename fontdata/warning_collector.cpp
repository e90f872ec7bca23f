/*
 * Formats warnings and passes them to Add; Clear and Warnings work on the one shared collector,
 * which is built on the first call to GlobalWarningCollector.
 */
#include "fontdata/warning_collector.h"

namespace vellumite {

TWarningCollector& GlobalWarningCollector() {
    static TWarningCollector collector;
    return collector;
}

void TWarningCollector::Add(const QString&) {}

void TWarningCollector::AddFmt(const QString& Msg, std::initializer_list<TVarRec> Args) { Add(Format(Msg, Args)); }

void TWarningCollector::AddFmt(const QString& Msg, const TVarRecs& Args) { Add(Format(Msg, Args)); }

void TWarningCollector::Clear() { GlobalWarningCollector().FWarnings.clear(); }

const QStringList& TWarningCollector::Warnings() { return GlobalWarningCollector().FWarnings; }

} // namespace vellumite
