#include "layoutio/gdef_reader.h"

#include "font/font_container.h"
#include "fontdata/table_read_context.h"
#include "layout/class_definitions.h"
#include "layout/feature_set.h"
#include "layout/glyph_class.h"
#include "layout/glyph_class_list.h"
#include "layout/glyph_class_reference_list.h"
#include "layoutio/layout_records.h"
#include "lookups/coverage_table.h"
#include "lookups/gdef_ligature_carets.h"
#include "variations/item_variation_store.h"

namespace vellumite {

namespace {

const TNamedShortReadReport kGDEFShortRead("The GDEF table");

// Naming a class searches the class list for the names it tries, so a table of many
// like classes costs about the cube of their number: each class spends the square of
// the classes there already (a quarter of it), and a table that runs out raises.
void SpendForClass(TWorkBudget& aBudget, const TGlyphClassList& aClasses) {
    const int64_t n = aClasses.Count();
    if (!aBudget.Spend(1 + n * n / 4)) throw FontException(QStringLiteral("The GDEF table holds too many glyph classes"));
}

} // namespace

void TGDEFOpenTypeFeatureSetReader::LoadFromStream(TStream& aStream) {
    const int64_t size = aStream.Size() - aStream.Position();
    QByteArray table(static_cast<qsizetype>(std::max<int64_t>(size, 0)), Qt::Uninitialized);
    aStream.ReadBuffer(table.data(), table.size());
    Load(table);
}

void TGDEFOpenTypeFeatureSetReader::Load(const QByteArray& aTable) {
    // A GDEF table of real fonts puts each glyph into a class or a set a few times at
    // most; the table's budget allows far more than that and bounds the damaged ones.
    TTableReadContext context(aTable, kGDEFShortRead);
    TByteCursor table = context.Root();
    TGDEFHeaderRecord header;
    ReadRecord(header, table);
    if (!header.Known()) {
        ++fLostCount;  // ignored: a version the model does not read
        return;
    }
    // The attachment points have no place in the model: a table with them counts as not
    // read whole, and the importer keeps its bytes.
    if (header.attachListOffset != 0) ++fLostCount;
    const uint16_t glyphClassDefOffset = static_cast<uint16_t>(header.glyphClassDefOffset);
    const int64_t ligCaretListOffset = header.ligCaretListOffset;
    const int64_t markAttachClassDefOffset = header.markAttachClassDefOffset;
    const int64_t markGlyphSetsDefOffset = header.markGlyphSetsDefOffset;
    const int64_t itemVarStoreOffset = header.itemVarStoreOffset;

    TWorkBudget& budget = context.Budget();
    const int64_t missingBefore = fFeatureSet->UnheldCount();
    if (glyphClassDefOffset) ReadGlyphClassDef(table, glyphClassDefOffset, budget);
    if (itemVarStoreOffset) ReadItemVariationStore(table.From(itemVarStoreOffset));
    if (ligCaretListOffset) ReadLigatureCaretList(table.From(ligCaretListOffset), *fFeatureSet, budget);
    if (markAttachClassDefOffset) ReadMarkAttachClassDef(table.From(markAttachClassDefOffset), budget);
    if (markGlyphSetsDefOffset) ReadMarkGlyphSets(table.From(markGlyphSetsDefOffset), budget);
    // A class naming glyphs the font does not hold would name glyph 0 instead, a caret's
    // hinting deltas would be dropped.
    if (fFeatureSet->UnheldCount() != missingBefore) ++fLostCount;
}

void TGDEFOpenTypeFeatureSetReader::ReadGlyphClassDef(const TByteCursor& aTable, uint16_t aOffset,
                                                      TWorkBudget& aBudget) {
    TOTClassDef classDef;
    try {
        TByteCursor bytes = aTable.From(aOffset);
        classDef.LoadFromCursor(bytes, aBudget);
    } catch (const Exception&) {
        return;  // the glyphs keep their types
    }
    TFontContainer& font = *fFeatureSet->FontContainer();
    const int32_t last = std::min<int32_t>(classDef.ClassCount() - 1, gotComponent);
    for (int32_t k = 1; k <= last; ++k)
        for (uint16_t id : classDef.GetClass(k))
            if (id < font.GlyphCount()) font.Items(id)->SetOTType(static_cast<TGlyphOpenTypeType>(k));
    fFeatureSet->SetKeepsAllGlyphClasses(true);
}

void TGDEFOpenTypeFeatureSetReader::ReadItemVariationStore(TByteCursor aStore) {
    TFontContainer& font = *fFeatureSet->FontContainer();
    font.ItemVariationStore().Load(aStore, font.VariationAxes().Used());
}

void TGDEFOpenTypeFeatureSetReader::ReadMarkAttachClassDef(TByteCursor aClassDef, TWorkBudget& aBudget) {
    TOTClassDef classDef;
    classDef.LoadFromCursor(aClassDef, aBudget);
    TGlyphClassList& classes = fFeatureSet->GlyphClasses();
    TGlyphClassReferenceList& attach = fFeatureSet->AttachClasses();
    attach.AddReference(classes.Class0());
    for (int32_t k = 1; k < classDef.ClassCount(); ++k) {
        SpendForClass(aBudget, classes);
        auto glyphClass = std::make_unique<TGlyphClass>(fFeatureSet, gcsFont);
        glyphClass->AddGlyphByIDs(classDef.GetClass(k));
        TGlyphClass* added = glyphClass.get();
        classes.Add(std::move(glyphClass));
        classes.CreateUniqueAutoClassName(*added, QStringLiteral("MarkAttachmentClass"));
        attach.AddReference(added);
    }
}

void TGDEFOpenTypeFeatureSetReader::ReadMarkGlyphSets(TByteCursor aSets, TWorkBudget& aBudget) {
    TMarkGlyphSetsRecord record;
    ReadRecord(record, aSets);  // the format is not checked
    TGlyphClassList& classes = fFeatureSet->GlyphClasses();
    TGlyphClassReferenceList& filter = fFeatureSet->FilterClasses();
    for (const int64_t offset : record.coverageOffsets) {
        SpendForClass(aBudget, classes);
        TByteCursor coverageBytes = aSets.From(offset);
        TOpenTypeCoverageTable coverage;
        coverage.LoadFromCursor(coverageBytes, aBudget);
        auto glyphClass = std::make_unique<TGlyphClass>(fFeatureSet, gcsGDEF);
        glyphClass->AddGlyphByIDs(coverage);
        TGlyphClass* added = glyphClass.get();
        classes.Add(std::move(glyphClass));
        classes.CreateUniqueAutoClassName(*added, QStringLiteral("MarkFilteringSet"));
        filter.AddReference(added);
    }
}

} // namespace vellumite
