#pragma once
// TDynamicIntegerArray: a fixed-size grid of 32-bit integers addressed by row and
// column, with a policy for reads and writes just outside (the one-cell ring) or anywhere
// outside the grid. The bitmap tracer keeps its rasters in such grids and reads
// neighbourhoods that reach over the edge.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellumite {

class TDynamicIntegerArray {
public:
    // Raises EArgumentOutOfRangeException for a negative size.
    TDynamicIntegerArray(int32_t Rows, int32_t Columns, int32_t InitialValue);
    virtual ~TDynamicIntegerArray() = default;

    int32_t Rows() const { return fRows; }
    int32_t Columns() const { return fColumns; }
    bool AllowOneBorderAroundActualArray() const { return fAllowOneBorderAroundActualArray; }
    void SetAllowOneBorderAroundActualArray(bool aValue) { fAllowOneBorderAroundActualArray = aValue; }
    bool AllowOutOfBoundingBox() const { return fAllowOutOfBoundingBox; }
    void SetAllowOutOfBoundingBox(bool aValue) { fAllowOutOfBoundingBox = aValue; }
    int32_t OutOfBoundingValue() const { return fOutOfBoundingValue; }
    void SetOutOfBoundingValue(int32_t aValue) { fOutOfBoundingValue = aValue; }

    // A position the active options cover reads OutOfBoundingValue and ignores writes;
    // any other position outside the grid raises EArgumentOutOfRangeException.
    int32_t GetValue(int32_t Row, int32_t Column) const {
        if (Covered(Row, Column)) return fOutOfBoundingValue;
        return fMatrix[Offset(Row, Column)];
    }
    void SetValue(int32_t Row, int32_t Column, int32_t Value) {
        if (Covered(Row, Column)) return;
        fMatrix[Offset(Row, Column)] = Value;
    }

private:
    bool Covered(int32_t Row, int32_t Column) const {
        if (fAllowOneBorderAroundActualArray &&
            (Row == -1 || Row == fRows || Column == -1 || Column == fColumns))
            return true;
        return fAllowOutOfBoundingBox && (Row < 0 || Row >= fRows || Column < 0 || Column >= fColumns);
    }
    size_t Offset(int32_t Row, int32_t Column) const {
        if (Row < 0 || Row >= fRows || Column < 0 || Column >= fColumns) OutOfGrid();
        return size_t(Row) * size_t(fColumns) + size_t(Column);
    }
    [[noreturn]] static void OutOfGrid();

    std::vector<int32_t> fMatrix;  // row after row
    int32_t fRows = 0;
    int32_t fColumns = 0;
    bool fAllowOneBorderAroundActualArray = false;
    bool fAllowOutOfBoundingBox = false;
    int32_t fOutOfBoundingValue = 0;
};

} // namespace vellumite
