#include "app/application.h"

#include <QApplication>

#include "platform/mainthread.h"

namespace vellumite {

int RunApplication(int argc, char** argv) {
    TMainThreadQueue::SetMainThread();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumite"));
    QApplication::setOrganizationName(QStringLiteral("Ostrel-Hub"));
    QApplication::setApplicationVersion(QStringLiteral(VELLUMITE_VERSION));
    // The main window does not exist yet: start-up and shutdown run and the
    // program ends.
    TMainThreadQueue::ProcessPending();
    return 0;
}

} // namespace vellumite
