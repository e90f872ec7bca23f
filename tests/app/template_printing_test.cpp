// Printing the empty template: which sheets come out for the print dialog's choices,
// and the PDF documents the printer writes (read back by poppler's pdfinfo and
// pdftotext).

#include <gtest/gtest.h>

#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/template_preview.h"
#include "app/template_printing.h"
#include "generator/font_template.h"
#include "template_test_support.h"

namespace vellumite {
namespace {

using R = TTemplatePrintRange;

// Sheets as short labels: "1" for template page 1, "G" the underlay, "I" the instructions.
QString Labels(const std::vector<TTemplatePrintSheet>& sheets) {
    QStringList labels;
    // The order of the sheets is kept, and a kind that is neither template page nor underlay is
    // labelled "I".
    for (const TTemplatePrintSheet& s : sheets)
        labels << (s.Kind == pkTemplatePage ? QString::number(s.Page)
                                            : s.Kind == pkGuidelineUnderlay ? QStringLiteral("G") : QStringLiteral("I"));
    return labels.join(QLatin1Char(' '));
}

TEST(PlanTemplatePrint, SheetsForTheDialogsChoices) {
    // The extras are numbered after the template pages and a range's end counts them. With both
    // extras, 1 to 3 leaves 3 - 2 = 1 as the last template page, giving "1 G I"; 4 to 5 leaves no
    // template page, so the extras come alone. A selection means the extras without pages, and
    // copies repeat the template pages but not the extras.
    struct TCase {
        const char* what;
        int32_t pages;
        bool guide, first;
        TTemplatePrintChoice choice;
        const char* sheets;
    } cases[] = {
        {"all of three pages with both extras", 3, true, true, {}, "1 2 3 G I"},
        {"range 1 to 3 counts the extras at its end", 3, true, true, {R::prPageNums, 1, 3}, "1 G I"},
        {"range 2 to 5", 3, true, true, {R::prPageNums, 2, 5}, "2 3 G I"},
        {"range inside the extras", 3, true, true, {R::prPageNums, 4, 5}, "G I"},
        {"range from page 0", 3, false, false, {R::prPageNums, 0, 2}, "1 2"},
        {"selection gives the extras", 3, true, true, {R::prSelection, 0, 0}, "G I"},
        {"selection with the underlay alone", 3, true, false, {R::prSelection, 0, 0}, "G"},
        {"selection without extras prints nothing", 3, false, false, {R::prSelection, 0, 0}, ""},
        {"instruction page alone", 1, false, true, {}, "1 I"},
        {"two collated copies", 2, false, false, {R::prAllPages, 1, 1, 2, true}, "1 2 1 2"},
        {"two uncollated copies", 2, false, false, {R::prAllPages, 1, 1, 2, false}, "1 1 2 2"},
        {"the printer makes the copies", 2, false, false, {R::prAllPages, 1, 1, 2, true, true}, "1 2"},
        {"copies of a range, extras once", 3, true, false, {R::prPageNums, 2, 3, 3, true}, "2 2 2 G"},
        {"one copy", 2, true, false, {R::prAllPages, 1, 1, 1, true}, "1 2 G"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Labels(PlanTemplatePrint(c.pages, c.guide, c.first, c.choice)), QString::fromLatin1(c.sheets))
            << c.what;
}

// The text of every page of a PDF file.
QStringList PdfPageTexts(const QString& pdf) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    // Also fails when the program cannot be started, so pdfinfo and pdftotext must be found on the
    // machine that runs the tests.
    EXPECT_TRUE(info.waitForFinished(60000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(text);
    EXPECT_TRUE(pages.hasMatch()) << text.toStdString();
    QStringList result;
    // Each page is extracted by itself, with the same first and last page and "-" for standard
    // output, so that the list has one text per sheet in printed order. Without a page count the
    // captured text is empty, toInt gives 0 and the list stays empty.
    for (int i = 1; i <= pages.captured(1).toInt(); ++i) {
        QProcess extract;
        extract.start(QStringLiteral("pdftotext"),
                      {QStringLiteral("-f"), QString::number(i), QStringLiteral("-l"), QString::number(i), pdf,
                       QStringLiteral("-")});
        EXPECT_TRUE(extract.waitForFinished(60000));
        result << QString::fromUtf8(extract.readAllStandardOutput());
    }
    return result;
}

QString PdfTitle(const QString& pdf) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.waitForFinished(60000));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Title:\\s+([^\\n]*)")).match(QString::fromUtf8(info.readAllStandardOutput()));
    // A document without a title gives an empty string here, which then fails the caller's
    // comparison.
    return m.captured(1).trimmed();
}

// What each printed sheet shows, as the labels of Labels.
QString SheetLabels(const QStringList& pages, int32_t pageCount) {
    QStringList labels;
    for (const QString& text : pages) {
        // A sheet that matches nothing keeps the "?" and so fails the comparison, where leaving it
        // out could hide an extra sheet. The words are tried in a fixed order: a text with both
        // "Instructions" and "Guidelines" counts as the instruction page.
        QString label = QStringLiteral("?");
        if (text.contains(QStringLiteral("Instructions")))
            label = QStringLiteral("I");
        else if (text.contains(QStringLiteral("Guidelines")))
            label = QStringLiteral("G");
        else
            for (int32_t p = 1; p <= pageCount; ++p)
                if (text.contains(QStringLiteral("Page %1 of %2").arg(p).arg(pageCount))) label = QString::number(p);
        labels << label;
    }
    return labels.join(QLatin1Char(' '));
}

class TemplatePrintingTest : public WidgetTest {
protected:
    void SetUp() override {
        fList.AddBuiltInTemplates();
        // The basic set on a smaller grid: three pages.
        fThreePages.Assign(*fList.GetItem(1));
        fThreePages.TableColumns = 5;
        fThreePages.TableRows = 10;
        // The sheet lists expected below are written for three and two pages; these checks stop a
        // test at once if the built-in templates change.
        ASSERT_EQ(fThreePages.NumPages(), 3);
        ASSERT_EQ(fList.GetItem(0)->NumPages(), 2);
    }

    TTemplatePageSource Source(const TFontTemplate& t) {
        TTemplatePageSource source;
        // Just the address is kept, so the template must outlive the source. The tests pass the
        // fixture's own templates, never a temporary.
        source.Template = &t;
        source.Logo = BuiltInLogo().Picture();
        return source;
    }

    // A printing whose printer writes a PDF file and whose dialog is answered with
    // the choice (or cancelled).
    void Prepare(TTemplatePrinting& printing, const QString& pdf, const TTemplatePrintChoice* choice) {
        QPrinter& printer = printing.Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // Stands in for the user at the dialog: it puts the choice into the dialog's printer and
        // returns true for accepted, false for cancelled. The choice is captured as a pointer, so
        // the caller's variable must live until printing is done.
        printing.ExecDialog = [this, choice](QPrintDialog& dialog) {
            ++fDialogs;
            // Noted before the cancel is handled, so the page limits offered are known for
            // cancelled dialogs too.
            fMin = dialog.minPage();
            fMax = dialog.maxPage();
            if (!choice) return false;
            QPrinter& p = *dialog.printer();
            p.setPrintRange(choice->Range == R::prPageNums   ? QPrinter::PageRange
                            : choice->Range == R::prSelection ? QPrinter::Selection
                                                              : QPrinter::AllPages);
            if (choice->Range == R::prPageNums) p.setFromTo(choice->FromPage, choice->ToPage);
            p.setCopyCount(choice->Copies);
            p.setCollateCopies(choice->Collate);
            return true;
        };
    }

    TFontTemplates fList;
    TFontTemplate fThreePages;
    QTemporaryDir fDir;
    // The limits start at -1, which no test expects, so a dialog that was never asked cannot pass
    // for one with a minimum of 0.
    int fDialogs = 0, fMin = -1, fMax = -1;
};

TEST_F(TemplatePrintingTest, PdfSheetsFollowTheChoices) {
    struct TCase {
        const char* what;
        bool threePages, guide, first;
        TTemplatePrintChoice choice;
        const char* sheets;
    } cases[] = {
        {"all pages with both extras on five sheets", true, true, true, {}, "1 2 3 G I"},
        {"range 1 to 3", true, true, true, {R::prPageNums, 1, 3}, "1 G I"},
        {"selection", true, true, true, {R::prSelection, 0, 0}, "G I"},
        {"two collated copies", false, false, false, {R::prAllPages, 1, 1, 2, true}, "1 2 1 2"},
        {"two uncollated copies", false, false, false, {R::prAllPages, 1, 1, 2, false}, "1 1 2 2"},
    };
    TTemplatePreview preview;
    int n = 0;
    for (const TCase& c : cases) {
        // A new printing for each case, so that no range or copy count is left over from the case
        // before; the preview is shared.
        TTemplatePrinting printing(preview);
        // The first print stays for people to look at.
        const QString pdf = ++n == 1 ? testing::TemplateArtefactsDir() + QStringLiteral("/template_print.pdf")
                                     : fDir.filePath(QStringLiteral("print%1.pdf").arg(n));
        Prepare(printing, pdf, &c.choice);
        // It follows that copies have to appear in the file as repeated sheets: two collated
        // copies of two pages are the four sheets "1 2 1 2".
        ASSERT_FALSE(printing.Printer().supportsMultipleCopies()) << "a PDF printer makes no copies itself";
        const TFontTemplate& t = c.threePages ? fThreePages : *fList.GetItem(0);
        // Passed by reference: true asks for the instruction page, and a print that succeeds sets
        // it to false.
        bool firstTime = c.first;
        EXPECT_TRUE(printing.PrintTemplate(Source(t), t.NumPages(), c.guide, firstTime)) << c.what;
        EXPECT_FALSE(firstTime) << c.what;
        EXPECT_EQ(fMin, 0);
        // The dialog's highest page counts the extras, so three pages with both give 3 + 1 + 1 =
        // 5. The case's own value is used because firstTime has been cleared by now.
        EXPECT_EQ(fMax, t.NumPages() + int(c.guide) + int(c.first)) << c.what;
        EXPECT_EQ(SheetLabels(PdfPageTexts(pdf), t.NumPages()), QString::fromLatin1(c.sheets)) << c.what;
        EXPECT_EQ(PdfTitle(pdf), QStringLiteral("Vellumite Template"));
        EXPECT_FALSE(preview.Busy());
    }
}

TEST_F(TemplatePrintingTest, NothingIsPrintedForAnEmptySelectionOrACancelledDialog) {
    TTemplatePreview preview;
    const TFontTemplate& t = fThreePages;
    {
        TTemplatePrinting printing(preview);
        // With neither underlay nor instruction page a selection holds no sheets: the dialog is
        // asked once, but no file may be created.
        const TTemplatePrintChoice selection{R::prSelection, 0, 0};
        Prepare(printing, fDir.filePath("selection.pdf"), &selection);
        bool firstTime = false;
        EXPECT_FALSE(printing.PrintTemplate(Source(t), 3, false, firstTime));
        EXPECT_EQ(fDialogs, 1);
        EXPECT_FALSE(QFile::exists(fDir.filePath("selection.pdf")));
    }
    {
        TTemplatePrinting printing(preview);
        // A null choice makes the prepared dialog answer as cancelled, here for all three print
        // commands in turn.
        Prepare(printing, fDir.filePath("cancelled.pdf"), nullptr);
        bool firstTime = true;
        EXPECT_FALSE(printing.PrintTemplate(Source(t), 3, true, firstTime));
        EXPECT_TRUE(firstTime) << "a cancelled print leaves the instruction page due";
        EXPECT_FALSE(printing.PrintInstructionPage());
        EXPECT_FALSE(printing.PrintGuidelinePage(Source(t)));
        EXPECT_FALSE(QFile::exists(fDir.filePath("cancelled.pdf")));
    }
    {
        // A busy preview asks nothing and prints nothing.
        TTemplatePrinting printing(preview);
        const TTemplatePrintChoice all;
        Prepare(printing, fDir.filePath("busy.pdf"), &all);
        // The earlier blocks have raised the count; from zero, the check below proves that no
        // dialog was asked while the preview was busy.
        fDialogs = 0;
        preview.SetBusy(true);
        bool firstTime = true;
        EXPECT_FALSE(printing.PrintTemplate(Source(t), 3, true, firstTime));
        EXPECT_FALSE(printing.PrintInstructionPage());
        preview.SetBusy(false);
        EXPECT_EQ(fDialogs, 0);
        EXPECT_TRUE(firstTime);
        EXPECT_FALSE(QFile::exists(fDir.filePath("busy.pdf")));
    }
}

TEST_F(TemplatePrintingTest, APrinterThatCannotBeOpenedIsTold) {
    TTemplatePreview preview;
    TTemplatePrinting printing(preview);
    const TTemplatePrintChoice all;
    // The folder does not exist in the new temporary directory, so the printer cannot create its
    // file.
    Prepare(printing, fDir.filePath("missing/folder/out.pdf"), &all);
    QStringList errors;
    // Collects the message in place of showing it, so the test can check that exactly one is told.
    printing.ShowError = [&](QWidget*, const QString& text) { errors << text; };
    bool firstTime = true;
    EXPECT_FALSE(printing.PrintTemplate(Source(fThreePages), 3, false, firstTime));
    // The instruction page was not printed, so it stays due for the next print.
    EXPECT_TRUE(firstTime);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("The pages could not be printed: \"%1\" cannot be opened.")
                             .arg(fDir.filePath("missing/folder/out.pdf")));
    // The busy state has to end after a failure as well, or the preview would refuse every later
    // print.
    EXPECT_FALSE(preview.Busy());
}

TEST_F(TemplatePrintingTest, UnderlayAndInstructionPageAlone) {
    TTemplatePreview preview;
    const TTemplatePrintChoice all;
    {
        TTemplatePrinting printing(preview);
        Prepare(printing, fDir.filePath("underlay.pdf"), &all);
        EXPECT_TRUE(printing.PrintGuidelinePage(Source(fThreePages)));
        // The underlay alone is a job of one sheet, so the dialog offers pages up to 1 and not the
        // template's three.
        EXPECT_EQ(fMax, 1);
        EXPECT_EQ(SheetLabels(PdfPageTexts(fDir.filePath("underlay.pdf")), 3), QStringLiteral("G"));
        EXPECT_EQ(PdfTitle(fDir.filePath("underlay.pdf")), QStringLiteral("Vellumite Template"));
    }
    {
        TTemplatePrinting printing(preview);
        Prepare(printing, fDir.filePath("instructions.pdf"), &all);
        EXPECT_TRUE(printing.PrintInstructionPage());
        const QStringList pages = PdfPageTexts(fDir.filePath("instructions.pdf"));
        ASSERT_EQ(pages.size(), 1);
        EXPECT_TRUE(pages[0].contains("Step 3 - Generating the font"));
        // Printed through its own command, the page leaves out the first-print paragraph.
        EXPECT_FALSE(pages[0].contains("first time"));
        EXPECT_EQ(PdfTitle(fDir.filePath("instructions.pdf")), QStringLiteral("Vellumite Instructions"));
    }
}

TEST_F(TemplatePrintingTest, ThePreviewTakesThePrintersPaper) {
    TTemplatePreview preview;
    EXPECT_EQ(preview.PaperWidth(), kLetterWidth);
    EXPECT_EQ(preview.PaperHeight(), kLetterHeight);
    TTemplatePrinting printing(preview);
    const TTemplatePrintChoice all;
    Prepare(printing, fDir.filePath("a4.pdf"), &all);
    printing.Printer().setPageSize(QPageSize(QPageSize::A4));
    // Landscape swaps the sides, so after the print the preview's width is the A4 height and its
    // height the A4 width.
    printing.Printer().setPageOrientation(QPageLayout::Landscape);
    EXPECT_TRUE(printing.PrintGuidelinePage(Source(fThreePages)));
    EXPECT_EQ(preview.PaperWidth(), kA4Height);
    EXPECT_EQ(preview.PaperHeight(), kA4Width);
}

// The printer starts on the preview's paper, whatever the system's default paper is.
TEST_F(TemplatePrintingTest, ThePrinterStartsOnTheTemplatesPaper) {
    // The third case has Letter's sides swapped: it must be recognised as Letter in landscape and
    // not as a custom size.
    const struct {
        int32_t Width, Height;
        QPageSize::PageSizeId Id;
        QPageLayout::Orientation Orientation;
    } cases[] = {
        {kLetterWidth, kLetterHeight, QPageSize::Letter, QPageLayout::Portrait},
        {kA4Width, kA4Height, QPageSize::A4, QPageLayout::Portrait},
        {kLetterHeight, kLetterWidth, QPageSize::Letter, QPageLayout::Landscape},
    };
    for (const auto& c : cases) {
        TTemplatePreview preview;
        preview.SetPaperSize(c.Width, c.Height);
        TTemplatePrinting printing(preview);
        // Starts as a size no case expects, so the test fails if the dialog is never asked.
        QPageSize::PageSizeId shown = QPageSize::Custom;
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
        printing.ExecDialog = [&](QPrintDialog& dialog) {
            shown = dialog.printer()->pageLayout().pageSize().id();
            orientation = dialog.printer()->pageLayout().orientation();
            // Answering as cancelled is enough, since only the printer's state when the dialog
            // opens matters; the preview's paper must then stay as it was set.
            return false;
        };
        EXPECT_FALSE(printing.PrintGuidelinePage(Source(fThreePages)));
        EXPECT_EQ(shown, c.Id) << c.Width << " x " << c.Height;
        EXPECT_EQ(orientation, c.Orientation) << c.Width << " x " << c.Height;
        EXPECT_EQ(preview.PaperWidth(), c.Width);
    }
}

TEST_F(TemplatePrintingTest, ThePrintDialogAsShown) {
    TTemplatePreview preview;
    TTemplatePrinting printing(preview);
    // PDF output keeps the dialog independent of the printers installed on the machine.
    printing.Printer().setOutputFormat(QPrinter::PdfFormat);
    printing.Printer().setOutputFileName(fDir.filePath("shown.pdf"));
    printing.ExecDialog = [](QPrintDialog& dialog) {
        // Shown without exec, which would wait for a user; handling the events once lets the
        // dialog be laid out and painted before its picture is saved.
        dialog.show();
        QCoreApplication::processEvents();
        SaveArtefact(dialog, QStringLiteral("template_print_dialog"));
        dialog.hide();
        return false;
    };
    bool firstTime = true;
    EXPECT_FALSE(printing.PrintTemplate(Source(fThreePages), 3, true, firstTime));
}

} // namespace
} // namespace vellumite
