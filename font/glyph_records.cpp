// The records in which a glyph writes itself and reads itself back: the glyph record
// of the project stream, the glyph data record for copying glyphs between documents,
// the universal instance record of one layer with its anchors, and the readers of the
// older generation's properties and outline records.
//
// Offsets in record headers are int32 little-endian values counted from the record's
// first byte. Writers reserve the header, write the sections, then fill the header and
// return to the end of what they wrote. Readers check the record's size against the
// stream and every offset and count against the record before following or allocating
// anything; a damaged record raises EReadError.
#include "font/glyph_container.h"

#include "font/color_glyphs.h"
#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "fontdata/stream_record.h"
#include "glyph/glyph_anchor_store.h"
#include "glyph/layer_kinds.h"

#include <algorithm>

namespace vellumite {

namespace {

constexpr int32_t kGlyphRecordHeader = 12;      // size, layer offset, colour offset
constexpr int32_t kGlyphDataRecordHeader = 36;  // size and eight section offsets
// This record stores no total size, so its reader can bound it only by the end of the stream, and
// nothing may follow it there.
constexpr int32_t kInstanceRecordHeader = 8;    // layer offset, anchor offset

// A glyph that was never changed has the change time 0 (1899-12-30), before the
// record's 1904 epoch: it is written as the negative count of seconds that date gives,
// and that count alone reads back as 0, so that a save and a load leave it unchanged.
// Any other count at or below 0, or beyond the year 9999, reads as 1904-01-01.
TDateTime LastChangeFromRecord(int64_t aSeconds)
{
    // The time 0 lies 1462 days before 1904-01-01, so a glyph that was never changed is stored as
    // -126316800 seconds. Only that exact value is turned back into 0 here; every other count goes
    // to the general conversion.
    static const int64_t never = DateTimeToLongDateTime(0);
    return aSeconds == never ? 0 : LongDateTimeToDateTime(aSeconds);
}

[[noreturn]] void RecordDamaged()
{
    throw EReadError(QStringLiteral("The glyph record is damaged"));
}

// The bytes of one record: [Start, End) within the stream.
struct TRecordWindow {
    // Both ends are absolute stream positions, while the offsets stored in records are relative to
    // Start.
    int64_t Start = 0;
    int64_t End = 0;

    // The record starting at the stream's position, whose size is its first int32.
    static TRecordWindow SizedAt(TStream& aStream, int32_t aHeaderSize)
    {
        // The size counts the whole record, its own four bytes included. With a header of 20 and a
        // size of 60 read at position 100, the window is 100 to 160 and the stream is left at 104,
        // on the first offset.
        TRecordWindow w;
        w.Start = aStream.Position();
        const int64_t available = aStream.Size() - w.Start;
        // Tested before the size is read, so that neither the size nor the rest of the fixed
        // header can run past the stream.
        if (available < aHeaderSize) RecordDamaged();
        const int32_t size = TStreamHelper(aStream).ReadInteger();
        // A negative size fails the first test, since it is below any header size. After this
        // check, the callers read the header fields without further checks.
        if (size < aHeaderSize || size > available) RecordDamaged();
        w.End = w.Start + size;
        return w;
    }

    // The offset read from a header, checked to lie between the header and the end.
    void SeekTo(TStream& aStream, int32_t aOffset, int32_t aHeaderSize) const
    {
        // An offset equal to the record's length is accepted and leaves nothing to read, so the
        // section's reader still has to check its counts. Negative offsets fail as smaller than
        // the header.
        if (aOffset < aHeaderSize || aOffset > End - Start) RecordDamaged();
        aStream.SetPosition(Start + aOffset);
    }

    // Goes negative once a nested reader has moved past End; CheckCount then refuses even a count
    // of zero.
    int64_t Remaining(TStream& aStream) const { return End - aStream.Position(); }

    // Whether aCount items of at least aItemSize bytes can follow within the record.
    void CheckCount(TStream& aStream, int64_t aCount, int64_t aItemSize) const
    {
        // The product is formed in 64 bits, so a 32-bit count from a damaged record cannot wrap
        // round to a small number. Ten items of 8 bytes need 80 bytes left. aItemSize is the least
        // an item can take, so passing this bounds an allocation but does not prove that items of
        // varying length fit.
        if (aCount < 0 || aCount * aItemSize > Remaining(aStream)) RecordDamaged();
    }
};

// A window over the rest of the stream, for building blocks read outside a record.
TRecordWindow RestOf(TStream& aStream)
{
    // The end is that of the stream, not of an enclosing record. A caller that reads such a block
    // inside a record must compare the stream's position with its own End afterwards.
    TRecordWindow w;
    w.Start = aStream.Position();
    w.End = aStream.Size();
    return w;
}

// The 16-bit prefix counts bytes, not characters: "abc" is stored with the prefix 6. The prefix
// and then the text are each checked before they are read.
QString ReadBEString(TStream& aStream, const TRecordWindow& aWindow)
{
    aWindow.CheckCount(aStream, 1, 2);
    const uint16_t bytes = TStreamRecord(aStream, 2).Cursor().U16();
    aWindow.CheckCount(aStream, bytes, 1);
    return TStreamHelper(aStream).ReadUTF16BEChars(bytes);
}

// Here the prefix is an int32 count of UTF-16 units, so 5 units need 10 bytes.
QString ReadLEString(TStream& aStream, const TRecordWindow& aWindow)
{
    TStreamHelper h(aStream);
    aWindow.CheckCount(aStream, 1, 4);
    const int64_t start = aStream.Position();
    const int32_t units = h.ReadInteger();
    aWindow.CheckCount(aStream, units, 2);
    // ReadString reads the count itself, so the stream goes back to it once the count has been
    // checked.
    aStream.SetPosition(start);
    return h.ReadString();
}

// Class ordinals beyond the known ones read as computed.
TGlyphOpenTypeType OTTypeFromOrdinal(uint32_t aOrdinal)
{
    // Lets a type number this code does not know load as gotAuto instead of being cast to a value
    // outside the enumeration.
    return aOrdinal <= gotAuto ? static_cast<TGlyphOpenTypeType>(aOrdinal) : gotAuto;
}

// The order is part of the stored format: expressions carry no key, and the savers and loaders
// match them by position alone. Reordering or extending this list changes how existing records
// read.
constexpr TExpressionDestination kExpressionOrder[] = {edLSB, edRSB, edAW, edTSB, edBSB, edAH};

// Overwrites four reserved bytes at the absolute position aAt, lowest byte first whatever the
// machine's byte order: 0x1234 is stored as 34 12 00 00. The callers set the stream position
// themselves once their header is filled.
void FillOffset(TStream& aStream, int64_t aAt, int64_t aValue)
{
    uint8_t b[4];
    const auto v = static_cast<uint32_t>(static_cast<int32_t>(aValue));
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    aStream.WriteAt(b, 4, aAt);
}

} // namespace

// --- building blocks ----------------------------------------------------------

void TGlyphContainer::SaveExpressionsToStream(TStream& aStream) const
{
    // All six strings are written, empty ones too, because the reader assigns them by position.
    TStreamHelper h(aStream);
    for (TExpressionDestination d : kExpressionOrder) h.WriteString(GlyphExpression(d));
}

// Bounded only by the end of the stream. The record loaders in this file run the same loop with
// their own window instead, so that a string cannot reach into the next record.
void TGlyphContainer::LoadExpressionsFromStream(TStream& aStream)
{
    const TRecordWindow w = RestOf(aStream);
    for (TExpressionDestination d : kExpressionOrder) StoreExpression(d, ReadLEString(aStream, w));
}

// Names each layer's glyph by its index, with -1 for a layer without a glyph, so the data holds
// only while the glyphs keep their indices. SaveColorDataToStreamCB stores names for use in
// another document.
void TGlyphContainer::SaveColorDataToStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteInteger(ColorGlyphCount());
    for (int32_t i = 0; i < ColorGlyphCount(); ++i) {
        const TColorGlyph* c = ColorLayers()->Items(i);
        h.WriteInteger(c->Glyph() ? c->Glyph()->GlyphIndex() : -1);
        h.WriteInteger(c->PaletteEntryIndex());
    }
}

void TGlyphContainer::LoadColorDataFromStream(TStream& aStream)
{
    const TRecordWindow w = RestOf(aStream);
    TStreamHelper h(aStream);
    ClearColorLayers();
    w.CheckCount(aStream, 1, 4);
    const int32_t count = h.ReadInteger();
    // Each layer takes exactly 8 bytes, two int32 values.
    w.CheckCount(aStream, count, 8);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = h.ReadInteger();
        const int32_t entry = h.ReadInteger();
        TGlyphContainer* g = FontGlyph(index);
        // Both values have been read by now, so dropping a layer with an unknown glyph or palette
        // entry leaves the stream at the next layer. The other layers keep their relative order.
        if (g && fFontContainer->ValidPaletteId(entry)) ColorGlyphs().Add(g, entry);
    }
}

// Layers refer to their glyphs by name, because an index from one document may mean a different
// glyph in another.
void TGlyphContainer::SaveColorDataToStreamCB(TStream& aStream) const
{
    TStreamHelper h(aStream);
    TStreamByteWriter w(aStream);
    w.U16(ColorGlyphCount(), "color glyph count");
    for (int32_t i = 0; i < ColorGlyphCount(); ++i) {
        const TColorGlyph* c = ColorLayers()->Items(i);
        h.WriteUTF16BEString(c->Glyph() ? c->Glyph()->Name() : QString());
        // An entry of -1 (none) is written as its 32 bits and reads back as no entry.
        w.I32(c->PaletteEntryIndex());
    }
}

void TGlyphContainer::LoadColorDataFromStreamCB(TStream& aStream)
{
    const TRecordWindow w = RestOf(aStream);
    ClearColorLayers();
    w.CheckCount(aStream, 1, 2);
    const uint16_t count = TStreamRecord(aStream, 2).Cursor().U16();
    // The smallest layer takes 6 bytes: an empty name with its 2-byte prefix and a 4-byte entry.
    // Names vary in length, so ReadBEString and the check before the entry test each layer again.
    w.CheckCount(aStream, count, 6);
    for (uint16_t i = 0; i < count; ++i) {
        const QString name = ReadBEString(aStream, w);
        w.CheckCount(aStream, 1, 4);
        const auto entry = static_cast<int64_t>(TStreamRecord(aStream, 4).Cursor().U32());
        TGlyphContainer* g = GlyphNamed(name);
        // Skipped only after the entry has been read, which keeps the stream in step with the
        // following layers.
        if (!g) continue;
        // A palette entry this font does not accept becomes entry 0 and the layer stays, whereas
        // LoadColorDataFromStream drops the layer.
        ColorGlyphs().Add(g, fFontContainer->ValidPaletteId(entry) ? static_cast<int32_t>(entry) : 0);
    }
}

// A glyph without a document writes just the size 0. Otherwise the document is copied from its
// first byte, which moves the position of the glyph's own SVG stream even though the method is
// const.
void TGlyphContainer::ColorSVGDocumentToStreamEx(TStream& aStream) const
{
    TStreamByteWriter(aStream).U32(ColorSVGDocumentSize(), "SVG document size");
    if (ColorSVGDocumentSize() > 0) {
        TMemoryStream& svg = *SVGIfMade();
        svg.SetPosition(0);
        aStream.CopyFrom(svg, svg.Size());
    }
}

void TGlyphContainer::ColorSVGDocumentFromStreamEx(TStream& aStream)
{
    const TRecordWindow w = RestOf(aStream);
    w.CheckCount(aStream, 1, 4);
    const uint32_t size = TStreamRecord(aStream, 4).Cursor().U32();
    w.CheckCount(aStream, size, 1);
    ColorSVGDocumentFromStream(aStream, size);
}

// Replaces the document with the next aSize bytes, which have no size in front of them;
// ColorSVGDocumentFromStreamEx reads that first. A size of 0 removes the document's contents. The
// size is checked here as well, for callers that have not done so.
void TGlyphContainer::ColorSVGDocumentFromStream(TStream& aStream, int64_t aSize)
{
    if (TMemoryStream* svg = SVGIfMade()) svg->Clear();
    if (aSize > 0) {
        if (aSize > aStream.Size() - aStream.Position()) RecordDamaged();
        ColorSVGDocumentStream().CopyFrom(aStream, aSize);
    }
    // Reached for an empty document too, since clearing the old one is also a change.
    ColorChanged();
}

// --- glyph record of the project stream ----------------------------------------

void TGlyphContainer::SaveGlyphToStreamZX14(TStream& aStream) const
{
    // Everything from the last change to the expressions has no offset of its own, so
    // LoadGlyphFromStreamZX14 must read those fields in exactly this order and with these widths.
    // Only the layers and the colour data are found through the header.
    TStreamHelper h(aStream);
    const int64_t start = aStream.Position();
    h.WriteInteger(0);
    h.WriteInteger(0);
    h.WriteInteger(0);
    h.WriteInt64(DateTimeToLongDateTime(fLastChange));
    h.WriteUTF16BEString(fName);
    h.WriteUTF16BEString(GlyphNote());
    Tag().SaveToStream(aStream);
    h.WriteWord(fOTType);
    h.WriteWord(static_cast<uint16_t>(fLigaCompCount));
    h.WriteWord(fExportOptions.Raw());
    h.WriteBoolean(fAutoAttach);
    SaveExpressionsToStream(aStream);
    // Offsets are relative to the record's start, so the record can lie anywhere in a stream: with
    // a record at 500 and its layers at 740, the header gets 240.
    const int64_t layers = aStream.Position() - start;
    fLayers.SaveToStreamZX14(aStream);
    const int64_t colour = aStream.Position() - start;
    SaveColorDataToStream(aStream);
    ColorSVGDocumentToStreamEx(aStream);
    const int64_t end = aStream.Position();
    FillOffset(aStream, start, end - start);
    FillOffset(aStream, start + 4, layers);
    FillOffset(aStream, start + 8, colour);
    // Filling the header wrote near the start of the record; the next record has to begin after
    // this one.
    aStream.SetPosition(end);
}

// Reads the fields up to the expressions in sequence, then seeks to the layers and the colour
// data. The name is stored as read, without the uniqueness step of LoadGlyphDataFromStream. Values
// are stored as they are read, so an EReadError from a later section leaves the earlier ones in
// the glyph.
void TGlyphContainer::LoadGlyphFromStreamZX14(TStream& aStream, int32_t aVersion)
{
    constexpr int32_t kFixed = kGlyphRecordHeader + 8;  // the header and the last change
    const TRecordWindow w = TRecordWindow::SizedAt(aStream, kFixed);
    TStreamHelper h(aStream);
    const int32_t layers = h.ReadInteger();
    const int32_t colour = h.ReadInteger();
    SetLastChange(LastChangeFromRecord(h.ReadInt64()));

    fName = ReadBEString(aStream, w);
    fNameChanged = true;
    SetGlyphNote(ReadBEString(aStream, w));
    // The tag reader is given no window, so a minimum of 6 bytes is checked on its behalf.
    w.CheckCount(aStream, 1, 6);
    TTagObject::LoadFromStream(aStream, TagIfMade(), [this]() -> TTagObject& { return TagObject(); });
    // Three 16-bit words and one byte for the boolean: type, component count, export options and
    // auto attach.
    w.CheckCount(aStream, 1, 7);
    SetOTType(OTTypeFromOrdinal(h.ReadWord()));
    SetLigaCompCount(h.ReadWord());
    SetExportOptions(TGlyphExportOptions::FromRaw(h.ReadWord()));
    SetAutoAttach(h.ReadBoolean());
    // Records up to version 5 hold no expressions; the glyph then keeps the ones it has.
    if (aVersion > 5) {
        const TRecordWindow rest{aStream.Position(), w.End};
        for (TExpressionDestination d : kExpressionOrder) StoreExpression(d, ReadLEString(aStream, rest));
    }

    w.SeekTo(aStream, layers, kFixed);
    fLayers.LoadGlyphFromStreamZX14(aStream, aVersion);
    // The layer reader sees only the stream, so whether it stayed within the record can be tested
    // only after it returns.
    if (aStream.Position() > w.End) RecordDamaged();

    w.SeekTo(aStream, colour, kFixed);
    // Up to version 7 the layers name their glyphs; from version 8 on they hold glyph indices. The
    // SVG document follows in both forms.
    if (aVersion > 7)
        LoadColorDataFromStream(aStream);
    else
        LoadColorDataFromStreamCB(aStream);
    ColorSVGDocumentFromStreamEx(aStream);
    if (aStream.Position() > w.End) RecordDamaged();
    // Steps over whatever remains of the record, so that the next one is read from its true start.
    aStream.SetPosition(w.End);
}

// --- glyph data record ------------------------------------------------------------

void TGlyphContainer::SaveGlyphDataToStream(TStream& aStream) const
{
    // Each section groups what one property flag of LoadGlyphDataFromStream selects, and has its
    // own offset so that the loader can skip the others. The nine zeros reserve the 36 bytes of
    // the header, so the first offset is always 36.
    TStreamHelper h(aStream);
    const int64_t start = aStream.Position();
    for (int i = 0; i < 9; ++i) h.WriteInteger(0);
    int64_t offsets[8];
    offsets[0] = aStream.Position() - start;
    h.WriteString(fName);
    offsets[1] = aStream.Position() - start;
    h.WriteString(GlyphNote());
    Tag().SaveToStream(aStream);
    h.WriteWord(fExportOptions.Raw());
    offsets[2] = aStream.Position() - start;
    // The type takes one byte here but a 16-bit word in the project record; the two loaders differ
    // accordingly.
    h.WriteByte(fOTType);
    h.WriteWord(static_cast<uint16_t>(fLigaCompCount));
    offsets[3] = aStream.Position() - start;
    h.WriteBoolean(fAutoAttach);
    offsets[4] = aStream.Position() - start;
    SaveExpressionsToStream(aStream);
    offsets[5] = aStream.Position() - start;
    fCodepoints.SaveToStream(aStream);
    offsets[6] = aStream.Position() - start;
    SaveColorDataToStreamCB(aStream);
    offsets[7] = aStream.Position() - start;
    ColorSVGDocumentToStreamEx(aStream);
    const int64_t end = aStream.Position();
    FillOffset(aStream, start, end - start);
    for (int i = 0; i < 8; ++i) FillOffset(aStream, start + 4 + 4 * i, offsets[i]);
    aStream.SetPosition(end);
}

// Applies only the sections the flags ask for, seeking to each through its offset. The code point
// section is the exception: it is read and checked whatever the flags are, and
// aCharacterPropertyFlag decides what becomes of it.
void TGlyphContainer::LoadGlyphDataFromStream(TStream& aStream, TGlyphPropertyFlags aGlyphPropertyFlags,
                                              TMetricsPropertyFlags aMetricsPropertyFlags,
                                              TCharacterPropertyFlag aCharacterPropertyFlag)
{
    (void)aMetricsPropertyFlags;
    const TRecordWindow w = TRecordWindow::SizedAt(aStream, kGlyphDataRecordHeader);
    TStreamHelper h(aStream);
    int32_t name = 0, note = 0, type = 0, attach = 0, expressions = 0, codepoints = 0, colour = 0, svg = 0;
    // The order of this list is the order of the offsets in the header, as SaveGlyphDataToStream
    // fills them.
    for (int32_t* o : {&name, &note, &type, &attach, &expressions, &codepoints, &colour, &svg}) *o = h.ReadInteger();
    // The returned window runs from the section's start to the end of the record, not to the start
    // of the next section.
    const auto seek = [&](int32_t aOffset) {
        w.SeekTo(aStream, aOffset, kGlyphDataRecordHeader);
        return TRecordWindow{aStream.Position(), w.End};
    };

    if (aGlyphPropertyFlags.Contains(gpfName)) {
        const TRecordWindow s = seek(name);
        const QString read = ReadLEString(aStream, s);
        // Within a font, the name that arrives may already belong to another glyph, so the font
        // supplies one that is unique for this glyph.
        SetName(fFontContainer ? fFontContainer->ForceUniqueGlyphName(this, read) : read);
    }
    if (aGlyphPropertyFlags.Contains(gpNoteTagExport)) {
        const TRecordWindow s = seek(note);
        SetGlyphNote(ReadLEString(aStream, s));
        s.CheckCount(aStream, 1, 6);
        TTagSettings* tags = fFontContainer ? fFontContainer->TagSettings() : nullptr;
        TTagObject incoming(tags);
        incoming.LoadFromStream(aStream);
        // A tag index has meaning only within its own document's tag settings, so an index tag is
        // carried over by its colour, through ForceColor. Other tags, and tags of a glyph without
        // a font, are copied as they are.
        if (incoming.TagType() == ttIndex && tags)
            TagObject().SetTagIndex(tags->ForceColor(incoming.TagColor()));
        else
            TagObject().Assign(incoming);
        s.CheckCount(aStream, 1, 2);
        SetExportOptions(TGlyphExportOptions::FromRaw(h.ReadWord()));
    }
    if (aGlyphPropertyFlags.Contains(gpType)) {
        const TRecordWindow s = seek(type);
        s.CheckCount(aStream, 1, 3);
        SetOTType(OTTypeFromOrdinal(h.ReadByte()));
        SetLigaCompCount(h.ReadWord());
    }
    if (aGlyphPropertyFlags.Contains(gpAllLayers)) {
        const TRecordWindow s = seek(attach);
        s.CheckCount(aStream, 1, 1);
        SetAutoAttach(h.ReadBoolean());
    }
    if (aGlyphPropertyFlags.Contains(gpExpressions)) {
        const TRecordWindow s = seek(expressions);
        for (TExpressionDestination d : kExpressionOrder) StoreExpression(d, ReadLEString(aStream, s));
    }
    {
        const TRecordWindow s = seek(codepoints);
        s.CheckCount(aStream, 1, 4);
        const int64_t at = aStream.Position();
        // Checks the list's count before the list is loaded; the stream then goes back because
        // LoadFromStream reads the count itself.
        s.CheckCount(aStream, h.ReadInteger(), 4);
        aStream.SetPosition(at);
        TIntegerList list;
        list.LoadFromStream(aStream);
        // Values outside Unicode never enter the map.
        TIntegerList valid;
        for (int32_t i = 0; i < list.Count(); ++i)
            if (list.Items(i) >= 0 && list.Items(i) <= 0x10FFFF) valid.Add(list.Items(i));
        // With cpfNone or without a font, the character map stays as it is.
        if (fFontContainer && aCharacterPropertyFlag != cpfNone) {
            TCustomMetricsFont& font = *fFontContainer;
            switch (aCharacterPropertyFlag) {
            // Adds only code points that no glyph has yet. If U+0041 is taken and U+0042 is free,
            // a list of both adds just U+0042.
            case cpfKeep:
                for (int32_t i = 0; i < valid.Count(); ++i) {
                    TCustomGlyphContainer* owner = nullptr;
                    if (!font.GlyphByCodepoint(valid.Items(i), owner)) font.AddCharacter(valid.Items(i), fGlyphIndex);
                }
                break;
            // The glyph ends up with exactly the incoming list: the code points are taken from
            // their present glyphs, and the glyph's own earlier ones are removed before the new
            // ones are added. A glyph with U+0043 that receives U+0041 keeps only U+0041.
            case cpfOverrule:
                font.DeleteCharactersByCodepoint(valid);
                font.DeleteByGlyph(this);
                for (int32_t i = 0; i < valid.Count(); ++i) font.AddCharacter(valid.Items(i), fGlyphIndex);
                break;
            // Takes the listed code points from their present glyphs too, but keeps the glyph's
            // other ones: a glyph with U+0043 that receives U+0041 then has both.
            case cpfAdd:
                font.DeleteCharactersByCodepoint(valid);
                for (int32_t i = 0; i < valid.Count(); ++i) font.AddCharacter(valid.Items(i), fGlyphIndex);
                break;
            case cpfNone: break;
            }
        }
    }
    if (aGlyphPropertyFlags.Contains(gpOutlineColor)) {
        // The colour and SVG readers bound themselves by the stream alone, hence the comparison
        // with the record's end after each.
        seek(colour);
        LoadColorDataFromStreamCB(aStream);
        if (aStream.Position() > w.End) RecordDamaged();
        seek(svg);
        ColorSVGDocumentFromStreamEx(aStream);
        if (aStream.Position() > w.End) RecordDamaged();
    }
    // The last section read depends on the flags, so the position is set to the record's end in
    // every case.
    aStream.SetPosition(w.End);
}

// --- universal instance record -----------------------------------------------------

void TGlyphContainer::SaveInstanceToUniversalStream(TStream& aStream, TBaseLayer* aBaseLayer)
{
    TStreamHelper h(aStream);
    const int64_t start = aStream.Position();
    h.WriteInteger(0);
    h.WriteInteger(0);
    const int64_t layerOffset = aStream.Position() - start;
    {
        // The instance is owned here and is released at the end of this block, before the anchors
        // are written; layer points into it and must not be used beyond the block.
        std::unique_ptr<TLayerInstance> instance = fLayers.InstanceNeededEx(aBaseLayer);
        TCustomGlyphLayer* held = instance ? instance->Layer() : nullptr;
        TBaseGlyphLayer* layer = held ? held->AsGlyphLayer() : nullptr;
        if (!layer) throw EArgumentException(QStringLiteral("The glyph has no layer to copy"));
        layer->SaveToUniversalStream(aStream);
    }
    const int64_t anchorOffset = aStream.Position() - start;
    SaveAnchorsToUniversalStreamInstance(fFontContainer ? fFontContainer->GlyphAnchors() : nullptr, aStream, this,
                                         aBaseLayer);
    FillOffset(aStream, start, layerOffset);
    FillOffset(aStream, start + 4, anchorOffset);
    // Goes to the end of the stream, not to the end of the record, so the record has to be the
    // last thing in its stream.
    aStream.Seek(0, soEnd);
}

// Finds the layer of aBaseLayer, or makes it, and loads the outline record into it; anchors are
// read only with gpAnchors. The stream is left wherever the last reader stopped, not at a defined
// end.
void TGlyphContainer::LoadInstanceFromUniversalStream(TStream& aStream, TFontMaster* aBaseLayer, bool aSameFont,
                                                      double aScale, TGlyphPropertyFlags aGlyphPropertyFlags,
                                                      TMetricsPropertyFlags aMetricsPropertyFlags)
{
    const TRecordWindow w = RestOf(aStream);
    w.CheckCount(aStream, 1, kInstanceRecordHeader);
    TStreamHelper h(aStream);
    const int32_t layerOffset = h.ReadInteger();
    const int32_t anchorOffset = h.ReadInteger();
    // Checked before the layer is looked up or made, and even when the anchors are not wanted, so
    // that a bad anchor offset is refused while the glyph is still unchanged.
    if (anchorOffset < kInstanceRecordHeader || anchorOffset > w.End - w.Start) RecordDamaged();
    TGlyphLayerMaster* layer = fLayers.FindByMaster(aBaseLayer);
    if (!layer) layer = fLayers.ForceMaster(aBaseLayer, true);
    w.SeekTo(aStream, layerOffset, kInstanceRecordHeader);
    layer->LoadFromUniversalStream(aStream, aSameFont, aScale, aGlyphPropertyFlags, aMetricsPropertyFlags);
    if (aGlyphPropertyFlags.Contains(gpAnchors)) {
        w.SeekTo(aStream, anchorOffset, kInstanceRecordHeader);
        LoadAnchorsFromUniversalStreamInstance(fFontContainer ? fFontContainer->GlyphAnchors() : nullptr, aStream,
                                               this, aBaseLayer);
    }
}

// --- the older generation ----------------------------------------------------------

void TGlyphContainer::LoadPropertiesFromStreamZX13(TStream& aStream, uint32_t aVersion)
{
    // This format has no header or offsets. Each version appended fields to the previous one, so
    // the blocks below must stay in this order, and each must consume its bytes even when the
    // values have nowhere to go.
    const TRecordWindow w = RestOf(aStream);
    TStreamHelper h(aStream);
    SetName(ReadBEString(aStream, w));
    w.CheckCount(aStream, 1, 4);
    const int32_t tag = h.ReadInteger();
    // The stored number is the tag index plus one: 5 selects index 4, and 0 or less means no tag.
    // In that case an existing tag object is reset, but none is made just to hold ttNone.
    if (tag > 0)
        TagObject().SetTagIndex(tag - 1);
    else
        if (TTagObject* t = TagIfMade()) t->SetTagType(ttNone);
    TGlyphLayerMaster* m = fLayers.DefaultMaster();
    if (aVersion > 1) {
        w.CheckCount(aStream, 1, 8);
        // Only the low byte of the stored int32 is the type: 0x0103 gives ordinal 3.
        SetOTType(OTTypeFromOrdinal(static_cast<uint32_t>(h.ReadInteger()) & 0xFF));
        fLigaCompCount = h.ReadInteger();
    }
    if (aVersion > 2) {
        w.CheckCount(aStream, 1, 16);
        TStreamRecord in(aStream, 16);
        const int32_t lsb = in.Cursor().I32();
        const int32_t aw = in.Cursor().I32();
        const int32_t tsb = in.Cursor().I32();
        const int32_t ah = in.Cursor().I32();
        // Without a default master the four metrics are dropped, but they have been read, so the
        // stream stands at the next field.
        if (m) {
            m->Metrics().InitMetricsZX13(lsb, aw);
            m->Metrics().InitVerticalMetrics(tsb, ah);
        }
    }
    if (aVersion > 3) {
        w.CheckCount(aStream, 1, 2);
        fExportOptions = TGlyphExportOptions::FromRaw(TStreamRecord(aStream, 2).Cursor().U16());
    }
    if (aVersion > 4) {
        w.CheckCount(aStream, 1, 1);
        fAutoAttach = h.ReadBoolean();
    }
    if (aVersion > 5) {
        // Only the three horizontal expressions exist in this format, and their strings have the
        // 16-bit byte count instead of the int32 unit count of the later records.
        const TExpressionDestination targets[] = {edLSB, edRSB, edAW};
        for (const TExpressionDestination d : targets) {
            const QString text = ReadBEString(aStream, w);
            StoreExpression(d, text);
            // A metric with an expression is switched to etGlyph; an empty expression leaves the
            // metric's target alone.
            if (!text.isEmpty() && m) m->Metrics().SetTarget(d, etGlyph);
        }
    }
}

// Loads into the default master and needs one to exist; unlike the properties reader, it cannot
// skip the data without it and raises EReadError.
void TGlyphContainer::LoadGlyphOutlineFromProjectStreamZX13(TStream& aStream, uint32_t aVersion)
{
    TGlyphLayerMaster* m = fLayers.DefaultMaster();
    if (!m) RecordDamaged();
    m->LoadOutlineFromStream(aStream, static_cast<int32_t>(aVersion));
    if (TCustomLayerSelection* s = m->Selection()) s->Clear();
    // Up to version 1 the left side bearing and the advance width follow the outline directly, 8
    // bytes in all, so they can be read only after the outline has been consumed.
    if (aVersion <= 1) {
        const TRecordWindow w = RestOf(aStream);
        w.CheckCount(aStream, 1, 8);
        TStreamRecord in(aStream, 8);
        const int32_t lsb = in.Cursor().I32();
        const int32_t aw = in.Cursor().I32();
        m->Metrics().InitMetrics(lsb, aw, true);
    }
}

} // namespace vellumite
