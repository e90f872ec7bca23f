// The records of the layout model in project and undo data, read into a small font's
// feature set; what was read is written again and read back, and must write the same
// bytes. The first byte chooses the record.
#include <cstdint>

#include "font/font_container.h"
#include "fuzz_input.h"
#include "layout/feature_params.h"
#include "layout/feature_set.h"
#include "layout/features.h"
#include "layout/glyph_class_list.h"
#include "layout/glyph_class_reference_list.h"
#include "layout/lookup_lists.h"
#include "layout/scripts.h"

using namespace vellumite;

namespace {

// A subtable without items of its own, and a lookup of every kind made of it, so that
// the lookup records read through the lookup base alone.
class TFuzzSubTable : public TAbstractFeatureSetLookupSub {
public:
    using TAbstractFeatureSetLookupSub::TAbstractFeatureSetLookupSub;
    void BreakClass(TGlyphClass*) override {}
    void RemoveClass(TGlyphClass*) override {}
};

class TFuzzLookup : public TAbstractFeatureSetLookup {
public:
    using TAbstractFeatureSetLookup::TAbstractFeatureSetLookup;
    TLookupKind GetLookupKind() const override { return 2; }
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TFuzzSubTable>; }
};

// Writes aSave, reads the bytes back with aLoad into a fresh target and traps when the
// second writing differs.
template <typename TSave, typename TLoad> void SameAgain(TSave aSave, TLoad aLoad)
{
    TMemoryStream first;
    aSave(first);
    first.SetPosition(0);
    TMemoryStream second;
    aLoad(first, second);
    if (first.Bytes() != second.Bytes()) __builtin_trap();
}

// A feature set with two classes, two lookups and two features, renumbered.
void Populate(TOpenTypeFeatureSet& aSet)
{
    aSet.GlyphClasses().ForceByGlyphId(1);
    aSet.GlyphClasses().ForceByName(QStringLiteral("named"))->AddGlyphByID(2);
    aSet.AddLookup(2)->AddSubTable();
    aSet.AddLookup(2);
    aSet.AddFeature(TTag("kern"))->Lookups().AddReference(aSet.Lookups()[0]);
    aSet.AddFeature(TTag("ss01"));
    aSet.UpdateIds();
}

void Records(uint8_t aChoice, TStream& aIn, TFontContainer& aFont)
{
    TOpenTypeFeatureSet set(&aFont);
    TGlyphClassList& classes = set.GlyphClasses();
    const uint32_t versions[] = {TOpenTypeFeatureSet::kCurrentVersion, 4, 8, 9};
    set.SetVersion(versions[(aChoice >> 4) & 3]);
    switch (aChoice % 11) {
    case 0: {  // the class section
        classes.LoadFromProjectStream(aIn);
        set.UpdateIds();
        SameAgain([&](TStream& s) { classes.SaveToProjectStream(s); },
                  [&](TStream& s, TStream& out) {
                      TOpenTypeFeatureSet again(&aFont);
                      again.GlyphClasses().LoadFromProjectStream(s);
                      again.UpdateIds();
                      again.GlyphClasses().SaveToProjectStream(out);
                  });
        break;
    }
    case 1:  // the class undo section over two classes
        Populate(set);
        classes.LoadFromUndoStream(aIn);
        break;
    case 2:  // one class's undo record
        Populate(set);
        classes[1]->LoadFromUndoStream(aIn);
        break;
    case 3:    // a reference list's project record
    case 4: {  // and its undo record
        Populate(set);
        TGlyphClassReferenceList list(&set);
        if (aChoice % 11 == 3)
            list.LoadFromProjectStream(aIn);
        else
            list.LoadFromUndoStream(aIn);
        SameAgain([&](TStream& s) { list.SaveToProjectStream(s); },
                  [&](TStream& s, TStream& out) {
                      TGlyphClassReferenceList again(&set);
                      again.LoadFromProjectStream(s);
                      again.SaveToProjectStream(out);
                  });
        break;
    }
    case 5:  // the lookup list (read over lookups nothing refers to)
        Populate(set);
        set.Features().Clear();
        set.Lookups().LoadFromProjectStream(aIn);
        break;
    case 6:  // the feature list
        Populate(set);
        set.Features().LoadFromProjectStream(aIn);
        break;
    case 7:  // the script list
        Populate(set);
        set.Scripts().LoadFromProjectStream(aIn);
        break;
    case 8:  // the feature parameters, current record
        set.FeatureParams().LoadFromStream(aIn);
        break;
    case 9:  // the older record
        set.FeatureParams().LoadFromStreamZX13(aIn);
        break;
    case 10:  // a 'cvXX' FeatureParams table of a font, then its names and tables again
        set.FeatureParams().OTLFFeatureParamCharacterVariants().LoadFeatureParamsFromStream(aChoice % 99, aIn);
        break;
    }
    // Whatever was read is written again and reads back the same; it can be counted,
    // flagged, stored for undo and named.
    set.SetVersion(TOpenTypeFeatureSet::kCurrentVersion);
    set.UpdateIds();
    set.UpdateReferenceCounters();
    classes.CalculateClassDeletionFlags();
    TMemoryStream undo;
    classes.SaveToUndoStream(undo);
    SameAgain([&](TStream& s) { set.FeatureParams().SaveToStream(s); },
              [&](TStream& s, TStream& out) {
                  TFeatureParams again;
                  again.LoadFromStream(s);
                  again.SaveToStream(out);
              });
    set.Lookups().CreatePrettyNames(false);
    set.Features().CreatePrettyNames(false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static const bool registered = [] {
        RegisterLookupClass(QStringLiteral("TGPOSPairLookup"), &MakeLookup<TFuzzLookup>);
        return true;
    }();
    (void)registered;
    const fuzz::TSplitInput input(aData, aSize);
    TPointerStream in(input.Data, static_cast<int64_t>(input.Size));
    TFontContainer font;
    for (int i = 0; i < 4; ++i) font.AddGlyph()->SetName(QStringLiteral("g%1").arg(i));
    fuzz::Quietly([&] { Records(input.Choice, in, font); });
    return 0;
}
