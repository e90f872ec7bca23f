#include "geometry/integer_grid.h"

#include "platform/exception.h"

namespace vellumite {

TDynamicIntegerArray::TDynamicIntegerArray(int32_t Rows, int32_t Columns, int32_t InitialValue)
    : fRows(Rows), fColumns(Columns) {
    if (Rows < 0 || Columns < 0) throw EArgumentOutOfRangeException("Argument out of range");
    // Every cell starts at InitialValue (both options are off, so every write lands).
    fMatrix.assign(size_t(Rows) * size_t(Columns), InitialValue);
}

void TDynamicIntegerArray::OutOfGrid() { throw EArgumentOutOfRangeException("Argument out of range"); }

} // namespace vellumite
