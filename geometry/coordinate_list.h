#pragma once
// TCoordinateList: the growable list of points the geometry code collects into
// (crossings, touches, extremes, exclusion lists), with unique and near-repeat adding,
// sorting by X or Y, extreme-point queries, the perimeter of the point polygon and its
// resampling at equal distances.

#include <vector>

#include "fontdata/font_data_types.h"

namespace vellumite {

class TCoordinateList {
public:
    TCoordinateList() = default;

    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    // Raise the list's argument-out-of-range error for a bad position.
    const TCoordinatePoint& Items(int32_t aIndex) const;
    const TCoordinatePoint& operator[](int32_t aIndex) const { return Items(aIndex); }
    void SetItem(int32_t aIndex, const TCoordinatePoint& aPoint);
    int32_t Add(const TCoordinatePoint& aPoint);
    void Insert(int32_t aIndex, const TCoordinatePoint& aPoint);
    void Delete(int32_t aIndex);
    void Clear() { fItems.clear(); }
    // Exact, bit-for-bit search.
    int32_t IndexOf(const TCoordinatePoint& aPoint) const;
    bool Contains(const TCoordinatePoint& aPoint) const { return IndexOf(aPoint) >= 0; }
    std::vector<TCoordinatePoint>::const_iterator begin() const { return fItems.begin(); }
    std::vector<TCoordinatePoint>::const_iterator end() const { return fItems.end(); }

    // Appends unless a bit-for-bit equal point is listed.
    void AddCoordinateUnique(const TCoordinatePoint& aCoordinate);
    // Appends unless the last point lies within 0.1 of it in X and in Y.
    void AddCoordinateSpecial(const TCoordinatePoint& aCoordinate);
    // Some point equals it within 1e-7 in both coordinates.
    bool HasEqual(const TCoordinatePoint& aCoordinate) const;
    void SortHorizontal();  // by X, ties by Y
    void SortVertical();    // by Y, ties by X
    // The extreme-point queries sort the list in place; (0, 0) for an empty list.
    TCoordinatePoint PointMostLeft();
    TCoordinatePoint PointMostRight();
    TCoordinatePoint PointMostTop();  // largest Y
    TCoordinatePoint PointCenterLeft();
    // Perimeter of the closed polygon through the points in list order.
    double PointLength() const;
    // With two or more points, drops the last one when it lies within 0.1 of the first.
    void RemoveLastIfEqualToFirst();
    // Appends aCount samples at equal distances along the closed polygon to aPoints.
    void AddPointsByLength(TCoordinateList& aPoints, int32_t aCount) const;

private:
    std::vector<TCoordinatePoint> fItems;
};

} // namespace vellumite
