/*
 * Generates a font on a worker thread while a modal dialog shows how far it is. Initialize builds
 * the worker and connects its handlers, the first show event starts it, and its reports then
 * update the labels, the bar and the cell strip. After a run without errors an optional preview
 * export follows on a second thread, and Completed closes the dialog; after an error or on Cancel,
 * Button1Click does. AllowClose holds back done and closeEvent until one of these two sets it.
 * fInProgress pairs the begin and end of the progress report, which goes through the shared
 * progress object when there is one.
 */
#include "app/generation_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/form_helpers.h"
#include "app/progress_dialog.h"
#include "generator/template_to_font_worker.h"
#include "io/font_export_threads.h"
#include "platform/bitmap32.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "platform/threads.h"
#include "platform/numeric.h"

namespace vellumite {

namespace {

// The strip's design size at 96 dpi.
constexpr int kStripWidth = 381;
constexpr int kStripHeight = 109;
constexpr QRgb kWhite = 0xFFFFFFFFu;

QFrame* Bevel(QWidget* aParent) {
    auto* frame = new QFrame(aParent);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

// A count of zero or less gives an empty text, which lets TimeLeftTextOf leave that unit out.
QString CountText(int64_t aCount, const char* aOne, const char* aMany) {
    if (aCount <= 0) return QString();
    return Format(QString::fromLatin1(aCount == 1 ? aOne : aMany), {int32_t(aCount)});
}

// The cell as a picture (sharing its pixels; valid while the cell is).
QImage CellImage(const TBitmap32& aCell) {
    return QImage(reinterpret_cast<const uchar*>(aCell.Bits()), aCell.Width(), aCell.Height(),
                  qsizetype(aCell.Width()) * 4, QImage::Format_ARGB32);
}

} // namespace

QString FirstLine(const QString& aText) {
    qsizetype end = 0;
    while (end < aText.size() && aText[end] != QLatin1Char('\r') && aText[end] != QLatin1Char('\n')) ++end;
    return aText.left(end);
}

// Whole seconds are split into minutes and seconds: 125000 ms gives 125 s, so "About 2 minutes and
// 5 seconds remaining." For 60000 ms the seconds part is empty, and trimming removes the space
// left behind "1 minute".
QString TimeLeftTextOf(int64_t aMilliseconds) {
    const int64_t totalSeconds = aMilliseconds > 0 ? aMilliseconds / 1000 : 0;
    QString minutes = CountText(totalSeconds / 60, "%d minute", "%d minutes");
    const QString seconds = CountText(totalSeconds % 60, "%d second", "%d seconds");
    if (minutes.isEmpty() && seconds.isEmpty()) return QString();
    if (!minutes.isEmpty() && !seconds.isEmpty()) minutes += QStringLiteral(" and");
    return Format(QStringLiteral("About %s remaining."), {(minutes + QLatin1Char(' ') + seconds).trimmed()});
}

// Assumes that the rest goes at the pace so far. At 10000 ms with 20 of 100 done the estimate is
// 10000 × 80 / 20 + 1 = 40001, which is only remembered, so the text is empty. At 12000 ms with 25
// done it is 36001; averaged with 40001 that is 38001, shown as 38 seconds.
QString TimeLeftText(uint32_t aElapsed, int32_t aCurrent, int32_t aTotal, int64_t& aTimeToGoPrev) {
    if (aTotal <= 0) return QString();
    const double done = double(aCurrent) / double(aTotal);
    int64_t shown = 0;
    // Besides waiting for a steadier pace, this keeps aCurrent above zero for the division below.
    if (done > 0.05) {
        // The time so far, spread over the part still to do. (A fixed 20 seconds added to
        // the time so far made a 3-second job read "About 2 minutes and 11 seconds".)
        const int64_t product = int64_t(aElapsed) * int64_t(aTotal - aCurrent);
        // The added millisecond keeps the estimate above zero even when nothing is left to do, as
        // zero in aTimeToGoPrev means that there is no earlier estimate.
        const int64_t estimate = Round(double(product) / double(aCurrent)) + 1;
        if (aTimeToGoPrev > 0) shown = (estimate + aTimeToGoPrev) / 2;
        // The raw estimate is kept, not the average shown, so each report is smoothed with one
        // earlier estimate and older ones drop out.
        aTimeToGoPrev = estimate;
    }
    const QString text = TimeLeftTextOf(shown);
    if (!text.isEmpty()) return text;
    return done > 0.25 ? QStringLiteral("Almost done...") : QString();
}

void AddCellToStrip(QImage& aStrip, const TBitmap32& aCell) {
    if (aStrip.isNull() || aCell.Height() <= 0) return;
    float scale = float(aStrip.height()) / float(aCell.Height());
    int scratchWidth = int(std::trunc(float(aCell.Width()) * scale));
    int scratchHeight = aStrip.height();
    if (aStrip.width() < scratchWidth) {
        aStrip.fill(kWhite);
        scale = float(aStrip.width()) / float(aCell.Width());
        scratchWidth = aStrip.width();
        scratchHeight = int(std::trunc(float(aCell.Height()) * scale));
    }
    // A cell without width, or one so narrow that its scaled width truncates to zero, leaves the
    // strip as it was.
    if (aCell.Width() <= 0 || scratchWidth <= 0) return;
    QImage scratch(scratchWidth, scratchHeight, QImage::Format_ARGB32);
    // The cell is drawn over white, so its transparent pixels come out white in the strip.
    scratch.fill(kWhite);
    {
        QPainter painter(&scratch);
        // Without smoothing the scaled cell keeps hard pixel edges and gains no in-between
        // colours.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.scale(scale, scale);
        painter.drawImage(QPointF(0, 0), CellImage(aCell));
    }
    // Move the strip left by the new cell's width and put the cell at its right end.
    const QImage previous = aStrip.copy();
    // The shift reads from the copy because source and target overlap within the same image.
    QPainter painter(&aStrip);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(-scratchWidth, 0, previous);
    painter.fillRect(aStrip.width() - scratchWidth, 0, scratchWidth, aStrip.height(), QColor(kWhite));
    painter.drawImage(aStrip.width() - scratchWidth, 0, scratch);
}

TGenerateOutlinesForm::TGenerateOutlinesForm(QWidget* AOwner, TApplicationProgress* aApplicationProgress)
    : QDialog(AOwner), fApplicationProgress(aApplicationProgress) {
    ApplyFormFont(this);
    setWindowTitle(QStringLiteral("Generating Font"));
    // No title-bar buttons: only the button below ends the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    const int ppi = FormPPI(this);
    Bevel3 = Bevel(this);
    imCells = new QLabel(Bevel3);
    imCells->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imCells->setFixedSize(ScaleFrom96(kStripWidth, ppi), ScaleFrom96(kStripHeight, ppi));
    // The strip image has the label's size in pixels, so AddCellToStrip scales cells to the size
    // they are shown at.
    fCells = QImage(imCells->size(), QImage::Format_ARGB32);
    fCells.fill(kWhite);
    imCells->setPixmap(QPixmap::fromImage(fCells));

    Bevel2 = Bevel(this);
    Bevel1 = Bevel(this);
    lblInfo = new QLabel(Bevel2);
    lblInfo->setTextFormat(Qt::PlainText);
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblInfo->setMinimumSize(ScaleFrom96(373, ppi), ScaleFrom96(47, ppi));
    lblTimeLeft = new QLabel(Bevel2);
    lblTimeLeft->setTextFormat(Qt::PlainText);
    lblTimeLeft->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblTimeLeft->setMinimumHeight(ScaleFrom96(20, ppi));
    ProgressBar1 = new QProgressBar(Bevel2);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    Button1 = new QPushButton(QStringLiteral("Cancel"), this);
    // Keeps Enter from pressing Cancel through the dialog's default-button handling.
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    auto* cells = new QVBoxLayout(Bevel3);
    cells->addWidget(imCells, 0, Qt::AlignCenter);
    auto* info = new QVBoxLayout(Bevel2);
    info->addWidget(lblInfo, 1);
    info->addWidget(lblTimeLeft);
    info->addWidget(ProgressBar1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    // Ties the dialog to the layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(Bevel3);
    layout->addWidget(Bevel2, 1);
    layout->addLayout(buttons);
    delete Bevel1;  // the progress bar shares the message's frame
    Bevel1 = nullptr;

    // Registered last, when the widgets that the listener methods change exist.
    if (fApplicationProgress) fApplicationProgress->AddListener(this);
}

// Leaves the listener list first, so the EndProgress at the end does not call back into a dialog
// being destroyed. The handlers are cleared before each thread is released, since they capture
// this and a run that ends during the wait could still call them.
TGenerateOutlinesForm::~TGenerateOutlinesForm() {
    if (fApplicationProgress) fApplicationProgress->RemoveListener(this);
    if (fPreviewExport) {
        fPreviewExport->SetOnFinished(nullptr);
        // Stops an export still going and waits for it.
        fPreviewExport.reset();
    }
    if (TheTemplateToFontThread) {
        TheTemplateToFontThread->SetOnError(nullptr);
        TheTemplateToFontThread->SetOnFinished(nullptr);
        TheTemplateToFontThread->SetOnProgress(nullptr);
        TheTemplateToFontThread->SetOnCellContent(nullptr);
        // Stops a run still going and waits for it.
        TheTemplateToFontThread.reset();
    }
    // Reached with fInProgress set when the dialog is destroyed without Completed or Button1Click
    // having run; the shared progress object would otherwise stay in progress.
    if (fInProgress && fApplicationProgress) fApplicationProgress->EndProgress();
}

// Builds the worker without starting it; showEvent does that. Threshold, Filter and Settings are
// handed over here, so changing them on the dialog afterwards does not reach the worker. The clock
// for the time estimate also starts here, not when the dialog appears.
void TGenerateOutlinesForm::Initialize() {
    setWindowTitle(Format(QStringLiteral("Generating Font: %s"), {AddSubfamilyStyle(TheFontName, TheFontStyle)}));
    fErrorOccured = false;
    TheTemplateToFontThread =
        std::make_unique<TTemplateToFontThread>(fFontContainer, TheFontTemplate, TheSourceImage, TheSourceImageNames,
                                                TheFontName, TheFontStyle, TheCopyright);
    TTemplateToFontThread& worker = *TheTemplateToFontThread;
    worker.SetOnError([this](TTemplateToFontThread*, int32_t, int32_t, const QString& aMessage) {
        WorkerError(aMessage);
    });
    worker.SetOnFinished([this](TTemplateToFontThread*) { WorkerFinished(); });
    worker.SetOnProgress([this](TTemplateToFontThread*, const QString& aMessage, int32_t aCurrent, int32_t aTotal) {
        WorkerProgress(aMessage, aCurrent, aTotal);
    });
    worker.SetOnCellContent([this](TTemplateToFontThread*, const TBitmap32& aCell) { WorkerCell(aCell); });
    worker.Threshold = Threshold;
    worker.Filter = Filter;
    worker.Settings = Settings;
    fCells.fill(kWhite);
    imCells->setPixmap(QPixmap::fromImage(fCells));
    StartTime = GetTickCount();
    TimeToGoPrev = 0;
}

void TGenerateOutlinesForm::showEvent(QShowEvent* aEvent) {
    QDialog::showEvent(aEvent);
    // A dialog that is hidden and shown again gets another show event, and the worker must start
    // only once. Without Initialize there is no worker, and the dialog merely appears.
    if (fStarted || !TheTemplateToFontThread) return;
    fStarted = true;
    // The generation (and the helper threads it spreads over the processors) runs below
    // this thread, so the dialog, its cell strip and Cancel answer at once however busy
    // the processors are.
    SetThreadPriority(TheTemplateToFontThread->ThreadId(), TThreadPriority::tpLower);
    TheTemplateToFontThread->Start();
    BeginProgress();
}

void TGenerateOutlinesForm::WorkerProgress(const QString& aMessage, int32_t aCurrent, int32_t aTotal) {
    // A report that arrives after an error must not replace the error message or bring back a time
    // estimate.
    if (fErrorOccured) {
        lblTimeLeft->clear();
        return;
    }
    lblInfo->setText(FirstLine(aMessage));
    // Set before SetProgress, which passes fLastAction on when it reports directly to the dialog.
    fLastAction = lblInfo->text();
    // Scales to the bar's range: 30 of 120 on a maximum of 100 gives 25. A total of zero or less
    // leaves the bar where it is.
    if (aTotal > 0) SetProgress(int32_t(std::trunc(double(ProgressBar1->maximum()) * aCurrent / aTotal)));
    // The subtraction is unsigned, so the elapsed time stays right when the 32-bit tick count
    // wraps round.
    lblTimeLeft->setText(TimeLeftText(GetTickCount() - StartTime, aCurrent, aTotal, TimeToGoPrev));
}

void TGenerateOutlinesForm::WorkerCell(const TBitmap32& aCell) {
    AddCellToStrip(fCells, aCell);
    imCells->setPixmap(QPixmap::fromImage(fCells));
}

// Leaves the dialog open and its progress still begun, so the error state stays visible. The
// button keeps its handler under the new caption: closing after an error also runs Button1Click
// and ends with mrCancel.
void TGenerateOutlinesForm::WorkerError(const QString& aMessage) {
    fErrorOccured = true;
    Button1->setText(QStringLiteral("&Close"));
    lblInfo->setText(FirstLine(aMessage));
    fLastAction = lblInfo->text();
    SetProgress(100);
    SetProgressState(apsError);
}

// After an error this does nothing, which keeps the message on screen. Otherwise it closes at once
// or starts the preview export, whose end closes the dialog.
void TGenerateOutlinesForm::WorkerFinished() {
    if (fErrorOccured) return;
    if (PreviewFamily.isEmpty() || !fFontContainer) {
        Completed();
        return;
    }
    // The preview font is exported on a worker of its own, so this thread only has to
    // register its bytes afterwards; the dialog closes when it is done.
    try {
        fPreviewExport = NewPreviewExportThread(fFontContainer, PreviewFamily, PreviewAutoCharRanges);
    } catch (const std::exception&) {
        // The font itself is finished, so an export that cannot be set up still ends with mrOK,
        // just without preview bytes.
        Completed();
        return;
    }
    fPreviewExport->SetOnFinished([this](TProgressThreadEx*, TProgressThreadState aState, const QString&) {
        // Only a completed export hands over its bytes; any other end state leaves them empty, and
        // the dialog closes with mrOK either way.
        if (aState == tfCompleted) fPreviewFontBytes = fPreviewExport->Stream().Bytes();
        Completed();
    });
    SetThreadPriority(fPreviewExport->ThreadId(), TThreadPriority::tpLower);
    fPreviewExport->Start();
}

void TGenerateOutlinesForm::Completed() {
    EndProgress();
    // Has to be set before done, which returns without closing while it is false.
    AllowClose = true;
    done(mrOK);
}

// Serves both Cancel and Close. Disabling the button first makes reject ignore Esc during the
// wait. The finish handlers are removed before the threads are told to stop, as otherwise a run
// that ends meanwhile would reach Completed and close with mrOK. A worker that was never started
// is not waited for.
void TGenerateOutlinesForm::Button1Click() {
    Button1->setEnabled(false);
    AllowClose = true;
    EndProgress();
    if (TheTemplateToFontThread) {
        TTemplateToFontThread& worker = *TheTemplateToFontThread;
        worker.SetOnError(nullptr);
        worker.SetOnFinished(nullptr);
        worker.SetOnProgress(nullptr);
        worker.Terminate();
        if (fPreviewExport) {
            fPreviewExport->SetOnFinished(nullptr);
            fPreviewExport->Abort();
            fPreviewExport->Terminate();
        }
        lblInfo->setText(QStringLiteral("Cancelling; please wait."));
        lblTimeLeft->clear();
        // Lets the "Cancelling" text be painted before the waits below hold up this function; user
        // input is left out so no click is handled in between.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // The calls the workers queued for this thread keep running meanwhile.
        if (fStarted) worker.WaitFor();
        if (fPreviewExport) fPreviewExport->WaitFor();
        // A cancelled dialog offers no preview font.
        fPreviewFontBytes.clear();
    }
    done(mrCancel);
}

// Does not call QDialog::reject, so Esc takes the same path as the button and the workers are
// stopped before the dialog closes.
void TGenerateOutlinesForm::reject() {
    if (Button1->isEnabled()) Button1->click();
}

void TGenerateOutlinesForm::done(int aResult) {
    if (!AllowClose) return;
    QDialog::done(aResult);
}

void TGenerateOutlinesForm::closeEvent(QCloseEvent* aEvent) {
    if (!AllowClose) aEvent->ignore();
    else QDialog::closeEvent(aEvent);
}

void TGenerateOutlinesForm::BeginProgress() {
    fInProgress = true;
    if (fApplicationProgress) fApplicationProgress->BeginProgress();
    else ProgressBegin(nullptr);
}

// The flag makes a second call harmless, for instance when Completed or Button1Click has already
// ended the progress before the destructor runs.
void TGenerateOutlinesForm::EndProgress() {
    if (!fInProgress) return;
    fInProgress = false;
    if (fApplicationProgress) fApplicationProgress->EndProgress();
    else ProgressEnd(nullptr);
}

// With no progress object, or with one that is not in progress, the dialog's own listener method
// is called directly so that the bar still moves.
void TGenerateOutlinesForm::SetProgress(int32_t aProgress) {
    if (fApplicationProgress && fApplicationProgress->InProgress()) fApplicationProgress->SetProgress(aProgress);
    else ProgressChanged(fApplicationProgress, fLastAction, aProgress);
}

void TGenerateOutlinesForm::SetProgressState(TApplicationProgressState aState) {
    if (fApplicationProgress && fApplicationProgress->InProgress()) fApplicationProgress->SetProgressState(aState);
    else ProgressStateChanged(fApplicationProgress, aState);
}

void TGenerateOutlinesForm::SetBarState(TApplicationProgressState aState) {
    fBarState = aState;
    SetProgressBarState(ProgressBar1, aState);
}

void TGenerateOutlinesForm::ProgressBegin(TApplicationProgress*) {
    ProgressBar1->setValue(0);
    SetBarState(apsNormal);
}

// Nothing to reset: the bar keeps its last value until the dialog closes.
void TGenerateOutlinesForm::ProgressEnd(TApplicationProgress*) {}

void TGenerateOutlinesForm::ProgressChanged(TApplicationProgress*, const QString&, int32_t aProgress) {
    ProgressBar1->setValue(qBound(0, aProgress, 100));
}

void TGenerateOutlinesForm::ProgressStateChanged(TApplicationProgress*, TApplicationProgressState aState) {
    SetBarState(aState);
}

} // namespace vellumite
