#pragma once
// The rules that make a font's glyph names unique and valid, over plain lists of
// names: the numbered name of a glyph whose name another glyph has (a -> a.001), the
// valid unique names of a whole font (mapped glyphs claim theirs first), the names of
// an exported font, and the lines of a code point and glyph-name pairs file. Names
// are compared exactly and case-sensitively.
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace vellumite {

// Every name given out, each with the last number used to make it unique.
class TUniqueNameList {
public:
    // Returns aName when it is new, else aName.1, aName.2 ... (the first free one);
    // the result is registered.
    QString ForceUniqueName(const QString& aName);
    bool Contains(const QString& aName) const { return fNames.contains(aName); }
    int Count() const { return static_cast<int>(fNames.size()); }
    // A name given out already keeps its number.
    void Add(const QString& aName) { (void)fNames[aName]; }
    // Room for aCount names without growing: each growth hashes every name again.
    void Reserve(size_t aCount) { fNames.reserve(static_cast<qsizetype>(aCount)); }

private:
    // Its entries lie in blocks of the table, not in a heap chunk each.
    QHash<QString, int32_t> fNames;
};

// Whether a glyph has aName: any glyph at all, or any other than the one being named.
using TGlyphNameTaken = std::function<bool(const QString& aName, bool aOthersOnly)>;

// The name for the glyph at aGlyphIndex that no other glyph has. An empty name
// becomes "Glyph.%.3d" of the index. A name another glyph has is numbered: its
// three-digit suffix (a.005) is counted on, else one is added (x.1 -> x.1.001), until
// no glyph at all, the named one included, has the result.
QString UniqueGlyphName(const QString& aName, int32_t aGlyphIndex, const TGlyphNameTaken& aNameTaken);

// One glyph's name and whether the glyph has a mapped code point.
struct TGlyphNameCandidate {
    QString Name;
    bool Mapped = false;
};

// Valid unique names for all glyphs, in glyph order: every name keeps only the
// characters of a PostScript name ("Glyph.%.3d" of the index when none is left);
// mapped glyphs then keep their names before unmapped ones do, each group in glyph
// order, and a name already given gets ".1", ".2" ... (the first free one).
QStringList ValidGlyphNames(const std::vector<TGlyphNameCandidate>& aGlyphs);

// The names of an exported font, in glyph order. aNames are the glyphs' names,
// aProductionNames their production names (used outside symbol fonts); the first
// glyph named exactly ".notdef" keeps that name, every other glyph takes its
// production name, or in a symbol font its name made valid. With aAsCFF only the
// characters of a PostScript name are kept. An empty name becomes "_1", "_2" ...;
// a name already given gets ".1", ".2" ... (the first free one).
QStringList ValidPostScriptNames(const QStringList& aNames, const QStringList& aProductionNames, bool aIsSymbol,
                                 bool aAsCFF);

// The lines "%.4x;%s" of the code point and glyph-name pairs whose names say more
// than the code point: names other than "uni%.4x" of the code point, for code points
// from U+0020 outside the private use area U+E000..U+F8FF. Pairs with an empty name
// are left out.
QStringList CodepointGlyphNamePairLines(const std::vector<std::pair<int32_t, QString>>& aPairs);

} // namespace vellumite
