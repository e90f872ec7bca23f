/*
 * Covers the logging and timing helpers: which calls record something and which are empty, how a
 * log record looks on the wire, and how run times are added up. The pipe client is tried first
 * without a server and then against a small one on a second thread, which replies with the same
 * encoder that the layout test checks byte by byte. The timing tests go from the do-nothing facade
 * to an instance with named timers and then to a single timer fed with fixed durations.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>
#include <atomic>
#include <thread>

#include "foundation/log_client.h"
#include "foundation/foundation_test_util.h"
#include "foundation/performance_manager.h"

using namespace vellumite;

TEST(LogClient, TagsAreNumberedFrom1000CaseInsensitively) {
    TLogClient client;
    EXPECT_EQ(client.LogRegTag("Default"), 1000u);
    EXPECT_EQ(client.LogRegTag("TThreadEx"), 1001u);
    // The lookup ignores case, so an already registered tag returns its old number and uses up no
    // new one.
    EXPECT_EQ(client.LogRegTag("default"), 1000u);
    EXPECT_TRUE(client.Active());
    EXPECT_EQ(client.PipeClient().PipeName(), "\\\\.\\pipe\\QZ_LogServer_1");
    // Logging records nothing and sends nothing.
    client.LogString("text", 0);
    TLogCollector::LogString("text", 0);
    TLogCollector::LogError("text");
    EXPECT_EQ(client.QueuedCount(), 0);
    client.SetActive(false);
    EXPECT_FALSE(client.Active());
}

TEST(LogClient, FatalTextsBecomeErrorReports) {
    test::TCrashReportRecorder recorder;
    TLogCollector::LogFatal("fatal %d", {42});
    TLogCollector::LogFatal("plain");
    TObjectEx::LogFatal("the object base's own hook records nothing");
    // The reports keep their order, and the arguments are already filled into the text.
    EXPECT_EQ(recorder.ReportsSeen(), (QStringList{"fatal 42", "plain"}));
}

TEST(PipeClient, LongTextsAreCutAndAnAbsentPipeAnswersNothing) {
    // The process ID keeps test runs at the same time from meeting on one pipe.
    const QString name = QStringLiteral("vellumite-test-pipe-%1").arg(QCoreApplication::applicationPid());
    TPipeClient client(QString(), name);
    TNamedPipeObject record;
    record.LogMessage = QString(9000, u'a');
    EXPECT_EQ(client.SendMessage(record), "");  // no server
    // The cut is made in the caller's own record, and even when nothing could be sent.
    EXPECT_EQ(record.LogMessage.size(), 8096);

    // A server that records the request and answers with a record of its own.
    std::atomic<int> received{-1};
    // Set once the server listens. The main thread spins on it before sending, since an earlier
    // request would find no server and get an empty answer.
    std::atomic<bool> listening{false};
    std::thread server([&] {
        QLocalServer s;
        // Clears a socket file left by a run that ended early, which would make listen fail.
        QLocalServer::removeServer(name);
        listening = s.listen(name);
        if (!listening) return;
        if (!s.waitForNewConnection(10000)) return;
        QLocalSocket* peer = s.nextPendingConnection();
        QByteArray request;
        while (request.size() < 30 && peer->waitForReadyRead(10000)) request += peer->readAll();
        // The first four bytes give the size of the whole record, header included. The 30-byte
        // header is awaited first because a request may arrive in pieces.
        const int32_t size = qFromLittleEndian<int32_t>(request.constData());
        while (request.size() < size && peer->waitForReadyRead(10000)) request += peer->readAll();
        received = static_cast<int>(request.size());
        TNamedPipeObject answer;
        answer.LogMessage = QStringLiteral("ok");
        peer->write(EncodeLogRecord(answer));
        peer->waitForBytesWritten(10000);
        // The peer belongs to the server object and goes with it, so the thread stays until the
        // client has taken the answer and closed.
        peer->waitForDisconnected(10000);
    });
    while (!listening) std::this_thread::yield();
    record.LogMessage = QString(9000, u'b');
    EXPECT_EQ(client.SendMessage(record), "ok");
    server.join();
    // Text travels as two bytes per unit after the 30-byte header: 30 + 16192 = 16222.
    EXPECT_EQ(received, 30 + 2 * 8096);
}

TEST(PipeRecords, WireLayout) {
    TNamedPipeObject record;
    record.ConnectID = 7;
    record.ThreadID = 9;
    record.Time = 0x0102030405060708;
    record.MessageType = mtAlert;
    record.Tag = 1000;
    record.LogMessage = QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd");
    const QByteArray wire = EncodeLogRecord(record);
    // Two units remain of the five, so 30 + 2 * 2 = 34.
    ASSERT_EQ(wire.size(), 34);  // the text ends at the zero unit
    EXPECT_EQ(qFromLittleEndian<int32_t>(wire.constData()), 34);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(wire.constData() + 4), 7u);
    EXPECT_EQ(qFromLittleEndian<int64_t>(wire.constData() + 12), 0x0102030405060708);
    EXPECT_EQ(qFromLittleEndian<uint16_t>(wire.constData() + 20), 6);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(wire.constData() + 22), 1000u);
    // The text length is counted in units, not bytes, while the size at the front is in bytes.
    EXPECT_EQ(qFromLittleEndian<int32_t>(wire.constData() + 26), 2);
    EXPECT_EQ(DecodeLogAnswerText(wire), "ab");
    // Ten bytes are less than a header, and the decoder gives an empty text for them.
    EXPECT_EQ(DecodeLogAnswerText(wire.left(10)), "");
}

TEST(PerformanceManager, TheFacadeMeasuresNothing) {
    TPerformanceManager::StartTimer("TGarbageCollector.CollectList");
    EXPECT_EQ(TPerformanceManager::PauseTimer("TGarbageCollector.CollectList"), 0);
    EXPECT_FALSE(TPerformanceManager::Assigned());
}

TEST(PerformanceManager, TheInstanceKeepsRunsPerNameAndThread) {
    TPerformanceManagerInstance pm;
    pm.StartTimer("load", "first");
    pm.PauseTimer("load");
    // The name is formatted before the lookup, so this run belongs to "load 2" and leaves "load"
    // alone.
    pm.StartTimer("load %d", {2}, "other");
    pm.PauseTimer("load 2");
    EXPECT_EQ(pm.PauseTimer("missing"), 0);
    const TPerformanceObject* load = pm.Find("load");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->Counter, 1);
    EXPECT_EQ(load->TimerStatus, tsIdle);
    EXPECT_EQ(load->InfoMax, "first");
    // Runs are numbered from 1.
    EXPECT_EQ(load->IndexMax, 1);
    ASSERT_NE(pm.Find("load 2"), nullptr);
    // A start while running marks the object invalid and restarts it.
    pm.StartTimer("load", "again");
    pm.StartTimer("load", "twice");
    EXPECT_EQ(pm.Find("load")->TimerStatus, tsRunning);
    // Counted at the start and not at the pause: one finished run plus two starts.
    EXPECT_EQ(pm.Find("load")->Counter, 3);
    // Objects of other threads are separate.
    std::thread other([&] { EXPECT_EQ(pm.Find("load"), nullptr); });
    other.join();
    EXPECT_GT(pm.LockCount(), 0);
}

TEST(PerformanceObject, LongestAndShortestRuns) {
    TPerformanceObject o;
    // The info is set before each run and is kept as InfoMax if that run becomes the longest.
    o.LastInfo = "a";
    o.StartObject();
    o.StopObject(30);
    o.LastInfo = "b";
    o.StartObject();
    o.StopObject(50);
    o.LastInfo = "c";
    o.StartObject();
    o.StopObject(10);
    // The runs of 30, 50 and 10 add up to 90. The second is the longest, which gives index 2 and
    // info "b"; the third replaces 30 as the shortest.
    EXPECT_EQ(o.TimerTotal, 90);
    EXPECT_EQ(o.TimerMax, 50);
    EXPECT_EQ(o.InfoMax, "b");
    EXPECT_EQ(o.IndexMax, 2);
    EXPECT_EQ(o.TimerMin, 10);
    o.StopObject(5);  // not running
    EXPECT_EQ(o.TimerStatus, tsIdle);
}
