#pragma once
// Reads a TrueType or OpenType font, from a file or a stream, into a font document.
//
// The importer reads the offset table and the table directory, lets every table it
// knows parse its own bytes (through a window holding exactly those bytes), then
// turns the tables into document content in a fixed order: glyph count, character
// map, font-wide values, tables carried along raw, outlines with their glyph names,
// font-wide and per-glyph metrics, colour, and the font names. The tables read stay in the importer's list until
// the next import or its destruction; what the document keeps is copied or moved.
//
// Damaged fonts are read as far as they can be: directory entries that point into
// the offset table or past the end are skipped, tables running past the end are cut
// to the bytes there, a second table of a tag is ignored, and a glyph whose record
// fails to decode is left empty; the bytes kept for the tables never add up to more
// than the font (entries that repeat others' bytes past that are skipped). Fonts that
// cannot be used, and files that are no single TrueType or OpenType font, raise
// FontException.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "fontdata/font_data_types.h"
#include "foundation/exceptions.h"
#include "platform/streams.h"
#include "tables/font_tables.h"

namespace vellumite {

class TFontContainer;
class TTableCFF;
class TTableCOLR;
class TTableCPAL;
class TTableCmap;
class TTableGasp;
class TTableGlyf;
class TTableHead;
class TTableHhea;
class TTableHmtx;
class TTableLoca;
class TTableMaxp;
class TTableMeta;
class TTableName;
class TTableOS_2;
class TTablePost;
class TTableSVG;
class TTableVhea;
class TTableVmtx;
class TVarImporter;

enum TFixGlyphNames : uint8_t { fgnNever, fgnAlways, fgnAuto };

// Progress of an import: sender, activity text, percentage, a flag that is always false.
using TImportProgressEvent =
    std::function<void(TObjectEx* aSender, const QString& aActivity, int32_t aPercentage, bool aForced)>;

class TOpenTypeImporter : public TObjectEx {
public:
    // aFontContainer: the document every import fills; not owned.
    explicit TOpenTypeImporter(TFontContainer* aFontContainer);
    ~TOpenTypeImporter() override;
    TOpenTypeImporter(const TOpenTypeImporter&) = delete;
    TOpenTypeImporter& operator=(const TOpenTypeImporter&) = delete;

    // Reads the whole file into memory and imports it.
    void ImportFromFile(const QString& aFilename);
    // Imports the font whose offset table starts at aStream's position; table offsets
    // count from the stream's start. Raises FontException "Stream is empty!" when the
    // position is at the end. aFromProject: a project file completes the document, so
    // the variation tables are dropped and names and kerning are left alone.
    void ImportFromStream(TStream& aStream, bool aFromProject);

    // A cheap check of a font file: the directory entries up to head lie within the file
    // and head's magic number is right. Never raises.
    static bool IsValidTrueType(const QString& Filename);

    // --- settings, read at each import ---
    bool OptionAllowUnknownTables() const { return fOptionAllowUnknownTables; }
    void SetOptionAllowUnknownTables(bool aValue) { fOptionAllowUnknownTables = aValue; }
    TFixGlyphNames FixGlyphNames() const { return fFixGlyphNames; }
    void SetFixGlyphNames(TFixGlyphNames aValue) { fFixGlyphNames = aValue; }
    bool IsReadOnly() const { return fIsReadOnly; }
    void SetIsReadOnly(bool aValue) { fIsReadOnly = aValue; }
    bool AllowNonZeroOffset() const { return fAllowNonZeroOffset; }
    void SetAllowNonZeroOffset(bool aValue) { fAllowNonZeroOffset = aValue; }
    const TImportProgressEvent& OnProgress() const { return fOnProgress; }
    void SetOnProgress(TImportProgressEvent aValue) { fOnProgress = std::move(aValue); }

    // --- results of the last import ---
    // The sfnt version as read (raw), made 1.0 or "OTTO" by the outline step.
    const TFixedRec& Version() const { return fVersion; }
    bool FontWasCFF() const { return fFontWasCFF; }
    bool LegacyKern() const { return fLegacyKern; }
    bool LastResort() const { return fLastResort; }
    // The tables of the last import that the document did not take over.
    TFontTables& FontTables() const { return *fFontTables; }

    TTableCOLR* FontTableCOLR() const;
    TTableCPAL* FontTableCPAL() const;
    TTableHead* FontTableHead() const;
    TTableLoca* FontTableLoca() const;
    TTableSVG* FontTableSVG() const;
    // True when a post table with glyph names is present.
    bool HasPostscriptNames() const;

private:
    // --- the table directory ---
    // Refuses, before the directory is read, what is no TrueType or OpenType font: web
    // fonts and collections by name, anything else that does not start as a font.
    static void CheckSfntVersion(uint32_t aVersion);
    void ReadTables(TStream& aStream);
    // The object for a directory entry, set up from the tables of the first pass;
    // nullptr for a tag that is dropped.
    std::unique_ptr<TFontTable> CreateTable(const TTag& aTag, int64_t aLength) const;
    void LoadTable(TStream& aStream, const TTag& aTag, int64_t aOffset, int64_t aLength);

    // --- the steps of an import ---
    void ImportSteps(TStream& aStream, bool aFromProject);
    void ImportCharacterMap();
    void ImportGlobalValues();
    void MoveRawTables();
    void ImportGaspRanges();
    void ImportVarInstances();
    void ImportOutlines();
    void RetrieveOutlinesFromGlyfTable();
    void RetrieveOutlinesFromCFFTable();
    void ImportVariationMetrics();
    // The first form takes hmtx's side bearing as the outline's place; the second keeps
    // it for a later repair without moving the outline.
    void ImportGlyphMetrics(bool aKeepOffset);
    // The variation tables after the default outlines and metrics, then the masters.
    void ImportVariations(TVarImporter& aVarImporter);
    // Primary masters on a slant axis take their slant as italic angle; then the
    // caret offsets.
    void ImportItalicAngles();
    // The layout model is emptied and takes the importer's read-only setting; the
    // layout tables travel as bytes.
    void ImportOpenTypeFeatures();
    // Palettes, colour layers and SVG documents, in this order (opentype_import_names.cpp).
    void ImportColor();
    void ImportPalettes();
    void ImportColorLayers();
    void ImportSVGDocuments();
    // The font's names: the name IDs into the document's name lists, the Windows records
    // to the design axes, named instances and style attributes, then the names tidied.
    void ImportNames();
    // A kern table's pairs become the pair lookup "KerningFromKernTable"; it is reached
    // through a new 'kern' feature of 'latn', unless the font's GPOS already kerns.
    void ImportKernTable();
    void AttachKernFeature();
    void CarryLayoutTables();
    // The Windows names of the font go to the layout model's feature parameters, which
    // keep the texts their tables name.
    void ImportFeatureParamNames();
    void DoProgress(int32_t aPercentage);

    TTableCmap* FontTableCmap() const;
    TTableMaxp* FontTableMaxp() const;
    TTableHhea* FontTableHhea() const;
    TTableHmtx* FontTableHmtx() const;
    TTableVhea* FontTableVhea() const;
    TTableVmtx* FontTableVmtx() const;
    TTableOS_2* FontTableOS_2() const;
    TTablePost* FontTablePost() const;
    TTableGlyf* FontTableGlyf() const;
    TTableCFF* FontTableCFF() const;
    TTableGasp* FontTableGasp() const;
    TTableMeta* FontTableMeta() const;
    TTableName* FontTableName() const;
    // The bytes of a table kept raw (the variation tables), from their start; nullptr
    // when the font has none.
    TMemoryStream* RawTableStream(const TTag& aTag) const;

    TFontContainer* fFontContainer;
    std::unique_ptr<TFontTables> fFontTables;
    TFixedRec fVersion;
    QString fProgressActivity;
    TImportProgressEvent fOnProgress;
    bool fOptionAllowUnknownTables = true;
    bool fFontWasCFF = false;
    bool fLegacyKern = false;
    TFixGlyphNames fFixGlyphNames = fgnAlways;
    bool fLastResort = false;
    bool fIsReadOnly = false;
    bool fAllowNonZeroOffset = false;
};

} // namespace vellumite
