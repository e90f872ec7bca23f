/*
 * Copies a test's id, state and variant into the crash-report context when the test is installed
 * or switched.
 */
#include "app/ab_test.h"

namespace vellumite {

namespace {

QString BooleanText(bool aValue) { return aValue ? QStringLiteral("True") : QStringLiteral("False"); }

} // namespace

void TAbstractABTest::SetActive(bool aValue) {
    DoSetActive(aValue);
    // Stores what Active() now answers, not aValue, because the default DoSetActive ignores its
    // argument.
    TCrashReportHooks::StoreInfo(QStringLiteral("ab.active"), BooleanText(Active()));
}

void TABTestManager::SetActiveTest(std::unique_ptr<TAbstractABTest> aTest) {
    fTest = std::move(aTest);
    if (!fTest) return;
    TCrashReportHooks::StoreInfo(QStringLiteral("ab.id"), fTest->TestId());
    TCrashReportHooks::StoreInfo(QStringLiteral("ab.active"), BooleanText(fTest->Active()));
    TCrashReportHooks::StoreInfo(QStringLiteral("ab.variant"), QString(fTest->Variant()));
}

} // namespace vellumite
