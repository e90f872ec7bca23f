#pragma once
// The family of the step hints' text: the main window's step buttons draw with it,
// and start-up looks up ahead what stands in for it where the system lacks it.

#include <QFont>
#include <QString>

namespace vellumite {

inline QString StepHintFamily() { return QStringLiteral("Comic Sans MS"); }
// The hints are bold and upright.
inline constexpr QFont::Weight kStepHintWeight = QFont::Bold;

} // namespace vellumite
