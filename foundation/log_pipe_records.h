#pragma once
// The records of the debug log pipe.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace vellumite {

enum class TMessageType : uint16_t {
    mtCommand = 0,
    mtInfo = 1,
    mtWatch = 2,
    mtCounterTouch = 3,
    mtCounterRelease = 4,
    mtSystem = 5,
    mtAlert = 6,
};
using enum TMessageType;

// One log record.
class TNamedPipeObject {
public:
    virtual ~TNamedPipeObject() = default;
    uint32_t ConnectID = 0;
    uint32_t ThreadID = 0;
    int64_t Time = 0;
    TMessageType MessageType = mtInfo;
    uint32_t Tag = 0;
    QString LogMessage;
};
using TNamedPipeObjectList = std::vector<std::unique_ptr<TNamedPipeObject>>;

// Wire layout of one record (little-endian, packed): size (30 + 2 × length),
// ConnectID, ThreadID, Time, MessageType (16-bit), Tag, length, then the text in
// UTF-16 without a terminator.
constexpr int kLogRecordHeaderSize = 30;
constexpr int kLogRecordMaxText = 8096;
constexpr int kLogRecordAreaSize = kLogRecordHeaderSize + 2 * kLogRecordMaxText;  // 16222

// The wire bytes of `record`. The text is cut at its first zero code unit and at
// kLogRecordMaxText units.
QByteArray EncodeLogRecord(const TNamedPipeObject& record);
// The text of an answer in wire form: at most kLogRecordMaxText units, at most the
// answer's length field, ending at the first zero unit. Empty when too short.
QString DecodeLogAnswerText(const QByteArray& answer);

} // namespace vellumite
