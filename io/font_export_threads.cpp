/*
 * Runs font exports on a worker thread and builds the installation of a document on top of them.
 * The constructor picks the options, makes the exporter around them and wires its callbacks. The
 * factory functions then adjust the options, which must happen before the thread starts, since
 * DoExecute reads them to choose between stream, file and folder. An abort travels from the
 * exporter's exception through RaiseAborted to the finished state that InstallFontDocument reads
 * after the run, while a hinter failure stays with the exporter until CheckStatus asks for it.
 */
#include "io/font_export_threads.h"

#include <QDir>
#include <QTemporaryDir>

#include "font/font_container.h"
#include "foundation/measurement_units.h"
#include "foundation/mem_ini_file_ex.h"
#include "foundation/message_dialogs.h"
#include "io/auto_hinting.h"
#include "io/installed_fonts.h"
#include "platform/folders.h"
#include "platform/format.h"

namespace vellumite {

const char* const kHintingFailedText =
    "Vellumite has exported your font file, but hinting could not be added. Do you want to go to our forum for "
    "possible solutions?\n\nThe error message was: %s";

namespace {

constexpr int kForumPage = 7;

// Null settings select the plain default options, and aSection then plays no part.
std::unique_ptr<TAbstractTTFExportOptions> NewOptions(TMemIniFileEx* aExportSettings, const QString& aSection) {
    if (aExportSettings) return std::make_unique<TIniFileTTFExportOptions>(*aExportSettings, aSection);
    return std::make_unique<TCustomTTFExportOptions>();
}

// Blocks the exporting thread until the hinter ends. That is why the hook may hold aRequest by
// reference: it is called on this same thread and not after the return.
TAutoHintResult RunAutoHinter(const TAutoHintRequest& aRequest) {
    TAutoHintHooks hooks;
    hooks.OnProgress = [&](uint8_t aProgress) {
        // Calling an empty std::function throws, so a request without a progress callback is
        // filtered out here.
        if (aRequest.OnProgress) aRequest.OnProgress(aProgress);
    };
    hooks.Aborted = aRequest.Aborted;
    const TAutoHintOutcome outcome =
        AutoHintFontFile(aRequest.InputFileName, aRequest.OutputFileName, aRequest.SymbolMode, hooks);
    TAutoHintResult result;
    result.ExitCode = outcome.ExitCode;
    result.Message = outcome.Message;
    return result;
}

} // namespace

void ConnectExporterServices(TOpenTypeExporter& aExporter) {
    aExporter.SetIsFontFileInstalled([](const QString& aFileName) { return IsFontFileInstalled(aFileName); });
    aExporter.SetAutoHintStep(RunAutoHinter);
    // The box belongs to the main thread; the export waits for it and goes on.
    aExporter.SetOnInstalledFileRefused([](const QString&, const QString& aMessage) {
        // Capturing aMessage by reference works because Synchronize returns only after the box has
        // closed.
        TThreadEx::Synchronize([&] { ShowMessageDlg(aMessage, TMsgDlgType::mtError, mbOK); },
                               QStringLiteral("InstalledFileRefused"));
    });
}

TAbstractFontExportThread::TAbstractFontExportThread(TFontContainer* aFontContainer, TMemIniFileEx* aExportSettings,
                                                     const QString& aSection)
    : TProgressThreadEx(true),
      fOptions(NewOptions(aExportSettings, aSection)),
      fStream(std::make_unique<TMemoryStream>()),
      fFontContainer(aFontContainer) {
    // Made in the body because fExporter is declared before fOptions: in the initializer list it
    // would be built while fOptions was still null. The layer is also picked here, when the worker
    // is made, and not when it starts.
    fExporter = std::make_unique<TOpenTypeExporter>(fFontContainer, fOptions.get(),
                                                    fFontContainer->LayerInstance().Layer());
    ConnectExporterServices(*fExporter);
    fExporter->SetOnProgress([this](TObjectEx*, const QString& aActivity, int32_t aPercentage, bool aForced) {
        UpdateProgress(aActivity, aPercentage, aForced);
    });
}

TAbstractFontExportThread::~TAbstractFontExportThread() {
    // The run uses the exporter, the options and the stream: it ends first.
    Abort();
    // Abort comes before the wait so that a running export stops at its next check instead of
    // being waited for to its natural end.
    Terminate();
    WaitFor();
}

QString TAbstractFontExportThread::HinterFailMsg() const {
    // The exit code is padded to eight hexadecimal digits, so code 1 gives "(00000001) " followed
    // by the message.
    return Format("(%.8x) %s", {fExporter->HintExitCode(), fExporter->HintErrorMsg()});
}

void TAbstractFontExportThread::Abort() { fExporter->Abort(); }

void TAbstractFontExportThread::DoExecute() {
    try {
        // The stream flag wins over a file name, and a folder export is what remains when the name
        // is empty. Only the abort exception is caught here; other errors pass on to the caller.
        if (fExportToStream)
            fExporter->ExportToStream(*fStream);
        else if (!fOptions->FileName.isEmpty())
            fExporter->ExportToFile(fOptions->FileName);
        else
            fExporter->ExportToFolder(fOptions->Folder);
    } catch (const ETTFExportAborted&) {
        // An aborted stream export leaves no half font behind.
        fStream->Clear();
        RaiseAborted();
    }
}

void TAbstractFontExportThread::CheckStatus() {
    // After an abort the hinter's result is of no interest, so the user is not asked about it.
    if (Aborted() || !HinterFailed()) return;
    if (ShowMessageDlg(Format(kHintingFailedText, {HinterFailMsg()}), TMsgDlgType::mtWarning, mbYes | mbNo) == mrYes)
        OpenWebLink(kForumPage);
}

TTrueTypeFontExportThread::TTrueTypeFontExportThread(TFontContainer* aFontContainer, TMemIniFileEx* aExportSettings)
    : TAbstractFontExportThread(aFontContainer, aExportSettings, QStringLiteral("options.ttf")) {
    // Assigned after the base constructor has made the options, so these two values replace what
    // was there before.
    Options().ExportOption = eoDesktop;
    Options().FontDestination = fdDesktop;
}

TWoffExportThread::TWoffExportThread(TFontContainer* aFontContainer, TMemIniFileEx* aExportSettings)
    : TAbstractFontExportThread(aFontContainer, aExportSettings, QStringLiteral("options.woff")) {
    Options().ExcludeLegacyFontData = true;
    Options().ExcludeDSIG = true;
    Options().ExportOption = eoWeb;
    Options().FontDestination = fdWeb;
}

void ApplyShellExportChoices(TAbstractTTFExportOptions& aOptions, bool aAutoCharRanges) {
    aOptions.IncludeHinting = tsvNever;
    aOptions.IncludeGlyphNames = gnsRelease;
    // Replaces the whole set, so calculations chosen earlier are dropped; character ranges come
    // back only on request.
    aOptions.AutoCalcs = TExportAutoCalcs{eacMetrics};
    if (aAutoCharRanges) aOptions.AutoCalcs.Include(eacCharRanges);
    aOptions.ExportVar = evSingleInstance;
}

std::unique_ptr<TTrueTypeFontExportThread> NewPreviewExportThread(TFontContainer* aFontContainer,
                                                                  const QString& aTestFamilyName,
                                                                  bool aAutoCharRanges) {
    auto thread = std::make_unique<TTrueTypeFontExportThread>(aFontContainer, nullptr);
    ApplyShellExportChoices(thread->Options(), aAutoCharRanges);
    thread->SetExportToStream(true);
    thread->Options().FontFamily = aTestFamilyName;
    return thread;
}

std::unique_ptr<TTrueTypeFontExportThread> NewFontFileExportThread(TFontContainer* aFontContainer,
                                                                   const QString& aFileName, bool aAutoCharRanges) {
    auto thread = std::make_unique<TTrueTypeFontExportThread>(aFontContainer, nullptr);
    ApplyShellExportChoices(thread->Options(), aAutoCharRanges);
    thread->Options().FileName = aFileName;
    return thread;
}

std::unique_ptr<TWoffExportThread> NewWebFontExportThread(TFontContainer* aFontContainer, const QString& aFileName,
                                                          bool aAutoCharRanges) {
    auto thread = std::make_unique<TWoffExportThread>(aFontContainer, nullptr);
    ApplyShellExportChoices(thread->Options(), aAutoCharRanges);
    thread->Options().FileName = aFileName;
    // "A.WOFF2" is lowered first and gives 2; "a.woff" or a name without an extension gives 1.
    thread->Options().WOFFVersions = aFileName.toLower().endsWith(QLatin1String(".woff2")) ? 2 : 1;
    return thread;
}

TFontInstallReport InstallFontDocument(TFontContainer* aFontContainer, bool aAutoCharRanges,
                                       const TRunExportThread& aRun, const TConfirmReplaceFont& aConfirmReplace) {
    TFontInstallReport report;
    const TVarInstance* instance = aFontContainer->GetDefaultVarInstance();
    const QString fullName = instance ? instance->NameFullFontName().NameByLanguage(kDefaultNameLanguage) : QString();
    // Fills the shared report and returns a copy, so that a failing step can leave with a single
    // return statement.
    auto fail = [&](const QString& aReason) {
        report.IsError = true;
        report.Text = Format(kFontNotInstalledText, {fullName, aReason});
        return report;
    };

    // When fontconfig cannot be read this throws, so that case reaches the caller as an exception
    // and not as a report.
    const QStringList replaced = FindInstalledFontFiles(fullName);
    if (!replaced.isEmpty()) {
        // Set ahead for both refusals below, and taken back once every file has proved to be this
        // program's own.
        report.IsError = true;
        if (!aConfirmReplace) {
            report.Text = Format(kFontAlreadyInstalledText, {fullName});
            return report;
        }
        QStringList others;
        for (const QString& file : replaced)
            if (!IsOwnInstalledFontFile(file, fullName)) others << QDir::toNativeSeparators(file);
        if (!others.isEmpty()) {
            report.Text = Format(kFontInstalledByOthersText, {fullName, others.join(QStringLiteral(", "))});
            return report;
        }
        report.IsError = false;
        if (!aConfirmReplace(fullName, replaced)) {
            report.Silent = true;
            return report;
        }
    }

    // A folder only this user can enter, made afresh: nobody can place a file or link
    // where the font is written.
    QTemporaryDir folder(QDir(TempFolder()).filePath(QStringLiteral("vellumite-install-XXXXXX")));
    if (!folder.isValid()) return fail(folder.errorString());

    auto thread = NewFontFileExportThread(aFontContainer, QString(), aAutoCharRanges);
    // The name is set in a second step because the extension is asked from the options, which
    // exist only once the thread is made.
    thread->Options().FileName = folder.filePath(QStringLiteral("font") + thread->Options().FileExtension());
    if (aRun) {
        // aRun has to bring the thread to its end, since the finished state and the written files
        // are read right after it.
        aRun(*thread);
    } else {
        thread->Start();
        thread->WaitFor();
    }
    if (thread->FinishedState() == tfAbortedByUser) {
        report.Silent = true;
        return report;
    }
    if (thread->FinishedState() == tfError) return fail(thread->FinishedText());
    const QStringList written = thread->Exporter().WrittenFiles();
    // A run can finish without an error and still have written nothing; first() below needs at
    // least one entry.
    if (written.isEmpty()) return fail(QStringLiteral("No font file was written"));

    QString installed, reason;
    // With an empty replaced list this is a plain installation. Otherwise the ownership of each
    // old file is checked again, as the export and the question took time in which the files may
    // have changed.
    if (!ReplaceFontFile(written.first(), fullName, replaced, installed, reason)) return fail(reason);
    report.Installed = true;
    report.Text = Format(kFontInstalledText, {fullName});
    return report;
}

} // namespace vellumite
