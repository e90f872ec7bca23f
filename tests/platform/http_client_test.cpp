// The blocking HTTP client under the uploader: it must never wait past its
// time-out, never keep more of an answer than allowed, never follow a server
// elsewhere, and never touch anything but web addresses.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <atomic>

#include "support/local_http_server.h"
#include "platform/http.h"

using namespace vellumite;

TEST(HttpClient, TimeOutEndsASlowRequest) {
    EnsureCoreApplication();
    std::atomic<bool> release{false};
    TLocalHttpServer server([&](const TRecordedRequest&) {
        for (int i = 0; i < 400 && !release; ++i) QThread::msleep(25);
        return TResponse{200, "late"};
    });
    THttpClient client;
    client.SetTimeoutMs(300);
    QElapsedTimer timer;
    timer.start();
    const THttpResult result = client.Get(QUrl(server.Url("error.php")));
    const qint64 took = timer.elapsed();
    release = true;
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.ErrorText, "Request timed out");
    EXPECT_TRUE(result.Body.isEmpty());
    EXPECT_LT(took, 5000);
}

TEST(HttpClient, AnswersAreBoundedAndRedirectsNotFollowed) {
    EnsureCoreApplication();
    TLocalHttpServer server([](const TRecordedRequest& r) {
        if (r.Target == "/big") return TResponse{200, QByteArray(100000, 'b')};
        if (r.Target == "/fits") return TResponse{200, QByteArray(1000, 'f')};
        if (r.Target == "/moved") return TResponse{302, "", "Location: /fits\r\n"};
        return TResponse{404, "none"};
    });
    THttpClient client;
    client.SetMaxBodySize(64 * 1024);
    const THttpResult big = client.Get(QUrl(server.Url("big")));
    EXPECT_FALSE(big.Ok);
    EXPECT_EQ(big.ErrorText, "Response too large");
    EXPECT_TRUE(big.Body.isEmpty());
    const THttpResult fits = client.Get(QUrl(server.Url("fits")));
    EXPECT_TRUE(fits.Ok);
    EXPECT_EQ(fits.Body.size(), 1000);
    const THttpResult moved = client.Get(QUrl(server.Url("moved")));
    EXPECT_FALSE(moved.Ok);
    EXPECT_EQ(moved.Status, 302);
    EXPECT_EQ(server.Requests().size(), 3u);  // "/fits" was not asked for again
    const THttpResult missing = client.Get(QUrl(server.Url("other")));
    EXPECT_FALSE(missing.Ok);
    EXPECT_EQ(missing.Status, 404);
}

TEST(HttpClient, OnlyWebAddressesAreRequested) {
    EnsureCoreApplication();
    THttpClient client;
    for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/error.php", "http:///error.php", "error.php"}) {
        const THttpResult result = client.Get(QUrl(QString::fromLatin1(address)));
        EXPECT_FALSE(result.Ok) << address;
        EXPECT_EQ(result.ErrorText, "Not a web address") << address;
    }
}
