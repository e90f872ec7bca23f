#pragma once
// The error-report uploader: a background worker that sends the reports in the
// error folder to the maker's error-report endpoint, asks the server first whether
// it wants each report, and marks every report it has dealt with by a ".prd" marker
// beside it. At most ten uploads a run; the run ends after the first question that
// gets no usable answer. The endpoint comes from the settings store
// (HKEY_CURRENT_USER "Software\Ostrel-Hub\Vellumite\8.0\ErrorReports", value
// "Server", an http or https address ending in "error.php"); without one nothing
// is sent.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

#include "foundation/singleton.h"
#include "foundation/thread_ex.h"
#include "platform/events.h"

namespace vellumite {

// The server's answer to the question, kept across reports and scans.
enum TUploadAnswer : int { uaNotAsked = 0, uaAccept = 1, uaNoAnswer = 2, uaDiscard = 3 };

class TExceptionUploaderInstance final : public TThreadEx {
public:
    static constexpr int kMaxUploadsPerRun = 10;
    static constexpr int kMaxReportLines = 4096;
    static constexpr uint32_t kScanIntervalMs = 600000;
    static constexpr int kMaxMarkerText = 256;
    static inline const QString kUserAgent = QStringLiteral("Mozilla/3.0 (compatible; Ostrel-Hub)");

    TExceptionUploaderInstance();
    ~TExceptionUploaderInstance() override;

    // The endpoint from the settings store; empty when none is set or it is not a
    // web address.
    static QUrl ServerAddress();
    static QString MarkerFileName(const QString& aReportFile);

    // One pass over the error folder (what the worker does between its waits).
    // `aStop` ends the pass early.
    static void Scan(const QUrl& aServer, int& aUploaded, int& aAnswer, const std::function<bool()>& aStop);

protected:
    void SignalTerminate() override;
    void Execute() override;

private:
    static int AskServer(const QUrl& aServer, const QString& aReport, const std::function<bool()>& aStop);
    static void Upload(const QUrl& aServer, const QString& aReportFile, const QString& aReport,
                       const std::function<bool()>& aStop);
    static void WriteMarker(const QString& aMarkerFile, const QString& aText);

    std::unique_ptr<TEvent> fWaitSignal;
};

class TExceptionUploader : public TSingleton<TExceptionUploaderInstance> {};

} // namespace vellumite
