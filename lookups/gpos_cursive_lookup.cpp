/*
 * Loads, saves and maintains cursive attachment subtables as two lists of glyph classes, exits in
 * Bases() and entries in Marks(). The lists say only which glyphs take part; the coordinates lie
 * in the feature set's anchor store under EntryExitClass, shared by all cursive subtables. Loading
 * pairs record i with coverage glyph i and fills both from the offsets, while saving merges the
 * two lists back into one sorted coverage with parallel records. A change to one list's side or
 * order has to be followed through the load, save and undo methods alike.
 */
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
#include "lookups/subtable_heads.h"

namespace vellumite {

// Writes the class lists alone, without the anchors. The order, bases and then marks, has to match
// LoadFromUndoStream.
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
    TCursivePosHead head;
    ReadRecord(head, table);
    if (head.format != 1) return;
    TOpenTypeCoverageTable coverage(FeatureSet());
    bytes.LoadCoverage(static_cast<uint16_t>(head.coverageOffset), coverage);
    // Records and coverage glyphs are matched by position, so unequal counts are refused before
    // any class or anchor is added.
    if (static_cast<int64_t>(head.entryExitRecords.size()) != coverage.Count())
        RaiseError(QStringLiteral("Expecting coverage table to be the same size as number of EntryExit records"));
    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    TAnchorClass* cursive = FeatureSet()->AnchorClasses().EntryExitClass();
    for (int32_t i = 0; i < coverage.Count(); ++i) {
        TGlyphContainer* glyph = GlyphOfId(coverage[i]);
        const int64_t entry = head.entryExitRecords[static_cast<size_t>(i)].entryAnchorOffset;
        const int64_t exit = head.entryExitRecords[static_cast<size_t>(i)].exitAnchorOffset;
        // A glyph whose two offsets are both 0 ends up in neither list, and so is not covered when
        // the subtable is saved again.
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
    // The optimizer needs absolute stream positions, while FieldPosition counts from the start of
    // the subtable.
    const int64_t start = aStream.Position();
    std::vector<TGlyphContainer*> glyphs;
    for (const TGlyphClassReferenceList* list : {&Bases(), &Marks()})
        for (const TGlyphClass* c : *list)
            for (TGlyphContainer* g : c->Glyphs()) glyphs.push_back(g);
    // Coverage has to ascend by glyph index, and std::unique drops only neighbours. Exit glyphs 7,
    // 3 and entry glyphs 3, 9 are collected as 7, 3, 3, 9, sorted to 3, 3, 7, 9 and reduced to 3,
    // 7, 9.
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const TGlyphContainer* a, const TGlyphContainer* b) { return a->GlyphIndex() < b->GlyphIndex(); });
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
    TOpenTypeCoverageTable coverage(FeatureSet());
    for (const TGlyphContainer* g : glyphs) coverage.Add(g->GlyphIndex());
    TAnchorClass* cursive = FeatureSet()->AnchorClasses().EntryExitClass();
    TCursivePosHead head;
    // Sized before any offset is queued, since the loop below takes references into this array and
    // asks for their positions in the head.
    head.entryExitRecords.resize(glyphs.size());
    // Nothing of the head is in the stream yet: the position is worked out from the layout
    // WriteRecord will produce, so the stream must still stand at start when the head is written.
    head.coverageOffset =
        aOptimizer->OptStoreCoverage(aStream, start + FieldPosition(head, head.coverageOffset), ofuint16, coverage);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        TEntryExitRecord& record = head.entryExitRecords[i];
        // Entry on the mark side, exit on the base side.
        for (const bool entry : {true, false}) {
            int64_t& field = entry ? record.entryAnchorOffset : record.exitAnchorOffset;
            // A glyph on one side only keeps 0 for the other: with glyph 7 just in Bases(), its
            // entry offset stays NULL even if the store has an entry anchor for it.
            if ((entry ? Marks() : Bases()).ContainsGlyph(glyphs[i]))
                field = OptStoreAnchorEx(*aOptimizer, aStream, start + FieldPosition(head, field), ofuint16,
                                         *FeatureSet(), glyphs[i], cursive, entry, 0);
        }
    }
    TStreamByteWriter w(aStream);
    // Written last, when the fields hold the placeholders the optimizer answered.
    WriteRecord(head, w);
}

void TGPOSCursiveLookupSub::BreakClass(TGlyphClass* aClass)
{
    BreakClassIn(Bases(), aClass);
    BreakClassIn(Marks(), aClass);
}

void TGPOSCursiveLookupSub::RemoveClass(TGlyphClass* aClass)
{
    // A class can stand in both lists, so both are cleared of it.
    Bases().RemoveAll(aClass);
    Marks().RemoveAll(aClass);
}

bool TGPOSCursiveLookupSub::Matches(const TAbstractFeatureSetLookupSub& aOther) const
{
    // A subtable does not match itself, so a search for an equal one does not stop at its own
    // entry.
    if (&aOther == this) return false;
    const auto* other = dynamic_cast<const TGPOSCursiveLookupSub*>(&aOther);
    if (!other || !Parent() || !other->Parent() || Parent()->GetLookupKind() != other->Parent()->GetLookupKind())
        return false;
    // The comparison goes by order and length: classes A, B do not match B, A. Anchors need no
    // comparison, as both subtables take them from the same store if they share a feature set.
    return std::equal(Bases().begin(), Bases().end(), other->Bases().begin(), other->Bases().end()) &&
           std::equal(Marks().begin(), Marks().end(), other->Marks().begin(), other->Marks().end());
}

void TGPOSCursiveLookupSub::DeleteMarkedGlyphs()
{
    TAbstractFeatureSetLookupSub::DeleteMarkedGlyphs();
    Bases().DeleteMarkedGlyphs();
    Marks().DeleteMarkedGlyphs();
}

// The keys used here, false for exit, true for entry and component 0, are those SaveToFontStream
// looks up; the two must stay in step.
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
