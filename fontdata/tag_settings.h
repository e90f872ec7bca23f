#pragma once
// Coloured tags: the font's list of tags (such as "Important" or "Review") and the
// tag a glyph or layer carries, either a reference to an entry of that list or a
// colour of its own.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "fontdata/font_data_types.h"
#include "foundation/exceptions.h"
#include "platform/genericlist.h"
#include "platform/streams.h"

namespace vellumite {

class TTagEntry : public TObjectEx {
public:
    TTagEntry() = default;

    TAlphaColor TagColor() const { return fTagColor; }
    void SetTagColor(TAlphaColor v) { fTagColor = v; }
    const QString& TagDescription() const { return fTagDescription; }
    void SetTagDescription(const QString& v) { fTagDescription = v; }
    int32_t ItemIndex() const { return fItemIndex; }
    void SetItemIndex(int32_t v) { fItemIndex = v; }

    // The index 0..4 of the default tag with this entry's colour, -1 when none.
    int32_t DefaultIndex() const;

private:
    TAlphaColor fTagColor = 0;
    QString fTagDescription;
    int32_t fItemIndex = -1;
};

// One row of the built-in tag tables.
struct TTagRecord {
    TAlphaColor TagColor;
    const char* TagDescription;
};

// One row of the colour-name table; Color is a window-system colour (red in the
// low byte).
struct TColorEntry {
    uint32_t Color;
    const char* Name;
};

class TTagSettings;
using TOnTagSettingsChanged = std::function<void(TTagSettings*)>;

// The font's tag list; owns its entries.
class TTagSettings : public TObjectList<TTagEntry> {
public:
    // Starts with the five default tags.
    TTagSettings();

    const TOnTagSettingsChanged& OnChange() const { return fOnChange; }
    void SetOnChange(TOnTagSettingsChanged v) { fOnChange = std::move(v); }

    // The five default tags; neither this nor InitGlyphs fires OnChange.
    void Reset();
    // The twelve colour tags.
    void InitGlyphs();
    TTagEntry* AddTag();
    // A copy of every entry, then OnChange.
    void Assign(const TTagSettings& aSettings);
    // The index of the first entry of that colour; appends one when there is none.
    int32_t ForceColor(TAlphaColor aColor);
    // The colour name within distance 32, else "Tag " and the newest index.
    QString DescriptionForColor(TAlphaColor aColor) const;
    // The entry's colour, 0 for an invalid index.
    TAlphaColor TagColor(int32_t aTagIndex) const;
    bool ValidIndex(int32_t aTagIndex) const { return aTagIndex >= 0 && aTagIndex < Count(); }
    void RebuildIds();

    // Version 1 only: a list of another version loads empty. Raises EReadError for
    // a cut-short version field or a count beyond the stream.
    void LoadFromStream(TStream& aStream);
    void SaveToStream(TStream& aStream) const;

    static const TTagRecord DefaultTags[5];
    static const TTagRecord GlyphColorTags[12];

protected:
    void DoChange();

private:
    void AddRecords(const TTagRecord* records, int count);
    TOnTagSettingsChanged fOnChange;
};

// The name of the closest listed colour within distance 32 (a later match wins),
// empty when none; aColor is an alpha colour (ARGB).
QString ColorNameOf(TAlphaColor aColor);
extern const TColorEntry ColorNames[17];

class TTagObject;
using TNotifyTagEvent = std::function<void(TTagObject*)>;

// The tag of one glyph or layer, bound to the font's tag list (not owned).
class TTagObject : public TObjectEx {
public:
    explicit TTagObject(TTagSettings* aTags);

    TTagType TagType() const { return fTagType; }
    void SetTagType(TTagType v);
    uint32_t TagData() const { return fTagData; }
    void SetTagData(uint32_t v);
    TAlphaColor GetTagColor() const;
    TAlphaColor TagColor() const { return GetTagColor(); }
    void SetTagColor(TAlphaColor c);
    int32_t GetTagIndex() const;
    int32_t TagIndex() const { return GetTagIndex(); }
    void SetTagIndex(int32_t i);
    bool GetAvailable() const;
    bool Available() const { return GetAvailable(); }
    TTagSettings* Tags() const { return fTags; }

    const TNotifyTagEvent& OnChange() const { return fOnChange; }
    void SetOnChange(TNotifyTagEvent v) { fOnChange = std::move(v); }

    void Assign(const TTagObject& aSource);
    // Both untagged, or both referring to the same tag index.
    bool EqualsEx(const TTagObject& aTagObject) const;

    // The type as a uint16 and the data as a uint32, little-endian. A type value
    // beyond ttIndex reads as ttNone.
    void LoadFromStream(TStream& aStream);
    void SaveToStream(TStream& aStream) const;

    // What an owner that has made no tag object of its own reads: no tag, no list.
    static const TTagObject& Untagged();
    // Reads a tag record for an owner that makes its tag object when first needed:
    // into aTag when there is one, else into the object aMake makes, which is made only
    // when the record holds more than no tag (LoadFromStream's changes either way).
    static void LoadFromStream(TStream& aStream, TTagObject* aTag, const std::function<TTagObject&()>& aMake);
    // The same with aSource's record, without passing it through a stream.
    static void CopyRecord(const TTagObject& aSource, TTagObject* aTag, const std::function<TTagObject&()>& aMake);

protected:
    void DoChange();

private:
    TTagSettings* fTags;
    TTagType fTagType = ttNone;
    uint32_t fTagData = 0;
    TNotifyTagEvent fOnChange;
};

} // namespace vellumite
