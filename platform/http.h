#pragma once
// A small blocking HTTP(S) client over QNetworkAccessManager for worker threads and
// the main thread alike (it runs its own event loop while it waits; the process
// needs a QCoreApplication). HTTPS peers are verified against the system's
// certificates; redirects are not followed. Every request has a time-out and can be
// abandoned early through `aAbort`, which is asked every 50 ms.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <utility>
#include <vector>

namespace vellumite {

// Why a request failed.
enum class THttpFailure { hfNone, hfRefused, hfCancelled, hfTimedOut, hfTooLarge, hfNetwork, hfStatus };

struct THttpResult {
    bool Ok = false;        // a response with a 2xx status arrived
    THttpFailure Failure = THttpFailure::hfNone;
    int Status = 0;         // the HTTP status (0 when none arrived)
    QString RedirectTarget; // where a redirection (not followed) pointed
    QByteArray Body;        // at most the client's body limit
    QString ErrorText;      // why it failed
};

class THttpClient {
public:
    THttpClient() = default;

    void SetUserAgent(const QString& aUserAgent) { fUserAgent = aUserAgent; }
    void SetTimeoutMs(int aMs) { fTimeoutMs = aMs; }
    // Bodies longer than this fail the request.
    void SetMaxBodySize(qint64 aBytes) { fMaxBody = aBytes; }
    void SetAbort(std::function<bool()> aAbort) { fAbort = std::move(aAbort); }

    THttpResult Get(const QUrl& aUrl);
    // A multipart/form-data POST of text fields, in the order given.
    THttpResult PostForm(const QUrl& aUrl, const std::vector<std::pair<QString, QByteArray>>& aFields);

    // True for http and https addresses with a host.
    static bool IsWebAddress(const QUrl& aUrl);

private:
    QString fUserAgent;
    int fTimeoutMs = 30000;
    qint64 fMaxBody = 1 << 20;
    std::function<bool()> fAbort;
};

} // namespace vellumite
