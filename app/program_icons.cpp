#include "app/program_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace vellumite {

namespace {

// A sheet with a header band and a grid of cells.
const char kSheet[] =
    R"(<rect x="8" y="3" width="32" height="42" rx="2" fill="#ffffff" stroke="#3b5d8f" stroke-width="2"/>)"
    R"(<rect x="11" y="7" width="26" height="5" fill="#a6caf0"/>)"
    R"(<path d="M11 15h26v27h-26zM19.7 15v27M28.3 15v27M11 24h26M11 33h26" fill="none" stroke="#7f95b5" stroke-width="1.2"/>)";

// Handwritten strokes in three cells.
const char kWriting[] =
    R"(<path d="M13 22l2.5-5 2.5 5M14 20h3M22 17v5.5c2.5 0 3.5-1 3.5-2.8s-1-2.7-3.5-2.7M35 18c-1-1.4-4.5-1.4-4.5 1.8s3.5 3.2 4.5 1.8M13 31c1-4 4-4 4 0M22 27v4.5M22 27c2-1 3.5 0 3.5 2.2s-1.5 2.4-3.5 2.3" fill="none" stroke="#1c3fa8" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>)";

// A glyph "A" on a font file.
const char kFont[] =
    R"(<path d="M10 3h20l9 9v33h-29z" fill="#ffffff" stroke="#3b5d8f" stroke-width="2" stroke-linejoin="round"/>)"
    R"(<path d="M30 3v9h9" fill="#dfe9f6" stroke="#3b5d8f" stroke-width="2" stroke-linejoin="round"/>)"
    R"(<path d="M15 39l9-23 9 23M18.5 31h11" fill="none" stroke="#1c3fa8" stroke-width="3.2" stroke-linecap="round" stroke-linejoin="round"/>)";

// The commands' pictures, drawn in a 16 x 16 box.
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

QByteArray CommandSvg(TProgramIcon aIcon) {
    QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)";
    switch (aIcon) {
    case TProgramIcon::piPrint: svg += kPrint; break;
    case TProgramIcon::piSave: svg += kSave; break;
    case TProgramIcon::piOpen: svg += kOpen; break;
    case TProgramIcon::piFirst: svg += kFirst; break;
    case TProgramIcon::piPrevious: svg += kPrevious; break;
    case TProgramIcon::piNext: svg += kNext; break;
    case TProgramIcon::piLast: svg += kLast; break;
    }
    return svg + "</svg>";
}

QByteArray StepSvg(int aStep) {
    QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 48 48">)";
    switch (aStep) {
    case 1: svg += kSheet; break;
    case 2:
        svg += kSheet;
        svg += kWriting;
        break;
    default: svg += kFont; break;
    }
    return svg + "</svg>";
}

// Renders the picture afresh at every size and resolution asked for.
class TSvgIconEngine : public QIconEngine {
public:
    explicit TSvgIconEngine(QByteArray aSvg) : fSvg(std::move(aSvg)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QSvgRenderer renderer(fSvg);
        if (mode == QIcon::Disabled) painter->setOpacity(0.4);
        renderer.render(painter, rect);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    QIconEngine* clone() const override { return new TSvgIconEngine(fSvg); }

private:
    QByteArray fSvg;
};

} // namespace

QIcon StepIcon(int aStep) { return QIcon(new TSvgIconEngine(StepSvg(aStep))); }

QIcon ProgramIcon(TProgramIcon aIcon) { return QIcon(new TSvgIconEngine(CommandSvg(aIcon))); }

} // namespace vellumite
