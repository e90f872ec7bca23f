#include "message_box_answers.h"

#include <QAbstractButton>
#include <QApplication>

#include "app_test_support.h"

namespace vellumite {

TMessageBoxAnswers::TMessageBoxAnswers() {
    fTimer.setInterval(5);
    connect(&fTimer, &QTimer::timeout, this, [this] { Poll(); });
    fTimer.start();
}

void TMessageBoxAnswers::Poll() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box || !box->isVisible() || box->property("answered").toBool()) continue;
        box->setProperty("answered", true);
        Texts.append(box->text());
        Titles.append(box->windowTitle());
        if (!fPictures.empty()) {
            SaveArtefact(*box, fPictures.front());
            fPictures.pop_front();
        }
        QMessageBox::StandardButton answer = QMessageBox::No;
        if (!fAnswers.empty()) {
            answer = fAnswers.front();
            fAnswers.pop_front();
        }
        QAbstractButton* button = box->button(answer);
        if (!button) button = box->buttons().value(0);
        if (button) button->click();
    }
}

} // namespace vellumite
