#pragma once
// The Unicode variation sequences of a font: a base character followed by a
// variation selector, mapped to a glyph of the font. The list keeps the order of
// creation and does not refuse a pair it holds already.
//
// The project stream section is big-endian: a uint32 count, then per entry the base,
// the selector and the glyph index (uint32 each).
//
// The text file: "# Unicode Variation Sequences", "# Base Selector GlyphName", then
// one line "$BASE $SELECTOR name" per entry, lines ended by CR LF, in the ANSI code
// page (in UTF-8 with a byte-order mark when a glyph name needs characters the code
// page lacks). A glyph name that holds a blank, or starts with a double quote, or is
// empty, is written between double quotes with each quote inside doubled.
// Reading takes tokens separated by exactly one blank; numbers are decimal or
// hexadecimal after "$" or "0x"; comment lines start with "#"; a line that does not
// parse, holds a negative number or names no glyph of the font is skipped alone.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/genericlist.h"
#include "platform/streams.h"

namespace vellumite {

class TFontContainer;
class TGlyphContainer;

class TUniVarSequence {
public:
    TUniVarSequence(int32_t aBase, int32_t aSelector, TGlyphContainer* aGlyph)
        : Base(aBase), Selector(aSelector), Glyph(aGlyph) {}
    virtual ~TUniVarSequence() = default;
    bool IsSame(int32_t aBase, int32_t aSelector) const { return Base == aBase && Selector == aSelector; }

    int32_t Base;
    int32_t Selector;
    TGlyphContainer* Glyph;  // not owned
};

class TUniVarSequences : public TObjectList<TUniVarSequence> {
public:
    explicit TUniVarSequences(TFontContainer* aFontContainer) : fFontContainer(aFontContainer) {}

    TFontContainer* FontContainer() const { return fFontContainer; }
    bool Exists(int32_t aBase, int32_t aSelector) const;
    TUniVarSequence* AddSequence(int32_t aBase, int32_t aSelector, TGlyphContainer* aGlyph);
    // Removes, last first, the sequences whose glyph is pending deletion.
    void DeleteMarkedGlyphs();
    // By base, then by selector; equal pairs keep their order.
    void SortByBase();
    // The same pairs, mapped to this font's glyphs at the source glyphs' indexes (the
    // list's range error for an index this font does not have; the entries before stay).
    void Assign(const TUniVarSequences& aSource);
    // Whether both lists write the same section.
    bool EqualsBinary(const TUniVarSequences& aSource) const;

    // The project stream section.
    void SaveToStream(TStream& aStream) const;
    // Replaces the entries by those of a section; entries whose glyph index the font
    // does not have are dropped. The section is read whole first: EReadError for one
    // the stream cannot hold, and the list stays as it was.
    void LoadFromStream(TStream& aStream);
    // The same, appending to the entries there are.
    void AppendFromStream(TStream& aStream);

    // The text file; the file error of the stream when it cannot be written.
    void SaveToFile(const QString& aFilename) const;
    QStringList SaveToStrings() const;
    // Raises the file error, before the list changes, when the file cannot be read.
    void LoadFromFile(const QString& aFilename);
    void LoadFromStrings(const QStringList& aLines);

private:
    struct TSectionEntry {
        uint32_t Base, Selector, GlyphIndex;
    };
    static std::vector<TSectionEntry> ReadSection(TStream& aStream);
    void AppendEntries(const std::vector<TSectionEntry>& aEntries);
    // One line of the text file; false when it adds nothing.
    bool LoadFromLine(const QString& aLine);

    TFontContainer* fFontContainer;  // not owned
};

} // namespace vellumite
