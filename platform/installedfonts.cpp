/*
 * Asks fontconfig which faces a family has and which files hold installed fonts, and rebuilds the
 * cache of one folder. The two file queries differ only in the pattern they pass to ListFiles,
 * which does the listing and drops repeated paths. No state lasts between calls: one that needs
 * fontconfig loads its own configuration and destroys it, with the patterns and sets it made,
 * before returning.
 */
#include "platform/installedfonts.h"

#include <QSet>
#include <fontconfig/fontconfig.h>

namespace vellumite {

namespace {

// The file of every font matching aPattern, each once.
bool ListFiles(FcPattern* aPattern, QStringList& aFiles) {
    aFiles.clear();
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return false;
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = objects ? FcFontList(config, aPattern, objects) : nullptr;
    const bool ok = set != nullptr;
    if (set) {
        QSet<QString> seen;
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
            // The string belongs to the font set, so it is copied before FcFontSetDestroy frees
            // it.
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
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return faces;
    FcPattern* pattern = FcPatternCreate();
    const QByteArray family = familyName.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    // Fontconfig lists distinct combinations of the requested properties, so two faces with equal
    // weight and slant come back as one entry.
    FcObjectSet* objects = FcObjectSetBuild(FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* set = FcFontList(config, pattern, objects);
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            // These values stand when a font's pattern gives no plain number for the property.
            int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
            TInstalledFace face;
            // Fontconfig has its own weight scale: its regular 80 becomes 400 and its bold 200
            // becomes 700.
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
    // A pattern without properties matches every font.
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    const bool ok = ListFiles(pattern, aFiles);
    FcPatternDestroy(pattern);
    return ok;
}

bool InstalledFontFilesOfFullName(const QString& aFullName, QStringList& aFiles) {
    aFiles.clear();
    // An empty name gives success with an empty list, so false is left to mean that fontconfig
    // failed.
    if (aFullName.isEmpty()) return true;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    const QByteArray name = aFullName.toUtf8();
    FcPatternAddString(pattern, FC_FULLNAME, reinterpret_cast<const FcChar8*>(name.constData()));
    const bool ok = ListFiles(pattern, aFiles);
    FcPatternDestroy(pattern);
    return ok;
}

bool RefreshFontFolder(const QString& aFolder) {
    if (aFolder.isEmpty()) return false;
    FcConfig* config = FcInitLoadConfig();
    if (!config) return false;
    const QByteArray folder = aFolder.toLocal8Bit();
    // A forced read scans the folder and writes its cache.
    FcCache* cache = FcDirCacheRead(reinterpret_cast<const FcChar8*>(folder.constData()), FcTrue, config);
    const bool ok = cache != nullptr;
    // This releases only the copy in memory; the cache written to disk stays.
    if (cache) FcDirCacheUnload(cache);
    FcConfigDestroy(config);
    return ok;
}

} // namespace vellumite
