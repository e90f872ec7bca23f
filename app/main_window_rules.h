#pragma once
// What the main window shows and enables, as plain functions of a state record, so
// that the rules are tested without widgets; and the texts the window builds.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace vellumite {

class TFontTemplate;

// How the template preview chooses its zoom (the ordinals the settings keep).
enum TMainZoomState : int32_t { mzOther = 0, mzFitWidth = 1, mzFitPage = 2 };

struct TMainWindowState {
    // The empty template: its page count (0 without a template), the page shown (from
    // 1; 0 before the first is set), the preview's zoom and its state.
    int32_t LogicalTotalPages = 0;
    int32_t CurrentPage = 0;
    int32_t Zoom = 100;
    int32_t ZoomState = mzOther;
    // The completed template: the active template has one page; the page image shown
    // holds pixels; the first page of a multi-page template holds an image.
    bool SinglePage = true;
    bool PageShown = false;
    bool FirstPageValid = false;
    // The clipboard holds a picture.
    bool ClipboardHasImage = false;
    // The generated font, its layout features, and its full name.
    bool HasFont = false;
    int32_t FontFeatureCount = 0;
    QString FullFontName;
};

struct TMainWindowView {
    QString ZoomText;
    bool PageFirst = false, PagePrevious = false, PageNext = false, PageLast = false;
    bool FitWidthChecked = false, FitPageChecked = false;
    // A completed page is shown (the completed-template preview's own commands follow it).
    bool PageShown = false;
    bool CompletedSaveAs = false;
    bool CompletedPaste = false;
    bool Generate = false;
    // Adjust Metrics, Add Kerning, Save Font, Save Web Font, Install, Edit with Tessaline.
    bool FontCommands = false;
    bool RemoveKerning = false;
    // The font size box, the sample texts and the preview text.
    bool FontPreview = false;
    QString SamplesInfo;
    bool SamplesInfoVisible = false;
    QString PreviewTitle;
    QString PageBox;
};

// The enabling rule.
TMainWindowView UpdateGUI(const TMainWindowState& aState);

// "%d %s %d" over the page, "of" and the page count.
QString PageBoxText(int32_t aPage, int32_t aCount);
// The page a typed text names: its whole number, 0 when it is none.
int32_t PageBoxNumber(const QString& aText);
// The status text of a template: name, pages, columns, rows, characters, signature.
QString TemplateInfoText(const TFontTemplate* aTemplate);
// "Step 1", "Step 2", "Step 3".
QString StepHintText(int aStep);
// Step hints are drawn for the first ten runs.
inline bool ShowStepHintsFor(int32_t aRunCounter) { return aRunCounter <= 10; }
// The question asked on closing with an unsaved font.
QString SaveFontQuestion(const QString& aFullFontName);
// The message for a file that could not be read or written, so that it always names
// the file: aReason as it stands when it names the file already, otherwise aFailure (a
// pattern whose "%s" takes the file's name) followed by the reason.
QString FileErrorText(const QString& aFailure, const QString& aFileName, const QString& aReason);
// What the status bar says after the empty template's pages were saved as these files.
QString SavedPagesText(const QStringList& aFiles);
// The entry of a completed page in the page list: "%s %d - <%s>".
QString PageListEntry(int32_t aPage, const QString& aState);

// Save dialogs: the filter split at "|" (a trailing empty item left out), and the
// extension of filter aIndex (from 1): its pattern cut before the first ";", without
// "*" (".jpg" for "JPEG Image File (*.jpg,*.jpeg)|*.jpg").
QStringList SplitText(const QString& aText, QChar aSeparator);
QString SelectedFilterExtension(const QString& aFilter, int aIndex);
// Image formats of saved pages.
enum TPageImageFormat : int32_t { pifBMP = 0, pifGIF = 1, pifJPEG = 2, pifPNG = 3 };
TPageImageFormat ImageFormatOfExtension(const QString& aExtension);

} // namespace vellumite
