#pragma once
// The Top DICT and Private DICT of a CFF font entry, read and written, and the
// FDArray of a CID-keyed font (read only). The Top DICT writer computes the offsets
// of the charset, the CharStrings INDEX and the Private DICT in one pass from size
// classes, before the data they point to is written.

#include <cstdint>
#include <memory>
#include <vector>

#include "tables/cff_numbers_index.h"

namespace vellumite {

class TAbstractCFFDict : public TCFFObject {
public:
    using TCFFObject::TCFFObject;
    // aStream: the whole CFF data; aDictStream: the DICT's bytes.
    virtual void LoadFromStream(TStream& aStream, TStream& aDictStream) = 0;
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream&) override {}
    int32_t CalculateDictSize() const { return 0; }
};

class TCFFTopDICT : public TAbstractCFFDict {
public:
    using TAbstractCFFDict::TAbstractCFFDict;
    using TAbstractCFFDict::LoadFromStream;
    // Reads the DICT, then the CharStrings, FDArray, FDSelect and charset it points to.
    void LoadFromStream(TStream& aStream, TStream& aDictStream) override;
    // Writes the entry's Top DICT; aAssumedOffset is where the Top DICT INDEX begins.
    void WriteDict(TStream& aStream, int32_t aAssumedOffset);

    // The offsets read.
    int32_t OffsetCharSet() const { return fOffsetCharSet; }
    int32_t OffsetCharStrings() const { return fOffsetCharStrings; }
    int32_t OffsetFDArray() const { return fOffsetFDArray; }
    int32_t OffsetFDSelect() const { return fOffsetFDSelect; }

    int32_t vOffsetCharset = 0;
    int32_t vOffsetCharStrings = 0;
    int32_t vOffsetPrivate = 0;

private:
    TCFFTopDictOperator ReadOperator(TStream& aDictStream, TCFFOperandStack& aStack);
    void ProcessOperator(TCFFTopDictOperator aOperator, TStream& aStream, TCFFOperandStack& aStack);
    void LoadSubTables(TStream& aStream);

    int32_t fOffsetCharSet = 0;
    int32_t fOffsetCharStrings = 0;
    int32_t fOffsetFDArray = 0;
    int32_t fOffsetFDSelect = 0;
};

class TCFFPrivateDICT : public TAbstractCFFDict {
public:
    using TAbstractCFFDict::TAbstractCFFDict;
    // aStream positioned at the DICT; aDictStream its bytes.
    void LoadFromStream(TStream& aStream, TStream& aDictStream) override;
    void SaveToStream(TStream& aStream) override;

private:
    TCFFPrivateDictOperator ReadOperator(TStream& aDictStream, TCFFOperandStack& aStack);
    void ProcessOperator(TCFFPrivateDictOperator aOperator, TStream& aStream, TCFFOperandStack& aStack);

    int64_t fStartOfPrivateDict = 0;
};

// The Font DICTs of a CID-keyed font, one font entry each. Never written: it writes
// as an empty INDEX.
class TCFFFDArray : public TAbstractCFFIndex {
public:
    TCFFFDArray(TCFFFont* aParent, TCFFFontEntry* aEntry);
    ~TCFFFDArray() override;
    // EListError outside the entries read.
    TCFFFontEntry* GetItem(int32_t aIndex) const;
    TCFFFontEntry* Items(int32_t aIndex) const { return GetItem(aIndex); }
    int32_t EntryCount() const { return static_cast<int32_t>(fEntries.size()); }
    void Clear() override;
    void ReadItem(int32_t aIndex, TStream& aStream, int32_t aSize) override;
    // Exception "Not supported!".
    void WriteItem(int32_t aIndex, TStream& aStream) override;

private:
    std::vector<std::unique_ptr<TCFFFontEntry>> fEntries;
};

} // namespace vellumite
