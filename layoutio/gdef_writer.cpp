/*
 * Writes the GDEF parts one behind the other after a header of zeros, notes where each began,
 * counted from fStartPos, and then goes back to fill the header in. The part writers append at the
 * stream's current position and share no other state than the layout model, so SaveToStream alone
 * fixes their order. A header offset of 0 stands for a part that was left out. The mark glyph sets
 * repeat the same pattern one level down, with offsets counted from their own start.
 */
#include "layoutio/gdef_writer.h"

#include <algorithm>
#include <vector>

#include "font/font_container.h"
#include "fontdata/byte_writer.h"
#include "layout/class_definitions.h"
#include "layout/feature_set.h"
#include "layout/glyph_class.h"
#include "layout/glyph_class_reference_list.h"
#include "layout/lookup_base.h"
#include "layout/lookup_lists.h"
#include "layoutio/layout_records.h"
#include "lookups/coverage_table.h"
#include "lookups/gdef_ligature_carets.h"
#include "variations/item_variation_store.h"

namespace vellumite {

namespace {

// The GlyphClassDef class of an OpenType glyph type when the flags ask for it; 0 for none.
int32_t GlyphClassOf(TGlyphOpenTypeType aType, uint16_t aFlags) {
    // Component glyphs and unresolved types fall to the default. For example, a mark gives 3 when
    // some lookup ignores marks, and 0 when the flags only ask for bases.
    switch (aType) {
    case gotBase: return (aFlags & kLookupFlagIgnoreBaseGlyphs) ? 1 : 0;
    case gotLigature: return (aFlags & kLookupFlagIgnoreLigatures) ? 2 : 0;
    case gotMark: return (aFlags & kLookupFlagIgnoreMarks) ? 3 : 0;
    default: return 0;
    }
}

} // namespace

void TGDEFOpenTypeFeatureSetWriter::SaveToStream(TStream& aStream) {
    fStartPos = aStream.Position();
    TFontContainer& font = *fFeatureSet->FontContainer();
    // First: variable carets put their rows into the item variation store.
    const QByteArray carets = WriteLigatureCaretList(*fFeatureSet);
    TGDEFHeaderRecord header;
    // The store is tested first because version 3 also carries the filter set offset: a font with
    // both gets 3, one with sets alone gets 2. The caret list must be built before this test, or a
    // store filled by carets alone would still look empty here.
    header.minorVersion =
        static_cast<uint16_t>(!font.ItemVariationStore().IsEmpty() ? 3 : fFeatureSet->FilterClasses().Count() > 0 ? 2 : 0);
    const uint16_t minor = header.minorVersion;
    TStreamByteWriter w(aStream);
    // The header's size depends on minorVersion, so the version has to be set before this and stay
    // unchanged until WriteRecord fills the same bytes.
    w.Zeros(RecordSize(header));

    const int64_t glyphClassDef = aStream.Position() - fStartPos;
    const bool classes = WriteGlyphClassDef(aStream);
    const int64_t ligCaretList = carets.isEmpty() ? 0 : aStream.Position() - fStartPos;
    w.Bytes(carets);
    // Position 0 is class 0, which is not written, so a list of one entry has nothing to store.
    const int64_t markAttachClassDef = fFeatureSet->AttachClasses().Count() > 1 ? aStream.Position() - fStartPos : 0;
    if (markAttachClassDef) WriteMarkAttachClassDef(aStream);
    int64_t markGlyphSetsDef = 0, itemVarStore = 0;
    if (minor >= 2) {
        markGlyphSetsDef = aStream.Position() - fStartPos;
        WriteMarkGlyphSets(aStream);
    }
    if (minor >= 3) {
        itemVarStore = aStream.Position() - fStartPos;
        font.ItemVariationStore().SaveToStream(aStream, &font.VariationAxes());
    }
    const int64_t end = aStream.Position();

    // When no glyph was classed nothing was written, and glyphClassDef then holds the position of
    // whatever part came next; the flag turns it into 0.
    header.glyphClassDefOffset = classes ? glyphClassDef : 0;
    header.ligCaretListOffset = ligCaretList;
    header.markAttachClassDefOffset = markAttachClassDef;
    header.markGlyphSetsDefOffset = markGlyphSetsDef;
    header.itemVarStoreOffset = itemVarStore;
    aStream.SetPosition(fStartPos);
    WriteRecord(header, w);
    // Leaves the stream behind the table again, since filling the header moved it back to the
    // front.
    aStream.SetPosition(end);
}

bool TGDEFOpenTypeFeatureSetWriter::WriteGlyphClassDef(TStream& aStream) {
    const bool all = fFeatureSet->KeepsAllGlyphClasses();
    const TOTLFLookupFlags flags = fFeatureSet->Lookups().UsedLookupFlags();
    fFeatureSet->MarkGlyphFlags(true);
    TOTClassDef classDef;
    bool any = false;
    for (TGlyphContainer* g : *fFeatureSet->FontContainer()) {
        const TGlyphOpenTypeType type = g->OTType() == gotAuto ? g->OTTypeCalc() : g->OTType();
        // With the font's classes kept, the glyph type's number is itself the class number, 1 to
        // 4; otherwise GlyphClassOf filters by the lookup flags. Class 0 ends the condition as
        // false, so unclassed glyphs are not listed.
        if (const int32_t k = all ? (type >= gotBase && type <= gotComponent ? type : 0) : GlyphClassOf(type, flags)) {
            classDef.AddSingle(k, Narrow<uint16_t>(g->GlyphIndex(), "glyph id"));
            any = true;
        }
    }
    if (any) classDef.SaveToStream(aStream);
    return any;
}

void TGDEFOpenTypeFeatureSetWriter::WriteMarkAttachClassDef(TStream& aStream) {
    const TGlyphClassReferenceList& attach = fFeatureSet->AttachClasses();
    // The count includes class 0, so 256 entries are 255 real classes, as many as the high byte of
    // a lookup flag can name.
    if (attach.Count() > 256) throw EFieldOverflow(QStringLiteral("The mark attachment classes are more than 255"));
    TOTClassDef classDef;
    // Class k is the attachment class at position k; a glyph in more than one keeps the first.
    std::vector<bool> classed(size_t(fFeatureSet->FontContainer()->GlyphCount()), false);
    for (int32_t k = 1; k < attach.Count(); ++k) {
        // Done before the glyphs are added, so it also runs for a class whose glyphs all belong to
        // earlier ones.
        classDef.ForceClass(k);
        for (const TGlyphContainer* g : attach[k]->Glyphs()) {
            const uint16_t id = Narrow<uint16_t>(g->GlyphIndex(), "glyph id");
            if (id >= classed.size() || classed[id]) continue;
            classed[id] = true;
            classDef.AddSingle(k, id);
        }
    }
    classDef.SaveToStream(aStream);
}

void TGDEFOpenTypeFeatureSetWriter::WriteMarkGlyphSets(TStream& aStream) {
    const TGlyphClassReferenceList& sets = fFeatureSet->FilterClasses();
    const int64_t start = aStream.Position();
    TMarkGlyphSetsRecord record;
    // Filled with placeholders only so that RecordSize counts one offset per set; the list is then
    // cleared and refilled with the real offsets. Both times it must have sets.Count() entries, or
    // the final record would not fit the reserved bytes.
    record.coverageOffsets.resize(static_cast<size_t>(sets.Count()));
    TStreamByteWriter w(aStream);
    w.Zeros(RecordSize(record));
    record.coverageOffsets.clear();
    for (const TGlyphClass* c : sets) {
        record.coverageOffsets.push_back(aStream.Position() - start);
        std::vector<uint16_t> ids;
        for (const TGlyphContainer* g : c->Glyphs()) ids.push_back(Narrow<uint16_t>(g->GlyphIndex(), "glyph id"));
        // Glyphs come in the order of the class, while a Coverage table needs ascending ids
        // without repeats: 7, 3, 7 becomes 3, 7.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        TOpenTypeCoverageTable coverage;
        for (uint16_t id : ids) coverage.Add(id);
        coverage.SaveToStream(aStream);
    }
    const int64_t end = aStream.Position();
    aStream.SetPosition(start);
    WriteRecord(record, w);
    aStream.SetPosition(end);
}

} // namespace vellumite
