/*
 * Tests how a progress object passes reports to its listeners and guards the bracket between
 * BeginProgress and EndProgress. TRecorder writes the calls it gets into a shared log, so
 * comparing that log with the expected lines checks both the content and the order of the reports.
 * TTwoListeners registers two recorders on one progress object and removes them when the test
 * ends. Refused calls go through ErrorOf, which turns a raised Exception into its message.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <thread>

#include "fontdata/application_progress.h"

using namespace vellumite;

namespace {

// Writes every report it is told into a shared log, under its name.
class TRecorder : public IApplicationProcessListener {
public:
    TRecorder(QString aName, QStringList& aLog) : fName(std::move(aName)), fLog(aLog) {}
    void ProgressBegin(TApplicationProgress*) override { Note("begin"); }
    void ProgressEnd(TApplicationProgress*) override { Note("end"); }
    void ProgressChanged(TApplicationProgress*, const QString& aAction, int32_t aProgress) override {
        Note(QString("changed %1 %2").arg(aAction).arg(aProgress));
    }
    void ProgressStateChanged(TApplicationProgress*, TApplicationProgressState aState) override {
        Note(QString("state %1").arg(int(aState)));
    }
    bool Fail = false;

private:
    // The line is logged before the throw, so a failing listener still leaves its own report in
    // the log.
    void Note(const QString& aWhat) {
        fLog << fName + " " + aWhat;
        if (Fail) throw Exception("listener failed");
    }
    QString fName;
    QStringList& fLog;
};

// An empty result means that nothing was raised. Only Exception is caught; another type would
// leave the helper and fail the test.
QString ErrorOf(const std::function<void()>& aCall) {
    try {
        aCall();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

// A progress object with listeners A and B registered in that order.
struct TTwoListeners {
    // Log must be declared before A and B, because both keep a reference to it from construction
    // on.
    QStringList Log;
    TRecorder A{"A", Log}, B{"B", Log};
    TApplicationProgress Progress;
    TTwoListeners() {
        Progress.AddListener(&A);
        Progress.AddListener(&B);
    }
    // The listeners are taken off while A and B still exist, since members are destroyed only
    // after this body has run.
    ~TTwoListeners() {
        Progress.RemoveListener(&A);
        Progress.RemoveListener(&B);
    }
};

} // namespace

TEST(ApplicationProgress, EveryReportReachesTheListenersInOrder) {
    TTwoListeners t;
    t.Progress.BeginProgress();
    t.Progress.SetProgress("", 0);  // what BeginProgress left: nobody is told
    t.Progress.SetProgress("", 0);
    t.Progress.SetProgress("Exporting", 0);
    t.Progress.SetProgress("Exporting", 10);
    t.Progress.SetProgress(20);  // the last action again
    t.Progress.SetProgress(20);
    t.Progress.SetProgressState(apsPause);
    t.Progress.SetProgressState(apsPause);  // told again
    t.Progress.EndProgress();
    EXPECT_EQ(t.Log, QStringList({"A begin", "B begin", "A changed Exporting 0", "B changed Exporting 0",
                                  "A changed Exporting 10", "B changed Exporting 10", "A changed Exporting 20",
                                  "B changed Exporting 20", "A state 1", "B state 1", "A state 1", "B state 1",
                                  "A end", "B end"}));
    EXPECT_FALSE(t.Progress.InProgress());
}

TEST(ApplicationProgress, AListenerAddedTwiceIsToldTwiceAndRemovedTwice) {
    QStringList log;
    TRecorder a("A", log);
    TApplicationProgress progress;
    progress.AddListener(&a);
    progress.AddListener(&a);
    progress.BeginProgress();
    EXPECT_EQ(log, QStringList({"A begin", "A begin"}));
    progress.RemoveListener(&a);
    EXPECT_EQ(progress.ListenerCount(), 1);
    progress.EndProgress();
    // Two begins plus one end, as one registration was removed in between.
    EXPECT_EQ(log.size(), 3);
    progress.RemoveListener(&a);
    progress.RemoveListener(&a);  // none left: nothing happens
    EXPECT_EQ(progress.ListenerCount(), 0);
}

TEST(ApplicationProgress, TheBracketIsChecked) {
    TTwoListeners t;
    const QString outside = "Not in Begin/EndProgress!";
    EXPECT_EQ(ErrorOf([&] { t.Progress.EndProgress(); }), outside);
    EXPECT_EQ(ErrorOf([&] { t.Progress.SetProgress("x", 1); }), outside);
    EXPECT_EQ(ErrorOf([&] { t.Progress.SetProgressState(apsNormal); }), outside);
    // The same action and progress again raise nothing, anywhere.
    EXPECT_EQ(ErrorOf([&] { t.Progress.SetProgress("", 0); }), "");
    EXPECT_TRUE(t.Log.isEmpty());

    t.Progress.BeginProgress();
    t.Progress.SetProgress("Working", 40);
    // The refused call still sets the progress back from 40 to 0 and clears the action, but no
    // listener hears of it.
    EXPECT_EQ(ErrorOf([&] { t.Progress.BeginProgress(); }), "Cannot nest Begin/EndProgress calls!");
    // The open bracket stays open; progress and action were reset; one begin was told.
    EXPECT_TRUE(t.Progress.InProgress());
    EXPECT_EQ(t.Progress.Progress(), 0);
    EXPECT_EQ(t.Progress.LastAction(), "");
    EXPECT_EQ(t.Log.count("A begin"), 1);
    t.Progress.EndProgress();
    EXPECT_EQ(t.Log.last(), "B end");
    EXPECT_FALSE(t.Progress.InProgress());
}

TEST(ApplicationProgress, OnlyTheMainThreadMayReport) {
    TTwoListeners t;
    t.Progress.BeginProgress();
    t.Progress.SetProgress("Working", 5);
    QString begin, set, same, end, add;
    std::thread worker([&] {
        // The bracket is open, so this call breaks two rules; the expected message shows that the
        // thread is checked before nesting. The reset of action and progress comes earlier still
        // and takes effect although the call raises.
        begin = ErrorOf([&] { t.Progress.BeginProgress(); });
    });
    worker.join();
    const QString kWrongThread = "ApplicationProgress not updated from VCL context! Make sure you synchronize!!";
    EXPECT_EQ(begin, kWrongThread);
    std::thread worker2([&] {
        // The refused report must not store its values: had "Other" and 6 been kept, the next call
        // would count as a change and raise too.
        set = ErrorOf([&] { t.Progress.SetProgress("Other", 6); });
        same = ErrorOf([&] { t.Progress.SetProgress("", 0); });  // BeginProgress above reset them
        end = ErrorOf([&] { t.Progress.EndProgress(); });
        QStringList log;
        TRecorder c("C", log);
        // Here c dies with the lambda, so a refused listener must not stay registered. The count
        // of 2 below confirms it.
        add = ErrorOf([&] { t.Progress.AddListener(&c); });
    });
    worker2.join();
    EXPECT_EQ(set, kWrongThread);
    EXPECT_EQ(same, "");
    EXPECT_EQ(end, kWrongThread);
    EXPECT_EQ(add, kWrongThread);
    EXPECT_EQ(t.Progress.ListenerCount(), 2);
    t.Progress.EndProgress();
}

TEST(ApplicationProgress, AFailingListenerStopsTheReport) {
    TTwoListeners t;
    t.Progress.BeginProgress();
    t.A.Fail = true;
    // A is told first and raises, so the call ends before B's turn.
    EXPECT_EQ(ErrorOf([&] { t.Progress.SetProgress("x", 1); }), "listener failed");
    EXPECT_EQ(ErrorOf([&] { t.Progress.EndProgress(); }), "listener failed");
    EXPECT_FALSE(t.Log.contains("B changed x 1"));
    EXPECT_FALSE(t.Log.contains("B end"));
    EXPECT_TRUE(t.Progress.InProgress());  // the bracket stays open
    t.A.Fail = false;
    // With A working again, the same call can be repeated and closes the bracket.
    t.Progress.EndProgress();
    EXPECT_FALSE(t.Progress.InProgress());
}
