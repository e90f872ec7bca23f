// The import benchmark's whole-process side (bench/bench_import.cpp), a program of its
// own so that it loads only what the road needs: reads IN, loads the character data the
// program holds from its start, imports IN into a font document and exports it as the
// font it came from (bench/import_export_road.h), writes OUT, and prints the memory the
// import and export added at their peak in kB.
//
//   bench_import_child IN OUT
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <fstream>
#include <string>

#include "import_export_road.h"

using namespace vellumite;

namespace {

// A value of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when not there.
long StatusKiB(const char* aField)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(aField) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0) return std::stol(line.substr(prefix.size()));
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN OUT\n", argv[0]);
        return 2;
    }
    try {
        // A file that cannot be read is refused before anything is made.
        QFile in(QString::fromLocal8Bit(argv[1]));
        if (!in.open(QIODevice::ReadOnly)) return 1;
        const QByteArray bytes = in.readAll();
        // The program holds its character data before it saves anything: loaded first, and
        // its memory not counted as the import's and export's.
        bench::LoadCharacterData();
        const long before = StatusKiB("VmRSS");
        // The bytes are written from the export's own stream, not from a copy of them.
        TMemoryStream out;
        bench::ImportExport(bytes, &out);
        std::printf("%ld\n", StatusKiB("VmHWM") - before);
        QFile file(QString::fromLocal8Bit(argv[2]));
        return file.open(QIODevice::WriteOnly) &&
                       file.write(reinterpret_cast<const char*>(out.Memory()), out.Size()) == out.Size()
                   ? 0
                   : 1;
    } catch (const Exception&) {
        return 1;
    }
}
