// The main window's road from filled-in pages to an installed font: pages come in
// from files (the open dialog, dropped files, one queued file per idle pass), from the
// clipboard and from the scanner; the font is generated from them, shown in the
// preview text in a private memory font, saved as TrueType or as a web font, installed
// for the user and handed to an external font editor.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextCursor>
#include <QWheelEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QDate>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/application_settings.h"
#include "app/font_setup_dialog.h"
#include "app/form_helpers.h"
#include "app/generation_dialog.h"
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
#include "fontdata/name_sets.h"
#include "foundation/sample_list.h"
#include "foundation/system_utils.h"
#include "generator/font_template.h"
#include "generator/page_images.h"
#include "io/font_export_threads.h"
#include "io/installed_fonts.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/images.h"
#include "platform/settingsstore.h"

namespace vellumite {

TApplicationProgress* ApplicationProgressOf() {
    return dmGlobalNon ? &dmGlobalNon->ApplicationProgress() : nullptr;
}

namespace {

const QString kFontEditorKey = QStringLiteral("\\Software\\Ostrel-Hub\\Vellumite\\FontEditor");
const QString kFontFilter = QStringLiteral("TrueType Font (*.ttf)");
const QString kWoffFilter = QStringLiteral("Web Open Font Format 1 (*.woff)");
const QString kWoff2Filter = QStringLiteral("Web Open Font Format 2 (*.woff2)");

bool Setting(bool TAppSettings::*aField) { return AppSettings ? AppSettings->*aField : true; }

// The setting when there are settings, else a flag of our own for the call.
bool& SettingRef(bool TAppSettings::*aField, bool& aFallback) {
    return AppSettings ? AppSettings->*aField : aFallback;
}

// The name a font file is proposed under: the full name made safe for a file name.
QString ProposedFontFileName(const QString& aFullName, const QString& aExtension) {
    return TSystemUtils::GetValidFileName(aFullName) + aExtension;
}

} // namespace

QString ExternalFontEditor() {
    return TSettingsStore::ReadString(TRootKey::HKEY_CURRENT_USER, kFontEditorKey, QStringLiteral("Program")).trimmed();
}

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
    connect(cbSampleText2, &QComboBox::activated, this, [this](int aIndex) { SelectSampleText(aIndex); });
    connect(mmFontPreview, &QPlainTextEdit::textChanged, this, [this] { mmFontPreviewChange(); });
    mmFontPreview->installEventFilter(this);
    mmFontPreview->viewport()->installEventFilter(this);
    FPreviewFrame->TemplateImage = &FTemplateImage;
    FPreviewFrame->OnOwnerUpdateGUI = [this] { UpdateGUI(); };
    FPreviewFrame->OnPageRotated = [this] {
        if (FMPPages && FMPPages->ItemIndex >= 0 && FMPPages->ItemIndex < FMPPages->Count())
            FMPPages->Pages(FMPPages->ItemIndex)->Modified();
        NewCompletedTemplate();
        UpdateCompletedTemplate();
    };
}

void TMainFormVellumite::UpdateGUIRoad(bool aPageShown) {
    FPreviewFrame->UpdateGUI(aPageShown);
    // The editor command is there only when an editor is named.
    btnFontEditWithTessaline->setVisible(!ExternalFontEditor().isEmpty());
}

// ---- pages in ---------------------------------------------------------------------------------

bool TMainFormVellumite::ConfirmReplacePage() {
    // Asked only when the selected page of a multi-page template holds an image.
    if (IsSinglePage() || !FMPPages || FMPPages->ItemIndex < 0 || FMPPages->ItemIndex >= FMPPages->Count() ||
        !FMPPages->Pages(FMPPages->ItemIndex)->Valid())
        return true;
    bool fallback = true;
    return ConfirmWarning(this, SettingRef(&TAppSettings::WarnBeforeReplacePage, fallback),
                          QStringLiteral("Confirm empty template"),
                          Format(QStringLiteral("You are about to replace page %d of the completed template. Do you "
                                                "want to continue?"),
                                 {FMPPages->ItemIndex + 1}),
                          true);
}

void TMainFormVellumite::btnCompletedTemplateLoadClick() {
    if (!ConfirmReplacePage()) return;
    QFileDialog dialog(this, QStringLiteral("Open"));
    dialog.setObjectName(QStringLiteral("OpenPictureDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (AppSettings) dialog.setDirectory(AppSettings->LastKnownFolderSaveTemplateCompleted);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QStringList files = dialog.selectedFiles();
    if (AppSettings) AppSettings->LastKnownFolderSaveTemplateCompleted = QFileInfo(files.first()).absolutePath();
    QueueFiles(files);
}

void TMainFormVellumite::QueueFiles(const QStringList& aFiles) {
    BuildStepPages();
    FilesToBeOpened << aFiles;
    QTimer::singleShot(0, this, [this] { ApplicationIdle(); });
}

void TMainFormVellumite::dragEnterEvent(QDragEnterEvent* aEvent) {
    if (aEvent->mimeData()->hasUrls()) {
        aEvent->setDropAction(Qt::CopyAction);
        aEvent->accept();
    }
}

void TMainFormVellumite::dropEvent(QDropEvent* aEvent) {
    QStringList files;
    for (const QUrl& url : aEvent->mimeData()->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    if (files.isEmpty()) return;
    aEvent->setDropAction(Qt::CopyAction);
    aEvent->accept();
    QueueFiles(files);
}

void TMainFormVellumite::SelectPage(int32_t aIndex) {
    BuildStepPages();
    if (!FMPPages || aIndex < 0 || aIndex >= FMPPages->Count()) return;
    FMPPages->ItemIndex = aIndex;
    if (aIndex < lbCompletedTemplate->count()) lbCompletedTemplate->setCurrentRow(aIndex);
}

void TMainFormVellumite::OpenQueuedFile() {
    if (FilesToBeOpened.isEmpty()) return;
    BuildStepPages();
    const QString name = FilesToBeOpened.takeFirst();
    const int32_t before = FMPPages ? FMPPages->ItemIndex : 0;
    bool advanced = false;
    try {
        if (ConfirmReplacePage()) {
            OpenPageFile(name);
            advanced = FMPPages && FMPPages->ItemIndex != before;
            activateWindow();
            raise();
            CheckPageImageSize();
        }
    } catch (const Exception& e) {
        QMessageBox::critical(this, QStringLiteral("Error"), e.Message());
    } catch (const std::exception& e) {
        QMessageBox::critical(this, QStringLiteral("Error"), QString::fromLocal8Bit(e.what()));
    }
    // A multi-frame file moves on by itself; the next file goes onto the page after it.
    if (!FilesToBeOpened.isEmpty() && !advanced && FMPPages && FMPPages->ItemIndex < FMPPages->Count() - 1)
        SelectPage(FMPPages->ItemIndex + 1);
    if (FMPPages && FMPPages->ItemIndex >= 0 && FMPPages->ItemIndex < lbCompletedTemplate->count())
        lbCompletedTemplate->setCurrentRow(FMPPages->ItemIndex);
}

void TMainFormVellumite::OpenPageFile(const QString& aFileName) {
    OpenPageImage(aFileName, QString(), true);
    ShowStepCompletedTemplate();
}

void TMainFormVellumite::MarkNewPage(const QString& aFileName) {
    NewCompletedTemplate();
    if (IsSinglePage() || !FMPPages || FMPPages->ItemIndex < 0 || FMPPages->ItemIndex >= FMPPages->Count()) return;
    TMPPage* page = FMPPages->Pages(FMPPages->ItemIndex);
    page->Modified();
    page->SetOrgFilename(aFileName);
}

void TMainFormVellumite::OpenPageImage(const QString& aFileName, const QString& aShownName, bool aMarkChanged) {
    BuildStepPages();
    const QString shownName = aShownName.isEmpty() ? aFileName : aShownName;
    const QString suffix = QFileInfo(aFileName).suffix();
    const QString ext = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    // A TIFF of any letter case may hold several pages; a JPEG named in small letters
    // goes through the same reader, as the program always did.
    const bool tiff = ext.compare(QLatin1String(".tif"), Qt::CaseInsensitive) == 0 ||
                      ext.compare(QLatin1String(".tiff"), Qt::CaseInsensitive) == 0;
    const bool jpeg = ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg");
    if (!jpeg && (IsSinglePage() || !tiff)) {
        TBitmap32 picture;
        LoadBitmapFromFile(aFileName, picture);
        FTemplateImage = std::move(picture);
        if (aMarkChanged) MarkNewPage(aFileName);
        UpdateCompletedTemplate();
    } else {
        TWICImageEx reader;
        if (!reader.IsSupported()) {
            QMessageBox::critical(this, QStringLiteral("Error"),
                                  QStringLiteral("Multi-page pictures cannot be read: the TIFF image format of Qt "
                                                 "(qt6-image-formats-plugins) is not installed."));
            throw Exception(QStringLiteral("Not supported"));
        }
        reader.LoadFromFile(aFileName);
        const int32_t pagesLeft = FMPPages && FMPPages->Count() > 0 ? FMPPages->Count() - FMPPages->ItemIndex : 1;
        const int32_t frames = std::min<int32_t>(int32_t(reader.FrameCount()), std::max(1, pagesLeft));
        for (int32_t i = 0; i < frames; ++i) {
            TBitmap32 frame;
            reader.GetFrame(frame, i);
            FTemplateImage = std::move(frame);
            if (aMarkChanged) MarkNewPage(aFileName);
            UpdateCompletedTemplate();
            if (FMPPages && FMPPages->ItemIndex < FMPPages->Count() - 1) SelectPage(FMPPages->ItemIndex + 1);
        }
    }
    FPreviewFrame->setTitle(Format(QStringLiteral("%s- %s "), {QStringLiteral(" Preview "), QFileInfo(shownName).fileName()}));
}

void TMainFormVellumite::actPasteFromClipBoardExecute() {
    BuildStepPages();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasImage()) return;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull()) return;
    if (!ConfirmReplacePage()) return;
    TBitmap32::CheckSize(image.width(), image.height());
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
    FTemplateImage = std::move(picture);
    FPreviewFrame->setTitle(QStringLiteral(" Preview ") + QStringLiteral("-") + QStringLiteral(" Clipboard "));
    NewCompletedTemplate();
    if (!IsSinglePage() && FMPPages && FMPPages->ItemIndex >= 0 && FMPPages->ItemIndex < FMPPages->Count())
        FMPPages->Pages(FMPPages->ItemIndex)->Modified();
    UpdateCompletedTemplate();
    ShowStepCompletedTemplate();
    CheckPageImageSize();
}

void TMainFormVellumite::lbCompletedTemplateClick() {
    BuildStepPages();
    const int row = lbCompletedTemplate->currentRow();
    if (!FMPPages || row < 0 || row >= FMPPages->Count() || row == FMPPages->ItemIndex) return;
    FMPPages->ItemIndex = row;
    TMPPage* page = FMPPages->Pages(row);
    try {
        if (page->Valid()) {
            OpenPageImage(page->TmpFilename(), page->OrgFilename(), false);
            return;
        }
    } catch (const Exception& e) {
        QMessageBox::critical(this, QStringLiteral("Error"), e.Message());
    }
    FTemplateImage = TBitmap32();
    FPreviewFrame->setTitle(QStringLiteral(" Preview - Empty "));
    UpdateCompletedTemplate();
}

void TMainFormVellumite::btnCompletedTemplateSaveAsClick() {
    if (FTemplateImage.Empty()) return;
    QFileDialog dialog(this, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = {QStringLiteral("Bitmap (*.bmp)"), QStringLiteral("CompuServe GIF Image (*.gif)"),
                                 QStringLiteral("JPEG Image File (*.jpg *.jpeg)"),
                                 QStringLiteral("Portable Network Graphics (*.png)")};
    const char* const extensions[] = {".bmp", ".gif", ".jpg", ".png"};
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters[2]);
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters, extensions](const QString& aFilter) {
        const qsizetype i = filters.indexOf(aFilter);
        if (i >= 0) dialog.setDefaultSuffix(QString::fromLatin1(extensions[i] + 1));
    });
    if (AppSettings) dialog.setDirectory(AppSettings->LastKnownFolderSaveTemplateCompleted);
    dialog.selectFile(fCompletedSaveFileName.isEmpty() ? QStringLiteral("VellumiteTemplate1.jpg")
                                                       : QFileInfo(fCompletedSaveFileName).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString fileName = dialog.selectedFiles().first();
    fCompletedSaveFileName = fileName;
    if (AppSettings) AppSettings->LastKnownFolderSaveTemplateCompleted = QFileInfo(fileName).absolutePath();
    const qsizetype filter = filters.indexOf(dialog.selectedNameFilter());
    const int32_t format = filter == 1 ? ifGIF : filter == 2 ? ifJPEG : filter == 3 ? ifPNG : ifBMP;
    try {
        SaveBitmap32As(FTemplateImage, fileName, format, 300);
    } catch (const Exception& e) {
        QMessageBox::critical(this, QStringLiteral("Error"), e.Message());
    }
}

void TMainFormVellumite::NewCompletedTemplate() { DiscardFont(); }

void TMainFormVellumite::UpdateCompletedTemplate() {
    BuildStepPages();
    if (!FMPPages || FMPPages->ItemIndex >= lbCompletedTemplate->count()) return;
    TTemplatePreview* preview = FPreviewFrame->ppTemplateCompleted;
    try {
        preview->SetPageImage(QImage());
        if (!IsSinglePage() && FMPPages->ItemIndex >= 0 && FMPPages->ItemIndex < FMPPages->Count()) {
            TMPPage* page = FMPPages->Pages(FMPPages->ItemIndex);
            QListWidgetItem* item = lbCompletedTemplate->item(FMPPages->ItemIndex);
            if (FTemplateImage.Empty()) {
                page->Clear();
                item->setText(PageListEntry(FMPPages->ItemIndex + 1, QStringLiteral("empty")));
            } else {
                if (!page->Valid() || page->Changed()) page->SaveTemp(FTemplateImage);
                item->setText(Format(QStringLiteral("%s %d - %d x %d"), {QStringLiteral("Page"), FMPPages->ItemIndex + 1,
                                                                         FTemplateImage.Width(),
                                                                         FTemplateImage.Height()}));
            }
        }
        if (!preview->Busy() && !FTemplateImage.Empty()) preview->SetPageImage(PageImageOf(FTemplateImage));
    } catch (const Exception&) {
    }
    UpdateGUI();
}

void TMainFormVellumite::CheckPageImageSize() {
    if ((FTemplateImage.Width() >= 1500 && FTemplateImage.Height() >= 2500) ||
        !Setting(&TAppSettings::WarnBeforeTemplatePageTooSmall))
        return;
    bool fallback = true;
    ConfirmWarning(this, SettingRef(&TAppSettings::WarnBeforeTemplatePageTooSmall, fallback),
                   QStringLiteral("Template page dimensions"),
                   Format(QStringLiteral("The dimensions of the image of the template page (%d x %d) do not meet the "
                                         "recommended minimum of a 300 dpi scan resolution (around 2500 x 3500 pixels), "
                                         "and as a result your generated font will lack the finer details."),
                          {FTemplateImage.Width(), FTemplateImage.Height()}),
                   false);
}

bool TMainFormVellumite::ConfirmScan() {
    bool fallback = true;
    return ConfirmWarning(
        this, SettingRef(&TAppSettings::WarnInformLoad, fallback), QStringLiteral("Inform scan template"),
        QStringLiteral("You are about to scan a template page. This might not always work. A firewall might block the "
                       "process, the scanner is not connected, or is not supported. In such cases, do use the scanner "
                       "to scan the template page; and make sure you store it as jpg, jpeg, gif, bmp, tiff, or png. "
                       "Then use the Load button in Vellumite. Do you want to continue with the scan feature?"),
        true);
}

void TMainFormVellumite::btnCompletedTemplateScanClick() {
    if (ConfirmScan() && ConfirmReplacePage()) ScanPage();
}

void TMainFormVellumite::ScanPage() {
    BuildStepPages();
    TBitmap32 page;
    // The page comes straight from the scanner's worker; no file is written.
    if (!ScanOnePage(this, ApplicationProgressOf(), page)) return;
    FTemplateImage = std::move(page);
    NewCompletedTemplate();
    if (!IsSinglePage() && FMPPages && FMPPages->ItemIndex >= 0 && FMPPages->ItemIndex < FMPPages->Count())
        FMPPages->Pages(FMPPages->ItemIndex)->Modified();
    FPreviewFrame->setTitle(QStringLiteral(" Preview ") + QStringLiteral("-") + QStringLiteral(" Scanner "));
    UpdateCompletedTemplate();
    ShowStepCompletedTemplate();
    CheckPageImageSize();
}

// ---- the preview text ----------------------------------------------------------------------

QString TemplateCharacterSetText(const TFontTemplate& aTemplate) {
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
    if (aTemplate.Signature())
        lines << CodepointToDisplayText(int32_t(std::min<int64_t>(aTemplate.SignatureCodepoint, 0x10FFFF)),
                                        aTemplate.IsSymbol);
    return lines.join(QLatin1Char('\n'));
}

void TMainFormVellumite::SelectSampleText(int aIndex) {
    if (!fSamples || aIndex < 0 || aIndex >= fSamples->Count()) return;  // "Custom Sample Text"
    fInSetSampleText = true;
    try {
        fSamples->SetItemIndex(aIndex);
        const QString text = fSamples->Items(aIndex)->Text();
        mmFontPreview->setPlainText(text != TSampleList::kTemplateCharacterSet || !ActiveFontTemplate
                                        ? text
                                        : TemplateCharacterSetText(*ActiveFontTemplate));
        mmFontPreview->moveCursor(QTextCursor::Start);
        mmFontPreview->ensureCursorVisible();
    } catch (...) {
    }
    fInSetSampleText = false;
}

void TMainFormVellumite::mmFontPreviewChange() {
    if (fInSetSampleText || !fSamples) return;
    const QString text = mmFontPreview->toPlainText();
    const int32_t index = fSamples->ItemIndex();
    if (index < 0 || index >= fSamples->Count()) {
        fSamples->SetCurrentText(text);
        return;
    }
    if (text == fSamples->Items(index)->Text()) return;
    fSamples->SetCurrentTitle(fSamples->Items(index)->Title() + QStringLiteral(" *"));
    fSamples->SetCurrentText(text);
    fSamples->SetItemIndex(-1);
    if (cbSampleText2->count() > 0) cbSampleText2->setCurrentIndex(cbSampleText2->count() - 1);
}

bool TMainFormVellumite::eventFilter(QObject* aWatched, QEvent* aEvent) {
    if (aWatched == mmFontPreview && aEvent->type() == QEvent::ShortcutOverride) {
        // The size keys of the preview text win over the window's zoom shortcuts.
        auto* key = static_cast<QKeyEvent*>(aEvent);
        if ((key->modifiers() & Qt::ControlModifier) &&
            (key->key() == Qt::Key_0 || key->key() == Qt::Key_Plus || key->key() == Qt::Key_Equal ||
             key->key() == Qt::Key_Minus)) {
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
            case Qt::Key_Equal: seFontSize->setValue(seFontSize->value() + 2); return true;
            case Qt::Key_Minus: seFontSize->setValue(seFontSize->value() - 2); return true;
            default: break;
            }
        }
    }
    if ((aWatched == mmFontPreview || aWatched == mmFontPreview->viewport()) && aEvent->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(aEvent);
        if ((wheel->modifiers() & Qt::ControlModifier) && mmFontPreview->hasFocus() && wheel->angleDelta().y() != 0) {
            seFontSize->setValue(seFontSize->value() + (wheel->angleDelta().y() > 0 ? 2 : -2));
            return true;
        }
    }
    return QMainWindow::eventFilter(aWatched, aEvent);
}

// ---- the font ---------------------------------------------------------------------------------

bool TMainFormVellumite::ConfirmMissingPages() {
    if (IsSinglePage() || (FMPPages && FMPPages->Count() > 0 && FMPPages->AllValid())) return true;
    bool fallback = true;
    return ConfirmWarning(this, SettingRef(&TAppSettings::WarnAboutMissingPages, fallback),
                          QStringLiteral("Confirm missing template pages"),
                          QStringLiteral("You are about to generate a font while you have not included all template "
                                         "pages. Do you want to continue?"),
                          true);
}

void TMainFormVellumite::btnFontGenerateClick() {
    if (!ActiveFontTemplate || !ConfirmMissingPages()) return;
    TFontGenerateSetupForm setup(this);
    setup.SetFontName(TheFontName2.isEmpty() ? QStringLiteral("My Font") : TheFontName2);
    setup.Initialize();
    if (setup.exec() != QDialog::Accepted) return;
    setup.Finalize();
    TheImageNames.clear();
    bool generated = false;
    if (IsSinglePage()) {
        generated = GenerateFont(&FTemplateImage, QStringList(), setup.Threshold(), setup.Filter(), setup.FontName(),
                                 setup.FontStyle());
    } else {
        for (int32_t i = 0; i < FMPPages->Count(); ++i) TheImageNames << FMPPages->Pages(i)->TmpFilename();
        generated = GenerateFont(nullptr, TheImageNames, setup.Threshold(), setup.Filter(), setup.FontName(),
                                 setup.FontStyle());
    }
    if (!generated) {
        UpdateGUI();
        return;
    }
    SetNewGeneratedFont(true);
    fKernAutoKernSettings = TKernAutoKernSettings();
    const TPreviewFontBytes preview = std::move(fGeneratedPreview);
    fGeneratedPreview = TPreviewFontBytes();
    UpdatePreviewFont(&preview);
    TheFontFileName.clear();
    TheFontName2 = setup.FontName();
    TheFullFontName2 = AddSubfamilyStyle(TheFontName2, setup.FontStyle());
    fProposedFontFileName = ProposedFontFileName(TheFullFontName2, QStringLiteral(".ttf"));
    fProposedWebFontFileName = ProposedFontFileName(TheFullFontName2, QStringLiteral(".woff"));
    UpdateGUI();
    if (AppSettings && AppSettings->NumberOfGeneratedFonts == 1)
        QMessageBox::information(this, QStringLiteral("Information"),
                                 QStringLiteral("Congratulations, you have generated your first font! You can now save "
                                                "and install the font file."));
}

bool TMainFormVellumite::GenerateFont(TBitmap32* aPage, const QStringList& aNames, int32_t aThreshold,
                                      TSmoothType aFilter, const QString& aFontName, TFontSubfamilyStyle aStyle) {
    auto font = std::make_unique<TFontContainer>();
    const int32_t embeddingIndex = AppSettings ? AppSettings->FontEmbeddingItemIndex : 1;
    const int32_t embedding = embeddingIndex == 1 ? 8 : embeddingIndex == 2 ? 4 : embeddingIndex == 3 ? 2 : 0;
    font->Init(ActiveFontTemplate->IsSymbol, embedding);
    QString copyright = AppSettings ? AppSettings->FontCopyright : QString();
    copyright.replace(QStringLiteral("<year>"), QString::number(QDate::currentDate().year()), Qt::CaseInsensitive);

    fGeneratedPreview = TPreviewFontBytes();
    TGenerateOutlinesForm dialog(this, ApplicationProgressOf());
    dialog.TheSourceImage = aPage;
    dialog.TheSourceImageNames = aNames;
    dialog.TheFontTemplate = ActiveFontTemplate;
    dialog.TheFontName = aFontName;
    dialog.TheFontStyle = aStyle;
    dialog.TheCopyright = copyright;
    dialog.fFontContainer = font.get();
    dialog.Threshold = aThreshold;
    dialog.Filter = aFilter;
    // The preview font is exported with the generation, on its workers.
    dialog.PreviewFamily = PreviewFamilyName(TickCount64());
    dialog.PreviewAutoCharRanges = ActiveFontTemplate->AutoCalcUnicodeRanges;
    dialog.Initialize();
    if (dialog.exec() != mrOK) return false;
    fFontContainer = std::move(font);
    fGeneratedPreview.Bytes = dialog.PreviewFontBytes();
    fGeneratedPreview.Family = dialog.PreviewFamily;
    return true;
}

void TMainFormVellumite::SetNewGeneratedFont(bool aGenerated) {
    if (aGenerated != FIsNewGeneratedFont) {
        FIsNewGeneratedFont = aGenerated;
        if (!aGenerated && AppSettings) ++AppSettings->NumberOfStoredFonts;
    }
    if (aGenerated && AppSettings) ++AppSettings->NumberOfGeneratedFonts;
}

void TMainFormVellumite::DiscardFont() {
    fFontContainer.reset();
    FIsNewGeneratedFont = false;
    UpdatePreviewFont();
    UpdateGUI();
}

void TMainFormVellumite::UpdatePreviewFont(const TPreviewFontBytes* aMade) {
    if (FontPreview.Active) FontPreview.Remove();
    if (fFontContainer) {
        try {
            if (!aMade) ExportPreviewFont();
            else if (!FontPreview.Register(aMade->Bytes, aMade->Family)) FontPreview.Remove();
        } catch (...) {
            FontPreview.Remove();
        }
    }
    ApplyPreviewFont();
}

bool TMainFormVellumite::RunExport(TAbstractFontExportThread& aThread) {
    TProgressDialog dialog(this, ApplicationProgressOf(), &aThread);
    dialog.setWindowTitle(QStringLiteral("Exporting Font"));
    const bool ok = dialog.exec() == mrOK;
    if (ok) aThread.CheckStatus();
    return ok && aThread.FinishedState() == tfCompleted;
}

void TMainFormVellumite::ExportPreviewFont() {
    const bool autoRanges = ActiveFontTemplate && ActiveFontTemplate->AutoCalcUnicodeRanges;
    auto thread = NewPreviewExportThread(fFontContainer.get(), PreviewFamilyName(TickCount64()), autoRanges);
    if (!RunExport(*thread)) return;
    const QByteArray bytes = thread->Stream().Bytes();
    if (!FontPreview.Register(bytes, thread->Options().FontFamily)) FontPreview.Remove();
}

// ---- saving and installing ----------------------------------------------------------------------

QString TMainFormVellumite::AskFontFileName(const QString& aObjectName, const QStringList& aFilters,
                                            int aDefaultFilter, const QString& aProposed) {
    QFileDialog dialog(this, QStringLiteral("Save As"));
    dialog.setObjectName(aObjectName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(aFilters);
    dialog.selectNameFilter(aFilters.value(aDefaultFilter));
    const auto suffixOf = [](const QString& aFilter) {
        const qsizetype dot = aFilter.lastIndexOf(QLatin1String("*."));
        return dot < 0 ? QString() : aFilter.mid(dot + 2).chopped(1);
    };
    dialog.setDefaultSuffix(suffixOf(aFilters.value(aDefaultFilter)));
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog, suffixOf](const QString& aFilter) { dialog.setDefaultSuffix(suffixOf(aFilter)); });
    if (AppSettings) dialog.setDirectory(AppSettings->LastKnownFolderSaveFont);
    if (!aProposed.isEmpty()) dialog.selectFile(aProposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    const QString fileName = dialog.selectedFiles().first();
    if (AppSettings) AppSettings->LastKnownFolderSaveFont = QFileInfo(fileName).absolutePath();
    return fileName;
}

bool TMainFormVellumite::ExportFontToFile(const QString& aFileName, bool aWebFont) {
    if (!fFontContainer) return false;
    const QFileInfo target(aFileName);
    // Written first into a private folder beside the target, then moved over it in one
    // step: a failure never leaves half a font where the user's file was.
    QTemporaryDir folder(target.absoluteDir().filePath(QStringLiteral(".vellumite-save-XXXXXX")));
    if (!folder.isValid()) {
        QMessageBox::critical(this, QStringLiteral("Error"),
                              Format(QStringLiteral("The font cannot be saved in the folder %s: %s"),
                                     {QDir::toNativeSeparators(target.absolutePath()), folder.errorString()}));
        return false;
    }
    const bool autoRanges = ActiveFontTemplate && ActiveFontTemplate->AutoCalcUnicodeRanges;
    const QString staged = folder.filePath(QStringLiteral("font.") + target.suffix());
    std::unique_ptr<TAbstractFontExportThread> thread;
    if (aWebFont) thread = NewWebFontExportThread(fFontContainer.get(), staged, autoRanges);
    else thread = NewFontFileExportThread(fFontContainer.get(), staged, autoRanges);
    thread->Exporter().SetShownFileName(target.absoluteFilePath());
    if (!RunExport(*thread)) {
        // A failure stayed on screen in the progress dialog; a cancel is told here.
        if (thread->FinishedState() == tfAbortedByUser)
            statusBar()->showMessage(QStringLiteral("Saving was cancelled: the font was not saved."), 10000);
        return false;
    }
    const QStringList written = thread->Exporter().WrittenFiles();
    if (written.isEmpty()) return false;
    if (std::rename(QFile::encodeName(written.first()).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        QMessageBox::critical(this, QStringLiteral("Error"),
                              Format(QStringLiteral("The font cannot be saved as %s: %s"),
                                     {QDir::toNativeSeparators(target.absoluteFilePath()),
                                      QString::fromLocal8Bit(std::strerror(errno))}));
        return false;
    }
    return true;
}

bool TMainFormVellumite::SaveFontAs(bool aWebFont) {
    if (!fFontContainer) return false;
    const QString fileName =
        aWebFont ? AskFontFileName(QStringLiteral("sdWebFont"), {kWoffFilter, kWoff2Filter}, 1, fProposedWebFontFileName)
                 : AskFontFileName(QStringLiteral("sdFont"), {kFontFilter}, 0, fProposedFontFileName);
    if (fileName.isEmpty()) return false;
    // A failed export is no save: the font stays unsaved and the close question stays.
    if (!ExportFontToFile(fileName, aWebFont)) {
        UpdateGUI();
        return false;
    }
    TheFontFileName = fileName;
    SetNewGeneratedFont(false);
    UpdateGUI();
    return true;
}

bool TMainFormVellumite::SaveFont() { return SaveFontAs(false); }

bool TMainFormVellumite::SaveWebFont() { return SaveFontAs(true); }

bool TMainFormVellumite::InstallGeneratedFont() {
    if (!fFontContainer) return false;
    const bool autoRanges = ActiveFontTemplate && ActiveFontTemplate->AutoCalcUnicodeRanges;
    TFontInstallReport report;
    try {
        report = InstallFontDocument(fFontContainer.get(), autoRanges,
                                     [this](TAbstractFontExportThread& aThread) { RunExport(aThread); });
    } catch (const Exception& e) {
        QMessageBox::critical(this, QStringLiteral("Error"), e.Message());
        return false;
    }
    if (report.Silent) return false;
    if (report.IsError) QMessageBox::critical(this, QStringLiteral("Error"), report.Text);
    else QMessageBox::information(this, QStringLiteral("Information"), report.Text);
    if (report.Installed) SetNewGeneratedFont(false);
    UpdateGUI();
    return report.Installed;
}

void TMainFormVellumite::btnFontEditWithTessalineClick() {
    const QString editor = ExternalFontEditor();
    if (editor.isEmpty()) return;
    if (TheFontFileName.isEmpty() || !QFileInfo::exists(TheFontFileName)) {
        if (QMessageBox::warning(this, QStringLiteral("Warning"),
                                 QStringLiteral("To edit the font, you first need to save it. Do you wish to save it "
                                                "now?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes)
            SaveFont();
    }
    if (TheFontFileName.isEmpty() || !QFileInfo::exists(TheFontFileName)) return;
    // The file name goes as one argument; no shell sees it.
    if (!QProcess::startDetached(editor, {TheFontFileName}))
        QMessageBox::critical(this, QStringLiteral("Error"),
                              Format(QStringLiteral("The font editor %s could not be started."), {editor}));
}

} // namespace vellumite
