/*
 * Holds attachment anchors with 16-bit coordinates, the lists that keep them by index, and the
 * anchor classes that name them. In a list the position is the identity of an anchor, so an absent
 * one stays in place as a NULL anchor instead of being removed. Moving and transforming go through
 * the anchors themselves, which ignore both while locked. Several stream layouts are supported,
 * and they differ in whether a NULL byte is stored and whether coordinates are integers or
 * singles.
 */
#include "fontdata/gpos_anchors.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "fontdata/byte_cursor.h"
#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "platform/format.h"
#include "platform/numeric.h"

namespace vellumite {

namespace {

// The nearest coordinate to aValue, halves to even, kept within 16 bits.
int16_t RoundCoordinate(double aValue)
{
    // The negated comparison is also true for a value that is no number, which thus becomes
    // INT16_MIN and does not reach the cast.
    if (!(aValue >= INT16_MIN))
        return INT16_MIN;
    if (!(aValue <= INT16_MAX))
        return INT16_MAX;
    return static_cast<int16_t>(Round(aValue));
}

// A coordinate stored as a single: rounded, halves to even; one that is no number
// or does not fit 16 bits is refused.
int16_t StoredCoordinate(float aValue)
{
    // The rough bound keeps huge values away from Round, and INT64_MAX makes refused ones fail the
    // exact test below. 32767.4 rounds to 32767 and passes; 32767.5 rounds to 32768 and is
    // refused.
    const int64_t v = std::isfinite(aValue) && std::fabs(aValue) < 65536.0f ? Round(aValue) : INT64_MAX;
    if (v < INT16_MIN || v > INT16_MAX)
        throw EReadError(Format(QStringLiteral("The anchor coordinate %g does not fit 16 bits"), {double(aValue)}));
    return static_cast<int16_t>(v);
}

const TNamedShortReadReport kAnchorRecord("The anchor record");

} // namespace

// ---------------------------------------------------------------------------
// TOTGPOSAnchor

void TOTGPOSAnchor::Assign(const TOTGPOSAnchor& aSource)
{
    // The flags are not copied; AssignWithFlags does that for whole lists.
    fIsNULL = aSource.fIsNULL;
    fXCoord = aSource.fXCoord;
    fYCoord = aSource.fYCoord;
    fHasContourPoint = aSource.fHasContourPoint;
    fContourPoint = aSource.fContourPoint;
}

bool TOTGPOSAnchor::Matches(const TOTGPOSAnchor& aAnchor) const
{
    // Two NULL anchors match whatever coordinates they still hold.
    if (fIsNULL)
        return aAnchor.fIsNULL;
    return !aAnchor.fIsNULL && fXCoord == aAnchor.fXCoord && fYCoord == aAnchor.fYCoord &&
           fHasContourPoint == aAnchor.fHasContourPoint && fContourPoint == aAnchor.fContourPoint;
}

TPoint TOTGPOSAnchor::Diff(const TOTGPOSAnchor& aAnchor) const
{
    // Widened to 32 bits because the difference can reach 65535, from 32767 and -32768.
    return {int32_t(fXCoord) - aAnchor.fXCoord, int32_t(fYCoord) - aAnchor.fYCoord};
}

void TOTGPOSAnchor::Move(double aDiffX, double aDiffY)
{
    if (Locked())
        return;
    // The result is rounded on each call, so small moves do not add up: 10 moved by 0.4 stays 10
    // however often it is repeated, and the contour point is kept.
    const int16_t x = RoundCoordinate(fXCoord + aDiffX), y = RoundCoordinate(fYCoord + aDiffY);
    // The contour point no longer marks the place the anchor was moved to.
    if (x != fXCoord || y != fYCoord) ClearContourPoint();
    fXCoord = x;
    fYCoord = y;
}

void TOTGPOSAnchor::TransMatrix(const TCM& M)
{
    if (Locked())
        return;
    // Both results are computed from the old position before either field changes. Column 2 of the
    // matrix holds the shift.
    const double x = fXCoord, y = fYCoord;
    const int16_t newX = RoundCoordinate(M(0, 0) * x + M(0, 1) * y + M(0, 2));
    const int16_t newY = RoundCoordinate(M(1, 0) * x + M(1, 1) * y + M(1, 2));
    if (newX != fXCoord || newY != fYCoord) ClearContourPoint();
    fXCoord = newX;
    fYCoord = newY;
}

void TOTGPOSAnchor::Lock(bool aLock)
{
    if (aLock)
        fFlags.Include(afLocked);
    else
        fFlags.Exclude(afLocked);
}

void TOTGPOSAnchor::ClearInternalFlags()
{
    // Everything but the inheritance mark is dropped, and that becomes afWasInherited. A second
    // call clears this as well, so code that needs the mark must run between the two.
    fFlags = fFlags.Contains(afInherited) ? TAnchorFlags{afWasInherited} : TAnchorFlags{};
}

void TOTGPOSAnchor::LoadFromStreamInternal(TStream& aStream)
{
    ReadThroughCursor(
        aStream,
        [this](TByteCursor& c) {
            const uint16_t format = c.U16();
            fXCoord = c.I16();
            fYCoord = c.I16();
            // A format 2 record has two more bytes, which are passed over so that reading goes on
            // behind the record. The contour point fields keep their values.
            if (format == 2)
                c.Skip(2);
        },
        kAnchorRecord);
}

void TOTGPOSAnchor::SaveToStream(TStream& aStream) const
{
    TStreamByteWriter w(aStream);
    // Written as format 1 even when the anchor has a contour point, so the record is six bytes
    // long and the contour point is not saved.
    w.U16(uint16_t{1});
    w.I16(fXCoord);
    w.I16(fYCoord);
}

void TOTGPOSAnchor::LoadFromStreamProject(TStream& aStream)
{
    // The NULL byte comes in front of a full record. Coordinates are stored for NULL anchors too,
    // so the two methods must keep this order.
    fIsNULL = TStreamHelper(aStream).ReadByte() != 0;
    LoadFromStreamInternal(aStream);
}

void TOTGPOSAnchor::SaveToStreamProject(TStream& aStream) const
{
    TStreamHelper(aStream).WriteByte(fIsNULL ? 1 : 0);
    SaveToStream(aStream);
}

void TOTGPOSAnchor::LoadFromStreamZX14(TStream& aStream)
{
    TStreamHelper h(aStream);
    // Everything is read and checked before a field is set, so a refused coordinate leaves the
    // anchor as it was.
    const bool isNull = h.ReadByte() != 0;
    const int16_t x = StoredCoordinate(h.ReadSingle());
    const int16_t y = StoredCoordinate(h.ReadSingle());
    fIsNULL = isNull;
    fXCoord = x;
    fYCoord = y;
}

void TOTGPOSAnchor::SaveToStreamZX14(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteByte(fIsNULL ? 1 : 0);
    // A single holds any 16-bit integer exactly, so the coordinates come back unchanged.
    h.WriteSingle(fXCoord);
    h.WriteSingle(fYCoord);
}

// ---------------------------------------------------------------------------
// TOTGPOSAnchorList

bool TOTGPOSAnchorList::ValidAnchor(int32_t aIndex, TOTGPOSAnchor*& aAnchor) const
{
    // aAnchor is set even when the result is False, and may then point to a NULL anchor, so
    // callers must test the result first.
    aAnchor = FindAnchor(aIndex);
    return TOTGPOSAnchor::IsValid(aAnchor);
}

bool TOTGPOSAnchorList::ValidAnchor(int32_t aIndex) const
{
    return TOTGPOSAnchor::IsValid(FindAnchor(aIndex));
}

TOTGPOSAnchor* TOTGPOSAnchorList::ForceAnchor(int32_t aIndex)
{
    if (aIndex < 0)
        Items(aIndex);  // raises the list's range error
    // Gaps are filled with NULL anchors: index 3 in a list of one adds three, of which 1 and 2
    // stay NULL and 3 is made valid below.
    while (Count() <= aIndex) {
        auto anchor = std::make_unique<TOTGPOSAnchor>();
        anchor->SetIsNULL(true);
        Add(std::move(anchor));
    }
    TOTGPOSAnchor* anchor = Items(aIndex);
    anchor->SetIsNULL(false);
    return anchor;
}

void TOTGPOSAnchorList::DeleteAnchor(int32_t aIndex)
{
    // The anchor is marked and not removed, since removal would shift the index of those behind
    // it.
    if (TOTGPOSAnchor* anchor = FindAnchor(aIndex))
        anchor->SetIsNULL(true);
}

bool TOTGPOSAnchorList::ContainsExistingAnchors() const
{
    for (const auto& anchor : *this)
        if (TOTGPOSAnchor::IsValid(anchor.get()))
            return true;
    return false;
}

void TOTGPOSAnchorList::Compact()
{
    // Trailing NULL anchors go, while inner ones stay to hold the positions: A, NULL, B, NULL
    // becomes A, NULL, B.
    while (Count() > 0 && Items(Count() - 1)->IsNULL())
        Delete(Count() - 1);
}

void TOTGPOSAnchorList::RemoveInheritedAnchors()
{
    for (const auto& anchor : *this)
        if (anchor->WasInherited())
            anchor->SetIsNULL(true);
}

void TOTGPOSAnchorList::ReferenceAnchor(int32_t aComponentIndex)
{
    TOTGPOSAnchor* anchor = nullptr;
    if (ValidAnchor(aComponentIndex, anchor))
        anchor->Ref();
}

void TOTGPOSAnchorList::LockAnchors(bool aLock)
{
    for (const auto& anchor : *this)
        anchor->Lock(aLock);
}

void TOTGPOSAnchorList::ClearReferences()
{
    for (const auto& anchor : *this)
        anchor->ClearReferences();
}

void TOTGPOSAnchorList::ClearInternalFlags()
{
    for (const auto& anchor : *this)
        anchor->ClearInternalFlags();
}

void TOTGPOSAnchorList::TransMatrix(const TCM& aMatrix)
{
    for (const auto& anchor : *this)
        anchor->TransMatrix(aMatrix);
}

bool TOTGPOSAnchorList::Matches(const TOTGPOSAnchorList& aList) const
{
    // Anchors are compared by position and the counts must agree, so a trailing NULL anchor makes
    // two otherwise equal lists differ.
    if (Count() != aList.Count())
        return false;
    for (int32_t i = 0; i < Count(); ++i)
        if (!Items(i)->Matches(*aList.Items(i)))
            return false;
    return true;
}

void TOTGPOSAnchorList::Assign(const TOTGPOSAnchorList& aSource)
{
    // Clear would destroy the source if a list were assigned to itself.
    if (&aSource == this)
        return;
    Clear();
    for (const auto& source : aSource) {
        auto anchor = std::make_unique<TOTGPOSAnchor>();
        anchor->Assign(*source);
        Add(std::move(anchor));
    }
}

void TOTGPOSAnchorList::AssignWithFlags(const TOTGPOSAnchorList& aSource)
{
    Assign(aSource);
    // Assign creates fresh anchors without the source's flags, so they are copied in a second pass
    // over the same indexes.
    for (int32_t i = 0; i < Count(); ++i)
        Items(i)->SetFlags(aSource.Items(i)->Flags());
}

namespace {

// Reads a count, then that many anchors appended through aRead; the count is checked
// against the bytes left (each anchor takes at least aMinSize bytes) first.
template <typename F> void ReadAnchors(TOTGPOSAnchorList& aList, TStream& aStream, int64_t aMinSize, F aRead)
{
    const int32_t count = TStreamHelper(aStream).ReadCount(aMinSize);
    for (int32_t i = 0; i < count; ++i) {
        auto anchor = std::make_unique<TOTGPOSAnchor>();
        // The anchor joins the list after its read has succeeded, so an exception leaves just
        // complete anchors behind.
        aRead(*anchor);
        aList.Add(std::move(anchor));
    }
}

template <typename F> void WriteAnchors(const TOTGPOSAnchorList& aList, TStream& aStream, F aWrite)
{
    TStreamHelper(aStream).WriteInteger(aList.Count());
    for (const auto& anchor : aList)
        aWrite(*anchor);
}

} // namespace

void TOTGPOSAnchorList::LoadFromStreamZX14(TStream& aStream)
{
    // Nine bytes: the NULL byte and two singles of four bytes.
    ReadAnchors(*this, aStream, 9, [&](TOTGPOSAnchor& a) { a.LoadFromStreamZX14(aStream); });
}

void TOTGPOSAnchorList::SaveToStreamZX14(TStream& aStream) const
{
    WriteAnchors(*this, aStream, [&](const TOTGPOSAnchor& a) { a.SaveToStreamZX14(aStream); });
}

void TOTGPOSAnchorList::LoadFromStream(TStream& aStream)
{
    Clear();
    // Seven bytes: the NULL byte, then the format and two coordinates of two bytes each.
    ReadAnchors(*this, aStream, 7, [&](TOTGPOSAnchor& a) { a.LoadFromStreamProject(aStream); });
}

void TOTGPOSAnchorList::SaveToStream(TStream& aStream) const
{
    WriteAnchors(*this, aStream, [&](const TOTGPOSAnchor& a) { a.SaveToStreamProject(aStream); });
}

void TOTGPOSAnchorList::LoadFromStreamLegacyV2(TStream& aStream)
{
    Clear();
    // Six bytes, because this layout has no NULL byte; the anchors keep the NULL state they were
    // created with.
    ReadAnchors(*this, aStream, 6, [&](TOTGPOSAnchor& a) { a.LoadFromStreamInternal(aStream); });
}

void TOTGPOSAnchorList::LoadFromStreamLegacyV1(TStream& aStream)
{
    // This layout has no count: the stream holds one bare anchor record.
    auto anchor = std::make_unique<TOTGPOSAnchor>();
    anchor->LoadFromStreamInternal(aStream);
    Add(std::move(anchor));
}

// ---------------------------------------------------------------------------
// Anchor classes

namespace {
// Atomic, so classes created on different threads still get different serials.
std::atomic<uint32_t> gNextAnchorClassSerial{1};
} // namespace

TAnchorClass::TAnchorClass() : fSerial(gNextAnchorClassSerial.fetch_add(1))
{
    // The serial is padded to eight hexadecimal digits, so serial 16 gives Anchor_00000010.
    fName = Format(QStringLiteral("Anchor_%.8x"), {fSerial});
}

TAnchorClass::~TAnchorClass() = default;

QString TAnchorClass::TypeName(bool aMarkSide) const
{
    if (fIsCursive)
        return aMarkSide ? QStringLiteral("Entry") : QStringLiteral("Exit");
    return aMarkSide ? QStringLiteral("Mark") : QStringLiteral("Base");
}

void TAnchorClass::ForceValidName()
{
    fName = FilterPostScriptName(fName);
}

TAnchorClassCursive::TAnchorClassCursive()
{
    // The general constructor has already run and used up a serial; its numbered name is replaced
    // here, so cursive classes start with the same name and id.
    fIsCursive = true;
    fId = -1;
    fName = QStringLiteral("Cursive");
}

} // namespace vellumite
