/*
 * Carries one record through the log pipe: the text is cut, the record encoded and exchanged in
 * one transaction, and the answer decoded to text.
 */
#include "foundation/log_pipe_client.h"

#include "platform/format.h"
#include "platform/localpipe.h"

namespace vellumite {

TPipeClient::TPipeClient(const QString& aServer, const QString& aPipe)
    : fPipeName(Format(QStringLiteral("\\\\%s\\pipe\\%s"), {aServer.isEmpty() ? QStringLiteral(".") : aServer, aPipe})) {}

QString TPipeClient::SendMessage(TNamedPipeObject& aNamedPipeObject) {
    if (aNamedPipeObject.LogMessage.size() > kLogRecordMaxText)
        aNamedPipeObject.LogMessage.truncate(kLogRecordMaxText);
    const QByteArray request = EncodeLogRecord(aNamedPipeObject);
    QByteArray answer;
    // A failed exchange returns an empty string, so callers cannot tell it from an answer without
    // text.
    if (!TLocalPipe::Transact(fPipeName, request, answer, kLogRecordAreaSize, 1000, 500)) return QString();
    if (answer.size() >= 4) {
        // The count of bytes read replaces the answer's size field.
        const int32_t read = static_cast<int32_t>(answer.size());
        // The lowest byte goes first: 300 bytes read are stored as 2C 01 00 00.
        for (int i = 0; i < 4; ++i) answer[i] = static_cast<char>((read >> (8 * i)) & 0xFF);
    }
    return DecodeLogAnswerText(answer);
}

} // namespace vellumite
