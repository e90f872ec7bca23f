/*
 * Builds the form shown before a font is generated and turns its widgets into the values the
 * generation needs. The widgets hold the whole state: the getters read them on each call, and the
 * settings keep combo positions rather than the values derived from them. Initialize fills the
 * combos and the check box, the person edits, and OK checks the name before the dialog closes as
 * accepted. Finalize then stores the positions again. The font name takes no part in the settings,
 * so the caller sets and reads it separately.
 */
#include "app/font_setup_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/application_settings.h"
#include "app/form_helpers.h"
#include "io/installed_fonts.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace vellumite {

namespace {

constexpr int kHelpContext = 1090;
// The edit takes more than a font keeps: up to 50 characters can be typed, and OK cuts the name to
// the shorter limit below.
constexpr int kMaxNameLength = 50;
// The longest name a font keeps (the name table's limit for the family of the
// programs that install it).
constexpr int kMaxFontNameLength = 31;

// The order of aItems matters to callers, since positions in the list are what the settings store.
QComboBox* DropDownList(QWidget* aParent, const QStringList& aItems) {
    auto* box = new QComboBox(aParent);
    box->addItems(aItems);
    box->setCurrentIndex(0);
    return box;
}

// A stored position outside the list selects nothing (-1) instead of a wrong entry. With four
// items, 3 selects the last and 4 gives -1; the getters then fall back to Regular, automatic
// threshold and no filter.
void SetIndex(QComboBox* aBox, int32_t aIndex) {
    aBox->setCurrentIndex(aIndex >= 0 && aIndex < aBox->count() ? aIndex : -1);
}

// Can still return null when the global settings do not exist, so both callers test the result.
TAppSettings* SettingsOr(TAppSettings* aSettings) { return aSettings ? aSettings : AppSettings; }

} // namespace

TFontGenerateSetupForm::TFontGenerateSetupForm(QWidget* AOwner) : QDialog(AOwner) {
    setWindowTitle(QStringLiteral("Font Setup"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Comes before the edit's minimum width is worked out, because that width is measured with the
    // form's own font metrics.
    ApplyFormFont(this);
    IsFontInstalled = [](const QString& aFullName) {
        QString file;
        return FindInstalledFontFile(aFullName, file);
    };

    gbFontSettings = new QGroupBox(QStringLiteral(" Font Settings "), this);
    edFontName = new QLineEdit(QStringLiteral("<your name>"), gbFontSettings);
    edFontName->setMaxLength(kMaxNameLength);
    edFontName->setMinimumWidth(fontMetrics().averageCharWidth() * 36);
    auto* nameLayout = new QFormLayout(gbFontSettings);
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), gbFontSettings);
    nameLabel->setBuddy(edFontName);
    nameLayout->addRow(nameLabel, edFontName);

    cbShowAdvanced = new QCheckBox(QStringLiteral("Show advanced settings"), this);

    gbAdvFontSettings = new QGroupBox(QStringLiteral(" Font Classification  "), this);
    // These texts are compared word for word in FontStyle, and their positions are fixed in
    // SetFontStyle; change all three together.
    cbFontStyle = DropDownList(gbAdvFontSettings, {QStringLiteral("Regular"), QStringLiteral("Italic"),
                                                   QStringLiteral("Bold"), QStringLiteral("Bold Italic")});
    auto* styleLayout = new QFormLayout(gbAdvFontSettings);
    auto* styleLabel = new QLabel(QStringLiteral("&Style:"), gbAdvFontSettings);
    styleLabel->setBuddy(cbFontStyle);
    styleLayout->addRow(styleLabel, cbFontStyle);

    gbConversionSettings = new QGroupBox(QStringLiteral(" Conversion Settings "), this);
    // Threshold compares these texts, so rewording one here alone makes it count as automatic.
    cbThreshold = DropDownList(gbConversionSettings,
                               {QStringLiteral("Auto"), QStringLiteral("Low (Light)"),
                                QStringLiteral("Medium (Regular)"), QStringLiteral("High (Bold)")});
    // Filter casts the position straight to TSmoothType, so the entries must stay in the order of
    // that enum.
    cbFilter = DropDownList(gbConversionSettings, {QStringLiteral("None"), QStringLiteral("Smooth"),
                                                   QStringLiteral("Super"), QStringLiteral("Extreme")});
    auto* conversionLayout = new QFormLayout(gbConversionSettings);
    auto* thresholdLabel = new QLabel(QStringLiteral("&Threshold:"), gbConversionSettings);
    thresholdLabel->setBuddy(cbThreshold);
    auto* filterLabel = new QLabel(QStringLiteral("&Filter:"), gbConversionSettings);
    filterLabel->setBuddy(cbFilter);
    conversionLayout->addRow(thresholdLabel, cbThreshold);
    conversionLayout->addRow(filterLabel, cbFilter);

    auto* buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnHelp = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    btnOk->setDefault(true);
    // OK goes to btnOkClick and not straight to accept, so that a bad name can keep the dialog
    // open.
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { Q_EMIT HelpRequested(kHelpContext); });
    // The toggled signal also fires when Initialize changes the box from code, so the groups
    // follow a restored setting without a further call.
    connect(cbShowAdvanced, &QCheckBox::toggled, this, [this] { cbShowAdvancedClick(); });

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(gbFontSettings);
    layout->addWidget(cbShowAdvanced);
    layout->addWidget(gbAdvFontSettings);
    layout->addWidget(gbConversionSettings);
    layout->addWidget(buttons);

    setTabOrder(edFontName, cbShowAdvanced);
    setTabOrder(cbShowAdvanced, cbFontStyle);
    setTabOrder(cbFontStyle, cbThreshold);
    setTabOrder(cbThreshold, cbFilter);
    setTabOrder(cbFilter, btnOk);
    edFontName->setFocus();

    // Starts small: the advanced groups are hidden until the box is checked.
    cbShowAdvancedClick();
}

QString TFontGenerateSetupForm::FontName() const { return edFontName->text().trimmed(); }

void TFontGenerateSetupForm::SetFontName(const QString& aValue) { edFontName->setText(aValue.trimmed()); }

// Goes by the text shown, not the position; an empty selection ends as Regular.
TFontSubfamilyStyle TFontGenerateSetupForm::FontStyle() const {
    const QString item = cbFontStyle->currentText();
    if (item == QLatin1String("Italic")) return fsfsItalic;
    if (item == QLatin1String("Bold")) return fsfsBold;
    if (item == QLatin1String("Bold Italic")) return fsfsBoldItalic;
    return fsfsRegular;
}

void TFontGenerateSetupForm::SetFontStyle(TFontSubfamilyStyle aValue) {
    switch (aValue) {
    case fsfsItalic: cbFontStyle->setCurrentIndex(1); break;
    case fsfsBold: cbFontStyle->setCurrentIndex(2); break;
    case fsfsBoldItalic: cbFontStyle->setCurrentIndex(3); break;
    default: cbFontStyle->setCurrentIndex(0); break;
    }
}

// Derived from the text on each call. Position 2 reads "Medium (Regular)" and gives 170, while the
// settings keep the 2.
int32_t TFontGenerateSetupForm::Threshold() const {
    const QString item = cbThreshold->currentText();
    if (item == QLatin1String("Low (Light)")) return 130;
    if (item == QLatin1String("Medium (Regular)")) return 170;
    if (item == QLatin1String("High (Bold)")) return 200;
    return -1;
}

// The range check covers a combo with no selection, whose index of -1 must not be cast to the
// enum.
TSmoothType TFontGenerateSetupForm::Filter() const {
    const int index = cbFilter->currentIndex();
    return index >= 0 && index <= int(stExtreme) ? TSmoothType(index) : stNone;
}

void TFontGenerateSetupForm::Initialize(TAppSettings* aSettings) {
    TAppSettings* settings = SettingsOr(aSettings);
    if (!settings) return;
    SetIndex(cbThreshold, settings->FontGenerateThreshold);
    SetIndex(cbFilter, settings->FontGenerateFilter);
    SetIndex(cbFontStyle, settings->FontGenerateStyle);
    cbShowAdvanced->setChecked(settings->FontGenerateAdvanced);
}

// Stores positions as they stand, including -1 for a combo left without a selection, which
// SetIndex accepts when it is read back.
void TFontGenerateSetupForm::Finalize(TAppSettings* aSettings) {
    TAppSettings* settings = SettingsOr(aSettings);
    if (!settings) return;
    settings->FontGenerateThreshold = cbThreshold->currentIndex();
    settings->FontGenerateFilter = cbFilter->currentIndex();
    settings->FontGenerateStyle = cbFontStyle->currentIndex();
    settings->FontGenerateAdvanced = cbShowAdvanced->isChecked();
}

void TFontGenerateSetupForm::cbShowAdvancedClick() {
    // The fixed-size layout makes the form grow and shrink with the groups.
    gbAdvFontSettings->setVisible(cbShowAdvanced->isChecked());
    gbConversionSettings->setVisible(cbShowAdvanced->isChecked());
}

void TFontGenerateSetupForm::btnOkClick() {
    // Trimmed before the cut, so leading spaces do not use up the 31 characters. The result goes
    // back into the edit, because FontName reads from there and the caller must get the shortened
    // name.
    const QString name = edFontName->text().trimmed().left(kMaxFontNameLength);
    if (edFontName->text() != name) edFontName->setText(name);
    if (edFontName->text().trimmed().isEmpty()) {
        QMessageBox::critical(this, windowTitle(),
                              QStringLiteral("The font name is not specified. Please fill in the font name field "
                                             "and try again."));
        return;
    }
    bool installed = false;
    // A lookup that raises is shown and leaves the dialog open, so the name is not accepted
    // unchecked.
    try {
        // The chosen style is part of the name looked up, so the same font name can pass with one
        // style and be warned about with another.
        installed = IsFontInstalled(AddSubfamilyStyle(FontName(), FontStyle()));
    } catch (const Exception& e) {
        QMessageBox::critical(this, windowTitle(), e.Message());
        return;
    }
    if (installed) {
        const QString text = Format(
            QStringLiteral("A font with the same font name '%s' is already installed. We suggest you fill in a unique "
                           "font name, as it is not possible to install more than one font with the same font name. "
                           "Do you want to fill in another name?"),
            {FontName()});
        // Yes means going back to type another name; any other answer falls through and accepts
        // the name despite the match.
        if (QMessageBox::warning(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
            QMessageBox::Yes)
            return;
    }
    accept();
}

} // namespace vellumite
