/*
 * Routes message boxes to the handler the application installed, or answers with a default button
 * when there is none.
 */
#include "foundation/message_dialogs.h"

#include <mutex>

namespace vellumite {

namespace {
std::mutex gLock;
TMessageDlgHandler gHandler;

int DefaultResult(TMsgDlgButtons buttons) {
    // The order decides: Yes with No gives mrYes, while Retry alone gives mrNone.
    if (buttons & mbOK) return mrOk;
    if (buttons & mbYes) return mrYes;
    if (buttons & mbCancel) return mrCancel;
    if (buttons & mbNo) return mrNo;
    return mrNone;
}
} // namespace

TMessageDlgHandler SetMessageDlgHandler(TMessageDlgHandler aHandler) {
    std::lock_guard<std::mutex> guard(gLock);
    std::swap(gHandler, aHandler);
    return aHandler;
}

int ShowMessageDlg(const QString& aText, TMsgDlgType aType, TMsgDlgButtons aButtons, int aHelpCtx) {
    TMessageDlgHandler handler;
    {
        // The handler is copied under the lock and called after its release, so it may itself show
        // a box or replace the handler without a deadlock.
        std::lock_guard<std::mutex> guard(gLock);
        handler = gHandler;
    }
    if (!handler) return DefaultResult(aButtons);
    return handler(aText, aType, aButtons, aHelpCtx);
}

} // namespace vellumite
