#include "platform/installedfonts.h"

#include <QSet>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>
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

namespace {

// Fontconfig's match among the fonts of aSets that aKeep keeps (asked with each font and
// its place over both sets); null when it keeps none.
template <typename TKeep>
FcPattern* MatchAmong(FcConfig* aConfig, FcFontSet* const (&aSets)[2], FcPattern* aPattern, FcResult* aResult,
                      TKeep aKeep) {
    FcFontSet* candidates = FcFontSetCreate();
    if (!candidates) return nullptr;
    size_t at = 0;
    for (FcFontSet* fonts : aSets) {
        for (int i = 0; fonts && i < fonts->nfont; ++i, ++at) {
            if (!aKeep(fonts->fonts[i], at)) continue;
            FcPatternReference(fonts->fonts[i]);
            if (!FcFontSetAdd(candidates, fonts->fonts[i])) FcPatternDestroy(fonts->fonts[i]);
        }
    }
    FcPattern* match = candidates->nfont > 0 ? FcFontSetMatch(aConfig, &candidates, 1, aPattern, aResult) : nullptr;
    FcFontSetDestroy(candidates);
    return match;
}

} // namespace

// Fontconfig's match for a pattern that names families and none of the properties it
// ranks before them but whether a font is variable, found among the fonts that can rank
// first; null when the pattern is not such. Fontconfig ranks fonts by a list of
// properties in order, the first difference deciding: the file, format and wrapper, a
// named instance, scalable or colour, the foundry and the character set score every font
// alike when the pattern names none of them; then come whether the font is variable, its
// family among the pattern's strongly bound ones, its languages, and its family among the
// weakly bound ones. A family's score is its first place among the pattern's families of
// that binding, equal ignoring spaces and case (none: worst; a font without a family
// scores best); a language's is how the font's language set holds each of the pattern's
// languages (the same, another territory, another language) and that language's place.
// So among the fonts alike in the variable property, only those with the least strong
// score, and among those only those with the least language score and then the least
// weak score, can win; fonts whose languages are not one language set are kept whatever
// their score. The candidates are compared in the same order by fontconfig's own match.
namespace {

constexpr int kNoScore = std::numeric_limits<int>::max();

// aName as fontconfig compares family names: without spaces, in lower case (Unicode's
// case folding, as fontconfig does it, beyond ASCII).
void FamilyKey(const FcChar8* aName, std::string& aKey) {
    aKey.clear();
    for (const FcChar8* c = aName; *c; ++c) {
        if (*c >= 0x80) {
            FcChar8* folded = FcStrDowncase(aName);
            aKey.clear();
            for (const FcChar8* f = folded; f && *f; ++f)
                if (*f != ' ') aKey += char(*f);
            FcStrFree(folded);
            return;
        }
        if (*c != ' ') aKey += char(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    }
}

// What the matches read of a font, found once for the fonts of a configuration: its
// files, its families' keys, a number equal for fonts whose variable property scores alike
// (none, or its one truth value; a number of its own for anything else), and its one
// language set (none when it has no languages; Languages false when they are not one
// set).
struct TFontFacts {
    FcPattern* Font = nullptr;
    // Its files (held by the font).
    std::vector<const FcChar8*> Files;
    std::vector<std::string> Families;
    int VariableGroup = 0;
    bool Languages = true;
    const FcLangSet* LanguageSet = nullptr;
};

TFontFacts FactsOf(FcPattern* aFont, int aOwnGroup) {
    TFontFacts facts;
    facts.Font = aFont;
    FcChar8* file = nullptr;
    for (int k = 0; FcPatternGetString(aFont, FC_FILE, k, &file) == FcResultMatch; ++k) facts.Files.push_back(file);
    std::string key;
    FcChar8* family = nullptr;
    for (int k = 0; FcPatternGetString(aFont, FC_FAMILY, k, &family) == FcResultMatch; ++k) {
        FamilyKey(family, key);
        facts.Families.push_back(key);
    }
    FcValue value, second;
    if (FcPatternGet(aFont, FC_VARIABLE, 0, &value) == FcResultMatch)
        facts.VariableGroup = value.type == FcTypeBool && FcPatternGet(aFont, FC_VARIABLE, 1, &second) != FcResultMatch
                                  ? 1 + value.u.b
                                  : aOwnGroup;
    if (FcPatternGet(aFont, FC_LANG, 0, &value) == FcResultMatch) {
        facts.Languages = value.type == FcTypeLangSet && FcPatternGet(aFont, FC_LANG, 1, &second) != FcResultMatch;
        if (facts.Languages) facts.LanguageSet = value.u.l;
    }
    return facts;
}

// The facts of the fonts of the sets last asked about, each font held while they are
// kept (so no other font can take its place at its address).
class TFontFactsCache {
public:
    // The facts of aSets' fonts in order, made again when the fonts are not those kept.
    const std::vector<TFontFacts>& Of(FcFontSet* const (&aSets)[2]) {
        size_t at = 0;
        bool same = true;
        for (FcFontSet* fonts : aSets)
            for (int i = 0; same && fonts && i < fonts->nfont; ++i, ++at)
                same = at < fFacts.size() && fFacts[at].Font == fonts->fonts[i];
        if (same && at == fFacts.size()) return fFacts;
        Clear();
        for (FcFontSet* fonts : aSets) {
            for (int i = 0; fonts && i < fonts->nfont; ++i) {
                FcPatternReference(fonts->fonts[i]);
                fFacts.push_back(FactsOf(fonts->fonts[i], 3 + int(fFacts.size())));
            }
        }
        return fFacts;
    }

private:
    void Clear() {
        for (const TFontFacts& facts : fFacts) FcPatternDestroy(facts.Font);
        fFacts.clear();
    }
    std::vector<TFontFacts> fFacts;
};

// Kept to the process's end, never destroyed: the fonts it holds may belong to caches
// fontconfig has let go by then.
std::mutex gFontFactsLock;
TFontFactsCache& gFontFacts = *new TFontFactsCache;

// Fontconfig's match for a pattern that names one font file, found among the fonts of
// that file only; null when the pattern names no file or several, or no font has it.
// The file is the first of fontconfig's criteria, where only a font of that very file
// scores best, so no other font can win, and the fonts of the file are compared in the
// same order and by the same criteria after it: the same font, and the same options
// from it.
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
    FcFontSet* const sets[2] = {FcConfigGetFonts(config, FcSetSystem), FcConfigGetFonts(config, FcSetApplication)};
    // Which fonts have the file among theirs, byte for byte.
    std::vector<bool> keep;
    {
        std::lock_guard<std::mutex> guard(gFontFactsLock);
        const std::vector<TFontFacts>& allFacts = gFontFacts.Of(sets);
        keep.reserve(allFacts.size());
        for (const TFontFacts& facts : allFacts)
            keep.push_back(std::any_of(facts.Files.begin(), facts.Files.end(), [&](const FcChar8* aFile) {
                return std::strcmp(reinterpret_cast<const char*>(aFile), reinterpret_cast<const char*>(file)) == 0;
            }));
    }
    FcPattern* match = MatchAmong(config, sets, aPattern, aResult,
                                  [&](FcPattern*, size_t aAt) { return aAt < keep.size() && keep[aAt]; });
    FcConfigDestroy(config);
    return match;
}

// How a language set scores against aLanguages, as fontconfig scores it (lower is
// better): how it holds each language (the same, another territory, another language)
// and that language's place.
int LanguageScore(const FcLangSet* aLanguageSet, const std::vector<const FcChar8*>& aLanguages) {
    int score = kNoScore;
    for (size_t j = 0; j < aLanguages.size(); ++j) {
        const FcLangResult held = FcLangSetHasLang(aLanguageSet, aLanguages[j]);
        const int distance = held == FcLangEqual ? 0 : held == FcLangDifferentTerritory ? 1 : 2;
        score = std::min(score, distance * 1000 + int(j) * 100);
    }
    return score;
}

// A font's family scores, its languages' (-1: kept whatever it is) and its group by the
// variable property.
struct TFamilyScores {
    int Group = 0;
    int Strong = kNoScore;
    int Language = 0;
    int Weak = kNoScore;
};

// The least scores of a group's fonts, each among those with the least before it.
struct TLeastScores {
    int Strong = kNoScore;
    int Language = kNoScore;
    int Weak = kNoScore;
};

FcPattern* MatchAmongFontsOfFamily(FcConfig* aConfig, FcPattern* aPattern, FcResult* aResult) {
    FcValue value;
    for (const char* object : {FC_FILE, "fontwrapper", FC_FONTFORMAT, "namedinstance", FC_SCALABLE, FC_COLOR,
                               FC_FOUNDRY, FC_CHARSET, FC_POSTSCRIPT_NAME, "genericfamily"})
        if (FcPatternGet(aPattern, object, 0, &value) != FcResultNoMatch) return nullptr;
    // Each family's first place in each binding.
    std::unordered_map<std::string, std::pair<int, int>> places;
    std::string key;
    FcPatternIter iterator;
    FcPatternIterStart(aPattern, &iterator);
    if (!FcPatternFindIter(aPattern, &iterator, FC_FAMILY)) return nullptr;
    const int count = FcPatternIterValueCount(aPattern, &iterator);
    for (int i = 0; i < count; ++i) {
        FcValueBinding binding = FcValueBindingStrong;
        if (FcPatternIterGetValue(aPattern, &iterator, i, &value, &binding) != FcResultMatch ||
            value.type != FcTypeString)
            return nullptr;
        FamilyKey(value.u.s, key);
        auto& place = places.try_emplace(key, kNoScore, kNoScore).first->second;
        int& first = binding == FcValueBindingWeak ? place.second : place.first;
        first = std::min(first, i);
    }
    std::vector<const FcChar8*> languages;
    for (int i = 0; FcPatternGet(aPattern, FC_LANG, i, &value) == FcResultMatch; ++i) {
        if (value.type != FcTypeString) return nullptr;
        languages.push_back(value.u.s);
    }
    const bool byVariable = FcPatternGet(aPattern, FC_VARIABLE, 0, &value) != FcResultNoMatch;
    // Held while its fonts are read (see MatchAmongFontsOfFile).
    FcConfig* config = FcConfigReference(aConfig);
    if (!config) return nullptr;
    FcFontSet* const sets[2] = {FcConfigGetFonts(config, FcSetSystem), FcConfigGetFonts(config, FcSetApplication)};
    std::vector<TFamilyScores> scores;
    // By group: the fonts' groups are numbered below 3 plus their count.
    std::vector<TLeastScores> least;
    {
        std::lock_guard<std::mutex> guard(gFontFactsLock);
        const std::vector<TFontFacts>& allFacts = gFontFacts.Of(sets);
        scores.reserve(allFacts.size());
        least.resize(3 + allFacts.size());
        for (const TFontFacts& facts : allFacts) {
            TFamilyScores font;
            for (const std::string& family : facts.Families) {
                const auto found = places.find(family);
                if (found == places.end()) continue;
                font.Strong = std::min(font.Strong, found->second.first);
                font.Weak = std::min(font.Weak, found->second.second);
            }
            if (facts.Families.empty()) font.Strong = font.Weak = 0;  // not compared
            if (byVariable) font.Group = facts.VariableGroup;
            if (!facts.Languages) font.Language = -1;
            else if (facts.LanguageSet && !languages.empty()) font.Language = LanguageScore(facts.LanguageSet, languages);
            TLeastScores& group = least[font.Group];
            group.Strong = std::min(group.Strong, font.Strong);
            scores.push_back(font);
        }
    }
    for (const TFamilyScores& font : scores) {
        TLeastScores& group = least[font.Group];
        if (font.Strong == group.Strong && font.Language >= 0) group.Language = std::min(group.Language, font.Language);
    }
    for (const TFamilyScores& font : scores) {
        TLeastScores& group = least[font.Group];
        if (font.Strong == group.Strong && font.Language == group.Language) group.Weak = std::min(group.Weak, font.Weak);
    }
    FcPattern* match = MatchAmong(config, sets, aPattern, aResult, [&](FcPattern*, size_t aAt) {
        if (aAt >= scores.size()) return false;
        const TFamilyScores& font = scores[aAt];
        const TLeastScores& group = least[font.Group];
        return font.Strong == group.Strong &&
               (font.Language < 0 || (font.Language == group.Language && font.Weak == group.Weak));
    });
    FcConfigDestroy(config);
    return match;
}

} // namespace

FcLangResult FontconfigLangSetHasLang(const FcLangSet* aLangSet, const FcChar8* aLang) {
    using THasLang = FcLangResult (*)(const FcLangSet*, const FcChar8*);
    static const THasLang own = reinterpret_cast<THasLang>(dlsym(RTLD_NEXT, "FcLangSetHasLang"));
    // Not reached where fontconfig is linked as a shared library.
    return own ? own(aLangSet, aLang) : FcLangDifferentLang;
}

namespace {

// A language's bytes as one number, for languages of up to seven letters (the empty one
// is 0); kLongLang for longer ones.
constexpr uint64_t kLongLang = ~uint64_t(0);

uint64_t LangKey(const FcChar8* aLang) {
    uint64_t key = 0;
    for (int i = 0; i < 7; ++i) {
        if (aLang[i] == 0) return key;
        key |= uint64_t(aLang[i]) << (8 * i);
    }
    return aLang[7] == 0 ? key : kLongLang;
}

// The answers kept for one language set, in the order they were asked (Qt asks the same
// languages in the same order for every font).
struct TLangSetAnswers {
    static constexpr int kMost = 48;
    FcLangSet* Set;  // a copy
    FcChar32 Hash;
    int Count;
    int Next;  // where the next question is looked for first
    uint64_t Langs[kMost];
    FcLangResult Results[kMost];
};

// A thread's answers.
struct TLangAnswers {
    std::vector<TLangSetAnswers> Sets;
    int Last = -1;
    TLangAnswers() = default;
    TLangAnswers(const TLangAnswers&) = delete;
    TLangAnswers& operator=(const TLangAnswers&) = delete;
    ~TLangAnswers();
};

// Set once the thread's answers are gone: a question asked later in the thread's exit
// goes to fontconfig itself.
thread_local bool tLangAnswersGone = false;

TLangAnswers::~TLangAnswers() {
    for (TLangSetAnswers& set : Sets) FcLangSetDestroy(set.Set);
    tLangAnswersGone = true;
}

// Whether a kept set has aLangSet's content. FcLangSetEqual compares the words both sets'
// maps hold, and a set read from an older cache may hold fewer, so the hash of every word
// is compared too.
bool SameLangSet(const TLangSetAnswers& aKept, const FcLangSet* aLangSet, FcChar32 aHash) {
    return aKept.Hash == aHash && FcLangSetEqual(aKept.Set, aLangSet);
}

// The answers kept for aLangSet's content (none yet for a set not asked about before);
// null when the set cannot be kept.
TLangSetAnswers* AnswersFor(TLangAnswers& aAnswers, const FcLangSet* aLangSet) {
    const FcChar32 hash = FcLangSetHash(aLangSet);
    if (aAnswers.Last >= 0 && SameLangSet(aAnswers.Sets[size_t(aAnswers.Last)], aLangSet, hash))
        return &aAnswers.Sets[size_t(aAnswers.Last)];
    for (size_t i = 0; i < aAnswers.Sets.size(); ++i) {
        if (!SameLangSet(aAnswers.Sets[i], aLangSet, hash)) continue;
        aAnswers.Last = int(i);
        return &aAnswers.Sets[i];
    }
    FcLangSet* copy = FcLangSetCopy(aLangSet);
    if (!copy) return nullptr;
    TLangSetAnswers& added = aAnswers.Sets.emplace_back();
    added.Set = copy;
    added.Hash = hash;
    added.Count = 0;
    added.Next = 0;
    aAnswers.Last = int(aAnswers.Sets.size() - 1);
    return &added;
}

} // namespace

FcLangResult LangSetHasLang(const FcLangSet* aLangSet, const FcChar8* aLang) {
    const uint64_t lang = aLang ? LangKey(aLang) : kLongLang;
    if (!aLangSet || lang == kLongLang || tLangAnswersGone) return FontconfigLangSetHasLang(aLangSet, aLang);
    thread_local TLangAnswers answers;
    TLangSetAnswers* set = AnswersFor(answers, aLangSet);
    if (!set) return FontconfigLangSetHasLang(aLangSet, aLang);
    if (set->Next < set->Count && set->Langs[set->Next] == lang) return set->Results[set->Next++];
    for (int at = 0; at < set->Count; ++at) {
        if (set->Langs[at] != lang) continue;
        set->Next = at + 1;
        return set->Results[at];
    }
    const FcLangResult result = FontconfigLangSetHasLang(aLangSet, aLang);
    if (set->Count < TLangSetAnswers::kMost) {
        set->Langs[set->Count] = lang;
        set->Results[set->Count++] = result;
        set->Next = set->Count;
    }
    return result;
}

FcPattern* MatchFont(FcConfig* aConfig, FcPattern* aPattern, FcResult* aResult) {
    if (aPattern && aResult) {
        if (FcPattern* match = MatchAmongFontsOfFile(aConfig, aPattern, aResult)) return match;
        if (FcPattern* match = MatchAmongFontsOfFamily(aConfig, aPattern, aResult)) return match;
    }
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
