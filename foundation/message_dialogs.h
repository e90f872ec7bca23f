#pragma once
// The one message-box call of the utilities and the error handler. The engine has no
// window system of its own: the application installs the dialog that shows the box
// (SetMessageDlgHandler); without one, nothing is shown and the default button's
// result comes back.

#include <QString>
#include <cstdint>
#include <functional>

namespace vellumite {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : uint32_t {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
};
using TMsgDlgButtons = uint32_t;

// Modal results.
enum TModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7
};

using TMessageDlgHandler =
    std::function<int(const QString& aText, TMsgDlgType aType, TMsgDlgButtons aButtons, int aHelpCtx)>;

// Installs the dialog (an empty function removes it). Returns the previous one.
TMessageDlgHandler SetMessageDlgHandler(TMessageDlgHandler aHandler);

// Shows the modal message box centred on the screen; returns the button pressed.
// Belongs to the main thread.
int ShowMessageDlg(const QString& aText, TMsgDlgType aType, TMsgDlgButtons aButtons, int aHelpCtx = 0);

} // namespace vellumite
