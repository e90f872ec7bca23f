// The WOFF2 benchmark's whole-process side (bench/bench_woff2.cpp), a program of its own
// so that it loads only what the road needs. It takes the road of the program's web-font
// step: the font file's bytes go to the web-font writer as they are, with no import into
// a font document.
//
//   bench_woff2_child IN.ttf OUT.woff2
#include <QFile>
#include <QString>

#include <cstdio>

#include "io/woff_exporter.h"

using namespace vellumite;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN.ttf OUT.woff2\n", argv[0]);
        return 2;
    }
    try {
        QFile in(QString::fromLocal8Bit(argv[1]));
        if (!in.open(QIODevice::ReadOnly)) return 1;
        TWOFFExporter exporter;
        exporter.LoadFromBytes(in.readAll());
        exporter.SaveWOFFToFileWoff2(QString::fromLocal8Bit(argv[2]));
        return 0;
    } catch (const Exception&) {
        return 1;
    }
}
