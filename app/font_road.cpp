/*
 * Carries a font from template pages to an installed file. Pictures come in as files, frames or
 * images; each is shown as the packed fPageImage and, for a template of several pages, also stored
 * in the selected entry of fPages. Generate checks the pages, has fQuestions run the job and keeps
 * the result in fFont, which SaveFontTo and Install then export. Changing a page drops that font,
 * so the paths that open files or take an image first ask through ConfirmDropFont. Dialogs and
 * progress go through fQuestions, and most steps report back with a TRoadResult, whose default
 * value means that nothing was done.
 */
#include "app/font_road.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/application_settings.h"
#include "app/main_window_rules.h"
#include "font/font_container.h"
#include "foundation/system_utils.h"
#include "generator/font_template.h"
#include "generator/page_images.h"
#include "generator/template_page_check.h"
#include "io/font_export_threads.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/images.h"

namespace vellumite {

namespace {

const QString kEmptyPageTitle = QStringLiteral(" Preview - Empty ");

// The name a font file is proposed under: the full name made safe for a file name.
QString ProposedFontFileName(const QString& aFullName, const QString& aExtension) {
    return TSystemUtils::GetValidFileName(aFullName) + aExtension;
}

} // namespace

TFontRoad::TFontRoad(TFontRoadQuestions& aQuestions)
    : fQuestions(aQuestions), fPages(std::make_unique<TMPPages>()), fPageTitle(kEmptyPageTitle) {}

TFontRoad::~TFontRoad() = default;

// The conditional yields an lvalue, so ConfirmWarning is handed the setting itself, not a copy.
// Without settings a local true stands in and the warning counts as switched on.
bool TFontRoad::Warn(bool TAppSettings::*aWarning, const QString& aCaption, const QString& aMessage, bool aYesNo) {
    bool always = true;
    return fQuestions.ConfirmWarning(fSettings ? fSettings->*aWarning : always, aCaption, aMessage, aYesNo);
}

// ---- the template and its pages ---------------------------------------------------------------

void TFontRoad::SetTemplate(const TFontTemplate* aTemplate) {
    // The Template Editor sets the template it edited in place again: its captions may
    // have changed under the same address, so the page check draws them anew.
    fPageCheck.reset();
    // Kept captions belong to the old template's pages; StoreShownPage makes the list long enough
    // again when it next stores a page.
    fPageCaptions.clear();
    // The template is only pointed to, not owned, so it must outlive its use here. A null template
    // ends the call at the next line and leaves pages, picture and font as they were.
    fTemplate = aTemplate;
    if (!fTemplate) return;
    fPages->SetCount(fTemplate->NumPages());
    fPageImage = TPackedPage();
    fPageTitle = kEmptyPageTitle;
    // A new completed template: the generated font goes with the old one.
    SetFont(nullptr, QString(), false);
}

// Having no template counts as single-page too, so code past a false result may use fTemplate
// without a null test.
bool TFontRoad::IsSinglePage() const { return !fTemplate || fTemplate->NumPages() == 1; }

int32_t TFontRoad::PageIndex() const { return fPages->ItemIndex; }

// Moves the selection only: fPageImage still holds the earlier picture. ShowPage is the call that
// also loads the page's picture.
void TFontRoad::SetPageIndex(int32_t aIndex) {
    if (aIndex >= 0 && aIndex < fPages->Count()) fPages->ItemIndex = aIndex;
}

// Null for a single-page template, whose picture lives in fPageImage alone, and null when the
// selection is out of range. Callers take null as "no page to store into".
TMPPage* TFontRoad::CurrentPage() const {
    if (IsSinglePage() || fPages->ItemIndex < 0 || fPages->ItemIndex >= fPages->Count()) return nullptr;
    return fPages->Pages(fPages->ItemIndex);
}

// Selects another page and brings its stored picture back. An empty page, or one that cannot be
// read, falls through to the end, where the view is emptied and the page is stored as empty, so
// that view and page list agree.
TRoadResult TFontRoad::ShowPage(int32_t aIndex) {
    if (aIndex < 0 || aIndex >= fPages->Count() || aIndex == fPages->ItemIndex) return {};
    fPages->ItemIndex = aIndex;
    TMPPage* page = fPages->Pages(aIndex);
    TRoadResult result;
    if (page->Valid()) {
        try {
            TBitmap32 picture;
            LoadBitmapFromFile(page->TmpFilename(), picture);
            ShowImage(picture);
            fPageTitle = Format(QStringLiteral("%s- %s "), {QStringLiteral(" Preview "), QFileInfo(page->OrgFilename()).fileName()});
            result.Outcome = TRoadResult::roDone;
            return result;
        } catch (const Exception& e) {
            // The person knows the page by the file it came from, not by its stored copy.
            const QString file = page->OrgFilename().isEmpty() ? page->TmpFilename() : page->OrgFilename();
            result = TRoadResult::Failed(
                FileErrorText(QStringLiteral("The page %s could not be read again"), file, e.Message()));
        }
    }
    fPageImage = TPackedPage();
    fPageTitle = kEmptyPageTitle;
    const QString stored = StoreShownPage();
    // The read error is the cause and comes first; a storing error is told only when there was
    // none.
    if (result.Message.isEmpty() && !stored.isEmpty()) result = TRoadResult::Failed(stored);
    return result;
}

// Index 2 with a picture of 2480 x 3508 reads "Page 3 - 2480 x 3508". An index out of range is
// listed as empty.
QString TFontRoad::PageEntry(int32_t aIndex) const {
    const TMPPage* page = aIndex >= 0 && aIndex < fPages->Count() ? fPages->Pages(aIndex) : nullptr;
    if (!page || !page->Valid()) return PageListEntry(aIndex + 1, QStringLiteral("empty"));
    return Format(QStringLiteral("%s %d - %d x %d"), {QStringLiteral("Page"), aIndex + 1, page->Width(), page->Height()});
}

bool TFontRoad::HasPages() const {
    // This covers the single-page template, whose picture is not stored in fPages.
    if (!fPageImage.Empty()) return true;
    for (int32_t i = 0; i < fPages->Count(); ++i)
        if (fPages->Pages(i)->Valid()) return true;
    return false;
}

// Brings the selected page's file and captions in line with aShown, or with fPageImage when aShown
// is null. Returns an error text, empty on success and also when there is no page to store into.
// Callers that already hold the unpacked picture pass it to spare the unpacking.
QString TFontRoad::StoreShownPage(const TBitmap32* aShown) {
    TMPPage* page = CurrentPage();
    if (!page) return QString();
    const size_t index = size_t(fPages->ItemIndex);
    // SetTemplate empties this list, so it is grown here before index is used.
    if (fPageCaptions.size() < size_t(fPages->Count())) fPageCaptions.resize(size_t(fPages->Count()));
    try {
        // An empty picture clears the page. A valid page that has not changed skips both branches,
        // so its file is not written again; PageChanged must therefore run before a new picture is
        // stored.
        if (aShown ? aShown->Empty() : fPageImage.Empty()) {
            page->Clear();
            fPageCaptions[index].reset();
        } else if (!page->Valid() || page->Changed()) {
            TBitmap32 unpacked;
            if (!aShown) fPageImage.Unpack(unpacked);
            const TBitmap32& shown = aShown ? *aShown : unpacked;
            page->SaveTemp(shown);
            // Read now, while the picture is at hand: the check before generating then
            // need not read every page's file again.
            fPageCaptions[index] = std::make_unique<TPageCaptions>(ReadPageCaptions(shown, *fTemplate));
        }
    } catch (const Exception& e) {
        // Captions that may not match the stored file are dropped; ConfirmPagesMatchTemplate then
        // judges the page from its picture.
        fPageCaptions[index].reset();
        return e.Message();
    }
    return QString();
}

// ---- pages in ---------------------------------------------------------------------------------

bool TFontRoad::ConfirmReplacePage() {
    // Asked only when the selected page of a multi-page template holds an image.
    const TMPPage* page = CurrentPage();
    if (!page || !page->Valid()) return true;
    return Warn(&TAppSettings::WarnBeforeReplacePage, QStringLiteral("Confirm empty template"),
                Format(QStringLiteral("You are about to replace page %d of the completed template. Do you want to "
                                     "continue?"),
                       {fPages->ItemIndex + 1}),
                true);
}

bool TFontRoad::ConfirmScan() {
    return Warn(
        &TAppSettings::WarnInformLoad, QStringLiteral("Inform scan template"),
        QStringLiteral("You are about to scan a template page. This might not always work. A firewall might block the "
                       "process, the scanner is not connected, or is not supported. In such cases, do use the scanner "
                       "to scan the template page; and make sure you store it as jpg, jpeg, gif, bmp, tiff, or png. "
                       "Then use the Load button in Vellumite. Do you want to continue with the scan feature?"),
        true);
}

// Both sides must reach the limit: 1600 x 2400 warns, 1500 x 2500 does not. The limit lies below
// the size the message recommends. The answer is ignored, as this only informs and the page is
// kept.
void TFontRoad::CheckPageImageSize() {
    if ((fPageImage.Width() >= 1500 && fPageImage.Height() >= 2500) ||
        (fSettings && !fSettings->WarnBeforeTemplatePageTooSmall))
        return;
    Warn(&TAppSettings::WarnBeforeTemplatePageTooSmall, QStringLiteral("Template page dimensions"),
         Format(QStringLiteral("The dimensions of the image of the template page (%d x %d) do not meet the "
                               "recommended minimum of a 300 dpi scan resolution (around 2500 x 3500 pixels), "
                               "and as a result your generated font will lack the finer details."),
                {fPageImage.Width(), fPageImage.Height()}),
         false);
}

// Must run before StoreShownPage, which rewrites a valid page only if it counts as changed. The
// font is dropped without a question, so callers that want the user's consent ask first. An empty
// name keeps the file name the page already had.
void TFontRoad::PageChanged(const QString& aFileName) {
    DropFont();
    if (TMPPage* page = CurrentPage()) {
        page->Modified();
        if (!aFileName.isEmpty()) page->SetOrgFilename(aFileName);
    }
}

namespace {

TRoadResult PageNotOpened(const QString& aFileName, const QString& aWhy) {
    return TRoadResult::Failed(FileErrorText(QStringLiteral("The page %s could not be opened"), aFileName, aWhy));
}

} // namespace

// An empty queue starts a new batch: it remembers the selected page as the first one and marks all
// pages as not yet given. Files added while others still wait join the running batch and share its
// marks.
void TFontRoad::QueueFiles(const QStringList& aFiles) {
    if (fQueue.empty()) {
        fGivenFirstPage = std::max(0, fPages->ItemIndex);
        fGivenPages.assign(size_t(fPages->Count()), false);
    }
    // The mark goes by the size of this one call: three files together are each placed by their
    // captions, a single file goes to the selected page.
    for (const QString& name : aFiles) fQueue.push_back({name, aFiles.size() > 1});
}

// Opens one file per call, so the caller repeats it until the queue is empty. The file leaves the
// queue before anything can fail, so a bad file is not tried again.
TRoadResult TFontRoad::OpenQueuedFile() {
    if (fQueue.empty()) return {};
    const TQueuedFile file = fQueue.front();
    fQueue.pop_front();
    // The size test catches a template with another page count set while files were waiting; the
    // marks would no longer fit its pages, and the file goes to the selected page instead.
    if (file.WithOthers && !IsSinglePage() && fGivenPages.size() == size_t(fPages->Count()))
        return OpenFileGivenWithOthers(file.Name);
    const int32_t before = fPages->ItemIndex;
    TRoadResult result;
    try {
        // Declining to replace the page skips this file alone; the result stays at "nothing done"
        // and the queue goes on.
        if (!ConfirmReplacePage()) {
        } else if (!ConfirmDropFont()) {
            // The font stays: the other files would only ask again.
            fQueue.clear();
        } else {
            OpenPageFile(file.Name);
            result.Outcome = TRoadResult::roDone;
        }
    } catch (const Exception& e) {
        result = PageNotOpened(file.Name, e.Message());
    } catch (const std::exception& e) {
        result = PageNotOpened(file.Name, QString::fromLocal8Bit(e.what()));
    }
    // A multi-frame file moves on by itself; the next file goes onto the page after it.
    const bool advanced = result.Done() && fPages->ItemIndex != before;
    // With two files waiting and index 1 selected, the first goes to index 1 and the second to
    // index 2. A file that was declined or failed also uses up its page. On the last page the
    // selection stays put.
    if (!fQueue.empty() && !advanced && fPages->ItemIndex < fPages->Count() - 1) ++fPages->ItemIndex;
    return result;
}

namespace {

// A TIFF of any letter case may hold several pages; a JPEG named in small letters goes
// through the same reader, as the program always did.
bool IsTiffFile(const QString& aFileName) {
    const QString suffix = QFileInfo(aFileName).suffix();
    return suffix.compare(QLatin1String("tif"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("tiff"), Qt::CaseInsensitive) == 0;
}

// The JPEG comparison is case-sensitive: "scan.jpg" goes through the frame reader, "scan.JPG" is
// loaded as a plain picture.
bool ReadsAsFrames(const QString& aFileName) {
    const QString suffix = QFileInfo(aFileName).suffix();
    return IsTiffFile(aFileName) || suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
}

void OpenFrames(TWICImageEx& aReader, const QString& aFileName) {
    if (!aReader.IsSupported())
        throw Exception(QStringLiteral("Multi-page pictures cannot be read: the TIFF image format of Qt "
                                       "(qt6-image-formats-plugins) is not installed."));
    aReader.LoadFromFile(aFileName);
}

} // namespace

// Places one file of a group by what its captions say, not by its turn in the queue. The picture
// is read and checked before any question is asked, so the question can name the page it will
// really replace.
TRoadResult TFontRoad::OpenFileGivenWithOthers(const QString& aFileName) {
    TRoadResult result;
    try {
        // Read first: the page it goes to may be the one its captions name.
        const bool frames = IsTiffFile(aFileName);
        TBitmap32 picture;
        // 0 stands for "no page recognised". A TIFF is not checked and keeps 0, since it may fill
        // several pages.
        int32_t looksLike = 0;
        if (!frames) {
            if (ReadsAsFrames(aFileName)) {
                TWICImageEx reader;
                OpenFrames(reader, aFileName);
                reader.GetFrame(picture, 0);
            } else {
                LoadBitmapFromFile(aFileName, picture);
            }
            const TPageCheck check = PageCheck().Check(&picture, fGivenFirstPage + 1);
            if (check.Kind == TPageCheck::pcRightPage || check.Kind == TPageCheck::pcOtherPage)
                looksLike = check.LooksLikePage;
        }
        // Slots count from 1 while fGivenPages and ItemIndex count from 0, hence the steps of one
        // around this call. A slot below 1 means that no page was left for the file.
        const int32_t slot = SlotsForDroppedPages({looksLike}, fGivenPages, fGivenFirstPage + 1).front();
        if (slot < 1) {
            result.Message = Format(QStringLiteral("More pictures were given than the template has pages (%d): %s was "
                                                   "not opened."),
                                    {fPages->Count(), QDir::toNativeSeparators(aFileName)});
            return result;
        }
        // Marked before the questions, so a page the user declines to replace still counts as
        // given to the rest of the batch.
        fGivenPages[size_t(slot - 1)] = true;
        fPages->ItemIndex = slot - 1;
        if (!ConfirmReplacePage()) return result;
        if (!ConfirmDropFont()) {
            fQueue.clear();
            return result;
        }
        if (frames) {
            const int32_t filled = OpenPageFile(aFileName);
            // A TIFF with 3 frames placed in slot 2 marks indexes 1, 2 and 3, cut off at the last
            // page, so that later files do not land on them.
            for (int32_t i = slot - 1; i < slot - 1 + filled && i < fPages->Count(); ++i) fGivenPages[size_t(i)] = true;
        } else {
            PageChanged(aFileName);
            const QString stored = StoreShownPage(&picture);
            ShowImage(picture);
            // Thrown only after ShowImage, so the picture is on view even when it could not be
            // stored; the catch below turns it into the result.
            if (!stored.isEmpty()) throw Exception(stored);
            fPageTitle = Format(QStringLiteral("%s- %s "), {QStringLiteral(" Preview "), QFileInfo(aFileName).fileName()});
        }
        result.Outcome = TRoadResult::roDone;
    } catch (const Exception& e) {
        result = PageNotOpened(aFileName, e.Message());
    } catch (const std::exception& e) {
        result = PageNotOpened(aFileName, QString::fromLocal8Bit(e.what()));
    }
    return result;
}

// Loads a file from the selected page onwards and returns how many pages it filled. It asks
// nothing and lets exceptions out, so callers confirm first and catch.
int32_t TFontRoad::OpenPageFile(const QString& aFileName) {
    // A TIFF for a single-page template is loaded as a plain picture; a JPEG named in small
    // letters uses the reader for either kind of template.
    const bool frames = ReadsAsFrames(aFileName) && (!IsSinglePage() || !IsTiffFile(aFileName));
    int32_t filled = 1;
    if (!frames) {
        TBitmap32 picture;
        LoadBitmapFromFile(aFileName, picture);
        PageChanged(aFileName);
        const QString stored = StoreShownPage(&picture);
        ShowImage(picture);
        if (!stored.isEmpty()) throw Exception(stored);
    } else {
        TWICImageEx reader;
        OpenFrames(reader, aFileName);
        // Frames beyond the last page are left out: with 4 pages and index 2 selected, a file of 5
        // frames fills 2. Without pages the count is 1, so a single-page template still gets its
        // picture.
        const int32_t pagesLeft = fPages->Count() > 0 ? fPages->Count() - fPages->ItemIndex : 1;
        const int32_t frameCount = std::min<int32_t>(int32_t(reader.FrameCount()), std::max(1, pagesLeft));
        filled = frameCount;
        for (int32_t i = 0; i < frameCount; ++i) {
            TBitmap32 frame;
            reader.GetFrame(frame, i);
            PageChanged(aFileName);
            const QString stored = StoreShownPage(&frame);
            ShowImage(frame);
            if (!stored.isEmpty()) throw Exception(stored);
            // The selection moves on after the last frame too, unless the last page is reached.
            // OpenQueuedFile compares the index before and after to avoid moving on twice.
            if (fPages->ItemIndex < fPages->Count() - 1) ++fPages->ItemIndex;
        }
    }
    fPageTitle = Format(QStringLiteral("%s- %s "), {QStringLiteral(" Preview "), QFileInfo(aFileName).fileName()});
    return filled;
}

// For a picture that does not come from a file: aSource only goes into the title, and the page
// keeps its earlier file name. If the user keeps the font, nothing changes.
TRoadResult TFontRoad::TakePageImage(TBitmap32 aImage, const QString& aSource) {
    if (!ConfirmDropFont()) return {};
    fPageTitle = QStringLiteral(" Preview ") + QStringLiteral("-") + aSource;
    PageChanged(QString());
    const QString stored = StoreShownPage(&aImage);
    ShowImage(aImage);
    if (!stored.isEmpty()) return TRoadResult::Failed(stored);
    return {TRoadResult::roDone, QString(), false, QString()};
}

// Expects fPageImage to hold the turned picture already; it only drops the font and stores the
// page again.
TRoadResult TFontRoad::PageImageTurned() {
    PageChanged(QString());
    const QString stored = StoreShownPage();
    if (!stored.isEmpty()) return TRoadResult::Failed(stored);
    return {TRoadResult::roDone, QString(), false, QString()};
}

// ---- the font ---------------------------------------------------------------------------------

void TFontRoad::SetFont(std::unique_ptr<TFontContainer> aFont, const QString& aFullFontName, bool aIsNew) {
    fFont = std::move(aFont);
    fFullFontName = fFont ? aFullFontName : QString();
    fIsNewFont = fFont && aIsNew;
    fInstalled = false;
}

// Leaves the font's names in place; only the font and its state flags go.
void TFontRoad::DropFont() {
    fFont.reset();
    fIsNewFont = false;
    fInstalled = false;
    if (OnFontDropped) OnFontDropped();
}

bool TFontRoad::ConfirmDropFont() { return !HasUnsavedFont() || fQuestions.ConfirmDropFont(fFullFontName); }

bool TFontRoad::AutoCharRanges() const { return fTemplate && fTemplate->AutoCalcUnicodeRanges; }

// Every generation is counted, but a font counts as stored once only: the first save or install
// turns fIsNewFont off, and a second save finds it off and adds nothing.
void TFontRoad::CountNewFont(bool aGenerated) {
    if (aGenerated != fIsNewFont) {
        fIsNewFont = aGenerated;
        if (!aGenerated && fSettings) ++fSettings->NumberOfStoredFonts;
    }
    if (aGenerated && fSettings) ++fSettings->NumberOfGeneratedFonts;
}

bool TFontRoad::ConfirmMissingPages() {
    if (IsSinglePage() || (fPages->Count() > 0 && fPages->AllValid())) return true;
    return Warn(&TAppSettings::WarnAboutMissingPages, QStringLiteral("Confirm missing template pages"),
                QStringLiteral("You are about to generate a font while you have not included all template pages. Do "
                               "you want to continue?"),
                true);
}

const TTemplatePageCheck& TFontRoad::PageCheck() {
    // Built at first use and kept until SetTemplate resets it or the address differs. fTemplate
    // must not be null here.
    if (!fPageCheck || &fPageCheck->Template() != fTemplate) fPageCheck = std::make_unique<TTemplatePageCheck>(*fTemplate);
    return *fPageCheck;
}

// Warns of pages that seem to belong elsewhere and returns false as soon as the user declines one.
// aShown matters for a single-page template only; pages of larger templates are read from their
// stored files.
bool TFontRoad::ConfirmPagesMatchTemplate(const TBitmap32& aShown) {
    const TTemplatePageCheck& pageCheck = PageCheck();
    // The built-in templates are loaded once and kept, because the checks in fOtherChecks refer to
    // them.
    if (!fOtherTemplates) {
        fOtherTemplates = std::make_unique<TFontTemplates>();
        fOtherTemplates->AddBuiltInTemplates();
        for (int32_t i = 0; i < fOtherTemplates->Count(); ++i)
            fOtherChecks.push_back(std::make_unique<TTemplatePageCheck>(*fOtherTemplates->Items(i)));
    }
    std::vector<const TTemplatePageCheck*> others;
    // Compared by name, not by address: the current template may be a separate object of the same
    // name as a built-in one, and must not compete with itself.
    for (const auto& check : fOtherChecks)
        if (check->Template().Name() != fTemplate->Name()) others.push_back(check.get());
    // A page whose frame cannot be found is told by the generation itself.
    auto confirm = [&](const TPageCheck& aCheck) {
        if (aCheck.Warning.isEmpty() || aCheck.Kind == TPageCheck::pcNotLocated) return true;
        // A local flag, not a setting, so switching this warning off cannot last beyond the
        // question.
        bool warn = true;
        return fQuestions.ConfirmWarning(warn, QStringLiteral("Check the template pages"),
                                         aCheck.Warning + QStringLiteral(" Do you want to generate the font anyway?"),
                                         true);
    };
    if (IsSinglePage()) return aShown.Empty() || confirm(pageCheck.Check(&aShown, 1, others));
    for (int32_t i = 0; i < fPages->Count(); ++i) {
        const TMPPage* page = fPages->Pages(i);
        if (!page->Valid()) continue;
        // The right page is told by the captions read when it came in; any other is
        // checked again from its picture, which tells the pages of other templates too.
        const TPageCaptions* kept = size_t(i) < fPageCaptions.size() ? fPageCaptions[size_t(i)].get() : nullptr;
        // This saves reading the page's file when the kept captions already settle the matter.
        if (kept && pageCheck.Check(kept, i + 1, others).Kind == TPageCheck::pcRightPage) continue;
        TBitmap32 image;
        try {
            LoadBitmapFromFile(page->TmpFilename(), image);
        } catch (const std::exception&) {
            continue;  // the generation tells
        }
        if (!confirm(pageCheck.Check(&image, i + 1, others))) return false;
    }
    return true;
}

TFontFinishingSettings FinishingSettingsOf(const TAppSettings* aSettings) {
    TFontFinishingSettings f;
    // Set before the null test, so the address is filled in without settings too; the other fields
    // then keep their defaults.
    f.MakerWebSite = MakerSiteAddress(aSettings);
    if (!aSettings) return f;
    f.FontGenerationScale = aSettings->FontGenerationScale;
    f.IncludePredefinedMiacriticalMarks = aSettings->IncludePredefinedMiacriticalMarks;
    f.FontTrademark = aSettings->FontTrademark;
    f.FontDesigner = aSettings->FontDesigner;
    f.FontDesignerLink = aSettings->FontDesignerLink;
    f.FontLicenseAgreement = aSettings->FontLicenseAgreement;
    f.FontLicenseAgreementLink = aSettings->FontLicenseAgreementLink;
    f.NumberOfStoredFonts = aSettings->NumberOfStoredFonts;
    return f;
}

// Until RunGeneration succeeds, every refusal returns an empty result and leaves the present font
// and its names untouched, because the new font is built in a local object.
TRoadResult TFontRoad::Generate() {
    if (!fTemplate || !ConfirmMissingPages()) return {};
    // The page of a single-page template, unpacked for the check and the generation
    // only: it stays packed while it is merely shown.
    TBitmap32 shown;
    if (IsSinglePage()) fPageImage.Unpack(shown);
    if (!ConfirmPagesMatchTemplate(shown)) return {};
    TFontGenerationSetup setup;
    setup.FontName = fFontName.isEmpty() ? QStringLiteral("My Font") : fFontName;
    if (!fQuestions.AskGenerationSetup(setup)) return {};

    auto font = std::make_unique<TFontContainer>();
    const int32_t embeddingIndex = fSettings ? fSettings->FontEmbeddingItemIndex : 1;
    // Index 1 gives 8, 2 gives 4, 3 gives 2 and any other 0. Without settings index 1 is taken, so
    // the value is 8.
    const int32_t embedding = embeddingIndex == 1 ? 8 : embeddingIndex == 2 ? 4 : embeddingIndex == 3 ? 2 : 0;
    font->Init(fTemplate->IsSymbol, embedding);
    QString copyright = fSettings ? fSettings->FontCopyright : QString();
    // Replaced in a copy, so the setting keeps its placeholder and each generation takes the
    // current year; "<Year>" is matched as well.
    copyright.replace(QStringLiteral("<year>"), QString::number(QDate::currentDate().year()), Qt::CaseInsensitive);

    TFontGenerationJob job;
    // The job holds plain pointers to font and shown, so both must live until RunGeneration has
    // returned.
    job.Font = font.get();
    job.Template = fTemplate;
    if (IsSinglePage()) job.Page = &shown;
    else
        for (int32_t i = 0; i < fPages->Count(); ++i) job.PageNames << fPages->Pages(i)->TmpFilename();
    job.FontName = setup.FontName;
    job.FontStyle = setup.FontStyle;
    job.Copyright = copyright;
    job.Threshold = setup.Threshold;
    job.Filter = setup.Filter;
    // The preview font is exported with the generation, on its workers.
    job.PreviewFamily = PreviewFamilyName(TickCount64());
    job.PreviewAutoCharRanges = fTemplate->AutoCalcUnicodeRanges;
    job.Settings = FinishingSettingsOf(fSettings);
    TFontGenerationOutcome outcome;
    if (!fQuestions.RunGeneration(job, outcome)) return {};

    fFont = std::move(font);
    fInstalled = false;
    // Bytes and family are kept as a pair, since the bytes were exported under exactly this family
    // name.
    fGeneratedPreview = {outcome.PreviewBytes, job.PreviewFamily};
    CountNewFont(true);
    fKernSettings = TKernAutoKernSettings();
    fFontFileName.clear();
    fFontName = setup.FontName;
    // The proposed file names below are built from the full name, so it has to be set first.
    fFullFontName = AddSubfamilyStyle(fFontName, setup.FontStyle);
    fProposedFontFileName = ProposedFontFileName(fFullFontName, QStringLiteral(".ttf"));
    fProposedWebFontFileName = ProposedFontFileName(fFullFontName, QStringLiteral(".woff2"));
    TRoadResult result{TRoadResult::roDone, QString(), false, QString()};
    // Relies on CountNewFont having run above: the counter is 1 right after the first generation.
    if (fSettings && fSettings->NumberOfGeneratedFonts == 1)
        result.Message = QStringLiteral("Congratulations, you have generated your first font! You can now save and "
                                        "install the font file.");
    if (!outcome.TurnedPages.empty()) {
        QStringList pages;
        for (const int32_t page : outcome.TurnedPages) pages << QString::number(page);
        if (IsSinglePage())
            result.Status = QStringLiteral("The page lay upside down: it was turned the right way up.");
        else if (pages.size() == 1)
            result.Status = Format(QStringLiteral("Page %s lay upside down: it was turned the right way up."), {pages[0]});
        else
            result.Status = Format(QStringLiteral("Pages %s lay upside down: they were turned the right way up."),
                                   {pages.join(QStringLiteral(", "))});
        // Needed because the generation reports the turned pages only by number; the pictures kept
        // here still lie upside down.
        const QString stored = TurnPages(outcome.TurnedPages);
        if (!stored.isEmpty()) result.Status += QLatin1Char(' ') + stored;
    }
    return result;
}

// Turns the kept pictures to match the font. It avoids PageChanged, which would drop the font just
// made. Page numbers count from 1; the first error ends the loop and is returned.
QString TFontRoad::TurnPages(const std::vector<int32_t>& aPages) {
    // The font was made from the pages turned: it stays.
    for (const int32_t number : aPages) {
        if (IsSinglePage()) {
            fPageImage.TurnHalfway();
            continue;
        }
        if (number < 1 || number > fPages->Count()) continue;
        TMPPage* page = fPages->Pages(number - 1);
        try {
            TBitmap32 turned;
            // The page on view is turned in fPageImage and stored from there, so view and file
            // stay alike. Other pages are read, turned and written back.
            if (number - 1 == fPages->ItemIndex && !fPageImage.Empty()) {
                fPageImage.TurnHalfway();
                fPageImage.Unpack(turned);
            } else {
                TBitmap32 stored;
                LoadBitmapFromFile(page->TmpFilename(), stored);
                TurnBitmapHalfway(stored, turned);
            }
            page->SaveTemp(turned);
        } catch (const Exception& e) {
            return e.Message();
        }
    }
    return QString();
}

// Hands the preview over once; a second call gets empty bytes and an empty family.
TPreviewFontBytes TFontRoad::TakeGeneratedPreview() {
    TPreviewFontBytes preview = std::move(fGeneratedPreview);
    fGeneratedPreview = TPreviewFontBytes();
    return preview;
}

// ---- saving and installing ----------------------------------------------------------------------

TRoadResult TFontRoad::SaveFontAs(TFontFileKind aKind) {
    if (!fFont) return {};
    const QString fileName = fQuestions.AskFontFileName(
        aKind, aKind == TFontFileKind::fkWeb ? fProposedWebFontFileName : fProposedFontFileName);
    if (fileName.isEmpty()) return {};
    return SaveFontTo(fileName, aKind);
}

// Exports to a staged file, then renames it over the target. The font's file name and the counters
// change only after the rename succeeded.
TRoadResult TFontRoad::SaveFontTo(const QString& aFileName, TFontFileKind aKind) {
    if (!fFont) return {};
    const QFileInfo target(aFileName);
    // Written first into a private folder beside the target, then moved over it in one
    // step: a failure never leaves half a font where the person's file was.
    QTemporaryDir folder(target.absoluteDir().filePath(QStringLiteral(".vellumite-save-XXXXXX")));
    if (!folder.isValid())
        return TRoadResult::Failed(Format(QStringLiteral("The font cannot be saved in the folder %s: %s"),
                                          {QDir::toNativeSeparators(target.absolutePath()), folder.errorString()}));
    // The suffix is carried over, so "Mine.woff2" is staged as "font.woff2".
    const QString staged = folder.filePath(QStringLiteral("font.") + target.suffix());
    std::unique_ptr<TAbstractFontExportThread> thread;
    if (aKind == TFontFileKind::fkWeb) thread = NewWebFontExportThread(fFont.get(), staged, AutoCharRanges());
    else thread = NewFontFileExportThread(fFont.get(), staged, AutoCharRanges());
    // The exporter writes to the staged path, so it is told the real target as the name to show.
    thread->Exporter().SetShownFileName(target.absoluteFilePath());
    TRoadResult result;
    if (!fQuestions.RunExport(*thread)) {
        // A failure stayed on screen with the export's progress; a cancel is told here.
        if (thread->FinishedState() == tfAbortedByUser)
            result.Status = QStringLiteral("Saving was cancelled: the font was not saved.");
        else result.Outcome = TRoadResult::roFailed;
        return result;
    }
    const QStringList written = thread->Exporter().WrittenFiles();
    if (written.isEmpty()) return {TRoadResult::roFailed, QString(), true, QString()};
    if (std::rename(QFile::encodeName(written.first()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return TRoadResult::Failed(Format(QStringLiteral("The font cannot be saved as %s: %s"),
                                          {QDir::toNativeSeparators(target.absoluteFilePath()),
                                           QString::fromLocal8Bit(std::strerror(errno))}));
    fFontFileName = aFileName;
    CountNewFont(false);
    result.Outcome = TRoadResult::roDone;
    result.Status = Format(QStringLiteral("The font was saved as %s."), {QDir::toNativeSeparators(target.absoluteFilePath())});
    return result;
}

QString ReplaceInstalledFontQuestion(const QString& aFullFontName, const QStringList& aInstalledFiles) {
    QStringList files;
    for (const QString& file : aInstalledFiles) files << QDir::toNativeSeparators(file);
    return Format(QStringLiteral("The font '%s' is already installed (%s). Do you want to replace it with the font "
                                 "you made now?"),
                  {aFullFontName, files.join(QStringLiteral(", "))});
}

// Exports and installs through InstallFontDocument, which calls back for running the export and
// for replacing a font already there. A successful install counts the font as stored, just as a
// save does.
TRoadResult TFontRoad::Install() {
    if (!fFont) return {};
    TFontInstallReport report;
    try {
        report = InstallFontDocument(
            fFont.get(), AutoCharRanges(), [this](TAbstractFontExportThread& aThread) { fQuestions.RunExport(aThread); },
            [this](const QString& aFullName, const QStringList& aFiles) {
                return fQuestions.ConfirmReplaceInstalledFont(aFullName, aFiles);
            });
    } catch (const Exception& e) {
        return TRoadResult::Failed(e.Message());
    }
    // A silent report gives the empty result, so the caller has nothing to show.
    if (report.Silent) return {};
    TRoadResult result{report.Installed ? TRoadResult::roDone : TRoadResult::roFailed, report.Text, report.IsError,
                       QString()};
    if (report.Installed) {
        fInstalled = true;
        CountNewFont(false);
    }
    return result;
}

} // namespace vellumite
