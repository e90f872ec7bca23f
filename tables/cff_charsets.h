#pragma once
// The glyph names of a CFF font (charset), its encoding (read as a format byte only)
// and the FD index of every glyph of a CID-keyed font (FDSelect). Every count is
// checked against the bytes that are really there before it is followed.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "tables/cff_numbers_index.h"

namespace vellumite {

class TCFFCharset : public TCFFObject {
public:
    using TCFFObject::TCFFObject;
    int32_t Count() const { return static_cast<int32_t>(fGlyphNames.size()); }
    // The empty text outside 0..Count-1.
    QString GetGlyphName(int32_t aIndex) const;
    QString Names(int32_t aIndex) const { return GetGlyphName(aIndex); }
    // EListError outside 0..Count-1.
    void SetGlyphName(int32_t aIndex, const QString& aName);
    void Add(const QString& aValue) { fGlyphNames << aValue; }
    void Clear() override { fGlyphNames.clear(); }
    // Formats 0, 1 and 2 for the entry's glyph count; ".notdef" names glyph 0.
    void LoadFromStream(TStream& aStream) override;
    // Format 0 with the SID of every name after the first.
    void SaveToStream(TStream& aStream) override;

private:
    QStringList fGlyphNames;
};

class TCFFEncoding : public TCFFObject {
public:
    using TCFFObject::TCFFObject;
    void LoadFromStream(TStream& aStream) override;
    // Format 0 without codes.
    void SaveToStream(TStream& aStream) override;
};

class TCFFFDSelect : public TCFFObject {
public:
    using TCFFObject::TCFFObject;
    int32_t Count() const { return static_cast<int32_t>(fEntries.size()); }
    // EListError outside 0..Count-1.
    int32_t GetItem(int32_t aIndex) const;
    int32_t Items(int32_t aIndex) const { return GetItem(aIndex); }
    void Clear() override { fEntries.clear(); }
    // Formats 0 and 3; Exception "Unsupported FDSelect format!" for others.
    void LoadFromStream(TStream& aStream) override;
    // CID-keyed fonts are not written: nothing.
    void SaveToStream(TStream&) override {}

private:
    std::vector<int32_t> fEntries;
};

} // namespace vellumite
