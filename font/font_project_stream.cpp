// The project stream of a font document: an 80-byte header (version, font id, encoding
// flags and the offsets of the sections) and the sections, each written and read by the
// part that owns its data. The glyph table, the characters and the default-master note
// are the document's own.
#include <cmath>

#include "designspace/font_masters.h"
#include "designspace/layer_instance.h"
#include "designspace/named_instances.h"
#include "designspace/style_attributes.h"
#include "designspace/variable_fonts.h"
#include "designspace/variation_axes.h"
#include "font/carried_tables.h"
#include "font/code_point_map.h"
#include "font/color_palettes.h"
#include "font/font_container.h"
#include "font/font_document_names.h"
#include "font/gasp_ranges.h"
#include "font/variation_sequences.h"
#include "fontdata/byte_writer.h"
#include "fontdata/font_global_metrics.h"
#include "fontdata/integer_list.h"
#include "fontdata/stream_helper.h"
#include "fontdata/stream_record.h"
#include "fontdata/tag_settings.h"
#include "foundation/update_scope.h"
#include "platform/read_error.h"

namespace vellumite {

namespace {

// The header is a 4-byte version, a 4-byte font id, two flag bytes, a 2-byte filler and one 4-byte
// offset for each of the 17 sections: 12 + 17 * 4 = 80. Another section would lengthen the header,
// so this size, the enum and the version test of the loader have to change together.
constexpr int64_t kHeaderSize = 80;
// Written at the head of the glyph table and handed to each glyph's reader on loading; it is
// separate from the version of the project stream.
constexpr int32_t kGlyphTableVersion = 10;

// The sections in the order of the header's offsets (after the flags) and of writing.
enum TProjectSection : int {
    // The numeric values are the places in the header, so a reordered or inserted entry would make
    // existing streams read the wrong sections.
    psAxes,
    psMasters,
    psInstances,
    psStyleAttributes,
    psGlobalMetrics,
    psLegacyNaming,
    psPalettes,
    psTags,
    psGlyphs,
    psCharacters,
    psLayout,
    psVariationSequences,
    psGasp,
    psUnknownTables,
    psHintingTables,
    psMasterNote,
    // Last because streams below version 19 have no offset for it; the loader leaves out exactly
    // the final entry for them.
    psVariableFonts,
    psSectionCount
};

// Moves to aStart + aOffset; an offset that points outside the stream is damage.
void SeekSection(TStream& aStream, int64_t aStart, int32_t aOffset)
{
    // Added in 64 bits, so a large offset cannot wrap round. An offset equal to the stream's size
    // is accepted, since the end of the last glyph record may also be the end of the stream.
    const int64_t at = aStart + aOffset;
    if (aOffset < 0 || at > aStream.Size()) RaiseStreamReadError();
    aStream.SetPosition(at);
}

} // namespace

// Writes the sections first and the header last, because the offsets are known only once every
// section has its place. All offsets count from the position the stream had on entry, so the
// project may lie behind other data.
void TFontContainer::SaveToProjectStreamEx(TStream& aStream)
{
    // The characters section stores glyph indexes, which must agree with the order in which the
    // glyph table is written.
    UpdateIndexes();
    const int64_t start = aStream.Position();
    int32_t offsets[psSectionCount] = {};
    aStream.SetPosition(start + kHeaderSize);
    if (aStream.Size() < start + kHeaderSize) {
        // Reserve the header so that the sections follow it.
        aStream.SetPosition(aStream.Size());
        // Only the missing part is filled: an empty stream gets 80 zeros, while one that already
        // has 30 bytes after the start gets 50. In both cases the position ends up right behind
        // the header.
        const QByteArray zeros(static_cast<qsizetype>(start + kHeaderSize - aStream.Size()), '\0');
        aStream.Write(zeros.constData(), zeros.size());
    }
    // Notes where the section begins, then lets its owner write it. A section that is never passed
    // through here keeps offset 0, which the loader takes as absent for the optional ones.
    const auto section = [&](TProjectSection aSection, const auto& aWrite) {
        offsets[aSection] = static_cast<int32_t>(aStream.Position() - start);
        aWrite();
    };
    section(psAxes, [&] { fVariationAxes->SaveToProjectStream(aStream); });
    section(psMasters, [&] { fFontMasters->SaveToProjectStream(aStream); });
    section(psInstances, [&] { fVarInstances->SaveToProjectStream(aStream); });
    section(psStyleAttributes, [&] { fStyleAttributes->SaveToProjectStream(aStream); });
    section(psGlobalMetrics, [&] { fGlobalMetrics->SaveToStream(aStream); });
    section(psPalettes, [&] { SavePalettesToStream(aStream); });
    section(psTags, [&] { fTags->SaveToStream(aStream); });
    section(psGlyphs, [&] { SaveGlyphOutlinesToProjectStream(aStream); });
    section(psCharacters, [&] { SaveCharactersToStream(aStream); });
    section(psLayout, [&] { fFeatureSet->SaveToProjectStreamEx(aStream); });
    section(psVariationSequences, [&] { fUniVarSequences->SaveToStream(aStream); });
    section(psGasp, [&] { fGaspRanges->SaveToStream(aStream); });
    section(psUnknownTables, [&] { fUnknownTables->SaveToStream(aStream); });
    section(psHintingTables, [&] { fHintingTables->SaveToStream(aStream); });
    // With no variable fonts the offset stays 0 and the loader skips the section, where an empty
    // one would otherwise be written.
    if (fVariableFonts->Count() > 0)
        section(psVariableFonts, [&] { fVariableFonts->SaveToStream(aStream); });
    // The legacy naming and the default-master note are read, never written.
    offsets[psLegacyNaming] = 0;
    // Zero makes the loader pass over the section. The slot itself has to stay, or the offset
    // behind it would move.
    offsets[psMasterNote] = 0;

    aStream.SetPosition(start);
    TStreamHelper helper(aStream);
    helper.WriteInteger(kProjectStreamVersion);
    helper.WriteCardinal(fFontId);
    helper.WriteByte(fIsSymbol ? 1 : 0);
    helper.WriteByte(fIncludesVertical ? 1 : 0);
    // Fills bytes 10 and 11 so that the offsets begin at byte 12; the loader reads and drops the
    // same two bytes.
    helper.WriteWord(0);
    for (const int32_t offset : offsets) helper.WriteInteger(offset);
    // The header was written over the reserve, so the position is now in front of the sections;
    // the caller gets the stream at its end instead.
    aStream.Seek(0, soEnd);
}

// Reads the header, then seeks every section by its offset. A section reader therefore need not
// stop exactly at the end of its data for the next one to be found.
void TFontContainer::LoadFromProjectStreamEx(TStream& aStream)
{
    const int64_t start = aStream.Position();
    TStreamHelper helper(aStream);
    const int32_t version = helper.ReadInteger();
    fFontId = helper.ReadCardinal();
    fIsSymbol = helper.ReadByte() != 0;
    fIncludesVertical = helper.ReadByte() != 0;
    helper.ReadWord();
    int32_t offsets[psSectionCount] = {};
    // Below version 19 the header has 16 offsets and is 76 bytes long. Reading a seventeenth would
    // take the first bytes of a section for an offset; left at 0, it means that there are no
    // variable fonts.
    const int count = version >= 19 ? psSectionCount : psSectionCount - 1;
    for (int i = 0; i < count; ++i) offsets[i] = helper.ReadInteger();

    const auto section = [&](TProjectSection aSection, const auto& aRead) {
        SeekSection(aStream, start, offsets[aSection]);
        aRead();
    };
    section(psAxes, [&] { fVariationAxes->LoadFromProjectStream(aStream); });
    section(psMasters, [&] { fFontMasters->LoadFromProjectStream(aStream); });
    section(psInstances, [&] { fVarInstances->LoadFromProjectStream(aStream); });
    section(psStyleAttributes, [&] { fStyleAttributes->LoadFromProjectStream(aStream); });
    section(psGlobalMetrics, [&] { fGlobalMetrics->LoadFromStream(aStream, version); });
    // An offset of 0 means absent. Without this test the seek would go to the header itself and
    // the version would be read as section data.
    if (offsets[psLegacyNaming] > 0) section(psLegacyNaming, [&] { LoadFontNamesFromStream(*this, aStream); });
    section(psPalettes, [&] { LoadPalettesFromStream(aStream, version); });
    section(psTags, [&] { fTags->LoadFromStream(aStream); });
    section(psGlyphs, [&] { LoadGlyphOutlinesFromStreamZX14(aStream); });
    // Mappings name their glyphs by index, so the glyph table is loaded before them.
    section(psCharacters, [&] { LoadChararactersFromStream(aStream); });
    section(psLayout, [&] { fFeatureSet->LoadFromProjectStreamEx(aStream); });
    section(psVariationSequences, [&] { LoadUVSFromStream(aStream); });
    section(psGasp, [&] { fGaspRanges->LoadFromStream(aStream); });
    section(psUnknownTables, [&] { fUnknownTables->LoadFromStream(aStream); });
    section(psHintingTables, [&] { fHintingTables->LoadFromStream(aStream); });
    // Fetched only after the masters are loaded. It can be null, in which case the note is read
    // but dropped and nothing is selected below.
    TFontMaster* defaultMaster = fFontMasters->DefaultMaster();
    if (offsets[psMasterNote] > 0)
        section(psMasterNote, [&] {
            const QString note = helper.ReadString();
            if (defaultMaster) defaultMaster->SetNote(note);
        });
    if (offsets[psVariableFonts] > 0) section(psVariableFonts, [&] { fVariableFonts->LoadFromStream(aStream); });

    // Sets the starting state of the document: the default master becomes the current layer and is
    // selected together with one named instance.
    if (defaultMaster) {
        fLayerInstance->SetLayer(defaultMaster);
        defaultMaster->SetSelected(true);
        TVarInstance* selected = nullptr;
        // The first instance at the default master's coordinates wins, as the loop stops once one
        // is found. If none matches, the first in the list is taken, and an empty list leaves none
        // selected.
        for (int32_t i = 0; i < fVarInstances->Count() && !selected; ++i)
            if ((*fVarInstances)[i]->Coordinates().Equals(defaultMaster->Coordinates())) selected = (*fVarInstances)[i];
        if (!selected && fVarInstances->Count() > 0) selected = (*fVarInstances)[0];
        if (selected) selected->SetSelected(true);
    }
}

// --- glyph table -----------------------------------------------------------------------

void TFontContainer::SaveGlyphOutlinesToProjectStream(TStream& aStream)
{
    UpdateIndexes();
    const int64_t start = aStream.Position();
    const int32_t count = Count();
    TStreamHelper helper(aStream);
    helper.WriteInteger(kGlyphTableVersion);
    helper.WriteInteger(count);
    // The offset list is filled in once the records are written.
    const QByteArray reserved(static_cast<qsizetype>(4 + 4 * int64_t(count)), '\0');
    aStream.Write(reserved.constData(), reserved.size());
    std::vector<int32_t> ends(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // Divided as doubles, so glyph 50 of 200 reports 25 and not 0. An empty font never gets
        // here, so the count is not zero.
        DoProgress(static_cast<int32_t>(std::nearbyint(double(i) / count * 100)));
        Items(i)->SaveGlyphToStreamZX14(aStream);
        helper.PadToBoundary(4);
        // Taken after the padding, so the end of one record is also the start of the next. It
        // counts from the start of the table, not of the stream.
        ends[static_cast<size_t>(i)] = static_cast<int32_t>(aStream.Position() - start);
    }
    const int64_t end = aStream.Position();
    // Back to the reserved list, behind the version and the first count, to fill it in; the
    // position then returns to the end for the next section.
    aStream.SetPosition(start + 8);
    helper.WriteInteger(count);
    for (const int32_t e : ends) helper.WriteInteger(e);
    aStream.SetPosition(end);
}

// The records follow one another directly behind the offset list, so the first needs no seek and
// each later one starts at the end noted for its predecessor.
void TFontContainer::LoadGlyphOutlinesFromStreamZX14(TStream& aStream)
{
    const int64_t start = aStream.Position();
    TStreamHelper helper(aStream);
    const int32_t version = helper.ReadInteger();
    // Each glyph has an entry in the offset list that follows.
    const int32_t count = helper.ReadCount(4);
    const int32_t offsetCount = helper.ReadCount(4);
    std::vector<int32_t> ends(static_cast<size_t>(offsetCount));
    for (int32_t& e : ends) e = helper.ReadInteger();
    const TUpdateScope update(*this, false);
    // Makes the glyphs before their records are read, as the loop loads into existing ones.
    SetGlyphCount(count);
    for (int32_t i = 0; i < offsetCount; ++i) {
        TGlyphContainer* glyph = Items(i);
        glyph->LoadGlyphFromStreamZX14(aStream, version);
        // Goes to the noted end whatever the glyph's reader consumed, which skips the padding and
        // any data it left unread.
        SeekSection(aStream, start, ends[static_cast<size_t>(i)]);
    }
    // Done after the last record, because a composite can refer to a glyph that comes later in the
    // order.
    InitCompositeConnections();
}

// --- characters and variation sequences -------------------------------------------------

void TFontContainer::SaveCharactersToStream(TStream& aStream) const
{
    TStreamByteWriter w(aStream);
    w.U32(fCharacters->Count(), "character count");
    for (int32_t i = 0; i < fCharacters->Count(); ++i) {
        const TCharacterContainer* character = fCharacters->GetItem(i);
        w.I32(character->Codepoint(), "code point");
        // A mapping without a glyph is stored with index -1, so it keeps its place and the count
        // written above stays right.
        w.I32(character->Glyph() ? character->Glyph()->GlyphIndex() : -1);
    }
}

void TFontContainer::LoadChararactersFromStream(TStream& aStream)
{
    // The stream replaces the mappings; without this they would be added to those already in the
    // font.
    fCharacters->Clear();
    ReadThroughCursor(
        aStream,
        [&](TByteCursor& c) {
            const uint32_t count = c.U32();
            // Each mapping takes eight bytes.
            c.CheckRange(count, 8);
            for (uint32_t i = 0; i < count; ++i) {
                const int32_t codePoint = c.I32();
                const int32_t glyphIndex = c.I32();
                AddCharacter(codePoint, glyphIndex);
            }
        },
        kStreamShortRead);
}

void TFontContainer::LoadUVSFromStream(TStream& aStream) { fUniVarSequences->LoadFromStream(aStream); }

// --- the older generation --------------------------------------------------------------

void TFontContainer::LoadGlyphOutlinesFromStreamZX13(TStream& aStream, bool aUpdate)
{
    const int64_t start = aStream.Position();
    const uint32_t version = TStreamRecord(aStream, 4).Cursor().U32();
    TIntegerList offsets;
    offsets.LoadFromStreamZX13(aStream);
    const TUpdateScope update(*this, aUpdate);
    // Every glyph is put in the loading state before the first is read, so none is seen without it
    // while another one loads.
    for (int32_t i = 0; i < offsets.Count(); ++i) Items(i)->DoStateChange({gsLoading}, {});
    for (int32_t i = 0; i < offsets.Count(); ++i) {
        Items(i)->LoadGlyphOutlineFromProjectStreamZX13(aStream, version);
        // As in the newer table, each offset is the end of a record and counts from the table's
        // version field.
        SeekSection(aStream, start, offsets[i]);
    }
    InitCompositeConnections();
}

// The records carry neither a count nor offsets here: the number comes from the caller, and each
// glyph's reader must consume exactly its own record for the next to start in the right place.
void TFontContainer::LoadGlyphPropsFromStreamZX13(TStream& aStream, int32_t aGlyphCount)
{
    TStreamHelper helper(aStream);
    const uint32_t version = helper.ReadCardinal();
    // Version 0 means there are no properties; the method returns before an update is opened, so
    // the glyphs stay untouched.
    if (version == 0) return;
    // Read only to get past it to the first record.
    helper.ReadCardinal();
    const TUpdateScope update(*this, true);
    for (int32_t i = 0; i < aGlyphCount; ++i) Items(i)->LoadPropertiesFromStreamZX13(aStream, version);
}

} // namespace vellumite
