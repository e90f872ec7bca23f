// The program's icons, judged by Qt's SVG renderer drawing the same pictures written as
// SVG documents: every icon at small, odd and large sizes, stretched, moved, enabled and
// disabled, pixel for pixel.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "app/program_icons.h"
#include "app_test_support.h"

using namespace vellumite;

namespace {

// The sheet is the whole picture of step 1 and the bottom layer of step 2, where kWriting is
// appended to it. Later elements paint over earlier ones, so the order of the strings matters.
// This drawing and the font page use a 48 unit square.
const char kSheet[] =
    R"(<rect x="8" y="3" width="32" height="42" rx="2" fill="#ffffff" stroke="#3b5d8f" stroke-width="2"/>)"
    R"(<rect x="11" y="7" width="26" height="5" fill="#a6caf0"/>)"
    R"(<path d="M11 15h26v27h-26zM19.7 15v27M28.3 15v27M11 24h26M11 33h26" fill="none" stroke="#7f95b5" stroke-width="1.2"/>)";
const char kWriting[] =
    R"(<path d="M13 22l2.5-5 2.5 5M14 20h3M22 17v5.5c2.5 0 3.5-1 3.5-2.8s-1-2.7-3.5-2.7M35 18c-1-1.4-4.5-1.4-4.5 1.8s3.5 3.2 4.5 1.8M13 31c1-4 4-4 4 0M22 27v4.5M22 27c2-1 3.5 0 3.5 2.2s-1.5 2.4-3.5 2.3" fill="none" stroke="#1c3fa8" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>)";
const char kFont[] =
    R"(<path d="M10 3h20l9 9v33h-29z" fill="#ffffff" stroke="#3b5d8f" stroke-width="2" stroke-linejoin="round"/>)"
    R"(<path d="M30 3v9h9" fill="#dfe9f6" stroke="#3b5d8f" stroke-width="2" stroke-linejoin="round"/>)"
    R"(<path d="M15 39l9-23 9 23M18.5 31h11" fill="none" stroke="#1c3fa8" stroke-width="3.2" stroke-linecap="round" stroke-linejoin="round"/>)";
// From here on the pictures use a 16 unit square, so coordinates and stroke widths are not
// comparable with the step pictures above.
const char kPrint[] =
    R"(<path d="M4 6V1.5h8V6" fill="#fff" stroke="#3b4b63" stroke-width="1"/>)"
    R"(<rect x="1.5" y="6" width="13" height="6" rx="1" fill="#8a9bb5" stroke="#3b4b63" stroke-width="1"/>)"
    R"(<path d="M4 10h8v4.5H4z" fill="#fff" stroke="#3b4b63" stroke-width="1"/>)";
const char kSave[] =
    R"(<path d="M1.5 1.5h11l2 2v11h-13z" fill="#3d6fb6" stroke="#24436e" stroke-width="1"/>)"
    R"(<path d="M4 1.5h7v4H4z" fill="#e8eef7"/><path d="M3.5 9h9v5.5h-9z" fill="#fff"/>)";
const char kOpen[] =
    R"(<path d="M1.5 3.5h4l1.5 1.5h6.5v8.5h-12z" fill="#e7b94c" stroke="#9a7420" stroke-width="1"/>)"
    R"(<path d="M1.5 13.5l2.5-6h11l-2.5 6z" fill="#f5d27a" stroke="#9a7420" stroke-width="1"/>)";
const char kFirst[] = R"(<path d="M3 3v10" stroke="#3b4b63" stroke-width="2"/><path d="M13 3v10L5 8z" fill="#3b4b63"/>)";
const char kPrevious[] = R"(<path d="M11 3v10L3 8z" fill="#3b4b63"/>)";
const char kNext[] = R"(<path d="M5 3v10l8-5z" fill="#3b4b63"/>)";
const char kLast[] = R"(<path d="M13 3v10" stroke="#3b4b63" stroke-width="2"/><path d="M3 3v10l8-5z" fill="#3b4b63"/>)";

// Wraps the body in a square view box of aUnits on each side. The renderer stretches that box over
// the target rectangle, so a 16 unit picture drawn into 32 pixels doubles every coordinate.
QByteArray Svg(int aUnits, const QByteArray& aBody) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + QByteArray::number(aUnits) + " " +
           QByteArray::number(aUnits) + "\">" + aBody + "</svg>";
}

// Makes the canvas three pixels larger than the icon both ways, so the target moved by (1, 2)
// still fits: at size 16 it covers columns 1 to 16 and rows 2 to 17 of 19. The spare pixels also
// show paint that strays outside the target. The fill is needed because a new QImage holds
// uninitialised pixels.
QImage Canvas(int aSize) {
    QImage image(aSize + 3, aSize + 3, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

TEST_F(WidgetTest, ProgramIconsDrawWhatTheirSvgPicturesDraw) {
    // The order matters below: index 1, the icon of step 2, is used again after the loops.
    const std::pair<QIcon, QByteArray> icons[] = {
        {StepIcon(1), Svg(48, kSheet)},
        {StepIcon(2), Svg(48, QByteArray(kSheet) + kWriting)},
        {StepIcon(3), Svg(48, kFont)},
        {ProgramIcon(TProgramIcon::piPrint), Svg(16, kPrint)},
        {ProgramIcon(TProgramIcon::piSave), Svg(16, kSave)},
        {ProgramIcon(TProgramIcon::piOpen), Svg(16, kOpen)},
        {ProgramIcon(TProgramIcon::piFirst), Svg(16, kFirst)},
        {ProgramIcon(TProgramIcon::piPrevious), Svg(16, kPrevious)},
        {ProgramIcon(TProgramIcon::piNext), Svg(16, kNext)},
        {ProgramIcon(TProgramIcon::piLast), Svg(16, kLast)},
    };
    int compared = 0;
    for (const auto& [icon, svg] : icons)
        for (const int size : {8, 13, 16, 20, 22, 24, 32, 37, 48, 64, 96})
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled})
                for (const QRect target : {QRect(0, 0, size, size), QRect(1, 2, size, size),
                                           QRect(0, 0, size, size * 2 / 3 + 1)}) {
                    // The third target is flattened with integer division, so size 8 gives a
                    // height of 8 * 2 / 3 + 1 = 6.
                    SCOPED_TRACE(svg.toStdString() + " " + std::to_string(size) +
                                 (mode == QIcon::Disabled ? " disabled " : " ") + std::to_string(target.x()) + "," +
                                 std::to_string(target.y()) + " " + std::to_string(target.height()));
                    QImage ours = Canvas(size), theirs = Canvas(size);
                    {
                        // The inner scope ends the painter before the image is compared.
                        QPainter painter(&ours);
                        icon.paint(&painter, target, Qt::AlignLeft | Qt::AlignTop, mode);
                    }
                    {
                        QPainter painter(&theirs);
                        // A disabled icon is expected to look like the same picture drawn with a
                        // painter at 40 percent opacity.
                        if (mode == QIcon::Disabled) painter.setOpacity(0.4);
                        QSvgRenderer renderer(svg);
                        // A document that does not parse would draw nothing, so the test stops
                        // here instead of comparing against an empty canvas.
                        ASSERT_TRUE(renderer.isValid());
                        renderer.render(&painter, target);
                    }
                    EXPECT_EQ(ours, theirs);
                    ++compared;
                }
    // Ten icons, eleven sizes, two modes and three targets make 660 comparisons; a loop that ran
    // short would otherwise pass unnoticed.
    EXPECT_EQ(compared, 10 * 11 * 2 * 3);
    // The pixmaps the buttons draw are the same pictures.
    const QImage pixmap = icons[1].first.pixmap(QSize(24, 24), 1.0, QIcon::Disabled).toImage();
    // Takes the pixmap's own pixel format, so the comparison is about the picture and not about
    // how it is stored.
    QImage expected(24, 24, pixmap.format());
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        painter.setOpacity(0.4);
        QSvgRenderer(icons[1].second).render(&painter, QRectF(0, 0, 24, 24));
    }
    EXPECT_EQ(pixmap, expected);
    // What the caller draws after a disabled icon keeps the painter's own state.
    QImage after = Canvas(16);
    {
        QPainter painter(&after);
        painter.setOpacity(0.5);
        icons[1].first.paint(&painter, QRect(0, 0, 16, 16), Qt::AlignCenter, QIcon::Disabled);
        // The disabled drawing must put back the opacity it found. The value 0.5 is exact in
        // binary, so plain equality is enough.
        EXPECT_EQ(painter.opacity(), 0.5);
    }
}
