/*
 * Answers questions about the machine and the process from /proc files, environment variables, and
 * Qt or C library calls. ReadProc fetches a /proc file whole, and ProcValue picks single figures
 * out of it for the memory status. A /proc file that cannot be read ends as false, zero or an
 * empty list in the function that asked. Monitors relies on a function pointer that
 * SetMonitorSource must have set before, and answers an empty list until then.
 */
#include "platform/systeminfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QStorageInfo>
#include <execinfo.h>
#include <cstdlib>
#include <unistd.h>

namespace vellumite {

namespace {

// One "Name: value kB" line of a /proc file, in bytes.
bool ProcValue(const QByteArray& content, const QByteArray& name, uint64_t& bytes) {
    for (const QByteArray& line : content.split('\n')) {
        // The colon makes the whole name match, not just its beginning. A missing line leaves
        // bytes as the caller set it.
        if (!line.startsWith(name + ':')) continue;
        QList<QByteArray> parts = line.mid(name.size() + 1).simplified().split(' ');
        if (parts.isEmpty()) return false;
        bool ok = false;
        const uint64_t v = parts[0].toULongLong(&ok);
        if (!ok) return false;
        // The kernel's kB is 1024 bytes: "2048 kB" gives 2097152. A value without that unit is
        // taken as it stands.
        bytes = (parts.size() > 1 && parts[1] == "kB") ? v * 1024 : v;
        return true;
    }
    return false;
}

QByteArray ReadProc(const char* path) {
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    // Files under /proc usually report size 0, so the content is read to its end rather than by
    // size.
    return f.readAll();
}

TLanguageInfo LanguageOf(const QLocale& locale) {
    TLanguageInfo info;
    // Packs two Qt enum values into one number: language 75 with territory 248 gives 75248.
    info.Id = int(locale.language()) * 1000 + int(locale.territory());
    info.EnglishName = QLocale::languageToString(locale.language());
    if (locale.territory() != QLocale::AnyTerritory)
        info.EnglishName += QStringLiteral(" (") + QLocale::territoryToString(locale.territory()) + QLatin1Char(')');
    return info;
}

} // namespace

bool DiskSpace(const QString& path, uint64_t& total, uint64_t& available) {
    QStorageInfo storage(path);
    // Qt reports sizes of -1 for an invalid storage, which the unsigned casts below would turn
    // into huge numbers.
    if (!storage.isValid()) return false;
    total = uint64_t(storage.bytesTotal());
    available = uint64_t(storage.bytesAvailable());
    return true;
}

uint64_t SystemUptimeSeconds() {
    const QByteArray content = ReadProc("/proc/uptime");
    bool ok = false;
    // The first field is the uptime with a fraction: "350.75 1200.10" gives 350. value(0) copes
    // with an empty list.
    const double seconds = content.split(' ').value(0).toDouble(&ok);
    return ok && seconds > 0 ? uint64_t(seconds) : 0;
}

TLanguageInfo SystemUILanguage() {
    // The system's language is the one the session was started with.
    const QByteArray lang = qgetenv("LANG");
    // The part from the dot on names the character set and is cut off: "en_US.UTF-8" becomes
    // "en_US".
    return LanguageOf(lang.isEmpty() ? QLocale::c() : QLocale(QString::fromLatin1(lang).section('.', 0, 0)));
}

TLanguageInfo UserUILanguage() {
    const QStringList languages = QLocale::system().uiLanguages();
    return LanguageOf(languages.isEmpty() ? QLocale::system() : QLocale(languages.first()));
}

namespace {
// A constant initializer takes effect before any static constructor runs, so a source set from one
// is not overwritten.
TMonitorSource gMonitorSource = nullptr;
} // namespace

void SetMonitorSource(TMonitorSource aSource) { gMonitorSource = aSource; }

std::vector<TMonitorInfo> Monitors() { return gMonitorSource ? gMonitorSource() : std::vector<TMonitorInfo>(); }

bool DebuggerPresent() {
    uint64_t tracer = 0;
    const QByteArray status = ReadProc("/proc/self/status");
    // The 10 skips "TracerPid:" itself; the number after it is the tracing process, 0 when there
    // is none.
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith("TracerPid:")) return line.mid(10).trimmed().toULongLong() != 0;
    return tracer != 0;
}

bool GlobalMemoryStatus(TMemoryStatus& status) {
    const QByteArray meminfo = ReadProc("/proc/meminfo");
    uint64_t memTotal = 0, memAvailable = 0, swapTotal = 0, swapFree = 0;
    // Both memory figures are required, and status is not touched before they are read. Missing
    // swap lines simply count as 0.
    if (!ProcValue(meminfo, "MemTotal", memTotal) || !ProcValue(meminfo, "MemAvailable", memAvailable)) return false;
    ProcValue(meminfo, "SwapTotal", swapTotal);
    ProcValue(meminfo, "SwapFree", swapFree);
    status.TotalPhys = memTotal;
    status.AvailPhys = memAvailable;
    status.TotalPageFile = memTotal + swapTotal;
    status.AvailPageFile = memAvailable + swapFree;
    // The user part of a 64-bit process's address space (47 bits on x86-64).
    status.TotalVirtual = uint64_t(1) << 47;
    uint64_t vmSize = 0;
    ProcValue(ReadProc("/proc/self/status"), "VmSize", vmSize);
    status.AvailVirtual = vmSize < status.TotalVirtual ? status.TotalVirtual - vmSize : 0;
    return true;
}

bool SessionBusGiven(const QByteArray& aAddress, const QString& aRuntimeFolder) {
    // A given address decides at once; the socket file is looked for only without one.
    return !aAddress.isEmpty() || (!aRuntimeFolder.isEmpty() && QFile::exists(aRuntimeFolder + QStringLiteral("/bus")));
}

bool SessionBusGiven() {
    return SessionBusGiven(qgetenv("DBUS_SESSION_BUS_ADDRESS"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

bool SessionBusLaunchFails() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    // The library runs its own build's dbus-launch, else the first one on the PATH.
    if (access("/usr/bin/dbus-launch", X_OK) == 0) return false;
    const char* path = std::getenv("PATH");
    // Empty PATH entries are skipped, and a single executable dbus-launch is enough to answer
    // false.
    for (const QByteArray& folder : QByteArray(path ? path : "").split(':'))
        if (!folder.isEmpty() && access((folder + "/dbus-launch").constData(), X_OK) == 0) return false;
    return true;
}

QStringList CommandLineArguments() {
    QStringList args;
    if (QCoreApplication::instance()) {
        args = QCoreApplication::arguments();
    } else {
        const QByteArray cmdline = ReadProc("/proc/self/cmdline");
        for (const QByteArray& part : cmdline.split('\0')) args << QString::fromLocal8Bit(part);
        // Each argument ends with a NUL, so the split leaves one empty part at the end. Only that
        // one goes; a genuine empty last argument stays.
        if (!args.isEmpty() && args.last().isEmpty()) args.removeLast();
    }
    if (!args.isEmpty()) args.removeFirst();
    return args;
}

QString CurrentCallStack() {
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols) return QString();
    QStringList lines;
    for (int i = 0; i < count; ++i) lines << QString::fromLocal8Bit(symbols[i]);
    // backtrace_symbols returns one allocated block that also holds the strings, so they are
    // copied first and freed with it, not singly.
    std::free(symbols);
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace vellumite
