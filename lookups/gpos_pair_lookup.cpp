/*
 * Keeps the pair adjustments (kerning) of an OpenType GPOS lookup, from reading and editing
 * through to saving and shaping. A pair holds its two values either plainly, for one master, or as
 * layers, which replace the plain values for good once they are made. Lists own the pairs; sorting
 * relies on position stamps set beforehand, and the same stamp then marks duplicates for removal.
 * While shaping, a subtable finds pairs through an index keyed by first glyph, rebuilt when the
 * model stamp has moved and the pairs no longer fit it.
 */
#include "lookups/gpos_pair_lookup.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "designspace/font_masters.h"
#include "font/font_container.h"
#include "fontdata/stream_helper.h"
#include "layout/feature_set.h"
#include "layout/feature_set_records.h"
#include "layout/glyph_class.h"
#include "layout/glyph_class_list.h"
#include "layout/glyph_table.h"
#include "layout/shaping_segment.h"
#include "lookups/explorer_lookup_nodes.h"
#include "lookups/gpos_subtable_reading.h"
#include "lookups/gpos_value_records.h"
#include "lookups/kern_converters.h"

namespace vellumite {

namespace {

bool MarkedForDeletion(const TGlyphClass* aClass)
{
    return aClass && aClass->Flags().Contains(kgfMarkedForDeletion);
}

// Two missing classes count as the same; a missing and a present one do not. Otherwise the classes
// are compared by content, so separate class objects can still be equal.
bool SameGlyphs(const TGlyphClass* a, const TGlyphClass* b)
{
    if (!a || !b) return a == b;
    return a->Matches(*b);
}

// Sort key of one side of a pair. A missing class gives -1, which places it before real glyph
// indexes, since those start at 0.
int32_t PrimaryIndex(const TGlyphClass* aClass)
{
    // An empty class raises the class's own error here.
    return aClass ? aClass->PrimaryGlyph()->GlyphIndex() : -1;
}

// 0: no master of the side marked for deletion, 1: some, 2: all.
int32_t MarkedRange(const TGPOSValueLayers& aLayers)
{
    switch (aLayers.ContainsMasterMarkedForDeletion()) {
    case drNone: return 0;
    case drAll: return 2;
    default: return 1;
    }
}

} // namespace

// --- TGPOSPair ----------------------------------------------------------------------

TGPOSPair::TGPOSPair(TOpenTypeFeatureSet* aFeatureSet, TGlyphClass* aLeft, TGlyphClass* aRight)
    : TAbstractFeatureSetObject(aFeatureSet), fClassFirst(aLeft), fClassSecond(aRight)
{
}

// The layers hang on a raw pointer that this pair owns; it is null while the pair still holds
// plain values.
TGPOSPair::~TGPOSPair() { delete MadeLayers(); }

// Gives the layer form, making it from the plain values on first use. From then on the other
// methods look at the layers first and no longer consult the plain fields, so there is no way back
// to the plain form. The method is const because the values stay the same; just the way they are
// held changes.
TGPOSPair::TLayerPair& TGPOSPair::Layers() const
{
    if (TLayerPair* made = MadeLayers()) return *made;
    // Threads shaping with the lookup at once may ask together: one makes the layers.
    static std::mutex making;
    // The mutex is a function static, so it is shared by all pairs. That costs little, as a pair
    // whose layers exist returns above without locking.
    const std::lock_guard<std::mutex> guard(making);
    // Another thread may have made the layers between the first look and getting the lock. Without
    // this second look the later thread would replace them, leaking the first set and leaving
    // references to it out of step.
    if (TLayerPair* made = MadeLayers()) return *made;
    auto layers = std::make_unique<TLayerPair>(FeatureSet());
    // A pair without a value master has no values, and its layers start as two empty lists.
    if (fValueMaster) {
        layers->First.AddMaster(fValueMaster)->Value().Assign(fValueFirst.Value());
        layers->Second.AddMaster(fValueMaster)->Value().Assign(fValueSecond.Value());
    }
    TLayerPair* made = layers.release();
    // Published after both sides are filled and with release order, so that a thread which finds
    // the pointer without taking the lock does not meet half-made layers.
    fLayers.store(made, std::memory_order_release);
    return *made;
}

// Not a pure query: a font without a default master gets one added here.
TFontMaster* TGPOSPair::DefaultFontMaster() const
{
    TFontMasters& masters = *FeatureSet()->FontContainer()->FontMasters();
    return masters.DefaultMaster() ? masters.DefaultMaster() : masters.AddDefault();
}

uint16_t TGPOSPair::GetValueFormatsFirst() const
{
    if (const TLayerPair* layers = MadeLayers()) return layers->First.GetValueFormats();
    return fValueMaster ? fValueFirst.Value().ValueFormats() : 0;
}

// Like the other queries of this class, it reads whichever form the pair holds and does not make
// layers just to answer.
uint16_t TGPOSPair::GetValueFormatsSecond() const
{
    if (const TLayerPair* layers = MadeLayers()) return layers->Second.GetValueFormats();
    return fValueMaster ? fValueSecond.Value().ValueFormats() : 0;
}

bool TGPOSPair::AnyValueFormatSecond() const
{
    if (const TLayerPair* layers = MadeLayers()) return layers->Second.AnyValueFormat();
    return fValueMaster && !fValueSecond.Value().Empty();
}

bool TGPOSPair::AllEmpty() const
{
    if (const TLayerPair* layers = MadeLayers()) return layers->First.AllEmpty() && layers->Second.AllEmpty();
    return !fValueMaster || (fValueFirst.Value().Empty() && fValueSecond.Value().Empty());
}

bool TGPOSPair::Matches(const TGPOSPair& aPair) const
{
    return SameGlyphs(fClassFirst, aPair.fClassFirst) && SameGlyphs(fClassSecond, aPair.fClassSecond) &&
           ValuesMatch(aPair);
}

// Compares the values without the classes. Two plain pairs match when their masters stand at the
// same tuple and both values agree, so the master objects themselves may differ. If one pair has
// layers and the other has not, the comparison goes through the layer form of both.
bool TGPOSPair::ValuesMatch(const TGPOSPair& aPair) const
{
    if (!MadeLayers() && !aPair.MadeLayers()) {
        // At least one master is null here, so the pointers are equal just when both pairs hold no
        // values.
        if (!fValueMaster || !aPair.fValueMaster) return fValueMaster == aPair.fValueMaster;
        return fValueMaster->Tuple().Equals(aPair.fValueMaster->Tuple()) &&
               fValueFirst.Value().Matches(aPair.fValueFirst.Value()) &&
               fValueSecond.Value().Matches(aPair.fValueSecond.Value());
    }
    return LayersFirst().Matches(aPair.LayersFirst()) && LayersSecond().Matches(aPair.LayersSecond());
}

bool TGPOSPair::IsGlyphPair() const
{
    return fClassFirst && fClassSecond && fClassFirst->IsSingleClass() && fClassSecond->IsSingleClass();
}

// Tells whether the pair is plain horizontal kerning. Left to right that is an XAdvance alone, for
// instance -50 with placement 0. Right to left the glyph has to move along with its advance, so
// -50 needs an XPlacement of -50 as well. Vertical values or a value format on the second glyph
// rule it out.
bool TGPOSPair::IsBasic(bool aRTL) const
{
    if (GetValueFormatsSecond() != 0) return false;
    const auto basic = [aRTL](const TOTGPOSValue& v) {
        if (v.YPlacement() != 0 || v.YAdvance() != 0) return false;
        return aRTL ? v.XPlacement() == v.XAdvance() : v.XPlacement() == 0;
    };
    const TLayerPair* layers = MadeLayers();
    if (!layers) return !fValueMaster || basic(fValueFirst.Value());
    // Each layer has to pass, as one master with a placement is enough to make the pair more than
    // basic. A first side without layers passes.
    for (const auto& layer : layers->First)
        if (!basic(layer->Value())) return false;
    return true;
}

// Answers 0 when no master of the pair is marked, 1 when some are and 2 when all are.
// SaveToUndoStreamMasters uses the 2 to tell pairs that vanish as a whole from those that just
// lose layers.
int32_t TGPOSPair::ContainsMasterMarkedForDeletion() const
{
    // Both sides hold the same master's layer, or none (which counts as all marked).
    const TLayerPair* layers = MadeLayers();
    // The conditional covers the whole "or" expression: a pair with no values or with a marked
    // master gives 2, otherwise 0. A plain pair has one master at most, so 1 cannot occur.
    if (!layers) return !fValueMaster || fValueMaster->MarkedForDeletion() ? 2 : 0;
    const int32_t first = MarkedRange(layers->First);
    const int32_t second = MarkedRange(layers->Second);
    // One side wholly marked is enough for 2 when the other side is partly marked: first 1 and
    // second 2 give 2. With the first side at 0 the second side's answer is returned below.
    if (first == 2 || (first == 1 && second == 2)) return 2;
    if (first == 1) return 1;
    return second;
}

// Reads the value records of both glyphs, which lie one behind the other at aCursor; aParent is
// the base for their device offsets. The plain form is used where one master can hold the result,
// the layers where variations may occur or the pair already has values.
void TGPOSPair::ReadValueRecords(TByteCursor& aCursor, TByteCursor aParent, uint16_t aFormat1, uint16_t aFormat2,
                                 TWorkBudget* aBudget)
{
    // Moves the model stamp, so that CurrentPairIndex checks its cached index against the pairs
    // again. The methods that change a pair do this before they touch it.
    TLayoutModelStamp::Changed();
    if ((aFormat1 | aFormat2) & kValueFormatDeviceBits) {
        // The devices are looked through on a copy of the cursor, so aCursor still stands at the
        // first value record when the real reading starts.
        TByteCursor records = aCursor;
        NoteUnheldDevices(*FeatureSet(), records, aParent, aFormat1);
        NoteUnheldDevices(*FeatureSet(), records, aParent, aFormat2);
    }
    if (!MadeLayers() && !fValueMaster && FeatureSet()->FontContainer()->IsVariable()) {
        // A variable font's records that no VariationIndex table varies: the layers would
        // hold the default master's alone, so they are held as a static font's. Records
        // with variations, and bytes that end early, are read again into the layers.
        const TByteCursor start = aCursor;
        try {
            // The device offsets of both records are gathered first and tested after, because the
            // second record has to be read from where the first one ended.
            std::array<uint16_t, 4> devices1{}, devices2{};
            const TOTGPOSValue first = TGPOSValueLayers::ReadValueFields(aCursor, aFormat1, &devices1);
            const TOTGPOSValue second = TGPOSValueLayers::ReadValueFields(aCursor, aFormat2, &devices2);
            if (!TGPOSValueLayers::PointsAtVariationIndex(aParent, devices1) &&
                !TGPOSValueLayers::PointsAtVariationIndex(aParent, devices2)) {
                fValueMaster = DefaultFontMaster();
                fValueFirst = TPlainValue::Of(first);
                fValueSecond = TPlainValue::Of(second);
                return;
            }
        } catch (const Exception&) {
            // Raised again below, where the layers read the same bytes.
        }
        // The trial has moved the cursor. It goes back to the first record, so that the layers
        // read the same bytes again.
        aCursor = start;
    }
    // A pair that holds values already takes this way in a static font too, so the new records are
    // read into its existing layers.
    if (MadeLayers() || fValueMaster || FeatureSet()->FontContainer()->IsVariable()) {
        LayersFirst().ReadValueRecord(aCursor, aParent, aFormat1, aBudget);
        LayersSecond().ReadValueRecord(aCursor, aParent, aFormat2, aBudget);
        return;
    }
    // A static font's records: each side one layer of the default master, no deltas.
    const TOTGPOSValue first = TGPOSValueLayers::ReadValueFields(aCursor, aFormat1);
    TFontMaster* master = DefaultFontMaster();
    TOTGPOSValue second;
    try {
        second = TGPOSValueLayers::ReadValueFields(aCursor, aFormat2);
    } catch (...) {
        // The first side keeps what it read, as when each side reads its own record.
        LayersFirst().AddMaster(master)->Value().Assign(first);
        throw;
    }
    // The plain fields are set after both reads have succeeded, so a record that ends early cannot
    // leave a new first value beside an old second one.
    fValueMaster = master;
    fValueFirst = TPlainValue::Of(first);
    fValueSecond = TPlainValue::Of(second);
}

// Writes both records with the formats given, which belong to the whole subtable and not to this
// pair: OpenType pair records have a fixed size, so a pair lacking a value still has to fill its
// fields. Without device bits a plain pair writes directly; with them, its values go directly just
// when they belong to the default master.
void TGPOSPair::WriteValueRecords(TStream& aStream, uint16_t aFormat1, uint16_t aFormat2,
                                  TTableOptimizer& aOptimizer) const
{
    if (!MadeLayers() && ((aFormat1 | aFormat2) & kValueFormatDeviceBits) == 0) {
        // A pair without a value master writes a default value, which keeps its record as long as
        // its neighbours'.
        WriteValueFields(aStream, aFormat1, fValueMaster ? fValueFirst.Value() : TOTGPOSValue());
        WriteValueFields(aStream, aFormat2, fValueMaster ? fValueSecond.Value() : TOTGPOSValue());
        return;
    }
    if (!MadeLayers() && fValueMaster && fValueMaster == FeatureSet()->FontContainer()->FontMasters()->DefaultMaster()) {
        // The default master's layer alone varies nothing: no device field points anywhere.
        WriteValueFields(aStream, aFormat1, fValueFirst.Value());
        // Device offsets follow the value fields, as in an OpenType ValueRecord. With format
        // 0x0044 this gives the XAdvance and then one device field that points nowhere.
        WriteEmptyValueRecord(aStream, aFormat1 & kValueFormatDeviceBits);
        WriteValueFields(aStream, aFormat2, fValueSecond.Value());
        WriteEmptyValueRecord(aStream, aFormat2 & kValueFormatDeviceBits);
        return;
    }
    WriteValueRecord(aStream, aFormat1, LayersFirst(), aOptimizer);
    WriteValueRecord(aStream, aFormat2, LayersSecond(), aOptimizer);
}

// Takes over two layer lists, which may belong to another font. The plain form is kept if the
// lists are of this feature set and are both empty, or hold one layer each of the same master.
// Anything else is copied layer by layer, which leaves the pair in the layer form.
void TGPOSPair::AssignValues(const TGPOSValueLayers& aFirst, const TGPOSValueLayers& aSecond)
{
    TLayoutModelStamp::Changed();
    // Layers of this font with one layer each of the same master of it: held as values.
    const TCustomFontFeatureSet* own = FeatureSet();
    TFontMaster* master = nullptr;
    if (!MadeLayers() && aFirst.FeatureSet() == own && aSecond.FeatureSet() == own) {
        if (aFirst.IsEmpty() && aSecond.IsEmpty()) {
            // Clearing the master is enough: the methods here look at the two plain values just
            // when a master is set.
            fValueMaster = nullptr;
            return;
        }
        if (aFirst.Count() == 1 && aSecond.Count() == 1 && aFirst.Items(0)->Master() == aSecond.Items(0)->Master() &&
            FeatureSet()->FontContainer()->FontMasters()->FindByLayer(aFirst.Items(0)->Master(), master)) {
            fValueMaster = master;
            fValueFirst = TPlainValue::Of(aFirst.Items(0)->Value());
            fValueSecond = TPlainValue::Of(aSecond.Items(0)->Value());
            return;
        }
    }
    LayersFirst().Assign(aFirst);
    LayersSecond().Assign(aSecond);
}

// Finds the master of this font under which the plain values of aSource are to be held. False
// means that the plain form will not do and the caller has to copy through layers. True with a
// null aMaster means that no master here corresponds, and the copy ends up without values. aSource
// must have a value master.
bool TGPOSPair::CopiedMaster(const TGPOSPair& aSource, TFontMaster*& aMaster)
{
    // As TGPOSValueLayers::Assign chooses the master of a one-layer source.
    TFontMasters& masters = *FeatureSet()->FontContainer()->FontMasters();
    aMaster = nullptr;
    if (FeatureSet() == aSource.FeatureSet()) {
        masters.FindByLayer(aSource.fValueMaster, aMaster);
        return true;
    }
    // With one master in each font the two correspond whatever they are called. Fonts with more
    // masters are matched by name below.
    if (masters.Count() == 1 && aSource.FeatureSet()->FontContainer()->FontMasters()->Count() == 1) {
        // A font without a default master would make one for the first side alone.
        aMaster = masters.DefaultMaster();
        return aMaster != nullptr;
    }
    masters.FindByName(aSource.fValueMaster->Name(), aMaster);
    return true;
}

void TGPOSPair::AssignValues(const TGPOSPair& aSource)
{
    TLayoutModelStamp::Changed();
    // Copying a pair onto itself would assign its layers to themselves.
    if (&aSource == this) return;
    if (!MadeLayers() && !aSource.MadeLayers()) {
        TFontMaster* master = nullptr;
        // The order of the test matters: CopiedMaster reads the name of the source's master and
        // must not be asked when there is none. In that case master stays null, and this pair
        // loses its values like its source.
        if (!aSource.fValueMaster || CopiedMaster(aSource, master)) {
            fValueMaster = master;
            fValueFirst = aSource.fValueFirst;
            fValueSecond = aSource.fValueSecond;
            return;
        }
    }
    LayersFirst().Assign(aSource.LayersFirst());
    LayersSecond().Assign(aSource.LayersSecond());
}

// Makes the pair simple kerning. Every earlier value goes, the second glyph's included; a call
// with -40 leaves an XAdvance of -40 on the first glyph for the default master.
void TGPOSPair::SetKerning(int16_t aXAdvance)
{
    TLayoutModelStamp::Changed();
    if (TLayerPair* layers = MadeLayers()) {
        layers->First.SetEmpty();
        layers->First.DefaultMaster()->Value().SetXAdvance(aXAdvance);
        layers->Second.SetEmpty();
        return;
    }
    fValueMaster = DefaultFontMaster();
    fValueFirst = TPlainValue();
    fValueFirst.XAdvance = aXAdvance;
    fValueSecond = TPlainValue();
}

void TGPOSPair::ForceDefault(TFontMaster* aMaster)
{
    TLayoutModelStamp::Changed();
    // A plain pair of this very master already has what is asked for, so making layers is avoided.
    if (!MadeLayers() && fValueMaster && fValueMaster == aMaster) return;
    LayersFirst().ForceDefault(aMaster);
    LayersSecond().ForceDefault(aMaster);
}

void TGPOSPair::DeleteVarLayers()
{
    TLayoutModelStamp::Changed();
    TLayerPair* layers = MadeLayers();
    if (!layers) {
        // One plain value set that belongs to another master than the default is itself a
        // variation, so the pair is left with no values.
        if (fValueMaster && fValueMaster != FeatureSet()->FontContainer()->FontMasters()->DefaultMaster())
            fValueMaster = nullptr;
        return;
    }
    layers->First.DeleteVarLayers();
    layers->Second.DeleteVarLayers();
}

// Where there is no value, the arguments keep what the caller put in them, so they should come in
// freshly made, as ApplyToRun passes them.
void TGPOSPair::DefaultValues(TOTGPOSValue& aFirst, TOTGPOSValue& aSecond) const
{
    const TLayerPair* layers = MadeLayers();
    if (!layers) {
        if (fValueMaster) {
            aFirst = fValueFirst.Value();
            aSecond = fValueSecond.Value();
        }
        return;
    }
    if (const auto* d = layers->First.DefaultMaster()) aFirst = d->Value();
    if (const auto* d = layers->Second.DefaultMaster()) aSecond = d->Value();
}

// aSource must be a TGPOSPair, as the cast is not checked. Its classes are not shared but looked
// up in this feature set's own class list, because the source may belong to another one.
void TGPOSPair::AssignZX14(const TAbstractFeatureSetObject& aSource)
{
    TLayoutModelStamp::Changed();
    TAbstractFeatureSetObject::AssignZX14(aSource);
    const auto& source = static_cast<const TGPOSPair&>(aSource);
    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    fClassFirst = source.fClassFirst ? classes.GetClass(*source.fClassFirst) : nullptr;
    fClassSecond = source.fClassSecond ? classes.GetClass(*source.fClassSecond) : nullptr;
    AssignValues(source);
}

// Reads what SaveToProjectStreamZX14 writes: the two class ids, then the first and the second
// side. Values go straight into layers, so a loaded pair is not in the plain form. Despite the
// method's name, the feature set's version decides which of the two layer layouts is read.
void TGPOSPair::LoadFromProjectStreamZX13(TStream& aStream)
{
    TLayoutModelStamp::Changed();
    TStreamHelper helper(aStream);
    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    fClassFirst = classes.GetItem(helper.ReadInteger());
    fClassSecond = classes.GetItem(helper.ReadInteger());
    for (TGPOSValueLayers* layers : {&LayersFirst(), &LayersSecond()}) {
        if (FeatureSet()->Version() > 10)
            layers->LoadFromStreamZX14(aStream);
        else {
            layers->Clear();
            layers->LoadFromStreamZX13(aStream);
        }
    }
}

void TGPOSPair::SaveToProjectStreamZX14(TStream& aStream) const
{
    TStreamHelper helper(aStream);
    // The id is what the loader passes to the class list's GetItem; -1 stands for a missing class.
    helper.WriteInteger(fClassFirst ? fClassFirst->Id234() : -1);
    helper.WriteInteger(fClassSecond ? fClassSecond->Id234() : -1);
    SaveValuesToStream(aStream);
}

// The loader reads layers whichever form was saved, so the plain form has to write just what a
// layer list would: the number of layers, and for a layer its master's index and value. A pair
// without values comes out as two zero counts.
void TGPOSPair::SaveValuesToStream(TStream& aStream) const
{
    if (const TLayerPair* layers = MadeLayers()) {
        layers->First.SaveToStreamZX14(aStream);
        layers->Second.SaveToStreamZX14(aStream);
        return;
    }
    // Each side as its layer list writes itself.
    TStreamHelper helper(aStream);
    for (const TPlainValue* value : {&fValueFirst, &fValueSecond}) {
        helper.WriteInteger(fValueMaster ? 1 : 0);
        if (!fValueMaster) continue;
        helper.WriteInteger(fValueMaster->ItemIndex());
        value->Value().SaveToStreamZX14(aStream);
    }
}

// --- TGPOSPairList ------------------------------------------------------------------

TGPOSPair* TGPOSPairList::AddPair(TGlyphClass* aFirst, TGlyphClass* aSecond)
{
    // The list owns the new pair and the caller gets a borrowed pointer. Pairs with the same
    // classes are not looked for.
    return Items(Add(std::make_unique<TGPOSPair>(fFeatureSet, aFirst, aSecond)));
}

// Searches in list order and compares by glyph content, so classes of equal glyphs match even when
// they are other objects. Pairs lacking a class are passed over.
TGPOSPair* TGPOSPairList::FindPair(const TGlyphClass& aFirst, const TGlyphClass& aSecond) const
{
    for (const auto& pair : *this)
        if (pair->ClassFirst() && pair->ClassSecond() && pair->ClassFirst()->Matches(aFirst) &&
            pair->ClassSecond()->Matches(aSecond))
            return pair.get();
    return nullptr;
}

// The records of a subtable share one format, so it has to be the union of what the pairs need:
// 0x0004 from one pair and 0x0001 from another give 0x0005.
uint16_t TGPOSPairList::GetValueFormatsLeft() const
{
    uint16_t format = 0;
    for (const auto& pair : *this) format |= pair->GetValueFormatsFirst();
    return format;
}

uint16_t TGPOSPairList::GetValueFormatsRight() const
{
    uint16_t format = 0;
    for (const auto& pair : *this) format |= pair->GetValueFormatsSecond();
    return format;
}

bool TGPOSPairList::AnyValueFormatRight() const
{
    for (const auto& pair : *this)
        if (pair->AnyValueFormatSecond()) return true;
    return false;
}

// Gathers the classes for a class based subtable and, if asked, the index of each pair's classes
// in the two lists. Class 0 is entered first, so the lists must come in empty for it to get index
// 0. With pairs (A,X) and (B,X) of distinct glyphs, the first indexes are 1 and 2 and the second
// ones 1 and 1. Every pair must have both classes.
void TGPOSPairList::CollectClasses(TGlyphClassReferenceList& aFirst, TGlyphClassReferenceList& aSecond,
                                   std::vector<int32_t>* aFirstAt, std::vector<int32_t>* aSecondAt) const
{
    TGlyphClass* class0 = fFeatureSet->GlyphClasses().Class0();
    // Classes by their glyph sequence, so that many pairs stay cheap.
    using TKey = std::vector<const TGlyphContainer*>;
    const auto add = [class0](TGlyphClassReferenceList& aList, std::map<TKey, int32_t>& aSeen, TGlyphClass* aClass) {
        TKey key(aClass->Glyphs().begin(), aClass->Glyphs().end());
        // The list's length is the index the class would get if it is new. For a known glyph
        // sequence emplace keeps the earlier entry, so the earlier index is returned and the class
        // is not added twice. The sequence includes the order of the glyphs.
        const auto [it, added] = aSeen.emplace(std::move(key), aList.Count());
        if (added) aList.AddReference(aClass);
        return it->second;
    };
    std::map<TKey, int32_t> firsts, seconds;
    add(aFirst, firsts, class0);
    add(aSecond, seconds, class0);
    for (const auto& pair : *this) {
        const int32_t i = add(aFirst, firsts, pair->ClassFirst());
        const int32_t j = add(aSecond, seconds, pair->ClassSecond());
        if (aFirstAt) aFirstAt->push_back(i);
        if (aSecondAt) aSecondAt->push_back(j);
    }
}

// Joins runs of the same first glyph into one coverage entry, noting where the run starts (pair
// and position in its class) and how long it is. First glyphs 5, 5, 9 of three glyph pairs give
// coverage 5 and 9, IIndex 0 and 2, and Counts 2 and 1. Just neighbours are compared, so the pairs
// must be sorted by first glyph, and each needs a first class.
void TGPOSPairList::BuildCoverageTable(TGPOSPairCoverage& aCoverage) const
{
    aCoverage.Clear();
    aCoverage.IIndex.clear();
    aCoverage.JIndex.clear();
    aCoverage.Counts.clear();
    if (IsEmpty()) return;
    int32_t previous = -1;
    int32_t running = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const TGlyphClass* first = Items(i)->ClassFirst();
        for (int32_t j = 0; j < first->Count(); ++j) {
            const int32_t glyph = first->Glyphs().Items(j)->GlyphIndex();
            if (glyph == previous) {
                ++running;
                continue;
            }
            // The length of a run is known when the next one starts, so it is stored here; the
            // last run is stored after the loops.
            if (previous >= 0) aCoverage.Counts.push_back(running);
            aCoverage.Add(static_cast<uint16_t>(glyph));
            aCoverage.IIndex.push_back(i);
            aCoverage.JIndex.push_back(j);
            previous = glyph;
            running = 1;
        }
    }
    aCoverage.Counts.push_back(running);
}

// Stamps each pair with its position. SortByGlyphIndex breaks ties by this stamp, so it has to be
// fresh before a sort if the earlier of two equal pairs is to be kept.
void TGPOSPairList::RebuildIds()
{
    for (int32_t i = 0; i < Count(); ++i) Items(i)->SetItemIndex(i);
}

// Orders the pairs by the primary glyph of the first class, then of the second, and marks repeats
// with stamp -1 without deleting them; RemoveDuplicates does that. With pairs (5,9), (3,4), (5,9)
// stamped 0, 1, 2 the order becomes 1, 0, 2, and the pair stamped 2 is marked.
void TGPOSPairList::SortByGlyphIndex()
{
    TLayoutModelStamp::Changed();
    struct TKey {
        int32_t First, Second;
        TGPOSPair* Pair;
    };
    std::vector<TKey> keys;
    keys.reserve(static_cast<size_t>(Count()));
    for (const auto& p : *this) keys.push_back({PrimaryIndex(p->ClassFirst()), PrimaryIndex(p->ClassSecond()), p.get()});
    // Pairs in order already, no two of the same glyphs (as a font's pairs are read):
    // the sort would keep them as they are and mark none.
    const auto before = [](const TKey& a, const TKey& b) {
        return a.First < b.First || (a.First == b.First && a.Second < b.Second);
    };
    if (std::adjacent_find(keys.begin(), keys.end(), [&](const TKey& a, const TKey& b) { return !before(a, b); }) ==
        keys.end())
        return;
    std::vector<std::unique_ptr<TGPOSPair>> pairs;
    pairs.reserve(keys.size());
    while (Count() > 0) pairs.push_back(Extract(Count() - 1));
    // Taking from the end has turned the pairs round. They are put back in their old order so that
    // pairs[i] belongs to keys[i], on which the index sort below depends.
    std::reverse(pairs.begin(), pairs.end());
    std::vector<size_t> order(pairs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const TKey& ka = keys[a];
        const TKey& kb = keys[b];
        if (ka.First != kb.First) return ka.First < kb.First;
        if (ka.Second != kb.Second) return ka.Second < kb.Second;
        return ka.Pair->ItemIndex() < kb.Pair->ItemIndex();
    });
    // Equal primary glyphs: every pair but the one with the smallest stamp is a duplicate.
    for (size_t i = 1; i < order.size(); ++i) {
        // Marking waits until the sort is over, because the comparison reads the very stamps that
        // are overwritten here. In a run of equals the first has the smallest stamp and stays
        // unmarked.
        const TKey& prev = keys[order[i - 1]];
        const TKey& cur = keys[order[i]];
        if (prev.First == cur.First && prev.Second == cur.Second) cur.Pair->SetItemIndex(-1);
    }
    for (size_t i : order) Add(std::move(pairs[i]));
}

namespace {

// Frees the pairs aRemove answers true for in one pass: taking items from the end moves
// nothing, so the list is emptied from its end and refilled in order with those that stay.
template <class F> void DeletePairsIf(TGPOSPairList& aList, F aRemove)
{
    std::vector<std::unique_ptr<TGPOSPair>> pairs(static_cast<size_t>(aList.Count()));
    // Filled from the back, so each pair lands at its old position although it was taken from the
    // end of the list. Pairs that are not moved back below are freed along with this vector.
    for (size_t i = pairs.size(); i-- > 0;) pairs[i] = aList.Extract(static_cast<int32_t>(i));
    for (std::unique_ptr<TGPOSPair>& pair : pairs)
        if (!aRemove(*pair)) aList.Add(std::move(pair));
}

} // namespace

void TGPOSPairList::RemoveDuplicates()
{
    // Depends on the -1 marks that SortByGlyphIndex sets, so it has to follow a sort, before the
    // positions are stamped again.
    DeletePairsIf(*this, [](const TGPOSPair& aPair) { return aPair.ItemIndex() == -1; });
}

void TGPOSPairList::RemoveInvalidItems()
{
    DeletePairsIf(*this, [](const TGPOSPair& aPair) { return aPair.IsInvalid(); });
}

void TGPOSPairList::DeleteMarkedGlyphs()
{
    DeletePairsIf(*this, [](const TGPOSPair& aPair) {
        return MarkedForDeletion(aPair.ClassFirst()) || MarkedForDeletion(aPair.ClassSecond());
    });
}

// A class is referenced once for each use, so one that serves both sides or several pairs is
// referenced repeatedly.
void TGPOSPairList::ReferenceClasses(bool aIncludeSingle) const
{
    for (const auto& pair : *this)
        for (TGlyphClass* c : {pair->ClassFirst(), pair->ClassSecond()})
            if (c && (aIncludeSingle || !c->IsSingleClass())) c->Reference();
}

// aOther must be another list, since this one is emptied before the copying starts. The copies
// start without classes, and the pair's own AssignZX14 finds them in this feature set.
void TGPOSPairList::AssignZX14(const TGPOSPairList& aOther)
{
    Clear();
    for (const auto& pair : aOther) {
        auto copy = std::make_unique<TGPOSPair>(fFeatureSet, nullptr, nullptr);
        copy->AssignZX14(*pair);
        Add(std::move(copy));
    }
}

void TGPOSPairList::LoadFromProjectStream(TStream& aStream)
{
    Clear();
    TStreamHelper helper(aStream);
    const int32_t count = helper.ReadCount(16);
    for (int32_t i = 0; i < count; ++i) AddPair(nullptr, nullptr)->LoadFromProjectStreamZX13(aStream);
}

void TGPOSPairList::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper(aStream).WriteInteger(Count());
    for (const auto& pair : *this) pair->SaveToProjectStreamZX14(aStream);
}

// To be called before the marked pairs are deleted: it stores the pairs DeleteMarkedGlyphs would
// drop, with the positions they have now. The number of records is known after the walk, so the
// callback returns it.
void TGPOSPairList::SaveToUndoStream(TStream& aStream) const
{
    WriteCountedRecords(aStream, [&](TStreamHelper& aHelper) {
        int32_t count = 0;
        for (int32_t i = 0; i < Count(); ++i) {
            const TGPOSPair* pair = Items(i);
            if (!MarkedForDeletion(pair->ClassFirst()) && !MarkedForDeletion(pair->ClassSecond())) continue;
            aHelper.WriteInteger(i);
            pair->SaveToProjectStreamZX14(aStream);
            ++count;
        }
        return count;
    });
}

// Puts deleted pairs back at their old positions, which works because the records come in
// ascending order. If B and D of A B C D were deleted, the list is A C; B goes in at 1, giving A B
// C, and D then at 3.
void TGPOSPairList::LoadFromUndoStream(TStream& aStream)
{
    TLayoutModelStamp::Changed();
    TStreamHelper helper(aStream);
    const int32_t count = helper.ReadCount(12);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t position = helper.ReadInteger();
        // Checked against the list as it has grown so far. A position equal to the count is
        // allowed and appends.
        if (position < 0 || position > Count())
            throw Exception(Format(QStringLiteral("Undo/Redo stream error: Pair index out of bounds (%d)"), {position}));
        auto pair = std::make_unique<TGPOSPair>(fFeatureSet, nullptr, nullptr);
        pair->LoadFromProjectStreamZX13(aStream);
        Insert(position, std::move(pair));
    }
}

// --- TGPOSPairReferenceList ---------------------------------------------------------

void TGPOSPairReferenceList::AddUnique(TGPOSPair* aPair)
{
    // Compares by object, not by content. The list just refers to pairs and does not own them.
    if (std::find(fItems.begin(), fItems.end(), aPair) == fItems.end()) fItems.push_back(aPair);
}

void TGPOSPairReferenceList::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper helper(aStream);
    helper.WriteInteger(Count());
    for (const TGPOSPair* pair : fItems) helper.WriteInteger(pair->Id234());
}

// --- TGPOSPairLookupSub: the model --------------------------------------------------

TGPOSPairLookupSub::TGPOSPairLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent)
    : TAbstractGPOSLookupSub(aFeatureSet, aParent), fItems(std::make_unique<TGPOSPairList>(aFeatureSet))
{
}

TGPOSPairLookupSub::~TGPOSPairLookupSub() = default;

template <class TPredicate> void TGPOSPairLookupSub::DeleteItems(TPredicate aDrop)
{
    // Runs from the end, so a deletion does not shift the items that are still to be tested.
    for (int32_t i = fItems->Count() - 1; i >= 0; --i)
        if (aDrop(*fItems->Items(i))) fItems->Delete(i);
}

uint16_t TGPOSPairLookupSub::GetValueFormatsLeft() const
{
    const uint16_t left = fItems->GetValueFormatsLeft();
    if (left != 0 || fItems->GetValueFormatsRight() != 0 || !Parent()) return left;
    const TFeatureSetLookupSubList& subs = Parent()->SubTables();
    // A subtable of no values that is not the last still needs a record to apply.
    if (subs.Count() > 1 && subs.IndexOf(this) >= 0 && subs.IndexOf(this) < subs.Count() - 1) return 0x0004;
    return left;
}

// Makes a pair of single-glyph classes for each combination, the first class changing slowest: 2
// by 3 glyphs give 6 pairs, each with a copy of the values. Both classes must be present; if one
// is empty, the result is empty. The source pair is left as it is.
std::vector<std::unique_ptr<TGPOSPair>> TGPOSPairLookupSub::GlyphPairsOf(const TGPOSPair& aPair) const
{
    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    std::vector<std::unique_ptr<TGPOSPair>> result;
    const TGlyphClass* first = aPair.ClassFirst();
    const TGlyphClass* second = aPair.ClassSecond();
    for (int32_t i = 0; i < first->Count(); ++i)
        for (int32_t j = 0; j < second->Count(); ++j) {
            auto pair = std::make_unique<TGPOSPair>(FeatureSet(), classes.ForceByGlyph(first->Glyphs().Items(i)),
                                                    classes.ForceByGlyph(second->Glyphs().Items(j)));
            pair->AssignValues(aPair);
            result.push_back(std::move(pair));
        }
    return result;
}

// Replaces a class pair by its glyph pairs at the same place in the list. aPair must be the item
// at aIndex; glyph pairs and invalid pairs stay untouched. The place matters because shaping takes
// the first pair that fits.
void TGPOSPairLookupSub::BreakItem(TGPOSPair* aPair, int32_t aIndex)
{
    if (aPair->IsInvalid() || aPair->IsGlyphPair()) return;
    std::unique_ptr<TGPOSPair> old = fItems->Extract(aIndex);
    auto pairs = GlyphPairsOf(*old);
    // Each one is inserted at the same index and pushes the earlier ones back, so going from last
    // to first leaves them in their proper order.
    for (size_t k = pairs.size(); k > 0; --k) fItems->Insert(aIndex, std::move(pairs[k - 1]));
}

void TGPOSPairLookupSub::BreakAllItems()
{
    // Going from the end keeps the lower indexes right while the list grows, and the newly
    // inserted pairs are not visited again.
    for (int32_t i = fItems->Count() - 1; i >= 0; --i) BreakItem(fItems->Items(i), i);
}

// Splits the pairs that use this very class object on either side. Unlike BreakItem it puts the
// glyph pairs at the end of the list, so in shaping the pairs that stayed are tried before them.
void TGPOSPairLookupSub::BreakClass(TGlyphClass* aClass)
{
    std::vector<std::unique_ptr<TGPOSPair>> appended;
    for (int32_t i = fItems->Count() - 1; i >= 0; --i) {
        const TGPOSPair* pair = fItems->Items(i);
        if (pair->ClassFirst() != aClass && pair->ClassSecond() != aClass) continue;
        if (pair->IsInvalid()) continue;
        std::unique_ptr<TGPOSPair> old = fItems->Extract(i);
        // Collected apart from the list, so that the walk does not run into pairs it has just
        // made.
        for (auto& p : GlyphPairsOf(*old)) appended.push_back(std::move(p));
    }
    for (auto& p : appended) fItems->Add(std::move(p));
}

void TGPOSPairLookupSub::RemoveClass(TGlyphClass* aClass)
{
    DeleteItems([aClass](const TGPOSPair& p) { return p.ClassFirst() == aClass || p.ClassSecond() == aClass; });
}

// Answers for the pairs as they are and changes nothing, whereas ChooseSaveFormat may split
// classes and stores its choice.
TPairLookupSaveFormat TGPOSPairLookupSub::DetermineFormat() const
{
    if (fPairPosFormat1) return plsfSingle;
    for (const auto& pair : *fItems)
        if (!pair->IsGlyphPair()) return plsfClasses;
    return plsfSingle;
}

namespace {

// Distinct classes by object, in pair order.
std::vector<TGlyphClass*> DistinctClasses(const TGPOSPairList& aPairs, bool aFirst)
{
    std::vector<TGlyphClass*> result;
    for (const auto& pair : aPairs) {
        TGlyphClass* c = aFirst ? pair->ClassFirst() : pair->ClassSecond();
        if (c && std::find(result.begin(), result.end(), c) == result.end()) result.push_back(c);
    }
    return result;
}

// The first two classes that share a glyph.
bool FirstOverlap(const std::vector<TGlyphClass*>& aClasses, TGlyphClass*& a, TGlyphClass*& b)
{
    // Compares each class with those behind it and stops at the first clash. The two results are
    // left untouched when there is none.
    for (size_t i = 0; i < aClasses.size(); ++i)
        for (size_t j = i + 1; j < aClasses.size(); ++j)
            if (aClasses[i]->OverlapsWith(*aClasses[j])) {
                a = aClasses[i];
                b = aClasses[j];
                return true;
            }
    return false;
}

} // namespace

// Settles the format for saving: single if it is demanded or no class has more than one glyph,
// classes if those of each side are disjoint. Overlapping classes are broken up, so this call can
// change the pair list.
void TGPOSPairLookupSub::ChooseSaveFormat()
{
    if (fPairPosFormat1) {
        fSaveFormat = plsfSingle;
        return;
    }
    fSaveFormat = plsfClasses;
    bool allSingle = true;
    for (const auto& pair : *fItems)
        if ((pair->ClassFirst() && pair->ClassFirst()->Count() > 1) ||
            (pair->ClassSecond() && pair->ClassSecond()->Count() > 1))
            allSingle = false;
    if (allSingle) {
        fSaveFormat = plsfSingle;
        return;
    }
    TGlyphClass *a = nullptr, *b = nullptr;
    // A class definition table gives a glyph one class, so {A,B} and {B,C} cannot both be first
    // classes of a subtable. The sides are tested apart because each has its own table, and a
    // glyph may well be in a first and a second class.
    if (FirstOverlap(DistinctClasses(*fItems, true), a, b) || FirstOverlap(DistinctClasses(*fItems, false), a, b)) {
        BreakReferencedClasses();
        fSaveFormat = plsfSingle;
    }
}

// Reports a single clash, looking at the second classes just when the first ones have none.
TOverlappingClasses TGPOSPairLookupSub::OverlappingClasses() const
{
    TOverlappingClasses result;
    TGlyphClass *a = nullptr, *b = nullptr;
    if (FirstOverlap(DistinctClasses(*fItems, true), a, b)) {
        result.IsOverlapping = true;
        result.Info = Format(QStringLiteral("First Classes %s and %s overlap"), {a->GetDisplayName(), b->GetDisplayName()});
    } else if (FirstOverlap(DistinctClasses(*fItems, false), a, b)) {
        result.IsOverlapping = true;
        result.Info = Format(QStringLiteral("Second Classes %s and %s overlap"), {a->GetDisplayName(), b->GetDisplayName()});
    }
    return result;
}

void TGPOSPairLookupSub::RemoveDuplicatePairs()
{
    // The sort sets the marks by which the next call recognises duplicates. Of equal pairs the one
    // that came first in the list stays.
    SortItems();
    RemoveMarkedItems();
}

TGPOSPair* TGPOSPairLookupSub::FindPairByClassNames(const QString& aFirst, const QString& aSecond) const
{
    for (const auto& pair : *fItems)
        if (pair->ClassFirst() && pair->ClassSecond() && pair->ClassFirst()->Name() == aFirst &&
            pair->ClassSecond()->Name() == aSecond)
            return pair.get();
    return nullptr;
}

void TGPOSPairLookupSub::LoadFromProjectStreamZX13(TStream& aStream)
{
    TAbstractFeatureSetLookupSub::LoadFromProjectStreamZX13(aStream);
    // The flag travels in a bit of the internal flags, so the base class has to load before it can
    // be taken out here.
    fPairPosFormat1 = (fInternalFlags & kSubFlagPairFormat1) != 0;
    fItems->LoadFromProjectStream(aStream);
}

void TGPOSPairLookupSub::SaveToProjectStreamZX14(TStream& aStream) const
{
    TAbstractFeatureSetLookupSub::SaveToProjectStreamZX14(aStream);
    fItems->SaveToProjectStream(aStream);
}

void TGPOSPairLookupSub::SaveExtraData(TMemoryStream& aStream) const
{
    TAbstractFeatureSetLookupSub::SaveExtraData(aStream);
    if (fPairPosFormat1) fInternalFlags |= kSubFlagPairFormat1;
}

void TGPOSPairLookupSub::SaveToUndoStream(TStream& aStream) const { fItems->SaveToUndoStream(aStream); }

void TGPOSPairLookupSub::LoadFromUndoStream(TStream& aStream) { fItems->LoadFromUndoStream(aStream); }

// Stores the pairs that deleting the marked masters would affect. The leading byte is 1 for a pair
// that loses all its masters and therefore disappears, 0 for one that stays with fewer layers. It
// has to run before the deletion, as the positions are those of the full list.
void TGPOSPairLookupSub::SaveToUndoStreamMasters(TStream& aStream) const
{
    WriteCountedRecords(aStream, [&](TStreamHelper& aHelper) {
        int32_t count = 0;
        for (int32_t i = 0; i < fItems->Count(); ++i) {
            const TGPOSPair* pair = fItems->Items(i);
            const int32_t range = pair->ContainsMasterMarkedForDeletion();
            if (range == 0) continue;
            aHelper.WriteByte(range == 2 ? 1 : 0);
            aHelper.WriteInteger(i);
            pair->SaveToProjectStreamZX14(aStream);
            ++count;
        }
        return count;
    });
}

void TGPOSPairLookupSub::LoadFromUndoStreamMasters(TStream& aStream)
{
    TStreamHelper helper(aStream);
    const int32_t count = helper.ReadCount(13);
    for (int32_t i = 0; i < count; ++i) {
        const bool whole = helper.ReadByte() == 1;
        const int32_t position = helper.ReadInteger();
        // A pair that is put back may go behind the last one, while a pair that is overwritten
        // must exist: with 3 pairs the limits are 3 and 2.
        if (position < 0 || position > fItems->Count() - (whole ? 0 : 1))
            throw Exception(Format(QStringLiteral("Undo/Redo stream error: Pair index out of bounds (%d)"), {position}));
        // A vanished pair first needs a new object at its place. A pair that stayed is loaded
        // over, which brings back its stored classes and layers.
        if (whole) fItems->Insert(position, std::make_unique<TGPOSPair>(FeatureSet(), nullptr, nullptr));
        fItems->Items(position)->LoadFromProjectStreamZX13(aStream);
    }
}

void TGPOSPairLookupSub::Clear()
{
    TAbstractFeatureSetLookupSub::Clear();
    fItems->Clear();
}

void TGPOSPairLookupSub::AssignZX14(const TAbstractFeatureSetObject& aSource)
{
    TAbstractFeatureSetLookupSub::AssignZX14(aSource);
    const auto& source = static_cast<const TGPOSPairLookupSub&>(aSource);
    fPairPosFormat1 = source.fPairPosFormat1;
    fItems->AssignZX14(*source.fItems);
}

void TGPOSPairLookupSub::ForceDefault(TFontMaster* aMaster)
{
    TLayoutModelStamp::Changed();
    for (const auto& pair : *fItems) pair->ForceDefault(aMaster);
}

void TGPOSPairLookupSub::ForceIntersections()
{
    TLayoutModelStamp::Changed();
    for (const auto& pair : *fItems) {
        // Asking for the layers takes a pair out of the plain form, so after this call every pair
        // of the subtable holds layers.
        pair->LayersFirst().ForceIntersections();
        pair->LayersSecond().ForceIntersections();
    }
}

void TGPOSPairLookupSub::DeleteVarLayers()
{
    TLayoutModelStamp::Changed();
    for (const auto& pair : *fItems) pair->DeleteVarLayers();
}

void TGPOSPairLookupSub::DeleteMaster(TFontMaster* aMaster)
{
    TLayoutModelStamp::Changed();
    for (int32_t i = fItems->Count() - 1; i >= 0; --i) {
        TGPOSPair* pair = fItems->Items(i);
        pair->LayersFirst().DeleteMaster(aMaster);
        pair->LayersSecond().DeleteMaster(aMaster);
        // A side left without layers takes the whole pair with it, which includes pairs that held
        // no values to begin with. Nothing may use the pair after this, and the walk from the end
        // keeps the remaining indexes right.
        if (pair->LayersFirst().IsEmpty() || pair->LayersSecond().IsEmpty()) fItems->Delete(i);
    }
}

void TGPOSPairLookupSub::Reinterpolate(TFontMaster* aMaster)
{
    TLayoutModelStamp::Changed();
    for (const auto& pair : *fItems) {
        pair->LayersFirst().Reinterpolate(aMaster);
        pair->LayersSecond().Reinterpolate(aMaster);
    }
}

// Counts the glyph combinations behind the pairs: a class pair of 3 by 4 glyphs adds 12. Invalid
// pairs are passed over before their classes are used.
int32_t TGPOSPairLookupSub::GetFullItemCount() const
{
    int32_t total = 0;
    for (const auto& pair : *fItems)
        if (!pair->IsInvalid()) total += pair->ClassFirst()->Count() * pair->ClassSecond()->Count();
    return total;
}

bool TGPOSPairLookupSub::Matches(const TAbstractFeatureSetLookupSub& aOther) const
{
    return ItemsMatch<TGPOSPairLookupSub>(aOther, &TGPOSPairLookupSub::Items);
}

void TGPOSPairLookupSub::AutoClass()
{
    // The pairs in the order and uniqueness the kerning converter starts from, then blocks
    // of equal glyph pairs made class pairs.
    BreakReferencedClasses();
    // The stamps have to be fresh here so that, of equal glyph pairs, the sort keeps the one that
    // stood first.
    fItems->RebuildIds();
    fItems->SortByGlyphIndex();
    fItems->RemoveDuplicates();
    TAdvancedPairToClassKernConverter(FeatureSet()).ConvertPairLookupSub(*this);
    // The converter has changed the list, so the positions are stamped anew before the second sort
    // uses them.
    fItems->RebuildIds();
    fItems->SortByGlyphIndex();
}

void TGPOSPairLookupSub::ClearValues()
{
    TLayoutModelStamp::Changed();
    for (const auto& pair : *fItems) {
        pair->LayersFirst().ClearValues();
        pair->LayersSecond().ClearValues();
    }
}

void TGPOSPairLookupSub::DeleteMarkedGlyphs()
{
    TAbstractFeatureSetLookupSub::DeleteMarkedGlyphs();
    fItems->DeleteMarkedGlyphs();
}

// Adds the glyphs of one side, 0 for the first and 1 for the second, to whatever aClass holds
// already. False means a wrong index; a side without glyphs still gives true.
bool TGPOSPairLookupSub::GetInputClass(int32_t aIndex, TGlyphClass& aClass)
{
    if (aIndex != 0 && aIndex != 1) return false;
    for (const auto& pair : *fItems) {
        const TGlyphClass* c = aIndex == 0 ? pair->ClassFirst() : pair->ClassSecond();
        if (!c) continue;
        for (TGlyphContainer* g : c->Glyphs()) aClass.AddUniqueByGlyph(g);
    }
    return true;
}

void TGPOSPairLookupSub::RemoveInvalidItems()
{
    TAbstractFeatureSetLookupSub::RemoveInvalidItems();
    fItems->RemoveInvalidItems();
}

void TGPOSPairLookupSub::ReferenceClasses(bool aIncludeSingle) { fItems->ReferenceClasses(aIncludeSingle); }

void TGPOSPairLookupSub::RemoveMarkedItems() { fItems->RemoveDuplicates(); }

// Stamping comes first, because the sort decides between equal pairs by the stamp.
void TGPOSPairLookupSub::SortItems()
{
    fItems->RebuildIds();
    fItems->SortByGlyphIndex();
}

// Saving needs the pairs sorted and free of repeats: BuildCoverageTable joins equal first glyphs
// just when they stand side by side.
void TGPOSPairLookupSub::PrepareForFontSave()
{
    SortItems();
    RemoveMarkedItems();
}

// --- TGPOSPairLookupSub: shaping ----------------------------------------------------

// Every pair in list order with what decides where it applies, the glyphs of every
// class the pairs use, and for each glyph the pairs whose first class holds it. The
// index stays right while the pairs, their classes and the classes' glyphs are the
// same, which Describes checks.
struct TGPOSPairLookupSub::TPairIndex {
    struct TEntry {
        TGPOSPair* Pair;
        const TGlyphClass* Left;
        const TGlyphClass* Right;
        bool LeftSingle, RightSingle;
    };
    // The pairs of a first glyph: Candidates[Begin, End).
    struct TRange {
        uint32_t Begin = 0, End = 0;
    };
    // One entry for each pair of the list, at the same position, even for a pair lacking a class.
    // The pointers are borrowed from the subtable and the class list.
    std::vector<TEntry> Entries;
    // The classes in order of first use, whether each was a single glyph's, their glyphs
    // one after the other.
    std::vector<const TGlyphClass*> Classes;
    std::vector<uint8_t> ClassSingle;
    // No boundaries are stored: Describes steps through with the classes' present lengths, and a
    // changed length shows up as a mismatch.
    std::vector<const TGlyphContainer*> ClassGlyphs;
    TGlyphTable<TRange> ByFirst;
    std::vector<uint32_t> Candidates;
    // Per entry: the glyphs of a long second class as a set (an index into SecondSets),
    // -1 where the class is searched.
    std::vector<int32_t> SecondSet;
    // Entries with the same second class share one set.
    std::vector<TGlyphTable<uint8_t>> SecondSets;
    // Some pair (of two classes) has a class that is not a single glyph's.
    bool AnyClassPair = false;

    static TEntry EntryOf(TGPOSPair& aPair)
    {
        const TGlyphClass* left = aPair.ClassFirst();
        const TGlyphClass* right = aPair.ClassSecond();
        return {&aPair, left, right, left && left->IsSingleClass(), right && right->IsSingleClass()};
    }
    // Whether the index still describes aPairs; aAnyValueFormatRight tells on the way
    // whether some pair's second value has a format. Every class of a pair is among the
    // classes, so whether it is a single glyph's is asked once per class.
    bool Describes(const TGPOSPairList& aPairs, bool& aAnyValueFormatRight) const
    {
        aAnyValueFormatRight = false;
        if (static_cast<size_t>(aPairs.Count()) != Entries.size()) return false;
        const TEntry* entry = Entries.data();
        for (const auto& pair : aPairs) {
            // Comes before the stored classes are used. Each of them was noted from an entry, so
            // once this loop has passed, the live pairs still refer to all of them, and the loop
            // below can look inside them.
            if (&*pair != entry->Pair || pair->ClassFirst() != entry->Left || pair->ClassSecond() != entry->Right)
                return false;
            ++entry;
            if (!aAnyValueFormatRight && pair->AnyValueFormatSecond()) aAnyValueFormatRight = true;
        }
        size_t g = 0;
        for (size_t k = 0; k < Classes.size(); ++k) {
            const TGlyphClass* c = Classes[k];
            if (c->IsSingleClass() != (ClassSingle[k] != 0)) return false;
            // Makes sure that enough stored glyphs are left before they are compared. With 5
            // stored and 3 used up, a class that now has 3 glyphs finds room for 2 and fails here
            // instead of reading past the end.
            if (ClassGlyphs.size() - g < static_cast<size_t>(c->Count())) return false;
            for (const TGlyphContainer* glyph : c->Glyphs())
                if (ClassGlyphs[g++] != glyph) return false;
        }
        // Stored glyphs left over mean that the last class has lost glyphs from its end.
        return g == ClassGlyphs.size();
    }
    // Meant for entries reached through Candidates. Pairs lacking a class are not entered there,
    // so the second class can be used without a test.
    bool SecondHolds(uint32_t aEntry, const TGlyphContainer* aGlyph) const
    {
        const int32_t set = SecondSet[aEntry];
        if (set < 0) return Entries[aEntry].Right->Glyphs().IndexOf(aGlyph) >= 0;
        return SecondSets[static_cast<size_t>(set)].Contains(aGlyph);
    }
};

// Returns an index that fits the pairs: the cached one if the stamp has not moved, the cached one
// with a new stamp if Describes still accepts it, otherwise a new one. A change of values alone
// therefore costs a check but no rebuild. The flag for second value formats is brought up to date
// in each case.
std::shared_ptr<const TGPOSPairLookupSub::TPairIndex> TGPOSPairLookupSub::CurrentPairIndex(bool& aAnyValueFormatRight)
{
    const std::lock_guard<std::mutex> lock(fPairIndexLock);
    // Read before the pairs are looked at, so a change that is announced meanwhile leaves an older
    // stamp here and the next call checks again.
    const uint64_t stamp = TLayoutModelStamp::Current();
    if (fPairIndex && fPairIndexStamp == stamp) {
        aAnyValueFormatRight = fPairIndexSecondFormat;
        return fPairIndex;
    }
    if (fPairIndex && fPairIndex->Describes(*fItems, aAnyValueFormatRight)) {
        fPairIndexSecondFormat = aAnyValueFormatRight;
        fPairIndexStamp = stamp;
        return fPairIndex;
    }
    // Asked anew, because Describes may have given up before it had seen all pairs.
    aAnyValueFormatRight = fItems->AnyValueFormatRight();
    fPairIndexSecondFormat = aAnyValueFormatRight;
    // Second classes up to this length are searched.
    constexpr int32_t kSetFrom = 8;
    auto index = std::make_shared<TPairIndex>();
    index->Entries.reserve(static_cast<size_t>(fItems->Count()));
    index->SecondSet.reserve(static_cast<size_t>(fItems->Count()));
    std::unordered_map<const TGlyphClass*, int32_t> known, sets;
    auto note = [&](const TGlyphClass* aClass) {
        // The map serves as a set here: emplace fails for a class that was noted before, so each
        // class is recorded once.
        if (!aClass || !known.emplace(aClass, 0).second) return;
        index->Classes.push_back(aClass);
        index->ClassSingle.push_back(aClass->IsSingleClass() ? 1 : 0);
        for (const TGlyphContainer* g : aClass->Glyphs()) index->ClassGlyphs.push_back(g);
    };
    // The pairs of each first glyph, in list order, the glyphs in order of first use.
    std::vector<const TGlyphContainer*> firsts;
    std::unordered_map<const TGlyphContainer*, std::vector<uint32_t>> byFirst;
    for (const auto& pair : *fItems) {
        const TPairIndex::TEntry entry = TPairIndex::EntryOf(*pair);
        const uint32_t at = static_cast<uint32_t>(index->Entries.size());
        index->Entries.push_back(entry);
        note(entry.Left);
        note(entry.Right);
        int32_t set = -1;
        if (entry.Right && entry.Right->Count() > kSetFrom) {
            // The number offered is that of the next set. If the second class already has one,
            // emplace keeps the old number and no new set is made.
            const auto [it, made] = sets.emplace(entry.Right, static_cast<int32_t>(index->SecondSets.size()));
            if (made) {
                TGlyphTable<uint8_t>& glyphs = index->SecondSets.emplace_back(static_cast<size_t>(entry.Right->Count()));
                for (const TGlyphContainer* g : entry.Right->Glyphs()) glyphs.Insert(g, 1);
            }
            set = it->second;
        }
        index->SecondSet.push_back(set);
        // Left out after its entry and set number are stored: the entries must stay in step with
        // the list, but a pair lacking a class cannot apply and is no candidate.
        if (!entry.Left || !entry.Right) continue;
        if (!entry.LeftSingle || !entry.RightSingle) index->AnyClassPair = true;
        for (const TGlyphContainer* g : entry.Left->Glyphs()) {
            if (!g) continue;
            std::vector<uint32_t>& pairs = byFirst[g];
            if (pairs.empty()) firsts.push_back(g);
            // A glyph that occurs twice in the class would enter this pair twice. Comparing with
            // the last number is enough, as the numbers only grow.
            if (pairs.empty() || pairs.back() != at) pairs.push_back(at);
        }
    }
    index->ByFirst = TGlyphTable<TPairIndex::TRange>(firsts.size());
    for (const TGlyphContainer* g : firsts) {
        const std::vector<uint32_t>& pairs = byFirst[g];
        const uint32_t begin = static_cast<uint32_t>(index->Candidates.size());
        // The lists are laid end to end and each glyph keeps its range. With pair 0 ({A,B},X) and
        // pair 1 ({A},Y), Candidates is 0, 1, 0; A has [0,2) and B has [2,3).
        index->Candidates.insert(index->Candidates.end(), pairs.begin(), pairs.end());
        index->ByFirst.Insert(g, {begin, static_cast<uint32_t>(index->Candidates.size())});
    }
    // The old index is let go but not destroyed while an application still holds it, so shaping
    // that has begun elsewhere can finish with it.
    fPairIndex = std::move(index);
    fPairIndexStamp = stamp;
    return fPairIndex;
}

// What holds while the lookup is applied to a segment: the index, and whether a pair's
// second glyph has a value format (the walk then goes on behind it).
struct TGPOSPairLookupSub::TApplication {
    std::shared_ptr<const TPairIndex> Index;
    bool SecondFormatPresent = false;
};

const TGPOSPairLookupSub::TApplication& TGPOSPairLookupSub::ApplicationTo(TCustomScriptSegment& aScriptSegment) const
{
    return aScriptSegment.ShapingTableOf<TApplication>(this, [&] {
        auto application = std::make_shared<TApplication>();
        // The cast is needed because CurrentPairIndex updates the cached index and its stamp,
        // which it does under its own lock.
        application->Index = const_cast<TGPOSPairLookupSub*>(this)->CurrentPairIndex(application->SecondFormatPresent);
        return application;
    });
}

bool TGPOSPairLookupSub::GetShapingReach(TCustomScriptSegment& aScriptSegment, TShapingReach& aReach) const
{
    // Nothing is done, and nothing traced, at a glyph that starts no pair.
    const TApplication& application = ApplicationTo(aScriptSegment);
    aReach.Keys = &application.Index->ByFirst;
    // Keys is a bare pointer into the index, so the reach also has to share ownership of it;
    // otherwise a rebuild could free the table while it is in use.
    aReach.Keep = application.Index;
    return true;
}

// Tries to apply the subtable to the glyph at aIndex and the next one that the lookup flags do not
// skip. True means that the subtable has dealt with the position, which can happen without a value
// being stored; false means that it has nothing for this glyph.
bool TGPOSPairLookupSub::ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t)
{
    if (aScriptSegment.AtBreakPoint() || !Parent()) return false;
    const uint16_t flags = Parent()->Flags();
    const TGlyphClass* filter = Parent()->FilterClass();
    if (aScriptSegment.IgnoreGlyph(aIndex, flags, filter)) return false;
    // The last glyph has nothing behind it to pair with, and an operating range of fewer than two
    // glyphs cannot hold a pair either.
    if (aIndex >= aScriptSegment.GlyphCount() - 1) return false;
    if (aScriptSegment.GetOperateRangeActive() && aScriptSegment.OperateRangeLength() < 2) return false;
    const int32_t next = aScriptSegment.GetNextCompGlyph(aIndex, flags, filter);
    if (next < 0) return false;
    TGlyphContainer* first = aScriptSegment.GetGlyph(aIndex);
    TGlyphContainer* second = aScriptSegment.GetGlyph(next);
    const TApplication& application = ApplicationTo(aScriptSegment);
    const TPairIndex* index = application.Index.get();
    // The first pair, in list order, whose classes hold the two glyphs applies.
    const TPairIndex::TRange* candidates = index->ByFirst.Find(first);
    // A glyph found in the table has at least one candidate, since it is entered along with its
    // first pair. The lookup of the last candidate further down relies on that.
    if (!candidates) return false;
    for (uint32_t c = candidates->Begin; c < candidates->End; ++c) {
        const uint32_t k = index->Candidates[c];
        if (!index->SecondHolds(k, second)) continue;
        const TPairIndex::TEntry& entry = index->Entries[k];
        TGPOSPair* pair = entry.Pair;
        const TBaseLayer* layer = aScriptSegment.Layer();
        TOTGPOSValue v1, v2;
        // With a layer, the values are those of the pair's instance for it; without one, the
        // default master's are used. The latter leaves the two fresh values alone if the pair has
        // none.
        if (layer) {
            v1 = pair->LayersFirst().InstanceNeededEx(layer)->Layer()->Value();
            v2 = pair->LayersSecond().InstanceNeededEx(layer)->Layer()->Value();
        } else {
            pair->DefaultValues(v1, v2);
        }
        aScriptSegment.StorePair(aIndex, next, pair, first, second, v1, v2, application.SecondFormatPresent);
        return true;
    }
    // A first glyph of a class pair keeps its place in this subtable: later subtables are
    // not asked (the class table covers it).
    if (!fPairPosFormat1 && index->AnyClassPair) {
        // The candidates are in list order, so this is the first class of the last pair that
        // covers the glyph. It is just reported to the observer.
        const TGlyphClass* lastFirstMatch = index->Entries[index->Candidates[candidates->End - 1]].Left;
        if (TShapingObserver* observer = aScriptSegment.Observer())
            observer->StoreFirstClassMatch(lastFirstMatch, aIndex, first);
        return true;
    }
    return false;
}

// --- TGPOSPairLookup ----------------------------------------------------------------

TGPOSPair* TGPOSPairLookup::FindPairByClassNames(const QString& aFirst, const QString& aSecond) const
{
    // The first subtable with a match answers, so a pair of the same class names in a later
    // subtable is not seen.
    for (const auto& sub : SubTables())
        if (TGPOSPair* pair = static_cast<TGPOSPairLookupSub*>(sub.get())->FindPairByClassNames(aFirst, aSecond))
            return pair;
    return nullptr;
}

void TGPOSPairLookup::ChooseSaveFormats()
{
    for (const auto& sub : SubTables()) static_cast<TGPOSPairLookupSub*>(sub.get())->ChooseSaveFormat();
}

void TGPOSPairLookup::PrepareForFontSave()
{
    // Choosing the formats may split class pairs into glyph pairs, so it has to come before the
    // rest of the preparation, which should find the pairs in their final form.
    ChooseSaveFormats();
    TAbstractGPOSLookup::PrepareForFontSave();
}

namespace {

// The class of this font that stands for aSource (a class of another font); nullptr
// when a glyph of it is missing here (the others are still added to a named class).
TGlyphClass* ResolveClass(TOpenTypeFeatureSet& aSet, const TGlyphClass& aSource)
{
    TGlyphClassList& classes = aSet.GlyphClasses();
    if (aSource.IsSingleClass()) {
        TGlyphClass* c = nullptr;
        // Looked up by glyph name, as the same glyph can have another index in this font. An empty
        // class has no primary glyph to ask and is turned away first.
        if (aSource.Count() == 0 || !classes.ForceByGlyphName(aSource.PrimaryGlyph()->Name(), c)) return nullptr;
        return c;
    }
    // A class that exists under the name is taken as it is; its glyphs are not compared with the
    // source's.
    if (TGlyphClass* c = classes.GetClassByName(aSource.Name())) return c;
    TGlyphClass* c = classes.ForceByName(aSource.Name());
    bool complete = true;
    for (const TGlyphContainer* g : aSource.Glyphs()) {
        auto* own = static_cast<TGlyphContainer*>(aSet.FontContainer()->GlyphByName(g->Name()));
        if (own)
            c->AddUniqueByGlyph(own);
        else
            complete = false;
    }
    return complete ? c : nullptr;
}

} // namespace

// Copies the values that aSource, a lookup of another font, has at aLayer into the layers of
// aMaster in this lookup. Pairs are matched by class names, and missing ones are added where both
// classes can be resolved. Without subtables there is nowhere to put them, and nothing happens.
void TGPOSPairLookup::ImportMaster(TFontMaster* aMaster, const TAbstractFeatureSetLookup& aSource, TBaseLayer* aLayer)
{
    TLayoutModelStamp::Changed();
    if (SubTables().IsEmpty()) return;
    // Has to come before the loop, where the source's subtables are cast without a check.
    if (!dynamic_cast<const TGPOSPairLookup*>(&aSource))
        RaiseError(QStringLiteral("Invalid class type: \"%s\" is not a pair adjustment lookup"), {aSource.Name()});
    TFontMasters* masters = FeatureSet()->FontContainer()->FontMasters();
    for (int32_t s = 0; s < aSource.SubTables().Count(); ++s) {
        // Surplus source subtables go to the last one here: with three in the source and two here,
        // 0, 1 and 2 map to 0, 1 and 1. This decides where new pairs are added; existing ones are
        // looked for in every subtable.
        auto* target = static_cast<TGPOSPairLookupSub*>(SubTables().Items(std::min(s, SubTables().Count() - 1)));
        const auto& source = static_cast<const TGPOSPairLookupSub&>(*aSource.SubTables().Items(s));
        for (const auto& sourcePair : source.Items()) {
            const TGlyphClass* sourceFirst = sourcePair->ClassFirst();
            const TGlyphClass* sourceSecond = sourcePair->ClassSecond();
            if (!sourceFirst || !sourceSecond) continue;
            TGPOSPair* pair = FindPairByClassNames(sourceFirst->Name(), sourceSecond->Name());
            if (!pair) {
                TGlyphClass* first = ResolveClass(*FeatureSet(), *sourceFirst);
                TGlyphClass* second = ResolveClass(*FeatureSet(), *sourceSecond);
                if (!first || !second) continue;
                // The classes take the source's names, so that FindPairByClassNames finds this
                // pair when the same names come up again.
                first->SetName(sourceFirst->Name());
                second->SetName(sourceSecond->Name());
                pair = target->Items().AddPair(first, second);
                // The new pair is given a layer for every master of this font, not just for the
                // one being imported.
                for (const auto& master : *masters) {
                    pair->LayersFirst().ForceMaster(master.get(), false);
                    pair->LayersSecond().ForceMaster(master.get(), false);
                }
            }
            pair->LayersFirst().ForceMaster(aMaster, false)->Value().Assign(
                sourcePair->LayersFirst().InstanceNeededEx(aLayer)->Layer()->Value());
            pair->LayersSecond().ForceMaster(aMaster, false)->Value().Assign(
                sourcePair->LayersSecond().InstanceNeededEx(aLayer)->Layer()->Value());
        }
    }
}


// Adds a node for each pair that involves the glyph, and one for each pair that uses this very
// class object. A glyph on both sides of a pair gives one node, but a pair that meets both
// conditions gets two. The nodes refer to the pairs and do not own them.
void TGPOSPairLookupSub::BuildExplorer(TOTLFExplorerGroup& aGroup, TGlyphContainer* aGlyph, TGlyphClass* aGlyphClass)
{
    for (const auto& pair : *fItems) {
        TGlyphClass* first = pair->ClassFirst();
        TGlyphClass* second = pair->ClassSecond();
        if (aGlyph && ((first && first->Glyphs().IndexOf(aGlyph) >= 0) || (second && second->Glyphs().IndexOf(aGlyph) >= 0)))
            aGroup.AddNode<TOTLFExplorerGPOSPair>()->fGPOSPair = pair.get();
        if (aGlyphClass && (first == aGlyphClass || second == aGlyphClass))
            aGroup.AddNode<TOTLFExplorerGPOSPair>()->fGPOSPair = pair.get();
    }
}

} // namespace vellumite
