/*
 * Sends one GET or multipart POST at a time and blocks the caller until a THttpResult is ready.
 * CanRequest turns a call away before any network object exists; otherwise a manager made for that
 * call alone starts the request, and Finish runs a local event loop until the reply ends by itself
 * or is aborted. Failures come back as a THttpFailure with a text, so callers test Ok before they
 * use Body.
 */
#include "platform/http.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

#include "platform/datetime.h"

namespace vellumite {

namespace {

QNetworkRequest MakeRequest(const QUrl& url, const QString& userAgent) {
    QNetworkRequest request(url);
    if (!userAgent.isEmpty()) request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    // With the manual policy a 302 is itself the final reply, which lets Finish record its target
    // and report hfStatus.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// Waits for the reply within the time-out (counted on the tick counter, so tests can
// move time on), asking `abort` on the way.
THttpResult Finish(QNetworkReply* reply, int timeoutMs, qint64 maxBody, const std::function<bool()>& abort) {
    THttpResult result;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    tick.setInterval(50);
    const uint64_t started = TickCount64();
    bool timedOut = false, aborted = false, tooLarge = false;
    // The flag is set before abort(), because aborting ends the reply and so the loop; the flag
    // then tells why. If cancelling and the time-out fall in the same tick, cancelling wins.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (abort && abort()) {
            aborted = true;
            reply->abort();
        } else if (TickCount64() - started > static_cast<uint64_t>(timeoutMs)) {
            timedOut = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        if (received > maxBody) {
            tooLarge = true;
            reply->abort();
        }
    });
    tick.start();
    // A reply that has already finished sends no further signal to quit the loop, so the loop is
    // entered only while one is still to come.
    if (!reply->isFinished()) loop.exec();
    tick.stop();

    result.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.RedirectTarget = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl().toString();
    auto fail = [&](THttpFailure failure, const QString& text) {
        result.Failure = failure;
        result.ErrorText = text;
    };
    // An aborted reply also carries a network error, so our own reasons are tested before
    // reply->error().
    if (aborted) {
        fail(THttpFailure::hfCancelled, QStringLiteral("Request cancelled"));
    } else if (timedOut) {
        fail(THttpFailure::hfTimedOut, QStringLiteral("Request timed out"));
    } else if (tooLarge) {
        fail(THttpFailure::hfTooLarge, QStringLiteral("Response too large"));
    } else if (reply->error() != QNetworkReply::NoError) {
        // Qt reports statuses such as 404 as reply errors, so they end here as hfNetwork, with
        // Status still set.
        fail(THttpFailure::hfNetwork, reply->errorString());
    } else if (result.Status < 200 || result.Status > 299) {
        fail(THttpFailure::hfStatus, QStringLiteral("HTTP status %1").arg(result.Status));
    } else {
        result.Body = reply->readAll();
        // The progress signal need not have announced the last bytes, so the size is checked again
        // on what was really read.
        if (result.Body.size() > maxBody) {
            result.Body.clear();
            fail(THttpFailure::hfTooLarge, QStringLiteral("Response too large"));
        } else {
            result.Ok = true;
        }
    }
    return result;
}

// False with the reason when no request can be made.
bool CanRequest(const QUrl& url, THttpResult& refused) {
    if (!QCoreApplication::instance())
        refused.ErrorText = QStringLiteral("No application object");
    else if (!THttpClient::IsWebAddress(url))
        refused.ErrorText = QStringLiteral("Not a web address");
    // The text doubles as the verdict: empty means that the request may go ahead.
    if (!refused.ErrorText.isEmpty()) refused.Failure = THttpFailure::hfRefused;
    return refused.ErrorText.isEmpty();
}

} // namespace

bool THttpClient::IsWebAddress(const QUrl& aUrl) {
    const QString scheme = aUrl.scheme().toLower();
    return aUrl.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !aUrl.host().isEmpty();
}

THttpResult THttpClient::Get(const QUrl& aUrl) {
    THttpResult refused;
    if (!CanRequest(aUrl, refused)) return refused;
    QNetworkAccessManager manager;
    // Declared after the manager, so the reply is deleted first; the manager would otherwise
    // delete it as its child, and the unique_ptr a second time.
    std::unique_ptr<QNetworkReply> reply(manager.get(MakeRequest(aUrl, fUserAgent)));
    return Finish(reply.get(), fTimeoutMs, fMaxBody, fAbort);
}

THttpResult THttpClient::PostForm(const QUrl& aUrl, const std::vector<std::pair<QString, QByteArray>>& aFields) {
    THttpResult refused;
    if (!CanRequest(aUrl, refused)) return refused;
    QNetworkAccessManager manager;
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& [name, value] : aFields) {
        QHttpPart part;
        QString quoted = name;
        // A quote or line break would end the quoted name or the header line early: a"b is sent as
        // ab.
        quoted.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(quoted));
        part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
        part.setBody(value);
        multi->append(part);
    }
    std::unique_ptr<QNetworkReply> reply(manager.post(MakeRequest(aUrl, fUserAgent), multi));
    // The upload reads from the parts while it runs, and post() does not take them over; as a
    // child of the reply they live exactly as long as it does.
    multi->setParent(reply.get());
    return Finish(reply.get(), fTimeoutMs, fMaxBody, fAbort);
}

} // namespace vellumite
