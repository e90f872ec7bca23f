/*
 * Checks that the test held by TABTestManager is reported to the crash-report hooks and freed when
 * it is replaced. Record collects the reported pairs in gInfos, and TSampleTest supplies fixed
 * answers and signals its destruction through a flag.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "app/ab_test.h"

using namespace vellumite;

namespace {

QStringList gInfos;
void Record(const QString& aName, const QString& aValue) { gInfos << aName + "=" + aValue; }

class TSampleTest : public TAbstractABTest {
public:
    explicit TSampleTest(bool* aFreed) : fFreed(aFreed) { fVariant = QLatin1Char('B'); }
    ~TSampleTest() override { *fFreed = true; }

protected:
    QString GetTestId() const override { return "welcome-2"; }
    bool GetActive() const override { return fActive; }
    void DoSetActive(bool aValue) override { fActive = aValue; }

private:
    bool fActive = false;
    bool* fFreed;
};

} // namespace

TEST(ABTest, TheHeldTestIsTheContextOfErrorReports) {
    // The handlers are shared by the whole program, so they are put back at the end for other
    // tests.
    const auto previous = TCrashReportHooks::Handlers();
    TCrashReportHooks::SetHandlers(&Record, nullptr, nullptr);
    gInfos.clear();
    TABTestManager manager;
    EXPECT_FALSE(manager.IsTestActive());
    EXPECT_EQ(manager.CurrentVariant(), QLatin1Char(' '));
    bool freed = false;
    auto test = std::make_unique<TSampleTest>(&freed);
    // The manager takes ownership below; this pointer is valid only until SetActiveTest(nullptr).
    TSampleTest* held = test.get();
    manager.SetActiveTest(std::move(test));
    EXPECT_EQ(gInfos, QStringList({"ab.id=welcome-2", "ab.active=False", "ab.variant=B"}));
    EXPECT_FALSE(manager.IsTestActive());
    held->SetActive(true);
    EXPECT_EQ(gInfos.last(), "ab.active=True");
    EXPECT_TRUE(manager.IsTestActive());
    EXPECT_EQ(manager.CurrentVariant(), QLatin1Char('B'));
    manager.SetActiveTest(nullptr);  // the end of the program frees it
    EXPECT_TRUE(freed);
    // Three entries from setting the test and one from activating it: removing it reports nothing.
    EXPECT_EQ(gInfos.size(), 4);
    TCrashReportHooks::SetHandlers(previous);
}
