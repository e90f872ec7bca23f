// shape_text: text set with a font's own layout tables by the layout model, printed as
// `hb-shape --output-format=json --no-glyph-names` prints it, so that the tests can
// compare the two. The command line stays as it is:
//
//   shape_text --font-file=F [--face-index=N] (--text-file=F | --text=T | --unicodes=U+0041,U+0301)
//              [--features=-liga,+smcp,kern=0,aalt=2,ss01[3:5]] [--variations=wght=700]
//              [--direction=ltr|rtl] [--script=Latn] [--language=fr]
//
// With a text file each line is shaped on its own and one JSON line is printed per input
// line, in order. Exit code 0 on success; 1 with a message on standard error when the
// font cannot be read (a face the file does not hold) or shaping fails; 2 for a wrong
// command line. --face-index picks a font of a collection (.ttc, .otc). Variations of a
// font that has none are ignored, as hb-shape ignores them.
// A line whose lookups would do more work than its length allows (the run's work budget,
// layoutio/glyph_run.h) is printed as far as it was shaped, with a warning on standard
// error.
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>
#include <exception>

#include "fontdata/global_data_module.h"
#include "platform/exception.h"
#include "support/shape_text_run.h"

using namespace vellumite;
using namespace vellumite::shapetext;

namespace {

int Usage(const QString& aMessage)
{
    std::fprintf(stderr, "shape_text: %s\n", aMessage.toLocal8Bit().constData());
    std::fprintf(stderr, "usage: shape_text --font-file=F [--face-index=N] (--text-file=F | --text=T | "
                         "--unicodes=U+0041,...) [--features=LIST] [--variations=LIST] [--direction=ltr|rtl] "
                         "[--script=TAG] [--language=TAG]\n");
    return 2;
}

std::vector<uint32_t> CodePoints(const QString& aText)
{
    std::vector<uint32_t> text;
    for (char32_t c : aText.toUcs4()) text.push_back(static_cast<uint32_t>(c));
    return text;
}

bool ParseUnicodes(const QString& aText, std::vector<uint32_t>& aOut)
{
    for (QString item : aText.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts)) {
        if (item.startsWith(QLatin1String("U+"), Qt::CaseInsensitive) ||
            item.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            item.remove(0, 2);
        bool ok = false;
        const uint32_t c = item.toUInt(&ok, 16);
        if (!ok || c > 0x10FFFF) return false;
        aOut.push_back(c);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString fontFile, textFile, text, unicodes, features, variations, direction, script;
    bool haveText = false;
    uint32_t faceIndex = 0;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? arg : arg.left(eq);
        const QString value = eq < 0 ? QString() : arg.mid(eq + 1);
        if (name == QLatin1String("--font-file")) fontFile = value;
        else if (name == QLatin1String("--face-index")) {
            bool ok = false;
            faceIndex = value.toUInt(&ok);
            if (!ok) return Usage(QStringLiteral("the face index is a number"));
        } else if (name == QLatin1String("--text-file")) textFile = value, haveText = true;
        else if (name == QLatin1String("--text")) text = value, haveText = true;
        else if (name == QLatin1String("--unicodes")) unicodes = value, haveText = true;
        else if (name == QLatin1String("--features")) features = value;
        else if (name == QLatin1String("--variations")) variations = value;
        else if (name == QLatin1String("--direction")) direction = value;
        else if (name == QLatin1String("--script")) script = value;
        else if (name == QLatin1String("--language")) {
            // Only default language systems are used.
        } else return Usage(QStringLiteral("unknown option %1").arg(arg));
    }
    if (fontFile.isEmpty() || !haveText) return Usage(QStringLiteral("a font file and a text are needed"));

    TShapeOptions options;
    QString error;
    if (!ParseFeatures(features, options.Features, error)) return Usage(error);
    if (!ParseVariations(variations, options.Variations, error)) return Usage(error);
    if (!direction.isEmpty()) {
        const QString d = direction.toLower();
        if (d != QLatin1String("ltr") && d != QLatin1String("rtl"))
            return Usage(QStringLiteral("the direction is ltr or rtl"));
        options.DirectionGiven = true;
        options.RightToLeft = d == QLatin1String("rtl");
    }
    if (!script.isEmpty()) {
        if (script.size() != 4) return Usage(QStringLiteral("a script is four letters"));
        options.Script = TTag(script.toLower().toLatin1().constData());
    }

    std::vector<std::vector<uint32_t>> lines;
    if (!textFile.isEmpty()) {
        QFile file(textFile);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "shape_text: cannot read %s\n", textFile.toLocal8Bit().constData());
            return 1;
        }
        QString all = QString::fromUtf8(file.readAll());
        if (all.endsWith(QLatin1Char('\n'))) all.chop(1);
        for (QString line : all.split(QLatin1Char('\n'))) {
            if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
            lines.push_back(CodePoints(line));
        }
    } else if (!unicodes.isEmpty()) {
        std::vector<uint32_t> codes;
        if (!ParseUnicodes(unicodes, codes)) return Usage(QStringLiteral("bad --unicodes"));
        lines.push_back(codes);
    } else {
        lines.push_back(CodePoints(text));
    }

    try {
        TdmGlobalNon globalData;
        globalData.InitFontData();
        TShapeTextFont font(fontFile, faceIndex);
        for (size_t n = 0; n < lines.size(); ++n) {
            bool spent = false;
            const QByteArray json = ToJson(ShapeLine(font.Font(), lines[n], options, [&](TGlyphRun& aRun, bool aShaped) {
                spent = spent || (aShaped && aRun.WorkSpent());
            }));
            // Shaping ended early on a line whose lookups would do more work than its length
            // allows; what was shaped is printed.
            if (spent)
                std::fprintf(stderr, "shape_text: warning: line %zu: shaping stopped: the work budget of the text is spent\n",
                             n + 1);
            std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
            std::fputc('\n', stdout);
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "shape_text: %s\n", e.Message().toLocal8Bit().constData());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shape_text: %s\n", e.what());
        return 1;
    }
    return 0;
}
