#pragma once
// A font for the substitution tests, with the glyph order the fontTools reference font
// is built with, and the steps every test of a subtable kind takes: read subtable bytes
// into a lookup, write a subtable with its referenced tables, describe the rules.

#include <QStringList>

#include <memory>

#include "layout/feature_set.h"
#include "layout/gsub_simple_items.h"
#include "layout/layout_test_font.h"
#include "lookups/gsub_lookup_classes.h"
#include "lookups/gsub_simple_base.h"
#include "lookups/table_optimizer.h"

namespace vellumite::testing {

inline std::vector<TTestGlyph> GSUBTestGlyphs() {
    return {{".notdef", -1}, {"a", 'a'},    {"b", 'b'},    {"c", 'c'},    {"d", 'd'},    {"e", 'e'},
            {"f", 'f'},      {"i", 'i'},    {"l", 'l'},    {"x", 'x'},    {"y", 'y'},    {"z", 'z'},
            {"a.sc", -1},    {"b.sc", -1},  {"c.sc", -1},  {"d.sc", -1},  {"e.sc", -1},  {"y1", -1},
            {"y2", -1},      {"y3", -1},    {"f_i", -1},   {"f_l", -1},   {"f_f_l", -1}, {"fa", -1},
            {"fb", -1},      {"fc", -1},    {"acute", 0x301}};
}

class TGSUBTestFont : public TLayoutTestFont {
public:
    TGSUBTestFont() : TLayoutTestFont(GSUBTestGlyphs()) { RegisterGSUBLookupClasses(); }

    QStringList GlyphNames() {
        QStringList names;
        for (TGlyphContainer* g : Font()) names << g->Name();
        return names;
    }
    // A single class for one name, a new class of the list for several.
    TGlyphClass* C(std::initializer_list<const char*> aNames) {
        if (aNames.size() == 1) return Classes().ForceByGlyph(Glyph(*aNames.begin()));
        return AddClass(aNames);
    }
    TAbstractGSUBSimpleLookupSub* NewSub(TLookupKind aKind) {
        TAbstractFeatureSetLookup* lookup = Set().AddLookup(aKind);
        return static_cast<TAbstractGSUBSimpleLookupSub*>(lookup->AddSubTable());
    }
    static TGSUBSimpleItem* Rule(TAbstractGSUBSimpleLookupSub& aSub, std::initializer_list<TGlyphClass*> aIn,
                                 std::initializer_list<TGlyphClass*> aOut) {
        auto item = std::make_unique<TGSUBSimpleItem>(aSub.FeatureSet());
        for (TGlyphClass* c : aIn) item->Input().AddReference(c);
        for (TGlyphClass* c : aOut) item->Output().AddReference(c);
        TGSUBSimpleItem* result = item.get();
        aSub.Items().Add(std::move(item));
        return result;
    }
};

// "a>b" per rule, classes of several glyphs as "[a b]", joined by ", ".
inline QString DescribeClasses(const TGlyphClassReferenceList& aList) {
    QStringList parts;
    for (const TGlyphClass* c : aList) {
        QStringList names;
        for (const TGlyphContainer* g : c->Glyphs()) names << g->Name();
        parts << (names.size() == 1 ? names[0] : "[" + names.join(' ') + "]");
    }
    return parts.join(' ');
}

inline QString DescribeRules(const TGSUBSimpleList& aList) {
    QStringList rules;
    for (const TGSUBSimpleItem* item : aList)
        rules << DescribeClasses(item->Input()) + ">" + DescribeClasses(item->Output());
    return rules.join(", ");
}

// The subtable read from the bytes (as the layout reader hands them over).
inline void ReadSubTable(TAbstractFeatureSetLookupSub& aSub, const QByteArray& aBytes) {
    TOpenTypeFeatureFontStream stream;
    stream.WriteBuffer(aBytes.constData(), aBytes.size());
    stream.SetPosition(0);
    aSub.LoadFromFontStream(stream);
}

// The subtable's bytes with the tables it refers to placed after them.
inline QByteArray WriteSubTable(TAbstractFeatureSetLookupSub& aSub) {
    TOpenTypeFeatureFontStream stream;
    TTableOptimizer optimizer(&stream, 0);
    aSub.SaveToFontStream(stream, &optimizer);
    optimizer.ProcessAll(stream);
    return stream.Bytes();
}

} // namespace vellumite::testing
