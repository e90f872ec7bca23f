#pragma once
// TDateTime: a day count from 1899-12-30 with the time of day as the fraction.
// Now() reads an injectable clock so that tests and output stay exact.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

namespace vellumite {

using TDateTime = double;

constexpr double kSecsPerDay = 86400.0;
constexpr double kMSecsPerDay = 86400000.0;

TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
inline TDateTime EncodeDateTime(int y, int mo, int d, int h, int mi, int s, int ms) {
    return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, ms);
}
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);

QDateTime DateTimeToQDateTime(TDateTime value);  // local time, no zone shift
TDateTime QDateTimeToDateTime(const QDateTime& value);

// Tokens: yyyy yy mm m dd d hh h nn n ss s zzz; text in double quotes is copied.
QString FormatDateTime(const QString& pattern, TDateTime value);

// The clock behind Now(). Tests set a fixed one through TScopedClock; an empty
// function restores the system clock. Returns the clock it replaces.
using TClockFunc = std::function<TDateTime()>;
TClockFunc SetClock(TClockFunc clock);
TDateTime Now();
inline TDateTime Date() { return static_cast<double>(static_cast<int64_t>(Now())); }

// A monotonic millisecond counter (not affected by the injectable clock). Tests
// replace its source through TScopedTickSource; an empty function restores the
// system one. Returns the source it replaces.
using TTickSourceFunc = std::function<uint64_t()>;
TTickSourceFunc SetTickSource(TTickSourceFunc source);
uint64_t TickCount64();
// The low 32 bits of TickCount64 (wraps after about 49.7 days).
inline uint32_t GetTickCount() { return static_cast<uint32_t>(TickCount64()); }

// Pauses the calling thread. Tests replace the pause (TScopedPause) to record it
// instead of waiting. Returns the pause it replaces; empty restores the real one.
using TPauseFunc = std::function<void(uint32_t aMilliseconds)>;
TPauseFunc SetPause(TPauseFunc aPause);
void Pause(uint32_t aMilliseconds);

// A clock or tick source for one scope: the one before it comes back when the guard
// ends, also when a test fails or throws half-way.
class TScopedClock {
public:
    explicit TScopedClock(TClockFunc aClock) : fPrevious(SetClock(std::move(aClock))) {}
    ~TScopedClock() { SetClock(std::move(fPrevious)); }
    TScopedClock(const TScopedClock&) = delete;
    TScopedClock& operator=(const TScopedClock&) = delete;

private:
    TClockFunc fPrevious;
};

class TScopedPause {
public:
    explicit TScopedPause(TPauseFunc aPause) : fPrevious(SetPause(std::move(aPause))) {}
    ~TScopedPause() { SetPause(std::move(fPrevious)); }
    TScopedPause(const TScopedPause&) = delete;
    TScopedPause& operator=(const TScopedPause&) = delete;

private:
    TPauseFunc fPrevious;
};

class TScopedTickSource {
public:
    explicit TScopedTickSource(TTickSourceFunc aSource) : fPrevious(SetTickSource(std::move(aSource))) {}
    ~TScopedTickSource() { SetTickSource(std::move(fPrevious)); }
    TScopedTickSource(const TScopedTickSource&) = delete;
    TScopedTickSource& operator=(const TScopedTickSource&) = delete;

private:
    TTickSourceFunc fPrevious;
};

} // namespace vellumite
