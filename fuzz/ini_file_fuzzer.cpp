// The ini reader: a file's bytes read as an in-memory ini file, then every section and
// value looked up, the content written out and read again.
#include <QStringList>

#include "fuzz_input.h"
#include "platform/inifiles.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    fuzz::Quietly([&] {
        TMemIniFile ini;
        ini.LoadFromBytes(QByteArray::fromRawData(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize)));
        QStringList sections;
        ini.ReadSections(sections);
        for (const QString& section : sections) {
            QStringList names;
            ini.ReadSection(section, names);
            for (const QString& name : names) {
                ini.ReadInteger(section, name, 0);
                ini.ReadFloat(section, name, 0);
                ini.ValueExists(section, name);
            }
            ini.SectionExists(section);
        }
        QStringList lines;
        ini.GetStrings(lines);
        TMemIniFile again;
        again.SetStrings(lines);
        if (!sections.isEmpty()) {
            ini.DeleteKey(sections.first(), QStringLiteral("a"));
            ini.EraseSection(sections.last());
        }
    });
    return 0;
}
