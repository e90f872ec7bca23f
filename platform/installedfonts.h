#pragma once
// The installed fonts of the system, as fontconfig knows them.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <fontconfig/fontconfig.h>


namespace vellumite {

// The system's font configuration with its fonts, read afresh, as fontconfig's own
// loading makes it: the configuration file and what it includes, then the fonts of
// its folders from their caches. Fontconfig's own loading then reads every file of its
// folder of configuration templates once more, enabled or not, only to record each
// one's description for listing them; that adds no rule and no font, and is left out
// here. Where the configuration cannot be read
// so (no configuration file, or no cache folder named), or FC_DEBUG asks fontconfig
// to trace its loading, fontconfig's own loading makes it. The caller owns the result
// (FcConfigDestroy); null when fontconfig fails.
FcConfig* LoadFontConfiguration();

// Makes the system's font configuration, loaded as above, the process's current one,
// as FcInit would; later calls do nothing. Called before anything else in the process
// asks fontconfig for it: a configuration made current later would replace one already
// in use.
void InitFontConfiguration();

// Fontconfig's own FcFontMatch.
FcPattern* FontconfigMatch(FcConfig* aConfig, FcPattern* aPattern, FcResult* aResult);

// Fontconfig's FcFontMatch answer, found faster for a pattern naming one font file (as
// Qt's question for a font engine's options does): among the fonts of that file alone;
// and for a pattern naming families and nothing fontconfig ranks before them (as a
// question for a family does): among the fonts that can rank first by family. Each gives
// the same answer without comparing every installed font (see installedfonts.cpp);
// anything else is passed to FontconfigMatch. The application
// defines FcFontMatch in front of fontconfig's with this (app/font_warm_up.cpp).
FcPattern* MatchFont(FcConfig* aConfig, FcPattern* aPattern, FcResult* aResult);

// Fontconfig's own FcLangSetHasLang.
FcLangResult FontconfigLangSetHasLang(const FcLangSet* aLangSet, const FcChar8* aLang);

// Fontconfig's FcLangSetHasLang answer, kept on the calling thread for each language set
// (told apart by its content) and language of up to seven letters (by its bytes) asked
// about. Qt asks it as it fills its font list, for every installed font and each of its
// writing systems, on the way to the first paint, and most fonts share their language
// set with others. The application defines FcLangSetHasLang in front of fontconfig's
// with this (app/font_warm_up.cpp).
FcLangResult LangSetHasLang(const FcLangSet* aLangSet, const FcChar8* aLang);

// One installed face of a family: its OS/2 weight class (400 regular, 700 bold)
// and whether it slants (italic or oblique).
struct TInstalledFace {
    int32_t Weight = 400;
    bool Italic = false;
};

// Every installed face whose family name matches (case-insensitively, as
// fontconfig compares family names); empty when none or fontconfig fails.
QList<TInstalledFace> InstalledFacesOfFamily(const QString& familyName);

// The files of every installed font, as fontconfig reports them (absolute paths,
// each once, in no particular order). False when fontconfig cannot be loaded.
// Every call reads fontconfig's configuration afresh, so fonts installed since the
// last call are seen.
bool InstalledFontFiles(QStringList& aFiles);

// The files of the installed fonts one of whose full names is aFullName (fontconfig
// compares full names ignoring case), each once. False when fontconfig cannot be
// loaded.
bool InstalledFontFilesOfFullName(const QString& aFullName, QStringList& aFiles);

// Rescans one font folder and writes its fontconfig cache, so that the fonts just
// copied into it are known to every program. False when the folder could not be
// scanned.
bool RefreshFontFolder(const QString& aFolder);

} // namespace vellumite
