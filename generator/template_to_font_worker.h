#pragma once
// TTemplateToFontThread: the worker that turns the pages of a completed template into
// a new font. On its own thread, inside one update bracket of the (new, unshared) font
// document, it loads every page (single bitmap, picture files, TIFF frames), finds the
// printed frame, cuts and traces every cell into a glyph and finishes the font. Progress,
// each cut cell, errors (code, page, message) and the end reach the caller only through
// calls run on the main thread while the worker waits.
//
// The per-cell pause (Pause) and the tick count of the progress thinning (GetTickCount)
// come from platform/datetime.h, so tests replace both and never wait.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fontdata/font_data_types.h"
#include "foundation/thread_ex.h"
#include "generator/cell_cutting.h"
#include "generator/font_finishing.h"
#include "generator/template_location.h"
#include "platform/bitmap32.h"

namespace vellumite {

class TFontContainer;
class TFontTemplate;
class TMemoryStream;
class TOutlineBase;
class TOutlineContours;

// Error codes of a run (page analysis adds 2, 3, 8 and 9 of template_location.h).
enum : int32_t {
    kErrorTooSmall = 1,
    kErrorEmptyTemplate = 4,
    kErrorWrongPageCount = 5,
    kErrorNoPages = 6,
    kErrorPageNotLoaded = 7,
    kErrorException = 999,
};

class TTemplateToFontThread final : public TThreadEx {
public:
    VELLUMITE_LOG_TAG("TTemplateToFontThread")

    // The events of the worker; every one runs on the main thread.
    using TNotifyEvent = std::function<void(TTemplateToFontThread* Sender)>;
    using TNotifyErrorEvent = std::function<void(TTemplateToFontThread* Sender, int32_t TheErrorCode,
                                                 int32_t TheErrorPage, const QString& TheMessage)>;
    using TNotifyProgressEvent = std::function<void(TTemplateToFontThread* Sender, const QString& TheMessage,
                                                    int32_t Current, int32_t Total)>;
    // The cell is the worker's reusable bitmap: valid only during the call.
    using TNotifyCellContentEvent = std::function<void(TTemplateToFontThread* Sender, const TBitmap32& TheCell)>;

    // Created suspended. The font, the template and a single page bitmap (TheImage,
    // may be null) stay the caller's and must outlive the worker; the names are copied
    // (an empty name is a blank page). Set Threshold, Filter, Settings and the events,
    // then Start.
    TTemplateToFontThread(TFontContainer* aFontContainer, const TFontTemplate* FontTemplate, TBitmap32* TheImage,
                          const QStringList& TheImageNames, const QString& FontName, TFontSubfamilyStyle FontStyle,
                          const QString& Copyright);
    // Stops a run still going and waits for it.
    ~TTemplateToFontThread() override;

    const TNotifyEvent& OnFinished() const { return FOnFinished; }
    void SetOnFinished(TNotifyEvent aValue) { FOnFinished = std::move(aValue); }
    const TNotifyErrorEvent& OnError() const { return FOnError; }
    void SetOnError(TNotifyErrorEvent aValue) { FOnError = std::move(aValue); }
    const TNotifyProgressEvent& OnProgress() const { return FOnProgress; }
    void SetOnProgress(TNotifyProgressEvent aValue) { FOnProgress = std::move(aValue); }
    const TNotifyCellContentEvent& OnCellContent() const { return FOnCellContent; }
    void SetOnCellContent(TNotifyCellContentEvent aValue) { FOnCellContent = std::move(aValue); }

    // The darkness limit of frame finding: (Threshold + 200) div 2 below 200, else
    // Threshold + 1.
    int32_t BlackThresholdCorners() const;

    // The ink threshold on the 0..255 luminance scale; -1 asks for the automatic one,
    // which the first analysed page stores here.
    int32_t Threshold = -1;
    // The smoothing filter of every cut cell and of the finished outlines.
    TSmoothType Filter = stNone;
    // The application settings the run reads (FontGenerationScale and the names).
    TFontFinishingSettings Settings;
    // Carried for the caller; the run neither reads nor writes them.
    QString FileName;
    std::unique_ptr<TMemoryStream> FontStream;

    // What the last reports carried (written by the worker before each call).
    bool ErrorOccured() const { return fErrorOccured; }
    int32_t TheErrorCode = 0;
    int32_t TheErrorPage = 0;
    QString TheErrorMessage;
    QString TheProgressMessage;
    int32_t TheCurrent = 0;
    int32_t TheTotal = 100;
    // 1-based number of the page being analysed.
    int32_t CurrentPageIndex = 0;
    // The tick count of the last progress report passed on; 0 before the first.
    uint32_t UpdateTime = 0;
    // Index of the glyph being traced.
    int32_t GlyphIndex = -1;
    // The 1-based numbers of the pages that lay upside down and were turned before
    // their cells were cut (the caller may show them turned).
    std::vector<int32_t> TurnedPages;

protected:
    void Execute() override;

private:
    // --- reports (worker thread) ---
    void DoError(int32_t aCode, int32_t aPage, const QString& aMessage);
    void DoProgress(const QString& aMessage, int32_t aValue);
    void DoCellContent(const TBitmap32& aCell);
    void DoFinished();
    bool ProgressDue();
    // Neither stopped nor failed.
    bool Going();

    // --- the run ---
    void PageLoop();
    void LoadFrame(const QString& aName, bool aMultiFrame, int32_t aFrame, TBitmap32& aBitmap);
    void AnalysePage(TBitmap32& aPage);
    // The single-page or several-page wording of a page error.
    QString PageText(const QString& aOnePage, const QString& aSeveralPages) const;
    void FinishFont();

    // --- cells ---
    struct TPageCell;
    // Cuts and traces the page's cells, on the machine's threads ahead of their turn,
    // and hands them over in order: the cell shown, its glyph added.
    void CutCells(TBitmap32& aPage, const TFrameCorners& aCorners);
    // Adds a glyph for the traced cell, gives it the cell's contours and maps it;
    // deletes it again when it received no contours.
    void AddCellGlyph(int32_t aCodepoint, TPageCell& aCell);
    void AddTracedContours(TOutlineContours& aContours);

    TFontContainer* fFontContainer;
    const TFontTemplate* TheFontTemplate;
    // The template's page count (at least 1) and page-header fraction.
    int32_t fTemplatePages = 1;
    double fTemplatePageHeader = 0;
    TOutlineBase* fOutline = nullptr;
    const TBitmap32* TheCellContent = nullptr;
    bool fErrorOccured = false;
    QString TheFontName;
    TFontSubfamilyStyle TheFontStyle;
    QString TheCopyright;
    QStringList TheSourceImageNames;
    TBitmap32* TheSourceImage;
    TBlackAndWhiteGrid DstBitmap32;
    TTemplateLocator fLocator;

    TNotifyEvent FOnFinished;
    TNotifyErrorEvent FOnError;
    TNotifyProgressEvent FOnProgress;
    TNotifyCellContentEvent FOnCellContent;
};

} // namespace vellumite
