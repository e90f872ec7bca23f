/*
 * Sends stored error reports to a web server named in the user's settings, from a background
 * thread tied to the program's start-up and shutdown. The worker scans the report folder at
 * intervals and asks the server about a report before posting it. A marker file beside a report
 * records that it was dealt with, so later scans and later runs pass over it. The upload count and
 * the server's last answer carry over from scan to scan and end the run at the upload limit or
 * when no answer comes.
 */
#include "foundation/exception_uploader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrlQuery>

#include "foundation/system_utils.h"
#include "foundation/exception_handler.h"
#include "foundation/unit_initializer.h"
#include "foundation/url_encode.h"
#include "platform/http.h"
#include "platform/settingsstore.h"

namespace vellumite {

namespace {

const QString kServerKey = QStringLiteral("Software\\Ostrel-Hub\\Vellumite\\8.0\\ErrorReports");
const QString kServerValue = QStringLiteral("Server");
// Reports are small text files; anything larger is not read at all.
constexpr qint64 kMaxReportBytes = 8 << 20;
// Longer than kStopWaitMs, so a prompt stop depends on the abort callback set in MakeClient and
// not on this timeout.
constexpr int kRequestTimeoutMs = 30000;
// How long stopping waits for the worker; its requests give up within 50 ms.
constexpr uint32_t kStopWaitMs = 10000;

// TooLarge and Failed are kept apart because Scan writes a different marker text for each.
enum class TLoad { Ok, TooLarge, Failed };

// The report's lines; the byte-order mark tells the encoding (UTF-8 without one).
TLoad LoadReport(const QString& fileName, QStringList& lines, QString& error) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return TLoad::Failed;
    }
    if (file.size() > kMaxReportBytes) return TLoad::TooLarge;
    // Asks for one byte more than the limit, so a file that grew after the size check above is
    // still recognised as too large.
    const QByteArray bytes = file.read(kMaxReportBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return TLoad::Failed;
    }
    if (bytes.size() > kMaxReportBytes) return TLoad::TooLarge;
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        text = QStringDecoder(QStringConverter::Utf16LE)(bytes.mid(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        text = QStringDecoder(QStringConverter::Utf16BE)(bytes.mid(2));
    } else {
        text = QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    }
    // Pairs go first; replacing lone carriage returns first would turn each CRLF into two line
    // ends. For example, "a\r\nb\r\n" becomes "a\nb\n", splits into "a", "b" and an empty piece,
    // and ends as two lines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines = text.split(QLatin1Char('\n'));
    // A final line end does not start another line.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return TLoad::Ok;
}

// Gives every line a CRLF ending whatever the file used, so the size told to the server and the
// text posted come from the same normalised string.
QString JoinReport(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) text += line + QStringLiteral("\r\n");
    return text;
}

// The server's answer as one short line.
QString MarkerLine(const QString& text) {
    QString line;
    for (QChar c : text) {
        // Stops at the first line break but merely skips other control characters: "Error:
        // a\tb\nc" gives "Error: ab".
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) break;
        if (c.unicode() < 0x20) continue;
        line.append(c);
        if (line.size() >= TExceptionUploaderInstance::kMaxMarkerText) break;
    }
    return line;
}

THttpClient MakeClient(const std::function<bool()>& stop) {
    THttpClient client;
    client.SetUserAgent(TExceptionUploaderInstance::kUserAgent);
    client.SetTimeoutMs(kRequestTimeoutMs);
    client.SetMaxBodySize(64 * 1024);
    client.SetAbort(stop);
    return client;
}

void UploaderInitializer(TInitializerEvent aEvent) {
    switch (aEvent) {
    case ieRegister:
        TUnitInitializer::Register(&UploaderInitializer, 8);
        break;
    case ieInitialize:
        TExceptionUploader::Instance();
        break;
    case ieFinalize:
        TExceptionUploader::FreeInstance();
        break;
    }
}
// The comma expression runs the registration while static objects are initialised; the variable
// exists only to trigger that.
const bool gRegistered = (UploaderInitializer(ieRegister), true);

} // namespace

TExceptionUploaderInstance::TExceptionUploaderInstance() : TThreadEx(false) {
    // Execute waits on this event without a null check, so it has to exist before the worker gets
    // there.
    fWaitSignal = CreateNamedEvent(*this, QStringLiteral("fWaitSignal"));
    AfterConstruction();
}

// The worker uses this object's event and its termination state, so it is told to end and waited
// for before the members are destroyed.
TExceptionUploaderInstance::~TExceptionUploaderInstance() {
    Terminate();
    WaitFor(kStopWaitMs);
}

// Cuts short the pause between scans, which would otherwise last up to kScanIntervalMs.
void TExceptionUploaderInstance::SignalTerminate() {
    if (fWaitSignal) fWaitSignal->SetEvent();
}

QUrl TExceptionUploaderInstance::ServerAddress() {
    const QString text = TSettingsStore::ReadString(TRootKey::HKEY_CURRENT_USER, kServerKey, kServerValue).trimmed();
    if (text.isEmpty()) return QUrl();
    const QUrl url(text, QUrl::StrictMode);
    return THttpClient::IsWebAddress(url) ? url : QUrl();
}

// Only the last suffix is replaced: "Errors/App.1.dat" gives "Errors/App.1.prd". The different
// suffix also keeps markers out of Scan's "*.dat" listing.
QString TExceptionUploaderInstance::MarkerFileName(const QString& aReportFile) {
    const QFileInfo info(aReportFile);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".prd");
}

void TExceptionUploaderInstance::Execute() {
    // Read once per run, so a changed setting takes effect when the worker next starts.
    const QUrl server = ServerAddress();
    if (server.isEmpty()) return;  // no endpoint: nothing is ever sent
    int uploaded = 0;
    int answer = uaNotAsked;
    auto stop = [this] { return Terminated(); };
    while (!Terminated() && uploaded < kMaxUploadsPerRun && answer != uaNoAnswer) {
        Scan(server, uploaded, answer, stop);
        fWaitSignal->WaitFor(kScanIntervalMs);
    }
}

void TExceptionUploaderInstance::Scan(const QUrl& aServer, int& aUploaded, int& aAnswer,
                                      const std::function<bool()>& aStop) {
    const QString folder = TExceptionHandler::ErrorFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        if ((aStop && aStop()) || aUploaded >= kMaxUploadsPerRun) return;
        // The name is appended directly, so the folder must end with a slash.
        const QString reportFile = folder + name;
        const QString marker = MarkerFileName(reportFile);
        if (QFileInfo::exists(marker)) continue;

        QStringList lines;
        QString error;
        const TLoad load = LoadReport(reportFile, lines, error);
        if (load == TLoad::Failed) {
            // An unreadable report is marked so that it never blocks later ones.
            WriteMarker(marker, QStringLiteral("Error: ") + error);
            continue;
        }
        if (load == TLoad::TooLarge || lines.size() > kMaxReportLines) {
            WriteMarker(marker, QStringLiteral("Ignored - Too Large"));
            continue;
        }
        const QString report = JoinReport(lines);
        // After an accept the server is asked again for the next report. A discard sticks: the
        // remaining reports of this run are marked "Ignored" without another request.
        if (aAnswer == uaNotAsked || aAnswer == uaAccept) aAnswer = AskServer(aServer, report, aStop);
        if (aAnswer == uaAccept) {
            // Counted before the attempt, so failed uploads use up the limit too.
            ++aUploaded;
            Upload(aServer, reportFile, report, aStop);
        } else if (aAnswer == uaNoAnswer) {
            // No marker is written here, so the report remains a candidate for the next run.
            return;
        } else if (aAnswer == uaDiscard) {
            WriteMarker(marker, QStringLiteral("Ignored"));
        }
    }
}

int TExceptionUploaderInstance::AskServer(const QUrl& aServer, const QString& aReport,
                                          const std::function<bool()>& aStop) {
    try {
        QUrl url = aServer;
        // The values are encoded here; the query is taken as it stands.
        url.setQuery(QStringLiteral("app=%1&ver=%2&size=%3")
                         .arg(EncodeURLValue(TSystemUtils::AppName()), EncodeURLValue(TSystemUtils::AppVersion()))
                         .arg(aReport.size()),
                     QUrl::StrictMode);
        THttpClient client = MakeClient(aStop);
        const THttpResult result = client.Get(url);
        if (!result.Ok) return uaNoAnswer;
        // The comparison is exact: "Accept" followed by a line end counts as no answer, just like
        // a failed request or an exception.
        if (result.Body == "Accept") return uaAccept;
        if (result.Body == "Discard") return uaDiscard;
    } catch (...) {
    }
    return uaNoAnswer;
}

void TExceptionUploaderInstance::Upload(const QUrl& aServer, const QString& aReportFile, const QString& aReport,
                                        const std::function<bool()>& aStop) {
    QString text;
    try {
        THttpClient client = MakeClient(aStop);
        const THttpResult result =
            client.PostForm(aServer, {{QStringLiteral("app"), EncodeURLValue(TSystemUtils::AppName()).toLatin1()},
                                      {QStringLiteral("ver"), EncodeURLValue(TSystemUtils::AppVersion()).toLatin1()},
                                      {QStringLiteral("data"), EncodeURLValue(aReport).toLatin1()}});
        text = result.Ok ? QString::fromUtf8(result.Body) : QStringLiteral("Error: ") + result.ErrorText;
    } catch (const Exception& e) {
        text = QStringLiteral("Error: ") + e.Message();
    } catch (const std::exception& e) {
        text = QStringLiteral("Error: ") + QString::fromUtf8(e.what());
    }
    // Written after success and failure alike, so a report whose upload failed is not sent again
    // once its marker exists.
    WriteMarker(MarkerFileName(aReportFile), text);
}

// Errors are swallowed to keep the worker running; a report left without a marker is taken up
// again by the next scan.
void TExceptionUploaderInstance::WriteMarker(const QString& aMarkerFile, const QString& aText) {
    try {
        QFile file(aMarkerFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return;
        file.write((MarkerLine(aText) + QStringLiteral("\r\n")).toUtf8());
    } catch (...) {
    }
}

} // namespace vellumite
