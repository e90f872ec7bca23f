// The anchor store's records: the project record and the two undo snapshots.
#include "fontdata/stream_helper.h"
#include "font/font_container.h"
#include "font/glyph_container.h"
#include "layout/glyph_anchors.h"

namespace vellumite {

namespace {
// The least bytes of one set (class id, side, layer count) and of one glyph entry.
constexpr int64_t kSetBytes = 4 + 1 + 4;
constexpr int64_t kGlyphBytes = 4 + 4;
} // namespace

void TGlyphAnchors::WriteSet(TStream& aStream, const TVarAnchorSet& aSet) const
{
    TStreamHelper h(aStream);
    const TAnchorClass* anchorClass = aSet.AnchorClass();
    h.WriteInteger(!anchorClass || anchorClass->IsCursive() ? -1 : anchorClass->Id());
    h.WriteByte(aSet.Mark() ? 1 : 0);
    aSet.AnchorsLayers().SaveToProjectStream(aStream);
}

void TGlyphAnchors::WriteSets(TStream& aStream, const TAnchorContainer& aContainer) const
{
    TStreamHelper(aStream).WriteInteger(aContainer.VarAnchorSetList().Count());
    for (const auto& set : aContainer.VarAnchorSetList())
        WriteSet(aStream, *set);
}

TVarAnchorSet* TGlyphAnchors::ReadSet(TStream& aStream, TGlyphContainer* aGlyph)
{
    TStreamHelper h(aStream);
    TAnchorClass* anchorClass = ClassById(h.ReadInteger());
    const bool mark = h.ReadByte() != 0;
    TVarAnchorSet* set = ForceAnchorSet(aGlyph, anchorClass, mark);
    set->AnchorsLayers().LoadFromStreamZX14(aStream);
    return set;
}

TGlyphContainer* TGlyphAnchors::ReadGlyph(TStream& aStream) const
{
    return fFeatureSet->Owner()->Items(TStreamHelper(aStream).ReadInteger());
}

void TGlyphAnchors::PatchCount(TStream& aStream, int64_t aCountAt, int32_t aCount)
{
    const int64_t end = aStream.Position();
    aStream.SetPosition(aCountAt);
    TStreamHelper(aStream).WriteInteger(aCount);
    aStream.SetPosition(end);
}

void TGlyphAnchors::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteInteger(Count());
    for (const auto& container : *this) {
        h.WriteInteger(container->Glyph() ? container->Glyph()->GlyphIndex() : -1);
        WriteSets(aStream, *container);
    }
}

void TGlyphAnchors::ReadGlyphs(TStream& aStream)
{
    TStreamHelper h(aStream);
    const int32_t count = h.ReadCount(kGlyphBytes);
    for (int32_t i = 0; i < count; ++i) {
        TGlyphContainer* glyph = ReadGlyph(aStream);
        ForceByGlyph(glyph);
        const int32_t sets = h.ReadCount(kSetBytes);
        for (int32_t k = 0; k < sets; ++k)
            ReadSet(aStream, glyph);
    }
}

void TGlyphAnchors::LoadFromStreamZX14(TStream& aStream)
{
    Clear();
    ReadGlyphs(aStream);
}

void TGlyphAnchors::SaveToUndoStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    const int64_t countAt = aStream.Position();
    h.WriteInteger(0);
    int32_t count = 0;
    for (const auto& container : *this) {
        const TGlyphContainer* glyph = container->Glyph();
        if (!glyph || !glyph->States().Contains(gsDeletePending))
            continue;
        h.WriteInteger(glyph->GlyphIndex());
        WriteSets(aStream, *container);
        ++count;
    }
    PatchCount(aStream, countAt, count);
}

void TGlyphAnchors::LoadFromUndoStream(TStream& aStream) { ReadGlyphs(aStream); }

void TGlyphAnchors::SaveToUndoStreamMasters(TStream& aStream) const
{
    TStreamHelper h(aStream);
    const int64_t countAt = aStream.Position();
    h.WriteInteger(0);
    int32_t count = 0;
    for (const auto& container : *this)
        for (const auto& set : container->VarAnchorSetList()) {
            if (set->AnchorsLayers().ContainsMasterMarkedForDeletion() == drNone)
                continue;
            h.WriteInteger(container->Glyph() ? container->Glyph()->GlyphIndex() : -1);
            WriteSet(aStream, *set);
            ++count;
        }
    PatchCount(aStream, countAt, count);
}

void TGlyphAnchors::LoadFromUndoStreamMasters(TStream& aStream)
{
    const int32_t count = TStreamHelper(aStream).ReadCount(4 + kSetBytes);
    for (int32_t i = 0; i < count; ++i)
        ReadSet(aStream, ReadGlyph(aStream));
}

} // namespace vellumite
