#pragma once
// The client end of the debug log pipe: sends one record and reads the answer.

#include <QString>

#include "foundation/log_pipe_records.h"

namespace vellumite {

class TPipeClient {
public:
    // The pipe "\\<server>\pipe\<pipe>"; an empty server is the machine itself (".").
    TPipeClient(const QString& aServer, const QString& aPipe);
    virtual ~TPipeClient() = default;

    const QString& PipeName() const { return fPipeName; }

    // Sends `aNamedPipeObject` (its text cut to 8096 units first, also in the record
    // itself) and returns the answer's text; empty when the pipe is absent, busy for
    // more than 1000 ms or does not answer within 500 ms.
    QString SendMessage(TNamedPipeObject& aNamedPipeObject);

private:
    QString fPipeName;
};

} // namespace vellumite
