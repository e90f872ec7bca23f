#include "app/application.h"

#include <QApplication>

#include "fontdata/GlobalDatamoduleNon.h"
#include "platform/mainthread.h"

namespace vellumite {

int RunApplication(int argc, char** argv) {
    TMainThreadQueue::SetMainThread();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumite"));
    QApplication::setOrganizationName(QStringLiteral("Ostrel-Hub"));
    QApplication::setApplicationVersion(QStringLiteral(VELLUMITE_VERSION));

    // The engine's character data: the module creates the empty global lists, which
    // are filled at once, before anything reads them.
    TdmGlobalNon globalNon;
    globalNon.InitFontData();

    // The main window does not exist yet: start-up and shutdown run and the
    // program ends.
    TMainThreadQueue::ProcessPending();
    return 0;
}

} // namespace vellumite
