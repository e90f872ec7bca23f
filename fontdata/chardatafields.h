#pragma once
// Field cutting shared by the character-data parsers.

#include <QString>

namespace vellumite {

// Returns the text before the first `delimiter` and removes it and the delimiter
// from `s`; without a delimiter returns all of `s` and empties it.
inline QString CutField(QString& s, const QString& delimiter) {
    const qsizetype i = s.indexOf(delimiter);
    QString field;
    if (i < 0) {
        field = s;
        s.clear();
    } else {
        field = s.left(i);
        s.remove(0, i + delimiter.size());
    }
    return field;
}

} // namespace vellumite
