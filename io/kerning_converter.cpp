/*
 * Carries pair kerning both ways between a TTableKern and the pair lookups of a
 * TOpenTypeFeatureSet. Towards the model, each table pair becomes a pair of forced glyph classes
 * in one new subtable. Towards the table, the old pairs are cleared, a feature array is narrowed
 * to the pair lookups, and each class pair is multiplied out into glyph pairs. The subtables are
 * reached by dynamic_cast from lookups of kind 2.
 */
#include "io/kerning_converter.h"

#include <algorithm>
#include <unordered_set>

#include "font/font_container.h"
#include "layout/feature_array.h"
#include "layout/feature_set.h"
#include "layout/glyph_class.h"
#include "layout/glyph_class_list.h"
#include "lookups/gpos_pair_lookup.h"
#include "tables/table_kern.h"

namespace vellumite {

void TKerningConverter::KernToGPOS(TOpenTypeFeatureSet& aFeatureSet, const TTableKern& aKernTable) {
    TAbstractFeatureSetLookup* lookup = aFeatureSet.AddLookup(TLookupKind(2));
    lookup->SetName(QStringLiteral("KerningFromKernTable"));
    auto* subTable = dynamic_cast<TGPOSPairLookupSub*>(lookup->AddSubTable());
    TGlyphClassList& classes = aFeatureSet.GlyphClasses();
    // The mode stays on for the whole loop. The local struct's destructor switches it off again,
    // also when an exception leaves the loop.
    classes.BeginFastGlyphId();
    struct TEnd {
        TGlyphClassList& Classes;
        ~TEnd() { Classes.EndFastGlyphId(); }
    } end{classes};
    for (int i = 0; i < aKernTable.Count(); ++i) {
        const TKerningPairEx& kern = aKernTable.Get(i);
        TGPOSPair* pair = subTable->Items().AddPair(classes.ForceByGlyphId(kern.Left), classes.ForceByGlyphId(kern.Right));
        pair->SetKerning(kern.Value);
    }
}

namespace {

// A code point of 0 does not count: a glyph mapped only from 0 is treated as unencoded.
bool Encoded(const TGlyphContainer* aGlyph) {
    for (int32_t i = 0; i < aGlyph->CodePointList().Count(); ++i)
        if (aGlyph->CodePointList().Items(i) > 0) return true;
    return false;
}

} // namespace

void TKerningConverter::GPOSToKern(TOpenTypeFeatureSet& aFeatureSet, TTableKern& aKernTable) {
    aKernTable.Clear();
    TOpenTypeFeatureArray entries(&aFeatureSet);
    entries.RemoveGSUB();
    entries.RemoveAllGPOSLookupsExcept(TLookupKind(2));
    entries.RemoveDuplicateLookups();
    for (const TOpenTypeFeatureArrayEntry& entry : entries.Entries()) {
        TAbstractFeatureSetLookup* lookup = entry.Lookup();
        for (int32_t s = 0; s < lookup->SubTables().Count(); ++s) {
            auto* subTable = dynamic_cast<TGPOSPairLookupSub*>(lookup->SubTables().Items(s));
            // Format 4 is XAdvance alone. A first side that also places glyphs (5, say) is
            // skipped, since a kern pair holds a single number.
            if (!subTable || subTable->GetValueFormatsLeft() != 4 || subTable->GetValueFormatsRight() != 0) continue;
            for (int32_t p = 0; p < subTable->Items().Count(); ++p) {
                const TGPOSPair& pair = *subTable->Items().Items(p);
                if (pair.IsInvalid()) continue;
                TOTGPOSValue firstValue, secondValue;
                pair.DefaultValues(firstValue, secondValue);
                const int16_t value = firstValue.XAdvance();
                if (value == 0) continue;
                // Classes of 3 and 4 encoded glyphs give 12 table pairs.
                for (const TGlyphContainer* first : pair.ClassFirst()->Glyphs()) {
                    if (!Encoded(first)) continue;
                    for (const TGlyphContainer* second : pair.ClassSecond()->Glyphs())
                        if (Encoded(second))
                            aKernTable.AddKerningPairNew(uint16_t(first->GlyphIndex()), uint16_t(second->GlyphIndex()),
                                                         value);
                }
            }
        }
    }
    aKernTable.RemoveDuplicates();
}

} // namespace vellumite
