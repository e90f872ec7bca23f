/*
 * Edits the page and cell proportions of a font template and draws both previews from the numbers
 * in the controls. Initialize copies the template into the controls through SetValues, and
 * Finalize copies them back through Values, so TheFontTemplate has to be set before either call.
 * The controls hold the only working copy: a change merely asks a preview to repaint, and the
 * paint function then reads Values afresh. Both previews place their lines with GuideLineMarks,
 * which turns a list of band sizes into pixel heights.
 */
#include "app/positioning_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <functional>

#include "generator/font_template.h"
#include "platform/numeric.h"

namespace vellumite {

namespace {

constexpr int kHelpContext = 1182;

// A paint box: draws what its function draws over its whole client area.
class TPaintBox : public QWidget {
public:
    TPaintBox(std::function<void(QPainter&, int, int)> paint, QWidget* parent)
        : QWidget(parent), fPaint(std::move(paint)) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    // The dialog's fixed size comes from its size hints, so this one helps to set how large a
    // preview is: 9 by 12 text lines, or 144 by 192 pixels with a line height of 16.
    QSize sizeHint() const override {
        const int line = fontMetrics().height();
        return QSize(line * 9, line * 12);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        fPaint(painter, width(), height());
    }

private:
    std::function<void(QPainter&, int, int)> fPaint;
};

// The white area with its black border, shrunk 6 pixels left and right and 5 at the
// top and bottom.
QRect PreviewFrame(QPainter& painter, int width, int height) {
    painter.fillRect(0, 0, width, height, Qt::white);
    const QRect frame(QPoint(6, 5), QPoint(width - 1 - 6, height - 1 - 5));
    // The black pen stays set on the painter, and the lines and texts the callers draw next rely
    // on it.
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
    return frame;
}

void DrawMarks(QPainter& painter, const QRect& rect, const std::vector<TGuideLineMark>& marks) {
    for (const TGuideLineMark& mark : marks) {
        painter.drawLine(rect.left(), mark.Y, rect.right(), mark.Y);
        painter.drawText(QRect(QPoint(rect.left(), mark.Y - 20), QPoint(rect.right(), mark.Y + 20)),
                         Qt::AlignCenter | Qt::TextSingleLine, mark.Label);
    }
}

// A text turned by the angle (degrees), centred on the point.
void DrawRotatedText(QPainter& painter, int angle, QPointF centre, const QString& text) {
    painter.save();
    painter.translate(centre);
    // QPainter turns clockwise for positive angles, so the minus sign makes the angle count
    // anticlockwise: 90 reads upwards and 270 downwards.
    painter.rotate(-angle);
    const QRectF box(-1000, -500, 2000, 1000);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

QSpinBox* RatioSpin(QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    // No negative band can be entered, which keeps the running sum in GuideLineMarks between 0 and
    // the total.
    spin->setRange(0, 1000);
    return spin;
}

// A column of line names with a spin between each two, and the preview beside them.
QGroupBox* RatioGroup(const QString& title, const QStringList& names, const std::vector<QSpinBox*>& spins,
                      QWidget* preview, QWidget* parent, QLayout* above = nullptr) {
    // Expects one name more than spins: name i goes to row 2i and spin i to row 2i + 1, so three
    // names and two spins fill rows 0 to 4. Once the layouts hang together under the group, Qt
    // makes the group the parent of the spins and the preview, although the form created them.
    auto* group = new QGroupBox(title, parent);
    auto* outer = new QVBoxLayout(group);
    if (above) outer->addLayout(above);
    auto* row = new QHBoxLayout;
    auto* column = new QGridLayout;
    for (int i = 0; i < names.size(); ++i) {
        auto* name = new QLabel(names[i], group);
        column->addWidget(name, 2 * i, 0);
        if (i < int(spins.size())) {
            column->addWidget(spins[size_t(i)], 2 * i + 1, 0);
            name->setBuddy(spins[size_t(i)]);
        }
    }
    column->setRowStretch(2 * int(names.size()), 1);
    row->addLayout(column);
    row->addWidget(preview, 1);
    outer->addLayout(row);
    return group;
}

} // namespace

// Each mark is the lower border of its band, so the last band needs no entry, yet its size has to
// be counted in total. For bands 24, 12, 20 and 14 with a total of 80, between 0 and 160, the
// running sums 24, 36, 56 and 70 give lines at 48, 72, 112 and 140.
std::vector<TGuideLineMark> GuideLineMarks(int32_t top, int32_t bottom,
                                           const std::vector<std::pair<int32_t, QString>>& bands, int32_t total) {
    std::vector<TGuideLineMark> marks;
    int64_t sum = 0;
    for (const auto& [value, label] : bands) {
        // An empty band would put its line on top of the one before, so only the earlier label is
        // kept.
        if (value == 0) continue;
        sum += value;
        // A sum equal to the total means that the bands further down are empty and the line would
        // fall on the bottom edge. With bands of 0 or more, a total of 0 never gets this far, as
        // each band was skipped above, so the division below has a divisor other than 0.
        if (sum == 0 || sum == total) continue;
        const double y = top + double(Round(double(sum) / total * (bottom - top)));
        marks.push_back({int32_t(y), label});
    }
    return marks;
}

void DrawPagePreview(QPainter& painter, int width, int height, const TPositioningValues& v) {
    const QRect frame = PreviewFrame(painter, width, height);
    const int32_t total = v.PageRatioTopHeader + v.PageRatioHeaderBottom;
    DrawMarks(painter, frame,
              GuideLineMarks(frame.top(), frame.bottom(), {{v.PageRatioTopHeader, QStringLiteral("Header")}}, total));
}

void DrawCellPreview(QPainter& painter, int width, int height, const TPositioningValues& v) {
    QRect rect = PreviewFrame(painter, width, height);
    // With cpNoCaption this test fails, and the whole frame is left to the guide lines.
    if (v.CellCaptionPosition >= cpTop && v.CellCaptionPosition < cpNoCaption) {
        // The preview rounds to whole percent: 20.0 gives 0.2, and a rectangle 150 pixels high
        // then has a band of 30 pixels. The template itself receives the value with its decimal.
        const double part = double(Round(v.CellRatioCaption)) / 100.0;
        const bool across = v.CellCaptionPosition == cpTop || v.CellCaptionPosition == cpBottom;
        const int size = int(Round(part * (across ? rect.height() : rect.width())));
        // Band and rect begin as the same frame; each case moves one edge of both to the same
        // dividing line, so that band covers the caption and rect what is left for the guide
        // lines.
        QRect band = rect;
        int angle = 0;
        switch (v.CellCaptionPosition) {
        case cpTop:
            band.setBottom(rect.top() + size);
            rect.setTop(rect.top() + size);
            painter.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
            break;
        case cpLeft:
            band.setRight(rect.left() + size);
            rect.setLeft(rect.left() + size);
            painter.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom());
            angle = 90;
            break;
        case cpBottom:
            band.setTop(rect.bottom() - size);
            rect.setBottom(rect.bottom() - size);
            painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
            break;
        case cpRight:
            band.setLeft(rect.right() - size);
            rect.setRight(rect.right() - size);
            painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
            angle = 270;
            break;
        }
        DrawRotatedText(painter, angle, QRectF(band).center(), QStringLiteral("Caption"));
    }
    // The marks spread over rect as the caption left it, so a caption at the top or bottom
    // squeezes them together, while one at a side only shortens them.
    const int32_t total = v.CellRatioHeaderAscender + v.CellRatioAscenderxHeight + v.CellRatioxHeightBaseline +
                          v.CellRatioBaselineDescender + v.CellRatioDescenderBottom;
    DrawMarks(painter, rect,
              GuideLineMarks(rect.top(), rect.bottom(),
                             {{v.CellRatioHeaderAscender, QStringLiteral("Ascender")},
                              {v.CellRatioAscenderxHeight, QStringLiteral("x-Height")},
                              {v.CellRatioxHeightBaseline, QStringLiteral("Baseline")},
                              {v.CellRatioBaselineDescender, QStringLiteral("Descender")}},
                             total));
}

TGuidelineRatioForm::TGuidelineRatioForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Positioning"));
    edPageRatioTopHeader = RatioSpin(this);
    edPageRatioHeaderBottom = RatioSpin(this);
    edRatioCaption = new QDoubleSpinBox(this);
    edRatioCaption->setRange(0, 100);
    edRatioCaption->setDecimals(1);
    cbCaptionPosition = new QComboBox(this);
    // The item's index is used directly as CellCaptionPosition, so the order here has to match the
    // cp constants, with "None" last as cpNoCaption.
    cbCaptionPosition->addItems({QStringLiteral("Top"), QStringLiteral("Left"), QStringLiteral("Bottom"),
                                 QStringLiteral("Right"), QStringLiteral("None")});
    edRatioHeaderAscender = RatioSpin(this);
    edRatioAscenderxHeight = RatioSpin(this);
    edRatioxHeightBaseline = RatioSpin(this);
    edRatioBaselineDescender = RatioSpin(this);
    edRatioDescenderBottom = RatioSpin(this);
    // The function asks for Values at each paint, so a preview needs only an update call to follow
    // the controls, and no copy of the numbers can go stale.
    pbPagePreview = new TPaintBox([this](QPainter& p, int w, int h) { DrawPagePreview(p, w, h, Values()); }, this);
    pbCellPreview = new TPaintBox([this](QPainter& p, int w, int h) { DrawCellPreview(p, w, h, Values()); }, this);

    auto* captionRow = new QHBoxLayout;
    auto* captionLabel = new QLabel(QStringLiteral("Caption"), this);
    captionLabel->setBuddy(edRatioCaption);
    captionRow->addWidget(captionLabel);
    captionRow->addWidget(edRatioCaption);
    captionRow->addWidget(cbCaptionPosition);
    captionRow->addStretch(1);

    QGroupBox* page = RatioGroup(QStringLiteral(" Page Ratios "),
                                 {QStringLiteral("Top"), QStringLiteral("Header"), QStringLiteral("Bottom")},
                                 {edPageRatioTopHeader, edPageRatioHeaderBottom}, pbPagePreview, this);
    QGroupBox* cell = RatioGroup(QStringLiteral(" Cell Ratios "),
                                 {QStringLiteral("Top"), QStringLiteral("Ascender"), QStringLiteral("x-Height"),
                                  QStringLiteral("Baseline"), QStringLiteral("Descender"), QStringLiteral("Bottom")},
                                 {edRatioHeaderAscender, edRatioAscenderxHeight, edRatioxHeightBaseline,
                                  edRatioBaselineDescender, edRatioDescenderBottom},
                                 pbCellPreview, this, captionRow);

    btnDefault = new QPushButton(QStringLiteral("&Revert to Default"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    // OK and Cancel just end the dialog with a result; the template changes only when Finalize is
    // called.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { Q_EMIT HelpRequested(kHelpContext); });
    connect(btnDefault, &QPushButton::clicked, this, [this] { btnDefaultClick(); });

    auto* groups = new QHBoxLayout;
    groups->addWidget(page);
    groups->addWidget(cell);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnDefault);
    bottom->addStretch(1);
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    for (QSpinBox* spin : {edPageRatioTopHeader, edPageRatioHeaderBottom})
        connect(spin, &QSpinBox::valueChanged, pbPagePreview, qOverload<>(&QWidget::update));
    for (QSpinBox* spin : {edRatioHeaderAscender, edRatioAscenderxHeight, edRatioxHeightBaseline,
                           edRatioBaselineDescender, edRatioDescenderBottom})
        connect(spin, &QSpinBox::valueChanged, pbCellPreview, qOverload<>(&QWidget::update));
    connect(edRatioCaption, &QDoubleSpinBox::valueChanged, pbCellPreview, qOverload<>(&QWidget::update));
    connect(cbCaptionPosition, &QComboBox::currentIndexChanged, pbCellPreview, qOverload<>(&QWidget::update));

    // The tab order follows the page from top to bottom.
    setTabOrder(edPageRatioTopHeader, edPageRatioHeaderBottom);
    setTabOrder(edPageRatioHeaderBottom, edRatioCaption);
    setTabOrder(edRatioCaption, cbCaptionPosition);
    setTabOrder(cbCaptionPosition, edRatioHeaderAscender);
    setTabOrder(edRatioHeaderAscender, edRatioAscenderxHeight);
    setTabOrder(edRatioAscenderxHeight, edRatioxHeightBaseline);
    setTabOrder(edRatioxHeightBaseline, edRatioBaselineDescender);
    setTabOrder(edRatioBaselineDescender, edRatioDescenderBottom);
    setTabOrder(edRatioDescenderBottom, btnDefault);
}

TPositioningValues TGuidelineRatioForm::Values() const {
    TPositioningValues v;
    v.PageRatioTopHeader = edPageRatioTopHeader->value();
    v.PageRatioHeaderBottom = edPageRatioHeaderBottom->value();
    v.CellRatioCaption = edRatioCaption->value();
    v.CellCaptionPosition = cbCaptionPosition->currentIndex();
    v.CellRatioHeaderAscender = edRatioHeaderAscender->value();
    v.CellRatioAscenderxHeight = edRatioAscenderxHeight->value();
    v.CellRatioxHeightBaseline = edRatioxHeightBaseline->value();
    v.CellRatioBaselineDescender = edRatioBaselineDescender->value();
    v.CellRatioDescenderBottom = edRatioDescenderBottom->value();
    return v;
}

void TGuidelineRatioForm::SetValues(const TPositioningValues& v) {
    // The controls may alter what they are given: a ratio of 1200 becomes 1000, and a caption
    // ratio of 12.34 becomes 12.3, so Values can return something other than v.
    edPageRatioTopHeader->setValue(v.PageRatioTopHeader);
    edPageRatioHeaderBottom->setValue(v.PageRatioHeaderBottom);
    edRatioCaption->setValue(v.CellRatioCaption);
    // An unknown position moves to the nearest valid item, for example -1 to the first and
    // anything above cpNoCaption to "None"; otherwise the combo box would have no selection and
    // Values would return -1.
    cbCaptionPosition->setCurrentIndex(std::clamp(v.CellCaptionPosition, 0, int32_t(cpNoCaption)));
    edRatioHeaderAscender->setValue(v.CellRatioHeaderAscender);
    edRatioAscenderxHeight->setValue(v.CellRatioAscenderxHeight);
    edRatioxHeightBaseline->setValue(v.CellRatioxHeightBaseline);
    edRatioBaselineDescender->setValue(v.CellRatioBaselineDescender);
    edRatioDescenderBottom->setValue(v.CellRatioDescenderBottom);
    // Setting a control to the value it already has sends no signal, so both repaints are asked
    // for here. Qt paints later from the event loop and merges the requests, so the half-filled
    // state in between is not drawn.
    pbPagePreview->update();
    pbCellPreview->update();
}

void TGuidelineRatioForm::Initialize() {
    if (!TheFontTemplate) return;
    const bool editable = !TheFontTemplate->ReadOnly;
    for (QWidget* w : std::initializer_list<QWidget*>{
             edPageRatioTopHeader, edPageRatioHeaderBottom, edRatioCaption, cbCaptionPosition, edRatioHeaderAscender,
             edRatioAscenderxHeight, edRatioxHeightBaseline, edRatioBaselineDescender, edRatioDescenderBottom,
             btnDefault})
        w->setEnabled(editable);
    const TFontTemplate& t = *TheFontTemplate;
    // The values are matched by position with the fields of TPositioningValues. All but the
    // caption ratio are int32_t there, so an exchanged pair would still compile.
    SetValues({t.PageRatioTopHeader, t.PageRatioHeaderBottom, t.CellRatioCaption, t.CellCaptionPosition,
               t.CellRatioHeaderAscender, t.CellRatioAscenderxHeight, t.CellRatioxHeightBaseline,
               t.CellRatioBaselineDescender, t.CellRatioDescenderBottom});
}

void TGuidelineRatioForm::Finalize() {
    if (!TheFontTemplate) return;
    const TPositioningValues v = Values();
    TFontTemplate& t = *TheFontTemplate;
    t.PageRatioTopHeader = v.PageRatioTopHeader;
    t.PageRatioHeaderBottom = v.PageRatioHeaderBottom;
    t.CellRatioCaption = v.CellRatioCaption;
    t.CellCaptionPosition = v.CellCaptionPosition;
    t.CellRatioHeaderAscender = v.CellRatioHeaderAscender;
    t.CellRatioAscenderxHeight = v.CellRatioAscenderxHeight;
    t.CellRatioxHeightBaseline = v.CellRatioxHeightBaseline;
    t.CellRatioBaselineDescender = v.CellRatioBaselineDescender;
    t.CellRatioDescenderBottom = v.CellRatioDescenderBottom;
}

void TGuidelineRatioForm::btnDefaultClick() {
    // The proportions of a cleared template.
    const TFontTemplate cleared;
    // Only the controls and previews change; the template keeps its values until Finalize. The
    // order again has to be that of the fields in TPositioningValues.
    SetValues({cleared.PageRatioTopHeader, cleared.PageRatioHeaderBottom, cleared.CellRatioCaption,
               cleared.CellCaptionPosition, cleared.CellRatioHeaderAscender, cleared.CellRatioAscenderxHeight,
               cleared.CellRatioxHeightBaseline, cleared.CellRatioBaselineDescender,
               cleared.CellRatioDescenderBottom});
}

} // namespace vellumite
