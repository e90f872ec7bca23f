#pragma once
// The outlines of a TrueType font's glyphs as fontTools reads them (composites
// decomposed, the default instance of a variable font; scripts/glyph_outlines.py), and
// raster judgements of contours: where two contours overlap, and how much area an
// outline covers. The geometry tests and the boolean-operation benchmark share them.

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include "geometry/contour_boolean.h"
#include "geometry/outline_contours.h"
#include "tests/support/python_reference.h"

namespace vellumite::testing {

inline const char* cInterFont = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";

struct TFontGlyphOutline {
    QString Name;
    int32_t Code = -1;  // -1 when no character maps to the glyph
    std::vector<std::unique_ptr<TContour>> Contours;
};

// Every glyph with contours (or only the named ones); empty with aError set when the
// font or fontTools is missing.
inline std::vector<TFontGlyphOutline> ReadFontGlyphOutlines(const QString& aFont, QString& aError,
                                                            const QStringList& aNames = {}) {
    std::vector<TFontGlyphOutline> glyphs;
    QProcess process;
    QStringList arguments{QStringLiteral(VELLUMITE_SOURCE_DIR "/scripts/glyph_outlines.py"), aFont};
    arguments += aNames;
    process.start(PythonInterpreter(), arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        aError = QStringLiteral("cannot read %1: %2").arg(aFont, QString::fromUtf8(process.readAllStandardError()));
        return glyphs;
    }
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() >= 3 && f[0] == "G") {
            TFontGlyphOutline glyph;
            glyph.Name = QString::fromUtf8(f[1]);
            bool ok = false;
            const int code = f[2].toInt(&ok, 16);
            glyph.Code = ok ? code : -1;
            glyphs.push_back(std::move(glyph));
        } else if (f.size() >= 4 && f[0] == "C" && !glyphs.empty()) {
            auto contour = std::make_unique<TContour>(bcQuadraticTTF);
            for (int i = 1; i + 2 < f.size(); i += 3)
                contour->AddNewPointDouble(f[i].toDouble(), f[i + 1].toDouble(), f[i + 2] == "1");
            glyphs.back().Contours.push_back(std::move(contour));
        }
    }
    return glyphs;
}

inline void AddContourToPath(QPainterPath& aPath, const TContour& aContour) {
    bool first = true;
    aContour.IterateSegments([&](const TContourSegment& s, bool&) {
        if (first) aPath.moveTo(s.fPoint1.X, s.fPoint1.Y);
        first = false;
        switch (s.SegmentType) {
        case stLine: aPath.lineTo(s.fPoint2.X, s.fPoint2.Y); break;
        case stQuadratic: aPath.quadTo(s.fPoint2.X, s.fPoint2.Y, s.fPoint3.X, s.fPoint3.Y); break;
        case stCubic: aPath.cubicTo(s.fPoint2.X, s.fPoint2.Y, s.fPoint3.X, s.fPoint3.Y, s.fPoint4.X, s.fPoint4.Y); break;
        default: break;
        }
    });
    aPath.closeSubpath();
}

inline QPainterPath PathOfContours(const std::vector<const TContour*>& aContours) {
    QPainterPath path;
    for (const TContour* c : aContours) AddContourToPath(path, *c);
    return path;
}

// Renders paths into one frame: aPixels pixels along the larger side of aBox.
class TRasterFrame {
public:
    TRasterFrame(const QRectF& aBox, int aPixels) {
        const double side = std::max({aBox.width(), aBox.height(), 1.0});
        fScale = (aPixels - 4) / side;
        fBox = aBox;
        fWidth = int(aBox.width() * fScale) + 4;
        fHeight = int(aBox.height() * fScale) + 4;
    }
    // The coverage of every pixel, 0..255; aShift moves the path by a part of a pixel.
    QImage Fill(const QPainterPath& aPath, Qt::FillRule aRule, bool aAntialias = true,
                const QPointF& aShift = {}) const {
        QImage image(fWidth, fHeight, QImage::Format_Grayscale8);
        image.fill(0);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, aAntialias);
        painter.translate(2 + aShift.x(), 2 + aShift.y());
        painter.scale(fScale, fScale);
        painter.translate(-fBox.left(), -fBox.top());
        QPainterPath path = aPath;
        path.setFillRule(aRule);
        painter.fillPath(path, Qt::white);
        return image;
    }
    // The area covered, in square units of the outline: the sample points the path
    // covers, four a pixel in a rotated grid. (Antialiased coverage would not do: where
    // two contours of one path share an edge, the rasteriser counts the edge pixels'
    // coverage once for each contour, so a glyph whose contours run along each other's
    // edges would seem to cover more than it does. One sample a pixel would not either:
    // where a slanted edge runs exactly through a row of sample points, which of them
    // count depends on how the edge is cut into pieces.)
    double Area(const QPainterPath& aPath, Qt::FillRule aRule) const {
        double sum = 0;
        for (const QPointF shift : {QPointF(0.125, 0.375), QPointF(0.375, 0.875), QPointF(0.625, 0.125),
                                    QPointF(0.875, 0.625)}) {
            const QImage image = Fill(aPath, aRule, false, shift);
            for (int y = 0; y < image.height(); ++y) {
                const uchar* line = image.constScanLine(y);
                for (int x = 0; x < image.width(); ++x) sum += line[x] > 127 ? 1 : 0;
            }
        }
        return sum / 4 / (fScale * fScale);
    }

private:
    QRectF fBox;
    double fScale = 1;
    int fWidth = 1, fHeight = 1;
};

// The exact signed area a contour encloses (negative for clockwise), its curves
// included: each quadratic adds two thirds of the triangle of its points to its chord's
// share, each cubic its own exact share.
inline double ExactArea(const TContour& c) {
    double twice = 0;
    c.IterateSegments([&](const TContourSegment& s, bool&) {
        const TCoordinatePoint a = s.fPoint1, b = s.fPoint2, p = s.fPoint3, d = s.fPoint4;
        auto cross = [](const TCoordinatePoint& u, const TCoordinatePoint& v) { return u.X * v.Y - u.Y * v.X; };
        switch (s.SegmentType) {
        case stLine: twice += cross(a, b); break;
        case stQuadratic:
            twice += cross(a, p) + 2.0 / 3.0 * cross({b.X - a.X, b.Y - a.Y}, {p.X - a.X, p.Y - a.Y});
            break;
        case stCubic:
            // The integral of x dy - y dx over the cubic, from its control points.
            twice += (6 * cross(a, b) + 3 * cross(a, p) + cross(a, d) + 3 * cross(b, p) + 3 * cross(b, d) +
                      6 * cross(p, d)) / 10;
            break;
        default: break;
        }
    });
    return twice / 2;
}

// True when the two contours' outlines cross: each covers an area the other does not,
// and they share an area (each at least aMinPixels pixels of a 256-pixel frame).
// Contours that only touch, or one inside the other, do not overlap.
inline bool ContoursOverlap(const TContour& a, const TContour& b, int aMinPixels = 3) {
    QPainterPath pa, pb;
    AddContourToPath(pa, a);
    AddContourToPath(pb, b);
    const QRectF box = pa.boundingRect().united(pb.boundingRect());
    if (!pa.boundingRect().intersects(pb.boundingRect())) return false;
    const TRasterFrame frame(box, 256);
    const QImage ia = frame.Fill(pa, Qt::WindingFill, false), ib = frame.Fill(pb, Qt::WindingFill, false);
    int both = 0, onlyA = 0, onlyB = 0;
    for (int y = 0; y < ia.height(); ++y) {
        const uchar* la = ia.constScanLine(y);
        const uchar* lb = ib.constScanLine(y);
        for (int x = 0; x < ia.width(); ++x) {
            const bool inA = la[x] > 127, inB = lb[x] > 127;
            both += inA && inB;
            onlyA += inA && !inB;
            onlyB += inB && !inA;
        }
    }
    return both >= aMinPixels && onlyA >= aMinPixels && onlyB >= aMinPixels;
}

// The first pair of overlapping contours, or (-1, -1).
inline std::pair<int, int> OverlappingPair(const std::vector<const TContour*>& aContours) {
    for (size_t i = 0; i < aContours.size(); ++i)
        for (size_t j = i + 1; j < aContours.size(); ++j)
            if (ContoursOverlap(*aContours[i], *aContours[j])) return {int(i), int(j)};
    return {-1, -1};
}

// A self-crossing contour covers some area twice or with the wrong sign: its area under
// the non-zero rule differs from the area under the even-odd rule.
inline bool ContourCrossesItself(const TContour& c) {
    QPainterPath p;
    AddContourToPath(p, c);
    const TRasterFrame frame(p.boundingRect(), 256);
    const QImage nz = frame.Fill(p, Qt::WindingFill, false), eo = frame.Fill(p, Qt::OddEvenFill, false);
    int differ = 0;
    for (int y = 0; y < nz.height(); ++y)
        for (int x = 0; x < nz.width(); ++x) differ += (nz.constScanLine(y)[x] > 127) != (eo.constScanLine(y)[x] > 127);
    return differ >= 3;
}

inline std::vector<const TContour*> View(const std::vector<std::unique_ptr<TContour>>& aContours) {
    std::vector<const TContour*> out;
    for (const auto& c : aContours) out.push_back(c.get());
    return out;
}

inline std::vector<const TContour*> View(const TOutlineContours& aContours) {
    std::vector<const TContour*> out;
    for (int32_t i = 0; i < aContours.Count(); ++i) out.push_back(aContours[i]);
    return out;
}

// The glyph has two contours that overlap, or a contour that covers some area twice.
inline bool GlyphOverlaps(const TFontGlyphOutline& g) {
    const auto contours = View(g.Contours);
    if (OverlappingPair(contours).first >= 0) return true;
    for (const TContour* c : contours)
        if (ContourCrossesItself(*c)) return true;
    return false;
}

// Empty when the union of the glyph is sound, else what is wrong with it.
inline std::string JudgeUnion(const TFontGlyphOutline& g) {
    TOutlineContours source;
    for (const auto& c : g.Contours) source.AddDuplicateFrom(*c);
    const QPainterPath input = PathOfContours(View(g.Contours));
    TContourMSIManager manager(bcQuadraticTTF, 0);
    try {
        if (!manager.OverlapAdd(source, opUnion)) return "the union was refused";
    } catch (const Exception& e) {
        return "the union failed: " + e.Message().toStdString();
    }
    const auto result = View(manager.OutlineContours());
    const auto pair = OverlappingPair(result);
    if (pair.first >= 0)
        return "contours " + std::to_string(pair.first) + " and " + std::to_string(pair.second) + " of " +
               std::to_string(result.size()) + " still overlap";
    const QPainterPath united = PathOfContours(result);
    const TRasterFrame frame(input.boundingRect().united(united.boundingRect()), 512);
    const double want = frame.Area(input, Qt::WindingFill);
    const double nonZero = frame.Area(united, Qt::WindingFill), evenOdd = frame.Area(united, Qt::OddEvenFill);
    if (std::fabs(nonZero - want) > want * 1e-3 || std::fabs(evenOdd - want) > want * 1e-3)
        return "area " + std::to_string(nonZero) + " (even-odd " + std::to_string(evenOdd) + "), want " +
               std::to_string(want);
    return {};
}

} // namespace vellumite::testing
