/*
 * Builds a frame that shows one page with zoom, rotate and copy commands, or a hint text while
 * there is no page. Zoom choices go to ppTemplateCompleted, which holds the zoom, and then through
 * OwnerUpdateGUI back to UpdateGUI, which sets the controls from the preview's current state. An
 * owner can take over parts of this path through hooks: with OnOwnerUpdateGUI set, the owner has
 * to call UpdateGUI itself. TemplateImage may be null, and the commands check for that before
 * using it.
 */
#include "app/preview_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "app/application_settings.h"
#include "app/template_preview.h"
#include "generator/page_images.h"
#include "platform/bitmap32.h"

namespace vellumite {

namespace {

// The paper of the completed preview: A4 at 96 pixels per inch (794 x 1123 pixels),
// in hundredths of a millimetre.
constexpr int32_t kPaperWidth = 794 * 2540 / 96;
// Multiplying before the integer division keeps the precision: the sides come to 21007 and 29712.
// Dividing first would give 26 per pixel and a paper of only 20644 by 29198.
constexpr int32_t kPaperHeight = 1123 * 2540 / 96;

// The order has to match the first five items of the zoom combo box, as ZoomChosen uses the item's
// index here; indexes 5 and 6 are the two fits.
const int32_t kZoomItems[] = {400, 200, 100, 50, 10};

// Tool bars side by side while the width allows, else each on a row of its own, so
// no command ever hides behind a bar's overflow button.
class TToolBarRows : public QWidget {
public:
    explicit TToolBarRows(QWidget* aParent) : QWidget(aParent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void AddBar(QToolBar* aBar) {
        aBar->setParent(this);
        fBars.push_back(aBar);
        updateGeometry();
    }
    QSize sizeHint() const override {
        QSize size;
        for (const QToolBar* bar : fBars)
            size = QSize(size.width() + bar->sizeHint().width(), std::max(size.height(), bar->sizeHint().height()));
        return size;
    }
    QSize minimumSizeHint() const override {
        // The least width is that of the widest bar, as each bar can then have a row of its own;
        // the height follows from Arrange at that width.
        int width = 0;
        for (const QToolBar* bar : fBars) width = std::max(width, bar->sizeHint().width());
        return QSize(width, heightForWidth(width));
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int aWidth) const override { return Arrange(aWidth, false); }

protected:
    void resizeEvent(QResizeEvent* aEvent) override {
        QWidget::resizeEvent(aEvent);
        Arrange(width(), true);
    }
    bool event(QEvent* aEvent) override {
        // A bar's contents changed: its size hint did too.
        if (aEvent->type() == QEvent::LayoutRequest) {
            // The outer layout is told to ask for the height again. If the widget's own size stays
            // the same, no resizeEvent follows, so the bars are placed here as well.
            updateGeometry();
            Arrange(width(), true);
        }
        return QWidget::event(aEvent);
    }

private:
    // The height the bars take in aWidth; places them when aPlace.
    int Arrange(int aWidth, bool aPlace) const {
        // Two bars of 200 and 150 pixels, each 30 high, fit in one row at a width of 400 and give
        // 30; at 300 the second moves to 0, 30 and the result is 60. Measuring and placing share
        // this code, so the reserved height matches the rows.
        int x = 0, y = 0, rowHeight = 0;
        for (QToolBar* bar : fBars) {
            const QSize size = bar->sizeHint();
            // The x > 0 test keeps a bar wider than the whole row at the row's start instead of
            // opening an empty row before it; its width is then cut to aWidth below.
            if (x > 0 && x + size.width() > aWidth) {
                x = 0;
                y += rowHeight;
                rowHeight = 0;
            }
            if (aPlace) bar->setGeometry(x, y, std::min(size.width(), std::max(aWidth - x, 0)), size.height());
            x += size.width();
            rowHeight = std::max(rowHeight, size.height());
        }
        return y + rowHeight;
    }
    std::vector<QToolBar*> fBars;
};

QToolBar* NewTextToolBar(QWidget* aParent) {
    auto* bar = new QToolBar(aParent);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return bar;
}

} // namespace

QImage PageImageOf(const TBitmap32& aBitmap) {
    if (aBitmap.Empty()) return QImage();
    // QImage only wraps the bitmap's memory here; copy gives the result its own pixels, so it
    // stays valid after the bitmap changes or goes away.
    return QImage(reinterpret_cast<const uchar*>(aBitmap.Bits()), aBitmap.Width(), aBitmap.Height(),
                  qsizetype(aBitmap.Width()) * 4, QImage::Format_ARGB32)
        .copy();
}

QImage PageImageOf(const TPackedPage& aPage) {
    if (aPage.Empty()) return QImage();
    QImage image(aPage.Width(), aPage.Height(), QImage::Format_ARGB32);
    if (image.isNull()) return image;
    // Unpacks straight into the image one row at a time, so no second full-size bitmap is needed
    // in between.
    for (int32_t y = 0; y < aPage.Height(); ++y) aPage.UnpackRows(y, 1, reinterpret_cast<TColor32*>(image.scanLine(y)));
    return image;
}

TFramePreview::TFramePreview(QWidget* AOwner) : QWidget(AOwner) {
    gbCompletedTemplatePreview = new QGroupBox(QStringLiteral(" Preview "), this);
    auto* bars = new TToolBarRows(gbCompletedTemplatePreview);
    tbCompletedTemplate = NewTextToolBar(bars);
    tbCompletedTemplatePage = NewTextToolBar(bars);
    bars->AddBar(tbCompletedTemplate);
    bars->AddBar(tbCompletedTemplatePage);

    auto* fits = new QActionGroup(this);
    btnCompletedTemplateFitWidth = tbCompletedTemplate->addAction(QStringLiteral("Fit Width"));
    btnCompletedTemplateFitPage = tbCompletedTemplate->addAction(QStringLiteral("Fit Page"));
    for (QAction* action : {btnCompletedTemplateFitWidth, btnCompletedTemplateFitPage}) {
        action->setCheckable(true);
        fits->addAction(action);
    }
    // Neither button is checked at a plain percentage, which a strictly exclusive group would not
    // allow.
    fits->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    tbCompletedTemplate->addSeparator();
    cbPrintPreviewCompletedZoom = new QComboBox(tbCompletedTemplate);
    cbPrintPreviewCompletedZoom->setEditable(true);
    cbPrintPreviewCompletedZoom->setInsertPolicy(QComboBox::NoInsert);
    cbPrintPreviewCompletedZoom->addItems({QStringLiteral("400%"), QStringLiteral("200%"), QStringLiteral("100%"),
                                           QStringLiteral("50%"), QStringLiteral("10%"), QStringLiteral("Fit Width"),
                                           QStringLiteral("Fit Page")});
    // Clearing the index also empties the edit text, so the text has to be set after it.
    cbPrintPreviewCompletedZoom->setCurrentIndex(-1);
    cbPrintPreviewCompletedZoom->setEditText(QStringLiteral("100%"));
    cbPrintPreviewCompletedZoom->setToolTip(QStringLiteral("Zoom"));
    cbPrintPreviewCompletedZoom->lineEdit()->installEventFilter(this);
    tbCompletedTemplate->addWidget(cbPrintPreviewCompletedZoom);
    btnCompletedTemplateRotate180 = tbCompletedTemplatePage->addAction(QStringLiteral("Rotate 180 Degrees"));
    tbCompletedTemplatePage->addSeparator();
    btnCompletedTemplateCopy = tbCompletedTemplatePage->addAction(QStringLiteral("Copy"));
    btnCompletedTemplateCopy->setToolTip(QStringLiteral("Copy the page to the clipboard"));

    QzkPanel3 = new QWidget(gbCompletedTemplatePreview);
    QzkPanel3->setBackgroundRole(QPalette::Dark);
    QzkPanel3->setAutoFillBackground(true);
    lblCompletedTemplateInfo =
        new QLabel(QStringLiteral("No completed template. Click Scan or Load button."), QzkPanel3);
    lblCompletedTemplateInfo->setAlignment(Qt::AlignCenter);
    lblCompletedTemplateInfo->setWordWrap(true);
    ppTemplateCompleted = new TTemplatePreview(QzkPanel3);
    ppTemplateCompleted->SetPaperSize(kPaperWidth, kPaperHeight);
    auto* stack = new QStackedLayout(QzkPanel3);
    // StackAll does not hide the widget that is not current, so UpdateGUI can decide by itself
    // which of the two is visible.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->addWidget(ppTemplateCompleted);
    stack->addWidget(lblCompletedTemplateInfo);

    auto* groupLayout = new QVBoxLayout(gbCompletedTemplatePreview);
    groupLayout->addWidget(bars);
    groupLayout->addWidget(QzkPanel3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gbCompletedTemplatePreview);

    connect(btnCompletedTemplateFitWidth, &QAction::triggered, this, [this] {
        ppTemplateCompleted->SetZoomState(zsZoomToWidth);
        OwnerUpdateGUI();
    });
    connect(btnCompletedTemplateFitPage, &QAction::triggered, this, [this] {
        ppTemplateCompleted->SetZoomState(zsZoomToFit);
        OwnerUpdateGUI();
    });
    connect(cbPrintPreviewCompletedZoom, &QComboBox::activated, this, [this](int aIndex) { ZoomChosen(aIndex); });
    connect(btnCompletedTemplateRotate180, &QAction::triggered, this, [this] { Rotate(); });
    connect(btnCompletedTemplateCopy, &QAction::triggered, this, [this] { Copy(); });
    connect(ppTemplateCompleted, &TTemplatePreview::ZoomChanged, this, [this] { OwnerUpdateGUI(); });

    // Comes last because it touches the actions, the combo box, the preview and the label; the
    // frame starts with the hint shown and the commands disabled.
    UpdateGUI(false);
}

void TFramePreview::setTitle(const QString& aTitle) { gbCompletedTemplatePreview->setTitle(aTitle); }

void TFramePreview::OwnerUpdateGUI() {
    if (OnOwnerUpdateGUI) OnOwnerUpdateGUI();
    else UpdateGUI(TemplateImage && !TemplateImage->Empty());
}

void TFramePreview::UpdateGUI(bool aValid) {
    // While the user is typing a zoom, the text is left alone so that an update does not overwrite
    // it.
    if (!cbPrintPreviewCompletedZoom->lineEdit()->hasFocus())
        cbPrintPreviewCompletedZoom->setEditText(QString::number(ppTemplateCompleted->Zoom()) + QLatin1Char('%'));
    // A click toggles the button by itself, even off when it was already checked; this puts the
    // check mark back to the real zoom state.
    btnCompletedTemplateFitWidth->setChecked(ppTemplateCompleted->ZoomState() == zsZoomToWidth);
    btnCompletedTemplateFitPage->setChecked(ppTemplateCompleted->ZoomState() == zsZoomToFit);
    for (QAction* action : {btnCompletedTemplateFitWidth, btnCompletedTemplateFitPage, btnCompletedTemplateRotate180,
                            btnCompletedTemplateCopy})
        action->setEnabled(aValid);
    cbPrintPreviewCompletedZoom->setEnabled(aValid);
    ppTemplateCompleted->setVisible(aValid);
    lblCompletedTemplateInfo->setVisible(!aValid);
}

void TFramePreview::SaveGUI(TAppSettings* aSettings) {
    // A null argument means the global AppSettings; when that is null too, nothing is saved.
    TAppSettings* settings = aSettings ? aSettings : AppSettings;
    if (!settings) return;
    settings->PreviewTemplateCompletedZoom = ppTemplateCompleted->Zoom();
    settings->PreviewTemplateCompletedZoomState = int32_t(ppTemplateCompleted->ZoomState());
}

void TFramePreview::ZoomChosen(int aIndex) {
    if (aIndex >= 0 && aIndex < int(std::size(kZoomItems))) ppTemplateCompleted->SetZoom(kZoomItems[aIndex]);
    else if (aIndex == 5) ppTemplateCompleted->SetZoomState(zsZoomToWidth);
    else if (aIndex == 6) ppTemplateCompleted->SetZoomState(zsZoomToFit);
    cbPrintPreviewCompletedZoom->setCurrentIndex(-1);
    OwnerUpdateGUI();
}

bool TFramePreview::eventFilter(QObject* aWatched, QEvent* aEvent) {
    if (aWatched == cbPrintPreviewCompletedZoom->lineEdit() && aEvent->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(aEvent);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QString text = cbPrintPreviewCompletedZoom->currentText();
            ppTemplateCompleted->SetZoom(ZoomFromText(text, ppTemplateCompleted->Zoom()));
            // UpdateGUI skips the text while the line edit has focus, as it has during typing, so
            // the zoom in effect is written back directly.
            cbPrintPreviewCompletedZoom->setEditText(QString::number(ppTemplateCompleted->Zoom()) + QLatin1Char('%'));
            return true;
        }
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

void TFramePreview::Rotate() {
    // Without a confirm hook the page is turned at once; a hook that returns false leaves it
    // unchanged.
    if (!TemplateImage || (OnConfirmRotate && !OnConfirmRotate())) return;
    TemplateImage->TurnHalfway();
    // The image is already turned here. OnPageRotated replaces the preview's refresh, so its
    // handler has to see to showing the page.
    if (OnPageRotated) OnPageRotated();
    else ppTemplateCompleted->SetPageImage(*TemplateImage);
}

void TFramePreview::Copy() {
    if (!TemplateImage || TemplateImage->Empty()) return;
    QApplication::clipboard()->setImage(PageImageOf(*TemplateImage));
}

} // namespace vellumite
