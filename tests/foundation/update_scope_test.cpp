// The update bracket as a scope: it opens with the scope, closes with the arguments
// given on every way out, lets a failure to close reach the caller, and while another
// failure is on its way out keeps that one and reports the failure to close.

#include <gtest/gtest.h>

#include <vector>

#include "foundation/mem_ini_file_ex.h"
#include "foundation/update_scope.h"
#include "foundation_test_util.h"

using namespace vellumite;
using namespace vellumite::test;

namespace {

// An object with an update bracket that counts its depth and what closed it, and can
// fail to close.
struct TBracketed {
    int Depth = 0;
    std::vector<int> EndedWith;
    bool FailToEnd = false;
    void BeginUpdate() { ++Depth; }
    void EndUpdate(int aHow) {
        --Depth;
        EndedWith.push_back(aHow);
        if (FailToEnd) throw Exception(QStringLiteral("the bracket could not close"));
    }
};

TEST(UpdateScope, OpensWithTheScopeAndClosesWithItsArguments) {
    TBracketed object;
    {
        const TUpdateScope update(object, 7);
        EXPECT_EQ(object.Depth, 1);
        {
            const TUpdateScope inner(object, 8);
            EXPECT_EQ(object.Depth, 2);
        }
        EXPECT_EQ(object.Depth, 1);
    }
    EXPECT_EQ(object.Depth, 0);
    EXPECT_EQ(object.EndedWith, (std::vector<int>{8, 7}));
}

TEST(UpdateScope, AFailureInsideClosesTheBracketAndGoesOn) {
    TBracketed object;
    const QString message = MessageOf([&] {
        const TUpdateScope update(object, 1);
        throw Exception(QStringLiteral("the work failed"));
    });
    EXPECT_EQ(message, QStringLiteral("the work failed"));
    EXPECT_EQ(object.Depth, 0);
    EXPECT_EQ(object.EndedWith, std::vector<int>{1});
}

TEST(UpdateScope, AFailureToCloseReachesTheCaller) {
    TBracketed object;
    object.FailToEnd = true;
    const TCrashReportRecorder reports;
    EXPECT_EQ(MessageOf([&] { const TUpdateScope update(object, 1); }), QStringLiteral("the bracket could not close"));
    EXPECT_TRUE(reports.ContinuablesSeen().isEmpty());
}

TEST(UpdateScope, AFailureToCloseWhileAnotherGoesOutIsReportedAndTheFirstKept) {
    TBracketed object;
    object.FailToEnd = true;
    const TCrashReportRecorder reports;
    const QString message = MessageOf([&] {
        const TUpdateScope update(object, 1);
        throw Exception(QStringLiteral("the work failed"));
    });
    EXPECT_EQ(message, QStringLiteral("the work failed"));
    EXPECT_EQ(object.Depth, 0);
    EXPECT_EQ(reports.ContinuablesSeen(), QStringList{QStringLiteral("Exception: the bracket could not close")});
}

// A bracket without arguments: the memory INI file writes its changes when the
// outermost bracket closes.
TEST(UpdateScope, ABracketWithoutArguments) {
    TMemIniFileEx ini;
    int changes = 0;
    ini.SetOnChange([&](TMemIniFileEx*) { ++changes; });
    {
        const TUpdateScope update(ini);
        ini.WriteString(QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("1"));
        ini.WriteString(QStringLiteral("s"), QStringLiteral("b"), QStringLiteral("2"));
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(ini.UpdateCount(), 1);
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(ini.UpdateCount(), 0);
}

} // namespace
