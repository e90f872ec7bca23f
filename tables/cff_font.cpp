/*
 * Reads a CFF FontSet into a font with one entry, and writes such a font back with its parts
 * produced out of their final order. Reading takes the leading INDEXes in sequence, then follows
 * the first font's Top DICT to its other tables. Writing first collects the small parts in memory
 * streams, puts the charstrings straight into the target, and makes the final Top DICT once their
 * size is known. The offsets which that last Top DICT run leaves in the entry decide where the
 * charset and the Private DICT go, so the save calls depend on their order.
 */
#include "tables/cff_font.h"

#include "fontdata/stream_helper.h"
#include "glyph/outline_elements.h"

namespace vellumite {

void TCFFFontEntrySaveStreams::Clear()
{
    for (TMemoryStream* stream : {fCharSet.get(), fEncoding.get(), fSubroutines.get(), fPrivateDict.get()})
        stream->Clear();
}

void TCFFFontEntrySaveStreams::Rewind()
{
    for (TMemoryStream* stream : {fCharSet.get(), fEncoding.get(), fSubroutines.get(), fPrivateDict.get()})
        stream->SetPosition(0);
}

void TCFFFontSaveStreams::Clear()
{
    fNonStdStrings->Clear();
    fSubrsGlobal->Clear();
}

void TCFFFontSaveStreams::Rewind()
{
    fNonStdStrings->SetPosition(0);
    fSubrsGlobal->SetPosition(0);
}

// ---------------------------------------------------------------------------

TCFFFontEntry::TCFFFontEntry(TCFFFont* aParent, bool aIsFontDict)
    : TCFFObject(aParent, nullptr), Matrix2(TCM::Identity()), fIsFontDict(aIsFontDict)
{
    // The base class was given no entry, because the entry is this object itself; the parts
    // created below receive it as theirs.
    fEntry = this;
    fCharSet = std::make_unique<TCFFCharset>(aParent, this);
    fCharStrings = std::make_unique<TCFFCharStrings>(aParent, this);
    fEncoding = std::make_unique<TCFFEncoding>(aParent, this);
    fFDSelect = std::make_unique<TCFFFDSelect>(aParent, this);
    fFDArray = std::make_unique<TCFFFDArray>(aParent, this);
    fSubr = std::make_shared<TCFFSubroutines>(aParent, this);
}

TCFFFontEntry::~TCFFFontEntry() = default;

void TCFFFontEntry::LoadFromStream(TStream& aFontStream, TStream& aDictStream)
{
    // Set before the DICT is read, so it is also true for an entry whose reading raised an
    // exception.
    fLoaded = true;
    TCFFTopDICT(Parent(), this).LoadFromStream(aFontStream, aDictStream);
}

void TCFFFontEntry::PrepareForSave()
{
    if (!fSaveStreams) fSaveStreams = std::make_unique<TCFFFontEntrySaveStreams>();
    fSaveStreams->Clear();
    // The size left from an earlier save must not enter the dry run. The offsets that run stores
    // in the entry are provisional and are replaced by the later calls of SaveDictToStream.
    fCharStringsSize = 0;
    fCharSet->SaveToStream(fSaveStreams->CharSetStream());
    fSubr->SaveToStream(fSaveStreams->SubroutineStream());
    // A dry run, so that the Top DICT's strings have their SIDs before the String
    // INDEX is written.
    TDevNullStream devNull;
    SaveDictToStream(devNull, 0);
    SavePrivateDict(fSaveStreams->PrivateDictStream());
    fSaveStreams->Rewind();
}

// The DICT writer is a temporary, so its three offsets are copied into the entry, where each call
// overwrites those of the one before. During a save this runs three times: the dry run, the run
// for the latest position, and the final one, whose offsets SaveToStream uses.
void TCFFFontEntry::SaveDictToStream(TStream& aStream, int32_t aAssumedOffset)
{
    TCFFTopDICT dict(Parent(), this);
    dict.WriteDict(aStream, aAssumedOffset);
    fOffsetCharset = dict.vOffsetCharset;
    fOffsetCharStrings = dict.vOffsetCharStrings;
    fOffsetPrivate = dict.vOffsetPrivate;
}

void TCFFFontEntry::SavePrivateDict(TStream& aStream)
{
    TCFFPrivateDICT(Parent(), this).SaveToStream(aStream);
}

int32_t TCFFFontEntry::MostCharStringsOffset(int32_t aAssumedOffset)
{
    // A trial size of 16,777,216 bytes. A DICT integer above 32,767 takes the five-byte form, so
    // offsets behind an INDEX this large are as long as they can get. SaveCharStrings replaces the
    // size with the measured one.
    fCharStringsSize = int64_t{1} << 24;
    TMemoryStream dict;
    SaveDictToStream(dict, aAssumedOffset);
    return fOffsetCharStrings;
}

void TCFFFontEntry::SaveCharStrings(TStream& aStream)
{
    // The size is the distance the position travels, so the INDEX has to be written forward from
    // here.
    const int64_t start = aStream.Position();
    fCharStrings->SaveToStream(aStream);
    fCharStringsSize = aStream.Position() - start;
}

void TCFFFontEntry::SaveToStream(TStream& aStream)
{
    if (!fSaveStreams) RaiseFontException(QStringLiteral("CFF font entry written before it was prepared"));
    const auto put = [&aStream](int32_t aOffset, TMemoryStream& aData) {
        // The offsets were computed for operands at least as long as the real ones, so
        // the data never starts before the stream's end.
        if (aStream.Position() > aOffset) RaiseFontException(QStringLiteral("CFF offsets computed too small"));
        // Gaps are filled in pieces of up to 64 bytes: a gap of 100 takes one of 64 and one of 36.
        static const char zeros[64] = {};
        while (aStream.Position() < aOffset)
            aStream.WriteBuffer(zeros, std::min<int64_t>(sizeof zeros, aOffset - aStream.Position()));
        aData.SetPosition(0);
        if (aData.Size() > 0) aStream.CopyFrom(aData, aData.Size());
    };
    put(fOffsetCharset, fSaveStreams->CharSetStream());
    // Behind the charset stands the CharStrings INDEX (SaveCharStrings), up to the
    // Private DICT.
    aStream.Seek(fOffsetCharStrings + fCharStringsSize, soBeginning);
    put(fOffsetPrivate, fSaveStreams->PrivateDictStream());
    // The local subroutines directly behind the Private DICT, where its Subrs points.
    if (fSubr->Count() > 0) aStream.CopyFrom(fSaveStreams->SubroutineStream(), 0);
}

TCFFSubroutines* TCFFFontEntry::GetSubroutinesForGlyph(int32_t aIndex)
{
    // FDSelect maps the glyph to a Font DICT: if it gives 2, the third Font DICT's subroutines are
    // used. A number beyond the FDArray raises EListError in GetItem.
    return &fFDArray->GetItem(fFDSelect->GetItem(aIndex))->SubRoutines();
}

void TCFFFontEntry::GetGlyphOutline(int32_t aIndex, const TStandardCodeToGlyphIndex& aStandardCodeToGlyph,
                                    TOutlineElements& aLayer)
{
    const TCFFIndexItem item = fCharStrings->Item(aIndex);
    fCharStrings->Clear();
    fCharStrings->SetLayer(&aLayer);
    // In a CID-keyed font the local subroutines depend on the glyph; otherwise the entry has one
    // set for all its glyphs.
    TCFFSubroutines* subroutines = fIsCID ? GetSubroutinesForGlyph(aIndex) : fSubr.get();
    fCharStrings->LoadGlyph(item.Data, item.Size, subroutines);
    fCharStrings->SetLayer(nullptr);
    if (!fCharStrings->IsComposite()) return;
    const int32_t codeA = fCharStrings->CompositeCharacterCodeA();
    const int32_t codeB = fCharStrings->CompositeCharacterCodeB();
    // Without a lookup function both indexes are -1, so a composite raises the same exception as
    // one whose glyphs are not in the font.
    const int32_t accent = aStandardCodeToGlyph ? aStandardCodeToGlyph(codeA) : -1;
    const int32_t base = aStandardCodeToGlyph ? aStandardCodeToGlyph(codeB) : -1;
    if (accent < 0 || base < 0)
        RaiseFontExceptionFmt(QStringLiteral("CFF - Can't create composite for encodings %d and %d."), {codeA, codeB});
    // The base comes first and gets no offset here; the accent, character code A, carries the
    // offset read from the charstring.
    TCompositeMember& baseMember = aLayer.AddComponent()->Component();
    baseMember.GlyphIndexOrg = static_cast<uint16_t>(base);
    TCompositeMember& accentMember = aLayer.AddComponent()->Component();
    accentMember.GlyphIndexOrg = static_cast<uint16_t>(accent);
    accentMember.offsetX = fCharStrings->CompositeCharacterCodeAOffsetX();
    accentMember.offsetY = fCharStrings->CompositeCharacterCodeAOffsetY();
}

// ---------------------------------------------------------------------------

TCFFFont::TCFFFont()
    : fNonStdStrings(std::make_unique<TCFFStringIndex>(this, nullptr)),
      fSubrsGlobal(std::make_unique<TCFFSubroutines>(this, nullptr))
{
}

TCFFFont::~TCFFFont() = default;

TCFFFontEntry* TCFFFont::Entries(int32_t aIndex) const
{
    if (aIndex < 0 || aIndex >= Count()) throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {aIndex}));
    return fFonts[static_cast<size_t>(aIndex)].get();
}

TCFFFontEntry* TCFFFont::AddEntry()
{
    fFonts.push_back(std::make_unique<TCFFFontEntry>(this));
    return fFonts.back().get();
}

QString TCFFFont::GetStringBySID(int32_t aSID) const
{
    if (aSID < 0) return QString();
    if (aSID < kCFFStandardStringCount) return CFFStandardStrings()[aSID];
    // SIDs continue after the standard strings: 390 is the last of those, 391 is String INDEX
    // entry 0 and 395 is entry 4.
    const int32_t index = aSID - kCFFStandardStringCount;
    return index < fNonStdStrings->Count() ? fNonStdStrings->Strings(index) : QString();
}

int32_t TCFFFont::SetStringBySID(const QString& aString)
{
    // Standard strings are looked up first, so they take no room in the String INDEX. The result
    // is the inverse of GetStringBySID: a text at position 4 of the INDEX yields 395.
    const int32_t standard = CFFStandardStringIndex(aString);
    if (standard >= 0) return standard;
    return kCFFStandardStringCount + fNonStdStrings->AddUnique(aString);
}

void TCFFFont::LoadFromStream(TStream& aStream)
{
    TStreamHelper helper(aStream);
    if (helper.Remaining() < 4) throw Exception(QStringLiteral("Invalid CFF header"));
    const uint8_t major = helper.ReadUInt8();
    helper.ReadUInt8();  // minor
    const uint8_t hdrSize = helper.ReadUInt8();
    const uint8_t offSize = helper.ReadUInt8();
    if (major > 1 || hdrSize < 4 || offSize > 4) throw Exception(QStringLiteral("Invalid CFF header"));
    // Four header bytes are already consumed, so the data's full length is what remains plus 4.
    if (hdrSize > helper.Remaining() + 4) throw Exception(QStringLiteral("Invalid CFF header"));
    // The Subrs INDEXes of this data are shared and counted while it is read.
    struct TForgetSubroutinesRead {
        TCFFFont& Font;
        // Forgetting at both ends keeps offsets of one font's data from matching in another's, and
        // the destructor also runs when reading raises.
        explicit TForgetSubroutinesRead(TCFFFont& aFont) : Font(aFont) { Forget(); }
        ~TForgetSubroutinesRead() { Forget(); }
        void Forget()
        {
            Font.fLocalSubroutines.clear();
            Font.fLocalSubroutineBytes = 0;
        }
    } forget(*this);
    // Skips header bytes beyond the four known ones, for example two when hdrSize is 6.
    aStream.Seek(hdrSize - 4, soCurrent);

    // The four INDEXes follow one another without offsets, each starting where the one before
    // ended, so the order of these reads is fixed. The strings must also be in place before the
    // entry is read, since a DICT names its texts by SID.
    TCFFStringIndex names(this, nullptr);
    names.InitForLoading();
    names.LoadFromStream(aStream);
    TCFFTopDictIndex topDicts(this, nullptr);
    topDicts.LoadFromStream(aStream);
    fNonStdStrings->InitForLoading();
    fNonStdStrings->LoadFromStream(aStream);
    fSubrsGlobal->LoadFromStream(aStream);
    if (names.Count() != topDicts.Count())
        throw Exception(QStringLiteral("Invalid CFF data, name index count does not match top dictionary count"));
    // Further fonts are passed over, and an empty Name INDEX adds no entry.
    if (names.Count() > 0) {
        TCFFFontEntry* entry = AddEntry();
        entry->SetName(names.Strings(0));
        const TCFFIndexItem item = topDicts.Item(0);
        TPointerStream dict(item.Data, item.Size);
        entry->LoadFromStream(aStream, dict);
    }
    // The bias depends on the charstring type, which is known only after the entry's Top DICT has
    // been read.
    if (Count() > 0) fSubrsGlobal->CalculateBias(fFonts[0]->CharStringType());
}

std::shared_ptr<TCFFSubroutines> TCFFFont::LocalSubroutinesAt(TStream& aStream, int64_t aOffset, TCFFFontEntry& aEntry)
{
    if (aOffset < 0 || aOffset > aStream.Size())
        RaiseFontExceptionFmt(QStringLiteral("CFF Subrs offset %d lies outside its data"), {aOffset});
    const auto found = fLocalSubroutines.find(aOffset);
    // The shared object was made for the entry that asked first, and its bias comes from that
    // entry's charstring type. A repeated offset adds nothing to the byte count.
    if (found != fLocalSubroutines.end()) return found->second;
    aStream.SetPosition(aOffset);
    // LoadFromStream below reads without another seek, so MeasureIndex has to leave the stream at
    // aOffset.
    const int64_t size = TAbstractCFFIndex::MeasureIndex(aStream);
    // With 10,000 bytes of data, an INDEX of 6,000 bytes passes, and a second of 5,000 at another
    // offset raises, because 11,000 bytes cannot fit without overlap.
    if (fLocalSubroutineBytes + size > aStream.Size())
        RaiseFontExceptionFmt(QStringLiteral("CFF Subrs INDEX at offset %d overlaps the subroutines read before"),
                              {aOffset});
    fLocalSubroutineBytes += size;
    auto subroutines = std::make_shared<TCFFSubroutines>(this, &aEntry);
    subroutines->LoadFromStream(aStream);
    subroutines->CalculateBias(aEntry.CharStringType());
    // Entered only after a complete read, so an INDEX that raised is not handed out later.
    fLocalSubroutines.emplace(aOffset, subroutines);
    return subroutines;
}

void TCFFFont::SaveSharedIndexes()
{
    // Needs the streams SaveToStream creates, and has to follow PrepareForSave, which may still
    // add strings.
    fSaveStreams->Clear();
    fNonStdStrings->SaveToStream(fSaveStreams->NonStdStringStream());
    fSubrsGlobal->SaveToStream(fSaveStreams->SubrsGlobalStream());
    fSaveStreams->Rewind();
}

void TCFFFont::SaveToStream(TStream& aStream)
{
    if (Count() != 1) throw Exception(QStringLiteral("OpenType fonts with CFF based outlines require exactly one font!"));
    // Drops the shared streams on every way out, exceptions included; the entry keeps its own.
    struct TReset {
        std::unique_ptr<TCFFFontSaveStreams>& Streams;
        ~TReset() { Streams.reset(); }
    } reset{fSaveStreams};
    TCFFFontEntry& entry = *fFonts[0];
    TStreamHelper helper(aStream);
    // Major version 1, minor 0, a header of 4 bytes and an offset size of 4.
    for (const uint32_t b : {1u, 0u, 4u, 4u}) helper.WriteUInt8(b);

    TCFFStringIndex names(this, nullptr);
    names.AddUnique(FilterPostScriptName(entry.Name()));
    names.SaveToStream(aStream);

    fSaveStreams = std::make_unique<TCFFFontSaveStreams>();
    entry.PrepareForSave();
    SaveSharedIndexes();

    // The CharStrings INDEX, by far the largest part, is encoded straight into aStream
    // instead of into a stream of its own that is copied afterwards. The Top DICT before
    // it needs its size, so it is written first, where it starts at the latest, and moved
    // down to its place once the Top DICT is made; the Top DICT, String and Global Subr
    // INDEXes and the charset then go before it.
    const int64_t sizeBefore = aStream.Size();
    // Stream positions serve as CFF offsets from here on, so the font has to begin at position 0
    // of aStream.
    const int64_t assumedOffset = aStream.Position();
    const int64_t latest = entry.MostCharStringsOffset(static_cast<int32_t>(assumedOffset));
    aStream.Seek(latest, soBeginning);
    entry.SaveCharStrings(aStream);
    TCFFTopDictIndex topDicts(this, nullptr);
    TMemoryStream dict;
    // The measured size is now known, so this run gives the real offsets. The DICT goes to memory
    // first because its INDEX needs the finished item.
    entry.SaveDictToStream(dict, static_cast<int32_t>(assumedOffset));
    topDicts.AddItem(dict.Memory(), dict.Size());
    if (entry.OffsetCharStrings() > latest) RaiseFontException(QStringLiteral("CFF offsets computed too small"));
    // If the latest start was 900, the real one is 890 and the INDEX has 5,000 bytes, then bytes
    // 900 to 5,899 move to 890 to 5,889. This must precede the writes below, which fill the room
    // in front of it.
    MoveStreamBytesDown(aStream, latest, entry.OffsetCharStrings(), entry.CharStringsSize());
    aStream.Seek(assumedOffset, soBeginning);
    topDicts.SaveToStream(aStream);

    fSaveStreams->Rewind();
    aStream.CopyFrom(fSaveStreams->NonStdStringStream(), 0);
    aStream.CopyFrom(fSaveStreams->SubrsGlobalStream(), 0);
    entry.SaveToStream(aStream);
    // What the INDEX left behind its place when it moved down is cut off, in a stream
    // that ended before the font.
    const int64_t end = aStream.Position();
    // In a stream that was empty before, a font ending at 5,000 with 10 bytes left behind it is
    // cut from 5,010 to 5,000. A stream that already held 8,000 bytes keeps that length.
    if (aStream.Size() > std::max(sizeBefore, end)) aStream.SetSize(std::max(sizeBefore, end));
}

} // namespace vellumite
