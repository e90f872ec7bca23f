#pragma once
// The program's own icons, drawn from vector pictures at every size and resolution (by
// the painter from tables of shapes, so that a start touches none of the SVG module):
// the three steps and the commands of the main window. They cost nothing until shown.

#include <QIcon>

namespace vellumite {

// 1: an empty template sheet, 2: a sheet with written cells, 3: a font.
QIcon StepIcon(int aStep);

enum class TProgramIcon { piPrint, piSave, piOpen, piFirst, piPrevious, piNext, piLast };
QIcon ProgramIcon(TProgramIcon aIcon);

} // namespace vellumite
