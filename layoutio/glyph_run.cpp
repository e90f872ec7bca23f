/*
 * Holds the glyph records of a text run and carries out the changes that shaping makes to them. A
 * run owns segments, and a segment owns its records in a gap buffer. Substitutions insert a new
 * record beside its source, hand over the smart character and then delete the source, while
 * positioning adds up values or links records to each other. Insertions and removals report to the
 * segment, which keeps its sequence range and a cached base search in step. Segments are filled
 * first, then Prepare starts the shared work budget and settles scripts and directions. With
 * tracing on, each stored step also leaves a debug node.
 */
#include "layoutio/glyph_run.h"
#include "layoutio/script_shaping_steps.h"

#include <algorithm>

#include <sanitizer/asan_interface.h>

#include "designspace/base_layer.h"
#include "font/font_container.h"
#include "font/glyph_container.h"
#include "fontdata/glyph_names_of_code_points.h"
#include "fontdata/gpos_anchors.h"
#include "fontdata/opentype_script_tags.h"
#include "fontdata/unicode_mirroring_joining.h"
#include "fontdata/unicode_names.h"
#include "glyph/glyph_metrics.h"
#include "glyph/layer_stack.h"
#include "layout/features.h"
#include "layout/glyph_class.h"
#include "layout/glyph_class_reference_list.h"
#include "layout/gsub_simple_items.h"
#include "layout/lookup_base.h"
#include "layout/smart_text.h"

namespace vellumite {

namespace {

const TTag kLatn("latn");
const TTag kArab("arab");

int32_t RoundEven(double aValue)
{
    return static_cast<int32_t>(std::nearbyint(aValue));
}

// Gives -1 for a null or unmapped glyph, which MappingOf answers with null and ToText shows as a
// glyph name.
int32_t PreferredCodepoint(const TGlyphContainer* aGlyph)
{
    return aGlyph && aGlyph->MapCount() > 0 ? aGlyph->CodePointList().Items(0) : -1;
}

// Null for a negative code point and also while the global Unicode table does not exist, so
// callers need a fallback for both.
const TUnicodeMapping* MappingOf(int32_t aCodepoint)
{
    return aCodepoint >= 0 && GlobalUnicodeNames ? GlobalUnicodeNames->GetUnicodeCodePointInfo(aCodepoint) : nullptr;
}

QString GlyphClassName(uint8_t aType)
{
    switch (aType) {
    case gotBase: return QStringLiteral("Base");
    case gotLigature: return QStringLiteral("Ligature");
    case gotMark: return QStringLiteral("Mark");
    case gotComponent: return QStringLiteral("Component");
    default: return QStringLiteral("Unassigned");
    }
}

// The count of 1 is in UTF-32 units: a code point above U+FFFF, such as U+1F600, comes out as two
// QChars.
QString CodepointText(int32_t aCodepoint)
{
    const char32_t c = static_cast<char32_t>(aCodepoint);
    return QString::fromUcs4(&c, 1);
}

// The memory of freed records, per thread, for the next ones: a list threaded through the
// freed blocks themselves. Under the address sanitizer a kept block is poisoned until it
// is handed out again, so a record used after it was freed is still caught.
struct TFreeRecords {
    // The first kept block. The start of each kept block holds the address of the next one, so the
    // list needs no memory of its own.
    void* Head = nullptr;
    size_t Count = 0;
    bool Closed = false;  // the thread is ending: blocks go back to the heap
};
// The limit for each thread; a record freed while 8192 blocks are kept goes back to the heap.
constexpr size_t kKeptRecords = 8192;
// Has no destructor of its own, so Closed can still be read by records that are freed late while
// the thread ends.
thread_local TFreeRecords tFreeRecords;

// The next kept block behind aBlock, which leaves the list (and is no longer poisoned).
void* TakeKeptRecord(void* aBlock)
{
    // The link lies inside the poisoned block, so the poison must go before the link is read.
    ASAN_UNPOISON_MEMORY_REGION(aBlock, sizeof(TGlyphPositioning));
    return *static_cast<void**>(aBlock);
}

// Gives the kept blocks back when the thread ends.
struct TFreeRecordsOwner {
    ~TFreeRecordsOwner()
    {
        while (void* block = tFreeRecords.Head) {
            tFreeRecords.Head = TakeKeptRecord(block);
            ::operator delete(block);
        }
        tFreeRecords.Count = 0;
        // Set after the list is emptied: a record freed by a later thread-exit destructor then
        // goes to the heap instead of into a list that nobody empties any more.
        tFreeRecords.Closed = true;
    }
};
// Its destructor has to be registered for the thread, which is why operator delete takes its
// address before it keeps a block.
thread_local TFreeRecordsOwner tFreeRecordsOwner;

} // namespace

// --- glyph positioning record --------------------------------------------------------

void* TGlyphPositioning::operator new(size_t aSize)
{
    // A kept block has exactly the size of this class, so a request of another size, as from a
    // derived class, goes to the heap.
    if (aSize == sizeof(TGlyphPositioning) && tFreeRecords.Head) {
        void* block = tFreeRecords.Head;
        tFreeRecords.Head = TakeKeptRecord(block);
        --tFreeRecords.Count;
        return block;
    }
    return ::operator new(aSize);
}

// Keeps the block for the next operator new of this thread. A record may be freed on another
// thread than the one that made it; its block then joins the list of the freeing thread.
void TGlyphPositioning::operator delete(void* aRecord, size_t aSize)
{
    if (aRecord && aSize == sizeof(TGlyphPositioning) && !tFreeRecords.Closed && tFreeRecords.Count < kKeptRecords) {
        (void)&tFreeRecordsOwner;
        *static_cast<void**>(aRecord) = tFreeRecords.Head;
        tFreeRecords.Head = aRecord;
        ++tFreeRecords.Count;
        // Comes last, because the link to the next block is written into this memory just before.
        ASAN_POISON_MEMORY_REGION(aRecord, sizeof(TGlyphPositioning));
        return;
    }
    ::operator delete(aRecord);
}

TGlyphPositioning::TGlyphPositioning(TScriptSegment* aSegment, TGlyphContainer* aGlyph, TBaseLayer* aLayer,
                                     TSmartChar* aSmartChar, int32_t aCodepoint)
    : fScriptSegment(aSegment)
{
    Init(aGlyph, aLayer, aSmartChar, aCodepoint);
}

// Makes the record that replaces or follows aSource in a substitution. The code point comes from
// the new glyph, while category, joining type, bidi class and cluster stay those of the source
// text.
TGlyphPositioning::TGlyphPositioning(TScriptSegment* aSegment, TGlyphContainer* aGlyph, TBaseLayer* aLayer,
                                     const TGlyphPositioning* aSource)
    : fScriptSegment(aSegment)
{
    Init(aGlyph, aLayer, aSource ? aSource->fSmartChar : nullptr, PreferredCodepoint(aGlyph));
    // Has to follow Init, which derives these values from the new glyph's code point; an unmapped
    // alternate would otherwise lose the character properties of its source.
    if (aSource) {
        fOriginalGeneralCategory = aSource->fOriginalGeneralCategory;
        fJoiningType = aSource->fJoiningType;
        fBidiClass = aSource->fBidiClass;
        fCluster = aSource->fCluster;
    }
}

void TGlyphPositioning::Init(TGlyphContainer* aGlyph, TBaseLayer* aLayer, TSmartChar* aSmartChar, int32_t aCodepoint)
{
    fGlyph = aGlyph;
    fSmartChar = aSmartChar;
    fOriginalCodepoint = aCodepoint;
    // The smart character points at the newest record made for it. When that record replaces
    // another, the old one must not take it back.
    if (fSmartChar) fSmartChar->SetDestination(this);
    fUnicodeMapping = MappingOf(aCodepoint);
    if (fUnicodeMapping) {
        fBidiClass = fUnicodeMapping->BidiClass;
        fOriginalGeneralCategory = fUnicodeMapping->GeneralCategory;
    } else {
        fBidiClass = bcUnknown;
        fOriginalGeneralCategory = gcUnassigned;
    }
    // The class at the time the record is made. GetAdvanceWidth and the component marking go by
    // this value, ActsAsMark by the glyph's present class.
    fOrgOTTypeUsed = static_cast<uint8_t>(fGlyph ? fGlyph->OTTypeUsed() : gotUnassigned);
    fJoiningType = OTJTUndefined;
    // Without a loaded joining table or without a code point the type stays undefined, which
    // differs from non-joining.
    if (GlobalArabicShaping && GlobalArabicShaping->Count() > 0 && aCodepoint >= 0) {
        fJoiningType = GlobalArabicShaping->GetArabicShapingEntry(aCodepoint);
        // A character without a table entry gets its type from the general category set above: a
        // nonspacing mark becomes transparent, a letter non-joining.
        if (fJoiningType == OTJTUndefined)
            fJoiningType = fOriginalGeneralCategory == gcNonspacingMark || fOriginalGeneralCategory == gcEnclosingMark ||
                                   fOriginalGeneralCategory == gcFormat
                               ? OTJTTransparent
                               : OTJTNonJoining;
    }
    ReadMetrics(aLayer);
}

// Reads the metrics of aLayer's instance, or the glyph's default metrics when no layer is given. A
// missing glyph, instance or metrics leaves the values at their defaults.
TGlyphMetricsValues TGlyphMetricsValues::Of(TGlyphContainer* aGlyph, TBaseLayer* aLayer)
{
    TGlyphMetricsValues values;
    if (!aGlyph) return values;
    // Declared outside the branch so that the instance lives until the last read through metrics.
    std::unique_ptr<TCustomMetricsLayerInstance> instance;
    const TOutlineMetrics* metrics = nullptr;
    if (aLayer) {
        instance = aGlyph->Layers().MetricsInstanceNeeded(aLayer);
        if (instance && instance->Layer()) metrics = &instance->Layer()->Metrics();
    } else {
        metrics = aGlyph->DefaultMetrics();
    }
    if (!metrics) return values;
    // The sign is turned: a horizontal offset of 12.5 rounds to 12 and gives a placement of -12.
    values.XPlacement = static_cast<int16_t>(-RoundEven(metrics->HorizontalOffset()));
    values.LeftSideBearing = metrics->IntValueLSB();
    values.AdvanceWidth = metrics->IntValueAW();
    return values;
}

void TGlyphPositioning::ReadMetrics(TBaseLayer* aLayer)
{
    // The segment reads a glyph's metrics from its own layer once.
    const TGlyphMetricsValues values = fScriptSegment && aLayer == fScriptSegment->Layer()
                                           ? fScriptSegment->GlyphMetrics(fGlyph)
                                           : TGlyphMetricsValues::Of(fGlyph, aLayer);
    // This is the starting value to which SetLayoutPosValue adds, so reading the metrics again
    // drops horizontal placement gathered since.
    fXPlacementVal = values.XPlacement;
    fLeftSideBearing = values.LeftSideBearing;
    fAdvanceWidth = values.AdvanceWidth;
}

// Membership is a matter of equal stamps, so ResetSequence can empty the sequence without touching
// a record.
bool TGlyphPositioning::InSequence() const
{
    return fScriptSegment && fSequenceStamp == fScriptSegment->SequenceStamp();
}

bool TGlyphPositioning::ActsAsMark() const
{
    return fGlyph && fGlyph->OTTypeUsed() == gotMark;
}

// Decides by the category of the glyph's first code point, and by its OpenType class only when
// that category is unknown. A mapped glyph classed as mark can thus fail this test and still pass
// ActsAsMark.
bool TGlyphPositioning::ActsAsMark2() const
{
    const TUnicodeMapping* mapping = MappingOf(PreferredCodepoint(fGlyph));
    if (!mapping || mapping->GeneralCategory == gcUnassigned) return ActsAsMark();
    return mapping->GeneralCategory == gcNonspacingMark || mapping->GeneralCategory == gcEnclosingMark ||
           mapping->GeneralCategory == gcFormat;
}

// Marks and newlines do not move the pen. The stored advance stays unchanged, and the class is the
// one the record was made with.
int32_t TGlyphPositioning::GetAdvanceWidth() const
{
    return IsNewLine() || fOrgOTTypeUsed == gotMark ? 0 : fAdvanceWidth;
}

QString TGlyphPositioning::GetGlyphName() const
{
    if (IsNewLine()) return QStringLiteral("newline");
    return fGlyph ? fGlyph->Name() : QString();
}

QString TGlyphPositioning::GlyphType() const
{
    return GlyphClassName(static_cast<uint8_t>(fGlyph ? fGlyph->OTTypeUsed() : gotUnassigned));
}

// Compares node numbers rather than addresses, so another node object with the same number matches
// too.
bool TGlyphPositioning::Involve(const TOTLFDebugBase& aNode) const
{
    for (const TOTLFDebugBase* action : fActions)
        if (action->InternalIndex() == aNode.InternalIndex()) return true;
    return false;
}

// Values of successive lookups add up: an XAdvance of -30 followed by -10 leaves -40. The
// horizontal placement also contains the metrics' offset from ReadMetrics.
void TGlyphPositioning::SetLayoutPosValue(const TOTGPOSValue& aValue)
{
    fXAdvance = static_cast<int16_t>(fXAdvance + aValue.XAdvance());
    fYAdvance = static_cast<int16_t>(fYAdvance + aValue.YAdvance());
    fXPlacementVal = static_cast<int16_t>(fXPlacementVal + aValue.XPlacement());
    fYPlacement = static_cast<int16_t>(fYPlacement + aValue.YPlacement());
}

// Attaches this record to aBase, either as the next member of a cursive chain or as a mark. Unlike
// SetLayoutPosValue it replaces the placement, and it drops the pair link, so a later attachment
// overrides an earlier one.
void TGlyphPositioning::SetLayoutPosMark(TGlyphPositioning* aBase, int16_t aDx, int16_t aDy, bool aCursive,
                                         bool aVerticalAdjust)
{
    fPlacementGlyphAdjkPos = nullptr;
    if (aCursive) {
        fConnectGlyphCursPrev = aBase;
        // The chain is linked both ways: the backward links lead to its first record, the forward
        // links serve AlignCursive.
        aBase->fConnectGlyphCursNext = this;
        // A record hangs on a base or on a cursive predecessor, not on both; the other branch cuts
        // the chain for the same reason.
        fPlacementGlyphMarkPos = nullptr;
        if (aVerticalAdjust) {
            fCursiveAdjust = true;
            // The request goes to the first record of the chain, because AlignCursive passes over
            // records that have a predecessor. The walk covers at most 1048576 links.
            TGlyphPositioning* first = this;
            // A chain never links back onto itself; the step count guards anyway.
            for (size_t steps = 0; first->fConnectGlyphCursPrev && steps < 1u << 20; ++steps)
                first = first->fConnectGlyphCursPrev;
            first->NeedsCursAlignment = true;
        }
    } else {
        if (fConnectGlyphCursPrev) {
            // The former predecessor would otherwise still lead the chain walks to a record that
            // is now a mark.
            fConnectGlyphCursPrev->fConnectGlyphCursNext = nullptr;
            fConnectGlyphCursPrev = nullptr;
        }
        fPlacementGlyphMarkPos = aBase;
    }
    fXPlacementMrk = aDx;
    // The anchor offset is kept apart in fXPlacementMrk. Clearing this value removes earlier
    // placement, while adjustments made after the attachment can gather here again.
    fXPlacementVal = 0;
    fYPlacement = aDy;
}

// Only the destination changes; this record keeps its own pointer to the smart character.
void TGlyphPositioning::TransferSmartChar(TGlyphPositioning* aRecord)
{
    if (fSmartChar) fSmartChar->SetDestination(aRecord);
}

QString TGlyphPositioning::ExtendedGlyphInfo() const
{
    return QString::asprintf("%s glyphtype: %s pos(%.2f, %.2f) lsb: %d aw: %d xy(%d, %d) wh(%d, %d)",
                             GetGlyphName().toUtf8().constData(), GlyphType().toUtf8().constData(), fLeft, fBase,
                             fLeftSideBearing, fAdvanceWidth, fXPlacementVal, fYPlacement, fXAdvance, fYAdvance);
}

QString TGlyphPositioning::PositioningToText() const
{
    return QString::asprintf("%s (%s) :xy (%d, %d) wh (%d, %d)", GetGlyphName().toUtf8().constData(),
                             GlyphType().toUtf8().constData(), fXPlacementVal, fYPlacement, fXAdvance, fYAdvance);
}

// A substituted record takes its code point from its new glyph, so an unmapped alternate named
// a.alt reads as /a.alt.
QString TGlyphPositioning::ToText() const
{
    if (fOriginalCodepoint < 0) return QLatin1Char('/') + GetGlyphName();
    return CodepointText(fOriginalCodepoint);
}

// --- the records of a segment ---------------------------------------------------------------

void TGlyphRecordList::MoveGap(size_t aIndex)
{
    // The live records are the slots before fGapStart and from fGapEnd on. Edits at neighbouring
    // indexes move little or nothing, which suits shaping, as it works along the run.
    const size_t gap = fGapEnd - fGapStart;
    if (gap == 0) {
        // Full: new arrays twice as large, the gap at aIndex.
        const size_t count = fSlots.size();
        // The free slots to add: 16 for an empty list, 16 more for 16 records, 40 more for 40.
        const size_t grown = std::max<size_t>(16, count * 2) - count;
        auto regrow = [&](auto& aArray) {
            // Value-initialised, so the slots of the new gap hold null.
            std::remove_reference_t<decltype(aArray)> grownArray(count + grown);
            std::move(aArray.begin(), aArray.begin() + static_cast<ptrdiff_t>(aIndex), grownArray.begin());
            std::move(aArray.begin() + static_cast<ptrdiff_t>(aIndex), aArray.end(),
                      grownArray.begin() + static_cast<ptrdiff_t>(aIndex + grown));
            aArray = std::move(grownArray);
        };
        regrow(fSlots);
        regrow(fGlyphs);
        fGapStart = aIndex;
        fGapEnd = aIndex + grown;
        return;
    }
    auto move = [&](auto& aArray) {
        if (aIndex < fGapStart) {
            // The gap moves left, so the records between move right. Copying from the back keeps
            // overlapping ranges intact: with the gap at 5 to 8 and aIndex 3, slots 3 and 4 go to
            // 6 and 7.
            std::move_backward(aArray.begin() + static_cast<ptrdiff_t>(aIndex),
                               aArray.begin() + static_cast<ptrdiff_t>(fGapStart),
                               aArray.begin() + static_cast<ptrdiff_t>(fGapEnd));
        } else if (aIndex > fGapStart) {
            // The gap moves right. With the gap at 5 to 8 and aIndex 7, slots 8 and 9 go to 5 and
            // 6, and the gap becomes 7 to 10.
            std::move(aArray.begin() + static_cast<ptrdiff_t>(fGapEnd),
                      aArray.begin() + static_cast<ptrdiff_t>(aIndex + gap),
                      aArray.begin() + static_cast<ptrdiff_t>(fGapStart));
        }
    };
    move(fSlots);
    move(fGlyphs);
    // Changed only after both arrays have moved, since the lambda reads the old bounds for each of
    // them.
    fGapStart = aIndex;
    fGapEnd = aIndex + gap;
}

void TGlyphRecordList::Insert(int32_t aIndex, std::unique_ptr<TGlyphPositioning> aRecord)
{
    if (aIndex < 0 || aIndex > Count()) throw std::out_of_range("glyph run index");
    // Leaves at least one free slot at fGapStart, as a full list grows here.
    MoveGap(static_cast<size_t>(aIndex));
    // A copy of the glyph pointer, which lets scans read glyphs without touching the records. It
    // must be taken before the record is moved from, and it shows the glyph as it was on
    // insertion.
    fGlyphs[fGapStart] = aRecord ? aRecord->fGlyph : nullptr;
    fSlots[fGapStart++] = std::move(aRecord);
}

// Brings the gap right before the record and then widens it over the slot. The moved-from slot is
// left null, and ownership passes to the caller.
std::unique_ptr<TGlyphPositioning> TGlyphRecordList::Extract(int32_t aIndex)
{
    if (aIndex < 0 || aIndex >= Count()) throw std::out_of_range("glyph run index");
    MoveGap(static_cast<size_t>(aIndex));
    fGlyphs[fGapEnd] = nullptr;
    return std::move(fSlots[fGapEnd++]);
}

void TGlyphRecordList::Clear()
{
    fSlots.clear();
    fGlyphs.clear();
    // Both bounds must return to 0 with the arrays; the next insertion then finds no gap and
    // allocates afresh.
    fGapStart = fGapEnd = 0;
}

// --- script segment -----------------------------------------------------------------------

TScriptSegment::TScriptSegment(TGlyphRun* aRun, const TTag& aScript, uint8_t aBidiClass, TBaseLayer* aLayer)
    : fRoot(aRun), fScript(aScript), fLayer(aLayer)
{
    SetBidiClass(aBidiClass);
    // Decided once: a segment made while the run is not traced stays without debug data even if
    // tracing is turned on later.
    if (aRun->Traced()) {
        fDebugData = aRun->DebugRoot().Make<TOTLFDebugData>();
        SetObserver(this);
    }
    // All segments of a run draw on one budget, which the run holds, so the run must outlive its
    // segments.
    ShareBudget(&aRun->Budget());
}

TOTLFDebugData& TScriptSegment::DebugData() const
{
    if (!fDebugData) throw std::logic_error("the glyph run is not traced");
    return *fDebugData;
}

// The current tag is kept without tracing too. A null source resets it to the default tag.
void TScriptSegment::StoreFeature(const TOpenTypeFeature* aSource, const TOpenTypeFeature* aTarget)
{
    fCurrentFeatureTag = aSource ? aSource->Tag() : TTag();
    if (fDebugData) fDebugData->StoreFeature(aSource, aTarget);
}

void TScriptSegment::StoreVariation(const TOpenTypeFeatureVariation* aVariation)
{
    fCurrentFeatureTag = TTag();
    if (fDebugData) fDebugData->StoreVariation(aVariation);
}

TScriptSegment::~TScriptSegment() = default;

// Returns a glyph's metrics in the segment's layer and reads them through the layer only when the
// table has no entry. A null glyph cannot be stored, because a null key marks an empty slot.
TGlyphMetricsValues TScriptSegment::GlyphMetrics(TGlyphContainer* aGlyph)
{
    if (!aGlyph) return {};
    // Open addressing by the glyph's address, at most half full.
    if (fMetricsCount * 2 >= fMetricsSlots.size()) {
        std::vector<TMetricsSlot> old = std::move(fMetricsSlots);
        // Starting at 64 and doubling keeps the size a power of two, which the mask needs. With 32
        // entries in 64 slots the table grows to 128, and the entries are placed anew because
        // their slots depend on the size.
        fMetricsSlots.assign(old.empty() ? 64 : old.size() * 2, TMetricsSlot());
        fMetricsCount = 0;
        for (const TMetricsSlot& slot : old)
            if (slot.Glyph) PlaceMetrics(slot);
    }
    const size_t mask = fMetricsSlots.size() - 1;
    // Steps on from the hashed slot and wraps at the end. The growth above keeps at least half of
    // the slots empty, so the search ends.
    for (size_t at = MetricsSlotOf(aGlyph, mask);; at = (at + 1) & mask) {
        if (fMetricsSlots[at].Glyph == aGlyph) return fMetricsSlots[at].Values;
        if (!fMetricsSlots[at].Glyph) break;
    }
    const TMetricsSlot slot{aGlyph, TGlyphMetricsValues::Of(aGlyph, fLayer)};
    PlaceMetrics(slot);
    return slot.Values;
}

// The product is cut to 64 bits and its upper 24 bits, masked, give the slot. Aligned addresses
// share their lowest bits, which would make poor slots if used directly.
size_t TScriptSegment::MetricsSlotOf(const TGlyphContainer* aGlyph, size_t aMask)
{
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(aGlyph) * uint64_t(0x9E3779B97F4A7C15)) >> 40) & aMask;
}

// Expects a glyph that is not in the table yet and a table with a free slot; it checks neither.
void TScriptSegment::PlaceMetrics(const TMetricsSlot& aSlot)
{
    const size_t mask = fMetricsSlots.size() - 1;
    size_t at = MetricsSlotOf(aSlot.Glyph, mask);
    while (fMetricsSlots[at].Glyph) at = (at + 1) & mask;
    fMetricsSlots[at] = aSlot;
    ++fMetricsCount;
}

// Keeps only the three strong classes. Any other class becomes 0, which FixBidi takes as
// undecided.
void TScriptSegment::SetBidiClass(uint8_t aBidiClass)
{
    fBidiClass = aBidiClass == bcLeftToRight || aBidiClass == bcRightToLeft || aBidiClass == bcArabicLetter
                     ? aBidiClass
                     : 0;
}

void TScriptSegment::UpdateScriptAndDirection(const TTag& aScript, uint8_t aBidiClass)
{
    fScript = aScript;
    SetBidiClass(aBidiClass);
}

// Fills in an undecided direction only, so a class set for an Arabic segment stays.
void TScriptSegment::FixBidi()
{
    if (fScript == kArab && fBidiClass == 0) fBidiClass = bcArabicLetter;
}

void TScriptSegment::AddGlyphPositioning(std::unique_ptr<TGlyphPositioning> aRecord)
{
    Insert(Count(), std::move(aRecord));
}

TGlyphPositioning* TScriptSegment::AddGlyph(TGlyphContainer* aGlyph, int32_t aCodepoint, TSmartChar* aSmartChar)
{
    return InsertSubGlyph(Count(), aGlyph, nullptr, aCodepoint, aSmartChar);
}

// The basis of the substitutions. With a source the code point and smart character arguments are
// unused, since the record takes both from its glyph and its source.
TGlyphPositioning* TScriptSegment::InsertSubGlyph(int32_t aIndex, TGlyphContainer* aGlyph,
                                                  const TGlyphPositioning* aSource, int32_t aCodepoint,
                                                  TSmartChar* aSmartChar)
{
    // Checked before the record is made, because making one already redirects the smart character
    // to it.
    if (aIndex < 0 || aIndex > Count()) throw std::out_of_range("glyph run index");
    std::unique_ptr<TGlyphPositioning> record =
        aSource ? std::make_unique<TGlyphPositioning>(this, aGlyph, fLayer, aSource)
                : std::make_unique<TGlyphPositioning>(this, aGlyph, fLayer, aSmartChar, aCodepoint);
    TGlyphPositioning* made = record.get();
    // A glyph made by a lookup joins the current sequence, so nested lookups can address it by its
    // sequence number.
    made->fSequenceStamp = fSequenceStamp;
    fItems.Insert(aIndex, std::move(record));
    SequenceMoved(aIndex, 1);
    return made;
}

// Keeps the range that bounds the sequence in step with one record inserted or removed at aIndex.
// The range may also cover records outside the sequence, as SequenceIndex still checks the stamps.
void TScriptSegment::SequenceMoved(int32_t aIndex, int32_t aCount)
{
    // Makes the cached result of GetPrecedingBaseGlyph invalid.
    ++fChanges;
    if (aCount > 0) {
        // A new record is in the sequence: the range takes it in.
        if (fSequenceLast != std::numeric_limits<int32_t>::max() && aIndex <= fSequenceLast) ++fSequenceLast;
        // With the range 4 to 6, an insertion at 5 gives 4 to 7 and one at 2 gives 2 to 7. An
        // empty range, with the largest int first and -1 last, becomes just aIndex.
        if (aIndex < fSequenceFirst) fSequenceFirst = aIndex;
        if (fSequenceLast < aIndex) fSequenceLast = aIndex;
        return;
    }
    // With the range 4 to 6, a removal at 2 gives 3 to 5 and one at 5 gives 4 to 5. A last index
    // of the largest int is an open end and does not shift.
    if (aIndex < fSequenceFirst) --fSequenceFirst;
    if (fSequenceLast != std::numeric_limits<int32_t>::max() && aIndex <= fSequenceLast) --fSequenceLast;
}

TGlyphPositioning* TScriptSegment::InsertSubGlyph(int32_t aIndex, TGlyphContainer* aGlyph,
                                                  const TGlyphPositioning* aSource)
{
    return InsertSubGlyph(aIndex, aGlyph, aSource, -1, nullptr);
}

// Frees the record, so whoever still needs its smart character or data must take it over before.
// The search for links visits the whole segment and is therefore made only once a link may exist.
void TScriptSegment::Delete(int32_t aIndex)
{
    if (!ValidIndex(aIndex)) throw std::out_of_range("glyph run index");
    TGlyphPositioning* gone = Items(aIndex);
    // Links of other records to the one freed are cut.
    if (fMayBeLinked)
        for (TGlyphPositioning* r : fItems) {
            if (r->fPlacementGlyphMarkPos == gone) r->fPlacementGlyphMarkPos = nullptr;
            if (r->fPlacementGlyphAdjkPos == gone) r->fPlacementGlyphAdjkPos = nullptr;
            if (r->fConnectGlyphCursNext == gone) r->fConnectGlyphCursNext = nullptr;
            if (r->fConnectGlyphCursPrev == gone) r->fConnectGlyphCursPrev = nullptr;
        }
    fItems.Extract(aIndex);
    SequenceMoved(aIndex, -1);
}

TGlyphPositioning* TScriptSegment::GetCurrent() const
{
    for (TGlyphPositioning* r : fItems)
        if (r->fIsCurrent) return r;
    return nullptr;
}

// The record lives on with the caller, so links to it are left alone, unlike in Delete.
std::unique_ptr<TGlyphPositioning> TScriptSegment::Extract(int32_t aIndex)
{
    if (!ValidIndex(aIndex)) throw std::out_of_range("glyph run index");
    std::unique_ptr<TGlyphPositioning> record = fItems.Extract(aIndex);
    SequenceMoved(aIndex, -1);
    return record;
}

// Takes a record made elsewhere, which must not be null, and puts it into the current sequence
// whatever stamp it carried.
void TScriptSegment::Insert(int32_t aIndex, std::unique_ptr<TGlyphPositioning> aRecord)
{
    if (aIndex < 0 || aIndex > Count()) throw std::out_of_range("glyph run index");
    // A record made elsewhere may carry links, which Delete must then cut.
    const TGlyphPositioning& r = *aRecord;
    if (r.fPlacementGlyphMarkPos || r.fPlacementGlyphAdjkPos || r.fConnectGlyphCursNext || r.fConnectGlyphCursPrev)
        fMayBeLinked = true;
    aRecord->fSequenceStamp = fSequenceStamp;
    fItems.Insert(aIndex, std::move(aRecord));
    SequenceMoved(aIndex, 1);
}

// Clearing comes first, then additions without duplicates, then removals, so an excluded tag wins
// over an included one. From liga and kern, with smcp included and kern excluded, liga and smcp
// remain.
void TScriptSegment::OverrideFeatureSettings(std::vector<TTag>& aTags) const
{
    if (fClearCurrentFeatureTags) aTags.clear();
    for (const TTag& tag : fFeatureTagsInclude)
        if (std::find(aTags.begin(), aTags.end(), tag) == aTags.end()) aTags.push_back(tag);
    for (const TTag& tag : fFeatureTagsExclude) aTags.erase(std::remove(aTags.begin(), aTags.end(), tag), aTags.end());
}

// The index moves forward only; a smaller one is ignored and leaves a warning in the trace.
void TScriptSegment::UpdateRunIndex(int32_t aIndex)
{
    if (aIndex < fRunIndex) {
        if (fDebugData) fDebugData->StoreWarning(QStringLiteral("Illegal run index update!"));
    }
    else if (aIndex > fRunIndex) fRunIndex = aIndex;
}

// Without script steps each position is open to the feature.
bool TScriptSegment::DoProcess(const TTag& aFeatureTag, int32_t aIndex)
{
    TScriptLevelSteps* steps = fRoot->ScriptSteps();
    return !steps || steps->DoProcess(*this, aFeatureTag, aIndex);
}

bool TScriptSegment::ProcessesEveryIndex(const TTag& aFeatureTag) const
{
    const TScriptLevelSteps* steps = fRoot->ScriptSteps();
    return !steps || steps->ProcessesEveryIndex(*this, aFeatureTag);
}

// Script steps may choose another alternate for the position; without them the requested index
// stands.
int32_t TScriptSegment::AlternateIndexAt(const TTag& aFeatureTag, int32_t aIndex, int32_t aAlternateIndex)
{
    TScriptLevelSteps* steps = fRoot->ScriptSteps();
    return steps ? steps->AlternateIndex(*this, aFeatureTag, aIndex, aAlternateIndex) : aAlternateIndex;
}

// Shifts each flagged cursive chain vertically, after positioning has linked its records. Only the
// first record of a chain is changed, since the others are placed relative to their predecessors.
void TScriptSegment::AlignCursive()
{
    // No chain is longer than the segment, so this bounds the walks along the links.
    const size_t count = static_cast<size_t>(Count());
    for (TGlyphPositioning* r : fItems) {
        if (r->fConnectGlyphCursPrev || !r->NeedsCursAlignment) continue;
        TGlyphPositioning* last = nullptr;
        size_t steps = 0;
        for (TGlyphPositioning* g = r->fConnectGlyphCursNext; g && steps < count; g = g->fConnectGlyphCursNext, ++steps)
            if (g->fCursiveAdjust) last = g;
        if (!last) continue;
        // CursForceBaseline: the chain's first record lowers the chain so that the last
        // adjusted member rests on the baseline.
        int32_t sum = last->fYPlacement;
        // Adds the placements from the last adjusted member back to the one after r. With 40 and
        // -15 the sum is 25, r gets -25, and the last member ends at -25 + 40 - 15 = 0.
        steps = 0;
        for (TGlyphPositioning* g = last->fConnectGlyphCursPrev; g && g != r && steps < count;
             g = g->fConnectGlyphCursPrev, ++steps)
            sum += g->fYPlacement;
        r->fYPlacement = static_cast<int16_t>(-sum);
    }
    // Cleared for the whole segment at the end, also for chains passed over above, so a second
    // call shifts nothing again.
    for (TGlyphPositioning* r : fItems) r->NeedsCursAlignment = false;
}

void TScriptSegment::StoreGlyphNames(const QString& aTitle, bool aShowOriginal)
{
    if (!fDebugData) return;
    // The names are looked up when the line is read.
    std::vector<TOTLFDebugGlyphNames::TEntry> entries;
    entries.reserve(static_cast<size_t>(Count()));
    for (const TGlyphPositioning* r : fItems) {
        // Glyph 0 says nothing about the character it stands for, so its original code point is
        // shown instead when asked for.
        const bool original = aShowOriginal && r->fGlyph && r->fGlyph->GlyphIndex() == 0 && r->fOriginalCodepoint >= 0;
        entries.push_back({r->fGlyph, original ? r->fOriginalCodepoint : -1, !original && r->IsNewLine()});
    }
    fDebugData->StoreGlyphNames(aTitle, entries.data(), static_cast<int32_t>(entries.size()));
}

void TScriptSegment::StoreInstance()
{
    if (fDebugData) fDebugData->StorePlain(QStringLiteral("Instance: ") + (fLayer ? fLayer->Name() : QString()));
}

void TScriptSegment::StoreExtendedGlyphInfo()
{
    if (!fDebugData) return;
    for (int32_t i = 0; i < Count(); ++i) {
        fDebugData->StorePlain(QStringLiteral("%1 %2").arg(i).arg(Items(i)->ExtendedGlyphInfo()));
        fDebugData->StorePlain(QStringLiteral("LigatureIndex: %1 ComponentIndex: %2")
                                   .arg(Items(i)->fLigatureIndex)
                                   .arg(Items(i)->fComponentIndex));
    }
}

bool TScriptSegment::AtBreakPoint() const { return fRoot->AtBreakPoint(); }

void TScriptSegment::StoreLookupSubsTried(const TSubTableTried* aSubTables, int32_t aCount, int32_t aRepeat)
{
    if (!fDebugData) return;
    // With a breakpoint the nodes are made one by one, as the breakpoint cuts them short.
    if (fRoot->BreakPointSet() || !fDebugData->StoreLookupSubsTried(aSubTables, aCount, aRepeat))
        TShapingObserver::StoreLookupSubsTried(aSubTables, aCount, aRepeat);
}

// Without tracing the caller's own array comes back, so nothing is copied.
const TSubTableTried* TScriptSegment::KeepSubTablesTried(const TSubTableTried* aSubTables, int32_t aCount)
{
    return fDebugData ? fDebugData->KeepSubTables(aSubTables, aCount) : aSubTables;
}

// Moves the run index past glyphs on which a lookup has no effect and returns how many were
// passed. A run index outside the segment passes none.
int32_t TScriptSegment::PassGlyphs(const TGlyphDigest& aActing, TGlyphPassTest aPass, const void* aContext)
{
    const int32_t count = Count();
    const int32_t from = fRunIndex;
    if (from < 0 || from >= count) return 0;
    auto passes = [&](int32_t aAt) {
        const TGlyphContainer* glyph = fItems.GlyphAt(aAt);
        // The digest answers first: a glyph it rules out needs no call of the costlier test.
        return !aActing.MayHold(glyph) || aPass(aContext, glyph);
    };
    int32_t at = from;
    if (fRunModeIsReverse) {
        while (at >= 0 && passes(at)) --at;
        // Becomes -1 when nothing stops the reverse walk: from index 3 the four records 3 to 0 are
        // passed and 4 is returned. The forward walk ends at Count in the same way.
        fRunIndex = at;
        return from - at;
    }
    while (at < count && passes(at)) ++at;
    fRunIndex = at;
    return at - from;
}

bool TScriptSegment::ActsAsMark(int32_t aIndex) const
{
    const TGlyphContainer* glyph = GetGlyph(aIndex);
    return glyph && glyph->OTTypeUsed() == gotMark;
}

// Applies the lookup flags to the glyph's class. Components, unclassed glyphs and empty slots are
// not ignored, whatever the flags say.
bool TScriptSegment::IgnoreGlyph(int32_t aIndex, uint16_t aFlags, const TGlyphClass* aFilterClass) const
{
    const TGlyphContainer* glyph = GetGlyph(aIndex);
    switch (glyph ? glyph->OTTypeUsed() : gotUnassigned) {
    case gotBase: return (aFlags & kLookupFlagIgnoreBaseGlyphs) != 0;
    case gotLigature: return (aFlags & kLookupFlagIgnoreLigatures) != 0;
    case gotMark:
        if (aFlags & kLookupFlagIgnoreMarks) return true;
        // With a filter class, marks outside it are ignored as well; the class has no effect on
        // bases or ligatures.
        return aFilterClass && aFilterClass->Glyphs().IndexOf(const_cast<TGlyphContainer*>(glyph)) < 0;
    default: return false;
    }
}

int32_t TScriptSegment::GetNextCompGlyph(int32_t aIndex, uint16_t aFlags, const TGlyphClass* aFilterClass) const
{
    // The glyphs passed over are work of the budget: a spent budget finds none.
    const int32_t from = std::max(aIndex + 1, 0);
    int32_t i = from;
    while (i < Count() && IgnoreGlyph(i, aFlags, aFilterClass)) ++i;
    // Counts the passed glyphs and the one found: from index 2, with 3 and 4 ignored and 5 found,
    // the cost is 3.
    if (!SpendWork(i - from + 1)) return -1;
    return i < Count() ? i : -1;
}

int32_t TScriptSegment::GetPrevCompGlyph(int32_t aIndex, uint16_t aFlags, const TGlyphClass* aFilterClass) const
{
    // Clamped so that an index beyond the end starts at the last record.
    const int32_t from = std::min(aIndex, Count()) - 1;
    int32_t i = from;
    while (i >= 0 && IgnoreGlyph(i, aFlags, aFilterClass)) --i;
    if (!SpendWork(from - i + 1)) return -1;
    return i;
}

// Searches back from the record before aIndex for the glyph to attach to, judging each one with
// BaseSearchStep. Gives -1 when there is none or the budget is spent.
int32_t TScriptSegment::GetPrecedingBaseGlyph(int32_t aIndex, uint16_t aFlags, const TGlyphClass* aFilterClass,
                                              int32_t aLookupKind) const
{
    const int32_t from = std::min(aIndex, Count()) - 1;
    // The marks of a long run of marks all search back over the same glyphs: the last
    // search, for the same lookup and an unchanged segment, answers for where it started.
    TBaseSearch& last = fBaseSearch;
    // The old answer counts only if this search reaches the old start, hence the comparison with
    // from.
    const bool known = last.Changes == fChanges && last.Flags == aFlags && last.Filter == aFilterClass &&
                       last.Kind == aLookupKind && last.From >= 0 && last.From <= from;
    int32_t found = -1;
    int32_t i = from;
    for (; i >= 0; --i) {
        // From here on the walk would repeat the earlier one. With a base at 4 and marks from 5,
        // the search for 5 starts at 4; the search for 6 tests only 5 and then takes over the
        // result.
        if (known && i == last.From) {
            found = last.Found;
            break;
        }
        const int step = BaseSearchStep(i, aFlags, aFilterClass, aLookupKind);
        if (step == 0) continue;
        found = step > 0 ? i : -1;
        break;
    }
    // When the walk runs off the front, i is -1 and is counted as 0; an empty walk costs nothing.
    if (!SpendWork(from - std::max(i, 0) + 1)) return -1;
    // Stored only after the budget has paid, so a -1 that means a spent budget is not taken for a
    // result later.
    last = {fChanges, aFlags, aFilterClass, aLookupKind, from, found};
    return found;
}

// Returns 0 to go on, 1 when the glyph is the one sought and -1 to end without a result. Kinds 3,
// 6 and 7 pass over marks, while kind 4 accepts a mark. An unclassed glyph that is not ignored is
// accepted by each kind.
int TScriptSegment::BaseSearchStep(int32_t aIndex, uint16_t aFlags, const TGlyphClass* aFilterClass,
                                   int32_t aLookupKind) const
{
    if (IgnoreGlyph(aIndex, aFlags, aFilterClass)) return 0;
    const TGlyphContainer* glyph = fItems.GlyphAt(aIndex);
    const TGlyphOpenTypeType type = glyph ? glyph->OTTypeUsed() : gotUnassigned;
    switch (aLookupKind) {
    case 3:
    case 7:
        if (type == gotMark) return 0;
        if (type == gotUnassigned || type == gotBase || type == gotLigature || type == gotComponent) return 1;
        return aLookupKind == 7 ? 0 : -1;
    case 4: return type == gotUnassigned || type == gotMark ? 1 : -1;
    case 6:
        if (type == gotMark) return 0;
        return type == gotUnassigned || type == gotLigature ? 1 : -1;
    default: return 1;
    }
}

// Joining looks past both glyphs classed as marks and records of transparent joining type, so
// either property makes a record be passed over.
TGlyphPositioning* TScriptSegment::GetNonMarkGlyphNext(int32_t aIndex) const
{
    for (int32_t i = aIndex + 1; i < Count(); ++i)
        if (!Items(i)->ActsAsMark() && Items(i)->fJoiningType != OTJTTransparent) return Items(i);
    return nullptr;
}

TGlyphPositioning* TScriptSegment::GetNonMarkGlyphPrev(int32_t aIndex) const
{
    for (int32_t i = std::min(aIndex, Count()) - 1; i >= 0; --i)
        if (!Items(i)->ActsAsMark() && Items(i)->fJoiningType != OTJTTransparent) return Items(i);
    return nullptr;
}

// Starts at aIndex itself. Marks and unclassed glyphs are passed over without regard to lookup
// flags.
int32_t TScriptSegment::GetBaseGlyph(int32_t aIndex) const
{
    for (int32_t i = std::min(aIndex, Count() - 1); i >= 0; --i) {
        const TGlyphContainer* glyph = fItems.GlyphAt(i);
        const TGlyphOpenTypeType type = glyph ? glyph->OTTypeUsed() : gotUnassigned;
        if (type == gotBase || type == gotLigature || type == gotComponent) return i;
    }
    return -1;
}

// A base or component in between ends the search, since a mark behind it does not belong to a
// ligature further back.
int32_t TScriptSegment::GetLigatureGlyph(int32_t aIndex) const
{
    for (int32_t i = std::min(aIndex, Count() - 1); i >= 0; --i) {
        const TGlyphContainer* glyph = fItems.GlyphAt(i);
        const TGlyphOpenTypeType type = glyph ? glyph->OTTypeUsed() : gotUnassigned;
        if (type == gotLigature) return i;
        if (type == gotBase || type == gotComponent) return -1;
    }
    return -1;
}

// Returns the nearest record at or before aIndex that the flags do not skip, whatever its class.
// It goes by OTType, where IgnoreGlyph goes by OTTypeUsed.
int32_t TScriptSegment::GetMarkGlyph(int32_t aIndex, uint16_t aFlags, const TGlyphClass* aFilterClass) const
{
    for (int32_t i = std::min(aIndex, Count() - 1); i >= 0; --i) {
        TGlyphContainer* glyph = fItems.GlyphAt(i);
        bool skipped = false;
        switch (glyph ? glyph->OTType() : gotUnassigned) {
        case gotBase: skipped = aFlags & kLookupFlagIgnoreBaseGlyphs; break;
        case gotLigature: skipped = aFlags & kLookupFlagIgnoreLigatures; break;
        case gotMark:
            skipped = (aFlags & kLookupFlagIgnoreMarks) ||
                      (aFilterClass && aFilterClass->Glyphs().IndexOf(glyph) < 0);
            break;
        default: break;
        }
        if (!skipped) return i;
    }
    return -1;
}

void TScriptSegment::ResetSequence()
{
    // A new stamp: no record carries it yet.
    ++fSequenceStamp;
    // First above last is the empty range, from which the next insertion sets both ends.
    fSequenceFirst = std::numeric_limits<int32_t>::max();
    fSequenceLast = -1;
}

// Finds the record with number aNumber, counted from 0, among those carrying the current stamp.
// With stamped records at 4, 6 and 7, number 1 gives 6. A number beyond the sequence gives -1.
int32_t TScriptSegment::SequenceIndex(int32_t aNumber) const
{
    if (aNumber < 0) return -1;
    const int32_t last = std::min(fSequenceLast, Count() - 1);
    for (int32_t i = std::max(fSequenceFirst, 0); i <= last; ++i)
        if (fItems.Get(i)->fSequenceStamp == fSequenceStamp && aNumber-- == 0) return i;
    return -1;
}

// If aRecord is not in the segment, the start lies beyond the end and nothing is marked.
void TScriptSegment::SetMarkComponentIndexAfter(const TGlyphPositioning* aRecord, int32_t aComponent)
{
    int32_t i = 0;
    while (i < Count() && Items(i) != aRecord) ++i;
    SetMarkComponentIndexFrom(i + 1, aComponent, -1);
}

void TScriptSegment::SetMarkComponentIndexFrom(int32_t aIndex, int32_t aComponent, int32_t aEnd)
{
    // Behind a ligature's last component (aEnd -1) the marks that follow belong to it; the
    // first glyph that is no mark ends them, as the glyphs behind it belong to no
    // component of this ligature. A ligature ends them too.
    const int32_t end = aEnd < 0 ? Count() : std::min(aEnd, Count());
    for (int32_t i = aIndex; i < end; ++i) {
        TGlyphPositioning* r = fItems.Get(i);
        if (r->fOrgOTTypeUsed == gotLigature) break;
        if (aEnd < 0 && !FollowsAsMark(*r)) break;
        // This is the segment's current ligature number, so IncLigatureIndex has to run before the
        // marks of a new ligature are set.
        r->fLigatureIndex = fLigatureIndex;
        r->fComponentIndex = aComponent;
    }
}

// Spacing marks count here too, although the joining type treats only nonspacing and enclosing
// marks and format characters as transparent.
bool TScriptSegment::FollowsAsMark(const TGlyphPositioning& aRecord)
{
    if (aRecord.fOrgOTTypeUsed == gotMark) return true;
    // Without a glyph class the character's general category tells.
    const uint8_t category = aRecord.fOriginalGeneralCategory;
    return aRecord.fOrgOTTypeUsed == gotUnassigned &&
           (category == gcNonspacingMark || category == gcEnclosingMark || category == gcSpacingMark);
}

// A count of 3 gives 0, 1 or 2; a count without alternates gives 0 and does not advance the
// generator.
int32_t TScriptSegment::RandomAlternate(int32_t aCount)
{
    if (aCount <= 0) return 0;
    return static_cast<int32_t>(fRoot->Random()() % static_cast<uint32_t>(aCount));
}

// The records only refer to the action, which the debug root owns. The indexes must be valid at
// the time of the call, after any deletion.
void TScriptSegment::AddAction(const TOTLFDebugBase* aAction, std::initializer_list<int32_t> aIndexes)
{
    if (!aAction || !fDebugData) return;
    for (int32_t i : aIndexes) Items(i)->fActions.push_back(aAction);
}

// Replaces one record by another: the new one is made behind the source, takes over its data and
// moves into place when the source is deleted. At index 4 it is made at 5 and ends at 4.
void TScriptSegment::StoreSubstitutionSingle(int32_t aIndex, const TGSUBSimpleItem& aItem, TGlyphContainer* aInput,
                                             TGlyphContainer* aOutput)
{
    TGlyphPositioning* source = Items(aIndex);
    TGlyphPositioning* made = InsertSubGlyph(aIndex + 1, aOutput, source);
    if (fDebugData) made->fActions = source->fActions;
    source->TransferSmartChar(made);
    // Keeps a substituted mark on the ligature component it was assigned to.
    made->fLigatureIndex = source->fLigatureIndex;
    made->fComponentIndex = source->fComponentIndex;
    Delete(aIndex);
    if (fDebugData)
        AddAction(fDebugData->StoreSubstitution(aIndex, &aItem, aInput, aOutput, aInput ? aInput->Name() : QString(),
                                                aOutput ? aOutput->Name() : QString()),
                  {aIndex});
    UpdateRunIndex(aIndex);
}

// Replaces one record by one for each output class that has glyphs. The input glyph is looked up
// for the trace only.
void TScriptSegment::StoreSubstitutionMultiple(int32_t aIndex, const TGSUBSimpleItem& aItem, int32_t aInputPosition)
{
    TGlyphPositioning* source = Items(aIndex);
    TGlyphContainer* input = nullptr;
    if (aItem.Input().Count() > 0 && aItem.Input().Items(0)) {
        const TGlyphClass& first = *aItem.Input().Items(0);
        if (aInputPosition >= 0 && aInputPosition < first.Count()) input = first.Glyphs().Items(aInputPosition);
    }
    const int32_t outputs = aItem.Output().Count();
    // The glyphs made are work of the budget, and a segment grows to a bounded length only.
    if (!SpendWork(std::max(outputs, 1)) || !MayGrow(outputs - 1)) {
        ReportWorkSpent();
        return;
    }
    QString outputText;
    // Each output is inserted right behind the source, so going backwards yields the right order:
    // for f and i, i is made first and f then pushes it on.
    for (int32_t k = outputs - 1; k >= 0; --k) {
        const TGlyphClass* c = aItem.Output().Items(k);
        if (!c || c->Count() == 0) continue;
        // Takes the glyph at the same position as in the input class, or the first one when the
        // output class is too short for that.
        TGlyphContainer* glyph = c->Glyphs().Items(aInputPosition >= 0 && aInputPosition < c->Count() ? aInputPosition : 0);
        TGlyphPositioning* made = InsertSubGlyph(aIndex + 1, glyph, source);
        made->fLigatureIndex = source->fLigatureIndex;
        made->fComponentIndex = source->fComponentIndex;
        // Each call overrides the one before; as the loop runs backwards, the smart character ends
        // at the leftmost record made.
        source->TransferSmartChar(made);
        if (fDebugData) {
            made->fActions = source->fActions;
            outputText = glyph->Name() + QLatin1Char(' ') + outputText;
        }
    }
    Delete(aIndex);
    if (fDebugData) {
        const QString inputName = input ? input->Name() : QString();
        if (outputs > 0) {
            TOTLFDebugBase* action =
                fDebugData->StoreSubstitution(aIndex, &aItem, input, nullptr, inputName, outputText);
            // Bounded by Count as well, because empty output classes can leave fewer records than
            // outputs.
            for (int32_t k = 0; k < outputs && aIndex + k < Count(); ++k) AddAction(action, {aIndex + k});
        } else {
            fDebugData->StoreWarning(
                QStringLiteral("Substitution (index %1 - %2) is used as delete which is strongly discouraged")
                    .arg(aIndex)
                    .arg(inputName));
        }
    }
    // Moves to the last record made: three outputs at index 4 lead to 6.
    UpdateRunIndex(aIndex + outputs - 1);
}

// Replaces the components by one ligature record, while marks between or behind them stay and note
// the component they belong to. aIndex must be the first component, as the deletion below relies
// on it.
void TScriptSegment::StoreSubstitutionLigature(int32_t aIndex, const TGSUBSimpleItem& aItem,
                                               const std::vector<int32_t>& aComponents, bool aAllMarks,
                                               TGlyphContainer* aOutput)
{
    // Collected as pointers, which stay valid when the insertion below shifts the indexes.
    std::vector<TGlyphPositioning*> components;
    for (int32_t c : aComponents) components.push_back(Items(c));
    // Must come before the ligature is made, which copies the cluster of its source record.
    if (!aComponents.empty()) MergeClusters(aComponents.front(), aComponents.back() + 1);
    if (!aAllMarks) {
        IncLigatureIndex();
        // The glyphs between two components hang on the first of them; the marks behind
        // the last component on the last.
        for (size_t j = 0; j < components.size(); ++j)
            SetMarkComponentIndexFrom(aComponents[j] + 1, static_cast<int32_t>(j),
                                      j + 1 < components.size() ? aComponents[j + 1] : -1);
    }
    TGlyphPositioning* ligature = InsertSubGlyph(aIndex + 1, aOutput, Items(aIndex));
    QString inputText;
    for (TGlyphPositioning* c : components) {
        // The characters of all components now lead to the one ligature record.
        c->TransferSmartChar(ligature);
        if (!fDebugData) continue;
        ligature->fActions.Append(c->fActions.begin(), c->fActions.end());
        inputText += c->GetGlyphName() + QLatin1Char(' ');
    }
    if (!aAllMarks) SetLigatureIndex(aIndex + 1);
    // Read before the loop below frees the components.
    TGlyphContainer* input = components.empty() ? nullptr : components.front()->fGlyph;
    // Runs backwards so that a deletion leaves the smaller indexes valid. With components 2, 4 and
    // 5 the ligature is made at 3; deleting 6, 5 and 2 leaves it at 2.
    for (size_t j = components.size(); j-- > 0;) {
        // The ligature sits right behind the first component: later components are one further.
        const int32_t at = aComponents[j] + (j > 0 ? 1 : 0);
        Delete(at);
    }
    if (fDebugData)
        AddAction(fDebugData->StoreSubstitution(aIndex, &aItem, input, aOutput, inputText,
                                                aOutput ? aOutput->Name() : QString()),
                  {aIndex});
    UpdateRunIndex(aIndex);
}

// Gives the records from aStart up to, but not including, aEnd the smallest cluster among them, so
// that text and glyphs still correspond after a ligature. Fewer than two records need no merging.
void TScriptSegment::MergeClusters(int32_t aStart, int32_t aEnd)
{
    aStart = std::max(aStart, 0);
    aEnd = std::min(aEnd, Count());
    if (aEnd - aStart < 2) return;
    int32_t cluster = -1;
    for (int32_t i = aStart; i < aEnd; ++i) {
        const int32_t c = fItems.Get(i)->fCluster;
        // Negative clusters are unset and do not compete for the smallest.
        if (c >= 0 && (cluster < 0 || c < cluster)) cluster = c;
    }
    if (cluster < 0) return;
    // The glyphs beside the range that share a cluster with its ends go with them.
    if (fItems.Get(aEnd - 1)->fCluster != cluster)
        while (aEnd < Count() && fItems.Get(aEnd)->fCluster == fItems.Get(aEnd - 1)->fCluster) ++aEnd;
    if (fItems.Get(aStart)->fCluster != cluster)
        while (aStart > 0 && fItems.Get(aStart - 1)->fCluster == fItems.Get(aStart)->fCluster) --aStart;
    for (int32_t i = aStart; i < aEnd; ++i) fItems.Get(i)->fCluster = cluster;
}

QString TScriptSegment::ValueText(const TOTGPOSValue& aValue) const
{
    return PositioningValueText(aValue, GetLTR());
}

void TScriptSegment::StoreSingle(int32_t aIndex, const void* aItem, TGlyphContainer* aGlyph,
                                 const TOTGPOSValue& aValue)
{
    SetLayoutPosValueAt(aIndex, aValue);
    // The text is made when the trace is read.
    if (fDebugData) AddAction(fDebugData->StoreSingle(aIndex, aItem, aGlyph, aValue, GetLTR()), {aIndex});
    UpdateRunIndex(aIndex);
}

void TScriptSegment::StorePair(int32_t aFirst, int32_t aSecond, const void* aItem, TGlyphContainer* aFirstGlyph,
                               TGlyphContainer* aSecondGlyph, const TOTGPOSValue& aFirstValue,
                               const TOTGPOSValue& aSecondValue, bool aSecondFormatPresent)
{
    SetLayoutPosValueAt(aFirst, aFirstValue);
    SetLayoutPosValueAt(aSecond, aSecondValue);
    // Must be set along with the link below, or Delete would not look for links to a freed record.
    fMayBeLinked = true;
    Items(aSecond)->fPlacementGlyphAdjkPos = Items(aFirst);
    // The text is made when the trace is read.
    if (fDebugData)
        AddAction(fDebugData->StorePair(aFirst, aSecond, aItem, aFirstGlyph, aSecondGlyph, aFirstValue, aSecondValue,
                                        GetLTR()),
                  {aFirst, aSecond});
    // When the second glyph has a value format of its own it is used up by this pair; otherwise it
    // can still open the next one.
    UpdateRunIndex(aSecondFormatPresent ? aSecond : aFirst);
}

void TScriptSegment::StoreMark(int32_t aFirst, int32_t aSecond, const TGlyphClass* aBaseGroup,
                               const TGlyphClass* aMarkGroup, TGlyphContainer* aFirstGlyph,
                               TGlyphContainer* aSecondGlyph, int32_t aComponent, const TOTGPOSAnchor* aFirstAnchor,
                               const TOTGPOSAnchor* aSecondAnchor, bool aCursive, bool aVerticalAdjust)
{
    // The text, "(x, y)" or "(NULL)", is made when the trace is read.
    int32_t offset[2] = {0, 0};
    // With a missing anchor nothing is attached, but the attempt is still traced and the run index
    // still moves on.
    const bool valid = TOTGPOSAnchor::IsValid(aFirstAnchor) && TOTGPOSAnchor::IsValid(aSecondAnchor);
    if (valid) {
        const TPoint diff = aFirstAnchor->Diff(*aSecondAnchor);
        SetLayoutPosMarkAt(aFirst, aSecond, static_cast<int16_t>(diff.X), static_cast<int16_t>(diff.Y), aCursive,
                           aVerticalAdjust);
        offset[0] = diff.X;
        offset[1] = diff.Y;
    }
    if (fDebugData)
        AddAction(fDebugData->StoreMark(aFirst, aSecond, aBaseGroup, aMarkGroup, aFirstGlyph, aSecondGlyph,
                                        aComponent, valid ? offset : nullptr),
                  {aFirst, aSecond});
    UpdateRunIndex(aSecond);
}

QString TScriptSegment::ToText() const
{
    QString text;
    for (const TGlyphPositioning* r : fItems) text += r->ToText();
    return text;
}

// --- glyph run ---------------------------------------------------------------------------------

TGlyphRun::TGlyphRun(TFontContainer* aFont)
    : fFontContainer(aFont), fDebugRoot(std::make_unique<TOTLFDebugRoot>(this, &fLastInternalIndex))
{
    // The steps keep no state of their own: one instance serves every run.
    static TScriptShapingSteps steps;
    fScriptSteps = &steps;
    Init();
}

TGlyphRun::~TGlyphRun()
{
    // Segments first: their records list trace actions the root owns.
    fSegments.clear();
}

void TGlyphRun::Init()
{
    fRandom.reset();
    fDefaultScript = kLatn;
    fLastInternalIndex = 0;
    fLineCount = 0;
}

// Makes the run ready for new text. A breakpoint needs the trace, so it turns tracing on; calling
// without one does not turn it off again.
void TGlyphRun::ClearAndInit(bool aEnableBreakPoint)
{
    fEnableBreakPoint = aEnableBreakPoint;
    if (aEnableBreakPoint) fTraced = true;
    fMissingChars.clear();
    // Must come before the debug root is cleared, because the records refer to its actions.
    fSegments.clear();
    fDebugRoot->Clear();
    fBudget = TShapingBudget();
    Init();
}

// The segment is held by pointer, so the returned address stays valid while more segments are
// added, until the run is cleared.
TScriptSegment* TGlyphRun::AddSegment(const TTag& aScript, uint8_t aBidiClass, TBaseLayer* aLayer)
{
    fSegments.push_back(std::make_unique<TScriptSegment>(this, aScript, aBidiClass, aLayer));
    return fSegments.back().get();
}

// To be called when the segments are filled and before shaping, as the budget is measured by the
// number of records present.
void TGlyphRun::Prepare()
{
    int64_t glyphs = 0;
    for (const auto& segment : fSegments) glyphs += segment->Count();
    fBudget.Start(glyphs);
    // The default must be a real script before it is handed to neutral segments. The direction
    // comes last: a neutral segment that takes the default arab and has no direction becomes
    // right-to-left only then.
    if (IsNeutralScript(fDefaultScript)) fDefaultScript = kLatn;
    for (const auto& segment : fSegments) {
        if (IsNeutralScript(segment->fScript)) segment->fScript = fDefaultScript;
        segment->FixBidi();
    }
}

// Stays true once the node counter has reached the breakpoint. A negative breakpoint index means
// none is set.
bool TGlyphRun::AtBreakPoint() const
{
    return fEnableBreakPoint && fBreakPointIndex >= 0 && fLastInternalIndex >= fBreakPointIndex;
}

// With the breakpoint at 10, node 9 is processed, node 10 is at the breakpoint and node 11 is
// ignored.
TBreakPointState TGlyphRun::BreakPointState(int32_t aNodeIndex) const
{
    if (fBreakPointIndex < 0) return bpsNone;
    if (aNodeIndex < fBreakPointIndex) return bpsProcessed;
    return aNodeIndex == fBreakPointIndex ? bpsAtBreakPoint : bpsIgnored;
}

// Keeps each code point once, in the order of first appearance.
void TGlyphRun::AddMissingChar(int32_t aCodepoint)
{
    if (std::find(fMissingChars.begin(), fMissingChars.end(), aCodepoint) == fMissingChars.end())
        fMissingChars.push_back(aCodepoint);
}

void TGlyphRun::AddMissingCharsToDebug()
{
    if (fMissingChars.empty() || !fTraced) return;
    // Sorted in a copy, so the list itself keeps its order.
    std::vector<int32_t> sorted = fMissingChars;
    std::sort(sorted.begin(), sorted.end());
    QString text = QStringLiteral("Missing characters: ");
    for (int32_t cp : sorted) text += QLatin1Char('/') + DefaultGlyphName(cp);
    fDebugRoot->StoreInformation(text, dmtPlain, true);
}

void TGlyphRun::StoreExtendedGlyphInfo()
{
    for (const auto& segment : fSegments) segment->StoreExtendedGlyphInfo();
}

TGlyphPositioning* TGlyphRun::GetCurrent() const
{
    for (const auto& segment : fSegments)
        if (TGlyphPositioning* r = segment->GetCurrent()) return r;
    return nullptr;
}

QString TGlyphRun::ToText() const
{
    QString text;
    for (const auto& segment : fSegments) text += segment->ToText();
    return text;
}

} // namespace vellumite
