// The blocking HTTP client under the uploader: it must never wait past its
// time-out, never keep more of an answer than allowed, never follow a server
// elsewhere, and never touch anything but web addresses.

#include <gtest/gtest.h>

#include <atomic>

#include "platform/datetime.h"
#include "support/local_http_server.h"
#include "platform/http.h"

using namespace vellumite;

// The server holds its answer; the tick counter moves on a minute at every look, so
// the client's five-minute time-out passes after a few looks. Counted in real time
// it would outlast the server's hold, and the late answer would arrive.
TEST(HttpClient, TimeOutEndsASlowRequest) {
    EnsureCoreApplication();
    TGate release;
    TLocalHttpServer server([&](const TRecordedRequest&) {
        release.Wait();
        return TResponse{200, "late"};
    });
    std::atomic<uint64_t> now{1000000};
    std::atomic<int> looks{0};
    THttpResult result;
    {
        TScopedTickSource ticks([&] {
            ++looks;
            return now.fetch_add(60000);
        });
        THttpClient client;
        client.SetTimeoutMs(300000);
        result = client.Get(QUrl(server.Url("error.php")));
    }
    release.Open();
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.ErrorText, "Request timed out");
    EXPECT_TRUE(result.Body.isEmpty());
    EXPECT_GE(looks.load(), 6);  // it gave up only once the time-out had passed on the counter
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
