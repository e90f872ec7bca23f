#pragma once
// The shaping trace: a tree that explains how a glyph run was shaped. Per segment it
// holds the script and language system used, the features, lookups and subtables
// applied, the context rules that matched, the feature variations that took effect,
// the script-level steps, warnings and errors, and every substitution and positioning
// action. Action nodes are also listed by the glyph records they touched. Every node
// takes a number from its run's counter when it is made; the run's breakpoint stops
// shaping once a given number of nodes exist. Memory only; no file form.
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
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/gpos_value_record.h"
#include "fontdata/opentype_tag.h"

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
    TGlyphRun* fRoot;
    TOTLFDebugActions* fParent;
    int32_t fInternalIndex = 0;
    friend class TOTLFDebugData;
};

class TOTLFDebugInfo;

// A node with children (owned, in order).
class TOTLFDebugActions : public TOTLFDebugBase {
public:
    using TOTLFDebugBase::TOTLFDebugBase;

    QString DisplayName() const override { return QString(); }
    // Empty when every child is (a node without children is empty).
    bool IsEmpty() const override;
    // From the last child to the first: an empty child is removed, any other one
    // removes its own unused children.
    void RemoveUnused() override;

    int32_t Count() const { return static_cast<int32_t>(fActions.size()); }
    TOTLFDebugBase* Items(int32_t aIndex) const { return fActions.at(static_cast<size_t>(aIndex)).get(); }
    void Clear() { fActions.clear(); }
    // Appends (or, with aInsertFirst, inserts as the first child) a new child.
    template <typename T> T* Add(std::unique_ptr<T> aNode, bool aInsertFirst = false) {
        T* node = aNode.get();
        if (aInsertFirst) fActions.insert(fActions.begin(), std::move(aNode));
        else fActions.push_back(std::move(aNode));
        return node;
    }
    TOTLFDebugInfo* StoreInformation(const QString& aText, TOTLFDebugMessageType aType, bool aInsertFirst);
    TOTLFDebugInfo* StoreRootPlain(const QString& aText) { return StoreInformation(aText, dmtPlain, false); }

private:
    std::vector<std::unique_ptr<TOTLFDebugBase>> fActions;
};

class TOTLFDebugRoot : public TOTLFDebugActions {
public:
    explicit TOTLFDebugRoot(TGlyphRun* aRun) : TOTLFDebugActions(nullptr, nullptr) { fRoot = aRun; }
    QString DisplayName() const override { return QStringLiteral("Glyph Run"); }
};

// An information line: "Info: ", "Hint: ", "Warning: ", "Error: " or nothing, then the text.
class TOTLFDebugInfo : public TOTLFDebugBase {
public:
    TOTLFDebugInfo(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const QString& aInfo, TOTLFDebugMessageType aType)
        : TOTLFDebugBase(aRoot, aParent), fInfo(aInfo), fMessageType(aType) {}
    QString DisplayName() const override;
    bool IsEmpty() const override { return false; }
    int32_t GetIcon() const override;
    const QString& Info() const { return fInfo; }
    TOTLFDebugMessageType MessageType() const { return fMessageType; }

private:
    QString fInfo;
    TOTLFDebugMessageType fMessageType;
};

// A node whose display name is given.
class TOTLFDebugGeneric : public TOTLFDebugActions {
public:
    TOTLFDebugGeneric(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const QString& aDisplayName)
        : TOTLFDebugActions(aRoot, aParent), fDisplayName(aDisplayName) {}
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
        : TOTLFDebugActions(aRoot, aParent), fInfo(aInfo) {}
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

// "Index %d : %s -> %s" (index, glyph name, text).
class TOTLFDebugActionSingle : public TOTLFDebugActionBase {
public:
    TOTLFDebugActionSingle(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const void* aRule,
                           const TGlyphContainer* aGlyph, const QString& aInfo, int32_t aIndex)
        : TOTLFDebugActionBase(aRoot, aParent), fGPOSSingle(aRule), fGlyph(aGlyph), fInfo(aInfo), fIndex(aIndex) {}
    QString DisplayName() const override;

private:
    const void* fGPOSSingle;
    const TGlyphContainer* fGlyph;
    QString fInfo;
    int32_t fIndex;
};

// "Index %d %d : %s %s -> %s".
class TOTLFDebugActionPair : public TOTLFDebugActionBase {
public:
    TOTLFDebugActionPair(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const void* aRule,
                         const TGlyphContainer* aFirst, const TGlyphContainer* aSecond, const QString& aInfo,
                         int32_t aFirstIndex, int32_t aSecondIndex)
        : TOTLFDebugActionBase(aRoot, aParent), fGPOSPair(aRule), fGlyphFirst(aFirst), fGlyphSecond(aSecond),
          fInfo(aInfo), fIndex{aFirstIndex, aSecondIndex} {}
    QString DisplayName() const override;

private:
    const void* fGPOSPair;
    const TGlyphContainer* fGlyphFirst;
    const TGlyphContainer* fGlyphSecond;
    QString fInfo;
    int32_t fIndex[2];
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
          fIndex{aFirstIndex, aSecondIndex} {}
    QString DisplayName() const override;

private:
    const TGlyphClass* fGroupFirst;
    const TGlyphClass* fGroupSecond;
    const TGlyphContainer* fGlyphFirst;
    const TGlyphContainer* fGlyphSecond;
    int32_t fComponentIndex;
    QString fInfo;
    int32_t fIndex[2];
};

// "Index %d : %s -> %s" (index, input text, output text).
class TOTLFDebugActionSubstitution : public TOTLFDebugActionBase {
public:
    TOTLFDebugActionSubstitution(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const void* aRule,
                                 const TGlyphContainer* aInput, const TGlyphContainer* aOutput,
                                 const QString& aInputText, const QString& aOutputText, int32_t aIndex)
        : TOTLFDebugActionBase(aRoot, aParent), fGSUBSimpleItem(aRule), fGlyphInput(aInput), fGlyphOutput(aOutput),
          fInput(aInputText), fOutput(aOutputText), fIndex(aIndex) {}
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
    void StoreRuleMatch(const QString& aText);
    // The action under the current subtable; nullptr (and an error line) without one.
    TOTLFDebugActionSingle* StoreSingle(int32_t aIndex, const void* aRule, const TGlyphContainer* aGlyph,
                                        const QString& aText);
    TOTLFDebugActionPair* StorePair(int32_t aFirst, int32_t aSecond, const void* aRule,
                                    const TGlyphContainer* aFirstGlyph, const TGlyphContainer* aSecondGlyph,
                                    const QString& aText);
    TOTLFDebugActionMark* StoreMark(int32_t aFirst, int32_t aSecond, const TGlyphClass* aGroupFirst,
                                    const TGlyphClass* aGroupSecond, const TGlyphContainer* aFirstGlyph,
                                    const TGlyphContainer* aSecondGlyph, int32_t aComponent, const QString& aText);
    TOTLFDebugActionSubstitution* StoreSubstitution(int32_t aIndex, const void* aRule, const TGlyphContainer* aInput,
                                                    const TGlyphContainer* aOutput, const QString& aInputText,
                                                    const QString& aOutputText);
    void StoreVariation(const TOpenTypeFeatureVariation* aVariation);
    void StoreVariationSubstitution(const TOpenTypeFeature* aFrom, const TOpenTypeFeature* aTo);
    void StorePlain(const QString& aText) { StoreLine(aText, dmtPlain); }
    void StoreInfo(const QString& aText) { StoreLine(aText, dmtInfo); }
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
    TTag GetCurrentFeatureTag() const;

    const TOpenTypeFeatureScript* Script() const { return fScript; }
    const TOpenTypeFeatureLanguage* Language() const { return fLanguage; }
    const TTag& ClusterScript() const { return fClusterScript; }

private:
    TOTLFDebugActions* CurrentNode() const;
    TOTLFDebugLookupSub* CurrentSubTable() const;
    void StoreLine(const QString& aText, TOTLFDebugMessageType aType);
    void StoreStep(TOTLFDebugGeneric*& aNode, const char* aTitle, const QString& aText);

    const TOpenTypeFeatureScript* fScript = nullptr;
    const TOpenTypeFeatureLanguage* fLanguage = nullptr;
    TTag fClusterScript;
    TOTLFDebugFeature* fLastFeature = nullptr;
    TOTLFDebugLookup* fLastLookup = nullptr;
    TOTLFDebugLookupSub* fLastLookupSub = nullptr;
    TOTLFDebugContextRule* fLastContextRule = nullptr;
    TOTLFDebugVariation* fLastVariation = nullptr;
    TOTLFDebugGeneric* fNormalization = nullptr;
    TOTLFDebugGeneric* fInvalidCombiningMarks = nullptr;
    TOTLFDebugGeneric* fCharacterLevelMirroring = nullptr;
    std::vector<TOTLFDebugContextRule*> fStack;
};

} // namespace vellumite
