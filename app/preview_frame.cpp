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

#include "app/application_settings.h"
#include "app/template_preview.h"
#include "platform/bitmap32.h"

namespace vellumite {

namespace {

// The paper of the completed preview: A4 at 96 pixels per inch (794 x 1123 pixels),
// in hundredths of a millimetre.
constexpr int32_t kPaperWidth = 794 * 2540 / 96;
constexpr int32_t kPaperHeight = 1123 * 2540 / 96;

const int32_t kZoomItems[] = {400, 200, 100, 50, 10};

} // namespace

QImage PageImageOf(const TBitmap32& aBitmap) {
    if (aBitmap.Empty()) return QImage();
    return QImage(reinterpret_cast<const uchar*>(aBitmap.Bits()), aBitmap.Width(), aBitmap.Height(),
                  qsizetype(aBitmap.Width()) * 4, QImage::Format_ARGB32)
        .copy();
}

void Rotate180(TBitmap32& aBitmap) {
    if (aBitmap.Empty()) return;
    TColor32* first = aBitmap.Bits();
    std::reverse(first, first + size_t(aBitmap.Width()) * size_t(aBitmap.Height()));
}

TFramePreview::TFramePreview(QWidget* AOwner) : QWidget(AOwner) {
    gbCompletedTemplatePreview = new QGroupBox(QStringLiteral(" Preview "), this);
    tbCompletedTemplate = new QToolBar(gbCompletedTemplatePreview);
    tbCompletedTemplate->setIconSize(QSize(16, 16));
    tbCompletedTemplate->setToolButtonStyle(Qt::ToolButtonTextOnly);

    auto* fits = new QActionGroup(this);
    btnCompletedTemplateFitWidth = tbCompletedTemplate->addAction(QStringLiteral("Fit Width"));
    btnCompletedTemplateFitPage = tbCompletedTemplate->addAction(QStringLiteral("Fit Page"));
    for (QAction* action : {btnCompletedTemplateFitWidth, btnCompletedTemplateFitPage}) {
        action->setCheckable(true);
        fits->addAction(action);
    }
    fits->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    tbCompletedTemplate->addSeparator();
    cbPrintPreviewCompletedZoom = new QComboBox(tbCompletedTemplate);
    cbPrintPreviewCompletedZoom->setEditable(true);
    cbPrintPreviewCompletedZoom->setInsertPolicy(QComboBox::NoInsert);
    cbPrintPreviewCompletedZoom->addItems({QStringLiteral("400%"), QStringLiteral("200%"), QStringLiteral("100%"),
                                           QStringLiteral("50%"), QStringLiteral("10%"), QStringLiteral("Fit Width"),
                                           QStringLiteral("Fit Page")});
    cbPrintPreviewCompletedZoom->setCurrentIndex(-1);
    cbPrintPreviewCompletedZoom->setEditText(QStringLiteral("100%"));
    cbPrintPreviewCompletedZoom->setToolTip(QStringLiteral("Zoom"));
    cbPrintPreviewCompletedZoom->lineEdit()->installEventFilter(this);
    tbCompletedTemplate->addWidget(cbPrintPreviewCompletedZoom);
    tbCompletedTemplate->addSeparator();
    btnCompletedTemplateRotate180 = tbCompletedTemplate->addAction(QStringLiteral("Rotate 180 Degrees"));
    tbCompletedTemplate->addSeparator();
    btnCompletedTemplateCopy = tbCompletedTemplate->addAction(QStringLiteral("Copy"));
    btnCompletedTemplateCopy->setToolTip(QStringLiteral("Copy the page to the clipboard"));

    QzkPanel3 = new QWidget(gbCompletedTemplatePreview);
    QzkPanel3->setBackgroundRole(QPalette::Dark);
    QzkPanel3->setAutoFillBackground(true);
    lblCompletedTemplateInfo =
        new QLabel(QStringLiteral("No completed template. Click Scan or Load button."), QzkPanel3);
    lblCompletedTemplateInfo->setAlignment(Qt::AlignCenter);
    ppTemplateCompleted = new TTemplatePreview(QzkPanel3);
    ppTemplateCompleted->SetPaperSize(kPaperWidth, kPaperHeight);
    auto* stack = new QStackedLayout(QzkPanel3);
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->addWidget(ppTemplateCompleted);
    stack->addWidget(lblCompletedTemplateInfo);

    auto* groupLayout = new QVBoxLayout(gbCompletedTemplatePreview);
    groupLayout->addWidget(tbCompletedTemplate);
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

    UpdateGUI(false);
}

void TFramePreview::setTitle(const QString& aTitle) { gbCompletedTemplatePreview->setTitle(aTitle); }

void TFramePreview::OwnerUpdateGUI() {
    if (OnOwnerUpdateGUI) OnOwnerUpdateGUI();
    else UpdateGUI(TemplateImage && !TemplateImage->Empty());
}

void TFramePreview::UpdateGUI(bool aValid) {
    if (!cbPrintPreviewCompletedZoom->lineEdit()->hasFocus())
        cbPrintPreviewCompletedZoom->setEditText(QString::number(ppTemplateCompleted->Zoom()) + QLatin1Char('%'));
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
            cbPrintPreviewCompletedZoom->setEditText(QString::number(ppTemplateCompleted->Zoom()) + QLatin1Char('%'));
            return true;
        }
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

void TFramePreview::Rotate() {
    if (!TemplateImage) return;
    Rotate180(*TemplateImage);
    if (OnPageRotated) OnPageRotated();
    else ppTemplateCompleted->SetPageImage(PageImageOf(*TemplateImage));
}

void TFramePreview::Copy() {
    if (!TemplateImage || TemplateImage->Empty()) return;
    QApplication::clipboard()->setImage(PageImageOf(*TemplateImage));
}

} // namespace vellumite
