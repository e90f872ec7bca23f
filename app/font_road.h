#pragma once
// The road from filled-in pages to an installed font, without widgets: the pages of
// the completed template and the page image shown, the queue of page files waiting to
// be opened, the generated font document with its names, and whether it was saved or
// installed. Adding a page, generating, saving and installing each return a result
// record; the caller tells the person what it says.
//
// Whatever has to ask the person (a warning, the generation's setup, a file name) or
// runs long (the generation and the exports, shown under progress dialogs) goes
// through TFontRoadQuestions: the main window answers with its dialogs, tests answer
// directly.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "app/font_preview.h"
#include "fontdata/font_data_types.h"
#include "generator/automatic_class_kerning.h"
#include "generator/cell_cutting.h"
#include "generator/font_finishing.h"
#include "generator/page_images.h"
#include "platform/bitmap32.h"

namespace vellumite {

class TAbstractFontExportThread;
class TAppSettings;
class TFontContainer;
class TFontTemplate;
class TFontTemplates;
class TTemplatePageCheck;
struct TPageCaptions;

// The generation's setup: the proposed font name in, the person's choices out.
struct TFontGenerationSetup {
    QString FontName;
    TFontSubfamilyStyle FontStyle = fsfsRegular;
    int32_t Threshold = -1;
    TSmoothType Filter = stNone;
};

// One generation: the new, empty document it fills, the template and the pages (one
// page image, or the stored files of a multi-page template), the names, the tracing
// choices, and the family the preview font is exported under with the font.
struct TFontGenerationJob {
    TFontContainer* Font = nullptr;
    const TFontTemplate* Template = nullptr;
    TBitmap32* Page = nullptr;
    QStringList PageNames;
    QString FontName;
    TFontSubfamilyStyle FontStyle = fsfsRegular;
    QString Copyright;
    int32_t Threshold = -1;
    TSmoothType Filter = stNone;
    QString PreviewFamily;
    bool PreviewAutoCharRanges = false;
    // What the finishing reads of the settings: scale, accents, names, the maker's site.
    TFontFinishingSettings Settings;
};

// What a generation gave besides the font.
struct TFontGenerationOutcome {
    // The preview font exported with the font (empty when none was made).
    QByteArray PreviewBytes;
    // The pages (from 1) that lay upside down and were turned before their cells were cut.
    std::vector<int32_t> TurnedPages;
};

// A desktop font (TrueType), or a web font (WOFF 2 when the file name ends in
// ".woff2", else WOFF).
// What the finishing of a new font reads of the settings (the defaults without them).
TFontFinishingSettings FinishingSettingsOf(const TAppSettings* aSettings);

enum class TFontFileKind { fkDesktop, fkWeb };

class TFontRoadQuestions {
public:
    virtual ~TFontRoadQuestions() = default;
    // A warning the person may switch off (aWarn is the setting it clears); true for
    // Yes (or OK when aYesNo is false).
    virtual bool ConfirmWarning(bool& aWarn, const QString& aCaption, const QString& aMessage, bool aYesNo) = 0;
    // The generation's setup; false when the person cancelled.
    virtual bool AskGenerationSetup(TFontGenerationSetup& aSetup) = 0;
    // Runs the generation to its end; true when the font was built (an error or a
    // cancel has been shown or told already), and what it gave besides the font.
    virtual bool RunGeneration(const TFontGenerationJob& aJob, TFontGenerationOutcome& aOutcome) = 0;
    // The file to save the font in; empty when the person cancelled.
    virtual QString AskFontFileName(TFontFileKind aKind, const QString& aProposed) = 0;
    // Runs an export worker to its end; true when it completed.
    virtual bool RunExport(TAbstractFontExportThread& aThread) = 0;
    // The font made and not yet saved would be dropped: true when it may go (the person
    // saved it or let it go), false to keep it and stop.
    virtual bool ConfirmDropFont(const QString& aFullFontName) = 0;
    // Fonts of the full name aFullFontName that this program installed before are
    // installed (their files aInstalledFiles): true to replace them with the font made.
    virtual bool ConfirmReplaceInstalledFont(const QString& aFullFontName, const QStringList& aInstalledFiles) = 0;
};

// The question before an installed font is replaced.
QString ReplaceInstalledFontQuestion(const QString& aFullFontName, const QStringList& aInstalledFiles);

// What a command did, and what to tell the person about it.
struct TRoadResult {
    enum TOutcome { roDone, roCancelled, roFailed };
    TOutcome Outcome = roCancelled;
    // A message box's text (an error when MessageIsError), empty for none.
    QString Message;
    bool MessageIsError = false;
    // A passing line for the status bar.
    QString Status;

    bool Done() const { return Outcome == roDone; }
    static TRoadResult Failed(const QString& aError) { return {roFailed, aError, true, QString()}; }
};

class TFontRoad {
public:
    // The questions stay the caller's and must outlive the road.
    explicit TFontRoad(TFontRoadQuestions& aQuestions);
    ~TFontRoad();
    TFontRoad(const TFontRoad&) = delete;
    TFontRoad& operator=(const TFontRoad&) = delete;

    // The settings the road reads and counts in (none: the defaults, and every warning
    // shown).
    void SetSettings(TAppSettings* aSettings) { fSettings = aSettings; }

    // Called whenever the road drops the font document because its pages changed.
    std::function<void()> OnFontDropped;

    // --- the template and its pages ---
    // A template (not null) gives a new, empty set of its pages and drops the font;
    // null only forgets the template. The template stays the caller's.
    void SetTemplate(const TFontTemplate* aTemplate);
    const TFontTemplate* Template() const { return fTemplate; }
    bool IsSinglePage() const;
    const TMPPages& Pages() const { return *fPages; }
    // The page of a multi-page template that pages come into (from 0).
    int32_t PageIndex() const;
    // Moves to another page without showing it.
    void SetPageIndex(int32_t aIndex);
    // Shows the stored image of page aIndex (none: an empty page); the error of a
    // stored image that cannot be read.
    TRoadResult ShowPage(int32_t aIndex);
    // The page image shown (empty when none), held packed for as long as it is
    // loaded; the preview turns it in place.
    const TPackedPage& PageImage() const { return fPageImage; }
    TPackedPage& PageImage() { return fPageImage; }
    // The preview's title for the page shown: " Preview - <file> ", " Preview - Empty ".
    const QString& PageTitle() const { return fPageTitle; }
    // The page list's entry for page aIndex: "Page 3 - 2480 x 3508", "Page 3 - <empty>".
    QString PageEntry(int32_t aIndex) const;
    // Some page holds an image: the one shown, or any stored page of a multi-page
    // template (another template, or the Template Editor's OK, would lose them).
    bool HasPages() const;

    // --- pages in ---
    // Asks before replacing the image of the current page of a multi-page template.
    bool ConfirmReplacePage();
    // The scanner's warning.
    bool ConfirmScan();
    // Warns when the page shown is smaller than a 300 dpi scan.
    void CheckPageImageSize();
    // Files waiting to be opened, one per OpenQueuedFile. Several files given at once
    // (dropped together, or chosen together in the open dialog) fill the pages of a
    // multi-page template: each goes to the page its printed captions name, the others
    // into the pages from the selected one on, in order, then into those before it.
    void QueueFiles(const QStringList& aFiles);
    bool HasQueuedFiles() const { return !fQueue.empty(); }
    void ClearQueue() { fQueue.clear(); }
    // Opens the next file waiting on the current page, or on the page it goes to when
    // given with others (after asking to replace the page's picture, and to drop an
    // unsaved font: refused, the files waiting are forgotten); several frames of a
    // multi-page TIFF fill the pages from there. While single files wait, moves on to
    // the next page. Done when a page came in; the size is not checked.
    TRoadResult OpenQueuedFile();
    // Reads a page file into the current page (and the pages after it, from a multi-page
    // TIFF); the font is dropped. Raises when the file cannot be read. The number of
    // pages filled.
    int32_t OpenPageFile(const QString& aFileName);
    // Takes a page image from elsewhere (the clipboard, the scanner) as the current
    // page, named aSource in the title; the font is dropped (asked first when unsaved).
    TRoadResult TakePageImage(TBitmap32 aImage, const QString& aSource);
    // The page shown was turned: it counts as changed and the font is dropped.
    TRoadResult PageImageTurned();

    // --- the font ---
    TFontContainer* Font() const { return fFont.get(); }
    // Takes a font document (or none); a new one counts as not yet saved.
    void SetFont(std::unique_ptr<TFontContainer> aFont, const QString& aFullFontName, bool aIsNew);
    void DropFont();
    // The font was made and not yet saved or installed.
    bool IsNewFont() const { return fIsNewFont; }
    bool HasUnsavedFont() const { return fFont && fIsNewFont; }
    // Asked before whatever drops the font: true at once when there is no unsaved font,
    // otherwise the person's answer.
    bool ConfirmDropFont();
    bool Installed() const { return fInstalled; }
    const QString& FontName() const { return fFontName; }
    const QString& FullFontName() const { return fFullFontName; }
    // The file the font was last saved in (empty until it was).
    const QString& FontFileName() const { return fFontFileName; }
    // Whether the preview and the saved fonts recalculate their Unicode ranges.
    bool AutoCharRanges() const;
    // The kerning command's settings, reset by every generation.
    TKernAutoKernSettings& KernSettings() { return fKernSettings; }

    // Asks about missing pages, about pages whose printed captions say they belong in
    // another slot or to another template, and the setup, then generates a font from
    // the pages;
    // Done when a new font replaced the old one (Message: the first font's
    // congratulations). A failed or cancelled generation keeps the font there was.
    // Pages the generation found upside down are kept turned the right way up, as
    // their glyphs were cut, and named in Status.
    TRoadResult Generate();
    // The preview font the last generation exported with its document (taken once).
    TPreviewFontBytes TakeGeneratedPreview();

    // Asks for a file name, then saves the font as aKind.
    TRoadResult SaveFontAs(TFontFileKind aKind);
    // Saves the font in aFileName: written beside it first and moved over it in one
    // step, so that a failure or a cancel leaves the file there was.
    TRoadResult SaveFontTo(const QString& aFileName, TFontFileKind aKind);
    // Installs the font for the user. When fonts of its full name are installed
    // already, it replaces them after asking when this program installed them, and is
    // refused with their files named when not.
    TRoadResult Install();

private:
    // The warning the setting aWarning switches (always shown without settings).
    bool Warn(bool TAppSettings::*aWarning, const QString& aCaption, const QString& aMessage, bool aYesNo);
    bool ConfirmMissingPages();
    // Each page given checked against its slot by its printed captions; a page of
    // another slot or template is named in a warning that says how to put it right, and
    // No to it generates nothing.
    // aShown: the page shown, unpacked (a single-page template's page).
    bool ConfirmPagesMatchTemplate(const TBitmap32& aShown);
    // The captions of the template's blank pages, drawn when first needed.
    const TTemplatePageCheck& PageCheck();
    // Opens a file given together with others into the page it goes to.
    TRoadResult OpenFileGivenWithOthers(const QString& aFileName);
    // The current page of a multi-page template, or null.
    TMPPage* CurrentPage() const;
    // The image shown goes into the current page's temporary file (an empty one clears
    // it); the error when it could not be stored. aShown: the page about to be shown, as
    // it came in, when the caller has it (else the page shown, unpacked when needed).
    QString StoreShownPage(const TBitmap32* aShown = nullptr);
    // Shows a page that came in: it is held packed. Packed after it was stored, so that
    // the packed rows and the stored file's encoding are never held at once.
    void ShowImage(const TBitmap32& aImage) { fPageImage = TPackedPage(aImage); }
    void PageChanged(const QString& aFileName);
    void CountNewFont(bool aGenerated);
    // Turns the pages (from 1) the generation found upside down, as it did; the error
    // when one could not be stored.
    QString TurnPages(const std::vector<int32_t>& aPages);

    TFontRoadQuestions& fQuestions;
    TAppSettings* fSettings = nullptr;
    const TFontTemplate* fTemplate = nullptr;
    std::unique_ptr<TMPPages> fPages;
    TPackedPage fPageImage;
    QString fPageTitle;
    struct TQueuedFile {
        QString Name;
        bool WithOthers = false;
    };
    std::deque<TQueuedFile> fQueue;
    // The page (from 0) selected when the files given together came, and the pages
    // they went to or were offered (a page kept at the replace question is not offered
    // to the next file).
    int32_t fGivenFirstPage = 0;
    std::vector<bool> fGivenPages;
    std::unique_ptr<TFontContainer> fFont;
    bool fIsNewFont = false;
    bool fInstalled = false;
    QString fFontName;
    QString fFullFontName;
    QString fFontFileName;
    QString fProposedFontFileName;
    QString fProposedWebFontFileName;
    TPreviewFontBytes fGeneratedPreview;
    TKernAutoKernSettings fKernSettings;
    // The template's blank pages' captions, and those of the built-in templates that a
    // page of another template is told by; made when first needed.
    std::unique_ptr<TTemplatePageCheck> fPageCheck;
    // The captions of each page of a multi-page template, read when it came in (none
    // for an empty page).
    std::vector<std::unique_ptr<TPageCaptions>> fPageCaptions;
    std::unique_ptr<TFontTemplates> fOtherTemplates;
    std::vector<std::unique_ptr<TTemplatePageCheck>> fOtherChecks;
};

} // namespace vellumite
