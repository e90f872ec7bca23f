/*
 * Makes glyph names unique by adding numbers. UniqueGlyphName names one glyph and learns through a
 * callback which names are in use, while ValidGlyphNames and ValidPostScriptNames name a whole
 * font through a TUniqueNameList that remembers what it has handed out. Both of these clean and
 * fill in a name before they register it, since cleaning can make two names equal or leave one
 * empty.
 */
#include "fontdata/glyph_name_rules.h"

#include "fontdata/font_data_types.h"
#include "platform/format.h"

namespace vellumite {

QString UniqueGlyphName(const QString& aName, int32_t aGlyphIndex, const TGlyphNameTaken& aNameTaken)
{
    QString name = aName;
    if (name.isEmpty())
        name = Format(QStringLiteral("Glyph.%.3d"), {aGlyphIndex});
    // The first question leaves out the glyph itself, so it may keep its present name. The loop
    // below asks about all glyphs, so a numbered name is new to the whole font.
    if (!aNameTaken(name, true))
        return name;
    QString base;
    int32_t number = 0;
    if (!SplitNumberSuffix(name, base, number)) {
        base = name;
        number = 0;
    }
    // Every try is a different name, so the search ends once the numbers run past
    // the names that are taken.
    do {
        ++number;
        // The precision pads but does not cut: a.999 is followed by a.1000.
        name = Format(QStringLiteral("%s.%.3d"), {base, number});
    } while (aNameTaken(name, false));
    return name;
}

// ---- TUniqueNameList

QString TUniqueNameList::ForceUniqueName(const QString& aName)
{
    // One look-up for a new name: the entry is made with the number 0 when missing.
    const qsizetype before = fNames.size();
    int32_t& last = fNames[aName];
    if (fNames.size() != before) return aName;
    // Counting goes on from the last number used for this name, so a third "a" starts at a.2
    // without trying a.1 again.
    int32_t counter = last;
    QString candidate;
    do {
        ++counter;
        candidate = Format(QStringLiteral("%s.%d"), {aName, counter});
    } while (fNames.contains(candidate));
    // Set before the candidate's entry is made, which may move the table's entries.
    last = counter;
    // The made name counts as given too: after a and a give a and a.1, a request for "a.1" yields
    // a.1.1.
    fNames.insert(candidate, 0);
    return candidate;
}

QStringList ValidGlyphNames(const std::vector<TGlyphNameCandidate>& aGlyphs)
{
    QStringList names;
    names.reserve(static_cast<qsizetype>(aGlyphs.size()));
    for (size_t i = 0; i < aGlyphs.size(); ++i) {
        QString name = FilterPostScriptName(aGlyphs[i].Name);
        if (name.isEmpty())
            name = Format(QStringLiteral("Glyph.%.3d"), {static_cast<int64_t>(i)});
        names << name;
    }
    TUniqueNameList given;
    given.Reserve(aGlyphs.size());
    // Results are stored by index, so glyph order holds although mapped glyphs go first. With an
    // unmapped A at 0 and a mapped A at 5, glyph 5 stays A and glyph 0 becomes A.1.
    for (bool mapped : {true, false})
        for (size_t i = 0; i < aGlyphs.size(); ++i)
            if (aGlyphs[i].Mapped == mapped)
                names[static_cast<qsizetype>(i)] = given.ForceUniqueName(names[static_cast<qsizetype>(i)]);
    return names;
}

QStringList ValidPostScriptNames(const QStringList& aNames, const QStringList& aProductionNames, bool aIsSymbol,
                                 bool aAsCFF)
{
    const QString notdef = QStringLiteral(".notdef");
    QStringList result;
    result.reserve(aNames.size());
    TUniqueNameList given;
    given.Reserve(static_cast<size_t>(aNames.size()));
    bool notdefGiven = false;
    int32_t n = 1;
    for (qsizetype i = 0; i < aNames.size(); ++i) {
        QString candidate;
        if (!notdefGiven && aNames[i] == notdef) {
            notdefGiven = true;
            candidate = notdef;
        } else if (aIsSymbol) {
            candidate = MakeValidGlyphName(aNames[i]);
        } else {
            candidate = i < aProductionNames.size() ? aProductionNames[i] : QString();
        }
        if (aAsCFF)
            candidate = FilterPostScriptName(candidate);
        // Tested after the filter, which may have removed every character. n moves on just when it
        // is used, so these names are numbered without gaps whatever the glyph index.
        if (candidate.isEmpty())
            candidate = Format(QStringLiteral("_%d"), {n++});
        result << given.ForceUniqueName(candidate);
    }
    return result;
}

QStringList CodepointGlyphNamePairLines(const std::vector<std::pair<int32_t, QString>>& aPairs)
{
    QStringList lines;
    for (const auto& [codepoint, name] : aPairs) {
        // The lower bound also drops negative values, such as a -1 for no code point.
        if (name.isEmpty() || codepoint < 0x20 || (codepoint >= 0xE000 && codepoint <= 0xF8FF))
            continue;
        if (name == Format(QStringLiteral("uni%.4x"), {codepoint}))
            continue;
        lines << Format(QStringLiteral("%.4x;%s"), {codepoint, name});
    }
    return lines;
}

} // namespace vellumite
