/*
 * Builds the tabbed options dialog and moves values between its controls and the global
 * AppSettings. The constructor makes the pages and connects their signals, Initialize fills the
 * controls, and Finalize writes them back. Between the two, edits live in the controls, in
 * fMargins (in inches), in the guide line colour fields and in fSamples, while the logo setting is
 * changed at once. fSettingControls marks changes the program makes itself, so that handlers do
 * not take them for the user's. What is enabled goes from State through OptionsViewOf to
 * UpdateGUI.
 */
#include "app/options_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/application_settings.h"
#include "app/file_dialog.h"
#include "app/form_helpers.h"
#include "app/naming_field_dialog.h"
#include "app/template_drawing.h"
#include "foundation/sample_list.h"
#include "platform/bitmap32.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/images.h"
#include "platform/numeric.h"
#include "platform/shell.h"

namespace vellumite {

namespace {

// The header font box's entry for no font named.
const QString kAutomaticHeaderFont = QStringLiteral("Automatic");

const QString kTooDark = QStringLiteral(
    "This color is probably too dark. Vellumite can enlighten the color. Press the Yes button to enlighten the "
    "color.");
const QString kNewSample = QStringLiteral("New sample text");
const QString kCustomLogoName = QStringLiteral("customlogo.png");
constexpr int kSampleTitleLength = 100;
// The wait before a new guide line colour is checked. Starting the timer again begins the wait
// anew, so changes that follow each other faster than this bring a single check.
constexpr int kColorCheckDelay = 100;  // ms

QColor ToQColor(TColor aColor) {
    const TColor c = ColorToRGBValue(aColor);
    return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

// Red goes into the lowest byte and blue into the third, the reverse of the usual RRGGBB order:
// red 255, green 128, blue 0 gives 0x0080FF. The alpha value is dropped.
TColor FromQColor(const QColor& aColor) {
    return aColor.red() | (aColor.green() << 8) | (aColor.blue() << 16);
}

// The logo file the program writes: "customlogo.png" in the user's data folder.
QString CustomLogoFileName() {
    // Without a user data folder the name is empty, and callers test for that: LoadLogo then
    // refuses to save and the Reset button deletes no file.
    const QString base = UserDataFolder();
    return base.isEmpty() ? QString() : base + QStringLiteral("/Vellumite/") + kCustomLogoName;
}

// A QImage built on Bits() only borrows the bitmap's pixels; copy() gives the result its own. That
// is needed because LoadLogo and Initialize pass bitmaps that are gone when their block ends,
// while the logo box keeps the image. Rows are taken as Width() * 4 bytes without padding. An
// empty bitmap gives a null image.
QImage ImageOf(const TBitmap32& aBitmap) {
    if (aBitmap.Empty()) return {};
    return QImage(reinterpret_cast<const uchar*>(aBitmap.Bits()), aBitmap.Width(), aBitmap.Height(),
                  aBitmap.Width() * 4, QImage::Format_ARGB32)
        .copy();
}

QLabel* BuddyLabel(const QString& aText, QWidget* aBuddy, QWidget* aParent) {
    auto* label = new QLabel(aText, aParent);
    label->setBuddy(aBuddy);
    return label;
}

QLabel* NoteLabel(const QString& aText, QWidget* aParent) {
    auto* label = new QLabel(aText, aParent);
    label->setWordWrap(true);
    return label;
}

// The sample memo shows lines; the sample keeps them joined by CR LF.
QString SampleTextOfMemo(const QString& aMemo) {
    QString text = aMemo;
    // Relies on toPlainText, which separates lines with a lone LF; a text that already held CR LF
    // would get a second CR here.
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

} // namespace

// ---------------------------------------------------------------------------

TColorButton::TColorButton(QWidget* aParent) : QToolButton(aParent) {
    // A press opens the menu at once, since the button has no action of its own. StrongFocus lets
    // a click give it the focus as well as Tab.
    setPopupMode(QToolButton::InstantPopup);
    setFocusPolicy(Qt::StrongFocus);
}

void TColorButton::SetColor(TColor aColor) {
    fColor = aColor;
    update();
}

QSize TColorButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(metrics.averageCharWidth() * 12, metrics.height() + 12);
}

// The style draws the button without text and icon, and the swatch is painted over it. When the
// button is disabled, the colour passes through DisabledColor on its way to the screen and fColor
// stays as it is, so enabling the button brings the true colour back.
void TColorButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    // The swatch: inside the button less 6 pixels each side and 5 above and below
    // (at 96 pixels per inch), less 10 more on the right for the arrow.
    const int ppi = FormPPI(this);
    // At 96 pixels per inch a button of 100 by 30 leaves 78 by 20 for the swatch: 6 off the left,
    // 16 off the right, 5 off the top and 5 off the bottom.
    QRect swatch = rect().adjusted(ScaleFrom96(6, ppi), ScaleFrom96(5, ppi), -ScaleFrom96(6 + 10, ppi),
                                   -ScaleFrom96(5, ppi));
    // The frame takes at least a pixel on each side, so a swatch this small has no inside left to
    // fill.
    if (swatch.width() <= 2 || swatch.height() <= 2) return;
    const TColor shown =
        isEnabled() ? fColor : DisabledColor(fColor, FromQColor(palette().color(QPalette::Button)));
    painter.setPen(ToQColor(0x0099A8AC));
    painter.setBrush(Qt::NoBrush);
    // With a one-pixel pen drawRect covers one pixel more than the given width and height. Without
    // the -1 the frame would lie outside the swatch at the right and bottom.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    const int inner = ScaleFrom96(1, ppi);
    painter.fillRect(swatch.adjusted(inner, inner, -inner, -inner), ToQColor(shown));
}

// ---------------------------------------------------------------------------

TLogoImage::TLogoImage(QWidget* aParent) : QWidget(aParent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::NoFocus);
}

void TLogoImage::SetPicture(const QImage& aPicture) {
    fPicture = aPicture;
    update();
}

QSize TLogoImage::sizeHint() const {
    const int line = fontMetrics().height();
    return QSize(line * 16, line * 6);
}

void TLogoImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // The white ground and the frame are drawn by now, so a null picture shows as an empty box.
    if (fPicture.isNull()) return;
    const QRect area = rect().adjusted(2, 2, -2, -2);
    QSize size = fPicture.size();
    // Enlarges as well as reduces. In a widget of 200 by 100 the area is 196 by 96; a picture of
    // 400 by 100 becomes 196 by 49 and starts at y = 2 + (96 - 49) / 2 = 25, the division dropping
    // the half.
    size.scale(area.size(), Qt::KeepAspectRatio);
    const QRect target(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
                       size.width(), size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, fPicture);
}

// The box just reports the double click; the form connects it to the handler of the Load button.
void TLogoImage::mouseDoubleClickEvent(QMouseEvent* aEvent) {
    if (aEvent->button() == Qt::LeftButton) Q_EMIT DoubleClicked();
}

// ---------------------------------------------------------------------------

TOptionsForm::TOptionsForm(QWidget* aOwner) : QDialog(aOwner), fSamples(std::make_unique<TSampleList>(atVellumite)) {
    ApplyFormFont(this);
    setWindowTitle(QStringLiteral("Options"));
    // SetGuideLineColor starts this timer. The question about a dark colour is thus asked from the
    // timer's event, after the handler that set the colour has returned.
    tmColor = new QTimer(this);
    tmColor->setSingleShot(true);
    tmColor->setInterval(kColorCheckDelay);
    connect(tmColor, &QTimer::timeout, this, &TOptionsForm::tmColorTimer);

    PageControl = new QTabWidget(this);
    // Each of these methods returns a page without a parent, which addTab takes over. Help uses
    // the index of the current tab to look up kOptionsHelpTopics, so the tabs must stay in the
    // order of that table.
    PageControl->addTab(MakeGeneralTab(), QStringLiteral("General"));
    PageControl->addTab(MakeTemplateTab(), QStringLiteral("Template"));
    PageControl->addTab(MakeRebrandTab(), QStringLiteral("Rebrand"));
    PageControl->addTab(MakePersonalizeTab(), QStringLiteral("Personalize"));
    PageControl->addTab(MakeSampleTab(), QStringLiteral("Sample"));
    PageControl->addTab(MakeWarningsTab(), QStringLiteral("Warnings"));
    PageControl->setCurrentIndex(0);

    auto* buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnHelp = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    btnOk->setDefault(true);
    // OK just closes the dialog as accepted; the values in the controls reach the settings when
    // Finalize is called.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        // currentIndex is -1 in a tab widget without a current page; max turns that into the first
        // topic instead of an index far out of range.
        Q_EMIT HelpRequested(kOptionsHelpTopics[size_t(std::max(0, PageControl->currentIndex()))]);
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    layout->addWidget(buttons);

    // The icons of the form's controls, at its resolution.
    const int ppi = FormPPI(this);
    const TImageList menuList(ScaleFrom96(16, ppi)), largeList(ScaleFrom96(32, ppi));
    AssignScaledImages(this, menuList, largeList);
    AssignButtonImages(this, menuList);
    // State and UpdateGUI reach for controls of the Template and Sample tabs, so this call must
    // come after the pages are built.
    UpdateGUI();
}

TOptionsForm::~TOptionsForm() {
    // The controls outlive the form's own fields by a moment (their last focus and
    // selection changes come while the dialog closes): they no longer reach it.
    for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

QWidget* TOptionsForm::MakeGeneralTab() {
    auto* page = new QWidget;
    cbMeasurementUnits = new QComboBox(page);
    // The index of an item is the number of its unit: Initialize sets it from int(fUnit) and
    // SetMeasurementUnit reads it back through MeasurementUnitOf. A changed order here would give
    // stored settings another unit.
    cbMeasurementUnits->addItems({QStringLiteral("Inches"), QStringLiteral("Centimeters"), QStringLiteral("Millimeters")});
    cbTemplateCaptions = new QComboBox(page);
    cbTemplateCaptions->addItems({QStringLiteral("Decimal"), QStringLiteral("Hexadecimal")});
    edFontScale = new QSpinBox(page);
    edFontScale->setRange(50, 200);
    edFontScale->setSuffix(QStringLiteral(" %"));
    edFontScale->setValue(100);
    cbOnStartupShowWelcome = new QCheckBox(QStringLiteral("&On start show Welcome dialog"), page);
    cbIncludePredefinedMiacriticalMarks = new QCheckBox(QStringLiteral("Include predefined &diacritical marks"), page);
    cbPrintGuideLine = new QCheckBox(QStringLiteral("Automatically &print guideline template underlay"), page);

    auto* form = new QFormLayout;
    form->addRow(BuddyLabel(QStringLiteral("&Measurement units"), cbMeasurementUnits, page), cbMeasurementUnits);
    form->addRow(BuddyLabel(QStringLiteral("&Code-point format"), cbTemplateCaptions, page), cbTemplateCaptions);
    form->addRow(BuddyLabel(QStringLiteral("&Scale:"), edFontScale, page), edFontScale);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(cbOnStartupShowWelcome);
    layout->addWidget(cbIncludePredefinedMiacriticalMarks);
    layout->addWidget(cbPrintGuideLine);
    layout->addStretch(1);

    // Initialize changes the index before it has loaded fMargins. Without the test the margin
    // boxes would be filled from the old values at that point; Initialize calls SetMeasurementUnit
    // itself once the margins are there.
    connect(cbMeasurementUnits, &QComboBox::currentIndexChanged, this, [this] {
        if (!fSettingControls) SetMeasurementUnit();
    });
    connect(cbTemplateCaptions, &QComboBox::currentIndexChanged, this, [this] {
        if (!fSettingControls) SetMeasurementUnit();
    });
    return page;
}

// Builds the menu of one guide line: the default colour, the listed colours and an entry for the
// colour dialog. Each colour action carries its TColor as data. The marks are set anew from the
// form's field whenever the menu opens, because clicking a checkable action toggles its mark and
// the colour can also change by other ways, such as MoreColors.
QMenu* TOptionsForm::MakeColorMenu(TGuideLine aLine) {
    auto* menu = new QMenu(this);
    const auto addColor = [this, menu, aLine](const QString& caption, TColor color) {
        QAction* action = menu->addAction(caption);
        action->setCheckable(true);
        action->setData(color);
        // triggered comes when the user chooses the action, not from setChecked, so marking the
        // items as the menu opens sets no colour.
        connect(action, &QAction::triggered, this, [this, aLine, color] { SetGuideLineColor(aLine, color); });
        return action;
    };
    menu->setDefaultAction(addColor(QStringLiteral("Default"), kDefaultGuideLineColor));
    menu->addSeparator();
    for (const TGuideLineColorItem& item : kGuideLineColorItems) addColor(QString::fromLatin1(item.Caption), item.Color);
    menu->addSeparator();
    // Left uncheckable, so the loop that marks the present colour passes over it, as it does over
    // the separators.
    QAction* more = menu->addAction(QStringLiteral("More Colors..."));
    connect(more, &QAction::triggered, this, [this, aLine] { MoreColors(aLine); });
    // The items of the line's present colour are marked.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, aLine] {
        for (QAction* action : menu->actions())
            if (action->isCheckable()) action->setChecked(action->data().toInt() == GuideLineColor(aLine));
    });
    return menu;
}

QWidget* TOptionsForm::MakeTemplateTab() {
    auto* page = new QWidget;
    auto* lines = new QGroupBox(QStringLiteral(" Guide Lines "), page);
    auto* linesGrid = new QGridLayout(lines);
    const QString captions[kGuideLineCount] = {QStringLiteral("&Ascender"), QStringLiteral("&x-Height"),
                                               QStringLiteral("&Baseline"), QStringLiteral("&Descender")};
    const char* names[kGuideLineCount] = {"Ascender", "xHeight", "Baseline", "Descender"};
    // i stands for the same guide line in captions, names, boxes, buttons and menus, and its cast
    // to TGuideLine must name that line too. SetGuideLineColor later finds the button by the
    // enum's value.
    for (int i = 0; i < kGuideLineCount; ++i) {
        const auto line = TGuideLine(i);
        cbGuideLine[size_t(i)] = new QCheckBox(captions[i], lines);
        btnColorGuideLine2[size_t(i)] = new TColorButton(lines);
        btnColorGuideLine2[size_t(i)]->setObjectName(QStringLiteral("btnColorGuideLine2") + QLatin1String(names[i]));
        // The button paints a swatch and no text, so assistive tools get a name made from the
        // check box's caption without the shortcut mark: "&x-Height" becomes "x-Height color".
        btnColorGuideLine2[size_t(i)]->setAccessibleName(QString(captions[i]).remove(u'&') + QStringLiteral(" color"));
        pmGuideLine[size_t(i)] = MakeColorMenu(line);
        pmGuideLine[size_t(i)]->setObjectName(QStringLiteral("pm") + QLatin1String(names[i]));
        btnColorGuideLine2[size_t(i)]->setMenu(pmGuideLine[size_t(i)]);
        linesGrid->addWidget(cbGuideLine[size_t(i)], i, 0);
        linesGrid->addWidget(btnColorGuideLine2[size_t(i)], i, 1);
        // State hands the checks of the boxes to OptionsViewOf, whose answer enables or disables
        // the colour buttons.
        connect(cbGuideLine[size_t(i)], &QCheckBox::toggled, this, [this] { UpdateGUI(); });
    }
    linesGrid->addWidget(
        NoteLabel(QStringLiteral("Note: Only use light colors, as Vellumite can't distinguish guide lines from drawn "
                                 "letters when the lines are too dark. Best colors are light yellow or light green. "
                                 "We suggest to use a smooth or super filter to remove the guide lines."),
                  lines),
        0, 2, kGuideLineCount, 1);
    linesGrid->setColumnStretch(2, 1);

    auto* margins = new QGroupBox(QStringLiteral(" Margins "), page);
    auto* marginsGrid = new QGridLayout(margins);
    const QString marginCaptions[4] = {QStringLiteral("&Top:"), QStringLiteral("&Bottom:"), QStringLiteral("&Left:"),
                                       QStringLiteral("&Right:")};
    // Top, bottom, left, right is also the order of fMargins and fMarginEdited. Initialize and
    // Finalize list the four settings in the same order, so a change here has to be made in all of
    // these places.
    for (int i = 0; i < 4; ++i) {
        auto* edit = new QDoubleSpinBox(margins);
        // One range serves all units: in millimeters 500 is about 19.7 inches. A larger stored
        // margin is cut in the box but stays whole in fMargins unless the user edits it.
        edit->setRange(0, 500);
        edMargin[size_t(i)] = edit;
        lblMarginUnit[size_t(i)] = new QLabel(QStringLiteral("in"), margins);
        // Wide enough for every unit's name, whichever is shown first.
        lblMarginUnit[size_t(i)]->setMinimumWidth(
            std::max({lblMarginUnit[size_t(i)]->fontMetrics().horizontalAdvance(QStringLiteral("mm")),
                      lblMarginUnit[size_t(i)]->fontMetrics().horizontalAdvance(QStringLiteral("cm")),
                      lblMarginUnit[size_t(i)]->fontMetrics().horizontalAdvance(QStringLiteral("in"))}));
        // Two margins share a row, each with a label, a box and a unit. For i = 3 (right) the row
        // is 1 and the column 3, so the label is in column 3, the box in 4 and the unit in 5.
        const int row = i / 2, column = (i % 2) * 3;
        marginsGrid->addWidget(BuddyLabel(marginCaptions[i], edit, margins), row, column);
        marginsGrid->addWidget(edit, row, column + 1);
        marginsGrid->addWidget(lblMarginUnit[size_t(i)], row, column + 2);
        // Marks a margin as typed by the user. The box rounds to its decimals, so reading back a
        // value that was only shown could change the stored margin; StoreMargin converts just the
        // marked ones. Values set by SetMeasurementUnit are kept out by fSettingControls.
        connect(edit, &QDoubleSpinBox::valueChanged, this, [this, i] {
            if (!fSettingControls) fMarginEdited[size_t(i)] = true;
        });
        // The signal also comes when the box loses the focus without a change; StoreMargin then
        // finds the mark off and returns.
        connect(edit, &QDoubleSpinBox::editingFinished, this, [this, i] { StoreMargin(i); });
    }
    marginsGrid->addWidget(
        NoteLabel(QStringLiteral("Note: The margins will be adjusted, when you set margins ouside the printer's "
                                 "printable area. So if you want to set the margin settings as narrow as possible, "
                                 "change all margins to 0."),
                  margins),
        2, 0, 1, 7);
    marginsGrid->setColumnStretch(6, 1);

    auto* header = new QGroupBox(QStringLiteral(" Header "), page);
    cbSamples = new QComboBox(header);
    // This box names the font of the template header. Being editable, it can show a stored font
    // that is not installed here, where a fixed list would ignore setCurrentText for a name it
    // lacks. NoInsert keeps typed names out of the list.
    cbSamples->setEditable(true);
    cbSamples->setInsertPolicy(QComboBox::NoInsert);
    cbSamples->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbSamples->setMinimumContentsLength(24);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->addWidget(BuddyLabel(QStringLiteral("&Font"), cbSamples, header));
    headerRow->addWidget(cbSamples);
    headerRow->addStretch(1);

    // Tab order: the lines, then the margins row by row, then the header.
    for (int i = 0; i + 1 < kGuideLineCount; ++i) {
        setTabOrder(cbGuideLine[size_t(i)], btnColorGuideLine2[size_t(i)]);
        setTabOrder(btnColorGuideLine2[size_t(i)], cbGuideLine[size_t(i) + 1]);
    }
    setTabOrder(cbGuideLine[3], btnColorGuideLine2[3]);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(lines);
    layout->addWidget(margins);
    layout->addWidget(header);
    layout->addStretch(1);
    return page;
}

QWidget* TOptionsForm::MakeRebrandTab() {
    auto* page = new QWidget;
    edTemplateTitle = new QLineEdit(page);
    edTemplateSubtitle = new QLineEdit(page);
    Image1 = new TLogoImage(page);
    btnTemplateLogoLoad = new QPushButton(QStringLiteral("&Load..."), page);
    btnTemplateLogoClear = new QPushButton(QStringLiteral("&Reset"), page);
    auto* logoLabel = new QLabel(QStringLiteral("&Logo"), page);
    logoLabel->setBuddy(btnTemplateLogoLoad);

    auto* grid = new QGridLayout(page);
    grid->addWidget(BuddyLabel(QStringLiteral("&Title"), edTemplateTitle, page), 0, 0);
    grid->addWidget(edTemplateTitle, 0, 1, 1, 2);
    grid->addWidget(BuddyLabel(QStringLiteral("&Subtitle"), edTemplateSubtitle, page), 1, 0);
    grid->addWidget(edTemplateSubtitle, 1, 1, 1, 2);
    grid->addWidget(logoLabel, 2, 0, Qt::AlignTop);
    // The logo spans rows 2 to 4 and row 4 takes the spare height, so both buttons stay at the top
    // beside it.
    grid->addWidget(Image1, 2, 1, 3, 1);
    grid->addWidget(btnTemplateLogoLoad, 2, 2);
    grid->addWidget(btnTemplateLogoClear, 3, 2);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(1, 1);

    connect(btnTemplateLogoLoad, &QPushButton::clicked, this, &TOptionsForm::btnTemplateLogoLoadClick);
    connect(Image1, &TLogoImage::DoubleClicked, this, &TOptionsForm::btnTemplateLogoLoadClick);
    connect(btnTemplateLogoClear, &QPushButton::clicked, this, &TOptionsForm::btnTemplateLogoClearClick);
    return page;
}

QWidget* TOptionsForm::MakePersonalizeTab() {
    auto* page = new QWidget;
    const auto edit = [page] { return new QLineEdit(page); };
    const auto more = [page](const QString& tip) {
        auto* button = new QToolButton(page);
        button->setText(QStringLiteral("..."));
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        return button;
    };
    const auto link = [page] {
        auto* button = new QToolButton(page);
        button->setText(QStringLiteral("Open link"));
        button->setToolTip(QStringLiteral("Open link"));
        return button;
    };
    edNamingCopyright = edit();
    btnNamingCopyright = more(QStringLiteral("Edit Copyright Notice"));
    edNamingTrademark = edit();
    btnNamingTrademark = more(QStringLiteral("Edit Trademark"));
    edNamingFontDesigner = edit();
    btnNamingFontDesigner = more(QStringLiteral("Edit Font Designer"));
    edNamingFontDesignerLink = edit();
    btnOpenDesignerLink = link();
    edNamingLicenseAgreement = edit();
    btnNamingLicenseAgreement = more(QStringLiteral("Edit License Agreement"));
    edNamingLicenseAgreementLink = edit();
    btnOpenLicenseLink = link();
    cbFontEmbedding = new QComboBox(page);
    // The index of the chosen item is stored as FontEmbeddingItemIndex, so the order of the items
    // belongs to the settings. Index 3, the restricted entry, holds until Initialize sets another.
    cbFontEmbedding->addItems({QStringLiteral("Installable (no embedding restrictions)"),
                               QStringLiteral("Editable (read-write)"), QStringLiteral("Preview & Print (read-only)"),
                               QStringLiteral("Restricted (embedding is not allowed)")});
    cbFontEmbedding->setCurrentIndex(3);

    auto* grid = new QGridLayout(page);
    const auto row = [&](int r, const QString& caption, QLineEdit* e, QToolButton* b) {
        grid->addWidget(BuddyLabel(caption, e, page), r, 0);
        grid->addWidget(e, r, 1);
        grid->addWidget(b, r, 2);
    };
    row(0, QStringLiteral("Copyright Notice"), edNamingCopyright, btnNamingCopyright);
    row(1, QStringLiteral("Trademark"), edNamingTrademark, btnNamingTrademark);
    row(2, QStringLiteral("Designer"), edNamingFontDesigner, btnNamingFontDesigner);
    row(3, QStringLiteral("Designer URL"), edNamingFontDesignerLink, btnOpenDesignerLink);
    row(4, QStringLiteral("License Agreement"), edNamingLicenseAgreement, btnNamingLicenseAgreement);
    row(5, QStringLiteral("License URL"), edNamingLicenseAgreementLink, btnOpenLicenseLink);
    grid->addWidget(BuddyLabel(QStringLiteral("E&mbedding Lic. Rights"), cbFontEmbedding, page), 6, 0);
    grid->addWidget(cbFontEmbedding, 6, 1, 1, 2, Qt::AlignLeft);
    grid->addWidget(NoteLabel(QStringLiteral("Note: On generating your font, the above settings will be added to the "
                                             "font. In the Copyright Notice <year> will automatically be replaced with "
                                             "the current year. The embedding Licensing Rights define if and how a font "
                                             "can be embedded in documents and/or on the Web."),
                              page),
                    7, 0, 1, 3);
    grid->setRowStretch(8, 1);
    grid->setColumnStretch(1, 1);

    connect(btnNamingCopyright, &QToolButton::clicked, this,
            [this] { EditNaming(edNamingCopyright, QStringLiteral("Copyright Notice")); });
    connect(btnNamingTrademark, &QToolButton::clicked, this,
            [this] { EditNaming(edNamingTrademark, QStringLiteral("Trademark")); });
    connect(btnNamingFontDesigner, &QToolButton::clicked, this,
            [this] { EditNaming(edNamingFontDesigner, QStringLiteral("Font Designer")); });
    connect(btnNamingLicenseAgreement, &QToolButton::clicked, this,
            [this] { EditNaming(edNamingLicenseAgreement, QStringLiteral("License Agreement")); });
    connect(btnOpenDesignerLink, &QToolButton::clicked, this, [this] { OpenLink(edNamingFontDesignerLink); });
    connect(btnOpenLicenseLink, &QToolButton::clicked, this, [this] { OpenLink(edNamingLicenseAgreementLink); });
    return page;
}

// A row of the tree has the index of its sample in fSamples: rows are added in that order, without
// children or sorting. The handlers and the buttons of this page use one number for both, so
// sorting the tree would make them edit or delete the wrong sample.
QWidget* TOptionsForm::MakeSampleTab() {
    auto* page = new QWidget;
    vtTextSamples = new QTreeWidget(page);
    vtTextSamples->setColumnCount(1);
    vtTextSamples->setHeaderLabels({QStringLiteral("Text Sample")});
    vtTextSamples->setRootIsDecorated(false);
    vtTextSamples->setSelectionMode(QAbstractItemView::SingleSelection);
    edTextSampleTitle = new QLineEdit(page);
    edTextSampleTitle->setMaxLength(kSampleTitleLength);
    mmTextSample = new QPlainTextEdit(page);
    mmTextSample->setTabChangesFocus(true);
    btnSamplesAdd = new QPushButton(QStringLiteral("&Add"), page);
    btnSamplesDelete = new QPushButton(QStringLiteral("&Delete"), page);
    btnSamplesReset = new QPushButton(QStringLiteral("&Reset"), page);
    for (QPushButton* b : {btnSamplesAdd, btnSamplesDelete, btnSamplesReset}) b->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    left->addWidget(BuddyLabel(QStringLiteral("Sa&mples:"), vtTextSamples, page));
    left->addWidget(vtTextSamples, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSamplesAdd);
    buttons->addWidget(btnSamplesDelete);
    buttons->addWidget(btnSamplesReset);
    buttons->addStretch(1);
    left->addLayout(buttons);
    auto* right = new QVBoxLayout;
    right->addWidget(BuddyLabel(QStringLiteral("&Title:"), edTextSampleTitle, page));
    right->addWidget(edTextSampleTitle);
    right->addWidget(BuddyLabel(QStringLiteral("Sampl&e text:"), mmTextSample, page));
    right->addWidget(mmTextSample, 1);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left, 2);
    layout->addLayout(right, 3);
    setTabOrder(vtTextSamples, btnSamplesAdd);
    setTabOrder(btnSamplesAdd, btnSamplesDelete);
    setTabOrder(btnSamplesDelete, btnSamplesReset);
    setTabOrder(btnSamplesReset, edTextSampleTitle);
    setTabOrder(edTextSampleTitle, mmTextSample);

    // ShowSelectedSample reads the selection, not the current item, and the two can change
    // separately. When both signals come for one click, the second run fills the fields with the
    // same sample again.
    connect(vtTextSamples, &QTreeWidget::currentItemChanged, this, [this] { ShowSelectedSample(); });
    connect(vtTextSamples, &QTreeWidget::itemSelectionChanged, this, [this] { ShowSelectedSample(); });
    // textEdited reports typing and not setText, so filling the field in ShowSelectedSample does
    // not come back here. The title is written to the sample and to its row in the tree together.
    connect(edTextSampleTitle, &QLineEdit::textEdited, this, [this](const QString& title) {
        const int i = SelectedSample();
        if (i < 0) return;
        fSamples->TextSample(i)->SetTitle(title);
        vtTextSamples->topLevelItem(i)->setText(0, title);
    });
    // Unlike textEdited above, textChanged also comes from setPlainText, so fSettingControls must
    // tell filling from typing. Without that test, showing a sample would write it back into the
    // list.
    connect(mmTextSample, &QPlainTextEdit::textChanged, this, [this] {
        const int i = SelectedSample();
        if (fSettingControls || i < 0) return;
        TTextSample* sample = fSamples->TextSample(i);
        sample->SetText(SampleTextOfMemo(mmTextSample->toPlainText()));
        // fSamples keeps the current text apart from its samples, so when the edited sample is the
        // current one, both are changed to stay alike.
        if (i == fSamples->ItemIndex()) fSamples->SetCurrentText(sample->Text());
    });
    connect(btnSamplesAdd, &QPushButton::clicked, this, &TOptionsForm::btnSamplesAddClick);
    connect(btnSamplesDelete, &QPushButton::clicked, this, &TOptionsForm::btnSamplesDeleteClick);
    connect(btnSamplesReset, &QPushButton::clicked, this, &TOptionsForm::btnSamplesResetClick);
    return page;
}

QWidget* TOptionsForm::MakeWarningsTab() {
    auto* page = new QWidget;
    cbWarnBeforeTemplateSelection = new QCheckBox(QStringLiteral("W&arn when another template is selected"), page);
    cbWarnBeforeReplacePage =
        new QCheckBox(QStringLiteral("Wa&rn when a loaded/scanned page is going to be replaced"), page);
    cbWarnBeforeTemplatePageTooSmall = new QCheckBox(QStringLiteral("&Warn when a template page is too small"), page);
    cbWarnMissingPages = new QCheckBox(QStringLiteral("War&n when not all template pages are loaded"), page);
    cbWarnInformLoad = new QCheckBox(QStringLiteral("Inform about using the load template feature"), page);
    auto* update = new QGroupBox(QStringLiteral(" Update Checker "), page);
    cbUpdateInterval = new QComboBox(update);
    // UpdateIntervalIndex and UpdateIntervalDays translate between the positions in this list and
    // the stored number of days, so the items must keep the order those functions count on.
    cbUpdateInterval->addItems({QStringLiteral("Every day"), QStringLiteral("Once a week (recommended)"),
                                QStringLiteral("Once a month"), QStringLiteral("Twice a year"),
                                QStringLiteral("Once a year"), QStringLiteral("Never")});
    auto* updateRow = new QHBoxLayout(update);
    updateRow->addWidget(BuddyLabel(QStringLiteral("&Check for updates"), cbUpdateInterval, update));
    updateRow->addWidget(cbUpdateInterval);
    updateRow->addStretch(1);

    auto* layout = new QVBoxLayout(page);
    for (QCheckBox* box : {cbWarnBeforeTemplateSelection, cbWarnBeforeReplacePage, cbWarnBeforeTemplatePageTooSmall,
                           cbWarnMissingPages, cbWarnInformLoad})
        layout->addWidget(box);
    layout->addWidget(update);
    layout->addStretch(1);
    return page;
}

void TOptionsForm::showEvent(QShowEvent* aEvent) {
    QDialog::showEvent(aEvent);
    // From now on SetGuideLineColor starts the brightness check. Colours that Initialize sets
    // before the dialog is first shown are taken over without a question.
    InUserInteractionMode = true;
}

// ---------------------------------------------------------------------------

TOptionsState TOptionsForm::State() const {
    TOptionsState state;
    for (int i = 0; i < kGuideLineCount; ++i) state.GuideLineIncluded[size_t(i)] = cbGuideLine[size_t(i)]->isChecked();
    // Count and selection are passed separately, since samples can exist while none is selected,
    // as after FillSampleNodes has cleared the tree.
    state.SampleCount = fSamples->Count();
    state.SampleSelected = SelectedSample() >= 0;
    return state;
}

void TOptionsForm::UpdateGUI() {
    // Has to run after each change of what State reads: the guide line boxes, the list of samples
    // and the selection. ShowSelectedSample calls it for the last two.
    const TOptionsView view = OptionsViewOf(State());
    for (int i = 0; i < kGuideLineCount; ++i)
        btnColorGuideLine2[size_t(i)]->setEnabled(view.ColorButtonEnabled[size_t(i)]);
    btnSamplesDelete->setEnabled(view.SamplesDeleteEnabled);
    edTextSampleTitle->setEnabled(view.SampleEditEnabled);
    mmTextSample->setEnabled(view.SampleEditEnabled);
}

// Fills the controls from AppSettings and leaves them alone when there are none. fSettingControls
// is on while values are set whose signals would otherwise count as edits by the user. The order
// matters in places: margins are loaded before they are shown, and the sample list is filled with
// the flag off.
void TOptionsForm::Initialize() {
    TAppSettings* s = AppSettings;
    if (!s) return;
    fSettingControls = true;
    cbWarnBeforeTemplateSelection->setChecked(s->WarnBeforeEmptyTemplateChange);
    cbWarnBeforeReplacePage->setChecked(s->WarnBeforeReplacePage);
    cbWarnBeforeTemplatePageTooSmall->setChecked(s->WarnBeforeTemplatePageTooSmall);
    cbWarnMissingPages->setChecked(s->WarnAboutMissingPages);
    cbWarnInformLoad->setChecked(s->WarnInformLoad);
    cbOnStartupShowWelcome->setChecked(s->OptionsOnStartupShowWelcome);
    cbIncludePredefinedMiacriticalMarks->setChecked(s->IncludePredefinedMiacriticalMarks);
    // The box holds whole percents from 50 to 200, so a stored 110.4 shows as 110 and a stored 230
    // as 200. Finalize stores what the box shows.
    edFontScale->setValue(int(Round(s->FontGenerationScale)));

    cbSamples->clear();
    // No font named: each caption is written in a font that has its character.
    cbSamples->addItem(kAutomaticHeaderFont);
    cbSamples->addItems(QFontDatabase::families());
    // An empty setting stands for the automatic choice and is shown under its caption; Finalize
    // turns the caption back into an empty name.
    cbSamples->setCurrentText(s->TemplateHeaderFont.isEmpty() ? kAutomaticHeaderFont : s->TemplateHeaderFont);

    const bool includes[kGuideLineCount] = {s->TemplateGuideLineAscenderInclude, s->TemplateGuideLinexHeightInclude,
                                            s->TemplateGuideLineBaselineInclude, s->TemplateGuideLineDescenderInclude};
    const TColor colors[kGuideLineCount] = {s->TemplateGuideLineAscenderColor, s->TemplateGuideLinexHeightColor,
                                            s->TemplateGuideLineBaselineColor, s->TemplateGuideLineDescenderColor};
    for (int i = 0; i < kGuideLineCount; ++i) {
        cbGuideLine[size_t(i)]->setChecked(includes[i]);
        // Sets both the form's colour field, which Finalize stores, and the swatch on the button.
        SetGuideLineColor(TGuideLine(i), colors[i]);
    }

    fUnit = MeasurementUnitOf(s->MeasurementUnit);
    cbMeasurementUnits->setCurrentIndex(int(fUnit));
    // 0 means decimal and any other stored value shows as hexadecimal, so Finalize writes back 0
    // or 1.
    cbTemplateCaptions->setCurrentIndex(s->TemplateCaptionFormat == 0 ? 0 : 1);
    // Loaded ahead of SetMeasurementUnit, which converts these inches to the chosen unit and puts
    // them in the boxes.
    fMargins = {s->TemplatePrintMarginTop, s->TemplatePrintMarginBottom, s->TemplatePrintMarginLeft,
                s->TemplatePrintMarginRight};
    fSettingControls = false;
    SetMeasurementUnit();
    fSettingControls = true;

    edTemplateTitle->setText(s->TemplateTitle);
    edTemplateSubtitle->setText(s->TemplateSubtitle);
    // Stays null when no file is named, when the file is missing and when it cannot be read. All
    // three cases end with the default logo below, if there is one.
    QImage logo;
    if (!s->TemplateLogoFilename.isEmpty() && QFileInfo(s->TemplateLogoFilename).isFile()) {
        try {
            TBitmap32 bitmap;
            LoadBitmapFromFile(s->TemplateLogoFilename, bitmap);
            logo = ImageOf(bitmap);
        } catch (const Exception&) {
            // A logo file that cannot be read shows no picture here; the pages draw the
            // program's own logo then.
        }
    }
    // Without a logo of the user's the pages carry the program's own: the box shows it.
    ShowLogo(logo.isNull() && DefaultLogo ? ImageOf(DefaultLogo->Bitmap()) : logo);

    edNamingCopyright->setText(s->FontCopyright);
    edNamingTrademark->setText(s->FontTrademark);
    edNamingFontDesigner->setText(s->FontDesigner);
    edNamingFontDesignerLink->setText(s->FontDesignerLink);
    edNamingLicenseAgreement->setText(s->FontLicenseAgreement);
    edNamingLicenseAgreementLink->setText(s->FontLicenseAgreementLink);
    // Keeps an odd stored index within the list: -1 becomes 0, and 7 becomes 3, the last of the
    // four items. Without the clamp -1 would leave the box empty.
    cbFontEmbedding->setCurrentIndex(std::clamp(s->FontEmbeddingItemIndex, 0, cbFontEmbedding->count() - 1));
    fSettingControls = false;

    // Must follow the reset of fSettingControls: ShowSelectedSample returns at once while the flag
    // is on, and the title and text fields would stay unfilled.
    FillSampleNodes();
    if (fSamples->Count() > 0) {
        SelectSample(0);
        vtTextSamples->setFocus();
    }
    cbUpdateInterval->setCurrentIndex(UpdateIntervalIndex(s->UpdateCheckInterval));
    cbPrintGuideLine->setChecked(s->PrintGuideLinesPage);
    UpdateGUI();
}

// Writes the dialog's values to AppSettings, in memory; without AppSettings it does nothing. The
// logo's file name is absent because LoadLogo and the Reset button set it themselves.
void TOptionsForm::Finalize() {
    TAppSettings* s = AppSettings;
    if (!s) return;
    // Takes in margins whose boxes have not yet sent editingFinished. Untouched ones are skipped,
    // so their inches go back without a trip through the rounded display.
    for (int i = 0; i < 4; ++i)
        if (fMarginEdited[size_t(i)]) StoreMargin(i);
    s->OptionsOnStartupShowWelcome = cbOnStartupShowWelcome->isChecked();
    s->IncludePredefinedMiacriticalMarks = cbIncludePredefinedMiacriticalMarks->isChecked();
    s->FontGenerationScale = edFontScale->value();
    // The caption of the automatic entry is not a font name and is stored as an empty one.
    s->TemplateHeaderFont = cbSamples->currentText() == kAutomaticHeaderFont ? QString() : cbSamples->currentText();
    s->TemplateGuideLineAscenderInclude = cbGuideLineAscender->isChecked();
    s->TemplateGuideLineAscenderColor = FColorGuideLineAscender;
    s->TemplateGuideLinexHeightInclude = cbGuideLinexHeight->isChecked();
    s->TemplateGuideLinexHeightColor = FColorGuideLinexHeight;
    s->TemplateGuideLineBaselineInclude = cbGuideLineBaseline->isChecked();
    s->TemplateGuideLineBaselineColor = FColorGuideLineBaseline;
    s->TemplateGuideLineDescenderInclude = cbGuideLineDescender->isChecked();
    s->TemplateGuideLineDescenderColor = FColorGuideLineDescender;
    s->MeasurementUnit = int32_t(fUnit);
    s->TemplatePrintMarginTop = fMargins[0];
    s->TemplatePrintMarginBottom = fMargins[1];
    s->TemplatePrintMarginLeft = fMargins[2];
    s->TemplatePrintMarginRight = fMargins[3];
    s->TemplateCaptionFormat = cbTemplateCaptions->currentIndex();
    // The settings hold the interval in days, not the position in the list; Initialize makes the
    // opposite change with UpdateIntervalIndex.
    s->UpdateCheckInterval = UpdateIntervalDays(cbUpdateInterval->currentIndex());
    s->TemplateTitle = edTemplateTitle->text();
    s->TemplateSubtitle = edTemplateSubtitle->text();
    // Spaces around the naming texts and links are removed here, while the template's title and
    // subtitle above are stored as typed.
    s->FontCopyright = edNamingCopyright->text().trimmed();
    s->FontTrademark = edNamingTrademark->text().trimmed();
    s->FontDesigner = edNamingFontDesigner->text().trimmed();
    s->FontDesignerLink = edNamingFontDesignerLink->text().trimmed();
    s->FontLicenseAgreement = edNamingLicenseAgreement->text().trimmed();
    s->FontLicenseAgreementLink = edNamingLicenseAgreementLink->text().trimmed();
    s->FontEmbeddingItemIndex = cbFontEmbedding->currentIndex();
    s->WarnBeforeEmptyTemplateChange = cbWarnBeforeTemplateSelection->isChecked();
    s->WarnBeforeReplacePage = cbWarnBeforeReplacePage->isChecked();
    s->WarnBeforeTemplatePageTooSmall = cbWarnBeforeTemplatePageTooSmall->isChecked();
    s->WarnAboutMissingPages = cbWarnMissingPages->isChecked();
    s->WarnInformLoad = cbWarnInformLoad->isChecked();
    s->PrintGuideLinesPage = cbPrintGuideLine->isChecked();
}

// ---------------------------------------------------------------------------

void TOptionsForm::SetMeasurementUnit() {
    // Margins the user typed in the old unit are kept before the unit changes.
    for (int i = 0; i < 4; ++i)
        if (fMarginEdited[size_t(i)]) StoreMargin(i);
    // The unit changes only after the loop above has read the boxes in the old one. A 2 typed
    // under Inches is kept as 2 inches; read after this line it would count as 2 centimeters,
    // about 0.79 inch.
    fUnit = MeasurementUnitOf(cbMeasurementUnits->currentIndex());
    // The former value is put back at the end instead of false, so a caller that had the flag on
    // does not lose it.
    const bool wasSetting = fSettingControls;
    fSettingControls = true;
    for (int i = 0; i < 4; ++i) {
        const TMarginShown shown = MarginShown(fMargins[size_t(i)], fUnit);
        // Decimals go before the value, because setValue rounds to the decimals in force. In the
        // other order a margin could lose digits that the new unit shows.
        edMargin[size_t(i)]->setDecimals(shown.Decimals);
        edMargin[size_t(i)]->setSingleStep(shown.Step);
        edMargin[size_t(i)]->setValue(shown.Value);
        lblMarginUnit[size_t(i)]->setText(shown.UnitName);
    }
    fSettingControls = wasSetting;
}

// Converts one typed margin to inches with the unit now in force. The mark is cleared, so a second
// call for the same edit changes nothing; Finalize, SetMeasurementUnit and editingFinished may all
// ask for it.
void TOptionsForm::StoreMargin(int aIndex) {
    if (!fMarginEdited[size_t(aIndex)]) return;
    fMarginEdited[size_t(aIndex)] = false;
    fMargins[size_t(aIndex)] = MarginToInches(edMargin[size_t(aIndex)]->value(), fUnit);
}

// ---------------------------------------------------------------------------

TColor TOptionsForm::GuideLineColor(TGuideLine aLine) const {
    switch (aLine) {
    case TGuideLine::glAscender: return FColorGuideLineAscender;
    case TGuideLine::glxHeight: return FColorGuideLinexHeight;
    case TGuideLine::glBaseline: return FColorGuideLineBaseline;
    case TGuideLine::glDescender: return FColorGuideLineDescender;
    }
    // Reached only for a value that is none of the four guide lines.
    return kDefaultGuideLineColor;
}

// Every colour change goes through here: the settings, the menu, the colour dialog and the
// enlightened colour. The field and the swatch are thereby changed together.
void TOptionsForm::SetGuideLineColor(TGuideLine aLine, TColor aColor) {
    switch (aLine) {
    case TGuideLine::glAscender: FColorGuideLineAscender = aColor; break;
    case TGuideLine::glxHeight: FColorGuideLinexHeight = aColor; break;
    case TGuideLine::glBaseline: FColorGuideLineBaseline = aColor; break;
    case TGuideLine::glDescender: FColorGuideLineDescender = aColor; break;
    }
    TColorButton* button = btnColorGuideLine2[size_t(aLine)];
    button->SetColor(aColor);
    // btnColorGuideLine tells the timer which button to look at. It holds one button, so after two
    // changes within the delay the check is made for the later one.
    if (InUserInteractionMode) {
        btnColorGuideLine = button;
        tmColor->start();
    }
}

void TOptionsForm::MoreColors(TGuideLine aLine) {
    const QColor chosen = QColorDialog::getColor(ToQColor(GuideLineColor(aLine)), this, QString(),
                                                 QColorDialog::DontUseNativeDialog);
    // A cancelled colour dialog returns an invalid colour, which leaves the line as it was.
    if (chosen.isValid()) SetGuideLineColor(aLine, FromQColor(chosen));
}

void TOptionsForm::tmColorTimer() {
    tmColor->stop();
    if (!btnColorGuideLine) return;
    // The button's place in the array is its TGuideLine, the reverse of the lookup in
    // SetGuideLineColor.
    const auto it = std::find(btnColorGuideLine2.begin(), btnColorGuideLine2.end(), btnColorGuideLine);
    if (it == btnColorGuideLine2.end()) return;
    const auto line = TGuideLine(it - btnColorGuideLine2.begin());
    const TColor color = GuideLineColor(line);
    // A colour exactly at the limit passes without a question. When the user answers Yes, the
    // lighter colour goes through SetGuideLineColor, which starts the timer again, so the result
    // is checked in the same way.
    if (ColorBrightness(color) >= kLightEnough) return;
    if (QMessageBox::question(this, windowTitle(), kTooDark, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        SetGuideLineColor(line, EnlightenColor(color));
}

// ---------------------------------------------------------------------------

void TOptionsForm::ShowLogo(const QImage& aPicture) { Image1->SetPicture(aPicture); }

void TOptionsForm::btnTemplateLogoLoadClick() {
    TFileDialog dialog(this, QStringLiteral("Open Picture"), QString(),
                       QStringLiteral("All pictures (*.png *.jpg *.jpeg *.bmp *.gif *.tif *.tiff);;All Files (*)"));
    dialog.setObjectName(QStringLiteral("OpenPictureDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    LoadLogo(dialog.selectedFiles().first());
}

// Reads the picture, writes it as the program's own PNG file and then shows it. The source file is
// not needed later, since the setting names the copy. A failure at either step brings a message
// and false, with the shown logo and the setting unchanged.
bool TOptionsForm::LoadLogo(const QString& aFileName) {
    TBitmap32 bitmap;
    try {
        // Transparent parts are laid on white as the picture is read.
        LoadBitmapFromFile(aFileName, bitmap);
    } catch (const Exception& e) {
        QMessageBox::warning(this, windowTitle(),
                             Format("The picture %s could not be used as the logo: %s", {aFileName, e.Message()}));
        return false;
    }
    const QString fileName = CustomLogoFileName();
    const QString folder = QFileInfo(fileName).path();
    QSaveFile file(fileName);
    const QByteArray png = EncodeBitmap(bitmap, "png");
    // The order of the tests counts: the name must exist before its folder is made, and the folder
    // before the file can be opened. The new logo replaces an earlier one on commit, so a failed
    // write keeps the old file.
    if (fileName.isEmpty() || !QDir().mkpath(folder) || png.isEmpty() || !file.open(QIODevice::WriteOnly) ||
        file.write(png) != png.size() || !file.commit()) {
        QMessageBox::warning(this, windowTitle(),
                             Format("The logo could not be saved as %s: %s", {fileName, file.errorString()}));
        return false;
    }
    ShowLogo(ImageOf(bitmap));
    // Set at once and not in Finalize, after the file is in place, so the setting does not name a
    // logo that could not be written.
    if (AppSettings) AppSettings->TemplateLogoFilename = fileName;
    return true;
}

// Resets the whole tab and not just the picture: title, subtitle and logo. The two texts change in
// their fields and wait for Finalize, while the logo file and its setting are dealt with at once.
void TOptionsForm::btnTemplateLogoClearClick() {
    // A settings record as constructed supplies the default subtitle; the title comes from
    // DefaultTemplateTitle instead.
    const TAppSettings defaults;
    edTemplateTitle->setText(DefaultTemplateTitle(MakerSiteAddress()));
    edTemplateSubtitle->setText(defaults.TemplateSubtitle);
    if (AppSettings) {
        // Only the program's own logo file is deleted: the setting comes from a file
        // that may name any other.
        const QString& logo = AppSettings->TemplateLogoFilename;
        const QString own = CustomLogoFileName();
        // Both names are made absolute before they are compared, so a relative path in the setting
        // can still match.
        if (!logo.isEmpty() && !own.isEmpty() && QFileInfo(logo).absoluteFilePath() == QFileInfo(own).absoluteFilePath() &&
            QFileInfo(logo).isFile())
            QFile::remove(logo);
        // logo is a reference to this very setting, so clearing it any earlier would empty the
        // name that the deletion above uses.
        AppSettings->TemplateLogoFilename.clear();
    }
    // Shows what Initialize would show without a logo of the user's, or an empty box when there is
    // no default logo.
    ShowLogo(DefaultLogo ? ImageOf(DefaultLogo->Bitmap()) : QImage());
}

// ---------------------------------------------------------------------------

void TOptionsForm::EditNaming(QLineEdit* aEdit, const QString& aTitle) {
    QString text = aEdit->text();
    // The editor works on the local copy, so the edit box keeps its text on Cancel. Its Help
    // button is passed on as the form's own HelpRequested, with the editor's topic.
    if (EditNamingField(this, aTitle, text, [this](int context) { Q_EMIT HelpRequested(context); }))
        aEdit->setText(text);
}

void TOptionsForm::OpenLink(QLineEdit* aEdit) {
    // The field holds whatever was typed or stored, so the trimmed text is tested before it is
    // handed to OpenWebLink. An address that fails the test is reported and goes no further.
    const QString link = aEdit->text().trimmed();
    if (!IsOpenableWebLink(link)) {
        QMessageBox::warning(this, windowTitle(),
                             Format("\"%s\" is not a web or e-mail address. Only addresses that begin with "
                                    "https:, http: or mailto: are opened.",
                                    {link}));
        return;
    }
    if (!OpenWebLink(link))
        QMessageBox::warning(this, windowTitle(), Format("The address %s could not be opened.", {link}));
}

// ---------------------------------------------------------------------------

void TOptionsForm::FillSampleNodes() {
    // Clearing the tree changes the selection and sends signals while rows and samples do not
    // match. The flag makes ShowSelectedSample ignore them until the rows are complete.
    const bool wasSetting = fSettingControls;
    fSettingControls = true;
    vtTextSamples->clear();
    for (int i = 0; i < fSamples->Count(); ++i)
        vtTextSamples->addTopLevelItem(new QTreeWidgetItem(QStringList{fSamples->TextSample(i)->Title()}));
    fSettingControls = wasSetting;
    // The new rows are unselected, so this empties and updates the fields. Callers that want a
    // sample shown call SelectSample afterwards.
    ShowSelectedSample();
}

int TOptionsForm::SelectedSample() const {
    const QList<QTreeWidgetItem*> selected = vtTextSamples->selectedItems();
    // -1 stands for no selection; callers test for it before they use the number as an index into
    // fSamples.
    return selected.isEmpty() ? -1 : vtTextSamples->indexOfTopLevelItem(selected.first());
}

void TOptionsForm::SelectSample(int aIndex) {
    QTreeWidgetItem* item = vtTextSamples->topLevelItem(aIndex);
    // topLevelItem gives null for an index outside the list, so a call with an empty list or with
    // -1 does nothing.
    if (!item) return;
    vtTextSamples->setCurrentItem(item);
    item->setSelected(true);
    // Called directly because no signal comes when the item was already current and selected.
    ShowSelectedSample();
}

void TOptionsForm::ShowSelectedSample() {
    // Keeps the fields as they are while the tree is being rebuilt. It also means the flag is off
    // from here on, so setting it to false below restores the former state.
    if (fSettingControls) return;
    const int i = SelectedSample();
    // Without the flag, setPlainText would run the memo's textChanged handler and store the shown
    // text back into the sample.
    fSettingControls = true;
    edTextSampleTitle->setText(i >= 0 ? fSamples->TextSample(i)->Title() : QString());
    mmTextSample->setPlainText(i >= 0 ? fSamples->TextSample(i)->Text() : QString());
    fSettingControls = false;
    UpdateGUI();
}

void TOptionsForm::btnSamplesAddClick() {
    // An ItemIndex of -1 means that the current text belongs to no sample; it is then saved as the
    // new one. Otherwise the new sample starts with the placeholder, which also serves as its
    // title.
    const QString text = fSamples->ItemIndex() == -1 ? fSamples->CurrentText() : kNewSample;
    const int i = fSamples->AddSample(kNewSample, text);
    // The rows are rebuilt first, since the new sample has no row to select before that.
    FillSampleNodes();
    SelectSample(i);
    vtTextSamples->setFocus();
}

void TOptionsForm::btnSamplesDeleteClick() {
    const int i = SelectedSample();
    // The last sample cannot be deleted, so the list keeps at least one.
    if (i < 0 || fSamples->Count() <= 1) return;
    // The list's index of the current sample is put right before the deletion. With 2 current,
    // deleting 0 makes it 1, deleting 2 makes it -1, and deleting 3 leaves it at 2.
    const int current = fSamples->ItemIndex();
    if (i == current) {
        fSamples->SetItemIndex(-1);
    } else if (i < current) {
        // The shown sample moves up one place; the index follows it.
        fSamples->SetItemIndex(current - 1);
    }
    // The row to select afterwards, reckoned with the count before the deletion. Of three samples,
    // deleting 0 selects 0, the former 1; deleting 2 selects 1, as nothing follows it.
    const int next = i + 1 < fSamples->Count() ? i : i - 1;
    fSamples->Delete(i);
    FillSampleNodes();
    SelectSample(next);
}

void TOptionsForm::btnSamplesResetClick() {
    fSamples->RestoreDefaults();
    // The rows still show the replaced samples, so the tree is rebuilt before the first one is
    // selected.
    FillSampleNodes();
    SelectSample(0);
}

} // namespace vellumite
