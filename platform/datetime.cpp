/*
 * Turns calendar values into day-count doubles and back, formats them with a small pattern
 * scanner, and supplies the current time, a millisecond counter and a thread pause. Decoding
 * splits a value into its day and its time separately, and the QDateTime and formatting functions
 * build on those two halves. Clock, tick source and pause each have a replaceable function guarded
 * by its own mutex, with the system's behaviour used while that function is empty.
 */
#include "platform/datetime.h"

#include <QDate>
#include <QTime>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "platform/numeric.h"

namespace vellumite {

namespace {
// A constant so that dates made during static initialisation are right.
constexpr QDate kEpoch = QDate::fromJulianDay(2415019);

std::mutex gClockLock;
TClockFunc gClock;
} // namespace

// 1 January 1900 gives 2 and 1 January 1970 gives 25569. QDate reports a distance of 0 for an
// invalid date, so an impossible day comes out as the epoch itself.
TDateTime EncodeDate(int year, int month, int day) {
    const QDate d(year, month, day);
    return static_cast<double>(kEpoch.daysTo(d));
}

// 18:00 is 64,800,000 ms, and divided by 86,400,000 that gives 0.75. The parts are not
// range-checked: hour 24 gives 1.0, a whole day.
TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / kMSecsPerDay;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    const QDate d = kEpoch.addDays(static_cast<qint64>(std::floor(value)));
    year = d.year();
    month = d.month();
    day = d.day();
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
    int64_t ms = Round(std::fabs(value - std::trunc(value)) * kMSecsPerDay);
    // A time just short of midnight can round up to 86,400,000 ms, which would decode as hour 24.
    // It is held at 23:59:59.999 because the day is decoded separately and cannot take a carry.
    if (ms >= static_cast<int64_t>(kMSecsPerDay)) ms = static_cast<int64_t>(kMSecsPerDay) - 1;
    msec = static_cast<int>(ms % 1000);
    ms /= 1000;
    second = static_cast<int>(ms % 60);
    ms /= 60;
    minute = static_cast<int>(ms % 60);
    hour = static_cast<int>(ms / 60);
}

QDateTime DateTimeToQDateTime(TDateTime value) {
    int y, mo, d, h, mi, s, ms;
    DecodeDate(value, y, mo, d);
    DecodeTime(value, h, mi, s, ms);
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// Takes the date and time as the value itself shows them, so its time zone plays no part in the
// result.
TDateTime QDateTimeToDateTime(const QDateTime& value) {
    const QDate d = value.date();
    const QTime t = value.time();
    return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

QString FormatDateTime(const QString& pattern, TDateTime value) {
    int y, mo, d, h, mi, s, ms;
    DecodeDate(value, y, mo, d);
    DecodeTime(value, h, mi, s, ms);
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString out;
    // Tokens are matched in a lower-case copy, so "YYYY" works like "yyyy", while literal text is
    // taken from the original pattern and keeps its case.
    const QString p = pattern.toLower();
    int i = 0;
    // Longer tokens must be tested before their shorter forms: with "m" first, "mm" in March would
    // print 33 and not 03. Months are "m" and minutes "n", so "yyyy-mm-dd hh:nn" turns 2.75 into
    // 1900-01-01 18:00.
    auto starts = [&](const char* token) { return p.mid(i).startsWith(QLatin1String(token)); };
    while (i < p.size()) {
        if (p[i] == QLatin1Char('"')) {
            const int end = p.indexOf(QLatin1Char('"'), i + 1);
            // Without a closing quote the rest of the pattern is copied, and i then passes the end
            // and stops the loop.
            const int stop = end < 0 ? p.size() : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = stop + 1;
        } else if (starts("yyyy")) {
            out += QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0'));
            i += 4;
        } else if (starts("yy")) {
            out += two(y % 100);
            i += 2;
        } else if (starts("mm")) {
            out += two(mo);
            i += 2;
        } else if (starts("m")) {
            out += QString::number(mo);
            i += 1;
        } else if (starts("dd")) {
            out += two(d);
            i += 2;
        } else if (starts("d")) {
            out += QString::number(d);
            i += 1;
        } else if (starts("hh")) {
            out += two(h);
            i += 2;
        } else if (starts("h")) {
            out += QString::number(h);
            i += 1;
        } else if (starts("nn")) {
            out += two(mi);
            i += 2;
        } else if (starts("n")) {
            out += QString::number(mi);
            i += 1;
        } else if (starts("ss")) {
            out += two(s);
            i += 2;
        } else if (starts("s")) {
            out += QString::number(s);
            i += 1;
        } else if (starts("zzz")) {
            out += QStringLiteral("%1").arg(ms, 3, 10, QLatin1Char('0'));
            i += 3;
        } else if (starts("z")) {
            out += QString::number(ms);
            i += 1;
        } else {
            out += pattern[i];
            i += 1;
        }
    }
    return out;
}

TClockFunc SetClock(TClockFunc clock) {
    std::lock_guard<std::mutex> guard(gClockLock);
    // The swap leaves the previous clock in the parameter, which is then handed back to the
    // caller.
    std::swap(gClock, clock);
    return clock;
}

TDateTime Now() {
    {
        std::lock_guard<std::mutex> guard(gClockLock);
        // The clock runs while gClockLock is held, so it must not call Now or SetClock itself: the
        // mutex is not recursive.
        if (gClock) return gClock();
    }
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

namespace {
std::mutex gTickLock;
TTickSourceFunc gTickSource;
} // namespace

TTickSourceFunc SetTickSource(TTickSourceFunc source) {
    std::lock_guard<std::mutex> guard(gTickLock);
    std::swap(gTickSource, source);
    return source;
}

uint64_t TickCount64() {
    {
        std::lock_guard<std::mutex> guard(gTickLock);
        // The same rule holds here: a tick source must not call TickCount64 or SetTickSource.
        if (gTickSource) return gTickSource();
    }
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {
std::mutex gPauseLock;
TPauseFunc gPause;
} // namespace

TPauseFunc SetPause(TPauseFunc aPause) {
    std::lock_guard<std::mutex> guard(gPauseLock);
    std::swap(gPause, aPause);
    return aPause;
}

void Pause(uint32_t aMilliseconds) {
    TPauseFunc pause;
    {
        std::lock_guard<std::mutex> guard(gPauseLock);
        // The function is copied under the lock and run after its release, so a long pause in one
        // thread does not hold up SetPause or pauses in others.
        pause = gPause;
    }
    if (pause)
        pause(aMilliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(aMilliseconds));
}

} // namespace vellumite
