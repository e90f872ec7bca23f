#pragma once
// The dialog of the "Adjust Metrics" command: the glyph spacing factor of the optical
// side-bearing pass and the width of the digits, with a preview of a short text in the
// generated font, first with its current spacing and kerning, then spaced optically at
// the chosen factor. The preview is drawn again only by "Update". Initialize reads the
// three choices from the settings; the caller calls Finalize only after OK.

#include <QDialog>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

#include "fontdata/opentype_feature_tags.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vellumite {

class TAppSettings;
class TBaseLayer;
class TFontContainer;
class TOpticalMetrics;

class TAdjustMetricsForm : public QDialog {
    Q_OBJECT
public:
    // aFontContainer and aLayer (the master measured, the default one) are not owned.
    TAdjustMetricsForm(QWidget* AOwner, TFontContainer* aFontContainer, TBaseLayer* aLayer);
    ~TAdjustMetricsForm() override;

    // The controls from the settings (none: the global settings), then the preview.
    void Initialize(TAppSettings* aSettings = nullptr);
    // The settings from the controls.
    void Finalize(TAppSettings* aSettings = nullptr);
    void PrepareScreenshot(int32_t) {}
    // Draws the preview for the factor, digit widths and text the controls hold now.
    void DrawPreview();
    // The picture last drawn.
    const QImage& PreviewImage() const { return fPreview; }
    TOpticalMetrics& OpticalMetrics() const { return *fOpticalMetrics; }

    QSpinBox* seOpticalFactor;
    QComboBox* cbFigures;
    QLabel* imPreview;
    QLineEdit* edPreview;
    QPushButton* btnUpdatePreview;
    QLabel* lblPreviewInfo;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

Q_SIGNALS:
    // The Help button asks for the help topic of this dialog.
    void HelpRequested(int context);

private:
    TFontContainer* fFontContainer;
    TBaseLayer* fLayer;
    std::unique_ptr<TOpticalMetrics> fOpticalMetrics;
    // The features the first preview line is shaped with: the kerning ones.
    TOpenTypeFeatureTagRecList fFeatureTags;
    QImage fPreview;
};

} // namespace vellumite
