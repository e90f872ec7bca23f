// Context and chained context subtables of GSUB and GPOS (formats 1 to 3) read into the
// layout model of a 600-glyph font, their nested lookup indexes resolved against eight
// lookups, written back in the chained form and read again; and the project record of a
// context subtable. The first byte picks the reader (0 GSUB 6, 1 GSUB 5, 2 GPOS 8,
// 3 GPOS 7, 4 the project record). Every class the readers make must hold glyphs of the
// font, and what is written must read again.
#include <cstdlib>

#include "font/font_container.h"
#include "fuzz_input.h"
#include "layout/feature_set.h"
#include "layout/glyph_class_list.h"
#include "layout/lookup_lists.h"
#include "lookups/context_lookups.h"
#include "lookups/lookup_classes.h"
#include "lookups/table_optimizer.h"

using namespace vellumite;

namespace {

void CheckClasses(const TGlyphClassReferenceList& aList, const TFontContainer& aFont)
{
    for (const TGlyphClass* c : aList) {
        if (!c) abort();
        for (const TGlyphContainer* g : c->Glyphs())
            if (g->GlyphIndex() < 0 || g->GlyphIndex() >= aFont.GlyphCount()) abort();
    }
}

void Check(const TAbstractContextBaseLookupSub& aSub, const TFontContainer& aFont)
{
    for (const TContextRule* rule : aSub.Rules()) {
        CheckClasses(rule->BackTrack(), aFont);
        CheckClasses(rule->Input(), aFont);
        CheckClasses(rule->LookAhead(), aFont);
    }
    CheckClasses(aSub.BackTrackExcl(), aFont);
    CheckClasses(aSub.InputExcl(), aFont);
    CheckClasses(aSub.LookAheadExcl(), aFont);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static TFontContainer* font = [] {
        RegisterLookupClasses();
        auto* f = new TFontContainer;
        for (int32_t i = 0; i < 600; ++i) f->AddGlyph();
        return f;
    }();
    const fuzz::TSplitInput input(aData, aSize);
    const int choice = input.Choice % 5;
    TOpenTypeFeatureSet set(font);
    // Classes for the project record to name: single classes 0 to 7 (ids 0 to 7) and
    // the class of glyphs 1 to 3 (id 8).
    for (int32_t i = 0; i < 8; ++i) set.GlyphClasses().ForceByGlyphId(i);
    TGlyphClass* several = nullptr;
    TGlyphIdList ids;
    for (uint16_t i = 1; i <= 3; ++i) ids.Add(i);
    set.GlyphClasses().ForceByGlyphIds(ids, several);
    const bool gsub = choice == 0 || choice == 1 || choice == 4;
    const uint16_t type = gsub ? (choice == 1 ? 5 : 6) : (choice == 3 ? 7 : 8);
    for (int i = 0; i < 8; ++i)
        set.AddLookup(gsub ? TOpenTypeFeatureSet::GetGSUBLookupType(type) : TOpenTypeFeatureSet::GetGPOSLookupType(type));
    auto* lookup = static_cast<TAbstractContextBaseLookup*>(set.Lookups()[0]);
    auto* sub = static_cast<TAbstractContextBaseLookupSub*>(lookup->AddSubTable());
    set.UpdateIds();
    bool read = false;
    fuzz::Quietly([&] {
        if (choice == 4) {
            TPointerStream stream(input.Data, static_cast<int64_t>(input.Size));
            sub->LoadFromProjectStreamZX13(stream);
        } else {
            TOpenTypeFeatureFontStream stream;
            stream.WriteBuffer(input.Data, static_cast<int64_t>(input.Size));
            stream.SetPosition(0);
            sub->LoadFromFontStream(stream);
        }
        read = true;
    });
    if (!read) return 0;
    Check(*sub, *font);
    set.Lookups().ResolveReferences(nullptr);
    set.UpdateIds();
    lookup->PrepareForFontSave();
    lookup->SplitSubTables();
    for (int32_t i = 0; i < lookup->SubTables().Count(); ++i) {
        TOpenTypeFeatureFontStream out;
        bool written = false;
        fuzz::Quietly([&] {
            TTableOptimizer optimizer(&out, 0);
            lookup->SubTables()[i]->SaveToFontStream(out, &optimizer);
            optimizer.ProcessAll(out);
            written = true;
        });
        if (!written) continue;
        // What was written reads again as a chained subtable.
        TAbstractFeatureSetLookup* again = set.AddLookup(gsub ? TOpenTypeFeatureSet::GetGSUBLookupType(6)
                                                              : TOpenTypeFeatureSet::GetGPOSLookupType(8));
        out.SetPosition(0);
        again->AddSubTable()->LoadFromFontStream(out);
        Check(*static_cast<TAbstractContextBaseLookupSub*>(again->SubTables()[0]), *font);
    }
    return 0;
}
