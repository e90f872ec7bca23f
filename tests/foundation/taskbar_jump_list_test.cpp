/*
 * Checks when a jump list hands its model to its sink and what that model holds. A recording sink
 * stores a short summary of the list at each commit, so the tests can tell a change that only
 * altered the model from one that reached the sink. Changes inside an update bracket are held back
 * until the outermost bracket closes, while outside one a change can commit by itself. Lists built
 * without a sink serve for the checks on items, categories and indexes.
 */
#include <gtest/gtest.h>

#include "foundation/system_utils.h"
#include "foundation/taskbar_jump_list.h"
#include "foundation_test_util.h"
#include "platform/taskbar.h"

using namespace vellumite;
using vellumite::test::MessageOf;

namespace {

// Counts the commits and keeps what each one saw.
class TRecordingJumpListSink : public TJumpListSink {
public:
    struct TSeen {
        bool ShowRecent, ShowFrequent;
        int32_t Tasks;
    };
    // The entry is stored before the throw, so a commit that fails is still counted.
    void Commit(const TTaskBarJumpList& aJumpList) override {
        Seen.push_back({aJumpList.ShowRecent(), aJumpList.ShowFrequent(), aJumpList.Tasks().Count()});
        if (!Failure.isEmpty()) throw EComTaskbarJumpList(Failure);
    }
    std::vector<TSeen> Seen;
    QString Failure;
};

} // namespace

TEST(TaskBarJumpList, TheStartUpSequenceCommitsExactlyOnce) {
    ASSERT_TRUE(SetCurrentAppUserModelID("OstrelHub.Vellumite.8"));
    auto sink = std::make_shared<TRecordingJumpListSink>();
    TTaskBarJumpList list(sink);
    EXPECT_TRUE(list.Supported());
    EXPECT_EQ(list.ApplicationId(), "OstrelHub.Vellumite.8");
    list.SetApplicationId("OstrelHub.Vellumite.8");
    list.BeginUpdate();
    list.SetShowRecent(true);
    list.AddSimpleTask("New project", "Start a new Tessaline project", "/newproject");
    // The bracket is still open: two changes have been made and the sink has seen neither.
    EXPECT_TRUE(sink->Seen.empty());
    list.EndUpdate();
    ASSERT_EQ(sink->Seen.size(), 1u);
    EXPECT_TRUE(sink->Seen[0].ShowRecent);
    EXPECT_FALSE(sink->Seen[0].ShowFrequent);
    EXPECT_EQ(sink->Seen[0].Tasks, 1);

    const TJumpListItem* task = list.Tasks().GetItem(0);
    EXPECT_EQ(task->Title(), "New project");
    EXPECT_EQ(task->Description, "Start a new Tessaline project");
    EXPECT_EQ(task->Arguments, "/newproject");
    EXPECT_EQ(task->Location, TSystemUtils::AppFileName());  // the program itself, its first icon
    EXPECT_EQ(task->IconLocation, "");
    EXPECT_EQ(task->IconIndex, 0);
    EXPECT_EQ(task->Parent(), &list.Tasks());
    EXPECT_EQ(list.Tasks().Name(), "<system.tasks>");

    // An unchanged value commits nothing; every other change outside a bracket commits once.
    list.SetShowRecent(true);
    EXPECT_EQ(sink->Seen.size(), 1u);
    list.SetShowFrequent(true);
    list.SetShowRecent(false);
    list.AddRecentItem("letters.png");
    list.SetApplicationId("Other");
    EXPECT_EQ(sink->Seen.size(), 4u);
    EXPECT_EQ(list.Recent().Name(), "<system.recent>");
    EXPECT_EQ(list.Recent().GetItem(0)->Title(), "letters.png");
    // Nested brackets commit when the outermost closes; an unmatched close does nothing.
    list.BeginUpdate();
    list.BeginUpdate();
    list.AddSimpleTask("Second", "", "/x");
    list.EndUpdate();
    // Closing the inner bracket takes the depth from 2 to 1, so the count stays at 4.
    EXPECT_EQ(sink->Seen.size(), 4u);
    list.EndUpdate();
    list.EndUpdate();
    EXPECT_EQ(sink->Seen.size(), 5u);
}

TEST(TaskBarJumpList, AFailedCommitIsSwallowed) {
    auto sink = std::make_shared<TRecordingJumpListSink>();
    sink->Failure = "Failed to call CommitList for ICustomDestinationList";
    TTaskBarJumpList list(sink);
    EXPECT_NO_THROW(list.SetShowRecent(true));
    // One entry shows that the commit was really tried and that its exception was caught inside
    // the list.
    EXPECT_EQ(sink->Seen.size(), 1u);
    // Without a sink the model is kept and nothing is committed.
    TTaskBarJumpList alone;
    alone.AddSimpleTask("New project", "", "/newproject");
    EXPECT_EQ(alone.Tasks().Count(), 1);
}

TEST(TaskBarJumpList, IndexesOutsideTheListRaise) {
    TTaskBarJumpList list;
    list.AddSimpleTask("New project", "", "/newproject");
    // With one task the only valid index is 0, so 1 is the first index past the end. The message
    // repeats the index that was asked for.
    EXPECT_EQ(MessageOf([&] { list.Tasks().GetItem(1); }), "List index out of bounds 1");
    EXPECT_EQ(MessageOf([&] { list.Tasks().GetItem(-1); }), "List index out of bounds -1");
    EXPECT_EQ(MessageOf([&] { list.Categories().GetItem(0); }), "List index out of bounds 0");
    TJumpListCategory* fonts = list.Categories().AddCategory("Fonts");
    fonts->AddItem("Mine.ttf");
    fonts->AddItem("Yours.ttf");
    list.Categories().AddCategory("Empty");
    EXPECT_EQ(list.Categories().GetItem(1)->Name(), "Empty");
    // A category gives a line of its own, followed by one indented line for each of its items, so
    // a category without items still shows up.
    EXPECT_EQ(list.DumpCategoriesToLog(),
              QStringList({"+ Fonts", "  \u251C Mine.ttf", "  \u251C Yours.ttf", "+ Empty"}));
}
