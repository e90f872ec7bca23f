#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <string>
#include <thread>
#include <vector>

#include "platform/installedfonts.h"

using namespace vellumite;

namespace {

std::string Unparsed(FcPattern* aPattern) {
    FcChar8* text = FcNameUnparse(aPattern);
    std::string result = text ? reinterpret_cast<const char*>(text) : "";
    std::free(text);
    return result;
}

std::vector<std::string> Strings(FcStrList* aList) {
    std::vector<std::string> strings;
    while (FcChar8* s = FcStrListNext(aList)) strings.emplace_back(reinterpret_cast<const char*>(s));
    FcStrListDone(aList);
    return strings;
}

// Everything a configuration answers that the program asks of it: the files it was
// read from, every font with the properties Qt's font list and matching read, and
// for each query the pattern after the configuration's substitutions and the font it
// matches.
std::vector<std::string> Answers(FcConfig* aConfig) {
    std::vector<std::string> answers = Strings(FcConfigGetConfigFiles(aConfig));
    const std::vector<std::string> folders = Strings(FcConfigGetFontDirs(aConfig));
    answers.insert(answers.end(), folders.begin(), folders.end());
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH,
                                            FC_SPACING, FC_LANG, FC_CHARSET, FC_SCALABLE, FC_FONTFORMAT, FC_HINTING,
                                            FC_ANTIALIAS, nullptr);
    FcFontSet* fonts = FcFontList(aConfig, all, objects);
    for (int i = 0; fonts && i < fonts->nfont; ++i) answers.push_back(Unparsed(fonts->fonts[i]));
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(all);
    for (const char* family : {"Sans Serif", "Serif", "Monospace", "Times New Roman", "Comic Sans MS", "Arial",
                               "Helvetica", "Courier New", "DejaVu Sans", "Noto Sans", "Symbol", "Wingdings"})
        for (const char* language : {"", "en", "fa", "km", "ja", "ar"})
            for (int weight : {FC_WEIGHT_REGULAR, FC_WEIGHT_BOLD})
                for (double pixels : {7.0, 12.0, 40.0}) {
                    FcPattern* query = FcPatternCreate();
                    FcPatternAddString(query, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
                    if (*language) FcPatternAddString(query, FC_LANG, reinterpret_cast<const FcChar8*>(language));
                    FcPatternAddInteger(query, FC_WEIGHT, weight);
                    FcPatternAddDouble(query, FC_PIXEL_SIZE, pixels);
                    FcConfigSubstitute(aConfig, query, FcMatchPattern);
                    FcDefaultSubstitute(query);
                    answers.push_back(Unparsed(query));
                    FcResult result = FcResultNoMatch;
                    if (FcPattern* match = FcFontMatch(aConfig, query, &result)) {
                        answers.push_back(Unparsed(match));
                        FcPatternDestroy(match);
                    }
                    FcPatternDestroy(query);
                }
    return answers;
}

} // namespace

// The configuration read without fontconfig's pass over its templates answers every
// question as the one fontconfig's own loading reads.
TEST(FontConfiguration, AnswersAsFontconfigsOwnLoading) {
    FcConfig* ours = LoadFontConfiguration();
    FcConfig* theirs = FcInitLoadConfigAndFonts();
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(theirs, nullptr);
    const std::vector<std::string> expected = Answers(theirs);
    EXPECT_GT(expected.size(), 1000u);
    EXPECT_EQ(Answers(ours), expected);
    FcConfigDestroy(ours);
    FcConfigDestroy(theirs);
}

// Made current once: a second call keeps the configuration in use.
TEST(FontConfiguration, MadeCurrentOnce) {
    InitFontConfiguration();
    FcConfig* first = FcConfigGetCurrent();
    InitFontConfiguration();
    EXPECT_EQ(FcConfigGetCurrent(), first);
}

namespace {

// A pattern as Qt makes it for a font engine's options: the family, the engine's file
// and face index, its pixel size, with the configuration's substitutions.
FcPattern* EngineQuery(FcConfig* aConfig, const FcChar8* aFamily, const FcChar8* aFile, int aIndex, double aPixels) {
    FcPattern* query = FcPatternCreate();
    if (aFamily) FcPatternAddString(query, FC_FAMILY, aFamily);
    if (aFile) {
        FcPatternAddString(query, FC_FILE, aFile);
        FcPatternAddInteger(query, FC_INDEX, aIndex);
    }
    if (aPixels > 0) FcPatternAddDouble(query, FC_PIXEL_SIZE, aPixels);
    FcConfigSubstitute(aConfig, query, FcMatchPattern);
    FcDefaultSubstitute(query);
    return query;
}

// MatchFont, the application's FcFontMatch, and fontconfig's own agree on aQuery: the same
// result, and patterns equal in every property.
void ExpectSameMatch(FcConfig* aConfig, FcPattern* aQuery) {
    FcResult ourResult = FcResultNoId, ownResult = FcResultNoId;
    FcPattern* ours = MatchFont(aConfig, aQuery, &ourResult);
    FcPattern* own = FontconfigMatch(aConfig, aQuery, &ownResult);
    EXPECT_EQ(ourResult, ownResult) << Unparsed(aQuery);
    ASSERT_EQ(ours != nullptr, own != nullptr) << Unparsed(aQuery);
    if (ours) {
        EXPECT_TRUE(FcPatternEqual(ours, own)) << Unparsed(aQuery) << "\n ours: " << Unparsed(ours)
                                               << "\n own:  " << Unparsed(own);
        FcPatternDestroy(ours);
        FcPatternDestroy(own);
    }
}

} // namespace

// A pattern naming a font file is matched among that file's fonts only, with the
// answer fontconfig's own match gives: for every installed font, asked for by its
// family or another's, at several sizes (faces of one collection file and a variable
// font's named instances share a file), as an application font, and for patterns that
// name no file, a file no font has, or two files.
TEST(FontConfiguration, MatchOfAFontFileAsFontconfigsOwn) {
    InitFontConfiguration();
    FcConfig* config = FcConfigGetCurrent();
    FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
    ASSERT_NE(fonts, nullptr);
    ASSERT_GT(fonts->nfont, 100);
    const double sizes[] = {9, 11.5, 12, 17, 19, 40};
    int shared = 0;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8 *file = nullptr, *family = nullptr, *other = nullptr;
        int index = 0;
        ASSERT_EQ(FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file), FcResultMatch);
        FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family);
        FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
        FcPatternGetString(fonts->fonts[(i + 1) % fonts->nfont], FC_FAMILY, 0, &other);
        for (int j = 0; j < fonts->nfont; ++j) {
            FcChar8* otherFile = nullptr;
            if (j != i && FcPatternGetString(fonts->fonts[j], FC_FILE, 0, &otherFile) == FcResultMatch &&
                FcStrCmp(file, otherFile) == 0) {
                ++shared;
                break;
            }
        }
        for (const FcChar8* asked : {family, other}) {
            FcPattern* query = EngineQuery(config, asked, file, index, sizes[i % 6]);
            ExpectSameMatch(config, query);
            FcPatternDestroy(query);
        }
    }
    // Files holding several fonts are among them.
    EXPECT_GT(shared, 0);
    const FcChar8* dejavu = reinterpret_cast<const FcChar8*>("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const FcChar8* missing = reinterpret_cast<const FcChar8*>("/usr/share/fonts/truetype/dejavu/NoSuchFont.ttf");
    const FcChar8* sans = reinterpret_cast<const FcChar8*>("Sans Serif");
    for (FcPattern* query : {EngineQuery(config, sans, nullptr, 0, 12), EngineQuery(config, sans, missing, 0, 12),
                             EngineQuery(config, nullptr, dejavu, 0, 0)}) {
        ExpectSameMatch(config, query);
        FcPatternDestroy(query);
    }
    FcPattern* twoFiles = EngineQuery(config, sans, dejavu, 0, 12);
    FcPatternAddString(twoFiles, FC_FILE, reinterpret_cast<const FcChar8*>("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"));
    ExpectSameMatch(config, twoFiles);
    FcPatternDestroy(twoFiles);
    // A font of the application set, from a file the system set holds too.
    FcConfig* withApplicationFont = LoadFontConfiguration();
    ASSERT_NE(withApplicationFont, nullptr);
    ASSERT_TRUE(FcConfigAppFontAddFile(withApplicationFont, dejavu));
    FcPattern* query = EngineQuery(withApplicationFont, reinterpret_cast<const FcChar8*>("DejaVu Sans"), dejavu, 0, 15);
    ExpectSameMatch(withApplicationFont, query);
    FcPatternDestroy(query);
    FcConfigDestroy(withApplicationFont);
}

// A pattern naming families (each installed family, generic and missing ones, names
// beyond ASCII, some only weakly bound) is matched among the fonts that can rank first
// by family, with the answer fontconfig's own match gives, in several languages,
// weights and slants; and so are patterns naming something ranked before the family.
TEST(FontConfiguration, MatchOfAFamilyAsFontconfigsOwn) {
    InitFontConfiguration();
    FcConfig* config = FcConfigGetCurrent();
    FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
    ASSERT_NE(fonts, nullptr);
    std::vector<std::string> families = {"Sans Serif", "serif", "monospace", "system-ui", "Times New Roman",
                                         "Comic Sans MS", "Arial", "Helvetica", "Courier New", "Symbol",
                                         "No Such Family At All", "NOTO  sans", "ＭＳ ゴシック", "Ｓａｎｓ"};
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch &&
            std::find(families.begin(), families.end(), reinterpret_cast<const char*>(family)) == families.end())
            families.emplace_back(reinterpret_cast<const char*>(family));
    }
    const size_t named = 14;  // those above: in every variant below
    ASSERT_GT(families.size(), 50u);
    struct TVariant {
        const char* Language;
        int Weight;
        int Slant;
    };
    const TVariant variants[] = {{"", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN}, {"en", FC_WEIGHT_BOLD, FC_SLANT_ITALIC},
                                 {"ja", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN}, {"ar", FC_WEIGHT_LIGHT, FC_SLANT_OBLIQUE},
                                 {"fa", FC_WEIGHT_BOLD, FC_SLANT_ROMAN}, {"km", FC_WEIGHT_REGULAR, FC_SLANT_ITALIC},
                                 {"en-gb", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN}, {"sr-me", FC_WEIGHT_BOLD, FC_SLANT_ROMAN}};
    for (size_t i = 0; i < families.size(); ++i) {
        for (size_t v = 0; v < 8; ++v) {
            if (i >= named && v != i % 8 && v != (i + 3) % 8) continue;
            FcPattern* query = FcPatternCreate();
            FcPatternAddString(query, FC_FAMILY, reinterpret_cast<const FcChar8*>(families[i].c_str()));
            if (*variants[v].Language)
                FcPatternAddString(query, FC_LANG, reinterpret_cast<const FcChar8*>(variants[v].Language));
            FcPatternAddInteger(query, FC_WEIGHT, variants[v].Weight);
            FcPatternAddInteger(query, FC_SLANT, variants[v].Slant);
            if (i % 5 == 0) {
                // A family only weakly bound ahead of the rest.
                FcValue weak;
                weak.type = FcTypeString;
                weak.u.s = reinterpret_cast<const FcChar8*>("DejaVu Serif");
                FcPatternAddWeak(query, FC_FAMILY, weak, FcFalse);
            }
            if (i % 7 == 0) FcPatternAddBool(query, FC_SCALABLE, FcTrue);
            if (i % 11 == 0) FcPatternAddString(query, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("CFF"));
            FcConfigSubstitute(config, query, FcMatchPattern);
            FcDefaultSubstitute(query);
            ExpectSameMatch(config, query);
            FcPatternDestroy(query);
        }
    }
    // Without the configuration's substitutions: the family alone, or with one language
    // (that fonts hold in another territory, another language or not at all).
    for (const char* family : {"DejaVu Sans", "dejavu sans", "No Such Family At All"})
        for (const char* language : {"", "en-gb", "zh-tw", "sr-me"}) {
            FcPattern* query = FcPatternCreate();
            FcPatternAddString(query, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
            if (*language) FcPatternAddString(query, FC_LANG, reinterpret_cast<const FcChar8*>(language));
            ExpectSameMatch(config, query);
            FcPatternDestroy(query);
        }
    // Whether a font is variable ranks before its family: among DejaVu Sans and Inter's
    // variable fonts alone (fonts-inter-variable), static fonts asked for (fontconfig's
    // default), Inter asked for gives DejaVu Sans.
    FcConfig* few = FcConfigCreate();
    ASSERT_NE(few, nullptr);
    ASSERT_TRUE(FcConfigAppFontAddFile(few, reinterpret_cast<const FcChar8*>("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")));
    FcFontSet* application = FcConfigGetFonts(few, FcSetApplication);
    int variable = 0;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcBool isVariable = FcFalse;
        if (FcPatternGetBool(fonts->fonts[i], FC_VARIABLE, 0, &isVariable) != FcResultMatch || !isVariable) continue;
        FcPatternReference(fonts->fonts[i]);
        if (FcFontSetAdd(application, fonts->fonts[i])) ++variable;
        else FcPatternDestroy(fonts->fonts[i]);
    }
    EXPECT_GT(variable, 0);
    FcPattern* inter = FcPatternCreate();
    FcPatternAddString(inter, FC_FAMILY, reinterpret_cast<const FcChar8*>("Inter"));
    FcDefaultSubstitute(inter);
    ExpectSameMatch(few, inter);
    FcResult result = FcResultNoMatch;
    FcPattern* match = MatchFont(few, inter, &result);
    FcChar8* family = nullptr;
    ASSERT_NE(match, nullptr);
    ASSERT_EQ(FcPatternGetString(match, FC_FAMILY, 0, &family), FcResultMatch);
    EXPECT_STREQ(reinterpret_cast<const char*>(family), "DejaVu Sans");
    FcPatternDestroy(match);
    FcPatternDestroy(inter);
    FcConfigDestroy(few);
}

// Qt matches a font engine's file on the thread that draws, with no configuration named
// (the current one), while another thread may make another configuration current, which
// frees the one it replaces: the match holds the configuration whose fonts it reads.
TEST(FontConfiguration, MatchOfAFontFileWhileAnotherConfigurationIsMadeCurrent) {
    InitFontConfiguration();
    FcConfig* original = FcConfigReference(nullptr);
    ASSERT_NE(original, nullptr);
    FcFontSet* installed = FcConfigGetFonts(original, FcSetSystem);
    ASSERT_NE(installed, nullptr);
    const FcChar8* dejavu = reinterpret_cast<const FcChar8*>("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    FcPattern* query = EngineQuery(original, reinterpret_cast<const FcChar8*>("DejaVu Sans"), dejavu, 0, 13);
    std::atomic<bool> stop{false};
    std::atomic<int> matches{0}, wrong{0};
    std::thread drawing([&] {
        while (!stop) {
            FcResult result = FcResultNoMatch;
            FcPattern* match = MatchFont(nullptr, query, &result);
            FcChar8* file = nullptr;
            if (!match || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch ||
                std::strcmp(reinterpret_cast<const char*>(file), reinterpret_cast<const char*>(dejavu)) != 0)
                ++wrong;
            if (match) FcPatternDestroy(match);
            ++matches;
        }
    });
    // Configurations made quickly, each with every installed font as an application font.
    for (int round = 0; round < 400; ++round) {
        FcConfig* config = FcConfigCreate();
        if (!config || !FcConfigAppFontAddFile(config, dejavu)) {
            ADD_FAILURE() << "no configuration";
            if (config) FcConfigDestroy(config);
            break;
        }
        FcFontSet* fonts = FcConfigGetFonts(config, FcSetApplication);
        for (int i = 0; i < installed->nfont; ++i) {
            FcPatternReference(installed->fonts[i]);
            if (!FcFontSetAdd(fonts, installed->fonts[i])) FcPatternDestroy(installed->fonts[i]);
        }
        FcConfigSetCurrent(config);
        FcConfigDestroy(config);
    }
    stop = true;
    drawing.join();
    FcConfigSetCurrent(original);
    FcConfigDestroy(original);
    EXPECT_GT(matches.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
    FcPatternDestroy(query);
}

// Which languages a font covers, as Qt asks for each of its writing systems while it
// fills its font list: the answers kept give fontconfig's own for every installed font's
// language set, asked twice over in one order and then in another, for languages by
// their code (with a territory or not, in capitals, unknown, empty, longer than seven
// letters) on two threads; and a language set whose content changes under the same
// address is answered afresh.
TEST(FontConfiguration, LanguageCoverageAsFontconfigsOwn) {
    InitFontConfiguration();
    FcConfig* config = FcConfigReference(nullptr);
    ASSERT_NE(config, nullptr);
    const FcFontSet* installed = FcConfigGetFonts(config, FcSetSystem);
    ASSERT_NE(installed, nullptr);
    std::vector<const FcLangSet*> sets;
    for (int i = 0; i < installed->nfont; ++i) {
        FcLangSet* set = nullptr;
        if (FcPatternGetLangSet(installed->fonts[i], FC_LANG, 0, &set) == FcResultMatch) sets.push_back(set);
    }
    ASSERT_GT(sets.size(), 100u);
    std::vector<std::string> languages = {"en", "el", "ru", "hy", "he", "ar", "syr", "div", "hi", "bn", "pa",
                                          "gu", "or", "ta", "te", "kn", "ml", "si", "th", "lo", "bo", "my",
                                          "ka", "km", "zh-cn", "zh-tw", "ja", "ko", "vi", "EN", "en-us",
                                          "sr-latn", "pt-br", "xx", "x", "", "zh", "mn-cn", "und-zsye",
                                          "ku-tr", "ii", "sat", "zh-hant-tw"};
    int different = 0;
    const auto check = [&](int aRound) {
        for (const FcLangSet* set : sets)
            for (const std::string& language : languages) {
                const auto* lang = reinterpret_cast<const FcChar8*>(language.c_str());
                if (LangSetHasLang(set, lang) != FontconfigLangSetHasLang(set, lang) && different++ == 0)
                    ADD_FAILURE() << "round " << aRound << ", language '" << language << "'";
            }
    };
    check(0);
    check(1);
    std::reverse(languages.begin(), languages.end());
    check(2);
    std::thread other([&] { check(3); });
    other.join();
    EXPECT_EQ(different, 0);

    FcLangSet* changing = FcLangSetCopy(sets.front());
    ASSERT_NE(changing, nullptr);
    const auto* english = reinterpret_cast<const FcChar8*>("en");
    const auto* klingon = reinterpret_cast<const FcChar8*>("tlh");
    const FcLangResult before = LangSetHasLang(changing, klingon);
    FcLangSetDel(changing, english);
    FcLangSetAdd(changing, klingon);
    EXPECT_EQ(LangSetHasLang(changing, english), FontconfigLangSetHasLang(changing, english));
    EXPECT_EQ(LangSetHasLang(changing, klingon), FcLangEqual);
    EXPECT_NE(before, FcLangEqual);
    FcLangSetDestroy(changing);
    FcConfigDestroy(config);
}
