/*
 * Runs the conversion of scanned template pages into font glyphs on a thread of its own. Execute
 * takes the pages one by one through PageLoop, and AnalysePage locates the frame, turns the page
 * if needed and passes it to CutCells, after which FinishFont completes the font. Within a page,
 * worker threads cut and trace cells ahead, while this thread hands them over in reading order and
 * alone adds glyphs to the container. Errors are kept in shared fields and make Going() false,
 * which the steps test before they go on. Handlers are called through Synchronize and read their
 * values from members, so those are set first.
 */
#include "generator/template_to_font_worker.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "font/font_container.h"
#include "foundation/exceptions.h"
#include "foundation/update_scope.h"
#include "generator/font_template.h"
#include "generator/page_images.h"
#include "geometry/outline_contours.h"
#include "glyph/glyph_layer.h"
#include "glyph/layer_outline.h"
#include "glyph/layer_stack.h"
#include "glyph/outline_elements.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "platform/images.h"
#include "platform/numeric.h"
#include "platform/parallel_for.h"
#include "platform/streams.h"

namespace vellumite {

namespace {

// Progress reports come at most this often, in milliseconds.
constexpr uint32_t kProgressInterval = 200;
// The per-cell pause that keeps the cell preview and the rest of the system responsive.
constexpr uint32_t kCellPause = 20;

bool IsMultiFrameFile(const QString& aName)
{
    // Only the name decides, not the file's content: a TIFF under another extension is loaded as a
    // single picture.
    return aName.endsWith(QStringLiteral(".tif"), Qt::CaseInsensitive) ||
           aName.endsWith(QStringLiteral(".tiff"), Qt::CaseInsensitive);
}

// The text of a failure that is not one of the program's exceptions.
QString FailureText(const std::exception& e)
{
    // An exception may carry an empty text; the fixed sentence keeps the error report from being
    // blank.
    const QString what = QString::fromUtf8(e.what());
    return what.isEmpty() ? QStringLiteral("Unexpected failure.") : what;
}

} // namespace

TTemplateToFontThread::TTemplateToFontThread(TFontContainer* aFontContainer, const TFontTemplate* FontTemplate,
                                             TBitmap32* TheImage, const QStringList& TheImageNames,
                                             const QString& FontName, TFontSubfamilyStyle FontStyle,
                                             const QString& Copyright)
    : TThreadEx(QStringLiteral("TTemplateToFontThread"), true, false),
      fFontContainer(aFontContainer),
      TheFontTemplate(FontTemplate),
      fTemplatePages(std::max(FontTemplate->NumPages(), 1)),
      fTemplatePageHeader(FontTemplate->PageHeader()),
      TheFontName(FontName),
      TheFontStyle(FontStyle),
      TheCopyright(Copyright),
      TheSourceImageNames(TheImageNames),
      TheSourceImage(TheImage)
{
    fLocator.Stopped = [this] { return !Going(); };
    // A mapping failure (error 9) ends the page and the run.
    fLocator.OnError = [this](int32_t aCode) {
        DoError(aCode, CurrentPageIndex,
                PageText(QStringLiteral("Unable to process the template. Please make sure it is valid."),
                         QStringLiteral("Unable to process template page %d. Please make sure it is valid.")));
    };
}

TTemplateToFontThread::~TTemplateToFontThread()
{
    // Terminate comes first so that the wait lasts only until the run notices it, not until the
    // font is done. The wait has to end here, because the run uses members that are destroyed
    // after this body.
    Terminate();
    WaitFor();
}

int32_t TTemplateToFontThread::BlackThresholdCorners() const
{
    // A temporary locator derives the value, so the rule stays in one place and follows the
    // current Threshold, which AnalysePage updates for each page.
    TTemplateLocator limits;
    limits.Threshold = Threshold;
    return limits.BlackThresholdCorners();
}

// ------------------------------------------------------------------ reports

bool TTemplateToFontThread::Going() { return !fErrorOccured && !Terminated(); }

void TTemplateToFontThread::DoError(int32_t aCode, int32_t aPage, const QString& aMessage)
{
    // Once the thread is terminated, errors are dropped without a trace in the fields. Otherwise
    // the flag is set before the handler is called, so Going() is already false while the handler
    // runs.
    if (Terminated()) return;
    fErrorOccured = true;
    TheErrorCode = aCode;
    TheErrorPage = aPage;
    TheErrorMessage = aMessage;
    if (FOnError)
        Synchronize([this] { FOnError(this, TheErrorCode, TheErrorPage, TheErrorMessage); },
                    QStringLiteral("DoError"));
}

bool TTemplateToFontThread::ProgressDue()
{
    const uint32_t now = GetTickCount();
    // Zero means no report yet. The unsigned difference survives the wrap of the tick count: from
    // 4294967246 to 50 gives 100 ms, which is still too soon. After an error the interval no
    // longer holds reports back.
    if (UpdateTime != 0 && uint32_t(now - UpdateTime) <= kProgressInterval && !fErrorOccured) return false;
    UpdateTime = now;
    return true;
}

void TTemplateToFontThread::DoProgress(const QString& aMessage, int32_t aValue)
{
    // A report inside the interval is dropped, not queued. ProgressDue also stamps the time, so it
    // is asked last and not at all after termination.
    if (Terminated() || !ProgressDue()) return;
    TheProgressMessage = aMessage;
    TheCurrent = aValue;
    if (FOnProgress)
        Synchronize([this] { FOnProgress(this, TheProgressMessage, TheCurrent, TheTotal); },
                    QStringLiteral("DoProgress"));
    // Stamped again after the call, so the time spent in it does not count towards the interval.
    UpdateTime = GetTickCount();
}

void TTemplateToFontThread::DoCellContent(const TBitmap32& aCell)
{
    if (Terminated()) return;
    // Only a pointer to the caller's bitmap is kept. CutCells reuses its bitmaps, so the pointer
    // is meant for this one report.
    TheCellContent = &aCell;
    if (FOnCellContent)
        Synchronize([this] { FOnCellContent(this, *TheCellContent); }, QStringLiteral("DoCellContent"));
}

void TTemplateToFontThread::DoFinished()
{
    if (Terminated()) return;
    if (FOnFinished) Synchronize([this] { FOnFinished(this); }, QStringLiteral("DoFinished"));
}

// ------------------------------------------------------------------ the run

void TTemplateToFontThread::Execute()
{
    // Any failure becomes error 999 with its text: a run never ends silently, as if
    // it had succeeded.
    try {
        DoProgress(QStringLiteral("Initializing font"), 0);
        {
            // The update scope closes before Done is reported and DoFinished runs, and also when
            // an exception leaves the block.
            const TUpdateScope update(*fFontContainer, true);
            PageLoop();
            if (Going()) FinishFont();
        }
        // Termination alone is tested here, so a run that ended with a reported error still
        // reaches DoFinished; a run that ended with an exception does not.
        if (!Terminated()) {
            DoProgress(QStringLiteral("Done"), 100);
            DoFinished();
        }
    } catch (const Exception& e) {
        TCrashReportHooks::StoreException(e.Message());
        DoError(kErrorException, -1, e.Message());
    } catch (const std::exception& e) {
        TCrashReportHooks::StoreException(FailureText(e));
        DoError(kErrorException, -1, FailureText(e));
    }
}

void TTemplateToFontThread::PageLoop()
{
    // A picture given directly counts as page 1, and the list of names is then ignored.
    if (TheSourceImage) {
        CurrentPageIndex = 1;
        AnalysePage(*TheSourceImage);
        return;
    }
    const int32_t pages = fTemplatePages;
    const int32_t names = int32_t(TheSourceImageNames.size());
    if (names == 0) {
        DoError(kErrorNoPages, -1, Format(QStringLiteral("No pages; expecting %d."), {pages}));
        return;
    }
    // Only too many names are refused. Fewer names than pages are accepted, and the pages without
    // a name are simply not read.
    if (pages < names) {
        DoError(kErrorWrongPageCount, -1,
                Format(QStringLiteral("Wrong number of pages; expecting %d but received %d."), {pages, names}));
        return;
    }
    // One page bitmap serves every page; its storage is kept from page to page.
    TBitmap32 work;
    int32_t p = 0;
    // n counts names and p counts template pages; they part when a file holds several frames. With
    // 4 pages and the names a.tif (3 frames) and b.png, the frames become pages 1 to 3 and b.png
    // becomes page 4.
    for (int32_t n = 0; n < names && p < pages && Going(); ++n) {
        const QString& name = TheSourceImageNames[n];
        if (name.isEmpty()) {
            ++p;  // a page left out: counted, not loaded
            continue;
        }
        auto loadError = [&](const QString* aReason) {
            QString text = Format(QStringLiteral("Could not load template page number %d %s."), {p + 1, name});
            if (aReason) text += QLatin1Char(' ') + *aReason;
            DoError(kErrorPageNotLoaded, p + 1, text);
        };
        const bool multiFrame = IsMultiFrameFile(name);
        int32_t frames = 1;
        if (multiFrame) {
            try {
                // Opened here only to count the frames; LoadFrame opens the file again for each of
                // them.
                TWICImageEx image;
                image.LoadFromFile(name);
                frames = int32_t(image.FrameCount());
            } catch (const Exception& e) {
                loadError(&e.Message());
                frames = 0;
            } catch (const std::exception&) {
                loadError(nullptr);
                frames = 0;
            }
        }
        int32_t k = 0;
        do {
            try {
                LoadFrame(name, multiFrame, k, work);
            } catch (const Exception& e) {
                loadError(&e.Message());
            } catch (const std::exception&) {
                loadError(nullptr);
            }
            // After a failed load the shared bitmap may still hold the previous page, and this
            // test keeps it from being analysed under the new number.
            if (Going()) {
                CurrentPageIndex = p + 1;
                AnalysePage(work);
            }
            ++k;
            // Frames beyond the template's last page are left unread: a 5-frame file for a 2-page
            // template ends after its second frame.
            ++p;
        } while (k != frames && p != pages && Going());
    }
}

void TTemplateToFontThread::LoadFrame(const QString& aName, bool aMultiFrame, int32_t aFrame, TBitmap32& aBitmap)
{
    if (aMultiFrame) {
        TWICImageEx image;
        image.LoadFromFile(aName);
        image.GetFrame(aBitmap, aFrame);
    } else {
        LoadBitmapFromFile(aName, aBitmap);
    }
}

QString TTemplateToFontThread::PageText(const QString& aOnePage, const QString& aSeveralPages) const
{
    // The page number appears only when the template has several pages, so the second text needs
    // one %d and the first none.
    return fTemplatePages > 1 ? Format(aSeveralPages, {CurrentPageIndex}) : aOnePage;
}

void TTemplateToFontThread::AnalysePage(TBitmap32& aPage)
{
    const int32_t page = CurrentPageIndex;
    if (Going() && (aPage.Width() < 10 || aPage.Height() < 10))
        DoError(kErrorTooSmall, page,
                PageText(QStringLiteral("Invalid template. Reason: too small."),
                         QStringLiteral("Invalid template page %d. Reason: too small.")));
    if (Going()) {
        try {
            // The current value is passed again, so the message changes while the progress stays
            // where it was.
            DoProgress(PageText(QStringLiteral("Analyzing template"), QStringLiteral("Analyzing template page %d")),
                       TheCurrent);
            // A failure here, such as running out of memory, is reported with its page number,
            // which Execute's own handlers could not supply.
            DstBitmap32.SetSize(aPage.Width(), aPage.Height());
        } catch (const Exception& e) {
            DoError(kErrorException, page, e.Message());
        } catch (const std::exception&) {
            DoError(kErrorException, page,
                    PageText(QStringLiteral("An error occured while processing the template. Please try again."),
                             QStringLiteral("An error occured while processing template page %d. Please try again.")));
        }
    }
    if (Going()) {
        fLocator.Threshold = Threshold;
        const TInkComponent frame = fLocator.LocateFrame(aPage, DstBitmap32);
        // The threshold is read back because the corner search and the cell cutting below use it,
        // and the next page starts from it.
        Threshold = fLocator.Threshold;
        if (frame.Count <= 0)
            DoError(kErrorNoFrame, page,
                    PageText(QStringLiteral("Could not detect template. Please make sure it is valid."),
                             QStringLiteral("Could not detect template page %d. Please make sure it is valid.")));
    }
    if (!Going()) return;
    TFrameCorners corners =
        fLocator.FindFrameCorners(aPage, DstBitmap32, fTemplatePageHeader, BlackThresholdCorners());
    // A page scanned upside down is turned (a copy: the page may be the caller's) and
    // located again.
    TBitmap32 turned;
    // Points at whichever bitmap the corners belong to. The turned copy is declared outside the
    // block below so that it lives until CutCells returns.
    TBitmap32* located = &aPage;
    if (Going() && corners.Found && corners.UpsideDown) {
        TurnedPages.push_back(page);
        TurnBitmapHalfway(aPage, turned);
        located = &turned;
        // The frame is located anew to refill DstBitmap32 for the turned page, since the cells are
        // cut with both bitmaps. A page is turned at most once.
        corners = fLocator.LocateFrame(turned, DstBitmap32).Count > 0
                      ? fLocator.FindFrameCorners(turned, DstBitmap32, fTemplatePageHeader, BlackThresholdCorners())
                      : TFrameCorners{};
    }
    if (!Going()) return;
    if (!corners.Found)
        DoError(kErrorCornerMissing, page,
                PageText(QStringLiteral("Unable to process the template. Please make sure it is valid."),
                         QStringLiteral("Unable to process template page %d. Please make sure it is valid.")));
    else if (FrameIsRectangular(corners))
        CutCells(*located, corners);
    else
        DoError(kErrorSkewed, page,
                PageText(QStringLiteral("Unable to process the template. Please make sure it is a rectangular "
                                        "shape that is clearly visible and not interrupted."),
                         QStringLiteral("Unable to process template page %d. Please make sure it is a rectangular "
                                        "shape that is clearly visible and not interrupted.")));
}

void TTemplateToFontThread::FinishFont()
{
    TFontFinishing finishing(fFontContainer, *TheFontTemplate, TheFontName, TheFontStyle,
                             TheCopyright);
    finishing.Filter = Filter;
    finishing.Settings = Settings;
    // The finishing steps report through the same DoProgress and DoError as the page loop, so the
    // interval between reports and the error flag apply to them too.
    finishing.Reports.OnProgress = [this](const QString& aMessage, int32_t aValue) { DoProgress(aMessage, aValue); };
    finishing.Reports.OnError = [this](int32_t aCode, int32_t aPage, const QString& aMessage) {
        DoError(aCode, aPage, aMessage);
    };
    finishing.Reports.Terminated = [this] { return Terminated(); };
    finishing.FinishFont();
}

// ------------------------------------------------------------------ cells and glyphs

// One cell of a page in the order the page is read: where it is, its points on the page
// (Mapped: they all mapped) and, once cut and traced, what the tracer gave (no
// contours: nothing to trace, or the tracer gave none).
struct TTemplateToFontThread::TPageCell {
    int32_t Column = 0;
    int32_t Row = 0;
    bool Signature = false;
    bool Mapped = false;
    // Stays -1 for a cell without a usable code point; such a cell is cut and shown, but neither
    // traced nor added.
    int64_t Codepoint = -1;
    TCellPoints Points;
    // Written by a worker thread and read by the run's thread only after the wait for this cell.
    std::unique_ptr<TOutlineContours> Contours;
    // What the tracer threw on a worker thread, kept so that AddCellGlyph can rethrow it on the
    // run's thread.
    std::exception_ptr Failure;
};

void TTemplateToFontThread::CutCells(TBitmap32& aPage, const TFrameCorners& aCorners)
{
    const TFontTemplate& t = *TheFontTemplate;
    const TPageCellGeometry geometry = PageCellGeometry(t, aCorners, Settings.FontGenerationScale);
    const int64_t cols = geometry.Cols, rows = geometry.Rows, pages = fTemplatePages;
    const int32_t page = CurrentPageIndex;
    // The page's cells, up to the first whose points do not map, which ends the page
    // once its turn comes (and then reports the failure).
    std::vector<TPageCell> cells;
    // This locator has no OnError, so mapping the whole page in advance reports nothing; the cells
    // before a bad one are still handed over first.
    TTemplateLocator silent;
    // Wrapped in a lambda so that one return leaves both loops at the first cell that does not
    // map.
    [&] {
        for (int32_t i = 0; i < geometry.Rows; ++i)
            for (int32_t j = 0; j < geometry.Cols; ++j) {
                const int32_t s = t.PartOfSignature(page, j, i);
                if (s > 0) continue;  // covered by the signature's first cell
                // The list grows only in this loop. Later the workers hold references to its
                // elements, so nothing may be added once they have started.
                TPageCell& cell = cells.emplace_back();
                cell.Column = j;
                cell.Row = i;
                cell.Signature = s == 0;
                cell.Mapped = MapCellPoints(silent, aCorners, CellFractions(geometry, t, j, i, cell.Signature),
                                            cell.Points);
                if (!cell.Mapped) return;
                cell.Codepoint = cell.Signature ? t.SignatureCodepoint : t.CellCodePoint(page, j, i);
                if (cell.Codepoint > 0x10FFFF) cell.Codepoint = -1;
            }
    }();
    // The cells are cut and traced ahead on the machine's threads into a ring of cut
    // bitmaps: a cell is claimed at most `ahead` cells past the one being handed over,
    // so the cell that had its slot before has been handed over.
    const int32_t threads = MachineThreadCount();
    const int32_t ahead = 2 * threads;
    // One slot more than the lead. With 4 threads the lead is 8 and there are 9 slots: while cell
    // 10 is handed over, cell 18 may be cut into slot 0, last used by cell 9. With only 8 slots it
    // would overwrite cell 10.
    std::vector<TBitmap32> cuts(static_cast<size_t>(ahead) + 1);
    // An unmapped cell can only be the last one. It is kept from the workers but stays in the
    // list, so the loop below reaches it and reports the failure.
    const int32_t mapped = int32_t(cells.size()) - (!cells.empty() && !cells.back().Mapped ? 1 : 0);
    // Declared after the cells and the ring, so it is destroyed before them on each return below;
    // its function refers to both.
    TWorkAhead work(
        mapped, threads,
        [&](int32_t k) {
            TPageCell& cell = cells[size_t(k)];
            TBitmap32& cut = cuts[size_t(k) % cuts.size()];
            int32_t left = 0, top = 0;
            const TCellPlace place{&aCorners, &geometry, &t, cell.Column, cell.Row, cell.Signature};
            CutCell(cut, aPage, DstBitmap32, cell.Points, Threshold, Filter, left, top, &place);
            // The cut above is still needed for the preview, so only the tracing is skipped.
            if (cell.Codepoint < 0) return;
            try {
                TraceCellContours(cut, geometry, CellBaseline(cell.Points),
                                  [&cell](void*, TOutlineContours& aContours) {
                                      // The tracer passes its contours by reference, so the cell
                                      // takes a copy of its own to outlast the callback. If the
                                      // callback is not called, the pointer stays null.
                                      cell.Contours = std::make_unique<TOutlineContours>();
                                      cell.Contours->Assign(aContours);
                                  });
            } catch (const std::exception&) {
                cell.Failure = std::current_exception();
            }
        },
        ahead);
    for (int32_t k = 0; k < int32_t(cells.size()); ++k) {
        if (!Going()) return;
        TPageCell& cell = cells[size_t(k)];
        // Counts cells over all pages, from 0. With 6 columns, 5 rows and 3 pages, column 3 of row
        // 2 on page 2 is 3 + 12 + 30 = 45, and 45 * 35 / 90 + 10 gives 27. The value runs from 10
        // to at most 44.
        const int64_t index = cell.Column + cell.Row * cols + cols * rows * (page - 1);
        DoProgress(cell.Signature ? QStringLiteral("Processing signature")
                                  : QStringLiteral("Processing individual characters"),
                   int32_t(index * 35 / (cols * rows * pages)) + 10);
        vellumite::Pause(kCellPause);
        if (!cell.Mapped) {
            // Mapped again to report the failure.
            TCellPoints points;
            // This time fLocator does the mapping, and its OnError raises the error that the
            // silent locator kept back.
            MapCellPoints(fLocator, aCorners, CellFractions(geometry, t, cell.Column, cell.Row, cell.Signature),
                          points);
            return;
        }
        // The cut, the contours and the failure of cell k may be read only after this wait.
        work.Wait(k);
        // A stop may have come during the wait, and a stopped run should show and add nothing
        // more.
        if (!Going()) return;
        const TBitmap32& cut = cuts[size_t(k) % cuts.size()];
        DoCellContent(cut);
        if (cell.Codepoint >= 0) AddCellGlyph(int32_t(cell.Codepoint), cell);
        // Freed as soon as the glyph has them, so the outlines of a whole page do not pile up.
        cell.Contours.reset();
    }
}

// The glyph is added first and filled afterwards, then either mapped to its code point or deleted
// again. A blank cell therefore leaves no empty glyph in the font.
void TTemplateToFontThread::AddCellGlyph(int32_t aCodepoint, TPageCell& aCell)
{
    int32_t index = -1;
    fOutline = nullptr;
    try {
        TGlyphContainer* glyph = fFontContainer->AddGlyph();
        // The new glyph is taken to be the last one, so nothing else may add to the container
        // meanwhile. If AddGlyph throws, the index stays -1 and there is nothing to remove.
        index = fFontContainer->Count() - 1;
        TGlyphLayerMaster* layer = glyph->Layers().DefaultMaster();
        fOutline = layer ? layer->Outline() : nullptr;
        GlyphIndex = index;
        // Rethrown inside the try, so a failure on a worker thread ends in the same handler as one
        // raised here.
        if (aCell.Failure) std::rethrow_exception(aCell.Failure);
        if (aCell.Contours) AddTracedContours(*aCell.Contours);
    } catch (const std::exception&) {
        // A cell that fails to trace keeps what it received, if anything.
    }
    if (index < 0) return;
    // A stop also removes the glyph in progress. Being the last, it can be deleted without
    // shifting the index of another glyph.
    if (Going() && fOutline && fOutline->Elements().Count() > 0)
        fFontContainer->AddCharacter(aCodepoint, index);
    else
        fFontContainer->Delete(index);
    // The outline belongs to the glyph, which may just have been deleted, so the pointer must not
    // outlive this call.
    fOutline = nullptr;
}

void TTemplateToFontThread::AddTracedContours(TOutlineContours& aContours)
{
    // fOutline is null when the glyph has no default master layer; the contours are then ignored
    // and AddCellGlyph deletes the glyph.
    if (!Going() || aContours.Count() == 0 || !fOutline) return;
    fOutline->Elements().AddContours(aContours);
    // Called once after all contours are in, not for each of them.
    fOutline->Changed();
}

} // namespace vellumite
