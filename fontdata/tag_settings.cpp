/*
 * Keeps an ordered list of coloured tags and the single tag that refers to it by index or carries
 * its own colour. Tag objects hold only a type and a data word, so the colour of an indexed tag is
 * looked up in the list each time and follows later edits. Setters on a tag object notify only on
 * a real change, while in the list only Assign notifies. Both have a binary form whose read order
 * must match the write order.
 */
#include "fontdata/tag_settings.h"

#include <climits>

#include "fontdata/stream_helper.h"
#include "foundation/colors.h"
#include "platform/read_error.h"

namespace vellumite {

// The order matters: DefaultIndex returns a position in this table, and Reset fills the list in
// the same order.
const TTagRecord TTagSettings::DefaultTags[5] = {
    {0xFFFF6666, "Important"}, {0xFFFFC066, "Incomplete"}, {0xFF99FF9A, "Completed"},
    {0xFFCD99FF, "Review"},    {0xFF99FEFF, "Workspace"},
};

const TTagRecord TTagSettings::GlyphColorTags[12] = {
    {0xFFE1683F, "Red"},        {0xFFFDB149, "Orange"},     {0xFFB8955C, "Brown"},
    {0xFFF9EB33, "Yellow"},     {0xFFBCF581, "Light Green"}, {0xFF3BA73B, "Dark Green"},
    {0xFF3FADFB, "Cyan"},       {0xFF335CE6, "Blue"},       {0xFF9945D4, "Purple"},
    {0xFFFB7DBC, "Pink"},       {0xFFCCCCCC, "Light Gray"}, {0xFF666666, "Dark Gray"},
};

// Order matters here too, since ColorNameOf lets a later match replace an earlier one. Names
// repeat, so a name does not identify a row.
const TColorEntry ColorNames[17] = {
    {0x009999FF, "Red"},     {0x00FF999A, "Blue"},   {0x0099FF9A, "Light Green"}, {0x00CD99FF, "Orchid"},
    {0x00FFFF99, "Cyan"},    {0x00FFCD99, "Cyan"},   {0x00FD99FF, "Magenta"},     {0x0099FEFF, "Yellow"},
    {0x0099CCFF, "Orange"},  {0x0099FFCD, "Sulu"},   {0x00CDFF99, "Aquamarine"},  {0x00CC99FF, "Rose"},
    {0x0000FFF7, "Yellow"},  {0x00C91780, "Purple"}, {0x00AB5CFA, "Pink"},        {0x0061F2AB, "Green"},
    {0x00404040, "Dark Gray"},
};

QString ColorNameOf(TAlphaColor aColor) {
    // ARGB to a window-system colour: red into the low byte, alpha dropped.
    const TColor rgb = static_cast<TColor>(SwapRedBlue(aColor));
    // The scan does not stop at a hit: the last row within distance 32 supplies the name, even if
    // an earlier row is nearer.
    const char* name = nullptr;
    for (const TColorEntry& e : ColorNames)
        if (ColorDistance(rgb, static_cast<TColor>(e.Color)) <= 32) name = e.Name;
    return name ? QString::fromLatin1(name) : QString();
}

// --- TTagEntry ---------------------------------------------------------------

int32_t TTagEntry::DefaultIndex() const {
    // The match is on the full ARGB value, alpha included; the description plays no part, so a
    // renamed default tag still gets its index.
    for (int32_t i = 0; i < 5; ++i)
        if (TTagSettings::DefaultTags[i].TagColor == fTagColor) return i;
    return -1;
}

// --- TTagSettings ------------------------------------------------------------

TTagSettings::TTagSettings() { Reset(); }

// Replaces the whole list, so pointers to earlier entries become invalid. The count must not
// exceed the table's length.
void TTagSettings::AddRecords(const TTagRecord* records, int count) {
    Clear();
    for (int i = 0; i < count; ++i) {
        TTagEntry* e = AddTag();
        e->SetTagColor(records[i].TagColor);
        e->SetTagDescription(QString::fromLatin1(records[i].TagDescription));
    }
}

void TTagSettings::Reset() { AddRecords(DefaultTags, 5); }

void TTagSettings::InitGlyphs() { AddRecords(GlyphColorTags, 12); }

TTagEntry* TTagSettings::AddTag() {
    auto entry = std::make_unique<TTagEntry>();
    // The raw pointer is taken before the move empties the unique_ptr. The list owns the entry, so
    // callers must not delete it.
    TTagEntry* raw = entry.get();
    Add(std::move(entry));
    return raw;
}

void TTagSettings::Assign(const TTagSettings& aSettings) {
    // Without this test, assigning a list to itself would clear the source before it is copied.
    // The change event fires in both cases, and the handler itself is not copied.
    if (&aSettings != this) {
        Clear();
        for (const auto& src : aSettings) {
            TTagEntry* e = AddTag();
            e->SetTagColor(src->TagColor());
            e->SetTagDescription(src->TagDescription());
        }
    }
    DoChange();
}

void TTagSettings::DoChange() {
    if (fOnChange) fOnChange(this);
}

// Appending here does not fire OnChange; a caller that needs the event must raise it by other
// means.
int32_t TTagSettings::ForceColor(TAlphaColor aColor) {
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i)->TagColor() == aColor) return i;
    TTagEntry* e = AddTag();
    e->SetTagColor(aColor);
    // The entry is already in the list at this point, so the fallback text carries its own index:
    // a sixth entry with no near colour name becomes "Tag 5".
    e->SetTagDescription(DescriptionForColor(aColor));
    return Count() - 1;
}

QString TTagSettings::DescriptionForColor(TAlphaColor aColor) const {
    const QString name = ColorNameOf(aColor);
    if (!name.isEmpty()) return name;
    return QStringLiteral("Tag ") + QString::number(Count() - 1);
}

TAlphaColor TTagSettings::TagColor(int32_t aTagIndex) const {
    return ValidIndex(aTagIndex) ? Items(aTagIndex)->TagColor() : 0;
}

// Item indexes are stored, not computed, so they need this call after entries are added, removed
// or moved.
void TTagSettings::RebuildIds() {
    for (int32_t i = 0; i < Count(); ++i) Items(i)->SetItemIndex(i);
}

void TTagSettings::LoadFromStream(TStream& aStream) {
    // The old list goes first, so a read that fails later does not bring it back.
    Clear();
    int32_t version = 0;
    aStream.ReadBuffer(&version, 4);
    // Another version leaves the stream just behind the version field; the rest of that data is
    // not skipped.
    if (version != 1) return;
    TStreamHelper h(aStream);
    const int32_t count = h.ReadInteger();
    // Every tag takes at least eight bytes (colour and an empty description).
    if (count < 0 || static_cast<int64_t>(count) * 8 > h.Remaining())
        RaiseStreamReadError();
    for (int32_t i = 0; i < count; ++i) {
        TTagEntry* e = AddTag();
        e->SetTagColor(h.ReadCardinal());
        e->SetTagDescription(h.ReadString());
    }
}

void TTagSettings::SaveToStream(TStream& aStream) const {
    TStreamHelper h(aStream);
    h.WriteInteger(1);
    h.WriteInteger(Count());
    for (const auto& e : *this) {
        h.WriteCardinal(e->TagColor());
        h.WriteString(e->TagDescription());
    }
}

// --- TTagObject --------------------------------------------------------------

TTagObject::TTagObject(TTagSettings* aTags) : fTags(aTags) {}

void TTagObject::DoChange() {
    if (fOnChange) fOnChange(this);
}

// The data word stays as it was, so a change of type alone can give old data a new meaning.
void TTagObject::SetTagType(TTagType v) {
    if (v == fTagType) return;
    fTagType = v;
    DoChange();
}

void TTagObject::SetTagData(uint32_t v) {
    if (v == fTagData) return;
    fTagData = v;
    DoChange();
}

TAlphaColor TTagObject::GetTagColor() const {
    switch (fTagType) {
    case ttCustom: return fTagData;
    case ttIndex: {
        // Data above INT32_MAX would turn into a negative index in the cast; a smaller index
        // beyond the list yields 0 from the list itself.
        if (!fTags || fTagData > static_cast<uint32_t>(INT32_MAX)) return 0;
        return fTags->TagColor(static_cast<int32_t>(fTagData));
    }
    default: return 0;
    }
}

void TTagObject::SetTagColor(TAlphaColor c) {
    // Two setters run, so listeners may be called twice, and the first call sees the new type with
    // the old data.
    SetTagType(ttCustom);
    SetTagData(c);
}

int32_t TTagObject::GetTagIndex() const { return fTagType == ttIndex ? static_cast<int32_t>(fTagData) : -1; }

void TTagObject::SetTagIndex(int32_t i) {
    // Clearing the tag leaves the old data word in place; GetTagColor and EqualsEx ignore it for
    // an untagged object.
    if (i < 0) {
        SetTagType(ttNone);
        return;
    }
    SetTagType(ttIndex);
    SetTagData(static_cast<uint32_t>(i));
}

// Colour 0 means no colour, so an index past the end of the list counts as not available.
bool TTagObject::GetAvailable() const { return fTagType != ttNone && GetTagColor() != 0; }

void TTagObject::Assign(const TTagObject& aSource) {
    // Only type and data are copied. The list and handler stay, so an index is resolved against
    // this object's own list, and the event fires once at most.
    if (fTagType == aSource.fTagType && fTagData == aSource.fTagData) return;
    fTagType = aSource.fTagType;
    fTagData = aSource.fTagData;
    DoChange();
}

bool TTagObject::EqualsEx(const TTagObject& aTagObject) const {
    if (fTagType == ttNone && aTagObject.fTagType == ttNone) return true;
    // Custom tags do not compare equal here, even with the same colour.
    return fTagType == ttIndex && aTagObject.fTagType == ttIndex && fTagData == aTagObject.fTagData;
}

void TTagObject::LoadFromStream(TStream& aStream) {
    TStreamHelper h(aStream);
    // Both fields are read before either is set, so a read that raises leaves the tag unchanged.
    const uint16_t type = h.ReadWord();
    const uint32_t data = h.ReadCardinal();
    SetTagType(type <= ttIndex ? static_cast<TTagType>(type) : ttNone);
    SetTagData(data);
}

const TTagObject& TTagObject::Untagged() {
    static const TTagObject none(nullptr);
    return none;
}

void TTagObject::LoadFromStream(TStream& aStream, TTagObject* aTag, const std::function<TTagObject&()>& aMake) {
    // A record without a list is enough, as only its type and data are used.
    TTagObject record(nullptr);
    record.LoadFromStream(aStream);
    CopyRecord(record, aTag, aMake);
}

void TTagObject::CopyRecord(const TTagObject& aSource, TTagObject* aTag, const std::function<TTagObject&()>& aMake) {
    if (!aTag) {
        // An untagged record with nonzero data still makes an object, so that the data survives a
        // later save.
        if (aSource.fTagType == ttNone && aSource.fTagData == 0) return;
        aTag = &aMake();
    }
    aTag->SetTagType(aSource.fTagType);
    aTag->SetTagData(aSource.fTagData);
}

void TTagObject::SaveToStream(TStream& aStream) const {
    TStreamHelper h(aStream);
    h.WriteWord(fTagType);
    h.WriteCardinal(fTagData);
}

} // namespace vellumite
