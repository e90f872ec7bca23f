// Glyph deletion and the undo records of the font document: the mappings and the
// variation sequences of glyphs being deleted, big-endian, each record led by its
// count, the layout model's own record, and the glyph order.
#include <algorithm>

#include "font/font_container.h"
#include "platform/read_error.h"
#include "fontdata/byte_writer.h"
#include "fontdata/stream_record.h"

namespace vellumite {

namespace {

// Writes a record whose count comes first: a reserved count, the entries aWrite
// writes (it returns their number), then the count over the reserve; the stream is
// left behind the record.
template <typename F> void WriteCountedRecord(TStream& aStream, F aWrite)
{
    TStreamByteWriter writer(aStream);
    writer.I32(int32_t{0});
    const int32_t count = aWrite(writer);
    writer.Put32(0, static_cast<uint32_t>(count));
}

} // namespace

void TFontContainer::PrepareForGlyphDeletion()
{
    fFeatureSet->PrepareForGlyphDeletion();
}

void TFontContainer::SaveCharactersMarkedForDeletion(TStream& aStream) const
{
    WriteCountedRecord(aStream, [&](TStreamByteWriter& writer) {
        int32_t count = 0;
        for (int32_t i = fCharacters->Count() - 1; i >= 0; --i) {
            const TCharacterContainer* c = fCharacters->GetItem(i);
            if (!c->Glyph()->States().Contains(gsStoreDataForUndo)) continue;
            writer.I32(c->Codepoint(), "code point");
            writer.I32(c->Glyph()->GlyphIndex());
            ++count;
        }
        return count;
    });
}

void TFontContainer::SaveUVSMarkedForDeletion(TStream& aStream) const
{
    WriteCountedRecord(aStream, [&](TStreamByteWriter& writer) {
        int32_t count = 0;
        for (int32_t i = 0; i < fUniVarSequences->Count(); ++i) {
            const TUniVarSequence* s = fUniVarSequences->Items(i);
            if (!s->Glyph->States().Contains(gsStoreDataForUndo)) continue;
            writer.I32(s->Base);
            writer.I32(s->Selector);
            writer.I32(s->Glyph->GlyphIndex());
            ++count;
        }
        return count;
    });
}

void TFontContainer::SaveOTLFMarkedForDeletion(TStream& aStream) const
{
    fFeatureSet->SaveToUndoStream(aStream);
}

void TFontContainer::MoveGlyphsMarkedForDeletion()
{
    // The result of moving, from the last glyph to the first, every pending glyph to
    // the end: the others keep their order, the pending ones follow, the last first.
    std::vector<TGlyphContainer*>& items = RawItems();
    std::vector<TGlyphContainer*> kept;
    std::vector<TGlyphContainer*> pending;
    kept.reserve(items.size());
    for (TGlyphContainer* g : items) (g->States().Contains(gsDeletePending) ? pending : kept).push_back(g);
    if (pending.empty()) return;
    std::reverse(pending.begin(), pending.end());
    kept.insert(kept.end(), pending.begin(), pending.end());
    items.swap(kept);
    fDirtyGlyphIndexes = true;
}

void TFontContainer::DataForUndoStored()
{
    MoveGlyphsMarkedForDeletion();
    // Renumbered before the layout model drops its uses: a rule it breaks into single
    // glyphs finds their classes by glyph index, which must name the glyph itself and
    // not the one that moved into its place.
    UpdateIndexes();
    ForEachGlyph([](TGlyphContainer& g) {
        if (g.States().Contains(gsStoreDataForUndo)) g.DoStateChange({}, {gsStoreDataForUndo});
    });
    DeleteMarkedGlyphs();
    UpdateIndexes();
}

void TFontContainer::LoadChararactersUndo(TStream& aStream)
{
    // A missing count, a negative one or one the stream cannot hold raises the read error
    // before anything else is read.
    ReadThroughCursor(
        aStream,
        [&](TByteCursor& c) {
            const int32_t count = c.I32();
            if (count < 0) RaiseStreamReadError();
            c.CheckRange(count, 8);
            for (int32_t i = 0; i < count; ++i) {
                const int32_t codepoint = c.I32();
                const int32_t glyphIndex = c.I32();
                if (codepoint < 0) continue;  // no mapping carries a negative code point
                AddCharacter(codepoint, glyphIndex);
            }
        },
        kStreamShortRead);
}

void TFontContainer::LoadUVSUndo(TStream& aStream) { fUniVarSequences->AppendFromStream(aStream); }

void TFontContainer::LoadKerningPairsUndo(TStream& aStream)
{
    fFeatureSet->LoadFromUndoStream(aStream);
}

void TFontContainer::SaveGlyphOrderToStream(TStream& aStream) const
{
    TStreamHelper helper(aStream);
    for (const TGlyphContainer* g : *this) helper.WriteInteger(g->GlyphIndex());
}

void TFontContainer::RestoreGlyphOrderFromStream(TStream& aStream)
{
    // One value per glyph: a record too short for the font is refused before any
    // glyph is touched.
    TStreamHelper helper(aStream);
    if (helper.Remaining() < static_cast<int64_t>(Count()) * 4) RaiseStreamReadError();
    for (TGlyphContainer* g : *this) g->SetGlyphReorderIndex(helper.ReadInteger());
}

} // namespace vellumite
