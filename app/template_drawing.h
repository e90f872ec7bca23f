#pragma once
// Everything put on paper for an empty template: the template pages and the guideline
// underlay (drawn by the generator's page drawing, with the program's logo in the
// header band), the instruction page, and the pages saved as image files. One routine
// draws the screen preview, the printed sheets and the saved images alike; the
// canvas's scale maps hundredths of a millimetre onto the device's pixels.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "generator/font_template.h"
#include "generator/template_page_drawing.h"
#include "platform/bitmap32.h"
#include "platform/canvas.h"

namespace vellumite {

class TAppSettings;

// The instruction page's header line: the product and the maker's web site.
QString InstructionPageTitle();

// A picture with its natural size on paper (hundredths of a millimetre).
class TTemplatePicture {
public:
    TTemplatePicture() = default;
    // A bitmap shown at dotsPerInch.
    TTemplatePicture(TBitmap32 bitmap, double dotsPerInch);

    const TBitmap32& Bitmap() const { return fBitmap; }
    bool Empty() const { return fBitmap.Empty(); }
    TPagePicture Picture() const { return {&fBitmap, fWidth, fHeight}; }

private:
    TBitmap32 fBitmap;
    double fWidth = 0, fHeight = 0;
};

// The program's own logo (`Image1`) and the fill-in example of the instruction page
// (`Image3`), made once.
const TTemplatePicture& BuiltInLogo();
const TTemplatePicture& FillInExample();

// The logo of the template pages (`imCustomLogo`): the picture file when it names one
// that can be read, else the built-in logo. Never raises.
void LoadCustomLogo(const QString& TemplateLogoFilename, TTemplatePicture& imCustomLogo);

// The page settings of the application's settings.
TTemplatePageSettings TemplatePageSettingsOf(const TAppSettings& settings);

// The code-point format of the whole program: "$" hexadecimal when
// TemplateCaptionFormat is not 0, else decimal.
void ApplyCaptionFormat(int32_t TemplateCaptionFormat);

// The device a page is drawn on.
struct TTemplatePageDevice {
    // The paper, in hundredths of a millimetre.
    int32_t PaperWidth = kLetterWidth;
    int32_t PaperHeight = kLetterHeight;
    // Device pixels per inch: how large a point is.
    double DotsPerInch = 96;
    // Drawn straight to a printer, whose printable area (paper coordinates) then
    // bounds the frame and places the instruction page.
    bool Direct = false;
    TCanvasRect PrintableArea{0, 0, double(kLetterWidth), double(kLetterHeight)};

    // Device pixels per hundredth of a millimetre.
    double PixelsPerUnit() const { return DotsPerInch / 2540.0; }
};

// What the pages of one template look like: the template, the settings the drawing
// reads and the logo.
struct TTemplatePageSource {
    const TFontTemplate* Template = nullptr;
    TTemplatePageSettings Settings;
    TPagePicture Logo;
};

// Draws page p (from 1; 0 for the underlay and the instruction page) of n in the kind
// (pkTemplatePage, pkGuidelineUnderlay, pkInstructionPage: the latter with its
// first-time paragraph). The canvas's scale must be the device's PixelsPerUnit.
void DrawTemplatePage(TCanvas& canvas, const TTemplatePageDevice& device, const TTemplatePageSource& source,
                      int32_t p, int32_t n, int32_t kind);

// The instruction page; firstTime adds the paragraph on the first print.
void DrawInstructionPage(TCanvas& canvas, const TTemplatePageDevice& device, bool firstTime);

// The page drawn on white paper into a bitmap of dpi × paper size / 2540 pixels
// (truncated) each way.
TBitmap32 RenderTemplatePage(const TTemplatePageSource& source, int32_t paperWidth, int32_t paperHeight,
                             int32_t dpi, int32_t p, int32_t n, int32_t kind);

// The file name of page i (from 1) saved under the chosen name: the name itself for
// page 1; for a later page the extension is replaced by " page i" and the extension,
// or " page i j" and the extension for the first j from 1 whose file does not exist.
QString TemplatePageFileName(const QString& chosenName, int32_t page,
                             const std::function<bool(const QString&)>& exists);

// Saves every page (1 to pageCount) as an image file (ifBMP, ifGIF, ifJPEG, ifPNG) at
// dpi, each page drawn on the paper; the files written, in page order. Raises on file
// errors with a message naming the file; the files written before one failed stay.
QStringList SaveTemplatePagesAsImages(const TTemplatePageSource& source, int32_t pageCount, int32_t paperWidth,
                               int32_t paperHeight, const QString& fileName, int32_t format, int32_t dpi);

} // namespace vellumite
