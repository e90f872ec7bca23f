#pragma once
// The main window: three steps from an empty template to a font. Step 1 chooses,
// previews, prints and saves a template; step 2 takes the filled-in pages; step 3
// generates the font, previews, saves and installs it. What is enabled follows the
// rules of main_window_rules.h over the window's state; the window only applies them.

#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QToolButton>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/font_preview.h"
#include "app/font_road.h"
#include "app/main_window_rules.h"
#include "generator/automatic_class_kerning.h"

class QAction;
class QActionGroup;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QToolBar;
class QWidget;

namespace vellumite {

class TAbstractFontExportThread;
class TApplicationProgress;
// The application's one progress object (none before the global modules exist).
TApplicationProgress* ApplicationProgressOf();
class TFontContainer;
class TFramePreview;
// Declared with their fixed types in fontdata/font_data_types.h and generator/cell_cutting.h.
enum TFontSubfamilyStyle : uint8_t;
enum TSmoothType : uint8_t;
class TFontTemplate;
// The characters of a template as the preview text shows them: lines of 20 and more
// UTF-16 units, and the signature character on a line of its own.
QString TemplateCharacterSetText(const TFontTemplate& aTemplate);
class TFontTemplates;
class TMPPages;
class TQzkPanel;
class TSampleList;
class TTemplatePicture;
class TTemplatePreview;
class TTemplatePrinting;
class TWelcomeForm;
class TqzkClipboardViewer;
struct TTemplatePageSettings;
struct TTemplatePageSource;

// A button of the step bar; during the first runs it carries a red "Step n".
class TStepButton : public QToolButton {
public:
    TStepButton(int aStep, const bool& aShowHints, QWidget* aParent);
    // Room above the icon for the hint while hints are shown.
    QSize sizeHint() const override;

protected:
    bool event(QEvent* aEvent) override;
    void paintEvent(QPaintEvent* aEvent) override;

private:
    // The hint's font, made again when the window's font changes.
    const QFont& HintFont() const;

    int fStep;
    const bool& fShowHints;
    mutable QFont fHintFont;
    mutable int fHintBand = 0;
    mutable qreal fHintFontFrom = 0;
};

// The window drives the road (font_road.h) and answers its questions with its dialogs.
class TMainFormVellumite : public QMainWindow, private TFontRoadQuestions {
    Q_OBJECT
public:
    // The window's refresh message: the caption, the template names and the preview
    // font are set again, and every other window is told too.
    static const int WM_APPREFRESH;

    // When the pages of steps 2 and 3 are made: with the window, or once it has been
    // painted (the program's own start, so the first frame comes sooner). A command
    // that needs them before then makes them first.
    enum class TStepPages { spWithWindow, spAfterFirstPaint };

    explicit TMainFormVellumite(QWidget* aParent = nullptr, TStepPages aStepPages = TStepPages::spWithWindow);
    ~TMainFormVellumite() override;

    // --- start and end ---
    // Puts the window where it was (or at the default place after a reset at start).
    void AfterConstruction();
    void LoadSettingsAndTemplates();
    void InitGUIFromSettings();
    void ScaleImagesForDPI();
    // The idle work: the first pass starts the update check and shows the welcome;
    // every pass opens one queued page file.
    void ApplicationIdle();
    void SaveGUIState();

    // --- steps ---
    void ShowStepEmptyTemplate();
    void ShowStepCompletedTemplate();
    void ShowStepFont();
    // 1, 2 or 3.
    int CurrentStep() const;
    // Makes the pages of steps 2 and 3 now if they wait for the first paint.
    void BuildStepPages();
    bool StepPagesBuilt() const { return tsFont != nullptr; }

    // --- what the window holds ---
    // The road: the pages, the font and its names, saved and installed.
    TFontRoad& Road() { return *fRoad; }
    const TFontRoad& Road() const { return *fRoad; }
    TFontTemplates& FontTemplates() { return *TheFontTemplates; }
    const TFontTemplate* ActiveFontTemplate() const { return fRoad->Template(); }
    int32_t LogicalTotalPages() const { return fLogicalTotalPages; }
    int32_t LogicalCurrentPage() const { return FLogicalCurrentPage; }
    bool StepHintsShown() const { return ShowStepHints; }
    TSampleList& Samples() { return *fSamples; }
    // The memory font the preview text shows.
    TFontPreview& FontPreview() { return fFontPreview; }

    // --- state and the enabling rule ---
    TMainWindowState State() const;
    void UpdateGUI();
    void UpdateGUIAdvanced();
    void UpdateTemplateInfo();
    void UpdatePageBox();
    bool IsSinglePage() const;
    void WMAppRefresh();

    // --- the empty template ---
    void SelectTemplate();
    // Before the completed template goes for one of aTemplateName: an unsaved font is
    // asked about, then the pages loaded (the warning the settings can switch off).
    bool ConfirmNewCompletedTemplate(const QString& aTemplateName);
    void RedrawEmptyTemplatePage();
    void ResetPreviewDocument();
    void SetCurrentPage(int32_t p);
    void GotoPage(int32_t p);
    void MovePage(int32_t d);
    // The page source the printer and the saved images draw, with the logo (made now if
    // it was still waiting); the preview draws ShownPageSource.
    TTemplatePageSource PageSource();

    // --- the font ---
    // Takes a new font document (or none); a new one counts as not yet saved.
    void SetFontContainer(std::unique_ptr<TFontContainer> aFont, const QString& aFullFontName, bool aIsNew);
    // Saves the font; false when nothing was saved (the user cancelled, or it failed).
    virtual bool SaveFont();

    // --- the road: pages in, the font generated, shown, saved and installed
    //     (main_window_road.cpp) ---
    void btnCompletedTemplateLoadClick();
    // Appends files to the queue that the idle passes open, one per pass.
    void QueueFiles(const QStringList& aFiles);
    void OpenQueuedFile();
    void actPasteFromClipBoardExecute();
    void lbCompletedTemplateClick();
    void btnCompletedTemplateSaveAsClick();
    // Shows the road's pages: the page list, the preview of the page shown and its title.
    void UpdateCompletedTemplate();
    void btnFontGenerateClick();
    // Removes the preview font and, with a font document, makes the new one: from
    // aMade when given (the bytes the generation exported with the document), else
    // exported now.
    void UpdatePreviewFont(const TPreviewFontBytes* aMade = nullptr);
    void ExportPreviewFont();
    bool SaveWebFont();
    bool InstallGeneratedFont();
    // Opens the saved font in the font editor named in the settings store.
    void btnFontEditWithTessalineClick();

    // --- metrics and kerning (main_window_kerning.cpp) ---
    // A symbol font (or none) refuses the command, with a message for a symbol font.
    bool RefuseSymbolFont();
    // The metrics dialog, then, after OK, the optical side bearings and the preview font.
    void btnFontAdjustMetricsClick();
    // The optical side-bearing pass under the progress dialog "Adjusting Metrics",
    // inside one update bracket of the font; the bearings are written only when the pass
    // completed. True when they were.
    bool RunAdjustMetrics();
    // Automatic class kerning with the window's kerning settings.
    void btnFontAutoKernClick();
    // Runs the kerning worker under the progress dialog "Generating Kerning" inside one
    // update bracket; only a completed run replaces the lookup "latn_kern" (attached to
    // 'kern' of 'latn'). True when it did.
    bool AddKerning(const TKernAutoKernSettings& aSettings);
    // Empties the whole layout model (anchors too).
    void btnFontRemoveKernClick();
    // The features of the font's layout model; 0 without a font.
    int32_t FontFeatureCount() const;
    void btnCompletedTemplateScanClick();
    // The preview text: a sample chosen (the last entry, the user's own text, changes
    // nothing), and the user's edits turning the sample into the user's own text.
    void SelectSampleText(int aIndex);
    void mmFontPreviewChange();

    // --- sample texts ---
    void LoadSampleTexts();
    void FillSampleTextList();
    // The preview text in the preview font alone, with no other font standing in for
    // the characters it lacks: they show as its missing-glyph box, tinted, and are
    // named under the text.
    void ApplyPreviewFont();
    void UpdateMissingCharacters();

    // The start-up work that waits until the window is on the screen (the character
    // data), run once after the first paint, before the first idle pass.
    std::function<void()> OnStartupContinues;

    // Called once, on the first paint of the window (start-up measurements).
    static void SetFirstPaintHook(std::function<void(QWidget*)> aHook);

protected:
    bool event(QEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;
    void dragEnterEvent(QDragEnterEvent* aEvent) override;
    void dropEvent(QDropEvent* aEvent) override;
    // The preview text's keys and wheel: Ctrl+0, Ctrl+plus and Ctrl+minus, Ctrl+wheel.
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
    void paintEvent(QPaintEvent* aEvent) override;

private:
    // --- controls (each named after its field, so tests find it by name) ---
    QAction* miPrintInstrPage = nullptr;
    QAction* miPrintGuidePage = nullptr;
    QAction* miFileExit = nullptr;
    QAction* miViewEmptyTemplate = nullptr;
    QAction* miViewCompletedTemplate = nullptr;
    QAction* miViewFont = nullptr;
    QAction* miToolsTemplateEditor = nullptr;
    QAction* miToolsOptions = nullptr;
    QAction* miHelpContents = nullptr;
    QAction* miHelpUserManual = nullptr;
    QAction* miCheckUpdate = nullptr;
    QAction* OstrelHubWebSite1 = nullptr;
    QAction* OnlineSupport1 = nullptr;
    QAction* miHelpAbout = nullptr;
    // Window-wide standard shortcuts: load pages, paste a page, print, save the font,
    // zoom in and out.
    QAction* actOpen = nullptr;
    QAction* actPasteFromClipBoard = nullptr;
    QAction* actPrint = nullptr;
    QAction* actSaveFont = nullptr;
    QAction* actZoomIn = nullptr;
    QAction* actZoomOut = nullptr;

    QToolBar* tbSteps = nullptr;
    QActionGroup* fStepGroup = nullptr;
    QAction* actStepEmptyTemplate = nullptr;
    QAction* actStepCompletedTemplate = nullptr;
    QAction* actStepFont = nullptr;
    TStepButton* btnProjectEmptyTemplate = nullptr;
    TStepButton* btnProjectCompletedTemplate = nullptr;
    TStepButton* btnProjectFont = nullptr;

    // The pages of the steps; only the step commands switch them.
    QStackedWidget* pcMain = nullptr;
    QWidget* tsEmptyTemplate = nullptr;
    // Null until BuildStepPages (as every control on them).
    QWidget* tsCompletedTemplateSP = nullptr;
    QWidget* tsCompletedTemplateMP = nullptr;
    QWidget* tsFont = nullptr;

    QComboBox* cbTemplateEmpty = nullptr;
    QPushButton* btnEmptyTemplatePrint = nullptr;
    QPushButton* btnEmptyTemplateSaveAs = nullptr;
    QGroupBox* gbTemplatePreview = nullptr;
    QToolBar* tbPrintPreview = nullptr;
    QToolButton* btnPrintPreviewFitWidth = nullptr;
    QToolButton* btnPrintPreviewFitPage = nullptr;
    QComboBox* cbPrintPreviewZoom = nullptr;
    QToolButton* btnPrintPreviewFirst = nullptr;
    QToolButton* btnPrintPreviewPrevious = nullptr;
    QLineEdit* edPrintPreviewPages = nullptr;
    QToolButton* btnPrintPreviewNext = nullptr;
    QToolButton* btnPrintPreviewLast = nullptr;
    TTemplatePreview* ppTemplate = nullptr;

    QPushButton* btnCompletedTemplateScan = nullptr;
    QPushButton* btnCompletedTemplateLoad = nullptr;
    QPushButton* btnCompletedTemplatePaste = nullptr;
    QPushButton* btnCompletedTemplateSaveAs = nullptr;
    QWidget* pnlCompletedTemplateSP = nullptr;
    QListWidget* lbCompletedTemplate = nullptr;
    QPushButton* btnMPCompletedTemplateScan = nullptr;
    QPushButton* btnMPCompletedTemplateLoad = nullptr;
    QPushButton* btnMPCompletedTemplatePaste = nullptr;
    QPushButton* btnMPCompletedTemplateSaveAs = nullptr;
    QWidget* pnlCompletedTemplateMP = nullptr;
    // The completed page's preview, placed on the panel of the step shown.
    TFramePreview* FPreviewFrame = nullptr;

    QPushButton* btnFontGenerate = nullptr;
    QPushButton* btnFontAdjustMetrics = nullptr;
    QPushButton* btnFontAutoKern = nullptr;
    QPushButton* btnFontSaveAs = nullptr;
    QPushButton* btnFontSaveWebFont = nullptr;
    QPushButton* btnFontInstall = nullptr;
    QPushButton* btnFontEditWithTessaline = nullptr;
    QPushButton* btnFontRemoveKern = nullptr;
    QGroupBox* gbFontPreview = nullptr;
    QSpinBox* seFontSize = nullptr;
    QComboBox* cbSampleText2 = nullptr;
    TQzkPanel* QzkPanel1 = nullptr;
    QLabel* lblSamplesInfo = nullptr;
    QPlainTextEdit* mmFontPreview = nullptr;
    // Under the preview text: the characters of the text that the font lacks.
    QLabel* lblMissingChars = nullptr;

    QLabel* sbpInfo = nullptr;
    TqzkClipboardViewer* qzkClipboardViewer1 = nullptr;

    // Gives every control made so far its field's name as its object name.
    void NameControls();

    // --- fields ---
    std::unique_ptr<TFontRoad> fRoad;
    TFontPreview fFontPreview;
    int32_t FLogicalCurrentPage = 0;
    std::unique_ptr<TSampleList> fSamples;
    bool fInSetSampleText = false;
    bool AlreadyInOnIdle = false;
    bool IsFirstTime = true;
    bool ShowStepHints = false;
    QString FullProductName;
    int32_t ActiveFontTemplateIndex = -1;
    std::unique_ptr<TFontTemplates> TheFontTemplates;
    int32_t fLogicalTotalPages = 0;
    bool fFactoryDefaults = false;
    // The template collection could not be read: said once, when the window shows.
    QString fTemplatesProblem;
    // The program's settings, owned here (AppSettings points at them while the window lives).
    std::unique_ptr<TAppSettings> fSettings;
    // What failed while the window was made or first shown, in words: said once, when
    // the window shows.
    QStringList fStartProblems;
    // Keeps a failure of the start in words, "aWhat: the error".
    void KeepStartProblem(const QString& aWhat, const std::exception& aError);

    void FormCreate();
    void FormShow();
    void FormDestroy();
    void CreateMenus();
    void CreateStepBar();
    QWidget* CreateEmptyTemplatePage();
    QWidget* CreateCompletedTemplatePage(bool aMultiPage);
    QWidget* CreateFontPage();
    void ConnectCommands();
    // The commands of the pages of steps 2 and 3.
    void ConnectStepPages();
    // The completed page's preview as the settings left it.
    void ApplyCompletedPreviewSettings();
    // The heading font of the step pages, taken from the first.
    QFont fHeadingFont;
    bool fHeadingFontKnown = false;
    void CenterSamplesInfo();
    // Whether the clipboard holds a picture: asked of the clipboard once, then again
    // only after it changes (on X11 each question is a round of requests to the
    // clipboard's owner, and the enabling rule asks at every update). A window whose
    // step pages follow its first paint asks once they are made: until then no page
    // that pastes is there, and the first question (which loads Qt's image formats on
    // X11) waits until the window shows.
    bool ClipboardHasImage() const;
    mutable bool fClipboardHasImage = false;
    mutable bool fClipboardImageKnown = false;
    bool fClipboardAfterFirstPaint = false;

    // Handlers.
    void cbTemplateEmptyChange();
    void miToolsTemplateEditorClick();
    void btnEmptyTemplatePrintClick();
    void btnEmptyTemplateSaveAsClick();
    void miPrintInstrPageClick();
    void miPrintGuidePageClick();
    void cbPrintPreviewZoomClick(int aIndex);
    void cbPrintPreviewZoomEnter();
    void edPrintPreviewPagesAcceptText();
    void miHelpContentsClick();
    void miHelpUserManualClick();
    void OstrelHubWebSite1Click();
    void OnlineSupport1Click();
    void miHelpAboutClick();
    void miCheckUpdateClick();
    void miToolsOptionsClick();
    void qzkClipboardViewer1ClipboardChanged();

    // The road's commands and their helpers (main_window_road.cpp).
    void ConnectRoad();
    void UpdateGUIRoad(bool aPageShown);
    // Tells the person what a command of the road did.
    void TellRoadResult(const TRoadResult& aResult);
    // A page came in: shown in step 2, the size checked.
    void PageCameIn();
    bool SaveFontAs(TFontFileKind aKind);
    QString fCompletedSaveFileName;

    // The road's questions, answered with the window's dialogs.
    bool ConfirmWarning(bool& aWarn, const QString& aCaption, const QString& aMessage, bool aYesNo) override;
    bool AskGenerationSetup(TFontGenerationSetup& aSetup) override;
    bool RunGeneration(const TFontGenerationJob& aJob, TFontGenerationOutcome& aOutcome) override;
    QString AskFontFileName(TFontFileKind aKind, const QString& aProposed) override;
    bool ConfirmDropFont(const QString& aFullFontName) override;
    bool ConfirmReplaceInstalledFont(const QString& aFullFontName, const QStringList& aInstalledFiles) override;
    // Runs an export worker under the progress dialog "Exporting Font"; true when it completed.
    bool RunExport(TAbstractFontExportThread& aThread) override;

    // The welcome dialog and the update check (silent at start, asked for from the menu).
    void ShowWelcome();
    void StartupContinues();
    void StartUpdateCheck(bool aInBackground);

    bool fCreating = true;
    bool fShownOnce = false;
    bool fSettingsSaved = false;
    bool fStartupContinued = false;
    QPointer<TWelcomeForm> fWelcome;
    QString fSaveDialogFileName;
    std::unique_ptr<TTemplatePicture> imCustomLogo;
    // The logo is made after the window's first paint: the preview shows the page
    // without it until then.
    bool fLogoPending = false;
    void LoadPendingLogo();
    // The template pages as the preview shows them now.
    TTemplatePageSource ShownPageSource() const;
    std::unique_ptr<TTemplatePrinting> fPrinting;
};

} // namespace vellumite
