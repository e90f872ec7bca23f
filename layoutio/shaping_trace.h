#pragma once
// The shaping trace: a tree that explains how a glyph run was shaped. Per segment it
// holds the script and language system used, the features, lookups and subtables
// applied, the context rules that matched, the feature variations that took effect,
// the script-level steps, warnings and errors, and every substitution and positioning
// action. Action nodes are also listed by the glyph records they touched. Every node
// takes a number from its run's counter when it is made; the run's breakpoint stops
// shaping once a given number of nodes exist. Memory only; no file form. A run keeps
// a trace only when it is asked for (TGlyphRun::SetTraced, the debugger's view): the
// segments of a run without one have no observer and make no node.
//
// Tree shape: root → one data node per segment and top-level information lines; data
// node → features, variations, the step nodes ("Normalization", "Invalid mark
// combinations", "Character Level Mirroring") and information lines; feature → lookup
// → subtable → actions or context rules; context rule → rule match → lookup →
// subtable → ...; variation → variation substitutions.
//
// The trace never raises: a report without a node to go under becomes an error line
// beginning "Failed to store" under the current node, or is dropped.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "fontdata/gpos_value_record.h"
#include "fontdata/opentype_tag.h"
#include "layout/shaping_segment.h"

namespace vellumite {

class TAbstractFeatureSetLookup;
class TAbstractFeatureSetLookupSub;
class TAbstractFeatureSetObject;
class TContextRule;
class TGlyphClass;
class TGlyphContainer;
class TGlyphRun;
class TOpenTypeFeature;
class TOpenTypeFeatureLanguage;
class TOpenTypeFeatureScript;
class TOpenTypeFeatureVariation;

enum TOTLFDebugMessageType : uint8_t { dmtPlain, dmtInfo, dmtHint, dmtWarning, dmtError };
enum TBreakPointState : uint8_t { bpsNone, bpsProcessed, bpsAtBreakPoint, bpsIgnored };

class TOTLFDebugActions;

// The memory of one trace tree: nodes and child lists are carved from large blocks that
// are given back all at once when the tree is cleared or freed. A node taken out of
// the tree earlier (RemoveUnused) is destroyed but its memory stays until then.
class TOTLFDebugArena {
public:
    TOTLFDebugArena() = default;
    ~TOTLFDebugArena() { Release(); }
    TOTLFDebugArena(const TOTLFDebugArena&) = delete;
    TOTLFDebugArena& operator=(const TOTLFDebugArena&) = delete;

    void* Allocate(size_t aSize)
    {
        aSize = (aSize + kAlign - 1) & ~(kAlign - 1);
        if (static_cast<size_t>(fEnd - fNext) < aSize) Grow(aSize);
        void* memory = fNext;
        fNext += aSize;
        return memory;
    }
    // A copy of aCount items (of a type copied byte for byte) that lives as long as the arena.
    template <typename T> T* Copy(const T* aItems, size_t aCount)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        auto* copy = static_cast<T*>(Allocate(sizeof(T) * aCount));
        if (aCount) std::memcpy(copy, aItems, sizeof(T) * aCount);
        return copy;
    }
    // Gives every block back; what was allocated is gone.
    void Release();
    // The run's node counter, when the tree belongs to a run.
    int32_t* Counter() const { return fCounter; }
    void SetCounter(int32_t* aCounter) { fCounter = aCounter; }

private:
    static constexpr size_t kAlign = alignof(std::max_align_t);
    void Grow(size_t aAtLeast);
    struct TBlock {
        TBlock* Next;
    };
    TBlock* fBlocks = nullptr;
    char* fNext = nullptr;
    char* fEnd = nullptr;
    size_t fBlockSize = 8192;
    int32_t* fCounter = nullptr;
};

class TOTLFDebugBase {
public:
    // With a run the node takes the run's next node number.
    TOTLFDebugBase(TGlyphRun* aRoot, TOTLFDebugActions* aParent);
    virtual ~TOTLFDebugBase() = default;
    TOTLFDebugBase(const TOTLFDebugBase&) = delete;
    TOTLFDebugBase& operator=(const TOTLFDebugBase&) = delete;

    virtual QString DisplayName() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual void RemoveUnused() {}
    // Image-list index; -1 for none.
    virtual int32_t GetIcon() const { return -1; }

    TGlyphRun* Root() const { return fRoot; }
    TOTLFDebugActions* Parent() const { return fParent; }
    int32_t InternalIndex() const { return fInternalIndex; }
    TBreakPointState BreakPointState() const;

protected:
    static int32_t NextIndexOf(TGlyphRun* aRun);
    TGlyphRun* fRoot;
    TOTLFDebugActions* fParent;
    int32_t fInternalIndex = 0;
    // The node owns something its destructor must give back (a text, children that do,
    // its own arena); the others are simply dropped with the arena.
    bool fNeedsDestruction = false;
    friend class TOTLFDebugData;
    friend class TOTLFDebugActions;
};

// The action nodes that touched a glyph record, in order (not owned). Most records have
// few: the first two live inside the list.
class TOTLFDebugActionList {
public:
    using value_type = const TOTLFDebugBase*;
    TOTLFDebugActionList() = default;
    TOTLFDebugActionList(const TOTLFDebugActionList& aOther) { Append(aOther.begin(), aOther.end()); }
    TOTLFDebugActionList& operator=(const TOTLFDebugActionList& aOther)
    {
        if (&aOther != this) {
            fCount = 0;
            Append(aOther.begin(), aOther.end());
        }
        return *this;
    }
    ~TOTLFDebugActionList()
    {
        if (fItems != fInline) delete[] fItems;
    }

    size_t size() const { return fCount; }
    bool empty() const { return fCount == 0; }
    const value_type* begin() const { return fItems; }
    const value_type* end() const { return fItems + fCount; }
    value_type operator[](size_t aIndex) const { return fItems[aIndex]; }
    value_type back() const { return fItems[fCount - 1]; }
    void push_back(value_type aAction)
    {
        if (fCount == fCapacity) Reserve(fCount + 1);
        fItems[fCount++] = aAction;
    }
    // Appends [aFirst, aLast) (which may lie in this list).
    void Append(const value_type* aFirst, const value_type* aLast)
    {
        const size_t count = static_cast<size_t>(aLast - aFirst);
        if (fCount + count > fCapacity) {
            const size_t offset = static_cast<size_t>(aFirst - fItems);
            const bool own = aFirst >= fItems && aFirst < fItems + fCount;
            Reserve(fCount + count);
            if (own) aFirst = fItems + offset;
        }
        for (size_t i = 0; i < count; ++i) fItems[fCount + i] = aFirst[i];
        fCount += count;
    }

private:
    void Reserve(size_t aCount)
    {
        size_t capacity = fCapacity * 2;
        while (capacity < aCount) capacity *= 2;
        auto* items = new value_type[capacity];
        for (size_t i = 0; i < fCount; ++i) items[i] = fItems[i];
        if (fItems != fInline) delete[] fItems;
        fItems = items;
        fCapacity = capacity;
    }

    value_type* fItems = fInline;
    size_t fCount = 0;
    size_t fCapacity = 2;
    value_type fInline[2] = {nullptr, nullptr};
};

class TOTLFDebugInfo;

// A node with children (owned, in order). Children live in the tree's arena; a node
// without a parent keeps an arena of its own for its subtree.
class TOTLFDebugActions : public TOTLFDebugBase {
public:
    TOTLFDebugActions(TGlyphRun* aRoot, TOTLFDebugActions* aParent)
        : TOTLFDebugBase(aRoot, aParent), fArena(aParent ? aParent->fArena : NewArena()), fOwnsArena(!aParent)
    {
        fNeedsDestruction = fOwnsArena;
    }
    ~TOTLFDebugActions() override;

    QString DisplayName() const override { return QString(); }
    // Empty when every child is (a node without children is empty).
    bool IsEmpty() const override;
    // From the last child to the first: an empty child is removed, any other one
    // removes its own unused children.
    void RemoveUnused() override;

    int32_t Count() const
    {
        if (fRuns) ExpandRuns();
        return fCount;
    }
    // The child made last (nullptr for none), as it is stored: no packed slot is unpacked.
    TOTLFDebugBase* LastStored() const { return fCount && !IsPacked(fItems[fCount - 1]) ? fItems[fCount - 1] : nullptr; }
    TOTLFDebugBase* Items(int32_t aIndex) const;
    // Frees the children (and, for the node that owns the arena, all its memory).
    void Clear();
    // Makes a child T(run, this, aArgs...) and appends it.
    template <typename T, typename... TArgs> T* Make(TArgs&&... aArgs)
    {
        T* node = new (Arena().Allocate(sizeof(T))) T(fRoot, this, std::forward<TArgs>(aArgs)...);
        Append(node, false);
        return node;
    }
    // Appends a node for each of aCount context rules tried (TOTLFDebugContextRule), each
    // taking its number now; the nodes themselves are made when the children are read.
    void AppendRulesTried(TContextRule* const* aRules, int32_t aCount);
    // The same for rules that stay as long as the tree (TOTLFDebugData::KeepSubTables),
    // aRepeat times over; with aFirstIndex >= 0 the nodes have their numbers already,
    // aFirstIndex on.
    void AppendKeptRulesTried(TContextRule* const* aRules, int32_t aCount, int32_t aFirstIndex = -1,
                              int32_t aRepeat = 1);
    // Appends, aRepeat times over, a subtable node (TOTLFDebugLookupSub) for each of
    // aCount subtables tried (kept by TOTLFDebugData::KeepSubTables, no two the same) with
    // a node for each of its rules tried, numbered now, made when the children are read.
    void AppendSubTablesTried(const TSubTableTried* aSubTables, int32_t aCount, int32_t aRepeat);
    // The last child when it is a subtable tried and not yet made: removed from the list
    // and answered (its subtable, rules and first number).
    bool TakeLastSubTableTried(const TAbstractFeatureSetLookupSub*& aSubTable, TContextRule* const*& aRules,
                               int32_t& aRuleCount, int32_t& aFirstIndex);
    // Makes a child T(nullptr, this, aArgs...) that has number aIndex and appends it.
    template <typename T, typename... TArgs> T* MakeNumbered(int32_t aIndex, TArgs&&... aArgs)
    {
        T* node = new (Arena().Allocate(sizeof(T))) T(nullptr, this, std::forward<TArgs>(aArgs)...);
        node->fRoot = fRoot;
        node->fInternalIndex = aIndex;
        Append(node, false);
        return node;
    }    TOTLFDebugInfo* StoreInformation(const QString& aText, TOTLFDebugMessageType aType, bool aInsertFirst);
    TOTLFDebugInfo* StoreRootPlain(const QString& aText) { return StoreInformation(aText, dmtPlain, false); }

protected:
    void Append(TOTLFDebugBase* aNode, bool aInsertFirst)
    {
        if (aInsertFirst || fCount == fCapacity) AppendGrowing(aNode, aInsertFirst);
        else fItems[fCount++] = aNode;
        if (aNode->fNeedsDestruction) NeedsDestruction();
    }
    // This node and its parents up the tree must run their destructors.
    void NeedsDestruction()
    {
        for (TOTLFDebugBase* node = this; node && !node->fNeedsDestruction; node = node->fParent)
            node->fNeedsDestruction = true;
    }

    TOTLFDebugArena& Arena() { return *fArena; }

private:
    friend class TOTLFDebugBase;
    static TOTLFDebugArena* NewArena();
    void AppendGrowing(TOTLFDebugBase* aNode, bool aInsertFirst);
    void DestroyChildren();
    // A child slot holding a run of rules tried (AppendRulesTried) has its lowest bit set;
    // one holding subtables tried (AppendSubTablesTried) the next bit.
    // The rules, Repeat times over, numbered from FirstIndex on.
    struct TRulesTried {
        int32_t Count;
        int32_t FirstIndex;
        int32_t Repeat;
        TContextRule* const* Rules;
    };
    // Subtables tried one after the other, Repeat times over: the first one's node takes
    // FirstIndex, its rules' nodes the numbers after it, the next subtable's node the
    // number after those; each repetition takes Nodes numbers.
    struct TSubTableTriedEntry {
        const TSubTableTried* First;
        int32_t Count;
        int32_t FirstIndex;
        int32_t Nodes;
        int32_t Repeat;
    };
    struct TSubTablesTried {
        int32_t Count;
        int32_t Capacity;
        TSubTableTriedEntry* Entries;
    };
    static constexpr uintptr_t kRulesSlot = 1;
    static constexpr uintptr_t kSubTablesSlot = 2;
    static bool IsPacked(const TOTLFDebugBase* aSlot) { return reinterpret_cast<uintptr_t>(aSlot) & 3; }
    template <typename T> static T* Unpack(const TOTLFDebugBase* aSlot)
    {
        return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(aSlot) & ~uintptr_t(3));
    }
    // The first of aCount node numbers taken one after the other.
    int32_t TakeNumbers(int32_t aCount)
    {
        if (!fRoot) return 0;
        if (int32_t* counter = fArena->Counter()) {
            const int32_t first = *counter + 1;
            *counter += aCount;
            return first;
        }
        return TakeNumbersOfRun(aCount);
    }
    int32_t TakeNumbersOfRun(int32_t aCount);
    void AppendPacked(void* aRecord, uintptr_t aKind);
    void AppendSubTablesEntry(const TSubTableTriedEntry& aEntry);
    // Replaces every run by its nodes.
    void ExpandRuns() const;

    TOTLFDebugArena* fArena;
    TOTLFDebugBase** fItems = nullptr;
    int32_t fCount = 0;
    int32_t fCapacity = 0;
    int32_t fRuns = 0;  // child slots that are runs
    bool fOwnsArena = false;
};

inline TOTLFDebugBase::TOTLFDebugBase(TGlyphRun* aRoot, TOTLFDebugActions* aParent) : fRoot(aRoot), fParent(aParent)
{
    if (!aRoot) return;
    int32_t* counter = aParent ? aParent->fArena->Counter() : nullptr;
    fInternalIndex = counter ? ++*counter : NextIndexOf(aRoot);
}

class TOTLFDebugRoot : public TOTLFDebugActions {
public:
    // aCounter: the run's node counter, which every node of the tree takes its number from.
    TOTLFDebugRoot(TGlyphRun* aRun, int32_t* aCounter) : TOTLFDebugActions(nullptr, nullptr)
    {
        fRoot = aRun;
        Arena().SetCounter(aCounter);
    }
    QString DisplayName() const override { return QStringLiteral("Glyph Run"); }
};

// An information line: "Info: ", "Hint: ", "Warning: ", "Error: " or nothing, then the text.
class TOTLFDebugInfo : public TOTLFDebugBase {
public:
    TOTLFDebugInfo(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const QString& aInfo, TOTLFDebugMessageType aType)
        : TOTLFDebugBase(aRoot, aParent), fInfo(aInfo), fMessageType(aType) { fNeedsDestruction = true; }
    QString DisplayName() const override;
    bool IsEmpty() const override { return false; }
    int32_t GetIcon() const override;
    virtual QString Info() const { return fInfo; }
    TOTLFDebugMessageType MessageType() const { return fMessageType; }

protected:
    // For lines whose text is made from their numbers when read.
    TOTLFDebugInfo(TGlyphRun* aRoot, TOTLFDebugActions* aParent, TOTLFDebugMessageType aType)
        : TOTLFDebugBase(aRoot, aParent), fMessageType(aType) {}

private:
    QString fInfo;
    TOTLFDebugMessageType fMessageType;
};

// The information line of a pair subtable that holds a glyph in a first class without a
// pair for the glyph after it: "Class based match for first %s - Index %d : %s" (the
// class's name, the index, the glyph's name).
class TOTLFDebugFirstClassMatch : public TOTLFDebugInfo {
public:
    TOTLFDebugFirstClassMatch(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const TGlyphClass* aClass,
                              int32_t aIndex, const TGlyphContainer* aGlyph)
        : TOTLFDebugInfo(aRoot, aParent, dmtInfo), fClass(aClass), fGlyph(aGlyph), fIndex(aIndex) {}
    QString Info() const override;

private:
    const TGlyphClass* fClass;
    const TGlyphContainer* fGlyph;
    int32_t fIndex;
};

// The plain line of a segment's glyphs: the title, ": ", then for each glyph "/" and its
// name ("newline" for a line break, or the default glyph name of a code point), made when
// read.
class TOTLFDebugGlyphNames : public TOTLFDebugInfo {
public:
    struct TEntry {
        const TGlyphContainer* Glyph;
        int32_t Codepoint;  // >= 0: the default glyph name of this code point
        bool NewLine;
    };
    // aEntries stay as long as the tree.
    TOTLFDebugGlyphNames(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const QString& aTitle, const TEntry* aEntries,
                         int32_t aCount)
        : TOTLFDebugInfo(aRoot, aParent, dmtPlain), fTitle(aTitle), fEntries(aEntries), fCount(aCount)
    {
        fNeedsDestruction = true;
    }
    QString Info() const override;

private:
    QString fTitle;
    const TEntry* fEntries;
    int32_t fCount;
};

// A node whose display name is given.
class TOTLFDebugGeneric : public TOTLFDebugActions {
public:
    TOTLFDebugGeneric(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const QString& aDisplayName)
        : TOTLFDebugActions(aRoot, aParent), fDisplayName(aDisplayName) { fNeedsDestruction = true; }
    QString DisplayName() const override { return fDisplayName; }

private:
    QString fDisplayName;
};

class TOTLFDebugLookupSub;
class TOTLFDebugLookup;

class TOTLFDebugFeature : public TOTLFDebugActions {
public:
    TOTLFDebugFeature(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const TOpenTypeFeature* aSource,
                      const TOpenTypeFeature* aTarget);
    // The target feature's name (the source's without a target); "Feature" by default.
    QString DisplayName() const override;
    int32_t GetIcon() const override;
    const TOpenTypeFeature* SourceFeature() const { return fSourceFeature; }
    const TOpenTypeFeature* TargetFeature() const { return fTargetFeature; }
    TOTLFDebugLookup* StoreLookup(const TAbstractFeatureSetLookup* aLookup, int32_t aSequence);

private:
    const TOpenTypeFeature* fSourceFeature;
    const TOpenTypeFeature* fTargetFeature;
};

class TOTLFDebugLookup : public TOTLFDebugActions {
public:
    TOTLFDebugLookup(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const TAbstractFeatureSetLookup* aLookup,
                     int32_t aSequence)
        : TOTLFDebugActions(aRoot, aParent), fLookup(aLookup), fSequence(aSequence) {}
    // "%s (%s)": the lookup's name ("Lookup" by default) and its type, then
    // " (SequenceIndex = %d)" for a sequence of 0 or more.
    QString DisplayName() const override;
    int32_t GetIcon() const override;
    const TAbstractFeatureSetLookup* Lookup() const { return fLookup; }
    int32_t Sequence() const { return fSequence; }
    TOTLFDebugLookupSub* StoreLookupSub(const TAbstractFeatureSetLookupSub* aSubTable);

private:
    const TAbstractFeatureSetLookup* fLookup;
    int32_t fSequence;
};

class TOTLFDebugContextRule;

class TOTLFDebugLookupSub : public TOTLFDebugActions {
public:
    TOTLFDebugLookupSub(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const TAbstractFeatureSetLookupSub* aSubTable)
        : TOTLFDebugActions(aRoot, aParent), fLookupSub(aSubTable) {}
    QString DisplayName() const override;
    const TAbstractFeatureSetLookupSub* LookupSub() const { return fLookupSub; }

private:
    const TAbstractFeatureSetLookupSub* fLookupSub;
};

class TOTLFDebugActionRuleMatch : public TOTLFDebugActions {
public:
    TOTLFDebugActionRuleMatch(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const QString& aInfo)
        : TOTLFDebugActions(aRoot, aParent), fInfo(aInfo) { fNeedsDestruction = true; }
    QString DisplayName() const override { return fInfo; }
    bool IsEmpty() const override { return false; }

private:
    QString fInfo;
};

class TOTLFDebugContextRule : public TOTLFDebugActions {
public:
    TOTLFDebugContextRule(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const TContextRule* aRule, bool aReverse)
        : TOTLFDebugActions(aRoot, aParent), fFromReverseChaining(aReverse), fContextRule(aRule) {}
    // "Rule" for a reverse chaining rule, else the rule's name ("Rule" by default).
    QString DisplayName() const override;
    bool FromReverseChaining() const { return fFromReverseChaining; }
    // Only after a rule match: a lookup node under the last match.
    void StoreLookup(const TAbstractFeatureSetLookup* aLookup, int32_t aSequence);
    void StoreLookupSub(const TAbstractFeatureSetLookupSub* aSubTable);
    void StoreLookupDone() { fLastLookup = nullptr; fLastLookupSub = nullptr; }
    TOTLFDebugActionRuleMatch* StoreRuleMatch(const QString& aText);
    TOTLFDebugLookup* LastLookup() const { return fLastLookup; }
    TOTLFDebugLookupSub* LastLookupSub() const { return fLastLookupSub; }

private:
    bool fFromReverseChaining;
    const TContextRule* fContextRule;
    TOTLFDebugLookup* fLastLookup = nullptr;
    TOTLFDebugLookupSub* fLastLookupSub = nullptr;
    TOTLFDebugActionRuleMatch* fLastRuleMatch = nullptr;
};

class TOTLFDebugVariation : public TOTLFDebugActions {
public:
    TOTLFDebugVariation(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const TOpenTypeFeatureVariation* aVariation)
        : TOTLFDebugActions(aRoot, aParent), fVariation(aVariation) {}
    // The variation's name ("Variation" by default), a blank and its conditions' name.
    QString DisplayName() const override;

private:
    const TOpenTypeFeatureVariation* fVariation;
};

class TOTLFDebugVariationSubstitution : public TOTLFDebugActions {
public:
    TOTLFDebugVariationSubstitution(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const TOpenTypeFeature* aFrom,
                                    const TOpenTypeFeature* aTo)
        : TOTLFDebugActions(aRoot, aParent), fFeatureFrom(aFrom), fFeatureTo(aTo) {}
    // The two features' names ("Feature" by default) joined by " -> ".
    QString DisplayName() const override;
    bool IsEmpty() const override { return false; }

private:
    const TOpenTypeFeature* fFeatureFrom;
    const TOpenTypeFeature* fFeatureTo;
};

// --- actions: never empty ---
class TOTLFDebugActionBase : public TOTLFDebugBase {
public:
    using TOTLFDebugBase::TOTLFDebugBase;
    bool IsEmpty() const override { return false; }
};

// The text of a value a positioning action added: "kern value (%d)" for a plain advance
// change in the writing direction (aLeftToRight), else the value's info string ("no
// change" for none).
QString PositioningValueText(const TOTGPOSValue& aValue, bool aLeftToRight);

// "Index %d : %s -> %s" (index, glyph name, text).
class TOTLFDebugActionSingle : public TOTLFDebugActionBase {
public:
    TOTLFDebugActionSingle(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const void* aRule,
                           const TGlyphContainer* aGlyph, const QString& aInfo, int32_t aIndex)
        : TOTLFDebugActionBase(aRoot, aParent), fGPOSSingle(aRule), fGlyph(aGlyph), fInfo(aInfo), fIndex(aIndex) {
        fNeedsDestruction = true;
    }
    // The text is made from the value when read: "no change" or PositioningValueText.
    TOTLFDebugActionSingle(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const void* aRule,
                           const TGlyphContainer* aGlyph, const TOTGPOSValue& aValue, bool aLeftToRight, int32_t aIndex)
        : TOTLFDebugActionBase(aRoot, aParent), fGPOSSingle(aRule), fGlyph(aGlyph), fIndex(aIndex), fValue(aValue),
          fFromValue(true), fLeftToRight(aLeftToRight) {}
    QString DisplayName() const override;

private:
    const void* fGPOSSingle;
    const TGlyphContainer* fGlyph;
    QString fInfo;
    int32_t fIndex;
    TOTGPOSValue fValue;
    bool fFromValue = false;
    bool fLeftToRight = true;
};

// "Index %d %d : %s %s -> %s".
class TOTLFDebugActionPair : public TOTLFDebugActionBase {
public:
    TOTLFDebugActionPair(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const void* aRule,
                         const TGlyphContainer* aFirst, const TGlyphContainer* aSecond, const QString& aInfo,
                         int32_t aFirstIndex, int32_t aSecondIndex)
        : TOTLFDebugActionBase(aRoot, aParent), fGPOSPair(aRule), fGlyphFirst(aFirst), fGlyphSecond(aSecond),
          fInfo(aInfo), fIndex{aFirstIndex, aSecondIndex} {
        fNeedsDestruction = true;
    }
    // The text is made from the two values when read: "no change" when both are empty,
    // PositioningValueText of the first when the second is, else both info strings.
    TOTLFDebugActionPair(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const void* aRule,
                         const TGlyphContainer* aFirst, const TGlyphContainer* aSecond, const TOTGPOSValue& aFirstValue,
                         const TOTGPOSValue& aSecondValue, bool aLeftToRight, int32_t aFirstIndex, int32_t aSecondIndex)
        : TOTLFDebugActionBase(aRoot, aParent), fGPOSPair(aRule), fGlyphFirst(aFirst), fGlyphSecond(aSecond),
          fIndex{aFirstIndex, aSecondIndex}, fValues{aFirstValue, aSecondValue}, fFromValues(true),
          fLeftToRight(aLeftToRight) {}
    QString DisplayName() const override;

private:
    const void* fGPOSPair;
    const TGlyphContainer* fGlyphFirst;
    const TGlyphContainer* fGlyphSecond;
    QString fInfo;
    int32_t fIndex[2];
    TOTGPOSValue fValues[2];
    bool fFromValues = false;
    bool fLeftToRight = true;
};

// "Index %d %d : %s %s %s-> %s", with "(ligComp %d) " for a component above 0.
class TOTLFDebugActionMark : public TOTLFDebugActionBase {
public:
    TOTLFDebugActionMark(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const TGlyphClass* aGroupFirst,
                         const TGlyphClass* aGroupSecond, const TGlyphContainer* aFirst,
                         const TGlyphContainer* aSecond, int32_t aComponent, const QString& aInfo,
                         int32_t aFirstIndex, int32_t aSecondIndex)
        : TOTLFDebugActionBase(aRoot, aParent), fGroupFirst(aGroupFirst), fGroupSecond(aGroupSecond),
          fGlyphFirst(aFirst), fGlyphSecond(aSecond), fComponentIndex(aComponent), fInfo(aInfo),
          fIndex{aFirstIndex, aSecondIndex} {
        fNeedsDestruction = true;
    }
    // The text is made when read: "(%d, %d)" of aOffset, or "(NULL)" without one.
    TOTLFDebugActionMark(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const TGlyphClass* aGroupFirst,
                         const TGlyphClass* aGroupSecond, const TGlyphContainer* aFirst,
                         const TGlyphContainer* aSecond, int32_t aComponent, const int32_t* aOffset,
                         int32_t aFirstIndex, int32_t aSecondIndex)
        : TOTLFDebugActionBase(aRoot, aParent), fGroupFirst(aGroupFirst), fGroupSecond(aGroupSecond),
          fGlyphFirst(aFirst), fGlyphSecond(aSecond), fComponentIndex(aComponent), fIndex{aFirstIndex, aSecondIndex},
          fFromOffset(true), fHasOffset(aOffset != nullptr), fOffset{aOffset ? aOffset[0] : 0, aOffset ? aOffset[1] : 0} {}
    QString DisplayName() const override;

private:
    const TGlyphClass* fGroupFirst;
    const TGlyphClass* fGroupSecond;
    const TGlyphContainer* fGlyphFirst;
    const TGlyphContainer* fGlyphSecond;
    int32_t fComponentIndex;
    QString fInfo;
    int32_t fIndex[2];
    bool fFromOffset = false;
    bool fHasOffset = false;
    int32_t fOffset[2] = {0, 0};
};

// "Index %d : %s -> %s" (index, input text, output text).
class TOTLFDebugActionSubstitution : public TOTLFDebugActionBase {
public:
    TOTLFDebugActionSubstitution(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const void* aRule,
                                 const TGlyphContainer* aInput, const TGlyphContainer* aOutput,
                                 const QString& aInputText, const QString& aOutputText, int32_t aIndex)
        : TOTLFDebugActionBase(aRoot, aParent), fGSUBSimpleItem(aRule), fGlyphInput(aInput), fGlyphOutput(aOutput),
          fInput(aInputText), fOutput(aOutputText), fIndex(aIndex) {
        fNeedsDestruction = true;
    }
    QString DisplayName() const override;

private:
    const void* fGSUBSimpleItem;
    const TGlyphContainer* fGlyphInput;
    const TGlyphContainer* fGlyphOutput;
    QString fInput;
    QString fOutput;
    int32_t fIndex;
};

// The trace of one segment.
class TOTLFDebugData : public TOTLFDebugActions {
public:
    // No number yet: the node takes one when the segment's shaping starts.
    TOTLFDebugData(TGlyphRun* aRun, TOTLFDebugActions* aParent);

    // "Cluster: <script description> - " then "using features from <script> <language>"
    // or "no OpenType layout features available.".
    QString DisplayName() const override;
    int32_t GetIcon() const override;

    void Start();
    void StoreScriptLanguage(const TOpenTypeFeatureScript* aScript, const TOpenTypeFeatureLanguage* aLanguage,
                             const TTag& aClusterScript);
    void StoreFeature(const TOpenTypeFeature* aSource, const TOpenTypeFeature* aTarget);
    void StoreLookup(const TAbstractFeatureSetLookup* aLookup, int32_t aSequence);
    void StoreLookupDone();
    void StoreLookupSub(const TAbstractFeatureSetLookupSub* aSubTable);
    void StoreBeginContextRule(const TContextRule* aRule, bool aReverse);
    void StoreEndContextRule();
    // A rule tried that cannot match at the glyph: StoreBeginContextRule and
    // StoreEndContextRule at once.
    void StoreContextRuleTried(const TContextRule* aRule);
    void StoreContextRulesTried(TContextRule* const* aRules, int32_t aCount);
    // Subtables tried one after the other where none could act (StoreLookupSub, then
    // StoreContextRulesTried with each one's rules), at aRepeat glyphs in a row, kept
    // compactly until read. False (nothing stored) inside a context rule or without a
    // lookup: the caller stores them one by one.
    bool StoreLookupSubsTried(const TSubTableTried* aSubTables, int32_t aCount, int32_t aRepeat);
    // A copy of aCount subtables tried and their rules in the tree's memory.
    const TSubTableTried* KeepSubTables(const TSubTableTried* aSubTables, int32_t aCount);
    void StoreRuleMatch(const QString& aText);
    // The action under the current subtable; nullptr (and an error line) without one.
    TOTLFDebugActionSingle* StoreSingle(int32_t aIndex, const void* aRule, const TGlyphContainer* aGlyph,
                                        const QString& aText);
    // The same with the text made from the value when read (TOTLFDebugActionSingle).
    TOTLFDebugActionSingle* StoreSingle(int32_t aIndex, const void* aRule, const TGlyphContainer* aGlyph,
                                        const TOTGPOSValue& aValue, bool aLeftToRight);
    TOTLFDebugActionPair* StorePair(int32_t aFirst, int32_t aSecond, const void* aRule,
                                    const TGlyphContainer* aFirstGlyph, const TGlyphContainer* aSecondGlyph,
                                    const QString& aText);
    TOTLFDebugActionPair* StorePair(int32_t aFirst, int32_t aSecond, const void* aRule,
                                    const TGlyphContainer* aFirstGlyph, const TGlyphContainer* aSecondGlyph,
                                    const TOTGPOSValue& aFirstValue, const TOTGPOSValue& aSecondValue,
                                    bool aLeftToRight);
    TOTLFDebugActionMark* StoreMark(int32_t aFirst, int32_t aSecond, const TGlyphClass* aGroupFirst,
                                    const TGlyphClass* aGroupSecond, const TGlyphContainer* aFirstGlyph,
                                    const TGlyphContainer* aSecondGlyph, int32_t aComponent, const QString& aText);
    // aOffset: the two numbers of the text "(%d, %d)", made when read; nullptr for "(NULL)".
    TOTLFDebugActionMark* StoreMark(int32_t aFirst, int32_t aSecond, const TGlyphClass* aGroupFirst,
                                    const TGlyphClass* aGroupSecond, const TGlyphContainer* aFirstGlyph,
                                    const TGlyphContainer* aSecondGlyph, int32_t aComponent, const int32_t* aOffset);
    TOTLFDebugActionSubstitution* StoreSubstitution(int32_t aIndex, const void* aRule, const TGlyphContainer* aInput,
                                                    const TGlyphContainer* aOutput, const QString& aInputText,
                                                    const QString& aOutputText);
    void StoreVariation(const TOpenTypeFeatureVariation* aVariation);
    void StoreVariationSubstitution(const TOpenTypeFeature* aFrom, const TOpenTypeFeature* aTo);
    void StorePlain(const QString& aText) { StoreLine(aText, dmtPlain); }
    // A plain line TOTLFDebugGlyphNames under the current node; aEntries are copied.
    void StoreGlyphNames(const QString& aTitle, const TOTLFDebugGlyphNames::TEntry* aEntries, int32_t aCount);
    void StoreInfo(const QString& aText) { StoreLine(aText, dmtInfo); }
    // The information line "Class based match for first ..." (TOTLFDebugFirstClassMatch).
    void StoreFirstClassMatch(const TGlyphClass* aClass, int32_t aIndex, const TGlyphContainer* aGlyph);
    void StoreWarning(const QString& aText) { StoreLine(aText, dmtWarning); }
    void StoreError(const QString& aText) { StoreLine(aText, dmtError); }
    void StoreNormalization(const QString& aText) { StoreStep(fNormalization, "Normalization", aText); }
    void StoreInvalidCombiningMarks(const QString& aText) {
        StoreStep(fInvalidCombiningMarks, "Invalid mark combinations", aText);
    }
    void StoreCharacterLevelMirroring(const QString& aText) {
        StoreStep(fCharacterLevelMirroring, "Character Level Mirroring", aText);
    }
    // The tag of the last feature's source feature; TTag() without one.
    TTag GetCurrentFeatureTag() const { return fCurrentFeatureTag; }

    const TOpenTypeFeatureScript* Script() const { return fScript; }
    const TOpenTypeFeatureLanguage* Language() const { return fLanguage; }
    const TTag& ClusterScript() const { return fClusterScript; }

private:
    TOTLFDebugActions* CurrentNode() const;
    TOTLFDebugLookupSub* CurrentSubTable() const;
    // The last subtable (fLastLookupSub), its node made when it is still packed.
    TOTLFDebugLookupSub* LastLookupSub() const;
    void ClearLastLookupSub()
    {
        fLastLookupSub = nullptr;
        fPackedLastSub = nullptr;
    }
    void StoreLine(const QString& aText, TOTLFDebugMessageType aType);
    // An action T(aArgs...) under the current subtable; without one the error line
    // "Failed to store <aWhat>" and nullptr.
    template <typename T, typename... TArgs> T* StoreAction(const char* aWhat, TArgs&&... aArgs)
    {
        TOTLFDebugLookupSub* sub = CurrentSubTable();
        if (!sub) {
            StoreError(QStringLiteral("Failed to store ") + QLatin1String(aWhat));
            return nullptr;
        }
        return sub->Make<T>(std::forward<TArgs>(aArgs)...);
    }
    void StoreStep(TOTLFDebugGeneric*& aNode, const char* aTitle, const QString& aText);

    const TOpenTypeFeatureScript* fScript = nullptr;
    const TOpenTypeFeatureLanguage* fLanguage = nullptr;
    TTag fClusterScript;
    TOTLFDebugFeature* fLastFeature = nullptr;
    TTag fCurrentFeatureTag;  // of fLastFeature's source feature
    TOTLFDebugLookup* fLastLookup = nullptr;
    mutable TOTLFDebugLookupSub* fLastLookupSub = nullptr;
    // The last subtable when its node is still packed as the last child of fLastLookup
    // (fLastLookupSub is nullptr then).
    mutable const TAbstractFeatureSetLookupSub* fPackedLastSub = nullptr;
    TOTLFDebugContextRule* fLastContextRule = nullptr;
    TOTLFDebugVariation* fLastVariation = nullptr;
    TOTLFDebugGeneric* fNormalization = nullptr;
    TOTLFDebugGeneric* fInvalidCombiningMarks = nullptr;
    TOTLFDebugGeneric* fCharacterLevelMirroring = nullptr;
    std::vector<TOTLFDebugContextRule*> fStack;
};

} // namespace vellumite
