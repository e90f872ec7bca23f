// Baselines of glyph naming: making the production names of every Unicode
// character at start-up, and the per-glyph lookups by code point and by name that
// font import and generation make.
#include <benchmark/benchmark.h>

#include "fontdata/adobe_glyph_list.h"
#include "fontdata/carried_data.h"
#include "fontdata/production_glyph_names.h"
#include "fontdata/table_name.h"
#include "fontdata/unicode_scripts.h"
#include "fontdata/unicode_names.h"

using namespace vellumite;

namespace {

// Times name lookups against one shared set of tables, and name-table writing against a table of
// its own. The constructor loads the character, script and glyph-list data, points three globals
// at its own members, and only then derives the production names from them. Because those globals
// hold addresses inside the object, it must stay where it was built for as long as they are used.
struct Data {
    TUnicodeNames names;
    TUnicodeScripts scripts;
    TGlyphNames adobe;
    TGlyphNames production;
    Data()
    {
        names.LoadFromFile("/usr/share/unicode/UnicodeData.txt");
        scripts.LoadFromFile("/usr/share/unicode/Scripts.txt");
        const QByteArray value = CarriedValue("qzkRIAGLFN");
        // The first byte gives how many bytes follow it before the list starts: a value of 3 puts
        // the list at offset 4. The unsigned cast keeps values above 127 from turning negative.
        TMemoryStream ms(value.mid(1 + static_cast<uint8_t>(value.at(0))));
        adobe.LoadFromStream(ms);
        GlobalUnicodeNames = &names;
        GlobalUnicodeScripts = &scripts;
        GlobalAdobeGlyphList = &adobe;
        for (int i = 0; i < names.Count(); ++i) {
            const QString n = ProductionGlyphName(*names.Items(i));
            if (!n.isEmpty())
                production.AddName(names.Items(i)->UnicodeValue, n);
        }
        production.SortByCodepoint();
    }
};

Data& Shared()
{
    // Built on the first call, which each caller makes before its timed loop, so loading is not
    // measured.
    static Data data;
    return data;
}

} // namespace

static void BM_ProductionNamesOfAllCharacters(benchmark::State& state)
{
    Data& d = Shared();
    for (auto _ : state) {
        int made = 0;
        for (int i = 0; i < d.names.Count(); ++i)
            made += ProductionGlyphName(*d.names.Items(i)).isEmpty() ? 0 : 1;
        benchmark::DoNotOptimize(made);
    }
    state.SetItemsProcessed(state.iterations() * d.names.Count());
}
BENCHMARK(BM_ProductionNamesOfAllCharacters)->Unit(benchmark::kMillisecond);

static void BM_GlyphNameByCodepoint(benchmark::State& state)
{
    Data& d = Shared();
    int32_t cp = 0x20;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.production.GetGlyphNameEx(cp));
        // Walks 0x20 to 0x2FFF, 12,256 code points, then starts again, whether or not a code point
        // has a name.
        cp = cp >= 0x2FFF ? 0x20 : cp + 1;
    }
}
BENCHMARK(BM_GlyphNameByCodepoint);

static void BM_CodepointByGlyphName(benchmark::State& state)
{
    Data& d = Shared();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.production.GetUnicodeValueBasic(d.production.Items(i)->GlyphName));
        // The stride of 997, a prime, scatters successive lookups and still reaches every entry
        // unless the count is a multiple of 997.
        i = (i + 997) % d.production.Count();
    }
}
BENCHMARK(BM_CodepointByGlyphName);

static void BM_WriteNameTable(benchmark::State& state)
{
    TTableName table;
    table.AddPlatform(1, 0);
    table.AddPlatform(3, 1);
    // 26 ids in 4 languages make 104 strings, but id % 5 leaves five distinct texts: ids 0, 5 and
    // 10 share one.
    for (int id = 0; id < 26; ++id)
        for (int lang : {1033, 1031, 1036, 1040})
            table.SetNameString(3, 1, static_cast<uint16_t>(lang), static_cast<uint16_t>(id),
                                QStringLiteral("Vellum Sans Bold Italic name %1").arg(id % 5));
    for (auto _ : state) {
        TMemoryStream ms;
        table.SaveToStream(ms);
        benchmark::DoNotOptimize(ms.Size());
    }
}
BENCHMARK(BM_WriteNameTable);
