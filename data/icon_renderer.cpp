// Build tool: renders the program's scalable icon at the sizes of the desktop's icon
// theme.
//
//   icon_renderer <icon.svg> <output folder> <name> <size>[@<scale>]...
//     -> <folder>/<size>x<size>/apps/<name>.png for every size, and for a size with a
//        scale (the theme's folders for screens of 2 or more device pixels per pixel)
//        <folder>/<size>x<size>@<scale>/apps/<name>.png, <size> x <scale> pixels square
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: icon_renderer <icon.svg> <folder> <name> <size>[@<scale>]...\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "icon_renderer: %s is not a valid SVG file\n", argv[1]);
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]), name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        const QString sizeArg = QString::fromLocal8Bit(argv[i]);
        const qsizetype at = sizeArg.indexOf(QLatin1Char('@'));
        const int size = sizeArg.left(at).toInt();
        const int scale = at < 0 ? 1 : sizeArg.mid(at + 1).toInt();
        if (size <= 0 || scale <= 0) return 2;
        QImage image(size * scale, size * scale, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        const QString suffix = at < 0 ? QString() : QStringLiteral("@%1").arg(scale);
        const QString dir = QStringLiteral("%1/%2x%2%3/apps").arg(folder).arg(size).arg(suffix);
        if (!QDir().mkpath(dir) || !image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"))) {
            std::fprintf(stderr, "icon_renderer: cannot write into %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
