#include "app/file_dialog.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace vellumite {

namespace {

// Folders, links and special files are told by their entry (QMimeDatabase looks at the
// file system's entry for those); a regular file by its name.
QMimeType TypeByName(const QFileInfo& aInfo) {
    return QMimeDatabase().mimeTypeForFile(aInfo, QMimeDatabase::MatchExtension);
}

} // namespace

QIcon TNameOnlyFileIconProvider::icon(const QFileInfo& aInfo) const {
    if (aInfo.isDir()) return QFileIconProvider::icon(QFileIconProvider::Folder);
    const QMimeType type = TypeByName(aInfo);
    const QIcon plain = QFileIconProvider::icon(QFileIconProvider::File);
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), plain));
}

QString TNameOnlyFileIconProvider::type(const QFileInfo& aInfo) const {
    if (aInfo.isDir()) return QFileIconProvider::type(aInfo);
    const QMimeType type = TypeByName(aInfo);
    return type.comment().isEmpty() ? type.name() : type.comment();
}

TFileDialog::TFileDialog(QWidget* aParent, const QString& aCaption, const QString& aDirectory, const QString& aFilter)
    : QFileDialog(aParent, aCaption, QString(), aFilter) {
    // The provider is in place before the chosen folder is listed.
    setIconProvider(&fIconProvider);
    if (aDirectory.isEmpty()) return;
    const QFileInfo info(aDirectory);
    if (info.isDir()) {
        setDirectory(aDirectory);
    } else {
        setDirectory(info.absolutePath());
        selectFile(info.fileName());
    }
}

} // namespace vellumite
