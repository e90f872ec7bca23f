// The value layers of a positioning item in a three-master variable font: the project
// records (current and older form; the current one is written again and must read
// back equal), binary value records with their VariationIndex tables read against a
// small item variation store and then interpolated, the sample text's text form
// (as pasted) followed by cursor commands the input chooses, and the anchor layers of
// an anchor set (written again and read back equal, then interpolated, reinterpolated
// and compacted), and the anchor store's project, undo and glyph exchange records over
// three glyphs.
#include <cstdlib>

#include "fontdata/byte_cursor.h"
#include "fontdata/work_budget.h"
#include "font/font_container.h"
#include "fuzz_input.h"
#include "font/glyph_container.h"
#include "layout/anchor_layers.h"
#include "layout/glyph_anchors.h"
#include "layout/gpos_value_layers.h"
#include "layout/smart_text.h"
#include "variations/item_variation_store.h"

using namespace vellumite;

namespace {

// A weight axis with masters at 0 (the default), 1 and -1, and a store of two regions
// with one subtable of three rows.
void SetUpFont(TFontContainer& aFont)
{
    TVariationAxis* axis = aFont.VariationAxes().AddVariationAxis(-1);
    axis->InitByTag(QStringLiteral("wght"));
    axis->minValue = 100;
    axis->defaultValue = 400;
    axis->maxValue = 900;
    aFont.FontMasters()->AddDefault();
    for (double w : {1.0, -1.0}) {
        TVarTuple t{w};
        aFont.FontMasters()->ForceMaster(t, false);
    }
    TItemVariationStore& store = aFont.ItemVariationStore();
    store.ForceRegion(TVariationRegion(TVarTuple{0}, TVarTuple{1}, TVarTuple{1}, &aFont.VariationAxes()));
    store.ForceRegion(TVariationRegion(TVarTuple{-1}, TVarTuple{-1}, TVarTuple{0}, &aFont.VariationAxes()));
    auto subtable = std::make_unique<TItemVariationDataSubtable>();
    subtable->RegionIndexes.Add(0);
    subtable->RegionIndexes.Add(1);
    for (int32_t row : {100, -30000, 7}) {
        TDeltaSet* set = subtable->AddDeltaSet();
        set->Add(row);
        set->Add(-row);
    }
    store.ItemVariationDataSubtables().Add(std::move(subtable));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    TPointerStream in(input.Data, static_cast<int64_t>(input.Size));
    TFontContainer font;
    SetUpFont(font);
    TGPOSValueLayers layers(&font.GetFeatureSet());
    fuzz::Quietly([&] {
        switch (input.Choice % 6) {
        case 0: {
            layers.LoadFromStreamZX14(in);
            TMemoryStream written;
            layers.SaveToStreamZX14(written);
            written.SetPosition(0);
            TGPOSValueLayers back(&font.GetFeatureSet());
            back.LoadFromStreamZX14(written);
            if (!back.Matches(layers))
                std::abort();
            break;
        }
        case 1:
            while (in.Position() < in.Size())
                layers.LoadFromStreamZX13(in);
            break;
        case 2: {
            if (input.Size < 4)
                return;
            const uint16_t format = uint16_t((input.Data[0] << 8) | input.Data[1]);
            const uint16_t start = uint16_t((input.Data[2] << 8) | input.Data[3]);
            TByteCursor parent(input.Data + 4, input.Data + input.Size);
            TByteCursor record = parent.From(start);
            TWorkBudget budget = TWorkBudget::ForBytes(4096, 16, int64_t(input.Size));
            layers.ReadValueRecord(record, parent, format, &budget);
            break;
        }
        case 4: {
            TVarAnchorLayers anchors(&font.GetFeatureSet());
            anchors.LoadFromStreamZX14(in);
            TMemoryStream written;
            anchors.SaveToProjectStream(written);
            written.SetPosition(0);
            TVarAnchorLayers back(&font.GetFeatureSet());
            back.LoadFromStreamZX14(written);
            if (!back.SameEx(anchors))
                std::abort();
            TLayerInterpolated location(TVarTuple{0.5});
            (void)anchors.InstanceNeededEx(&location);
            anchors.Reinterpolate(font.FontMasters()->Items(1));
            anchors.ForceIntersections();
            anchors.Compact();
            return;
        }
        case 5: {
            for (int i = 0; i < 3; ++i)
                font.AddGlyph();
            TAnchorClassList classes;
            classes.CreateClass(QStringLiteral("top"));
            classes.CreateClass(QStringLiteral("bottom"));
            TGlyphAnchors store(&font.GetFeatureSet(), &classes);
            store.LoadFromStreamZX14(in);
            store.LoadFromUndoStream(in);
            store.LoadFromUndoStreamMasters(in);
            store.LoadFromUniversalStream(in, font.Items(1));
            store.LoadFromUniversalStreamInstance(in, font.Items(2), font.FontMasters()->Items(2));
            TMemoryStream written;
            store.SaveToProjectStream(written);
            written.SetPosition(0);
            TGlyphAnchors back(&font.GetFeatureSet(), &classes);
            back.LoadFromStreamZX14(written);
            if (back.Count() != store.Count())
                std::abort();
            store.CompactAll();
            store.SortEx();
            store.ForceIntersections();
            return;
        }
        default: {
            const size_t half = input.Size / 2;
            QString text;
            for (size_t i = 0; i + 1 < half; i += 2)
                text += QChar(char16_t(input.Data[i] | (input.Data[i + 1] << 8)));
            TSmartText sample;
            sample.AddText(text);
            for (size_t i = half; i < input.Size; ++i)
                sample.ChangeCurrent(TCursorAction(input.Data[i] % (caDelete + 1)), (input.Data[i] & 0x80) != 0);
            sample.AddText(sample.Text());
            return;
        }
        }
        TLayerInterpolated location(TVarTuple{0.5});
        (void)layers.InstanceNeededEx(&location);
        (void)layers.GetValueFormats();
        layers.ForceIntersections();
    });
    return 0;
}
