// The whole road, end to end: filled template pages from the page generator (written
// with a handwriting font whose glyphs are therefore known) go through the generation
// worker to a finished font, which is saved as TrueType, WOFF and WOFF2 and exported
// into memory for the preview, as the program does. Real peers judge the results: OTS
// sanitizes every file, FreeType loads the preview from memory and renders each
// written character for a comparison with what the generator wrote, fontTools reads
// names, metrics and mappings, and HarfBuzz draws a sample text into a picture that
// the build keeps (artefacts/end_to_end_sample.png in the build folder).
//
// Each font is generated once and shared by the checks (a run at 300 dpi takes a
// while under the sanitizers).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

#include "designspace/font_masters.h"
#include "font/font_container.h"
#include "generator/automatic_class_kerning.h"
#include "generator/font_template.h"
#include "font/optical_side_bearings.h"
#include "foundation/sample_list.h"
#include "layout/feature_set.h"
#include "layout/glyph_class.h"
#include "layout/gpos_value_layers.h"
#include "layout/lookup_lists.h"
#include "lookups/gpos_pair_lookup.h"
#include "generator/template_location.h"
#include "font_generation_run.h"
#include "page_generator.h"
#include "platform/bitmap32.h"
#include "platform/datetime.h"
#include "platform/images.h"
#include "support/character_data.h"
#include "support/python_reference.h"

namespace vellumite {
namespace {

using namespace vellumite::testing;

constexpr uint32_t kWaitBoundMs = 900000;  // a bound against hanging, never a claim about speed

// The rendered glyph of every written cell overlaps the written one by at least this.
constexpr double kMinimumIoU = 0.85;

const QString kFontName = QStringLiteral("Vellumite Hand");
// Leading and trailing blanks go; the rest is kept.
const QString kCopyright = QStringLiteral("  Copyright (c) 2026 Test Writer  ");

// ---------------------------------------------------------------------------
// The runs.

enum class TInput { Bitmap, PngFiles, Tiff };

struct TScenario {
    const char* Key;
    const char* TemplateName;
    TFontSubfamilyStyle Style;
    TInput Input;
    // Rotated 2 degrees, blurred, noisy, grey paper, through JPEG.
    bool Scanned;
    // Characters left blank.
    QString Unwritten;
    // Photographed with a phone held not quite flat: keystoned 2.5 % down and 1 %
    // across, turned 3.5 degrees, the light falling off by 15 % across the page.
    bool Photographed = false;
};

const TScenario kScenarios[] = {
    // Capital Z and small q are left out: finishing maps them from the other case.
    {"basic", "Basic Character Set", fsfsRegular, TInput::PngFiles, false, QStringLiteral("Zq")},
    {"basic-scanned", "Basic Character Set", fsfsBold, TInput::Bitmap, true, QString()},
    {"extended", "Basic and Extended Characters", fsfsItalic, TInput::PngFiles, false, QString()},
    {"extended-tiff", "Basic and Extended Characters", fsfsBoldItalic, TInput::Tiff, true, QString()},
    // The pages of "basic", photographed.
    {"basic-photographed", "Basic Character Set", fsfsRegular, TInput::Bitmap, false, QStringLiteral("Zq"), true},
};

// The date every version string of these runs carries: 7 March 2026.
TDateTime RunDate() { return EncodeDateTime(2026, 3, 7, 10, 30, 0, 0); }

using TErrorReport = TWorkerErrorReport;

struct TRun : TFontGenerationRun {
    const TScenario* Scenario = nullptr;
    const TFontTemplate* Template = nullptr;
    std::vector<TPageSetup> Setups;
    std::vector<TGeneratedPage> Pages;
    QJsonObject Facts;  // what fontTools reads in the TrueType file
};

// Runs the worker over the pages of aRun (aImage or the files aNames).
void Generate(TRun& aRun, TBitmap32* aImage, const QStringList& aNames, TFontSubfamilyStyle aStyle) {
    TGenerationRequest request;
    request.Template = aRun.Template;
    request.IsSymbol = aRun.Template->IsSymbol;
    request.Image = aImage;
    request.Names = aNames;
    request.FontName = kFontName;
    request.Style = aStyle;
    request.Copyright = kCopyright;
    ASSERT_TRUE(aRun.Generate(request, RunDate()));
}

TFontTemplates& Templates() {
    static TFontTemplates* list = [] {
        auto* l = new TFontTemplates;
        l->AddBuiltInTemplates();
        return l;
    }();
    return *list;
}

const TFontTemplate* TemplateNamed(const QString& aName) {
    for (int32_t i = 0; i < Templates().Count(); ++i)
        if (Templates().GetItem(i)->Name() == aName) return Templates().GetItem(i);
    return nullptr;
}

// Removed with everything in it when the test program ends.
QTemporaryDir& WorkFolder() {
    static QTemporaryDir dir;
    return dir;
}

QByteArray ReadAll(const QString& aPath) {
    QFile f(aPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The pages of a scenario, as the generator writes them.
std::vector<TPageSetup> PageSetups(const TScenario& aScenario, const TFontTemplate& aTemplate) {
    std::vector<TPageSetup> pages;
    for (int32_t page = 1; page <= aTemplate.NumPages(); ++page) {
        TPageSetup setup;
        setup.Dpi = 300;
        setup.Page = page;
        setup.Seed = uint32_t(page) * 7919u;
        setup.FitToCells = true;
        for (int32_t r = 0; r < aTemplate.TableRows; ++r)
            for (int32_t c = 0; c < aTemplate.TableColumns; ++c) {
                const int32_t cp = aTemplate.CellCodePoint(page, c, r);
                if (cp >= 0 && !aScenario.Unwritten.contains(QChar(char16_t(cp)))) setup.Cells.push_back({c, r});
            }
        if (aScenario.Scanned) {
            setup.RotationDegrees = 2;
            setup.BlurPasses = 1;
            setup.NoiseAmplitude = 10;
            setup.Paper = 240;
            setup.JpegQuality = 80;
        }
        if (aScenario.Photographed) {
            setup.KeystonePercent = 2.5;
            setup.SideKeystonePercent = 1;
            setup.RotationDegrees = 3.5;
            setup.LightFalloff = 0.15;
        }
        pages.push_back(setup);
    }
    return pages;
}

const char* const kFactsScript = R"(
import json, sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
glyf, hmtx = f['glyf'], f['hmtx']
glyphs = {}
for name in f.getGlyphOrder():
    g = glyf[name]
    adv, lsb = hmtx[name]
    entry = {'advance': adv, 'lsb': lsb, 'contours': max(g.numberOfContours, 0)}
    if g.numberOfContours != 0:
        coords, ends, flags = g.getCoordinates(glyf)
        xs = [p[0] for p in coords]; ys = [p[1] for p in coords]
        if coords:
            entry['box'] = [min(xs), min(ys), max(xs), max(ys)]
            entry['cy'] = (min(ys) + max(ys)) / 2
    glyphs[name] = entry
os2, hhea, name = f['OS/2'], f['hhea'], f['name']
print(json.dumps({
    'upem': f['head'].unitsPerEm,
    'numGlyphs': f['maxp'].numGlyphs,
    'cmap': {str(k): v for k, v in f.getBestCmap().items()},
    'glyphs': glyphs,
    'names': {str(i): name.getDebugName(i) for i in (0, 1, 2, 3, 4, 5, 6, 10)},
    'weight': os2.usWeightClass, 'selection': os2.fsSelection, 'vendor': os2.achVendID,
    'unicodeRanges': [os2.ulUnicodeRange1, os2.ulUnicodeRange2, os2.ulUnicodeRange3, os2.ulUnicodeRange4],
    'codePageRanges': [os2.ulCodePageRange1, os2.ulCodePageRange2],
    'xHeight': os2.sxHeight, 'capHeight': os2.sCapHeight, 'panoseWeight': os2.panose.bWeight,
    'italicAngle': f['post'].italicAngle,
    'caretRise': hhea.caretSlopeRise, 'caretRun': hhea.caretSlopeRun,
    'ascent': hhea.ascent, 'descent': hhea.descent,
}))
)";

// Whether the web fonts hold the TrueType file's glyphs, mappings and advances.
const char* const kWebFontsScript = R"(
import sys
from fontTools.ttLib import TTFont
ttf = TTFont(sys.argv[1])
def outline(font, name):
    g = font['glyf'][name]
    if g.numberOfContours == 0:
        return ()
    coords, ends, flags = g.getCoordinates(font['glyf'])
    return (tuple(coords), tuple(ends), tuple(f & 1 for f in flags))
for path, flavor in ((sys.argv[2], 'woff'), (sys.argv[3], 'woff2')):
    web = TTFont(path)
    if web.flavor != flavor:
        print(path, 'flavor', web.flavor); continue
    if web.getGlyphOrder() != ttf.getGlyphOrder():
        print(path, 'glyph order differs'); continue
    if web.getBestCmap() != ttf.getBestCmap():
        print(path, 'cmap differs'); continue
    bad = [n for n in ttf.getGlyphOrder()
           if outline(web, n) != outline(ttf, n) or web['hmtx'][n] != ttf['hmtx'][n]]
    print(path, 'same' if not bad else 'differs in ' + ' '.join(bad[:5]))
)";

// Generates a scenario's font once and saves it in every form.
TRun& RunOf(const char* aKey) {
    static std::map<std::string, std::unique_ptr<TRun>> runs;
    auto found = runs.find(aKey);
    if (found != runs.end()) return *found->second;
    auto run = std::make_unique<TRun>();
    TRun& r = *run;
    runs[aKey] = std::move(run);
    for (const TScenario& s : kScenarios)
        if (std::string(s.Key) == aKey) r.Scenario = &s;
    if (!r.Scenario || HandwritingFontPath().isEmpty()) return r;
    r.Template = TemplateNamed(QString::fromLatin1(r.Scenario->TemplateName));
    if (!r.Template) return r;
    r.Setups = PageSetups(*r.Scenario, *r.Template);
    for (const TPageSetup& setup : r.Setups) r.Pages.push_back(GeneratePage(*r.Template, setup));

    const QString folder = WorkFolder().filePath(QString::fromLatin1(aKey));
    QDir().mkpath(folder);
    QStringList names;
    TBitmap32* image = nullptr;
    switch (r.Scenario->Input) {
    case TInput::Bitmap:
        image = &r.Pages[0].Image;
        break;
    case TInput::PngFiles:
        for (size_t i = 0; i < r.Pages.size(); ++i) {
            names << folder + QStringLiteral("/page%1.png").arg(i + 1);
            WritePng(r.Pages[i].Image, names.last());
        }
        break;
    case TInput::Tiff: {
        std::vector<const TBitmap32*> pages;
        for (const TGeneratedPage& p : r.Pages) pages.push_back(&p.Image);
        // Upper case: the multi-frame path is chosen without regard to case.
        names << folder + QStringLiteral("/pages.TIF");
        WriteMultiPageTiff(pages, names.last(), 300);
        break;
    }
    }
    Generate(r, image, names, r.Scenario->Style);
    if (!r.Errors.empty() || r.Finished != 1) return r;

    QString message;
    EXPECT_TRUE(r.Save(folder, message)) << message.toStdString();
    const TPythonRun facts = RunPythonProgram(QString::fromLatin1(kFactsScript), {r.TtfPath});
    EXPECT_TRUE(facts.Ok) << facts.Errors.toStdString();
    r.Facts = QJsonDocument::fromJson(facts.Output).object();
    return r;
}

// Skips the test when the run cannot take place here, fails it when the run failed.
#define REQUIRE_RUN(run)                                                                                   \
    do {                                                                                                   \
        if (HandwritingFontPath().isEmpty()) GTEST_SKIP() << "no handwriting font installed";              \
        ASSERT_NE((run).Template, nullptr);                                                                \
        for (const TErrorReport& e : (run).Errors)                                                         \
            ADD_FAILURE() << "error " << e.Code << " page " << e.Page << ": " << e.Message.toStdString();   \
        ASSERT_TRUE((run).Errors.empty());                                                                 \
        ASSERT_EQ((run).Finished, 1);                                                                      \
        ASSERT_FALSE((run).Facts.isEmpty());                                                               \
    } while (false)

class EndToEnd : public ::testing::TestWithParam<const char*> {};

std::string ScenarioName(const ::testing::TestParamInfo<const char*>& aInfo) {
    std::string name = aInfo.param;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// ---------------------------------------------------------------------------
// Files and peers.

int OtsExitCode(const QString& aPath, QString& aOutput) {
    QProcess ots;
    ots.setProcessChannelMode(QProcess::MergedChannels);
    ots.start(QStringLiteral("ots-sanitize"), {aPath});
    if (!ots.waitForFinished(kWaitBoundMs)) return -1;
    aOutput = QString::fromUtf8(ots.readAll());
    return ots.exitStatus() == QProcess::NormalExit ? ots.exitCode() : -1;
}

TEST_P(EndToEnd, TheWorkerReportsProgressAndTheEnd) {
    TRun& r = RunOf(GetParam());
    REQUIRE_RUN(r);
    ASSERT_FALSE(r.ProgressMessages.isEmpty());
    EXPECT_EQ(r.ProgressMessages.first(), QStringLiteral("Initializing font"));
    EXPECT_EQ(r.ProgressValues.front(), 0);
    EXPECT_EQ(r.ProgressMessages.last(), QStringLiteral("Done"));
    EXPECT_EQ(r.ProgressValues.back(), 100);
    // Every page, every cell, then the finishing steps with their values, in order.
    const bool onePage = r.Template->NumPages() == 1;
    QStringList milestones;
    for (int32_t page = 1; page <= r.Template->NumPages(); ++page)
        milestones << (onePage ? QStringLiteral("Analyzing template") : QStringLiteral("Analyzing template page %1").arg(page))
                   << QStringLiteral("Processing individual characters");
    milestones << QStringLiteral("Removing unwanted spots") << QStringLiteral("Set font naming fields")
               << QStringLiteral("Calculating font metrics") << QStringLiteral("Calculating metrics");
    qsizetype at = 0;
    for (const QString& milestone : milestones) {
        at = r.ProgressMessages.indexOf(milestone, at);
        ASSERT_GE(at, 0) << milestone.toStdString();
    }
    const std::map<QString, int32_t> values = {{QStringLiteral("Removing unwanted spots"), 46},
                                               {QStringLiteral("Set font naming fields"), 47},
                                               {QStringLiteral("Calculating font metrics"), 50}};
    for (qsizetype i = 0; i < r.ProgressMessages.size(); ++i) {
        const QString& m = r.ProgressMessages[i];
        const int32_t v = r.ProgressValues[size_t(i)];
        if (values.count(m)) {
            EXPECT_EQ(v, values.at(m)) << m.toStdString();
        }
        if (m == QStringLiteral("Processing individual characters")) {
            EXPECT_GE(v, 10);
            EXPECT_LE(v, 45);
        }
        if (m == QStringLiteral("Calculating metrics")) {
            EXPECT_GE(v, 50);
            EXPECT_LE(v, 100);
        }
    }
}

TEST_P(EndToEnd, EveryFormPassesOtsAndThePreviewLoadsInFreeTypeFromMemory) {
    TRun& r = RunOf(GetParam());
    REQUIRE_RUN(r);
    for (const QString& path : {r.TtfPath, r.WoffPath, r.Woff2Path, r.PreviewPath}) {
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        QString output;
        EXPECT_EQ(OtsExitCode(path, output), 0) << path.toStdString() << "\n" << output.toStdString();
    }
    EXPECT_EQ(ReadAll(r.WoffPath).left(4), QByteArray("wOFF"));
    EXPECT_EQ(ReadAll(r.Woff2Path).left(4), QByteArray("wOF2"));

    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(r.Preview.constData()), r.Preview.size(), 0,
                                 &face),
              0);
    EXPECT_EQ(face->num_glyphs, r.Facts[QStringLiteral("numGlyphs")].toInt());
    EXPECT_EQ(QString::fromLatin1(face->family_name), QStringLiteral("Vellumite Preview"));
    EXPECT_NE(FT_Get_Char_Index(face, 'A'), 0u);
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // The web fonts hold the very glyphs, mappings and advances of the TrueType file.
    const TPythonRun same = RunPythonProgram(QString::fromLatin1(kWebFontsScript), {r.TtfPath, r.WoffPath, r.Woff2Path});
    ASSERT_TRUE(same.Ok) << same.Errors.toStdString();
    const QStringList lines = QString::fromUtf8(same.Output).trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << same.Output.toStdString();
    for (const QString& line : lines) EXPECT_TRUE(line.endsWith(QStringLiteral(" same"))) << line.toStdString();
}

// ---------------------------------------------------------------------------
// The written glyphs beside the generated ones.

// A glyph of the generated font drawn by FreeType into a frame of page pixels around
// the glyph the generator wrote, its ink compared with the written ink (coverage of at
// least one half on both sides).
class TGlyphJudge {
public:
    explicit TGlyphJudge(const QByteArray& aFont) {
        if (FT_Init_FreeType(&fLibrary)) return;
        if (FT_New_Memory_Face(fLibrary, reinterpret_cast<const FT_Byte*>(aFont.constData()), aFont.size(), 0, &fFace))
            fFace = nullptr;
    }
    ~TGlyphJudge() {
        if (fFace) FT_Done_Face(fFace);
        FT_Done_FreeType(fLibrary);
    }
    TGlyphJudge(const TGlyphJudge&) = delete;
    TGlyphJudge& operator=(const TGlyphJudge&) = delete;
    bool Valid() const { return fFace != nullptr; }

    struct TVerdict {
        bool Mapped = false;
        double IoU = 0;
        // How far (page pixels, down) the font's glyph must move to lie on the written
        // one: its ink centre against the written ink centre, both on one baseline.
        double BaselineShift = 0;
    };

    // aPixelsPerUnit: the page pixels of one font unit; aCoverage: the least coverage
    // of a written pixel that the worker's ink threshold takes for ink.
    // aBlurPasses: the 3 x 3 box blurs the page went through, done here too.
    TVerdict Judge(const TCellTruth& aCell, double aPixelsPerUnit, int32_t aCoverage,
                   int32_t aBlurPasses) {
        TVerdict v;
        const FT_UInt index = FT_Get_Char_Index(fFace, FT_ULong(aCell.CodePoint));
        if (index == 0 || FT_Load_Glyph(fFace, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ||
            fFace->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return v;
        v.Mapped = true;
        // The frame: the written glyph with a margin on every side.
        const int32_t margin = std::max(16, aCell.GlyphHeight / 3);
        fWidth = aCell.GlyphWidth + 2 * margin;
        fHeight = aCell.GlyphHeight + 2 * margin;
        std::vector<int32_t> coverage(size_t(fWidth) * size_t(fHeight), 0);
        for (int32_t y = 0; y < aCell.GlyphHeight; ++y)
            for (int32_t x = 0; x < aCell.GlyphWidth; ++x)
                coverage[size_t(y + margin) * size_t(fWidth) + size_t(x + margin)] =
                    uint8_t(aCell.GlyphBitmap[qsizetype(y) * aCell.GlyphWidth + x]);
        for (int32_t pass = 0; pass < aBlurPasses; ++pass) BoxBlur(coverage);
        fWritten.resize(coverage.size());
        for (size_t i = 0; i < coverage.size(); ++i) fWritten[i] = coverage[i] >= aCoverage;
        double wx = 0, wy = 0;
        if (!Centre(fWritten, wx, wy)) return v;

        // First on the written glyph's baseline and pen position, then moved so that
        // the ink centres meet, then nudged by quarter pixels while that helps.
        const double penX = margin - aCell.GlyphLeft, baseY = margin + aCell.GlyphTop;
        Draw(aPixelsPerUnit, penX, baseY);
        double gx = 0, gy = 0;
        if (!Centre(fDrawn, gx, gy)) return v;
        v.BaselineShift = wy - gy;
        double dx = wx - gx, dy = wy - gy;
        Draw(aPixelsPerUnit, penX + dx, baseY + dy);
        double best = IoU();
        for (int step = 0; step < 8; ++step) {
            double bestDx = dx, bestDy = dy;
            for (const auto& [sx, sy] : {std::pair{0.25, 0.0}, {-0.25, 0.0}, {0.0, 0.25}, {0.0, -0.25}}) {
                Draw(aPixelsPerUnit, penX + dx + sx, baseY + dy + sy);
                const double iou = IoU();
                if (iou > best) best = iou, bestDx = dx + sx, bestDy = dy + sy;
            }
            if (bestDx == dx && bestDy == dy) break;
            dx = bestDx, dy = bestDy;
        }
        v.IoU = best;
        return v;
    }

private:
    // The loaded glyph scaled to page pixels, its origin at (aX, aY) of the frame
    // (y down), drawn with FreeType's anti-aliasing renderer.
    void Draw(double aPixelsPerUnit, double aX, double aY) {
        FT_Outline outline{};
        const FT_Outline& source = fFace->glyph->outline;
        FT_Outline_New(fLibrary, FT_UInt(source.n_points), source.n_contours, &outline);
        FT_Outline_Copy(&source, &outline);
        // Units to 26.6 pixels.
        const FT_Fixed scale = FT_Fixed(std::lround(aPixelsPerUnit * 64 * 65536));
        FT_Matrix m;
        m.xx = scale;
        m.xy = 0;
        m.yx = 0;
        m.yy = scale;
        FT_Outline_Transform(&outline, &m);
        FT_Outline_Translate(&outline, FT_Pos(std::lround(aX * 64)), FT_Pos(std::lround((fHeight - aY) * 64)));
        std::vector<uint8_t> coverage(size_t(fWidth) * size_t(fHeight), 0);
        FT_Bitmap bitmap{};
        bitmap.rows = unsigned(fHeight);
        bitmap.width = unsigned(fWidth);
        bitmap.pitch = fWidth;
        bitmap.buffer = coverage.data();
        bitmap.num_grays = 256;
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        FT_Outline_Get_Bitmap(fLibrary, &outline, &bitmap);
        FT_Outline_Done(fLibrary, &outline);
        fDrawn.resize(coverage.size());
        for (size_t i = 0; i < coverage.size(); ++i) fDrawn[i] = coverage[i] >= 128;
    }

    // A 3 x 3 box blur of the frame's coverage, nothing outside it.
    void BoxBlur(std::vector<int32_t>& aCoverage) const {
        std::vector<int32_t> out(aCoverage.size(), 0);
        for (int32_t y = 0; y < fHeight; ++y)
            for (int32_t x = 0; x < fWidth; ++x) {
                int32_t sum = 0;
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx) {
                        const int32_t xx = x + dx, yy = y + dy;
                        if (xx >= 0 && yy >= 0 && xx < fWidth && yy < fHeight)
                            sum += aCoverage[size_t(yy) * size_t(fWidth) + size_t(xx)];
                    }
                out[size_t(y) * size_t(fWidth) + size_t(x)] = sum / 9;
            }
        aCoverage.swap(out);
    }

    double IoU() const {
        int64_t both = 0, either = 0;
        for (size_t i = 0; i < fDrawn.size(); ++i) {
            both += fDrawn[i] & fWritten[i];
            either += fDrawn[i] | fWritten[i];
        }
        return either ? double(both) / double(either) : 0;
    }

    bool Centre(const std::vector<uint8_t>& aInk, double& aX, double& aY) const {
        double sx = 0, sy = 0;
        int64_t n = 0;
        for (int32_t y = 0; y < fHeight; ++y)
            for (int32_t x = 0; x < fWidth; ++x)
                if (aInk[size_t(y) * size_t(fWidth) + size_t(x)]) sx += x + 0.5, sy += y + 0.5, ++n;
        if (n == 0) return false;
        aX = sx / double(n), aY = sy / double(n);
        return true;
    }

    FT_Library fLibrary = nullptr;
    FT_Face fFace = nullptr;
    int32_t fWidth = 0, fHeight = 0;
    std::vector<uint8_t> fWritten, fDrawn;
};

// The least coverage (0..255) of a written pixel whose luminance on the page lies
// below the worker's ink threshold: the page blends the ink into the paper by the
// coverage, and the paper dims the ink with it.
int32_t InkCoverage(const TPageSetup& aSetup, int32_t aThreshold) {
    const double paper = aSetup.Paper;
    const double ink = PixelLuminance(aSetup.Ink) * paper / 255.0;
    const double c = (paper - aThreshold) / (paper - ink);
    return std::clamp(int32_t(std::lround(255 * c)), 1, 255);
}

// Page pixels per font unit: the worker scales a cell pixel to Rows x 2867.2 x 1.25
// x 1.5 units over the grid's height (at the default generation scale of 100 %).
double PixelsPerUnit(const TGeneratedPage& aPage, const TFontTemplate& aTemplate) {
    const double gridHeight = std::hypot(aPage.GridCorners[1].X - aPage.GridCorners[0].X,
                                         aPage.GridCorners[1].Y - aPage.GridCorners[0].Y);
    return gridHeight / (aTemplate.TableRows * 2867.2 * 1.25 * 1.5);
}

TEST_P(EndToEnd, EveryWrittenGlyphMatchesWhatTheGeneratorWrote) {
    TRun& r = RunOf(GetParam());
    REQUIRE_RUN(r);
    TGlyphJudge judge(r.Preview);
    ASSERT_TRUE(judge.Valid());
    double worst = 1, sum = 0, worstShift = 0;
    int32_t judged = 0;
    QString worstCell;
    for (size_t page = 0; page < r.Pages.size(); ++page) {
        const double k = PixelsPerUnit(r.Pages[page], *r.Template);
        for (const TCellTruth& cell : r.Pages[page].Cells) {
            if (!cell.Written) continue;
            const QString what = QStringLiteral("U+%1 (page %2, cell %3,%4)")
                                     .arg(cell.CodePoint, 4, 16, QLatin1Char('0'))
                                     .arg(page + 1)
                                     .arg(cell.Column)
                                     .arg(cell.Row);
            // A turned page's glyphs are turned back level by the worker: each is
            // judged upright.
            const TGlyphJudge::TVerdict v = judge.Judge(cell, k, InkCoverage(r.Setups[page], r.InkThreshold),
                                                        r.Setups[page].BlurPasses);
            EXPECT_TRUE(v.Mapped) << what.toStdString();
            if (!v.Mapped) continue;
            ++judged;
            sum += v.IoU;
            EXPECT_GE(v.IoU, kMinimumIoU) << what.toStdString();
            // On the baseline: within 5 page pixels (about 1/15 of the cap height; the
            // frame's corners are found to a pixel or two, and small glyphs' ink centres
            // move with the threshold), turned pages too.
            EXPECT_LE(std::abs(v.BaselineShift), 5.0) << what.toStdString();
            if (v.IoU < worst) worst = v.IoU, worstCell = what;
            worstShift = std::max(worstShift, std::abs(v.BaselineShift));
        }
    }
    EXPECT_GT(judged, 80);
    std::cout << "[ IoU ] " << GetParam() << ": " << judged << " glyphs, mean " << sum / std::max(judged, 1)
              << ", worst " << worst << " at " << worstCell.toStdString() << ", largest baseline shift " << worstShift
              << " px" << std::endl;
    RecordProperty("worst_iou", std::to_string(worst));
}

// ---------------------------------------------------------------------------
// What finishing makes of the font.

QString SubfamilyOf(TFontSubfamilyStyle aStyle) {
    switch (aStyle) {
    case fsfsRegular: return QStringLiteral("Regular");
    case fsfsItalic: return QStringLiteral("Italic");
    case fsfsBold: return QStringLiteral("Bold");
    case fsfsBoldItalic: return QStringLiteral("Bold Italic");
    default: return QString();
    }
}

// The glyph name a code point maps to in the TrueType file, or empty.
QString GlyphOf(const TRun& aRun, int32_t aCodepoint) {
    return aRun.Facts[QStringLiteral("cmap")].toObject()[QString::number(aCodepoint)].toString();
}

QJsonObject GlyphFacts(const TRun& aRun, const QString& aName) {
    return aRun.Facts[QStringLiteral("glyphs")].toObject()[aName].toObject();
}

double BoxValue(const QJsonObject& aGlyph, int aIndex) {
    return aGlyph[QStringLiteral("box")].toArray()[aIndex].toDouble();
}

// The written cells of a run, by code point.
std::map<int32_t, const TCellTruth*> WrittenCells(const TRun& aRun) {
    std::map<int32_t, const TCellTruth*> cells;
    for (const TGeneratedPage& page : aRun.Pages)
        for (const TCellTruth& cell : page.Cells)
            if (cell.Written) cells[cell.CodePoint] = &cell;
    return cells;
}

// The average ink top of the glyphs of those code points that have contours.
double AverageTop(const TRun& aRun, const QString& aCharacters) {
    double sum = 0;
    int n = 0;
    for (const QChar ch : aCharacters) {
        const QJsonObject g = GlyphFacts(aRun, GlyphOf(aRun, ch.unicode()));
        if (g[QStringLiteral("contours")].toInt() == 0) continue;
        sum += BoxValue(g, 3);
        ++n;
    }
    return n ? sum / n : 0;
}

TEST_P(EndToEnd, NamesAndStyleAreTheFinishedOnes) {
    TRun& r = RunOf(GetParam());
    REQUIRE_RUN(r);
    const TFontSubfamilyStyle style = r.Scenario->Style;
    const QString sub = SubfamilyOf(style);
    const QString full = style == fsfsRegular ? kFontName : kFontName + QLatin1Char(' ') + sub;
    const QString ps = style == fsfsRegular ? QStringLiteral("VellumiteHand")
                                            : QStringLiteral("VellumiteHand-") + QString(sub).remove(QLatin1Char(' '));
    const QJsonObject names = r.Facts[QStringLiteral("names")].toObject();
    EXPECT_EQ(names[QStringLiteral("0")].toString(), kCopyright.trimmed());
    EXPECT_EQ(names[QStringLiteral("1")].toString(), kFontName);
    EXPECT_EQ(names[QStringLiteral("2")].toString(), sub);
    EXPECT_EQ(names[QStringLiteral("4")].toString(), full);
    EXPECT_EQ(names[QStringLiteral("5")].toString(), QStringLiteral("Version 1.00 March 7, 2026, initial release"));
    EXPECT_EQ(names[QStringLiteral("6")].toString(), ps);
    // The run names no maker's site: the description ends at the program's name.
    EXPECT_EQ(names[QStringLiteral("10")].toString(), QStringLiteral("This font was created using Vellumite"));
    // <version>.<build>;V;QZ;<digit 0..8><473 x stored fonts + 317353>;<full name>:Version 1.00
    const QRegularExpression uniqueId(QStringLiteral("^[0-9.]+\\.[0-9]+;V;QZ;[0-8][0-9]{6,};") +
                                      QRegularExpression::escape(full) + QStringLiteral(":Version 1\\.00$"));
    EXPECT_TRUE(uniqueId.match(names[QStringLiteral("3")].toString()).hasMatch())
        << names[QStringLiteral("3")].toString().toStdString();

    const bool bold = style == fsfsBold || style == fsfsBoldItalic;
    const bool italic = style == fsfsItalic || style == fsfsBoldItalic;
    EXPECT_EQ(r.Facts[QStringLiteral("weight")].toInt(), bold ? 700 : 400);
    // The bold and italic bits; the export decides the regular bit by the style-map
    // family names, which a generated font leaves to it.
    EXPECT_EQ(r.Facts[QStringLiteral("selection")].toInt() & 0x21, (bold ? 32 : 0) | (italic ? 1 : 0));
    EXPECT_EQ(r.Facts[QStringLiteral("panoseWeight")].toInt(), bold ? 8 : 6);
    EXPECT_NEAR(r.Facts[QStringLiteral("italicAngle")].toDouble(), italic ? -16.33 : 0, 0.001);
    EXPECT_EQ(r.Facts[QStringLiteral("caretRise")].toInt(), italic ? 24 : 1);
    EXPECT_EQ(r.Facts[QStringLiteral("caretRun")].toInt(), italic ? 7 : 0);

    // The template's ranges and the maker's vendor tag.
    EXPECT_EQ(r.Facts[QStringLiteral("vendor")].toString(), QStringLiteral("QZ  "));
    const QJsonArray ur = r.Facts[QStringLiteral("unicodeRanges")].toArray();
    const QJsonArray cp = r.Facts[QStringLiteral("codePageRanges")].toArray();
    EXPECT_EQ(uint32_t(ur[0].toDouble()), r.Template->ulUnicodeRange1);
    EXPECT_EQ(uint32_t(ur[1].toDouble()), r.Template->ulUnicodeRange2);
    EXPECT_EQ(uint32_t(ur[2].toDouble()), r.Template->ulUnicodeRange3);
    EXPECT_EQ(uint32_t(ur[3].toDouble()), r.Template->ulUnicodeRange4);
    EXPECT_EQ(uint32_t(cp[0].toDouble()), r.Template->ulCodePageRange1);
    EXPECT_EQ(uint32_t(cp[1].toDouble()), r.Template->ulCodePageRange2);
}

TEST_P(EndToEnd, EveryWrittenCellIsAGlyphAndFinishingAddsItsExtras) {
    TRun& r = RunOf(GetParam());
    REQUIRE_RUN(r);
    const std::map<int32_t, const TCellTruth*> written = WrittenCells(r);
    ASSERT_GT(written.size(), 80u);
    QSet<QString> glyphs;
    for (const auto& [codepoint, cell] : written) {
        const QString glyph = GlyphOf(r, codepoint);
        EXPECT_FALSE(glyph.isEmpty()) << std::hex << codepoint;
        EXPECT_GT(GlyphFacts(r, glyph)[QStringLiteral("contours")].toInt(), 0) << std::hex << codepoint;
        EXPECT_FALSE(glyphs.contains(glyph)) << std::hex << codepoint;  // one glyph per cell
        glyphs.insert(glyph);
    }
    // .notdef and space, a glyph per written cell, the twelve accents and the ellipsis.
    const bool period = written.count(0x2E) > 0;
    EXPECT_EQ(r.Facts[QStringLiteral("numGlyphs")].toInt(), int(2 + written.size() + 12 + (period ? 1 : 0)));

    // Case mappings: an unwritten letter takes the written other case's glyph.
    for (int32_t i = 0; i < 26; ++i) {
        const int32_t upper = 'A' + i, lower = 'a' + i;
        const bool hasUpper = written.count(upper), hasLower = written.count(lower);
        if (hasUpper && hasLower) {
            EXPECT_NE(GlyphOf(r, upper), GlyphOf(r, lower)) << char(upper);
        } else if (hasUpper || hasLower) {
            EXPECT_EQ(GlyphOf(r, upper), GlyphOf(r, lower)) << char(upper);
        }
    }
    if (!r.Scenario->Unwritten.isEmpty()) {
        EXPECT_EQ(GlyphOf(r, 'q'), GlyphOf(r, 'Q'));
        EXPECT_EQ(GlyphOf(r, 'Z'), GlyphOf(r, 'z'));
    }

    // Bullet and quotes take the written glyph; nothing else is mapped.
    const std::pair<int32_t, std::vector<int32_t>> aliases[] = {
        {0x2022, {0x00B7, 0x2219}}, {0x0027, {0x2018, 0x2019}}, {0x0022, {0x201C, 0x201D}}};
    QSet<int32_t> expected;
    for (const auto& [codepoint, cell] : written) expected.insert(codepoint);
    for (int32_t i = 0; i < 26; ++i)
        if (written.count('A' + i) || written.count('a' + i)) expected << 'A' + i << 'a' + i;
    for (const auto& [source, targets] : aliases) {
        if (!written.count(source)) continue;
        for (int32_t target : targets) {
            if (written.count(target)) continue;
            EXPECT_EQ(GlyphOf(r, target), GlyphOf(r, source)) << std::hex << target;
            expected << target;
        }
    }
    expected << 0x20 << 0xA0;  // a new font maps both to its space
    for (int32_t accent : {0x0060, 0x00B4, 0x02C6, 0x02DC, 0x00A8, 0x02DA, 0x02DB, 0x00B8, 0x02D8, 0x02C7, 0x02DD, 0x02D9})
        expected << accent;
    if (period) expected << 0x2026;
    QSet<int32_t> mapped;
    for (const QString& key : r.Facts[QStringLiteral("cmap")].toObject().keys()) mapped << key.toInt();
    for (int32_t c : mapped - expected) ADD_FAILURE() << "mapped, not expected: U+" << std::hex << c;
    for (int32_t c : expected - mapped) ADD_FAILURE() << "expected, not mapped: U+" << std::hex << c;
}

TEST_P(EndToEnd, TheAccentsSitBetweenCapitalsAndLowerCaseOrBelowTheBaseline) {
    TRun& r = RunOf(GetParam());
    REQUIRE_RUN(r);
    // Where finishing places the accents: between the average capital and lower-case tops.
    const double cap = AverageTop(r, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    const double x = AverageTop(r, QStringLiteral("acegmnopqrsuvwxyz"));
    const double mid = std::floor((std::round(cap) + std::round(x)) / 2);
    const QJsonObject accents = QJsonDocument::fromJson(RunPythonProgram(QStringLiteral(R"(
import json, sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1]); glyf = f['glyf']
out = {}
for cp, name in f.getBestCmap().items():
    g = glyf[name]; coords = g.getCoordinates(glyf)[0]
    if not coords: continue
    out[str(cp)] = [max(p[0] for p in coords) - min(p[0] for p in coords), max(p[1] for p in coords) - min(p[1] for p in coords)]
print(json.dumps(out))
)"), {QStringLiteral(VELLUMITE_ACCENTS_TTF)}).Output).object();
    for (int32_t accent : {0x0060, 0x00B4, 0x02C6, 0x02DC, 0x00A8, 0x02DA, 0x02DB, 0x00B8, 0x02D8, 0x02C7, 0x02DD, 0x02D9}) {
        const QJsonObject g = GlyphFacts(r, GlyphOf(r, accent));
        ASSERT_GT(g[QStringLiteral("contours")].toInt(), 0) << std::hex << accent;
        // Copied at the generation scale of 100 %: the accents font's own size.
        const QJsonArray size = accents[QString::number(accent)].toArray();
        EXPECT_NEAR(BoxValue(g, 2) - BoxValue(g, 0), size[0].toDouble(), 1) << std::hex << accent;
        EXPECT_NEAR(BoxValue(g, 3) - BoxValue(g, 1), size[1].toDouble(), 1) << std::hex << accent;
        const double centre = g[QStringLiteral("cy")].toDouble();
        if (accent == 0x02DB || accent == 0x00B8) {
            EXPECT_LT(centre, 0) << std::hex << accent;  // ogonek and cedilla hang below
        } else {
            // Moved onto mid when it lay more than 50 units away (rounding aside).
            EXPECT_LE(std::abs(centre - mid), 50 + 2) << std::hex << accent << " centre " << centre << " mid " << mid;
        }
    }
}

TEST_P(EndToEnd, MetricsFollowTheInk) {
    TRun& r = RunOf(GetParam());
    REQUIRE_RUN(r);
    const int32_t upem = r.Facts[QStringLiteral("upem")].toInt();
    EXPECT_EQ(upem, 2048);
    // Cap height and x-height: the ink tops of H and x.
    EXPECT_NEAR(r.Facts[QStringLiteral("capHeight")].toDouble(), BoxValue(GlyphFacts(r, GlyphOf(r, 'H')), 3), 1);
    EXPECT_NEAR(r.Facts[QStringLiteral("xHeight")].toDouble(), BoxValue(GlyphFacts(r, GlyphOf(r, 'x')), 3), 1);
    // The horizontal header reaches around all ink.
    double top = 0, bottom = 0;
    const QJsonObject glyphs = r.Facts[QStringLiteral("glyphs")].toObject();
    for (const QString& name : glyphs.keys()) {
        const QJsonObject g = glyphs[name].toObject();
        if (g[QStringLiteral("contours")].toInt() == 0) continue;
        top = std::max(top, BoxValue(g, 3));
        bottom = std::min(bottom, BoxValue(g, 1));
    }
    EXPECT_GE(r.Facts[QStringLiteral("ascent")].toDouble(), top - 1);
    EXPECT_LE(r.Facts[QStringLiteral("descent")].toDouble(), bottom + 1);

    // The space is at least 0.725 of the lower-case height, at most 0.8 em.
    const double x = AverageTop(r, QStringLiteral("acegmnopqrsuvwxyz"));
    const QJsonObject space = GlyphFacts(r, GlyphOf(r, 0x20));
    EXPECT_EQ(space[QStringLiteral("contours")].toInt(), 0);
    EXPECT_GE(space[QStringLiteral("advance")].toDouble(), std::min(0.725 * x, 0.8 * upem) - 2);
    EXPECT_LE(space[QStringLiteral("advance")].toDouble(), std::round(0.8 * upem));

    // Optical spacing replaced the first bearings (60 and 80) of the letters, and the
    // bearings it chose are those of a text face: small against the em.
    int32_t initial = 0, letters = 0;
    for (int32_t c = 'a'; c <= 'z'; ++c) {
        const QJsonObject g = GlyphFacts(r, GlyphOf(r, c));
        if (g[QStringLiteral("contours")].toInt() == 0) continue;
        const double lsb = g[QStringLiteral("lsb")].toDouble();
        const double rsb = g[QStringLiteral("advance")].toDouble() - BoxValue(g, 2);
        ++letters;
        initial += lsb == 60 && rsb == 80;
        // (A j's tail may reach far back under the letter before it.)
        EXPECT_GT(lsb, -0.25 * upem) << char(c);
        EXPECT_LT(lsb, 0.2 * upem) << char(c);
        EXPECT_GT(rsb, -0.1 * upem) << char(c);
        EXPECT_LT(rsb, 0.2 * upem) << char(c);
    }
    EXPECT_EQ(letters, 26);
    EXPECT_LT(initial, 3);

    // The ellipsis: three of the period's dots side by side on the period's line.
    if (!GlyphOf(r, 0x2E).isEmpty()) {
        const QJsonObject dot = GlyphFacts(r, GlyphOf(r, 0x2E));
        const QJsonObject dots = GlyphFacts(r, GlyphOf(r, 0x2026));
        EXPECT_EQ(dots[QStringLiteral("contours")].toInt(), 3 * dot[QStringLiteral("contours")].toInt());
        const double w = BoxValue(dot, 2) - BoxValue(dot, 0), h = BoxValue(dot, 3) - BoxValue(dot, 1);
        const double width = BoxValue(dots, 2) - BoxValue(dots, 0);
        EXPECT_GT(width, 3.0 * w);
        EXPECT_LT(width, 4.6 * w);
        EXPECT_NEAR(dots[QStringLiteral("cy")].toDouble(), dot[QStringLiteral("cy")].toDouble(), h / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Template, EndToEnd,
                         ::testing::Values("basic", "basic-scanned", "extended", "extended-tiff"), ScenarioName);


// A page photographed at an angle gives the glyphs of the same page scanned straight:
// each written glyph is judged against what the generator wrote, as above, on both
// runs. The photographed page's glyphs cover the written ones nearly as well (their mean
// IoU within 0.02 of the straight page's) and sit on the straight page's baseline: each
// row's glyphs within half a pixel of it on average. A glyph's own ink centre moves with
// how its outline was traced (a third of a pixel on average, at most a pixel and a
// half); placed by plain interpolation between the frame's corners, whole rows of such
// a page land several pixels off, more the farther down the page.
TEST(EndToEndPhotographed, AKeystonedTurnedPageGivesTheStraightPagesGlyphs) {
    TRun& straight = RunOf("basic");
    REQUIRE_RUN(straight);
    TRun& photographed = RunOf("basic-photographed");
    REQUIRE_RUN(photographed);
    TGlyphJudge straightJudge(straight.Preview), photographedJudge(photographed.Preview);
    ASSERT_TRUE(straightJudge.Valid());
    ASSERT_TRUE(photographedJudge.Valid());
    ASSERT_EQ(straight.Pages.size(), photographed.Pages.size());
    double straightSum = 0, photographedSum = 0, worstShift = 0, shiftSum = 0, worstRow = 0;
    int32_t judged = 0;
    QString worstCell;
    for (size_t page = 0; page < straight.Pages.size(); ++page) {
        // The written glyphs are the straight page's: both runs' glyphs are judged at
        // its scale.
        const double k = PixelsPerUnit(straight.Pages[page], *straight.Template);
        const std::vector<TCellTruth>& cells = straight.Pages[page].Cells;
        ASSERT_EQ(cells.size(), photographed.Pages[page].Cells.size());
        std::map<int32_t, std::pair<double, int32_t>> rows;  // signed shifts and glyphs per row
        for (const TCellTruth& cell : cells) {
            if (!cell.Written) continue;
            const QString what = QStringLiteral("U+%1 (cell %2,%3)")
                                     .arg(cell.CodePoint, 4, 16, QLatin1Char('0'))
                                     .arg(cell.Column)
                                     .arg(cell.Row);
            const TGlyphJudge::TVerdict s =
                straightJudge.Judge(cell, k, InkCoverage(straight.Setups[page], straight.InkThreshold), 0);
            const TGlyphJudge::TVerdict p =
                photographedJudge.Judge(cell, k, InkCoverage(photographed.Setups[page], photographed.InkThreshold), 0);
            EXPECT_TRUE(s.Mapped && p.Mapped) << what.toStdString();
            if (!s.Mapped || !p.Mapped) continue;
            ++judged;
            straightSum += s.IoU;
            photographedSum += p.IoU;
            const double shift = p.BaselineShift - s.BaselineShift;
            EXPECT_LE(std::abs(shift), 1.5) << what.toStdString();
            rows[cell.Row].first += shift;
            rows[cell.Row].second += 1;
            shiftSum += std::abs(shift);
            if (std::abs(shift) > worstShift) worstShift = std::abs(shift), worstCell = what;
        }
        for (const auto& [row, sum] : rows) {
            const double mean = sum.first / sum.second;
            EXPECT_LE(std::abs(mean), 0.5) << "row " << row;
            worstRow = std::max(worstRow, std::abs(mean));
        }
    }
    ASSERT_GT(judged, 80);
    const double straightMean = straightSum / judged, photographedMean = photographedSum / judged;
    EXPECT_GE(photographedMean, straightMean - 0.02);
    EXPECT_LE(shiftSum / judged, 0.5);
    std::cout << "[ photographed ] " << judged << " glyphs, mean IoU " << photographedMean << " against "
              << straightMean << " straight; against the straight page's baseline: rows within " << worstRow
              << " px, glyphs " << shiftSum / judged << " px on average, at most " << worstShift << " px ("
              << worstCell.toStdString() << ")" << std::endl;
}

// A sample text of the extended font drawn by HarfBuzz, kept in the build folder for
// people to look at; HarfBuzz's shaper finds a glyph for every character of it.
TEST(EndToEndPicture, HarfBuzzDrawsASampleTextOfTheGeneratedFont) {
    TRun& r = RunOf("extended");
    REQUIRE_RUN(r);
    const QString text = QStringLiteral("Sphinx of black quartz, judge my vow! \u00C0 \u00E7\u00E9 \u00D1\u00F8\u0142 "
                                        "\u00DF 0123456789 (\u20AC12.50) \u2026");
    QProcess shape;
    shape.start(QStringLiteral("hb-shape"), {QStringLiteral("--no-glyph-names"), QStringLiteral("--no-positions"),
                                             QStringLiteral("--no-clusters"), r.TtfPath, text});
    ASSERT_TRUE(shape.waitForFinished(kWaitBoundMs));
    ASSERT_EQ(shape.exitCode(), 0) << shape.readAllStandardError().toStdString();
    const QString glyphs = QString::fromUtf8(shape.readAllStandardOutput()).trimmed();
    // "[12|40|...]": no .notdef (glyph 0) among them.
    const QStringList ids = glyphs.mid(1, glyphs.size() - 2).split(QLatin1Char('|'));
    EXPECT_EQ(ids.size(), text.size()) << glyphs.toStdString();
    EXPECT_FALSE(ids.contains(QStringLiteral("0"))) << glyphs.toStdString();

    const QString folder = QStringLiteral(VELLUMITE_ARTEFACTS_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString picture = folder + QStringLiteral("/end_to_end_sample.png");
    QFile::remove(picture);
    QProcess view;
    view.start(QStringLiteral("hb-view"), {QStringLiteral("--font-size=72"), QStringLiteral("--margin=24"),
                                           QStringLiteral("--output-format=png"), QStringLiteral("--output-file=") + picture,
                                           r.TtfPath, text});
    ASSERT_TRUE(view.waitForFinished(kWaitBoundMs));
    ASSERT_EQ(view.exitCode(), 0) << view.readAllStandardError().toStdString();
    const QByteArray png = ReadAll(picture);
    EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    TBitmap32 drawn;
    LoadBitmapFromBytes(png, drawn);
    // Wide and line-high, with ink in it.
    EXPECT_GT(drawn.Width(), 1000);
    EXPECT_GT(drawn.Height(), 72);
    int64_t ink = 0;
    for (int32_t y = 0; y < drawn.Height(); ++y)
        for (int32_t x = 0; x < drawn.Width(); ++x) ink += PixelLuminance(drawn.Pixel(x, y)) < 128;
    EXPECT_GT(ink, 5000);
}

// Add Kerning as the program runs it, on the generated basic font: HarfBuzz, shaping
// the saved file, moves the second glyph of "AV", "To" and "Wa" by exactly the value
// of the class pair that holds the two letters, and the file without kerning shapes
// them at their plain advances.
QJsonArray HarfBuzzGlyphs(const QString& aPath, const QString& aText) {
    QProcess shape;
    shape.start(QStringLiteral("hb-shape"), {QStringLiteral("--output-format=json"), QStringLiteral("--no-glyph-names"),
                                             aPath, aText});
    if (!shape.waitForFinished(kWaitBoundMs) || shape.exitCode() != 0) {
        ADD_FAILURE() << shape.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(shape.readAllStandardOutput()).array();
}

// The other checks share the font: it leaves as it came.
struct TEmptyLayoutAfterwards {
    TFontContainer& Font;
    ~TEmptyLayoutAfterwards() {
        Font.BeginUpdate();
        FeatureSetOf(Font).Clear(true);
        Font.OpenTypeFeaturesChanged();
        Font.EndUpdate(true);
    }
};

// Add Kerning as the program runs it, its lookup installed in the font; nullptr when
// the run did not complete.
TGPOSPairLookup* AddKerning(TFontContainer& aFont) {
    TOpenTypeFeatureSet& featureSet = FeatureSetOf(aFont);
    TOpticalMetrics metrics(&aFont, aFont.FontMasters()->DefaultMaster());
    SetupAutoKernMetrics(metrics, TKernAutoKernSettings());
    std::unique_ptr<TGPOSPairLookup> lookup = NewAutoKernLookup(featureSet);
    TGPOSPairLookup* kerning = lookup.get();
    TOpticalKerningThread thread;
    thread.OpticalMetrics = &metrics;
    thread.Lookup = kerning;
    aFont.BeginUpdate();
    const bool completed = thread.ExecuteByVellumite();
    if (completed) InstallAutoKernLookup(featureSet, std::move(lookup));
    aFont.OpenTypeFeaturesChanged();
    aFont.EndUpdate(true);
    return completed ? kerning : nullptr;
}

// The kerning's value for two characters: the pair whose classes hold them (0: none).
int KerningOf(TFontContainer& aFont, const TGPOSPairLookup& aKerning, int32_t aFirst, int32_t aSecond) {
    TGlyphContainer *first = nullptr, *second = nullptr;
    if (!aFont.GlyphByCodepoint(aFirst, first) || !aFont.GlyphByCodepoint(aSecond, second)) return 0;
    for (const auto& p : static_cast<TGPOSPairLookupSub*>(aKerning.SubTables().Items(0))->Items())
        if (p->ClassFirst()->Glyphs().IndexOf(first) >= 0 && p->ClassSecond()->Glyphs().IndexOf(second) >= 0)
            return int(p->LayersFirst().DefaultMaster()->Value().XAdvance());
    return 0;
}

// Add Kerning run on the generated basic font as the program runs it: the font had no
// layout before, and has none again after the test.
class EndToEndKerning : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_RUN(Run);
        ASSERT_EQ(FeatureSetOf(Font()).Lookups().Count(), 0);
        fEmptyAfterwards.reset(new TEmptyLayoutAfterwards{Font()});
        Kerning = AddKerning(Font());
        ASSERT_NE(Kerning, nullptr);
    }
    TFontContainer& Font() { return *Run.Font(); }

    TRun& Run = RunOf("basic");
    TGPOSPairLookup* Kerning = nullptr;

private:
    vellumite::testing::TCharacterDataScope fData;
    std::unique_ptr<TEmptyLayoutAfterwards> fEmptyAfterwards;
};

TEST_F(EndToEndKerning, HarfBuzzKernsTheGeneratedFontAfterAddKerning) {
    TFontContainer& font = Font();
    TGPOSPairLookup* kerning = Kerning;
    const auto& pairs = static_cast<TGPOSPairLookupSub*>(kerning->SubTables().Items(0))->Items();
    ASSERT_GT(pairs.Count(), 0);

    const QString kerned = WorkFolder().filePath(QStringLiteral("kerned.ttf"));
    QString message;
    ASSERT_TRUE(TFontGenerationRun::SaveTrueType(font, kerned, message)) << message.toStdString();

    for (const QString& text : {QStringLiteral("AV"), QStringLiteral("To"), QStringLiteral("Wa")}) {
        const QJsonArray plain = HarfBuzzGlyphs(Run.TtfPath, text), withKerning = HarfBuzzGlyphs(kerned, text);
        ASSERT_EQ(plain.size(), 2) << text.toStdString();
        ASSERT_EQ(withKerning.size(), 2) << text.toStdString();
        const int value = KerningOf(font, *kerning, text[0].unicode(), text[1].unicode());
        EXPECT_NE(value, 0) << text.toStdString();
        const int plainAdvance = plain[0].toObject()[QStringLiteral("ax")].toInt();
        EXPECT_EQ(withKerning[0].toObject()[QStringLiteral("ax")].toInt() - plainAdvance, value) << text.toStdString();
        EXPECT_EQ(withKerning[1].toObject()[QStringLiteral("ax")].toInt(), plain[1].toObject()[QStringLiteral("ax")].toInt())
            << text.toStdString();
        std::cout << text.toStdString() << ": " << plainAdvance << " kerned by " << value << "\n";
    }
}

// A page sheared out of its rectangle is refused with error 8; the run still ends
// with its finished report and leaves the new font as it began.
TEST(EndToEndErrors, AShearedPageFailsWithError8) {
    if (HandwritingFontPath().isEmpty()) GTEST_SKIP() << "no handwriting font installed";
    const TFontTemplate* t = TemplateNamed(QStringLiteral("Basic Character Set"));
    ASSERT_NE(t, nullptr);
    TPageSetup setup;
    setup.Dpi = 300;
    setup.ShearDegrees = 3;
    setup.Cells = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
    TRun r;
    r.Template = t;
    r.Pages.push_back(GeneratePage(*t, setup));
    Generate(r, &r.Pages[0].Image, {}, fsfsRegular);
    ASSERT_EQ(r.Errors.size(), 1u);
    EXPECT_EQ(r.Errors[0].Code, 8);
    EXPECT_EQ(r.Errors[0].Page, 1);
    EXPECT_EQ(r.Errors[0].Message, QStringLiteral("Unable to process the template. Please make sure it is a rectangular "
                                                  "shape that is clearly visible and not interrupted."));
    EXPECT_EQ(r.Finished, 1);
    EXPECT_EQ(r.GlyphCount(), 2);

    // The same page, level, is read.
    setup.ShearDegrees = 0;
    TRun level;
    level.Template = t;
    level.Pages.push_back(GeneratePage(*t, setup));
    Generate(level, &level.Pages[0].Image, {}, fsfsRegular);
    for (const TErrorReport& e : level.Errors) ADD_FAILURE() << e.Code << ": " << e.Message.toStdString();
    EXPECT_EQ(level.Finished, 1);
    EXPECT_GE(level.GlyphCount(), 2 + 6);
}

// Add Kerning evens the spacing of text. Over the neighbouring letters of the program's
// sample texts, each pair's optical error (how far the pair's distance stands from the
// one the optical measure finds right, in font units) spreads less after the kerning
// than before, and no letter beside itself ("ll", "ff", "ss") moves by more than 2 % of
// the em: a doubled letter is spaced by its bearings.
TEST_F(EndToEndKerning, AddKerningEvensTheSampleTextsAndLeavesDoubledLettersAlone) {
    TFontContainer& font = Font();
    TGPOSPairLookup* lookup = Kerning;
    const auto kerning = [&](int32_t aFirst, int32_t aSecond) { return KerningOf(font, *lookup, aFirst, aSecond); };
    // The optical error of a pair as the font spaces it, kerning aside; false when the
    // measure finds nothing.
    TOpticalMetrics judge(&font, font.FontMasters()->DefaultMaster());
    SetupAutoKernMetrics(judge, TKernAutoKernSettings());
    judge.SetRasterHeight(TOpticalMetrics::kRasterHeight);
    const auto error = [&](int32_t aFirst, int32_t aSecond, double& aError) {
        TGlyphContainer *first = nullptr, *second = nullptr;
        if (!font.GlyphByCodepoint(aFirst, first) || !font.GlyphByCodepoint(aSecond, second)) return false;
        const TKernPair* wanted = judge.KernValueOfChars(aFirst, aSecond);
        if (!wanted || !wanted->Found) return false;
        aError = wanted->Value - first->Layers().DefaultMaster()->Metrics().IntValueRSB() -
                 second->Layers().DefaultMaster()->Metrics().IntValueLSB();
        return true;
    };

    TSampleList samples(atVellumite);
    samples.RestoreDefaults();
    std::vector<double> before, after;
    QSet<int32_t> letters;
    for (const auto& sample : samples) {
        const QString& text = sample->Text();
        for (int i = 0; i + 1 < text.size(); ++i) {
            const QChar a = text[i], b = text[i + 1];
            if (!a.isLetter() || !b.isLetter() || a.isSurrogate() || b.isSurrogate()) continue;
            double e = 0;
            if (!error(a.unicode(), b.unicode(), e)) continue;
            letters << a.unicode() << b.unicode();
            before.push_back(e);
            after.push_back(e - kerning(a.unicode(), b.unicode()));
        }
    }
    ASSERT_GT(before.size(), 500u);
    const auto spread = [](const std::vector<double>& aValues) {
        double mean = 0, squares = 0;
        for (const double v : aValues) mean += v / double(aValues.size());
        for (const double v : aValues) squares += (v - mean) * (v - mean);
        return std::sqrt(squares / double(aValues.size()));
    };
    std::cout << "optical error spread over " << before.size() << " pairs: " << spread(before) << " before, "
              << spread(after) << " after\n";
    EXPECT_LT(spread(after), 0.9 * spread(before));
    const int32_t limit = font.UnitsPerEm() / 50;
    int32_t widest = 0;
    for (const int32_t c : letters) {
        EXPECT_LE(std::abs(kerning(c, c)), limit) << QString(QChar(c)).toStdString();
        widest = std::max(widest, std::abs(kerning(c, c)));
    }
    std::cout << "largest kerning of a letter beside itself: " << widest << " of " << font.UnitsPerEm() << "\n";
}

} // namespace
} // namespace vellumite
