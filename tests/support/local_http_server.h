#pragma once
// A small HTTP server on 127.0.0.1 for tests: it runs on its own thread, records
// every request and answers each through a handler. Each connection carries one
// request ("Connection: close"). Given a TLS configuration (a certificate and its
// key, see TTestTlsIdentity) it speaks HTTPS.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <optional>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

struct TRecordedRequest {
    QByteArray Method, Target, Body;
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Header(const QByteArray& name) const {
        for (const auto& h : Headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
        return QByteArray();
    }
};

struct TResponse {
    int Status = 200;
    QByteArray Body;
    QByteArray ExtraHeaders{};  // further "Name: value\r\n" lines
};

// How long a test waits at most for something the server or a worker does: a bound
// against hanging, never a claim about speed.
constexpr std::chrono::seconds kServerWaitBound{60};

// A gate a handler waits at until the test opens it (or the bound passes), in place of
// a sleeping handler.
class TGate {
public:
    void Open() {
        std::lock_guard<std::mutex> guard(fLock);
        fOpen = true;
        fChanged.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(fLock);
        fChanged.wait_for(lock, 2 * kServerWaitBound, [&] { return fOpen; });
    }

private:
    std::mutex fLock;
    std::condition_variable fChanged;
    bool fOpen = false;
};

// The process needs an application object for the network classes.
inline void EnsureCoreApplication() {
    static int argc = 1;
    static char name[] = "test_foundation";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

class TLocalHttpServer {
public:
    using THandler = std::function<TResponse(const TRecordedRequest&)>;

    explicit TLocalHttpServer(THandler handler, std::optional<QSslConfiguration> tls = std::nullopt)
        : fHandler(std::move(handler)), fTls(std::move(tls)) {
        std::promise<quint16> port;
        auto ready = port.get_future();
        fThread = std::thread([this, &port] { Run(port); });
        fPort = ready.get();
    }
    ~TLocalHttpServer() {
        fStop = true;
        fThread.join();
    }
    quint16 Port() const { return fPort; }
    QString Url(const QString& path) const {
        return QStringLiteral("%1://127.0.0.1:%2/%3").arg(fTls ? "https" : "http").arg(fPort).arg(path);
    }
    std::vector<TRecordedRequest> Requests() {
        std::lock_guard<std::mutex> guard(fLock);
        return fRequests;
    }
    // Waits until the server has received aCount requests; false when the bound passed.
    bool WaitForRequests(size_t aCount) {
        std::unique_lock<std::mutex> lock(fLock);
        return fArrived.wait_for(lock, kServerWaitBound, [&] { return fRequests.size() >= aCount; });
    }

private:
    // Hands out sockets that speak TLS once their handshake is started.
    class TTlsServer : public QTcpServer {
    public:
        explicit TTlsServer(const std::optional<QSslConfiguration>& tls) : fTls(tls) {}

    protected:
        void incomingConnection(qintptr descriptor) override {
            if (!fTls) return QTcpServer::incomingConnection(descriptor);
            auto* socket = new QSslSocket(this);
            socket->setSslConfiguration(*fTls);
            if (socket->setSocketDescriptor(descriptor))
                addPendingConnection(socket);
            else
                delete socket;
        }

    private:
        const std::optional<QSslConfiguration>& fTls;
    };

    void Run(std::promise<quint16>& port) {
        TTlsServer server(fTls);
        server.listen(QHostAddress::LocalHost, 0);
        port.set_value(server.serverPort());
        while (!fStop) {
            if (!server.waitForNewConnection(50)) continue;
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                auto* tls = qobject_cast<QSslSocket*>(socket);
                if (tls) tls->startServerEncryption();
                if (!tls || tls->waitForEncrypted(5000)) Serve(*socket);
                delete socket;
            }
        }
    }

    void Serve(QTcpSocket& socket) {
        QByteArray data;
        qsizetype headerEnd = -1;
        while ((headerEnd = data.indexOf("\r\n\r\n")) < 0) {
            if (!socket.waitForReadyRead(5000)) return;
            data += socket.readAll();
        }
        TRecordedRequest request;
        const QList<QByteArray> lines = data.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.Method = first.value(0);
        request.Target = first.value(1);
        qsizetype length = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0) continue;
            const QByteArray name = lines[i].left(colon).trimmed(), value = lines[i].mid(colon + 1).trimmed();
            request.Headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
        }
        QByteArray body = data.mid(headerEnd + 4);
        while (body.size() < length) {
            if (!socket.waitForReadyRead(5000)) return;
            body += socket.readAll();
        }
        request.Body = body;
        {
            std::lock_guard<std::mutex> guard(fLock);
            fRequests.push_back(request);
            fArrived.notify_all();
        }
        const TResponse response = fHandler(request);
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.Status) + " X\r\nContent-Type: text/plain\r\n" +
                         "Content-Length: " + QByteArray::number(response.Body.size()) +
                         "\r\nConnection: close\r\n" + response.ExtraHeaders + "\r\n" + response.Body;
        socket.write(out);
        socket.waitForBytesWritten(5000);
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(1000);
    }

    THandler fHandler;
    std::optional<QSslConfiguration> fTls;
    std::thread fThread;
    quint16 fPort = 0;
    std::atomic<bool> fStop{false};
    std::mutex fLock;
    std::condition_variable fArrived;
    std::vector<TRecordedRequest> fRequests;
};

// A certificate for 127.0.0.1 and its key, made by openssl for one test, for a
// TLS server; TrustIt makes the process's clients trust it while the guard lives.
class TTestTlsIdentity {
public:
    TTestTlsIdentity() {
        QProcess openssl;
        openssl.setWorkingDirectory(fDir.path());
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-keyout", "key.pem", "-out", "cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1"});
        openssl.waitForFinished(60000);
        QFile cert(fDir.filePath("cert.pem")), key(fDir.filePath("key.pem"));
        if (cert.open(QIODevice::ReadOnly)) fCertificate = QSslCertificate(cert.readAll(), QSsl::Pem);
        if (key.open(QIODevice::ReadOnly)) fKey = QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem);
    }
    bool Valid() const { return !fCertificate.isNull() && !fKey.isNull(); }
    const QSslCertificate& Certificate() const { return fCertificate; }
    QSslConfiguration ServerConfiguration() const {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(fCertificate);
        configuration.setPrivateKey(fKey);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        return configuration;
    }

private:
    QTemporaryDir fDir;
    QSslCertificate fCertificate;
    QSslKey fKey;
};

// The clients of this process trust a certificate while the guard lives.
class TScopedTrustedCertificate {
public:
    explicit TScopedTrustedCertificate(const QSslCertificate& certificate)
        : fPrevious(QSslConfiguration::defaultConfiguration()) {
        QSslConfiguration configuration = fPrevious;
        configuration.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
    ~TScopedTrustedCertificate() { QSslConfiguration::setDefaultConfiguration(fPrevious); }
    TScopedTrustedCertificate(const TScopedTrustedCertificate&) = delete;
    TScopedTrustedCertificate& operator=(const TScopedTrustedCertificate&) = delete;

private:
    QSslConfiguration fPrevious;
};
