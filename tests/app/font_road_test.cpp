// The road from filled-in pages to an installed font, driven without a window: pages
// come in from files (single and multi-page, good, small, bad and hostile) and from
// elsewhere, the font is generated from them by the real worker, saved as TrueType,
// WOFF and WOFF2 and installed into private user folders; cancels and failures keep
// what there was. The questions are answered by a table of answers; peers judge the
// files (OTS sanitizes each, fc-scan reads the names, fc-list finds the installed font).

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <deque>
#include <zlib.h>

#include "app/application_settings.h"
#include "app/font_road.h"
#include "app_test_support.h"
#include "font/font_container.h"
#include "fontdata/named_instance.h"
#include "generator/font_template.h"
#include "generator/page_generator.h"
#include "generator/page_images.h"
#include "generator/template_to_font_worker.h"
#include "io/font_export_threads.h"
#include "platform/bitmap32.h"
#include "platform/folders.h"
#include "platform/images.h"
#include "platform/installedfonts.h"
#include "support/file_size_limit.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// The person at the other end of the road, as a table of answers: warnings are
// answered from Confirms (No when none is left; a warning with only OK goes on), the
// setup takes Setup (or is cancelled), file names come from Files (cancelled when none
// is left), and the generation and the exports run their workers to the end here,
// cancelled at their first report when asked to.
class TRoadAnswers : public TFontRoadQuestions {
public:
    std::deque<bool> Confirms;
    QStringList Captions;
    QStringList Warnings;
    bool SetupOk = true;
    TFontGenerationSetup Setup;
    QString ProposedFontName;
    int Generations = 0;
    bool CancelGeneration = false;
    QString GenerationError;
    std::deque<QString> Files;
    QString ProposedFileName;
    bool CancelExport = false;
    TProgressThreadState ExportState = tfCompleted;
    QString ExportText;
    // The unsaved fonts asked about, and the answers (keep it when none is left).
    QStringList DropQuestions;
    std::deque<bool> DropAnswers;

    bool ConfirmWarning(bool& aWarn, const QString& aCaption, const QString& aMessage, bool aYesNo) override {
        if (!aWarn) return true;
        Captions << aCaption;
        Warnings << aMessage;
        if (!aYesNo) return true;
        if (Confirms.empty()) return false;
        const bool yes = Confirms.front();
        Confirms.pop_front();
        return yes;
    }
    bool AskGenerationSetup(TFontGenerationSetup& aSetup) override {
        ProposedFontName = aSetup.FontName;
        if (SetupOk) aSetup = Setup;
        return SetupOk;
    }
    bool RunGeneration(const TFontGenerationJob& aJob, TFontGenerationOutcome& aOutcome) override {
        ++Generations;
        GenerationError.clear();
        TTemplateToFontThread worker(aJob.Font, aJob.Template, aJob.Page, aJob.PageNames, aJob.FontName, aJob.FontStyle,
                                     aJob.Copyright);
        worker.Threshold = aJob.Threshold;
        worker.Filter = aJob.Filter;
        worker.Settings = aJob.Settings;
        bool finished = false, cancelled = false;
        worker.SetOnError([&](TTemplateToFontThread*, int32_t, int32_t, const QString& aMessage) { GenerationError = aMessage; });
        worker.SetOnFinished([&](TTemplateToFontThread*) { finished = true; });
        worker.SetOnCellContent([&](TTemplateToFontThread* aWorker, const TBitmap32&) {
            if (!CancelGeneration || cancelled) return;
            cancelled = true;
            aWorker->Terminate();
        });
        worker.Start();
        worker.WaitFor();
        aOutcome.PreviewBytes.clear();
        aOutcome.TurnedPages = worker.TurnedPages;
        return finished && !cancelled && GenerationError.isEmpty();
    }
    QString AskFontFileName(TFontFileKind, const QString& aProposed) override {
        ProposedFileName = aProposed;
        if (Files.empty()) return QString();
        const QString file = Files.front();
        Files.pop_front();
        return file;
    }
    // The questions before an installed font is replaced, and the answers (No when none
    // is left).
    QStringList ReplaceQuestions;
    std::deque<bool> ReplaceAnswers;
    bool ConfirmReplaceInstalledFont(const QString& aFullFontName, const QStringList& aInstalledFiles) override {
        ReplaceQuestions << ReplaceInstalledFontQuestion(aFullFontName, aInstalledFiles);
        if (ReplaceAnswers.empty()) return false;
        const bool yes = ReplaceAnswers.front();
        ReplaceAnswers.pop_front();
        return yes;
    }
    bool ConfirmDropFont(const QString& aFullFontName) override {
        DropQuestions << aFullFontName;
        if (DropAnswers.empty()) return false;
        const bool letGo = DropAnswers.front();
        DropAnswers.pop_front();
        return letGo;
    }
    bool RunExport(TAbstractFontExportThread& aThread) override {
        aThread.SetOnProgress([&](TProgressThreadEx*, const QString&, int32_t aPercentage) {
            if (!CancelExport || aPercentage <= 0) return;
            aThread.Abort();
            aThread.Terminate();
        });
        aThread.Start();
        aThread.WaitFor();
        ExportState = aThread.FinishedState();
        ExportText = aThread.FinishedText();
        return ExportState == tfCompleted;
    }
};

QByteArray Head(const QString& aFile, int aCount) {
    QFile f(aFile);
    return f.open(QIODevice::ReadOnly) ? f.read(aCount) : QByteArray();
}

void Write(const QString& aFile, const QByteArray& aBytes) {
    QFile f(aFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aBytes);
}

TBitmap32 Solid(int aWidth, int aHeight, TColor32 aColor) {
    TBitmap32 b(aWidth, aHeight);
    b.Clear(aColor);
    return b;
}

// A font of two box letters whose family and full name are aName; aVersion goes into
// its name table, so that two versions make two different files.
std::unique_ptr<TFontContainer> NamedBoxFont(const QString& aName, const QString& aVersion) {
    auto font = BoxLetterFont({{u'H', {{0, 0, 80, 700}, {320, 0, 400, 700}, {80, 310, 320, 390}}},
                               {u'o', {{0, 0, 400, 500}}}},
                              50, false);
    TVarInstance& instance = *font->GetDefaultVarInstance();
    instance.StyleName().ForceName(QStringLiteral("Regular"));
    instance.NameFontFamily().ForceName(aName);
    instance.NameFontSubfamily().ForceName(QStringLiteral("Regular"));
    instance.NameFullFontName().ForceName(aName);
    instance.NamePostScript().ForceName(QString(aName).remove(u' '));
    instance.NameVersion().ForceName(aVersion);
    font->GlobalMetrics().FontName().ForceName(aName);
    return font;
}

QByteArray Utf16Be(const QString& aText) {
    QByteArray bytes;
    for (const QChar c : aText) bytes += char(c.unicode() >> 8), bytes += char(c.unicode() & 0xFF);
    return bytes;
}

std::unique_ptr<TFontContainer> EmptyFont() {
    auto font = std::make_unique<TFontContainer>();
    font->Init(false, 0);
    return font;
}

// A PNG that declares aWidth x aHeight pixels and holds almost nothing.
QByteArray HugePng(quint32 aWidth, quint32 aHeight) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    auto chunk = [&](const char* type, const QByteArray& data) {
        QByteArray c(4, '\0');
        qToBigEndian<quint32>(quint32(data.size()), c.data());
        const QByteArray body = QByteArray(type, 4) + data;
        QByteArray crc(4, '\0');
        qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))),
                              crc.data());
        png += c + body + crc;
    };
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(aWidth, ihdr.data());
    qToBigEndian<quint32>(aHeight, ihdr.data() + 4);
    ihdr[8] = 8;  // bit depth
    ihdr[9] = 2;  // RGB
    chunk("IHDR", ihdr);
    chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    chunk("IEND", QByteArray());
    return png;
}

// A little-endian baseline TIFF that declares aWidth x aHeight pixels of 8-bit grey.
QByteArray HugeTiff(quint32 aWidth, quint32 aHeight) {
    QByteArray t("II*\0\x08\0\0\0", 8);
    const struct {
        quint16 tag, type;
        quint32 count, value;
    } entries[] = {{256, 4, 1, aWidth}, {257, 4, 1, aHeight}, {258, 3, 1, 8}, {259, 3, 1, 1},
                   {262, 3, 1, 1},      {273, 4, 1, 200},     {277, 3, 1, 1}, {278, 4, 1, aHeight},
                   {279, 4, 1, 16}};
    QByteArray ifd(2, '\0');
    qToLittleEndian<quint16>(quint16(std::size(entries)), ifd.data());
    for (const auto& e : entries) {
        QByteArray entry(12, '\0');
        qToLittleEndian<quint16>(e.tag, entry.data());
        qToLittleEndian<quint16>(e.type, entry.data() + 2);
        qToLittleEndian<quint32>(e.count, entry.data() + 4);
        if (e.type == 3) qToLittleEndian<quint16>(quint16(e.value), entry.data() + 8);
        else qToLittleEndian<quint32>(e.value, entry.data() + 8);
        ifd += entry;
    }
    t += ifd + QByteArray(4, '\0');
    t += QByteArray(200 - t.size(), '\0');
    t += QByteArray(16, '\x80');
    return t;
}

class FontRoadTest : public ::testing::Test {
protected:
    int argc = 1;
    char name[10] = "road_test";
    char* argv[2] = {name, nullptr};
    QGuiApplication app{argc, argv};
    TPrivateUserFolders Home;
    QTemporaryDir Work;
    TAppSettings Settings;
    TRoadAnswers Answers;
    TFontRoad Road{Answers};
    TFontTemplates Templates;
    int Dropped = 0;

    void SetUp() override {
        Road.SetSettings(&Settings);
        Road.OnFontDropped = [this] { ++Dropped; };
        Templates.LoadFromFile();
    }
    QString Path(const QString& aName) const { return Work.filePath(aName); }
    const TFontTemplate* Basic() {
        for (int i = 0; i < Templates.Count(); ++i)
            if (Templates.Items(i)->Name() == QLatin1String("Basic Character Set")) return Templates.Items(i);
        return nullptr;
    }
    // A template of four pages of four cells each.
    void UseFourPages() {
        auto t = std::make_unique<TFontTemplate>();
        t->SetName(QStringLiteral("Four Pages"));
        t->TableColumns = 2;
        t->TableRows = 2;
        t->Characters->AssignCharactersEx(QStringLiteral("$41-$50"));
        Templates.Add(std::move(t));
        Road.SetTemplate(Templates.Items(Templates.Count() - 1));
        ASSERT_EQ(Road.Pages().Count(), 4);
        ASSERT_FALSE(Road.IsSinglePage());
    }
    TRoadResult Open(const QStringList& aFiles) {
        Road.QueueFiles(aFiles);
        TRoadResult last;
        while (Road.HasQueuedFiles()) last = Road.OpenQueuedFile();
        return last;
    }
    // The font is as before a command that failed: not saved, nothing counted, the
    // earlier file as it was and nothing else left in the folder.
    void ExpectNothingSavedOrLeft(const QByteArray& aOldBytes) {
        EXPECT_TRUE(Road.IsNewFont());
        EXPECT_TRUE(Road.FontFileName().isEmpty());
        EXPECT_EQ(Settings.NumberOfStoredFonts, 0);
        QFile old(Path(QStringLiteral("font.ttf")));
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), aOldBytes);
        EXPECT_EQ(QDir(Work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("font.ttf")});
    }
};

TEST_F(FontRoadTest, PagesInGenerateSaveEveryFormatAndInstall) {
    if (HandwritingFontPath().isEmpty()) GTEST_SKIP() << "no handwriting font installed";
    const TFontTemplate* basic = Basic();
    ASSERT_NE(basic, nullptr);
    Road.SetTemplate(basic);
    ASSERT_TRUE(Road.IsSinglePage());
    TPageSetup setup;
    setup.Dpi = 300;
    setup.FitToCells = true;
    setup.WriteAll = true;
    const TGeneratedPage page = GeneratePage(*basic, setup);
    const QString filled = Path(QStringLiteral("filled.png"));
    WritePng(page.Image, filled);

    // A page file in: shown under its name, no warning for a 300 dpi page.
    EXPECT_TRUE(Open({filled}).Done());
    ASSERT_EQ(Road.PageImage().Width(), page.Image.Width());
    EXPECT_EQ(Road.PageTitle(), QStringLiteral(" Preview - filled.png "));
    EXPECT_TRUE(Answers.Warnings.isEmpty()) << Answers.Warnings.join(u'|').toStdString();

    // Cancelled at the setup: nothing is generated.
    Answers.SetupOk = false;
    EXPECT_EQ(Road.Generate().Outcome, TRoadResult::roCancelled);
    EXPECT_EQ(Answers.Generations, 0);
    EXPECT_EQ(Road.Font(), nullptr);

    // Generated: the first font is congratulated and counted. It carries the names
    // of the settings and the maker's site.
    Answers.SetupOk = true;
    Answers.Setup.FontName = QStringLiteral("Road Hand");
    Settings.MakerWebSite = QStringLiteral("https://fonts.example.net/");
    Settings.FontDesigner = QStringLiteral("Ada");
    const TRoadResult made = Road.Generate();
    ASSERT_TRUE(made.Done()) << Answers.GenerationError.toStdString();
    EXPECT_EQ(Road.Font()->GlobalMetrics().NameVendorURL().DefaultName(), "https://fonts.example.net/");
    EXPECT_EQ(Road.Font()->GlobalMetrics().NameDescription().DefaultName(),
              "This font was created using Vellumite from fonts.example.net");
    EXPECT_EQ(Road.Font()->GlobalMetrics().NameDesigner().DefaultName(), "Ada");
    EXPECT_EQ(Answers.ProposedFontName, QStringLiteral("My Font"));
    EXPECT_EQ(made.Message, QStringLiteral("Congratulations, you have generated your first font! You can now save "
                                           "and install the font file."));
    EXPECT_FALSE(made.MessageIsError);
    ASSERT_NE(Road.Font(), nullptr);
    EXPECT_TRUE(Road.IsNewFont());
    EXPECT_TRUE(Road.HasUnsavedFont());
    EXPECT_EQ(Road.FullFontName(), QStringLiteral("Road Hand"));
    EXPECT_EQ(Settings.NumberOfGeneratedFonts, 1);
    EXPECT_EQ(Road.TakeGeneratedPreview().Family.left(17), QStringLiteral("A Vellumite Font "));

    // Saved in every format; the proposed names follow the font's full name.
    EXPECT_EQ(Road.SaveFontAs(TFontFileKind::fkDesktop).Outcome, TRoadResult::roCancelled);
    EXPECT_EQ(Answers.ProposedFileName, QStringLiteral("Road Hand.ttf"));
    EXPECT_EQ(Road.SaveFontAs(TFontFileKind::fkWeb).Outcome, TRoadResult::roCancelled);
    EXPECT_EQ(Answers.ProposedFileName, QStringLiteral("Road Hand.woff2"));
    EXPECT_TRUE(Road.IsNewFont());
    const struct {
        const char* file;
        TFontFileKind kind;
        QByteArray magic;
    } formats[] = {{"RoadHand.ttf", TFontFileKind::fkDesktop, QByteArray("\0\1\0\0", 4)},
                   {"RoadHand.woff", TFontFileKind::fkWeb, QByteArray("wOFF")},
                   {"RoadHand.woff2", TFontFileKind::fkWeb, QByteArray("wOF2")}};
    for (const auto& f : formats) {
        const QString file = Path(QString::fromLatin1(f.file));
        Answers.Files.push_back(file);
        const TRoadResult saved = Road.SaveFontAs(f.kind);
        EXPECT_TRUE(saved.Done()) << f.file;
        EXPECT_EQ(saved.Status, QStringLiteral("The font was saved as %1.").arg(file));
        EXPECT_EQ(Head(file, 4), f.magic) << f.file;
        EXPECT_EQ(Road.FontFileName(), file);
        int code = -1;
        const QString out = ProgramOutput(QStringLiteral("ots-sanitize"), {file}, &code);
        EXPECT_EQ(code, 0) << f.file << ": " << out.toStdString();
    }
    EXPECT_FALSE(Road.IsNewFont());
    EXPECT_EQ(Settings.NumberOfStoredFonts, 1);
    // Nothing staged is left beside the files.
    EXPECT_EQ(QDir(Work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(".vellumite").size(),
              0);
    EXPECT_EQ(ProgramOutput(QStringLiteral("fc-scan"), {QStringLiteral("--format"), QStringLiteral("%{family}|%{fullname}"),
                                              Path(QStringLiteral("RoadHand.ttf"))}),
              QStringLiteral("Road Hand|Road Hand"));

    // Installed for the user; a second time asks to replace it, and No leaves it.
    const TRoadResult installed = Road.Install();
    EXPECT_TRUE(installed.Done());
    EXPECT_EQ(installed.Message, QStringLiteral("Font 'Road Hand' successfully installed."));
    EXPECT_TRUE(Road.Installed());
    const QString listed = ProgramOutput(QStringLiteral("fc-list"), {QStringLiteral(":fullname=Road Hand"), QStringLiteral("file")});
    EXPECT_TRUE(listed.contains(QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("fonts"))))
        << listed.toStdString();
    const TRoadResult again = Road.Install();
    EXPECT_EQ(again.Outcome, TRoadResult::roCancelled);
    EXPECT_TRUE(again.Message.isEmpty());
    ASSERT_EQ(Answers.ReplaceQuestions.size(), 1);
    EXPECT_TRUE(Answers.ReplaceQuestions[0].startsWith(QStringLiteral("The font 'Road Hand' is already installed (")))
        << Answers.ReplaceQuestions[0].toStdString();

    // A second generation proposes the first one's name and congratulates no more.
    Answers.Setup.FontName = QStringLiteral("Road Hand Two");
    const TRoadResult second = Road.Generate();
    ASSERT_TRUE(second.Done());
    EXPECT_EQ(Answers.ProposedFontName, QStringLiteral("Road Hand"));
    EXPECT_TRUE(second.Message.isEmpty());
    EXPECT_EQ(Settings.NumberOfGeneratedFonts, 2);
    EXPECT_EQ(Road.FullFontName(), QStringLiteral("Road Hand Two"));
    EXPECT_TRUE(Road.IsNewFont());
    EXPECT_FALSE(Road.Installed());
    EXPECT_TRUE(Road.FontFileName().isEmpty());

    // A new page drops the font and says so.
    const int dropped = Dropped;
    EXPECT_TRUE(Road.PageImageTurned().Done());
    EXPECT_EQ(Road.Font(), nullptr);
    EXPECT_EQ(Dropped, dropped + 1);
}

TEST_F(FontRoadTest, AThreeFrameTiffOnPageThreeOfFourFillsPagesThreeAndFour) {
    UseFourPages();
    Settings.WarnBeforeTemplatePageTooSmall = false;
    const TBitmap32 a = Solid(100, 150, 0xFFFF0000u), b = Solid(110, 160, 0xFF00FF00u), c = Solid(120, 170, 0xFF0000FFu);
    const QString tiff = Path(QStringLiteral("three.TIF"));  // any letter case goes through the multi-page reader
    WriteMultiPageTiff({&a, &b, &c}, tiff, 300);
    EXPECT_EQ(Road.ShowPage(2).Outcome, TRoadResult::roCancelled);  // an empty page: nothing to show
    ASSERT_EQ(Road.PageIndex(), 2);
    EXPECT_TRUE(Open({tiff}).Done());
    EXPECT_FALSE(Road.Pages().Pages(0)->Valid());
    EXPECT_FALSE(Road.Pages().Pages(1)->Valid());
    ASSERT_TRUE(Road.Pages().Pages(2)->Valid());
    ASSERT_TRUE(Road.Pages().Pages(3)->Valid());
    EXPECT_EQ(Road.PageEntry(0), QStringLiteral("Page 1 - <empty>"));
    EXPECT_EQ(Road.PageEntry(2), QStringLiteral("Page 3 - 100 x 150"));
    EXPECT_EQ(Road.PageEntry(3), QStringLiteral("Page 4 - 110 x 160"));
    EXPECT_EQ(Road.Pages().Pages(3)->OrgFilename(), tiff);

    // Choosing a page shows its stored image without dropping anything.
    EXPECT_TRUE(Road.ShowPage(2).Done());
    EXPECT_EQ(Road.PageImage().Width(), 100);
    EXPECT_EQ(Road.PageImage().Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(Road.PageTitle(), QStringLiteral(" Preview - three.TIF "));
    EXPECT_TRUE(Road.Pages().Pages(3)->Valid());
    Road.ShowPage(0);
    EXPECT_TRUE(Road.PageImage().Empty());
    EXPECT_EQ(Road.PageTitle(), QStringLiteral(" Preview - Empty "));
}

TEST_F(FontRoadTest, FilesFillPagesOneByOneAskingBeforeReplacing) {
    UseFourPages();
    Settings.WarnBeforeTemplatePageTooSmall = false;
    const QString one = Path(QStringLiteral("one.png")), two = Path(QStringLiteral("two.png"));
    const QString upper = Path(QStringLiteral("three.JPG"));
    WritePng(Solid(100, 100, 0xFF000000u), one);
    WritePng(Solid(200, 100, 0xFF000000u), two);
    ASSERT_TRUE(QImage(50, 80, QImage::Format_RGB32).save(upper, "JPEG"));
    // Page 2 holds an image already: the question is asked there, and No keeps it.
    Road.ShowPage(1);
    EXPECT_TRUE(Open({two}).Done());
    ASSERT_TRUE(Road.Pages().Pages(1)->Valid());
    Road.ShowPage(0);
    Answers.Confirms = {false};
    Open({one, one, upper});
    ASSERT_EQ(Answers.Warnings.size(), 1);
    EXPECT_EQ(Answers.Captions[0], QStringLiteral("Confirm empty template"));
    EXPECT_EQ(Answers.Warnings[0],
              QStringLiteral("You are about to replace page 2 of the completed template. Do you want to continue?"));
    EXPECT_EQ(Road.PageEntry(0), QStringLiteral("Page 1 - 100 x 100"));
    EXPECT_EQ(Road.PageEntry(1), QStringLiteral("Page 2 - 200 x 100"));
    // ".JPG" in capitals is read by the ordinary loader: one page, no moving on by itself.
    EXPECT_EQ(Road.PageEntry(2), QStringLiteral("Page 3 - 50 x 80"));
    EXPECT_EQ(Road.PageIndex(), 2);
    EXPECT_FALSE(Road.Pages().Pages(3)->Valid());
    // Generating with a page missing asks first; No generates nothing.
    EXPECT_EQ(Road.Generate().Outcome, TRoadResult::roCancelled);
    EXPECT_EQ(Answers.Warnings.last(), QStringLiteral("You are about to generate a font while you have not included "
                                                      "all template pages. Do you want to continue?"));
    EXPECT_EQ(Answers.Generations, 0);
}

TEST_F(FontRoadTest, TheSizeWarningBelow1500By2500) {
    Road.SetTemplate(Basic());
    const struct {
        int width, height;
        bool warned;
    } cases[] = {{1200, 3000, true}, {1500, 2400, true}, {1500, 2500, false}, {2000, 2600, false}};
    for (const auto& c : cases) {
        Answers.Warnings.clear();
        const QString file = Path(QStringLiteral("page.png"));
        WritePng(Solid(c.width, c.height, 0xFFFFFFFFu), file);
        ASSERT_TRUE(Open({file}).Done());
        Road.CheckPageImageSize();
        ASSERT_EQ(Answers.Warnings.size(), c.warned ? 1 : 0) << c.width << " x " << c.height;
        if (!c.warned) continue;
        EXPECT_EQ(Answers.Captions[0], QStringLiteral("Template page dimensions"));
        EXPECT_EQ(Answers.Warnings[0],
                  QStringLiteral("The dimensions of the image of the template page (%1 x %2) do not meet the "
                                 "recommended minimum of a 300 dpi scan resolution (around 2500 x 3500 pixels), and as "
                                 "a result your generated font will lack the finer details.")
                      .arg(c.width)
                      .arg(c.height));
    }
    // Switched off, it is not asked.
    Settings.WarnBeforeTemplatePageTooSmall = false;
    Answers.Warnings.clear();
    Road.TakePageImage(Solid(10, 10, 0xFFFFFFFFu), QStringLiteral(" Clipboard "));
    Road.CheckPageImageSize();
    EXPECT_TRUE(Answers.Warnings.isEmpty());
    EXPECT_EQ(Road.PageTitle(), QStringLiteral(" Preview - Clipboard "));
}

// The page shown is held packed for as long as it is loaded: a page of black on white
// paper in a byte a pixel, one written in blue in three on the rows its ink crosses,
// whether it came from a file or the clipboard, and still so once turned; the pixels
// are the ones that came in.
TEST_F(FontRoadTest, TheLoadedPageIsHeldInTheBytesItsRowsNeed) {
    Road.SetTemplate(Basic());
    constexpr int W = 1700, H = 2200;
    TBitmap32 page = Solid(W, H, 0xFFFFFFFFu);
    for (int y = 100; y < 110; ++y)
        for (int x = 0; x < W; ++x) page.SetPixel(x, y, 0xFF000000u);
    TBitmap32 written = page;
    for (int y = 300; y < 340; ++y) written.SetPixel(50, y, 0xFF191E6Eu);
    const size_t table = (H + 1) * sizeof(uint64_t);
    const struct {
        const char* name;
        const TBitmap32& image;
        size_t held;
    } cases[] = {
        {"black on white", page, size_t(W) * H + table},
        {"written in blue", written, size_t(W) * (H - 40) + size_t(3 * W) * 40 + table},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Path(QStringLiteral("page.png"));
        WritePng(c.image, file);
        ASSERT_TRUE(Open({file}).Done());
        EXPECT_EQ(Road.PageImage().HeldBytes(), c.held);
        const TBitmap32 opened = Road.PageImage().Unpacked();
        EXPECT_TRUE(std::equal(opened.Bits(), opened.Bits() + size_t(W) * H, c.image.Bits()));
        ASSERT_TRUE(Road.TakePageImage(c.image, QStringLiteral(" Clipboard ")).Done());
        EXPECT_EQ(Road.PageImage().HeldBytes(), c.held);
        Road.PageImage().TurnHalfway();
        ASSERT_TRUE(Road.PageImageTurned().Done());
        EXPECT_EQ(Road.PageImage().HeldBytes(), c.held);
        EXPECT_EQ(Road.PageImage().Pixel(W - 1, H - 101), 0xFF000000u);
    }
}

TEST_F(FontRoadTest, BadFilesAreRefusedInWordsAndTheShownPageAndFontStay) {
    Settings.WarnBeforeTemplatePageTooSmall = false;
    Road.SetTemplate(Basic());
    const QString good = Path(QStringLiteral("good.png"));
    WritePng(Solid(300, 400, 0xFF102030u), good);
    ASSERT_TRUE(Open({good}).Done());
    Road.SetFont(EmptyFont(), QStringLiteral("Kept"), true);
    TFontContainer* const font = Road.Font();

    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(64, 64, QImage::Format_RGB32).save(&buffer, "PNG");
    }
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty.png", QByteArray()},
        {"truncated.png", png.left(png.size() / 2)},
        {"corrupt.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, '\x5a')},
        {"letter.png", QByteArray("Dear reader,\nthis is no picture.\n")},
        {"huge.png", HugePng(100000, 100000)},
        {"huge.tif", HugeTiff(100000, 100000)},
    };
    // The person lets the unsaved font go for each file: it goes only with a page that came in.
    Answers.DropAnswers.assign(std::size(cases), true);
    for (const auto& c : cases) {
        const QString file = Path(QString::fromLatin1(c.name));
        Write(file, c.bytes);
        const TRoadResult result = Open({file});
        EXPECT_EQ(result.Outcome, TRoadResult::roFailed) << c.name;
        EXPECT_TRUE(result.MessageIsError) << c.name;
        EXPECT_FALSE(result.Message.trimmed().isEmpty()) << c.name;
        EXPECT_TRUE(result.Message.contains(file)) << result.Message.toStdString();
        EXPECT_EQ(Road.PageImage().Width(), 300) << c.name;
        EXPECT_EQ(Road.PageImage().Pixel(1, 1), 0xFF102030u) << c.name;
        EXPECT_EQ(Road.Font(), font) << c.name;
        EXPECT_EQ(Road.PageTitle(), QStringLiteral(" Preview - good.png ")) << c.name;
        // The declared size is refused before anything of that size is allocated.
        if (QString::fromLatin1(c.name).startsWith(QLatin1String("huge"))) {
            EXPECT_TRUE(result.Message.contains(QLatin1String("100000"))) << result.Message.toStdString();
        }
    }
}

TEST_F(FontRoadTest, APageOfTheWrongKindAndACancelKeepTheOldFont) {
    if (HandwritingFontPath().isEmpty()) GTEST_SKIP() << "no handwriting font installed";
    Road.SetTemplate(Basic());
    Road.SetFont(EmptyFont(), QStringLiteral("Kept"), true);
    TFontContainer* const font = Road.Font();
    // A blank sheet.
    Road.PageImage() = TPackedPage(Solid(1700, 2200, 0xFFFFFFFFu));
    EXPECT_EQ(Road.Generate().Outcome, TRoadResult::roCancelled);
    EXPECT_TRUE(Answers.GenerationError.startsWith(QStringLiteral("Could not detect template. Please make sure it is valid.")))
        << Answers.GenerationError.toStdString();
    EXPECT_EQ(Road.Font(), font);
    EXPECT_EQ(Road.FullFontName(), QStringLiteral("Kept"));

    // Cancelled in the middle of a real run.
    TPageSetup setup;
    setup.Dpi = 300;
    setup.WriteAll = true;
    setup.FitToCells = true;
    Road.PageImage() = TPackedPage(GeneratePage(*Basic(), setup).Image);
    Answers.CancelGeneration = true;
    EXPECT_EQ(Road.Generate().Outcome, TRoadResult::roCancelled);
    EXPECT_EQ(Road.Font(), font);
    EXPECT_EQ(Settings.NumberOfGeneratedFonts, 0);
    EXPECT_EQ(Answers.Generations, 2);
}

TEST_F(FontRoadTest, PagesInTheWrongSlotsAreNamedBeforeGenerating) {
    // The two pages of a two-page template dropped in the wrong order: generating names
    // each page's right slot first, and No generates nothing; in the right order nothing
    // is said and the setup comes.
    if (HandwritingFontPath().isEmpty()) GTEST_SKIP() << "no handwriting font installed";
    const TFontTemplate* extended = nullptr;
    for (int i = 0; i < Templates.Count(); ++i)
        if (Templates.Items(i)->Name() == QLatin1String("Basic and Extended Characters")) extended = Templates.Items(i);
    ASSERT_NE(extended, nullptr);
    ASSERT_EQ(extended->NumPages(), 2);
    Road.SetTemplate(extended);
    Settings.WarnBeforeReplacePage = false;
    Settings.WarnBeforeTemplatePageTooSmall = false;
    QStringList files;
    for (int32_t page = 1; page <= 2; ++page) {
        TPageSetup setup;
        setup.Dpi = 150;
        setup.Page = page;
        files << Path(QStringLiteral("page%1.png").arg(page));
        WritePng(GeneratePage(*extended, setup).Image, files.last());
    }
    Answers.SetupOk = false;
    // Given one at a time, each goes where it is put.
    Road.SetPageIndex(0);
    Open({files[1]});
    Road.SetPageIndex(1);
    Open({files[0]});
    EXPECT_EQ(Road.Generate().Outcome, TRoadResult::roCancelled);
    ASSERT_EQ(Answers.Warnings.size(), 1);
    EXPECT_EQ(Answers.Captions[0], QStringLiteral("Check the template pages"));
    EXPECT_EQ(Answers.Warnings[0],
              QStringLiteral("The picture given as page 1 looks like page 2 of the template. Please move it to page 2, "
                             "or choose the picture of page 1. Do you want to generate the font anyway?"));
    EXPECT_TRUE(Answers.ProposedFontName.isEmpty());
    // Yes to both: on to the setup.
    Answers.Confirms = {true, true};
    Road.Generate();
    ASSERT_EQ(Answers.Warnings.size(), 3);
    EXPECT_TRUE(Answers.Warnings[2].startsWith(QStringLiteral("The picture given as page 2 looks like page 1")));
    EXPECT_FALSE(Answers.ProposedFontName.isEmpty());
    // Given together, in the wrong order and with the second page selected, each goes
    // to the page its captions name: nothing to say, and the setup comes.
    Road.SetPageIndex(1);
    Open({files[1], files[0]});
    EXPECT_EQ(Road.Pages().Pages(0)->OrgFilename(), files[0]);
    EXPECT_EQ(Road.Pages().Pages(1)->OrgFilename(), files[1]);
    Answers.ProposedFontName.clear();
    Road.Generate();
    EXPECT_EQ(Answers.Warnings.size(), 3);
    EXPECT_FALSE(Answers.ProposedFontName.isEmpty());
    EXPECT_EQ(Answers.Generations, 0);
}

// The Template Editor changes a template in place and sets the same one again: the
// pages are then checked against the captions it prints now, not those of before.
TEST_F(FontRoadTest, ATemplateEditedInPlaceIsCheckedAgainstItsNewCaptions) {
    if (HandwritingFontPath().isEmpty()) GTEST_SKIP() << "no handwriting font installed";
    auto made = std::make_unique<TFontTemplate>();
    made->SetName(QStringLiteral("Edited"));
    made->TableColumns = 4;
    made->TableRows = 3;
    made->Characters->AssignCharactersEx(QStringLiteral("$41-$4C"));
    TFontTemplate* const edited = made.get();
    Templates.Add(std::move(made));
    Road.SetTemplate(edited);
    ASSERT_TRUE(Road.IsSinglePage());
    TPageSetup setup;
    setup.Dpi = 150;
    const TBitmap32 page = GeneratePage(*edited, setup).Image;
    Answers.SetupOk = false;
    Road.PageImage() = TPackedPage(page);
    Road.Generate();
    EXPECT_TRUE(Answers.Warnings.isEmpty()) << Answers.Warnings.join(u'|').toStdString();
    EXPECT_FALSE(Answers.ProposedFontName.isEmpty());

    edited->Characters->AssignCharactersEx(QStringLiteral("$61-$6C"));
    Road.SetTemplate(edited);
    Road.PageImage() = TPackedPage(page);
    Answers.ProposedFontName.clear();
    EXPECT_EQ(Road.Generate().Outcome, TRoadResult::roCancelled);
    ASSERT_EQ(Answers.Warnings.size(), 1);
    EXPECT_TRUE(Answers.Warnings[0].startsWith(
        QStringLiteral("The picture given as page 1 does not look like page 1 of the template \"Edited\"")))
        << Answers.Warnings[0].toStdString();
    EXPECT_TRUE(Answers.ProposedFontName.isEmpty());
}

// Files given together fill the pages from the selected one on and then those before
// it, where one file after another went into the selected page; a file beyond the
// pages is named and not opened.
TEST_F(FontRoadTest, FilesGivenTogetherFillThePagesFromTheSelectedOne) {
    UseFourPages();
    Settings.WarnBeforeTemplatePageTooSmall = false;
    QStringList files;
    for (int i = 0; i < 5; ++i) {
        files << Path(QStringLiteral("picture%1.png").arg(i + 1));
        WritePng(Solid(100 + 10 * i, 100, 0xFF000000u), files.last());
    }
    EXPECT_EQ(Road.ShowPage(2).Outcome, TRoadResult::roCancelled);
    EXPECT_TRUE(Open({files[0], files[1], files[2]}).Done());
    EXPECT_EQ(Road.PageEntry(2), QStringLiteral("Page 3 - 100 x 100"));
    EXPECT_EQ(Road.PageEntry(3), QStringLiteral("Page 4 - 110 x 100"));
    EXPECT_EQ(Road.PageEntry(0), QStringLiteral("Page 1 - 120 x 100"));
    EXPECT_EQ(Road.PageEntry(1), QStringLiteral("Page 2 - <empty>"));
    // The page shown is the last one filled.
    EXPECT_EQ(Road.PageIndex(), 0);
    EXPECT_EQ(Road.PageImage().Width(), 120);
    EXPECT_EQ(Road.PageTitle(), QStringLiteral(" Preview - picture3.png "));
    EXPECT_TRUE(Answers.Warnings.isEmpty()) << Answers.Warnings.join(u'|').toStdString();

    // Five on four pages from the second: the pages that hold a picture are asked about
    // (Yes to each), and the fifth file is named.
    Road.ShowPage(1);
    Answers.Confirms = {true, true, true};
    const TRoadResult last = Open(files);
    EXPECT_EQ(Answers.Warnings.size(), 3);
    EXPECT_EQ(Road.PageEntry(1), QStringLiteral("Page 2 - 100 x 100"));
    EXPECT_EQ(Road.PageEntry(2), QStringLiteral("Page 3 - 110 x 100"));
    EXPECT_EQ(Road.PageEntry(3), QStringLiteral("Page 4 - 120 x 100"));
    EXPECT_EQ(Road.PageEntry(0), QStringLiteral("Page 1 - 130 x 100"));
    EXPECT_EQ(last.Outcome, TRoadResult::roCancelled);
    EXPECT_FALSE(last.MessageIsError);
    EXPECT_EQ(last.Message, QStringLiteral("More pictures were given than the template has pages (4): %1 was not opened.")
                                .arg(QDir::toNativeSeparators(files[4])));
}

// A page the generation finds upside down is turned by it: the person is told which,
// the page is kept turned as its glyphs were cut (shown so when it is the page shown),
// and the font made from it stays.
TEST_F(FontRoadTest, APageFoundUpsideDownIsNamedAndKeptTurned) {
    if (HandwritingFontPath().isEmpty()) GTEST_SKIP() << "no handwriting font installed";
    UseFourPages();
    Settings.WarnBeforeTemplatePageTooSmall = false;
    const TFontTemplate& t = *Road.Template();
    QStringList files;
    std::vector<TBitmap32> given;
    for (int32_t page = 1; page <= 4; ++page) {
        TPageSetup setup;
        setup.Dpi = 150;
        setup.Page = page;
        setup.WriteAll = true;
        setup.FitToCells = true;
        setup.RotationDegrees = page == 2 || page == 3 ? 180 : 0;
        given.push_back(GeneratePage(t, setup).Image);
        files << Path(QStringLiteral("page%1.png").arg(page));
        WritePng(given.back(), files.last());
    }
    // The pages the right way up: those turned by the generation, turned here too.
    std::vector<TBitmap32> upright = given;
    for (const int32_t page : {1, 2}) TurnBitmapHalfway(given[size_t(page)], upright[size_t(page)]);
    auto same = [](const TBitmap32& a, const TBitmap32& b) {
        return a.Width() == b.Width() && a.Height() == b.Height() &&
               std::equal(a.Bits(), a.Bits() + size_t(a.Width()) * size_t(a.Height()), b.Bits());
    };
    Road.SetPageIndex(0);
    Open(files);
    ASSERT_EQ(Road.PageIndex(), 3);
    Road.ShowPage(2);
    ASSERT_TRUE(same(Road.PageImage().Unpacked(), given[2]));
    Answers.Setup.FontName = QStringLiteral("Turned Hand");
    const int dropped = Dropped;
    const TRoadResult made = Road.Generate();
    ASSERT_TRUE(made.Done()) << Answers.GenerationError.toStdString();
    EXPECT_TRUE(Answers.Warnings.isEmpty()) << Answers.Warnings.join(u'|').toStdString();
    EXPECT_EQ(made.Status, QStringLiteral("Pages 2, 3 lay upside down: they were turned the right way up."));
    ASSERT_NE(Road.Font(), nullptr);
    EXPECT_EQ(Dropped, dropped);
    EXPECT_TRUE(same(Road.PageImage().Unpacked(), upright[2])) << "the page shown is shown turned";
    for (int32_t page = 0; page < 4; ++page) {
        TBitmap32 stored;
        LoadBitmapFromFile(Road.Pages().Pages(page)->TmpFilename(), stored);
        EXPECT_TRUE(same(stored, upright[size_t(page)])) << page;
    }
    // Generated again from the pages as they are now, nothing is turned.
    EXPECT_TRUE(Road.Generate().Status.isEmpty());
}

// A new page, from a file or from elsewhere, asks before it drops a font made and not
// yet saved: kept, nothing comes in and the files waiting are forgotten; let go, the
// page comes in. A saved font goes without a question.
TEST_F(FontRoadTest, ANewPageAsksBeforeAnUnsavedFontGoes) {
    Road.SetTemplate(Basic());
    Settings.WarnBeforeTemplatePageTooSmall = false;
    const QString png = Path(QStringLiteral("page.png"));
    QImage picture(20, 30, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(png));
    Road.SetFont(EmptyFont(), QStringLiteral("Unsaved"), true);
    TFontContainer* const font = Road.Font();

    EXPECT_EQ(Road.TakePageImage(Solid(20, 30, 0xFF00FF00u), QStringLiteral("Clipboard")).Outcome,
              TRoadResult::roCancelled);
    Road.QueueFiles({png, png});
    EXPECT_EQ(Road.OpenQueuedFile().Outcome, TRoadResult::roCancelled);
    EXPECT_FALSE(Road.HasQueuedFiles());
    EXPECT_EQ(Road.Font(), font);
    EXPECT_TRUE(Road.HasUnsavedFont());
    EXPECT_TRUE(Road.PageImage().Empty());
    EXPECT_EQ(Answers.DropQuestions, (QStringList{QStringLiteral("Unsaved"), QStringLiteral("Unsaved")}));
    EXPECT_EQ(Dropped, 0);

    Answers.DropAnswers = {true};
    Road.QueueFiles({png});
    EXPECT_TRUE(Road.OpenQueuedFile().Done());
    EXPECT_EQ(Road.Font(), nullptr);
    EXPECT_EQ(Road.PageImage().Width(), 20);
    EXPECT_EQ(Dropped, 1);

    Road.SetFont(EmptyFont(), QStringLiteral("Saved"), false);
    EXPECT_TRUE(Road.TakePageImage(Solid(30, 40, 0xFF00FF00u), QStringLiteral("Clipboard")).Done());
    EXPECT_EQ(Road.Font(), nullptr);
    EXPECT_EQ(Road.PageImage().Width(), 30);
    EXPECT_EQ(Answers.DropQuestions.size(), 3);
}

// A save that cannot be made, one cancelled at the export's first report and one whose
// write fails: each leaves the font unsaved and the earlier file as it was.
TEST_F(FontRoadTest, FailedAndCancelledSavesLoseNothing) {
    Road.SetFont(EmptyFont(), QStringLiteral("Unsaved"), true);
    const QByteArray old = QByteArrayLiteral("the font saved yesterday");
    Write(Path(QStringLiteral("font.ttf")), old);

    // The folder cannot be written into: a file stands where it would be.
    const QString blocker = Path(QStringLiteral("not-a-folder"));
    Write(blocker, "x");
    const TRoadResult blocked = Road.SaveFontTo(blocker + QStringLiteral("/font.ttf"), TFontFileKind::fkDesktop);
    EXPECT_EQ(blocked.Outcome, TRoadResult::roFailed);
    EXPECT_TRUE(blocked.MessageIsError);
    EXPECT_TRUE(blocked.Message.contains(QLatin1String("cannot be saved"))) << blocked.Message.toStdString();
    QFile::remove(blocker);
    ExpectNothingSavedOrLeft(old);

    Answers.CancelExport = true;
    const TRoadResult cancelled = Road.SaveFontTo(Path(QStringLiteral("font.ttf")), TFontFileKind::fkDesktop);
    EXPECT_EQ(cancelled.Outcome, TRoadResult::roCancelled);
    EXPECT_EQ(Answers.ExportState, tfAbortedByUser);
    EXPECT_EQ(cancelled.Status, QStringLiteral("Saving was cancelled: the font was not saved."));
    EXPECT_TRUE(cancelled.Message.isEmpty());
    ExpectNothingSavedOrLeft(old);

    Answers.CancelExport = false;
    TRoadResult failed;
    {
        const TFileSizeLimit limit(64);
        ASSERT_TRUE(limit.Set());
        failed = Road.SaveFontTo(Path(QStringLiteral("font.ttf")), TFontFileKind::fkDesktop);
    }
    EXPECT_EQ(failed.Outcome, TRoadResult::roFailed);
    EXPECT_TRUE(failed.Status.isEmpty());
    EXPECT_EQ(Answers.ExportState, tfError);
    // It names the file the person chose, not the temporary file the bytes went to first.
    EXPECT_TRUE(Answers.ExportText.startsWith(
        QStringLiteral("Cannot write file \"%1\".").arg(Path(QStringLiteral("font.ttf")))))
        << Answers.ExportText.toStdString();
    EXPECT_TRUE(Answers.ExportText.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << Answers.ExportText.toStdString();
    ExpectNothingSavedOrLeft(old);
}


// An install cancelled at the export's first report says nothing; one whose fonts
// folder cannot be made (a file stands there) fails in words naming it. Neither leaves
// a font installed; once the folder can be made, the same font installs.
TEST_F(FontRoadTest, ACancelledOrBlockedInstallInstallsNothing) {
    Road.SetFont(EmptyFont(), QStringLiteral("Unsaved"), true);
    const QString fonts = UserFontsFolder();
    ASSERT_TRUE(fonts.startsWith(Home.Path())) << fonts.toStdString();

    Answers.CancelExport = true;
    const TRoadResult cancelled = Road.Install();
    EXPECT_EQ(cancelled.Outcome, TRoadResult::roCancelled);
    EXPECT_TRUE(cancelled.Message.isEmpty());
    EXPECT_EQ(Answers.ExportState, tfAbortedByUser);
    EXPECT_FALSE(Road.Installed());
    EXPECT_TRUE(QDir(fonts).entryList(QDir::Files).isEmpty());

    Answers.CancelExport = false;
    QDir(fonts).removeRecursively();
    Write(fonts, "x");
    const TRoadResult blocked = Road.Install();
    EXPECT_EQ(blocked.Outcome, TRoadResult::roFailed);
    EXPECT_TRUE(blocked.MessageIsError);
    EXPECT_TRUE(blocked.Message.startsWith(QStringLiteral("Could not install font"))) << blocked.Message.toStdString();
    EXPECT_TRUE(blocked.Message.contains(fonts)) << blocked.Message.toStdString();
    EXPECT_FALSE(Road.Installed());
    EXPECT_TRUE(Road.IsNewFont());
    EXPECT_EQ(Settings.NumberOfStoredFonts, 0);

    ASSERT_TRUE(QFile::remove(fonts));
    const TRoadResult installed = Road.Install();
    EXPECT_TRUE(installed.Done()) << installed.Message.toStdString();
    EXPECT_TRUE(Road.Installed());
    EXPECT_EQ(Settings.NumberOfStoredFonts, 1);
    EXPECT_EQ(QDir(fonts).entryList(QDir::Files).size(), 1);
}

} // namespace

TEST_F(FontRoadTest, InstallingAgainReplacesOurOwnFontAfterAskingAndNeverAnotherOne) {
    const QString fonts = QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("fonts"));
    const QString ours = fonts + QStringLiteral("/Road Probe.ttf");
    // What fontconfig, asked by its own program, lists for the family.
    const auto familyFiles = [] {
        QStringList files = ProgramOutput(QStringLiteral("fc-list"), {QStringLiteral("--format=%{file}\\n"),
                                                                     QStringLiteral(":family=Road Probe")})
                                .split(u'\n', Qt::SkipEmptyParts);
        files.sort();
        return files;
    };
    const auto folder = [&] { return QDir(fonts).entryList(QDir::Files | QDir::Hidden | QDir::System); };
    const auto bytes = [](const QString& aFile) {
        QFile f(aFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    Road.SetFont(NamedBoxFont(QStringLiteral("Road Probe"), QStringLiteral("Version 3.000")), QStringLiteral("Road Probe"),
                 true);
    const TRoadResult first = Road.Install();
    ASSERT_TRUE(first.Done()) << first.Message.toStdString();
    EXPECT_TRUE(Answers.ReplaceQuestions.isEmpty());
    EXPECT_EQ(familyFiles(), QStringList{ours});
    const QByteArray version1 = bytes(ours);
    EXPECT_TRUE(version1.contains(Utf16Be(QStringLiteral("Version 3.000"))));

    // Another version under the same name: asked, and No leaves everything as it was.
    Road.SetFont(NamedBoxFont(QStringLiteral("Road Probe"), QStringLiteral("Version 4.000")), QStringLiteral("Road Probe"),
                 true);
    const TRoadResult no = Road.Install();
    EXPECT_EQ(no.Outcome, TRoadResult::roCancelled);
    EXPECT_TRUE(no.Message.isEmpty());
    EXPECT_EQ(Answers.ReplaceQuestions,
              QStringList{QStringLiteral("The font 'Road Probe' is already installed (") + ours +
                          QStringLiteral("). Do you want to replace it with the font you made now?")});
    EXPECT_FALSE(Road.Installed());
    EXPECT_TRUE(Road.IsNewFont());
    EXPECT_EQ(bytes(ours), version1);
    EXPECT_EQ(folder(), QStringList{QStringLiteral("Road Probe.ttf")});

    // Yes: the new version in its place, the only file of the family fontconfig lists,
    // and nothing else left in the folder.
    Answers.ReplaceAnswers.push_back(true);
    const TRoadResult yes = Road.Install();
    ASSERT_TRUE(yes.Done()) << yes.Message.toStdString();
    EXPECT_EQ(yes.Message, QStringLiteral("Font 'Road Probe' successfully installed."));
    EXPECT_EQ(Answers.ReplaceQuestions.size(), 2);
    EXPECT_TRUE(Road.Installed());
    EXPECT_FALSE(Road.IsNewFont());
    EXPECT_EQ(familyFiles(), QStringList{ours});
    EXPECT_EQ(folder(), QStringList{QStringLiteral("Road Probe.ttf")});
    const QByteArray version2 = bytes(ours);
    EXPECT_TRUE(version2.contains(Utf16Be(QStringLiteral("Version 4.000"))));
    EXPECT_FALSE(version2.contains(Utf16Be(QStringLiteral("Version 3.000"))));
    int code = -1;
    const QString ots = ProgramOutput(QStringLiteral("ots-sanitize"), {ours}, &code);
    EXPECT_EQ(code, 0) << ots.toStdString();

    // A font of that name installed by someone else is never replaced: refused with its
    // file named, nothing asked, both files as they were.
    const QString theirs = fonts + QStringLiteral("/RoadProbe-Regular.ttf");
    Write(theirs, version1);
    ASSERT_TRUE(RefreshFontFolder(fonts));
    ASSERT_EQ(familyFiles(), (QStringList{ours, theirs}));
    Road.SetFont(NamedBoxFont(QStringLiteral("Road Probe"), QStringLiteral("Version 5.000")), QStringLiteral("Road Probe"),
                 true);
    Answers.ReplaceAnswers.push_back(true);
    const TRoadResult refused = Road.Install();
    EXPECT_EQ(refused.Outcome, TRoadResult::roFailed);
    EXPECT_TRUE(refused.MessageIsError);
    EXPECT_EQ(refused.Message, QStringLiteral("The font 'Road Probe' is already installed as ") + theirs +
                                   QStringLiteral(", which Vellumite did not install, so it is not replaced. To "
                                                  "install this font, remove that one first or generate this one "
                                                  "under another font name."));
    EXPECT_EQ(Answers.ReplaceQuestions.size(), 2);
    EXPECT_EQ(bytes(ours), version2);
    EXPECT_EQ(bytes(theirs), version1);
    EXPECT_FALSE(Road.Installed());
}
