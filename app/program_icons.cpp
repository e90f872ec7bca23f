#include "app/program_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <vector>

namespace vellumite {

namespace {

// One shape of a picture, in the picture's own square of units: a rectangle (with
// rounded corners of Radius when it is above 0) or an outline in path data (absolute and
// relative M, L, H, V, C, S and Z), filled, stroked or both.
struct TIconShape {
    double X, Y, Width, Height, Radius;
    const char* Outline;  // null for the rectangle
    QRgb Fill;            // 0: not filled
    QRgb Stroke;          // 0: not stroked
    double StrokeWidth;
    Qt::PenCapStyle Cap;
    Qt::PenJoinStyle Join;
};

constexpr Qt::PenCapStyle kFlat = Qt::FlatCap, kRound = Qt::RoundCap;
constexpr Qt::PenJoinStyle kMitre = Qt::SvgMiterJoin, kRoundJoin = Qt::RoundJoin;

constexpr TIconShape IconRect(double x, double y, double w, double h, double r, QRgb fill, QRgb stroke = 0,
                          double width = 1) {
    return {x, y, w, h, r, nullptr, fill, stroke, width, kFlat, kMitre};
}
constexpr TIconShape IconOutline(const char* data, QRgb fill, QRgb stroke = 0, double width = 1,
                             Qt::PenCapStyle cap = kFlat, Qt::PenJoinStyle join = kMitre) {
    return {0, 0, 0, 0, 0, data, fill, stroke, width, cap, join};
}

// A sheet with a header band and a grid of cells (48 units).
const TIconShape kSheet[] = {
    IconRect(8, 3, 32, 42, 2, 0xffffffff, 0xff3b5d8f, 2),
    IconRect(11, 7, 26, 5, 0, 0xffa6caf0),
    IconOutline("M11 15h26v27h-26zM19.7 15v27M28.3 15v27M11 24h26M11 33h26", 0, 0xff7f95b5, 1.2),
};
// Handwritten strokes in three cells.
const TIconShape kWriting[] = {
    IconOutline("M13 22l2.5-5 2.5 5M14 20h3M22 17v5.5c2.5 0 3.5-1 3.5-2.8s-1-2.7-3.5-2.7M35 18c-1-1.4-4.5-1.4-4.5 1.8s3.5 "
            "3.2 4.5 1.8M13 31c1-4 4-4 4 0M22 27v4.5M22 27c2-1 3.5 0 3.5 2.2s-1.5 2.4-3.5 2.3",
            0, 0xff1c3fa8, 1.6, kRound, kRoundJoin),
};
// A glyph "A" on a font file.
const TIconShape kFont[] = {
    IconOutline("M10 3h20l9 9v33h-29z", 0xffffffff, 0xff3b5d8f, 2, kFlat, kRoundJoin),
    IconOutline("M30 3v9h9", 0xffdfe9f6, 0xff3b5d8f, 2, kFlat, kRoundJoin),
    IconOutline("M15 39l9-23 9 23M18.5 31h11", 0, 0xff1c3fa8, 3.2, kRound, kRoundJoin),
};

// The commands' pictures (16 units).
const TIconShape kPrint[] = {
    IconOutline("M4 6V1.5h8V6", 0xffffffff, 0xff3b4b63),
    IconRect(1.5, 6, 13, 6, 1, 0xff8a9bb5, 0xff3b4b63),
    IconOutline("M4 10h8v4.5H4z", 0xffffffff, 0xff3b4b63),
};
const TIconShape kSave[] = {
    IconOutline("M1.5 1.5h11l2 2v11h-13z", 0xff3d6fb6, 0xff24436e),
    IconOutline("M4 1.5h7v4H4z", 0xffe8eef7),
    IconOutline("M3.5 9h9v5.5h-9z", 0xffffffff),
};
const TIconShape kOpen[] = {
    IconOutline("M1.5 3.5h4l1.5 1.5h6.5v8.5h-12z", 0xffe7b94c, 0xff9a7420),
    IconOutline("M1.5 13.5l2.5-6h11l-2.5 6z", 0xfff5d27a, 0xff9a7420),
};
// The bar's line is filled too, as a vector picture's shape is by default: it has no area.
const TIconShape kFirst[] = {
    IconOutline("M3 3v10", 0xff000000, 0xff3b4b63, 2),
    IconOutline("M13 3v10L5 8z", 0xff3b4b63),
};
const TIconShape kPrevious[] = {IconOutline("M11 3v10L3 8z", 0xff3b4b63)};
const TIconShape kNext[] = {IconOutline("M5 3v10l8-5z", 0xff3b4b63)};
const TIconShape kLast[] = {
    IconOutline("M13 3v10", 0xff000000, 0xff3b4b63, 2),
    IconOutline("M3 3v10l8-5z", 0xff3b4b63),
};

struct TIconPicture {
    double Units;
    std::vector<TIconShape> Shapes;
};

template <size_t N>
void Append(std::vector<TIconShape>& aShapes, const TIconShape (&aMore)[N]) {
    aShapes.insert(aShapes.end(), aMore, aMore + N);
}

// The outline of path data; the numbers are read as whole digits over a power of ten,
// so that each is the double nearest its decimal text.
QPainterPath OutlinePath(const char* aData) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    QPointF current, start, lastControl;
    char command = 0, previous = 0;
    const char* p = aData;
    const auto skip = [&p] {
        while (*p == ' ' || *p == ',') ++p;
    };
    const auto number = [&]() {
        skip();
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+') ++p;
        long long digits = 0, divisor = 1;
        for (; *p >= '0' && *p <= '9'; ++p) digits = digits * 10 + (*p - '0');
        if (*p == '.')
            for (++p; *p >= '0' && *p <= '9'; ++p) {
                digits = digits * 10 + (*p - '0');
                divisor *= 10;
            }
        const double value = divisor == 1 ? double(digits) : double(digits) / double(divisor);
        return negative ? -value : value;
    };
    for (skip(); *p; skip()) {
        const char* const stepStart = p;
        if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))
            command = *p++;
        else if (command == 'M' || command == 'm')
            command = command == 'M' ? 'L' : 'l';  // coordinates after a move draw lines
        const QPointF origin = command >= 'a' ? current : QPointF(0, 0);
        const auto point = [&] {
            const double x = number(), y = number();
            return QPointF(origin.x() + x, origin.y() + y);
        };
        switch (command) {
        case 'M':
        case 'm':
            current = start = point();
            path.moveTo(current);
            break;
        case 'L':
        case 'l':
            current = point();
            path.lineTo(current);
            break;
        case 'H':
        case 'h':
            current.setX(origin.x() + number());
            path.lineTo(current);
            break;
        case 'V':
        case 'v':
            current.setY(origin.y() + number());
            path.lineTo(current);
            break;
        case 'C':
        case 'c':
        case 'S':
        case 's': {
            const bool smooth = command == 'S' || command == 's';
            const bool afterCurve = previous == 'C' || previous == 'c' || previous == 'S' || previous == 's';
            const QPointF first = smooth ? (afterCurve ? 2 * current - lastControl : current) : point();
            const QPointF second = point();
            const QPointF end = point();
            path.cubicTo(first, second, end);
            lastControl = second;
            current = end;
            break;
        }
        case 'Z':
        case 'z':
            path.closeSubpath();
            current = start;
            break;
        default:
            return path;  // the pictures above hold nothing else
        }
        if (p == stepStart) return path;  // a character no step reads
        previous = command;
    }
    return path;
}

// Draws the picture into aTarget, stretched to it: each shape filled, then stroked.
void DrawPicture(QPainter* aPainter, const QRectF& aTarget, const TIconPicture& aPicture) {
    aPainter->save();
    if (aTarget != QRectF(0, 0, aPicture.Units, aPicture.Units)) {
        aPainter->translate(aTarget.x(), aTarget.y());
        aPainter->scale(aTarget.width() / aPicture.Units, aTarget.height() / aPicture.Units);
    }
    aPainter->setRenderHint(QPainter::Antialiasing);
    aPainter->setRenderHint(QPainter::SmoothPixmapTransform);
    for (const TIconShape& shape : aPicture.Shapes) {
        const QPainterPath outline = shape.Outline ? OutlinePath(shape.Outline) : QPainterPath();
        const QRectF box(shape.X, shape.Y, shape.Width, shape.Height);
        const auto draw = [&] {
            if (shape.Outline) {
                aPainter->drawPath(outline);
            } else if (shape.Radius > 0) {
                // The corners in whole hundredths of the half sides, as vector pictures
                // round them.
                aPainter->drawRoundedRect(box, int(std::min(shape.Radius, box.width() / 2) * (100 / (box.width() / 2))),
                                          int(std::min(shape.Radius, box.height() / 2) * (100 / (box.height() / 2))),
                                          Qt::RelativeSize);
            } else {
                aPainter->drawRect(box);
            }
        };
        if (shape.Fill) {
            aPainter->setPen(Qt::NoPen);
            aPainter->setBrush(QColor::fromRgba(shape.Fill));
            draw();
        }
        if (shape.Stroke) {
            QPen pen(QColor::fromRgba(shape.Stroke), shape.StrokeWidth, Qt::SolidLine, shape.Cap, shape.Join);
            pen.setMiterLimit(4);
            aPainter->setPen(pen);
            aPainter->setBrush(Qt::NoBrush);
            draw();
        }
    }
    aPainter->restore();
}

TIconPicture CommandPicture(TProgramIcon aIcon) {
    TIconPicture picture{16, {}};
    switch (aIcon) {
    case TProgramIcon::piPrint: Append(picture.Shapes, kPrint); break;
    case TProgramIcon::piSave: Append(picture.Shapes, kSave); break;
    case TProgramIcon::piOpen: Append(picture.Shapes, kOpen); break;
    case TProgramIcon::piFirst: Append(picture.Shapes, kFirst); break;
    case TProgramIcon::piPrevious: Append(picture.Shapes, kPrevious); break;
    case TProgramIcon::piNext: Append(picture.Shapes, kNext); break;
    case TProgramIcon::piLast: Append(picture.Shapes, kLast); break;
    }
    return picture;
}

TIconPicture StepPicture(int aStep) {
    TIconPicture picture{48, {}};
    switch (aStep) {
    case 1: Append(picture.Shapes, kSheet); break;
    case 2:
        Append(picture.Shapes, kSheet);
        Append(picture.Shapes, kWriting);
        break;
    default: Append(picture.Shapes, kFont); break;
    }
    return picture;
}

// Draws the picture afresh at every size and resolution asked for.
class TVectorIconEngine : public QIconEngine {
public:
    explicit TVectorIconEngine(TIconPicture aPicture) : fPicture(std::move(aPicture)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // The caller's painter goes on drawing after the icon: leave its state as it came.
        painter->save();
        if (mode == QIcon::Disabled) painter->setOpacity(painter->opacity() * 0.4);
        DrawPicture(painter, rect, fPicture);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    QIconEngine* clone() const override { return new TVectorIconEngine(fPicture); }

private:
    TIconPicture fPicture;
};

} // namespace

QIcon StepIcon(int aStep) { return QIcon(new TVectorIconEngine(StepPicture(aStep))); }

QIcon ProgramIcon(TProgramIcon aIcon) { return QIcon(new TVectorIconEngine(CommandPicture(aIcon))); }

} // namespace vellumite
