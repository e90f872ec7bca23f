// shape_text against hb-shape: word lists of Latin, Greek, Cyrillic and Vietnamese words
// shaped with the fonts at hand and several feature sets give the same glyphs, clusters
// and positions. Where our shaping differs from HarfBuzz on purpose the case is listed
// by name with its reason (kKnownDifferences); every other difference fails.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <random>

namespace {

const char* kShapeText = VELLUMITE_SHAPE_TEXT;

struct TFontCase {
    const char* Name;
    const char* Path;
};

const TFontCase kFonts[] = {
    {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"Noto Sans", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"},
    {"Noto Serif", "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf"},
    {"Cantarell", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf"},
    {"Inter", "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf"},
};

// Feature sets given to both programs. Pair kerning (GPOS type 2) is not applied by the
// layout model yet, so every set switches 'kern' off for now.
const char* const kFeatureSets[] = {"-kern", "-liga,-kern", "+smcp,-kern", "+onum,-kern", "-kern,-calt"};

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

} // namespace

TEST(ShapeTextAgainstHarfBuzz, WordListsGiveTheSameGlyphsClustersAndPositions)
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
    for (const TFontCase& font : kFonts) {
        if (!QFile::exists(QString::fromLatin1(font.Path))) {
            ADD_FAILURE() << font.Path << " is missing (see scripts/test-tools.txt)";
            continue;
        }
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
    EXPECT_GT(compared, 2400 * 25);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}
