// The program's file dialogs list a folder without opening any file in it: a FIFO
// without a writer, or a file like /proc/kmsg, would block the read for good. The
// folder holds a FIFO and a picture file, listed with special files shown; inotify
// reports every open of a file in the folder, and the FIFO is looked at afterwards by
// opening it for writing without blocking, which fails (ENXIO) unless someone has it
// open for reading.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QMimeDatabase>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/file_dialog.h"
#include "app/options_dialog.h"
#include "app_test_support.h"

using namespace vellumite;

namespace {

// A folder with a FIFO, a picture file and a file without a suffix, and a watch on the opening of its files.
struct TFolderWithFifo {
    QTemporaryDir Dir;
    QString Fifo;
    int Watch = -1;
    TFolderWithFifo() {
        Fifo = Dir.filePath(QStringLiteral("pipe"));
        if (::mkfifo(QFile::encodeName(Fifo).constData(), 0600) != 0) Fifo.clear();
        QFile picture(Dir.filePath(QStringLiteral("page.png")));
        if (picture.open(QIODevice::WriteOnly)) picture.write("\x89PNG\r\n\x1a\n");
        picture.close();
        // A name that says nothing: only its bytes could tell its type.
        QFile notes(Dir.filePath(QStringLiteral("notes")));
        if (notes.open(QIODevice::WriteOnly)) notes.write("Letters to write again: g, y, &\n");
        notes.close();
        Watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (Watch >= 0 && ::inotify_add_watch(Watch, QFile::encodeName(Dir.path()).constData(), IN_OPEN) < 0) {
            ::close(Watch);
            Watch = -1;
        }
    }
    ~TFolderWithFifo() {
        if (Watch >= 0) ::close(Watch);
    }
    // The files of the folder opened since the last call (the folder's own listing aside).
    QStringList OpenedFiles() const {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = ::read(Watch, buffer, sizeof buffer)) > 0)
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len > 0 && !(event->mask & IN_ISDIR)) names << QString::fromUtf8(event->name);
                p += sizeof(inotify_event) + event->len;
            }
        return names;
    }
    // True when somebody holds the FIFO open for reading.
    bool Opened() const {
        const int fd = ::open(QFile::encodeName(Fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) return errno != ENXIO;
        ::close(fd);  // the reader sees the end of the file and lets go
        return true;
    }
};

// Shows the dialog in the detail view, special files too, until its model lists the
// three files and every column of the folder's rows has been asked for and painted.
void ListAndPaint(QFileDialog& aDialog, const QString& aFolder) {
    aDialog.setOption(QFileDialog::DontUseNativeDialog);
    aDialog.setViewMode(QFileDialog::Detail);
    aDialog.setFilter(aDialog.filter() | QDir::System);
    aDialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&aDialog));
    auto* model = aDialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    const QModelIndex folder = model->index(aFolder);
    for (int waited = 0; model->rowCount(folder) < 3 && waited < 20000; waited += 20) QTest::qWait(20);
    ASSERT_EQ(model->rowCount(folder), 3);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < model->columnCount(folder); ++column) {
            // The type column asks the icon provider on this thread.
            (void)model->data(model->index(row, column, folder), Qt::DisplayRole);
            (void)model->data(model->index(row, column, folder), Qt::DecorationRole);
        }
    QTest::qWait(200);
    (void)aDialog.grab();
}

} // namespace

class FileDialogTest : public WidgetTest {};

TEST_F(FileDialogTest, AFolderWithAFifoIsListedWithoutOpeningTheFifo) {
    TFolderWithFifo folder;
    ASSERT_FALSE(folder.Fifo.isEmpty());
    ASSERT_GE(folder.Watch, 0);
    for (const bool save : {false, true}) {
        TFileDialog dialog(nullptr, QStringLiteral("Save As"), folder.Dir.path());
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        ListAndPaint(dialog, folder.Dir.path());
        if (save) SaveArtefact(dialog, "file_dialog_folder_with_fifo");
        EXPECT_EQ(folder.OpenedFiles(), QStringList()) << (save ? "save" : "open");
        EXPECT_FALSE(folder.Opened()) << (save ? "save" : "open");
        // Types come from names and entries.
        auto* model = dialog.findChild<QFileSystemModel*>();
        EXPECT_EQ(model->type(model->index(folder.Dir.filePath(QStringLiteral("page.png")))),
                  QStringLiteral("PNG image"));
        EXPECT_EQ(model->type(model->index(folder.Fifo)),
                  QMimeDatabase().mimeTypeForName(QStringLiteral("inode/fifo")).comment());
        dialog.reject();
    }
}

TEST_F(FileDialogTest, TheOptionsLogoDialogListsTheFolderWithoutOpeningTheFifo) {
    TFolderWithFifo folder;
    ASSERT_FALSE(folder.Fifo.isEmpty());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.Dir.path()));
    TOptionsForm form;
    bool shown = false, opened = true;
    QStringList files = {QStringLiteral("not looked at")};
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        shown = true;
        dialog->setDirectory(folder.Dir.path());
        dialog->selectNameFilter(QStringLiteral("All Files (*)"));
        ListAndPaint(*dialog, folder.Dir.path());
        files = folder.OpenedFiles();
        opened = folder.Opened();
        dialog->reject();
    });
    form.btnTemplateLogoLoadClick();
    QDir::setCurrent(before);
    EXPECT_TRUE(shown);
    EXPECT_EQ(files, QStringList());
    EXPECT_FALSE(opened);
}
