/*
 * Stores a sequence of points with checked access, three different tests for a duplicate, extreme
 * points and resampling. Order carries meaning: PointLength and AddPointsByLength walk the points
 * as a closed ring in stored order, while the queries for extreme points sort the list in place.
 * Measure or resample before asking for an extreme.
 */
#include "geometry/coordinate_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vellumite {

namespace {

int CompareValues(double a, double b) {
    const double d = a - b;
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

bool Near(const TCoordinatePoint& a, const TCoordinatePoint& b) {
    // The tolerance applies per axis, so points about 0.14 apart diagonally can still be near.
    return std::fabs(a.X - b.X) <= 0.1 && std::fabs(a.Y - b.Y) <= 0.1;
}

void CheckIndex(int32_t aIndex, int32_t aCount) {
    if (aIndex < 0 || aIndex >= aCount) throw EArgumentOutOfRangeException("Argument out of range");
}

} // namespace

const TCoordinatePoint& TCoordinateList::Items(int32_t aIndex) const {
    CheckIndex(aIndex, Count());
    return fItems[aIndex];
}

void TCoordinateList::SetItem(int32_t aIndex, const TCoordinatePoint& aPoint) {
    CheckIndex(aIndex, Count());
    fItems[aIndex] = aPoint;
}

int32_t TCoordinateList::Add(const TCoordinatePoint& aPoint) {
    fItems.push_back(aPoint);
    return Count() - 1;
}

void TCoordinateList::Insert(int32_t aIndex, const TCoordinatePoint& aPoint) {
    if (aIndex < 0 || aIndex > Count()) throw EArgumentOutOfRangeException("Argument out of range");
    fItems.insert(fItems.begin() + aIndex, aPoint);
}

void TCoordinateList::Delete(int32_t aIndex) {
    CheckIndex(aIndex, Count());
    fItems.erase(fItems.begin() + aIndex);
}

int32_t TCoordinateList::IndexOf(const TCoordinatePoint& aPoint) const {
    // Compares raw bits, so 0.0 and -0.0 are different points and AddCoordinateUnique keeps both.
    for (int32_t i = 0; i < Count(); ++i)
        if (std::memcmp(&fItems[i].X, &aPoint.X, sizeof(double)) == 0 &&
            std::memcmp(&fItems[i].Y, &aPoint.Y, sizeof(double)) == 0)
            return i;
    return -1;
}

void TCoordinateList::AddCoordinateUnique(const TCoordinatePoint& aCoordinate) {
    if (IndexOf(aCoordinate) < 0) fItems.push_back(aCoordinate);
}

void TCoordinateList::AddCoordinateSpecial(const TCoordinatePoint& aCoordinate) {
    // Tests only the last stored point, so a path may come back to an earlier one.
    if (!fItems.empty() && Near(fItems.back(), aCoordinate)) return;
    fItems.push_back(aCoordinate);
}

bool TCoordinateList::HasEqual(const TCoordinatePoint& aCoordinate) const {
    return std::any_of(fItems.begin(), fItems.end(),
                       [&](const TCoordinatePoint& p) { return p.IsEqual(aCoordinate); });
}

void TCoordinateList::SortHorizontal() {
    std::sort(fItems.begin(), fItems.end(), [](const TCoordinatePoint& a, const TCoordinatePoint& b) {
        const int c = CompareValues(a.X, b.X);
        return (c != 0 ? c : CompareValues(a.Y, b.Y)) < 0;
    });
}

void TCoordinateList::SortVertical() {
    std::sort(fItems.begin(), fItems.end(), [](const TCoordinatePoint& a, const TCoordinatePoint& b) {
        const int c = CompareValues(a.Y, b.Y);
        return (c != 0 ? c : CompareValues(a.X, b.X)) < 0;
    });
}

// The list stays sorted afterwards. On equal X the lowest Y wins; PointMostRight takes the other
// end, where the highest Y wins.
TCoordinatePoint TCoordinateList::PointMostLeft() {
    if (fItems.empty()) return {};
    SortHorizontal();
    return fItems.front();
}

TCoordinatePoint TCoordinateList::PointMostRight() {
    if (fItems.empty()) return {};
    SortHorizontal();
    return fItems.back();
}

TCoordinatePoint TCoordinateList::PointMostTop() {
    if (fItems.empty()) return {};
    SortVertical();
    return fItems.back();
}

// Midpoint of the first two points in sorted order, however far apart: (0, 0), (0, 10) and (5, 3)
// give (0, 5).
TCoordinatePoint TCoordinateList::PointCenterLeft() {
    if (fItems.empty()) return {};
    SortHorizontal();
    if (fItems.size() == 1) return fItems[0];
    return {(fItems[0].X + fItems[1].X) / 2, (fItems[0].Y + fItems[1].Y) / 2};
}

double TCoordinateList::PointLength() const {
    if (fItems.size() < 2) return 0;
    double length = 0;
    for (size_t i = 1; i < fItems.size(); ++i) length += PointHypot(fItems[i - 1], fItems[i]);
    // Adds the closing edge, so two points count their gap twice.
    return length + PointHypot(fItems.back(), fItems.front());
}

void TCoordinateList::RemoveLastIfEqualToFirst() {
    if (fItems.size() >= 2 && Near(fItems.back(), fItems.front())) fItems.pop_back();
}

void TCoordinateList::AddPointsByLength(TCoordinateList& aPoints, int32_t aCount) const {
    if (fItems.empty() || aCount <= 0) return;
    const double step = PointLength() / aCount;
    // Copy first: aPoints may be this list.
    const std::vector<TCoordinatePoint> points = fItems;
    aPoints.AddCoordinateSpecial(points[0]);
    // With no length to walk, the start point is the whole result; the inner loop ends only
    // because target grows.
    if (!(step > 0)) return;
    double walked = 0;
    double target = step;
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        const TCoordinatePoint& a = points[i];
        const TCoordinatePoint& b = points[(i + 1) % n];
        const double dx = b.X - a.X, dy = b.Y - a.Y;
        const double l = std::sqrt(dx * dx + dy * dy);
        // Skips edges of about 0.00001 or shorter, so l is never zero in the divisions; their
        // length still adds to walked.
        if (dx * dx + dy * dy > 1e-10) {
            for (;;) {
                // Distance from a to the next sample. The square (0, 0), (10, 0), (10, 10), (0,
                // 10) with aCount 4 has step 10: each edge yields its end corner, and the last
                // yields (0, 0) again, so the start appears twice.
                const double d = target - walked;
                if (d > l) break;
                aPoints.AddCoordinateSpecial({a.X + dx * (d / l), a.Y + dy * (d / l)});
                target += step;
            }
        }
        walked += l;
    }
}

} // namespace vellumite
