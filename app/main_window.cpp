/*
 * Builds and runs a main window of three steps: an empty template to print, completed pages to
 * load and a font to preview. The pages of steps 2 and 3 may be made only after the first paint,
 * so code that touches their controls tests StepPagesBuilt() or calls BuildStepPages() first.
 * Commands change the road object, the settings or the preview and then refresh: State() takes a
 * snapshot, a free function turns it into a view, and the member UpdateGUI() copies that onto the
 * controls. On closing, the window's state is saved before the settings are let go.
 */
#include "app/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QStackedWidget>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "app/about_dialog.h"
#include "app/application_settings.h"
#include "app/clipboard_viewer.h"
#include "app/file_dialog.h"
#include "app/form_helpers.h"
#include "app/help.h"
#include "app/options_dialog.h"
#include "app/panel.h"
#include "app/preview_frame.h"
#include "app/program_icons.h"
#include "app/step_hint_font.h"
#include "app/template_drawing.h"
#include "app/template_editor_dialog.h"
#include "app/template_preview.h"
#include "app/template_printing.h"
#include "app/update_dialog.h"
#include "app/warning_dialog.h"
#include "app/welcome_dialog.h"
#include "app/window_position.h"
#include "font/font_container.h"
#include "fontdata/font_data_types.h"
#include "foundation/exceptions.h"
#include "foundation/file_version.h"
#include "foundation/measurement_units.h"
#include "foundation/sample_list.h"
#include "foundation/system_utils.h"
#include "generator/font_template.h"
#include "generator/page_images.h"
#include "platform/format.h"
#include "platform/shell.h"
#include "foundation/thread_ex.h"

namespace vellumite {

// QEvent::User is 1000, so this is 5096, inside the range up to 65535 that Qt leaves to
// applications.
const int TMainFormVellumite::WM_APPREFRESH = QEvent::User + 4096;

namespace {

// Asks the clipboard whether it holds a picture.
bool ClipboardHoldsImage() {
    // Both pointers are tested, so a missing clipboard or one without data counts as no picture.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasImage();
}

// A static inside a function is made on first use, so the hook can be set before any window
// exists, whatever the order in which global objects are initialised. The reference lets callers
// read and replace it.
std::function<void(QWidget*)>& FirstPaintHook() {
    static std::function<void(QWidget*)> hook;
    return hook;
}

// The filters of the page-image save dialog, as the program keeps them: description
// and pattern pairs separated by "|".
const QString kSaveDialog1Filter = QStringLiteral(
    "Bitmap (*.bmp)|*.bmp|CompuServe GIF Image (*.gif)|*.gif|JPEG Image File (*.jpg,*.jpeg)|*.jpg|"
    "Portable Network Graphics (*.png)|*.png");
// Counts from 1 over the pairs above, so 3 is the JPEG entry; code that indexes the filter list
// subtracts 1.
constexpr int kSaveDialog1DefaultFilter = 3;

// The acknowledgement of the libraries the program is built on, shown by the about dialog.
const QString kAboutCredits = QStringLiteral(
    "Built with the Qt toolkit (LGPL 3), https://www.qt.io\n"
    "and with zlib, Brotli, giflib, libdeflate and fontconfig,\n"
    "each under its own free licence.");

// The same filters for the file dialog: "description (pattern)" each.
QStringList DialogFilters(const QString& aFilter) {
    // The test on i + 1 drops a last description that has no pattern after it.
    const QStringList parts = SplitText(aFilter, QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // The pattern inside the description is cut off because the real one is appended below:
        // "JPEG Image File (*.jpg,*.jpeg)" with "*.jpg" becomes "JPEG Image File (*.jpg)".
        const int paren = description.indexOf(QLatin1Char('('));
        if (paren > 0) description = description.left(paren).trimmed();
        // Qt separates the patterns within one filter by spaces, hence the replaced semicolons.
        filters << description + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

// The heading band at the top of every page; the first heading made sets the font of
// all (aKnown tells whether aFont holds it yet).
QLabel* Heading(const QString& aText, QWidget* aParent, QFont& aFont, bool& aKnown) {
    auto* label = new QLabel(aText, aParent);
    // A label does not paint its background by default; without this the blue set below would not
    // show.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(166, 202, 240));
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    // The font is worked out once and kept by the caller, so pages made later get the same heading
    // even if the default font of a label has changed meanwhile. A 10-point font becomes 14
    // points, bold.
    if (!aKnown) {
        aFont = label->font();
        aFont.setBold(true);
        aFont.setPointSizeF(aFont.pointSizeF() * 1.4);
        aKnown = true;
    }
    label->setFont(aFont);
    // Measured after setFont(), so the margins grow with the heading's own font and not with the
    // default one.
    const int margin = label->fontMetrics().height() / 3;
    label->setContentsMargins(margin * 2, margin, margin, margin);
    return label;
}

// A page of a step: its heading band over a body with the usual margins.
QVBoxLayout* StepPage(QWidget* aPage, const QString& aHeading, QFont& aHeadingFont, bool& aKnown) {
    // The outer layout has no margins, so the band reaches the page's edges; the body alone gets
    // the style's margin, halved above and below. The page owns both layouts, and the caller fills
    // the one returned.
    auto* outer = new QVBoxLayout(aPage);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Heading(aHeading, aPage, aHeadingFont, aKnown));
    auto* body = new QVBoxLayout;
    outer->addLayout(body, 1);
    const int margin = aPage->style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    body->setContentsMargins(margin, margin / 2, margin, margin / 2);
    return body;
}

QToolButton* ToolButton(QToolBar* aBar, const QString& aText, const QString& aHint, const QIcon& aIcon = QIcon()) {
    auto* button = new QToolButton(aBar);
    button->setText(aText);
    button->setToolTip(aHint);
    // A null icon, the default, gives a text button. With an icon the text is still set but not
    // shown.
    if (!aIcon.isNull()) {
        button->setIcon(aIcon);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    aBar->addWidget(button);
    return button;
}

} // namespace

// ---- the step buttons ----------------------------------------------------------

// The hint's font: bold, half as large again as the window's.
const QFont& TStepButton::HintFont() const {
    const qreal from = window()->font().pointSizeF();
    // A band of 0 marks the cache as empty. Font and band are set together, so whoever needs
    // fHintBand calls this method first. With a 10-point window font the hint gets 15 points.
    if (fHintBand == 0 || from != fHintFontFrom) {
        fHintFont = QFont(StepHintFamily());
        fHintFont.setWeight(kStepHintWeight);
        fHintFont.setPointSizeF(RoundValue(from * 1.5));
        fHintBand = QFontMetrics(fHintFont).height();
        fHintFontFrom = from;
    }
    return fHintFont;
}

TStepButton::TStepButton(int aStep, const bool& aShowHints, QWidget* aParent)
    : QToolButton(aParent), fStep(aStep), fShowHints(aShowHints) {}

QSize TStepButton::sizeHint() const {
    QSize size = QToolButton::sizeHint();
    if (fShowHints) {
        // Called for its side effect: it brings fHintBand up to date before the band is added. The
        // extra height leaves the icon and caption the room they had without a hint.
        HintFont();
        size.rheight() += fHintBand;
    }
    return size;
}

// The fonts themselves changed (one added or removed): the hint's is looked up again.
bool TStepButton::event(QEvent* aEvent) {
    // The size test in HintFont() would not notice a changed family, so the band is set to 0 to
    // force a rebuild at the next use.
    if (aEvent->type() == QEvent::ApplicationFontChange) fHintBand = 0;
    return QToolButton::event(aEvent);
}

// The button with its icon and caption below the hint band, then the red step hint
// over the top of the button.
void TStepButton::paintEvent(QPaintEvent* aEvent) {
    if (!fShowHints) {
        QToolButton::paintEvent(aEvent);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The frame is drawn over the whole button with text and icon taken out, and the label is
    // drawn separately from the full option, moved down by the band. Drawn in one go, icon and
    // caption would be laid out over the whole button, beneath the hint.
    QStyleOptionToolButton panel = option;
    panel.text.clear();
    panel.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, panel);
    const QFont& font = HintFont();
    // Read after HintFont(), which may just have changed it.
    const int band = fHintBand;
    QStyleOptionToolButton label = option;
    label.rect.adjust(0, band, 0, 0);
    painter.drawControl(QStyle::CE_ToolButtonLabel, label);
    painter.setFont(font);
    painter.setPen(Qt::red);
    QRect r = rect();
    // setTop() moves the upper edge alone, leaving two pixels free above the hint.
    r.setTop(2);
    painter.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, StepHintText(fStep));
}

// ---- creation ------------------------------------------------------------------

TMainFormVellumite::TMainFormVellumite(QWidget* aParent, TStepPages aStepPages) : QMainWindow(aParent) {
    setObjectName(QStringLiteral("MainFormVellumite"));
    setWindowTitle(QStringLiteral("Vellumite"));
    FPreviewFrame = nullptr;
    // Made ahead of the pages and the settings, because LoadSettingsAndTemplates(), State() and
    // IsSinglePage() use it without testing for null.
    fRoad = std::make_unique<TFontRoad>(static_cast<TFontRoadQuestions&>(*this));
    fRoad->OnFontDropped = [this] {
        UpdatePreviewFont();
        UpdateGUI();
    };
    // While this is set, ClipboardHasImage() answers false without asking the clipboard;
    // BuildStepPages() clears it.
    fClipboardAfterFirstPaint = aStepPages == TStepPages::spAfterFirstPaint;
    imCustomLogo = std::make_unique<TTemplatePicture>();
    CreateMenus();
    CreateStepBar();

    pcMain = new QStackedWidget(this);
    tsEmptyTemplate = CreateEmptyTemplatePage();
    pcMain->addWidget(tsEmptyTemplate);
    setCentralWidget(pcMain);
    // Pages made at this point skip the catch-up at the end of BuildStepPages(), since fCreating
    // is still set; FormCreate() and FormShow() fill them instead.
    if (aStepPages == TStepPages::spWithWindow) BuildStepPages();

    sbpInfo = new QLabel(this);
    statusBar()->addWidget(sbpInfo, 1);

    qzkClipboardViewer1 = new TqzkClipboardViewer(this);
    qzkClipboardViewer1->OnClipboardChanged = [this](QObject*) { qzkClipboardViewer1ClipboardChanged(); };
    qzkClipboardViewer1->Loaded();

    // Takes the preview by reference, so it has to come after CreateEmptyTemplatePage(), which
    // makes ppTemplate.
    fPrinting = std::make_unique<TTemplatePrinting>(*ppTemplate, this);
    NameControls();
    ConnectCommands();
    FormCreate();
    // Until here the guarded handlers, such as those of the template box and the clipboard viewer,
    // stay quiet, so filling the controls in FormCreate() starts nothing through them.
    // ApplyPreviewFont() and ApplicationIdle() test the flag too.
    fCreating = false;
    AfterConstruction();
}

// FormDestroy() reads the state of child controls, so it has to run here: Qt deletes the children
// later, in the base class's destructor.
TMainFormVellumite::~TMainFormVellumite() { FormDestroy(); }

void TMainFormVellumite::CreateMenus() {
    // Standard shortcuts that work wherever the focus is in the window; the commands of
    // the File menu show theirs there.
    auto shortcut = [this](const QString& aName, QKeySequence::StandardKey aKey) {
        auto* action = new QAction(aName, this);
        action->setShortcut(aKey);
        action->setShortcutContext(Qt::WindowShortcut);
        // A shortcut works only for an action that has been added to a widget. Paste and the two
        // zoom actions are in no menu, so the window itself has to hold them.
        addAction(action);
        return action;
    };
    actOpen = shortcut(QStringLiteral("&Load Pages..."), QKeySequence::Open);
    actPasteFromClipBoard = shortcut(QStringLiteral("Paste from Clipboard"), QKeySequence::Paste);
    actPrint = shortcut(QStringLiteral("&Print Template..."), QKeySequence::Print);
    actSaveFont = shortcut(QStringLiteral("&Save Font..."), QKeySequence::Save);
    actZoomIn = shortcut(QStringLiteral("Zoom In"), QKeySequence::ZoomIn);
    actZoomOut = shortcut(QStringLiteral("Zoom Out"), QKeySequence::ZoomOut);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(actOpen);
    file->addAction(actSaveFont);
    file->addSeparator();
    file->addAction(actPrint);
    miPrintInstrPage = file->addAction(QStringLiteral("Print &Instruction Page..."));
    miPrintGuidePage = file->addAction(QStringLiteral("Print &Guideline Underlay..."));
    file->addSeparator();
    miFileExit = file->addAction(QStringLiteral("E&xit"));
    miFileExit->setShortcut(QKeySequence::Quit);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    miViewEmptyTemplate = view->addAction(QStringLiteral("&Empty Template"));
    miViewCompletedTemplate = view->addAction(QStringLiteral("&Completed Template"));
    miViewFont = view->addAction(QStringLiteral("&Font"));

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    miToolsTemplateEditor = tools->addAction(QStringLiteral("&Template Editor..."));
    miToolsTemplateEditor->setStatusTip(QStringLiteral("Opens the template editor"));
    tools->addSeparator();
    miToolsOptions = tools->addAction(QStringLiteral("&Options..."));
    miToolsOptions->setStatusTip(QStringLiteral("Vellumite options"));
    // On macOS Qt moves an action with this role into the application menu; elsewhere it stays
    // where it was added. The About action below is treated likewise.
    miToolsOptions->setMenuRole(QAction::PreferencesRole);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setStatusTip(QStringLiteral("Help commands"));
    miHelpContents = help->addAction(QStringLiteral("&Contents and Index"));
    miHelpContents->setStatusTip(QStringLiteral("Show helpfile"));
    miHelpContents->setShortcut(QKeySequence::HelpContents);
    miHelpUserManual = help->addAction(QStringLiteral("&User Manual"));
    help->addSeparator();
    miCheckUpdate = help->addAction(QStringLiteral("C&heck for Updates"));
    OstrelHubWebSite1 = help->addAction(QStringLiteral("&Ostrel-Hub Web Site"));
    OstrelHubWebSite1->setStatusTip(QStringLiteral("Visit our web site"));
    OnlineSupport1 = help->addAction(QStringLiteral("&Online Support"));
    OnlineSupport1->setStatusTip(QStringLiteral("Go to our online forum for support"));
    help->addSeparator();
    miHelpAbout = help->addAction(QStringLiteral("&About"));
    miHelpAbout->setMenuRole(QAction::AboutRole);
}

void TMainFormVellumite::CreateStepBar() {
    tbSteps = new QToolBar(QStringLiteral("Steps"), this);
    tbSteps->setObjectName(QStringLiteral("tbSteps"));
    tbSteps->setMovable(false);
    tbSteps->setFloatable(false);
    tbSteps->setOrientation(Qt::Vertical);
    tbSteps->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbSteps->setProperty("Tag", 0);
    addToolBar(Qt::LeftToolBarArea, tbSteps);
    fStepGroup = new QActionGroup(this);
    // Checking one step's action unchecks the others. CurrentStep() depends on this, as it reads
    // the step from these actions and from nothing else.
    fStepGroup->setExclusive(true);
    auto step = [this](int aStep, const QString& aText, QAction*& aAction) {
        aAction = new QAction(StepIcon(aStep), aText, this);
        aAction->setCheckable(true);
        fStepGroup->addAction(aAction);
        auto* button = new TStepButton(aStep, ShowStepHints, tbSteps);
        // The button takes its text, icon and checked state from the default action and triggers
        // it when clicked, so the button needs no connection of its own.
        button->setDefaultAction(aAction);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        tbSteps->addWidget(button);
        return button;
    };
    btnProjectEmptyTemplate = step(1, QStringLiteral("Empty Template"), actStepEmptyTemplate);
    btnProjectCompletedTemplate = step(2, QStringLiteral("Completed Template"), actStepCompletedTemplate);
    btnProjectFont = step(3, QStringLiteral("Font"), actStepFont);
    actStepEmptyTemplate->setChecked(true);
}

QWidget* TMainFormVellumite::CreateEmptyTemplatePage() {
    auto* page = new QWidget(this);
    QVBoxLayout* layout = StepPage(page, QStringLiteral("Empty Template"), fHeadingFont, fHeadingFontKnown);

    auto* row = new QHBoxLayout;
    auto* name = new QLabel(QStringLiteral("&Name:"), page);
    cbTemplateEmpty = new QComboBox(page);
    cbTemplateEmpty->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbTemplateEmpty->setMinimumContentsLength(30);
    name->setBuddy(cbTemplateEmpty);
    btnEmptyTemplatePrint = new QPushButton(ProgramIcon(TProgramIcon::piPrint),
                                            QStringLiteral("&Print..."), page);
    btnEmptyTemplateSaveAs = new QPushButton(ProgramIcon(TProgramIcon::piSave),
                                             QStringLiteral("&Save As..."), page);
    row->addWidget(name);
    row->addWidget(cbTemplateEmpty, 1);
    row->addWidget(btnEmptyTemplatePrint);
    row->addWidget(btnEmptyTemplateSaveAs);
    layout->addLayout(row);

    gbTemplatePreview = new QGroupBox(QStringLiteral(" Preview "), page);
    auto* preview = new QVBoxLayout(gbTemplatePreview);
    tbPrintPreview = new QToolBar(gbTemplatePreview);
    tbPrintPreview->setProperty("Tag", 1);
    btnPrintPreviewFitWidth = ToolButton(tbPrintPreview, QStringLiteral("Fit Width"), QStringLiteral("Fit Width"));
    btnPrintPreviewFitPage = ToolButton(tbPrintPreview, QStringLiteral("Fit Page"), QStringLiteral("Fit Page"));
    btnPrintPreviewFitWidth->setCheckable(true);
    btnPrintPreviewFitPage->setCheckable(true);
    tbPrintPreview->addSeparator();
    cbPrintPreviewZoom = new QComboBox(tbPrintPreview);
    cbPrintPreviewZoom->setEditable(true);
    // Typed values must stay out of the list, because cbPrintPreviewZoomClick() goes by the
    // position of an entry and not by its text.
    cbPrintPreviewZoom->setInsertPolicy(QComboBox::NoInsert);
    // Positions 0 to 4 are percentages, 5 is the width and 6 the whole page. A change of order or
    // number needs the same change in cbPrintPreviewZoomClick().
    cbPrintPreviewZoom->addItems({QStringLiteral("400%"), QStringLiteral("200%"), QStringLiteral("100%"),
                                  QStringLiteral("50%"), QStringLiteral("10%"), QStringLiteral("Fit Width"),
                                  QStringLiteral("Fit Page")});
    cbPrintPreviewZoom->setMinimumContentsLength(9);
    cbPrintPreviewZoom->setToolTip(QStringLiteral("Zoom"));
    tbPrintPreview->addWidget(cbPrintPreviewZoom);
    tbPrintPreview->addSeparator();
    btnPrintPreviewFirst = ToolButton(tbPrintPreview, QStringLiteral("First Page"), QStringLiteral("First Page"),
                                      ProgramIcon(TProgramIcon::piFirst));
    btnPrintPreviewPrevious = ToolButton(tbPrintPreview, QStringLiteral("Previous Page"),
                                         QStringLiteral("Previous Page"), ProgramIcon(TProgramIcon::piPrevious));
    edPrintPreviewPages = new QLineEdit(QStringLiteral("0 of 0"), tbPrintPreview);
    edPrintPreviewPages->setAlignment(Qt::AlignCenter);
    edPrintPreviewPages->setToolTip(QStringLiteral("Page"));
    // Sized for four-digit page numbers, plus two average characters for the frame, so the tool
    // bar does not shift as the numbers change.
    edPrintPreviewPages->setFixedWidth(edPrintPreviewPages->fontMetrics().horizontalAdvance(QStringLiteral("8888 of 8888")) +
                                       edPrintPreviewPages->fontMetrics().averageCharWidth() * 2);
    tbPrintPreview->addWidget(edPrintPreviewPages);
    btnPrintPreviewNext = ToolButton(tbPrintPreview, QStringLiteral("Next Page"), QStringLiteral("Next Page"),
                                     ProgramIcon(TProgramIcon::piNext));
    btnPrintPreviewLast = ToolButton(tbPrintPreview, QStringLiteral("Last Page"), QStringLiteral("Last Page"),
                                     ProgramIcon(TProgramIcon::piLast));
    ppTemplate = new TTemplatePreview(gbTemplatePreview);
    preview->addWidget(tbPrintPreview);
    preview->addWidget(ppTemplate, 1);
    layout->addWidget(gbTemplatePreview, 1);
    return page;
}

// BuildStepPages() calls this once for each kind of page. Both get the same four buttons and an
// empty panel but keep them in separate fields, so code that enables or connects these buttons has
// to treat both sets.
QWidget* TMainFormVellumite::CreateCompletedTemplatePage(bool aMultiPage) {
    auto* page = new QWidget(this);
    QVBoxLayout* layout = StepPage(page,
                                   aMultiPage ? QStringLiteral("Completed Template - Multi Page")
                                              : QStringLiteral("Completed Template - Single Page"),
                                   fHeadingFont, fHeadingFontKnown);
    auto* scan = new QPushButton(QStringLiteral("&Scan..."), page);
    auto* load = new QPushButton(ProgramIcon(TProgramIcon::piOpen), QStringLiteral("&Load..."), page);
    auto* paste = new QPushButton(QStringLiteral("&Paste from Clipboard"), page);
    auto* saveAs = new QPushButton(ProgramIcon(TProgramIcon::piSave), QStringLiteral("&Save As..."),
                                   page);
    auto* panel = new QWidget(page);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    if (!aMultiPage) {
        auto* row = new QHBoxLayout;
        row->addWidget(scan);
        row->addWidget(load);
        row->addWidget(paste);
        row->addWidget(saveAs);
        row->addStretch(1);
        layout->addLayout(row);
        layout->addWidget(panel, 1);
        btnCompletedTemplateScan = scan;
        btnCompletedTemplateLoad = load;
        btnCompletedTemplatePaste = paste;
        btnCompletedTemplateSaveAs = saveAs;
        pnlCompletedTemplateSP = panel;
    } else {
        auto* row = new QHBoxLayout;
        auto* list = new QVBoxLayout;
        auto* pages = new QLabel(QStringLiteral("&Pages:"), page);
        lbCompletedTemplate = new QListWidget(page);
        // Measured on an entry for page 88, so entries with two-digit numbers fit, with four
        // average characters to spare.
        lbCompletedTemplate->setMinimumWidth(
            lbCompletedTemplate->fontMetrics().horizontalAdvance(PageListEntry(88, QStringLiteral("empty"))) +
            lbCompletedTemplate->fontMetrics().averageCharWidth() * 4);
        pages->setBuddy(lbCompletedTemplate);
        list->addWidget(pages);
        list->addWidget(lbCompletedTemplate, 1);
        auto* buttons = new QVBoxLayout;
        buttons->addWidget(scan);
        buttons->addWidget(load);
        buttons->addWidget(paste);
        buttons->addWidget(saveAs);
        buttons->addStretch(1);
        row->addLayout(list, 1);
        row->addLayout(buttons);
        row->addWidget(panel, 4);
        layout->addLayout(row, 1);
        btnMPCompletedTemplateScan = scan;
        btnMPCompletedTemplateLoad = load;
        btnMPCompletedTemplatePaste = paste;
        btnMPCompletedTemplateSaveAs = saveAs;
        pnlCompletedTemplateMP = panel;
    }
    // The single page is built first, so the frame starts in its panel and this block is skipped
    // for the multi-page one, whose panel stays empty until ShowStepCompletedTemplate() moves the
    // frame over.
    if (!FPreviewFrame) {
        // The completed page's preview: one frame that moves to the panel of the step shown.
        FPreviewFrame = new TFramePreview(panel);
        FPreviewFrame->setTitle(QStringLiteral(" Preview - Empty "));
        panelLayout->addWidget(FPreviewFrame);
    }
    return page;
}

QWidget* TMainFormVellumite::CreateFontPage() {
    auto* page = new QWidget(this);
    QVBoxLayout* layout = StepPage(page, QStringLiteral("Font"), fHeadingFont, fHeadingFontKnown);
    // The commands in their order, four to a row, so the window stays narrow.
    auto* row = new QGridLayout;
    // The running number gives the cell: the fifth button finds placed at 4 and lands in row 1,
    // column 0. The order of the calls below is therefore the order on screen.
    int placed = 0;
    auto button = [&](const QString& aText) {
        auto* b = new QPushButton(aText, page);
        row->addWidget(b, placed / 4, placed % 4);
        ++placed;
        return b;
    };
    btnFontGenerate = button(QStringLiteral("&Generate..."));
    btnFontAdjustMetrics = button(QStringLiteral("Adjust &Metrics..."));
    btnFontAutoKern = button(QStringLiteral("Add &Kerning"));
    btnFontSaveAs = button(QStringLiteral("&Save Font..."));
    btnFontSaveAs->setIcon(ProgramIcon(TProgramIcon::piSave));
    btnFontSaveWebFont = button(QStringLiteral("Save &Web Font..."));
    btnFontInstall = button(QStringLiteral("&Install"));
    btnFontEditWithTessaline = button(QStringLiteral("&Edit with Tessaline"));
    btnFontRemoveKern = button(QStringLiteral("&Remove Kerning"));
    // Column 4 is the empty one behind the buttons. It takes the spare width, so the four button
    // columns are not pulled apart.
    row->setColumnStretch(4, 1);
    layout->addLayout(row);

    gbFontPreview = new QGroupBox(QStringLiteral(" Preview "), page);
    auto* preview = new QVBoxLayout(gbFontPreview);
    auto* bar = new QToolBar(gbFontPreview);
    bar->setProperty("Tag", 1);
    auto* sizeLabel = new QLabel(QStringLiteral("Font Size "), bar);
    seFontSize = new QSpinBox(bar);
    // The spin box also limits what is read from the settings: setValue() clamps, so a stored size
    // of 2 would come out as 4.
    seFontSize->setRange(4, 512);
    seFontSize->setValue(18);
    seFontSize->setToolTip(QStringLiteral("Font Size"));
    bar->addWidget(sizeLabel);
    bar->addWidget(seFontSize);
    bar->addSeparator();
    cbSampleText2 = new QComboBox(bar);
    cbSampleText2->setMinimumContentsLength(24);
    cbSampleText2->setToolTip(QStringLiteral("Sample Text"));
    bar->addWidget(cbSampleText2);
    QzkPanel1 = new TQzkPanel(gbFontPreview);
    QzkPanel1->BevelOuter = bvLowered;
    // Without a font the panel is the step's empty state: it paints its whole area in
    // the text area's colour, so nothing another step drew shows through around the hint.
    QzkPanel1->Color = QzkPanel1->palette().color(QPalette::Base);
    QzkPanel1->SetPaintThePanel(true);
    auto* panel = new QVBoxLayout(QzkPanel1);
    panel->setContentsMargins(2, 2, 2, 2);
    mmFontPreview = new QPlainTextEdit(QzkPanel1);
    mmFontPreview->setPlainText(QStringLiteral("This is a preview of your font.\n\nJust type your text to see how it looks!"));
    mmFontPreview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    panel->addWidget(mmFontPreview);
    // The editor and this label share the panel; UpdateGUI() sets the visibility of both from the
    // view.
    lblSamplesInfo = new QLabel(QzkPanel1);
    lblSamplesInfo->setAlignment(Qt::AlignCenter);
    lblSamplesInfo->setWordWrap(true);
    panel->addWidget(lblSamplesInfo);
    lblMissingChars = new QLabel(gbFontPreview);
    lblMissingChars->setWordWrap(true);
    // The text lists characters of the user's own, so one like "<" has to appear as itself and not
    // start markup.
    lblMissingChars->setTextFormat(Qt::PlainText);
    lblMissingChars->hide();
    preview->addWidget(bar);
    preview->addWidget(QzkPanel1, 1);
    preview->addWidget(lblMissingChars);
    layout->addWidget(gbFontPreview, 1);
    return page;
}

// Connects the controls of the window and of the first step. Those of steps 2 and 3 may still be
// null here and are connected in ConnectStepPages().
void TMainFormVellumite::ConnectCommands() {
    connect(miFileExit, &QAction::triggered, this, &QWidget::close);
    connect(miViewEmptyTemplate, &QAction::triggered, this, [this] { ShowStepEmptyTemplate(); });
    connect(miViewCompletedTemplate, &QAction::triggered, this, [this] { ShowStepCompletedTemplate(); });
    connect(miViewFont, &QAction::triggered, this, [this] { ShowStepFont(); });
    // triggered() follows a click but not setChecked(), so the ShowStep methods can check these
    // actions without being called again by them.
    connect(actStepEmptyTemplate, &QAction::triggered, this, [this] { ShowStepEmptyTemplate(); });
    connect(actStepCompletedTemplate, &QAction::triggered, this, [this] { ShowStepCompletedTemplate(); });
    connect(actStepFont, &QAction::triggered, this, [this] { ShowStepFont(); });
    connect(miPrintInstrPage, &QAction::triggered, this, [this] { miPrintInstrPageClick(); });
    connect(miPrintGuidePage, &QAction::triggered, this, [this] { miPrintGuidePageClick(); });
    connect(miToolsTemplateEditor, &QAction::triggered, this, [this] { miToolsTemplateEditorClick(); });
    connect(miToolsOptions, &QAction::triggered, this, [this] { miToolsOptionsClick(); });
    connect(miHelpContents, &QAction::triggered, this, [this] { miHelpContentsClick(); });
    connect(miHelpUserManual, &QAction::triggered, this, [this] { miHelpUserManualClick(); });
    connect(miCheckUpdate, &QAction::triggered, this, [this] { miCheckUpdateClick(); });
    connect(OstrelHubWebSite1, &QAction::triggered, this, [this] { OstrelHubWebSite1Click(); });
    connect(OnlineSupport1, &QAction::triggered, this, [this] { OnlineSupport1Click(); });
    connect(miHelpAbout, &QAction::triggered, this, [this] { miHelpAboutClick(); });

    // This signal also comes when code changes the index. The places that refill or reset the box
    // therefore block its signals and call SelectTemplate() themselves where it is wanted.
    connect(cbTemplateEmpty, &QComboBox::currentIndexChanged, this, [this] {
        if (!fCreating) cbTemplateEmptyChange();
    });
    connect(btnEmptyTemplatePrint, &QPushButton::clicked, this, [this] { btnEmptyTemplatePrintClick(); });
    connect(actPrint, &QAction::triggered, this, [this] { btnEmptyTemplatePrintClick(); });
    connect(btnEmptyTemplateSaveAs, &QPushButton::clicked, this, [this] { btnEmptyTemplateSaveAsClick(); });
    connect(btnPrintPreviewFitWidth, &QToolButton::clicked, this, [this] {
        ppTemplate->SetZoomState(zsZoomToWidth);
        UpdateGUI();
    });
    connect(btnPrintPreviewFitPage, &QToolButton::clicked, this, [this] {
        ppTemplate->SetZoomState(zsZoomToFit);
        UpdateGUI();
    });
    // activated() reports a choice by the user, so the zoom text that UpdateGUI() writes into the
    // box does not come back here.
    connect(cbPrintPreviewZoom, &QComboBox::activated, this, [this](int aIndex) { cbPrintPreviewZoomClick(aIndex); });
    connect(cbPrintPreviewZoom->lineEdit(), &QLineEdit::returnPressed, this, [this] { cbPrintPreviewZoomEnter(); });
    connect(btnPrintPreviewFirst, &QToolButton::clicked, this, [this] { GotoPage(1); });
    connect(btnPrintPreviewPrevious, &QToolButton::clicked, this, [this] { MovePage(-1); });
    connect(btnPrintPreviewNext, &QToolButton::clicked, this, [this] { MovePage(1); });
    connect(btnPrintPreviewLast, &QToolButton::clicked, this, [this] { GotoPage(fLogicalTotalPages); });
    connect(edPrintPreviewPages, &QLineEdit::returnPressed, this, [this] { edPrintPreviewPagesAcceptText(); });
    // The two zoom actions below call SetZoom() and nothing more; the refresh of the zoom box is
    // left to this signal.
    connect(ppTemplate, &TTemplatePreview::ZoomChanged, this, [this] { UpdateGUI(); });
    connect(actZoomIn, &QAction::triggered, this,
            [this] { ppTemplate->SetZoom(ppTemplate->Zoom() + TTemplatePreview::ZoomStep); });
    connect(actZoomOut, &QAction::triggered, this,
            [this] { ppTemplate->SetZoom(ppTemplate->Zoom() - TTemplatePreview::ZoomStep); });

    // Files dropped on the window are pages in.
    setAcceptDrops(true);
    // The shortcut works from every step, so the font is tested here as well as through the
    // action's enabled state.
    connect(actSaveFont, &QAction::triggered, this, [this] {
        if (fRoad->Font()) SaveFont();
    });
    // Showing the step first makes its page if need be and puts the user where the loaded page
    // will appear.
    connect(actOpen, &QAction::triggered, this, [this] {
        ShowStepCompletedTemplate();
        btnCompletedTemplateLoadClick();
    });
    // Asks the clipboard directly: ClipboardHasImage() may be held back before the step pages
    // exist or may answer from its cache.
    connect(actPasteFromClipBoard, &QAction::triggered, this, [this] {
        if (ClipboardHoldsImage()) actPasteFromClipBoardExecute();
    });
}

// Must run once per window. A second run would double the connections, and one click would then
// act twice; the early return in BuildStepPages() prevents that.
void TMainFormVellumite::ConnectStepPages() {
    // The completed template and the font: offered here, carried out elsewhere.
    connect(btnFontAutoKern, &QPushButton::clicked, this, [this] { btnFontAutoKernClick(); });
    connect(btnFontAdjustMetrics, &QPushButton::clicked, this, [this] { btnFontAdjustMetricsClick(); });
    connect(btnFontRemoveKern, &QPushButton::clicked, this, [this] { btnFontRemoveKernClick(); });
    connect(btnFontSaveAs, &QPushButton::clicked, this, [this] { SaveFont(); });
    ConnectRoad();
    connect(seFontSize, &QSpinBox::valueChanged, this, [this] { ApplyPreviewFont(); });
}

void TMainFormVellumite::NameControls() {
    // Controls of pages not made yet are null and are named when their pages are made.
#define NAMED(aField) std::pair<QObject*, const char*>{aField, #aField}
    // The macro takes pointer and text from the same word, so the object name follows the field
    // when that is renamed.
    const std::pair<QObject*, const char*> controls[] = {
        NAMED(miPrintInstrPage), NAMED(miPrintGuidePage), NAMED(miFileExit), NAMED(miViewEmptyTemplate),
        NAMED(miViewCompletedTemplate), NAMED(miViewFont), NAMED(miToolsTemplateEditor),
        NAMED(miToolsOptions), NAMED(miHelpContents), NAMED(miHelpUserManual), NAMED(miCheckUpdate),
        NAMED(OstrelHubWebSite1), NAMED(OnlineSupport1), NAMED(miHelpAbout), NAMED(actOpen),
        NAMED(actPasteFromClipBoard), NAMED(actPrint), NAMED(actSaveFont), NAMED(actZoomIn),
        NAMED(actZoomOut), NAMED(tbSteps), NAMED(fStepGroup), NAMED(actStepEmptyTemplate),
        NAMED(actStepCompletedTemplate), NAMED(actStepFont), NAMED(btnProjectEmptyTemplate),
        NAMED(btnProjectCompletedTemplate), NAMED(btnProjectFont), NAMED(pcMain), NAMED(tsEmptyTemplate),
        NAMED(tsCompletedTemplateSP), NAMED(tsCompletedTemplateMP), NAMED(tsFont), NAMED(cbTemplateEmpty),
        NAMED(btnEmptyTemplatePrint), NAMED(btnEmptyTemplateSaveAs), NAMED(gbTemplatePreview),
        NAMED(tbPrintPreview), NAMED(btnPrintPreviewFitWidth), NAMED(btnPrintPreviewFitPage),
        NAMED(cbPrintPreviewZoom), NAMED(btnPrintPreviewFirst), NAMED(btnPrintPreviewPrevious),
        NAMED(edPrintPreviewPages), NAMED(btnPrintPreviewNext), NAMED(btnPrintPreviewLast), NAMED(ppTemplate),
        NAMED(btnCompletedTemplateScan), NAMED(btnCompletedTemplateLoad), NAMED(btnCompletedTemplatePaste),
        NAMED(btnCompletedTemplateSaveAs), NAMED(pnlCompletedTemplateSP), NAMED(lbCompletedTemplate),
        NAMED(btnMPCompletedTemplateScan), NAMED(btnMPCompletedTemplateLoad),
        NAMED(btnMPCompletedTemplatePaste), NAMED(btnMPCompletedTemplateSaveAs),
        NAMED(pnlCompletedTemplateMP), NAMED(FPreviewFrame), NAMED(btnFontGenerate),
        NAMED(btnFontAdjustMetrics), NAMED(btnFontAutoKern), NAMED(btnFontSaveAs), NAMED(btnFontSaveWebFont),
        NAMED(btnFontInstall), NAMED(btnFontEditWithTessaline), NAMED(btnFontRemoveKern),
        NAMED(gbFontPreview), NAMED(seFontSize), NAMED(cbSampleText2), NAMED(QzkPanel1),
        NAMED(lblSamplesInfo), NAMED(mmFontPreview), NAMED(lblMissingChars), NAMED(sbpInfo),
        NAMED(qzkClipboardViewer1),
    };
#undef NAMED
    // Names already given are kept, so the call made after the late pages are built touches just
    // the new controls, and tbSteps keeps the name from CreateStepBar().
    for (const auto& [control, name] : controls)
        if (control && control->objectName().isEmpty()) control->setObjectName(QLatin1String(name));
}

void TMainFormVellumite::BuildStepPages() {
    // Callers that need steps 2 and 3 can call this freely; once the pages exist it does nothing.
    if (StepPagesBuilt()) return;
    tsCompletedTemplateSP = CreateCompletedTemplatePage(false);
    tsCompletedTemplateMP = CreateCompletedTemplatePage(true);
    tsFont = CreateFontPage();
    pcMain->addWidget(tsCompletedTemplateSP);
    pcMain->addWidget(tsCompletedTemplateMP);
    pcMain->addWidget(tsFont);
    ConnectStepPages();
    // During construction the names are left to the constructor, which calls NameControls() after
    // this.
    if (!fCreating) NameControls();
    // The pages that paste are there: the clipboard is asked from now on.
    fClipboardAfterFirstPaint = false;
    // Made with the window, they are filled as the window's start goes on; made later,
    // they take now what the start gave the rest of the window.
    if (fCreating) return;
    ScaleImagesForDPI();
    if (AppSettings) {
        // As when made with the window: the size is set before the preview font follows it.
        const QSignalBlocker blocker(seFontSize);
        seFontSize->setValue(AppSettings->PreviewFontSize);
    }
    if (fSamples) FillSampleTextList();
    // SelectTemplate() ran before the list existed and skipped it, so its entries are added here.
    for (int32_t i = 1; i <= fLogicalTotalPages; ++i) lbCompletedTemplate->addItem(PageListEntry(i, QStringLiteral("empty")));
    if (lbCompletedTemplate->count() > 0) lbCompletedTemplate->setCurrentRow(0);
    // Before the first show this is left to FormShow(), which applies the same settings.
    if (fShownOnce) ApplyCompletedPreviewSettings();
    const QSize content = minimumSizeHint();
    // The new pages may need more room than the first one did. std::max can raise the minimum but
    // not lower it, so the floor set in FormCreate() still holds.
    setMinimumSize(std::max(minimumWidth(), content.width()), std::max(minimumHeight(), content.height()));
    UpdateGUI();
}

// ---- start and end ---------------------------------------------------------------

void TMainFormVellumite::FormCreate() {
    SetThreadName(QStringLiteral("TMainFormVellumite"));
    fFactoryDefaults = false;
    // queryKeyboardModifiers() asks the window system for the keys held at this moment.
    // keyboardModifiers() knows just what earlier events reported, and so early there may have
    // been none.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) {
        raise();
        const auto answer = QMessageBox::warning(
            this, QStringLiteral("Vellumite"),
            QStringLiteral("Holding down the CTRL key on starting Vellumite allows you to reset several settings.\r\n\r\n"
                           "Do you want to reset these settings?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Closing the box counts as No. AfterConstruction() acts on the answer.
        fFactoryDefaults = answer == QMessageBox::Yes;
    }
    pcMain->setCurrentIndex(0);
    // Has to be in place before ScaleImagesForDPI() and minimumSizeHint() below measure the
    // controls with it.
    ApplyFormFont(this);
    // Made before the settings are loaded, because InitGUIFromSettings() reads the stored texts
    // into it through LoadSampleTexts().
    fSamples = std::make_unique<TSampleList>(atVellumite);
    // A failure is kept and not thrown on, so the window still opens with whatever could be
    // loaded.
    try {
        LoadSettingsAndTemplates();
    } catch (const std::exception& e) {
        KeepStartProblem(QStringLiteral("Vellumite could not finish loading its settings and templates"), e);
    }
    const TFileVersionInfo& version = FileVersionInfo();
    FullProductName = version.ProductName + QLatin1Char(' ') + version.Version;
    setWindowTitle(FullProductName.trimmed().isEmpty() ? QStringLiteral("Vellumite") : FullProductName);
    ScaleImagesForDPI();
    const QSize content = minimumSizeHint();
    // At 96 dots per inch the floor is 700 by 560, at 144 it is 1050 by 840; content that needs
    // more raises it.
    setMinimumSize(std::max(ScaleFrom96(700, FormPPI(this)), content.width()),
                   std::max(ScaleFrom96(560, FormPPI(this)), content.height()));
}

void TMainFormVellumite::AfterConstruction() {
    // Comes after FormCreate(), which sets the minimum size and asks whether to reset.
    if (fFactoryDefaults) ResetWindowPosition(this);
    else RestoreWindowPosition(this, kMainWindowPositionKey, true, true);
}

void TMainFormVellumite::LoadSettingsAndTemplates() {
    QApplication::setApplicationDisplayName(FileVersionInfo().FullProductName);
    // Loading never raises: a file that cannot be read leaves the defaults and says so.
    fSettings = std::make_unique<TAppSettings>();
    fSettings->LoadFromFile();
    // A plain pointer to the object that fSettings owns; FormDestroy() sets it to null before that
    // object is deleted.
    AppSettings = fSettings.get();
    // Counted before InitGUIFromSettings(), which picks the step hints by this number.
    AppSettings->RunCounter += 1;
    AppSettings->SaveWhenChanged();
    fRoad->SetSettings(AppSettings);
    fRoad->ClearQueue();
    fRoad->SetFont(nullptr, QString(), false);
    // Arms the one-time part of ApplicationIdle(): the background update check and the welcome
    // dialog.
    IsFirstTime = true;
    // Templates and settings have a handler each, so a failure in the one does not keep the other
    // from being used.
    try {
        TheFontTemplates = std::make_unique<TFontTemplates>();
        if (TheFontTemplates->LoadFromFile() != TTemplatesLoadResult::lrLoaded)
            fTemplatesProblem = TheFontTemplates->LastLoadMessage();
        // Filling the box must not select a template yet; SelectTemplate() is called at the end,
        // once the settings have been applied.
        const QSignalBlocker blocker(cbTemplateEmpty);
        cbTemplateEmpty->clear();
        for (int32_t i = 0; i < TheFontTemplates->Count(); ++i) cbTemplateEmpty->addItem(TheFontTemplates->Items(i)->Title());
        cbTemplateEmpty->setCurrentIndex(AppSettings ? AppSettings->LastTemplateUsed : 0);
    } catch (const std::exception& e) {
        KeepStartProblem(QStringLiteral("The templates could not be read"), e);
    }
    try {
        InitGUIFromSettings();
    } catch (const std::exception& e) {
        KeepStartProblem(QStringLiteral("The settings could not be applied"), e);
    }
    ResetPreviewDocument();
    AlreadyInOnIdle = false;
    // Making the program's own logo takes a while: while the window is being made it
    // waits until the window has shown itself.
    fLogoPending = true;
    if (!fCreating) LoadPendingLogo();
    SelectTemplate();
    SetCurrentPage(1);
}

void TMainFormVellumite::InitGUIFromSettings() {
    if (!AppSettings) return;
    // The flag is cleared when first seen, so later starts leave the date of the first one alone.
    if (AppSettings->FirstRun) {
        AppSettings->FirstRun = false;
        AppSettings->FirstRunDate = Now();
    }
    ShowStepHints = ShowStepHintsFor(AppSettings->RunCounter);
    if (StepPagesBuilt()) seFontSize->setValue(AppSettings->PreviewFontSize);
    LoadSampleTexts();
}

void TMainFormVellumite::ScaleImagesForDPI() {
    const int ppi = FormPPI(this);
    // 100 at 96 dots per inch, 150 at 144 and 175 at 168. The tests below are strictly greater:
    // 150 still gives step icons of 32 and button icons of 24 pixels, while 175 gives 48 and 32.
    const int scale = static_cast<int>(MulDivRound(100, ppi, 96));
    tbSteps->setIconSize(scale > 150 ? QSize(48, 48) : QSize(32, 32));
    const TImageList menu(scale > 150 ? 32 : (scale > 100 ? 24 : 16));
    AssignButtonImages(this, menu);
    tbPrintPreview->setIconSize(QSize(menu.Size(), menu.Size()));
    // The step buttons share the width of the widest.
    int width = 0;
    for (QToolButton* b : {static_cast<QToolButton*>(btnProjectEmptyTemplate),
                           static_cast<QToolButton*>(btnProjectCompletedTemplate),
                           static_cast<QToolButton*>(btnProjectFont)}) {
        // Set before the size hint is taken, because the hint includes the icon. The first loop
        // finds the widest button and the second gives that width to the three of them.
        b->setIconSize(tbSteps->iconSize());
        b->setMinimumWidth(0);
        width = std::max(width, b->sizeHint().width());
    }
    for (QToolButton* b : {static_cast<QToolButton*>(btnProjectEmptyTemplate),
                           static_cast<QToolButton*>(btnProjectCompletedTemplate),
                           static_cast<QToolButton*>(btnProjectFont)})
        b->setMinimumWidth(width);
}

void TMainFormVellumite::showEvent(QShowEvent* aEvent) {
    QMainWindow::showEvent(aEvent);
    // A show event also comes when a hidden window returns. What follows must happen once, or the
    // start would run again and the screen connection be doubled. It cannot go into the
    // constructor either, as windowHandle() may still be null there.
    if (fShownOnce) return;
    fShownOnce = true;
    // On a screen of another resolution the icons take the sizes that suit it.
    if (QWindow* window = windowHandle())
        connect(window, &QWindow::screenChanged, this, [this] { ScaleImagesForDPI(); });
    FormShow();
}

void TMainFormVellumite::FormShow() {
    // Done again because the restored position may have put the window on a screen with another
    // resolution since FormCreate() measured.
    ScaleImagesForDPI();
    ShowStepEmptyTemplate();
    RedrawEmptyTemplatePage();
    try {
        if (AppSettings) {
            ppTemplate->SetZoom(AppSettings->PreviewTemplateEmptyZoom);
            // The stored number is clamped to the enumeration: below zsZoomOther it becomes
            // zsZoomOther, above zsZoomToFit it becomes zsZoomToFit. A damaged setting thus cannot
            // turn into a state that does not exist.
            ppTemplate->SetZoomState(static_cast<TZoomState>(
                qBound<int32_t>(zsZoomOther, AppSettings->PreviewTemplateEmptyZoomState, zsZoomToFit)));
            ApplyCaptionFormat(AppSettings->TemplateCaptionFormat);
        }
        if (StepPagesBuilt()) ApplyCompletedPreviewSettings();
    } catch (const std::exception& e) {
        KeepStartProblem(QStringLiteral("The previews could not take their settings"), e);
    }
    UpdateGUI();
    // The rest of the start-up comes once the window is painted; should no paint come
    // (a window shown minimised), a second later.
    QTimer::singleShot(1000, this, [this] { StartupContinues(); });
    // Gathers what went wrong with the settings, the templates and the other parts of the start
    // into one message, parted by blank lines.
    QStringList problems;
    if (AppSettings && !AppSettings->LoadProblem().isEmpty()) problems << AppSettings->LoadProblem();
    if (!fTemplatesProblem.isEmpty()) problems << fTemplatesProblem;
    problems << fStartProblems;
    fStartProblems.clear();
    if (!problems.isEmpty()) {
        const QString text = problems.join(QStringLiteral("\n\n"));
        // Shown from the event loop, because a modal box opened right here would hold up the show
        // event that the window is still handling. The text is captured by value, as the list is
        // gone by then.
        QTimer::singleShot(0, this, [this, text] { QMessageBox::warning(this, QStringLiteral("Vellumite"), text); });
    }
}

void TMainFormVellumite::ApplyCompletedPreviewSettings() {
    // The preview frame must exist already: FormShow() tests for the pages, and BuildStepPages()
    // has just made them.
    if (!AppSettings) return;
    FPreviewFrame->ppTemplateCompleted->SetZoom(AppSettings->PreviewTemplateCompletedZoom);
    FPreviewFrame->ppTemplateCompleted->SetZoomState(static_cast<TZoomState>(
        qBound<int32_t>(zsZoomOther, AppSettings->PreviewTemplateCompletedZoomState, zsZoomToFit)));
}

void TMainFormVellumite::ApplicationIdle() {
    // A window already closed is on its way out: nothing more starts from it.
    if (fCreating || AlreadyInOnIdle || !isVisible()) return;
    // A dialog opened below runs its own event loop, from which a timer may call this method
    // again; the flag turns such a call away.
    AlreadyInOnIdle = true;
    if (IsFirstTime) {
        // Cleared before the work starts, so the update check and the welcome dialog are not
        // started a second time.
        IsFirstTime = false;
        StartUpdateCheck(true);
        if (AppSettings && AppSettings->OptionsOnStartupShowWelcome) ShowWelcome();
    }
    // One queued page file per pass; the next pass comes while files wait.
    if (fRoad->HasQueuedFiles()) {
        OpenQueuedFile();
        // A zero timer instead of a loop returns to the event loop between files, so the window
        // goes on painting and taking input.
        if (fRoad->HasQueuedFiles()) QTimer::singleShot(0, this, [this] { ApplicationIdle(); });
    }
    AlreadyInOnIdle = false;
}

void TMainFormVellumite::closeEvent(QCloseEvent* aEvent) {
    // Stays open when the unsaved font is kept.
    if (!fRoad->ConfirmDropFont()) {
        aEvent->ignore();
        return;
    }
    // Accepted before saving: from here on a failure is reported but no longer keeps the window
    // open.
    aEvent->accept();
    // The state and the settings are kept now, while the window can still tell a
    // failure.
    try {
        SaveGUIState();
    } catch (const std::exception& e) {
        QMessageBox::warning(this, QStringLiteral("Vellumite"),
                             Format(QStringLiteral("The window's state could not be kept: %s"),
                                    {QString::fromUtf8(e.what())}));
    }
    if (AppSettings && !AppSettings->SaveToFile())
        QMessageBox::warning(this, QStringLiteral("Vellumite"), AppSettings->SaveProblem());
    // Set after a failed save as well. The user has been told by then, and FormDestroy() does not
    // try a second time.
    fSettingsSaved = true;
}

void TMainFormVellumite::FormDestroy() {
    // The welcome dialog writes its box into the settings when it goes, and the update
    // check must stop before the settings do.
    delete fWelcome.data();
    TUpdateForm::FreeFormEx();
    // Nobody is left to tell: a failure goes to the error reports.
    try {
        // After a normal close this is skipped; it serves a window that is destroyed without a
        // close event.
        if (!fSettingsSaved) SaveGUIState();
    } catch (const std::exception&) {
        TCrashReportHooks::HandleContinuable(std::current_exception());
    }
    fSamples.reset();
    TheFontTemplates.reset();
    fRoad->SetTemplate(nullptr);
    fRoad->SetFont(nullptr, QString(), false);
    fRoad->ClearQueue();
    // The road gives up its pointer to the settings before they are deleted below.
    fRoad->SetSettings(nullptr);
    if (fSettings && !fSettingsSaved) fSettings->SaveToFile();
    // Cleared only if it still points to this window's settings, so a pointer to another object is
    // left as it is.
    if (AppSettings == fSettings.get()) AppSettings = nullptr;
    fSettings.reset();
}

void TMainFormVellumite::KeepStartProblem(const QString& aWhat, const std::exception& aError) {
    // Problems met before the window is visible wait in this list; FormShow() empties it into its
    // message.
    fStartProblems << Format(QStringLiteral("%s: %s"), {aWhat, QString::fromUtf8(aError.what())});
}

void TMainFormVellumite::SaveGUIState() {
    // Saved with or without loaded settings; what follows needs them.
    SaveWindowPosition(this, kMainWindowPositionKey, true);
    if (!AppSettings) return;
    AppSettings->PreviewTemplateEmptyZoom = ppTemplate->Zoom();
    AppSettings->PreviewTemplateEmptyZoomState = ppTemplate->ZoomState();
    // Pages never made keep what the settings held.
    if (StepPagesBuilt()) {
        AppSettings->PreviewFontSize = seFontSize->value();
        FPreviewFrame->SaveGUI(AppSettings);
    }
    // The serialised samples are binary, and Base64 makes them fit a text setting.
    // LoadSampleTexts() reverses both steps.
    if (fSamples) AppSettings->SampleText = QString::fromLatin1(fSamples->Serialize2().toBase64());
}

void TMainFormVellumite::paintEvent(QPaintEvent* aEvent) {
    QMainWindow::paintEvent(aEvent);
    if (FirstPaintHook()) {
        // Moved to a local and cleared before the call, so the hook runs once even if it causes
        // another paint, and it may set a new hook without destroying itself while running.
        auto hook = std::move(FirstPaintHook());
        FirstPaintHook() = nullptr;
        hook(this);
    }
    // Queued and not called, because making pages during a paint would change the widgets being
    // painted. Several paints may queue it several times; the flag lets one through.
    if (!fStartupContinued) QTimer::singleShot(0, this, [this] { StartupContinues(); });
}

void TMainFormVellumite::StartupContinues() {
    if (fStartupContinued) return;
    // Set before the work, as that may handle events which lead back here.
    fStartupContinued = true;
    BuildStepPages();
    if (fLogoPending) {
        LoadPendingLogo();
        // The page drawn at the first show used the logo as it was then, not yet loaded, so it is
        // drawn again now.
        RedrawEmptyTemplatePage();
    }
    if (OnStartupContinues) {
        // The callback is taken out of the member first, so the work can set another one without
        // destroying what is running.
        const auto work = std::move(OnStartupContinues);
        OnStartupContinues = nullptr;
        work();
    }
    ApplicationIdle();
}

// The hook is shared by the windows of this class: the first one to paint takes it. A hook still
// waiting is replaced.
void TMainFormVellumite::SetFirstPaintHook(std::function<void(QWidget*)> aHook) { FirstPaintHook() = std::move(aHook); }

bool TMainFormVellumite::event(QEvent* aEvent) {
    if (aEvent->type() == WM_APPREFRESH) {
        WMAppRefresh();
        return true;
    }
    return QMainWindow::event(aEvent);
}

void TMainFormVellumite::WMAppRefresh() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Without this the event sent to the window itself would come back through event() and
        // recurse without end.
        if (w == this) continue;
        QEvent refresh(static_cast<QEvent::Type>(WM_APPREFRESH));
        QApplication::sendEvent(w, &refresh);
    }
    const TFileVersionInfo& version = FileVersionInfo();
    FullProductName = version.ProductName + QLatin1Char(' ') + version.Version;
    setWindowTitle(FullProductName);
    if (TheFontTemplates) {
        const QSignalBlocker blocker(cbTemplateEmpty);
        // The box and the templates can differ in length, so the loop stops at the shorter.
        // Signals are blocked because new titles are no new choice of template.
        for (int32_t i = 0; i < TheFontTemplates->Count() && i < cbTemplateEmpty->count(); ++i)
            cbTemplateEmpty->setItemText(i, TheFontTemplates->Items(i)->Title());
        if (AppSettings) cbTemplateEmpty->setCurrentIndex(AppSettings->LastTemplateUsed);
    }
    UpdateTemplateInfo();
    ApplyPreviewFont();
}

// ---- steps ------------------------------------------------------------------------

void TMainFormVellumite::ShowStepEmptyTemplate() {
    actStepEmptyTemplate->setChecked(true);
    pcMain->setCurrentWidget(tsEmptyTemplate);
}

void TMainFormVellumite::ShowStepCompletedTemplate() {
    BuildStepPages();
    actStepCompletedTemplate->setChecked(true);
    QWidget* panel = IsSinglePage() ? pnlCompletedTemplateSP : pnlCompletedTemplateMP;
    pcMain->setCurrentWidget(IsSinglePage() ? tsCompletedTemplateSP : tsCompletedTemplateMP);
    // setParent() hides a widget and takes it out of its old panel's layout, so the frame has to
    // be added to the new layout and shown again. If it is in the right panel already, nothing is
    // moved.
    if (FPreviewFrame->parentWidget() != panel) {
        FPreviewFrame->setParent(panel);
        panel->layout()->addWidget(FPreviewFrame);
        FPreviewFrame->show();
    }
}

void TMainFormVellumite::ShowStepFont() {
    BuildStepPages();
    actStepFont->setChecked(true);
    pcMain->setCurrentWidget(tsFont);
}

// Step 1 is what remains when neither of the other two is checked. The result counts from 1, while
// HelpPageFor() counts from 0.
int TMainFormVellumite::CurrentStep() const {
    if (actStepCompletedTemplate->isChecked()) return 2;
    if (actStepFont->isChecked()) return 3;
    return 1;
}

// ---- the enabling rule -----------------------------------------------------------------

bool TMainFormVellumite::IsSinglePage() const { return fRoad->IsSinglePage(); }

bool TMainFormVellumite::ClipboardHasImage() const {
    if (fClipboardAfterFirstPaint) return false;
    // The answer is kept only while the clipboard viewer reports every change.
    if (!qzkClipboardViewer1 || !qzkClipboardViewer1->Active()) return ClipboardHoldsImage();
    // UpdateGUI() needs this answer at each refresh, so it is kept until
    // qzkClipboardViewer1ClipboardChanged() drops it.
    if (!fClipboardImageKnown) {
        fClipboardHasImage = ClipboardHoldsImage();
        fClipboardImageKnown = true;
    }
    return fClipboardHasImage;
}

TMainWindowState TMainFormVellumite::State() const {
    TMainWindowState s;
    // With nothing in the preview the page count is reported as 0, whatever the template would
    // have.
    s.LogicalTotalPages = ppTemplate->PageCount() > 0 ? fLogicalTotalPages : 0;
    s.CurrentPage = FLogicalCurrentPage;
    s.Zoom = ppTemplate->Zoom();
    s.ZoomState = ppTemplate->ZoomState();
    s.SinglePage = IsSinglePage();
    s.PageShown = !fRoad->PageImage().Empty();
    // The count is tested before page 0 is fetched, as there may be no pages yet.
    s.FirstPageValid = fRoad->Pages().Count() > 0 && fRoad->Pages().Pages(0)->Valid();
    s.ClipboardHasImage = ClipboardHasImage();
    s.HasFont = fRoad->Font() != nullptr;
    s.FontFeatureCount = FontFeatureCount();
    s.FullFontName = fRoad->FullFontName();
    return s;
}

void TMainFormVellumite::UpdateGUI() {
    // The member of the same name hides the free function, hence the qualified call. The rule
    // itself sees just the snapshot and touches no control.
    const TMainWindowView v = vellumite::UpdateGUI(State());
    // Text being typed is left alone: a refresh in the middle of typing would wipe it out. The
    // page box below is treated the same way.
    if (!cbPrintPreviewZoom->lineEdit()->hasFocus()) cbPrintPreviewZoom->setEditText(v.ZoomText);
    btnPrintPreviewFirst->setEnabled(v.PageFirst);
    btnPrintPreviewPrevious->setEnabled(v.PagePrevious);
    btnPrintPreviewNext->setEnabled(v.PageNext);
    btnPrintPreviewLast->setEnabled(v.PageLast);
    btnPrintPreviewFitWidth->setChecked(v.FitWidthChecked);
    btnPrintPreviewFitPage->setChecked(v.FitPageChecked);
    actPasteFromClipBoard->setEnabled(v.CompletedPaste);
    actSaveFont->setEnabled(v.FontCommands);
    if (!edPrintPreviewPages->hasFocus()) edPrintPreviewPages->setText(v.PageBox);
    // The pages of steps 2 and 3 take the rest when they are made.
    if (!StepPagesBuilt()) return;
    btnCompletedTemplateSaveAs->setEnabled(v.CompletedSaveAs);
    btnMPCompletedTemplateSaveAs->setEnabled(v.CompletedSaveAs);
    btnCompletedTemplatePaste->setEnabled(v.CompletedPaste);
    btnMPCompletedTemplatePaste->setEnabled(v.CompletedPaste);
    btnFontGenerate->setEnabled(v.Generate);
    for (QPushButton* b : {btnFontAdjustMetrics, btnFontAutoKern, btnFontSaveAs, btnFontSaveWebFont, btnFontInstall,
                           btnFontEditWithTessaline})
        b->setEnabled(v.FontCommands);
    btnFontRemoveKern->setEnabled(v.RemoveKerning);
    seFontSize->setEnabled(v.FontPreview);
    cbSampleText2->setEnabled(v.FontPreview);
    mmFontPreview->setEnabled(v.FontPreview);
    mmFontPreview->setVisible(v.FontPreview);
    lblSamplesInfo->setText(v.SamplesInfo);
    lblSamplesInfo->setVisible(v.SamplesInfoVisible);
    CenterSamplesInfo();
    gbFontPreview->setTitle(v.PreviewTitle);
    UpdateGUIRoad(v.PageShown);
}

void TMainFormVellumite::UpdateGUIAdvanced() {
    // The button sits on the font page, which may not have been made yet.
    BuildStepPages();
    btnFontRemoveKern->setEnabled(vellumite::UpdateGUI(State()).RemoveKerning); }

// Writes even while the box has the focus, which UpdateGUI() does not;
// edPrintPreviewPagesAcceptText() needs that to put the box right after Enter.
void TMainFormVellumite::UpdatePageBox() { edPrintPreviewPages->setText(PageBoxText(FLogicalCurrentPage, fLogicalTotalPages)); }

void TMainFormVellumite::UpdateTemplateInfo() { sbpInfo->setText(TemplateInfoText(ActiveFontTemplate())); }

void TMainFormVellumite::CenterSamplesInfo() {
    // The label fills the panel's width and centres its text.
}

void TMainFormVellumite::qzkClipboardViewer1ClipboardChanged() {
    // Just forgets the old answer; the clipboard is asked again when State() next needs it.
    fClipboardImageKnown = false;
    if (!fCreating) UpdateGUI();
}

// ---- the empty template ------------------------------------------------------------

void TMainFormVellumite::LoadPendingLogo() {
    if (!fLogoPending) return;
    // Cleared before loading, so a logo that fails with an exception is not tried again at each
    // print. Setting the flag anew is the way to ask for a reload.
    fLogoPending = false;
    if (AppSettings) LoadCustomLogo(AppSettings->TemplateLogoFilename, *imCustomLogo);
}

TTemplatePageSource TMainFormVellumite::PageSource() {
    // Printing and saving need the logo, so they load it here if it is still waiting. The preview
    // on screen uses ShownPageSource() and takes the logo as it stands.
    LoadPendingLogo();
    return ShownPageSource();
}

TTemplatePageSource TMainFormVellumite::ShownPageSource() const {
    TTemplatePageSource source;
    source.Template = ActiveFontTemplate();
    if (AppSettings) source.Settings = TemplatePageSettingsOf(*AppSettings);
    source.Logo = imCustomLogo->Picture();
    return source;
}

void TMainFormVellumite::cbTemplateEmptyChange() { SelectTemplate(); }

void TMainFormVellumite::SelectTemplate() {
    const int index = cbTemplateEmpty->currentIndex();
    // An empty box gives index -1; that, or an index past the last template, counts as no
    // template.
    TFontTemplate* item = TheFontTemplates && index >= 0 && index < TheFontTemplates->Count()
                              ? TheFontTemplates->Items(index)
                              : nullptr;
    // Asks only when an active template would give way to another one, so the first selection and
    // choosing the same template again go through without a question.
    if (item != ActiveFontTemplate() && ActiveFontTemplate() &&
        !ConfirmNewCompletedTemplate(item ? item->Name() : QString())) {
        // The refused choice is undone in the box. With signals on, this change would call
        // SelectTemplate() once more.
        const QSignalBlocker blocker(cbTemplateEmpty);
        cbTemplateEmpty->setCurrentIndex(ActiveFontTemplateIndex);
        UpdateTemplateInfo();
        return;
    }
    if (AppSettings) AppSettings->LastTemplateUsed = index;
    ActiveFontTemplateIndex = index;
    // A new completed template: the generated font goes with the old one.
    fRoad->SetTemplate(item);
    if (item) {
        // Set before SetCurrentPage(), whose redraw passes the total on to the preview.
        fLogicalTotalPages = item->NumPages();
        SetCurrentPage(1);
        // SetCurrentPage() returns at once if page 1 was already shown, so the redraw is asked for
        // here as well; otherwise the old template would stay on screen.
        RedrawEmptyTemplatePage();
        SetFontContainer(nullptr, QString(), false);
        if (StepPagesBuilt()) {
            FPreviewFrame->setTitle(fRoad->PageTitle());
            lbCompletedTemplate->clear();
            for (int32_t i = 1; i <= fLogicalTotalPages; ++i)
                lbCompletedTemplate->addItem(PageListEntry(i, QStringLiteral("empty")));
            if (lbCompletedTemplate->count() > 0) lbCompletedTemplate->setCurrentRow(0);
        }
        // The new template may have one page where the old one had several. Showing the step again
        // picks the matching page and moves the preview frame there.
        if (CurrentStep() == 2) ShowStepCompletedTemplate();
    }
    UpdateTemplateInfo();
    UpdateGUI();
}

bool TMainFormVellumite::ConfirmNewCompletedTemplate(const QString& aTemplateName) {
    // The font made from the pages goes with them: it is asked about first. Every page
    // counts, not only the one shown: a multi-page template may show an empty one.
    if (!fRoad->ConfirmDropFont()) return false;
    // Without loaded pages there is nothing to lose, so no warning appears.
    if (!fRoad->HasPages()) return true;
    bool always = true;
    // The flag goes on by reference, so a change made to it lands in the settings. Without
    // settings a local true stands in, and a change to that is forgotten.
    bool& warn = AppSettings ? AppSettings->WarnBeforeEmptyTemplateChange : always;
    return vellumite::ConfirmWarning(this, warn, QStringLiteral("Confirm empty template"),
                                     Format(QStringLiteral("You are about to select %s and as a result your current "
                                                           "completed template will be lost. Do you want to continue?"),
                                            {aTemplateName}),
                                     true);
}

void TMainFormVellumite::ResetPreviewDocument() { ppTemplate->SetPage(TTemplatePageSource(), 0, 0); }

void TMainFormVellumite::RedrawEmptyTemplatePage() {
    // A busy preview is left alone, as while page images are being saved, and so is one without a
    // page or template. The controls are refreshed in either case.
    if (!ppTemplate->Busy() && FLogicalCurrentPage > 0 && fLogicalTotalPages > 0 && ActiveFontTemplate())
        ppTemplate->SetPage(ShownPageSource(), FLogicalCurrentPage, fLogicalTotalPages);
    UpdateGUI();
}

void TMainFormVellumite::SetCurrentPage(int32_t p) {
    // Takes the number without checking it; GotoPage() does that. The page already shown is not
    // drawn again, so a caller with new content has to redraw it.
    if (p == FLogicalCurrentPage) return;
    FLogicalCurrentPage = p;
    RedrawEmptyTemplatePage();
}

void TMainFormVellumite::GotoPage(int32_t p) {
    // A number out of range is ignored, which lets MovePage() ask for page 0 or one past the last
    // without a test of its own.
    if (p >= 1 && p <= fLogicalTotalPages) SetCurrentPage(p);
}

void TMainFormVellumite::MovePage(int32_t d) { GotoPage(FLogicalCurrentPage + d); }

void TMainFormVellumite::edPrintPreviewPagesAcceptText() {
    const int32_t n = PageBoxNumber(edPrintPreviewPages->text());
    // With five pages, 0 and 6 beep and the box returns to the page shown, while 5 is accepted.
    if (n <= 0 || n > fLogicalTotalPages) {
        QApplication::beep();
        UpdatePageBox();
        return;
    }
    GotoPage(n);
    // The box may still have the focus after Enter, and UpdateGUI() does not write to it then, so
    // its text is set here.
    UpdatePageBox();
}

void TMainFormVellumite::cbPrintPreviewZoomClick(int aIndex) {
    // Mirrors the first five entries made in CreateEmptyTemplatePage(): position 1 is "200%" there
    // and 200 here.
    static const int32_t kZooms[] = {400, 200, 100, 50, 10};
    if (aIndex >= 0 && aIndex < 5) ppTemplate->SetZoom(kZooms[aIndex]);
    else if (aIndex == 5) ppTemplate->SetZoomState(zsZoomToWidth);
    else if (aIndex == 6) ppTemplate->SetZoomState(zsZoomToFit);
    UpdateGUI();
}

void TMainFormVellumite::cbPrintPreviewZoomEnter() {
    ppTemplate->SetZoom(ZoomFromText(cbPrintPreviewZoom->currentText(), ppTemplate->Zoom()));
    // The focus has to leave the box before UpdateGUI(), which does not overwrite the zoom text
    // while it is being edited.
    cbPrintPreviewZoom->lineEdit()->clearFocus();
    ppTemplate->setFocus();
    UpdateGUI();
}

void TMainFormVellumite::miToolsTemplateEditorClick() {
    TTemplateEditorForm editor(this);
    // The editor has a list of its own. The window's templates are not assigned until OK has been
    // confirmed, further down.
    editor.TheFontTemplates.Assign(*TheFontTemplates);
    editor.ActiveIndex = cbTemplateEmpty->currentIndex();
    // OK starts a new completed template: an unsaved font and the pages loaded are asked
    // about while the editor, with its changes, is still open.
    editor.ConfirmAccept = [this, &editor] {
        const TFontTemplate* chosen = editor.ActiveFontTemplate();
        return ConfirmNewCompletedTemplate(chosen ? chosen->Name() : QString());
    };
    editor.Initialize();
    if (editor.exec() != QDialog::Accepted) return;
    editor.Finalize();
    try {
        TheFontTemplates->Assign(editor.TheFontTemplates);
        // A failed save is reported but does not stop the rest: the edited templates are used in
        // this run even though the file was not written.
        try {
            TheFontTemplates->SaveToFile();
        } catch (const Exception& e) {
            const QString file = TFontTemplates::CollectionFolder() + QLatin1Char('/') + TFontTemplates::CollectionFileName();
            QMessageBox::warning(this, QStringLiteral("Vellumite"),
                                 FileErrorText(QStringLiteral("The templates could not be saved in %s"), file, e.Message()));
        }
        const QSignalBlocker blocker(cbTemplateEmpty);
        cbTemplateEmpty->clear();
        for (int32_t i = 0; i < TheFontTemplates->Count(); ++i) cbTemplateEmpty->addItem(TheFontTemplates->Items(i)->Title());
        // The old template is withdrawn before SelectTemplate() puts the chosen one in. The
        // question about losing pages and font was answered in ConfirmAccept, before the editor
        // closed.
        fRoad->SetTemplate(nullptr);
        // Signals of the box are blocked here, so SelectTemplate() has to be called by hand
        // afterwards.
        cbTemplateEmpty->setCurrentIndex(editor.lbTemplates()->currentRow());
        SelectTemplate();
        SetCurrentPage(1);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
    }
    ShowStepEmptyTemplate();
}

void TMainFormVellumite::btnEmptyTemplatePrintClick() {
    if (!ActiveFontTemplate() || !AppSettings) return;
    fPrinting->PrintTemplate(PageSource(), fLogicalTotalPages, AppSettings->PrintGuideLinesPage,
                             AppSettings->PrintFirstTime);
    // PageSource() may just have loaded a waiting logo that the preview does not show yet.
    RedrawEmptyTemplatePage();
}

void TMainFormVellumite::miPrintGuidePageClick() {
    if (!ActiveFontTemplate()) return;
    fPrinting->PrintGuidelinePage(PageSource());
    RedrawEmptyTemplatePage();
}

void TMainFormVellumite::miPrintInstrPageClick() {
    fPrinting->PrintInstructionPage();
    RedrawEmptyTemplatePage();
}

void TMainFormVellumite::btnEmptyTemplateSaveAsClick() {
    // A save in progress keeps the preview busy, so a second one cannot start over it.
    if (!ActiveFontTemplate() || ppTemplate->Busy()) return;
    TFileDialog dialog(this, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = DialogFilters(kSaveDialog1Filter);
    dialog.setNameFilters(filters);
    // The constant counts from 1 and the list from 0: 3 - 1 = 2 is the JPEG entry, which matches
    // the default suffix set next.
    dialog.selectNameFilter(filters.value(kSaveDialog1DefaultFilter - 1));
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    if (AppSettings) dialog.setDirectory(AppSettings->LastKnownFolderSaveTemplateEmpty);
    dialog.selectFile(fSaveDialogFileName.isEmpty() ? QStringLiteral("VellumiteTemplate1.jpg")
                                                    : QFileInfo(fSaveDialogFileName).fileName());
    // A new type gives the typed name the type's extension.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters](const QString& aFilter) {
        // indexOf() counts from 0 and the filter number from 1, hence the + 1. mid(1) then drops
        // the leading dot of the extension.
        const QString extension = SelectedFilterExtension(kSaveDialog1Filter, int(filters.indexOf(aFilter)) + 1);
        dialog.setDefaultSuffix(extension.mid(1));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString fileName = dialog.selectedFiles().first();
    // The name is kept in the window and the folder in the settings, both as the starting point of
    // the next save.
    fSaveDialogFileName = fileName;
    if (AppSettings) AppSettings->LastKnownFolderSaveTemplateEmpty = QFileInfo(fileName).absolutePath();
    const int filter = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    const TPageImageFormat format = ImageFormatOfExtension(SelectedFilterExtension(kSaveDialog1Filter, filter));
    QStringList written;
    try {
        // Holds off RedrawEmptyTemplatePage() and another Save As while the pages are drawn from
        // the same template. It is released before the message box opens, so the window behind it
        // can redraw.
        ppTemplate->SetBusy(true);
        written = SaveTemplatePagesAsImages(PageSource(), fLogicalTotalPages, ppTemplate->PaperWidth(),
                                            ppTemplate->PaperHeight(), fileName, format, 300);
        ppTemplate->SetBusy(false);
    } catch (const Exception& e) {
        ppTemplate->SetBusy(false);
        QMessageBox::critical(this, QStringLiteral("Error"), e.Message());
        return;
    }
    // The message leaves the status bar after 10 seconds.
    statusBar()->showMessage(SavedPagesText(written), 10000);
}

// ---- help and options ---------------------------------------------------------------------

void TMainFormVellumite::miHelpContentsClick() {
    // A dialog's Help button and F1 over it reach here too: the page of the dialog in front.
    QWidget* front = QApplication::activeModalWidget();
    // With no modal dialog in front the window passed is null, and the step alone decides. Steps
    // count from 1 here and from 0 in HelpPageFor(), hence the - 1.
    ShowHelpPage(front ? front : this, HelpPageFor(front, CurrentStep() - 1));
}

void TMainFormVellumite::miHelpUserManualClick() { TSystemUtils::OpenUserManualPDF(); }

void TMainFormVellumite::OstrelHubWebSite1Click() { OpenWebLink(MakerSiteAddress()); }

void TMainFormVellumite::OnlineSupport1Click() { OpenWebLink(MakerSupportPage()); }

void TMainFormVellumite::miHelpAboutClick() { TAboutDialog::ShowModalEx(kAboutCredits, this); }

void TMainFormVellumite::miCheckUpdateClick() { StartUpdateCheck(false); }

void TMainFormVellumite::ShowWelcome() {
    TWelcomeForm::OnShowHelp = [this] { miHelpContentsClick(); };
    // Qualified to reach the free function behind the member of the same name. The dialog is
    // remembered so that FormDestroy() can delete it while the settings still exist.
    fWelcome = vellumite::ShowWelcome(this);
}

// ApplicationIdle() asks for a background check at the start, the Help menu for one in the
// foreground.
void TMainFormVellumite::StartUpdateCheck(bool aInBackground) { TUpdateForm::CreateFormEx(this, aInBackground); }

void TMainFormVellumite::miToolsOptionsClick() {
    TOptionsForm form(this);
    // The dialog gets samples of its own to work on; the window's list is assigned only after OK,
    // so Cancel skips that step.
    form.fSamples->Assign(*fSamples);
    form.DefaultLogo = &BuiltInLogo();
    connect(&form, &TOptionsForm::HelpRequested, this, [this] { miHelpContentsClick(); });
    form.Initialize();
    if (form.exec() != QDialog::Accepted) return;
    form.Finalize();
    // FillSampleTextList() below does nothing without the step pages, so they are made first.
    BuildStepPages();
    if (AppSettings) ApplyCaptionFormat(AppSettings->TemplateCaptionFormat);
    fSamples->Assign(*form.fSamples);
    // Setting the flag again makes LoadPendingLogo() read the logo anew, since the options may
    // name another file.
    fLogoPending = true;
    LoadPendingLogo();
    FillSampleTextList();
    RedrawEmptyTemplatePage();
}

// ---- the font --------------------------------------------------------------------------------

void TMainFormVellumite::SetFontContainer(std::unique_ptr<TFontContainer> aFont, const QString& aFullFontName,
                                          bool aIsNew) {
    // Ownership of the font moves to the road here; a null pointer takes the present font away.
    fRoad->SetFont(std::move(aFont), aFullFontName, aIsNew);
    // Needed when the font has gone while the preview is still set to use it.
    if (!fRoad->Font() && fFontPreview.Active) UpdatePreviewFont();
    UpdateGUI();
}

// ---- sample texts ----------------------------------------------------------------------------

void TMainFormVellumite::LoadSampleTexts() {
    // Damaged sample texts read as the defaults.
    const QByteArray bytes = QByteArray::fromBase64(AppSettings ? AppSettings->SampleText.toLatin1() : QByteArray());
    // Without stored texts the list stays as it is. If it is empty after that, the defaults go in,
    // which also covers stored bytes that yield no sample.
    if (!bytes.isEmpty()) fSamples->DeSerialize2(bytes);
    if (fSamples->Count() == 0) fSamples->RestoreDefaults();
    fInSetSampleText = false;
    FillSampleTextList();
}

void TMainFormVellumite::FillSampleTextList() {
    if (!StepPagesBuilt()) return;
    {
        // Held in a block of its own, so signals of the box are on again before the text is set.
        const QSignalBlocker blocker(cbSampleText2);
        cbSampleText2->clear();
        for (const auto& sample : *fSamples) cbSampleText2->addItem(sample->Title());
        // Comes after the real samples, so its position equals fSamples->Count(): with five
        // samples it is entry 5, which has no sample behind it.
        cbSampleText2->addItem(QStringLiteral("Custom Sample Text"));
        cbSampleText2->setCurrentIndex(fSamples->ItemIndex());
    }
    // Marks the change of text as the program's own, as opposed to typing.
    fInSetSampleText = true;
    mmFontPreview->setPlainText(fSamples->CurrentText());
    fInSetSampleText = false;
}

void TMainFormVellumite::ApplyPreviewFont() {
    if (fCreating || !StepPagesBuilt()) return;
    // Starts from the editor's present font, so attributes not set below are kept.
    QFont font = mmFontPreview->font();
    font.setFamily(fFontPreview.Active ? fFontPreview.Family : QApplication::font().family());
    // What the preview shows is what the font holds: no other font draws a character
    // it lacks.
    font.setStyleStrategy(fFontPreview.Active ? QFont::NoFontMerging : QFont::PreferDefault);
    if (seFontSize->value() >= seFontSize->minimum() && seFontSize->value() <= seFontSize->maximum())
        font.setPointSize(seFontSize->value());
    // The missing characters are looked up again after this, as they depend on the font now in
    // use.
    mmFontPreview->setFont(font);
    UpdateMissingCharacters();
}

void TMainFormVellumite::UpdateMissingCharacters() {
    if (!StepPagesBuilt()) return;
    // Without an active font the result stays empty, which further down removes old marks and
    // hides the label.
    const TMissingCharacters missing = fFontPreview.Active
                                           ? FindMissingCharacters(fFontPreview.Raw, mmFontPreview->toPlainText())
                                           : TMissingCharacters();
    QList<QTextEdit::ExtraSelection> marks;
    QTextCharFormat tint;
    // Half-clear red: the text's own colour stays readable on it, light or dark.
    tint.setBackground(QColor(255, 0, 0, 64));
    for (const TMissingCharacters::TPlace& place : missing.Places) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(mmFontPreview->document());
        mark.cursor.setPosition(place.Position);
        // Moving the position while keeping the anchor selects the place. QTextCursor counts
        // UTF-16 units, so a character beyond U+FFFF needs a length of 2 to be marked whole.
        mark.cursor.setPosition(place.Position + place.Length, QTextCursor::KeepAnchor);
        mark.format = tint;
        marks << mark;
    }
    // Replaces the earlier marks as a whole, so an empty list clears them. Extra selections are
    // drawn over the text and change neither the document nor its undo history.
    mmFontPreview->setExtraSelections(marks);
    lblMissingChars->setText(MissingCharactersText(missing.Characters));
    lblMissingChars->setVisible(!missing.Characters.empty());
}

} // namespace vellumite
