#pragma once
// An A/B test of the program: its id, whether it is active and the variant the user
// sees, carried as context by error reports ("ab.id", "ab.active", "ab.variant").
// The manager holds at most one test, which it owns. The program defines no test of
// its own, so the manager stays empty unless one is added.

#include <QChar>
#include <QString>
#include <memory>

#include "foundation/exceptions.h"

namespace vellumite {

class TAbstractABTest : public TObjectEx {
public:
    QString TestId() const { return GetTestId(); }
    bool Active() const { return GetActive(); }
    // Records "ab.active" with the result.
    void SetActive(bool aValue);
    QChar Variant() const { return fVariant; }

protected:
    virtual QString GetTestId() const = 0;
    virtual bool GetActive() const = 0;
    virtual void DoSetActive(bool aValue) { (void)aValue; }
    QChar fVariant = QLatin1Char('A');
};

class TABTestManager : public TObjectEx {
public:
    // Frees the test held and keeps the new one (or none); a test is recorded as the
    // context of error reports.
    void SetActiveTest(std::unique_ptr<TAbstractABTest> aTest);
    bool IsTestActive() const { return fTest && fTest->Active(); }
    // The held test's variant, a blank when none is held.
    QChar CurrentVariant() const { return fTest ? fTest->Variant() : QLatin1Char(' '); }

private:
    std::unique_ptr<TAbstractABTest> fTest;
};

} // namespace vellumite
