#pragma once
// Reads a GSUB or GPOS table into a font's layout model. Both tables of a font go into one
// model, GSUB first: everything a table adds comes after what the model holds (its
// features' indices are shifted by the features already there), and a script met again
// is merged with the one there.
//
// The bytes are outside input, read on a raising cursor over the table alone, in one
// read context whose budget every subtable spends from too (lookups, subtables and
// references read; a subtable named again pays again):
// - ignored: a table of major version 2 or more (nothing is added);
// - dropped and reading goes on: a subtable that cannot be read (the lookup keeps its other
//   subtables), a lookup of a type the model does not know (its LookupList index stays
//   empty, so later indices still name the right lookups), feature indices of a LangSys
//   that name no feature, conditions of another format or on an axis the font lacks, and
//   feature substitutions naming a feature the table does not have (each counted as lost);
// - a warning (OnWarning; without a handler the reference is dropped): a feature naming a
//   lookup index beyond the LookupList;
// - raised (the import fails): the header, a list, a record or a Feature, Script or
//   LangSys table, or a part of FeatureVariations, that does not lie inside the bytes
//   (EReadError), more work than the table's size pays for, in the table or in one of
//   its subtables (EOTLFTableReaderException).
//
// Blank tags: a script tag of zero or four blanks becomes 'DFLT'; any other tag left empty
// after trimming blanks becomes its record position, left-padded with "_" ("___7").
// Lookup flags: a mark filtering set the GDEF table does not have clears flag 0x0010; a
// mark attachment type becomes the lookup's filter class when it has no filtering set.

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "fontdata/byte_cursor.h"
#include "fontdata/opentype_tag.h"
#include "fontdata/table_read_context.h"
#include "foundation/exceptions.h"
#include "layout/feature_params_tables.h"
#include "layout/feature_set_objects.h"
#include "layout/lookup_base.h"
#include "layout/lookup_lists.h"
#include "lookups/coverage_table.h"

namespace vellumite {

class TOpenTypeFeature;
class TOpenTypeFeatureLanguage;
class TOpenTypeFeatureScript;
class TOpenTypeFeatureVariation;
class TOpenTypeFeatureSet;

// A warning: the message, and a flag the handler clears to end the reading with an error.
using TOnOTLFTableReaderWarning = std::function<void(const QString& aMsg, bool& aContinue)>;

class TOpenTypeFeatureSetReader : public TObjectEx {
public:
    VELLUMITE_ERROR_CLASS(EOTLFTableReaderException)

    explicit TOpenTypeFeatureSetReader(TOpenTypeFeatureSet* aFeatureSet);
    ~TOpenTypeFeatureSetReader() override;

    // The table from the stream's position to its end; offsets count from that position.
    void LoadFromStream(TStream& aStream);
    void Load(const QByteArray& aTable);

    void SetOnWarning(TOnOTLFTableReaderWarning aHandler) { fOnWarning = std::move(aHandler); }
    // What the model could not take: a table of major version 2 or more (ignored), lookups without a class (or of the unknown kind),
    // subtables dropped, Extension lookups that wrap nothing, conditions and feature
    // substitutions dropped.
    int32_t LostCount() const { return fLostCount; }

    // A tag for a record that has none: the record position, "_"-padded to four.
    static TTag IndexTag(int32_t aPosition);
    // Every character a blank or a zero byte.
    static bool IsBlankTag(const TTag& aTag);

protected:
    virtual TLookupClass GetLookupClass(uint16_t aLookupType) const = 0;
    // The table this reader reads.
    virtual TLookupType TableType() const = 0;

private:
    struct TReaderLookup {
        int64_t fOffset;
        TAbstractFeatureSetLookup* fLookup;
    };

    // Pays for the (tag, offset) records read, then aCall(index, tag, offset) for each.
    template <class TRecord, class F> void ForEachTagRecord(const std::vector<TRecord>& aRecords, F aCall);
    void ReadLookupList(int64_t aOffset);
    void ReadLookup(int64_t aOffset);
    void ReadFeatureList(int64_t aOffset);
    void ReadFeature(int64_t aOffset, TOpenTypeFeature& aFeature);
    void ReadScriptList(int64_t aOffset);
    void ReadScript(int64_t aOffset, TOpenTypeFeatureScript& aScript);
    void ReadLangSys(int64_t aOffset, TOpenTypeFeatureLanguage& aLanguage);
    void ReadFeatureVariations(int64_t aOffset);
    void ReadConditionSet(int64_t aOffset, TOpenTypeFeatureVariation& aVariation);
    void ReadFeatureTableSubstitution(int64_t aOffset, TOpenTypeFeatureVariation& aVariation);
    void MergeScript(TOpenTypeFeatureScript& aInto, TOpenTypeFeatureScript& aNew);
    void Warning(const QString& aMessage);
    void Spend(int64_t aCount);
    [[noreturn]] void RaiseSpent();
    // Where the subtable at aOffset really starts (behind an Extension subtable).
    int64_t SubTableTarget(int64_t aOffset, bool aExtension);

    TOpenTypeFeatureSet* fFeatureSet;
    int32_t fFeatureOffset = 0;
    int32_t fLookupOffset = 0;
    bool fScriptLangCheck = false;
    int32_t fLostCount = 0;
    TOnOTLFTableReaderWarning fOnWarning;
    std::vector<TReaderLookup> fLookupList;
    // The table alone (position 0 = its first byte), the reading of it (its budget pays
    // for the lookups, subtables and references read) and the cursor over it.
    TOpenTypeFeatureFontStream fTable;
    std::optional<TTableReadContext> fContext;
    TByteCursor fCursor{static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(nullptr)};
    std::vector<TFeatureParamsPlace> fParamPlaces;
};

class TGSUBOpenTypeFeatureSetReader : public TOpenTypeFeatureSetReader {
public:
    using TOpenTypeFeatureSetReader::TOpenTypeFeatureSetReader;

protected:
    TLookupClass GetLookupClass(uint16_t aLookupType) const override;
    TLookupType TableType() const override { return ltGSUB; }
};

class TGPOSOpenTypeFeatureSetReader : public TOpenTypeFeatureSetReader {
public:
    using TOpenTypeFeatureSetReader::TOpenTypeFeatureSetReader;

protected:
    TLookupClass GetLookupClass(uint16_t aLookupType) const override;
    TLookupType TableType() const override { return ltGPOS; }
};

} // namespace vellumite
