/*
 * Load copies the table's bytes, sets up a budgeted read context over them and reads the lists in
 * the order of their dependencies: lookups, features, scripts, then feature variations. Later
 * parts name earlier ones by index, so fLookupList keeps an entry for each lookup, null when it
 * was lost, and fFeatureOffset shifts feature indices past what the model held before. The readers
 * take absolute positions in the table, and each adds its own start to the offsets it finds. Work
 * is paid for with Spend before it is done. The two subclasses differ in how they map lookup types
 * and in which table they report.
 */
#include "layoutio/layout_table_reader.h"

#include <algorithm>
#include <unordered_set>

#include "designspace/variation_axes.h"
#include "font/font_container.h"
#include "fontdata/opentype_language_tags.h"
#include "layout/feature_params_tables.h"
#include "layout/feature_set.h"
#include "layout/feature_variations.h"
#include "layout/features.h"
#include "layout/glyph_class_list.h"
#include "layout/glyph_class_reference_list.h"
#include "layout/lookup_lists.h"
#include "layout/scripts.h"
#include "layoutio/layout_records.h"
#include "lookups/extension_lookups.h"
#include "lookups/subtable_heads.h"

namespace vellumite {

namespace {

const TNamedShortReadReport kLayoutShortRead("Layout table");

} // namespace

TOpenTypeFeatureSetReader::TOpenTypeFeatureSetReader(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet)
{
    if (!aFeatureSet) RaiseError(QStringLiteral("The layout table reader needs a feature set"));
}

TOpenTypeFeatureSetReader::~TOpenTypeFeatureSetReader() = default;

TTag TOpenTypeFeatureSetReader::IndexTag(int32_t aPosition)
{
    // Position 12 gives "__12". A position of five digits keeps its first four, so 12345 gives
    // "1234".
    QString text = QString::number(aPosition).left(4);
    while (text.size() < 4) text.prepend(QLatin1Char('_'));
    return TTag(text);
}

bool TOpenTypeFeatureSetReader::IsBlankTag(const TTag& aTag)
{
    // A tag is padded first, so a short one counts its absent characters as blanks. Any byte up to
    // the space character passes as blank, control characters included.
    const TTag padded = TTag::Padded(aTag);
    for (uint8_t c : padded.Chars)
        if (c > ' ') return false;
    return true;
}

void TOpenTypeFeatureSetReader::Warning(const QString& aMessage)
{
    // Without a handler the caller simply goes on. With one, clearing the flag turns the warning
    // into an exception that ends the load.
    if (!fOnWarning) return;
    bool goOn = true;
    fOnWarning(aMessage, goOn);
    if (!goOn) RaiseError(aMessage);
}

int64_t TOpenTypeFeatureSetReader::SubTableTarget(int64_t aOffset, bool aExtension)
{
    // An Extension subtable stands for the subtable it points at: format, lookup type
    // and a 32-bit offset from its own start.
    if (!aExtension || aOffset + RecordSize<TExtensionRecord>() > fTable.Size()) return aOffset;
    TByteCursor c = fCursor.From(aOffset);
    TExtensionRecord extension;
    ReadRecord(extension, c);
    // An Extension subtable at 100 holding the offset 24 stands for the subtable at 124.
    // ReadLookup uses this just to recognise repeats; the loading itself still starts at the
    // Extension subtable.
    return aOffset + extension.extensionOffset;
}

void TOpenTypeFeatureSetReader::Spend(int64_t aCount)
{
    // Called with the number of entries ahead of a loop, so a table that asks for too much is
    // refused before the loop starts.
    if (!fContext->Budget().Spend(aCount)) RaiseSpent();
}

void TOpenTypeFeatureSetReader::RaiseSpent()
{
    RaiseError(QStringLiteral("The layout table asks for more work than its %d bytes allow"),
               {static_cast<int64_t>(fTable.Size())});
}

void TOpenTypeFeatureSetReader::LoadFromStream(TStream& aStream)
{
    const int64_t left = aStream.Size() - aStream.Position();
    // A stream at or past its end gives an empty array, and Load then raises on the missing
    // header.
    Load(left > 0 ? aStream.ReadBytes(left) : QByteArray());
}

void TOpenTypeFeatureSetReader::Load(const QByteArray& aTable)
{
    fTable.Clear();
    fTable.WriteBuffer(aTable);
    // The context holds pointers into fTable's memory, so it is made after the bytes are written,
    // and fTable must not be refilled while the context or a cursor is in use.
    fContext.emplace(fTable.Memory(), fTable.Memory() + fTable.Size(), kLayoutShortRead);
    fCursor = fContext->Root();
    fLookupList.clear();
    fLostCount = 0;
    // Taken before anything is added. If GSUB left 12 features in the model, feature 3 of the GPOS
    // table is feature 15 there.
    fFeatureOffset = fFeatureSet->Features().Count();
    fLookupOffset = fFeatureSet->Lookups().Count();
    // True when an earlier table already brought scripts; ReadScript then asks for languages
    // through ForceByEnum instead of adding them.
    fScriptLangCheck = !fFeatureSet->Scripts().IsEmpty();

    TByteCursor c = fCursor;
    TLayoutHeaderRecord header;
    ReadRecord(header, c);
    if (!header.Known()) {
        ++fLostCount;  // ignored: a version the model does not read
        return;
    }
    ReadFeatureParams(aTable, fFeatureSet->FeatureParams());
    // ReadFeature looks its parameters up in these places, so they must be known before the
    // feature list is read.
    fParamPlaces = FindFeatureParams(aTable);
    // A rule naming glyphs the font does not hold would name glyph 0 instead, a device
    // table of hinting deltas would be dropped.
    const int64_t missingBefore = fFeatureSet->UnheldCount();
    // An offset into the header (as version 1.0 has it) is taken for none.
    const int64_t headerSize = RecordSize(TLayoutHeaderRecord{});
    // Must come before the features, whose lookup indices are resolved through fLookupList.
    if (header.lookupListOffset >= headerSize) ReadLookupList(header.lookupListOffset);
    // Adds one to the count however many items were not held.
    if (fFeatureSet->UnheldCount() != missingBefore) ++fLostCount;
    if (header.featureListOffset >= headerSize) ReadFeatureList(header.featureListOffset);
    // LangSys tables name features by index, so the feature list has to be in the model by now.
    if (header.scriptListOffset >= headerSize) ReadScriptList(header.scriptListOffset);
    if (header.featureVariationsOffset != 0) ReadFeatureVariations(header.featureVariationsOffset);
}

void TOpenTypeFeatureSetReader::ReadFeatureVariations(int64_t aOffset)
{
    TByteCursor c = fCursor.From(aOffset);
    c.U32();  // version
    const uint32_t count = c.U32();
    // Each record is two 32-bit offsets, 8 bytes. Checking the whole array first means a false
    // count raises before any record is added.
    c.CheckRange(count, 8);
    Spend(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t conditionSet = c.U32();
        const uint32_t substitutions = c.U32();
        // Added in table order and even when it substitutes nothing: the first record whose
        // conditions hold is the one applied, so leaving one out would let a later record take its
        // place.
        TOpenTypeFeatureVariation* variation = fFeatureSet->Variations().AddVariation();
        // A record without a condition set holds everywhere.
        if (conditionSet != 0) ReadConditionSet(aOffset + conditionSet, *variation);
        if (substitutions != 0) ReadFeatureTableSubstitution(aOffset + substitutions, *variation);
    }
}

void TOpenTypeFeatureSetReader::ReadConditionSet(int64_t aOffset, TOpenTypeFeatureVariation& aVariation)
{
    TByteCursor c = fCursor.From(aOffset);
    const uint16_t count = c.U16();
    // One 32-bit offset per condition, counted from the start of the condition set.
    c.CheckRange(count, 4);
    Spend(count);
    const TVariationAxes& axes = fFeatureSet->FontContainer()->VariationAxes();
    for (uint16_t i = 0; i < count; ++i) {
        TByteCursor condition = fCursor.From(aOffset + c.U32());
        const uint16_t format = condition.U16();
        const uint16_t axisIndex = condition.U16();
        TVariationAxis* axis = nullptr;
        // The axis is found by its LocationIndex, which need not be its position in the list.
        for (int32_t k = 0; k < axes.Count() && !axis; ++k)
            if (axes.Items(k)->LocationIndex() == axisIndex) axis = axes.Items(k);
        if (format != 1 || !axes.ValidAxisId(axisIndex) || !axis) {
            // Without it the record would hold where the font meant it not to.
            ++fLostCount;
            continue;
        }
        // The limits are signed 2.14 fixed-point numbers, minimum first: a raw 8192 is 0.5 and
        // -16384 is -1.0.
        const double min = condition.I16() / 16384.0;
        const double max = condition.I16() / 16384.0;
        aVariation.AddCondition(axis, min, max);
    }
}

void TOpenTypeFeatureSetReader::ReadFeatureTableSubstitution(int64_t aOffset, TOpenTypeFeatureVariation& aVariation)
{
    TByteCursor c = fCursor.From(aOffset);
    c.U32();  // version
    const uint16_t count = c.U16();
    // A record takes 6 bytes: a 16-bit feature index and a 32-bit offset.
    c.CheckRange(count, 6);
    Spend(count);
    const TOpenTypeFeatureList& features = fFeatureSet->Features();
    for (uint16_t i = 0; i < count; ++i) {
        const int32_t index = fFeatureOffset + c.U16();
        // Read before the index is tested, so that skipping a record leaves the cursor at the
        // start of the next one.
        const uint32_t alternate = c.U32();
        if (!features.ValidIndex(index)) {
            ++fLostCount;
            continue;
        }
        TOpenTypeFeature* replaced = features[index];
        TOpenTypeFeature* feature = fFeatureSet->AddVarFeature(replaced->Tag());
        // The alternate is an ordinary Feature table at an offset from the substitution table's
        // start, so its lookups and parameters are resolved just as for a listed feature.
        ReadFeature(aOffset + alternate, *feature);
        aVariation.Substitutions().AddSubstitution(replaced, feature);
    }
}

void TOpenTypeFeatureSetReader::ReadLookupList(int64_t aOffset)
{
    TByteCursor c = fCursor.From(aOffset);
    TLookupListRecord list;
    ReadRecord(list, c);
    Spend(static_cast<int64_t>(list.lookupOffsets.size()));
    {
        TFastGlyphIdScope fast(fFeatureSet->GlyphClasses());
        for (int64_t offset : list.lookupOffsets) ReadLookup(aOffset + offset);
    }
    TLookupList lookups;
    // Lost lookups go in as null so that positions here equal the table's lookup indices.
    for (const TReaderLookup& entry : fLookupList) lookups.Add(entry.fLookup);
    // A second pass, because a contextual lookup may name one that comes later in the list; none
    // can be resolved until all are read.
    for (const TReaderLookup& entry : fLookupList)
        if (entry.fLookup) entry.fLookup->ResolveReferences(&lookups);
    fFeatureSet->MoveRevToActualLookups();
}

void TOpenTypeFeatureSetReader::ReadLookup(int64_t aOffset)
{
    TByteCursor c = fCursor.From(aOffset);
    TLookupTableRecord record;
    ReadRecord(record, c);
    // The extra 1 makes a lookup without subtables cost something too.
    Spend(1 + static_cast<int64_t>(record.subTableOffsets.size()));
    uint16_t flag = record.lookupFlag;
    TGlyphClass* filter = nullptr;
    if (flag & kLookupFlagUseMarkFilteringSet) {
        const int64_t set = record.markFilteringSet;
        if (fFeatureSet->FilterClasses().ValidIndex(static_cast<int32_t>(set)))
            filter = fFeatureSet->FilterClasses()[static_cast<int32_t>(set)];
        else
            flag &= static_cast<uint16_t>(~kLookupFlagUseMarkFilteringSet);
    }
    TGlyphClass* attach = nullptr;
    // The high byte of the flag is the mark attachment type: 0x0300 means class 3, and 0 means no
    // such filter.
    const uint16_t attachType = flag >> 8;
    if (attachType != 0 && fFeatureSet->AttachClasses().ValidIndex(attachType))
        attach = fFeatureSet->AttachClasses()[attachType];

    const TLookupClass lookupClass = GetLookupClass(record.lookupType);
    std::unique_ptr<TAbstractFeatureSetLookup> lookup = lookupClass ? lookupClass.Create(fFeatureSet) : nullptr;
    if (!lookup || lookup->IsUnknown()) {
        ++fLostCount;
        // The null entry holds the index. If lookup 2 is lost, a feature naming lookup 3 still
        // gets the right one.
        fLookupList.push_back({aOffset, nullptr});
        return;
    }
    lookup->SetFlags(flag);
    // The filtering set wins when the flag asks for both.
    if (filter || attach) lookup->SetFilterClass(filter ? filter : attach);
    lookup->NormalizeMarks();
    const auto* wrapper = dynamic_cast<const TAbstractExtensionLookup*>(lookup.get());
    std::unordered_set<int64_t> inThisLookup;
    for (int64_t offset : record.subTableOffsets) {
        const int64_t at = aOffset + offset;
        // Nothing can be read at or beyond the last byte, so the subtable is counted as lost
        // before one is added to the lookup.
        if (at >= fTable.Size()) {
            ++fLostCount;
            continue;
        }
        // A subtable the lookup names again can never apply where its first mention did
        // not, so it is read once per lookup. One that other lookups name too is read
        // again for each, and spends from the table's budget again.
        const int64_t target = SubTableTarget(at, wrapper != nullptr);
        // Two Extension subtables at 60 and 80 that both lead to 200 count as one, and the second
        // is skipped. This is not counted as a loss.
        if (!inThisLookup.insert(target).second) continue;
        // Added before it is loaded, so the catch block has to take it out again when loading
        // fails.
        TAbstractFeatureSetLookupSub* sub = lookup->AddSubTable();
        try {
            fTable.SetPosition(at);
            // The stream carries the context just while a subtable loads, which makes the loader
            // draw on this table's budget. Both the normal path and the catch block detach it.
            fTable.SetReadContext(&*fContext);
            sub->LoadFromFontStream(fTable);
            fTable.SetReadContext(nullptr);
            // Inside the try block on purpose: a failure in sorting drops the subtable just as a
            // failure in reading does.
            sub->SortItems();
        } catch (const std::exception&) {
            fTable.SetReadContext(nullptr);
            ++fLostCount;
            lookup->SubTables().Delete(lookup->SubTables().IndexOf(sub));
            // A subtable that spent the table's budget ends the table: what follows
            // would be refused one by one.
            if (fContext->Budget().Exhausted()) RaiseSpent();
        }
    }
    // The model keeps the lookup that was wrapped, not the Extension around it. An Extension that
    // yields none is lost as a whole, and its index stays empty.
    if (auto* extension = dynamic_cast<TAbstractExtensionLookup*>(lookup.get())) {
        std::unique_ptr<TAbstractFeatureSetLookup> wrapped = extension->TakeTable();
        if (!wrapped || wrapped->IsUnknown()) {
            ++fLostCount;
            fLookupList.push_back({aOffset, nullptr});
            return;
        }
        wrapped->SetFlags(extension->Flags());
        wrapped->SetFilterClass(extension->FilterClass());
        // Set again after the filter class, so the flags end up equal to the Extension's whatever
        // setting the class did to them.
        wrapped->SetFlags(extension->Flags());
        wrapped->SortItems();
        // This destroys the Extension lookup, so extension and wrapper must not be used after it.
        lookup = std::move(wrapped);
    }
    // Taken before the move, which leaves lookup null. Every path that returns from this method
    // adds exactly one entry to fLookupList.
    TAbstractFeatureSetLookup* kept = lookup.get();
    fFeatureSet->Lookups().Add(std::move(lookup));
    fLookupList.push_back({aOffset, kept});
}

template <class TRecord, class F> void TOpenTypeFeatureSetReader::ForEachTagRecord(const std::vector<TRecord>& aRecords, F aCall)
{
    // Pays for all records at once, before the first call reads the table behind one.
    Spend(static_cast<int64_t>(aRecords.size()));
    for (size_t i = 0; i < aRecords.size(); ++i) aCall(static_cast<uint16_t>(i), aRecords[i].tag, aRecords[i].offset);
}

void TOpenTypeFeatureSetReader::ReadFeatureList(int64_t aOffset)
{
    TByteCursor c = fCursor.From(aOffset);
    TFeatureListRecord list;
    ReadRecord(list, c);
    ForEachTagRecord(list.featureRecords, [&](uint16_t aIndex, TTag aTag, int64_t aTableOffset) {
        if (IsBlankTag(aTag)) aTag = IndexTag(aIndex);
        // Each record makes a feature of its own, even when a tag repeats, because LangSys tables
        // count features by record position.
        ReadFeature(aOffset + aTableOffset, *fFeatureSet->AddFeature(aTag));
    });
}

void TOpenTypeFeatureSetReader::ReadFeature(int64_t aOffset, TOpenTypeFeature& aFeature)
{
    TByteCursor c = fCursor.From(aOffset);
    TFeatureTableRecord record;
    ReadRecord(record, c);
    Spend(static_cast<int64_t>(record.lookupListIndices.size()));
    const int64_t paramsOffset = record.featureParamsOffset;
    if (paramsOffset != 0) {
        // The parameters of the kinds the model knows travel with the feature as bytes.
        for (const TFeatureParamsPlace& place : fParamPlaces)
            if (place.Offset == aOffset + paramsOffset) {
                // Both sides of the match are positions from the table's start: a Feature table at
                // 300 with parameter offset 20 matches the place at 320. Parameters found at no
                // known place are left out.
                aFeature.FeatureParams().WriteBuffer(fTable.Memory() + place.Offset, place.Length);
                break;
            }
    }
    for (const int64_t index : record.lookupListIndices) {
        if (index < static_cast<int64_t>(fLookupList.size())) {
            // A null entry is a lookup already counted as lost, so it is passed over without a
            // warning.
            if (TAbstractFeatureSetLookup* lookup = fLookupList[static_cast<size_t>(index)].fLookup) aFeature.Lookups().AddReference(lookup);
        } else {
            Warning(QStringLiteral("Feature is referencing a lookuptable that is out of bounds"));
        }
    }
}

void TOpenTypeFeatureSetReader::ReadScriptList(int64_t aOffset)
{
    TByteCursor c = fCursor.From(aOffset);
    TScriptListRecord list;
    ReadRecord(list, c);
    ForEachTagRecord(list.scriptRecords, [&](uint16_t aIndex, TTag aTag, int64_t aTableOffset) {
        // Tested before IsBlankTag, which would accept these tags as well. A mix of zero bytes and
        // blanks falls through to the index tag.
        if (aTag.Value() == 0 || aTag == TTag("    "))
            aTag = TTag("DFLT");
        else if (IsBlankTag(aTag))
            aTag = IndexTag(aIndex);
        // Read into a script of its own first, since whether it is added or merged depends on the
        // model. The features it refers to already belong to the model.
        auto script = std::make_unique<TOpenTypeFeatureScript>(fFeatureSet, aTag);
        ReadScript(aOffset + aTableOffset, *script);
        // Stays true for a script without any language system, and for one whose language systems
        // are all empty.
        bool listedEmpty = true;
        script->ForEachLanguage([&](const TOpenTypeFeatureLanguage& aLanguage) {
            listedEmpty = listedEmpty && aLanguage.GetEmpty();
        });
        if (TOpenTypeFeatureScript* existing = fFeatureSet->Scripts().FindByTag(script->Tag())) {
            MergeScript(*existing, *script);
            // The mark is kept per table: a script with GSUB features and an empty GPOS entry is
            // marked for GPOS, and the splitter uses that to list it there again.
            if (listedEmpty) existing->SetListedEmptyIn(TableType());
        } else {
            // Must precede the move into the model, after which script is null.
            if (listedEmpty) script->SetListedEmptyIn(TableType());
            fFeatureSet->Scripts().Add(std::move(script));
            fFeatureSet->Scripts().SortByName();
        }
    });
}

void TOpenTypeFeatureSetReader::MergeScript(TOpenTypeFeatureScript& aInto, TOpenTypeFeatureScript& aNew)
{
    auto append = [](TOpenTypeFeatureLanguage& aTarget, const TOpenTypeFeatureLanguage* aSource) {
        // A script may lack a default language, so a null source is allowed and adds nothing.
        if (aSource)
            for (TOpenTypeFeature* feature : aSource->Features()) {
                aTarget.Features().AddReference(feature);
                if (aSource->IsRequired(feature)) aTarget.SetRequired(feature, true);
            }
    };
    TOpenTypeFeatureLanguage* intoDefault = aInto.DefaultLanguage();
    TOpenTypeFeatureLanguage* newDefault = aNew.DefaultLanguage();
    // A language system replaces the default one instead of adding to it. If the model's script
    // has just a default with liga and the new one brings a language with kern, that language
    // needs both; otherwise it would lose the liga it got from the default.
    if (aInto.Languages().IsEmpty() && !aNew.Languages().IsEmpty()) {
        for (TOpenTypeFeatureLanguage* language : aNew.Languages()) {
            TOpenTypeFeatureLanguage* target = aInto.Languages().ForceByEnum(language->Tag());
            append(*target, language);
            append(*target, intoDefault);
        }
    } else if (aInto.Languages().IsEmpty() || !aNew.Languages().IsEmpty()) {
        for (TOpenTypeFeatureLanguage* language : aNew.Languages())
            append(*aInto.Languages().ForceByEnum(language->Tag()), language);
    } else {
        // The mirror case: the new script has just a default, which applied to all the languages
        // the model already lists.
        for (TOpenTypeFeatureLanguage* language : aInto.Languages()) append(*language, newDefault);
    }
    // Merged last. Done earlier, it would put the new default's features into intoDefault, and the
    // first branch would copy them into languages that do not use them.
    if (newDefault) append(*aInto.ForceLanguage(DEFAULT_LANGUAGE_TAG), newDefault);
}

void TOpenTypeFeatureSetReader::ReadScript(int64_t aOffset, TOpenTypeFeatureScript& aScript)
{
    TByteCursor c = fCursor.From(aOffset);
    TScriptTableRecord record;
    ReadRecord(record, c);
    ForEachTagRecord(record.langSysRecords, [&](uint16_t aIndex, TTag aTag, int64_t aTableOffset) {
        TTag fixed;
        if (TryFixLanguageTagCase(aTag, fixed)) aTag = fixed;
        // Comes after the case correction, so a tag made from the record position is kept as it
        // is.
        if (IsBlankTag(aTag)) aTag = IndexTag(aIndex);
        TOpenTypeFeatureLanguage* language =
            fScriptLangCheck ? aScript.Languages().ForceByEnum(aTag) : aScript.AddLanguage(aTag);
        ReadLangSys(aOffset + aTableOffset, *language);
    });
    // An offset of zero means the script has no default language system, and none is made.
    if (record.defaultLangSysOffset != 0)
        ReadLangSys(aOffset + record.defaultLangSysOffset, *aScript.ForceLanguage(DEFAULT_LANGUAGE_TAG));
}

void TOpenTypeFeatureSetReader::ReadLangSys(int64_t aOffset, TOpenTypeFeatureLanguage& aLanguage)
{
    TByteCursor c = fCursor.From(aOffset);
    TLangSysTableRecord record;
    ReadRecord(record, c);
    // The extra 1 charges for an empty LangSys too, since many records may point at the same small
    // table.
    Spend(static_cast<int64_t>(record.featureIndices.size()) + 1);
    const TOpenTypeFeatureList& features = fFeatureSet->Features();
    auto take = [&](int64_t aIndex) -> TOpenTypeFeature* {
        // The index counts from this table's first feature, so it is shifted past the features the
        // model held before. One that names no feature yields null and adds nothing to the
        // language.
        const int32_t index = fFeatureOffset + static_cast<int32_t>(aIndex);
        if (!features.ValidIndex(index)) return nullptr;
        aLanguage.Features().AddReference(features[index]);
        return features[index];
    };
    // The required feature comes first and stays marked as required.
    if (record.requiredFeatureIndex != TLangSysTableRecord::kNoRequiredFeature)
        if (TOpenTypeFeature* feature = take(record.requiredFeatureIndex)) aLanguage.SetRequired(feature, true);
    for (const int64_t index : record.featureIndices) take(index);
}

TLookupClass TGSUBOpenTypeFeatureSetReader::GetLookupClass(uint16_t aLookupType) const
{
    // The same number means different things in the two tables: type 1 is a single substitution
    // here and a single adjustment in GPOS.
    return TOpenTypeFeatureSet::GetGSUBLookupType(aLookupType);
}

TLookupClass TGPOSOpenTypeFeatureSetReader::GetLookupClass(uint16_t aLookupType) const
{
    // Shares its numbers with GSUB but not their meaning, so a reader of the wrong class would
    // build lookups of the wrong kind.
    return TOpenTypeFeatureSet::GetGPOSLookupType(aLookupType);
}

} // namespace vellumite
