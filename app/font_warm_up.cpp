#include "app/font_warm_up.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>
#include <fontconfig/fontconfig.h>

#include "app/font_face_ahead.h"
#include "platform/installedfonts.h"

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

// The generic names Qt's font database lists without a font file of their own: a
// font asked for by one of them is found among the fallbacks, as for a missing family.
bool IsGenericName(const QString& aFamily) {
    for (const char* generic : {"Serif", "Sans Serif", "Monospace"})
        if (aFamily.compare(QLatin1String(generic), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The stand-in for aFamily among Qt's families, given fontconfig's best match for it,
// or empty (see FamilySubstitute).
QString StandIn(const QString& aFamily, const QString& aBest, const QStringList& aFamilies) {
    if (aFamily.isEmpty() || (HoldsFamily(aFamilies, aFamily) && !IsGenericName(aFamily))) return QString();
    if (aBest.isEmpty() || aBest.compare(aFamily, Qt::CaseInsensitive) == 0) return QString();
    if (!HoldsFamily(aFamilies, aBest) || IsGenericName(aBest)) return QString();
    if (!QFontDatabase::writingSystems(aBest).contains(QFontDatabase::Latin)) return QString();
    return aBest;
}

} // namespace

TFontWarmUp::TFontWarmUp(std::vector<TStandInQuery> aQueries) : fQueries(std::move(aQueries)) {
    fThread = std::thread([this] { Run(); });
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
    InitFontConfiguration();
    std::unique_lock<std::mutex> guard(fLock);
    fConfigured = true;
    fChanged.notify_all();
    // Until the application's platform is made (under X11 it connects to the display
    // meanwhile), the queries' families are matched here rather than by the main thread
    // later; once it is made, the font list comes first and the main thread matches
    // those that are left.
    while (!fPlatformReady && !fStop && fMatchedQueries.size() < fQueries.size()) {
        const QString family = fQueries[fMatchedQueries.size()].Family;
        guard.unlock();
        const QString best = family.isEmpty() ? QString() : BestMatchFamily(family);
        guard.lock();
        fMatchedQueries.push_back(best);
    }
    fChanged.wait(guard, [this] { return fPlatformReady || fStop; });
    // Once the platform is ready the work is done to its end (Finish waits for it).
    if (fPlatformReady) {
        guard.unlock();
        // Asking for the families fills the database (under Qt's own lock, so a main
        // thread that needs it meanwhile waits for this rather than doing it again).
        QFontDatabase::families();
        guard.lock();
        fPopulated = true;
        fChanged.notify_all();
        // Then the face to open ahead, once the main thread has found the stand-ins (a
        // face claimed then is opened or released here, whether or not the thread is
        // being stopped meanwhile).
        fChanged.wait(guard, [this] { return fStandInsFound || fStop; });
        const QString family = fFaceAheadFamily;
        const int weight = fFaceAheadWeight;
        guard.unlock();
        if (!family.isEmpty()) {
            const TFaceFile face = QtFaceFile(family, weight);
            if (IsType1Face(face))
                TFontFaceAhead::Open(face);
            else
                TFontFaceAhead::Release();
        }
        guard.lock();
    }
    fEnded = true;
    fChanged.notify_all();
}

void TFontWarmUp::ApplicationReady(const QString& aApplicationFamily) {
    std::lock_guard<std::mutex> guard(fLock);
    fApplicationFamily = aApplicationFamily;
    fApplicationReady = true;
    fPlatformReady = true;
    fChanged.notify_all();
}

void TFontWarmUp::PlatformReady() {
    // A QCoreApplication has no platform and no font database.
    if (QGuiApplication::platformName().isEmpty()) return;
    std::lock_guard<std::mutex> current(gCurrentLock);
    if (!gCurrent) return;
    std::lock_guard<std::mutex> guard(gCurrent->fLock);
    gCurrent->fPlatformReady = true;
    gCurrent->fChanged.notify_all();
}

namespace {

// Qt runs its start-up functions while it makes the application object, after the
// platform and before the rest (the style, the session, the widgets' globals), which
// the font list need not wait for.
void FillFontListOnceThePlatformIsMade() { TFontWarmUp::PlatformReady(); }
Q_COREAPP_STARTUP_FUNCTION(FillFontListOnceThePlatformIsMade)

} // namespace

void TFontWarmUp::WaitForConfiguration() {
    std::unique_lock<std::mutex> guard(fLock);
    fChanged.wait(guard, [this] { return fConfigured; });
}

QString TFontWarmUp::FindStandIns() {
    WaitForConfiguration();
    QString applicationFamily;
    std::vector<QString> matched;
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (!fApplicationReady) return QString();
        applicationFamily = fApplicationFamily;
        // The thread matches no more once the application is ready.
        matched = fMatchedQueries;
    }
    // Fontconfig alone, outside Qt's lock, while the thread fills Qt's database.
    std::vector<std::pair<QString, QString>> best;
    if (!applicationFamily.isEmpty()) best.emplace_back(applicationFamily, BestMatchFamily(applicationFamily));
    for (size_t i = 0; i < fQueries.size(); ++i) {
        const TStandInQuery& query = fQueries[i];
        if (!query.Family.isEmpty() && (!query.Wanted || query.Wanted()))
            best.emplace_back(query.Family, i < matched.size() ? matched[i] : BestMatchFamily(query.Family));
    }
    {
        std::unique_lock<std::mutex> guard(fLock);
        fChanged.wait(guard, [this] { return fPopulated || fEnded; });
        if (!fPopulated) return QString();
    }
    const QStringList families = QFontDatabase::families();
    std::vector<std::pair<QString, QString>> found;
    for (const auto& [family, match] : best) found.emplace_back(family, StandIn(family, match, families));
    // The face to open ahead: the first wanted query's that names a weight, in its stand-in
    // or in its own family.
    QString faceAheadFamily;
    int faceAheadWeight = 0;
    for (const TStandInQuery& query : fQueries) {
        if (query.FaceAheadWeight <= 0) continue;
        for (const auto& [family, standIn] : found) {
            if (family != query.Family) continue;
            faceAheadFamily = !standIn.isEmpty() ? standIn : HoldsFamily(families, family) ? family : QString();
            faceAheadWeight = query.FaceAheadWeight;
            break;
        }
        if (!faceAheadFamily.isEmpty()) break;
    }
    std::lock_guard<std::mutex> guard(fLock);
    // Claimed before this thread can ask FreeType for the face.
    if (!faceAheadFamily.isEmpty() && !fStandInForgotten && !fStop && !fEnded) {
        TFontFaceAhead::Claim();
        fFaceAheadFamily = faceAheadFamily;
        fFaceAheadWeight = faceAheadWeight;
    }
    fStandInsFound = true;
    fChanged.notify_all();
    if (fStandInForgotten) return QString();
    fStandIns.insert(fStandIns.end(), found.begin(), found.end());
    return applicationFamily.isEmpty() ? QString() : found.front().second;
}

void TFontWarmUp::Finish() {
    {
        std::lock_guard<std::mutex> guard(fLock);
        fStop = true;
        fChanged.notify_all();
    }
    if (fThread.joinable()) {
        fThread.join();
        TFontFaceAhead::Discard();
    }
}

void TFontWarmUp::ForgetStandIn() {
    std::lock_guard<std::mutex> guard(fLock);
    fStandInForgotten = true;
    fStandIns.clear();
}

QString TFontWarmUp::FamilySubstitute(const QString& aFamily) {
    std::lock_guard<std::mutex> current(gCurrentLock);
    if (!gCurrent) return QString();
    std::lock_guard<std::mutex> guard(gCurrent->fLock);
    for (const auto& [family, standIn] : gCurrent->fStandIns)
        if (family.compare(aFamily, Qt::CaseInsensitive) == 0) return standIn;
    return QString();
}

} // namespace vellumite

// Qt asks fontconfig for each font engine's options (antialiasing, hinting, sub-pixel
// order) with a pattern naming the engine's font file, and FcFontMatch compares it with
// every installed font: about 3 M instructions an engine, on the thread drawing the
// text. Defined in the application, this FcFontMatch is the one every library in its
// process calls; a pattern naming one installed file is matched among that file's
// fonts, everything else by fontconfig's own. It lives here rather than beside the
// match in platform/, so that programs of the engine alone, which draw no text, don't
// take it in front of Qt's reference and load fontconfig for nothing.
extern "C" FcPattern* FcFontMatch(FcConfig* config, FcPattern* p, FcResult* result) {
    return vellumite::MatchFont(config, p, result);
}

// Qt asks, as it fills its font list, which writing systems each installed font covers:
// this FcLangSetHasLang, in front of fontconfig's like the FcFontMatch above, answers a
// language set and language it was asked about before on the same thread from what it
// kept (platform/installedfonts).
extern "C" FcLangResult FcLangSetHasLang(const FcLangSet* ls, const FcChar8* lang) {
    return vellumite::LangSetHasLang(ls, lang);
}
