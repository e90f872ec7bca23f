// shape_text against hb-shape: word lists of Latin, Greek, Cyrillic and Vietnamese words
// shaped with the fonts at hand and several feature sets give the same glyphs, clusters
// and positions. Where our shaping differs from HarfBuzz on purpose the case is listed
// by name with its reason (kKnownDifferences); every other difference fails.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <random>

#include "layoutio/layout_round_trip_reference.h"
#include "support/box_font_python.h"
#include "support/character_data.h"
#include "support/shape_text_run.h"

namespace {

const char* kShapeText = VELLUMITE_SHAPE_TEXT;

struct TFontCase {
    const char* Key;
    const char* Name;
    const char* Path;
};

// Each font is a test of its own (layoutio_hb_shape_<key> in CTest), so that they run
// side by side.
const TFontCase kFonts[] = {
    {"dejavu", "DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"noto_sans", "Noto Sans", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"},
    {"noto_serif", "Noto Serif", "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf"},
    {"cantarell", "Cantarell", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf"},
    {"inter", "Inter", "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf"},
};

// Feature sets given to both programs: the default features first.
const char* const kFeatureSets[] = {"", "-liga", "+smcp", "+onum", "-kern", "-calt"};

// Cases where the layout model differs from HarfBuzz on purpose: font, feature set and
// word (a word of "*" stands for every word), with the reason.
struct TKnownDifference {
    const char* Font;
    const char* Features;
    const char* Word;
    const char* Reason;
};
const TKnownDifference kKnownDifferences[] = {
    {"", "", "", ""},
};

bool Known(const QString& aFont, const QString& aFeatures, const QString& aWord)
{
    for (const TKnownDifference& k : kKnownDifferences) {
        if (!*k.Font) continue;
        if (aFont == QLatin1String(k.Font) && aFeatures == QLatin1String(k.Features) &&
            (QLatin1String(k.Word) == QLatin1String("*") || aWord == QString::fromUtf8(k.Word)))
            return true;
    }
    return false;
}

// Words made of the letters of each script, from a fixed seed, with a few words that
// make ligatures and kerning pairs.
QStringList WordList()
{
    const QString latin = QString::fromUtf8("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "àáâãäåæçèéêëìíîïñòóôõöøùúûüýÿßœŒÆÇÉÑÖÜ.,;:'-");
    const QString greek = QString::fromUtf8("αβγδεζηθικλμνξοπρστυφχψωςάέήίόύώϊϋΐΰΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩΆΈΉΊΌΎΏ");
    const QString cyrillic = QString::fromUtf8("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯіїєґІЇЄҐ");
    QString vietnamese = QString::fromUtf8("đĐăâêôơưĂÂÊÔƠƯàáảãạằắẳẵặầấẩẫậèéẻẽẹềếểễệìíỉĩịòóỏõọồốổỗộờớởỡợùúủũụừứửữựỳýỷỹỵ");
    vietnamese += QString::fromUtf8("bcdghklmnpqrstvx");
    QStringList words = {QStringLiteral("office"), QStringLiteral("fluffy"), QStringLiteral("fjord"),
                         QStringLiteral("AVATAR"), QStringLiteral("Typography"), QStringLiteral("waffle"),
                         QString::fromUtf8("Tiếng Việt"), QString::fromUtf8("Ελληνικά"), QString::fromUtf8("Кириллица")};
    std::mt19937 random(20261215);
    for (const QString* letters : std::initializer_list<const QString*>{&latin, &greek, &cyrillic, &vietnamese}) {
        for (int w = 0; w < 600; ++w) {
            const int length = 1 + static_cast<int>(random() % 9);
            QString word;
            for (int k = 0; k < length; ++k) word += letters->at(static_cast<qsizetype>(random() % letters->size()));
            words << word;
        }
    }
    return words;
}

QStringList RunProgram(const QString& aProgram, const QStringList& aArguments, QString& aError)
{
    QProcess process;
    process.start(aProgram, aArguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        aError = aProgram + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    QString out = QString::fromUtf8(process.readAllStandardOutput());
    if (out.endsWith(QLatin1Char('\n'))) out.chop(1);
    return out.split(QLatin1Char('\n'));
}

// shape_text's and hb-shape's JSON lines for the same arguments; false, with aError,
// when either program failed.
bool ShapeBoth(const QStringList& aArgs, QStringList& aOurs, QStringList& aTheirs, QString& aError)
{
    aOurs = RunProgram(QString::fromLatin1(kShapeText), aArgs, aError);
    if (!aError.isEmpty()) return false;
    aTheirs = RunProgram(QStringLiteral("hb-shape"),
                         QStringList{QStringLiteral("--output-format=json"), QStringLiteral("--no-glyph-names")} + aArgs,
                         aError);
    return aError.isEmpty();
}

// A font of box glyphs that aPython builds (after the box_font helpers; sys.argv[1] is
// the file, aArgs follow) in aDir, named aName; empty, with a test failure, when Python
// failed.
QString BuildBoxFont(const QTemporaryDir& aDir, const char* aName, const QString& aPython, const QStringList& aArgs = {})
{
    const QString path = aDir.filePath(QString::fromLatin1(aName));
    const vellumite::TPythonRun built =
        vellumite::RunPythonProgram(QString::fromLatin1(vellumite::testing::kBoxFontPython) + aPython, QStringList{path} + aArgs);
    if (!built.Ok) {
        ADD_FAILURE() << built.Errors.toStdString();
        return {};
    }
    return path;
}

// Glyph, cluster and drawn x of each glyph of a JSON line: where a legacy kern pair's
// value goes (the first glyph's advance, or HarfBuzz's split over both glyphs) does not
// change where glyphs are drawn.
QString DrawnGlyphs(const QString& aJson)
{
    QStringList result;
    int pen = 0;
    for (const QJsonValue& v : QJsonDocument::fromJson(aJson.toUtf8()).array()) {
        const QJsonObject g = v.toObject();
        result << QStringLiteral("%1@%2:%3").arg(g[QLatin1String("g")].toInt()).arg(g[QLatin1String("cl")].toInt())
                      .arg(pen + g[QLatin1String("dx")].toInt());
        pen += g[QLatin1String("ax")].toInt();
    }
    return result.join(QLatin1Char(' '));
}

} // namespace

class ShapeTextAgainstHarfBuzz : public ::testing::TestWithParam<TFontCase> {};

TEST_P(ShapeTextAgainstHarfBuzz, WordListsGiveTheSameGlyphsClustersAndPositions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList words = WordList();
    const QString wordFile = dir.filePath(QStringLiteral("words.txt"));
    {
        QFile file(wordFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(words.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    int compared = 0;
    QStringList failures;
    {
        const TFontCase& font = GetParam();
        ASSERT_TRUE(QFile::exists(QString::fromLatin1(font.Path))) << font.Path << " is missing (see scripts/test-tools.txt)";
        for (const char* features : kFeatureSets) {
            QStringList args = {QStringLiteral("--font-file=") + QString::fromLatin1(font.Path),
                                QStringLiteral("--text-file=") + wordFile};
            if (*features) args << QStringLiteral("--features=") + QString::fromLatin1(features);
            QString error;
            const QStringList ours = RunProgram(QString::fromLatin1(kShapeText), args, error);
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
            const QStringList theirs = RunProgram(QStringLiteral("hb-shape"),
                                           QStringList{QStringLiteral("--output-format=json"),
                                                       QStringLiteral("--no-glyph-names")} +
                                               args,
                                           error);
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
            ASSERT_EQ(ours.size(), words.size()) << font.Name << " " << features;
            ASSERT_EQ(theirs.size(), words.size()) << font.Name << " " << features;
            for (qsizetype i = 0; i < words.size(); ++i) {
                ++compared;
                if (ours[i] == theirs[i] || Known(QString::fromLatin1(font.Name), QString::fromLatin1(features), words[i]))
                    continue;
                if (failures.size() < 40)
                    failures << QStringLiteral("%1 [%2] %3\n  ours   %4\n  theirs %5")
                                    .arg(QString::fromLatin1(font.Name), QString::fromLatin1(features), words[i],
                                         ours[i], theirs[i]);
                else if (failures.size() == 40)
                    failures << QStringLiteral("...");
            }
        }
    }
    EXPECT_GT(compared, 2400 * 6);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

// The same words decomposed (NFD), composed (NFC) and decomposed with their marks out of
// canonical order, and letters each font lacks that decompose into letters and marks it
// has: shape_text normalises each base with its marks as HarfBuzz does (decomposed
// where the font lacks a character, marks in canonical order, composed where the font
// has the composite), so both give the same glyphs, clusters and positions.
TEST_P(ShapeTextAgainstHarfBuzz, DecomposedAndComposedWordsShapeAlike)
{
    QStringList words = {QString::fromUtf8("nắm"),   QString::fromUtf8("Ḃ"),  QString::fromUtf8("x≠y"),
                         QString::fromUtf8("ǖṩǺ"),   QString::fromUtf8("ḗṏ"),  QString::fromUtf8("Tiếng Việt"),
                         QString::fromUtf8("q̣̂ẍ"), QString::fromUtf8("ɛ̃")};
    const QStringList all = WordList();
    for (qsizetype i = 0; i < all.size(); i += 3) words << all[i];
    QStringList lines;
    for (const QString& word : words) {
        const QString decomposed = word.normalized(QString::NormalizationForm_D);
        // Neighbouring marks swapped: out of canonical order where their classes differ.
        QString swapped = decomposed;
        for (qsizetype k = 0; k + 1 < swapped.size(); ++k)
            if (swapped[k].isMark() && swapped[k + 1].isMark()) {
                std::swap(swapped[k], swapped[k + 1]);
                ++k;
            }
        lines << word.normalized(QString::NormalizationForm_C) << decomposed << swapped;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wordFile = dir.filePath(QStringLiteral("forms.txt"));
    {
        QFile file(wordFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    const TFontCase& font = GetParam();
    ASSERT_TRUE(QFile::exists(QString::fromLatin1(font.Path))) << font.Path << " is missing (see scripts/test-tools.txt)";
    QString error;
    QStringList ours, theirs;
    ASSERT_TRUE(ShapeBoth({QStringLiteral("--font-file=") + QString::fromLatin1(font.Path),
                           QStringLiteral("--text-file=") + wordFile},
                          ours, theirs, error))
        << error.toStdString();
    ASSERT_EQ(ours.size(), lines.size());
    ASSERT_EQ(theirs.size(), lines.size());
    QStringList failures;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (ours[i] != theirs[i] && failures.size() < 20)
            failures << QStringLiteral("%1 %2\n  ours   %3\n  theirs %4")
                            .arg(QString::fromLatin1(font.Name), lines[i], ours[i], theirs[i]);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fonts, ShapeTextAgainstHarfBuzz, ::testing::ValuesIn(kFonts),
                         [](const ::testing::TestParamInfo<TFontCase>& aInfo) { return std::string(aInfo.param.Key); });

// Options beyond the default features, each compared with hb-shape on a few words:
// features set for part of the text (clusters [start:end)), and instances of a variable
// font (advances, and GPOS values at the location: Inter kerns "r/" and "ra" differently
// at each weight through the device tables of its glyph pairs). shape_text's own code
// path runs in this process, each font read once.
TEST(ShapeTextOptions, FeatureRangesAndVariationsAgreeWithHarfBuzz)
{
    struct TCase {
        int Font;
        const char* Features;
        const char* Variations;
        const char* Text;
    };
    const char* const fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                 "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                                 "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf"};
    // A range here starts and ends where no lookup takes glyphs from both sides of its
    // edge: the setting is decided at the glyph where a lookup starts (see
    // tests/support/shape_text_run.h), HarfBuzz asks every glyph it matches.
    const TCase cases[] = {
        {0, "-liga[0:2]", "", "fifi office"},
        {0, "-liga[4:]", "", "fifi office"},
        {0, "liga[1]=0", "", "office fifi"},
        {0, "-liga,liga[7:13]", "", "office office"},
        {0, "-kern[0:1]", "", "AVAVA To"},
        {0, "-kern[5:]", "", "AVAVA To"},
        {0, "-kern,kern[5:]", "", "AVAVA To"},
        {0, "liga[:4]=0", "", "fifi fifi"},
        {1, "+smcp[2:5]", "", "Typography office"},
        {1, "+smcp[7:],-smcp[9:10]", "", "Typography office"},
        {1, "+onum[1:3]", "", "2026 1984"},
        {1, "+smcp[]", "", "Typography"},
        {2, "", "wght=700", "AVATAR Typography office r/ ra"},
        {2, "", "wght=100", "AVATAR Typography office r/ ra"},
        {2, "", "wght=550", "Tiếng Việt fluffy r/"},
        {2, "", "wght=900,slnt=-10", "AVATAR To wave r/ ra"},
        {2, "-kern", "wght=900", "AVATAR To wave r/ ra"},
        {2, "", "slnt=-5", "Ελληνικά Кириллица"},
        {2, "", "wght=1200", "AVATAR r/"},
        {0, "", "wght=700", "AVATAR"},
    };
    vellumite::testing::TCharacterDataScope characters;
    std::unique_ptr<vellumite::shapetext::TShapeTextFont> loaded[3];
    for (const TCase& c : cases) {
        const QString path = QString::fromLatin1(fonts[c.Font]);
        if (!QFile::exists(path)) {
            ADD_FAILURE() << fonts[c.Font] << " is missing (see scripts/test-tools.txt)";
            continue;
        }
        if (!loaded[c.Font]) loaded[c.Font] = std::make_unique<vellumite::shapetext::TShapeTextFont>(path);
        vellumite::shapetext::TShapeOptions options;
        QString error;
        ASSERT_TRUE(vellumite::shapetext::ParseFeatures(QString::fromLatin1(c.Features), options.Features, error)) << c.Features;
        ASSERT_TRUE(vellumite::shapetext::ParseVariations(QString::fromLatin1(c.Variations), options.Variations, error))
            << c.Variations;
        std::vector<uint32_t> text;
        for (char32_t ch : QString::fromUtf8(c.Text).toUcs4()) text.push_back(static_cast<uint32_t>(ch));
        const QString ours =
            QString::fromUtf8(vellumite::shapetext::ToJson(vellumite::shapetext::ShapeLine(loaded[c.Font]->Font(), text, options)));
        QStringList args = {QStringLiteral("--output-format=json"), QStringLiteral("--no-glyph-names"),
                            QStringLiteral("--font-file=") + path, QStringLiteral("--text=") + QString::fromUtf8(c.Text)};
        if (*c.Features) args << QStringLiteral("--features=") + QString::fromLatin1(c.Features);
        if (*c.Variations) args << QStringLiteral("--variations=") + QString::fromLatin1(c.Variations);
        const QStringList theirs = RunProgram(QStringLiteral("hb-shape"), args, error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(ours.toStdString(), theirs.value(0).toStdString()) << c.Features << " " << c.Variations << " " << c.Text;
    }
}

// The trace tree as lines of depth, node number and display name.
void DumpNumberedTrace(const vellumite::TOTLFDebugBase& aNode, int aDepth, QStringList& aOut)
{
    aOut << QStringLiteral("%1%2 %3").arg(QString(aDepth, u' ')).arg(aNode.InternalIndex()).arg(aNode.DisplayName());
    if (const auto* actions = dynamic_cast<const vellumite::TOTLFDebugActions*>(&aNode))
        for (int32_t i = 0; i < actions->Count(); ++i) DumpNumberedTrace(*actions->Items(i), aDepth + 1, aOut);
}

// Subtables and rules that can do nothing at a glyph are kept compactly in the trace and
// made into nodes when read; with a breakpoint (here far behind the end) every node is
// made at once. Both give the same tree, numbers and texts, also after RemoveUnused.
TEST(ShapeTextTrace, NodesMadeWhenReadAreTheNodesMadeAtOnce)
{
    const char* const fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                 "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"};
    const char* const text = "Tiếng Việt: AVATAR, fluffy waffles in the office; Ελληνικά Кириллица";
    vellumite::testing::TCharacterDataScope characters;
    std::vector<uint32_t> codepoints;
    for (char32_t ch : QString::fromUtf8(text).toUcs4()) codepoints.push_back(static_cast<uint32_t>(ch));
    for (const char* path : fonts) {
        if (!QFile::exists(QString::fromLatin1(path))) {
            ADD_FAILURE() << path << " is missing (see scripts/test-tools.txt)";
            continue;
        }
        vellumite::shapetext::TShapeTextFont font(QString::fromLatin1(path));
        QStringList trace[2], pruned[2];
        for (int atOnce = 0; atOnce < 2; ++atOnce) {
            vellumite::shapetext::ShapeLine(font.Font(), codepoints, vellumite::shapetext::TShapeOptions(),
                                            [&](vellumite::TGlyphRun& aRun, bool aShaped) {
                                                if (!aShaped) {
                                                    aRun.ClearAndInit(atOnce == 1);
                                                    aRun.SetTraced(true);
                                                    aRun.SetBreakPoint(atOnce ? 1 << 30 : -1);
                                                    return;
                                                }
                                                DumpNumberedTrace(aRun.DebugRoot(), 0, trace[atOnce]);
                                                aRun.DebugRoot().RemoveUnused();
                                                DumpNumberedTrace(aRun.DebugRoot(), 0, pruned[atOnce]);
                                            });
        }
        EXPECT_GT(trace[0].size(), 500) << path;
        EXPECT_LT(pruned[0].size(), trace[0].size()) << path;
        EXPECT_TRUE(trace[0] == trace[1]) << path;
        EXPECT_TRUE(pruned[0] == pruned[1]) << path;
    }
}

// A run nobody traces has no observer: no trace node is made and no record lists an
// action, and every text shapes as it does with the trace (and with the breakpoint
// enabled far behind the end).
TEST(ShapeTextTrace, ARunNotTracedShapesTheSameWithoutATrace)
{
    const char* const fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                 "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"};
    const char* const texts[] = {"Tiếng Việt: AVATAR, fluffy waffles in the office; Ελληνικά Кириллица",
                                 "Tie\u0302\u0301ng Vie\u0323\u0302t \u2260 \u1E02", "مَرْحَبًا بِالْعَالَمِ"};
    vellumite::testing::TCharacterDataScope characters;
    for (const char* path : fonts) {
        if (!QFile::exists(QString::fromLatin1(path))) {
            ADD_FAILURE() << path << " is missing (see scripts/test-tools.txt)";
            continue;
        }
        vellumite::shapetext::TShapeTextFont font(QString::fromLatin1(path));
        for (const char* text : texts) {
            std::vector<uint32_t> codepoints;
            for (char32_t ch : QString::fromUtf8(text).toUcs4()) codepoints.push_back(static_cast<uint32_t>(ch));
            QByteArray json[3];
            for (int mode = 0; mode < 3; ++mode) {
                bool silent = true;
                json[mode] = vellumite::shapetext::ToJson(vellumite::shapetext::ShapeLine(
                    font.Font(), codepoints, vellumite::shapetext::TShapeOptions(),
                    [&](vellumite::TGlyphRun& aRun, bool aShaped) {
                        if (!aShaped) {
                            if (mode == 1) aRun.SetTraced(true);
                            if (mode == 2) {
                                aRun.ClearAndInit(true);
                                aRun.SetBreakPoint(1 << 30);
                            }
                            return;
                        }
                        if (mode != 0) return;
                        silent = aRun.DebugRoot().Count() == 0;
                        for (int32_t s = 0; s < aRun.Count(); ++s) {
                            const vellumite::TScriptSegment& segment = *aRun.Items(s);
                            silent = silent && !segment.Trace() && !segment.Observer();
                            for (int32_t i = 0; i < segment.Count(); ++i)
                                silent = silent && segment.Items(i)->fActions.empty();
                        }
                    }));
                EXPECT_TRUE(silent) << path << " " << text;
            }
            EXPECT_FALSE(json[0].isEmpty());
            EXPECT_EQ(json[0], json[1]) << path << " " << text;
            EXPECT_EQ(json[0], json[2]) << path << " " << text;
        }
    }
}

// shape_text takes ranges and variations on its command line; a wrong value exits with
// 2 and says why.
TEST(ShapeTextOptions, TheCommandLineTakesRangesAndVariations)
{
    const QString font = QStringLiteral("--font-file=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    QString error;
    const QStringList args = {font, QStringLiteral("--text=fifi"), QStringLiteral("--features=-liga[0:2]"),
                              QStringLiteral("--variations=wght=700")};
    QStringList ours, theirs;
    ASSERT_TRUE(ShapeBoth(args, ours, theirs, error)) << error.toStdString();
    EXPECT_EQ(ours.join(QLatin1Char('\n')).toStdString(), theirs.join(QLatin1Char('\n')).toStdString());

    for (const char* option : {"--features=liga[3:x]", "--features=liga[3", "--features=[1:2]", "--variations=wght",
                               "--variations=wght=bold", "--variations=wght:700", "--variations=toolong=3", "--face-index=x"}) {
        vellumite::shapetext::TShapeOptions options;
        const QString value = QString::fromLatin1(option).section(QLatin1Char('='), 1);
        if (QString::fromLatin1(option).startsWith(QLatin1String("--features"))) {
            EXPECT_FALSE(vellumite::shapetext::ParseFeatures(value, options.Features, error)) << option;
        } else if (QString::fromLatin1(option).startsWith(QLatin1String("--variations"))) {
            EXPECT_FALSE(vellumite::shapetext::ParseVariations(value, options.Variations, error)) << option;
        } else {
            QProcess process;
            process.start(QString::fromLatin1(kShapeText), {font, QStringLiteral("--text=ab"), QString::fromLatin1(option)});
            ASSERT_TRUE(process.waitForFinished(60000));
            EXPECT_EQ(process.exitCode(), 2) << option;
            EXPECT_FALSE(process.readAllStandardError().isEmpty()) << option;
        }
    }
}

// A language system's required feature applies whatever the feature list says, as in
// HarfBuzz: 'smcp' required by the default language system of 'latn' applies by default
// and with "-smcp"; an ordinary 'smcp' of another font only when selected.
TEST(ShapeTextOptions, ARequiredFeatureAppliesUnaskedAsInHarfBuzz)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const char* build = R"(
order = ['.notdef', 'a', 'b', 'c', 'a.sc', 'b.sc', 'c.sc']
fb = box_font(order, {ord('a'): 'a', ord('b'): 'b', ord('c'): 'c'}, 'Required Fixture')
addOpenTypeFeaturesFromString(fb.font, sys.argv[2])
fb.save(sys.argv[1])
)";
    const struct {
        const char* Name;
        const char* Fea;
    } fonts[] = {
        {"required.ttf", "languagesystem DFLT dflt; languagesystem latn dflt;\n"
                         "feature smcp { script latn; language dflt required; sub a by a.sc; } smcp;\n"
                         "feature liga { sub b c by b.sc; } liga;"},
        {"required_dflt.ttf", "languagesystem DFLT dflt;\n"
                              "feature c2sc { language dflt required; sub c by c.sc; } c2sc;\n"
                              "feature smcp { sub a by a.sc; } smcp;"},
        {"ordinary.ttf", "languagesystem DFLT dflt; languagesystem latn dflt;\n"
                         "feature smcp { sub a by a.sc; } smcp;"},
    };
    const QString words = dir.filePath(QStringLiteral("words.txt"));
    {
        QFile file(words);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("abc\ncab\nbca\n");
    }
    int compared = 0;
    for (const auto& font : fonts) {
        const QString path = dir.filePath(QString::fromLatin1(font.Name));
        const vellumite::TPythonRun built = vellumite::RunPythonProgram(
            QString::fromLatin1(vellumite::testing::kBoxFontPython) + QString::fromLatin1(build),
            {path, QString::fromLatin1(font.Fea)});
        ASSERT_TRUE(built.Ok) << built.Errors.toStdString();
        for (const char* features : {"", "-smcp", "+smcp", "-c2sc,-liga"}) {
            QStringList args = {QStringLiteral("--font-file=") + path, QStringLiteral("--text-file=") + words};
            if (*features) args << QStringLiteral("--features=") + QString::fromLatin1(features);
            QString error;
            QStringList ours, theirs;
            ASSERT_TRUE(ShapeBoth(args, ours, theirs, error)) << error.toStdString();
            ASSERT_EQ(ours.size(), 3) << font.Name << " [" << features << "]";
            EXPECT_EQ(ours.join(QLatin1Char('\n')).toStdString(), theirs.join(QLatin1Char('\n')).toStdString())
                << font.Name << " [" << features << "]";
            compared += static_cast<int>(ours.size());
        }
    }
    EXPECT_EQ(compared, 36);
}

// --face-index picks a font of a collection: fontTools' TTCollection of DejaVu Sans and
// Noto Sans (tables they share written once) shapes as hb-shape shapes it with the same
// face index; a face the collection does not hold is an error.
TEST(ShapeTextOptions, AFaceOfACollectionShapesAsInHarfBuzz)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString collection = dir.filePath(QStringLiteral("two.ttc"));
    const vellumite::TPythonRun built = vellumite::RunPythonProgram(QStringLiteral(R"(
import sys
from fontTools.ttLib import TTFont, TTCollection
c = TTCollection()
c.fonts = [TTFont(sys.argv[2]), TTFont(sys.argv[3])]
c.save(sys.argv[1])
)"),
        {collection, QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
         QStringLiteral("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf")});
    ASSERT_TRUE(built.Ok) << built.Errors.toStdString();
    const QString words = dir.filePath(QStringLiteral("words.txt"));
    {
        QFile file(words);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("AVATAR office\nTiếng Việt\nΕλληνικά\nКириллица\nWave To fjord\n").toUtf8());
    }
    for (const char* face : {"0", "1"}) {
        const QStringList args = {QStringLiteral("--font-file=") + collection, QStringLiteral("--text-file=") + words,
                                  QStringLiteral("--face-index=") + QString::fromLatin1(face)};
        QString error;
        QStringList ours, theirs;
        ASSERT_TRUE(ShapeBoth(args, ours, theirs, error)) << error.toStdString();
        ASSERT_EQ(ours.size(), 5) << face;
        EXPECT_EQ(ours.join(QLatin1Char('\n')).toStdString(), theirs.join(QLatin1Char('\n')).toStdString()) << face;
    }
    QStringList firstLines;
    for (const char* face : {"0", "1"}) {
        QString error;
        firstLines << RunProgram(QString::fromLatin1(kShapeText),
                                 {QStringLiteral("--font-file=") + collection, QStringLiteral("--text=office"),
                                  QStringLiteral("--face-index=") + QString::fromLatin1(face)},
                                 error)
                          .value(0);
    }
    EXPECT_NE(firstLines[0], firstLines[1]) << "the two faces are different fonts";

    QProcess process;
    process.start(QString::fromLatin1(kShapeText),
                  {QStringLiteral("--font-file=") + collection, QStringLiteral("--text=ab"), QStringLiteral("--face-index=2")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().contains("Face 2 does not exist"));
}

// A font whose only kerning is a legacy 'kern' table (no GDEF, GSUB or GPOS) imports and
// shapes in shape_text, which registers no lookup kinds itself: the engine does. HarfBuzz
// splits a legacy pair's value over both glyphs (advance and offset) where the layout
// model moves the first glyph's advance, so the glyphs and where each is drawn compare.
TEST(ShapeTextOptions, AFontKerningByItsLegacyKernTableAloneShapesAsInHarfBuzz)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = BuildBoxFont(dir, "kern_only.ttf", QStringLiteral(R"(
from fontTools.ttLib import newTable
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0
fb = box_font(['.notdef', 'A', 'V', 'o', 'space'], {ord('A'): 'A', ord('V'): 'V', ord('o'): 'o', 32: 'space'}, 'Kern Only')
kern = newTable('kern')
kern.version = 0
st = KernTable_format_0()
st.version, st.coverage, st.format = 0, 1, 0
st.kernTable = {('A', 'V'): -80, ('V', 'A'): -60, ('V', 'o'): -45, ('o', 'A'): 30}
kern.kernTables = [st]
fb.font['kern'] = kern
fb.save(sys.argv[1])
)"));
    ASSERT_FALSE(path.isEmpty());
    const QStringList args = {QStringLiteral("--font-file=") + path, QStringLiteral("--text=AVAVo oAV")};
    QString error;
    QStringList ours, theirs;
    ASSERT_TRUE(ShapeBoth(args, ours, theirs, error)) << error.toStdString();
    const auto drawn = DrawnGlyphs;
    ASSERT_EQ(ours.size(), 1);
    EXPECT_EQ(drawn(ours[0]).toStdString(), drawn(theirs.value(0)).toStdString());
    // The pairs were kerned: "A" is drawn at 0, "V" 80 units closer than its advance.
    EXPECT_TRUE(drawn(ours[0]).startsWith(QStringLiteral("1@0:0 2@1:360 "))) << ours[0].toStdString();
}

// Arabic words take the forms their letters' joining types give (isol, init, medi,
// fina), through the font's own rules and with their marks placed, as in HarfBuzz: in
// fonts of three designs and DejaVu Sans, with several feature sets. The words hold
// dual-, right- and non-joining letters, the join-causing tatweel, harakat between
// letters, Persian and Urdu letters, digits and spaces.
TEST(ShapeTextArabic, WordsTakeTheirJoiningFormsAsInHarfBuzz)
{
    const char* const fonts[] = {"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
                                 "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
                                 "/usr/share/fonts/truetype/noto/NotoKufiArabic-Regular.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    const char* const words =
        "سلام\nمحمد\nالعربية\nكتاب\nمدرسة\nبيت\nلا\nشمس\nقمر\nمَدْرَسَةٌ\nكِتَابٌ\nبِسْمِ\nفارسی\nپژوهش\nگچ\n"
        "چای\nاردو\nی\nة\nب ب ب\nبـب\nع\nععع\nسـلام\nنص عربي\n١٢٣\nمرحبا بالعالم\nفيلم\nتحت\nاستقلال\n"
        "هههه\nئ\nؤ\nإسلام\nأحمد\nآمين\nءاء\nبءب\nلأن\nكلا\nشَمْسٌ\nيَوْمٌ\nعِلْمٌ\nقُرْآن\nسَلَامٌ\nضحى\nظل\n"
        "غين\nذهب\nثلج\nصبر\nخبز\nزهرة\nجميل\nحُبّ\nوطن\nفلسطين\nمصر\nتونس\nـبـ\nabc عربي\n";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wordFile = dir.filePath(QStringLiteral("arabic.txt"));
    {
        QFile file(wordFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(words);
    }
    const qsizetype count = QString::fromUtf8(words).count(QLatin1Char('\n'));
    int compared = 0;
    for (const char* font : fonts) {
        ASSERT_TRUE(QFile::exists(QString::fromLatin1(font))) << font << " is missing (see scripts/test-tools.txt)";
        for (const char* features : {"", "-liga", "-kern", "-calt", "-mark,-mkmk"}) {
            QStringList args = {QStringLiteral("--font-file=") + QString::fromLatin1(font),
                                QStringLiteral("--text-file=") + wordFile};
            if (*features) args << QStringLiteral("--features=") + QString::fromLatin1(features);
            QString error;
            QStringList ours, theirs;
            ASSERT_TRUE(ShapeBoth(args, ours, theirs, error)) << error.toStdString();
            ASSERT_EQ(ours.size(), count) << font;
            ASSERT_EQ(theirs.size(), count) << font;
            const QStringList lines = QString::fromUtf8(words).split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < count; ++i) {
                EXPECT_EQ(ours[i].toStdString(), theirs[i].toStdString())
                    << font << " [" << features << "] " << lines[i].toStdString();
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, 4 * 5 * 61);
}

// The joining form of each letter, on a font whose every form is its own glyph: a
// dual-joining letter (beh) takes all four, a right-joining one (alef, reh) only isol and
// fina, a non-joining one (hamza, a Latin letter, a digit) breaks the word, the tatweel
// joins on both sides, and a fatha between two letters is passed over (its letters stay
// joined; it takes no form itself), as in HarfBuzz. The fixture gives non-joining
// letters no forms: the layout model gives them 'isol' (they stand alone), HarfBuzz none.
TEST(ShapeTextArabic, JoiningTypesChooseTheFormsAsInHarfBuzz)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = BuildBoxFont(dir, "joining.ttf", QStringLiteral(R"(
forms = ['isol', 'init', 'medi', 'fina']
letters = {'beh': 0x628, 'alef': 0x627, 'reh': 0x631, 'tatweel': 0x640, 'fatha': 0x64E, 'hamza': 0x621, 'a': 0x61,
           'one': 0x661, 'space': 0x20}
shaped = ['beh', 'alef', 'reh', 'tatweel', 'fatha']
order = ['.notdef'] + list(letters) + ['%s.%s' % (g, f) for g in shaped for f in forms]
marks = ['fatha'] + ['fatha.' + f for f in forms]
fb = box_font(order, {u: g for g, u in letters.items()}, 'Joining Fixture', marks=marks)
bases = ' '.join(g for g in order[1:] if g not in marks)
fea = 'languagesystem DFLT dflt; languagesystem arab dflt;\n'
fea += 'table GDEF { GlyphClassDef [%s], , [%s], ; } GDEF;\n' % (bases, ' '.join(marks))
for f in forms:
    fea += 'feature %s { %s } %s;\n' % (f, ' '.join('sub %s by %s.%s;' % (g, g, f) for g in shaped), f)
fea += 'markClass [%s] <anchor 100 0> @TOP;\n' % ' '.join(marks)
fea += 'feature mark { pos base [%s] <anchor 250 800> mark @TOP; } mark;\n' % bases
addOpenTypeFeaturesFromString(fb.font, fea)
fb.save(sys.argv[1])
)"));
    ASSERT_FALSE(path.isEmpty());
    const QString words = dir.filePath(QStringLiteral("words.txt"));
    const char* const text = "ب\nبب\nببب\nبببب\nاب\nبا\nباب\nبر\nرب\nبءب\nبءبب\nبـ\nـب\nـبـ\nبَب\nبَبَب\nبَ\nbب\nبaب\nب١ب\n"
                             "ب ب\nابا\nبَا\nبـَب\nرـر\n";
    {
        QFile file(words);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString error;
    QStringList ours, theirs;
    ASSERT_TRUE(ShapeBoth({QStringLiteral("--font-file=") + path, QStringLiteral("--text-file=") + words}, ours, theirs,
                          error))
        << error.toStdString();
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    ASSERT_EQ(ours.size(), lines.size() - 1);
    ASSERT_EQ(theirs.size(), ours.size());
    for (qsizetype i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i].toStdString(), theirs[i].toStdString()) << lines[i].toStdString();
    // The forms were taken: "ببب" is beh.fina beh.medi beh.init in visual order.
    EXPECT_TRUE(ours[2].startsWith(QStringLiteral("[{\"g\":13,"))) << ours[2].toStdString();
}

// Normalisation on two fonts of the same letters and marks, one with the precomposed
// letters and one without: a precomposed letter the font lacks comes as its base and
// marks, decomposed letters come composed where the font has the composite (two marks
// on one letter too), marks out of canonical order are put in order before composing,
// and a mark of the same class as one before it is blocked from composing. Each line
// compares with hb-shape.
TEST(ShapeTextNormalisation, LettersAndMarksAsTheFontHasThemAsInHarfBuzz)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const char* const build = R"(
bases = {'space': 0x20, 'a': 0x61, 'e': 0x65, 'x': 0x78, 'equal': 0x3D}
marks = {'gravecomb': 0x300, 'acutecomb': 0x301, 'circumflexcomb': 0x302, 'dotbelowcomb': 0x323, 'slashcomb': 0x338}
composites = {'agrave': 0xE0, 'eacute': 0xE9, 'ecircumflex': 0xEA, 'ecircumflexacute': 0x1EBF, 'edotbelow': 0x1EB9,
              'ecircumflexdotbelow': 0x1EC7, 'notequal': 0x2260}
letters = dict(bases, **(composites if sys.argv[2] == 'full' else {}))
order = ['.notdef'] + list(letters) + list(marks)
cmap = {u: g for g, u in letters.items()}
cmap.update({u: g for g, u in marks.items()})
fb = box_font(order, cmap, 'Forms', marks=list(marks))
fea = 'table GDEF { GlyphClassDef [%s], , [%s], ; } GDEF;\n' % (' '.join(letters), ' '.join(marks))
fea += 'markClass [%s] <anchor 100 0> @TOP;\n' % ' '.join(marks)
fea += 'feature mark { pos base [%s] <anchor 250 800> mark @TOP; } mark;\n' % ' '.join(letters)
addOpenTypeFeaturesFromString(fb.font, fea)
fb.save(sys.argv[1])
)";
    const char16_t* const texts[] = {
        u"\u00E9",        u"e\u0301",       u"\u1EBF",        u"e\u0302\u0301", u"\u00EA\u0301", u"e\u0301\u0302",
        u"\u1EC7",        u"e\u0302\u0323", u"e\u0323\u0302", u"\u1EB9\u0302",  u"\u2260",       u"=\u0338",
        u"x\u0301",       u"a\u0300e\u0301x", u"\u00E0\u0301",  u"e\u0300\u0301",  u"x \u1EBF e\u0323",
    };
    const QString words = dir.filePath(QStringLiteral("forms.txt"));
    {
        QStringList lines;
        for (const char16_t* t : texts) lines << QString::fromUtf16(t);
        QFile file(words);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    for (const char* kind : {"full", "bare"}) {
        const QString path = BuildBoxFont(dir, kind[0] == 'f' ? "full.ttf" : "bare.ttf", QString::fromLatin1(build),
                                          {QString::fromLatin1(kind)});
        ASSERT_FALSE(path.isEmpty());
        QString error;
        QStringList ours, theirs;
        ASSERT_TRUE(ShapeBoth({QStringLiteral("--font-file=") + path, QStringLiteral("--text-file=") + words}, ours,
                              theirs, error))
            << error.toStdString();
        ASSERT_EQ(ours.size(), static_cast<qsizetype>(std::size(texts))) << kind;
        ASSERT_EQ(theirs.size(), ours.size()) << kind;
        for (qsizetype i = 0; i < ours.size(); ++i)
            EXPECT_EQ(ours[i].toStdString(), theirs[i].toStdString()) << kind << " " << QString::fromUtf16(texts[i]).toStdString();
        // "e" + circumflex + acute is one glyph with the composite and three without it.
        EXPECT_EQ(QJsonDocument::fromJson(ours[3].toUtf8()).array().size(), kind[0] == 'f' ? 1 : 3) << ours[3].toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(ours[2].toUtf8()).array().size(), kind[0] == 'f' ? 1 : 3) << ours[2].toStdString();
    }
}

// A legacy 'kern' table whose pairs are kerned by class (a format 2 subtable) shapes as in
// HarfBuzz: every glyph pair of a non-zero cell is kerned, glyphs outside the classes and
// empty cells are not.
TEST(ShapeTextOptions, ALegacyKernTableKerningByClassShapesAsInHarfBuzz)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = BuildBoxFont(dir, "kern_classes.ttf", QStringLiteral(R"(
import struct
from fontTools.ttLib import newTable
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_unkown
order = ['.notdef', 'A', 'V', 'W', 'o', 'e', 'space']
fb = box_font(order, {ord('A'): 'A', ord('V'): 'V', ord('W'): 'W', ord('o'): 'o', ord('e'): 'e', 32: 'space'},
              'Kern Classes')
# Left classes: A (row 0), V and W (row 1); right classes: A (column 1), o and e (column 2),
# V (column 0: nothing). Rows of three columns.
left_first, left = 1, [0, 1, 1]            # glyphs A, V, W
right_first, right = 1, [1, 0, 0, 2, 2]     # glyphs A, V, W, o, e
values = [[0, 0, -70], [0, -90, -40]]       # [row][column]
header = 14
left_at = header
right_at = left_at + 4 + 2 * len(left)
array_at = right_at + 4 + 2 * len(right)
row_width = 2 * 3
body = struct.pack('>HHHH', row_width, left_at, right_at, array_at)
body += struct.pack('>HH', left_first, len(left)) + b''.join(struct.pack('>H', array_at + row_width * r) for r in left)
body += struct.pack('>HH', right_first, len(right)) + b''.join(struct.pack('>H', 2 * c) for c in right)
body += b''.join(struct.pack('>h', v) for row in values for v in row)
st = KernTable_format_unkown(2)
st.data = struct.pack('>HHH', 0, 6 + len(body), 0x0201) + body
kern = newTable('kern')
kern.version = 0
kern.kernTables = [st]
fb.font['kern'] = kern
fb.save(sys.argv[1])
)"));
    ASSERT_FALSE(path.isEmpty());
    const QString words = dir.filePath(QStringLiteral("words.txt"));
    {
        QFile file(words);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("AV\nVA\nWA\nAo\nVe\nWo\nAVAWoe\nVV\noA\neo\nA Vo\n");
    }
    QString error;
    QStringList ours, theirs;
    ASSERT_TRUE(ShapeBoth({QStringLiteral("--font-file=") + path, QStringLiteral("--text-file=") + words}, ours, theirs,
                          error))
        << error.toStdString();
    ASSERT_EQ(ours.size(), 11);
    ASSERT_EQ(theirs.size(), ours.size());
    for (qsizetype i = 0; i < ours.size(); ++i)
        EXPECT_EQ(DrawnGlyphs(ours[i]).toStdString(), DrawnGlyphs(theirs[i]).toStdString()) << ours[i].toStdString();
    // "VA" is kerned by -90: "A" is drawn 90 units before the end of "V"'s advance.
    EXPECT_EQ(DrawnGlyphs(ours[1]).toStdString(), "2@0:0 1@1:390");
}
