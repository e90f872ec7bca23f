#pragma once
// The options dialog: every user setting on six tabs (General, Template, Rebrand,
// Personalize, Sample, Warnings) and the preview's sample texts. Initialize puts the
// settings into the controls; only on OK does the caller call Finalize, which writes
// them back. The template logo is the exception: loading or resetting it changes the
// user's logo file and its setting at once.

#include <QDialog>
#include <QImage>
#include <QString>
#include <QToolButton>
#include <array>
#include <functional>
#include <memory>

#include "app/options_rules.h"
#include "foundation/colors.h"
#include "foundation/measurement_units.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QTreeWidget;

namespace vellumite {

class TAppSettings;
class TSampleList;
class TTemplatePicture;

// A button that shows a guide line's colour as a swatch and drops down its menu.
class TColorButton : public QToolButton {
    Q_OBJECT
public:
    explicit TColorButton(QWidget* aParent = nullptr);
    TColor Color() const { return fColor; }
    void SetColor(TColor aColor);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* aEvent) override;

private:
    TColor fColor = kDefaultGuideLineColor;
};

// The logo as the Rebrand tab shows it: scaled to fit, keeping its proportions; a
// double click asks for another picture.
class TLogoImage : public QWidget {
    Q_OBJECT
public:
    explicit TLogoImage(QWidget* aParent = nullptr);
    const QImage& Picture() const { return fPicture; }
    void SetPicture(const QImage& aPicture);
    QSize sizeHint() const override;

Q_SIGNALS:
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent* aEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* aEvent) override;

private:
    QImage fPicture;
};

// The help topic of each tab, in tab order.
inline constexpr std::array<int, 6> kOptionsHelpTopics{1150, 1160, 1188, 1183, 1184, 1170};

class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsForm(QWidget* aOwner = nullptr);
    ~TOptionsForm() override;

    // The sample texts edited (made for atVellumite); the caller copies its list in
    // before Initialize and back after OK.
    std::unique_ptr<TSampleList> fSamples;
    // The program's own logo, shown after "Reset"; the caller's.
    const TTemplatePicture* DefaultLogo = nullptr;
    // Set once the dialog is shown: colours chosen from then on are checked.
    bool InUserInteractionMode = false;
    TColor FColorGuideLineAscender = kDefaultGuideLineColor;
    TColor FColorGuideLinexHeight = kDefaultGuideLineColor;
    TColor FColorGuideLineBaseline = kDefaultGuideLineColor;
    TColor FColorGuideLineDescender = kDefaultGuideLineColor;
    // The colour button whose colour changed last.
    TColorButton* btnColorGuideLine = nullptr;

    // Controls from the settings (AppSettings), and settings from the controls.
    void Initialize();
    void Finalize();

    // What the enabled controls follow, and applying it.
    TOptionsState State() const;
    void UpdateGUI();

    TColor GuideLineColor(TGuideLine aLine) const;
    // Stores the colour; once the dialog is shown, repaints its button and checks
    // shortly afterwards whether it is light enough.
    void SetGuideLineColor(TGuideLine aLine, TColor aColor);
    // "More Colors...": the colour dialog on the line's colour.
    void MoreColors(TGuideLine aLine);
    // The brightness check of the colour changed last.
    void tmColorTimer();

    // The unit the margins are shown in, as cbMeasurementUnits says, and the margins
    // in inches.
    TMeasurementUnit MeasurementUnit() const { return fUnit; }
    double Margin(int aIndex) const { return fMargins[size_t(aIndex)]; }

    void btnTemplateLogoLoadClick();
    // Makes the picture file the template logo: laid on white, saved as
    // "customlogo.png" in the user's data folder and named by TemplateLogoFilename.
    // False, with a message, when the picture cannot be read or saved; the old logo
    // stays then.
    bool LoadLogo(const QString& aFileName);
    void btnTemplateLogoClearClick();

    void btnSamplesAddClick();
    void btnSamplesDeleteClick();
    void btnSamplesResetClick();

    // "..." of a naming field: the field's editor.
    void EditNaming(QLineEdit* aEdit, const QString& aTitle);
    // "Open link": the address in the edit, when it is a web or mail address.
    void OpenLink(QLineEdit* aEdit);

    QTabWidget* PageControl;
    // General
    QComboBox* cbMeasurementUnits;
    QComboBox* cbTemplateCaptions;
    QCheckBox* cbOnStartupShowWelcome;
    QSpinBox* edFontScale;
    QCheckBox* cbIncludePredefinedMiacriticalMarks;
    QCheckBox* cbPrintGuideLine;
    // Template
    std::array<QCheckBox*, kGuideLineCount> cbGuideLine{};
    std::array<TColorButton*, kGuideLineCount> btnColorGuideLine2{};
    std::array<QMenu*, kGuideLineCount> pmGuideLine{};
    QCheckBox*& cbGuideLineAscender = cbGuideLine[0];
    QCheckBox*& cbGuideLinexHeight = cbGuideLine[1];
    QCheckBox*& cbGuideLineBaseline = cbGuideLine[2];
    QCheckBox*& cbGuideLineDescender = cbGuideLine[3];
    std::array<QDoubleSpinBox*, 4> edMargin{};  // top, bottom, left, right
    std::array<QLabel*, 4> lblMarginUnit{};
    QDoubleSpinBox*& edMarginTop = edMargin[0];
    QDoubleSpinBox*& edMarginBottom = edMargin[1];
    QDoubleSpinBox*& edMarginLeft = edMargin[2];
    QDoubleSpinBox*& edMarginRight = edMargin[3];
    QComboBox* cbSamples;
    // Rebrand
    QLineEdit* edTemplateTitle;
    QLineEdit* edTemplateSubtitle;
    TLogoImage* Image1;
    QPushButton* btnTemplateLogoLoad;
    QPushButton* btnTemplateLogoClear;
    // Personalize
    QLineEdit* edNamingCopyright;
    QLineEdit* edNamingTrademark;
    QLineEdit* edNamingFontDesigner;
    QLineEdit* edNamingFontDesignerLink;
    QLineEdit* edNamingLicenseAgreement;
    QLineEdit* edNamingLicenseAgreementLink;
    QToolButton* btnNamingCopyright;
    QToolButton* btnNamingTrademark;
    QToolButton* btnNamingFontDesigner;
    QToolButton* btnNamingLicenseAgreement;
    QToolButton* btnOpenDesignerLink;
    QToolButton* btnOpenLicenseLink;
    QComboBox* cbFontEmbedding;
    // Sample
    QTreeWidget* vtTextSamples;
    QLineEdit* edTextSampleTitle;
    QPlainTextEdit* mmTextSample;
    QPushButton* btnSamplesAdd;
    QPushButton* btnSamplesDelete;
    QPushButton* btnSamplesReset;
    // Warnings
    QCheckBox* cbWarnBeforeTemplateSelection;
    QCheckBox* cbWarnBeforeReplacePage;
    QCheckBox* cbWarnBeforeTemplatePageTooSmall;
    QCheckBox* cbWarnMissingPages;
    QCheckBox* cbWarnInformLoad;
    QComboBox* cbUpdateInterval;

    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnHelp;
    QTimer* tmColor;

Q_SIGNALS:
    void HelpRequested(int context);

protected:
    void showEvent(QShowEvent* aEvent) override;

private:
    QWidget* MakeGeneralTab();
    QWidget* MakeTemplateTab();
    QWidget* MakeRebrandTab();
    QWidget* MakePersonalizeTab();
    QWidget* MakeSampleTab();
    QWidget* MakeWarningsTab();
    QMenu* MakeColorMenu(TGuideLine aLine);

    // Reads the unit from cbMeasurementUnits and shows the margins in it.
    void SetMeasurementUnit();
    // Stores a margin the user changed, converted to inches.
    void StoreMargin(int aIndex);
    void ShowLogo(const QImage& aPicture);
    // The sample lists's nodes, and the one selected (-1 for none).
    void FillSampleNodes();
    int SelectedSample() const;
    void SelectSample(int aIndex);
    void ShowSelectedSample();

    TMeasurementUnit fUnit = muInches;
    std::array<double, 4> fMargins{};
    std::array<bool, 4> fMarginEdited{};
    bool fSettingControls = false;
};

} // namespace vellumite
