// ClassDef tables and glyph range lists. The first byte picks the reader: 0 a ClassDef
// table, read, written again in the format it chooses and read back (the classes above 0
// must come back glyph for glyph); 1 big-endian glyph ids cut into runs for a ClassDef
// and for a Coverage table (the runs must cover every id once, in order); 2 a Coverage
// table, read, written again and read back (the same glyphs in the same order).
#include <cstdlib>
#include <map>

#include "fuzz_input.h"
#include "layout/class_definitions.h"
#include "layout/glyph_range_lists.h"
#include "lookups/coverage_table.h"

using namespace vellumite;

namespace {

// The lowest class above 0 of every glyph classed above 0.
std::map<uint16_t, int32_t> LowestClasses(const TOTClassDef& aDef)
{
    std::map<uint16_t, int32_t> m;
    for (int32_t k = 1; k < aDef.ClassCount(); ++k)
        for (uint16_t id : aDef.GetClass(k)) m.emplace(id, k);
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    fuzz::TSplitInput input(aData, aSize);
    fuzz::Quietly([&] {
        if (input.Choice % 3 == 2) {
            TPointerStream in(input.Data, static_cast<int64_t>(input.Size));
            TOpenTypeCoverageTable coverage;
            coverage.LoadFromStream(in);
            const QByteArray bytes = coverage.SaveToBytes();
            TPointerStream again(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
            TOpenTypeCoverageTable back;
            back.LoadFromStream(again);
            if (back.ToArray() != coverage.ToArray()) std::abort();
            return;
        }
        if (input.Choice % 3 == 0) {
            TPointerStream in(input.Data, static_cast<int64_t>(input.Size));
            TOTClassDef def;
            def.LoadFromStream(in);
            const std::map<uint16_t, int32_t> before = LowestClasses(def);
            const QByteArray bytes = def.SaveToBytes();
            TPointerStream again(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
            TOTClassDef back;
            back.LoadFromStream(again);
            if (LowestClasses(back) != before) std::abort();
            return;
        }
        TGlyphIdList ids;
        for (size_t i = 0; i + 1 < input.Size; i += 2) ids.Add(static_cast<uint16_t>(input.Data[i] << 8 | input.Data[i + 1]));
        TClassRangeList classRanges;
        classRanges.SetClassId(3);
        classRanges.Assign(ids);
        TCoverageRangeList coverage;
        coverage.Assign(ids);
        int32_t covered = 0;
        for (const TGlyphRangeEntry& run : coverage) {
            if (run.Data != covered || run.EndGlyph < run.StartGlyph) std::abort();
            covered += run.EndGlyph - run.StartGlyph + 1;
        }
        if (covered != ids.Count() || classRanges.Count() != coverage.Count()) std::abort();
        coverage.SortByRange();
        TGlyphClassEntryList pairs;
        pairs.AddGlyphList(ids, 1);
        pairs.SortByGlyphId();
    });
    return 0;
}
