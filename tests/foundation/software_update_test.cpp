// The update check: what it asks, how it reads the answer, when it asks at all, and
// that every way a server can fail it ends in a clear message.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QSslSocket>
#include <atomic>

#include "foundation/software_update.h"
#include "foundation/system_utils.h"
#include "platform/datetime.h"
#include "platform/streams.h"
#include "sandbox.h"
#include "support/local_http_server.h"

using namespace vellumite;

namespace {

// Without the environment variable the path starts at "/update/" and the open fails. The
// expectation records that but does not stop, since a fatal assertion cannot be used in a function
// that returns a value.
QByteArray Fixture(const QString& aName) {
    QFile file(qEnvironmentVariable("VELLUMITE_FIXTURES") + "/update/" + aName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << aName.toStdString();
    return file.readAll();
}

// Success is reported as "<loaded>", so one table can list accepted and refused documents side by
// side.
QString LoadError(const QByteArray& aBytes) {
    TUpdateInfo info;
    try {
        info.LoadFromBytes(aBytes);
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<loaded>");
}

} // namespace

TEST(SoftwareUpdate, CompareVersions) {
    const struct {
        const char *A, *B;
        int Expected;
    } cases[] = {
        {"8.0.0.12", "8.0.0.12", 0}, {"8.1", "8.0.9.9", 1},   {"8.0.0.9", "8.0.0.10", -1},
        {"10.0", "9.9", 1},          // numbers, not text
        {"8.0", "8.0.0.12", 0},      // only the shorter count is compared
        {"8 1", "8.0", 1},           // a blank separates too
        {"8.x", "8.0", -1},          // not a number counts -1
        {"0.2", "0.1", 1},           {"0.1", "0.1", 0}, {"", "8.0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.A) + " / " + c.B);
        EXPECT_EQ(CompareVersions(c.A, c.B), c.Expected);
        // Swapping the sides must flip the sign; equal versions stay at 0.
        EXPECT_EQ(CompareVersions(c.B, c.A), -c.Expected);
    }
}

TEST(SoftwareUpdate, IsSameBuildTargetOnlyForThisTarget) {
    EXPECT_TRUE(IsSameBuildTarget("x64"));
    EXPECT_FALSE(IsSameBuildTarget(""));  // an empty edition names no target
    EXPECT_FALSE(IsSameBuildTarget("x86"));
    // The comparison is case-sensitive.
    EXPECT_FALSE(IsSameBuildTarget("X64"));
}

TEST(SoftwareUpdate, InstallLinks) {
    // The word must stand at the start, in any case, and a second "$" before the number is
    // optional. A missing or unreadable number still makes an install link, with -1 as its id; the
    // web address fails because the word comes later in it.
    const struct {
        const char* Target;
        bool IsInstall;
        int Id;
    } cases[] = {
        {"$install$3", true, 3}, {"$install3", true, 3}, {"$INSTALL$12", true, 12},
        {"$install$x", true, -1}, {"$install", true, -1}, {"$help", false, 0},
        {"https://example.org/$install3", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Target);
        int32_t id = 0;
        EXPECT_EQ(IsInstallLink(c.Target, id), c.IsInstall);
        // The id is checked for install links only; for other targets the test makes no demand on
        // it.
        if (c.IsInstall) {
            EXPECT_EQ(id, c.Id);
        }
    }
}

TEST(SoftwareUpdate, AnswerWithInstallers) {
    TUpdateInfo info;
    const QByteArray bytes = Fixture("versioninfo_update.xml");
    // This answer goes in through the stream and the second one through LoadFromBytes, so both
    // entrances are covered.
    TBytesStream stream(bytes);
    info.LoadFromStream(stream);
    EXPECT_TRUE(info.HasUpdates());
    EXPECT_TRUE(info.UpdateText().startsWith("[h2]Vellumite 8.1 is available[/h2][br]\n[li]"));
    EXPECT_TRUE(info.UpdateText().endsWith("[/a]."));  // trimmed
    // The installer without a signature is skipped; an id that is not a number reads 0.
    ASSERT_EQ(info.Installers().size(), 2u);
    // The argument is the id from the answer, not a position in the list: with two installers
    // present, 3 and 0 are found and 4 gives a null pointer.
    const TInstallerInfo* three = info.GetInstallerInfo(3);
    // Fatal, because the lines below dereference the pointer.
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->Version, "8.1.0.4");
    EXPECT_EQ(three->URL, "https://ostrel-hub.example/download/vellumite-8.1.tar.gz");
    EXPECT_EQ(three->Signature, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(three->NoCache, "");
    const TInstallerInfo* zero = info.GetInstallerInfo(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->Version, "8.1.0.5");
    EXPECT_EQ(zero->NoCache, "20240501");
    EXPECT_EQ(info.GetInstallerInfo(4), nullptr);

    TUpdateInfo current;
    current.LoadFromBytes(Fixture("versioninfo_current.xml"));
    EXPECT_FALSE(current.HasUpdates());
    EXPECT_EQ(current.UpdateText(), "[h2]No update[/h2][br]You have the latest version of Vellumite.");
    EXPECT_TRUE(current.Installers().empty());
}

TEST(SoftwareUpdate, EveryValidationMessage) {
    // A complete, acceptable content, so that the cases built on it can fail only through the root
    // element's name or version.
    const QByteArray body = "<haveupdate>true</haveupdate><updateinfo>n</updateinfo>";
    const struct {
        QByteArray Document;
        const char* Message;
    } cases[] = {
        {"<versioninfo version=\"0.1\">" + body + "</versioninfo>", "<loaded>"},
        {"<versioninfo version=\"0\">" + body + "</versioninfo>", "<loaded>"},
        {"<answer version=\"0.1\">" + body + "</answer>", "Invalid versioninfo format"},
        {"<versioninfo version=\"0.2\">" + body + "</versioninfo>", "Unsupported versioninfo format"},
        {"<versioninfo version=\"1\">" + body + "</versioninfo>", "Unsupported versioninfo format"},
        {"<versioninfo>" + body + "</versioninfo>", "Unsupported versioninfo format"},
        {"<versioninfo version=\"0.1\"><updateinfo>n</updateinfo></versioninfo>", "Invalid versioninfo format"},
        {"<versioninfo version=\"0.1\"><haveupdate/><updateinfo>n</updateinfo></versioninfo>",
         "Invalid versioninfo format"},
        {"<versioninfo version=\"0.1\"><haveupdate>true</haveupdate></versioninfo>", "Invalid versioninfo format"},
        {"<versioninfo version=\"0.1\"><haveupdate>true</haveupdate><updateinfo>  </updateinfo></versioninfo>",
         "Invalid versioninfo format"},
    };
    // Versions 0 and 0.1 load, while 0.2, 1 and a missing version are unsupported. An empty
    // haveupdate, or an updateinfo of blanks, counts the same as a missing element.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Document.toStdString());
        EXPECT_EQ(LoadError(c.Document), c.Message);
    }
    // Bytes that are no XML at all give the reader's own message.
    EXPECT_TRUE(LoadError("\x89PNG garbage <<<").startsWith("XML error at line 1"));
    // An empty answer is not treated as "no update"; it fails in the XML reader as well.
    EXPECT_TRUE(LoadError("").startsWith("XML error at line 1"));
    // A document type definition is refused, so no entity can be expanded.
    EXPECT_TRUE(LoadError("<!DOCTYPE v [<!ENTITY e \"x\">]><versioninfo version=\"0.1\"/>").startsWith("XML error"));
}

namespace {

class UpdateRecordTest : public ::testing::Test {
protected:
    // Must be declared before the registry: members are built in order and destroyed in reverse,
    // so the XDG folders already point into the sandbox when the registry is created and still do
    // when it goes.
    TFolderSandbox box;
    TUpdateRegistry registry;
    void Set(const QString& name, const QVariant& value) {
        // Writes through a separate QSettings object into the sandbox's config folder, as if the
        // settings had been stored by someone else before the registry reads them.
        QSettings store(box.Path("config/Ostrel-Hub/registry.ini"), QSettings::IniFormat);
        store.setValue("Software/Ostrel-Hub/Vellumite/Updates/" + name, value);
        // Brings the value into the file at once, so that a later read from the file can find it.
        store.sync();
    }
};

} // namespace

TEST_F(UpdateRecordTest, FirstStartOnlyRecordsThenAFullIntervalPasses) {
    TDateTime now = EncodeDateTime(2024, 5, 1, 18, 0, 0, 0);  // rounds up to the next day
    // The clock reads the variable by reference, so each later assignment to now moves the time
    // the code under test sees.
    TScopedClock clock([&] { return now; });
    // Switched off: nothing is asked and nothing recorded.
    EXPECT_FALSE(BackgroundCheckDue(0, registry));
    EXPECT_FALSE(BackgroundCheckDue(-7, registry));
    // -1 stands for no check recorded yet.
    EXPECT_EQ(registry.LastUpdateCheck(), -1);
    // The first start only records the day.
    EXPECT_FALSE(BackgroundCheckDue(7, registry));
    const int32_t day = registry.LastUpdateCheck();
    // 18:00 on 1 May is three quarters through the day, so rounding gives the number of 2 May.
    EXPECT_EQ(day, static_cast<int32_t>(EncodeDate(2024, 5, 2)));
    EXPECT_EQ(day, CurrentDayNumber());
    // Six and a half days after the recorded day: not yet; seven: due.
    now = day + 6.5;
    // Time is counted in days, so 6.5 is six days and twelve hours, and the half day must not be
    // rounded up to the seventh.
    EXPECT_FALSE(BackgroundCheckDue(7, registry));
    now = day + 7.0;
    EXPECT_TRUE(BackgroundCheckDue(7, registry));
    EXPECT_EQ(registry.LastUpdateCheck(), day);  // only a check renews the record
    // The same record is judged against whatever interval is passed in: seven days also exceed an
    // interval of one.
    EXPECT_TRUE(BackgroundCheckDue(1, registry));
}

TEST_F(UpdateRecordTest, ServerAndConsentComeFromTheSettingsStoreAndDefaultToNothing) {
    // The sandbox is fresh, so these are the defaults of an empty store: no server, and no consent
    // to send an identifier.
    EXPECT_EQ(registry.Server(), "");
    EXPECT_FALSE(registry.SendMachineId());
    QUrl server;
    QString error;
    EXPECT_FALSE(UpdateServerAddress(registry.Server(), server, error));
    EXPECT_EQ(error, "No update server is set, so no question was sent.");

    // The blanks around the address are deliberate; they must be gone from the parsed URL below.
    Set("Server", " https://updates.example/vy/process.php ");
    Set("SendMachineId", 1);
    EXPECT_TRUE(UpdateServerAddress(registry.Server(), server, error));
    EXPECT_EQ(server, QUrl("https://updates.example/vy/process.php"));
    EXPECT_TRUE(registry.SendMachineId());

    // Three ways to miss: plain http, another scheme altogether, and https without a host. They
    // share one message, which quotes the address.
    for (const char* refused : {"http://updates.example/process.php", "file:///etc/passwd", "https:///nohost"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(UpdateServerAddress(refused, server, error));
        EXPECT_EQ(error, QStringLiteral("The update server's address \"%1\" is not an https address, so no "
                                        "question was sent.")
                             .arg(refused));
    }
}

TEST(SoftwareUpdate, QueryKeysInOrderWithEncodedValues) {
    TUpdateQueryValues values;
    values.Platform = "other";
    values.Product = "vy";
    values.Version = "8.0.0.12";
    values.Target = "x64";
    values.Architecture = "x64";
    values.Language = "de";
    // Contains the characters that separate a query's keys and values. They must come out as %26,
    // %3D and %20, or the value would break apart and "b" would look like a key of its own.
    values.MachineId = "a&b=c d";
    values.Mode = 1;
    values.Hash = QString::fromUtf8("é");
    // Comparing the whole text fixes the order of the keys too. FullyEncoded is needed because
    // Qt's default form may show some characters decoded; "é" appears as its UTF-8 bytes, C3 A9.
    EXPECT_EQ(BuildUpdateQuery(QUrl("https://updates.example/process.php"), values).toString(QUrl::FullyEncoded),
              "https://updates.example/process.php?plt=other&app=vy&ver=8.0.0.12&tar=x64&arc=x64&lng=de&"
              "sid=a%26b%3Dc%20d&mod=1&hash=%C3%A9");
}

TEST(SoftwareUpdate, NoIdentifierOrProgramDigestWithoutConsent) {
    const TUpdateQueryValues withheld = CurrentUpdateQueryValues(false, false);
    EXPECT_EQ(withheld.Platform, "other");
    EXPECT_EQ(withheld.Product, "vy");
    EXPECT_EQ(withheld.Version, TSystemUtils::AppVersion());
    EXPECT_EQ(withheld.Target, "x64");
    EXPECT_EQ(withheld.Language.size(), 2);
    EXPECT_EQ(withheld.Mode, 0);
    // Without consent the fields stay empty.
    EXPECT_EQ(withheld.MachineId, "");
    EXPECT_EQ(withheld.Hash, "");

    const TUpdateQueryValues agreed = CurrentUpdateQueryValues(true, true);
    EXPECT_EQ(agreed.Mode, 1);
    EXPECT_EQ(agreed.Hash, TSystemUtils::ModuleHash());
    QFile machineId("/etc/machine-id");
    // Runs only where the system has a readable identifier of 32 characters once the line end is
    // trimmed; elsewhere these checks are left out.
    if (machineId.open(QIODevice::ReadOnly) && machineId.readAll().trimmed().size() == 32) {
        // The program's own identifier, never the system's.
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(agreed.MachineId).hasMatch()) << agreed.MachineId.toStdString();
        // The first readAll left the file at its end. Without going back, the second would return
        // nothing and the inequality below would hold for any identifier.
        machineId.seek(0);
        EXPECT_NE(agreed.MachineId.toLatin1(), machineId.readAll().trimmed());
        // Asked again, the identifier must be the same, so it is not drawn anew for each call.
        EXPECT_EQ(agreed.MachineId, ProgramMachineId());
    }
}

namespace {

// An HTTPS update server on 127.0.0.1 whose certificate the process trusts.
class UpdateServerTest : public ::testing::Test {
protected:
    // The order matters: the core application comes first, then the TLS test that may skip, then
    // the certificate, which must be valid before it is added to the trusted ones. A skip or a
    // fatal failure here keeps the test body from running.
    void SetUp() override {
        EnsureCoreApplication();
        if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
        ASSERT_TRUE(identity.Valid()) << "openssl could not make a certificate";
        trust = std::make_unique<TScopedTrustedCertificate>(identity.Certificate());
    }
    std::unique_ptr<TLocalHttpServer> Serve(TLocalHttpServer::THandler handler) {
        return std::make_unique<TLocalHttpServer>(std::move(handler), identity.ServerConfiguration());
    }
    // Built with both arguments false, so the test questions carry no machine identifier or
    // program hash.
    static QUrl Query(const TLocalHttpServer& server) {
        return BuildUpdateQuery(QUrl(server.Url("process.php")), CurrentUpdateQueryValues(false, false));
    }

    TTestTlsIdentity identity;
    // Declared after the identity, so it is destroyed first, while the identity still exists.
    std::unique_ptr<TScopedTrustedCertificate> trust;
};

} // namespace

TEST_F(UpdateServerTest, AnAnswerIsReadAndTheQuestionIsAsBuilt) {
    const QByteArray answer = Fixture("versioninfo_update.xml");
    // The handler refers to the answer by reference, so the answer is declared first and outlives
    // the server.
    auto server = Serve([&](const TRecordedRequest&) { return TResponse{200, answer}; });
    const QUrl query = Query(*server);
    const TUpdateCheckResult result = CheckForUpdates(query, {});
    // Fatal, because a failed check has no Info and the next lines would dereference a null
    // pointer.
    ASSERT_TRUE(result.Ok) << result.ErrorText.toStdString();
    EXPECT_TRUE(result.Info->HasUpdates());
    EXPECT_EQ(result.Info->Installers().size(), 2u);
    // One check asks one question, without a repeat.
    ASSERT_EQ(server->Requests().size(), 1u);
    const TRecordedRequest request = server->Requests()[0];
    EXPECT_EQ(request.Method, "GET");
    EXPECT_EQ(request.Target, "/process.php?" + query.query(QUrl::FullyEncoded).toLatin1());
    // Withheld values leave their keys in the question with nothing after the equals sign.
    EXPECT_TRUE(request.Target.contains("&sid=&mod=0&hash="));
    EXPECT_EQ(request.Header("User-Agent"), "Vellumite/" + TSystemUtils::AppVersion().toLatin1() + " (update check)");
}

TEST_F(UpdateServerTest, EveryFailingServerGivesAClearMessage) {
    QByteArray garbage(3000, '\0');
    // A formula instead of random bytes, so each run sends the same garbage. The first byte is 0
    // and the second 7919 % 251 = 138, which is why the reader gives up at column 1.
    for (int i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 7919) % 251);
    auto server = Serve([&](const TRecordedRequest& r) {
        if (r.Target.startsWith("/garbage")) return TResponse{200, garbage};
        // Ten times the limit named in the expected message.
        if (r.Target.startsWith("/huge")) return TResponse{200, QByteArray(10 * 1024 * 1024, 'x')};
        // The redirection leads to a local file; the check must report the target and not open it.
        if (r.Target.startsWith("/file")) return TResponse{302, "", "Location: file:///etc/passwd\r\n"};
        if (r.Target.startsWith("/error")) return TResponse{500, "oops"};
        return TResponse{404, ""};
    });
    const struct {
        const char* Path;
        const char* Message;
    } cases[] = {
        {"garbage", "XML error at line 1, column 1: "},
        {"huge", "The update server's answer is larger than 1 MB."},
        {"file", "The update server sent the question on to file:///etc/passwd; such redirections are not followed."},
        {"error", "The update server answered with HTTP status 500."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        const TUpdateCheckResult result = CheckForUpdates(QUrl(server->Url(c.Path)), {});
        EXPECT_FALSE(result.Ok);
        // On failure the message is the whole result; no half-filled Info comes with it.
        EXPECT_EQ(result.Info, nullptr);
        // Only the beginning is compared, because the XML reader's own explanation follows the
        // position.
        EXPECT_TRUE(result.ErrorText.startsWith(c.Message)) << result.ErrorText.toStdString();
    }
}

// The server never answers; the tick counter moves on ten seconds at every look, so
// the thirty-second time-out passes after a few looks.
TEST_F(UpdateServerTest, AStallingServerTimesOut) {
    // Holds the handler back, so the answer cannot arrive before the check has given up. It has to
    // be opened before the test ends, or the handler would still be waiting when the server is
    // destroyed.
    TGate release;
    auto server = Serve([&](const TRecordedRequest&) {
        release.Wait();
        return TResponse{200, "late"};
    });
    // Atomic so that the tick source may be called from more than one thread.
    std::atomic<uint64_t> now{1000000};
    TUpdateCheckResult result;
    {
        // fetch_add returns the value before adding, so the looks see 1000000, 1010000, 1020000
        // and so on. The inner block limits the false clock to the check itself.
        TScopedTickSource ticks([&] { return now.fetch_add(10000); });
        result = CheckForUpdates(Query(*server), {});
    }
    release.Open();
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.ErrorText, "The update server did not answer within 30 seconds.");
}

TEST_F(UpdateServerTest, CancellingEndsTheQuestion) {
    TGate release;
    auto server = Serve([&](const TRecordedRequest&) {
        release.Wait();
        return TResponse{200, "late"};
    });
    // Turns true only when the server has recorded the request, so the check is cancelled while it
    // waits for the answer and not before it has asked.
    const TUpdateCheckResult result = CheckForUpdates(Query(*server), [&] { return server->Requests().size() > 0; });
    release.Open();
    EXPECT_EQ(result.ErrorText, "The update check was cancelled.");
}

TEST_F(UpdateServerTest, AnUntrustedCertificateIsRefused) {
    // A second identity that is never added to the trusted certificates; the fixture trusts only
    // its own.
    TTestTlsIdentity stranger;
    ASSERT_TRUE(stranger.Valid());
    TLocalHttpServer server([](const TRecordedRequest&) { return TResponse{200, "never"}; },
                            stranger.ServerConfiguration());
    const TUpdateCheckResult result = CheckForUpdates(QUrl(server.Url("process.php")), {});
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.ErrorText.startsWith("The update server could not be reached: ")) << result.ErrorText.toStdString();
    // The TLS handshake fails before any HTTP is sent, so the server has no question on record.
    EXPECT_TRUE(server.Requests().empty());
}
