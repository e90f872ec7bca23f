#pragma once
// A font with a few glyphs and its layout model, the context lookup classes registered,
// and small nested lookups for context rules to call: a substitution stub that replaces,
// inserts or removes glyphs of a TTestSegment by a table, and builders of rules.

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

#include "layout/layout_test_font.h"
#include "layout/lookup_lists.h"
#include "lookups/chained_context_lookups.h"
#include "lookups/lookup_classes.h"
#include "lookups/test_segment.h"

namespace vellumite::testing {

// Replaces the glyph by the listed glyphs (none: removes it).
class TStubSubstSub : public TAbstractFeatureSetLookupSub {
public:
    using TAbstractFeatureSetLookupSub::TAbstractFeatureSetLookupSub;
    std::map<const TGlyphContainer*, std::vector<TGlyphContainer*>> fMap;

    void BreakClass(TGlyphClass*) override {}
    void RemoveClass(TGlyphClass*) override {}
    int32_t GetItemCount() const override { return static_cast<int32_t>(fMap.size()); }
    bool GetEmpty() const override { return fMap.empty(); }
    bool ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t) override {
        auto& seg = dynamic_cast<TTestSegment&>(aScriptSegment);
        const auto it = fMap.find(seg.GetGlyph(aIndex));
        if (it == fMap.end() || !seg.ValidInputCount(1)) return false;
        seg.fTrace.push_back(QStringLiteral("%1 at %2 range %3").arg(Name()).arg(aIndex).arg(seg.OperateRangeLength()));
        seg.Remove(aIndex);
        for (size_t i = 0; i < it->second.size(); ++i) seg.Insert(aIndex + static_cast<int32_t>(i), it->second[i]);
        seg.UpdateRunIndex(aIndex + static_cast<int32_t>(it->second.size()) - 1);
        return true;
    }
};

class TStubSubstLookup : public TAbstractFeatureSetLookup {
public:
    using TAbstractFeatureSetLookup::TAbstractFeatureSetLookup;
    TLookupKind GetLookupKind() const override { return 11; }
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TStubSubstSub>; }
};

class TContextFixture {
public:
    TContextFixture() { RegisterLookupClasses(); }
    explicit TContextFixture(const std::vector<TTestGlyph>& aGlyphs) : fFont(aGlyphs) { RegisterLookupClasses(); }

    TLayoutTestFont fFont;

    TOpenTypeFeatureSet& Set() { return fFont.Set(); }
    TGlyphContainer* Glyph(const QString& aName) { return fFont.Glyph(aName.toLatin1().constData()); }
    // The single class of the glyph; "*" is "class0", "{a b}" a class of those glyphs.
    TGlyphClass* Class(const QString& aName) {
        if (aName == QLatin1String("*")) return Set().GlyphClasses().Class0();
        if (aName.startsWith(QLatin1Char('{'))) {
            auto c = std::make_unique<TGlyphClass>(&Set(), gcsFont);
            for (const QString& n : aName.mid(1, aName.size() - 2).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                c->Glyphs().Add(Glyph(n));
            TGlyphClass* result = nullptr;
            if (Set().GlyphClasses().ForceByClass(std::move(c), result))
                Set().GlyphClasses().CreateUniqueContextClassName(*result);
            return result;
        }
        return Set().GlyphClasses().ForceByGlyph(Glyph(aName));
    }
    // Classes from a list of names separated by commas ("a, {b c}, *").
    void Fill(TGlyphClassReferenceList& aList, const QString& aNames) {
        for (const QString& n : aNames.split(QLatin1Char(','), Qt::SkipEmptyParts)) aList.AddReference(Class(n.trimmed()));
    }

    // A chained context lookup of the kind with one subtable.
    TAbstractContextBaseLookup* ContextLookup(const QString& aName, TLookupKind aKind = 15) {
        auto* lookup = static_cast<TAbstractContextBaseLookup*>(Set().AddLookup(aKind));
        lookup->SetName(aName);
        lookup->AddSubTable();
        return lookup;
    }
    static TAbstractContextBaseLookupSub& Sub(TAbstractFeatureSetLookup* aLookup, int32_t aIndex = 0) {
        return *static_cast<TAbstractContextBaseLookupSub*>(aLookup->SubTables().Items(aIndex));
    }
    TContextRule* Rule(TAbstractFeatureSetLookup* aLookup, const QString& aBackTrack, const QString& aInput,
                       const QString& aLookAhead,
                       std::initializer_list<std::pair<TAbstractFeatureSetLookup*, int32_t>> aRecords) {
        TContextRule* rule = Sub(aLookup).Rules().AddRule();
        Fill(rule->BackTrack(), aBackTrack);
        Fill(rule->Input(), aInput);
        Fill(rule->LookAhead(), aLookAhead);
        for (const auto& [lookup, sequence] : aRecords) rule->SubstTables().Add(lookup, sequence);
        return rule;
    }
    // A substitution stub: "a>x y" pairs separated by commas ("c>" removes c).
    TAbstractFeatureSetLookup* Subst(const QString& aName, const QString& aTable) {
        TAbstractFeatureSetLookup* lookup =
            Set().AddLookup(TLookupClass{QStringLiteral("TStubSubstLookup"), &MakeLookup<TStubSubstLookup>});
        lookup->SetName(aName);
        auto* sub = static_cast<TStubSubstSub*>(lookup->AddSubTable());
        sub->SetName(aName);
        for (const QString& pair : aTable.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList sides = pair.split(QLatin1Char('>'));
            auto& out = sub->fMap[Glyph(sides[0].trimmed())];
            for (const QString& n : sides.value(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) out.push_back(Glyph(n));
        }
        return lookup;
    }
    // The classes of a sequence: glyph names, "/" between the glyphs of one class, "*"
    // for "class0".
    static QString SequenceText(const TGlyphClassReferenceList& aList) {
        QStringList parts;
        for (const TGlyphClass* c : aList)
            parts << (c->Source() == gcsSystem ? QStringLiteral("*") : GlyphNames(*c).replace(QLatin1Char(' '), QLatin1Char('/')));
        return parts.join(QLatin1Char(' '));
    }
    TTestSegment Segment(const QString& aText) {
        std::vector<TGlyphContainer*> glyphs;
        for (const QString& n : aText.split(QLatin1Char(' '), Qt::SkipEmptyParts)) glyphs.push_back(Glyph(n));
        return TTestSegment(glyphs);
    }
    // The lookup applied over the whole segment.
    static void ApplyAll(TAbstractFeatureSetLookup* aLookup, TTestSegment& aSegment) {
        aLookup->ApplyToRunFull(aSegment, 0);
    }
};

} // namespace vellumite::testing
