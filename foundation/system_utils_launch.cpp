// Starting other programs and opening files with the desktop's handlers. Apart from the
// rest of the system utilities, so that a program that never launches anything does not
// load the desktop services (Qt Gui).
#include "foundation/system_utils.h"

#include <QFileInfo>
#include <QStandardPaths>

#include "foundation/message_dialogs.h"
#include "platform/format.h"
#include "platform/shell.h"

namespace vellumite {

void TSystemUtils::LaunchCorvessa() { LaunchExternal(GetCorvessaExeFileName()); }

// ---- launching ---------------------------------------------------------------

bool TSystemUtils::LaunchFile(const QString& aFilePath, const QString& aParams) {
    return ShellOpen(aFilePath, aParams);
}

void TSystemUtils::LaunchExternal(const QString& aFileName, const QString& aTitle) {
    if (!aFileName.isEmpty() && QFileInfo::exists(aFileName)) {
        if (!LaunchFile(aFileName))
            ShowMessageDlg(SafeFormat("Can not open %s.", {aTitle}), TMsgDlgType::mtError, mbOK, 0);
        return;
    }
    ShowMessageDlg(SafeFormat("Can not open %s. File not found. %s", {aTitle, aFileName}), TMsgDlgType::mtError,
                   mbOK, 0);
}

QString TSystemUtils::HelpFolder() {
    const QString app = AppPath();
    for (const QString& folder : {app + QStringLiteral("help/"), app + QStringLiteral("../share/vellumite/help/")})
        if (QFileInfo(folder + QStringLiteral("index.html")).isFile())
            return QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    return QString();
}

void TSystemUtils::OpenUserManualPDF() {
    const QString folder = HelpFolder();
    LaunchExternal((folder.isEmpty() ? AppPath() + QStringLiteral("help/") : folder) +
                       QStringLiteral("VellumiteManual.pdf"),
                   QStringLiteral("user manual"));
}

void TSystemUtils::LaunchCharMap() {
    // The desktop's character map takes the place of the system's tool.
    QString tool = QStandardPaths::findExecutable(QStringLiteral("gucharmap"));
    if (tool.isEmpty()) tool = QStandardPaths::findExecutable(QStringLiteral("kcharselect"));
    if (tool.isEmpty()) tool = QStringLiteral("charmap.exe");
    LaunchExternal(tool);
}

void TSystemUtils::LaunchWindowsFontsFolder() { LaunchFile(FontsFolderEx()); }

} // namespace vellumite
