/*
 * Turns a log record into its packed wire bytes and takes the text back out of an answer with the
 * same header.
 */
#include "foundation/log_pipe_records.h"

#include <QtEndian>
#include <algorithm>

namespace vellumite {

namespace {
template <class T>
void Put(QByteArray& out, int at, T value) {
    // The write is in place and unchecked, so the buffer must already reach past `at`; the Qt call
    // accepts unaligned addresses, which packed fields such as Tag at 22 need.
    qToLittleEndian<T>(value, out.data() + at);
}
} // namespace

QByteArray EncodeLogRecord(const TNamedPipeObject& record) {
    int length = static_cast<int>(std::min<qsizetype>(record.LogMessage.size(), kLogRecordMaxText));
    // Only the part that survives the length cut is searched for a zero unit.
    const int zero = record.LogMessage.left(length).indexOf(QChar(u'\0'));
    if (zero >= 0) length = zero;
    QByteArray out(kLogRecordHeaderSize + 2 * length, '\0');
    Put<int32_t>(out, 0, kLogRecordHeaderSize + 2 * length);
    Put<uint32_t>(out, 4, record.ConnectID);
    Put<uint32_t>(out, 8, record.ThreadID);
    Put<int64_t>(out, 12, record.Time);
    Put<uint16_t>(out, 20, static_cast<uint16_t>(record.MessageType));
    Put<uint32_t>(out, 22, record.Tag);
    Put<int32_t>(out, 26, length);
    for (int i = 0; i < length; ++i) Put<uint16_t>(out, kLogRecordHeaderSize + 2 * i, record.LogMessage.at(i).unicode());
    return out;
}

QString DecodeLogAnswerText(const QByteArray& answer) {
    if (answer.size() < kLogRecordHeaderSize) return QString();
    const int32_t length = qFromLittleEndian<int32_t>(answer.constData() + 26);
    const qsizetype available = (answer.size() - kLogRecordHeaderSize) / 2;
    // The answer's own length field is bounded by the bytes present: a 40-byte answer yields at
    // most (40 - 30) / 2 = 5 units, and a negative length yields none.
    const qsizetype count = std::clamp<qsizetype>(length, 0, std::min<qsizetype>(available, kLogRecordMaxText));
    QString text;
    text.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = qFromLittleEndian<uint16_t>(answer.constData() + kLogRecordHeaderSize + 2 * i);
        if (unit == 0) break;
        text.append(QChar(unit));
    }
    return text;
}

} // namespace vellumite
