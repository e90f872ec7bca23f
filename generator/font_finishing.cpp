/*
 * Turns a font container freshly filled with traced glyphs into a finished font: it deletes stray
 * marks, simplifies outlines, adds derived characters, writes names and style data and sets
 * spacing. FinishFont drives the steps in a fixed order, and the later ones rely on the earlier:
 * characters are added before the glyphs are sorted, and the signature is fitted before metrics
 * are computed. The steps share the font, the template and the settings as members, and work on
 * the default master's layer of a glyph. Progress, errors and the stop request go through the
 * callbacks in Reports, which FinishFont consults between steps.
 */
#include "generator/font_finishing.h"

#include <QUrl>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "designspace/font_masters.h"
#include "designspace/variation_metrics.h"
#include "font/font_container.h"
#include "font/font_figures.h"
#include "font/metrics_commands.h"
#include "font/optical_side_bearings.h"
#include "fontdata/font_global_metrics.h"
#include "fontdata/named_instance.h"
#include "foundation/file_version.h"
#include "foundation/update_scope.h"
#include "generator/predefined_accents.h"
#include "geometry/outline_contours.h"
#include "glyph/glyph_layer.h"
#include "glyph/glyph_metrics.h"
#include "glyph/layer_outline.h"
#include "glyph/layer_stack.h"
#include "glyph/outline_drawing.h"
#include "glyph/outline_elements.h"
#include "platform/bitmap32.h"
#include "platform/datetime.h"
#include "platform/numeric.h"
#include "platform/random.h"

namespace vellumite {

namespace {

// Provisional side bearings in font units, given to glyphs with outlines before widths are
// averaged and again before the optical pass. In a symbol font they are what RunOpticalMetrics
// leaves in place.
constexpr int32_t kInitialLSB = 60;
constexpr int32_t kInitialRSB = 80;
// Colours compared without the alpha byte: below is ink, above is paper.
constexpr uint32_t kMiddleGrey = 0x808080;
constexpr uint32_t kColourBits = 0xFFFFFF;

TBaseLayer* DefaultMasterOf(const TFontContainer& aFont) { return aFont.FontMasters()->DefaultMaster(); }

TGlyphLayerMaster* DefaultLayer(TGlyphContainer& aGlyph) { return aGlyph.Layers().DefaultMaster(); }

// Null when the glyph has no default layer, so callers test the result before using it.
TOutlineBase* DefaultOutline(TGlyphContainer& aGlyph)
{
    TGlyphLayerMaster* layer = DefaultLayer(aGlyph);
    return layer ? layer->Outline() : nullptr;
}

// False for a missing layer or outline as well as for an empty one, so a blank glyph such as the
// space is passed over by InitSideBearings.
bool HasElements(TGlyphContainer& aGlyph)
{
    TOutlineBase* outline = DefaultOutline(aGlyph);
    return outline && outline->Elements().Count() > 0;
}

} // namespace

// The template is kept by address, so it must outlive this object. The version strings are copied
// here because UniqueID builds on them later.
TFontFinishing::TFontFinishing(TFontContainer* aFontContainer, const TFontTemplate& aFontTemplate,
                               const QString& aFontName, TFontSubfamilyStyle aFontStyle, const QString& aCopyright)
    : fFont(aFontContainer), fTemplate(&aFontTemplate), fFontName(aFontName), fFontStyle(aFontStyle),
      fCopyright(aCopyright)
{
    const TFileVersionInfo& info = FileVersionInfo();
    FileVersionWithoutBuild = info.FileVersionWithoutBuild;
    FileBuildVersion = info.FileBuildVersion;
}

// An unset Terminated callback means the run cannot be stopped from outside.
bool TFontFinishing::Stopped() const { return Reports.Terminated && Reports.Terminated(); }

void TFontFinishing::Progress(const QString& aMessage, int32_t aValue)
{
    if (Stopped()) return;
    if (Reports.OnProgress) Reports.OnProgress(aMessage, aValue);
}

// After a stop the error is neither recorded nor reported, so a cancelled run does not also show
// up as a failed one.
void TFontFinishing::Error(int32_t aCode, int32_t aPage, const QString& aMessage)
{
    if (Stopped()) return;
    fErrorOccured = true;
    if (Reports.OnError) Reports.OnError(aCode, aPage, aMessage);
}

bool TFontFinishing::FinishFont()
{
    // Four glyphs or fewer count as an empty template. The error is raised first so that the Going
    // checks below can hold back the remaining work.
    if (fFont->Count() <= 4) {
        const bool severalPages = fTemplate->NumPages() > 1;
        Error(4, -1,
              severalPages ? QStringLiteral("Empty template pages; could not detect outlines. Please make sure "
                                            "you've written letters in the predefined boxes.")
                           : QStringLiteral("Empty template; could not detect outlines. Please make sure you've "
                                            "written letters in the predefined boxes."));
    }
    if (Going()) {
        Progress(QStringLiteral("Removing unwanted spots"), 46);
        RemoveSpots();
    }
    OptimizeAllContours();
    if (Going()) AddCaseMappings();
    if (Going()) AddExtraGlyphs();
    if (!Going()) return false;
    // Sorting changes glyph indices, so it comes after the last character is added, and an index
    // obtained before this point must not be used after it. FitSignatureGlyph looks its glyph up
    // again by codepoint.
    fFont->SortGlyphs(gsbCodepoint);
    Progress(QStringLiteral("Set font naming fields"), 47);
    SetNamingFields();
    SetStyleFields();
    // Done before the metrics commands, so that they see the signature at its final size and
    // height and not as it was written.
    if (fTemplate->Signature()) FitSignatureGlyph();
    TFontMetricsCommands metrics(*fFont);
    metrics.PerformMetricsCapx();
    metrics.PerformMetricsHorizontal();
    Progress(QStringLiteral("Calculating font metrics"), 50);
    RunOpticalMetrics();
    // Follows the optical pass so that the minimum width of the space is checked against the
    // spacing that pass has left.
    AdjustSpaceWidth();
    SetRangesAndVendor();
    return Going();
}

// ---------------------------------------------------------------- spots

void TFontFinishing::RemoveSpots()
{
    double sum = 0;
    int32_t count = 0;
    for (const int32_t codepoint : {0x66, 0x43, 0x6D, 0x5A}) {
        TGlyphContainer* glyph = nullptr;
        if (!fFont->GlyphByCodepoint(codepoint, glyph)) continue;
        sum += EstimateStrokeWidth(*glyph);
        ++count;
    }
    // The average character width below depends on advance widths, so bearings are set first. This
    // also happens when the method then returns without an estimate.
    InitSideBearings();
    const double avg = TFontFigures(*fFont).CalculateAvgCharWidth();
    const double upm = fFont->UnitsPerEm();
    if (!(sum > 0 && count > 0)) return;
    const double w = sum / count;
    for (int32_t i = 0; i < fFont->Count(); ++i) {
        TGlyphContainer& glyph = *fFont->Items(i);
        TOutlineBase* outline = DefaultOutline(glyph);
        if (!outline) continue;
        // Measured once, before any deletion, so the choice of passes rests on the box including
        // its spots. With w = 40, an average width of 500 and 1000 units per em, a glyph 700 wide
        // gets the passes for sizes under 40, under 80 at more than 250 units, and under 120 at
        // more than 350. The last pass needs a width above 750 and below 2000.
        const double wd = outline->BoundingBox().Width();
        RemoveSpotsInGlyph(glyph, w, 0);
        if (wd > avg) RemoveSpotsInGlyph(glyph, 2 * w, 0.25 * upm);
        if (wd > 1.25 * avg) RemoveSpotsInGlyph(glyph, 3 * w, 0.35 * upm);
        if (1.5 * avg < wd && wd < 4 * avg) RemoveSpotsInGlyph(glyph, 5 * w, 0.45 * upm);
    }
}

// Deletes contours whose width and height are both below aSize and whose nearest other contour is
// farther than aDistance, in font units. A glyph that starts with a single contour is left alone,
// so a lone dot survives however small it is.
void TFontFinishing::RemoveSpotsInGlyph(TGlyphContainer& aGlyph, double aSize, double aDistance)
{
    TOutlineBase* outline = DefaultOutline(aGlyph);
    if (!outline || outline->GlyphType() != gtSimple || outline->Elements().Count() < 2) return;
    // Running from the last contour down keeps the lower indices valid after a deletion. The same
    // k addresses the converted contours and the outline's elements, so the two lists must stay in
    // the same order.
    for (int32_t k = outline->Elements().Count() - 1; k >= 0; --k) {
        // The contours as they are now: a deleted one no longer counts as a neighbour.
        TOutlineContours contours;
        outline->ConvertToSimple(contours);
        if (k >= contours.Count()) continue;
        const TDoubleRect box = contours[k]->CalculateVisualBoundingBox();
        if (!(box.Width() < aSize && box.Height() < aSize)) continue;
        const double distance = contours.CalculateMinDistanceBetweenContours(k);
        // A negative distance is taken as no result and keeps the contour. The comparison is
        // strict, so with aDistance 0 a contour at distance 0 from another stays.
        if (distance >= 0 && distance > aDistance) {
            outline->Elements().Delete(k);
            outline->Changed();
        }
    }
}

// Estimates stroke thickness by drawing the glyph in black and eroding it until less than half of
// its ink pixels remain. Thick strokes take more passes. The result is in font units, or -1 when
// there is no layer or the box is at most 2 units wide; a drawing without ink gives 0.
int32_t TFontFinishing::EstimateStrokeWidth(TGlyphContainer& aGlyph)
{
    TGlyphLayerMaster* layer = DefaultLayer(aGlyph);
    if (!layer) return -1;
    const TDoubleRect box = layer->Outline()->BoundingBox();
    if (!(box.Width() > 2)) return -1;
    const int64_t w = RoundValue(box.Width());
    const int64_t h = RoundValue(box.Height());
    double k = 1;
    // Large glyphs are drawn smaller to bound the work, with the longer side at 400 pixels. A box
    // of 800 by 600 gives k = 0.5 and, with the margins, a bitmap of 410 by 310.
    if (w > 400 || h > 400) k = 400.0 / static_cast<double>(std::max(w, h));
    TBitmap32 bitmap(static_cast<int32_t>(Round(w * k)) + 10, static_cast<int32_t>(Round(h * k)) + 10);
    bitmap.Clear(clWhite32);
    TOutlineDrawOptions options;
    options.InitEx(96);
    options.FillOutline = true;
    options.FillColor = clBlack32;
    options.LineColor = clBlack32;
    TOutlinePositionScaleTransformData placement;
    placement.Layer = DefaultMasterOf(*fFont);
    placement.Scale = k;
    // Puts the box 5 pixels in from the left and bottom edges. Bitmap rows run downwards while
    // glyph y runs upwards, and Top is the lowest y, so the lowest ink lands near the bottom row.
    // The margin keeps ink off the outermost pixels, which counting and erosion skip.
    placement.Origin.X = static_cast<float>(5 - RoundValue(box.Left * k));
    placement.Origin.Y = static_cast<float>(bitmap.Height() - 5 + RoundValue(box.Top * k));
    DrawLayerOnBitmap(bitmap, *layer, options, placement);

    const int32_t first = CountInkPixels(bitmap);
    int32_t erosions = 0;
    if (first > 0) {
        int32_t ink = first;
        while (2 * ink >= first) {
            ErodeInk(bitmap);
            ++erosions;
            const int32_t next = CountInkPixels(bitmap);
            if (next >= ink) break;  // nothing left to erode
            ink = next;
        }
    }
    // A pass takes one pixel from either side of a stroke, hence the 2, and dividing by k returns
    // to font units. A long, even stroke 40 pixels wide has 20 left after 10 passes, which is
    // still half, so an eleventh runs: 22 pixels, or 44 units at k = 0.5.
    return static_cast<int32_t>(RoundValue(erosions * 2 / k));
}

// Leaves out the same one-pixel border as ErodeInk, so ink that erosion cannot reach is not
// counted either.
int32_t TFontFinishing::CountInkPixels(const TBitmap32& aBitmap)
{
    int32_t count = 0;
    for (int32_t y = 1; y < aBitmap.Height() - 1; ++y) {
        const TColor32* row = aBitmap.ScanLine(y);
        for (int32_t x = 1; x < aBitmap.Width() - 1; ++x)
            if ((row[x] & kColourBits) < kMiddleGrey) ++count;
    }
    return count;
}

// One erosion pass: a pixel turns white when it or one of its eight neighbours is paper. The
// border is skipped because its neighbours would lie outside the bitmap.
void TFontFinishing::ErodeInk(TBitmap32& aBitmap)
{
    // Neighbours are read from a copy. Read from the bitmap itself, pixels whitened a moment ago
    // would count as paper, and a single pass could eat through a whole stroke.
    const TBitmap32 source = aBitmap;
    for (int32_t y = 1; y < aBitmap.Height() - 1; ++y)
        for (int32_t x = 1; x < aBitmap.Width() - 1; ++x) {
            bool paper = false;
            for (int32_t dy = -1; dy <= 1 && !paper; ++dy)
                for (int32_t dx = -1; dx <= 1 && !paper; ++dx)
                    paper = (source.Pixel(x + dx, y + dy) & kColourBits) > kMiddleGrey;
            if (paper) aBitmap.SetPixel(x, y, clWhite32);
        }
}

void TFontFinishing::InitSideBearings()
{
    for (int32_t i = 0; i < fFont->Count(); ++i) {
        TGlyphContainer& glyph = *fFont->Items(i);
        if (HasElements(glyph)) DefaultLayer(glyph)->Metrics().InitSB(kInitialLSB, kInitialRSB);
    }
}

// ---------------------------------------------------------------- outlines and mappings

void TFontFinishing::OptimizeAllContours()
{
    double tolerance = 0;
    switch (Filter) {
    case stNone: return;
    case stSmooth: tolerance = 2; break;
    case stSuper: tolerance = 3; break;
    case stExtreme: tolerance = 5; break;
    }
    for (int32_t i = 0; i < fFont->Count(); ++i)
        if (TOutlineBase* outline = DefaultOutline(*fFont->Items(i))) outline->OptimizeContours(tolerance);
}

// Lets a font with one case of a letter A to Z answer for the other by pointing the missing
// codepoint at the existing glyph. Both codepoints then stand for one glyph, so a later change to
// it shows in both. Letters with both cases, or neither, are left as they are.
void TFontFinishing::AddCaseMappings()
{
    if (fTemplate->IsSymbol) return;
    for (int32_t i = 0; i < 26; ++i) {
        const int32_t lower = 0x61 + i;
        const int32_t upper = 0x41 + i;
        const int32_t lowerGlyph = fFont->GlyphIndexByCodepoint(lower);
        const int32_t upperGlyph = fFont->GlyphIndexByCodepoint(upper);
        if (lowerGlyph < 0 && upperGlyph >= 0) fFont->AddCharacter(lower, upperGlyph);
        else if (lowerGlyph >= 0 && upperGlyph < 0) fFont->AddCharacter(upper, lowerGlyph);
    }
}

void TFontFinishing::AddExtraGlyphs()
{
    if (fTemplate->IsSymbol) return;
    TFontMetricsCommands metrics(*fFont);
    const int32_t cap = metrics.CalcCapHeightAverage(DefaultMasterOf(*fFont));
    const int32_t x = metrics.CalcxHeightAverage(DefaultMasterOf(*fFont));
    // Halfway between the average cap height and x-height: 700 and 500 give 600.
    const int32_t mid = (cap + x) / 2;
    if (Settings.IncludePredefinedMiacriticalMarks) AddPredefinedAccents(*fFont, mid, Settings.FontGenerationScale);

    // Points further codepoints at the glyph of aFrom. A codepoint that already has a glyph keeps
    // it, so a character the user drew wins over the substitute.
    const auto mapWhereUnmapped = [this](int32_t aFrom, std::initializer_list<int32_t> aTo) {
        const int32_t glyph = fFont->GlyphIndexByCodepoint(aFrom);
        if (glyph < 0) return;
        for (const int32_t codepoint : aTo)
            if (fFont->GlyphIndexByCodepoint(codepoint) < 0) fFont->AddCharacter(codepoint, glyph);
    };
    mapWhereUnmapped(0x2022, {0x00B7, 0x2219});
    AddEllipsis();
    mapWhereUnmapped(0x0027, {0x2018, 0x2019});
    mapWhereUnmapped(0x0022, {0x201C, 0x201D});
}

// Builds the ellipsis from three copies of the period, unless the font has no period or already
// has an ellipsis.
void TFontFinishing::AddEllipsis()
{
    TGlyphContainer* period = nullptr;
    TGlyphContainer* existing = nullptr;
    if (!fFont->GlyphByCodepoint(0x2E, period) || fFont->GlyphByCodepoint(0x2026, existing)) return;
    TGlyphLayerMaster* from = DefaultLayer(*period);
    if (!from) return;
    const int32_t lsb = from->Metrics().IntValueLSB();
    const int32_t rsb = from->Metrics().IntValueRSB();
    TGlyphContainer* ellipsis = fFont->AddCharacterEx(0x2026);
    TGlyphLayerMaster* layer = ellipsis->Layers().ForceMaster(fFont->FontMasters()->DefaultMaster(), false);
    layer->CopyFrom(*from);
    TOutlineBase* outline = layer->Outline();
    TDoubleRect ink = outline->BoundingBoxInk();
    // Turns the dot by 30 degrees about the centre of its ink. The ink box is read again
    // afterwards because the turned shape may have another width, and the spacing is based on
    // that.
    outline->TransMatrix(
        RotateAtMatrix((ink.Left + ink.Right) / 2, (ink.Top + ink.Bottom) / 2, std::numbers::pi / 6));
    ink = outline->BoundingBoxInk();
    const double w = ink.Width();
    TOutlineElements& elements = outline->Elements();
    // The count is fixed before copying, so that both shifts copy the first dot and not the copies
    // just added. For a dot 100 wide the copies start 140 and 280 to the right, leaving gaps of 40
    // and a total width of 380.
    const int32_t n = elements.Count();
    for (const double shift : {1.4 * w, 2.8 * w})
        for (int32_t i = 0; i < n; ++i) elements.AddElement(*elements.Items(i))->MoveElement(shift, 0);
    outline->Changed();
    // After the turn the outermost places of a curve need no longer have points on them, so
    // extremes are added again before surplus points are removed.
    outline->AddOnCurveExtremes(true);
    outline->RemoveRedundantPoints(true, true, 0, 0);
    // Applied last, because the ink is now wider than the copied period and its bearings have to
    // be set around the finished outline.
    layer->Metrics().InitSB(lsb, rsb);
}

// ---------------------------------------------------------------- names and style

QString TFontFinishing::SubfamilyText() const
{
    switch (fFontStyle) {
    case fsfsRegular: return QStringLiteral("Regular");
    case fsfsItalic: return QStringLiteral("Italic");
    case fsfsBold: return QStringLiteral("Bold");
    case fsfsBoldItalic: return QStringLiteral("Bold Italic");
    case fsfsVariable: break;
    }
    return {};
}

// A Regular font goes by its bare family name, while other styles append theirs: a family Sample
// in bold gives "Sample Bold" here and passes "Sample-Bold" to the filter in PostScriptName.
QString TFontFinishing::FullName() const
{
    return fFontStyle == fsfsRegular ? fFontName : fFontName + QLatin1Char(' ') + SubfamilyText();
}

QString TFontFinishing::PostScriptName() const
{
    return FilterPostScriptName(fFontStyle == fsfsRegular ? fFontName
                                                          : fFontName + QLatin1Char('-') + SubfamilyText());
}

QString TFontFinishing::VersionText()
{
    // Month names are fixed in English so that the version text does not vary with the user's
    // locale.
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    int year = 0, month = 0, day = 0;
    DecodeDate(Now(), year, month, day);
    return QStringLiteral("Version 1.00 %1 %2, %3, initial release")
        .arg(QLatin1String(kMonths[std::clamp(month, 1, 12) - 1]))
        .arg(day)
        .arg(year, 4, 10, QLatin1Char('0'));
}

// Joins the digit, 0 to 8, and the number as text, without adding them: with 10 stored fonts the
// number is 473 × 10 + 317353 = 322083, so a digit of 4 gives "4322083". The digit is random, so
// two calls for the same font may differ. The 64-bit factor keeps the product from overflowing.
QString TFontFinishing::UniqueID() const
{
    const uint32_t digit = Random32() % 9;
    const int64_t number = int64_t(473) * Settings.NumberOfStoredFonts + 317353;
    return FileVersionWithoutBuild + QLatin1Char('.') + FileBuildVersion + QStringLiteral(";V;QZ;") +
           QString::number(digit) + QString::number(number) + QLatin1Char(';') + FullName() +
           QStringLiteral(":Version 1.00");
}

void TFontFinishing::SetNamingFields()
{
    TGlobalMetrics& global = fFont->GlobalMetrics();
    TVarInstance* instance = fFont->GetDefaultVarInstance();
    global.FontName().SetDefaultName(fFontName);
    global.NameCopyright().SetDefaultName(fCopyright.trimmed());
    const QString site = Settings.MakerWebSite.trimmed();
    // QUrl finds no host in an address typed without a scheme, in which case the text is used as
    // it was entered.
    const QString domain = QUrl(site).host().isEmpty() ? site : QUrl(site).host();
    // Without a site the description stops at the program's name rather than at a
    // dangling "from".
    const QString description = QStringLiteral("This font was created using Vellumite");
    global.NameDescription().SetDefaultName(domain.isEmpty() ? description
                                                             : description + QStringLiteral(" from ") + domain);
    global.NameVendorURL().SetDefaultName(site);
    global.NameTrademark().SetDefaultName(Settings.FontTrademark);
    global.NameDesigner().SetDefaultName(Settings.FontDesigner);
    global.NameDesignerURL().SetDefaultName(Settings.FontDesignerLink);
    global.NameLicense().SetDefaultName(Settings.FontLicenseAgreement);
    global.NameLicenseURL().SetDefaultName(Settings.FontLicenseAgreementLink);
    // The names above belong to the whole font and are set regardless; those below belong to the
    // default instance and are skipped when there is none.
    if (!instance) return;
    instance->NameTypographicSubfamily().SetDefaultName(SubfamilyText());
    // The style of the font, which the export reads for the style bits of OS/2 and the
    // style-linking names: without it a saved Bold font would be marked neither bold
    // nor regular.
    instance->StyleName().SetDefaultName(SubfamilyText());
    instance->NameFullFontName().SetDefaultName(FullName());
    instance->NameUniqueFontID().SetDefaultName(UniqueID());
    instance->NameVersion().SetDefaultName(VersionText());
    instance->NamePostScript().SetDefaultName(PostScriptName());
}

// Sets the style values that must agree with each other and with the subfamily name. A variable
// font returns before anything is changed.
void TFontFinishing::SetStyleFields()
{
    struct TStyleRow {
        int32_t Selection, WeightClass;
        double ItalicAngle;
        int32_t Rise, Run;
        uint8_t PanoseWeight;
    };
    TStyleRow row{};
    switch (fFontStyle) {
    // Selection holds the OS/2 fsSelection bits: 64 regular, 1 italic, 32 bold, and 33 for bold
    // and italic together. An upright caret rises 1 and runs 0; the italic caret of 24 up and 7
    // across leans about 16.26 degrees, close to the italic angle beside it. That angle is
    // negative because the font format counts anticlockwise from the vertical.
    case fsfsRegular: row = {64, 400, 0, 1, 0, 6}; break;
    case fsfsItalic: row = {1, 400, -16.33, 24, 7, 6}; break;
    case fsfsBold: row = {32, 700, 0, 1, 0, 8}; break;
    case fsfsBoldItalic: row = {33, 700, -16.33, 24, 7, 8}; break;
    case fsfsVariable: return;
    }
    if (TVarInstance* instance = fFont->GetDefaultVarInstance()) {
        instance->SetSelection(row.Selection);
        instance->SetWeightClass(row.WeightClass);
        if (!(fTemplate->IsSymbol)) {
            // Read, changed and written back, so that the other Panose digits keep their values.
            TPanose panose = instance->Panose();
            panose.Weight = row.PanoseWeight;
            instance->SetPanose(panose);
        }
    }
    TFontMaster* master = fFont->FontMasters()->DefaultMaster();
    master->MetricsEx().SetItalicAngle(row.ItalicAngle);
    master->Metrics().SetCaretSlopeRise(row.Rise);
    master->Metrics().SetCaretSlopeRun(row.Run);
}

// ---------------------------------------------------------------- signature

void TFontFinishing::FitSignatureGlyph()
{
    if (fTemplate->SignatureCodepoint <= 0 || fTemplate->SignatureCodepoint > 0x10FFFF) return;
    const int32_t signatureIndex = fFont->GlyphIndexByCodepoint(static_cast<int32_t>(fTemplate->SignatureCodepoint));
    if (signatureIndex < 0) return;
    TOutlineBase* signature = DefaultOutline(*fFont->Items(signatureIndex));
    if (!signature) return;
    TDoubleRect s = signature->BoundingBox();
    TDoubleRect u;
    bool found = false;
    for (int32_t i = 0; i < fFont->Count(); ++i) {
        if (i == signatureIndex) continue;
        TOutlineBase* outline = DefaultOutline(*fFont->Items(i));
        if (!outline) continue;
        const TDoubleRect box = outline->BoundingBox();
        if (!found) {
            // An all-zero box comes from a blank glyph. Starting the union with it would pull the
            // range to the baseline even if no ink lies there.
            if (box.Left == 0 && box.Top == 0 && box.Right == 0 && box.Bottom == 0) continue;
            u = box;
            found = true;
        } else if (outline->HasOutlines()) {
            u.Left = std::min(u.Left, box.Left);
            u.Top = std::min(u.Top, box.Top);
            u.Right = std::max(u.Right, box.Right);
            u.Bottom = std::max(u.Bottom, box.Bottom);
        }
    }
    // Boxes in glyph units: Top is the lowest y, Bottom the highest.
    const double a = u.Bottom - u.Top;
    const double b = s.Bottom - s.Top;
    if (a > 0 && b > 0 && b > a) {
        // Shrinks both directions alike to keep the proportions: a range of 900 and a signature
        // 1200 high give a factor of 0.75. The box is then read again, as the shift below needs
        // the new edges.
        ScaleGlyph(signatureIndex, a / b, a / b, TSpotScaleAbout::InkCentre);
        s = signature->BoundingBox();
    }
    // One shift is enough, because the signature is by now no taller than the range. With a range
    // of -200 to 700 and a signature from -300 to 500, it moves up by 100.
    if (u.Top > s.Top) MoveGlyph(signatureIndex, 0, u.Top - s.Top);
    else if (s.Bottom > u.Bottom) MoveGlyph(signatureIndex, 0, u.Bottom - s.Bottom);
}

void TFontFinishing::MoveGlyph(int32_t aGlyphIndex, double aDx, double aDy)
{
    if (TOutlineBase* outline = DefaultOutline(*fFont->Items(aGlyphIndex))) outline->MoveOutline(aDx, aDy);
}

// Scales about the glyph origin, or about the middle of the ink for InkCentre, which keeps the
// glyph's centre in place.
void TFontFinishing::ScaleGlyph(int32_t aGlyphIndex, double aSx, double aSy, TSpotScaleAbout aAbout)
{
    TOutlineBase* outline = DefaultOutline(*fFont->Items(aGlyphIndex));
    if (!outline) return;
    TCoordinatePoint about{0, 0};
    if (aAbout == TSpotScaleAbout::InkCentre) {
        const TDoubleRect ink = outline->BoundingBoxInk();
        about = {(ink.Left + ink.Right) / 2, (ink.Top + ink.Bottom) / 2};
    }
    outline->DoTransformScale(aSx, aSy, about);
}

// ---------------------------------------------------------------- metrics

void TFontFinishing::RunOpticalMetrics()
{
    InitSideBearings();
    if (fFont->IsSymbol()) return;
    TCharMetricsObjectList results;
    TOpticalMetrics metrics(fFont, DefaultMasterOf(*fFont));
    metrics.SetRasterHeight(TOpticalMetrics::kRasterHeight);
    metrics.SetUpemPerc(0.25);
    metrics.SetFaultFactor1(25);
    // The pass reports and listens through the worker's own hooks: run on the worker's
    // thread, it must not wait for the main thread the way a progress thread does.
    metrics.SetProgressEvent([this](TObjectEx*, const QString&, double aProgress) {
        Progress(QStringLiteral("Calculating metrics"), OpticalProgressValue(aProgress));
    });
    metrics.SetCheckTerminatedEvent([this](TObjectEx*, bool& aDoTerminate) { aDoTerminate = Stopped(); });
    {
        const TUpdateScope update(*fFont, true);
        RunOpticalSideBearingPasses(metrics, results);
    }
    // Results of an interrupted pass may be incomplete, so they are dropped instead of being
    // applied to part of the font.
    if (Stopped()) return;
    ApplyCharMetrics(*fFont, results);
}

// Maps the pass's own 0 to 100 onto the second half of the overall progress, which stood at 50
// when the pass began: 40 becomes 70. Values outside the range are clamped first.
int32_t TFontFinishing::OpticalProgressValue(double aPassProgress)
{
    const double percent = static_cast<double>(Round(std::clamp(aPassProgress, 0.0, 100.0)));
    return 50 + static_cast<int32_t>(Round(percent * 50 / 100));
}

// Gives the space at least 0.725 of the average x-height, capped at 0.8 of the em. An x-height of
// 480 turns a space of 250 into 348, while a space of 348 or more is left alone. With 1000 units
// per em the cap takes effect only at an x-height above about 1100.
void TFontFinishing::AdjustSpaceWidth()
{
    TGlyphContainer* space = nullptr;
    if (!fFont->GlyphByCodepoint(0x20, space)) return;
    TGlyphLayerMaster* layer = DefaultLayer(*space);
    if (!layer) return;
    const double v = TFontMetricsCommands(*fFont).CalcxHeightAverage(DefaultMasterOf(*fFont));
    const double upm = fFont->UnitsPerEm();
    if (!(0.725 * v > layer->Metrics().AdvanceWidth())) return;
    int64_t width = Round(0.725 * v);
    if (width > 0.8 * upm) width = Round(0.8 * upm);
    layer->Metrics().InitAW(static_cast<double>(width));
}

// The Unicode and code page ranges are copied as the template declares them and are not derived
// from the glyphs actually drawn.
void TFontFinishing::SetRangesAndVendor()
{
    TGlobalMetrics& global = fFont->GlobalMetrics();
    global.SetUnicodeRange1(fTemplate->ulUnicodeRange1);
    global.SetUnicodeRange2(fTemplate->ulUnicodeRange2);
    global.SetUnicodeRange3(fTemplate->ulUnicodeRange3);
    global.SetUnicodeRange4(fTemplate->ulUnicodeRange4);
    global.SetCodePageRange1(fTemplate->ulCodePageRange1);
    global.SetCodePageRange2(fTemplate->ulCodePageRange2);
    // An OS/2 vendor ID has four characters, so the shorter text is padded with spaces.
    global.SetVendID(TTag("QZ  "));
}

} // namespace vellumite
