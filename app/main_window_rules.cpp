/*
 * Works out what the main window shows and says from plain values, without touching a widget. The
 * window's state goes in as a structure and comes out as a view of enabled commands, ticks and
 * texts; the other functions build single texts or read them back. Two of them form a chain for
 * save dialogs: the extension found for a chosen filter can be turned into a picture format.
 * Nothing is kept between calls that could change a later result.
 */
#include "app/main_window_rules.h"

#include <QDir>
#include <QFileInfo>

#include "generator/font_template.h"
#include "platform/format.h"

namespace vellumite {

TMainWindowView UpdateGUI(const TMainWindowState& s) {
    TMainWindowView v;
    v.ZoomText = QString::number(s.Zoom) + QLatin1Char('%');
    const bool pages = s.LogicalTotalPages > 0;
    // Pages count from 1: on page 1 of 3 the way back is off and the way forward on. With no pages
    // all four commands are off.
    v.PageFirst = v.PagePrevious = pages && s.CurrentPage > 1;
    v.PageNext = v.PageLast = pages && s.CurrentPage < s.LogicalTotalPages;
    // A template of one page is ready once its page is shown; one of several pages needs a valid
    // first page, whichever page is on screen.
    const bool generateReady = s.SinglePage ? s.PageShown : s.FirstPageValid;
    v.FitWidthChecked = s.ZoomState == mzFitWidth;
    v.FitPageChecked = s.ZoomState == mzFitPage;
    v.PageShown = s.PageShown;
    v.CompletedSaveAs = s.PageShown;
    v.CompletedPaste = s.ClipboardHasImage;
    v.Generate = generateReady;
    v.FontCommands = s.HasFont;
    v.RemoveKerning = s.HasFont && s.FontFeatureCount > 0;
    v.FontPreview = s.HasFont;
    v.SamplesInfo = generateReady ? QStringLiteral("No font generated. Click Generate button.")
                                  : QStringLiteral("No font generated. First add a completed template.");
    v.SamplesInfoVisible = !s.HasFont;
    // The first part brings its own blanks, so a font called Hand gives " Preview - Hand ".
    v.PreviewTitle = s.HasFont ? Format(QStringLiteral("%s- %s "), {QStringLiteral(" Preview "), s.FullFontName})
                               : QStringLiteral(" Preview ");
    v.PageBox = PageBoxText(s.CurrentPage, s.LogicalTotalPages);
    return v;
}

QString PageBoxText(int32_t aPage, int32_t aCount) {
    return Format(QStringLiteral("%d %s %d"), {aPage, QStringLiteral("of"), aCount});
}

// Blanks around the number are allowed: " 7 " gives 7. Empty or unreadable text gives 0, which is
// no page since they count from 1. The upper end is not tested here.
int32_t PageBoxNumber(const QString& aText) {
    bool ok = false;
    const int value = aText.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString TemplateInfoText(const TFontTemplate* aTemplate) {
    if (!aTemplate) return QString();
    const int32_t pages = aTemplate->NumPages();
    const QString pagesText = Format(pages == 1 ? QStringLiteral("%d page") : QStringLiteral("%d pages"), {pages});
    // A template without a character set is counted as having 0 characters.
    const int32_t characters = aTemplate->Characters ? aTemplate->Characters->Count() : 0;
    return Format(QStringLiteral("%s - %s, %d %s, %d %s, %d %s%s"),
                  {aTemplate->Name(), pagesText, aTemplate->TableColumns, QStringLiteral("columns"),
                   aTemplate->TableRows, QStringLiteral("rows"), characters, QStringLiteral("characters"),
                   aTemplate->Signature() ? QStringLiteral(", signature included") : QString()});
}

QString StepHintText(int aStep) {
    static const QString kFormats[] = {QStringLiteral("%s 1"), QStringLiteral("%s 2"), QStringLiteral("%s 3")};
    if (aStep < 1 || aStep > 3) return QString();
    return Format(kFormats[aStep - 1], {QStringLiteral("Step")});
}

QString SaveFontQuestion(const QString& aFullFontName) {
    return Format(QStringLiteral("Do you want to save the font '%s'?"), {aFullFontName});
}

QString FileErrorText(const QString& aFailure, const QString& aFileName, const QString& aReason) {
    const QString shown = QDir::toNativeSeparators(aFileName);
    // A reason that already names the file, with either kind of separator, is returned alone so
    // that the path is not said twice. The test for an empty name is needed because every string
    // contains the empty one.
    if (!aFileName.isEmpty() && (aReason.contains(aFileName) || aReason.contains(shown))) return aReason;
    const QString failure = Format(aFailure, {shown});
    return aReason.trimmed().isEmpty() ? failure + QLatin1Char('.') : failure + QStringLiteral(": ") + aReason;
}

QString SavedPagesText(const QStringList& aFiles) {
    if (aFiles.size() == 1)
        return Format(QStringLiteral("The template was saved as %s."), {QDir::toNativeSeparators(aFiles.first())});
    QStringList names;
    for (const QString& file : aFiles) names << QFileInfo(file).fileName();
    // The folder is taken from the first file alone, so the files are expected to lie together. An
    // empty list gives a count of 0 and no folder.
    const QString folder = aFiles.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(aFiles.first()).absolutePath());
    return Format(QStringLiteral("The template's %d pages were saved in %s: %s."),
                  {int32_t(aFiles.size()), folder, names.join(QStringLiteral(", "))});
}

QString PageListEntry(int32_t aPage, const QString& aState) {
    return Format(QStringLiteral("%s %d - <%s>"), {QStringLiteral("Page"), aPage, aState});
}

// Empty items between separators are kept but one at the end is not: "a||b|" gives "a", "" and
// "b", and an empty text gives an empty list.
QStringList SplitText(const QString& aText, QChar aSeparator) {
    QStringList list;
    QString item;
    for (const QChar c : aText) {
        if (c == aSeparator) {
            list << item;
            item.clear();
        } else {
            item += c;
        }
    }
    if (!item.isEmpty()) list << item;
    return list;
}

QString SelectedFilterExtension(const QString& aFilter, int aIndex) {
    const QStringList parts = SplitText(aFilter, QLatin1Char('|'));
    // The filter text holds pairs of description and pattern, and aIndex counts the pairs from 1.
    // In "Bitmap|*.bmp|JPEG|*.jpg;*.jpeg", index 2 leads to part 3, of which the first pattern is
    // kept, giving ".jpg".
    const int at = 2 * aIndex - 1;
    if (aIndex < 1 || at >= parts.size()) return QString();
    QString pattern = parts[at];
    const int semicolon = pattern.indexOf(QLatin1Char(';'));
    if (semicolon >= 0) pattern.truncate(semicolon);
    pattern.remove(QLatin1Char('*'));
    return pattern;
}

TPageImageFormat ImageFormatOfExtension(const QString& aExtension) {
    // Upper and lower case are the same here, but the dot must be there, as
    // SelectedFilterExtension leaves it. An unknown or empty extension gives BMP.
    const QString e = aExtension.toUpper();
    if (e == QLatin1String(".GIF")) return pifGIF;
    if (e == QLatin1String(".JPG") || e == QLatin1String(".JPEG")) return pifJPEG;
    if (e == QLatin1String(".PNG")) return pifPNG;
    return pifBMP;
}

} // namespace vellumite
