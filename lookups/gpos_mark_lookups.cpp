/*
 * Implements mark attachment: a subtable holds base classes, mark classes and a list of pairs that
 * ties a mark class to an anchor class, while the coordinates stay in the feature set's anchor
 * store. Loading from a font turns coverage tables and arrays into shared glyph classes, anchor
 * classes and stored anchors. Saving sorts the glyphs, numbers the anchor classes and queues the
 * tables in the optimizer. Base arrays go through the virtual ReadBaseArray and WriteBaseArray,
 * which the ligature form replaces. Edits on the mark side have to keep the mark list and the pair
 * list in step.
 */
#include "lookups/gpos_mark_lookups.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

#include "font/font_container.h"
#include "fontdata/byte_cursor.h"
#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "layout/explorer_nodes.h"
#include "layout/feature_set.h"
#include "layout/feature_set_optimizer.h"
#include "layout/feature_set_records.h"
#include "layout/glyph_anchors.h"
#include "layout/glyph_class.h"
#include "layout/glyph_class_list.h"
#include "lookups/coverage_table.h"
#include "lookups/gpos_anchor_tables.h"
#include "lookups/gpos_subtable_reading.h"
#include "lookups/subtable_heads.h"
#include "platform/read_error.h"

namespace vellumite {

namespace {

bool MarkedForDeletion(const TGlyphClass* aClass)
{
    return aClass && aClass->Flags().Contains(kgfMarkedForDeletion);
}

// Compares glyph pointers one by one, so the cost is linear in the class size; a null class holds
// nothing.
bool ClassHolds(const TGlyphClass* aClass, const TGlyphContainer* aGlyph)
{
    if (!aClass) return false;
    for (const TGlyphContainer* g : aClass->Glyphs())
        if (g == aGlyph) return true;
    return false;
}

// One mark record of a MarkArray: the glyph, its anchor class and that class's number.
struct TMarkRecord {
    TGlyphContainer* Glyph = nullptr;
    TAnchorClass* AnchorClass = nullptr;
    // -1 when the mark has no pair with an anchor class; WriteTable writes that as class 0.
    int32_t AnchorClassId = -1;
    bool operator==(const TMarkRecord&) const = default;
};

// A MarkArray: markCount, then per record the mark class and the offset to the mark's
// anchor (children, none for a mark without one).
class TTableOptimizerMarkArrayTable : public TTableOptimizerRecursive {
public:
    TTableOptimizerMarkArrayTable() : TTableOptimizerRecursive(true) {}
    const char* ClassName() const override { return "TTableOptimizerMarkArrayTable"; }
    void WriteTable(TStream& aStream) override
    {
        TStreamByteWriter w(aStream);
        w.U16(fRecords.size(), "markCount");
        for (size_t i = 0; i < fRecords.size(); ++i) {
            w.U16(std::max(fRecords[i].AnchorClassId, 0), "markClass");
            // A record without an entry in fAnchors passes a null child, so the index never runs
            // past the shorter vector.
            WriteChildOffset(aStream, i < fAnchors.size() ? fAnchors[i] : nullptr, ofuint16);
        }
    }
    // The records are enough to compare, because glyph and anchor class together select the stored
    // anchor. fAnchors is filled only after FindSame has run.
    bool SameEx(const TTableOptimizerBase& aEntry) const override
    {
        return typeid(aEntry) == typeid(*this) &&
               static_cast<const TTableOptimizerMarkArrayTable&>(aEntry).fRecords == fRecords;
    }

    std::vector<TMarkRecord> fRecords;
    std::vector<TTableOptimizerBase*> fAnchors;
};

} // namespace

// --- TGPOSXXXLookupSub --------------------------------------------------------------

TGPOSXXXLookupSub::TGPOSXXXLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent)
    : TAbstractGPOSLookupSub(aFeatureSet, aParent), fBases(std::make_unique<TGlyphClassReferenceList>(aFeatureSet)),
      fMarks(std::make_unique<TGlyphClassReferenceList>(aFeatureSet))
{
}

TGPOSXXXLookupSub::~TGPOSXXXLookupSub() = default;

// The order is fixed by SaveToProjectStreamZX14: inherited data, bases, marks. The mark attachment
// subtable appends its pairs after these.
void TGPOSXXXLookupSub::LoadFromProjectStreamZX13(TStream& aStream)
{
    TAbstractFeatureSetLookupSub::LoadFromProjectStreamZX13(aStream);
    fBases->LoadFromProjectStream(aStream);
    fMarks->LoadFromProjectStream(aStream);
}

void TGPOSXXXLookupSub::SaveToProjectStreamZX14(TStream& aStream) const
{
    TAbstractFeatureSetLookupSub::SaveToProjectStreamZX14(aStream);
    fBases->SaveToProjectStream(aStream);
    fMarks->SaveToProjectStream(aStream);
}

void TGPOSXXXLookupSub::Clear()
{
    TAbstractFeatureSetLookupSub::Clear();
    fBases->Clear();
    fMarks->Clear();
}

void TGPOSXXXLookupSub::AssignZX14(const TAbstractFeatureSetObject& aSource)
{
    TAbstractFeatureSetLookupSub::AssignZX14(aSource);
    // The cast is unchecked, so aSource must be a TGPOSXXXLookupSub.
    const auto& source = static_cast<const TGPOSXXXLookupSub&>(aSource);
    fBases->AssignZX14(*source.fBases);
    fMarks->AssignZX14(*source.fMarks);
}

int32_t TGPOSXXXLookupSub::GetItemCount() const
{
    // The product is formed in 64 bits and then capped: 50000 base glyphs and 50000 marks give
    // 2500000000, which is returned as 2147483647.
    const int64_t n = int64_t(fBases->GetTotalGlyphCount()) * fMarks->GetTotalGlyphCount();
    return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
}

void TGPOSXXXLookupSub::ReferenceClasses(bool)
{
    fBases->ReferenceClasses();
    fMarks->ReferenceClasses();
}

// Adds a node for each class on either side that contains aGlyph or is aGlyphClass itself. Bases
// fill the First fields and marks the Second ones, so a node shows on which side the match was
// found. Either argument may be null; its search is then skipped.
void TGPOSXXXLookupSub::BuildExplorer(TOTLFExplorerGroup& aGroup, TGlyphContainer* aGlyph, TGlyphClass* aGlyphClass)
{
    const auto addSide = [&](const TGlyphClassReferenceList& aList, bool aFirst) {
        const auto add = [&](TGlyphClass* aClass) {
            auto* node = aGroup.AddNode<TOTLFExplorerGPOSXXX>();
            (aFirst ? node->fGlyphClassFirst : node->fGlyphClassSecond) = aClass;
            (aFirst ? node->fGlyphFirst : node->fGlyphSecond) = aGlyph;
        };
        if (aGlyph)
            for (TGlyphClass* c : aList)
                if (c && c->Glyphs().IndexOf(aGlyph) >= 0) add(c);
        if (aGlyphClass)
            for (TGlyphClass* c : aList)
                if (c == aGlyphClass) add(c);
    };
    addSide(*fBases, true);
    addSide(*fMarks, false);
}

// An id outside the font does not stop the read: it is noted on the feature set and replaced by
// glyph 0, so the caller still gets a glyph for that coverage entry.
TGlyphContainer* TGPOSXXXLookupSub::GlyphOfId(int32_t aGlyphId) const
{
    TFontContainer& font = *FeatureSet()->FontContainer();
    if (aGlyphId >= 0 && aGlyphId < font.GlyphCount()) return font.Items(aGlyphId);
    FeatureSet()->NoteUnheld();
    return font.Items(0);
}

// aOffset counts from the start of the subtable, so callers first add the offset of the array that
// holds the anchor offset. The subtable's budget is passed along, so anchors draw on the same
// limit as the creation of anchor classes.
void TGPOSXXXLookupSub::ReadAnchor(TGPOSSubtableBytes& aBytes, int64_t aOffset, TGlyphContainer* aGlyph,
                                   TAnchorClass* aClass, bool aMark, int32_t aComponentIndex)
{
    ReadAnchorTable(aBytes.At(aOffset), *FeatureSet(), aGlyph, aClass, aMark, aComponentIndex, aBytes.Budget());
}

bool TGPOSXXXLookupSub::MarkToBaseNames() const
{
    // Kind 3 is mark to base, as GetLookupKind returns it. Mark to mark and mark to ligature both
    // take the other naming, and so does a subtable without a parent.
    return Parent() && Parent()->GetLookupKind() == 3;
}

// Hands the class over to the feature set's list and returns the instance to use from then on. A
// name is created only when ForceByClass returns true, so a class that was already shared keeps
// its name.
TGlyphClass* TGPOSXXXLookupSub::SharedClass(std::unique_ptr<TGlyphClass> aClass, bool aBase)
{
    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    TGlyphClass* result = nullptr;
    if (classes.ForceByClass(std::move(aClass), result)) classes.CreateUniqueM2XClassName(*result, MarkToBaseNames(), aBase);
    return result;
}

// Puts the class's glyphs, as single-glyph classes, where the class stood. Glyphs are inserted
// last to first at the same index, which restores their order: [X, C, Y] with C holding a, b, c
// becomes [X, a, b, c, Y]. Walking the list from the end keeps the inserted entries out of the
// part still to be visited.
void TGPOSXXXLookupSub::BreakClassIn(TGlyphClassReferenceList& aList, TGlyphClass* aClass)
{
    TGlyphClassList& classes = aList.FeatureSet()->GlyphClasses();
    for (int32_t i = aList.Count() - 1; i >= 0; --i) {
        if (aList.Items(i) != aClass) continue;
        aList.Delete(i);
        for (int32_t g = aClass->Count() - 1; g >= 0; --g)
            aList.InsertReference(i, classes.ForceByGlyph(aClass->Glyphs().Items(g)));
    }
}

// --- TMarkBaseSetAnchorPairList ------------------------------------------------------

TAnchorClass* TMarkBaseSetAnchorPairList::AnchorClassByGlyph(const TGlyphContainer* aGlyph) const
{
    // The first matching pair wins, so a glyph present in two mark classes takes the anchor class
    // of the earlier pair.
    for (const auto& pair : *this)
        if (ClassHolds(pair->MarkClass(), aGlyph)) return pair->AnchorClass();
    return nullptr;
}

// A null result can mean that the class has no pair or that its pair has no anchor class.
TAnchorClass* TMarkBaseSetAnchorPairList::FindAnchor(const TGlyphClass* aMarkClass) const
{
    for (const auto& pair : *this)
        if (pair->MarkClass() == aMarkClass) return pair->AnchorClass();
    return nullptr;
}

// Appends without searching, so it can create a second pair for the same mark class. BreakClass
// and AutoClass therefore take the old pair out with RemoveByMark first.
TMarkBaseSetAnchorPair* TMarkBaseSetAnchorPairList::ForceAnchor(TGlyphClass* aMarkClass, TAnchorClass* aAnchorClass)
{
    return Items(Add(std::make_unique<TMarkBaseSetAnchorPair>(fFeatureSet, aMarkClass, aAnchorClass)));
}

// Removes the first pair of the class and hands its anchor class back, so the caller can build new
// pairs from it. aAnchorClass is left unchanged when false is returned.
bool TMarkBaseSetAnchorPairList::RemoveByMark(const TGlyphClass* aMarkClass, TAnchorClass*& aAnchorClass)
{
    for (int32_t i = 0; i < Count(); ++i) {
        if (Items(i)->MarkClass() != aMarkClass) continue;
        aAnchorClass = Items(i)->AnchorClass();
        Delete(i);
        return true;
    }
    return false;
}

bool TMarkBaseSetAnchorPairList::UpdateAnchor(const TGlyphClass* aMarkClass, TAnchorClass* aAnchorClass)
{
    for (const auto& pair : *this)
        if (pair->MarkClass() == aMarkClass) {
            pair->SetAnchorClass(aAnchorClass);
            return true;
        }
    return false;
}

// Pairs are rebuilt from objects of this list's own feature set, since the source's pointers may
// belong to another one. Glyph classes are looked up with GetClass and anchor classes by name, so
// both lists must be filled before this runs. Every source pair yields a pair, even one without a
// mark class, which keeps count and order equal.
void TMarkBaseSetAnchorPairList::AssignZX14(const TMarkBaseSetAnchorPairList& aSource)
{
    Clear();
    TAnchorClassList& anchors = fFeatureSet->AnchorClasses();
    for (const auto& pair : aSource) {
        TGlyphClass* c = pair->MarkClass() ? fFeatureSet->GlyphClasses().GetClass(*pair->MarkClass()) : nullptr;
        TAnchorClass* a = nullptr;
        if (pair->AnchorClass())
            a = pair->AnchorClass()->IsCursive() ? anchors.EntryExitClass() : anchors.FindClass(pair->AnchorClass()->Name());
        ForceAnchor(c, a);
    }
}

void TMarkBaseSetAnchorPairList::WritePair(TStream& aStream, const TMarkBaseSetAnchorPair& aPair) const
{
    TStreamHelper helper(aStream);
    helper.WriteInteger(aPair.MarkClass() ? aPair.MarkClass()->Id234() : -1);
    const TAnchorClass* a = aPair.AnchorClass();
    // -1 stands for the entry/exit class and also for no class at all; ReadPair turns it into the
    // entry/exit class.
    helper.WriteInteger(!a || a->IsCursive() ? -1 : a->Id());
}

std::unique_ptr<TMarkBaseSetAnchorPair> TMarkBaseSetAnchorPairList::ReadPair(TStream& aStream) const
{
    TStreamHelper helper(aStream);
    // Version 2 streams have one more integer in front of the pair, which is read and dropped.
    if (fFeatureSet->Version() == 2) helper.ReadInteger();
    TGlyphClass* markClass = fFeatureSet->GlyphClasses().GetItem(helper.ReadInteger());
    int32_t anchorIndex = helper.ReadInteger();
    // Up to version 10 the stored index is one higher: 0 is the entry/exit class and 1 the first
    // anchor class. After the decrement 0 becomes -1, the value WritePair uses.
    if (fFeatureSet->Version() <= 10) --anchorIndex;
    TAnchorClassList& anchors = fFeatureSet->AnchorClasses();
    TAnchorClass* anchorClass = anchorIndex == -1 ? anchors.EntryExitClass() : anchors.Items(anchorIndex);
    return std::make_unique<TMarkBaseSetAnchorPair>(fFeatureSet, markClass, anchorClass);
}

void TMarkBaseSetAnchorPairList::LoadFromProjectStream(TStream& aStream)
{
    Clear();
    const int32_t count = TStreamHelper(aStream).ReadCount(8);
    for (int32_t i = 0; i < count; ++i) Add(ReadPair(aStream));
}

void TMarkBaseSetAnchorPairList::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper(aStream).WriteInteger(Count());
    for (const auto& pair : *this) WritePair(aStream, *pair);
}

// --- TGPOSMarkToXXXLookupSub ---------------------------------------------------------

TGPOSMarkToXXXLookupSub::TGPOSMarkToXXXLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent)
    : TGPOSXXXLookupSub(aFeatureSet, aParent), fPairs(std::make_unique<TMarkBaseSetAnchorPairList>(aFeatureSet))
{
}

TGPOSMarkToXXXLookupSub::~TGPOSMarkToXXXLookupSub() = default;

void TGPOSMarkToXXXLookupSub::LoadFromProjectStreamZX13(TStream& aStream)
{
    TGPOSXXXLookupSub::LoadFromProjectStreamZX13(aStream);
    // Streams up to version 5 hold a counted list of 4-byte entries before the pairs. It has to be
    // skipped, or the pair count would be taken from its data.
    if (FeatureSet()->Version() <= 5) {
        TStreamHelper helper(aStream);
        const int32_t skipped = helper.ReadCount(4);
        aStream.Seek(int64_t(skipped) * 4, soCurrent);
    }
    fPairs->LoadFromProjectStream(aStream);
}

void TGPOSMarkToXXXLookupSub::SaveToProjectStreamZX14(TStream& aStream) const
{
    TGPOSXXXLookupSub::SaveToProjectStreamZX14(aStream);
    fPairs->SaveToProjectStream(aStream);
}

// Stores just the pairs whose mark class is marked for deletion, each with its index in the full
// list. It must run before DeleteMarkedGlyphs, which removes those pairs. The lambda returns the
// number of records written, which the loader expects in front of them.
void TGPOSMarkToXXXLookupSub::SaveToUndoStream(TStream& aStream) const
{
    Bases().SaveToUndoStream(aStream);
    Marks().SaveToUndoStream(aStream);
    WriteCountedRecords(aStream, [&](TStreamHelper& aHelper) {
        int32_t count = 0;
        for (int32_t i = 0; i < fPairs->Count(); ++i) {
            if (!MarkedForDeletion(fPairs->Items(i)->MarkClass())) continue;
            aHelper.WriteInteger(i);
            fPairs->WritePair(aStream, *fPairs->Items(i));
            ++count;
        }
        return count;
    });
}

// Puts pairs back in ascending index order, so each stored position is valid again by the time it
// is used. From A, B, C, D with B and D deleted, the list is A, C; inserting B at 1 gives A, B, C,
// and D then goes in at 3, equal to the count and therefore allowed.
void TGPOSMarkToXXXLookupSub::LoadFromUndoStream(TStream& aStream)
{
    Bases().LoadFromUndoStream(aStream);
    Marks().LoadFromUndoStream(aStream);
    TStreamHelper helper(aStream);
    // A record is 12 bytes: the position and the pair's two integers.
    const int32_t count = helper.ReadCount(12);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t position = helper.ReadInteger();
        if (position < 0 || position > fPairs->Count())
            RaiseError(QStringLiteral("Undo/Redo stream error: Anchor Pair index out of bounds (%d)"), {position});
        fPairs->Insert(position, fPairs->ReadPair(aStream));
    }
}

void TGPOSMarkToXXXLookupSub::Clear()
{
    TGPOSXXXLookupSub::Clear();
    fPairs->Clear();
}

void TGPOSMarkToXXXLookupSub::AssignZX14(const TAbstractFeatureSetObject& aSource)
{
    TGPOSXXXLookupSub::AssignZX14(aSource);
    fPairs->AssignZX14(*static_cast<const TGPOSMarkToXXXLookupSub&>(aSource).fPairs);
}

// Reads the head, the coverages, the mark side and then the base side. Anchor classes are created
// before either array is read, because both arrays refer to them by number.
void TGPOSMarkToXXXLookupSub::LoadFromFontStream(TOpenTypeFeatureFontStream& aStream)
{
    TGPOSSubtableBytes bytes(aStream, aStream.Position());
    TMarkAttachPosHead head;
    ReadRecord(head, bytes.Table());
    if (head.format != 1) RaiseError(QStringLiteral("Unsupported Mark To Base format %d"), {head.format});
    const uint16_t markCoverageOffset = static_cast<uint16_t>(head.markCoverageOffset);
    const uint16_t baseCoverageOffset = static_cast<uint16_t>(head.baseCoverageOffset);
    const uint16_t markClassCount = static_cast<uint16_t>(head.markClassCount);
    const uint16_t markArrayOffset = static_cast<uint16_t>(head.markArrayOffset);
    const uint16_t baseArrayOffset = static_cast<uint16_t>(head.baseArrayOffset);
    TOpenTypeCoverageTable markCoverage(FeatureSet()), baseCoverage(FeatureSet());
    bytes.LoadCoverage(markCoverageOffset, markCoverage);
    bytes.LoadCoverage(baseCoverageOffset, baseCoverage);

    TAnchorClassList& anchorClasses = FeatureSet()->AnchorClasses();
    // Index k is the font's mark class number, so this vector translates both the class of a mark
    // record and a column of the base array.
    std::vector<TAnchorClass*> classOf;
    for (int32_t k = 0; k < markClassCount; ++k) {
        // Naming a class searches the list: the cost grows with the classes there.
        if (!bytes.Budget().Spend(1 + anchorClasses.Count())) TGPOSSubtableBytes::RaiseBudget();
        classOf.push_back(anchorClasses.CreateUniqueClass());
    }

    // The MarkArray.
    TByteCursor marks = bytes.At(markArrayOffset);
    // A mark record has no glyph id: record i belongs to coverage entry i, so the two counts must
    // agree.
    const uint16_t markCount = marks.U16();
    if (markCount != markCoverage.Count())
        RaiseError(QStringLiteral("Invalid GPOS table: MarkCount does not match CoverageCount"));
    marks.CheckRange(markCount, 4);
    // Marks are gathered in one temporary class per mark class, and these are shared only after
    // the loop, when their glyph sets are complete.
    std::vector<std::unique_ptr<TGlyphClass>> temporary;
    for (int32_t k = 0; k < markClassCount; ++k) temporary.push_back(std::make_unique<TGlyphClass>(FeatureSet(), gcsFont));
    for (int32_t i = 0; i < markCount; ++i) {
        const uint16_t markClass = marks.U16();
        const uint16_t anchorOffset = marks.U16();
        if (markClass >= markClassCount)
            RaiseError(QStringLiteral("Invalid GPOS table: mark class %d out of range"), {markClass});
        TGlyphContainer* glyph = GlyphOfId(markCoverage[i]);
        temporary[markClass]->Glyphs().Add(glyph);
        // Offsets in mark records count from the MarkArray, so with the array at 30 an offset of
        // 18 means byte 48 of the subtable. An offset of 0 means no anchor.
        if (anchorOffset != 0)
            ReadAnchor(bytes, int64_t(markArrayOffset) + anchorOffset, glyph, classOf[markClass], true);
    }
    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    for (int32_t k = 0; k < markClassCount; ++k) {
        std::unique_ptr<TGlyphClass>& c = temporary[static_cast<size_t>(k)];
        TGlyphClass* markClass = nullptr;
        // Two or more marks make a named shared class, one mark uses that glyph's single class,
        // and a mark class without marks gets neither a reference nor a pair. Its entry in classOf
        // remains, so the columns of the base array keep their numbers.
        if (c->Count() >= 2)
            markClass = SharedClass(std::move(c), false);
        else if (c->Count() == 1)
            markClass = classes.ForceByGlyph(c->Glyphs().Items(0));
        if (!markClass) continue;
        Marks().AddReference(markClass);
        fPairs->ForceAnchor(markClass, classOf[static_cast<size_t>(k)]);
    }
    ReadBaseArray(bytes, baseArrayOffset, baseCoverage, classOf);
}

// Adds the covered glyphs to the bases before aRow first runs, then calls aRow once per entry in
// coverage order. The readers depend on this order because they take offsets from a running
// cursor. An empty coverage adds nothing and makes no calls; a single glyph uses its single class
// without going through SharedClass.
void TGPOSMarkToXXXLookupSub::AddBases(const TOpenTypeCoverageTable& aCoverage,
                                       const std::function<void(int32_t, TGlyphContainer*)>& aRow)
{
    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    if (aCoverage.Count() < 2) {
        for (int32_t i = 0; i < aCoverage.Count(); ++i) {
            TGlyphClass* single = classes.ForceByGlyph(GlyphOfId(aCoverage[i]));
            Bases().AddReference(single);
            aRow(i, single->PrimaryGlyph());
        }
        return;
    }
    auto c = std::make_unique<TGlyphClass>(FeatureSet(), gcsFont);
    for (int32_t i = 0; i < aCoverage.Count(); ++i) c->Glyphs().Add(GlyphOfId(aCoverage[i]));
    TGlyphClass* shared = SharedClass(std::move(c), true);
    Bases().AddReference(shared);
    for (int32_t i = 0; i < aCoverage.Count(); ++i) aRow(i, shared->Glyphs().Items(i));
}

void TGPOSMarkToXXXLookupSub::ReadBaseArray(TGPOSSubtableBytes& aBytes, int64_t aOffset,
                                            const TOpenTypeCoverageTable& aCoverage,
                                            const std::vector<TAnchorClass*>& aAnchorClasses)
{
    TByteCursor c = aBytes.At(aOffset);
    const uint16_t baseCount = c.U16();
    if (baseCount != aCoverage.Count())
        RaiseError(QStringLiteral("Invalid GPOS table: BaseCount does not match CoverageCount"));
    const size_t classCount = aAnchorClasses.size();
    // The array is a matrix of 2-byte offsets, one row per base and one column per class: 3 bases
    // and 2 classes take 12 bytes. Its whole extent is checked before the first base is added.
    c.CheckRange(int64_t(baseCount) * int64_t(classCount), 2);
    AddBases(aCoverage, [&](int32_t, TGlyphContainer* aGlyph) {
        for (size_t k = 0; k < classCount; ++k) {
            const uint16_t offset = c.U16();
            if (offset != 0) ReadAnchor(aBytes, aOffset + offset, aGlyph, aAnchorClasses[k], false);
        }
    });
}

// Gives the glyphs in ascending glyph index, as coverage tables need, with repeats removed.
// Sorting puts repeats next to each other, which std::unique relies on. The same vector drives a
// coverage and its array, so position i means the same glyph in both.
std::vector<TGlyphContainer*> TGPOSMarkToXXXLookupSub::SortedGlyphs(const TGlyphClassReferenceList& aList)
{
    std::vector<TGlyphContainer*> glyphs;
    for (const TGlyphClass* c : aList)
        if (c)
            for (TGlyphContainer* g : c->Glyphs()) glyphs.push_back(g);
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const TGlyphContainer* a, const TGlyphContainer* b) { return a->GlyphIndex() < b->GlyphIndex(); });
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
    return glyphs;
}

// Subtables are queued against positions computed from start, before the head itself is written
// there. aOptimizer must not be null, as it is dereferenced at once.
void TGPOSMarkToXXXLookupSub::SaveToFontStream(TOpenTypeFeatureFontStream& aStream, TTableOptimizer* aOptimizer)
{
    TTableOptimizer& optimizer = *aOptimizer;
    const int64_t start = aStream.Position();
    const std::vector<TGlyphContainer*> marks = SortedGlyphs(Marks());
    const std::vector<TGlyphContainer*> bases = SortedGlyphs(Bases());
    // An anchor class is numbered by its first use in the pairs, and pairs that share one share
    // its number: top, bottom, top gives two classes, 0 and 1.
    std::vector<TAnchorClass*> anchorClasses;
    for (const auto& pair : *fPairs)
        if (pair->AnchorClass() &&
            std::find(anchorClasses.begin(), anchorClasses.end(), pair->AnchorClass()) == anchorClasses.end())
            anchorClasses.push_back(pair->AnchorClass());
    const auto coverageOf = [&](const std::vector<TGlyphContainer*>& aGlyphs) {
        TOpenTypeCoverageTable coverage(FeatureSet());
        for (const TGlyphContainer* g : aGlyphs) coverage.Add(g->GlyphIndex());
        return coverage;
    };
    TMarkAttachPosHead head;
    head.markClassCount = static_cast<int64_t>(anchorClasses.size());
    head.markCoverageOffset = optimizer.OptStoreCoverage(aStream, start + FieldPosition(head, head.markCoverageOffset),
                                                         ofuint16, coverageOf(marks));
    head.baseCoverageOffset = optimizer.OptStoreCoverage(aStream, start + FieldPosition(head, head.baseCoverageOffset),
                                                         ofuint16, coverageOf(bases));

    // The MarkArray, shared with an equal one.
    auto node = std::make_unique<TTableOptimizerMarkArrayTable>();
    for (TGlyphContainer* g : marks) {
        TAnchorClass* a = fPairs->AnchorClassByGlyph(g);
        const auto at = std::find(anchorClasses.begin(), anchorClasses.end(), a);
        node->fRecords.push_back({g, a, a && at != anchorClasses.end() ? int32_t(at - anchorClasses.begin()) : -1});
    }
    auto* markArray = static_cast<TTableOptimizerMarkArrayTable*>(
        optimizer.Queue(aStream, start + FieldPosition(head, head.markArrayOffset), ofuint16, std::move(node)));
    // Anchors are queued only when no equal MarkArray exists; otherwise this node points to the
    // one found and needs no children of its own.
    if (TTableOptimizerRecursive* same = optimizer.FindSame(*markArray))
        markArray->SetUse(same);
    else
        for (const TMarkRecord& r : markArray->fRecords)
            markArray->fAnchors.push_back(QueueAnchorChild(optimizer, *FeatureSet(), r.Glyph, r.AnchorClass, true, 0));
    head.markArrayOffset = TTableOptimizer::Placeholder(ofuint16);
    // The base (ligature, mark) array follows the head.
    head.baseArrayOffset = RecordSize(head);
    TStreamByteWriter w(aStream);
    WriteRecord(head, w);
    // The array's anchors count from its own start.
    const int64_t subOffset = optimizer.SubOffset();
    optimizer.SetSubOffset(aStream.Position());
    // SubOffset is state of the shared optimizer, so it is restored both on success and when
    // WriteBaseArray throws. Otherwise the offsets queued next would count from this array.
    try {
        WriteBaseArray(aStream, optimizer, bases, anchorClasses);
    } catch (...) {
        optimizer.SetSubOffset(subOffset);
        throw;
    }
    optimizer.SetSubOffset(subOffset);
}

void TGPOSMarkToXXXLookupSub::WriteBaseArray(TOpenTypeFeatureFontStream& aStream, TTableOptimizer& aOptimizer,
                                             const std::vector<TGlyphContainer*>& aGlyphs,
                                             const std::vector<TAnchorClass*>& aAnchorClasses)
{
    TStreamByteWriter w(aStream);
    w.U16(aGlyphs.size(), "baseCount");
    // Rows follow the base coverage and columns the anchor class numbers. A word is written for
    // every combination, because leaving one out would shift all later cells.
    for (const TGlyphContainer* g : aGlyphs)
        for (const TAnchorClass* a : aAnchorClasses)
            w.U16(OptStoreAnchorEx(aOptimizer, aStream, aStream.Position(), ofuint16, *FeatureSet(), g, a, false, 0),
                  "baseAnchorOffset");
}

// Splits a class on both sides into single-glyph classes. On the mark side the pair is split with
// it: marks a and b attached to one anchor class become two references in the old place and two
// pairs at the end of the pair list. A mark class without a pair is left whole, and the method
// returns.
void TGPOSMarkToXXXLookupSub::BreakClass(TGlyphClass* aClass)
{
    BreakClassIn(Bases(), aClass);
    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    for (int32_t i = Marks().Count() - 1; i >= 0; --i) {
        if (Marks().Items(i) != aClass) continue;
        TAnchorClass* anchor = nullptr;
        if (!fPairs->RemoveByMark(aClass, anchor)) return;
        Marks().Delete(i);
        for (int32_t g = aClass->Count() - 1; g >= 0; --g)
            Marks().InsertReference(i, classes.ForceByGlyph(aClass->Glyphs().Items(g)));
        for (int32_t g = 0; g < aClass->Count(); ++g)
            fPairs->ForceAnchor(Marks().Items(i + g), anchor);
    }
}

// Pairs are removed along with the references, since a pair would otherwise keep pointing at the
// removed class.
void TGPOSMarkToXXXLookupSub::RemoveClass(TGlyphClass* aClass)
{
    Bases().RemoveAll(aClass);
    Marks().RemoveAll(aClass);
    for (int32_t i = fPairs->Count() - 1; i >= 0; --i)
        if (fPairs->Items(i)->MarkClass() == aClass) fPairs->Delete(i);
}

// Compares by object, not by content: the classes must be the same instances in the same order,
// and the pairs must match one by one. A subtable never matches itself, and one without a parent
// matches nothing, because the lookup kind comes from the parent.
bool TGPOSMarkToXXXLookupSub::Matches(const TAbstractFeatureSetLookupSub& aOther) const
{
    if (&aOther == this) return false;
    const auto* other = dynamic_cast<const TGPOSMarkToXXXLookupSub*>(&aOther);
    if (!other || !Parent() || !other->Parent() || Parent()->GetLookupKind() != other->Parent()->GetLookupKind())
        return false;
    const auto sameObjects = [](const TGlyphClassReferenceList& a, const TGlyphClassReferenceList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    };
    if (!sameObjects(Bases(), other->Bases()) || !sameObjects(Marks(), other->Marks())) return false;
    if (fPairs->Count() != other->fPairs->Count()) return false;
    for (int32_t i = 0; i < fPairs->Count(); ++i)
        if (!fPairs->Items(i)->Matches(*other->fPairs->Items(i))) return false;
    return true;
}

void TGPOSMarkToXXXLookupSub::AutoClass()
{
    // Bases: every single class becomes one class of their glyphs.
    auto bases = std::make_unique<TGlyphClass>(FeatureSet(), gcsAuto);
    std::vector<TGlyphContainer*> glyphs;
    // Walking from the end keeps the remaining indexes valid during deletion; the reverse after
    // the loop restores the original glyph order. Classes that are not single stay as they are.
    for (int32_t i = Bases().Count() - 1; i >= 0; --i) {
        TGlyphClass* c = Bases().Items(i);
        if (!c || !c->IsSingleClass()) continue;
        glyphs.push_back(c->PrimaryGlyph());
        Bases().Delete(i);
    }
    std::reverse(glyphs.begin(), glyphs.end());
    for (TGlyphContainer* g : glyphs) bases->Glyphs().Add(g);
    if (bases->Count() > 0) Bases().AddReference(SharedClass(std::move(bases), true));

    // Marks: the single classes of one anchor class become one class.
    std::vector<std::pair<TAnchorClass*, std::vector<TGlyphContainer*>>> groups;
    // Example: marks a, b, c have the anchor classes top, bottom, top. The walk meets c, b, a and
    // builds top with c, a and bottom with b. Reversing the groups and reading their members
    // backwards then appends b under bottom first, and a, c under top.
    for (int32_t i = Marks().Count() - 1; i >= 0; --i) {
        TGlyphClass* c = Marks().Items(i);
        if (!c || !c->IsSingleClass()) continue;
        TAnchorClass* anchor = nullptr;
        // A mark without a pair has no anchor class to group by, so it stays where it is.
        if (!fPairs->RemoveByMark(c, anchor)) continue;
        Marks().Delete(i);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == anchor; });
        if (group == groups.end()) group = groups.insert(groups.end(), {anchor, {}});
        group->second.push_back(c->PrimaryGlyph());
    }
    // In the order the anchor classes were last met walking forward.
    std::reverse(groups.begin(), groups.end());
    for (auto& [anchor, members] : groups) {
        auto c = std::make_unique<TGlyphClass>(FeatureSet(), gcsAuto);
        for (auto it = members.rbegin(); it != members.rend(); ++it) c->Glyphs().Add(*it);
        TGlyphClass* shared = SharedClass(std::move(c), false);
        fPairs->ForceAnchor(shared, anchor);
        Marks().AddReference(shared);
    }
}

void TGPOSMarkToXXXLookupSub::DeleteMarkedGlyphs()
{
    TAbstractFeatureSetLookupSub::DeleteMarkedGlyphs();
    Bases().DeleteMarkedGlyphs();
    Marks().DeleteMarkedGlyphs();
    // Pairs are tested through the flags of their mark class, so the class objects must still be
    // alive at this point.
    for (int32_t i = fPairs->Count() - 1; i >= 0; --i)
        if (MarkedForDeletion(fPairs->Items(i)->MarkClass())) fPairs->Delete(i);
}

// The marks of all pairs are added whatever aIndex is; the bases are not added here.
bool TGPOSMarkToXXXLookupSub::GetInputClass(int32_t aIndex, TGlyphClass& aClass)
{
    TAbstractFeatureSetLookupSub::GetInputClass(aIndex, aClass);
    for (const auto& pair : *fPairs)
        if (pair->MarkClass()) aClass.AddByClass(*pair->MarkClass());
    return true;
}

// Null and empty classes leave both lists first, then pairs without a mark class go. Each loop
// runs from the end so that a deletion does not make it skip an entry.
void TGPOSMarkToXXXLookupSub::RemoveInvalidItems()
{
    TAbstractFeatureSetLookupSub::RemoveInvalidItems();
    for (TGlyphClassReferenceList* list : {&Bases(), &Marks()})
        for (int32_t i = list->Count() - 1; i >= 0; --i)
            if (!list->Items(i) || list->Items(i)->Count() == 0) list->Delete(i);
    for (int32_t i = fPairs->Count() - 1; i >= 0; --i)
        if (!fPairs->Items(i)->MarkClass()) fPairs->Delete(i);
}

// A base glyph without stored anchors is skipped, and so is an anchor class for which it has no
// set. Component 0 is the only one used here; the ligature form overrides this method to visit
// several.
void TGPOSMarkToXXXLookupSub::ReferenceAnchors()
{
    TGlyphAnchors& store = FeatureSet()->Anchors();
    // Each base glyph's sets are found once, not once for every class of the subtable.
    for (const TGlyphClass* c : Bases())
        for (const TGlyphContainer* g : c->Glyphs())
            if (const TAnchorContainer* container = store.ByGlyph(g))
                for (const auto& pair : *fPairs)
                    if (TVarAnchorSet* set = container->VarAnchorSetList().FindAnchorSet(pair->AnchorClass(), false))
                        set->AnchorsLayers().ReferenceAnchor(0);
    for (const auto& pair : *fPairs)
        if (pair->MarkClass())
            for (const TGlyphContainer* g : pair->MarkClass()->Glyphs())
                store.ReferenceAnchor(g, pair->AnchorClass(), true, 0);
}

void TGPOSMarkToXXXLookupSub::RemoveAnchorClass(TAnchorClass* aAnchorClass)
{
    for (int32_t i = fPairs->Count() - 1; i >= 0; --i) {
        if (fPairs->Items(i)->AnchorClass() != aAnchorClass) continue;
        // The mark reference has to go before the pair, because the pair supplies the class to
        // remove. The bases stay, as other pairs may still use them.
        Marks().Remove(fPairs->Items(i)->MarkClass());
        fPairs->Delete(i);
    }
}

// Pairs moved to aNew and pairs already on it stay separate entries; SaveToFontStream then gives
// them one class number.
void TGPOSMarkToXXXLookupSub::ReplaceAnchorClass(TAnchorClass* aOld, TAnchorClass* aNew)
{
    for (const auto& pair : *fPairs)
        if (pair->AnchorClass() == aOld) pair->SetAnchorClass(aNew);
}

int32_t TGPOSMarkToXXXLookupSub::MarkGlyphFlags()
{
    for (TGlyphClass* c : Bases()) c->MarkGlyphFlagsAll(gfOTLFGPOS);
    for (TGlyphClass* c : Marks()) {
        // Only the mark side sets a glyph type; bases keep theirs and just receive the GPOS flag.
        c->SetOTTypeCalc(gotMark, 0);
        c->MarkGlyphFlagsAll(gfOTLFGPOS);
    }
    return 0;
}

// --- TGPOSMarkToXXXLookup ------------------------------------------------------------

TLookupKind TGPOSMarkToXXXLookup::GetLookupKind() const
{
    // These are the model's own numbers, not OpenType LookupType values: mark to ligature is 6
    // here and 5 in the font format. MarkToBaseNames depends on 3 being mark to base.
    switch (fMarkType) {
    case mtMarkToBase: return 3;
    case mtMarkToMark: return 4;
    case mtMarkToLigature: return 6;
    }
    RaiseError(QStringLiteral("Unknown lookup type"));
}

namespace {

// Each pair's marks on the mark side, and every base on the base side of each of the
// subtable's anchor classes (mark to base, to mark and to ligature alike).
void AddMarkAttachmentReach(const TAbstractFeatureSetLookupSub& aSubTable, TAnchorClassReach& aReach)
{
    // A subtable of another type fails the cast and adds nothing to the reach.
    const auto* sub = dynamic_cast<const TGPOSMarkToXXXLookupSub*>(&aSubTable);
    if (!sub) return;
    for (const auto& pair : sub->Pairs()) {
        const TAnchorClass* anchorClass = pair->AnchorClass();
        if (!anchorClass) continue;
        if (const TGlyphClass* marks = pair->MarkClass())
            for (int32_t i = 0; i < marks->Count(); ++i) aReach.Add(anchorClass, true, marks->Glyphs().Items(i));
        // Bases are added under the anchor class of every pair, whether or not a glyph has an
        // anchor stored for it, so the reach can be wider than the stored anchors.
        for (const TGlyphClass* bases : sub->Bases())
            for (int32_t i = 0; i < bases->Count(); ++i) aReach.Add(anchorClass, false, bases->Glyphs().Items(i));
    }
}

// The layout model's optimizer asks what the mark subtables reach before it merges
// anchor classes, in every program this unit is linked into.
const bool gReachInstalled = (SetAnchorClassReachOf(&AddMarkAttachmentReach), true);

} // namespace

} // namespace vellumite
