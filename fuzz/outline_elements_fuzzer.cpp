// The element-list records of a glyph layer: the project form, the exchange form that
// names components by glyph, the undo index record and the oldest component record,
// read into a small font, then written and decomposed again.
#include "fuzz_input.h"
#include "glyph/outline_elements.h"

#include <memory>
#include <vector>

using namespace vellumite;

namespace {

class TFuzzFont;

class TFuzzOutline : public TCustomOutline {
public:
    // The elements get a pointer to this outline and are the last member, so the glyph and font
    // pointers are set before them. Neither pointer is owned.
    TFuzzOutline(TCustomGlyphContainer* aGlyph, TCustomFontContainer* aFont)
        : fGlyph(aGlyph), fFont(aFont), fElements(this) {}
    TBaseLayer* BaseLayer() const override { return nullptr; }
    TCustomGlyphContainer* OwningGlyph() const override { return fGlyph; }
    TCustomFontContainer* OwningFont() const override { return fFont; }
    TCustomGlyphContainer* fGlyph;
    TCustomFontContainer* fFont;
    TOutlineElements fElements;
};

class TFuzzInstance : public TCustomLayerInstance {
public:
    // The list is borrowed from the glyph's outline; destroying an instance leaves it alone.
    explicit TFuzzInstance(TOutlineElements* aElements) : fElements(aElements) {}
    TOutlineElements* Elements() override { return fElements; }
    TOutlineElements* fElements;
};

class TFuzzGlyph : public TCustomGlyphContainer {
public:
    TFuzzGlyph(TCustomFontContainer* aFont, QString aName, int32_t aIndex)
        : fName(std::move(aName)), fIndex(aIndex), fOutline(this, aFont) {}
    QString GetName() const override { return fName; }
    int32_t GetGlyphIndex() const override { return fIndex; }
    // The requested base layer is ignored: each call makes a new wrapper around the same element
    // list, so a change made through one instance shows in the others.
    std::unique_ptr<TCustomLayerInstance> InstanceNeededEx(TBaseLayer*) override {
        return std::make_unique<TFuzzInstance>(&fOutline.fElements);
    }
    TOutlineElements* MainOutlineElements() override { return &fOutline.fElements; }
    int32_t GetPreferredCodePoint() const override { return -1; }
    TGlyphContainerStates GetStates() const override { return {}; }
    TGlyphContainerFlags GetFlags() const override { return {}; }
    bool GetAutoAttach() const override { return false; }
    void DoPositionGlyphMembers() override {}
    bool HasChangedDependancy() override { return false; }
    bool HasMemberChanges() override { return false; }
    TGlyphContainerStates LayersHasChangingDependancy() override { return {}; }
    double DefaultMasterHorDiff() const override { return 0; }
    QString fName;
    int32_t fIndex;
    TFuzzOutline fOutline;
};

class TFuzzFont : public TCustomFontContainer {
public:
    // The count is taken before the new glyph is appended, so each index equals its position: A is
    // 0, acute 1, Aacute 2. The entry point relies on this order when it picks glyphs by number.
    TFuzzFont() {
        for (const char* name : {"A", "acute", "Aacute"})
            fGlyphs.push_back(std::make_unique<TFuzzGlyph>(this, QString::fromLatin1(name), GlyphCount()));
    }
    int32_t GlyphCount() const override { return static_cast<int32_t>(fGlyphs.size()); }
    TCustomGlyphContainer* GetGlyph(int32_t aIndex) const override {
        if (!ValidGlyphId(aIndex)) throw EArgumentOutOfRangeException("Argument out of range");
        return fGlyphs[static_cast<size_t>(aIndex)].get();
    }
    // An unknown name gives null, while a bad index in GetGlyph throws; the readers can meet both
    // answers.
    TCustomGlyphContainer* GlyphByName(const QString& aName) const override {
        for (const auto& g : fGlyphs)
            if (g->fName == aName) return g.get();
        return nullptr;
    }
    // Held by pointer so that a glyph keeps its address when the vector grows; its outline stores
    // that address.
    std::vector<std::unique_ptr<TFuzzGlyph>> fGlyphs;
};

// Discards the points, so that drawing runs through the elements without needing a real path.
class TNullPath : public TPathData {
public:
    void MoveTo(const TPointF&) override {}
    void LineTo(const TPointF&) override {}
    void QuadCurveTo(const TPointF&, const TPointF&) override {}
    void CurveTo(const TPointF&, const TPointF&, const TPointF&) override {}
    void ClosePath() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    TPointerStream in(input.Data, static_cast<int64_t>(input.Size));
    // Built anew for each input, so components read from one input cannot affect the next.
    TFuzzFont font;
    // Every glyph refers to the others, so the damaged cases of composites come up.
    TOutlineElements& target = font.fGlyphs[2]->fOutline.fElements;
    fuzz::Quietly([&] {
        switch (input.Choice % 4) {
        case 0:
            target.LoadFromStreamEx(in);
            break;
        case 1:
            target.LoadFromStreamUniversal(in);
            break;
        case 2: {
            // The record is read into a component already in the list. If the read throws, the
            // component stays there and the connections are not initialised, and the second pass
            // meets the list in that state.
            TOutlineComponent* c = target.AddComponent();
            c->Component().LoadFromStream(in);
            target.InitCompositeConnections();
            break;
        }
        default: {
            // The remainder gives glyphs 0, 1, 0: A is used twice and Aacute, which owns the list,
            // is not made a component of itself. The indexes are put in order before the undo
            // record is applied over them.
            for (int i = 0; i < 3; ++i) target.AddComponent()->Component().SetGlyph(font.fGlyphs[i % 2].get());
            target.ForceValidIndexes();
            target.RestoreIndexesFromStream(in);
            break;
        }
        }
    });
    // A separate call, so that a read which failed halfway is still followed by writing and
    // decomposing whatever the list then holds.
    fuzz::Quietly([&] {
        TMemoryStream out;
        target.SaveToStreamEx(out);
        target.SaveToStreamUniversal(out);
        QStringList glif;
        for (int32_t i = 0; i < target.Count(); ++i) target[i]->ExportToUFO(glif);
        // The decomposed result goes into a list with no outline behind it, so this also covers
        // elements without an owner.
        TOutlineElements paths(nullptr);
        target.Decompose(paths);
        TNullPath sink;
        target.AddToPath(sink, TOutlineDrawOptions{}, TCM::Identity());
        target.UsesGlyph(0);
        target.GenerateGlyphName();
        TTrueTypePoint* node = nullptr;
        // Node 3 is asked for whatever the list holds, so an empty or short outline gets a request
        // past its end.
        target.GetNode(3, node);
    });
    return 0;
}
