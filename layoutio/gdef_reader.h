#pragma once
// Reads a font's GDEF table into its layout model and its document: the glyph class
// definition gives each glyph its OpenType glyph type (and marks the model as keeping
// every glyph's class, TOpenTypeFeatureSet::KeepsAllGlyphClasses), the mark attachment classes and
// the mark glyph sets become named glyph classes (attachment class k at position k of
// the model's attachment classes, "class0" at 0; filtering set k at position k of its
// filter classes), the ligature caret list becomes anchors of the class "caret"
// (lookups/gdef_ligature_carets.h), and the item variation store becomes the document's. The importer
// runs it before the GSUB and GPOS readers, whose lookups refer to those classes by
// number.
//
// The bytes are outside input, read on a raising byte cursor in one read context (its
// work budget from the table's size, fontdata/table_read_context.h):
// - ignored without a report: a major version other than 1;
// - skipped: glyph ids the font does not hold and class values above 4 in the glyph
//   class definition (an error inside it drops that definition alone);
// - raised, failing the import: bytes missing in the header, the attachment classes,
//   the filtering sets or their Coverage tables (EReadError), Coverage or ClassDef tables
//   of an unknown format or beyond the budget, and more classes than the budget allows
//   (FontException; a class costs about the square of the classes before it, as naming
//   it searches them).
// The item variation store reader keeps what it can and records warnings.

#include <cstdint>

#include "fontdata/byte_cursor.h"
#include "fontdata/work_budget.h"
#include "foundation/exceptions.h"
#include "platform/streams.h"

namespace vellumite {

class TOpenTypeFeatureSet;

class TGDEFOpenTypeFeatureSetReader : public TObjectEx {
public:
    // aFeatureSet: the layout model to fill (not owned); its font is the document.
    explicit TGDEFOpenTypeFeatureSetReader(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet) {}

    // The table from the stream's position to its end; offsets count from that position.
    void LoadFromStream(TStream& aStream);
    // The table's bytes.
    void Load(const QByteArray& aTable);
    // What the model could not take: a table of another major version (ignored), an
    // attachment point list (AttachList).
    int32_t LostCount() const { return fLostCount; }

private:
    void ReadGlyphClassDef(const TByteCursor& aTable, uint16_t aOffset, TWorkBudget& aBudget);
    void ReadItemVariationStore(TByteCursor aStore);
    void ReadMarkAttachClassDef(TByteCursor aClassDef, TWorkBudget& aBudget);
    void ReadMarkGlyphSets(TByteCursor aSets, TWorkBudget& aBudget);

    TOpenTypeFeatureSet* fFeatureSet;
    int32_t fLostCount = 0;
};

} // namespace vellumite
