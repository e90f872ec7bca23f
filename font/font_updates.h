#pragma once
// What a font document tells the views that watch it. Changes are collected while an
// update bracket is open and reported once, when the outermost bracket closes: the
// glyphs deleted, the font-wide aspects that changed, the glyphs inserted, changed,
// whose properties or outline selection changed, and a request to synchronise the
// glyph selection. TFontContainerEventManager keeps the listeners and calls them,
// the last registered first.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/exceptions.h"
#include "platform/enumset.h"

namespace vellumite {

class TFontContainer;
class TGlyphListEx;
class TFontContainerEventManager;

// The font-wide aspects one dispatch reports; bit n for the n-th value.
enum TFontChangeState : uint8_t {
    fsSettings, fsIndexes, fsEncoding, fsOpenTypeFeatures, fsOptions, fsValidation, fsMasters, fsAxes
};
using TFontChangeStates = TEnumSet<TFontChangeState, uint8_t>;

// A view of a font document. The glyph lists are valid during the call only; the
// glyphs of GlyphsDeleted are no longer in the font.
class IFontContainerEventListener {
public:
    virtual ~IFontContainerEventListener() = default;
    virtual void BeginDispatch(TFontContainerEventManager& aSender) = 0;
    virtual void EndDispatch(TFontContainerEventManager& aSender) = 0;
    virtual void FontChanged(TFontContainerEventManager& aSender, TFontChangeStates aFontChangeStates) = 0;
    virtual void GlyphsInserted(TFontContainerEventManager& aSender, const TGlyphListEx& aGlyphs) = 0;
    virtual void GlyphsChanged(TFontContainerEventManager& aSender, const TGlyphListEx& aGlyphs) = 0;
    virtual void GlyphsDeleted(TFontContainerEventManager& aSender, const TGlyphListEx& aGlyphs) = 0;
    virtual void GlyphPropertiesChanged(TFontContainerEventManager& aSender, const TGlyphListEx& aGlyphs) = 0;
    virtual void GlyphOutlineSelectionChanged(TFontContainerEventManager& aSender, const TGlyphListEx& aGlyphs) = 0;
    virtual void GlyphSyncSelection(TFontContainerEventManager& aSender) = 0;
};
using IFontContainerEventListenerRef = std::shared_ptr<IFontContainerEventListener>;

class TFontContainerEventManager : public TObjectEx {
public:
    explicit TFontContainerEventManager(TFontContainer* aContainer) : fFontContainer(aContainer) {}
    // Every listener should have been removed by then; the list is released either way.
    ~TFontContainerEventManager() override = default;
    TFontContainerEventManager(const TFontContainerEventManager&) = delete;
    TFontContainerEventManager& operator=(const TFontContainerEventManager&) = delete;

    TFontContainer* FontContainer() const { return fFontContainer; }
    int32_t ListenerCount() const { return static_cast<int32_t>(fListeners.size()); }
    int32_t UpdateCount() const { return fUpdateCount; }

    // Appends, also a listener registered already (it is then called twice).
    void AddListener(IFontContainerEventListenerRef aListener);
    // Removes its first registration.
    void RemoveListener(const IFontContainerEventListener* aListener);

    // Listeners hear one BeginDispatch and one EndDispatch around each outermost
    // dispatch. An EndDispatch without its BeginDispatch leaves the depth at 0.
    void BeginDispatch();
    void EndDispatch();
    void DispatchFontChanged(TFontChangeStates aFontChangeStates);
    void DispatchGlyphsInserted(const TGlyphListEx& aGlyphs);
    void DispatchGlyphsChanged(const TGlyphListEx& aGlyphs);
    void DispatchGlyphsDeleted(const TGlyphListEx& aGlyphs);
    void DispatchGlyphPropertiesChanged(const TGlyphListEx& aGlyphs);
    void DispatchGlyphOutlineSelectionChanged(const TGlyphListEx& aGlyphs);
    void DispatchGlyphSyncSelection();

private:
    // Calls aCall on every listener, the last registered first, each held for the
    // time of its call; a listener may remove itself meanwhile.
    template <typename F> void ForEachListener(F aCall);
    // BeginDispatch, the calls, and EndDispatch also when a listener raises.
    template <typename F> void Dispatch(F aCall);

    int32_t fUpdateCount = 0;
    TFontContainer* fFontContainer;  // not owned
    std::vector<IFontContainerEventListenerRef> fListeners;
};

} // namespace vellumite
