#include <gtest/gtest.h>

#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <string>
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
