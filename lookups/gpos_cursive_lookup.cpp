#include "lookups/gpos_cursive_lookup.h"

#include <algorithm>

#include "font/font_container.h"
#include "fontdata/byte_writer.h"
#include "layout/feature_set.h"
#include "layout/glyph_anchors.h"
#include "layout/glyph_class.h"
#include "layout/glyph_class_list.h"
#include "lookups/coverage_table.h"
#include "lookups/gpos_anchor_tables.h"
#include "lookups/gpos_subtable_reading.h"

namespace vellumite {

void TGPOSCursiveLookupSub::SaveToUndoStream(TStream& aStream) const
{
    Bases().SaveToUndoStream(aStream);
    Marks().SaveToUndoStream(aStream);
}

void TGPOSCursiveLookupSub::LoadFromUndoStream(TStream& aStream)
{
    Bases().LoadFromUndoStream(aStream);
    Marks().LoadFromUndoStream(aStream);
}

void TGPOSCursiveLookupSub::LoadFromFontStream(TOpenTypeFeatureFontStream& aStream)
{
    TGPOSSubtableBytes bytes(aStream, aStream.Position());
    TByteCursor& table = bytes.Table();
    if (table.U16() != 1) return;
    const uint16_t coverageOffset = table.U16();
    const uint16_t count = table.U16();
    TOpenTypeCoverageTable coverage(FeatureSet());
    bytes.LoadCoverage(coverageOffset, coverage);
    if (count != coverage.Count())
        RaiseError(QStringLiteral("Expecting coverage table to be the same size as number of EntryExit records"));
    table.CheckRange(count, 4);
    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    TAnchorClass* cursive = FeatureSet()->AnchorClasses().EntryExitClass();
    for (int32_t i = 0; i < count; ++i) {
        TGlyphContainer* glyph = GlyphOfId(coverage[i]);
        const uint16_t entry = table.U16();
        const uint16_t exit = table.U16();
        if (entry != 0) {
            ReadAnchor(bytes, entry, glyph, cursive, true);
            Marks().AddReference(classes.ForceByGlyph(glyph));
        }
        if (exit != 0) {
            ReadAnchor(bytes, exit, glyph, cursive, false);
            Bases().AddReference(classes.ForceByGlyph(glyph));
        }
    }
}

void TGPOSCursiveLookupSub::SaveToFontStream(TOpenTypeFeatureFontStream& aStream, TTableOptimizer* aOptimizer)
{
    const int64_t start = aStream.Position();
    std::vector<TGlyphContainer*> glyphs;
    for (const TGlyphClassReferenceList* list : {&Bases(), &Marks()})
        for (const TGlyphClass* c : *list)
            for (TGlyphContainer* g : c->Glyphs()) glyphs.push_back(g);
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const TGlyphContainer* a, const TGlyphContainer* b) { return a->GlyphIndex() < b->GlyphIndex(); });
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
    TOpenTypeCoverageTable coverage(FeatureSet());
    for (const TGlyphContainer* g : glyphs) coverage.Add(g->GlyphIndex());
    TAnchorClass* cursive = FeatureSet()->AnchorClasses().EntryExitClass();
    TStreamByteWriter w(aStream);
    w.U16(uint16_t{1}, "posFormat");
    w.U16(aOptimizer->OptStoreCoverage(aStream, start + 2, ofuint16, coverage), "coverageOffset");
    w.U16(glyphs.size(), "entryExitCount");
    for (const TGlyphContainer* g : glyphs) {
        // Entry on the mark side, exit on the base side.
        for (const bool entry : {true, false}) {
            const bool member = (entry ? Marks() : Bases()).ContainsGlyph(g);
            w.U16(member ? OptStoreAnchorEx(*aOptimizer, aStream, aStream.Position(), ofuint16, *FeatureSet(), g,
                                            cursive, entry, 0)
                         : 0,
                  entry ? "entryAnchorOffset" : "exitAnchorOffset");
        }
    }
}

void TGPOSCursiveLookupSub::BreakClass(TGlyphClass* aClass)
{
    BreakClassIn(Bases(), aClass);
    BreakClassIn(Marks(), aClass);
}

void TGPOSCursiveLookupSub::RemoveClass(TGlyphClass* aClass)
{
    Bases().RemoveAll(aClass);
    Marks().RemoveAll(aClass);
}

bool TGPOSCursiveLookupSub::Matches(const TAbstractFeatureSetLookupSub& aOther) const
{
    if (&aOther == this) return false;
    const auto* other = dynamic_cast<const TGPOSCursiveLookupSub*>(&aOther);
    if (!other || !Parent() || !other->Parent() || Parent()->GetLookupKind() != other->Parent()->GetLookupKind())
        return false;
    return std::equal(Bases().begin(), Bases().end(), other->Bases().begin(), other->Bases().end()) &&
           std::equal(Marks().begin(), Marks().end(), other->Marks().begin(), other->Marks().end());
}

void TGPOSCursiveLookupSub::DeleteMarkedGlyphs()
{
    TAbstractFeatureSetLookupSub::DeleteMarkedGlyphs();
    Bases().DeleteMarkedGlyphs();
    Marks().DeleteMarkedGlyphs();
}

void TGPOSCursiveLookupSub::ReferenceAnchors()
{
    TGlyphAnchors& store = FeatureSet()->Anchors();
    TAnchorClass* cursive = FeatureSet()->AnchorClasses().EntryExitClass();
    for (const TGlyphClass* c : Bases())
        for (const TGlyphContainer* g : c->Glyphs()) store.ReferenceAnchor(g, cursive, false, 0);
    for (const TGlyphClass* c : Marks())
        for (const TGlyphContainer* g : c->Glyphs()) store.ReferenceAnchor(g, cursive, true, 0);
}

} // namespace vellumite
