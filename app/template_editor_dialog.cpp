/*
 * Runs the dialog in which the templates of TheFontTemplates are edited, with the rows of
 * flbTemplates kept in the same order as that list. The controls hold the pending values of
 * FActiveFontTemplate: Store writes them into it, and Switch checks and stores them before it
 * makes another template active and shows it. The character set has two texts, code points and
 * characters; ControlCharacters decides which of them counts. fShowing is set while the code
 * itself fills controls, so that the signal handlers don't take this for an edit. TheFontTemplates
 * and ActiveIndex must be set before Initialize is called.
 */
#include "app/template_editor_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/application_settings.h"
#include "app/file_dialog.h"
#include "app/main_window_rules.h"
#include "app/positioning_dialog.h"
#include "fontdata/character_selection.h"
#include "fontdata/font_data_types.h"
#include "fontdata/name_sets.h"
#include "fontdata/named_instance.h"
#include "fontdata/table_name.h"
#include "font/font_container.h"
#include "foundation/update_scope.h"
#include "io/opentype_importer.h"
#include "tables/font_tables.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/strtoint.h"

namespace vellumite {

namespace {

constexpr int kHelpContext = 1181;
// The two indexes must match the order of the addTab calls in BuildControls.
constexpr int kCharactersTab = 0;
constexpr int kCodePointsTab = 1;

const QString kTemplateFilter = QStringLiteral("Template Files (*.xml)");
const QString kFontFilter = QStringLiteral(
    "All Font Files (*.ttf *.otf *.woff *.woff2);;OpenType Fonts (*.otf);;TrueType/OpenType Fonts (*.ttf);;"
    "Web Open Font Format 1 (*.woff);;Web Open Font Format 2 (*.woff2)");
// Serves twice: as the message of CheckAndStore, and as the text RefreshCharacters puts in the
// characters box when the code points can't be read.
const QString kCodepointsNotValid = QStringLiteral(
    "Character code point data not valid. Please go to the Code points tab and press the Validate button to see "
    "more information.");
// Stands in the characters box in place of characters; the box is then disabled, which keeps
// ControlCharacters from reading this sentence as a character set.
const QString kSymbolNote = QStringLiteral(
    "Character information not available for symbol character sets. If you want to make changes, you need to do "
    "that through the Code points tab.");
// The 106 characters of the built-in "Basic Character Set".
const QString kNewTemplateCharacters = QStringLiteral(
    "$41-$5A, $3F, $21, $25-$26, $61-$7A, $3A-$3B, $2E, $2C, $30-$39, $2B, $2D, $7E, $3D, $B1, $23-$24, $20AC, $A3, "
    "$A2, $5B, $5D, $28-$29, $7B, $7D, $3C, $3E, $5C, $2F, $27, $22, $2A, $2122, $40, $A9, $AE, $5F, $7C, $2022, "
    "$A4, $A7, $B0, $B6, $2020-$2021");

// A spin box clamps what is set later to its range, so a value outside it would be shown, and
// stored again, as the nearest bound.
QSpinBox* Spin(int minimum, int maximum, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    return spin;
}

// The letter after "&" in the text becomes a shortcut that moves the focus to the buddy.
QLabel* Buddy(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

QToolButton* ValidateButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setToolTip(QStringLiteral("Validate"));
    button->setAccessibleName(QStringLiteral("Validate"));
    button->setIcon(QIcon::fromTheme(QStringLiteral("dialog-ok-apply"), QIcon::fromTheme(QStringLiteral("dialog-ok"))));
    // A theme may have neither icon; the check mark then keeps the button from being blank.
    if (button->icon().isNull()) button->setText(QStringLiteral("\u2713"));
    return button;
}

// The full name of an imported font: the default instance's, else the name table's.
QString FontFullName(const TFontContainer& font, const TOpenTypeImporter& importer) {
    if (const TVarInstance* instance = font.GetDefaultVarInstance()) {
        const QString name = instance->NameFullFontName().GetDefaultName();
        if (!name.isEmpty()) return name;
    }
    // In the OpenType name table, name ID 4 is the full font name.
    if (const TTableName* names = importer.FontTables().TableOf<TTableName>(TTag("name")))
        return names->GetBestNameString(false, 4);
    // With neither source the name is empty, and btnFontBasedClick makes a template whose name
    // ends after "Template from".
    return {};
}

// When the theme lacks the icon, the button shows its text alone.
QPushButton* CommandButton(const QString& text, const char* icon, QWidget* parent) {
    auto* button = new QPushButton(QIcon::fromTheme(QString::fromLatin1(icon)), text, parent);
    return button;
}

} // namespace

// Depends on nothing but the given state. Both finer flags include Editing, so a read-only
// template with a signature still gets SignatureDetails false.
TTemplateEditorEnabling TemplateEditorEnabling(const TTemplateEditorState& state) {
    TTemplateEditorEnabling e;
    e.Editing = state.HasTemplate && !state.ReadOnly;
    e.SignatureDetails = e.Editing && state.IncludeSignature;
    e.Characters = e.Editing && state.CharactersShown;
    return e;
}

// Reads "$5E" and "94" alike as 94. Whatever is no code point gives 0: empty text, a lone "$",
// "-94" or "0x5E". Callers therefore take 0 for "no valid signature".
int64_t CodepointValue(const QString& text) {
    const QString s = text.trimmed();
    if (s.isEmpty()) return 0;
    const bool hex = s.startsWith(QLatin1Char('$'));
    const QString digits = hex ? s.mid(1) : s;
    // Digits only: no sign, no other prefix.
    for (const QChar c : digits)
        if (!(hex ? c.isDigit() || QStringLiteral("abcdefABCDEF").contains(c) : c.isDigit())) return 0;
    int64_t value = 0;
    // The conversion gets s with its "$", which marks the number as hexadecimal. Text too large to
    // convert, or one that comes out negative, ends as 0 like other invalid input.
    if (digits.isEmpty() || !TryStrToInt64(s, value) || value < 0) return 0;
    return value;
}

// A template without a signature still gets a usable proposal, so ticking the signature box leaves
// a valid code point in the field. Otherwise the digits are padded to two below 256 and to four
// from there on: 94 gets two, 8364 gets four.
QString SignatureCodepointText(const TFontTemplate& aTemplate) {
    if (!aTemplate.Signature()) return aTemplate.IsSymbol ? QStringLiteral("$F05E") : QStringLiteral("$5E");
    return Format(aTemplate.SignatureCodepoint >= 256 ? QStringLiteral("$%.4x") : QStringLiteral("$%.2x"),
                  {aTemplate.SignatureCodepoint});
}

// Writes the characters with one space between them; AssignStringEx reads such text back from the
// characters box.
QString CharactersText(const TCharacterSelection& characters) {
    QStringList items;
    for (int32_t i = 0; i < characters.Count(); ++i) items << CodepointToDisplayText(characters[i], false);
    return items.join(QLatin1Char(' '));
}

// Counts the free cells behind the last character or signature cell. With 100 characters, a
// signature of 4 columns and a grid of 10 by 8, n is 104 and cells is 80; 103 / 80 + 1 gives 2
// pages, and 160 - 104 leaves 56 empty cells.
QString EmptyCellsText(int32_t characterCount, bool includeSignature, int32_t signatureColumns, int32_t columns,
                       int32_t rows) {
    int64_t n = characterCount;
    // A signature can't be wider than the grid: a span of 12 in a grid of 10 columns takes 10
    // cells.
    if (includeSignature) n += std::min(signatureColumns, columns);
    const int64_t cells = int64_t(columns) * rows;
    // Guards the division below against an empty grid.
    if (cells <= 0) return {};
    // Integer division truncates toward zero, as the count of pages is meant.
    const int64_t empty = cells * ((n - 1) / cells + 1) - n;
    // A last page that is exactly full yields no sentence: with 160 used cells of 80 a page, the n
    // - 1 above keeps the count at 2 pages and empty at 0.
    if (empty < 1) return {};
    return Format(QStringLiteral("There are %d empty cells left on the last page of this template. "), {empty});
}

// emptyCells is either empty or a whole sentence with its own trailing space, as EmptyCellsText
// returns it, so it can be put straight before the count.
QString ValidationReport(int32_t removed, const QString& emptyCells, int32_t count) {
    if (removed == 0) return Format(QStringLiteral("%sNumber of characters: %d"), {emptyCells, count});
    return Format(QStringLiteral("Removed %d duplicates. %sNumber of characters: %d"), {removed, emptyCells, count});
}

// ---------------------------------------------------------------------------

TTemplateEditorForm::TTemplateEditorForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Template Editor"));
    // The dialog's methods reach message boxes and file dialogs through these function members, so
    // assigning another function to one after construction redirects those calls.
    ShowError = [](QWidget* p, const QString& text) { QMessageBox::critical(p, QStringLiteral("Error"), text); };
    ShowInformation = [](QWidget* p, const QString& text) {
        QMessageBox::information(p, QStringLiteral("Information"), text);
    };
    AskYesNo = [](QWidget* p, const QString& text) {
        // No is the default button, and closing the box counts as No as well, so just pressing
        // Enter doesn't delete a template.
        return QMessageBox::question(p, QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    // An empty result means that the person cancelled; the commands test for it and stop.
    GetOpenFileName = [](QWidget* p, const QString& folder, const QString& filter) {
        TFileDialog dialog(p, QString(), folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };
    GetSaveFileName = [](QWidget* p, const QString& proposed, const QString& filter) {
        TFileDialog dialog(p, QString(), proposed, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension is saved with ".xml".
        dialog.setDefaultSuffix(QStringLiteral("xml"));
        // Asking before an existing file is replaced is the dialog's own default.
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };
    ExecPositioning = [](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
    // Points into the settings themselves, so RememberFolder writes there directly and the
    // settings must outlive the dialog's use of the pointer. Without settings, Folder and
    // RememberFolder rely on the pointer being null.
    if (AppSettings) LastKnownFolderTemplateEditor = &AppSettings->LastKnownFolderTemplateEditor;
    BuildControls();
}

TTemplateEditorForm::~TTemplateEditorForm() = default;

// Qt's parent objects own the widgets made here, so none is deleted by hand. The default tab order
// follows the order of creation; moving a creation also moves that control's place in the keyboard
// order.
void TTemplateEditorForm::BuildControls() {
    // The template list and its commands.
    flbTemplates = new QListWidget(this);
    auto* listLabel = Buddy(QStringLiteral("&Templates:"), flbTemplates, this);
    btnAdd = CommandButton(QStringLiteral("&Add"), "list-add", this);
    btnDelete = CommandButton(QStringLiteral("&Delete"), "list-remove", this);
    btnClone = CommandButton(QStringLiteral("C&lone"), "edit-copy", this);
    btnImport = CommandButton(QStringLiteral("&Import..."), "document-import", this);
    btnExport = CommandButton(QStringLiteral("&Export..."), "document-export", this);
    btnFontBased = CommandButton(QStringLiteral("&Font Based..."), "preferences-desktop-font", this);
    auto* commands = new QVBoxLayout;
    for (QPushButton* b : {btnAdd, btnDelete, btnClone, btnImport, btnExport, btnFontBased}) commands->addWidget(b);
    commands->addStretch(1);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(flbTemplates, 1);
    listRow->addLayout(commands);
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(listLabel);
    listColumn->addLayout(listRow);

    // The template's name, grid, character set, signature and proportions.
    auto* nameGroup = new QGroupBox(QStringLiteral(" &Name "), this);
    edTemplateTitle = new QLineEdit(nameGroup);
    edTemplateTitle->setMaxLength(TFontTemplate::MaxNameLength);
    // The list shows the name as it is typed, not only once the template is stored.
    connect(edTemplateTitle, &QLineEdit::textEdited, this, [this](const QString& aText) {
        // The name goes into the template with each keystroke, while the other controls wait for
        // Store. textEdited reports the person's typing and not setText, so showing a template
        // doesn't come through here.
        if (fShowing || !FActiveFontTemplate || FActiveFontTemplate->ReadOnly) return;
        FActiveFontTemplate->SetName(aText);
        ShowEntryOfControls();
    });
    (new QVBoxLayout(nameGroup))->addWidget(edTemplateTitle);
    // The shortcut of the group's title would give the focus to the box itself; the proxy passes
    // it on to the edit field.
    nameGroup->setFocusProxy(edTemplateTitle);

    auto* gridGroup = new QGroupBox(QStringLiteral(" Grid "), this);
    edTemplateColumns = Spin(TFontTemplate::MinTableSize, TFontTemplate::MaxTableSize, gridGroup);
    edTemplateRows = Spin(TFontTemplate::MinTableSize, TFontTemplate::MaxTableSize, gridGroup);
    fLabels[0] = Buddy(QStringLiteral("Colu&mns:"), edTemplateColumns, gridGroup);
    fLabels[1] = Buddy(QStringLiteral("&Rows:"), edTemplateRows, gridGroup);
    auto* grid = new QGridLayout(gridGroup);
    grid->addWidget(fLabels[0], 0, 0);
    grid->addWidget(edTemplateColumns, 0, 1);
    grid->addWidget(fLabels[1], 1, 0);
    grid->addWidget(edTemplateRows, 1, 1);

    auto* setGroup = new QGroupBox(QStringLiteral(" Character set "), this);
    rbCharacterSetUnicode = new QRadioButton(QStringLiteral("&Unicode (characters)"), setGroup);
    rbCharacterSetSymbol = new QRadioButton(QStringLiteral("Sym&bol (signs, logos, dingbats)"), setGroup);
    rbCharacterSetUnicode->setChecked(true);
    auto* setLayout = new QVBoxLayout(setGroup);
    setLayout->addWidget(rbCharacterSetUnicode);
    setLayout->addWidget(rbCharacterSetSymbol);

    auto* signatureGroup = new QGroupBox(this);
    cbIncludeSignature = new QCheckBox(QStringLiteral("Include &signature "), signatureGroup);
    cbIncludeSignature->setChecked(true);
    cbFirstPage = new QCheckBox(QStringLiteral("On &first page"), signatureGroup);
    cbFirstPage->setChecked(true);
    edSigColumns = Spin(1, TFontTemplate::MaxTableSize, signatureGroup);
    edSigColumns->setValue(4);
    edSigCodepoint = new QLineEdit(QStringLiteral("$005E"), signatureGroup);
    // Five characters hold "$" with four hexadecimal digits or a decimal number up to 99999, so a
    // typed value stays well within 32 bits.
    edSigCodepoint->setMaxLength(5);
    fSignatureLabels[0] = Buddy(QStringLiteral("Colum&ns:"), edSigColumns, signatureGroup);
    fSignatureLabels[1] = Buddy(QStringLiteral("&Code point:"), edSigCodepoint, signatureGroup);
    fLabels[2] = fSignatureLabels[0];
    fLabels[3] = fSignatureLabels[1];
    auto* signature = new QGridLayout(signatureGroup);
    signature->addWidget(cbIncludeSignature, 0, 0, 1, 2);
    signature->addWidget(cbFirstPage, 1, 0, 1, 2);
    signature->addWidget(fSignatureLabels[0], 2, 0);
    signature->addWidget(edSigColumns, 2, 1);
    signature->addWidget(fSignatureLabels[1], 3, 0);
    signature->addWidget(edSigCodepoint, 3, 1);

    auto* positioningGroup = new QGroupBox(QStringLiteral(" Positioning "), this);
    btnAdvanced = new QPushButton(QStringLiteral("Ad&vanced Settings..."), positioningGroup);
    auto* note = new QLabel(QStringLiteral("Change page and cell header size and guide line positions"),
                            positioningGroup);
    note->setWordWrap(true);
    auto* positioning = new QHBoxLayout(positioningGroup);
    positioning->addWidget(btnAdvanced);
    positioning->addWidget(note, 1);

    auto* settings = new QGridLayout;
    settings->addWidget(nameGroup, 0, 0, 1, 2);
    settings->addWidget(gridGroup, 1, 0);
    settings->addWidget(setGroup, 1, 1);
    settings->addWidget(signatureGroup, 2, 0);
    settings->addWidget(positioningGroup, 2, 1);

    // The characters, as characters and as code points.
    tcCharacters = new QTabWidget(this);
    auto* charactersPage = new QWidget(tcCharacters);
    mmCharacters = new QPlainTextEdit(charactersPage);
    QFont memoFont = mmCharacters->font();
    memoFont.setPointSizeF(memoFont.pointSizeF() + 2);
    mmCharacters->setFont(memoFont);
    // The Tab key leaves the box rather than putting a tab character into the text.
    mmCharacters->setTabChangesFocus(true);
    btnValidateCharacters = ValidateButton(charactersPage);
    auto* charactersLayout = new QHBoxLayout(charactersPage);
    charactersLayout->addWidget(mmCharacters, 1);
    charactersLayout->addWidget(btnValidateCharacters, 0, Qt::AlignTop);
    auto* codepointsPage = new QWidget(tcCharacters);
    mmCodepoints = new QPlainTextEdit(codepointsPage);
    mmCodepoints->setTabChangesFocus(true);
    btnValidateCodepoints = ValidateButton(codepointsPage);
    auto* codepointsLayout = new QHBoxLayout(codepointsPage);
    codepointsLayout->addWidget(mmCodepoints, 1);
    codepointsLayout->addWidget(btnValidateCodepoints, 0, Qt::AlignTop);
    tcCharacters->addTab(charactersPage, QStringLiteral("Cha&racters"));
    tcCharacters->addTab(codepointsPage, QStringLiteral("C&ode Points"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOk = buttons->button(QDialogButtonBox::Ok);
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);

    auto* top = new QHBoxLayout;
    top->addLayout(listColumn, 1);
    top->addLayout(settings, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(tcCharacters, 1);
    layout->addWidget(buttons);

    // These connections come after the starting values were set above, so building the dialog
    // doesn't run them. The row is -1 when nothing is selected; Switch then gets null and leaves
    // no template active.
    connect(flbTemplates, &QListWidget::currentRowChanged, this, [this](int row) {
        if (fShowing) return;
        Switch(row >= 0 && row < TheFontTemplates.Count() ? TheFontTemplates.GetItem(row) : nullptr);
    });
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnClone, &QPushButton::clicked, this, [this] { btnCloneClick(); });
    connect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(btnFontBased, &QPushButton::clicked, this, [this] { btnFontBasedClick(); });
    connect(btnAdvanced, &QPushButton::clicked, this, [this] { btnAdvancedClick(); });
    connect(btnValidateCharacters, &QToolButton::clicked, this, [this] { btnValidateCharactersClick(); });
    connect(btnValidateCodepoints, &QToolButton::clicked, this, [this] { btnValidateCodepointsClick(); });
    connect(tcCharacters, &QTabWidget::currentChanged, this, [this] {
        if (!fShowing) tcCharactersActiveTabChange();
    });
    // The two radio buttons exclude each other, so a change of either one toggles this button and
    // a single connection is enough.
    connect(rbCharacterSetUnicode, &QRadioButton::toggled, this, [this] {
        if (fShowing) return;
        RefreshCharacters();
        UpdateEnabled();
    });
    connect(cbIncludeSignature, &QCheckBox::toggled, this, [this] {
        if (!fShowing) UpdateEnabled();
    });
    // The entry's grid and page count follow the controls while they are edited too.
    for (QSpinBox* spin : {edTemplateColumns, edTemplateRows, edSigColumns})
        connect(spin, &QSpinBox::valueChanged, this, [this] { ShowEntryOfControls(); });
    connect(cbIncludeSignature, &QCheckBox::toggled, this, [this] { ShowEntryOfControls(); });
    connect(edSigCodepoint, &QLineEdit::textChanged, this, [this] { ShowEntryOfControls(); });
    for (QPlainTextEdit* memo : {mmCodepoints, mmCharacters})
        connect(memo, &QPlainTextEdit::textChanged, this, [this] { ShowEntryOfControls(); });
    // OK goes through btnOkClick, which can keep the dialog open; Cancel closes it without storing
    // the controls.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { btnOkClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { Q_EMIT HelpRequested(kHelpContext); });

    // Fixed in size: the layout decides it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// --- the list ---

int32_t TTemplateEditorForm::IndexOf(const TFontTemplate* aTemplate) const {
    // Compares addresses and not names, since two templates may carry the same name. The result
    // also serves as the row in flbTemplates, so the two lists must gain and lose entries
    // together.
    for (int32_t i = 0; i < TheFontTemplates.Count(); ++i)
        if (TheFontTemplates.GetItem(i) == aTemplate) return i;
    return -1;
}

// Moves the selection without the switch of template that a click would cause. The old value of
// fShowing is put back rather than false, so a call from a guarded stretch leaves that guard
// standing. Index -1 clears the selection.
void TTemplateEditorForm::SelectEntry(int32_t index) {
    const bool showing = fShowing;
    fShowing = true;
    flbTemplates->setCurrentRow(index);
    fShowing = showing;
}

void TTemplateEditorForm::UpdateEntry(TFontTemplate* aTemplate) {
    const int32_t index = IndexOf(aTemplate);
    // The entry of a read-only template carries the suffix added by Initialize, which the bare
    // title would wipe out.
    if (index < 0 || aTemplate->ReadOnly) return;
    QListWidgetItem* item = flbTemplates->item(index);
    if (item && item->text() != aTemplate->Title()) item->setText(aTemplate->Title());
}

void TTemplateEditorForm::ShowEntryOfControls() {
    TFontTemplate* t = FActiveFontTemplate;
    // While ShowTemplate fills the controls they hold a mixture of the old and the new template,
    // and a title made from them would be wrong.
    if (fShowing || !t || t->ReadOnly) return;
    // For a template that isn't in the list, IndexOf gives -1, for which item returns null; the
    // next line stops there.
    QListWidgetItem* item = flbTemplates->item(IndexOf(t));
    if (!item) return;
    // The title the template will have once stored: the controls on a scratch template.
    // While the characters cannot be read the entry stays as it is.
    TFontTemplate shown;
    shown.SetName(edTemplateTitle->text());
    shown.TableColumns = edTemplateColumns->value();
    shown.TableRows = edTemplateRows->value();
    shown.SetSignatureColSpan(edSigColumns->value());
    shown.SignatureCodepoint = cbIncludeSignature->isChecked() ? CodepointValue(edSigCodepoint->text()) : 0;
    try {
        ControlCharacters(*shown.Characters);
        // Store drops duplicates too, so the title shown while typing agrees with the one
        // UpdateEntry sets afterwards.
        shown.Characters->RemoveDuplicates();
    } catch (const std::exception&) {
        return;
    }
    if (item->text() != shown.Title()) item->setText(shown.Title());
}

// Clearing and filling the list moves its current row, so this runs under fShowing; otherwise
// Switch would be called for a list still being built.
void TTemplateEditorForm::Initialize() {
    fShowing = true;
    flbTemplates->clear();
    for (int32_t i = 0; i < TheFontTemplates.Count(); ++i) {
        const TFontTemplate* t = TheFontTemplates.GetItem(i);
        flbTemplates->addItem(t->ReadOnly ? t->Title() + QStringLiteral(" [read only]") : t->Title());
    }
    fShowing = false;
    // Wide enough for the longest entry.
    flbTemplates->setMinimumWidth(flbTemplates->sizeHintForColumn(0) + 2 * flbTemplates->frameWidth() +
                                  flbTemplates->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    if (TheFontTemplates.Count() > 0) {
        // An ActiveIndex outside the list falls back to the first template: 5 with three templates
        // becomes 0.
        const int32_t index = ActiveIndex >= 0 && ActiveIndex < TheFontTemplates.Count() ? ActiveIndex : 0;
        // SelectEntry doesn't trigger the row handler, so Switch has to be called as well. As long
        // as no template is active it has nothing to check or store and simply shows the chosen
        // one.
        SelectEntry(index);
        Switch(TheFontTemplates.GetItem(index));
    }
    fShowing = true;
    tcCharacters->setCurrentIndex(kCharactersTab);
    fShowing = false;
    // Needed for an empty list too, where Switch wasn't called: these two calls then disable the
    // editing controls.
    RefreshCharacters();
    UpdateEnabled();
}

void TTemplateEditorForm::Finalize() {
    try {
        Store();
    } catch (const Exception&) {
        // OK stored the same controls already; nothing new can fail here.
    }
}

// --- the controls ---

bool TTemplateEditorForm::CharactersTabInFront() const { return tcCharacters->currentIndex() == kCharactersTab; }

// Fills the controls from the active template. The code points have to be in place before
// RefreshCharacters, which derives the characters from them, and that must run before
// UpdateEnabled, which reads the property it sets.
void TTemplateEditorForm::ShowTemplate() {
    TFontTemplate* t = FActiveFontTemplate;
    // With no active template the old contents stay in the controls; Switch disables them through
    // UpdateEnabled.
    if (!t) return;
    fShowing = true;
    edTemplateTitle->setText(t->Name());
    edTemplateColumns->setValue(t->TableColumns);
    edTemplateRows->setValue(t->TableRows);
    (t->IsSymbol ? rbCharacterSetSymbol : rbCharacterSetUnicode)->setChecked(true);
    cbIncludeSignature->setChecked(t->Signature());
    cbFirstPage->setChecked(t->SignatureOnFirstPage);
    edSigColumns->setValue(t->SignatureColSpan());
    edSigCodepoint->setText(SignatureCodepointText(*t));
    mmCodepoints->setPlainText(t->Characters->ToStringEx());
    fShowing = false;
    RefreshCharacters();
    UpdateEnabled();
}

// Rebuilds the characters box from the code points box, never the other way round. For a symbol
// set or unreadable code points the box gets a notice instead, and shown stays false.
void TTemplateEditorForm::RefreshCharacters() {
    const bool editable = FActiveFontTemplate && !FActiveFontTemplate->ReadOnly;
    bool shown = false;
    // The text put here is no edit of the person's: the list entry stays as it is.
    const bool showing = fShowing;
    fShowing = true;
    if (rbCharacterSetUnicode->isChecked()) {
        TCharacterSelection scratch;
        if (scratch.TryAssignCharactersEx(mmCodepoints->toPlainText())) {
            mmCharacters->setPlainText(CharactersText(scratch));
            shown = true;
        } else {
            mmCharacters->setPlainText(kCodepointsNotValid);
        }
    } else {
        mmCharacters->setPlainText(kSymbolNote);
    }
    fShowing = showing;
    // Records whether the box holds real characters or a notice. UpdateEnabled can be called at
    // other times and needs this to avoid enabling a notice for editing.
    mmCharacters->setProperty("charactersShown", shown);
    mmCharacters->setEnabled(shown && editable);
    btnValidateCharacters->setEnabled(mmCharacters->isEnabled());
}

// Works the state out afresh from the active template and the controls, so it can be called after
// a change to either without passing anything in.
void TTemplateEditorForm::UpdateEnabled() {
    TTemplateEditorState state;
    state.HasTemplate = FActiveFontTemplate != nullptr;
    state.ReadOnly = FActiveFontTemplate && FActiveFontTemplate->ReadOnly;
    state.IncludeSignature = cbIncludeSignature->isChecked();
    state.CharactersShown = mmCharacters->property("charactersShown").toBool();
    const TTemplateEditorEnabling e = TemplateEditorEnabling(state);
    for (QWidget* w : std::initializer_list<QWidget*>{btnDelete, edTemplateTitle, edTemplateColumns, edTemplateRows,
                                                      fLabels[0], fLabels[1], fLabels[2], fLabels[3],
                                                      rbCharacterSetUnicode, rbCharacterSetSymbol, cbIncludeSignature,
                                                      mmCodepoints, btnValidateCodepoints})
        w->setEnabled(e.Editing);
    // Must come after the loop above: fLabels[2] and fLabels[3] are the same two labels, and the
    // last call wins. In the reverse order they would be enabled for an editable template whose
    // signature is switched off.
    for (QWidget* w : std::initializer_list<QWidget*>{cbFirstPage, edSigColumns, edSigCodepoint, fSignatureLabels[0],
                                                      fSignatureLabels[1]})
        w->setEnabled(e.SignatureDetails);
    mmCharacters->setEnabled(e.Characters);
    btnValidateCharacters->setEnabled(e.Characters);
}

// Reads the text being edited, because edits in the characters box reach the code points box only
// when the tab is changed. If the characters box is disabled, the code points count even with the
// other tab in front. Raises when the code points can't be read, so callers must be ready for
// that.
void TTemplateEditorForm::ControlCharacters(TCharacterSelection& characters) const {
    if (CharactersTabInFront() && mmCharacters->isEnabled())
        characters.AssignStringEx(mmCharacters->toPlainText());
    else
        characters.AssignCharactersEx(mmCodepoints->toPlainText());
}

// Writes the controls into the active template and does nothing when there is none or it is
// read-only. The signature isn't checked here.
void TTemplateEditorForm::Store() {
    TFontTemplate* t = FActiveFontTemplate;
    if (!t || t->ReadOnly) return;
    // The characters first: text that cannot be read leaves the template as it was.
    TCharacterSelection characters;
    // Reads into a local selection, so an exception leaves this method before the first field of
    // the template is changed.
    ControlCharacters(characters);
    characters.RemoveDuplicates();
    t->SetName(edTemplateTitle->text());
    t->TableColumns = edTemplateColumns->value();
    t->TableRows = edTemplateRows->value();
    t->IsSymbol = rbCharacterSetSymbol->isChecked();
    // A cleared box and unreadable text both give 0, the value for no signature. CheckAndStore and
    // Switch call CheckSignature first to tell the two apart.
    t->SignatureCodepoint = cbIncludeSignature->isChecked() ? CodepointValue(edSigCodepoint->text()) : 0;
    t->SignatureOnFirstPage = cbFirstPage->isChecked();
    t->SetSignatureColSpan(edSigColumns->value());
    t->Characters->Assign(characters);
    UpdateEntry(t);
}

// Returns false after it has told the person what is wrong and put the focus on the field. With no
// active template, or the signature switched off, there is nothing to check and the answer is
// true.
bool TTemplateEditorForm::CheckSignature() {
    if (!FActiveFontTemplate || !cbIncludeSignature->isChecked()) return true;
    const QString text = edSigCodepoint->text();
    const int64_t value = CodepointValue(text);
    QString error;
    if (value == 0) {
        error = Format(QStringLiteral("Signature code point [%s] is not valid."), {text});
    } else {
        TCharacterSelection characters;
        // May raise for unreadable code points; the exception is left to CheckAndStore and Switch,
        // which each report it.
        ControlCharacters(characters);
        // The limit is tested before the value is narrowed to 32 bits, as a cut-off value could
        // match an unrelated character. With "A" in the set, the signature "$41" is refused here.
        if (value <= INT32_MAX && characters.IndexOf(int32_t(value)) >= 0)
            error = Format(QStringLiteral("Signature code point [%s] is also assigned to the character set."), {text});
    }
    if (error.isEmpty()) return true;
    ShowError(this, error);
    edSigCodepoint->setFocus();
    return false;
}

// The gate for OK and Export: true means that the controls are valid and stored, false that the
// person has already been told why not.
bool TTemplateEditorForm::CheckAndStore() {
    try {
        if (!CheckSignature()) return false;
        Store();
    } catch (const Exception&) {
        // The characters cannot be read (the signature check reads them first).
        tcCharacters->setCurrentIndex(kCodePointsTab);
        ShowError(this, kCodepointsNotValid);
        return false;
    }
    return true;
}

// Leaves the active template for another one, or for none when aTemplate is null. If the controls
// are refused, the old template stays active, its controls keep what was typed and the list
// selection goes back to it.
void TTemplateEditorForm::Switch(TFontTemplate* aTemplate) {
    bool accepted = false;
    try {
        accepted = CheckSignature();
    } catch (const Exception& e) {
        ShowError(this, e.Message());
    }
    if (accepted) {
        try {
            Store();
        } catch (const Exception& e) {
            accepted = false;
            SelectEntry(IndexOf(FActiveFontTemplate));
            ShowError(this, e.Message());
        }
    } else {
        SelectEntry(IndexOf(FActiveFontTemplate));
    }
    if (accepted) {
        // Store writes to FActiveFontTemplate, so the pointer may change only after storing;
        // otherwise the old template's values would land in the new one.
        FActiveFontTemplate = aTemplate;
        ShowTemplate();
    }
    UpdateEnabled();
}

// --- the commands ---

QString TTemplateEditorForm::Folder() const {
    return LastKnownFolderTemplateEditor ? *LastKnownFolderTemplateEditor : QString();
}

void TTemplateEditorForm::RememberFolder(const QString& fileName) {
    if (LastKnownFolderTemplateEditor) *LastKnownFolderTemplateEditor = QFileInfo(fileName).absolutePath();
}

// Stores without checking the signature and reports a failure with the exception's own message.
// Having nothing to store counts as success.
bool TTemplateEditorForm::StoreOrTell() {
    try {
        Store();
        return true;
    } catch (const Exception& e) {
        ShowError(this, e.Message());
        return false;
    }
}

// Hands the template over to TheFontTemplates and adds its row at the end, so that row and index
// agree. Switch can still refuse the change; the new template then stays in the list without
// becoming the active one, and the returned pointer isn't necessarily the active template.
TFontTemplate* TTemplateEditorForm::AddTemplate(std::unique_ptr<TFontTemplate> aTemplate, const QString& entry) {
    TFontTemplate* t = aTemplate.get();
    TheFontTemplates.Add(std::move(aTemplate));
    flbTemplates->addItem(entry);
    SelectEntry(TheFontTemplates.Count() - 1);
    Switch(t);
    return t;
}

// Takes the grid and signature from the controls, so the report fits values that haven't been
// stored yet.
void TTemplateEditorForm::ReportValidation(const TCharacterSelection& characters, int32_t removed) {
    const QString emptyCells = EmptyCellsText(characters.Count(), cbIncludeSignature->isChecked(),
                                              edSigColumns->value(), edTemplateColumns->value(), edTemplateRows->value());
    ShowInformation(this, ValidationReport(removed, emptyCells, characters.Count()));
}

void TTemplateEditorForm::btnAddClick() {
    // Unreadable characters stop the command before a new template is made.
    if (!StoreOrTell()) return;
    auto t = std::make_unique<TFontTemplate>();
    t->SetName(QStringLiteral("New template"));
    t->Characters->AssignCharactersEx(kNewTemplateCharacters);
    // 94 is $5E, the same code point that SignatureCodepointText proposes for a Unicode template.
    t->SignatureCodepoint = 94;
    // "New" stands in the list until an edit or Store replaces it with the template's title;
    // showing the template doesn't change it.
    AddTemplate(std::move(t), QStringLiteral("New"));
}

void TTemplateEditorForm::btnCloneClick() {
    TFontTemplate* source = FActiveFontTemplate;
    if (!source) return;
    auto t = std::make_unique<TFontTemplate>();
    t->Assign(*source);
    // Set after Assign, so that a copy of a read-only template can be edited.
    t->ReadOnly = false;
    t->SetName(Format(QStringLiteral("%s - %s"), {source->Name(), QStringLiteral("copy")}));
    // Taken before the move, after which t no longer holds the template.
    const QString entry = t->Title();
    AddTemplate(std::move(t), entry);
}

void TTemplateEditorForm::btnDeleteClick() {
    TFontTemplate* t = FActiveFontTemplate;
    if (!t || t->ReadOnly) return;
    if (!AskYesNo(this, QStringLiteral("Are you sure you want to delete this template?"))) return;
    const int32_t index = IndexOf(t);
    // Removing the row changes the current one; without the guard the handler would call Switch
    // while the two lists differ in length.
    fShowing = true;
    delete flbTemplates->takeItem(index);
    fShowing = false;
    // Cleared before the template is removed, so that the Switch below doesn't store the controls
    // into a template that is gone.
    FActiveFontTemplate = nullptr;
    TheFontTemplates.Remove(t);
    // Picks the template that moved up into the gap, or the new last one. Of five templates,
    // deleting index 2 selects 2 again and deleting index 4 selects 3; deleting a sole template
    // gives -1, and none is active.
    const int32_t next = std::min(index, TheFontTemplates.Count() - 1);
    SelectEntry(next);
    Switch(next >= 0 ? TheFontTemplates.GetItem(next) : nullptr);
}

void TTemplateEditorForm::btnImportClick() {
    if (!StoreOrTell()) return;
    const QString file = GetOpenFileName(this, Folder(), kTemplateFilter);
    if (file.isEmpty()) return;
    RememberFolder(file);
    // The template joins the list only once its file has been read: a file that is
    // not a template leaves the list as it was.
    auto created = std::make_unique<TFontTemplate>();
    try {
        created->LoadFromFile(file);
    } catch (const Exception& e) {
        ShowError(this, Format(QStringLiteral("\"%s\" could not be imported: %s"), {file, e.Message()}));
        return;
    }
    // An imported template can be edited, whatever loading has set.
    created->ReadOnly = false;
    const QString entry = created->Title();
    AddTemplate(std::move(created), entry);
    ShowTemplate();
}

void TTemplateEditorForm::btnExportClick() {
    // Storing first makes the file hold what the controls show. A read-only template passes
    // through Store unchanged and can be exported too.
    if (!FActiveFontTemplate || !CheckAndStore()) return;
    const QString folder = Folder();
    // A template's name is free text and may contain characters that a file name can't.
    const QString name = MakeValidFileName(FActiveFontTemplate->Name());
    const QString file = GetSaveFileName(this, folder.isEmpty() ? name : folder + QLatin1Char('/') + name, kTemplateFilter);
    if (file.isEmpty()) return;
    RememberFolder(file);
    try {
        FActiveFontTemplate->SaveToFile(file);
    } catch (const Exception& e) {
        ShowError(this, FileErrorText(QStringLiteral("The template could not be exported as %s"), file, e.Message()));
    }
}

void TTemplateEditorForm::btnFontBasedClick() {
    // Starts without the remembered folder and doesn't change it; that folder is kept for template
    // files.
    const QString file = GetOpenFileName(this, QString(), kFontFilter);
    if (file.isEmpty()) return;
    QString fullName;
    TCharacterSelection characters;
    try {
        // The font lives only inside this try block; just its name and code points are carried out
        // of it.
        TFontContainer font;
        {
            // The inner block ends the update before the character list is read. FontFullName has
            // to be called within it, because it looks up the name table through the importer.
            const TUpdateScope update(font, true);
            TOpenTypeImporter importer(&font);
            importer.ImportFromFile(file);
            fullName = FontFullName(font, importer);
        }
        const TCharacterList& map = font.Characters();
        for (int32_t i = 0; i < map.Count(); ++i) {
            const int64_t cp = map.Items(i)->Codepoint();
            // Leaves out the space and the control codes below it, as well as anything past the
            // last Unicode code point: $20 is skipped, $21 is taken.
            if (cp > 0x20 && cp <= 0x10FFFF) characters.Add(int32_t(cp));
        }
    } catch (const Exception& e) {
        ShowError(this, FileErrorText(QStringLiteral("The font %s could not be read"), file, e.Message()));
        return;
    }
    // Comes after the font has been read, so a cancelled or failed choice leaves the active
    // template untouched.
    if (!StoreOrTell()) return;
    auto t = std::make_unique<TFontTemplate>();
    t->SetName(QStringLiteral("Template from ") + fullName);
    t->Characters->Assign(characters);
    const QString entry = t->Name();
    AddTemplate(std::move(t), entry);
}

void TTemplateEditorForm::btnAdvancedClick() {
    if (!FActiveFontTemplate) return;
    TGuidelineRatioForm dialog(this);
    // Must be set before Initialize, so that the dialog starts from the active template.
    dialog.TheFontTemplate = FActiveFontTemplate;
    dialog.Initialize();
    // Passes the inner dialog's help request on as this dialog's own signal.
    connect(&dialog, &TGuidelineRatioForm::HelpRequested, this, &TTemplateEditorForm::HelpRequested);
    // Finalize is called only when the dialog was accepted; after a cancel it is dropped without
    // it.
    if (ExecPositioning(dialog)) dialog.Finalize();
}

void TTemplateEditorForm::btnValidateCodepointsClick() {
    TCharacterSelection characters;
    try {
        characters.AssignCharactersEx(mmCodepoints->toPlainText());
    } catch (const Exception& e) {
        ShowError(this, e.Message());
        return;
    }
    const int32_t removed = characters.RemoveDuplicates();
    // Reached only when the text could be read, so a failed validation leaves the typed text in
    // place. The box then shows the list as the program writes it, without duplicates.
    mmCodepoints->setPlainText(characters.ToStringEx());
    ReportValidation(characters, removed);
}

// Rewrites the characters box alone; the code points box follows when the tab is changed. The
// button is enabled only while the box holds real characters.
void TTemplateEditorForm::btnValidateCharactersClick() {
    TCharacterSelection characters;
    characters.AssignStringEx(mmCharacters->toPlainText());
    const int32_t removed = characters.RemoveDuplicates();
    mmCharacters->setPlainText(CharactersText(characters));
    ReportValidation(characters, removed);
}

// Carries the text over to the tab that has just come to the front; the current index is already
// the new one here.
void TTemplateEditorForm::tcCharactersActiveTabChange() {
    if (CharactersTabInFront()) {
        RefreshCharacters();
        UpdateEnabled();
    } else if (mmCharacters->isEnabled()) {
        TCharacterSelection characters;
        characters.AssignStringEx(mmCharacters->toPlainText());
        mmCodepoints->setPlainText(characters.ToStringEx());
    }
}

void TTemplateEditorForm::btnOkClick() {
    // ConfirmAccept may be unset and is asked last, when the controls are already stored; if it
    // refuses, the dialog stays open but the stored values remain.
    if (CheckAndStore() && (!ConfirmAccept || ConfirmAccept())) accept();
}

} // namespace vellumite
