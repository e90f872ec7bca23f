/*
 * Keeps anchor classes in list order, looks them up by name or position, and reads and writes them
 * as records. The item vector holds the order and the owned vector the lifetime, so a class can be
 * listed without being freed here. New classes pass through Append, which enters them in both. A
 * new class takes its position as id, but removal does not renumber, so RebuildIds must follow
 * before ids are used as positions. Both readers clear the list before reading, so one that fails
 * midway leaves the classes read so far.
 */
#include "fontdata/anchor_class_list.h"

#include <algorithm>
#include <iterator>

#include "fontdata/byte_cursor.h"
#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "fontdata/unicode_names.h"
#include "platform/exception.h"

namespace vellumite {

namespace {

const TNamedShortReadReport kClassListRecord("The anchor class list");

// A name of the older record: an LE uint32 length in UTF-16 units, then UTF-16LE.
QString ReadOlderName(TStream& aStream)
{
    TStreamHelper h(aStream);
    const uint32_t length = h.ReadCardinal();
    // Widening to 64 bits keeps the doubling from wrapping: a length of 0x80000000 would become 0
    // in 32 bits and pass. The test precedes the read, so a damaged length allocates nothing.
    if (int64_t(length) * 2 > h.Remaining())
        throw EReadError(QStringLiteral("The anchor class list ends before its %1 characters").arg(length));
    const QByteArray bytes = aStream.ReadBytes(int64_t(length) * 2);
    QString name(qsizetype(length), Qt::Uninitialized);
    // The bytes 41 00 give U+0041. The casts to uint8_t keep a byte of 0x80 or more from being
    // sign-extended into the other half.
    for (uint32_t i = 0; i < length; ++i)
        name[qsizetype(i)] = QChar(char16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8));
    return name;
}

} // namespace

TAnchorClassList::TAnchorClassList(bool aOwnsObjects)
    : fOwnsObjects(aOwnsObjects), fEntryExitClass(std::make_unique<TAnchorClassCursive>())
{
}

TAnchorClassList::~TAnchorClassList() = default;

TAnchorClass* TAnchorClassList::Items(int32_t aIndex) const
{
    if (aIndex < 0 || aIndex >= Count())
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    return fItems[size_t(aIndex)];
}

int32_t TAnchorClassList::IndexOf(const TAnchorClass* aClass) const
{
    // Compares addresses, so a class of the same name from another list gives -1.
    const auto it = std::find(fItems.begin(), fItems.end(), aClass);
    return it == fItems.end() ? -1 : int32_t(it - fItems.begin());
}

TAnchorClass* TAnchorClassList::Append(std::unique_ptr<TAnchorClass> aClass)
{
    // Taken before the move, which leaves aClass empty.
    TAnchorClass* added = aClass.get();
    fOwned.push_back(std::move(aClass));
    fItems.push_back(added);
    return added;
}

TAnchorClass* TAnchorClassList::CreateClass(const QString& aName)
{
    TAnchorClass* added = Append(std::make_unique<TAnchorClass>());
    added->SetName(aName);
    // Append has already counted the class, so Count() - 1 is its own position. After a deletion
    // this can repeat an id still in use: ids 0, 1, 2 without the first leave 1, 2, and the next
    // class gets 2.
    added->SetId(Count() - 1);
    return added;
}

TAnchorClass* TAnchorClassList::FindClass(const QString& aName) const
{
    for (TAnchorClass* c : fItems)
        if (c->Name() == aName)
            return c;
    return nullptr;
}

TAnchorClass* TAnchorClassList::ForceClass(const QString& aName)
{
    if (TAnchorClass* found = FindClass(aName))
        return found;
    return CreateClass(aName);
}

TAnchorClass* TAnchorClassList::CreateUniqueClass()
{
    QString name;
    // The counter rises before each try, so the first name is Anchor_1, or Anchor_2 if that is
    // taken. Clear leaves the counter alone, so numbers do not start over.
    do
        name = QStringLiteral("Anchor_") + QString::number(++fAnchorCounter);
    while (FindClass(name));
    return CreateClass(name);
}

TAnchorClass* TAnchorClassList::FindClassByIndex(int32_t aIndex) const
{
    if (aIndex == -1)
        return fEntryExitClass.get();
    // An index out of range gives nullptr here, where Items raises.
    return aIndex >= 0 && aIndex < Count() ? fItems[size_t(aIndex)] : nullptr;
}

void TAnchorClassList::RebuildIds()
{
    for (int32_t i = 0; i < Count(); ++i)
        fItems[size_t(i)]->SetId(i);
}

void TAnchorClassList::AddReference(TAnchorClass* aClass)
{
    // Entered in fItems alone, so the other list must keep the class alive as long as it is listed
    // here.
    fItems.push_back(aClass);
}

void TAnchorClassList::Delete(int32_t aIndex)
{
    // Items checks the range before anything is erased.
    TAnchorClass* removed = Items(aIndex);
    fItems.erase(fItems.begin() + aIndex);
    // Searched by address because positions in fOwned and fItems can differ once references are
    // mixed in. A class added by AddReference is not found and stays alive.
    const auto owned = std::find_if(fOwned.begin(), fOwned.end(), [&](const auto& c) { return c.get() == removed; });
    if (owned != fOwned.end())
        fOwned.erase(owned);
}

void TAnchorClassList::Clear()
{
    fItems.clear();
    fOwned.clear();
}

void TAnchorClassList::Assign(const TAnchorClassList& aSource)
{
    // Without this, Clear would empty the source before it is copied.
    if (&aSource == this)
        return;
    Clear();
    for (TAnchorClass* source : aSource) {
        if (fOwnsObjects) {
            TAnchorClass* copy = Append(std::make_unique<TAnchorClass>());
            copy->SetName(source->Name());
            copy->SetId(source->Id());
        } else {
            AddReference(source);
        }
    }
}

void TAnchorClassList::Merge(const TAnchorClassList& aSource)
{
    // Repeated names in aSource collapse into one class. Merging a list with itself finds every
    // name, so nothing is appended while the loop runs.
    for (TAnchorClass* source : aSource)
        ForceClass(source->Name());
}

bool TAnchorClassList::Matches(const TAnchorClassList& aOther) const
{
    // Compares pointers, so an owning list filled by Assign does not match its source unless both
    // are empty.
    return fItems == aOther.fItems;
}

void TAnchorClassList::ClearReferences()
{
    for (TAnchorClass* c : fItems)
        c->ClearReferences();
}

void TAnchorClassList::ForceValidNames()
{
    for (TAnchorClass* c : fItems)
        c->ForceValidName();
}

TMarkAnchorClasses TAnchorClassList::GetMarkAnchorClasses(int32_t aCodePoint, const TUnicodeNames* aNames) const
{
    const TUnicodeMapping* info = aNames ? aNames->GetUnicodeCodePointInfo(aCodePoint) : nullptr;
    if (!info || info->GeneralCategory != gcNonspacingMark)
        return {};
    // A missing class becomes nullptr in the result. The second member of each pair is the mark's
    // side: U+0301, of class 230, gets "top" on both, while U+0328 gets only "ogonek" on the
    // second.
    auto find = [this](const char* aName) { return FindClass(QLatin1String(aName)); };
    switch (info->CanonicalCombiningClass) {
    case 1:  // overlay
        return {nullptr, find("center")};
    case 202:  // attached below
        if (aCodePoint == 0x0327)
            return {find("cedilla"), find("cedilla")};
        return {nullptr, find(aCodePoint == 0x0328 ? "ogonek" : "bottom")};
    case 216:  // attached above right
        return {nullptr, find("horn")};
    case 220:  // below
        return {find("bottom"), find("bottom")};
    case 230:  // above
        return {find("top"), find("top")};
    case 232:  // above right
        return {nullptr, find("topright")};
    default:
        return {};
    }
}

void TAnchorClassList::LoadFromStreamZX14(TStream& aStream)
{
    Clear();
    // Two bytes is the smallest entry, an empty name with just its length field.
    const int32_t count = TStreamHelper(aStream).ReadCount(2);
    for (int32_t i = 0; i < count; ++i) {
        QString name;
        ReadThroughCursor(
            aStream,
            [&](TByteCursor& c) {
                const uint16_t length = c.U16();
                // The cursor raises when bytes are missing, so p is valid below. An odd length is
                // consumed whole but its last byte is dropped: 5 bytes give 2 characters.
                const uint8_t* p = c.Take(length);
                name = QString(qsizetype(length / 2), Qt::Uninitialized);
                for (qsizetype k = 0; k < name.size(); ++k)
                    name[k] = QChar(char16_t(p[2 * k] << 8 | p[2 * k + 1]));
            },
            kClassListRecord);
        CreateClass(name);
    }
    RebuildIds();
}

void TAnchorClassList::SaveToStreamZX14(TStream& aStream) const
{
    QByteArray names;  // built whole first: a name too long raises before anything is written
    TByteArrayWriter w(names);
    for (const TAnchorClass* c : fItems) {
        const QString& name = c->Name();
        // The length counts bytes, so "top" is stored as 00 06 00 74 00 6F 00 70. The longest name
        // that fits has 32767 units.
        w.U16(qsizetype(name.size()) * 2, "anchor class name length");
        for (QChar ch : name)
            w.U16(uint16_t(ch.unicode()));
    }
    TStreamHelper(aStream).WriteInteger(Count());
    aStream.WriteBuffer(names);
}

void TAnchorClassList::LoadFromStreamZX13(TStream& aStream)
{
    Clear();
    const int32_t count = TStreamHelper(aStream).ReadCount(4);
    if (count <= 0)
        return;
    // Read all the same, to move the stream to the first listed class.
    ReadOlderName(aStream);  // the cursive class keeps its own name
    for (int32_t i = 1; i < count; ++i) {
        const QString name = ReadOlderName(aStream);
        // Append rather than CreateClass, which would overwrite the generated name with an empty
        // one.
        TAnchorClass* added = Append(std::make_unique<TAnchorClass>());
        if (!name.isEmpty())
            added->SetName(name);
        added->SetId(i - 1);
    }
}

// ---------------------------------------------------------------------------

int32_t AnchorClassImportance(const QString& aName)
{
    // The bits differ, so a higher word outweighs all lower ones together: "topright" scores 32768
    // + 4096 = 36864, "bottomleft" 16384 + 8192 = 24576.
    static const struct {
        const char* word;
        int bit;
    } kWords[] = {{"stacked", 20}, {"top", 15},  {"bottom", 14}, {"left", 13}, {"right", 12}, {"cedilla", 11},
                  {"ogonek", 10},  {"horn", 9},  {"hook", 8},    {"ring", 7},  {"caron", 6},  {"overlay", 5}};
    int32_t score = 0;
    for (const auto& w : kWords)
        if (aName.contains(QLatin1String(w.word), Qt::CaseSensitive))
            score += int32_t(1) << w.bit;
    return score;
}

void TAnchorClassRefs::SortByImportance()
{
    Sort([](TAnchorClass* const& a, TAnchorClass* const& b) {
        // Scores stay below 2^21, so the difference cannot overflow. "top" against "bottom" gives
        // 16384 - 32768, negative, which puts "top" first.
        return AnchorClassImportance(b->Name()) - AnchorClassImportance(a->Name());
    });
}

} // namespace vellumite
