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

// The clock behind Now(). Tests set a fixed one; an empty function restores the
// system clock.
using TClockFunc = std::function<TDateTime()>;
void SetClock(TClockFunc clock);
TDateTime Now();
inline TDateTime Date() { return static_cast<double>(static_cast<int64_t>(Now())); }

// A monotonic millisecond counter (not affected by the injectable clock). Tests may
// replace its source with SetTickSource; an empty function restores the system one.
using TTickSourceFunc = std::function<uint64_t()>;
void SetTickSource(TTickSourceFunc source);
uint64_t TickCount64();
// The low 32 bits of TickCount64 (wraps after about 49.7 days).
inline uint32_t GetTickCount() { return static_cast<uint32_t>(TickCount64()); }

} // namespace vellumite
