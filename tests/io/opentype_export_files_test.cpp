// The files an export writes and what it reports on the way: the names of the files
// of a folder export (named instances, variable-font definitions, the definition made
// up for a discrete axis), progress over several fonts, the overlap report and the
// hinter's range, the hinting step's choices (symbol fonts, CFF outlines, the symbol
// mode, an abort while the hinter runs), and the temporary files of the desktop and
// web exports. Every font file written is judged by all the peers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <utility>
#include <vector>

#include "designspace/variable_fonts.h"
#include "designspace/variation_axes.h"
#include "font/design_space_test_font.h"
#include "io/export_sample_document.h"
#include "io/exported_font_peers.h"
#include "io/opentype_exporter.h"
#include "tables/sfnt_fixture.h"

namespace vellumite {
namespace {

using exportpeers::Expect;
using exportpeers::PeersAccept;
using exportpeers::TPeerExpectation;
using namespace exportsample;

TPeerExpectation QuillPeers(const QString& aStyle, const QString& aFullName)
{
    return Expect(QStringLiteral("Quill Test"), aStyle, aFullName, QStringLiteral("AoH|"), QStringLiteral("[2|3|5|4]"));
}

QStringList FilesIn(const QString& aFolder)
{
    return QDir(aFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// fontTools' answer for a font file: its fvar axes (or "static") and the advance of "H".
QString AxesAndAdvance(const QString& aPath)
{
    QString out;
    const bool ok = RunPython(QStringLiteral(R"PY(
from fontTools.ttLib import TTFont
f = TTFont('%1')
axes = ' '.join(a.axisTag for a in f['fvar'].axes) if 'fvar' in f else 'static'
print(axes, f['hmtx'][f.getGlyphOrder()[5]][0])
)PY").arg(aPath), out);
    return ok ? out : QStringLiteral("fontTools failed: ") + out;
}

// ExportToFolder of a document at its default master into a folder of its own.
struct TFolderExport {
    QTemporaryDir Dir;
    TCustomTTFExportOptions Options;
    TOpenTypeExporter Exporter;

    TFolderExport(TFontContainer& aFont, TExportVar aExportVar)
        : Exporter(&aFont, &Options, aFont.FontMasters()->DefaultMaster())
    {
        Options.ExportVar = aExportVar;
    }
    void Run() { Exporter.ExportToFolder(Dir.path()); }
    QStringList Files() const { return FilesIn(Dir.path()); }
    QString filePath(const QString& aName) const { return Dir.filePath(aName); }
};

// The temporary folder of the process, pointed at a private folder for one test.
class TPrivateTempFolder {
public:
    TPrivateTempFolder() : fOld(qgetenv("TMPDIR")) { qputenv("TMPDIR", fDir.path().toUtf8()); }
    ~TPrivateTempFolder()
    {
        if (fOld.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", fOld);
    }
    QStringList Files() const { return FilesIn(fDir.path()); }
    QString Path() const { return fDir.path(); }

private:
    QTemporaryDir fDir;
    QByteArray fOld;
};

// ---- folder exports ----

// The variable sample with its Regular instance and a Bold one at the Bold master.
struct TInstancesSample : TVariableSample {
    TVarInstance* BoldInstance = nullptr;
    TInstancesSample()
    {
        BoldInstance = Font.AddVarInstance();
        BoldInstance->Coordinates().Assign(Bold->Coordinates());
        BoldInstance->StyleName().ForceName(QStringLiteral("Bold"));
        BoldInstance->NameFontFamily().ForceName(QStringLiteral("Quill Test"));
        BoldInstance->NameFontSubfamily().ForceName(QStringLiteral("Bold"));
        BoldInstance->NameFullFontName().ForceName(QStringLiteral("Quill Test Bold"));
        BoldInstance->NamePostScript().ForceName(QStringLiteral("QuillTest-Bold"));
        BoldInstance->SetInclude(true);
    }
};

TEST(ExportFolder, AllInstancesWritesOneFilePerIncludedInstance)
{
    TInstancesSample doc;
    TVarInstance* medium = doc.Font.AddVarInstance();
    TVarCoordinates between;
    between.Add(550);
    medium->Coordinates().Assign(between);
    medium->StyleName().ForceName(QStringLiteral("Medium"));
    medium->SetInclude(false);
    TFolderExport dir(doc.Font, evAllInstances);
    dir.Run();
    EXPECT_EQ(dir.Files().join(',').toStdString(), "QuillTest-Bold.ttf,QuillTest-Regular.ttf");
    EXPECT_EQ(AxesAndAdvance(dir.filePath("QuillTest-Regular.ttf")).toStdString(), "static 700");
    EXPECT_EQ(AxesAndAdvance(dir.filePath("QuillTest-Bold.ttf")).toStdString(), "static 900");
    EXPECT_TRUE(PeersAccept(ReadAll(dir.filePath("QuillTest-Regular.ttf")), QuillPeers("Regular", "Quill Test")));
    EXPECT_TRUE(PeersAccept(ReadAll(dir.filePath("QuillTest-Bold.ttf")), QuillPeers("Bold", "Quill Test Bold")));
}

TEST(ExportFolder, AllMastersTakesEachMasterEvenWithoutNames)
{
    TVariableSample doc;
    doc.Font.FontMasters()->DefaultMaster()->SetName(QString());
    doc.Bold->SetName(QString());
    TFolderExport dir(doc.Font, evAllMasters);
    dir.Run();
    const QStringList written = dir.Exporter.WrittenFiles();
    ASSERT_EQ(written.size(), 2);
    QStringList advances;
    for (const QString& file : dir.Files()) advances << AxesAndAdvance(dir.filePath(file));
    advances.sort();
    EXPECT_EQ(advances.join(',').toStdString(), "static 700,static 900");
}

struct TDefinitionCase {
    const char* Name;
    const char* FileName;
    // A subset of the weight axis: the file is variable.
    bool Weight;
    const char* Written;
    const char* Axes;
};

TEST(ExportFolder, DefinitionsNameTheirFiles)
{
    const std::vector<TDefinitionCase> cases = {
        {"Upright", " Quill Upright.ttf ", true, "Quill Upright.ttf", "wght 700"},
        {" Narrow ", "", false, "Narrow.ttf", "static 700"},
        {"", "  ", false, "Font.ttf", "static 700"},
    };
    TVariableSample doc;
    for (const TDefinitionCase& c : cases) {
        TVFVariableFont* definition = doc.Font.VariableFonts().AddVariableFont();
        definition->SetName(QString::fromLatin1(c.Name));
        definition->SetFileName(QString::fromLatin1(c.FileName));
        if (c.Weight) definition->AddSubset()->SetName(doc.Font.VariationAxes()[0]->Names->DefaultName());
    }
    TFolderExport dir(doc.Font, evVariable);
    dir.Run();
    EXPECT_EQ(dir.Files().join(',').toStdString(), "Font.ttf,Narrow.ttf,Quill Upright.ttf");
    for (const TDefinitionCase& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.Written));
        EXPECT_EQ(AxesAndAdvance(path).toStdString(), c.Axes) << c.Written;
        EXPECT_TRUE(PeersAccept(ReadAll(path), QuillPeers("Regular", "Quill Test"))) << c.Written;
    }
}

TEST(ExportFolder, EachDefinitionIsNamedAfterItselfAlone)
{
    // Both cuts move the default to Bold, where no named instance stands: each font is
    // named after its definition, and nothing of the first reaches the second.
    TVariableSample doc;
    for (const char* name : {"Heavy", "Black"}) {
        TVFVariableFont* definition = doc.Font.VariableFonts().AddVariableFont();
        definition->SetName(QString::fromLatin1(name));
        TVFSubset* weight = definition->AddSubset();
        weight->SetName(doc.Font.VariationAxes()[0]->Names->DefaultName());
        weight->SetUserDefault(700);
    }
    TFolderExport dir(doc.Font, evVariable);
    dir.Run();
    EXPECT_EQ(dir.Files().join(',').toStdString(), "Black.ttf,Heavy.ttf");
    for (const char* name : {"Heavy", "Black"}) {
        const QString style = QString::fromLatin1(name);
        const QByteArray font = ReadAll(dir.filePath(style + ".ttf"));
        EXPECT_TRUE(PeersAccept(font, QuillPeers(style, "Quill Test " + style))) << name;
    }
}

// The sample over weight 400..700 (continuous), width 75..100 (continuous) and, when
// asked, a discrete italic axis 0..1; masters at Bold and at Condensed.
struct TThreeAxisSample : TSampleDocument {
    explicit TThreeAxisSample(bool aDiscreteItalic)
    {
        Font.BeginUpdate();
        testing::AddAxis(Font, "wght", 400, 400, 700);
        testing::AddAxis(Font, "wdth", 75, 100, 100);
        if (aDiscreteItalic) testing::AddAxis(Font, "ital", 0, 0, 1)->axisDiscrete = true;
        TVarTuple bold{1, 0}, condensed{0, -1};
        if (aDiscreteItalic) {
            bold.Add(0);
            condensed.Add(0);
        }
        TFontMaster* boldMaster = Font.FontMasters()->AddMaster(bold);
        boldMaster->SetName(QStringLiteral("Bold"));
        TFontMaster* condensedMaster = Font.FontMasters()->AddMaster(condensed);
        condensedMaster->SetName(QStringLiteral("Condensed"));
        for (size_t i = 0; i < SampleGlyphs().size(); ++i) {
            TDocGlyph data = SampleGlyphs()[i];
            FillLayer(*Font[2 + static_cast<int32_t>(i)], condensedMaster, data);
            if (QLatin1String(data.Name) == QLatin1String("H")) data.Width = 900;
            FillLayer(*Font[2 + static_cast<int32_t>(i)], boldMaster, data);
        }
        Font.EndUpdate(false);
    }
};

struct TMadeUpCase {
    bool DiscreteItalic;
    const char* Written;
    const char* Axes;
};

class MadeUpDefinition : public ::testing::TestWithParam<TMadeUpCase> {};

TEST_P(MadeUpDefinition, OnlyForADiscreteAxis)
{
    const TMadeUpCase& c = GetParam();
    TThreeAxisSample doc(c.DiscreteItalic);
    ASSERT_EQ(doc.Font.VariableFonts().Count(), 0);
    TFolderExport dir(doc.Font, evVariable);
    dir.Run();
    EXPECT_EQ(dir.Files().join(',').toStdString(), c.Written);
    const QString path = dir.filePath(QString::fromLatin1(c.Written));
    EXPECT_EQ(AxesAndAdvance(path).toStdString(), c.Axes);
    EXPECT_TRUE(PeersAccept(ReadAll(path), QuillPeers("Regular", "Quill Test")));
    // The source keeps no definition.
    EXPECT_EQ(doc.Font.VariableFonts().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MadeUpDefinition,
    ::testing::Values(
        // One definition named after the font, with a subset for each continuous axis.
        TMadeUpCase{true, "Quill Test.ttf", "wght wdth 700"},
        // No definition: the whole design space under a generated name.
        TMadeUpCase{false, "QuillTest-VF.ttf", "wght wdth 700"}));

// ---- progress ----

struct TReport {
    QString Activity;
    int32_t Percentage;
    bool Forced;
};

std::vector<TReport>* Collect(TOpenTypeExporter& aExporter, std::vector<TReport>& aReports)
{
    aExporter.SetOnProgress([&aReports](TObjectEx*, const QString& aActivity, int32_t aPercentage, bool aForced) {
        aReports.push_back({aActivity, aPercentage, aForced});
    });
    return &aReports;
}

TEST(ExportProgress, TheSecondOfTwoInstancesRunsFromHalfway)
{
    TInstancesSample doc;
    doc.Font.GetDefaultVarInstance()->SetInclude(false);
    TFolderExport dir(doc.Font, evAllInstances);
    std::vector<TReport> reports;
    Collect(dir.Exporter, reports);
    dir.Run();
    EXPECT_EQ(dir.Files().join(',').toStdString(), "QuillTest-Bold.ttf");
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().Percentage, 50);
    EXPECT_EQ(reports.front().Activity.toStdString(), "Preparing font for export...");
    EXPECT_EQ(reports.back().Percentage, 100);
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].Percentage, reports[i - 1].Percentage);
    // "Export font data" at 71 of the second font: (100 + 71) div 2.
    bool exportData = false;
    for (const TReport& r : reports) exportData |= r.Activity == QLatin1String("Export font data") && r.Percentage == 85;
    EXPECT_TRUE(exportData);
}

TEST(ExportProgress, TheOverlapReportIsNotForced)
{
    TSampleDocument doc;
    TCustomTTFExportOptions options;
    options.ContourAction = conRemoveOverlap;
    TOpenTypeExporter exporter(&doc.Font, &options, doc.Font.FontMasters()->DefaultMaster());
    std::vector<TReport> reports;
    Collect(exporter, reports);
    TMemoryStream stream;
    exporter.ExportToStream(stream);
    QStringList overlap;
    for (const TReport& r : reports) {
        // The report at 9 that follows has no text of its own: it repeats the last one.
        if (r.Percentage == 8) {
            EXPECT_FALSE(r.Forced);
            overlap << r.Activity;
        } else {
            EXPECT_TRUE(r.Forced) << r.Activity.toStdString();
        }
    }
    EXPECT_EQ(overlap.join('|').toStdString(),
              "Removing overlap glyph 0 (.notdef)|Removing overlap glyph 1 (space)|Removing overlap glyph 2 (A)|"
              "Removing overlap glyph 3 (o)|Removing overlap glyph 4 (bar)|Removing overlap glyph 5 (H)");
    EXPECT_TRUE(PeersAccept(stream.Bytes(), QuillPeers("Regular", "Quill Test")));
}

// ---- hinting ----

// A hinter that records what it is asked, reports progress and copies the font.
struct TRecordingHinter {
    int Calls = 0;
    TAutoHintRequest Seen;
    TAutoHintStep Step()
    {
        return [this](const TAutoHintRequest& r) {
            ++Calls;
            Seen = r;
            for (const int32_t p : {0, 50, 100}) r.OnProgress(p);
            QFile::remove(r.OutputFileName);
            QFile::copy(r.InputFileName, r.OutputFileName);
            return TAutoHintResult{0, QString()};
        };
    }
};

// "o" as a ring aHeight units high.
void SetOHeight(TSampleDocument& aDoc, int32_t aHeight)
{
    aDoc.Font.BeginUpdate();
    FillLayer(*aDoc.Font[3], aDoc.Font.FontMasters()->DefaultMaster(),
              {"o", 'o', 520,
               {{{100, 0, true}, {100, double(aHeight), true}, {400, double(aHeight), true}, {400, 0, true}},
                {{200, 100, true}, {300, 100, true}, {300, double(aHeight - 100), true}, {200, double(aHeight - 100), true}}}});
    aDoc.Font.EndUpdate(false);
}

struct THintingCase {
    const char* Name;
    bool Symbol;
    bool AsCFF;
    int32_t OHeight;
    // The hinter is run, and in symbol mode.
    bool Called;
    bool SymbolMode;
    TTTFEIncludeHinting After;
};

class HintingStep : public ::testing::TestWithParam<THintingCase> {};

TEST_P(HintingStep, RunsForTrueTypeOutlinesOfTextFonts)
{
    const THintingCase& c = GetParam();
    TPrivateTempFolder temp;
    TSampleDocument doc(QStringLiteral("Regular"), c.Symbol);
    SetOHeight(doc, c.OHeight);
    QTemporaryDir dir;
    TCustomTTFExportOptions options;
    options.IncludeHinting = tsvAlways;
    options.ExportAsCFF = c.AsCFF;
    TOpenTypeExporter exporter(&doc.Font, &options, doc.Font.FontMasters()->DefaultMaster());
    TRecordingHinter hinter;
    exporter.SetAutoHintStep(hinter.Step());
    std::vector<TReport> reports;
    Collect(exporter, reports);
    const QString path = dir.filePath(c.AsCFF ? "Quill.otf" : "Quill.ttf");
    exporter.ExportToFile(path);
    EXPECT_EQ(hinter.Calls, c.Called ? 1 : 0);
    if (c.Called) {
        EXPECT_EQ(hinter.Seen.SymbolMode, c.SymbolMode);
    }
    EXPECT_EQ(options.IncludeHinting, c.After);
    EXPECT_FALSE(exporter.DidHintingFail());
    // The hinter's progress 0, 50, 100 arrives as 91, 95 and 99.
    std::vector<int32_t> hinting;
    for (const TReport& r : reports)
        if (r.Activity == QLatin1String("Generating hinting information...")) hinting.push_back(r.Percentage);
    const std::vector<int32_t> expected = c.Called ? std::vector<int32_t>{91, 91, 95, 99} : std::vector<int32_t>{};
    EXPECT_EQ(hinting, expected);
    EXPECT_EQ(reports.back().Activity.toStdString(), "Finalizing...");
    EXPECT_EQ(FilesIn(dir.path()).join(',').toStdString(), QFileInfo(path).fileName().toStdString());
    // The unhinted and hinted files were temporary.
    EXPECT_EQ(temp.Files().join(',').toStdString(), "");
    if (c.Called) {
        EXPECT_TRUE(QFileInfo(hinter.Seen.InputFileName).absolutePath() == QFileInfo(temp.Path()).absoluteFilePath())
            << hinter.Seen.InputFileName.toStdString();
    }
    TPeerExpectation peers = QuillPeers("Regular", "Quill Test");
    // A symbol font maps its characters into the private use area.
    if (c.Symbol) peers.Text.clear();
    EXPECT_TRUE(PeersAccept(ReadAll(path), peers));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HintingStep,
    ::testing::Values(
        // The em is 2048 units: an "o" between 0.3 and 0.8 em high is a Latin text font.
        THintingCase{"LowO", false, false, 300, true, true, tsvAlways},
        THintingCase{"LatinO", false, false, 1000, true, false, tsvAlways},
        THintingCase{"TallO", false, false, 1700, true, true, tsvAlways},
        THintingCase{"SymbolFont", true, false, 1000, false, false, tsvNever},
        THintingCase{"CFF", false, true, 1000, false, false, tsvAlways}),
    [](const ::testing::TestParamInfo<THintingCase>& i) { return std::string(i.param.Name); });

TEST(ExportHinting, AnAbortWhileTheHinterRunsLeavesNoFile)
{
    TPrivateTempFolder temp;
    TSampleDocument doc;
    QTemporaryDir dir;
    TCustomTTFExportOptions options;
    options.IncludeHinting = tsvAlways;
    TOpenTypeExporter exporter(&doc.Font, &options, doc.Font.FontMasters()->DefaultMaster());
    bool abortSeen = false;
    exporter.SetAutoHintStep([&](const TAutoHintRequest& r) {
        sfnt::SaveFile(r.OutputFileName, "partly hinted");
        exporter.Abort();  // as the user's Cancel does from the main thread
        abortSeen = r.Aborted();
        return TAutoHintResult{1, QStringLiteral("ended")};
    });
    EXPECT_THROW(exporter.ExportToFile(dir.filePath("Quill.ttf")), ETTFExportAborted);
    EXPECT_TRUE(abortSeen);
    EXPECT_EQ(FilesIn(dir.path()).join(',').toStdString(), "");
    EXPECT_EQ(temp.Files().join(',').toStdString(), "");
}

// ---- temporary files ----

class WebTemporaryFiles : public ::testing::TestWithParam<int32_t> {};

TEST_P(WebTemporaryFiles, AreGoneAfterTheExport)
{
    TPrivateTempFolder temp;
    TSampleDocument doc;
    QTemporaryDir dir;
    TCustomTTFExportOptions options;
    options.FontDestination = fdWeb;
    options.WOFFVersions = GetParam();
    TOpenTypeExporter exporter(&doc.Font, &options, doc.Font.FontMasters()->DefaultMaster());
    exporter.ExportToFile(dir.filePath("Quill.ttf"));
    EXPECT_EQ(FilesIn(dir.path()).join(',').toStdString(), GetParam() == 2 ? "Quill.woff2" : "Quill.woff,Quill.woff2");
    EXPECT_EQ(temp.Files().join(',').toStdString(), "");
    // The web fonts hold the font the desktop export writes.
    QString read;
    ASSERT_TRUE(RunPython(QStringLiteral(R"PY(
from fontTools.ttLib import TTFont
f = TTFont('%1')
print(f.flavor, f['name'].getDebugName(4), ' '.join(f.getGlyphOrder()))
)PY").arg(dir.filePath("Quill.woff2")),
                          read))
        << read.toStdString();
    EXPECT_EQ(read.toStdString(), "woff2 Quill Test .notdef space A o bar H");
}

INSTANTIATE_TEST_SUITE_P(Versions, WebTemporaryFiles, ::testing::Values(0, 2));

} // namespace
} // namespace vellumite
