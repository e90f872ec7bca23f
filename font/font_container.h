#pragma once
// One glyph of a font document, as far as glyph naming needs it: its name and its
// position in the document.
#include <QString>
#include <cstdint>
#include <vector>
#include "foundation/exceptions.h"

namespace vellumite {

class TGlyphContainer : public TObjectEx {
public:
    TGlyphContainer() = default;
    explicit TGlyphContainer(const QString& aName, int32_t aGlyphIndex = -1) : fName(aName), fGlyphIndex(aGlyphIndex) {}
    ~TGlyphContainer() override = default;

    const QString& Name() const { return fName; }
    // Stores the name cut at its first U+0000; a different name marks the glyph changed.
    void SetName(const QString& Value);
    int32_t GetGlyphIndex() const { return fGlyphIndex; }
    int32_t GlyphIndex() const { return GetGlyphIndex(); }
    void SetGlyphIndex(int32_t aIndex) { fGlyphIndex = aIndex; }
    bool PropertyChanged() const { return fPropertyChanged; }
    bool NameChanged() const { return fNameChanged; }

    QString fName;
    int32_t fGlyphIndex = -1;

private:
    bool fNameChanged = false;
    bool fPropertyChanged = false;
};

// A growable list of glyph references; it does not own the glyphs.
class TGlyphContainerList {
public:
    void Add(TGlyphContainer* aGlyph) { fItems.push_back(aGlyph); }
    int Count() const { return static_cast<int>(fItems.size()); }
    TGlyphContainer* Items(int aIndex) const;
    void Clear() { fItems.clear(); }

private:
    std::vector<TGlyphContainer*> fItems;
};

} // namespace vellumite
