#pragma once
// A window's control found by its object name, as a person finds it by its place:
// the windows name their controls after their fields, and tests and benchmarks reach
// them this way instead of through the window's fields.

#include <QList>
#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>

namespace vellumite {

// The descendant of aParent named aName that is a T. Raises when there is none, so a
// renamed or missing control fails the test with its name instead of a null pointer.
template <class T> T* Child(const QObject& aParent, const char* aName) {
    for (QObject* object : aParent.findChildren<QObject*>(QString::fromLatin1(aName)))
        if (auto* control = dynamic_cast<T*>(object)) return control;
    throw std::logic_error(std::string("no control named ") + aName);
}

} // namespace vellumite
