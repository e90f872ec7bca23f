#pragma once
// Answers the program's message boxes in tests: every message box that comes up
// (while the object lives) is recorded with its text and pressed with the next
// queued answer (No when none is queued), after an optional picture of it.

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
    // Queues the answer for the next message box.
    void Answer(QMessageBox::StandardButton aButton) { fAnswers.push_back(aButton); }
    // Saves a picture of the next message box under this artefact name.
    void Picture(const QString& aName) { fPictures.push_back(aName); }
    // The texts of the boxes seen, in order.
    QStringList Texts;
    QStringList Titles;

private:
    void Poll();
    QTimer fTimer;
    std::deque<QMessageBox::StandardButton> fAnswers;
    std::deque<QString> fPictures;
};

} // namespace vellumite
