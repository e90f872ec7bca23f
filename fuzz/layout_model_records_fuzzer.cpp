// The records of the layout model in project and undo data, read into a small font's
// feature set; what was read is written again and read back, and must write the same
// bytes. The first byte chooses the record.
#include <cstdint>

#include "font/font_container.h"
#include "fuzz_input.h"
#include "layout/feature_set.h"
#include "layout/glyph_class_list.h"
#include "layout/glyph_class_reference_list.h"

using namespace vellumite;

namespace {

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

void Records(uint8_t aChoice, TStream& aIn, TFontContainer& aFont)
{
    TOpenTypeFeatureSet set(&aFont);
    TGlyphClassList& classes = set.GlyphClasses();
    set.SetVersion(aChoice & 0x10 ? 4 : TOpenTypeFeatureSet::kCurrentVersion);
    switch (aChoice % 5) {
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
        classes.ForceByGlyphId(1);
        classes.ForceByName(QStringLiteral("named"))->AddGlyphByID(2);
        classes.LoadFromUndoStream(aIn);
        break;
    case 2: {  // one class's undo record
        TGlyphClass* c = classes.ForceByName(QStringLiteral("named"));
        c->AddGlyphByID(1);
        c->LoadFromUndoStream(aIn);
        break;
    }
    case 3:  // a reference list's project record
    case 4: {  // and its undo record
        classes.ForceByGlyphId(1);
        classes.ForceByGlyphId(2);
        set.UpdateIds();
        TGlyphClassReferenceList list(&set);
        if (aChoice % 5 == 3)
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
    }
    // Whatever was read can be flagged, stored for undo and cleaned.
    classes.CalculateClassDeletionFlags();
    TMemoryStream undo;
    classes.SaveToUndoStream(undo);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    TPointerStream in(input.Data, static_cast<int64_t>(input.Size));
    TFontContainer font;
    for (int i = 0; i < 4; ++i) font.AddGlyph()->SetName(QStringLiteral("g%1").arg(i));
    fuzz::Quietly([&] { Records(input.Choice, in, font); });
    return 0;
}
