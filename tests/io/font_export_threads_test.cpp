/*
 * Runs the worker threads that export a font document to a memory stream, a desktop file, a web
 * font or an installed font, and checks what they write and report. The fixture builds a probe
 * font, imports it into a document and gives fontconfig a private world to look at. A test takes a
 * worker from a factory function, changes its options where needed, runs it and then reads the
 * progress, end state and text that the callbacks left in the fixture. Options and callbacks have
 * to be set before Start, and CheckStatus is called once the run is over. The output is judged by
 * outside programs, ots-sanitize and fontTools, and the hinter is swapped for small shell scripts
 * where a test needs it to fail, hang or record its arguments.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <csignal>

#include "font/font_container.h"
#include "fontdata/integer_list.h"
#include "fontdata/named_instance.h"
#include "foundation/message_dialogs.h"
#include "io/auto_hinting.h"
#include "io/font_export_threads.h"
#include "io/installed_fonts.h"
#include "io/opentype_importer.h"
#include "io/private_fontconfig.h"
#include "platform/installedfonts.h"
#include "io/probe_font.h"
#include "support/qstring_printer.h"
#include "support/script_file.h"

using namespace vellumite;

namespace {

// Five minutes, shared by the waits on a worker and on the ots-sanitize process.
constexpr uint32_t kExportWaitBoundMs = 300000;  // a bound against hanging, never a claim about speed

// Records the message boxes the engine asks for and answers them.
class TRecordedDialogs {
public:
    // The handler captures this, so the object must stay where it is for as long as a dialog can
    // come up. SetMessageDlgHandler hands back the handler it displaced, which is kept for the
    // destructor.
    explicit TRecordedDialogs(int aAnswer = mrNo)
        : fPrevious(SetMessageDlgHandler([this, aAnswer](const QString& aText, TMsgDlgType aType, TMsgDlgButtons aButtons, int) {
              Texts << aText;
              Types << aType;
              Buttons << aButtons;
              return aAnswer;
          })) {}
    // Puts the earlier handler back; with nested recorders this works only if they are destroyed
    // in the reverse order of their making, as locals are.
    ~TRecordedDialogs() { SetMessageDlgHandler(fPrevious); }
    // The three lists grow together, one entry for each box, so the same index in each belongs to
    // the same dialog.
    QStringList Texts;
    QList<TMsgDlgType> Types;
    QList<TMsgDlgButtons> Buttons;

private:
    // Declared last so that the lists already exist when its initialiser makes the handler live.
    TMessageDlgHandler fPrevious;
};

// GoogleTest builds a new fixture for each test, so the document, the font folders and the
// recorded results start afresh every time.
class FontExportThreadsTest : public ::testing::Test {
protected:
    // The body runs after the members are built, so fWorld can already hand out paths and fFont is
    // ready to be filled. At 500 units the "o" is of a height that the hinter treats as text, as
    // the last test shows.
    FontExportThreadsTest() { LoadProbe(fFont, fWorld.Path("probe.ttf"), 500); }

    // The probe font with an "o" of aOHeight units, imported into aFont.
    static void LoadProbe(TFontContainer& aFont, const QString& aPath, int aOHeight) {
        QString error;
        // A failure is recorded but does not stop the load: the import below still runs on
        // whatever is at aPath.
        EXPECT_TRUE(
            vellumite::testing::MakeProbeFont(aPath, "Vellumite Probe", "Vellumite Probe Regular", aOHeight, error))
            << error.toStdString();
        TOpenTypeImporter importer(&aFont);
        importer.ImportFromFile(aPath);
        // The names of the document's default instance, which the exports write.
        TVarInstance& instance = *aFont.GetDefaultVarInstance();
        instance.StyleName().ForceName("Regular");
        instance.NameFontFamily().ForceName("Vellumite Probe");
        instance.NameFontSubfamily().ForceName("Regular");
        // The install tests expect this full name in the installed file's name, in fontconfig's
        // listing and in the messages. Two documents loaded here share it, and that is how the
        // replacement test gets its clash.
        instance.NameFullFontName().ForceName("Vellumite Probe Regular");
        instance.NamePostScript().ForceName("VellumiteProbe-Regular");
        instance.NameUniqueFontID().ForceName("1.000;QZ;VellumiteProbe-Regular");
        instance.NameVersion().ForceName("Version 1.000");
        aFont.GlobalMetrics().FontName().ForceName("Vellumite Probe");
    }

    // Runs the worker to its end, recording its progress on the main thread.
    void Run(TAbstractFontExportThread& aThread) {
        // Both callbacks capture the fixture, so the worker has to be gone before the fixture is.
        // The tests hold it in a local, which ends first.
        aThread.SetOnProgress([this](TProgressThreadEx*, const QString& aTitle, int32_t aPercentage) {
            fTitles << aTitle;
            fPercentages << aPercentage;
        });
        // Counted and not just flagged, so that a second finish report would show.
        aThread.SetOnFinished([this](TProgressThreadEx*, TProgressThreadState aState, const QString& aText) {
            ++fFinished;
            fFinishedState = aState;
            fFinishedText = aText;
        });
        aThread.Start();
        // The finish callback must have been delivered by the time WaitFor returns, because the
        // tests read its results at once. On a timeout the ASSERT leaves only this helper and the
        // calling test goes on, with fFinishedState still at its initial value if nothing was
        // reported.
        ASSERT_TRUE(aThread.WaitFor(kExportWaitBoundMs));
    }

    // A desktop font written to aPath with hinting, run to a completed end.
    std::unique_ptr<TTrueTypeFontExportThread> HintedExport(const QString& aPath) {
        // The export makes no folders itself; a missing one ends it in tfError, as a test below
        // shows.
        QDir().mkpath(QFileInfo(aPath).path());
        auto thread = NewFontFileExportThread(&fFont, aPath, false);
        // The factory sets tsvNever, so hinting has to be asked for.
        thread->Options().IncludeHinting = tsvAlways;
        Run(*thread);
        // This holds for a failing hinter too, since the unhinted font still counts as a completed
        // export. The thread is handed back so that callers can ask HinterFailed and call
        // CheckStatus.
        EXPECT_EQ(fFinishedState, tfCompleted) << fFinishedText.toStdString();
        return thread;
    }

    // Returns what the program printed. Callers compare it with text that has no line end, so
    // RunPython must drop the one that print adds. They also paste file paths between single
    // quotes, so a path with a quote or a backslash in it would break the program.
    static QString Python(const QString& aProgram) {
        QString out;
        EXPECT_TRUE(RunPython(aProgram, out)) << out.toStdString();
        return out;
    }
    // Returns the exit code, 0 when the sanitizer accepts the font. If the program cannot start or
    // overruns the bound, waitForFinished returns false and the test fails there, whatever the
    // code says.
    static int Ots(const QString& aPath) {
        QProcess ots;
        ots.start("ots-sanitize", {aPath});
        EXPECT_TRUE(ots.waitForFinished(kExportWaitBoundMs));
        return ots.exitCode();
    }

    // Declared before the document, so it is set up first and torn down last.
    vellumite::testing::TPrivateFontconfig fWorld;
    TFontContainer fFont;
    // Run fills the titles and percentages in step, one pair for each progress report.
    QStringList fTitles;
    QList<int32_t> fPercentages;
    int fFinished = 0;
    // Starts as an error so that a run which never reports its end cannot pass for a completed
    // one.
    TProgressThreadState fFinishedState = tfError;
    QString fFinishedText;
};

} // namespace

TEST_F(FontExportThreadsTest, PreviewExportsIntoTheStreamUnderTheTestFamilyAndForwardsProgress) {
    auto thread = NewPreviewExportThread(&fFont, "Vellumite Preview 1", false);
    Run(*thread);
    EXPECT_EQ(fFinished, 1);
    EXPECT_EQ(fFinishedState, tfCompleted) << fFinishedText.toStdString();
    EXPECT_FALSE(thread->Aborted());
    // An ASSERT, because an empty stream would leave nothing for the checks below to parse.
    ASSERT_GT(thread->Stream().Size(), 0);
    const QString path = fWorld.Path("preview.ttf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(thread->Stream().Bytes());
    // QFile buffers its writes; closing flushes them before the other processes read the file.
    f.close();
    EXPECT_EQ(Ots(path), 0);
    EXPECT_EQ(Python("from fontTools.ttLib import TTFont\nprint(TTFont('" + path + "')['maxp'].numGlyphs)"),
              QString::number(fFont.GlyphCount()));
    // Progress reached the main thread, in order.
    ASSERT_FALSE(fPercentages.isEmpty());
    // Equal neighbours are allowed, since several steps may report the same percentage; only a
    // step backwards fails.
    for (qsizetype i = 1; i < fPercentages.size(); ++i) EXPECT_GE(fPercentages[i], fPercentages[i - 1]) << i;
    EXPECT_LE(fPercentages.last(), 100);
    // No files: the preview is in memory only.
    EXPECT_TRUE(thread->Exporter().WrittenFiles().isEmpty());
    // The font in memory goes by the test name, so it can never stand for an installed one.
    EXPECT_EQ(Python("from fontTools.ttLib import TTFont\nn = TTFont('" + path +
                     "')['name']\nprint(n.getDebugName(4), n.getDebugName(6), sep='|')"),
              "Vellumite Preview 1|Vellumite Preview 1");
}

TEST_F(FontExportThreadsTest, AStreamExportAbortedBeforeItsStartEndsAbortedWithAnEmptyStream) {
    TRecordedDialogs dialogs;
    auto thread = NewPreviewExportThread(&fFont, "Vellumite Preview 2", false);
    // The request comes before the thread runs, so Start must not clear it.
    thread->Abort();
    Run(*thread);
    EXPECT_EQ(fFinished, 1);
    EXPECT_EQ(fFinishedState, tfAbortedByUser);
    EXPECT_TRUE(thread->Aborted());
    EXPECT_EQ(thread->Stream().Size(), 0);
    // An abort was the user's own choice, so there is nothing to tell and no box may come up.
    thread->CheckStatus();
    EXPECT_TRUE(dialogs.Texts.isEmpty());
}

TEST_F(FontExportThreadsTest, TheShellsChoicesComeOverTheDefaults) {
    for (bool ranges : {false, true}) {
        // These workers are built and destroyed without being started, so the paths need not exist
        // and nothing is written. The last argument reaches the options only as eacCharRanges,
        // which is why both values are tried.
        auto file = NewFontFileExportThread(&fFont, "/x/a.ttf", ranges);
        auto web = NewWebFontExportThread(&fFont, "/x/a.WOFF2", ranges);
        auto preview = NewPreviewExportThread(&fFont, "Test", ranges);
        // An initializer list needs a single type, hence the casts to the shared base, through
        // which the common options are read.
        for (TAbstractFontExportThread* t : {static_cast<TAbstractFontExportThread*>(file.get()),
                                             static_cast<TAbstractFontExportThread*>(web.get()),
                                             static_cast<TAbstractFontExportThread*>(preview.get())}) {
            const TAbstractTTFExportOptions& o = t->Options();
            EXPECT_EQ(o.IncludeHinting, tsvNever);
            EXPECT_EQ(o.IncludeGlyphNames, gnsRelease);
            EXPECT_EQ(o.ExportVar, evSingleInstance);
            EXPECT_TRUE(o.AutoCalcs.Contains(eacMetrics));
            EXPECT_EQ(o.AutoCalcs.Contains(eacCharRanges), ranges);
            EXPECT_FALSE(o.AutoCalcs.Contains(eacModified));
        }
        EXPECT_EQ(file->Options().FileName, "/x/a.ttf");
        EXPECT_EQ(file->Options().ExportOption, eoDesktop);
        EXPECT_EQ(file->Options().FontDestination, fdDesktop);
        EXPECT_FALSE(file->ExportToStream());
        EXPECT_EQ(web->Options().FileName, "/x/a.WOFF2");
        // The extension here is in capitals, so the choice of version has to ignore case.
        EXPECT_EQ(web->Options().WOFFVersions, 2);
        EXPECT_EQ(web->Options().ExportOption, eoWeb);
        EXPECT_EQ(web->Options().FontDestination, fdWeb);
        EXPECT_TRUE(web->Options().ExcludeLegacyFontData);
        EXPECT_TRUE(web->Options().ExcludeDSIG);
        EXPECT_TRUE(preview->ExportToStream());
        EXPECT_EQ(preview->Options().FontFamily, "Test");
    }
    EXPECT_EQ(NewWebFontExportThread(&fFont, "/x/a.woff", false)->Options().WOFFVersions, 1);
    // Only the end of the name counts: "woff2" in the middle does not select version 2, and an
    // ending other than .woff2 gives version 1.
    EXPECT_EQ(NewWebFontExportThread(&fFont, "/x/a.woff2.ttf", false)->Options().WOFFVersions, 1);
}

TEST_F(FontExportThreadsTest, SavingAFontWritesTheFile) {
    const QString target = fWorld.Path("out/Probe.ttf");
    QDir().mkpath(fWorld.Path("out"));
    auto thread = NewFontFileExportThread(&fFont, target, false);
    Run(*thread);
    EXPECT_EQ(fFinishedState, tfCompleted) << fFinishedText.toStdString();
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_EQ(Ots(target), 0);
    // Hinting is off by default, so no hinter was asked for and none can have failed.
    EXPECT_FALSE(thread->HinterFailed());
}

TEST_F(FontExportThreadsTest, AnExportErrorEndsInTheErrorStateWithItsMessage) {
    // Neither folder is ever made, so the file cannot be created. The failure has to come back
    // through the finish callback as a state and a text.
    auto thread = NewFontFileExportThread(&fFont, fWorld.Path("missing/folder/Probe.ttf"), false);
    Run(*thread);
    EXPECT_EQ(fFinished, 1);
    EXPECT_EQ(fFinishedState, tfError);
    EXPECT_FALSE(fFinishedText.isEmpty());
}

TEST_F(FontExportThreadsTest, AFailedHinterKeepsTheUnhintedFontAndOffersHelp) {
    // The script exits with status 1 and writes no font. The object has to live until the export
    // is over, as it decides which program the worker runs.
    TScopedAutoHinterProgram hinter(WriteScriptFile(fWorld.Path("fail.sh"), "exit 1\n"));
    TRecordedDialogs dialogs;
    const QString target = fWorld.Path("out/Probe.ttf");
    auto thread = HintedExport(target);
    // The font stays in place without its hinting and must still pass the sanitizer.
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_EQ(Ots(target), 0);
    ASSERT_TRUE(thread->HinterFailed());
    // The program actually run was fail.sh, so the name in the message is fixed text and only the
    // code comes from the run.
    EXPECT_EQ(thread->HinterFailMsg(), "(00000001) ttfautohint.exe terminated with errorcode 1");
    // Puts the question to the user after the run; the recorder answers it with mrNo, which
    // declines the visit to the forum.
    thread->CheckStatus();
    // Stops the test unless there is exactly one box, so the index 0 below is valid.
    ASSERT_EQ(dialogs.Texts.size(), 1);
    EXPECT_EQ(dialogs.Texts[0],
              "Vellumite has exported your font file, but hinting could not be added. Do you want to go to our "
              "forum for possible solutions?\n\nThe error message was: (00000001) ttfautohint.exe terminated with "
              "errorcode 1");
    EXPECT_EQ(dialogs.Types[0], TMsgDlgType::mtWarning);
    EXPECT_EQ(dialogs.Buttons[0], TMsgDlgButtons(mbYes | mbNo));
}

TEST_F(FontExportThreadsTest, HintingThroughTheThreadAddsTheHintingTables) {
    const QString target = fWorld.Path("out/Probe.ttf");
    auto thread = HintedExport(target);
    // No script is set in this test, so the hinter is the one the engine finds by default.
    EXPECT_FALSE(thread->HinterFailed()) << thread->HinterFailMsg().toStdString();
    // Table tags are four characters long, so 'cvt ' needs its trailing space.
    EXPECT_EQ(Python("from fontTools.ttLib import TTFont\nf = TTFont('" + target +
                     "')\nprint(all(t in f for t in ('fpgm', 'prep', 'cvt ')))"),
              "True");
    EXPECT_EQ(Ots(target), 0);
    // The hinter's steps reached the dialog between 91 and 99 before the end.
    EXPECT_TRUE(std::any_of(fPercentages.begin(), fPercentages.end(), [](int32_t p) { return p >= 91 && p <= 99; }));
}

TEST_F(FontExportThreadsTest, AnInstalledTargetIsLeftAloneAndTheUserIsTold) {
    TRecordedDialogs dialogs;
    QString installed, reason;
    ASSERT_TRUE(InstallFontFile(fWorld.Path("probe.ttf"), "Vellumite Probe Regular", installed, reason));
    QFile before(installed);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    // The export aims straight at the installed file, whose path InstallFontFile has just
    // returned.
    auto thread = NewFontFileExportThread(&fFont, installed, false);
    // Asks for an existing file to be renamed out of the way, which must not happen to an
    // installed one.
    thread->Options().ExistingFiles = efaRenameExisting;
    Run(*thread);
    // Leaving the file alone is not an error of the run: the state is still completed and only the
    // dialog, raised without a call to CheckStatus, tells the user.
    EXPECT_EQ(fFinishedState, tfCompleted) << fFinishedText.toStdString();
    ASSERT_EQ(dialogs.Texts.size(), 1);
    EXPECT_TRUE(dialogs.Texts[0].contains(installed)) << dialogs.Texts[0].toStdString();
    EXPECT_EQ(dialogs.Types[0], TMsgDlgType::mtError);
    QFile after(installed);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    // One name in the folder shows that no renamed old file and no new one was left beside it.
    EXPECT_EQ(QDir(fWorld.UserFonts()).entryList(QDir::Files), QStringList{QFileInfo(installed).fileName()});
}

TEST_F(FontExportThreadsTest, InstallingADocumentOnceAndThenRefusingItsFullName) {
    const TFontInstallReport first = InstallFontDocument(&fFont, false);
    ASSERT_TRUE(first.Installed) << first.Text.toStdString();
    EXPECT_FALSE(first.IsError);
    EXPECT_EQ(first.Text, "Font 'Vellumite Probe Regular' successfully installed.");
    const QString file = fWorld.UserFonts() + "/Vellumite Probe Regular.ttf";
    // Each entry of the listing is the file's path, a bar and the full name.
    EXPECT_EQ(vellumite::testing::TPrivateFontconfig::FcList(), QStringList{file + "|Vellumite Probe Regular"});
    EXPECT_EQ(Ots(file), 0);

    // Without a confirm function nobody can be asked, so a full name already in use is refused
    // outright.
    const TFontInstallReport second = InstallFontDocument(&fFont, false);
    EXPECT_FALSE(second.Installed);
    EXPECT_TRUE(second.IsError);
    EXPECT_EQ(second.Text, "The font 'Vellumite Probe Regular' is already installed. To install a new version, first "
                           "remove the old version.");
    // The refusal comes without a second, numbered copy in the folder.
    EXPECT_EQ(QDir(fWorld.UserFonts()).entryList(QDir::Files).size(), 1);
}

TEST_F(FontExportThreadsTest, InstallingAgainReplacesOnlyOurOwnFontAndOnlyWhenTheAnswerIsYes) {
    const QString file = fWorld.UserFonts() + "/Vellumite Probe Regular.ttf";
    ASSERT_TRUE(InstallFontDocument(&fFont, false).Installed);
    // A file that cannot be opened reads as empty, so a vanished file would also differ from its
    // old bytes; the listing and the sanitizer check below rule that out.
    const auto bytes = [](const QString& aFile) {
        QFile f(aFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray first = bytes(file);
    // The second version's "o" is taller.
    TFontContainer taller;
    // LoadProbe forces the same names on this document, so it clashes with the installed font by
    // full name while its outline differs.
    LoadProbe(taller, fWorld.Path("taller.ttf"), 700);
    QStringList asked;
    bool answer = false;
    // Captures by reference: setting answer to true further down changes what this same function
    // returns.
    const TConfirmReplaceFont confirm = [&](const QString& aFullName, const QStringList& aFiles) {
        asked << aFullName + "|" + aFiles.join(',');
        return answer;
    };

    // The empty third argument leaves the way the worker is run at its default. A refusal by the
    // user is silent, with neither text nor change to the file.
    const TFontInstallReport no = InstallFontDocument(&taller, false, {}, confirm);
    EXPECT_FALSE(no.Installed);
    EXPECT_TRUE(no.Silent);
    EXPECT_TRUE(no.Text.isEmpty());
    EXPECT_EQ(asked, QStringList{"Vellumite Probe Regular|" + file});
    EXPECT_EQ(bytes(file), first);

    answer = true;
    const TFontInstallReport yes = InstallFontDocument(&taller, false, {}, confirm);
    EXPECT_TRUE(yes.Installed) << yes.Text.toStdString();
    EXPECT_EQ(yes.Text, "Font 'Vellumite Probe Regular' successfully installed.");
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(vellumite::testing::TPrivateFontconfig::FcList(), QStringList{file + "|Vellumite Probe Regular"});
    // The path is the same but the content is new, so the file really was replaced and not just
    // kept.
    EXPECT_NE(bytes(file), first);
    EXPECT_EQ(Ots(file), 0);

    // One installed by someone else: refused with its file named, nobody asked.
    const QString theirs = fWorld.SystemFonts() + "/probe.ttf";
    ASSERT_TRUE(QFile::copy(fWorld.Path("probe.ttf"), theirs));
    // fontconfig has to rescan the folder before the copied file counts as installed.
    ASSERT_TRUE(RefreshFontFolder(fWorld.SystemFonts()));
    const QByteArray second = bytes(file);
    // Now one of our files and a foreign one both carry the name. The foreign one decides: the
    // install is refused before the question, so asked stays at two entries.
    const TFontInstallReport refused = InstallFontDocument(&fFont, false, {}, confirm);
    EXPECT_FALSE(refused.Installed);
    EXPECT_TRUE(refused.IsError);
    EXPECT_EQ(refused.Text, "The font 'Vellumite Probe Regular' is already installed as " + theirs +
                                ", which Vellumite did not install, so it is not replaced. To install this font, "
                                "remove that one first or generate this one under another font name.");
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(bytes(file), second);
    EXPECT_TRUE(QFileInfo::exists(theirs));
}

TEST_F(FontExportThreadsTest, AnInstallAbortedByTheUserSaysNothingAndInstallsNothing) {
    // The third argument takes over running the worker, so it has to start it and wait for its end
    // itself. Here it aborts first, so the run ends with nothing to install.
    const TFontInstallReport report = InstallFontDocument(&fFont, false, [](TAbstractFontExportThread& aThread) {
        aThread.Abort();
        aThread.Start();
        aThread.WaitFor();
    });
    EXPECT_FALSE(report.Installed);
    EXPECT_TRUE(report.Silent);
    EXPECT_TRUE(report.Text.isEmpty());
    EXPECT_TRUE(vellumite::testing::TPrivateFontconfig::FcList().isEmpty());
}

TEST_F(FontExportThreadsTest, AbortingWhileTheHinterRunsEndsTheChildAndTheExport) {
    // The stand-in says who it is, then would sleep for ten minutes.
    TScopedAutoHinterProgram hinter(WriteScriptFile(
        fWorld.Path("slow.sh"), "echo $$ > '" + fWorld.Path("pid").toUtf8() + "'; printf ' 10%% '; exec sleep 600\n"));
    TRecordedDialogs dialogs;
    const QString target = fWorld.Path("out/Probe.ttf");
    QDir().mkpath(fWorld.Path("out"));
    // Run is not used here, because it would put its own progress callback in place of the one
    // that cancels.
    auto thread = NewFontFileExportThread(&fFont, target, false);
    thread->Options().IncludeHinting = tsvAlways;
    // The user cancels once the dialog shows the hinting step.
    TAbstractFontExportThread* worker = thread.get();
    thread->SetOnProgress([&](TProgressThreadEx*, const QString&, int32_t aPercentage) {
        fPercentages << aPercentage;
        // Hinting reports from 91 upwards; cancelling earlier could end the export before a hinter
        // was started. Later reports may call Abort again, so repeating it must do no harm.
        if (aPercentage >= 91) worker->Abort();
    });
    thread->SetOnFinished([this](TProgressThreadEx*, TProgressThreadState aState, const QString& aText) {
        ++fFinished;
        fFinishedState = aState;
        fFinishedText = aText;
    });
    thread->Start();
    // The bound is five minutes and the script sleeps for ten, so an export that waited for the
    // child to finish by itself would fail here.
    ASSERT_TRUE(thread->WaitFor(kExportWaitBoundMs));
    EXPECT_EQ(fFinished, 1);
    EXPECT_EQ(fFinishedState, tfAbortedByUser) << fFinishedText.toStdString();
    EXPECT_TRUE(thread->Aborted());
    thread->CheckStatus();
    EXPECT_TRUE(dialogs.Texts.isEmpty());
    // The script writes its own process number and then uses exec, so sleep keeps that number and
    // the file names the very process that must be gone.
    QFile pidFile(fWorld.Path("pid"));
    if (pidFile.open(QIODevice::ReadOnly)) {  // the child may be ended before it wrote anything
        bool isNumber = false;
        const pid_t child = pid_t(pidFile.readAll().trimmed().toLongLong(&isNumber));
        // For kill, zero and negative numbers mean process groups, so only a positive number may
        // go on.
        ASSERT_TRUE(isNumber && child > 0);
        // kill sets errno only on failure, so an old value must not be mistaken for its answer.
        errno = 0;
        // Signal 0 delivers nothing and only asks whether the process exists. One that has ended
        // but was not waited for still exists, so ESRCH shows that it was also reaped.
        EXPECT_EQ(::kill(child, 0), -1);  // ended and collected
        EXPECT_EQ(errno, ESRCH);
    }
}

TEST_F(FontExportThreadsTest, AWebExportLeavesOnlyTheWebFontOfItsExtensionInTheFolder) {
    for (const QString flavor : {"woff", "woff2"}) {
        // A folder of its own for each flavor, so the listing below holds the files of one export
        // only.
        const QString folder = fWorld.Path(flavor);
        const QString target = folder + "/Probe." + flavor;
        QDir().mkpath(folder);
        auto thread = NewWebFontExportThread(&fFont, target, false);
        Run(*thread);
        EXPECT_EQ(fFinishedState, tfCompleted) << fFinishedText.toStdString();
        // A plain TrueType file left over from the conversion would show up here as a second name.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(target).fileName()});
        EXPECT_EQ(Python("from fontTools.ttLib import TTFont\nf = TTFont('" + target +
                         "')\nprint(f.flavor, f['maxp'].numGlyphs)"),
                  flavor + " " + QString::number(fFont.GlyphCount()));
    }
}

TEST_F(FontExportThreadsTest, TheHinterWorksInTextModeOnlyForAnOOfUsualHeight) {
    // A stand-in hinter that records its arguments (and writes no font).
    const QString arguments = fWorld.Path("args.txt");
    // The quoted "$@" keeps an argument with spaces whole, so each one lands on its own line of
    // the file.
    TScopedAutoHinterProgram hinter(WriteScriptFile(
        fWorld.Path("args.sh"), "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + arguments.toUtf8() + "'\n"));
    QDir().mkpath(fWorld.Path("out"));
    // The "o" is measured from its foot to its top, in units of the em (1000 here); a
    // font without one is hinted as symbols.
    struct TCase {
        int height;
        // mapped says whether the "o" keeps its codepoint, symbol whether the hinter should get
        // --symbol.
        bool mapped, symbol;
    };
    // 299 gives symbol mode and 310 text mode, 790 text and 850 symbol, so the limits lie between
    // those pairs. The last case repeats 500 without a mapped "o", so the missing character alone
    // changes the result.
    for (const TCase& c : {TCase{250, true, true}, {299, true, true}, {310, true, false}, {500, true, false},
                           {790, true, false}, {850, true, true}, {500, false, true}}) {
        // A new document for each case, so the deletion in the last one cannot touch another.
        TFontContainer font;
        LoadProbe(font, fWorld.Path(QStringLiteral("probe%1.ttf").arg(c.height)), c.height);
        if (!c.mapped) {
            // 0x6F is the codepoint of "o". Once it is deleted the lookup must give -1.
            TIntegerList o;
            o.Add(0x6F);
            font.BeginUpdate();
            font.DeleteCharactersByCodepoint(o);
            font.EndUpdate(true);
            ASSERT_EQ(font.GlyphIndexByCodepoint(0x6F), -1);
        }
        // Without this, a hinter that was never started would pass on the arguments of the case
        // before.
        QFile::remove(arguments);
        auto thread = NewFontFileExportThread(&font, fWorld.Path("out/Probe.ttf"), false);
        thread->Options().IncludeHinting = tsvAlways;
        // The end state is left unchecked, since only the arguments matter here.
        Run(*thread);
        QFile f(arguments);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.height;
        // The file ends with a line end, which would otherwise give an empty last entry.
        const QStringList args = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(args.isEmpty()) << c.height;
        // The option has to come first and, by the count below, only once; in text mode it may not
        // appear at all.
        EXPECT_EQ(args.first() == "--symbol", c.symbol) << c.height;
        EXPECT_EQ(args.count("--symbol"), c.symbol ? 1 : 0) << c.height;
    }
}
