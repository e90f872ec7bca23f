/*
 * Asks an update server whether a newer version exists and turns its XML answer into a
 * TUpdateInfo. The steps feed each other: UpdateServerAddress checks the configured address,
 * CurrentUpdateQueryValues collects what is sent, BuildUpdateQuery joins both into a URL, and
 * CheckForUpdates fetches and parses. TUpdateCheckThread runs that last step on a worker thread
 * and keeps its result. A failed request or an unreadable answer comes back as text in the result.
 * The registry class stores the day of the last check, from which BackgroundCheckDue decides
 * whether the next one is due.
 */
#include "foundation/software_update.h"

#include <QFile>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QSysInfo>

#include "foundation/byte_counts.h"
#include "foundation/system_utils.h"
#include "foundation/url_encode.h"
#include "platform/datetime.h"
#include "platform/http.h"
#include "platform/numeric.h"
#include "platform/settingsstore.h"
#include "platform/streams.h"
#include "platform/strtoint.h"
#include "platform/xml_document.h"

namespace vellumite {

// Serves both as the target sent in the query and as the edition that IsSameBuildTarget accepts.
const QString kBuildTarget = QStringLiteral("x64");
const QString TUpdateRegistry::kKey = QStringLiteral("Software\\Ostrel-Hub\\Vellumite\\Updates");

namespace {

const QString kInvalidFormat = QStringLiteral("Invalid versioninfo format");
const QString kUnsupportedFormat = QStringLiteral("Unsupported versioninfo format");
// The newest versioninfo format this program reads.
const QString kFormatVersion = QStringLiteral("0.1");
// The program's identity towards the system, which keys its machine identifier.
const QByteArray kApplicationId = QByteArrayLiteral("OstrelHub.Vellumite.8");

[[noreturn]] void RaiseInvalid() { throw EUpdateInfoError(kInvalidFormat); }

// Looks at direct children only and gives the first match, or null. The name must match in case.
// The pointer belongs to the document and ends with it.
const TXmlNode* ChildElement(const TXmlNode& aElement, const QString& aName) {
    for (const auto& child : aElement.Children)
        if (child->IsElement() && child->Name == aName) return child.get();
    return nullptr;
}

// The value of an element's first child node: text and character data give their
// text, an element an empty one. Blank text between elements, comments and
// processing instructions do not count as nodes. False when there is none.
bool FirstChildValue(const TXmlNode& aElement, QString& aValue) {
    for (const auto& child : aElement.Children) {
        switch (child->Kind) {
        case TXmlNodeKind::nkComment:
        case TXmlNodeKind::nkProcessingInstruction:
            continue;
        case TXmlNodeKind::nkText:
            // Lets a value follow a line break and indentation, as when a CDATA section stands on
            // its own line inside the element.
            if (child->Value.trimmed().isEmpty()) continue;
            aValue = child->Value;
            return true;
        case TXmlNodeKind::nkCData:
            aValue = child->Value;
            return true;
        case TXmlNodeKind::nkElement:
            aValue.clear();
            return true;
        }
    }
    return false;
}

// The value of the first child node of aElement's child element aName; false when
// either is missing.
bool ChildValue(const TXmlNode& aElement, const QString& aName, QString& aValue) {
    const TXmlNode* child = ChildElement(aElement, aName);
    return child && FirstChildValue(*child, aValue);
}

// The id, version, url and signature are required. Without one of them the result is null, and
// LoadFromBytes leaves out this installer but keeps the others. A completely empty url element
// counts as missing, because it has no child node to give a value.
std::unique_ptr<TInstallerInfo> ReadInstaller(const TXmlNode& aElement) {
    auto installer = std::make_unique<TInstallerInfo>();
    QString id;
    if (!aElement.Attribute(QStringLiteral("id"), id) ||
        !aElement.Attribute(QStringLiteral("version"), installer->Version) ||
        !ChildValue(aElement, QStringLiteral("url"), installer->URL) ||
        !ChildValue(aElement, QStringLiteral("signature"), installer->Signature))
        return nullptr;
    int32_t number = 0;
    // An id that is not a number does not reject the installer; it is kept under 0.
    installer->ID = TryStrToInt(id, number) ? number : 0;
    if (!ChildValue(aElement, QStringLiteral("nocache"), installer->NoCache)) installer->NoCache.clear();
    return installer;
}

// Splits at dots and blanks: "8.0.3" gives 8, 0, 3 and "8.1 beta" gives 8, 1, -1. An empty version
// has no components.
QList<int32_t> VersionComponents(const QString& aVersion) {
    QList<int32_t> components;
    if (aVersion.isEmpty()) return components;
    qsizetype start = 0;
    // Runs one step past the last character, so that the final component is closed like the
    // others; the size test comes first to keep that step from indexing the text.
    for (qsizetype i = 0; i <= aVersion.size(); ++i) {
        if (i < aVersion.size() && aVersion[i] != QLatin1Char('.') && aVersion[i] != QLatin1Char(' ')) continue;
        int32_t value = 0;
        components.append(TryStrToInt(aVersion.mid(start, i - start), value) ? value : -1);
        start = i + 1;
    }
    return components;
}

// Names the processor the program runs on, which may differ from the build target. A name without
// a mapping is passed on unchanged.
QString ArchitectureName() {
    const QString arch = QSysInfo::currentCpuArchitecture();
    if (arch == QLatin1String("x86_64")) return QStringLiteral("x64");
    if (arch == QLatin1String("i386")) return QStringLiteral("x86");
    if (arch == QLatin1String("arm64")) return QStringLiteral("arm64");
    if (arch == QLatin1String("arm")) return QStringLiteral("arm32");
    return arch;
}

QString LanguageCode() {
    const QLocale::Language language = QLocale::system().language();
    // A system without a real language setting, such as the plain C locale, counts as English, and
    // so does a language without a two-letter code.
    if (language == QLocale::C || language == QLocale::AnyLanguage) return QStringLiteral("en");
    const QString code = QLocale::languageToCode(language, QLocale::ISO639Part1);
    return code.size() == 2 ? code : QStringLiteral("en");
}

QString HttpFailureText(const THttpResult& aResult, int aTimeoutMs) {
    // An answer that arrived with an error status, whichever layer noticed it.
    if (aResult.Failure == THttpFailure::hfStatus || (aResult.Failure == THttpFailure::hfNetwork && aResult.Status >= 300)) {
        // A 302 is explained as a redirection with its target, a 404 by its number.
        if (aResult.Status <= 399)
            return QStringLiteral("The update server sent the question on to %1; such redirections are not followed.")
                .arg(aResult.RedirectTarget.isEmpty() ? QStringLiteral("another address") : aResult.RedirectTarget);
        return QStringLiteral("The update server answered with HTTP status %1.").arg(aResult.Status);
    }
    switch (aResult.Failure) {
    case THttpFailure::hfCancelled:
        return QStringLiteral("The update check was cancelled.");
    case THttpFailure::hfTimedOut:
        // Rounded up to whole seconds, so a limit of 1500 ms is told as 2 and a short one never as
        // 0.
        return QStringLiteral("The update server did not answer within %1 seconds.").arg((aTimeoutMs + 999) / 1000);
    case THttpFailure::hfTooLarge:
        return QStringLiteral("The update server's answer is larger than %1.").arg(BytesToText(TUpdateInfo::MaxSize));
    case THttpFailure::hfNetwork:
        return QStringLiteral("The update server could not be reached: %1").arg(aResult.ErrorText);
    case THttpFailure::hfStatus:
    case THttpFailure::hfRefused:
    case THttpFailure::hfNone:
        // These cases have no wording here and fall through to the client's own error text.
        break;
    }
    return aResult.ErrorText;
}

} // namespace

void TUpdateInfo::LoadFromStream(TStream& aStream) {
    // Only the part from the current position to the end is read. The size is checked before the
    // buffer is made, so an oversized stream costs no memory.
    const int64_t available = aStream.Size() - aStream.Position();
    if (available < 0 || available > MaxSize) RaiseInvalid();
    QByteArray bytes(static_cast<qsizetype>(available), Qt::Uninitialized);
    aStream.ReadBuffer(bytes.data(), available);
    LoadFromBytes(bytes);
}

// The old content is dropped first and the new flag and text are stored only once both required
// elements are found. When this raises, the object is therefore empty and never a mix of two
// answers.
void TUpdateInfo::LoadFromBytes(const QByteArray& aBytes) {
    fInstallers.clear();
    fUpdateText.clear();
    fHasUpdates = false;
    if (aBytes.size() > MaxSize) RaiseInvalid();
    TXmlDocument document;
    document.Parse(aBytes);
    const TXmlNode* root = nullptr;
    // The root is the first element; comments or processing instructions before it are passed
    // over.
    for (const auto& node : document.Nodes())
        if (node->IsElement()) {
            root = node.get();
            break;
        }
    if (!root || root->Name != QLatin1String("versioninfo")) RaiseInvalid();
    QString version;
    // A missing version is refused like a newer one. "0.2" is refused, while "0.1.5" passes,
    // because only the components both versions have are compared.
    if (!root->Attribute(QStringLiteral("version"), version) || CompareVersions(version, kFormatVersion) > 0)
        throw EUpdateInfoError(kUnsupportedFormat);
    QString value;
    if (!ChildValue(*root, QStringLiteral("haveupdate"), value)) RaiseInvalid();
    // Only the exact text "true" counts; "True", or the word with blanks around it, means no
    // update.
    const bool hasUpdates = value == QLatin1String("true");
    if (!ChildValue(*root, QStringLiteral("updateinfo"), value)) RaiseInvalid();
    fHasUpdates = hasUpdates;
    fUpdateText = value.trimmed();
    for (const auto& child : root->Children)
        if (child->IsElement() && child->Name == QLatin1String("installer"))
            if (auto installer = ReadInstaller(*child)) fInstallers.push_back(std::move(installer));
}

// Searches by the installer's ID, not by its position. With duplicate IDs the first one in the
// answer wins. The pointer stays owned by this object and ends with the next load.
const TInstallerInfo* TUpdateInfo::GetInstallerInfo(int32_t aIndex) const {
    for (const auto& installer : fInstallers)
        if (installer->ID == aIndex) return installer.get();
    return nullptr;
}

// Gives 1, -1 or 0, comparing components as numbers: "8.10" is above "8.9". Only the common length
// counts, so "8.1" equals "8.1.4" and an empty version equals everything. A component that is not
// a number is -1 and sorts below 0.
int32_t CompareVersions(const QString& a, const QString& b) {
    const QList<int32_t> left = VersionComponents(a), right = VersionComponents(b);
    const qsizetype count = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (left[i] > right[i]) return 1;
        if (left[i] < right[i]) return -1;
    }
    return 0;
}

bool IsSameBuildTarget(const QString& aEdition) { return aEdition == kBuildTarget; }

// Both "$install$3" and "$install3" give 3. A link without a usable number is still an install
// link and gives -1, so callers must check the id as well as the result. For other targets aId is
// left untouched.
bool IsInstallLink(const QString& aTarget, int32_t& aId) {
    static const QString prefix = QStringLiteral("$install");
    if (!aTarget.startsWith(prefix, Qt::CaseInsensitive)) return false;
    QString rest = aTarget.mid(prefix.size());
    if (rest.startsWith(QLatin1Char('$'))) rest.remove(0, 1);
    int32_t id = 0;
    aId = TryStrToInt(rest, id) ? id : -1;
    return true;
}

// The default stands in both for a missing value and for one that does not convert to a number.
int32_t TUpdateRegistry::ReadInt(const QString& aName, int32_t aDefault) const {
    const std::optional<QVariant> value = TSettingsStore::ReadValue(TRootKey::HKEY_CURRENT_USER, kKey, aName);
    if (!value) return aDefault;
    bool ok = false;
    const int number = value->toInt(&ok);
    return ok ? number : aDefault;
}

void TUpdateRegistry::WriteInt(const QString& aName, int32_t aValue) {
    TSettingsStore::WriteValue(TRootKey::HKEY_CURRENT_USER, kKey, aName, aValue);
}

QString TUpdateRegistry::ReadString(const QString& aName, const QString& aDefault) const {
    const std::optional<QVariant> value = TSettingsStore::ReadValue(TRootKey::HKEY_CURRENT_USER, kKey, aName);
    return value ? value->toString() : aDefault;
}

void TUpdateRegistry::WriteString(const QString& aName, const QString& aValue) {
    TSettingsStore::WriteValue(TRootKey::HKEY_CURRENT_USER, kKey, aName, aValue);
}

// Rounds to the nearest day, so from noon on it is already tomorrow's number: 45000.75 gives
// 45001.
int32_t CurrentDayNumber() { return static_cast<int32_t>(Round(Now())); }

bool BackgroundCheckDue(int32_t aIntervalDays, TUpdateRegistry& aRegistry) {
    // An interval of zero or less turns background checks off.
    if (aIntervalDays <= 0) return false;
    const int32_t last = aRegistry.LastUpdateCheck();
    // With -1 stored there is no day to count from: today is recorded and the first check waits a
    // full interval. This is the only case in which the function writes the day.
    if (last == -1) {
        aRegistry.SetLastUpdateCheck(CurrentDayNumber());
        return false;
    }
    // With 45001 stored and an interval of 7, the check is due from 45008.0, the midnight that
    // begins that day.
    return Now() - static_cast<double>(last) >= static_cast<double>(aIntervalDays);
}

QString ProgramMachineId() {
    for (const QString& path : {QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")}) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray id = QByteArray::fromHex(file.read(64).trimmed());
        // The identifier must be 32 hex digits, which make 16 bytes; anything else moves on to the
        // second path.
        if (id.size() != 16) continue;
        // Keyed by the machine's identifier over the program's own, as the system
        // recommends for identifiers handed to one application.
        const QByteArray mac = QMessageAuthenticationCode::hash(kApplicationId, id, QCryptographicHash::Sha256);
        // The first half of the 32-byte hash is enough for an identifier of the usual length, 32
        // hex digits.
        return QString::fromLatin1(mac.left(16).toHex());
    }
    // Empty where neither file can be used; the query then carries an empty sid.
    return QString();
}

TUpdateQueryValues CurrentUpdateQueryValues(bool aInBackground, bool aSendMachineId) {
    TUpdateQueryValues values;
#if defined(Q_OS_WIN)
    values.Platform = QStringLiteral("win");
#elif defined(Q_OS_MACOS)
    values.Platform = QStringLiteral("mac");
#else
    values.Platform = QStringLiteral("other");
#endif
    values.Product = QStringLiteral("vy");
    values.Version = TSystemUtils::AppVersion();
    values.Target = kBuildTarget;
    values.Architecture = ArchitectureName();
    values.Language = LanguageCode();
    values.Mode = aInBackground ? 1 : 0;
    // Without the caller's permission both fields stay empty. BuildUpdateQuery still sends their
    // keys, with nothing after the equals sign.
    if (aSendMachineId) {
        values.MachineId = ProgramMachineId();
        values.Hash = TSystemUtils::ModuleHash();
    }
    return values;
}

QUrl BuildUpdateQuery(const QUrl& aServer, const TUpdateQueryValues& aValues) {
    const std::pair<const char*, QString> keys[] = {
        {"plt", aValues.Platform}, {"app", aValues.Product},   {"ver", aValues.Version},
        {"tar", aValues.Target},   {"arc", aValues.Architecture}, {"lng", aValues.Language},
        {"sid", aValues.MachineId}, {"mod", QString::number(aValues.Mode)}, {"hash", aValues.Hash},
    };
    QStringList pairs;
    // Each value is encoded before joining, so that an "&" or "=" inside it cannot split the pair.
    for (const auto& [key, value] : keys) pairs << QLatin1String(key) + QLatin1Char('=') + EncodeURLValue(value);
    QUrl url = aServer;
    // Replaces any query the server address already had. Strict mode fits because the values are
    // already encoded.
    url.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

// Fills aServer on success and aError on failure, leaving the other as it was. The error text says
// that nothing was sent, so callers must stop there.
bool UpdateServerAddress(const QString& aSetting, QUrl& aServer, QString& aError) {
    const QString text = aSetting.trimmed();
    if (text.isEmpty()) {
        aError = QStringLiteral("No update server is set, so no question was sent.");
        return false;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty()) {
        aError = QStringLiteral("The update server's address \"%1\" is not an https address, so no question was sent.")
                     .arg(text);
        return false;
    }
    aServer = url;
    return true;
}

TUpdateCheckResult CheckForUpdates(const QUrl& aQuery, const std::function<bool()>& aAbort, int aTimeoutMs,
                                   const std::function<void()>& aAnswered) {
    TUpdateCheckResult result;
    THttpClient client;
    client.SetUserAgent(QStringLiteral("Vellumite/%1 (update check)").arg(TSystemUtils::AppVersion()));
    client.SetTimeoutMs(aTimeoutMs);
    // The same limit LoadFromBytes applies, so the download stops before an answer that parsing
    // would refuse anyway.
    client.SetMaxBodySize(TUpdateInfo::MaxSize);
    client.SetAbort(aAbort);
    const THttpResult answer = client.Get(aQuery);
    if (!answer.Ok) {
        result.ErrorText = HttpFailureText(answer, aTimeoutMs);
        return result;
    }
    // Called once the answer has arrived and before it is parsed, on the thread that runs the
    // check; a failed request skips it.
    if (aAnswered) aAnswered();
    auto info = std::make_unique<TUpdateInfo>();
    try {
        info->LoadFromBytes(answer.Body);
    } catch (const Exception& e) {
        // Info stays null here, so the result never carries a partly read answer.
        result.ErrorText = e.Message();
        return result;
    }
    result.Info = std::move(info);
    result.Ok = true;
    return result;
}

TUpdateCheckThread::TUpdateCheckThread(const QUrl& aQuery, int aTimeoutMs)
    : TProgressThreadEx(true), fQuery(aQuery), fTimeoutMs(aTimeoutMs) {}

TUpdateCheckThread::~TUpdateCheckThread() {
    // The run writes the result: it ends first.
    Abort();
    Terminate();
    WaitFor();
}

void TUpdateCheckThread::DoExecute() {
    // The abort flag is tested before Terminated, which blocks while the worker is paused; an
    // aborted check can thus end without being resumed. The progress report is forced past the
    // throttle, and parsing starts only after the main thread has run it.
    fResult = CheckForUpdates(
        fQuery, [this] { return fAborted.load() || Terminated(); }, fTimeoutMs,
        [this] { UpdateProgress(QStringLiteral("Checking for new versions"), 50, true); });
}

} // namespace vellumite
