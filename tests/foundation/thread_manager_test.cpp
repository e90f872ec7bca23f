/*
 * Checks that object ids are handed out in sequence and that the other notices are accepted, null
 * pointers included.
 */
#include <gtest/gtest.h>

#include "foundation/thread_manager.h"

using namespace vellumite;

TEST(ThreadManager, ObjectIdsCountFromOneAndNoticesAreDiscarded) {
    const int32_t first = TThreadManager::RegisterObject(nullptr, QStringLiteral("first"));
    const int32_t second = TThreadManager::RegisterObject(nullptr, QString(300, u'x'));
    // Only a lower bound, since objects registered earlier in the same process have already used
    // up ids.
    EXPECT_GE(first, 1);
    EXPECT_EQ(second, first + 1);
    TThreadManager::RegisterThread(QStringLiteral("named"));
    TThreadManager::RegisterThread(static_cast<const void*>(&first));
    TThreadManager::RegisterThreadEx(nullptr);
    TThreadManager::SetWaitState(first, wsRunning, nullptr, true, QStringLiteral("state"), 1);
    EXPECT_TRUE(TThreadManager::Instance().IsRunning());
}
