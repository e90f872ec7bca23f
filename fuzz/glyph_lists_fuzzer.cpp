// Glyph selections as project records (read, checked, written and read again), and
// glyph texts and definition lines as the user types them. The first byte chooses.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "font/glyph_definitions.h"
#include "font/selected_glyph_list.h"
#include "fuzz_input.h"

using namespace vellumite;

namespace {

// Exceptions from either load pass up to the caller's Quietly and end the run, while a trap is no
// exception and still stops the fuzzer.
void SelectionRecord(const uint8_t* aData, size_t aSize)
{
    TPointerStream ms(aData, static_cast<int64_t>(aSize));
    TSelectedGlyphList list;
    list.LoadFromStream(ms);
    TMemoryStream written;
    list.SaveToStream(written);
    // Writing leaves the position at the end of the stream, so without the rewind the second load
    // would start past the record.
    written.SetPosition(0);
    TSelectedGlyphList again;
    again.LoadFromStream(written);
    if (again.Count() != list.Count())
        __builtin_trap();
    // Entries are compared in stored order, so this has to come before the lookup below. Equal
    // counts keep i valid in both lists.
    for (int32_t i = 0; i < list.Count(); ++i)
        if (again.GetItems(i) != list.GetItems(i))
            __builtin_trap();
    // A lookup sorts; selecting keeps the entries ascending and unique.
    const int32_t probe = list.Count() > 0 ? list.GetItems(0) : 0;
    list.SetSelected(probe, !list.GetSelected(probe));
    // At INT32_MAX adding one would overflow, so the neighbour below is taken. An empty list gives
    // probe 0 and selects 1 here.
    list.SetSelected(probe < INT32_MAX ? probe + 1 : probe - 1, true);
    for (int32_t i = 1; i < list.Count(); ++i)
        if (list.GetItems(i - 1) > list.GetItems(i))
            __builtin_trap();
    list.Exclude(again);
    list.DeleteLast(2);
}

void DefinitionText(const uint8_t* aData, size_t aSize)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        GlyphTextCodepoint(line);
    // Stands in for a font's name lookup by length alone: "ab" is accepted, "abc" is not.
    const auto names = [](const QString& aName) { return aName.size() % 2 == 0; };
    // The copy keeps the second call independent of anything the first does to its list.
    QStringList ranged = lines;
    CountFailingDefinitions(lines, true, false, names);
    CountFailingDefinitions(ranged, false, true, names);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput in(aData, aSize);
    fuzz::Quietly([&] {
        if (in.Choice % 2 == 0)
            SelectionRecord(in.Data, in.Size);
        else
            DefinitionText(in.Data, in.Size);
    });
    return 0;
}
