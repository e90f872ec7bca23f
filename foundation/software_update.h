#pragma once
// The software-update check: the question to the maker's update endpoint, its answer
// (the versioninfo document), version comparison, and the record of the last check.
//
// The endpoint's address comes from the settings store and is empty until someone
// sets one, so no request leaves the machine before that; it must be an https
// address, whose certificate is verified. Redirections are not followed, answers are
// capped in size, and a request that gets no answer in time fails.
//
// On this system the program never installs itself: an offered installer is shown
// as a link to its download address, which the browser opens. Nothing is
// downloaded, checked against a digest or started here, so no pending installer is
// ever recorded or run.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/progress_thread.h"
#include "platform/exception.h"

namespace vellumite {

class TStream;

// A versioninfo document that is not one.
VELLUMITE_DECLARE_EXCEPTION(EUpdateInfoError, Exception);

// One installer that the endpoint offers.
class TInstallerInfo {
public:
    int32_t ID = 0;      // the number the update notes refer to it by (0 when not a number)
    QString Version;     // the version it installs
    QString URL;         // where it is downloaded from
    QString Signature;   // the MD5 digest the endpoint gives for it
    QString NoCache;     // a cache breaker for the download address (may be empty)
};

// One answer of the endpoint.
class TUpdateInfo {
public:
    // The answer is an XML document:
    //   <versioninfo version="0.1">            (a version above 0.1 is refused)
    //     <haveupdate>true</haveupdate>
    //     <updateinfo><![CDATA[notes in the bracket markup]]></updateinfo>
    //     <installer id="3" version="8.1.0.4"> <url>…</url> <signature>…</signature>
    //       <nocache>…</nocache> </installer> …
    //   </versioninfo>
    // Raises EUpdateInfoError "Invalid versioninfo format" or "Unsupported versioninfo
    // format", or the XML reader's error for a document that is not well formed. An
    // installer element that lacks a part is skipped.
    void LoadFromStream(TStream& aStream);
    void LoadFromBytes(const QByteArray& aBytes);

    // The first installer whose ID is aIndex, or none.
    const TInstallerInfo* GetInstallerInfo(int32_t aIndex) const;

    const std::vector<std::unique_ptr<TInstallerInfo>>& Installers() const { return fInstallers; }
    const QString& UpdateText() const { return fUpdateText; }
    bool HasUpdates() const { return fHasUpdates; }

    // The largest answer read.
    static constexpr int64_t MaxSize = 1 << 20;

private:
    std::vector<std::unique_ptr<TInstallerInfo>> fInstallers;
    QString fUpdateText;
    bool fHasUpdates = false;
};

// Compares dotted versions component by component ("." or a blank separate; a
// component that is not a number counts -1) up to the shorter one: 1 when a is
// greater, -1 when smaller, 0 when every compared component is equal.
int32_t CompareVersions(const QString& a, const QString& b);

// The build target of this program.
extern const QString kBuildTarget;  // "x64"
// True when an installer's edition is exactly this program's build target.
bool IsSameBuildTarget(const QString& aEdition);

// A link of the update notes that asks for installer n: "$install" followed by n,
// with or without "$" before it. False for any other link; aId is -1 when the
// number is not one.
bool IsInstallLink(const QString& aTarget, int32_t& aId);

// The record of the update check in the settings store (HKEY_CURRENT_USER
// "Software\Ostrel-Hub\Vellumite\Updates"). Reads give the default when the value is
// missing or cannot be read; writes swallow every failure.
class TUpdateRegistry {
public:
    static const QString kKey;
    int32_t ReadInt(const QString& aName, int32_t aDefault) const;
    void WriteInt(const QString& aName, int32_t aValue);
    QString ReadString(const QString& aName, const QString& aDefault) const;
    void WriteString(const QString& aName, const QString& aValue);

    // "LastUpdateCheck": the day number of the last check (-1 when none).
    int32_t LastUpdateCheck() const { return ReadInt(QStringLiteral("LastUpdateCheck"), -1); }
    void SetLastUpdateCheck(int32_t aDay) { WriteInt(QStringLiteral("LastUpdateCheck"), aDay); }
    // "Server": the address of the update endpoint; empty (no check) by default.
    QString Server() const { return ReadString(QStringLiteral("Server"), QString()).trimmed(); }
    // "SendMachineId": the user agreed that the check sends an identifier of this
    // computer and the digest of the program file; off by default.
    bool SendMachineId() const { return ReadInt(QStringLiteral("SendMachineId"), 0) != 0; }
};

// Today's day number: the current date and time in days since 1899-12-30, rounded.
int32_t CurrentDayNumber();

// Whether the background check at start is due, for an interval in days. An interval
// of 0 or less never is; without a record of a last check the first one is written
// and none is due (the first check comes after a full interval).
bool BackgroundCheckDue(int32_t aIntervalDays, TUpdateRegistry& aRegistry);

// What the question to the endpoint tells about this program.
struct TUpdateQueryValues {
    QString Platform;      // "win", "mac" or "other"
    QString Product;       // "vy"
    QString Version;       // the program's version
    QString Target;        // the build target
    QString Architecture;  // "x86", "x64", "arm32", "arm64" (or the system's own name)
    QString Language;      // two-letter language of the user's locale, "en" by default
    QString MachineId;     // empty unless the user agreed
    int Mode = 0;          // 1 in the background, 0 when the user asked
    QString Hash;          // the program file's MD5 digest; empty unless the user agreed
};
// The values of this program, for a check in the background or on demand.
TUpdateQueryValues CurrentUpdateQueryValues(bool aInBackground, bool aSendMachineId);
// The address asked: the endpoint with the query keys plt, app, ver, tar, arc, lng,
// sid, mod and hash in this order, their values URL-encoded.
QUrl BuildUpdateQuery(const QUrl& aServer, const TUpdateQueryValues& aValues);
// An identifier of this computer that only this program gets: derived from the
// system's machine identifier, which never leaves the computer itself. Empty when
// the system has none.
QString ProgramMachineId();

// The outcome of one check.
struct TUpdateCheckResult {
    bool Ok = false;
    QString ErrorText;                  // why it failed, in words
    std::unique_ptr<TUpdateInfo> Info;  // the answer when it succeeded
};

// The endpoint's address from the settings, checked: false with the reason when
// none is set or it is not an https address.
bool UpdateServerAddress(const QString& aSetting, QUrl& aServer, QString& aError);

// How long the endpoint has to answer.
constexpr int kUpdateCheckTimeoutMs = 30000;

// Asks the endpoint and reads its answer, on the calling thread (which needs an
// application object; it runs an event loop of its own while it waits). `aAbort` is
// asked now and then and ends the request early; `aAnswered` is called when an answer
// has arrived, before it is read.
TUpdateCheckResult CheckForUpdates(const QUrl& aQuery, const std::function<bool()>& aAbort,
                                   int aTimeoutMs = kUpdateCheckTimeoutMs,
                                   const std::function<void()>& aAnswered = {});

// The check on a worker thread of its own (created paused: Start it). Its progress
// reports "Checking for new versions" when the answer has arrived; its end comes as
// the finished event with the result in Result().
class TUpdateCheckThread : public TProgressThreadEx {
public:
    explicit TUpdateCheckThread(const QUrl& aQuery, int aTimeoutMs = kUpdateCheckTimeoutMs);
    ~TUpdateCheckThread() override;
    void Abort() override { fAborted = true; }
    // Valid once the worker has finished.
    TUpdateCheckResult& Result() { return fResult; }

protected:
    void DoExecute() override;

private:
    QUrl fQuery;
    int fTimeoutMs;
    std::atomic<bool> fAborted{false};
    TUpdateCheckResult fResult;
};

} // namespace vellumite
