#pragma once
// Anchor points and anchor classes of GPOS attachment. An anchor is the point of a
// glyph another glyph attaches to (a base, a mark, one component of a ligature, or
// the entry and exit of cursive attachment); it holds two signed 16-bit font-unit
// coordinates, state flags of automatic attachment and a reference count. The
// anchors of one glyph side form a list indexed by component index, where NULL
// entries keep the places of later components. An anchor class names one attachment
// relation that bases and marks share; one cursive class stands for entry and exit.
//
// Coordinates stay within -32768 .. 32767: a move or transformation that would leave
// that range stops at its end. Moving rounds to the nearest integer, halves to even;
// a locked anchor does not move.
//
// Records (all inside the program's own project streams):
// - OpenType form: format (BE uint16, written 1), x, y (BE int16), and for format 2 a
//   contour point (BE uint16) that is skipped. Reading leaves IsNULL as it is.
// - project form: a byte IsNULL (any value but 0 is true), then the OpenType form.
// - current form: a byte IsNULL, then x and y as little-endian IEEE singles, rounded
//   on reading.
// Readers raise EReadError when a record ends early, when a list's count announces
// more anchors than the bytes left can hold, and when a stored coordinate is no
// number or does not fit 16 bits; nothing is cut to fit.

#include <QString>
#include <cstdint>

#include "fontdata/font_data_types.h"
#include "foundation/exceptions.h"
#include "platform/genericlist.h"
#include "platform/pooled_object.h"
#include "platform/streams.h"

namespace vellumite {

// Anchors come from a pool (platform/pooled_object.h): a font with marks holds thousands,
// read, copied for export and freed together.
class TOTGPOSAnchor : public TObjectEx, public TPooledObject<TOTGPOSAnchor> {
public:
    TOTGPOSAnchor() = default;
    TOTGPOSAnchor(int16_t aX, int16_t aY) : fXCoord(aX), fYCoord(aY) {}

    // The anchor is there and is no NULL entry.
    static bool IsValid(const TOTGPOSAnchor* aAnchor) { return aAnchor && !aAnchor->fIsNULL; }

    bool IsNULL() const { return fIsNULL; }
    void SetIsNULL(bool v) { fIsNULL = v; }
    int16_t XCoord() const { return fXCoord; }
    void SetXCoord(int16_t v) { fXCoord = v; }
    int16_t YCoord() const { return fYCoord; }
    void SetYCoord(int16_t v) { fYCoord = v; }
    // The glyph outline's point that a hinted rendering takes the anchor (or ligature
    // caret) from, as a font's anchor format 2 (caret format 2) names it; the coordinates
    // stay what an unhinted rendering takes. Moving the anchor forgets it.
    bool HasContourPoint() const { return fHasContourPoint; }
    uint16_t ContourPoint() const { return fContourPoint; }
    void SetContourPoint(uint16_t aPoint)
    {
        fHasContourPoint = true;
        fContourPoint = aPoint;
    }
    void ClearContourPoint()
    {
        fHasContourPoint = false;
        fContourPoint = 0;
    }
    TAnchorFlags Flags() const { return fFlags; }
    void SetFlags(TAnchorFlags v) { fFlags = v; }
    int32_t RefCount() const { return fRefCount; }
    bool Locked() const { return fFlags.Contains(afLocked); }
    bool UsedBy() const { return fFlags.Contains(afUsedBy); }
    bool AutoAttach() const { return fFlags.Contains(afInherited); }
    bool WasInherited() const { return fFlags.Contains(afWasInherited); }

    // Copies IsNULL, the coordinates and the contour point; flags and reference count stay.
    void Assign(const TOTGPOSAnchor& aSource);
    // A NULL anchor matches exactly a NULL one; a valid one a valid one at the same place
    // with the same contour point (or none).
    bool Matches(const TOTGPOSAnchor& aAnchor) const;
    // Valid and at (aX, aY).
    bool SameCoord(int16_t aX, int16_t aY) const { return !fIsNULL && fXCoord == aX && fYCoord == aY; }
    // (x - other x, y - other y).
    TPoint Diff(const TOTGPOSAnchor& aAnchor) const;
    // Unless locked: each coordinate becomes the nearest integer to coordinate + delta.
    void Move(double aDiffX, double aDiffY);
    void Move(const TPoint& aDiff) { Move(double(aDiff.X), double(aDiff.Y)); }
    // Unless locked: (m11 x + m12 y + m13, m21 x + m22 y + m23), rounded.
    void TransMatrix(const TCM& aMatrix);
    void Lock(bool aLock);
    void AutoAttached() { fFlags.Include(afInherited); }
    void UsedByOther() { fFlags.Include(afUsedBy); }
    // The flags become [afWasInherited] when afInherited was set, else none.
    void ClearInternalFlags();
    void Ref() { ++fRefCount; }
    void ClearReferences() { fRefCount = 0; }

    // OpenType form.
    void LoadFromStreamInternal(TStream& aStream);
    void SaveToStream(TStream& aStream) const;
    // Project form.
    void LoadFromStreamProject(TStream& aStream);
    void SaveToStreamProject(TStream& aStream) const;
    // Current form.
    void LoadFromStreamZX14(TStream& aStream);
    void SaveToStreamZX14(TStream& aStream) const;

private:
    bool fIsNULL = false;
    bool fHasContourPoint = false;
    int16_t fXCoord = 0;
    int16_t fYCoord = 0;
    TAnchorFlags fFlags;
    uint16_t fContourPoint = 0;
    int32_t fRefCount = 0;
};

// The anchors of one glyph side on one layer, by component index.
class TOTGPOSAnchorList : public TObjectList<TOTGPOSAnchor> {
public:
    bool ValidIndex(int32_t aIndex) const { return aIndex >= 0 && aIndex < Count(); }
    // aAnchor: the entry at aIndex (also a NULL one), none out of range; the answer is
    // whether it is a valid anchor.
    bool ValidAnchor(int32_t aIndex, TOTGPOSAnchor*& aAnchor) const;
    bool ValidAnchor(int32_t aIndex) const;
    // The entry at aIndex (also a NULL one); none out of range.
    TOTGPOSAnchor* FindAnchor(int32_t aIndex) const { return ValidIndex(aIndex) ? Items(aIndex) : nullptr; }
    // Pads with NULL anchors up to aIndex and revives the entry there (it keeps its
    // coordinates). A negative index raises EArgumentOutOfRangeException.
    TOTGPOSAnchor* ForceAnchor(int32_t aIndex);
    // Marks the entry NULL; it stays in the list. Nothing for a missing index.
    void DeleteAnchor(int32_t aIndex);
    bool ContainsExistingAnchors() const;
    // Removes the NULL entries after the last valid anchor.
    void Compact();
    // Marks NULL every anchor that the last attachment pass produced.
    void RemoveInheritedAnchors();
    // Counts a reference to the anchor at aComponentIndex when it is valid.
    void ReferenceAnchor(int32_t aComponentIndex);
    void LockAnchors(bool aLock);
    void ClearReferences();
    void ClearInternalFlags();
    void TransMatrix(const TCM& aMatrix);
    // Same count and the entries match pairwise.
    bool Matches(const TOTGPOSAnchorList& aList) const;
    // New anchors copied with the anchor's Assign (no flags, no references).
    void Assign(const TOTGPOSAnchorList& aSource);
    // New anchors that also carry the source's flags.
    void AssignWithFlags(const TOTGPOSAnchorList& aSource);

    // int32 count, then the anchors in the current form; reading appends.
    void LoadFromStreamZX14(TStream& aStream);
    void SaveToStreamZX14(TStream& aStream) const;
    // int32 count, then the anchors in the project form; reading clears first.
    void LoadFromStream(TStream& aStream);
    void SaveToStream(TStream& aStream) const;
    // int32 count, then the anchors in the OpenType form (none NULL); clears first.
    void LoadFromStreamLegacyV2(TStream& aStream);
    // One anchor in the OpenType form, appended.
    void LoadFromStreamLegacyV1(TStream& aStream);
};

class TAnchorClass {
public:
    // A class named "Anchor_%.8x" after a number no other live class has.
    TAnchorClass();
    virtual ~TAnchorClass();
    TAnchorClass(const TAnchorClass&) = delete;
    TAnchorClass& operator=(const TAnchorClass&) = delete;

    bool IsCursive() const { return fIsCursive; }
    const QString& Name() const { return fName; }
    void SetName(const QString& v) { fName = v; }
    int32_t RefCount() const { return fRefCount; }
    int32_t Id() const { return fId; }
    void SetId(int32_t v) { fId = v; }

    void Reference() { ++fRefCount; }
    void ClearReferences() { fRefCount = 0; }
    // Cursive class: "Entry" for the mark side, "Exit" for the base side; any other
    // class "Mark" or "Base".
    QString TypeName(bool aMarkSide) const;
    // Keeps only the characters a PostScript name allows.
    void ForceValidName();

protected:
    bool fIsCursive = false;
    QString fName;
    int32_t fRefCount = 0;
    int32_t fId = 0;

private:
    uint32_t fSerial;
};

// The cursive entry and exit class: id -1, named "Cursive".
class TAnchorClassCursive : public TAnchorClass {
public:
    TAnchorClassCursive();
};

// The classes to use on the base glyph and on the mark glyph of one attachment.
struct TMarkAnchorClasses {
    TAnchorClass* AnchorClassBase = nullptr;
    TAnchorClass* AnchorClassMark = nullptr;
};

} // namespace vellumite
