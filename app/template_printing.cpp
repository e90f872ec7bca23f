/*
 * Prints the empty template, its guideline underlay or the instruction page through one printer
 * that is created on first use. A command refuses to start while the preview is busy, runs the
 * dialog, whose accepted paper goes to the preview, and then prints a list of sheets. For the
 * template that list comes from PlanTemplatePrint, which works on plain values read back from the
 * printer and touches no device. PrintTemplateSheets draws the list as one job, and Print wraps it
 * with the busy flag and the error message.
 */
#include "app/template_printing.h"

#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QMessageBox>
#include <algorithm>

#include "app/template_preview.h"
#include "platform/exception.h"

namespace vellumite {

namespace {

const QString kTemplateJob = QStringLiteral("Vellumite Template");
const QString kInstructionsJob = QStringLiteral("Vellumite Instructions");

// Marks the preview busy while a print runs.
class TBusyPreview {
public:
    // Released in the destructor, so a drawing that throws cannot leave the preview busy and block
    // later prints.
    explicit TBusyPreview(TTemplatePreview& preview) : fPreview(preview) { fPreview.SetBusy(true); }
    ~TBusyPreview() { fPreview.SetBusy(false); }
    TBusyPreview(const TBusyPreview&) = delete;
    TBusyPreview& operator=(const TBusyPreview&) = delete;

private:
    TTemplatePreview& fPreview;
};

} // namespace

// With 6 template pages plus the underlay and the instruction page, all pages means 1 to 8, and
// taking off the 2 extra ones leaves 6 as the last template page. The extra sheets are added after
// the loops, so they are listed once however many copies are planned here.
std::vector<TTemplatePrintSheet> PlanTemplatePrint(int32_t logicalTotalPages, bool guideLinesPage, bool firstTime,
                                                   const TTemplatePrintChoice& choice) {
    const int32_t extra = (guideLinesPage ? 1 : 0) + (firstTime ? 1 : 0);
    int32_t from = 1, to = logicalTotalPages + extra;
    if (choice.Range == TTemplatePrintRange::prPageNums) {
        from = choice.FromPage;
        to = choice.ToPage;
    } else if (choice.Range == TTemplatePrintRange::prSelection) {
        from = to = 0;
    }
    // Template pages start at 1: a selection, or a range from 0, prints no page 0.
    from = std::max(from, 1);
    // A selection has to = 0, so last is at most 0 while from is 1, and the loops add nothing. The
    // cap keeps out page numbers beyond the template.
    const int32_t last = std::min(to - extra, logicalTotalPages);
    int32_t passes = 1, repeat = 1;
    // Two copies of pages 1 to 3 are listed as 1 2 3 1 2 3 when collated and as 1 1 2 2 3 3
    // otherwise.
    if (!choice.PrinterMakesCopies && choice.Copies >= 2) {
        if (choice.Collate)
            passes = choice.Copies;
        else
            repeat = choice.Copies;
    }
    std::vector<TTemplatePrintSheet> sheets;
    for (int32_t pass = 0; pass < passes; ++pass)
        for (int32_t j = from; j <= last; ++j)
            for (int32_t r = 0; r < repeat; ++r) sheets.push_back({pkTemplatePage, j});
    if (guideLinesPage) sheets.push_back({pkGuidelineUnderlay, 0});
    if (firstTime) sheets.push_back({pkInstructionPage, 0});
    return sheets;
}

// Ranges other than a page range or a selection, the current page among them, keep the default of
// all pages.
TTemplatePrintChoice PrintChoiceOf(const QPrinter& printer) {
    TTemplatePrintChoice choice;
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        choice.Range = TTemplatePrintRange::prPageNums;
        choice.FromPage = printer.fromPage();
        choice.ToPage = printer.toPage();
        break;
    case QPrinter::Selection:
        choice.Range = TTemplatePrintRange::prSelection;
        choice.FromPage = choice.ToPage = 0;
        break;
    default:
        break;
    }
    choice.Copies = printer.copyCount();
    choice.Collate = printer.collateCopies();
    // When the printer multiplies the pages itself the plan must not do so too, or 3 copies would
    // come out as 9.
    choice.PrinterMakesCopies = printer.supportsMultipleCopies();
    return choice;
}

// The layout is a copy, so switching it to millimetres leaves the printer's own units alone. Sizes
// become hundredths of a millimetre, rounded by the 0.5: Letter paper, 215.9 mm wide, gives 21590.
TTemplatePageDevice PrinterPageDevice(const QPrinter& printer) {
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(QPageLayout::Millimeter);
    const QRectF paper = layout.fullRect();
    const QMarginsF reach = layout.minimumMargins();
    TTemplatePageDevice device;
    device.PaperWidth = int32_t(paper.width() * 100 + 0.5);
    device.PaperHeight = int32_t(paper.height() * 100 + 0.5);
    device.DotsPerInch = printer.resolution();
    device.Direct = true;
    // These are edges measured from the paper's corner, not margin widths: paper 210 mm wide with
    // a right margin of 5 mm has its right edge at 20500.
    device.PrintableArea = {reach.left() * 100, reach.top() * 100, (paper.width() - reach.right()) * 100,
                            (paper.height() - reach.bottom()) * 100};
    return device;
}

bool PrintTemplateSheets(QPrinter& printer, const QString& jobTitle, const TTemplatePageSource& source,
                         int32_t logicalTotalPages, const std::vector<TTemplatePrintSheet>& sheets,
                         bool instructionFirstTime) {
    if (sheets.empty()) return true;
    // Title and full-page mode are set before painting begins. Full-page mode puts the origin at
    // the paper's corner, the point from which the device's printable area is measured.
    printer.setDocName(jobTitle);
    printer.setFullPage(true);
    const TTemplatePageDevice device = PrinterPageDevice(printer);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // The job is ended on every way out, a failed drawing too.
    struct TEndPainting {
        QPainter& Painter;
        ~TEndPainting() {
            // After a normal run the painter has already been ended by the return statement, so
            // the guard finds it inactive and does nothing.
            if (Painter.isActive()) Painter.end();
        }
    } ending{painter};
    for (size_t i = 0; i < sheets.size(); ++i) {
        // Beginning to paint already opens the first page, so a new one is asked for only between
        // sheets.
        if (i > 0) printer.newPage();
        TCanvas canvas(painter);
        canvas.SetScale(device.PixelsPerUnit());
        const TTemplatePrintSheet& sheet = sheets[i];
        // The guideline underlay takes the second branch as well, with page 0 and a page total of
        // 0.
        if (sheet.Kind == pkInstructionPage)
            DrawInstructionPage(canvas, device, instructionFirstTime);
        else
            DrawTemplatePage(canvas, device, source, sheet.Page, sheet.Kind == pkTemplatePage ? logicalTotalPages : 0,
                             sheet.Kind);
    }
    return painter.end();
}

TTemplatePrinting::TTemplatePrinting(TTemplatePreview& preview, QWidget* dialogParent)
    : fPreview(preview), fDialogParent(dialogParent) {
    ExecDialog = [](QPrintDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
    ShowError = [](QWidget* parent, const QString& text) { QMessageBox::critical(parent, QStringLiteral("Error"), text); };
}

// Defined here, where QPrinter is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
TTemplatePrinting::~TTemplatePrinting() = default;

// The preview's paper counts only at the first call; later calls return the same printer without
// looking at it again.
QPrinter& TTemplatePrinting::Printer() {
    if (fPrinter) return *fPrinter;
    fPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The printer starts on the paper the template is laid out for, not on the
    // system's default paper (A4 under Letter pages cut off their last rows); the
    // dialog's choice is taken over by the preview afterwards.
    const int32_t w = fPreview.PaperWidth(), h = fPreview.PaperHeight();
    if (w > 0 && h > 0) {
        // The size is given upright and the orientation separately: a preview of 27940 by 21590
        // becomes 215.9 by 279.4 mm, landscape. The fuzzy match lets a small rounding difference
        // still find the standard paper.
        fPrinter->setPageSize(QPageSize(QSizeF(std::min(w, h) / 100.0, std::max(w, h) / 100.0), QPageSize::Millimeter,
                                        QString(), QPageSize::FuzzyMatch));
        fPrinter->setPageOrientation(w > h ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    return *fPrinter;
}

// A cancelled dialog returns before the preview's paper is touched.
bool TTemplatePrinting::RunDialog(int32_t minPage, int32_t maxPage, int32_t fromPage, int32_t toPage,
                                  bool selection) {
    QPrinter& printer = Printer();
    QPrintDialog dialog(&printer, fDialogParent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, selection);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dialog.setMinMax(minPage, maxPage);
    dialog.setFromTo(fromPage, toPage);
    if (!ExecDialog(dialog)) return false;
    ApplyPrinterOptions();
    return true;
}

void TTemplatePrinting::ApplyPrinterOptions() {
    const TTemplatePageDevice device = PrinterPageDevice(Printer());
    fPreview.SetPaperSize(device.PaperWidth, device.PaperHeight);
}

bool TTemplatePrinting::PrintTemplate(const TTemplatePageSource& source, int32_t logicalTotalPages,
                                      bool PrintGuideLinesPage, bool& PrintFirstTime) {
    if (fPreview.Busy() || !source.Template) return false;
    const int32_t extra = (PrintGuideLinesPage ? 1 : 0) + (PrintFirstTime ? 1 : 0);
    const int32_t last = logicalTotalPages + extra;
    if (!RunDialog(0, last, 1, last, true)) return false;
    // The choices are read only after the dialog was accepted, since the dialog leaves them in the
    // printer.
    const std::vector<TTemplatePrintSheet> sheets =
        PlanTemplatePrint(logicalTotalPages, PrintGuideLinesPage, PrintFirstTime, PrintChoiceOf(Printer()));
    if (!Print(kTemplateJob, source, logicalTotalPages, sheets, true)) return false;
    // Reached only after a successful job, so a cancelled or failed print offers the instruction
    // page again.
    if (PrintFirstTime) PrintFirstTime = false;
    // An empty list passes through Print as a success, for example a selection without extra
    // pages, but nothing was printed and the caller gets false.
    return !sheets.empty();
}

// The list is fixed at one underlay sheet; the dialog's page range is not consulted.
bool TTemplatePrinting::PrintGuidelinePage(const TTemplatePageSource& source) {
    if (fPreview.Busy() || !source.Template) return false;
    if (!RunDialog(0, 1, 1, 1, false)) return false;
    return Print(kTemplateJob, source, 0, {{pkGuidelineUnderlay, 0}}, false);
}

bool TTemplatePrinting::PrintInstructionPage() {
    if (fPreview.Busy()) return false;
    if (!RunDialog(0, 1, 1, 1, false)) return false;
    // An empty page source is enough, because drawing the instruction page takes none.
    return Print(kInstructionsJob, {}, 0, {{pkInstructionPage, 0}}, false);
}

bool TTemplatePrinting::Print(const QString& jobTitle, const TTemplatePageSource& source, int32_t logicalTotalPages,
                              const std::vector<TTemplatePrintSheet>& sheets, bool instructionFirstTime) {
    // Lives until the function returns, so the preview is still busy while ShowError runs.
    TBusyPreview busy(fPreview);
    if (PrintTemplateSheets(Printer(), jobTitle, source, logicalTotalPages, sheets, instructionFirstTime)) return true;
    // The message names the output file when printing goes to one, otherwise the printer.
    const QString where = Printer().outputFileName().isEmpty()
                              ? Printer().printerName()
                              : QDir::toNativeSeparators(Printer().outputFileName());
    ShowError(fDialogParent, QStringLiteral("The pages could not be printed: \"%1\" cannot be opened.").arg(where));
    return false;
}

} // namespace vellumite
