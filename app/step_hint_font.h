#pragma once
// The family of the step hints' text, which the main window's step buttons draw with.

#include <QFont>
#include <QString>

namespace vellumite {

inline QString StepHintFamily() { return QStringLiteral("Comic Sans MS"); }
// The hints are bold and upright.
inline constexpr QFont::Weight kStepHintWeight = QFont::Bold;

} // namespace vellumite
