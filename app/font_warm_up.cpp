#include "app/font_warm_up.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QStringList>
#include <fontconfig/fontconfig.h>

namespace vellumite {

namespace {

// The warm-up that answers FamilySubstitute (one at a time: the program's).
std::mutex gCurrentLock;
TFontWarmUp* gCurrent = nullptr;

// The family of fontconfig's best match for aFamily in upright text, as a font
// request by that name resolves when the system lacks it (empty when nothing matches).
QString BestMatchFamily(const QString& aFamily) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return QString();
    const QByteArray name = aFamily.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    QString family;
    FcChar8* value = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
        family = QString::fromUtf8(reinterpret_cast<const char*>(value));
    if (match) FcPatternDestroy(match);
    return family;
}

// Whether Qt's families hold aFamily (Qt names a family that several foundries make
// "Family [Foundry]").
bool HoldsFamily(const QStringList& aFamilies, const QString& aFamily) {
    for (const QString& family : aFamilies) {
        const qsizetype foundry = family.indexOf(QLatin1String(" ["));
        if (QStringView(family).left(foundry < 0 ? family.size() : foundry).compare(aFamily, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The stand-in for aFamily among Qt's families, or empty (see FamilySubstitute).
QString StandIn(const QString& aFamily, const QStringList& aFamilies) {
    const QString best = BestMatchFamily(aFamily);
    if (best.isEmpty() || best.compare(aFamily, Qt::CaseInsensitive) == 0) return QString();
    if (!HoldsFamily(aFamilies, best)) return QString();
    if (!QFontDatabase::writingSystems(best).contains(QFontDatabase::Latin)) return QString();
    return best;
}

} // namespace

TFontWarmUp::TFontWarmUp(const QString& aStandInFor, std::function<bool()> aStandInWanted)
    : fStandInFor(aStandInFor), fStandInWanted(std::move(aStandInWanted)), fThread([this] { Run(); }) {
    std::lock_guard<std::mutex> guard(gCurrentLock);
    gCurrent = this;
}

TFontWarmUp::~TFontWarmUp() {
    {
        std::lock_guard<std::mutex> guard(gCurrentLock);
        if (gCurrent == this) gCurrent = nullptr;
    }
    Finish();
}

void TFontWarmUp::Run() {
    // The configuration is the process's own: loaded once, whichever thread asks.
    FcInit();
    std::unique_lock<std::mutex> guard(fLock);
    fConfigured = true;
    fChanged.notify_all();
    fChanged.wait(guard, [this] { return fApplicationReady || fStop; });
    // Once the application is ready the work is done to its end (Finish waits for it).
    if (!fApplicationReady) return;
    guard.unlock();
    // Asking for the families fills the database (under Qt's own lock, so a main
    // thread that needs it meanwhile waits for this rather than doing it again).
    const QStringList families = QFontDatabase::families();
    if (fStandInFor.isEmpty() || (fStandInWanted && !fStandInWanted())) return;
    // Fontconfig alone, outside Qt's lock: the main thread's text goes on meanwhile.
    const QString standIn = StandIn(fStandInFor, families);
    guard.lock();
    if (!fStandInForgotten) fStandIn = standIn;
}

void TFontWarmUp::ApplicationReady() {
    std::lock_guard<std::mutex> guard(fLock);
    fApplicationReady = true;
    fChanged.notify_all();
}

void TFontWarmUp::WaitForConfiguration() {
    std::unique_lock<std::mutex> guard(fLock);
    fChanged.wait(guard, [this] { return fConfigured; });
}

void TFontWarmUp::Finish() {
    {
        std::lock_guard<std::mutex> guard(fLock);
        fStop = true;
        fChanged.notify_all();
    }
    if (fThread.joinable()) fThread.join();
}

void TFontWarmUp::ForgetStandIn() {
    std::lock_guard<std::mutex> guard(fLock);
    fStandInForgotten = true;
    fStandIn.clear();
}

QString TFontWarmUp::FamilySubstitute(const QString& aFamily) {
    std::lock_guard<std::mutex> current(gCurrentLock);
    if (!gCurrent || gCurrent->fStandInFor.compare(aFamily, Qt::CaseInsensitive) != 0) return QString();
    std::lock_guard<std::mutex> guard(gCurrent->fLock);
    return gCurrent->fStandIn;
}

} // namespace vellumite
