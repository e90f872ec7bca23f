/*
 * Checks how stored reports reach the error server, using a local server that records requests.
 * Reports are written into a sandbox folder, then either Scan is called directly or a worker
 * thread is left to scan. For a report, a GET asks whether it is wanted and a POST delivers it;
 * the outcome goes into a .prd marker beside the report, which keeps it from being handled again.
 * The upload count and the server's answer are passed to Scan by reference, so tests that scan
 * twice with the same variables act like one run of the program.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

#include "foundation/exception_handler.h"
#include "foundation/exception_uploader.h"
#include "foundation/url_encode.h"
#include "support/local_http_server.h"
#include "sandbox.h"

using namespace vellumite;

// Letters, digits and "-", "." and "_" stay as they are; other characters become their UTF-8 bytes
// as % and two uppercase hex digits. The euro sign, three bytes long, gives %E2%82%AC. The tilde
// is encoded too.
TEST(EncodeURLValue, ReservedAndNonAsciiBytes) {
    EXPECT_EQ(EncodeURLValue(" %"), "%20%25");
    EXPECT_EQ(EncodeURLValue("azAZ09-._"), "azAZ09-._");
    EXPECT_EQ(EncodeURLValue(QString::fromUtf8("é€")), "%C3%A9%E2%82%AC");
    EXPECT_EQ(EncodeURLValue("!\"#$&'()*+,/:;<=>?@[\\]^`{|}~"),
              "%21%22%23%24%26%27%28%29%2A%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D%7E");
    EXPECT_EQ(EncodeURLValue("a\r\nb"), "a%0D%0Ab");
}

namespace {

class UploaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt's networking needs an application object.
        EnsureCoreApplication();
        QDir().mkpath(Folder());
    }
    // Ends in a slash, so that file names can be appended directly.
    QString Folder() const { return box.Path("state/Ostrel-Hub/Errors/"); }
    // Writes the address where the uploader looks for it. The slashes in the key separate groups
    // in the ini file, and sync puts the value on disk before anything reads it through another
    // settings object.
    void SetServer(const QString& url) {
        QSettings store(box.Path("config/Ostrel-Hub/registry.ini"), QSettings::IniFormat);
        store.setValue("Software/Ostrel-Hub/Vellumite/8.0/ErrorReports/Server", url);
        store.sync();
    }
    // A report as the handler writes it: UTF-16LE, BOM, CR LF.
    void WriteReport(const QString& name, const QStringList& lines) {
        QFile f(Folder() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is given because the mark is raw bytes, not text.
        QByteArray bytes("\xFF\xFE", 2);
        for (const QString& line : lines)
            for (QChar c : line + "\r\n") {
                // Low byte first: an A, 0x0041, is written as 41 00.
                bytes.append(char(c.unicode() & 0xFF));
                bytes.append(char(c.unicode() >> 8));
            }
        f.write(bytes);
    }
    QString Marker(const QString& report) {
        QFile f(Folder() + QFileInfo(report).completeBaseName() + ".prd");
        if (!f.open(QIODevice::ReadOnly)) return "<none>";
        return QString::fromUtf8(f.readAll());
    }
    int Markers() { return int(QDir(Folder()).entryList({"*.prd"}, QDir::Files).size()); }
    static QUrl ServerUrl(const TLocalHttpServer& server) { return QUrl(server.Url("errors/error.php")); }

    TFolderSandbox box;
};

// Answers every question with `answer` and every upload with `reply`.
TLocalHttpServer::THandler Answering(QByteArray answer, TResponse reply = {200, "Thanks"}) {
    // Captures copies, because the handler is called long after the parameters of this function
    // are gone.
    return [answer, reply](const TRecordedRequest& r) {
        if (r.Method == "GET") return TResponse{200, answer};
        return reply;
    };
}

// The value of one multipart form field.
QByteArray FormField(const QByteArray& body, const QByteArray& name) {
    // Looks for the quoted name, so a field is not confused with another whose name merely begins
    // the same way.
    const qsizetype at = body.indexOf("name=\"" + name + "\"");
    if (at < 0) return "<missing>";
    // An empty line ends the headers of a part; the 4 skips its two line ends.
    const qsizetype start = body.indexOf("\r\n\r\n", at) + 4;
    // The value ends at the line end before the next boundary. This is reliable for the data field
    // because its own line ends are encoded.
    const qsizetype end = body.indexOf("\r\n--", start);
    return body.mid(start, end - start);
}

} // namespace

TEST_F(UploaderTest, AcceptedReportsAreQuestionedPostedAndMarked) {
    TLocalHttpServer server(Answering("Accept"));
    WriteReport("Vellumite 20261214 093000 123.dat", {"- Message -", "A b%"});
    int uploaded = 0, answer = uaNotAsked;
    TExceptionUploaderInstance::Scan(ServerUrl(server), uploaded, answer, {});
    EXPECT_EQ(uploaded, 1);
    EXPECT_EQ(answer, uaAccept);
    // The first line of the server's reply becomes the text of the marker.
    EXPECT_EQ(Marker("Vellumite 20261214 093000 123.dat"), "Thanks\r\n");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The size sent is the number of characters without the byte order mark: 11 + 2 + 4 + 2 = 19,
    // although the file has 40 bytes.
    const int size = QString("- Message -\r\nA b%\r\n").size();
    EXPECT_EQ(requests[0].Method, "GET");
    EXPECT_EQ(requests[0].Target, "/errors/error.php?app=Vellumite&ver=8.0.0.0&size=" + QByteArray::number(size));
    EXPECT_EQ(requests[0].Header("User-Agent"), "Mozilla/3.0 (compatible; Ostrel-Hub)");
    EXPECT_EQ(requests[1].Method, "POST");
    EXPECT_EQ(requests[1].Target, "/errors/error.php");
    EXPECT_EQ(requests[1].Header("User-Agent"), "Mozilla/3.0 (compatible; Ostrel-Hub)");
    EXPECT_TRUE(requests[1].Header("Content-Type").startsWith("multipart/form-data"));
    const QByteArray body = requests[1].Body;
    EXPECT_EQ(FormField(body, "app"), "Vellumite");
    EXPECT_EQ(FormField(body, "ver"), "8.0.0.0");
    // The text is URL-encoded even inside the multipart form, so the server has to decode it once
    // more after splitting the fields.
    EXPECT_EQ(FormField(body, "data"), "-%20Message%20-%0D%0AA%20b%25%0D%0A");
    EXPECT_LT(body.indexOf("name=\"app\""), body.indexOf("name=\"ver\""));
    EXPECT_LT(body.indexOf("name=\"ver\""), body.indexOf("name=\"data\""));

    // A marked report is never read or sent again.
    TExceptionUploaderInstance::Scan(ServerUrl(server), uploaded, answer, {});
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(UploaderTest, AtMostTenUploadsARun) {
    TLocalHttpServer server(Answering("Accept"));
    // Two digits each, so that sorting by name gives r00 to r11 and the last two are the ones left
    // over.
    for (int i = 0; i < 12; ++i) WriteReport(QString("r%1.dat").arg(i, 2, 10, QChar('0')), {"x"});
    int uploaded = 0, answer = uaNotAsked;
    TExceptionUploaderInstance::Scan(ServerUrl(server), uploaded, answer, {});
    EXPECT_EQ(uploaded, 10);
    EXPECT_EQ(Markers(), 10);
    EXPECT_EQ(Marker("r10.dat"), "<none>");
    EXPECT_EQ(Marker("r11.dat"), "<none>");
    // Ten questions and ten uploads: once the limit is reached, the server is not asked about the
    // next report either.
    EXPECT_EQ(server.Requests().size(), 20u);
}

// A single refusal holds for the whole run. The answer stays in the variable, so the second scan
// marks c.dat without another request.
TEST_F(UploaderTest, DiscardMarksEveryReportIgnoredWithoutAsking) {
    TLocalHttpServer server(Answering("Discard"));
    WriteReport("a.dat", {"1"});
    WriteReport("b.dat", {"2"});
    int uploaded = 0, answer = uaNotAsked;
    TExceptionUploaderInstance::Scan(ServerUrl(server), uploaded, answer, {});
    EXPECT_EQ(answer, uaDiscard);
    EXPECT_EQ(Marker("a.dat"), "Ignored\r\n");
    EXPECT_EQ(Marker("b.dat"), "Ignored\r\n");
    EXPECT_EQ(server.Requests().size(), 1u);
    WriteReport("c.dat", {"3"});  // written later in the same run
    TExceptionUploaderInstance::Scan(ServerUrl(server), uploaded, answer, {});
    EXPECT_EQ(Marker("c.dat"), "Ignored\r\n");
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(UploaderTest, NoUsableAnswerLeavesReportsPending) {
    // The answer must match exactly: a different case, a trailing line end or an empty body all
    // count as no answer, and the report stays unmarked for a later try.
    for (QByteArray answer : {QByteArray("accept"), QByteArray("Accept\n"), QByteArray("")}) {
        TLocalHttpServer server(Answering(answer));
        WriteReport("a.dat", {"1"});
        int uploaded = 0, state = uaNotAsked;
        TExceptionUploaderInstance::Scan(ServerUrl(server), uploaded, state, {});
        EXPECT_EQ(state, uaNoAnswer) << answer.constData();
        EXPECT_EQ(Markers(), 0);
    }
    // An HTTP error and a server that is not there.
    TLocalHttpServer failing([](const TRecordedRequest&) { return TResponse{500, "Accept"}; });
    // The body says Accept, but with status 500 it does not count.
    int uploaded = 0, state = uaNotAsked;
    TExceptionUploaderInstance::Scan(ServerUrl(failing), uploaded, state, {});
    EXPECT_EQ(state, uaNoAnswer);
    quint16 closedPort;
    {
        // Takes a free port from the system and closes it again at the end of the block, which
        // leaves a port number with nobody listening.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    // Reset, so that the check below shows the result of this scan and not of the one before.
    state = uaNotAsked;
    TExceptionUploaderInstance::Scan(QUrl(QString("http://127.0.0.1:%1/error.php").arg(closedPort)), uploaded, state, {});
    EXPECT_EQ(state, uaNoAnswer);
    EXPECT_EQ(Markers(), 0);
}

// The question is accepted but the upload is refused with 503. The report is marked with the error
// rather than retried, and the attempt counts as an upload.
TEST_F(UploaderTest, FailedUploadIsMarkedAsErrorAndLongAnswersAreCut) {
    TLocalHttpServer failing(Answering("Accept", {503, "busy"}));
    WriteReport("a.dat", {"1"});
    int uploaded = 0, answer = uaNotAsked;
    TExceptionUploaderInstance::Scan(ServerUrl(failing), uploaded, answer, {});
    EXPECT_TRUE(Marker("a.dat").startsWith("Error: ")) << Marker("a.dat").toStdString();
    EXPECT_EQ(uploaded, 1);

    // Of this reply, the marker keeps 256 characters of the first line; the second line is
    // dropped.
    TLocalHttpServer chatty(Answering("Accept", {200, QByteArray(1000, 'y') + "\r\nsecond line"}));
    WriteReport("b.dat", {"2"});
    TExceptionUploaderInstance::Scan(ServerUrl(chatty), uploaded, answer, {});
    EXPECT_EQ(Marker("b.dat"), QString(256, 'y') + "\r\n");
}

TEST_F(UploaderTest, TooLargeReports) {
    TLocalHttpServer server(Answering("Accept"));
    QStringList lines;
    // Each line takes 3 characters with its line end, so 4096 lines make 12288 characters, which
    // still goes out. One line more, 12291 characters, is too large.
    for (int i = 0; i < 4096; ++i) lines << "l";
    WriteReport("fits.dat", lines);
    lines << "l";
    WriteReport("large.dat", lines);
    {
        QFile huge(Folder() + "huge.dat");
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // 9 << 20 is 9437184 bytes, far beyond the limit and without a byte order mark; it gets
        // the same marker as the report that is just too long.
        huge.write(QByteArray(9 << 20, 'z'));
    }
    int uploaded = 0, answer = uaNotAsked;
    TExceptionUploaderInstance::Scan(ServerUrl(server), uploaded, answer, {});
    EXPECT_EQ(Marker("large.dat"), "Ignored - Too Large\r\n");
    EXPECT_EQ(Marker("huge.dat"), "Ignored - Too Large\r\n");
    EXPECT_EQ(Marker("fits.dat"), "Thanks\r\n");
    // Reports refused for their size do not use up the run's uploads.
    EXPECT_EQ(uploaded, 1);
}

// No setting and an address with the wrong scheme both give an empty URL, which a worker takes as
// having no server. The worker tests below show that plain http is accepted as well as https.
TEST_F(UploaderTest, ServerAddressComesFromTheSettingsStore) {
    EXPECT_TRUE(TExceptionUploaderInstance::ServerAddress().isEmpty());
    SetServer("ftp://example.com/error.php");
    EXPECT_TRUE(TExceptionUploaderInstance::ServerAddress().isEmpty());
    SetServer("https://errors.example.com/app/error.php");
    EXPECT_EQ(TExceptionUploaderInstance::ServerAddress(), QUrl("https://errors.example.com/app/error.php"));
}

// The wait for a worker in milliseconds (see kServerWaitBound).
constexpr uint32_t kWorkerWaitBoundMs = 60000;

TEST_F(UploaderTest, WorkerWithoutAServerSendsNothing) {
    WriteReport("a.dat", {"1"});
    // Constructing the object already starts the thread; there is no separate start call.
    TExceptionUploaderInstance worker;
    // Without a server the worker ends by itself, without being told to.
    EXPECT_TRUE(worker.WaitFor(kWorkerWaitBoundMs));
    EXPECT_TRUE(worker.Finished());
    EXPECT_EQ(Markers(), 0);
}

// The first scan comes at once, not after the scan interval (ten minutes, far beyond
// the wait bound); stopping wakes the worker from its wait for the next scan.
TEST_F(UploaderTest, WorkerScansAtOnceAndStopsPromptly) {
    TLocalHttpServer server(Answering("Accept"));
    // Set before the worker exists, because it starts scanning as soon as it is made.
    SetServer(server.Url("error.php"));
    WriteReport("a.dat", {"1"});
    WriteReport("b.dat", {"2"});
    TExceptionUploaderInstance worker;
    // Question and upload of a.dat, then the question of b.dat: a.dat is done.
    ASSERT_TRUE(server.WaitForRequests(3));
    EXPECT_EQ(Marker("a.dat"), "Thanks\r\n");
    // Both reports sent, the worker waits for its next scan until told to stop.
    ASSERT_TRUE(server.WaitForRequests(4));
    // A wait of zero just asks whether the thread has ended.
    EXPECT_FALSE(worker.WaitFor(0));
    worker.Terminate();
    EXPECT_TRUE(worker.WaitFor(kWorkerWaitBoundMs));
    EXPECT_TRUE(worker.Finished());
}

// A request the server holds is abandoned when the worker is told to stop: the
// worker ends while the server still holds the answer.
TEST_F(UploaderTest, StoppingAbandonsASlowRequest) {
    // Declared before the server, whose handler waits on it, so that it is destroyed after the
    // server.
    TGate release;
    TLocalHttpServer server([&](const TRecordedRequest&) {
        release.Wait();
        return TResponse{200, "Accept"};
    });
    SetServer(server.Url("error.php"));
    WriteReport("a.dat", {"1"});
    {
        // The block destroys the worker while the gate is still closed, so its end cannot depend
        // on the server's answer.
        TExceptionUploaderInstance worker;
        ASSERT_TRUE(server.WaitForRequests(1));
        worker.Terminate();
        EXPECT_TRUE(worker.WaitFor(kWorkerWaitBoundMs));
    }
    // Lets the held handler return, so that the server can shut down.
    release.Open();
    // An abandoned request leaves no marker, so the report remains pending.
    EXPECT_EQ(Markers(), 0);
}

namespace {

// A TLS server on 127.0.0.1 with a freshly made self-signed certificate; it accepts
// one handshake attempt after another and records whether any completed.
class TSelfSignedTlsServer {
public:
    // Makes the certificate with the openssl program, then starts the thread and waits for its
    // port, so Url() is usable once the constructor returns. The address is included as a subject
    // alternative name because a client that trusts the certificate still checks that it belongs
    // to the host.
    explicit TSelfSignedTlsServer(const QString& folder) {
        const QString key = folder + "/key.pem", cert = folder + "/cert.pem";
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
                                  "-addext", "subjectAltName=IP:127.0.0.1", "-days", "1", "-keyout", key, "-out",
                                  cert});
        fMade = openssl.waitForFinished(60000) && openssl.exitCode() == 0;
        // No thread is started in this case, which is why the destructor asks joinable() first.
        if (!fMade) return;
        QFile k(key), c(cert);
        k.open(QIODevice::ReadOnly);
        c.open(QIODevice::ReadOnly);
        fKey = QSslKey(k.readAll(), QSsl::Rsa);
        fCert = QSslCertificate(c.readAll());
        std::promise<quint16> port;
        auto ready = port.get_future();
        fThread = std::thread([this, &port] {
            // Created inside the thread that uses it, as Qt ties a socket object to its thread.
            TDescriptorServer server;
            server.listen(QHostAddress::LocalHost, 0);
            port.set_value(server.serverPort());
            while (!fStop) {
                // Waits in short steps of 50 ms, so that a request to stop is noticed soon.
                if (!server.waitForNewConnection(50)) continue;
                // Takes the list and leaves an empty one behind, so each connection is handled
                // once.
                for (qintptr descriptor : std::exchange(server.Descriptors, {})) {
                    QSslSocket tls;
                    tls.setSocketDescriptor(descriptor);
                    tls.setLocalCertificate(fCert);
                    tls.setPrivateKey(fKey);
                    tls.startServerEncryption();
                    // Counts completed handshakes only; a client that rejects the certificate
                    // breaks off and adds nothing.
                    if (tls.waitForEncrypted(5000)) fHandshakes++;
                }
            }
        });
        fPort = ready.get();
    }
    ~TSelfSignedTlsServer() {
        fStop = true;
        if (fThread.joinable()) fThread.join();
    }
    bool Made() const { return fMade; }
    QUrl Url() const { return QUrl(QString("https://127.0.0.1:%1/error.php").arg(fPort)); }
    const QSslCertificate& Certificate() const { return fCert; }
    int Handshakes() const { return fHandshakes; }

private:
    // Hands the accepted connections over as bare descriptors.
    struct TDescriptorServer : QTcpServer {
        std::vector<qintptr> Descriptors;
        // The base class would wrap the connection in a plain socket; keeping the descriptor lets
        // a QSslSocket take it over.
        void incomingConnection(qintptr descriptor) override { Descriptors.push_back(descriptor); }
    };
    bool fMade = false;
    QSslKey fKey;
    QSslCertificate fCert;
    std::thread fThread;
    quint16 fPort = 0;
    // Written on one thread and read on the other, as is the handshake count, hence atomic.
    std::atomic<bool> fStop{false};
    std::atomic<int> fHandshakes{0};
};

} // namespace

TEST_F(UploaderTest, HttpsPeersMustHaveATrustedCertificate) {
    if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
    TSelfSignedTlsServer server(box.Path(""));
    ASSERT_TRUE(server.Made()) << "openssl could not make a certificate";
    WriteReport("a.dat", {"1"});
    int uploaded = 0, answer = uaNotAsked;
    TExceptionUploaderInstance::Scan(server.Url(), uploaded, answer, {});
    EXPECT_EQ(answer, uaNoAnswer);
    // The client must break off during the handshake, before any part of a report could be sent.
    EXPECT_EQ(server.Handshakes(), 0);
    EXPECT_EQ(Markers(), 0);

    // Trusted, the same server gets its handshake: the refusal above was the check.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificate(server.Certificate());
    // The default configuration is what new requests start from; it is shared by the whole
    // process, so it is put back right after the scan.
    QSslConfiguration::setDefaultConfiguration(trusting);
    answer = uaNotAsked;
    TExceptionUploaderInstance::Scan(server.Url(), uploaded, answer, {});
    QSslConfiguration::setDefaultConfiguration(saved);
    // The server closes the connection after the handshake without speaking HTTP, so the handshake
    // is checked here and not the answer.
    EXPECT_GE(server.Handshakes(), 1);
}

TEST_F(UploaderTest, NoErrorFolderNothingToAsk) {
    TLocalHttpServer server(Answering("Accept"));
    QDir(Folder()).removeRecursively();
    int uploaded = 0, answer = uaNotAsked;
    TExceptionUploaderInstance::Scan(ServerUrl(server), uploaded, answer, {});
    // With nothing to send the state stays as it was passed in, and the server is not contacted.
    EXPECT_EQ(answer, uaNotAsked);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(UploaderTest, UnreadableReportIsMarkedAndLaterOnesStillGo) {
    TLocalHttpServer server(Answering("Accept"));
    // A report whose bytes cannot be read (even by root): reading the process's
    // memory file from offset 0 fails.
    ASSERT_TRUE(QFile::link("/proc/self/mem", Folder() + "a unreadable.dat"));
    // Sorts after the unreadable report, so it goes out only if the scan carries on past the
    // failure.
    WriteReport("b fine.dat", {"1"});
    int uploaded = 0, answer = uaNotAsked;
    TExceptionUploaderInstance::Scan(ServerUrl(server), uploaded, answer, {});
    EXPECT_TRUE(Marker("a unreadable.dat").startsWith("Error: ")) << Marker("a unreadable.dat").toStdString();
    EXPECT_EQ(Marker("b fine.dat"), "Thanks\r\n");
    // A report that could not be read does not count as an upload, unlike one the server refused
    // with an HTTP error.
    EXPECT_EQ(uploaded, 1);
    // Both requests belong to the readable report: its question and its upload.
    EXPECT_EQ(server.Requests().size(), 2u);
}
