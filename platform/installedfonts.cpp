#include "platform/installedfonts.h"

#include <QSet>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <fontconfig/fontconfig.h>

namespace vellumite {

FcConfig* LoadFontConfiguration() {
    if (!std::getenv("FC_DEBUG")) {
        if (FcConfig* config = FcConfigCreate()) {
            bool ok = FcConfigParseAndLoad(config, nullptr, FcTrue);
            if (ok) {
                // Without a cache folder fontconfig's own loading adds its defaults.
                FcStrList* caches = FcConfigGetCacheDirs(config);
                ok = caches && FcStrListNext(caches);
                if (caches) FcStrListDone(caches);
            }
            if (ok && FcConfigBuildFonts(config)) return config;
            FcConfigDestroy(config);
        }
    }
    return FcInitLoadConfigAndFonts();
}

void InitFontConfiguration() {
    // Once per process, as FcInit loads it once: made current again, a configuration
    // would replace the one in use.
    static std::once_flag once;
    std::call_once(once, [] {
        if (FcConfig* config = LoadFontConfiguration()) {
            // Fontconfig takes its own reference.
            FcConfigSetCurrent(config);
            FcConfigDestroy(config);
        } else {
            FcInit();
        }
    });
}

namespace {

using TFontMatch = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);

// Fontconfig's own FcFontMatch, which the one below stands in front of.
TFontMatch FontconfigsOwnMatch() {
    static const TFontMatch own = reinterpret_cast<TFontMatch>(dlsym(RTLD_NEXT, "FcFontMatch"));
    return own;
}

// Whether one of aFont's files is aFile, byte for byte.
bool HasFile(FcPattern* aFont, const FcChar8* aFile) {
    FcChar8* file = nullptr;
    for (int i = 0; FcPatternGetString(aFont, FC_FILE, i, &file) == FcResultMatch; ++i)
        if (std::strcmp(reinterpret_cast<const char*>(file), reinterpret_cast<const char*>(aFile)) == 0) return true;
    return false;
}

// The file of every font matching aPattern, each once.
bool ListFiles(FcPattern* aPattern, QStringList& aFiles) {
    aFiles.clear();
    FcConfig* config = LoadFontConfiguration();
    if (!config) return false;
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = objects ? FcFontList(config, aPattern, objects) : nullptr;
    const bool ok = set != nullptr;
    if (set) {
        QSet<QString> seen;
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
            const QString path = QString::fromLocal8Bit(reinterpret_cast<const char*>(file));
            if (!seen.contains(path)) {
                seen.insert(path);
                aFiles.append(path);
            }
        }
        FcFontSetDestroy(set);
    }
    if (objects) FcObjectSetDestroy(objects);
    FcConfigDestroy(config);
    return ok;
}

} // namespace

QList<TInstalledFace> InstalledFacesOfFamily(const QString& familyName) {
    QList<TInstalledFace> faces;
    if (familyName.isEmpty()) return faces;
    FcConfig* config = LoadFontConfiguration();
    if (!config) return faces;
    FcPattern* pattern = FcPatternCreate();
    const QByteArray family = familyName.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* set = FcFontList(config, pattern, objects);
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
            TInstalledFace face;
            face.Weight = FcWeightToOpenType(weight);
            face.Italic = slant != FC_SLANT_ROMAN;
            faces.append(face);
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return faces;
}

bool InstalledFontFiles(QStringList& aFiles) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    const bool ok = ListFiles(pattern, aFiles);
    FcPatternDestroy(pattern);
    return ok;
}

bool InstalledFontFilesOfFullName(const QString& aFullName, QStringList& aFiles) {
    aFiles.clear();
    if (aFullName.isEmpty()) return true;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    const QByteArray name = aFullName.toUtf8();
    FcPatternAddString(pattern, FC_FULLNAME, reinterpret_cast<const FcChar8*>(name.constData()));
    const bool ok = ListFiles(pattern, aFiles);
    FcPatternDestroy(pattern);
    return ok;
}

FcPattern* FontconfigMatch(FcConfig* aConfig, FcPattern* aPattern, FcResult* aResult) {
    const TFontMatch own = FontconfigsOwnMatch();
    if (own) return own(aConfig, aPattern, aResult);
    // Not reached where fontconfig is linked as a shared library: the same match by
    // its documented parts.
    FcConfig* config = FcConfigReference(aConfig);
    if (!config) return nullptr;
    FcFontSet* sets[2];
    int count = 0;
    for (FcSetName name : {FcSetSystem, FcSetApplication})
        if (FcFontSet* fonts = FcConfigGetFonts(config, name)) sets[count++] = fonts;
    FcPattern* match = FcFontSetMatch(config, sets, count, aPattern, aResult);
    FcConfigDestroy(config);
    return match;
}

// Fontconfig's match for a pattern that names one font file, found among the fonts of
// that file only; null when the pattern names no file or several, or no font has it.
// The file is the first of fontconfig's criteria, where only a font of that very file
// scores best, so no other font can win, and the fonts of the file are compared in the
// same order and by the same criteria after it: the same font, and the same options
// from it.
namespace {

FcPattern* MatchAmongFontsOfFile(FcConfig* aConfig, FcPattern* aPattern, FcResult* aResult) {
    FcChar8* file = nullptr;
    FcChar8* another = nullptr;
    if (FcPatternGetString(aPattern, FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetString(aPattern, FC_FILE, 1, &another) != FcResultNoId)
        return nullptr;
    // Held while its fonts are read, as fontconfig's own match holds it: another thread
    // may make another configuration current meanwhile, and the one it replaces goes.
    FcConfig* config = FcConfigReference(aConfig);
    if (!config) return nullptr;
    FcFontSet* candidates = FcFontSetCreate();
    if (candidates) {
        for (FcSetName name : {FcSetSystem, FcSetApplication}) {
            FcFontSet* fonts = FcConfigGetFonts(config, name);
            for (int i = 0; fonts && i < fonts->nfont; ++i) {
                if (!HasFile(fonts->fonts[i], file)) continue;
                FcPatternReference(fonts->fonts[i]);
                if (!FcFontSetAdd(candidates, fonts->fonts[i])) FcPatternDestroy(fonts->fonts[i]);
            }
        }
    }
    FcPattern* match = candidates && candidates->nfont > 0
                           ? FcFontSetMatch(config, &candidates, 1, aPattern, aResult)
                           : nullptr;
    if (candidates) FcFontSetDestroy(candidates);
    FcConfigDestroy(config);
    return match;
}

} // namespace

FcPattern* MatchFont(FcConfig* aConfig, FcPattern* aPattern, FcResult* aResult) {
    if (aPattern && aResult)
        if (FcPattern* match = MatchAmongFontsOfFile(aConfig, aPattern, aResult)) return match;
    return FontconfigMatch(aConfig, aPattern, aResult);
}

bool RefreshFontFolder(const QString& aFolder) {
    if (aFolder.isEmpty()) return false;
    FcConfig* config = FcInitLoadConfig();
    if (!config) return false;
    const QByteArray folder = aFolder.toLocal8Bit();
    // A forced read scans the folder and writes its cache.
    FcCache* cache = FcDirCacheRead(reinterpret_cast<const FcChar8*>(folder.constData()), FcTrue, config);
    const bool ok = cache != nullptr;
    if (cache) FcDirCacheUnload(cache);
    FcConfigDestroy(config);
    return ok;
}

} // namespace vellumite
