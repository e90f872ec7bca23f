#pragma once
// Answers the program's questions in tests: every message box and wide warning that
// comes up (while the object lives) is recorded with its text and pressed with the
// next queued answer (No when none is queued), after an optional picture of it; every
// file dialog gets the next queued file (and filter), or is cancelled when none is
// queued.

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>

namespace vellumite {

class TMessageBoxAnswers : public QObject {
public:
    TMessageBoxAnswers();
    // Queues the answer for the next message box or warning.
    void Answer(QMessageBox::StandardButton aButton) { fAnswers.push_back(aButton); }
    // Saves a picture of the next message box under this artefact name.
    void Picture(const QString& aName) { fPictures.push_back(aName); }
    // Queues the file (several: separated by "|"; none: the name the dialog proposes) and
    // the name filter for the next file dialog.
    void File(const QString& aFile, const QString& aFilter = QString()) { fFiles.push_back({aFile, aFilter}); }
    // The texts of the boxes seen, in order.
    QStringList Texts;
    QStringList Titles;
    // How many file dialogs came up.
    int FileDialogs = 0;

private:
    void Poll();
    QTimer fTimer;
    std::deque<QMessageBox::StandardButton> fAnswers;
    std::deque<QString> fPictures;
    std::deque<std::pair<QString, QString>> fFiles;
};

} // namespace vellumite
