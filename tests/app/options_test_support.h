#pragma once
// What the options tests share: settings that are the program's for a test, files
// written, and acting on the modal window that a command opens (the test arranges the
// act first, then runs the command, whose modal loop lets the act run).

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "app/application_settings.h"
#include "app_test_support.h"

namespace vellumite {

// Private user folders and settings that are the program's for the test.
struct TProgramSettings {
    TPrivateUserFolders folders;
    TAppSettings settings;
    TProgramSettings() { AppSettings = &settings; }
    ~TProgramSettings() { AppSettings = nullptr; }
};

inline void WriteFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Runs aAct once on the first visible modal window of type T. The watch ends by
// itself after acting; a test that expects no such window deletes it (a QPointer).
template <class T> QTimer* OnModal(std::function<void(T&)> aAct) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, aAct] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        aAct(*window);
    });
    timer->start(5);
    return timer;
}

} // namespace vellumite
