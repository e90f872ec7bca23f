/*
 * A 5 ms timer scans the visible top-level widgets, so dialogs are answered from the event loop
 * even while the code that opened them is blocked in exec(). Message boxes and warnings draw on
 * one answer queue, file dialogs on another. Tests therefore queue replies, in order of
 * appearance, before triggering the dialogs.
 */
#include "message_box_answers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include "app/warning_dialog.h"
#include "app_test_support.h"

namespace vellumite {

TMessageBoxAnswers::TMessageBoxAnswers() {
    fTimer.setInterval(5);
    connect(&fTimer, &QTimer::timeout, this, [this] { Poll(); });
    fTimer.start();
}

void TMessageBoxAnswers::Poll() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget->property("answered").toBool()) continue;
        auto* box = qobject_cast<QMessageBox*>(widget);
        auto* warning = qobject_cast<TWideWarningForm*>(widget);
        auto* files = qobject_cast<QFileDialog*>(widget);
        if (!box && !warning && !files) continue;
        // The mark is never cleared here, so the same dialog object shown again gets no second
        // answer.
        widget->setProperty("answered", true);
        if (files) {
            ++FileDialogs;
            if (fFiles.empty()) {
                files->reject();
                continue;
            }
            const auto [names, filter] = fFiles.front();
            fFiles.pop_front();
            if (!filter.isEmpty()) files->selectNameFilter(filter);
            const QStringList list = names.split(QLatin1Char('|'));
            if (names.isEmpty()) {
                // Accepted as the dialog proposes it.
            } else if (list.size() == 1) {
                files->selectFile(list.first());
            } else {
                QString quoted;
                // Several names become one quoted string: a|b turns into "a" "b" with a trailing
                // space.
                for (const QString& name : list) quoted += QLatin1Char('"') + name + QStringLiteral("\" ");
                files->selectFile(quoted);
            }
            // QFileDialog::accept() is protected; the cast reaches the public virtual, which still
            // runs the override.
            static_cast<QDialog*>(files)->accept();
            continue;
        }
        Texts.append(box ? box->text() : warning->lblMessage->text());
        Titles.append(widget->windowTitle());
        if (!fPictures.empty()) {
            SaveArtefact(*widget, fPictures.front());
            fPictures.pop_front();
        }
        QMessageBox::StandardButton answer = QMessageBox::No;
        if (!fAnswers.empty()) {
            answer = fAnswers.front();
            fAnswers.pop_front();
        }
        if (box) {
            QAbstractButton* button = box->button(answer);
            // Without the requested button the first one is pressed; value(0) gives null for a box
            // with none.
            if (!button) button = box->buttons().value(0);
            if (button) button->click();
        } else {
            // Any answer but No presses btnYes, as does No while btnNo is hidden.
            QPushButton* button = answer == QMessageBox::No && warning->btnNo->isVisible() ? warning->btnNo
                                                                                             : warning->btnYes;
            button->click();
        }
    }
}

} // namespace vellumite
