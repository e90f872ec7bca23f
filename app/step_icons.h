#pragma once
// The program's own icons of the three steps, drawn from vector pictures at every size.

#include <QIcon>

namespace vellumite {

// 1: an empty template sheet, 2: a sheet with written cells, 3: a font.
QIcon StepIcon(int aStep);

} // namespace vellumite
