// Template pages as the program draws them: read back by the generator's frame location
// and cell cutting, saved as image files, and the instruction page.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <cmath>

#include "app/application_settings.h"
#include "app/template_drawing.h"
#include "foundation/value_format.h"
#include "generator/cell_cutting.h"
#include "generator/font_template.h"
#include "generator/page_images.h"
#include "generator/template_location.h"
#include "platform/images.h"
#include "template_test_support.h"

namespace vellumite {
namespace {


// Checks drawn template pages by measuring the pixels, not by comparing with stored pictures. The
// main test renders each built-in page, paints shapes at places worked out from
// TemplatePageLayout, then finds the frame, cuts the cells and compares the ink in them with the
// list PaintShapes returned. PaintedThrough serves the clip test, which compares a page drawn
// whole with the same page drawn in part. The remaining tests cover page file names, saved images,
// the logo, picture placement, the caption format and the page settings. Template sources point
// into a TFontTemplates list, so that list has to live as long as the source does.
enum class TShape { Square, Disc, Triangle };

// What PaintShapes put into one cell. Centre and size are in pixels of the whole page, so a reader
// of a cut cell must first add the cell's left and top.
struct TPaintedShape {
    int32_t Column = 0, Row = 0;
    bool Signature = false;
    TShape Shape = TShape::Square;
    // Page pixels.
    double CentreX = 0, CentreY = 0, Size = 0;
};

// An image of aSize, white, with what aDraw paints on a canvas over it, through aClip
// where one is given.
template <class TDraw>
QImage PaintedThrough(QSize aSize, const QRect* aClip, TDraw&& aDraw) {
    // Filled with opaque white so that pixels nothing was painted on are equal in two images and
    // can be compared one by one.
    QImage image(aSize, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Set before aDraw can scale the canvas, so the rectangle counts image pixels.
    if (aClip) painter.setClipRect(*aClip);
    TCanvas canvas(painter);
    aDraw(canvas);
    return image;
}

// The first built-in template (read into aList, which must outlive the source) with the
// program's own logo.
TTemplatePageSource FirstBuiltInTemplate(TFontTemplates& aList) {
    // The list has to be filled before GetItem(0) is asked for.
    aList.AddBuiltInTemplates();
    TTemplatePageSource source;
    source.Template = aList.GetItem(0);
    source.Logo = BuiltInLogo().Picture();
    return source;
}

// The writing area of a cell: the cell without its caption band, in paper units.
QRectF WritingArea(const TFontTemplate& t, const TTemplatePageLayout& l, int32_t c, int32_t r, int32_t span) {
    // The right edge is that of the last column spanned: a signature of span 4 starting in column
    // 2 reaches the left edge of column 6. The height is one row whatever the span.
    QRectF cell(QPointF(l.Left + c * l.ColumnWidth, l.GridTop + r * l.RowHeight),
                QPointF(l.Left + (c + span) * l.ColumnWidth, l.GridTop + (r + 1) * l.RowHeight));
    // The caption ratio is a percentage: 20 on a row 1000 units high takes a band of 200. The
    // width of a side band is measured on one column, also where the cell spans several.
    const double bandH = l.RowHeight * t.CellRatioCaption / 100, bandW = l.ColumnWidth * t.CellRatioCaption / 100;
    switch (t.CellCaptionPosition) {
    case cpTop: cell.setTop(cell.top() + bandH); break;
    case cpBottom: cell.setBottom(cell.bottom() - bandH); break;
    case cpLeft: cell.setLeft(cell.left() + bandW); break;
    case cpRight: cell.setRight(cell.right() - bandW); break;
    default: break;
    }
    return cell;
}

// Paints a known shape into every cell that asks for a character and into the
// signature field, and says where.
std::vector<TPaintedShape> PaintShapes(TBitmap32& page, const TFontTemplate& t, const TTemplatePageLayout& l,
                                       int32_t p, double pixelsPerUnit) {
    // QImage works on the page's own memory here and copies nothing, so the painter writes
    // straight into the page. The page must outlive the image, and a row must be exactly four
    // bytes per pixel for the stride to fit.
    QImage image(reinterpret_cast<uchar*>(page.Bits()), page.Width(), page.Height(), qsizetype(page.Width()) * 4,
                 QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A pen would add an outline and make the ink wider than the recorded size.
    painter.setPen(Qt::NoPen);
    // Each channel is below 128, the limit under which InkOf counts a pixel as ink.
    painter.setBrush(QColor(25, 30, 110));
    std::vector<TPaintedShape> shapes;
    for (int32_t c = 0; c < t.TableColumns; ++c)
        for (int32_t r = 0; r < t.TableRows; ++r) {
            const int32_t sig = t.PartOfSignature(p, c, r);
            // PartOfSignature gives 0 for the first cell of the signature, more for its further
            // cells and a negative number elsewhere. The signature is thus painted once, over its
            // whole span, and an ordinary cell is passed over when it has no code point.
            if (sig > 0 || (sig < 0 && t.CellCodePoint(p, c, r) < 0)) continue;
            const QRectF area = WritingArea(t, l, c, r, sig == 0 ? t.SignatureColSpan() : 1);
            TPaintedShape s;
            s.Column = c;
            s.Row = r;
            s.Signature = sig == 0;
            // Neighbours in a row or a column get different shapes, so a cut that lands one cell
            // off shows up as the wrong kind. Cell 1,1 gives 3 % 3 = 0, a square; cell 2,1 gives
            // 1, a disc; cell 1,2 gives 5 % 3 = 2, a triangle.
            s.Shape = TShape((c + 2 * r) % 3);
            s.CentreX = area.center().x() * pixelsPerUnit;
            s.CentreY = area.center().y() * pixelsPerUnit;
            // Two fifths of the shorter side, centred, leaves three tenths free at both ends of
            // that side, so small errors in the cut do not clip the shape. Rounding down makes the
            // size a whole number of pixels.
            s.Size = std::floor(0.4 * std::min(area.width(), area.height()) * pixelsPerUnit);
            const QRectF box(s.CentreX - s.Size / 2, s.CentreY - s.Size / 2, s.Size, s.Size);
            switch (s.Shape) {
            case TShape::Square: painter.drawRect(box); break;
            case TShape::Disc: painter.drawEllipse(box); break;
            // A right-angled triangle on three corners of the box touches all four sides, so its
            // ink has the same box as a square or disc of that size, but fills half of it.
            case TShape::Triangle: {
                const QPointF corners[] = {box.bottomLeft(), box.bottomRight(), QPointF(box.right(), box.top())};
                painter.drawPolygon(corners, 3);
                break;
            }
            }
            shapes.push_back(s);
        }
    return shapes;
}

// The dark pixels of one cut cell: how many there are and the box around them, in the cell's own
// pixels.
struct TInk {
    int64_t Count = 0;
    double SumX = 0, SumY = 0;
    // Both ends belong to the box, so a width is MaxX - MinX + 1. The starting values lie outside
    // any cell, which lets the first dark pixel set all four. While Count is 0 they describe no
    // box.
    int32_t MinX = INT32_MAX, MinY = INT32_MAX, MaxX = -1, MaxY = -1;
};

// Looks at every pixel, so stray marks such as a piece of a frame line or caption widen the box
// and are noticed by the size checks.
TInk InkOf(const TBitmap32& cell) {
    TInk ink;
    for (int32_t y = 0; y < cell.Height(); ++y)
        for (int32_t x = 0; x < cell.Width(); ++x)
            if (PixelLuminance(cell.Pixel(x, y)) < 128) {
                ++ink.Count;
                ink.SumX += x + 0.5;
                ink.SumY += y + 0.5;
                ink.MinX = std::min(ink.MinX, x);
                ink.MaxX = std::max(ink.MaxX, x);
                ink.MinY = std::min(ink.MinY, y);
                ink.MaxY = std::max(ink.MaxY, y);
            }
    return ink;
}

// The shape a patch of ink is, by how much of its box it fills.
TShape ShapeOf(const TInk& ink) {
    // Callers check Count first: with no ink at all the fill comes out as 0 and the answer would
    // be a triangle.
    const double box = double(ink.MaxX - ink.MinX + 1) * double(ink.MaxY - ink.MinY + 1);
    // A square fills all of its box, a disc pi / 4 or about 0.79, the triangle 0.5. The limits 0.9
    // and 0.66 lie between these, with room for softened edges.
    const double fill = ink.Count / box;
    if (fill > 0.9) return TShape::Square;
    if (fill > 0.66) return TShape::Disc;
    return TShape::Triangle;
}

// One pass per page: render, paint the shapes, locate the frame, find its corners, map each cell
// and cut it. An ASSERT ends the test where a later step could not work without the earlier
// result.
TEST_F(WidgetTest, EveryBuiltInPageIsFoundAndCutByTheGenerator) {
    TFontTemplates list;
    list.AddBuiltInTemplates();
    TTemplatePageSource source;
    source.Logo = BuiltInLogo().Picture();
    constexpr int32_t dpi = 300;
    // Paper is measured in 2540 units to the inch, so 300 dpi makes about 0.118 pixels per unit. A
    // Letter page 8.5 inches wide has 21590 units and 2550 pixels.
    const double ppu = dpi / 2540.0;
    int pagesRead = 0, pages = 0;
    for (int32_t i = 0; i < list.Count(); ++i) pages += list.GetItem(i)->NumPages();
    // The total over all built-in templates. It has to be changed along with any template that is
    // added or gets another number of pages.
    EXPECT_EQ(pages, 8);
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TFontTemplate& t = *list.GetItem(i);
        source.Template = &t;
        // Uses the same settings as the rendering below. With others, the shapes and the expected
        // corners would not fit the drawn grid.
        const TTemplatePageLayout l = TemplatePageLayout(t, kLetterWidth, kLetterHeight, source.Settings);
        for (int32_t p = 1; p <= t.NumPages(); ++p) {
            const std::string what = t.Name().toStdString() + " page " + std::to_string(p);
            TBitmap32 page = RenderTemplatePage(source, kLetterWidth, kLetterHeight, dpi, p, t.NumPages(), pkTemplatePage);
            ASSERT_EQ(page.Width(), 2550);
            ASSERT_EQ(page.Height(), 3300);
            // The shapes go into the finished page before the frame is looked for, as handwriting
            // would be there on a scanned page.
            const std::vector<TPaintedShape> shapes = PaintShapes(page, t, l, p, ppu);
            if (i == 0 && p == 1) testing::SaveBitmapPicture(page, QStringLiteral("template_page_with_shapes"));

            // New for every page, so that no threshold or grid found on one page helps with the
            // next.
            TBlackAndWhiteGrid grid;
            TTemplateLocator locator;
            // This must come first: the corner search and the cutting below work with the same
            // grid and with the thresholds held by the locator.
            ASSERT_GT(locator.LocateFrame(page, grid).Count, 0) << what;
            const TFrameCorners corners =
                locator.FindFrameCorners(page, grid, t.PageHeader(), locator.BlackThresholdCorners());
            ASSERT_TRUE(corners.Found) << what;
            // The frame's corners are where the drawing put them.
            EXPECT_NEAR(corners.TopLeft.X, l.Left * ppu, 4) << what;
            // Four pixels at 300 dpi are about a third of a millimetre.
            EXPECT_NEAR(corners.BottomRight.Y, l.Bottom * ppu, 4) << what;
            const TPageCellGeometry geometry = PageCellGeometry(t, corners, 100);
            ASSERT_EQ(geometry.Cols, t.TableColumns);
            ASSERT_EQ(geometry.Rows, t.TableRows);

            size_t found = 0;
            for (int32_t r = 0; r < t.TableRows; ++r)
                for (int32_t c = 0; c < t.TableColumns; ++c) {
                    const int32_t sig = t.PartOfSignature(p, c, r);
                    // The further signature cells have no content of their own; the first one is
                    // cut over the full span.
                    if (sig > 0) continue;
                    const std::string cellName = what + " cell " + std::to_string(c) + "," + std::to_string(r);
                    TCellPoints points;
                    ASSERT_TRUE(MapCellPoints(locator, corners, CellFractions(geometry, t, c, r, sig == 0), points))
                        << cellName;
                    TBitmap32 cell;
                    int32_t left = 0, top = 0;
                    // Besides the cut cell this gives its left and top on the page, which the
                    // position checks below need.
                    CutCell(cell, page, grid, points, locator.Threshold, stNone, left, top);
                    const TInk ink = InkOf(cell);
                    auto painted = std::find_if(shapes.begin(), shapes.end(), [&](const TPaintedShape& s) {
                        return s.Column == c && s.Row == r;
                    });
                    // PaintShapes left this cell alone, so any ink here would be frame, caption or
                    // guide line that the cut let through, or a shape from a neighbour.
                    if (painted == shapes.end()) {
                        EXPECT_EQ(ink.Count, 0) << cellName << ": a cell without a character stays empty";
                        continue;
                    }
                    ++found;
                    ASSERT_GT(ink.Count, 0) << cellName;
                    // The whole shape and nothing else: its box, its centre and its kind.
                    EXPECT_NEAR(ink.MaxX - ink.MinX + 1, painted->Size, 3) << cellName;
                    // Three pixels allow for softened edges and for the cut's rounding.
                    EXPECT_NEAR(ink.MaxY - ink.MinY + 1, painted->Size, 3) << cellName;
                    // Brings the middle of the ink back to page pixels. The + 1 is there because
                    // both ends count: ink in columns 10 to 19 has its middle at 15.
                    EXPECT_NEAR(left + (ink.MinX + ink.MaxX + 1) / 2.0, painted->CentreX, 2) << cellName;
                    EXPECT_NEAR(top + (ink.MinY + ink.MaxY + 1) / 2.0, painted->CentreY, 2) << cellName;
                    EXPECT_EQ(int(ShapeOf(ink)), int(painted->Shape)) << cellName;
                }
            // Each painted shape was met in a cell, so none was lost because the two loops
            // disagree about which cells count.
            EXPECT_EQ(found, shapes.size()) << what;
            ++pagesRead;
        }
    }
    EXPECT_EQ(pagesRead, pages);
}

// The first page keeps the chosen name. Later pages get " page N" before the extension and, where
// that name is taken, a number counted up from 1: for page 2 of t.png both "t page 2.png" and "t
// page 2 1.png" exist, so the result is "t page 2 2.png".
TEST(TemplatePageFileName, LaterPagesTakeTheFirstFreeName) {
    const QStringList taken = {"/d/t page 2.png", "/d/t page 2 1.png", "/d/x.y/n page 3"};
    // Stands in for the file system, so the test needs no files.
    auto exists = [&](const QString& name) { return taken.contains(name); };
    struct TCase {
        const char* chosen;
        int32_t page;
        const char* expected;
    } cases[] = {
        {"/d/t.png", 1, "/d/t.png"},
        {"/d/t.png", 2, "/d/t page 2 2.png"},
        {"/d/t.png", 3, "/d/t page 3.png"},
        {"/d/t.jpeg", 2, "/d/t page 2.jpeg"},
        {"/d/x.y/n", 3, "/d/x.y/n page 3 1"},
        {"/d/a.b.bmp", 10, "/d/a.b page 10.bmp"},
    };
    // The rows also fix what counts as an extension: the dot in the folder x.y does not start one,
    // and of a.b.bmp only the last part is split off.
    for (const TCase& c : cases)
        EXPECT_EQ(TemplatePageFileName(QString::fromUtf8(c.chosen), c.page, exists), QString::fromUtf8(c.expected))
            << c.chosen << " " << c.page;
}

TEST_F(WidgetTest, SaveAsWritesEveryPageAt300Dpi) {
    TFontTemplates list;
    list.AddBuiltInTemplates();
    // The basic set on a smaller grid: three pages.
    TFontTemplate t;
    // Works on a template of its own, so the list keeps its grid. Five by ten is 50 cells a page,
    // and the 106 characters of the basic set do not fit on two pages.
    t.Assign(*list.GetItem(1));
    t.TableColumns = 5;
    t.TableRows = 10;
    TTemplatePageSource source;
    source.Template = &t;
    source.Logo = BuiltInLogo().Picture();
    ASSERT_EQ(t.NumPages(), 3);
    QTemporaryDir dir;
    // A file of the second page's name is there already and stays as it was.
    QFile existing(dir.filePath("t page 2.png"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep");
    existing.close();

    // Only the PNG row expects a number after the page, since the file made above has the PNG
    // name. The other formats find their names free.
    struct TCase {
        int32_t format;
        const char* name;
        const char* second;
        const char* third;
    } cases[] = {
        {ifPNG, "t.png", "t page 2 1.png", "t page 3.png"},
        {ifJPEG, "t.jpg", "t page 2.jpg", "t page 3.jpg"},
        {ifBMP, "t.bmp", "t page 2.bmp", "t page 3.bmp"},
        {ifGIF, "t.gif", "t page 2.gif", "t page 3.gif"},
    };
    for (const TCase& c : cases) {
        // Writes all three pages in one call; the names of pages 2 and 3 are derived from the one
        // given.
        SaveTemplatePagesAsImages(source, 3, kLetterWidth, kLetterHeight, dir.filePath(c.name), c.format, 300);
        for (const char* name : {c.name, c.second, c.third}) {
            TBitmap32 read;
            // Reading the file back shows that it is a complete image, not merely that a file of
            // that name exists.
            ASSERT_NO_THROW(LoadBitmapFromFile(dir.filePath(name), read)) << name;
            EXPECT_EQ(read.Width(), 2550) << name;
            EXPECT_EQ(read.Height(), 3300) << name;
        }
        // A lambda that returns a value cannot hold an ASSERT, which returns nothing, hence the
        // EXPECT in it. The file is closed when the lambda ends.
        const QByteArray bytes = [&] {
            QFile f(dir.filePath(c.name));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            return f.readAll();
        }();
        if (c.format == ifBMP) {
            // 300 dpi is 11811 pixels per metre, in both fields.
            EXPECT_EQ(uint8_t(bytes[38]) | uint8_t(bytes[39]) << 8, 11811);
            // Stored with the low byte first: 300 / 0.0254 is 11811, which is 0x2E23, so the bytes
            // are 0x23 and 0x2E.
            EXPECT_EQ(uint8_t(bytes[42]) | uint8_t(bytes[43]) << 8, 11811);
        } else if (c.format == ifJPEG) {
            // The density part of the JFIF header: unit 1 means dots per inch, then 0x012C, which
            // is 300, across and down, high byte first. The length is given with the literal to
            // take exactly these five bytes.
            EXPECT_EQ(bytes.mid(13, 5), QByteArray("\x01\x01\x2C\x01\x2C", 5));
        }
    }
    // Checked after all formats were written, so any of the four runs that touched the file would
    // be noticed.
    QFile kept(dir.filePath("t page 2.png"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
}

// The screen redraws only what a paint event asks for: a page drawn through a clip
// shows inside it exactly the pixels of the page drawn whole, for clips on the header,
// on the captions and on cells with long captions crossing their edges.
TEST_F(WidgetTest, APageDrawnThroughAClipShowsThereWhatTheWholePageShows) {
    TFontTemplates list;
    TTemplatePageSource source = FirstBuiltInTemplate(list);
    // Long enough for the title to cross clip edges, where skipping text that only seems to lie
    // outside would show.
    source.Settings.TemplateTitle = QStringLiteral("A title long enough to run past the edge of any clip here");
    TTemplatePageDevice device;
    const double scale = device.PixelsPerUnit();
    const QSize size(int(kLetterWidth * scale), int(kLetterHeight * scale));
    // The whole page and the parts go through the same code with the same scale, so the clip is
    // the one thing that differs.
    auto draw = [&](const QRect* aClip) {
        return PaintedThrough(size, aClip, [&](TCanvas& canvas) {
            canvas.SetScale(scale);
            DrawTemplatePage(canvas, device, source, 1, 2, pkTemplatePage);
        });
    };
    const QImage whole = draw(nullptr);
    int64_t ink = 0;
    // A band over the header, a thin band across, a thin strip down the middle, a small patch and
    // the bottom right corner.
    for (const QRect clip : {QRect(0, 0, size.width(), 140), QRect(0, size.height() / 3, size.width(), 25),
                             QRect(size.width() / 2, 0, 30, size.height()), QRect(100, 300, 60, 40),
                             QRect(size.width() - 120, size.height() - 300, 120, 300)}) {
        SCOPED_TRACE(std::to_string(clip.x()) + "," + std::to_string(clip.y()) + " " + std::to_string(clip.width()) +
                     "x" + std::to_string(clip.height()));
        const QImage part = draw(&clip);
        // QRect counts its right and bottom as inside (left + width - 1), hence <= in both loops.
        for (int y = clip.top(); y <= clip.bottom(); ++y)
            for (int x = clip.left(); x <= clip.right(); ++x) {
                // Stops at the first different pixel; one wrong caption would otherwise report
                // thousands.
                ASSERT_EQ(part.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
                // Counted on the whole page within the clips. Without it the test would also pass
                // if every clip lay on blank paper.
                ink += qGray(whole.pixel(x, y)) < 128;
            }
    }
    EXPECT_GT(ink, 1000);
    // Text runs past a box too small for it, into clips the box does not touch (across, above,
    // below and at its corners), also one character over seven ems wide (U+FDFD).
    const QSize small(400, 120);
    int64_t wideInk = 0;
    for (const QString& caption : {QStringLiteral("A caption far wider than its box"), QStringLiteral("\uFDFD")})
        for (const TTextAlign align : {TTextAlign::taLeft, TTextAlign::taCenter, TTextAlign::taRight}) {
            // Draws one caption in a box of 10 by 6 near the middle of the image, far too small
            // for it, so most of the text lies outside the box.
            auto text = [&](const QRect* aClip) {
                return PaintedThrough(small, aClip, [&](TCanvas& canvas) {
                    canvas.SetFont(QStringLiteral("DejaVu Sans"), 12, true, 96);
                    canvas.DrawText({195, 50, 205, 56}, caption, align);
                });
            };
            const QImage all = text(nullptr);
            // Left, right, below, above, two corners and the two far ends. None of them meets the
            // box, so text left out because its box is outside the clip would be missed here.
            for (const QRect clip : {QRect(0, 0, 150, 120), QRect(250, 0, 150, 120), QRect(0, 60, 400, 60),
                                     QRect(0, 0, 400, 48), QRect(0, 0, 190, 50), QRect(210, 56, 190, 64),
                                     QRect(0, 0, 98, 120), QRect(302, 0, 98, 120)}) {
                const QImage part = text(&clip);
                for (int y = clip.top(); y <= clip.bottom(); ++y)
                    for (int x = clip.left(); x <= clip.right(); ++x) {
                        ASSERT_EQ(part.pixel(x, y), all.pixel(x, y)) << int(align) << ": " << x << "," << y;
                        // U+FDFD is a single UTF-16 unit, so a size of 1 picks that caption.
                        // Columns below 98 or from 302 on are at least 97 pixels away from the
                        // box.
                        if (caption.size() == 1 && (x < 98 || x >= 302)) wideInk += qGray(all.pixel(x, y)) < 128;
                    }
            }
        }
    // The wide character reaches past two ems for each character and four more around its box.
    EXPECT_GT(wideInk, 0);
}

// Saves a picture of each kind of page to be looked at. Of the three, the instruction page is also
// measured.
TEST_F(WidgetTest, PagesOfEveryKindAsPictures) {
    TFontTemplates list;
    TTemplatePageSource source = FirstBuiltInTemplate(list);
    // All four guide lines are switched on, and the setting stays for the pages rendered after
    // this one.
    source.Settings.TemplateGuideLineInclude = {true, true, true, true};
    const TBitmap32 page = RenderTemplatePage(source, kA4Width, kA4Height, 100, 1, 3, pkTemplatePage);
    testing::SaveBitmapPicture(page, QStringLiteral("template_page_a4_guide_lines"));
    const TBitmap32 underlay = RenderTemplatePage(source, kLetterWidth, kLetterHeight, 100, 0, 0, pkGuidelineUnderlay);
    testing::SaveBitmapPicture(underlay, QStringLiteral("template_guideline_underlay"));
    const TBitmap32 instructions = RenderTemplatePage(source, kLetterWidth, kLetterHeight, 100, 0, 0, pkInstructionPage);
    testing::SaveBitmapPicture(instructions, QStringLiteral("template_instruction_page"));
    // The instruction page has ink from its header down to its last paragraph.
    int32_t lowest = -1;
    // Rows are visited from the top, so the last one stored is the lowest with ink. A blank page
    // leaves -1 and fails the first check below.
    for (int32_t y = 0; y < instructions.Height(); ++y)
        for (int32_t x = 0; x < instructions.Width(); ++x)
            if (PixelLuminance(instructions.Pixel(x, y)) < 128) lowest = y;
    EXPECT_GT(lowest, instructions.Height() / 2);
    // At 100 dpi this keeps the last three quarters of an inch free of ink, so text running down
    // to the page's edge fails.
    EXPECT_LT(lowest, instructions.Height() - 75);
}

} // namespace
} // namespace vellumite

namespace vellumite {
namespace {

// A readable file gives its own picture; a damaged file, a missing one and an empty name all give
// the built-in logo.
TEST_F(WidgetTest, TheLogoComesFromItsFileOrIsTheProgramsOwn) {
    QTemporaryDir dir;
    TBitmap32 picture(192, 48);
    picture.Clear(Color32(200, 0, 0));
    SaveBitmap32As(picture, dir.filePath("logo.png"), ifPNG, -1);
    QFile damaged(dir.filePath("damaged.png"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // A correct PNG signature with nonsense after it, so the file looks like a PNG and fails only
    // when it is decoded.
    damaged.write("\x89PNG\r\n\x1a\n broken");
    damaged.close();

    TTemplatePicture logo;
    LoadCustomLogo(dir.filePath("logo.png"), logo);
    ASSERT_EQ(logo.Bitmap().Width(), 192);
    // Shown at 96 pixels per inch: two inches by half an inch.
    EXPECT_DOUBLE_EQ(logo.Picture().Width, 5080);
    // In paper units: 192 / 96 * 2540 = 5080 and 48 / 96 * 2540 = 1270.
    EXPECT_DOUBLE_EQ(logo.Picture().Height, 1270);
    // The same object is loaded again and holds the custom logo at first, so a failed load has to
    // replace the old picture, not just leave it.
    for (const QString& name : {dir.filePath("damaged.png"), dir.filePath("missing.png"), QString()}) {
        LoadCustomLogo(name, logo);
        EXPECT_EQ(logo.Bitmap().Width(), BuiltInLogo().Bitmap().Width()) << name.toStdString();
    }
}

TEST(TemplatePicture, PlacedAtItsSizeOrShrunk) {
    TBitmap32 bitmap(10, 10);
    // Shown at 400 by 100 although the bitmap has 10 by 10 pixels: placement goes by the size
    // given here.
    const TPagePicture picture{&bitmap, 400, 100};
    // Centring works on the height alone: 100 in a room of 300 starts at 100, while the left edge
    // stays. In the third row 400 shrinks to 200, the height follows to 50, and (100 - 50) / 2
    // puts the top at 10 + 25 = 35. A picture is not enlarged to fill its room.
    struct TCase {
        TCanvasRect room;
        bool centre;
        TCanvasRect placed;
    } cases[] = {
        {{0, 0, 1000, 300}, true, {0, 100, 400, 200}},
        {{0, 0, 1000, 300}, false, {0, 0, 400, 100}},
        {{10, 10, 210, 110}, true, {10, 35, 210, 85}},   // too wide: shrunk to half
        {{0, 0, 1000, 50}, true, {0, 0, 200, 50}},       // too high
    };
    for (const TCase& c : cases) {
        const TCanvasRect r = PlacePicture(c.room, picture, c.centre);
        EXPECT_DOUBLE_EQ(r.Left, c.placed.Left);
        EXPECT_DOUBLE_EQ(r.Top, c.placed.Top);
        EXPECT_DOUBLE_EQ(r.Right, c.placed.Right);
        EXPECT_DOUBLE_EQ(r.Bottom, c.placed.Bottom);
    }
    // No picture takes no room.
    const TCanvasRect none = PlacePicture({5, 6, 100, 100}, {}, true);
    // The right edge equals the left one, so what is laid out beside the picture starts where the
    // room does.
    EXPECT_EQ(none.Right, 5);
}

TEST(TemplateCaptions, TheCaptionFormatIsTheProgramsCodePointFormat) {
    // The format is shared by the whole program, so it is put back at the end for the tests that
    // run after this one. The checks between are EXPECTs, which do not leave the test early.
    const TValueFormat before = GetValueFormat();
    ApplyCaptionFormat(1);
    EXPECT_EQ(CodePointToText(0xE9), "$E9");
    ApplyCaptionFormat(0);
    EXPECT_EQ(CodePointToText(0xE9), "233");
    SetValueFormat(before);
}

} // namespace
} // namespace vellumite

namespace vellumite {
namespace {

// Sets a few values and leaves the others, so both the conversion and the defaults are seen.
TEST(TemplatePageSettings, FromTheApplicationSettings) {
    TAppSettings settings;
    settings.TemplateGuideLineBaselineInclude = true;
    // The settings hold red in the lowest byte, the page wants opaque ARGB: 0x00FF0000 here
    // becomes 0xFF0000FF there.
    settings.TemplateGuideLineBaselineColor = 0x00FF0000;  // blue, as the settings keep colours
    settings.TemplatePrintMarginLeft = 0.5;
    settings.TemplateHeaderFont = "DejaVu Serif";
    const TTemplatePageSettings page = TemplatePageSettingsOf(settings);
    EXPECT_EQ(page.TemplateGuideLineColor[0], 0xFFFFFF99u);  // the pale yellow of the defaults
    EXPECT_EQ(page.TemplateGuideLineColor[2], 0xFF0000FFu);
    // The baseline is the third of the four guide lines, index 2 in the colours as well as here.
    EXPECT_EQ(page.TemplateGuideLineInclude, (std::array<bool, 4>{false, false, true, false}));
    EXPECT_DOUBLE_EQ(page.TemplatePrintMarginLeft, 0.5);
    // Not set above, so this is the default; the left margin's 0.5 did not spill over to it.
    EXPECT_DOUBLE_EQ(page.TemplatePrintMarginTop, 1.0);
    EXPECT_EQ(page.TemplateCaptionFormat, 1);
    EXPECT_EQ(page.TemplateHeaderFont, "DejaVu Serif");
    EXPECT_EQ(page.TemplateTitle, settings.TemplateTitle);
}

} // namespace
} // namespace vellumite
