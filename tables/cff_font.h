#pragma once
// A CFF FontSet as the program holds it: the font entries with their values, the
// String INDEX and the Global Subr INDEX. Reading keeps the first font of any CFF
// version 1 FontSet; writing lays out a FontSet of exactly one font whose offsets are
// computed before the data they point to is written, the CharStrings INDEX first (see
// TCFFFont::SaveToStream).

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "fontdata/font_data_types.h"
#include "tables/cff_charsets.h"
#include "tables/cff_charstring_decoder.h"
#include "tables/cff_charstring_encoder.h"
#include "tables/cff_dicts.h"
#include "tables/cff_numbers_index.h"

namespace vellumite {

class TOutlineElements;

// A stream that takes everything and keeps nothing: Read and Seek answer -1 (so its
// position and size read as -1), Write accepts every byte, so that writers checking
// the count written run against it without effect.
class TDevNullStream : public TStream {
public:
    int64_t Read(void*, int64_t) override { return -1; }
    int64_t Write(const void*, int64_t count) override { return count; }
    int64_t Seek(int64_t, TSeekOrigin) override { return -1; }
};

class TCFFFontEntrySaveStreams : public TObjectEx {
public:
    TMemoryStream& CharSetStream() const { return *fCharSet; }
    TMemoryStream& EncodingStream() const { return *fEncoding; }
    TMemoryStream& SubroutineStream() const { return *fSubroutines; }
    TMemoryStream& PrivateDictStream() const { return *fPrivateDict; }
    void Clear();
    void Rewind();

private:
    std::unique_ptr<TMemoryStream> fCharSet = std::make_unique<TMemoryStream>();
    std::unique_ptr<TMemoryStream> fEncoding = std::make_unique<TMemoryStream>();
    std::unique_ptr<TMemoryStream> fSubroutines = std::make_unique<TMemoryStream>();
    std::unique_ptr<TMemoryStream> fPrivateDict = std::make_unique<TMemoryStream>();
};

class TCFFFontSaveStreams {
public:
    TMemoryStream& NonStdStringStream() const { return *fNonStdStrings; }
    TMemoryStream& SubrsGlobalStream() const { return *fSubrsGlobal; }
    void Clear();
    void Rewind();

private:
    std::unique_ptr<TMemoryStream> fNonStdStrings = std::make_unique<TMemoryStream>();
    std::unique_ptr<TMemoryStream> fSubrsGlobal = std::make_unique<TMemoryStream>();
};

// The glyph index of an Adobe StandardEncoding code (through the font's cmap), -1 when
// the font has no such glyph. Used for the accented-character form of endchar.
using TStandardCodeToGlyphIndex = std::function<int32_t(int32_t aCode)>;

// The values of one font (or, in a CID-keyed font, of one Font DICT).
class TCFFFontEntry : public TCFFObject {
public:
    // aIsFontDict: a Font DICT of an FDArray, which points to no further tables.
    explicit TCFFFontEntry(TCFFFont* aParent, bool aIsFontDict = false);
    ~TCFFFontEntry() override;

    bool IsFontDict() const { return fIsFontDict; }
    // True once the entry was read from a font.
    bool Loaded() const { return fLoaded; }

    double BlueScale() const { return fBlueScale; }
    void SetBlueScale(double v) { fBlueScale = v; }
    double BlueShift() const { return fBlueShift; }
    void SetBlueShift(double v) { fBlueShift = v; }
    double BlueFuzz() const { return fBlueFuzz; }
    void SetBlueFuzz(double v) { fBlueFuzz = v; }
    double ExpansionFactor() const { return fExpansionFactor; }
    void SetExpansionFactor(double v) { fExpansionFactor = v; }
    TCFFCharset& CharSet() const { return *fCharSet; }
    TCFFCharStrings& CharStrings() const { return *fCharStrings; }
    TCFFEncoding& Encoding() const { return *fEncoding; }
    TCFFFDSelect& FDSelect() const { return *fFDSelect; }
    TCFFFDArray& FDArray() const { return *fFDArray; }
    TCFFSubroutines& SubRoutines() const { return *fSubr; }
    // Font DICTs whose Private DICTs point at the same Subrs INDEX hold one object.
    const std::shared_ptr<TCFFSubroutines>& SharedSubRoutines() const { return fSubr; }
    void SetSubRoutines(std::shared_ptr<TCFFSubroutines> v) { fSubr = std::move(v); }
    int32_t CharStringType() const { return fCharStringType; }
    void SetCharStringType(int32_t v) { fCharStringType = v; }
    const QString& Copyright() const { return fCopyright; }
    void SetCopyright(const QString& v) { fCopyright = v; }
    int32_t DefaultWidthX() const { return fDefaultWidthX; }
    void SetDefaultWidthX(int32_t v) { fDefaultWidthX = v; }
    int32_t NominalWidthX() const { return fNominalWidthX; }
    void SetNominalWidthX(int32_t v) { fNominalWidthX = v; }
    bool IsCIDFont() const { return fIsCID; }
    void SetIsCIDFont(bool v) { fIsCID = v; }
    const QString& FamilyName() const { return fFamilyName; }
    void SetFamilyName(const QString& v) { fFamilyName = v; }
    const QString& Name() const { return fFontName; }
    void SetName(const QString& v) { fFontName = v; }
    const TRect& FontBBox() const { return fFontBBox; }
    void SetFontBBox(const TRect& v) { fFontBBox = v; }
    bool ForceBold() const { return fForceBold; }
    void SetForceBold(bool v) { fForceBold = v; }
    const QString& FullFontName() const { return fFullFontName; }
    void SetFullFontName(const QString& v) { fFullFontName = v; }
    const QString& Version() const { return fVersion; }
    void SetVersion(const QString& v) { fVersion = v; }
    int32_t UnderlinePosition() const { return fUnderlinePosition; }
    void SetUnderlinePosition(int32_t v) { fUnderlinePosition = v; }
    int32_t UnderlineThickness() const { return fUnderlineThickness; }
    void SetUnderlineThickness(int32_t v) { fUnderlineThickness = v; }
    const QString& Weight() const { return fWeight; }
    void SetWeight(const QString& v) { fWeight = v; }
    // The glyphs written as charstrings (in place of the font document); not owned.
    TCFFGlyphSource* GlyphSource() const { return fGlyphSource; }
    void SetGlyphSource(TCFFGlyphSource* v) { fGlyphSource = v; }
    const TCFFFontEntrySaveStreams* SaveStreams() const { return fSaveStreams.get(); }
    int32_t GlyphCount() const { return fCharStrings->Count(); }
    int32_t OffsetCharset() const { return fOffsetCharset; }
    int32_t OffsetCharStrings() const { return fOffsetCharStrings; }
    int32_t OffsetPrivate() const { return fOffsetPrivate; }

    // After reading: the glyph transform (the FontMatrix times units per em); for
    // writing: the FontMatrix itself. The identity at creation.
    TCM Matrix2;

    // aFontStream: the whole CFF data; aDictStream: the bytes of the Top DICT.
    void LoadFromStream(TStream& aFontStream, TStream& aDictStream);
    void LoadFromStream(TStream&) override {}
    // The charset, local subroutines, Private DICT and the strings of the Top DICT, each
    // into a stream of its own.
    void PrepareForSave();
    void SaveDictToStream(TStream& aStream, int32_t aAssumedOffset);
    void SavePrivateDict(TStream& aStream);
    // Where the CharStrings INDEX starts at the latest: where the Top DICT, written at
    // aAssumedOffset, puts it when the INDEX is large enough for every offset behind it
    // to take its longest form.
    int32_t MostCharStringsOffset(int32_t aAssumedOffset);
    // The CharStrings INDEX at aStream's position; its size is kept for the Top DICT.
    void SaveCharStrings(TStream& aStream);
    int64_t CharStringsSize() const { return fCharStringsSize; }
    // The charset at its offset (the bytes skipped before it are zeros), then, behind the
    // CharStrings INDEX that SaveCharStrings put in its place, the Private DICT and the
    // local subroutines.
    void SaveToStream(TStream& aStream) override;

    // Decodes glyph aIndex into aLayer; components of the accented-character form are
    // found through aStandardCodeToGlyph. Raises on a damaged charstring.
    void GetGlyphOutline(int32_t aIndex, const TStandardCodeToGlyphIndex& aStandardCodeToGlyph,
                         TOutlineElements& aLayer);
    // The local subroutines of glyph aIndex in a CID-keyed font.
    TCFFSubroutines* GetSubroutinesForGlyph(int32_t aIndex);

private:
    bool fIsFontDict;
    bool fLoaded = false;
    double fBlueScale = 0.039625;
    double fBlueShift = 7;
    double fBlueFuzz = 1;
    double fExpansionFactor = 0.06;
    std::unique_ptr<TCFFCharset> fCharSet;
    std::unique_ptr<TCFFCharStrings> fCharStrings;
    std::unique_ptr<TCFFEncoding> fEncoding;
    std::unique_ptr<TCFFFDSelect> fFDSelect;
    std::unique_ptr<TCFFFDArray> fFDArray;
    std::shared_ptr<TCFFSubroutines> fSubr;
    std::unique_ptr<TCFFFontEntrySaveStreams> fSaveStreams;
    int32_t fCharStringType = 2;
    QString fCopyright;
    int32_t fDefaultWidthX = 0;
    int32_t fNominalWidthX = 0;
    bool fIsCID = false;
    QString fFamilyName;
    QString fFontName;
    TRect fFontBBox;
    bool fForceBold = false;
    QString fFullFontName;
    QString fVersion;
    int32_t fUnderlinePosition = -100;
    int32_t fUnderlineThickness = 50;
    QString fWeight;
    TCFFGlyphSource* fGlyphSource = nullptr;
    int32_t fOffsetCharset = 0;
    int32_t fOffsetCharStrings = 0;
    int32_t fOffsetPrivate = 0;
    int64_t fCharStringsSize = 0;
};

class TCFFFont : public TObjectEx {
public:
    TCFFFont();
    ~TCFFFont() override;
    TCFFFont(const TCFFFont&) = delete;
    TCFFFont& operator=(const TCFFFont&) = delete;

    int32_t Count() const { return static_cast<int32_t>(fFonts.size()); }
    // EListError outside 0..Count-1.
    TCFFFontEntry* Entries(int32_t aIndex) const;
    TCFFFontEntry* AddEntry();
    // Removes the entries; the String INDEX and the Global Subrs stay.
    void Clear() { fFonts.clear(); }

    TCFFStringIndex& NonStdStrings() const { return *fNonStdStrings; }
    TCFFSubroutines& SubrsGlobal() const { return *fSubrsGlobal; }
    const TCFFFontSaveStreams* SaveStreams() const { return fSaveStreams.get(); }
    int32_t UnitsPerEm() const { return fUnitsPerEm; }
    void SetUnitsPerEm(int32_t v) { fUnitsPerEm = v; }
    // Keeps the glyphs an entry encodes (a view of a font document) as long as the font.
    void KeepGlyphSource(std::unique_ptr<TCFFGlyphSource> aGlyphs) { fGlyphSource = std::move(aGlyphs); }

    // The standard string of SIDs 0..390, the String INDEX entry SID - 391 above, and
    // the empty text for a negative SID or one beyond the String INDEX.
    QString GetStringBySID(int32_t aSID) const;
    // The standard string's SID, or 391 plus the text's position in the String INDEX
    // (added when new).
    int32_t SetStringBySID(const QString& aString);

    // Exception "Invalid CFF header" and "Invalid CFF data, name index count does not
    // match top dictionary count"; INDEX, DICT and stack errors raise FontException.
    void LoadFromStream(TStream& aStream);
    // Exception "OpenType fonts with CFF based outlines require exactly one font!"
    // unless exactly one entry is held.
    void SaveToStream(TStream& aStream);
    void SaveSharedIndexes();

    // The local subroutines of the Subrs INDEX at aOffset of aStream (the whole CFF
    // data), read for aEntry. An INDEX read before at the same offset is shared rather
    // than read again; the INDEXes read in all may not hold more bytes than the data
    // does (FontException), so that Font DICTs pointing at overlapping INDEXes cannot
    // make the reader copy the same bytes thousands of times.
    std::shared_ptr<TCFFSubroutines> LocalSubroutinesAt(TStream& aStream, int64_t aOffset, TCFFFontEntry& aEntry);

private:
    std::vector<std::unique_ptr<TCFFFontEntry>> fFonts;
    std::unique_ptr<TCFFStringIndex> fNonStdStrings;
    std::unique_ptr<TCFFSubroutines> fSubrsGlobal;
    std::unique_ptr<TCFFFontSaveStreams> fSaveStreams;
    int32_t fUnitsPerEm = 1000;
    std::unique_ptr<TCFFGlyphSource> fGlyphSource;
    // The local Subrs INDEXes read from the data being loaded, by offset, and their bytes.
    std::map<int64_t, std::shared_ptr<TCFFSubroutines>> fLocalSubroutines;
    int64_t fLocalSubroutineBytes = 0;
};

} // namespace vellumite
