// The main window's side of the road from filled-in pages to an installed font (the
// road itself is TFontRoad): pages come in from files (the open dialog, dropped files,
// one queued file per idle pass), from the clipboard and from the scanner; the font is
// generated from them, shown in the preview text in a private memory font, saved as
// TrueType or as a web font, installed for the user and handed to an external font
// editor. The window asks the road's questions with its dialogs and tells what the
// road's commands did.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include "app/application_settings.h"
#include "app/file_dialog.h"
#include "app/font_setup_dialog.h"
#include "app/form_helpers.h"
#include "app/generation_dialog.h"
#include "generator/template_to_font_worker.h"
#include "app/main_window.h"
#include "app/main_window_rules.h"
#include "app/preview_frame.h"
#include "app/progress_dialog.h"
#include "app/scan_dialog.h"
#include "app/template_preview.h"
#include "app/warning_dialog.h"
#include "font/font_container.h"
#include "fontdata/character_selection.h"
#include "fontdata/global_data_module.h"
#include "foundation/sample_list.h"
#include "generator/font_template.h"
#include "generator/page_images.h"
#include "io/font_export_threads.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/images.h"
#include "platform/settingsstore.h"

namespace vellumite {

// Gives null while there is no global data module, so the result is passed on to the dialogs as a
// pointer that may be null.
TApplicationProgress* ApplicationProgressOf() {
    return dmGlobalNon ? &dmGlobalNon->ApplicationProgress() : nullptr;
}

namespace {

const QString kFontEditorKey = QStringLiteral("\\Software\\Ostrel-Hub\\Vellumite\\FontEditor");
const QString kFontFilter = QStringLiteral("TrueType Font (*.ttf)");
const QString kWoffFilter = QStringLiteral("Web Open Font Format 1 (*.woff)");
const QString kWoff2Filter = QStringLiteral("Web Open Font Format 2 (*.woff2)");
// How long an export runs before its progress window shows (milliseconds).
constexpr int kExportShowAfterMs = 400;

// The extension a save dialog's filter stands for, without its dot.
QString FilterSuffix(const QString& aFilter) {
    // The text after the last "*." is taken and its closing parenthesis chopped off, so "TrueType
    // Font (*.ttf)" gives "ttf". A filter without "*." gives an empty string, which FileNameOfType
    // takes as no type at all.
    const qsizetype star = aFilter.lastIndexOf(QLatin1String("*."));
    return star < 0 ? QString() : aFilter.mid(star + 2).chopped(1);
}

// aFileName with the extension of the chosen type: an extension of one of the dialog's
// types is replaced, any other name gets it added, so that the name always says the
// format written.
QString FileNameOfType(const QString& aFileName, const QStringList& aFilters, const QString& aFilter) {
    // With the second web type chosen, "Hand.woff" loses its last five characters and becomes
    // "Hand.woff2". "Hand.v2" ends in no extension of the dialog's types, so it keeps its ending
    // and becomes "Hand.v2.woff2".
    const QString suffix = FilterSuffix(aFilter);
    // An empty name must come back empty: otherwise it would turn into a bare extension such as
    // ".ttf".
    if (aFileName.isEmpty() || suffix.isEmpty()) return aFileName;
    QString name = aFileName;
    const QString current = QFileInfo(name).suffix();
    for (const QString& filter : aFilters)
        if (!current.isEmpty() && current.compare(FilterSuffix(filter), Qt::CaseInsensitive) == 0) {
            // One character more than the extension is cut, for the dot.
            name.chop(current.size() + 1);
            break;
        }
    return name + QLatin1Char('.') + suffix;
}

} // namespace

// Read from the settings at every call, so a changed entry counts at once. The trimming makes an
// entry of nothing but blanks the same as none, which is what the callers test for with isEmpty.
QString ExternalFontEditor() {
    return TSettingsStore::ReadString(TRootKey::HKEY_CURRENT_USER, kFontEditorKey, QStringLiteral("Program")).trimmed();
}

// Wires each button to its handler; buttons that come in pairs share one. The preview text, the
// preview frame and the road must exist before the call, since all three are dereferenced here and
// not just when a signal arrives.
void TMainFormVellumite::ConnectRoad() {
    for (QPushButton* b : {btnCompletedTemplateLoad, btnMPCompletedTemplateLoad})
        connect(b, &QPushButton::clicked, this, [this] { btnCompletedTemplateLoadClick(); });
    for (QPushButton* b : {btnCompletedTemplatePaste, btnMPCompletedTemplatePaste})
        connect(b, &QPushButton::clicked, this, [this] { actPasteFromClipBoardExecute(); });
    for (QPushButton* b : {btnCompletedTemplateSaveAs, btnMPCompletedTemplateSaveAs})
        connect(b, &QPushButton::clicked, this, [this] { btnCompletedTemplateSaveAsClick(); });
    connect(lbCompletedTemplate, &QListWidget::itemClicked, this, [this] { lbCompletedTemplateClick(); });
    connect(btnFontGenerate, &QPushButton::clicked, this, [this] { btnFontGenerateClick(); });
    connect(btnFontSaveWebFont, &QPushButton::clicked, this, [this] { SaveWebFont(); });
    connect(btnFontInstall, &QPushButton::clicked, this, [this] { InstallGeneratedFont(); });
    connect(btnFontEditWithTessaline, &QPushButton::clicked, this, [this] { btnFontEditWithTessalineClick(); });
    for (QPushButton* b : {btnCompletedTemplateScan, btnMPCompletedTemplateScan})
        connect(b, &QPushButton::clicked, this, [this] { btnCompletedTemplateScanClick(); });
    // The activated signal comes only from a choice made by the person, not from setCurrentIndex.
    // That lets mmFontPreviewChange move the box to its last entry without loading a sample over
    // the text being typed.
    connect(cbSampleText2, &QComboBox::activated, this, [this](int aIndex) { SelectSampleText(aIndex); });
    // This signal also comes when the program sets the text. mmFontPreviewChange then holds back
    // by its flag, while the missing characters are worked out for either kind of change.
    connect(mmFontPreview, &QPlainTextEdit::textChanged, this, [this] {
        mmFontPreviewChange();
        UpdateMissingCharacters();
    });
    // Two filters are needed because a text edit gets its keys itself while wheel events arrive at
    // its viewport; eventFilter tests for both objects.
    mmFontPreview->installEventFilter(this);
    mmFontPreview->viewport()->installEventFilter(this);
    // The frame keeps the address of the road's own page image, not a copy, so that object has to
    // stay in place for as long as the frame uses it.
    FPreviewFrame->TemplateImage = &fRoad->PageImage();
    FPreviewFrame->OnOwnerUpdateGUI = [this] { UpdateGUI(); };
    FPreviewFrame->OnConfirmRotate = [this] { return fRoad->ConfirmDropFont(); };
    // After a turn the road is told first and its result shown; then the title, the list and the
    // preview image are set anew from the road.
    FPreviewFrame->OnPageRotated = [this] {
        TellRoadResult(fRoad->PageImageTurned());
        UpdateCompletedTemplate();
    };
}

// Also reads the editor's entry again, so the button follows the settings at the next update of
// the window.
void TMainFormVellumite::UpdateGUIRoad(bool aPageShown) {
    FPreviewFrame->UpdateGUI(aPageShown);
    // The editor command is there only when an editor is named.
    btnFontEditWithTessaline->setVisible(!ExternalFontEditor().isEmpty());
}

// Status and message are independent: a result may carry both, one or neither. An empty result
// shows nothing, so callers can pass on what they got without testing it. The message box blocks
// until it is closed, so callers that want the new page on screen behind it update the window
// first.
void TMainFormVellumite::TellRoadResult(const TRoadResult& aResult) {
    if (!aResult.Status.isEmpty()) statusBar()->showMessage(aResult.Status, 10000);
    if (aResult.Message.isEmpty()) return;
    if (aResult.MessageIsError) QMessageBox::critical(this, QStringLiteral("Error"), aResult.Message);
    else QMessageBox::information(this, QStringLiteral("Information"), aResult.Message);
}

// ---- the road's questions -------------------------------------------------------------------

bool TMainFormVellumite::ConfirmWarning(bool& aWarn, const QString& aCaption, const QString& aMessage, bool aYesNo) {
    // The namespace has to be written out: inside this method the plain name would find the method
    // itself, not the free function.
    return vellumite::ConfirmWarning(this, aWarn, aCaption, aMessage, aYesNo);
}

// Only the font name goes into the dialog; name, style, threshold and filter come out. The name is
// set before Initialize and the values are read after Finalize. When the dialog is not accepted,
// aSetup stays as it was.
bool TMainFormVellumite::AskGenerationSetup(TFontGenerationSetup& aSetup) {
    TFontGenerateSetupForm setup(this);
    setup.SetFontName(aSetup.FontName);
    setup.Initialize();
    if (setup.exec() != QDialog::Accepted) return false;
    setup.Finalize();
    aSetup.FontName = setup.FontName();
    aSetup.FontStyle = setup.FontStyle();
    aSetup.Threshold = setup.Threshold();
    aSetup.Filter = setup.Filter();
    return true;
}

// Copies the job into the dialog field by field, runs it, and fills aOutcome only when it ended
// with mrOK. On false the caller's outcome is untouched.
bool TMainFormVellumite::RunGeneration(const TFontGenerationJob& aJob, TFontGenerationOutcome& aOutcome) {
    TGenerateOutlinesForm dialog(this, ApplicationProgressOf());
    dialog.TheSourceImage = aJob.Page;
    dialog.TheSourceImageNames = aJob.PageNames;
    dialog.TheFontTemplate = aJob.Template;
    dialog.TheFontName = aJob.FontName;
    dialog.TheFontStyle = aJob.FontStyle;
    dialog.TheCopyright = aJob.Copyright;
    dialog.fFontContainer = aJob.Font;
    dialog.Threshold = aJob.Threshold;
    dialog.Filter = aJob.Filter;
    dialog.PreviewFamily = aJob.PreviewFamily;
    dialog.PreviewAutoCharRanges = aJob.PreviewAutoCharRanges;
    dialog.Settings = aJob.Settings;
    dialog.Initialize();
    if (dialog.exec() != mrOK) return false;
    // The dialog is local and gone on return, so the preview bytes and the list of turned pages
    // have to be fetched here.
    aOutcome.PreviewBytes = dialog.PreviewFontBytes();
    // There may be no worker even after mrOK; TurnedPages then keeps what the caller put there.
    if (dialog.Worker()) aOutcome.TurnedPages = dialog.Worker()->TurnedPages;
    return true;
}

// Asks for the file to write and returns its full name, or an empty string when the person
// cancels. The name passes through FileNameOfType up to three times: when proposed, when the type
// changes and when accepted.
QString TMainFormVellumite::AskFontFileName(TFontFileKind aKind, const QString& aProposed) {
    const bool web = aKind == TFontFileKind::fkWeb;
    const QStringList filters = web ? QStringList{kWoffFilter, kWoff2Filter} : QStringList{kFontFilter};
    // An index into filters: the web dialog starts on its second type, WOFF2, though WOFF is
    // listed first. The desktop dialog has just one type, at 0.
    const int defaultFilter = web ? 1 : 0;
    TFileDialog dialog(this, QStringLiteral("Save As"));
    dialog.setObjectName(web ? QStringLiteral("sdWebFont") : QStringLiteral("sdFont"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(defaultFilter));
    dialog.setDefaultSuffix(FilterSuffix(filters.value(defaultFilter)));
    // The name shown follows the type chosen, from the proposed name on.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &filters](const QString& aFilter) {
        // The lambda holds the dialog and the filters by reference; both are locals that outlive
        // exec, during which it is called.
        dialog.setDefaultSuffix(FilterSuffix(aFilter));
        const QString shown = dialog.selectedFiles().value(0);
        // Without a name entered the dialog can report its current folder as the selection. The
        // folder test keeps that from being turned into a file name with an extension.
        if (!shown.isEmpty() && !QFileInfo(shown).isDir())
            dialog.selectFile(FileNameOfType(QFileInfo(shown).fileName(), filters, aFilter));
    });
    if (AppSettings) dialog.setDirectory(AppSettings->LastKnownFolderSaveFont);
    if (!aProposed.isEmpty()) dialog.selectFile(FileNameOfType(aProposed, filters, filters.value(defaultFilter)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    // The type selected decides the format: the file's extension is made to say it.
    const QString fileName = FileNameOfType(dialog.selectedFiles().first(), filters, dialog.selectedNameFilter());
    // The folder is remembered only for an accepted dialog, so a cancel leaves the next proposal
    // where it was.
    if (AppSettings) AppSettings->LastKnownFolderSaveFont = QFileInfo(fileName).absolutePath();
    return fileName;
}

// True gives the caller leave to drop the font, false tells it to stop. After Yes the answer is
// SaveFont's own result, true only for a save the road reports as done.
bool TMainFormVellumite::ConfirmDropFont(const QString& aFullFontName) {
    const auto answer = QMessageBox::question(this, QStringLiteral("Confirm"), SaveFontQuestion(aFullFontName),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                              QMessageBox::Yes);
    // Yes saves first and keeps the font when nothing was saved; Cancel, or the question
    // dismissed, keeps it.
    if (answer == QMessageBox::Yes) return SaveFont();
    return answer == QMessageBox::No;
}

bool TMainFormVellumite::ConfirmReplaceInstalledFont(const QString& aFullFontName, const QStringList& aInstalledFiles) {
    // No is the default: the installed font goes only when the person says so.
    return QMessageBox::question(this, QStringLiteral("Confirm"),
                                 ReplaceInstalledFontQuestion(aFullFontName, aInstalledFiles),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

// Runs the export behind a progress window and returns true only when both agree: the window ended
// with mrOK and the thread finished as completed. The caller owns the thread and reads its output
// afterwards, so it must keep it alive past this call.
bool TMainFormVellumite::RunExport(TAbstractFontExportThread& aThread) {
    TProgressDialog dialog(this, ApplicationProgressOf(), &aThread);
    dialog.setWindowTitle(QStringLiteral("Exporting Font"));
    // Most exports (the preview font after every change) end in a moment: the window
    // shows only for one that takes longer.
    dialog.ShowAfterMs = kExportShowAfterMs;
    const bool ok = dialog.Run() == mrOK;
    // The thread's status is checked only for a run the window ended with mrOK; a cancelled one
    // simply gives false.
    if (ok) aThread.CheckStatus();
    return ok && aThread.FinishedState() == tfCompleted;
}

// ---- pages in ---------------------------------------------------------------------------------

void TMainFormVellumite::btnCompletedTemplateLoadClick() {
    // Asked before the dialog opens, so that a person who wants to keep the page is not made to
    // choose files first.
    if (!fRoad->ConfirmReplacePage()) return;
    TFileDialog dialog(this, QStringLiteral("Open"));
    dialog.setObjectName(QStringLiteral("OpenPictureDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Several files may be chosen at once; they are queued and opened one by one, not here.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (AppSettings) dialog.setDirectory(AppSettings->LastKnownFolderSaveTemplateCompleted);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QStringList files = dialog.selectedFiles();
    if (AppSettings) AppSettings->LastKnownFolderSaveTemplateCompleted = QFileInfo(files.first()).absolutePath();
    QueueFiles(files);
}

void TMainFormVellumite::QueueFiles(const QStringList& aFiles) {
    BuildStepPages();
    fRoad->QueueFiles(aFiles);
    // A timer of zero starts the idle pass once control is back in the event loop. The drop or
    // button handler that queued the files has then returned, and no file is opened inside it.
    QTimer::singleShot(0, this, [this] { ApplicationIdle(); });
}

void TMainFormVellumite::dragEnterEvent(QDragEnterEvent* aEvent) {
    // Having addresses is enough to let the drag in; whether they name local files is looked at
    // when they are dropped.
    if (aEvent->mimeData()->hasUrls()) {
        aEvent->setDropAction(Qt::CopyAction);
        aEvent->accept();
    }
}

void TMainFormVellumite::dropEvent(QDropEvent* aEvent) {
    QStringList files;
    // Addresses that are not local files are left out. If none remain, nothing is queued and the
    // event is not accepted here.
    for (const QUrl& url : aEvent->mimeData()->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    if (files.isEmpty()) return;
    // Reporting a copy tells the program the files were dragged from that they were not moved, so
    // it keeps its own.
    aEvent->setDropAction(Qt::CopyAction);
    aEvent->accept();
    QueueFiles(files);
}

// Takes one file from the queue per call. The window is brought up to date whether the file opened
// or not; the switch of step, the raising of the window and the size check follow only for a page
// that came in.
void TMainFormVellumite::OpenQueuedFile() {
    if (!fRoad->HasQueuedFiles()) return;
    BuildStepPages();
    const TRoadResult result = fRoad->OpenQueuedFile();
    UpdateCompletedTemplate();
    if (result.Done()) {
        ShowStepCompletedTemplate();
        activateWindow();
        raise();
        fRoad->CheckPageImageSize();
    }
    // Told last, because a message box would otherwise hold up the showing of the page.
    TellRoadResult(result);
}

// The common end of pasting and scanning, called once the road has the new page: show it, go to
// its step, then let the road check its size.
void TMainFormVellumite::PageCameIn() {
    UpdateCompletedTemplate();
    ShowStepCompletedTemplate();
    fRoad->CheckPageImageSize();
}

// Puts the clipboard's picture into the road as a page. The clipboard is looked at before the
// question is asked, so nobody is asked about replacing a page when there is no picture to replace
// it with.
void TMainFormVellumite::actPasteFromClipBoardExecute() {
    BuildStepPages();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasImage()) return;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull()) return;
    if (!fRoad->ConfirmReplacePage()) return;
    // The size is checked before the converted copy and the page bitmap are made, both of which
    // take memory for every pixel.
    TBitmap32::CheckSize(image.width(), image.height());
    // The conversion gives each pixel 32 bits in a known layout, so that a scan line can be read
    // as QRgb values. The format does not have its colours multiplied by alpha, so colour and
    // alpha can be passed on separately below.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    TBitmap32 picture(argb.width(), argb.height());
    picture.Clear(0xFFFFFFFFu);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb c = line[x];
            picture.SetPixel(x, y, Color32OnWhite(qRed(c), qGreen(c), qBlue(c), qAlpha(c)));
        }
    }
    // The bitmap is moved into the road, so picture must not be used after this line.
    TellRoadResult(fRoad->TakePageImage(std::move(picture), QStringLiteral(" Clipboard ")));
    PageCameIn();
}

void TMainFormVellumite::lbCompletedTemplateClick() {
    BuildStepPages();
    const int row = lbCompletedTemplate->currentRow();
    // A click on the page already shown does nothing, and neither does a row of -1 or one beyond
    // the road's pages.
    if (row < 0 || row >= fRoad->Pages().Count() || row == fRoad->PageIndex()) return;
    const TRoadResult result = fRoad->ShowPage(row);
    TellRoadResult(result);
    // Done even when the page could not be shown: the list's selection then goes back to the page
    // the road really holds.
    UpdateCompletedTemplate();
}

// Saves the current page as a picture. Without a page there is nothing to save and the dialog is
// not opened.
void TMainFormVellumite::btnCompletedTemplateSaveAsClick() {
    if (fRoad->PageImage().Empty()) return;
    TFileDialog dialog(this, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = {QStringLiteral("Bitmap (*.bmp)"), QStringLiteral("CompuServe GIF Image (*.gif)"),
                                 QStringLiteral("JPEG Image File (*.jpg *.jpeg)"),
                                 QStringLiteral("Portable Network Graphics (*.png)")};
    // Must stay in the same order as filters: the lambda looks up an extension by the index of the
    // chosen filter.
    const char* const extensions[] = {".bmp", ".gif", ".jpg", ".png"};
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters[2]);
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters, extensions](const QString& aFilter) {
        const qsizetype i = filters.indexOf(aFilter);
        // The added 1 skips the dot, so ".png" sets the suffix "png".
        if (i >= 0) dialog.setDefaultSuffix(QString::fromLatin1(extensions[i] + 1));
    });
    if (AppSettings) dialog.setDirectory(AppSettings->LastKnownFolderSaveTemplateCompleted);
    // Only the bare name of the last save is proposed; the folder comes from the settings.
    dialog.selectFile(fCompletedSaveFileName.isEmpty() ? QStringLiteral("VellumiteTemplate1.jpg")
                                                       : QFileInfo(fCompletedSaveFileName).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString fileName = dialog.selectedFiles().first();
    // Kept before the page is written, so after a failed save the dialog proposes the same name
    // again.
    fCompletedSaveFileName = fileName;
    if (AppSettings) AppSettings->LastKnownFolderSaveTemplateCompleted = QFileInfo(fileName).absolutePath();
    const qsizetype filter = filters.indexOf(dialog.selectedNameFilter());
    // The chosen type decides the format by its place in filters: 1 is GIF, 2 JPEG and 3 PNG.
    // Index 0, and also -1 for a filter not in the list, give BMP.
    const int32_t format = filter == 1 ? ifGIF : filter == 2 ? ifJPEG : filter == 3 ? ifPNG : ifBMP;
    try {
        SaveBitmap32As(fRoad->PageImage().Unpacked(), fileName, format, 300);
    } catch (const Exception& e) {
        QMessageBox::critical(this, QStringLiteral("Error"),
                              FileErrorText(QStringLiteral("The page could not be saved as %s"), fileName, e.Message()));
        // Leaves before the status line, which would otherwise report a page as saved after the
        // error.
        return;
    }
    statusBar()->showMessage(
        Format(QStringLiteral("The page was saved as %s."), {QDir::toNativeSeparators(fileName)}), 10000);
}

// Brings the widgets in line with the road: the list's entries and selection, the frame's title,
// the preview image and last the commands. It changes nothing in the road, so it can be called
// after a failed step as well as a successful one.
void TMainFormVellumite::UpdateCompletedTemplate() {
    BuildStepPages();
    const int32_t index = fRoad->PageIndex();
    // Entries are rewritten only for a template of several pages. The loop stops at the shorter of
    // the two counts, so a list that does not match the pages is not read past its end.
    if (!fRoad->IsSinglePage())
        for (int32_t i = 0; i < fRoad->Pages().Count() && i < lbCompletedTemplate->count(); ++i)
            lbCompletedTemplate->item(i)->setText(fRoad->PageEntry(i));
    // Setting the row from here sends no itemClicked, so this does not lead back into
    // lbCompletedTemplateClick.
    if (index >= 0 && index < lbCompletedTemplate->count()) lbCompletedTemplate->setCurrentRow(index);
    FPreviewFrame->setTitle(fRoad->PageTitle());
    TTemplatePreview* preview = FPreviewFrame->ppTemplateCompleted;
    // The old picture is taken away first. If the preview is busy or the road has no page, the
    // frame stays empty instead of showing the previous page.
    preview->SetPageImage(QImage());
    if (!preview->Busy() && !fRoad->PageImage().Empty()) preview->SetPageImage(fRoad->PageImage());
    UpdateGUI();
}

void TMainFormVellumite::btnCompletedTemplateScanClick() {
    // Two questions in order: a refused scan skips the one about replacing the page, and either
    // refusal ends the command before the scanner is used.
    if (!fRoad->ConfirmScan() || !fRoad->ConfirmReplacePage()) return;
    BuildStepPages();
    TBitmap32 page;
    // The page comes straight from the scanner's worker; no file is written.
    if (!ScanOnePage(this, ApplicationProgressOf(), page)) return;
    TellRoadResult(fRoad->TakePageImage(std::move(page), QStringLiteral(" Scanner ")));
    PageCameIn();
}

// ---- the preview text ----------------------------------------------------------------------

QString TemplateCharacterSetText(const TFontTemplate& aTemplate) {
    // Builds the sample text from the template's characters, which must be set. A line is closed
    // after the character that brings it to 20 UTF-16 units or more: 45 characters of one unit
    // each give lines of 20, 20 and 5. The signature, if there is one, gets a line of its own at
    // the end.
    QStringList lines;
    QString line;
    for (const int32_t codepoint : *aTemplate.Characters) {
        line += CodepointToDisplayText(codepoint, aTemplate.IsSymbol);
        if (line.size() >= 20) {
            lines << line;
            line.clear();
        }
    }
    if (!line.isEmpty()) lines << line;
    // The codepoint is limited to the highest one in Unicode while still 64 bits wide. Cast first,
    // a large value could wrap round to a different or negative number.
    if (aTemplate.Signature())
        lines << CodepointToDisplayText(int32_t(std::min<int64_t>(aTemplate.SignatureCodepoint, 0x10FFFF)),
                                        aTemplate.IsSymbol);
    return lines.join(QLatin1Char('\n'));
}

void TMainFormVellumite::SelectSampleText(int aIndex) {
    if (!fSamples || aIndex < 0 || aIndex >= fSamples->Count()) return;  // "Custom Sample Text"
    // While the flag is set, mmFontPreviewChange ignores the change made by setPlainText; without
    // it, choosing a sample could at once be taken for an edit. The old value comes back on every
    // way out, an exception included.
    const QScopedValueRollback<bool> setting(fInSetSampleText, true);
    fSamples->SetItemIndex(aIndex);
    const QString text = fSamples->Items(aIndex)->Text();
    // One sample holds a marker in place of a text. With an active template the marker is replaced
    // by that template's characters; without one it is shown as it stands.
    mmFontPreview->setPlainText(text != TSampleList::kTemplateCharacterSet || !ActiveFontTemplate()
                                    ? text
                                    : TemplateCharacterSetText(*ActiveFontTemplate()));
    mmFontPreview->moveCursor(QTextCursor::Start);
    mmFontPreview->ensureCursorVisible();
}

// Notices when the person edits a sample and turns it into custom text, so that the sample itself
// stays unchanged.
void TMainFormVellumite::mmFontPreviewChange() {
    if (fInSetSampleText || !fSamples) return;
    const QString text = mmFontPreview->toPlainText();
    const int32_t index = fSamples->ItemIndex();
    // An index outside the list means the text is custom already: only the new text is stored.
    if (index < 0 || index >= fSamples->Count()) {
        fSamples->SetCurrentText(text);
        return;
    }
    if (text == fSamples->Items(index)->Text()) return;
    // A sample titled "Alphabet" becomes the custom text "Alphabet *". The index set to -1 below
    // sends later edits through the branch above, so the star is added once and not at every key.
    fSamples->SetCurrentTitle(fSamples->Items(index)->Title() + QStringLiteral(" *"));
    fSamples->SetCurrentText(text);
    fSamples->SetItemIndex(-1);
    // The last entry of the box stands for the custom text.
    if (cbSampleText2->count() > 0) cbSampleText2->setCurrentIndex(cbSampleText2->count() - 1);
}

// Gives the preview text its own size control by Ctrl with keys or wheel. Returning true ends the
// event here; whatever is not handled goes on to the base class.
bool TMainFormVellumite::eventFilter(QObject* aWatched, QEvent* aEvent) {
    if (aWatched == mmFontPreview && aEvent->type() == QEvent::ShortcutOverride) {
        // The size keys of the preview text win over the window's zoom shortcuts.
        auto* key = static_cast<QKeyEvent*>(aEvent);
        if ((key->modifiers() & Qt::ControlModifier) &&
            (key->key() == Qt::Key_0 || key->key() == Qt::Key_Plus || key->key() == Qt::Key_Equal ||
             key->key() == Qt::Key_Minus)) {
            // An accepted override makes Qt send the key on as an ordinary key press instead of
            // starting the shortcut. The press then arrives in the next block, so the two must
            // name the same keys.
            aEvent->accept();
            return true;
        }
    }
    if (aWatched == mmFontPreview && aEvent->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(aEvent);
        if (key->modifiers() & Qt::ControlModifier) {
            switch (key->key()) {
            case Qt::Key_0: seFontSize->setValue(18); return true;
            case Qt::Key_Plus:
            // Plus and equals do the same, since on many keyboards plus is the shifted equals key.
            case Qt::Key_Equal: seFontSize->setValue(seFontSize->value() + 2); return true;
            case Qt::Key_Minus: seFontSize->setValue(seFontSize->value() - 2); return true;
            // Other Ctrl combinations, such as copy and paste, fall through to the text edit.
            default: break;
            }
        }
    }
    if ((aWatched == mmFontPreview || aWatched == mmFontPreview->viewport()) && aEvent->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(aEvent);
        // The text must have the focus, and purely sideways wheel movement is left alone. One
        // event is one step of 2 whatever its size: a delta of 120 and one of 15 both enlarge by
        // 2.
        if ((wheel->modifiers() & Qt::ControlModifier) && mmFontPreview->hasFocus() && wheel->angleDelta().y() != 0) {
            seFontSize->setValue(seFontSize->value() + (wheel->angleDelta().y() > 0 ? 2 : -2));
            return true;
        }
    }
    return QMainWindow::eventFilter(aWatched, aEvent);
}

// ---- the font ---------------------------------------------------------------------------------

void TMainFormVellumite::btnFontGenerateClick() {
    const TRoadResult result = fRoad->Generate();
    // Without a finished generation only the commands are brought up to date; the preview font and
    // the page shown stay as they are.
    if (!result.Done()) {
        UpdateGUI();
        return;
    }
    // The generation has already made a preview font, so its bytes are handed on and no second
    // export is run.
    const TPreviewFontBytes preview = fRoad->TakeGeneratedPreview();
    UpdatePreviewFont(&preview);
    // A page the generation turned is shown turned.
    UpdateCompletedTemplate();
    TellRoadResult(result);
}

// Replaces the private font behind the preview text. With aMade its bytes are registered; with
// null the road's font is exported first. When the road has no font, the old one is just removed.
void TMainFormVellumite::UpdatePreviewFont(const TPreviewFontBytes* aMade) {
    if (fFontPreview.Active) fFontPreview.Remove();
    if (fRoad->Font()) {
        try {
            if (!aMade) ExportPreviewFont();
            else if (!fFontPreview.Register(aMade->Bytes, aMade->Family)) fFontPreview.Remove();
        } catch (const std::exception& e) {
            // The preview text falls back to the window's font: said, so that it is not
            // taken for the new font.
            fFontPreview.Remove();
            statusBar()->showMessage(Format(QStringLiteral("The font could not be shown in the preview: %s"),
                                            {QString::fromUtf8(e.what())}),
                                     10000);
        }
    }
    // Reached on every path, failures too, so that the text is set again after the old font has
    // been removed.
    ApplyPreviewFont();
}

// Exports the font under a family name made from the tick count, and registers the bytes under
// that same name, read back from the thread's options. A run that did not complete leaves no
// preview font, as UpdatePreviewFont has already removed the old one. Standard exceptions are left
// to that caller.
void TMainFormVellumite::ExportPreviewFont() {
    auto thread = NewPreviewExportThread(fRoad->Font(), PreviewFamilyName(TickCount64()), fRoad->AutoCharRanges());
    if (!RunExport(*thread)) return;
    const QByteArray bytes = thread->Stream().Bytes();
    if (!fFontPreview.Register(bytes, thread->Options().FontFamily)) fFontPreview.Remove();
}

// ---- saving and installing ----------------------------------------------------------------------

bool TMainFormVellumite::SaveFontAs(TFontFileKind aKind) {
    const TRoadResult result = fRoad->SaveFontAs(aKind);
    // A failed export is no save: the font stays unsaved and the close question stays.
    if (result.Outcome != TRoadResult::roCancelled || !result.Status.isEmpty()) UpdateGUI();
    TellRoadResult(result);
    return result.Done();
}

// ConfirmDropFont relies on this result: true lets the font go.
bool TMainFormVellumite::SaveFont() { return SaveFontAs(TFontFileKind::fkDesktop); }

bool TMainFormVellumite::SaveWebFont() { return SaveFontAs(TFontFileKind::fkWeb); }

bool TMainFormVellumite::InstallGeneratedFont() {
    const TRoadResult result = fRoad->Install();
    TellRoadResult(result);
    // Unlike a plain cancel, a failed installation also brings the commands up to date.
    if (result.Outcome != TRoadResult::roCancelled) UpdateGUI();
    return result.Done();
}

void TMainFormVellumite::btnFontEditWithTessalineClick() {
    // Read again at the click, since the entry may have been emptied after the button was last
    // shown.
    const QString editor = ExternalFontEditor();
    if (editor.isEmpty()) return;
    // The editor is given a path, so a font that was never saved, or whose file has since gone,
    // has to be saved first.
    if (fRoad->FontFileName().isEmpty() || !QFileInfo::exists(fRoad->FontFileName())) {
        if (QMessageBox::warning(this, QStringLiteral("Warning"),
                                 QStringLiteral("To edit the font, you first need to save it. Do you wish to save it "
                                                "now?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes)
            SaveFont();
    }
    // Asked for again because the save may have set a new name. The test below covers a No, a
    // cancelled dialog and a failed save alike: in each case without a file the editor is not
    // started.
    const QString fileName = fRoad->FontFileName();
    if (fileName.isEmpty() || !QFileInfo::exists(fileName)) return;
    // The file name goes as one argument; no shell sees it.
    if (!QProcess::startDetached(editor, {fileName}))
        QMessageBox::critical(this, QStringLiteral("Error"),
                              Format(QStringLiteral("The font editor %s could not be started."), {editor}));
}

} // namespace vellumite
