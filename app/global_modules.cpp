/*
 * Sets up the data and desktop services that the rest of the program shares. Tdm loads the Unicode
 * name and script tables into their global objects and keeps the icons in four sizes, from which
 * GetScaledIcons picks by display scale. TdmGlobal fills the jump list and listens to the
 * application's progress, passing each report on to the taskbar. It finds the progress object
 * through dmGlobalNon, which therefore has to exist before it for the taskbar to follow.
 */
#include "app/global_modules.h"

#include <QDBusConnection>
#include <QGuiApplication>

#include "app/desktop_identity.h"
#include "app/header_image.h"
#include "app/unity_launcher.h"
#include "fontdata/carried_data.h"
#include "fontdata/global_data_module.h"
#include "fontdata/unicode_names.h"
#include "fontdata/unicode_scripts.h"
#include "foundation/update_scope.h"

namespace vellumite {

// The first Tdm made while this is null; a later one leaves it alone, and only the one it points
// to clears it.
Tdm* dm = nullptr;

QIcon TPngImageList::Icon(int aIndex) const {
    if (aIndex < 0 || aIndex >= Count()) return QIcon();
    return fIcons[static_cast<size_t>(aIndex)];
}

QPixmap TPngImageList::Pixmap(int aIndex, qreal aDevicePixelRatio) const {
    return Icon(aIndex).pixmap(QSize(Size(), Size()), aDevicePixelRatio);
}

// Steps up at 125 and 175 percent: a scale of 150 gives 24 for menus and 32 elsewhere, while 100
// gives 16 and 24.
int ScaledIconSize(int32_t aScalePercentage, bool aMenu) {
    if (aScalePercentage >= 175) return aMenu ? 32 : 48;
    if (aScalePercentage >= 125) return aMenu ? 24 : 32;
    return aMenu ? 16 : 24;
}

Tdm::Tdm() {
    // Both resources must be loaded before DataModuleCreate, which reads the tables from their
    // streams.
    riUnicode.LoadData(CarriedValue("riUnicode"));
    riScripts.LoadData(CarriedValue("riScripts"));
    AddIcon(ProgramIcon());
    DataModuleCreate();
    if (!dm) dm = this;
}

Tdm::~Tdm() {
    if (dm == this) dm = nullptr;
}

void Tdm::DataModuleCreate() {
    // Tables that already have entries are kept, so making another Tdm does not read them again.
    // Each stream is rewound first, so that reading starts at its beginning.
    if (GlobalUnicodeNames && GlobalUnicodeNames->Count() == 0) {
        riUnicode.Resource().MemoryStream.SetPosition(0);
        GlobalUnicodeNames->LoadFromStream(riUnicode.Resource().MemoryStream);
    }
    if (GlobalUnicodeScripts && GlobalUnicodeScripts->Count() == 0) {
        riScripts.Resource().MemoryStream.SetPosition(0);
        GlobalUnicodeScripts->LoadFromStream(riScripts.Resource().MemoryStream);
    }
}

TPngImageList& Tdm::GetScaledIcons(int32_t aScalePercentage, bool aMenu) {
    switch (ScaledIconSize(aScalePercentage, aMenu)) {
    case 16:
        return ilIcons16;
    case 24:
        return ilIcons24;
    case 32:
        return ilIcons32;
    default:
        return ilIcons48;
    }
}

int Tdm::AddIcon(const QIcon& aIcon) {
    // Adding each icon to all four lists keeps their indexes in step, so the returned index fits
    // whichever list GetScaledIcons picks.
    for (TPngImageList* list : {&ilIcons16, &ilIcons24, &ilIcons32, &ilIcons48}) list->Add(aIcon);
    return ilIcons16.Count() - 1;
}

std::unique_ptr<TTaskbarProgressSink> TdmGlobal::DefaultTaskbarSink() {
    // Without a session bus there is nobody to send the launcher's progress to, so the result is
    // null.
    if (!QDBusConnection::sessionBus().isConnected()) return nullptr;
    return std::make_unique<TUnityLauncherSink>(kDesktopId);
}

TdmGlobal::TdmGlobal(std::unique_ptr<TTaskbarProgressSink> aProgressSink, std::shared_ptr<TJumpListSink> aJumpListSink) {
    TaskbarProgress1.SetSink(std::move(aProgressSink));
    // The desktop knows the program by its desktop entry.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::setDesktopFileName(kDesktopId);
    SetCurrentAppUserModelID(kAppUserModelId);
    fJumpList = std::make_unique<TTaskBarJumpList>(std::move(aJumpListSink));
    fJumpList->SetApplicationId(kAppUserModelId);
    {
        const TUpdateScope update(*fJumpList);
        fJumpList->SetShowRecent(true);
        fJumpList->AddSimpleTask(QStringLiteral("New project"), QStringLiteral("Start a new Tessaline project"),
                                 QStringLiteral("/newproject"));
    }
    if (dmGlobalNon) {
        // The pointer is kept for the destructor, which unregisters through it, so the progress
        // object must outlive this module.
        fProgress = &dmGlobalNon->ApplicationProgress();
        fProgress->AddListener(this);
    }
}

TdmGlobal::~TdmGlobal() {
    if (fProgress) fProgress->RemoveListener(this);
}

void TdmGlobal::ProgressBegin(TApplicationProgress*) {
    TaskbarProgress1.SetPosition(0);
    TaskbarProgress1.SetState(pbsNormal);
}

// Only the state is reset; the position stays until ProgressBegin sets it back to 0.
void TdmGlobal::ProgressEnd(TApplicationProgress*) { TaskbarProgress1.SetState(pbsNoProgress); }

void TdmGlobal::ProgressChanged(TApplicationProgress*, const QString&, int32_t aProgress) {
    TaskbarProgress1.SetPosition(aProgress);
}

// There is no default case: a state added to the enumeration would leave the taskbar unchanged
// until it is mapped here.
void TdmGlobal::ProgressStateChanged(TApplicationProgress*, TApplicationProgressState aState) {
    switch (aState) {
    case apsNormal:
        TaskbarProgress1.SetState(pbsNormal);
        break;
    case apsPause:
        TaskbarProgress1.SetState(pbsPaused);
        break;
    case apsError:
        TaskbarProgress1.SetState(pbsError);
        break;
    }
}

} // namespace vellumite
