#pragma once
// Printing the empty template (some or all pages with copies, then the guideline
// underlay and, on the first print, the instruction page), the guideline underlay
// alone and the instruction page alone, through the print dialog and the printer.
// Which sheets come out in which order is a plain function of the choices.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/template_drawing.h"

class QPrinter;
class QPrintDialog;
class QWidget;

namespace vellumite {

class TTemplatePreview;

enum class TTemplatePrintRange { prAllPages, prPageNums, prSelection };

// What the print dialog was told.
struct TTemplatePrintChoice {
    TTemplatePrintRange Range = TTemplatePrintRange::prAllPages;
    int32_t FromPage = 1;
    int32_t ToPage = 1;
    int32_t Copies = 1;
    bool Collate = false;
    // The printer makes the copies itself.
    bool PrinterMakesCopies = false;
};

// One printed sheet: a template page (Kind pkTemplatePage, Page from 1), the guideline
// underlay or the instruction page (Page 0).
struct TTemplatePrintSheet {
    int32_t Kind = pkTemplatePage;
    int32_t Page = 0;
    bool operator==(const TTemplatePrintSheet&) const = default;
};

// The sheets of a template print, in order: the chosen template pages (the extra pages
// count at the end of the range the dialog offers) with copies made by passes
// (collated) or by repeating each page, then the underlay when guideLinesPage, then the
// instruction page when firstTime. A selection prints the extra pages only.
std::vector<TTemplatePrintSheet> PlanTemplatePrint(int32_t logicalTotalPages, bool guideLinesPage, bool firstTime,
                                                   const TTemplatePrintChoice& choice);

// The choices a printer holds after its dialog.
TTemplatePrintChoice PrintChoiceOf(const QPrinter& printer);

// The device of a printer's pages: paper, resolution and printable area.
TTemplatePageDevice PrinterPageDevice(const QPrinter& printer);

// Prints the sheets as one document titled jobTitle (nothing at all when there are
// none). Sheets of kind pkInstructionPage carry the first-time paragraph unless
// instructionFirstTime is false. Raises what drawing raises, the document ended.
// False when the printer could not be opened.
bool PrintTemplateSheets(QPrinter& printer, const QString& jobTitle, const TTemplatePageSource& source,
                         int32_t logicalTotalPages, const std::vector<TTemplatePrintSheet>& sheets,
                         bool instructionFirstTime = true);

// The three print commands over one printer, whose choices stay from one print to the
// next. The preview takes over the printer's paper after each accepted dialog.
class TTemplatePrinting {
public:
    explicit TTemplatePrinting(TTemplatePreview& preview, QWidget* dialogParent = nullptr);
    ~TTemplatePrinting();
    TTemplatePrinting(const TTemplatePrinting&) = delete;
    TTemplatePrinting& operator=(const TTemplatePrinting&) = delete;

    QPrinter& Printer();

    // Shows the dialog; true when it was accepted. Tests replace it.
    std::function<bool(QPrintDialog& dialog)> ExecDialog;
    // Tells a print that failed; tests replace it.
    std::function<void(QWidget* parent, const QString& text)> ShowError;

    // The empty template: the settings PrintGuideLinesPage and PrintFirstTime choose
    // the extra pages; PrintFirstTime is cleared once the instruction page went out.
    // False when nothing was printed (busy preview, dialog cancelled, no printer).
    bool PrintTemplate(const TTemplatePageSource& source, int32_t logicalTotalPages, bool PrintGuideLinesPage,
                       bool& PrintFirstTime);
    bool PrintGuidelinePage(const TTemplatePageSource& source);
    bool PrintInstructionPage();

    // The preview takes over the printer's paper size and orientation.
    void ApplyPrinterOptions();

private:
    bool RunDialog(int32_t minPage, int32_t maxPage, int32_t fromPage, int32_t toPage, bool selection);
    // Prints the sheets with the preview busy; a printer that cannot be opened is told.
    bool Print(const QString& jobTitle, const TTemplatePageSource& source, int32_t logicalTotalPages,
               const std::vector<TTemplatePrintSheet>& sheets, bool instructionFirstTime);

    TTemplatePreview& fPreview;
    QWidget* fDialogParent;
    std::unique_ptr<QPrinter> fPrinter;
};

} // namespace vellumite
