#pragma once
// The dialog shown before a font is generated: the font's name and style and, under
// "Show advanced settings", the ink threshold and the smoothing filter of the tracing.
// It refuses an empty name, cuts a long one to 31 characters and warns when a font of
// the same full name is installed already. The combo boxes and the check box are kept
// in the settings between runs (Initialize reads them, Finalize writes them; the
// caller calls Finalize only after OK).

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

#include "fontdata/font_data_types.h"
#include "generator/cell_cutting.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace vellumite {

class TAppSettings;

class TFontGenerateSetupForm : public QDialog {
    Q_OBJECT
public:
    explicit TFontGenerateSetupForm(QWidget* AOwner);

    // The edit's text trimmed; writing trims too.
    QString FontName() const;
    void SetFontName(const QString& aValue);
    TFontSubfamilyStyle FontStyle() const;
    void SetFontStyle(TFontSubfamilyStyle aValue);
    // 130, 170 or 200 for Low, Medium and High; -1 (automatic) for "Auto".
    int32_t Threshold() const;
    TSmoothType Filter() const;

    // Reads the choices from aSettings (none: the global settings; neither: nothing).
    void Initialize(TAppSettings* aSettings = nullptr);
    // Writes the choices back.
    void Finalize(TAppSettings* aSettings = nullptr);

    // Whether a font of the full name is installed; the installed-font lookup unless
    // replaced (tests). May raise.
    std::function<bool(const QString& aFullName)> IsFontInstalled;

    QGroupBox* gbFontSettings;
    QLineEdit* edFontName;
    QPushButton* btnOk;
    QPushButton* btnHelp;
    QPushButton* btnCancel;
    QCheckBox* cbShowAdvanced;
    QGroupBox* gbAdvFontSettings;
    QComboBox* cbFontStyle;
    QGroupBox* gbConversionSettings;
    QComboBox* cbThreshold;
    QComboBox* cbFilter;

Q_SIGNALS:
    // The Help button asks for the help topic of this context.
    void HelpRequested(int context);

private:
    void cbShowAdvancedClick();
    void btnOkClick();
};

} // namespace vellumite
