/*
 * Supplies the arithmetic behind the font data types: points, rectangles, 3x3 matrices, angles,
 * rounding, and conversions between doubles, dates and the number formats stored in font files.
 * The matrix helpers multiply their change onto the right of the matrix they receive, so the
 * operation added last acts on a point first; scaling, rotating and skewing about a fixed point
 * are built on that order. Rectangles are expected to hold the smaller Y in Top and the larger in
 * Bottom, which normalizing establishes. Rounding mostly sends halves to the even neighbour, with
 * MulDivRound as the exception.
 */
#include "fontdata/font_data_types.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

#include "foundation/value_format.h"
#include "foundation/byte_swapping.h"
#include "platform/numeric.h"
#include "platform/strutils.h"

namespace vellumite {

namespace {
constexpr double kPi = 3.14159265358979323846;
} // namespace

// ---------------------------------------------------------------------------
// TCoordinatePoint

TPoint TCoordinatePoint::AsPoint() const {
    // The namespace has to be spelled out, because inside this type a bare Round means the member
    // function below.
    return {static_cast<int32_t>(vellumite::Round(X)), static_cast<int32_t>(vellumite::Round(Y))};
}

TCoordinatePoint TCoordinatePoint::Round() const {
    return {static_cast<double>(vellumite::Round(X)), static_cast<double>(vellumite::Round(Y))};
}

// ---------------------------------------------------------------------------
// TDoubleRect

TDoubleRect TDoubleRect::Create(const TCoordinatePoint& P1, const TCoordinatePoint& P2, bool Normalize) {
    // Without Normalize the corners are stored as given, so Left may exceed Right when P1 lies to
    // the right of P2.
    TDoubleRect r{P1.X, P1.Y, P2.X, P2.Y};
    if (Normalize) r.NormalizeRect();
    return r;
}

// All four edges belong to the rectangle. One with swapped edges contains no point, so it needs
// NormalizeRect first.
bool TDoubleRect::Contains(const TPoint& p) const {
    return Left <= p.X && p.X <= Right && Top <= p.Y && p.Y <= Bottom;
}

bool TDoubleRect::Contains(const TCoordinatePoint& p) const {
    return Left <= p.X && p.X <= Right && Top <= p.Y && p.Y <= Bottom;
}

bool TDoubleRect::Contains(const TRect& r) const {
    return Left <= r.Left && r.Right <= Right && Top <= r.Top && r.Bottom <= Bottom;
}

bool TDoubleRect::Contains(const TDoubleRect& r) const {
    return Left <= r.Left && r.Right <= Right && Top <= r.Top && r.Bottom <= Bottom;
}

// Afterwards Top is the smaller Y whatever the direction of the axis; RectOriginPoint depends on
// this.
void TDoubleRect::NormalizeRect() {
    if (Left > Right) std::swap(Left, Right);
    if (Top > Bottom) std::swap(Top, Bottom);
}

TDoubleRect TDoubleRect::Rounded() const {
    return {double(Round(Left)), double(Round(Top)), double(Round(Right)), double(Round(Bottom))};
}

// ---------------------------------------------------------------------------
// TCM, TSkewRecord

TCM TCM::Identity() {
    TCM m;
    SetIdentityMatrix(m);
    return m;
}

// Skews about PerformPoint, which stays where it is. The calls read outermost first: a point is
// moved by -PerformPoint, skewed, then moved back. With PerformPoint (0, 100) and AngleX at 45
// degrees, (0, 200) goes to (0, 100), (100, 100) and finally (100, 200).
TCM TSkewRecord::Matrix() const {
    TCM m;
    SetIdentityMatrix(m);
    MatrixTranslate(m, PerformPoint.X, PerformPoint.Y);
    MatrixSkew(m, AngleX, AngleY);
    MatrixTranslate(m, -PerformPoint.X, -PerformPoint.Y);
    return m;
}

// The angles are held in radians; each is turned into degrees, rounded to a whole number and
// turned back. 0.2 is 11.46 degrees and becomes 11 degrees, about 0.192.
void TSkewRecord::RoundToDegrees() {
    AngleX = double(Round(AngleX * 57.29577951308232)) * 0.017453292519943295;
    AngleY = double(Round(AngleY * 57.29577951308232)) * 0.017453292519943295;
}

// ---------------------------------------------------------------------------
// TFixedRec

void TFixedRec::SetDouble(double x) { *this = FromRaw(DoubleToFixed(x)); }

// Dividing by 65.536 turns 65536ths into thousandths: 32768 gives 500. The limit matters at the
// top, where 65535 would round to 1000 and need a fourth digit.
int32_t TFixedRec::MinorThousandths() const {
    const int64_t t = Round(Minor / 65.536);
    return static_cast<int32_t>(std::min<int64_t>(t, 999));
}

QString TFixedRec::ToFontVersionString() const {
    // The precision pads with zeros, so a minor part of 50 thousandths after major 1 prints as
    // "1.050" and not "1.50".
    return Format(QStringLiteral("%d.%.3d"), {int(Major), int(MinorThousandths())});
}

QString TFixedRec::ToStringDec() const {
    if (IsMin()) return QStringLiteral("-INF");
    if (IsMax()) return QStringLiteral("INF");
    return FloatToValueText(AsDouble(), true);
}

QString TFixedRec::ToStringUI() const {
    if (IsMin()) return QStringLiteral("-INF");
    if (IsMax()) return QStringLiteral("INF");
    return FloatToLocalValueText(AsDouble(), true);
}

// ---------------------------------------------------------------------------
// Records

QString GlyphTypeToString(TGlyphType aType) {
    switch (aType) {
    case gtEmpty: return QStringLiteral("Empty");
    case gtSimple: return QStringLiteral("Simple");
    case gtComposite: return QStringLiteral("Composite");
    case gtHybrid: return QStringLiteral("Hybrid");
    }
    return QStringLiteral("Unknown");
}

void TBoundingBoxInfo::Init() {
    BoundingBox = TDoubleRect{0, 0, 0, 0};
    xMinIndex = -1;
    xMaxIndex = -1;
    yMinIndex = -1;
    yMaxIndex = -1;
}

// Resets everything except the character range, which is saved first because the assignment of a
// fresh object would wipe it. A field that has to survive a reset needs the same saving and
// restoring.
void TCalculatedProperties::Init() {
    const int32_t first = FirstCharacter, last = LastCharacter;
    const int32_t firstIndex = FirstCharacterIndex, lastIndex = LastCharacterIndex;
    *this = TCalculatedProperties();
    BoundingBoxInfo.Init();
    FirstCharacter = first;
    LastCharacter = last;
    FirstCharacterIndex = firstIndex;
    LastCharacterIndex = lastIndex;
}

void TOutlineDrawOptions::InitEx(int32_t aCurrentPPI) {
    const int32_t slantOffset = SlantOffset;
    const double slantAngle = SlantAngle;
    *this = TOutlineDrawOptions();
    SlantOffset = slantOffset;
    SlantAngle = slantAngle;
    // The pen is 0.7 wide at 96 PPI and grows with the resolution: 192 PPI gives 1.4. At 96 PPI
    // the limit below raises it to 1.
    PenWidth = static_cast<float>(aCurrentPPI * 0.7 / 96.0);
    if (PenWidth < 1.0f) PenWidth = 1.0f;
}

void InitDrawColors(TDrawColors& aColors) { aColors = TDrawColors(); }

// ---------------------------------------------------------------------------
// Matrices

void SetIdentityMatrix(TCM& M) {
    M = TCM();
    M.M[0][0] = 1;
    M.M[1][1] = 1;
    M.M[2][2] = 1;
}

void SetTranslationMatrix(TCM& M, double dx, double dy) {
    SetIdentityMatrix(M);
    MatrixTranslate(M, dx, dy);
}

// Computes A times B into a separate result, so an argument may be the very matrix the caller then
// assigns to, as MultiplyRight does.
TCM MatrixMultiply(const TCM& A, const TCM& B) {
    TCM r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += A.M[i][k] * B.M[k][j];
            r.M[i][j] = s;
        }
    return r;
}

namespace {
// Every operation below passes through here, which makes call order the reverse of the order on
// points. Translating by 10 and then scaling by 2 sends x = 1 to 12, since the scale acts first;
// the other call order gives 22.
void MultiplyRight(TCM& M, const TCM& F) { M = MatrixMultiply(M, F); }
} // namespace

void MatrixTranslate(TCM& M, double dx, double dy) {
    TCM f = TCM::Identity();
    f.M[0][2] = dx;
    f.M[1][2] = dy;
    MultiplyRight(M, f);
}

void MatrixTranslatePoint(TCM& M, const TCoordinatePoint& P) { MatrixTranslate(M, P.X, P.Y); }

void MatrixScale(TCM& M, double sx, double sy) {
    TCM f = TCM::Identity();
    f.M[0][0] = sx;
    f.M[1][1] = sy;
    MultiplyRight(M, f);
}

void MatrixScaleUniform(TCM& M, double s) { MatrixScale(M, s, s); }

// Keeps C in place: with C.X = 10 and sx = 2, x = 15 is moved to 5, scaled to 10 and moved back to
// 20.
void MatrixScaleAt(TCM& M, const TCoordinatePoint& C, double sx, double sy) {
    MatrixTranslate(M, C.X, C.Y);
    MatrixScale(M, sx, sy);
    MatrixTranslate(M, -C.X, -C.Y);
}

// The angle is in radians, and a positive one turns the X axis toward the Y axis.
void MatrixRotate(TCM& M, double a) {
    TCM f = TCM::Identity();
    const double c = std::cos(a), s = std::sin(a);
    f.M[0][0] = c;
    f.M[0][1] = -s;
    f.M[1][0] = s;
    f.M[1][1] = c;
    MultiplyRight(M, f);
}

// Angles are in radians. Both shears sit in one matrix, so each uses the original coordinates: x
// gains tan(ax) times the old y, and y gains tan(ay) times the old x. Two separate calls would
// give a different matrix.
void MatrixSkew(TCM& M, double ax, double ay) {
    TCM f = TCM::Identity();
    f.M[0][1] = std::tan(ax);
    f.M[1][0] = std::tan(ay);
    MultiplyRight(M, f);
}

TCM ScaleAtMatrix(double sx, double sy, const TCoordinatePoint& C) {
    TCM m = TCM::Identity();
    MatrixScaleAt(m, C, sx, sy);
    return m;
}

TCM RotateAtMatrix(double X, double Y, double a) {
    TCM m = TCM::Identity();
    MatrixTranslate(m, X, Y);
    MatrixRotate(m, a);
    MatrixTranslate(m, -X, -Y);
    return m;
}

// The names follow the composite glyph fields of TrueType, whose digits are not row and column
// here: scale01 carries x into y and lands in M[1][0], while scale10 carries y into x and lands in
// M[0][1]. Swapping them would mirror the slant and the direction of rotation.
TCM MakeMatrix(double dx, double dy, double xScale, double yScale, double scale01, double scale10) {
    TCM m;
    m.M[0][0] = xScale;
    m.M[0][1] = scale10;
    m.M[0][2] = dx;
    m.M[1][0] = scale01;
    m.M[1][1] = yScale;
    m.M[1][2] = dy;
    m.M[2][2] = 1;
    return m;
}

void MatrixRound(TCM& M) {
    for (auto& row : M.M)
        for (double& v : row) v = static_cast<double>(Round(v * 100000) / 100000);
}

bool MatrixEquals(const TCM& A, const TCM& B) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!SameValueE7(A.M[i][j], B.M[i][j])) return false;
    return true;
}

// Compares exactly, unlike MatrixEquals. A matrix that returns to identity through calculation,
// such as a rotation by a full turn, can miss by a rounding error and fail here.
bool IsIdentityMatrix(const TCM& M) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (M.M[i][j] != (i == j ? 1.0 : 0.0)) return false;
    return true;
}

// The test is exact as well: it recognizes the usual matrix of 1000 units per em when its entries
// are the same doubles as the literals.
bool IsStandardFontMatrix(const TCM& M) {
    static const double standard[3][3] = {{0.001, 0, 0}, {0, 0.001, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (M.M[i][j] != standard[i][j]) return false;
    return true;
}

TPoint TransformIntPoint(const TCM& M, const TPoint& P) {
    // The transformation runs in doubles and rounds once at the end, so errors do not build up
    // between the steps.
    const TCoordinatePoint r = TransformPoint(M, PointToCoordinate(P));
    return {static_cast<int32_t>(Round(r.X)), static_cast<int32_t>(Round(r.Y))};
}

// ---------------------------------------------------------------------------
// Points and angles

TCoordinatePoint ScalePoint(const TCoordinatePoint& P, double f) { return {P.X * f, P.Y * f}; }

// Two clamped coordinates differ by at most 32767, so the distance between them fits a signed
// 16-bit value.
TCoordinatePoint ClampPoint(const TCoordinatePoint& P) {
    return {std::clamp(P.X, -16384.0, 16383.0), std::clamp(P.Y, -16384.0, 16383.0)};
}

// Measures in radians from the positive Y axis toward the positive X axis. The result runs from
// just above -pi/2 up to 3*pi/2, and equal points give 0.
double PointAngle(const TCoordinatePoint& P1, const TCoordinatePoint& P2) {
    const double dx = P2.X - P1.X, dy = P2.Y - P1.Y;
    if (dx == 0 && dy == 0) return 0;
    if (dy != 0) {
        double a = std::atan(dx / dy);
        // atan cannot tell a direction from its opposite, so half a turn is added when the line
        // goes down: dx = 1 and dy = -1 give -45 + 180 = 135 degrees.
        if (dy < 0) a += kPi;
        return a;
    }
    return dx > 0 ? kPi / 2 : 3 * kPi / 2;
}

double IntPointAngle(const TPoint& P1, const TPoint& P2) {
    return PointAngle(PointToCoordinate(P1), PointToCoordinate(P2));
}

// Uses the same zero direction as PointAngle but runs from -180 to 180. A line straight to the
// left is -90 here and 270 degrees there, and equal points give 90 instead of 0, so the two are
// not interchangeable.
double PointAngleDegrees(const TCoordinatePoint& P1, const TCoordinatePoint& P2) {
    const double dx = P2.X - P1.X, dy = P2.Y - P1.Y;
    if (std::fabs(dy) <= 1e-12) return dx >= 0 ? 90.0 : -90.0;
    return std::atan2(dx, dy) * 180.0 / kPi;
}

namespace {
double DirectionDegrees(const TCoordinatePoint& P1, const TCoordinatePoint& P2) {
    const double dx = P2.X - P1.X, dy = P2.Y - P1.Y;
    // The tolerance is wider than in PointAngleDegrees, so nearly level segments count as level
    // when turns are measured.
    if (std::fabs(dy) < 1e-8) return dx >= 0 ? 90.0 : -90.0;
    return std::atan2(dx, dy) * 180.0 / kPi;
}
} // namespace

// Tells how far the path P0, P1, P2 turns at P1; with Y pointing up, a right turn is positive.
// Going up and then right gives 90 - 0 = 90. The loops bring the difference above -180 and up to
// 180: from 170 to -170 it is -340, which becomes 20, and a full reversal gives 180.
double TurnAngleDegrees(const TCoordinatePoint& P0, const TCoordinatePoint& P1, const TCoordinatePoint& P2) {
    double d = DirectionDegrees(P1, P2) - DirectionDegrees(P0, P1);
    while (d > 180) d -= 360;
    while (d <= -180) d += 360;
    return d;
}

// A slant to the right gives a negative angle: rise 1 and run 1 give -45. The run is tested first,
// so 0 and 0 count as upright, and a rise of zero never reaches the division.
double CaretSlopeToItalicAngle(double aRise, double aRun) {
    if (aRun == 0) return 0;
    if (aRise == 0) return 90;
    return -std::atan(aRun / aRise) * 180.0 / kPi;
}

void LineSlopeIntercept(const TLineDouble& Line, double& Slope, double& Intercept, bool& Vertical) {
    Vertical = false;
    const double x1 = Line.Point1.X, y1 = Line.Point1.Y, x2 = Line.Point2.X, y2 = Line.Point2.Y;
    if (std::fabs(x1 - x2) > 1e-8) {
        Slope = (y2 - y1) / (x2 - x1);
        Intercept = y1 - Slope * x1;
    } else {
        // Slope and Intercept are left unwritten for a vertical line, so callers must look at
        // Vertical before using them.
        Vertical = true;
    }
}

// ---------------------------------------------------------------------------
// Rectangles

TDoubleRect UnionDoubleRect(const TDoubleRect& A, const TDoubleRect& B) {
    // There is no notion of an empty rectangle: one with four zeros counts as the point (0, 0) and
    // pulls the union to the origin.
    return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
            std::max(A.Bottom, B.Bottom)};
}

void DoubleRectIncludePoint(TDoubleRect& R, const TCoordinatePoint& P) {
    R.Left = std::min(R.Left, P.X);
    R.Top = std::min(R.Top, P.Y);
    R.Right = std::max(R.Right, P.X);
    R.Bottom = std::max(R.Bottom, P.Y);
}

TDoubleRect BoundsOfFourPoints(const TCoordinatePoint& P0, const TCoordinatePoint& P1,
                               const TCoordinatePoint& P2, const TCoordinatePoint& P3) {
    // Starts from the first point and not from a zero rectangle, which would draw the origin into
    // the bounds.
    TDoubleRect r = DoubleRectFromPoint(P0);
    DoubleRectIncludePoint(r, P1);
    DoubleRectIncludePoint(r, P2);
    DoubleRectIncludePoint(r, P3);
    return r;
}

// Rectangles that merely touch along an edge or at a corner count as intersecting.
bool DoubleRectsIntersect(const TDoubleRect& A, const TDoubleRect& B) {
    return LessOrSameValue(std::max(A.Left, B.Left), std::min(A.Right, B.Right)) &&
           LessOrSameValue(std::max(A.Top, B.Top), std::min(A.Bottom, B.Bottom));
}

TRect DoubleRectToRect(const TDoubleRect& R) {
    return {int32_t(Round(R.Left)), int32_t(Round(R.Top)), int32_t(Round(R.Right)), int32_t(Round(R.Bottom))};
}

// Edges move outward, so the result covers the whole source: 0.4 to 10.4 becomes 0 to 11.
TRect DoubleRectToOuterRect(const TDoubleRect& R) {
    return {int32_t(std::floor(R.Left)), int32_t(std::floor(R.Top)), int32_t(std::ceil(R.Right)),
            int32_t(std::ceil(R.Bottom))};
}

TCoordinatePoint RectOriginPoint(const TDoubleRect& R, TBitmapPositionOrigin Origin) {
    const double midX = (R.Left + R.Right) / 2, midY = (R.Top + R.Bottom) / 2;
    switch (Origin) {
    // The top positions read R.Bottom because Y points up here and a normalized rectangle keeps
    // its larger Y in Bottom.
    case bpoLeftTop: return {R.Left, R.Bottom};
    case bpoMidTop: return {midX, R.Bottom};
    case bpoRightTop: return {R.Right, R.Bottom};
    case bpoLeftMid: return {R.Left, midY};
    case bpoMidMid: return {midX, midY};
    case bpoRightMid: return {R.Right, midY};
    case bpoLeftBottom: return {R.Left, R.Top};
    case bpoMidBottom: return {midX, R.Top};
    case bpoRightBottom: return {R.Right, R.Top};
    }
    return {0, 0};
}

TCoordinatePoint RectOriginPoint(const TDoubleRect& R, TCornerKind aCornerKind) {
    // The corner kinds run in the same order as the position origins.
    return RectOriginPoint(R, static_cast<TBitmapPositionOrigin>(aCornerKind));
}

// ---------------------------------------------------------------------------
// Comparisons and rounding

int32_t CompareF2Dot14(double a, double b) { return CompareInt64(Round(a * 16384), Round(b * 16384)); }

// Round's result without its library calls: the value less its integer part toward
// zero is exact below 2^63 (both share their leading bits), so halves are seen exactly
// and go to the even neighbour.
int64_t RoundValue(double x) {
    // Comes before the cast, since converting a double outside the 64-bit range to an integer is
    // undefined in C++.
    CheckIntegerRange(x);
    const int64_t whole = static_cast<int64_t>(x);
    const double fraction = x - static_cast<double>(whole);
    // The parity of the integer part settles a half: 2.5 stays at 2 and 3.5 goes to 4. The next
    // line does the same below zero, where -3.5 gives -4.
    if (fraction > 0.5 || (fraction == 0.5 && (whole & 1) != 0)) return whole + 1;
    if (fraction < -0.5 || (fraction == -0.5 && (whole & 1) != 0)) return whole - 1;
    return whole;
}

int64_t MulDivRound(int64_t a, int64_t b, int64_t c) {
    // The -1 can also be a true quotient, so a caller that needs to tell them apart must test c
    // itself.
    if (c == 0) return -1;
    // The product is taken in 64 bits and wraps on overflow.
    const int64_t product = static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
    const double q = static_cast<double>(product) / static_cast<double>(c);
    // Halves go away from zero, unlike Round: 5 * 1 / 2 gives 3, and -5 * 1 / 2 gives -3.
    return q >= 0 ? Trunc(q + 0.5) : Trunc(q - 0.5);
}

int32_t CompareBoolean(bool a, bool b) { return a == b ? 0 : (a ? 1 : -1); }
int32_t CompareInt64(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Compares without a tolerance. A NaN makes both tests fail and so counts as equal to everything;
// equal infinities also end at 0, because their difference is NaN.
int32_t CompareDouble(double a, double b) {
    const double d = a - b;
    if (d < 0) return -1;
    if (d > 0) return 1;
    return 0;
}

int32_t ClampUInt16(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 65535)); }
int32_t ClampInt16(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// Tests the range after rounding, not whether x is exact: -2 passes, 2 gives 32768 and fails, and
// NaN fails both comparisons.
bool IsF2Dot14Value(double x) {
    const double r = std::nearbyint(x * 16384);
    return r >= -32768 && r <= 32767;
}

// The limits are the midpoints between the neighbouring percentages of WidthClassToPercent, such
// as 175 between 150 and 200. A value right on a limit takes the lower class, so 175 gives 8.
int32_t WidthPercentToWidthClass(float p) {
    if (p > 175) return 9;
    if (p > 137.5) return 8;
    if (p > 118.75) return 7;
    if (p > 106.25) return 6;
    if (p > 93.75) return 5;
    if (p > 81.25) return 4;
    if (p > 68.75) return 3;
    if (p > 56.25) return 2;
    return 1;
}

double WidthClassToPercent(int32_t c) {
    switch (c) {
    case 1: return 50;
    case 2: return 62.5;
    case 3: return 75;
    case 4: return 87.5;
    case 6: return 112.5;
    case 7: return 125;
    case 8: return 150;
    case 9: return 200;
    // Covers class 5, the normal width, together with numbers outside 1 to 9.
    default: return 100;
    }
}

// The limits lie halfway between the hundreds, and a value on a limit goes up: 400 gives 5, 450
// gives 6. Everything from 950 is 11.
int32_t WeightClassToPanoseWeight(int32_t w) {
    if (w < 150) return 2;
    if (w < 250) return 3;
    if (w < 350) return 4;
    if (w < 450) return 5;
    if (w < 550) return 6;
    if (w < 650) return 7;
    if (w < 750) return 8;
    if (w < 850) return 9;
    if (w < 950) return 10;
    return 11;
}

// ---------------------------------------------------------------------------
// Number formats of font files

double FixedToDouble(uint32_t raw) {
    // Just the upper word is signed and the fraction always adds: 0xFFFF8000 is -1 + 0.5 = -0.5.
    return static_cast<int16_t>(static_cast<uint16_t>(raw >> 16)) + (raw & 0xFFFF) / 65536.0;
}

uint32_t DoubleToFixed(double x) {
    // The fraction word first (modulo 65536, so negative values borrow from the
    // integer part), then the integer part of what remains.
    if (!std::isfinite(x)) return 0;
    x = std::clamp(x, -1e9, 1e9);  // keeps the integer conversions defined; the word wraps
    const int64_t scaled = Round(x * 65536.0);
    const uint32_t low = static_cast<uint32_t>(scaled) & 0xFFFF;
    // Subtracting the fraction first leaves a value close to an integer, so a carry comes out
    // right. For -0.5 the low word is 0x8000 and the rest is -1, giving 0xFFFF8000; 0.999999
    // rounds to a low word of 0 and a high word of 1.
    const int64_t high = Round(x - low / 65536.0);
    return (static_cast<uint32_t>(high) << 16) | low;
}

double F2Dot14ToDouble(uint16_t raw) {
    const int16_t s = static_cast<int16_t>(raw);
    // The top two bits are a signed integer from -2 to 1, and the fraction is added upward: 0xE000
    // is -1 + 0.5 = -0.5.
    return (s >> 14) + (raw & 0x3FFF) / 16384.0;
}

uint16_t DoubleToF2Dot14(double x) {
    if (std::isnan(x)) return 0;
    const double r = std::nearbyint(x * 16384.0);  // ties to even
    // Values out of range stop at the ends, so 2.0 gives 32767 and does not turn into -2;
    // DoubleToFixed wraps instead. Limiting the double before the cast also keeps infinities out
    // of the conversion.
    const int64_t v = r >= 32767 ? 32767 : (r <= -32768 ? -32768 : static_cast<int64_t>(r));
    return static_cast<uint16_t>(static_cast<int16_t>(v));
}

namespace {
// The day number of 1904-01-01 in TDateTime, the moment from which font files count their seconds.
constexpr double kDay1904 = 1462;
constexpr int64_t kLastLongDateTime = 255485145599LL;  // 9999-12-31 23:59:59
} // namespace

TDateTime LongDateTimeToDateTime(int64_t s) {
    // Zero, negative and too late values all fall back to the 1904 start date and raise no error.
    if (s <= 0 || s > kLastLongDateTime) return kDay1904;
    return static_cast<double>(s) / 86400.0 + kDay1904;
}

// Rounding to whole seconds absorbs the error of the day fraction, so a converted time returns to
// the same second. No range is enforced here.
int64_t DateTimeToLongDateTime(TDateTime d) { return Round((d - kDay1904) * 86400.0); }

namespace {
// The local time zone's offset from UTC, in seconds, at a local date-time.
int64_t LocalOffsetSeconds(TDateTime d) {
    QDateTime local = DateTimeToQDateTime(d);
    return local.offsetFromUtc();
}
} // namespace

// Uses the offset in force at d, not the present one, so daylight saving follows the date. With an
// offset of two hours, 12:00 becomes 10:00.
TDateTime LocalTimeToUTC(TDateTime d) {
    const int64_t offsetMs = LocalOffsetSeconds(d) * 1000;
    return d - static_cast<double>(offsetMs) / 86400000.0;
}

TDateTime UTCToLocalTime(TDateTime d) {
    QDateTime utc = DateTimeToQDateTime(d);
    // Relabels the same date and clock time as UTC; without it the conversion below would take
    // them as local already and change nothing.
    utc.setTimeZone(QTimeZone::utc());
    // date() and time() of the local form are the local wall clock.
    return QDateTimeToDateTime(utc.toLocalTime());
}

uint16_t ByteSwapUInt16(uint16_t v) { return SwapUInt16(v); }
int16_t ByteSwapInt16(int16_t v) { return static_cast<int16_t>(SwapUInt16(static_cast<uint16_t>(v))); }
uint32_t ByteSwapUInt32(uint32_t v) { return SwapUInt32(v); }
int32_t ByteSwapInt32(int32_t v) { return static_cast<int32_t>(SwapUInt32(static_cast<uint32_t>(v))); }
uint32_t ByteSwapFixed(uint32_t v) { return SwapUInt32(v); }
int64_t ByteSwapInt64(int64_t v) {
    // Each 32-bit half swapped and the halves exchanged.
    const uint64_t u = static_cast<uint64_t>(v);
    const uint64_t lo = SwapUInt32(static_cast<uint32_t>(u));
    const uint64_t hi = SwapUInt32(static_cast<uint32_t>(u >> 32));
    // For 0x0102030405060708 lo is 0x08070605 and hi is 0x04030201, which join to
    // 0x0807060504030201.
    return static_cast<int64_t>((lo << 32) | hi);
}

// ---------------------------------------------------------------------------
// Errors

void RaiseFontException(const QString& Msg) { throw FontException(Msg); }

void RaiseFontExceptionFmt(const QString& Fmt, std::initializer_list<TVarRec> Args) {
    throw FontException(Format(Fmt, Args));
}

void RaiseFontExceptionFmt(const QString& Fmt, const TVarRecs& Args) { throw FontException(Format(Fmt, Args)); }

} // namespace vellumite
