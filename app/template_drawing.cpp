/*
 * Draws the template and instruction pages onto a canvas in paper units of a hundredth of a
 * millimetre, 2540 to the inch. DrawTemplatePage chooses between the two kinds of page;
 * RenderTemplatePage gives it a white bitmap scaled to those units, and SaveTemplatePagesAsImages
 * repeats that for each page and writes the files. The built-in logo and the fill-in example are
 * painted once by Qt at a fixed resolution and then kept. Each picture carries its physical size,
 * so it can be placed on paper independently of the output's resolution.
 */
#include "app/template_drawing.h"

#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstring>

#include "app/application_settings.h"
#include "app/main_window_rules.h"
#include "foundation/value_format.h"
#include "generator/page_images.h"
#include "platform/exception.h"
#include "platform/images.h"
#include "platform/numeric.h"

namespace vellumite {

namespace {

// The resolution the built-in pictures are made at.
constexpr double kPictureDpi = 300;

// The conversion guarantees four bytes a pixel, which the copying relies on: a row 100 pixels wide
// is 400 bytes. Rows are copied one at a time because the two images may pad their rows
// differently.
TBitmap32 ToBitmap(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    TBitmap32 bitmap(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(bitmap.ScanLine(y), image.constScanLine(y), size_t(image.width()) * 4);
    return bitmap;
}

// Sizes are given in inches and cut to whole pixels: 5.0 by 2.1 inches gives 1500 by 630. A new
// QImage has undefined contents, so the white fill is needed before anything is painted.
QImage WhitePicture(double widthInches, double heightInches) {
    QImage image(int(widthInches * kPictureDpi), int(heightInches * kPictureDpi), QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

void PreparePainter(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
}

// The first of the families that is installed, else the last.
QString FirstInstalled(std::initializer_list<const char*> families) {
    // The order of the list is the order of preference. The last name is returned even if it is
    // not installed, leaving the choice of a substitute to the font system; an empty list gives an
    // empty string.
    QString last;
    for (const char* family : families) {
        last = QString::fromLatin1(family);
        if (TCanvas::FontExists(last)) return last;
    }
    return last;
}

// A nib over a page: the program's emblem, drawn in a square of side s at (x, y).
void DrawEmblem(QPainter& p, double x, double y, double s) {
    // All measures are fractions of s, so the emblem keeps its proportions at any size. The
    // painter's pen and brush are left changed, and a caller has to set its own before drawing on.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1F, 0x3A, 0x68));
    p.drawRoundedRect(QRectF(x, y, s, s), s * 0.18, s * 0.18);
    QPainterPath nib;
    // The outline runs from the top down the right side to the tip at 0.86 and back up the left.
    // The sides mirror each other about 0.50 (0.72 with 0.28, 0.56 with 0.44), so a change on one
    // side needs its counterpart on the other.
    nib.moveTo(x + s * 0.50, y + s * 0.14);
    nib.cubicTo(x + s * 0.72, y + s * 0.38, x + s * 0.72, y + s * 0.58, x + s * 0.56, y + s * 0.72);
    nib.lineTo(x + s * 0.50, y + s * 0.86);
    nib.lineTo(x + s * 0.44, y + s * 0.72);
    nib.cubicTo(x + s * 0.28, y + s * 0.58, x + s * 0.28, y + s * 0.38, x + s * 0.50, y + s * 0.14);
    nib.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(nib);
    p.setPen(QPen(QColor(0x1F, 0x3A, 0x68), s * 0.035, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x + s * 0.50, y + s * 0.40), QPointF(x + s * 0.50, y + s * 0.74));
    p.setBrush(QColor(0x1F, 0x3A, 0x68));
    // The pen is switched off again so that the slit's stroke does not enlarge the round hole.
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(x + s * 0.50, y + s * 0.40), s * 0.05, s * 0.05);
}

TTemplatePicture MakeBuiltInLogo() {
    // The height in pixels, 0.55 * 300 = 165, from which everything else follows: letters of
    // int(102.3) = 102 pixels, and text starting at 198, a fifth of the height after the emblem.
    const double h = 0.55 * kPictureDpi;
    QFont font(FirstInstalled({"DejaVu Sans", "Liberation Sans", "Arial"}));
    font.setPixelSize(int(h * 0.62));
    font.setBold(true);
    const QString name = QStringLiteral("Vellumite");
    // Measured before the image exists, because the image is made just wide enough for the name in
    // whichever font was found. The sum is divided by the resolution since WhitePicture takes
    // inches.
    const double textWidth = QFontMetricsF(font).horizontalAdvance(name);
    QImage image = WhitePicture((h * 1.2 + textWidth + h * 0.1) / kPictureDpi, 0.55);
    QPainter p(&image);
    PreparePainter(p);
    DrawEmblem(p, 0, 0, h);
    p.setFont(font);
    p.setPen(QColor(0x1F, 0x3A, 0x68));
    p.drawText(QRectF(h * 1.2, 0, textWidth + h * 0.1, h), Qt::AlignLeft | Qt::AlignVCenter, name);
    // Painting must be finished before the image's pixels are read below.
    p.end();
    return TTemplatePicture(ToBitmap(image), kPictureDpi);
}

// Cells as the template prints them, each with a caption band, the guide-line ticks
// and a character written into it: the first row as it should be written, the second
// as it should not (too large, across the lines, into the caption band).
TTemplatePicture MakeFillInExample() {
    QImage image = WhitePicture(5.0, 2.1);
    QPainter p(&image);
    PreparePainter(p);
    // In pixels a cell is 255 square, the first column starts at 165 and the caption band is 51
    // high. Four columns end at 1185 of the 1500 available. The rows start at 21 and 366, so the
    // second ends at 621 of 630; larger cells or gaps need a larger picture.
    const double cell = 0.85 * kPictureDpi, rowH = 0.85 * kPictureDpi;
    const double left = 0.55 * kPictureDpi, top = 0.07 * kPictureDpi, band = rowH * 0.2;
    const QString writing = FirstInstalled({"Kaushan Script", "Rufscript", "Z003", "URW Chancery L", "DejaVu Serif"});
    const QString caption = FirstInstalled({"Verdana", "Arial", "DejaVu Sans", "Times New Roman"});
    const char* letters[2][4] = {{"A", "b", "g", "?"}, {"A", "b", "g", "?"}};
    for (int row = 0; row < 2; ++row) {
        const double y = top + row * (rowH + 0.3 * kPictureDpi);
        for (int c = 0; c < 4; ++c) {
            const double x = left + c * cell;
            p.setPen(QPen(Qt::black, 3));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(x, y, cell, rowH));
            p.drawLine(QPointF(x, y + band), QPointF(x + cell, y + band));
            QFont captionFont(caption);
            captionFont.setPixelSize(int(band * 0.6));
            captionFont.setBold(true);
            p.setFont(captionFont);
            p.drawText(QRectF(x, y, cell, band), Qt::AlignCenter, QString::fromLatin1(letters[row][c]));
            // The baseline and x-height ticks.
            const double base = y + band + (rowH - band) * 0.66, xh = y + band + (rowH - band) * 0.36;
            // Measured from the cell's top, the baseline lies at 51 + 204 * 0.66 = 185.64 and the
            // x-height at 124.44. Each tick reaches 15.3 pixels inwards from both side walls,
            // leaving the middle free for the letter.
            for (const double tick : {base, xh}) {
                p.drawLine(QPointF(x, tick), QPointF(x + cell * 0.06, tick));
                p.drawLine(QPointF(x + cell, tick), QPointF(x + cell * 0.94, tick));
            }
            QFont hand(writing);
            // Written the wrong way: too large, across the cell's lines, into the caption.
            hand.setPixelSize(int(rowH * (row == 0 ? 0.55 : c == 0 ? 0.95 : 0.7)));
            p.setFont(hand);
            p.setPen(QColor(0x19, 0x1E, 0x6E));
            // Fractions of a cell, one per letter, used in the second row only. The vertical axis
            // points down, so a negative lift raises: "b" goes up by 76.5 pixels towards the
            // caption and "g" drops by 56.1 below the baseline. The "?" starts at 0.3 + 0.45 =
            // 0.75 of the cell, close to the right wall.
            const double shifts[4] = {-0.15, 0.1, 0.05, 0.45}, lifts[4] = {0.05, -0.3, 0.22, 0.0};
            const double shift = row == 0 ? 0 : shifts[c] * cell;
            const double lift = row == 0 ? 0 : lifts[c] * rowH;
            p.drawText(QPointF(x + cell * 0.3 + shift, base + lift), QString::fromLatin1(letters[row][c]));
        }
        // A green tick for the right way, a red cross for the wrong one.
        const double cx = 0.25 * kPictureDpi, cy = y + rowH / 2, r = 0.14 * kPictureDpi;
        // The mark is centred at 75 with a radius of 42, so it spans 33 to 117 and, with its
        // stroke, stays left of the first cell at 165.
        if (row == 0) {
            p.setPen(QPen(QColor(0x1B, 0x8A, 0x2E), r * 0.35, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF tick[] = {{cx - r, cy}, {cx - r * 0.2, cy + r * 0.8}, {cx + r, cy - r}};
            p.drawPolyline(tick, 3);
        } else {
            p.setPen(QPen(QColor(0xC6, 0x28, 0x28), r * 0.35, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(cx - r, cy - r), QPointF(cx + r, cy + r));
            p.drawLine(QPointF(cx - r, cy + r), QPointF(cx + r, cy - r));
        }
    }
    p.end();
    return TTemplatePicture(ToBitmap(image), kPictureDpi);
}

struct TBodyFont {
    QString family;
    int32_t size;
};

// Headings are drawn one size larger than this: 10 over 9 with Verdana or Arial, 9 over 8 with
// Times New Roman. The last is returned without a test, as there is nothing further to fall back
// on.
TBodyFont InstructionFont() {
    if (TCanvas::FontExists(QStringLiteral("Verdana"))) return {QStringLiteral("Verdana"), 9};
    if (TCanvas::FontExists(QStringLiteral("Arial"))) return {QStringLiteral("Arial"), 9};
    return {QStringLiteral("Times New Roman"), 8};
}

} // namespace

TTemplatePicture::TTemplatePicture(TBitmap32 bitmap, double dotsPerInch) : fBitmap(std::move(bitmap)) {
    // An empty bitmap or a resolution of zero or less leaves the size at its initial values and
    // avoids a division by zero. From here on fBitmap must be used, because the parameter has been
    // moved from.
    if (dotsPerInch <= 0 || fBitmap.Empty()) return;
    // Pixels become hundredths of a millimetre: the built-in logo, 165 pixels high at 300 per
    // inch, is 165 * 2540 / 300 = 1397 high.
    fWidth = fBitmap.Width() * 2540.0 / dotsPerInch;
    fHeight = fBitmap.Height() * 2540.0 / dotsPerInch;
}

const TTemplatePicture& BuiltInLogo() {
    // Painted at the first call and reused by later ones. That call needs a running Qt
    // application, since fonts are measured, so the picture must not be made during static
    // initialisation.
    static const TTemplatePicture logo = MakeBuiltInLogo();
    return logo;
}

const TTemplatePicture& FillInExample() {
    static const TTemplatePicture example = MakeFillInExample();
    return example;
}

void LoadCustomLogo(const QString& TemplateLogoFilename, TTemplatePicture& imCustomLogo) {
    if (!TemplateLogoFilename.isEmpty() && QFileInfo(TemplateLogoFilename).isFile()) {
        try {
            TBitmap32 bitmap;
            // Loaded into a local bitmap, so a failure halfway does not leave part of a picture in
            // imCustomLogo.
            LoadBitmapFromFile(TemplateLogoFilename, bitmap);
            // A picture file shows at the screen's 96 pixels per inch, as on a form.
            imCustomLogo = TTemplatePicture(std::move(bitmap), 96);
            return;
        } catch (const Exception&) {
            // An unreadable picture falls back to the program's own logo.
        }
    }
    // Reached with an empty name, with a name that is no existing file, and after a failed load,
    // so each of these still ends with a logo set.
    imCustomLogo = BuiltInLogo();
}

TTemplatePageSettings TemplatePageSettingsOf(const TAppSettings& s) {
    TTemplatePageSettings page;
    page.TemplatePrintMarginTop = s.TemplatePrintMarginTop;
    page.TemplatePrintMarginBottom = s.TemplatePrintMarginBottom;
    page.TemplatePrintMarginLeft = s.TemplatePrintMarginLeft;
    page.TemplatePrintMarginRight = s.TemplatePrintMarginRight;
    page.TemplateTitle = s.TemplateTitle;
    page.TemplateSubtitle = s.TemplateSubtitle;
    page.TemplateHeaderFont = s.TemplateHeaderFont;
    page.TemplateCaptionFormat = s.TemplateCaptionFormat;
    // The inclusion flags and the colours below share one order: ascender, x-height, baseline,
    // descender. They are matched by index, so both lists must be changed together.
    page.TemplateGuideLineInclude = {s.TemplateGuideLineAscenderInclude, s.TemplateGuideLinexHeightInclude,
                                     s.TemplateGuideLineBaselineInclude, s.TemplateGuideLineDescenderInclude};
    const TColor colors[4] = {s.TemplateGuideLineAscenderColor, s.TemplateGuideLinexHeightColor,
                              s.TemplateGuideLineBaselineColor, s.TemplateGuideLineDescenderColor};
    for (size_t i = 0; i < 4; ++i) {
        int32_t r = 0, g = 0, b = 0;
        ColorToRGBBytes(colors[i], r, g, b);
        page.TemplateGuideLineColor[i] = Color32(uint8_t(r), uint8_t(g), uint8_t(b));
    }
    return page;
}

void ApplyCaptionFormat(int32_t TemplateCaptionFormat) {
    // Any value other than 0 selects the hexadecimal form. The drawing functions here do not call
    // this, so the caller has to apply the format before the captions are drawn.
    SetValueFormat(TemplateCaptionFormat != 0 ? TValueFormat::vfHexDollar : TValueFormat::vfDecimal);
}

void DrawTemplatePage(TCanvas& canvas, const TTemplatePageDevice& device, const TTemplatePageSource& source,
                      int32_t p, int32_t n, int32_t kind) {
    // Tested before the template, because an instruction page needs none. Pages drawn by this
    // route include the first-time paragraph.
    if (kind == pkInstructionPage) {
        DrawInstructionPage(canvas, device, true);
        return;
    }
    // Without a template the canvas is left untouched.
    if (!source.Template) return;
    // Calls the overload that takes the template itself. The printable area is passed only for a
    // direct device; otherwise the pointer is null.
    DrawTemplatePage(canvas, *source.Template, p, n, kind, source.Settings, device.PaperWidth, device.PaperHeight,
                     device.DotsPerInch, source.Logo, device.Direct ? &device.PrintableArea : nullptr);
}

QString InstructionPageTitle() { return DefaultTemplateTitle(MakerSiteAddress()); }

void DrawInstructionPage(TCanvas& canvas, const TTemplatePageDevice& device, bool firstTime) {
    const TBodyFont body = InstructionFont();
    // area.Top serves as the writing position: each block is drawn at it and then moves it down by
    // its own height. The order of the calls below is therefore the order on the page.
    TCanvasRect area = device.Direct ? device.PrintableArea
                                     : TCanvasRect{0, 0, double(device.PaperWidth), double(device.PaperHeight)};
    // An inch at the top and left, three quarters at the bottom and right.
    area.Top += 2540;
    area.Left += 2540;
    area.Bottom -= 1905;
    area.Right -= 1905;
    // The header takes a sixteenth of the remaining height. On paper 29700 high, 29700 - 2540 -
    // 1905 = 25255 remain and u is 1578. With a padding of 254, a tenth of an inch, on both sides,
    // the logo's box is 1070 high.
    const double u = double(Round((area.Bottom - area.Top) * 0.0625));
    constexpr double S = 254;

    // The header: the logo, the product and its address, the subtitle, "Instructions".
    canvas.SetFont(body.family, body.size, true, device.DotsPerInch);
    const TCanvasRect logo = PlacePicture({area.Left + S, area.Top + S, area.Right - S, area.Top + u - S},
                                          BuiltInLogo().Picture(), true);
    // An empty rectangle means there is no room for the logo, and nothing is drawn.
    if (logo.Right > logo.Left) canvas.DrawBitmap(logo, BuiltInLogo().Bitmap());
    // The title and the word "Instructions" share this rectangle, one aligned left and the other
    // right, so they stand on one line.
    TCanvasRect text{logo.Right + S, area.Top + double(int64_t(u) / 5), area.Right - S, area.Top + u};
    canvas.DrawText(text, InstructionPageTitle(), TTextAlign::taLeft);
    canvas.DrawText(text, QStringLiteral("Instructions"), TTextAlign::taRight);
    // Uses the header font set above; the subtitle goes one text height below the title.
    text.Top += canvas.TextHeight(QStringLiteral("Vellumite"));
    canvas.DrawText(text, QStringLiteral("Add a personal touch to your computer"), TTextAlign::taLeft);

    area.Top += u;
    canvas.SetPen(clBlack32, 20);
    canvas.Line(area.Left, area.Top, area.Right, area.Top);
    area.Top += double(int64_t(u) / 3);

    // Both helpers set their font on every call, so headings and paragraphs can follow each other
    // in any order. They add no space of their own; the texts carry their line breaks at the end.
    auto heading = [&](const QString& s) {
        canvas.SetFont(body.family, body.size + 1, true, device.DotsPerInch);
        area.Top += canvas.DrawTextWrapped(area, s);
    };
    auto paragraph = [&](const QString& s) {
        canvas.SetFont(body.family, body.size, false, device.DotsPerInch);
        area.Top += canvas.DrawTextWrapped(area, s);
    };
    heading(QStringLiteral("Welcome to the world of Vellumite!\r\n"));
    if (firstTime)
        paragraph(QStringLiteral(
            "Because this is the first time you are printing an empty template, this instruction page is printed "
            "as well. If you need a new instruction page later, you can print it through the \"File\" menu.\r\n\r\n"));
    heading(QStringLiteral("Step 1 - Filling in the template\r\n"));
    paragraph(QStringLiteral("Make sure you fill in the template the proper way:\r\n"));
    // The example is placed in the space still left under the text. If the rectangle comes back
    // empty, the position is not moved and the next paragraph follows directly.
    const TCanvasRect example = PlacePicture(area, FillInExample().Picture(), false);
    if (example.Right > example.Left) {
        canvas.DrawBitmap(example, FillInExample().Bitmap());
        area.Top = example.Bottom;
    }
    paragraph(QStringLiteral(
        "You can use a guidelines underlay to help you write the characters at the right position. To print a "
        "guideline underlay for the selected template, choose \"File->Print guideline underlay\"\r\n\r\n"));
    heading(QStringLiteral("Step 2 - Scan the template\r\n"));
    paragraph(QStringLiteral(
        "After you have filled in the template, place the first page as straight as possible onto the scanner bed "
        "and click the \"Scan\" Button. If your scanner has an auto-feeder we recommend not to use it.\r\n\r\n"));
    heading(QStringLiteral("Step 3 - Generating the font\r\n"));
    paragraph(QStringLiteral(
        "Finally, press the \"Generate...\"  button, fill in your font name, wait, and enjoy your font!"));
}

TBitmap32 RenderTemplatePage(const TTemplatePageSource& source, int32_t paperWidth, int32_t paperHeight,
                             int32_t dpi, int32_t p, int32_t n, int32_t kind) {
    // The product is formed in 64 bits so that it cannot overflow, and the division rounds down:
    // paper of 21000 by 29700 at 300 dots per inch gives 2480 by 3507 pixels.
    TBitmap32 bitmap(int32_t(int64_t(dpi) * paperWidth / 2540), int32_t(int64_t(dpi) * paperHeight / 2540));
    bitmap.Clear(clWhite32);
    TTemplatePageDevice device;
    device.PaperWidth = paperWidth;
    device.PaperHeight = paperHeight;
    device.DotsPerInch = dpi;
    TCanvas canvas(bitmap);
    // Lets the drawing code work in paper units. The scale comes from the device, so it is read
    // after the device's fields are filled.
    canvas.SetScale(device.PixelsPerUnit());
    DrawTemplatePage(canvas, device, source, p, n, kind);
    return bitmap;
}

QString TemplatePageFileName(const QString& chosenName, int32_t page,
                             const std::function<bool(const QString&)>& exists) {
    // The first page keeps the chosen name as it is, without asking whether the file exists.
    if (page <= 1) return chosenName;
    const QFileInfo info(chosenName);
    const QString extension = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    // The stem is cut from the full chosen name, so its folder is kept. Only the part after the
    // last dot counts as the extension: "a.b.png" splits into "a.b" and ".png".
    const QString stem = chosenName.left(chosenName.size() - extension.size());
    QString name = stem + QStringLiteral(" page ") + QString::number(page) + extension;
    // Counts up until a name is free. For "out.png" and page 2 the candidates are "out page
    // 2.png", "out page 2 1.png", "out page 2 2.png" and so on.
    for (int32_t j = 1; exists(name); ++j)
        name = stem + QStringLiteral(" page ") + QString::number(page) + QLatin1Char(' ') + QString::number(j) + extension;
    return name;
}

QStringList SaveTemplatePagesAsImages(const TTemplatePageSource& source, int32_t pageCount, int32_t paperWidth,
                                      int32_t paperHeight, const QString& fileName, int32_t format, int32_t dpi) {
    QStringList written;
    // Pages count from 1. Each is rendered and written before the next, so one bitmap is held at a
    // time and the search for a free name sees the files already written. A page count of 0 gives
    // an empty list.
    for (int32_t i = 1; i <= pageCount; ++i) {
        const TBitmap32 bitmap = RenderTemplatePage(source, paperWidth, paperHeight, dpi, i, pageCount, pkTemplatePage);
        const QString name =
            TemplatePageFileName(fileName, i, [](const QString& candidate) { return QFileInfo::exists(candidate); });
        try {
            SaveBitmap32As(bitmap, name, format, dpi);
        } catch (const Exception& e) {
            // Adds the file's name to the reason and ends the run; files of earlier pages stay on
            // disk.
            throw Exception(FileErrorText(QStringLiteral("The template page could not be saved as %s"), name, e.Message()));
        }
        written << name;
    }
    return written;
}

} // namespace vellumite
