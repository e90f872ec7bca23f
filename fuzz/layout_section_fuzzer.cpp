// The layout model's section of the project stream, whole, and its undo records, read
// into a small font's layout model; a section read is written again, read back into a
// fresh model and must write the same bytes. The first byte chooses the reader.
#include <cstdint>

#include "font/font_container.h"
#include "fuzz_input.h"
#include "layout/feature_set.h"
#include "layout/lookup_lists.h"

using namespace vellumite;

namespace {

// A subtable without items of its own and a lookup of every kind made of it, so that
// the lookup records read through the lookup base alone.
class TFuzzSectionSubTable : public TAbstractFeatureSetLookupSub {
public:
    using TAbstractFeatureSetLookupSub::TAbstractFeatureSetLookupSub;
    void BreakClass(TGlyphClass*) override {}
    void RemoveClass(TGlyphClass*) override {}
};

template <TLookupKind Kind> class TFuzzSectionLookup : public TAbstractFeatureSetLookup {
public:
    using TAbstractFeatureSetLookup::TAbstractFeatureSetLookup;
    TLookupKind GetLookupKind() const override { return Kind; }
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TFuzzSectionSubTable>; }
};

void AddGlyphs(TFontContainer& aFont)
{
    for (int i = 0; i < 4; ++i) aFont.AddGlyph()->SetName(QStringLiteral("g%1").arg(i));
}

void ReadLayoutSection(uint8_t aChoice, TStream& aIn)
{
    TFontContainer font;
    AddGlyphs(font);
    TOpenTypeFeatureSet& set = FeatureSetOf(font);
    switch (aChoice % 3) {
    case 0: {  // the section, then written, read and written again
        set.LoadFromProjectStreamEx(aIn);
        TMemoryStream first;
        set.SaveToProjectStreamEx(first);
        first.SetPosition(0);
        TFontContainer other;
        AddGlyphs(other);
        FeatureSetOf(other).LoadFromProjectStreamEx(first);
        TMemoryStream second;
        FeatureSetOf(other).SaveToProjectStreamEx(second);
        if (first.Bytes() != second.Bytes()) __builtin_trap();
        break;
    }
    case 1:  // the glyph-deletion undo record over two lookups
        set.AddLookup(2)->AddSubTable();
        set.AddLookup(14);
        set.LoadFromUndoStream(aIn);
        break;
    case 2:  // the master undo record
        set.AddLookup(2)->AddSubTable();
        set.LoadFromUndoStreamMasters(aIn);
        break;
    }
    // Whatever was read can be counted, renumbered, prepared for saving and named.
    set.UpdateReferenceCounters();
    set.PrepareForSave();
    set.CreatePrettyNamesEx(false, true);
    TMemoryStream out;
    set.SaveToProjectStreamEx(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static const bool registered = [] {
        RegisterLookupClass(QStringLiteral("TGPOSPairLookup"), &MakeLookup<TFuzzSectionLookup<2>>);
        RegisterLookupClass(QStringLiteral("TGSUBLigatureLookup"), &MakeLookup<TFuzzSectionLookup<14>>);
        return true;
    }();
    (void)registered;
    const fuzz::TSplitInput input(aData, aSize);
    TPointerStream in(input.Data, static_cast<int64_t>(input.Size));
    fuzz::Quietly([&] { ReadLayoutSection(input.Choice, in); });
    return 0;
}
