#pragma once
// The program's file dialog: Qt's, with file types and icons told by file name alone.
// Qt's own guess reads the start of every file it lists, on the thread that shows the
// folder; a special file (a FIFO, a device, /proc/kmsg) blocks that read for good and
// the dialog with it. A name says less about a file than its bytes, but listing a
// folder never waits on anything.

#include <QFileDialog>
#include <QFileIconProvider>

namespace vellumite {

// Icons and type names from the file name (and for folders and special files from the
// file system's entry); never opens a file.
class TNameOnlyFileIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& aInfo) const override;
    QString type(const QFileInfo& aInfo) const override;
};

class TFileDialog : public QFileDialog {
    Q_OBJECT
public:
    // aDirectory as QFileDialog takes it: a folder, or a file whose folder is shown
    // and whose name is chosen.
    explicit TFileDialog(QWidget* aParent = nullptr, const QString& aCaption = QString(),
                         const QString& aDirectory = QString(), const QString& aFilter = QString());

private:
    TNameOnlyFileIconProvider fIconProvider;
};

} // namespace vellumite
