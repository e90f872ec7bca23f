/*
 * Produces synthetic scans of a printed, handwritten template page together with the exact
 * positions of what is on them, so that recognition can be measured against known answers.
 * GeneratePage draws the template upright, writes glyphs rendered by FreeType into cells, then
 * warps, shades, blurs, adds noise and compresses, in that order. The positions in the truth pass
 * through the same transform as the pixels. The remaining functions run the page locator on an
 * image and save images and truth as PNG, JSON or multi-page TIFF.
 */
#include "page_generator.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QTransform>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <cmath>
#include <memory>
#include <stdexcept>
#include <algorithm>
#include <cstring>

#include "platform/canvas.h"
#include "platform/images.h"

namespace vellumite::testing {

void EnsureGuiApplication()
{
    // An application that exists already is kept, whatever its platform; Qt allows only one.
    if (QCoreApplication::instance()) return;
    // QGuiApplication keeps references to argc and argv, so they must live as long as it does,
    // hence the statics. The platform variable has to be set before the constructor, which reads
    // it; "offscreen" lets the drawing run without a display.
    static int argc = 1;
    static char name[] = "test_generator";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto* app = new QGuiApplication(argc, argv);
    (void)app;
}

namespace {
// The order matters: HandwritingFontPath returns the first one installed, and GeneratePage tries
// them in this order for each character.
const char* const kHandwritingFonts[] = {
    "/usr/share/fonts/truetype/rufscript/Rufscript010.ttf",
    "/usr/share/fonts/truetype/sjfonts/SteveHand.ttf",
    "/usr/share/fonts/opentype/kaushanscript/KaushanScript-Regular.otf",
    "/usr/share/fonts/truetype/bwht/bwht.ttf",
};
} // namespace

QString HandwritingFontPath()
{
    for (const char* c : kHandwritingFonts)
        if (QFileInfo::exists(QString::fromLatin1(c))) return QString::fromLatin1(c);
    // An empty path tells the caller that none is installed. As a page's FontPath it means "try
    // them all".
    return QString();
}

namespace {

// Gives Qt a view of the bitmap's own pixels without copying them. Painting on the image therefore
// changes the bitmap, which must outlive it.
QImage Wrap(TBitmap32& bitmap)
{
    return QImage(reinterpret_cast<uchar*>(bitmap.Bits()), bitmap.Width(), bitmap.Height(),
                  qsizetype(bitmap.Width()) * 4, QImage::Format_ARGB32);
}

TCoordinatePoint Map(const QTransform& t, double x, double y)
{
    const QPointF p = t.map(QPointF(x, y));
    return {p.x(), p.y()};
}

// Noise can push a component out of range, and a bare cast would wrap: 250 + 8 would become 2
// instead of 255.
uint8_t Clamp255(int32_t v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// Owns one FreeType library and at most one face. Two copies would release the same handles, so
// GeneratePage holds these objects through unique_ptr.
class TFreeType {
public:
    explicit TFreeType(const QString& path)
    {
        if (FT_Init_FreeType(&fLibrary)) throw std::runtime_error("FreeType");
        // A font that can't be opened is no error here: the face stays null, Valid() is false and
        // Render() refuses. Only a failure of the library itself throws.
        if (FT_New_Face(fLibrary, QFile::encodeName(path).constData(), 0, &fFace)) fFace = nullptr;
    }
    ~TFreeType()
    {
        // The face goes first, because closing the library destroys the faces that still belong to
        // it.
        if (fFace) FT_Done_Face(fFace);
        FT_Done_FreeType(fLibrary);
    }
    bool Valid() const { return fFace != nullptr; }
    // Renders the character at a pixel size; false when the font lacks it.
    bool Render(int32_t codepoint, int32_t pixelSize, TCellTruth& cell, int32_t& left, int32_t& top, int32_t& advance)
    {
        // Sizes below 4 pixels are raised to 4. The width of 0 means "same as the height".
        if (!fFace || FT_Set_Pixel_Sizes(fFace, 0, FT_UInt(std::max(pixelSize, 4)))) return false;
        FT_UInt index = FT_Get_Char_Index(fFace, FT_ULong(codepoint));
        // Index 0 is the font's missing-glyph box. Reporting false lets the caller try another
        // font instead of drawing that box.
        if (index == 0) return false;
        // Without hinting the shape isn't snapped to the pixel grid, so it scales nearly in
        // proportion, which the fitting in GeneratePage relies on.
        if (FT_Load_Glyph(fFace, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING)) return false;
        const FT_Bitmap& b = fFace->glyph->bitmap;
        if (b.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
        cell.GlyphWidth = int32_t(b.width);
        cell.GlyphHeight = int32_t(b.rows);
        cell.GlyphBitmap.resize(qsizetype(b.width) * b.rows);
        // FreeType's rows may be padded to a pitch larger than the width. Copying row by row packs
        // them, so that pixel (x, y) is at y * GlyphWidth + x.
        for (unsigned y = 0; y < b.rows; ++y)
            std::memcpy(cell.GlyphBitmap.data() + qsizetype(y) * b.width, b.buffer + qsizetype(y) * b.pitch, b.width);
        left = fFace->glyph->bitmap_left;
        top = fFace->glyph->bitmap_top;
        // The advance is in 1/64 pixel: 640 becomes 10.
        advance = int32_t(fFace->glyph->advance.x >> 6);
        return true;
    }

private:
    FT_Library fLibrary = nullptr;
    FT_Face fFace = nullptr;
};

// A 3 x 3 box blur, white outside the page, done as two running sums.
void BoxBlur(TBitmap32& image)
{
    const int32_t w = image.Width(), h = image.Height();
    // Horizontal sums of three pixels, at most 765, for the whole image. Since they are complete
    // before the second pass starts, that pass can overwrite the image in place without disturbing
    // the rows still to come.
    std::vector<uint16_t> rows(size_t(w) * size_t(h) * 3);
    for (int32_t y = 0; y < h; ++y) {
        const TColor32* src = image.ScanLine(y);
        uint16_t* dst = rows.data() + size_t(y) * size_t(w) * 3;
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                // Shifts of 16, 8 and 0 pick red, green and blue.
                const int shift = 16 - 8 * c;
                const uint16_t left = x > 0 ? uint16_t((src[x - 1] >> shift) & 0xFF) : 255;
                const uint16_t right = x + 1 < w ? uint16_t((src[x + 1] >> shift) & 0xFF) : 255;
                dst[3 * x + c] = uint16_t(left + ((src[x] >> shift) & 0xFF) + right);
            }
    }
    for (int32_t y = 0; y < h; ++y) {
        const uint16_t* up = y > 0 ? rows.data() + size_t(y - 1) * size_t(w) * 3 : nullptr;
        const uint16_t* mid = rows.data() + size_t(y) * size_t(w) * 3;
        const uint16_t* down = y + 1 < h ? rows.data() + size_t(y + 1) * size_t(w) * 3 : nullptr;
        TColor32* dst = image.ScanLine(y);
        for (int32_t x = 0; x < w; ++x) {
            uint8_t v[3];
            for (int c = 0; c < 3; ++c) {
                // A row outside the page counts as three white pixels, 3 * 255 = 765. One black
                // pixel amid white gives 8 * 255 / 9 = 226 for itself and its neighbours.
                const int sum = (up ? up[3 * x + c] : 765) + mid[3 * x + c] + (down ? down[3 * x + c] : 765);
                v[c] = uint8_t(sum / 9);
            }
            dst[x] = Color32(v[0], v[1], v[2]);
        }
    }
}

} // namespace

// Until the warp everything is drawn on an upright page, while the truth is mapped to its final
// place at once. Cells are recorded row by row, including those left blank.
TGeneratedPage GeneratePage(const TFontTemplate& aTemplate, const TPageSetup& setup)
{
    EnsureGuiApplication();
    TGeneratedPage out;
    const int32_t pageW = setup.A4 ? kA4Width : kLetterWidth, pageH = setup.A4 ? kA4Height : kLetterHeight;
    // The layout has 2540 units to the inch, hundredths of a millimetre. At 300 dpi, 254 units
    // become 30 pixels.
    const double s = setup.Dpi / 2540.0;
    out.PixelsPerUnit = s;
    const int32_t w = int32_t(std::lround(pageW * s)), h = int32_t(std::lround(pageH * s));
    TBitmap32 page(w, h);
    page.Clear(clWhite32);

    TTemplatePageSettings settings;
    settings.TemplateSubtitle = QStringLiteral("Test page");
    if (setup.GuideLines) settings.TemplateGuideLineInclude = {true, true, true, true};
    const TTemplatePageLayout l = TemplatePageLayout(aTemplate, pageW, pageH, settings);
    out.Layout = l;
    {
        TCanvas canvas(page);
        canvas.SetScale(s);
        DrawTemplatePage(canvas, aTemplate, setup.Page, aTemplate.NumPages(), pkTemplatePage, settings, pageW, pageH,
                         setup.Dpi);
    }

    // The rotation and shear about the page's centre, applied to the truth as to the pixels.
    QTransform rotation;
    // Each QTransform call takes effect before the earlier ones, so read these upwards: centre to
    // the origin, shear, rotate, move back.
    rotation.translate(w / 2.0, h / 2.0);
    rotation.rotate(setup.RotationDegrees);
    rotation.shear(std::tan(setup.ShearDegrees * M_PI / 180.0), 0);
    rotation.translate(-w / 2.0, -h / 2.0);
    if (setup.KeystonePercent != 0 || setup.SideKeystonePercent != 0) {
        // The camera first: a point (X, Y) from the page's centre lies at depth
        // 1 + r X + q Y (the centre's depth 1) and is seen at (cx X, cy Y) / depth, cx
        // and cy the cosines of the tilts that foreshorten the page across and down. A
        // top edge k narrower than the bottom one lies deeper: (1 + q h/2) / (1 - q h/2)
        // = 1 - k; a right edge k shorter than the left one likewise.
        const double distance = 1.2 * std::hypot(double(w), double(h));
        // Solves the equation above for the slope. For 10 percent, k = 0.1 and a = 0.1 / 1.9 =
        // 0.0526; the far edge lies at depth 1.0526 and the near one at 0.9474, and their ratio is
        // 0.9.
        auto slope = [](double percent, double length) {
            const double k = percent / 100, a = k / (2 - k);
            return -2 * a / length;
        };
        // Y grows downwards, so the top edge is at -h/2 and needs a negative slope to lie deeper.
        // The right edge is at +w/2, hence the opposite sign.
        const double q = slope(setup.KeystonePercent, h), r = -slope(setup.SideKeystonePercent, w);
        // Slope times distance is the sine of the tilt, from which the cosine follows. The max()
        // keeps an extreme keystone from taking the root of a negative number.
        const double cy = std::sqrt(std::max(0.0, 1 - q * distance * q * distance));
        const double cx = std::sqrt(std::max(0.0, 1 - r * distance * r * distance));
        const QTransform camera(cx, 0, r, 0, cy, q, 0, 0, 1);
        rotation = QTransform::fromTranslate(-w / 2.0, -h / 2.0) * camera * QTransform::fromTranslate(w / 2.0, h / 2.0) *
                   rotation;
    }

    // The frame's corners are those of the pen's outer edge, half a pen width beyond its centre
    // line; the grid's corners lie on the lines themselves. Both run top left, bottom left, top
    // right, bottom right, unlike the cell boxes, which go round clockwise.
    const double half = TTemplatePageLayout::FramePen / 2.0;
    const double gridBottom = l.GridTop + double(aTemplate.TableRows) * l.RowHeight;
    out.FrameCorners[0] = Map(rotation, (l.Left - half) * s, (l.Top - half) * s);
    out.FrameCorners[1] = Map(rotation, (l.Left - half) * s, (l.Bottom + half) * s);
    out.FrameCorners[2] = Map(rotation, (l.GridRight + half) * s, (l.Top - half) * s);
    out.FrameCorners[3] = Map(rotation, (l.GridRight + half) * s, (l.Bottom + half) * s);
    out.GridCorners[0] = Map(rotation, l.Left * s, l.GridTop * s);
    out.GridCorners[1] = Map(rotation, l.Left * s, gridBottom * s);
    out.GridCorners[2] = Map(rotation, l.GridRight * s, l.GridTop * s);
    out.GridCorners[3] = Map(rotation, l.GridRight * s, gridBottom * s);

    // Handwriting.
    // The chosen font, or every installed handwriting font in turn: the first with a
    // glyph for the character writes it.
    std::vector<std::unique_ptr<TFreeType>> fonts;
    // With a font named in the setup there is no fallback: characters it lacks stay unwritten.
    if (!setup.FontPath.isEmpty())
        fonts.push_back(std::make_unique<TFreeType>(setup.FontPath));
    else
        for (const char* c : kHandwritingFonts)
            if (QFileInfo::exists(QString::fromLatin1(c))) fonts.push_back(std::make_unique<TFreeType>(QString::fromLatin1(c)));
    // An invalid layout yields a page without any cells.
    for (int32_t r = 0; l.Valid && r < aTemplate.TableRows; ++r) {
        for (int32_t c = 0; c < aTemplate.TableColumns; ++c) {
            // Cells that are part of a signature get no truth entry, so Cells can be shorter than
            // rows times columns. Find a cell by its Column and Row, not by index.
            if (aTemplate.PartOfSignature(setup.Page, c, r) >= 0) continue;
            TCellTruth cell;
            cell.Column = c;
            cell.Row = r;
            cell.CodePoint = aTemplate.CellCodePoint(setup.Page, c, r);
            const double x0 = l.Left + double(c) * l.ColumnWidth, x1 = x0 + l.ColumnWidth;
            const double y0 = l.GridTop + double(r) * l.RowHeight, y1 = y0 + l.RowHeight;
            cell.Box[0] = Map(rotation, x0 * s, y0 * s);
            cell.Box[1] = Map(rotation, x1 * s, y0 * s);
            cell.Box[2] = Map(rotation, x1 * s, y1 * s);
            cell.Box[3] = Map(rotation, x0 * s, y1 * s);
            const double baseY = y0 + std::round(l.RowHeight * aTemplate.HeightBaseline());
            const double capY = y0 + std::round(l.RowHeight * aTemplate.HeightCap());
            cell.Baseline[0] = Map(rotation, x0 * s, baseY * s);
            cell.Baseline[1] = Map(rotation, x1 * s, baseY * s);
            bool wanted = setup.WriteAll;
            for (const auto& wc : setup.Cells)
                if (wc.first == c && wc.second == r) wanted = true;
            int32_t left = 0, top = 0, advance = 0;
            bool rendered = false;
            // Takes capitals to be 0.7 of the em high: 70 pixels between cap line and baseline ask
            // for size 100.
            int32_t pixelSize = int32_t(std::lround((baseY - capY) * s / 0.7));
            // A cell with a negative code point is never written, even when WriteAll is set.
            for (size_t i = 0; wanted && cell.CodePoint >= 0 && !rendered && i < fonts.size(); ++i) {
                rendered = fonts[i]->Valid() && fonts[i]->Render(cell.CodePoint, pixelSize, cell, left, top, advance);
                // Smaller until the ink keeps its distance from the cell's lines and caption.
                for (int32_t pass = 0; rendered && setup.FitToCells && pass < 8; ++pass) {
                    const double margin = setup.FitMargin * l.RowHeight * s;
                    const double caption = aTemplate.CellCaptionPosition == cpTop
                                               ? l.RowHeight * aTemplate.CellRatioCaption / 100.0 * s
                                               : 0;
                    const double roomUp = baseY * s - (y0 * s + caption + margin), roomDown = (y1 - baseY) * s - margin;
                    const double roomSide = (x1 - x0) * s / 2 - margin;
                    // The tightest of the room above, below and beside the baseline's centre
                    // decides, and the 1.0 means that ink is only ever shrunk. The inner max()
                    // calls avoid dividing by zero or less, as for a glyph that ends above the
                    // baseline. With 100 pixels of ink above and room for 80, the factor is 0.8.
                    const double factor = std::min({roomUp / std::max(top, 1), roomDown / std::max(cell.GlyphHeight - top, 1),
                                                    roomSide / std::max(cell.GlyphWidth / 2.0, 1.0), 1.0});
                    if (factor >= 1) break;
                    // The extra pixel off makes each pass smaller even when the factor is close to
                    // 1: size 100 at 0.8 becomes 79. Where there is no room at all the size ends
                    // at 4.
                    pixelSize = std::max(4, int32_t(std::floor(pixelSize * factor)) - 1);
                    rendered = fonts[i]->Render(cell.CodePoint, pixelSize, cell, left, top, advance);
                }
            }
            if (rendered) {
                cell.GlyphLeft = left;
                cell.GlyphTop = top;
                cell.GlyphPixelSize = pixelSize;
                // Centres the ink itself, ignoring the font's bearing and advance. FreeType's top
                // counts upwards from the baseline, so with the baseline at row 200 and a top of
                // 60 the bitmap starts at row 140.
                const int32_t penX = int32_t(std::lround((x0 + x1) / 2 * s)) - cell.GlyphWidth / 2;
                const int32_t penY = int32_t(std::lround(baseY * s)) - top;
                for (int32_t gy = 0; gy < cell.GlyphHeight; ++gy)
                    for (int32_t gx = 0; gx < cell.GlyphWidth; ++gx) {
                        const uint32_t a = uint8_t(cell.GlyphBitmap[qsizetype(gy) * cell.GlyphWidth + gx]);
                        const int32_t px = penX + gx, py = penY + gy;
                        if (a == 0 || px < 0 || py < 0 || px >= w || py >= h) continue;
                        const TColor32 d = page.Pixel(px, py);
                        // Blends by coverage: black ink at coverage 128 turns white paper into
                        // 127.
                        auto mix = [a](uint32_t dst, uint32_t ink) { return uint8_t((dst * (255 - a) + ink * a) / 255); };
                        page.SetPixel(px, py, Color32(mix(RedComponent(d), RedComponent(setup.Ink)),
                                                      mix(GreenComponent(d), GreenComponent(setup.Ink)),
                                                      mix(BlueComponent(d), BlueComponent(setup.Ink))));
                    }
                cell.Written = true;
            }
            out.Cells.push_back(std::move(cell));
        }
    }

    // Strokes over the line: from the middle of the written glyph, a pen stroke as wide
    // as the handwriting's.
    if (!setup.Crossings.empty()) {
        // The strokes go straight into the page before the warp, so they bend with it. The truth's
        // glyph bitmaps don't contain them.
        QImage target = Wrap(page);
        QPainter painter(&target);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QColor ink(RedComponent(setup.Ink), GreenComponent(setup.Ink), BlueComponent(setup.Ink));
        painter.setPen(QPen(ink, 0.035 * l.RowHeight * s, Qt::SolidLine, Qt::RoundCap));
        // In layout units here, whereas the fitting above has its caption in pixels.
        const double caption = aTemplate.CellCaptionPosition == cpTop ? l.RowHeight * aTemplate.CellRatioCaption / 100.0 : 0;
        for (const TCrossingStroke& crossing : setup.Crossings)
            for (const TCellTruth& cell : out.Cells) {
                // A crossing whose cell wasn't written draws nothing.
                if (cell.Column != crossing.Column || cell.Row != crossing.Row || !cell.Written) continue;
                const double x0 = l.Left + double(cell.Column) * l.ColumnWidth;
                const double y0 = l.GridTop + double(cell.Row) * l.RowHeight;
                const double startX = (x0 + l.ColumnWidth / 2.0) * s;
                // Repeats the placement of the glyph bitmap above, baseline rounding included, and
                // adds half its height. The two must change together, or strokes will miss the
                // ink.
                const double startY = std::round((y0 + std::round(l.RowHeight * aTemplate.HeightBaseline())) * s) -
                                      cell.GlyphTop + cell.GlyphHeight / 2.0;
                double endX = startX, endY = startY;
                // Only the signs of Dx and Dy count, and Reach is a fraction of the neighbouring
                // cell: with Dx > 0 and Reach 0.3 the stroke ends 30 percent into the next column.
                // Downwards the neighbour's caption is crossed first, so its height is added.
                // Setting both gives a diagonal.
                if (crossing.Dx > 0) endX = (x0 + l.ColumnWidth * (1 + crossing.Reach)) * s;
                if (crossing.Dx < 0) endX = (x0 - l.ColumnWidth * crossing.Reach) * s;
                if (crossing.Dy > 0) endY = (y0 + l.RowHeight + caption + l.RowHeight * crossing.Reach) * s;
                if (crossing.Dy < 0) endY = (y0 - l.RowHeight * crossing.Reach) * s;
                painter.drawLine(QPointF(startX, startY), QPointF(endX, endY));
            }
    }

    // Rotation, shear and perspective.
    if (setup.RotationDegrees != 0 || setup.ShearDegrees != 0 || setup.KeystonePercent != 0 ||
        setup.SideKeystonePercent != 0) {
        // The page can't be painted onto itself, so it goes to a second bitmap, whose white shows
        // where the turned page doesn't reach.
        TBitmap32 turned(w, h);
        turned.Clear(clWhite32);
        QImage target = Wrap(turned);
        const QImage source = Wrap(page);
        {
            // The painter's scope closes before the pixels are copied back, so that painting has
            // ended by then.
            QPainter painter(&target);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setTransform(rotation);
            painter.drawImage(QPointF(0, 0), source);
        }
        std::memcpy(page.Bits(), turned.Bits(), size_t(w) * size_t(h) * 4);
    }
    // Light falling off across the page.
    if (setup.LightFalloff > 0) {
        const double span = double(w) + double(h);
        for (int32_t y = 0; y < h; ++y) {
            TColor32* row = page.ScanLine(y);
            for (int32_t x = 0; x < w; ++x) {
                // Brightness is 1 at the top left and falls towards the bottom right: with a
                // falloff of 0.4 the middle gets 0.8, so white becomes 204. A falloff of up to 1
                // keeps the factor from going negative.
                const double light = 1 - setup.LightFalloff * (x + y) / span;
                auto dim = [&](uint32_t v) { return uint8_t(std::lround(v * light)); };
                row[x] = Color32(dim(RedComponent(row[x])), dim(GreenComponent(row[x])), dim(BlueComponent(row[x])));
            }
        }
    }
    // Grey paper.
    if (setup.Paper != 255) {
        for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
            const TColor32 c = page.Bits()[i];
            // Scales ink as well as paper: with Paper 200, white becomes 200 and 100 becomes 78.
            auto dim = [&](uint32_t v) { return uint8_t(v * setup.Paper / 255); };
            page.Bits()[i] = Color32(dim(RedComponent(c)), dim(GreenComponent(c)), dim(BlueComponent(c)));
        }
    }
    // Blurring comes before the noise, which it would otherwise average away.
    for (int32_t i = 0; i < setup.BlurPasses; ++i) BoxBlur(page);
    if (setup.NoiseAmplitude > 0) {
        // The noise depends only on Seed, and unsigned arithmetic wraps the same everywhere, so a
        // setup gives the same noise on each run.
        uint32_t state = setup.Seed * 2654435761u + 12345u;
        const int32_t span = 2 * setup.NoiseAmplitude + 1;
        for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
            state = state * 1664525u + 1013904223u;
            // An amplitude of 3 gives a span of 7 and values from -3 to 3. The low eight bits are
            // dropped because they repeat soonest in such a generator. One value serves all three
            // components, so the noise is grey.
            const int32_t n = int32_t((state >> 8) % uint32_t(span)) - setup.NoiseAmplitude;
            const TColor32 c = page.Bits()[i];
            page.Bits()[i] = Color32(Clamp255(RedComponent(c) + n), Clamp255(GreenComponent(c) + n),
                                     Clamp255(BlueComponent(c) + n));
        }
    }
    // A negative quality skips this step. Otherwise the page is encoded and read back, leaving
    // real compression artefacts, noise included.
    if (setup.JpegQuality >= 0) {
        const QByteArray jpeg = EncodeBitmap(page, "jpeg", setup.JpegQuality);
        LoadBitmapFromBytes(jpeg, page);
    }
    out.Image = std::move(page);
    return out;
}

// Works in two stages: the frame search comes first, and the corner search then uses its grid. If
// the first stage finds nothing, Corners isn't touched.
bool LocatePage(TBitmap32& aImage, const TFontTemplate& aTemplate, TLocatedPage& aPage)
{
    if (aPage.Locator.LocateFrame(aImage, aPage.Grid).Count <= 0) return false;
    aPage.Corners = aPage.Locator.FindFrameCorners(aImage, aPage.Grid, aTemplate.PageHeader(),
                                                   aPage.Locator.BlackThresholdCorners());
    return aPage.Corners.Found;
}

// Positions are pixels of the finished image, and the key names give the order of the corners. A
// glyph's bitmap, one coverage byte per pixel in packed rows, is included only for written cells.
QJsonObject TGeneratedPage::Truth() const
{
    auto point = [](const TCoordinatePoint& p) { return QJsonArray{p.X, p.Y}; };
    QJsonObject o;
    o[QStringLiteral("width")] = Image.Width();
    o[QStringLiteral("height")] = Image.Height();
    QJsonArray frame, grid;
    for (const auto& p : FrameCorners) frame.append(point(p));
    for (const auto& p : GridCorners) grid.append(point(p));
    o[QStringLiteral("frame_corners_tl_bl_tr_br")] = frame;
    o[QStringLiteral("grid_corners_tl_bl_tr_br")] = grid;
    QJsonArray cells;
    for (const TCellTruth& c : Cells) {
        QJsonObject j;
        j[QStringLiteral("column")] = c.Column;
        j[QStringLiteral("row")] = c.Row;
        j[QStringLiteral("codepoint")] = c.CodePoint;
        QJsonArray box;
        for (const auto& p : c.Box) box.append(point(p));
        j[QStringLiteral("box_tl_tr_br_bl")] = box;
        j[QStringLiteral("baseline")] = QJsonArray{point(c.Baseline[0]), point(c.Baseline[1])};
        j[QStringLiteral("written")] = c.Written;
        if (c.Written) {
            j[QStringLiteral("glyph_width")] = c.GlyphWidth;
            j[QStringLiteral("glyph_height")] = c.GlyphHeight;
            j[QStringLiteral("glyph_coverage_base64")] = QString::fromLatin1(c.GlyphBitmap.toBase64());
        }
        cells.append(j);
    }
    o[QStringLiteral("cells")] = cells;
    return o;
}

void WritePng(const TBitmap32& image, const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write PNG");
    f.write(EncodeBitmap(image, "png"));
}

void WriteTruthJson(const TGeneratedPage& page, const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write JSON");
    f.write(QJsonDocument(page.Truth()).toJson());
}

// Builds the whole file in memory, since offsets must be patched in after the fact. They are 32
// bits wide, which limits all pages together to 4 GiB.
void WriteMultiPageTiff(const std::vector<const TBitmap32*>& pages, const QString& fileName, int32_t dpi)
{
    // The header: "II" for little-endian, the number 42, and four zero bytes for the first
    // directory's offset. The length is given because the literal contains zeros.
    QByteArray out("II*\0\0\0\0\0", 8);
    auto put16 = [&](QByteArray& b, uint16_t v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto put32 = [&](QByteArray& b, uint32_t v) {
        for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
    };
    auto set32 = [&](QByteArray& b, int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    int linkAt = 4;  // where the offset of the next directory goes
    for (const TBitmap32* page : pages) {
        // Pixel data, then the extra values, then the directory.
        const uint32_t dataAt = uint32_t(out.size());
        for (int32_t y = 0; y < page->Height(); ++y)
            for (int32_t x = 0; x < page->Width(); ++x) {
                const TColor32 c = page->Pixel(x, y);
                out.append(char(RedComponent(c))).append(char(GreenComponent(c))).append(char(BlueComponent(c)));
            }
        // TIFF wants directories at even offsets, and the pixel data can have an odd length: 5 x 5
        // pixels take 75 bytes. What follows up to the next page has an even length.
        if (out.size() % 2) out.append('\0');
        const uint32_t bitsAt = uint32_t(out.size());
        // Three 16-bit values don't fit in an entry's four-byte value field, so the entry holds
        // their offset. The same goes for the resolution, a fraction of two 32-bit numbers shared
        // by both axes.
        put16(out, 8), put16(out, 8), put16(out, 8);
        const uint32_t resAt = uint32_t(out.size());
        put32(out, uint32_t(dpi)), put32(out, 1);
        const uint32_t dirAt = uint32_t(out.size());
        // Fills the link left open by the header or by the previous page's directory.
        set32(out, linkAt, dirAt);
        struct Entry {
            uint16_t tag, type;
            uint32_t count, value;
        };
        const uint32_t bytes = uint32_t(page->Width()) * uint32_t(page->Height()) * 3;
        // Entries must stay in ascending order of tag. They describe uncompressed RGB with the
        // whole page as one strip; types 3, 4 and 5 are 16-bit, 32-bit and fraction.
        const Entry entries[] = {
            {256, 4, 1, uint32_t(page->Width())}, {257, 4, 1, uint32_t(page->Height())}, {258, 3, 3, bitsAt},
            {259, 3, 1, 1},  {262, 3, 1, 2},      {273, 4, 1, dataAt},  {277, 3, 1, 3},
            {278, 4, 1, uint32_t(page->Height())}, {279, 4, 1, bytes},  {282, 5, 1, resAt},
            {283, 5, 1, resAt}, {284, 3, 1, 1},  {296, 3, 1, 2},
        };
        put16(out, uint16_t(std::size(entries)));
        for (const Entry& e : entries) {
            put16(out, e.tag), put16(out, e.type), put32(out, e.count);
            // A single 16-bit value occupies the first two bytes of the field, and zeros fill the
            // rest.
            if (e.type == 3 && e.count == 1)
                put16(out, uint16_t(e.value)), put16(out, 0);
            else
                put32(out, e.value);
        }
        // A zero link marks the last directory until another page overwrites it.
        linkAt = out.size();
        put32(out, 0);
    }
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write TIFF");
    f.write(out);
}

} // namespace vellumite::testing
