#pragma once
// The finishing of a generated font. After the page loop has added one glyph per
// written cell, the finishing sequence removes stray spots, smooths the outlines, maps
// missing capitals or lower-case letters, adds the spacing accents, bullet and quote
// mappings and an ellipsis, sorts the glyphs, writes the names and the style, fits the
// signature, sets the vertical and horizontal metrics, spaces the glyphs optically,
// widens a narrow space and copies the template's OS/2 ranges.
//
// It runs on the generation worker's thread inside the worker's update bracket. The
// worker hands in its reports (progress, error, the stop flag); the date of the
// version string comes from the injectable clock (platform/datetime.h) and the digit
// of the unique ID from the injectable random source (platform/random.h).

#include <QString>

#include <cstdint>
#include <functional>

#include "fontdata/font_data_types.h"
#include "generator/cell_cutting.h"
#include "generator/font_template.h"

namespace vellumite {

class TBitmap32;
class TCharMetricsObjectList;
class TFontContainer;
class TGlyphContainer;

// The application settings the finishing reads.
struct TFontFinishingSettings {
    double FontGenerationScale = 100;  // percent
    bool IncludePredefinedMiacriticalMarks = true;
    QString FontTrademark;
    QString FontDesigner;
    QString FontDesignerLink;
    QString FontLicenseAgreement;
    QString FontLicenseAgreementLink;
    int32_t NumberOfStoredFonts = 0;
    // The maker's web site: the font's vendor URL, and its host name in the description.
    QString MakerWebSite;
};

// What the finishing tells the worker.
struct TFontFinishingReports {
    // (message, value 0..100)
    std::function<void(const QString& aMessage, int32_t aValue)> OnProgress;
    // (code, page, message)
    std::function<void(int32_t aCode, int32_t aPage, const QString& aMessage)> OnError;
    // The caller's stop request, read between steps and by the optical pass.
    std::function<bool()> Terminated;
};

enum class TSpotScaleAbout { Origin, InkCentre };

class TFontFinishing {
public:
    // The font and the template are the caller's and must outlive this object.
    TFontFinishing(TFontContainer* aFontContainer, const TFontTemplate& aFontTemplate, const QString& aFontName,
                   TFontSubfamilyStyle aFontStyle, const QString& aCopyright);

    TSmoothType Filter = stNone;
    TFontFinishingSettings Settings;
    TFontFinishingReports Reports;
    // The running program's version: its version without the build number, and the build.
    QString FileVersionWithoutBuild;
    QString FileBuildVersion;

    // The whole sequence. Error 4 (too few glyphs) is reported through Reports; an
    // exception of a step passes to the caller, which reports it as its error 999.
    // True when the font was finished (neither stopped nor failed).
    bool FinishFont();
    bool ErrorOccured() const { return fErrorOccured; }

    // --- the steps, in the order of the sequence ---
    void RemoveSpots();
    // The typical pen width of the glyph's handwriting in font units, or -1.
    int32_t EstimateStrokeWidth(TGlyphContainer& aGlyph);
    // Inner pixels whose colour (the alpha byte aside) is darker than middle grey.
    static int32_t CountInkPixels(const TBitmap32& aBitmap);
    // Every inner pixel with a lighter-than-middle-grey pixel in its 3 x 3 neighbourhood
    // becomes white.
    static void ErodeInk(TBitmap32& aBitmap);
    // Left side bearing 60 and right side bearing 80 for every glyph with elements.
    void InitSideBearings();
    // Deletes the contours narrower and lower than aSize that lie more than aDistance
    // away from every other contour of the glyph.
    void RemoveSpotsInGlyph(TGlyphContainer& aGlyph, double aSize, double aDistance);
    void OptimizeAllContours();
    void AddCaseMappings();
    void AddExtraGlyphs();
    void SetNamingFields();
    void SetStyleFields();
    void FitSignatureGlyph();
    void RunOpticalMetrics();
    // The optical bearings, in list order, into the default-master metrics of the glyphs
    // of the code points the font maps, their metric expressions cleared.
    // The space gets at least 0.725 x the x-height as its advance, at most 0.8 em.
    void AdjustSpaceWidth();
    void SetRangesAndVendor();

    // --- glyph helpers ---
    void MoveGlyph(int32_t aGlyphIndex, double aDx, double aDy);
    void ScaleGlyph(int32_t aGlyphIndex, double aSx, double aSy, TSpotScaleAbout aAbout);

    // --- texts ---
    QString SubfamilyText() const;
    QString FullName() const;
    QString PostScriptName() const;
    // The progress value of the optical pass at aPassProgress percent: the pass reports
    // whole percents (rounded half to even), which fill 50 .. 100.
    static int32_t OpticalProgressValue(double aPassProgress);
    // "Version 1.00 <Month> <day>, <year>, initial release" for the clock's date.
    static QString VersionText();
    QString UniqueID() const;

private:
    bool Stopped() const;
    bool Going() const { return !fErrorOccured && !Stopped(); }
    void Progress(const QString& aMessage, int32_t aValue);
    void Error(int32_t aCode, int32_t aPage, const QString& aMessage);
    void AddEllipsis();

    TFontContainer* fFont;
    const TFontTemplate* fTemplate;
    QString fFontName;
    TFontSubfamilyStyle fFontStyle;
    QString fCopyright;
    bool fErrorOccured = false;
};

} // namespace vellumite
