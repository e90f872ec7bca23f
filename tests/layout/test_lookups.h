/*
 * A TTestLookupClasses object puts TTestLookup factories into the lookup registry, so a feature
 * set asked for a lookup by kind makes a test one, and GetSubTableClass in turn gives that lookup
 * TTestSubTable subtables. AddTestLookup does both steps and fills in the classes, so it needs a
 * TTestLookupClasses alive while it runs. Tests then set the public fields of the subtable to
 * choose its answers. TStubSegment stands in for shaped text: it supplies the run index and
 * direction and gathers what happens in one log.
 */
#pragma once
// Lookup and subtable classes for the tests of the layout model: a subtable whose items
// are glyph classes (stored by id after the subtable record), that can carry extra data,
// and that applies where the test says; lookups of every kind made from it, registered
// under the names of the real lookup classes while a scope lasts (names the engine has
// registered already keep their classes).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <set>
#include <vector>

#include "font/glyph_container.h"
#include "font/glyph_renaming.h"
#include "fontdata/stream_helper.h"
#include "layout/feature_set.h"
#include "layout/glyph_class_list.h"
#include "layout/lookup_base.h"
#include "layout/lookup_lists.h"
#include "layout/shaping_segment.h"

namespace vellumite::testing {

// Only fItems takes part in Matches and in the project stream; AssignZX14 copies fFullCount as
// well. The other fields are set by a test on the subtable it is about to use.
class TTestSubTable : public TAbstractFeatureSetLookupSub {
public:
    using TAbstractFeatureSetLookupSub::TAbstractFeatureSetLookupSub;

    // Plain pointers that this class never deletes. Order counts, for Matches and for the stream,
    // and a class may stand here more than once.
    std::vector<TGlyphClass*> fItems;
    // The expanded count it reports (-1: none).
    int32_t fFullCount = -1;
    // Written by SaveExtraData after whatever the base class writes there.
    QByteArray fExtra;
    // Glyph positions at which ApplyToRun answers true; every call is logged.
    std::set<int32_t> fAppliesAt;
    // Not owned; null turns logging off. A vector set here must outlive the calls to ApplyToRun.
    std::vector<QString>* fLog = nullptr;
    // Substitutions (input, output): an input that is mapped or reached through other
    // substitutions reaches its output.
    std::vector<std::pair<TGlyphContainer*, TGlyphContainer*>> fSubst;
    // The glyph whose name this subtable suggests (none: no glyph).
    TGlyphContainer* fProduces = nullptr;

    // Returns how many outputs this pass flagged anew, so repeating it until it answers 0 follows
    // chains in whatever order they are listed. With {(b, c), (a, b)} and only a mapped, the first
    // pass flags b, the second c, and the third returns 0. Listed the other way round, one pass
    // flags both and returns 2. Outputs flagged already are not counted, or the count would never
    // fall to 0.
    int32_t MarkGlyphFlags() override {
        int32_t changed = 0;
        for (const auto& [in, out] : fSubst)
            if ((in->IsMapped() || in->Flags().Contains(gfOTLFGSUB)) && !out->Flags().Contains(gfOTLFGSUB)) {
                out->DoFlagChange({gfOTLFGSUB}, {});
                ++changed;
            }
        return changed;
    }
    // The null test comes first so that a request without a glyph does not match an unset
    // fProduces.
    bool GetSuggestedGlyphNameInfo(TGlyphNameData& aGlyphNameData) override {
        if (!fProduces || aGlyphNameData.Glyph != fProduces) return false;
        aGlyphNameData.AddFromSingle();
        return true;
    }

    // Replaces the first place of the class by one class per glyph, in glyph order; an empty class
    // just disappears.
    void BreakClass(TGlyphClass* aClass) override {
        for (size_t i = 0; i < fItems.size(); ++i) {
            if (fItems[i] != aClass) continue;
            fItems.erase(fItems.begin() + static_cast<long>(i));
            // Each insertion goes to the same index and pushes the earlier ones right, hence the
            // walk from the last glyph: for glyphs a b c, c goes in first, then b before it, then
            // a.
            for (int32_t g = aClass->Count() - 1; g >= 0; --g)
                fItems.insert(fItems.begin() + static_cast<long>(i),
                              FeatureSet()->GlyphClasses().ForceByGlyph(aClass->Glyphs().Items(g)));
            return;
        }
    }
    // Unlike BreakClass, this drops every occurrence.
    void RemoveClass(TGlyphClass* aClass) override { std::erase(fItems, aClass); }
    int32_t GetItemCount() const override { return static_cast<int32_t>(fItems.size()); }
    int32_t GetFullItemCount() const override { return fFullCount; }
    bool GetEmpty() const override { return fItems.empty(); }
    // A class listed twice is referenced twice.
    void ReferenceClasses(bool aIncludeSingle) override {
        for (TGlyphClass* c : fItems)
            if (aIncludeSingle || !c->IsSingleClass()) c->Reference();
    }
    // Logs before answering, so refused positions show up too: subtable "pair" asked at glyph 3
    // with alternate 0 gives "pair@3/0". The alternate index has no say in the answer.
    bool ApplyToRun(TCustomScriptSegment&, int32_t aIndex, int32_t aAlternateIndex) override {
        if (fLog) fLog->push_back(QStringLiteral("%1@%2/%3").arg(Name()).arg(aIndex).arg(aAlternateIndex));
        return fAppliesAt.count(aIndex) > 0;
    }
    // Compares class pointers in order: the same classes in another order, or equal glyphs in a
    // different class object, do not match. A subtable of another type gives a null cast and so
    // false.
    bool Matches(const TAbstractFeatureSetLookupSub& aOther) const override {
        const auto* other = dynamic_cast<const TTestSubTable*>(&aOther);
        return other && other->fItems == fItems;
    }
    void SaveExtraData(TMemoryStream& aStream) const override {
        TAbstractFeatureSetLookupSub::SaveExtraData(aStream);
        aStream.Write(fExtra.constData(), fExtra.size());
    }
    // Must read in the order SaveToProjectStreamZX14 writes: the base part, the count, then one id
    // per item. Ids are resolved through the feature set's class list, so the classes have to be
    // there before the subtable loads.
    void LoadFromProjectStreamZX13(TStream& aStream) override {
        TAbstractFeatureSetLookupSub::LoadFromProjectStreamZX13(aStream);
        TStreamHelper helper(aStream);
        // Without this, loading into a subtable already in use would append to its old items.
        fItems.clear();
        const int32_t count = helper.ReadCount(4);
        for (int32_t i = 0; i < count; ++i) fItems.push_back(FeatureSet()->GlyphClasses().GetItem(helper.ReadInteger()));
    }
    void SaveToProjectStreamZX14(TStream& aStream) const override {
        TAbstractFeatureSetLookupSub::SaveToProjectStreamZX14(aStream);
        TStreamHelper helper(aStream);
        helper.WriteInteger(static_cast<int32_t>(fItems.size()));
        for (const TGlyphClass* c : fItems) helper.WriteInteger(c->Id234());
    }
    // The source must be another TTestSubTable, as the cast is unchecked and fItems is cleared
    // before the source's is read.
    void AssignZX14(const TAbstractFeatureSetObject& aSource) override {
        TAbstractFeatureSetLookupSub::AssignZX14(aSource);
        const auto& source = static_cast<const TTestSubTable&>(aSource);
        fItems.clear();
        // The source may belong to another feature set, so each class is asked for from this
        // subtable's own set instead of copying the pointer.
        for (const TGlyphClass* c : source.fItems) fItems.push_back(FeatureSet()->GlyphClasses().GetClass(*c));
        fFullCount = source.fFullCount;
    }
};

// The names of a list's items, separated by blanks.
template <class TList> QString NamesOf(const TList& aList)
{
    // An empty list gives an empty string.
    QStringList names;
    for (const auto* item : aList) names << item->Name();
    return names.join(' ');
}

// The kind is a template argument so that each kind has its own factory function to register, with
// no state to pass along.
template <TLookupKind Kind>
class TTestLookup : public TAbstractFeatureSetLookup {
public:
    using TAbstractFeatureSetLookup::TAbstractFeatureSetLookup;
    TLookupKind GetLookupKind() const override { return Kind; }
    // This is what makes the cast in AddTestLookup valid.
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TTestSubTable>; }
    // Kind 17 is registered as the reverse chaining lookup, which OpenType runs from the last
    // glyph to the first.
    bool GetRunMode() const override { return Kind == 17; }
};

// A lookup that forgot to name its subtable class.
class TBareLookup : public TAbstractFeatureSetLookup {
public:
    using TAbstractFeatureSetLookup::TAbstractFeatureSetLookup;
};

// Registers test lookups under the names of the lookup classes for a scope; the classes
// registered before come back at its end.
class TTestLookupClasses {
public:
    // Kinds 255 and 0 each appear under a GPOS and a GSUB name, so one class serves both.
    TTestLookupClasses() {
        Register<1>("TGPOSSingleLookup");
        Register<2>("TGPOSPairLookup");
        Register<7>("TGPOSCursiveLookup");
        Register<3>("TGPOSMarkToXXXLookup");
        Register<6>("TGPOSMarkToLigatureLookup");
        Register<4>("TGPOSMarkToMarkLookup");
        Register<8>("TGPOSContextLookup");
        Register<5>("TGPOSChainedContextLookup");
        Register<255>("TGPOSExtensionLookup");
        Register<0>("TGPOSUnknownLookup");
        Register<11>("TGSUBSingleLookup");
        Register<12>("TGSUBMultipleLookup");
        Register<13>("TGSUBAlternateLookup");
        Register<14>("TGSUBLigatureLookup");
        Register<16>("TGSUBContextLookup");
        Register<15>("TGSUBChainedContextLookup");
        Register<255>("TGSUBExtensionLookup");
        Register<17>("TGSUBRevChainingContextLookup");
        Register<0>("TGSUBUnknownLookup");
    }
    // A null previous factory means the name was free, so it is freed again. Scopes may nest: the
    // inner one saves the outer one's factories and, ending first, puts them back.
    ~TTestLookupClasses() {
        for (const auto& [name, previous] : fPrevious) {
            if (previous)
                RegisterLookupClass(name, previous);
            else
                UnRegisterLookupClass(name);
        }
    }

private:
    template <TLookupKind Kind> void Register(const char* aName) {
        const QString name = QString::fromLatin1(aName);
        fPrevious.emplace_back(name, RegisterLookupClass(name, &MakeLookup<TTestLookup<Kind>>));
    }
    std::vector<std::pair<QString, TLookupCreate>> fPrevious;
};

// A lookup of the kind with one subtable holding the classes.
inline TAbstractFeatureSetLookup* AddTestLookup(TOpenTypeFeatureSet& aSet, TLookupKind aKind, const QString& aName,
                                                std::initializer_list<TGlyphClass*> aClasses = {}) {
    // Without a TTestLookupClasses in scope the subtable could be of another type, and the cast
    // below would be undefined behaviour.
    TAbstractFeatureSetLookup* lookup = aSet.AddLookup(aKind);
    lookup->SetName(aName);
    auto* sub = static_cast<TTestSubTable*>(lookup->AddSubTable());
    sub->fItems = aClasses;
    return lookup;
}

// A stub segment of aCount glyphs that records what the lookups ask of it (and observes
// itself, so that it hears what they report).
class TStubSegment : public TCustomScriptSegment, public TShapingObserver {
public:
    explicit TStubSegment(int32_t aCount) : fCount(aCount) { SetObserver(this); }
    int32_t fCount;
    int32_t fIndex = 0;
    bool fBackward = false;
    TTag fFeature;
    std::set<int32_t> fSkipped;  // DoProcess answers false here
    // Direction changes, cursive alignment, subtables tried, rule matches, warnings and errors
    // share this list in the order they happen; the last three are entered as bare text.
    std::vector<QString> fLog;

    void SetRunMode(bool aBackward) override {
        fBackward = aBackward;
        fLog.push_back(aBackward ? QStringLiteral("backward") : QStringLiteral("forward"));
    }
    // Relies on fBackward, so SetRunMode has to come first. With three glyphs a forward run visits
    // 0, 1, 2 and stops at 3, a backward one 2, 1, 0 and stops at -1. With none, the start is 0 or
    // -1 and Running is false at once.
    void ResetRunIndex() override { fIndex = fBackward ? fCount - 1 : 0; }
    bool Running() const override { return fBackward ? fIndex >= 0 : fIndex < fCount; }
    int32_t RunIndex() const override { return fIndex; }
    void NextRunIndex() override { fIndex += fBackward ? -1 : 1; }
    bool DoProcess(const TTag&, int32_t aIndex) override { return fSkipped.count(aIndex) == 0; }
    void AlignCursive() override { fLog.push_back(QStringLiteral("align")); }
    TTag GetCurrentFeatureTag() const override { return fFeature; }
    void StoreLookupSub(const TAbstractFeatureSetLookupSub& aSubTable) override {
        fLog.push_back(QStringLiteral("try ") + aSubTable.Name());
    }
    // The stub has no glyphs to match: context operations answer neutrally.
    bool AtBreakPoint() const override { return false; }
    int32_t GlyphCount() const override { return fCount; }
    // Null even for indexes below GlyphCount, so code run on this segment must not dereference the
    // result unchecked.
    TGlyphContainer* GetGlyph(int32_t) const override { return nullptr; }
    bool IgnoreGlyph(int32_t, uint16_t, const TGlyphClass*) const override { return false; }
    // No glyph is ever ignored, so the next one is simply the neighbour: of three glyphs, 1 gives
    // 2 and 2 gives -1, the end.
    int32_t GetNextCompGlyph(int32_t aIndex, uint16_t, const TGlyphClass*) const override {
        return aIndex + 1 < fCount ? aIndex + 1 : -1;
    }
    int32_t GetPrevCompGlyph(int32_t aIndex, uint16_t, const TGlyphClass*) const override {
        return aIndex > 0 ? aIndex - 1 : -1;
    }
    int32_t OperateRangeLength() const override { return fOperateRange; }
    void SetOperateRangeLength(int32_t aLength) override { fOperateRange = aLength; }
    void ResetSequence() override {}
    void InSequence(int32_t) override {}
    int32_t SequenceIndex(int32_t) const override { return -1; }
    int32_t Depth() const override { return fDepth; }
    void SetDepth(int32_t aDepth) override { fDepth = aDepth; }
    void StoreBeginContextRule(const TContextRule&) override {}
    void StoreBeginContextRuleRev(const TContextRule&) override {}
    void StoreEndContextRule() override {}
    void StoreRuleMatch(const QString& aText) override { fLog.push_back(aText); }
    void StoreLookup(const TAbstractFeatureSetLookup&, int32_t) override {}
    void StoreLookupDone() override {}
    void StoreWarning(const QString& aText) override { fLog.push_back(aText); }
    void StoreError(const QString& aText) override { fLog.push_back(aText); }
    // Kept only so that a value set through SetOperateRangeLength reads back; it does not limit
    // the run. The same goes for fDepth.
    int32_t fOperateRange = 0;
    int32_t fDepth = 0;
    // Nor any to substitute.
    bool IncludeGSUB(int32_t) const override { return false; }
    bool ActsAsMark(int32_t) const override { return false; }
    int32_t LigatureIndex(int32_t) const override { return 0; }
    int32_t ComponentIndex(int32_t) const override { return 0; }
    // Fixed, so that runs are repeatable.
    int32_t RandomAlternate(int32_t) override { return 0; }
    void StoreSubstitutionSingle(int32_t, const TGSUBSimpleItem&, TGlyphContainer*, TGlyphContainer*) override {}
    void StoreSubstitutionMultiple(int32_t, const TGSUBSimpleItem&, int32_t) override {}
    void StoreSubstitutionLigature(int32_t, const TGSUBSimpleItem&, const std::vector<int32_t>&, bool,
                                   TGlyphContainer*) override {}
    // Nor any to position.
    TBaseLayer* Layer() const override { return nullptr; }
    int32_t GetPrecedingBaseGlyph(int32_t, uint16_t, const TGlyphClass*, int32_t) const override { return -1; }
    void StoreSingle(int32_t, const void*, TGlyphContainer*, const TOTGPOSValue&) override {}
    void StorePair(int32_t, int32_t, const void*, TGlyphContainer*, TGlyphContainer*, const TOTGPOSValue&,
                   const TOTGPOSValue&, bool) override {}
    void StoreMark(int32_t, int32_t, const TGlyphClass*, const TGlyphClass*, TGlyphContainer*, TGlyphContainer*, int32_t,
                   const TOTGPOSAnchor*, const TOTGPOSAnchor*, bool, bool) override {}
};

} // namespace vellumite::testing
