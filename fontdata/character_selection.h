#pragma once
// A selection of Unicode code points with the compact text form users type and read,
// such as "$41-$5A, $3F, 65". Numbers follow the program-wide value format.

#include <QString>
#include <cstdint>

#include "fontdata/integer_list.h"
#include "platform/exception.h"

namespace vellumite {

VELLUMITE_DECLARE_EXCEPTION(ECharacterSelectionException, Exception);

class TCharacterSelection : public TIntegerList {
public:
    // The longest list the text form is expanded into: as many items as there are
    // code points.
    static constexpr int32_t kMaxSelectionCount = 0x110000;

    using TIntegerList::TIntegerList;

    // Every code point of aInput above U+0020, in order (surrogate pairs combined).
    void AssignStringEx(const QString& aInput);
    // Parses the text form; raises ECharacterSelectionException with the parser's
    // message (the list then holds what was parsed before the error). A text that
    // would give more than kMaxSelectionCount items fails with "Too many characters".
    void AssignCharactersEx(const QString& aInput);
    // The same without raising; True when the text parsed without error.
    bool TryAssignCharactersEx(const QString& aInput);
    // Parses the text form into the list; returns the error message, empty on success.
    QString ParseCharacters(const QString& aText);
    // The compact text form, in the list's order ("65-67, 70").
    QString ToStringEx() const;

    // Keeps the first occurrence of every value; returns the number removed.
    int32_t RemoveDuplicates();
    // Sorts, then removes repeated values; returns the number removed.
    int32_t SortAndRemoveDuplicates();
    // Sorts both lists (both change), then compares them item by item.
    bool MatchesEx(TCharacterSelection& aList);
};

// The text to show for one code point: in a symbol font U+F020..U+F07E show as the
// character 0xF000 lower and anything else as nothing; otherwise a negative value is
// a space and a supplementary code point its surrogate pair.
QString CodepointToDisplayText(int32_t aCodepoint, bool aSymbolFont);

} // namespace vellumite
