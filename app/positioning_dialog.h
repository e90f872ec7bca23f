#pragma once
// The positioning dialog: the proportions of one template (the page's split between
// header and grid, the side and size of each cell's caption band, and the five bands
// of the writing area between the ascender, x-height, base and descender lines), with
// a page and a cell preview that follow the values. On OK (Finalize) the values go
// into the template.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QPainter;
class QPushButton;
class QSpinBox;
class QWidget;

namespace vellumite {

class TFontTemplate;

// One guide line of a preview: its height and its name.
struct TGuideLineMark {
    int32_t Y = 0;
    QString Label;
    bool operator==(const TGuideLineMark&) const = default;
};

// The lines between bands of the given sizes from top to bottom: each band's lower
// border at top + (running sum / total) × (bottom - top), rounded; a band of size 0
// draws nothing, nor does a border at the top or at the bottom.
std::vector<TGuideLineMark> GuideLineMarks(int32_t top, int32_t bottom,
                                           const std::vector<std::pair<int32_t, QString>>& bands, int32_t total);

// The values the dialog edits.
struct TPositioningValues {
    int32_t PageRatioTopHeader = 1;
    int32_t PageRatioHeaderBottom = 15;
    double CellRatioCaption = 20.0;
    int32_t CellCaptionPosition = 0;
    int32_t CellRatioHeaderAscender = 24;
    int32_t CellRatioAscenderxHeight = 12;
    int32_t CellRatioxHeightBaseline = 20;
    int32_t CellRatioBaselineDescender = 14;
    int32_t CellRatioDescenderBottom = 10;
};

// The page preview and the cell preview, drawn into a paint box of the size.
void DrawPagePreview(QPainter& painter, int width, int height, const TPositioningValues& values);
void DrawCellPreview(QPainter& painter, int width, int height, const TPositioningValues& values);

class TGuidelineRatioForm : public QDialog {
    Q_OBJECT
public:
    explicit TGuidelineRatioForm(QWidget* parent = nullptr);

    // The template edited; the caller's, set before Initialize.
    TFontTemplate* TheFontTemplate = nullptr;

    void Initialize();
    void Finalize();

    // The values now in the controls.
    TPositioningValues Values() const;
    void SetValues(const TPositioningValues& values);

    void btnDefaultClick();

    QSpinBox* edPageRatioTopHeader = nullptr;
    QSpinBox* edPageRatioHeaderBottom = nullptr;
    QDoubleSpinBox* edRatioCaption = nullptr;
    QComboBox* cbCaptionPosition = nullptr;
    QSpinBox* edRatioHeaderAscender = nullptr;
    QSpinBox* edRatioAscenderxHeight = nullptr;
    QSpinBox* edRatioxHeightBaseline = nullptr;
    QSpinBox* edRatioBaselineDescender = nullptr;
    QSpinBox* edRatioDescenderBottom = nullptr;
    QWidget* pbPagePreview = nullptr;
    QWidget* pbCellPreview = nullptr;
    QPushButton* btnDefault = nullptr;

Q_SIGNALS:
    void HelpRequested(int context);
};

} // namespace vellumite
