#pragma once
// The value types the whole font engine shares (points, rectangles, 3 x 3 matrices,
// the OpenType Fixed number and tag, PANOSE and range words, metric records, the
// drawing options and the enumerations of the glyph model), the free helpers over
// them (matrix algebra, rectangles, angles, tolerance comparisons, rounding, field
// ranges, bits, OS/2 classes), the number formats of font files, the
// font engine's exception, name/text/code-point helpers, the legacy encodings and
// the known-table and design-axis registries.
//
// The stream primitives over these types live in fontdata/stream_helper.h, the shared
// lists (integers, loca offsets, singles, design-space locations) in
// fontdata/integer_list.h.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "fontdata/opentype_tag.h"
#include "platform/datetime.h"
#include "platform/enumset.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/genericlist.h"

namespace vellumite {

using TAlphaColor = uint32_t;

// ---------------------------------------------------------------------------
// Integer points and rectangles of the window system (edges included, Right and
// Bottom are coordinates, not sizes).

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TPointF {
    float X = 0;
    float Y = 0;
    bool operator==(const TPointF&) const = default;
};

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const TRect&) const = default;
};

// ---------------------------------------------------------------------------
// Geometry values.

struct TCoordinatePoint {
    double X = 0;
    double Y = 0;

    static TCoordinatePoint Zero() { return {0, 0}; }
    void Init() { X = 0; Y = 0; }
    // Both coordinates rounded half to even.
    TPoint AsPoint() const;
    TPointF AsPointF() const { return {static_cast<float>(X), static_cast<float>(Y)}; }
    TCoordinatePoint Round() const;
    TCoordinatePoint Add(const TCoordinatePoint& aPoint) const { return {X + aPoint.X, Y + aPoint.Y}; }
    TCoordinatePoint Subtract(const TCoordinatePoint& aPoint) const { return {X - aPoint.X, Y - aPoint.Y}; }
    // Equal within 1e-7 per coordinate.
    bool IsEqual(const TCoordinatePoint& aCoordinate) const;
    // Exact equality (the lists' IndexOf); geometry compares with IsEqual.
    bool operator==(const TCoordinatePoint&) const = default;
};

// The generic list of points under its own name.
using TCoordinatePointList = TList<TCoordinatePoint>;

struct TLineDouble {
    TCoordinatePoint Point1;
    TCoordinatePoint Point2;
};

struct TCrossArea {
    TCoordinatePoint Point1;
    TCoordinatePoint Point2;
    TCoordinatePoint Point3;
};

// A rectangle of doubles; normalised means Left <= Right and Top <= Bottom, so in
// glyph space Top is the smallest y and Bottom the largest.
struct TDoubleRect {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;

    static TDoubleRect Create(const TCoordinatePoint& P1, const TCoordinatePoint& P2, bool Normalize);

    TCoordinatePoint TopLeft() const { return {Left, Top}; }
    TCoordinatePoint BottomRight() const { return {Right, Bottom}; }
    void SetTopLeft(const TCoordinatePoint& p) { Left = p.X; Top = p.Y; }
    void SetBottomRight(const TCoordinatePoint& p) { Right = p.X; Bottom = p.Y; }

    // All forms include the edges and assume a normalised rectangle.
    bool Contains(const TPoint& p) const;
    bool Contains(const TCoordinatePoint& p) const;
    bool Contains(const TRect& r) const;
    bool Contains(const TDoubleRect& r) const;

    TCoordinatePoint CenterPoint() const { return {(Left + Right) / 2, (Top + Bottom) / 2}; }
    void NormalizeRect();
    TDoubleRect Rounded() const;
    double GetWidth() const { return Right - Left; }
    double GetHeight() const { return Bottom - Top; }
    double Width() const { return GetWidth(); }
    double Height() const { return GetHeight(); }
};

// A 3 x 3 matrix stored row by row: M[0] = M11 M12 M13, M[1] = M21 M22 M23,
// M[2] = M31 M32 M33. A point (x, y) maps to (M11 x + M12 y + M13, M21 x + M22 y + M23).
struct TCM {
    double M[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

    double& operator()(int row, int col) { return M[row][col]; }
    double operator()(int row, int col) const { return M[row][col]; }
    static TCM Identity();
};

struct TSlantData {
    int32_t SlantOffset = 0;
    double SlantAngle = 0;
};

struct TSkewRecord {
    TCoordinatePoint PerformPoint;
    double AngleX = 0;  // radians
    double AngleY = 0;  // radians

    // The matrix that skews about PerformPoint.
    TCM Matrix() const;
    // Both angles become whole degrees (expressed in radians).
    void RoundToDegrees();
};

// ---------------------------------------------------------------------------
// Font-format values.

// The OpenType 16.16 Fixed number: value = Major + Minor / 65536.
struct TFixedRec {
    uint16_t Minor = 0;
    int16_t Major = 0;

    static TFixedRec FromRaw(uint32_t raw) {
        TFixedRec r;
        r.Minor = static_cast<uint16_t>(raw & 0xFFFF);
        r.Major = static_cast<int16_t>(static_cast<uint16_t>(raw >> 16));
        return r;
    }
    static TFixedRec FromDouble(double x) {
        TFixedRec r;
        r.SetDouble(x);
        return r;
    }
    uint32_t Raw() const { return (static_cast<uint32_t>(static_cast<uint16_t>(Major)) << 16) | Minor; }

    bool Equals(const TFixedRec& aValue) const { return Minor == aValue.Minor && Major == aValue.Major; }
    bool operator==(const TFixedRec& o) const { return Equals(o); }
    double AsDouble() const { return Major + Minor / 65536.0; }
    void SetDouble(double x);
    bool IsMax() const { return Major == 0x7FFF && Minor == 0xFFFF; }
    bool IsMin() const { return Major == -32768 && Minor == 0; }
    void SetIsMax() { Major = 0x7FFF; Minor = 0xFFFF; }
    void SetIsMin() { Major = -32768; Minor = 0; }
    // Round(Minor / 65.536), at most 999.
    int32_t MinorThousandths() const;
    // "%d.%.3d" of Major and the thousandths (0x00018000 gives 1.500).
    QString ToFontVersionString() const;
    // "-INF", "INF" or the value with "0.#####" and "." as decimal separator.
    QString ToStringDec() const;
    // The same with the user's locale separators.
    QString ToStringUI() const;
};

struct TPanose {
    uint8_t FamilyType = 0;
    uint8_t SerifStyle = 0;
    uint8_t Weight = 0;
    uint8_t Proportion = 0;
    uint8_t Contrast = 0;
    uint8_t StrokeVariation = 0;
    uint8_t ArmStyle = 0;
    uint8_t Letterform = 0;
    uint8_t Midline = 0;
    uint8_t XHeight = 0;
    bool operator==(const TPanose&) const = default;
};

struct TUnicodeRanges {
    uint32_t Range1 = 0;
    uint32_t Range2 = 0;
    uint32_t Range3 = 0;
    uint32_t Range4 = 0;
    bool operator==(const TUnicodeRanges&) const = default;
};

struct TCodePageRanges {
    uint32_t Range1 = 0;
    uint32_t Range2 = 0;
    bool operator==(const TCodePageRanges&) const = default;
};

// ---------------------------------------------------------------------------
// Table-entry values, created and filled by the table code.

// A plain value: a character map holds up to a million of them in one array.
struct TCharacterToGlyphIndexMapping {
    int32_t Character = 0;
    uint16_t GlyphIndex = 0;
};

class THmtxMetrics {
public:
    virtual ~THmtxMetrics() = default;
    uint16_t advanceWidth = 0;
    int16_t leftSideBearing = 0;
};

class TVmtxMetrics {
public:
    virtual ~TVmtxMetrics() = default;
    uint16_t advanceHeight = 0;
    int16_t topSideBearing = 0;
};

class TGaspRange {
public:
    virtual ~TGaspRange() = default;
    int32_t Index = 0;
    int32_t RangeMaxPPEM = 0;
    int32_t RangeGaspBehavior = 0;
    bool Selected = false;
};

class TKerningPairEx {
public:
    virtual ~TKerningPairEx() = default;
    uint16_t Left = 0;
    uint16_t Right = 0;
    int16_t Value = 0;
};

class TIndexToLocation {
public:
    virtual ~TIndexToLocation() = default;
    uint32_t Offset = 0;
};

struct TEncodingEntryRecord {
    uint16_t PlatformID = 0;
    uint16_t PlatformSpecificEncodingID = 0;
    bool operator==(const TEncodingEntryRecord&) const = default;
};

// ---------------------------------------------------------------------------
// Enumerations. Their ordinals are stored in files: never reorder them.

enum TBezierCurve : uint8_t { bcQuadraticTTF, bcCubicCFF };
enum TGlyphType : uint8_t { gtEmpty, gtSimple, gtComposite, gtHybrid };
enum TMSIOperation : uint8_t { opUnion, opIntersection, opExclusion };
enum TGlyphOpenTypeType : uint8_t { gotUnassigned, gotBase, gotLigature, gotMark, gotComponent, gotAuto };
enum TLayerType : uint8_t { ltPrimaryMaster, ltIntermediateMaster, ltNamed, ltInterpolated };
enum TGlyphSortBy : uint8_t {
    gsbRecommended, gsbCodepoint, gsbName, gsbGlyphType, gsbAlphanumeric, gsbGlyphReorderIndex
};
enum TExpressionTarget : uint8_t { etGlyph, etLayer, etValue, etReset };
enum TGlyphContainerState : uint8_t {
    gsLoading, gsDeletePending, gsStoreDataForUndo, gsNew, gsOutlineChanged,
    gsProcessedOutlineChanged, gsPropertyChanged, gsTagChanged, gsAnchorSelectionChanged,
    gsAnchorChanged, gsProcessedAnchors, gsAutoAttachProcessed, gsProcessedLinkedMetrics,
    gsChanging, gsChanged, gsProcessedChanged, gsGeneric
};
using TGlyphContainerStates = TEnumSet<TGlyphContainerState, uint32_t>;
enum TDeleteRange : uint8_t { drNone, drSome, drAll };
enum TTagType : uint8_t { ttNone, ttCustom, ttIndex };
enum TLayerCompatibilityIssue : uint8_t {
    lciOutlines, lciOutlineContourMismatch, lciOutlineContourFlavour, lciOutlineNodeType,
    lciOutlineGlyphMatrix, lciOutlineGlyphMismatch
};
using TInterpolationIssues = TEnumSet<TLayerCompatibilityIssue, uint8_t>;
enum TLayerCompatibilityIssueExtended : uint8_t {
    lciOutlineContourDirection, lciOutlineContourStart, lciOutlineContourSwapped,
    lciOutlineAngles, lciOutlineGlyphSwapped, lciAnchors
};
using TInterpolationIssuesExtended = TEnumSet<TLayerCompatibilityIssueExtended, uint8_t>;
enum TAnchorFlag : uint8_t { afLocked, afUsedBy, afInherited, afWasInherited };
using TAnchorFlags = TEnumSet<TAnchorFlag, uint8_t>;
enum THasOverlap : uint8_t { hoUnknown, hoYes, hoNo };
enum TMetricsOrigin : uint8_t { moDefaultCap, moDefaultX, moSuffixCap, moSuffixX, moSuffixBase };
using TMetricsOrigins = TEnumSet<TMetricsOrigin, uint8_t>;
enum TGlyphDrawMode : uint8_t {
    gdmMonochrome, gdmColorCOLR, gdmColorIfAvailable, gdmColorDev, gdmColorSVG, gdmColorSBIX
};
enum TGlyphOutlineMode : uint8_t {
    gomNotInitialized, gomFMX_Winding, gomFMX_Alternate, gomFMX_OpenContours
};
// What an export does with open contours: close them, leave them out, or stroke them
// once or twice. Ordinals are stored in settings files: never reorder.
enum TOpenContours : uint8_t { ocClose, ocExclude, ocSingleStroke, ocDoubleStroke };
enum TOpenTypeJoiningTypes : uint8_t {
    OTJTUndefined, OTJTRightJoining, OTJTLeftJoining, OTJTDualJoining, OTJTJoinCausing,
    OTJTNonJoining, OTJTTransparent
};
enum TOffsetFormat : uint8_t { ofuint16, ofuint32 };
enum TFontDataType : uint8_t {
    fdtUnknown, fdtRaster, fdtVector, fdtPostScript, fdtTrueTypeCollectionTT,
    fdtTrueTypeCollectionCFF, fdtTrueType, fdtOpenTypeTT, fdtOpenTypeTTVar, fdtOpenTypeCFF,
    fdtOpenTypeCFFVar, fdtError, fdtPostScriptMM
};
enum TFontSubfamilyStyle : uint8_t { fsfsVariable, fsfsRegular, fsfsItalic, fsfsBold, fsfsBoldItalic };
enum TGlyphPropertyFlag : uint8_t {
    gpAllLayers, gpActiveLayer, gpfName, gpNoteTagExport, gpType, gpOutline, gpOutlineDecomposed,
    gpMask, gpMetrics, gpExpressions, gpAnchors, gpOutlineColor, gpReservedLast
};
using TGlyphPropertyFlags = TEnumSet<TGlyphPropertyFlag, uint16_t>;
enum TMetricsPropertyFlag : uint8_t { mpLSB, mpRSB, mpAW, mpTSB, mpBSB, mpAH, mpORG };
using TMetricsPropertyFlags = TEnumSet<TMetricsPropertyFlag, uint8_t>;
enum TCharacterPropertyFlag : uint8_t { cpfNone, cpfKeep, cpfOverrule, cpfAdd };
// What an export does with components; the ordinal is stored in settings files.
enum TComponentAction : uint8_t {
    comNoChange, comDecomposeOverlapping, comDecomposeScaled, comDecomposeOverScal, comDecomposeAll
};
// Where a glyph goes when a font is exported; a glyph holds a set of them in 16 bits.
enum TGlyphExportOption : uint8_t {
    eoAll, eoNone, eoDesktop, eoWeb, eoReserved4, eoReserved5, eoReserved6, eoReserved7, eoReserved8
};
enum TBitmapPositionType : uint8_t { bptImage, bptContours };
enum TBitmapPositionOrigin : uint8_t {
    bpoLeftTop, bpoMidTop, bpoRightTop, bpoLeftMid, bpoMidMid, bpoRightMid, bpoLeftBottom,
    bpoMidBottom, bpoRightBottom
};
enum TCornerKind : uint8_t {
    ckLeftTop, ckTop, ckRightTop, ckLeft, ckMiddle, ckRight, ckLeftBottom, ckBottom, ckRightBottom
};
enum TUserSelector : uint8_t { usNone, usMove, usResize, usRotateAndSkew };
enum TPointSelectionMode : uint8_t { psmMove, psmResize, psmRotateAndSkew };
enum TContourSelectionMode : uint8_t { csmResize, csmRotateAndSkew };
enum TElementSelectionMode : uint8_t { smUnknown, smElement, smPoint, smColorCOLR, smColorSVG };
enum TOutlineState : uint8_t { osRecursiveCheck };
using TOutlineStates = TEnumSet<TOutlineState, uint8_t>;

// "Empty", "Simple", "Composite", "Hybrid"; "Unknown" for any other ordinal.
QString GlyphTypeToString(TGlyphType aType);

// ---------------------------------------------------------------------------
// Metric and statistics records.

struct TGlyphMetrics {
    int32_t CapHeightR = 0;
    int32_t xHeightR = 0;
    int32_t BaseR = 0;
    TMetricsOrigins fMetricsOrigin;
    QString Suffix;

    void SetDefaultCap(int32_t v) { CapHeightR = v; fMetricsOrigin.Include(moDefaultCap); }
    void SetCap(int32_t v) { CapHeightR = v; fMetricsOrigin.Include(moSuffixCap); }
    void SetDefaultX(int32_t v) { xHeightR = v; fMetricsOrigin.Include(moDefaultX); }
    void SetX(int32_t v) { xHeightR = v; fMetricsOrigin.Include(moSuffixX); }
    void SetBase(int32_t v) { BaseR = v; fMetricsOrigin.Include(moSuffixBase); }
    int32_t CapHeight() const { return CapHeightR; }
    int32_t xHeight() const { return xHeightR; }
    int32_t Base() const { return fMetricsOrigin.Contains(moSuffixBase) ? BaseR : 0; }
    // Zeroes the three values and empties the origin set; Suffix stays.
    void Init() { CapHeightR = 0; xHeightR = 0; BaseR = 0; fMetricsOrigin.Clear(); }
};

struct TBoundingBoxInfo {
    TDoubleRect BoundingBox;
    int32_t xMinIndex = -1;
    int32_t xMaxIndex = -1;
    int32_t yMinIndex = -1;
    int32_t yMaxIndex = -1;
    void Init();
};

struct TCalculatedProperties {
    int32_t TotalPoints = 0;
    int32_t MaxPoints = 0;
    int32_t MaxContours = 0;
    int32_t MaxCompositePoints = 0;
    int32_t MaxCompositeContours = 0;
    int32_t MaxComponentElements = 0;
    int32_t MaxComponentDepth = 0;
    int32_t MaxPointsIndex = -1;
    int32_t MaxContoursIndex = -1;
    int32_t MaxCompositePointsIndex = -1;
    int32_t MaxCompositeContoursIndex = -1;
    int32_t MaxComponentElementsIndex = -1;
    int32_t MaxComponentDepthIndex = -1;
    int32_t AdvanceWidthMax = 0;
    int32_t MinLeftSideBearing = 0;
    int32_t MinRightSideBearing = 0;
    int32_t MaxXExtent = 0;
    int32_t AdvanceWidthMaxIndex = -1;
    int32_t MinLeftSideBearingIndex = -1;
    int32_t MinRightSideBearingIndex = -1;
    int32_t MaxXExtentIndex = -1;
    int32_t AdvanceHeightMax = 0;
    int32_t MinTopSideBearing = 0;
    int32_t MinBottomSideBearing = 0;
    int32_t MaxYExtent = 0;
    int32_t AdvanceHeightMaxIndex = -1;
    int32_t MinTopSideBearingIndex = -1;
    int32_t MinBottomSideBearingIndex = -1;
    int32_t MaxYExtentIndex = -1;
    int32_t MaxSizeOfInstructions = 0;
    int32_t MaxSizeOfInstructionsIndex = -1;
    int32_t FirstCharacter = 0;
    int32_t LastCharacter = 0;
    int32_t FirstCharacterIndex = -1;
    int32_t LastCharacterIndex = -1;
    int32_t AvgCharWidth = 0;
    TBoundingBoxInfo BoundingBoxInfo;
    int32_t BreakChar = 0;

    // Resets every figure and index; the four character fields are left as they are.
    void Init();
};

// Options of one glyph drawing.
struct TOutlineDrawOptions {
    TGlyphDrawMode GlyphDrawMode = gdmMonochrome;
    TGlyphOutlineMode GlyphOutlineMode = gomFMX_Winding;
    TAlphaColor LineColor = 0xFF000000;
    TAlphaColor FillColor = 0xFF000000;
    TAlphaColor NodeColor = 0xFF000000;
    bool FillOutline = true;
    bool DrawLine = true;
    int32_t PaletteIndex = 0;
    float PenWidth = 1.0f;
    float StrokeWidth = 10.0f;
    bool FillBackground = false;
    TAlphaColor BackgroundColor = 0;
    bool IncludeLayerTag = false;
    TAlphaColor GlyphTagColor = 0;
    TAlphaColor LayerTagColor = 0;
    bool ShowMetrics = false;
    int32_t AdvanceWidth = 0;
    int32_t SlantOffset = 0;
    double SlantAngle = 0;
    bool ShowNodes = false;
    float NodeRadiusOn = 2.0f;
    float NodeRadiusOff = 1.5f;
    bool ShowUnderline = false;
    int32_t UnderlineThickness = 0;
    int32_t UnderlinePosition = 0;
    bool ShowStrikethrough = false;
    int32_t StrikethroughSize = 0;
    int32_t StrikethroughPosition = 0;

    // The defaults for a screen of aCurrentPPI pixels per inch; SlantOffset and
    // SlantAngle keep what they held.
    void InitEx(int32_t aCurrentPPI);
};

// The colours that accompany the drawing options when a run of glyphs is drawn.
struct TDrawColors {
    bool HighlightMarks = false;
    TAlphaColor TextColor = 0xFF000000;
    TAlphaColor HighlightColor = 0xFFFF0000;
    TAlphaColor MarkColor = 0xFF000000;
    TAlphaColor BaseColor = 0xFF000000;
    bool KeepFillColor = true;
};
void InitDrawColors(TDrawColors& aColors);

// ---------------------------------------------------------------------------
// Matrices. Every operation M := M x F puts the new factor on the right, so the
// factor added last is applied to a point first.

void SetIdentityMatrix(TCM& M);
void SetTranslationMatrix(TCM& M, double dx, double dy);
TCM MatrixMultiply(const TCM& A, const TCM& B);
void MatrixTranslate(TCM& M, double dx, double dy);
void MatrixTranslatePoint(TCM& M, const TCoordinatePoint& P);
void MatrixScale(TCM& M, double sx, double sy);
void MatrixScaleUniform(TCM& M, double s);
void MatrixScaleAt(TCM& M, const TCoordinatePoint& C, double sx, double sy);
void MatrixRotate(TCM& M, double a);
void MatrixSkew(TCM& M, double ax, double ay);
TCM ScaleAtMatrix(double sx, double sy, const TCoordinatePoint& C);
TCM RotateAtMatrix(double X, double Y, double a);
// The transformation of an OpenType composite component.
TCM MakeMatrix(double dx, double dy, double xScale, double yScale, double scale01, double scale10);
// Every entry becomes Round(v x 100000) div 100000 (a whole number).
void MatrixRound(TCM& M);
bool MatrixEquals(const TCM& A, const TCM& B);
bool IsIdentityMatrix(const TCM& M);
bool IsStandardFontMatrix(const TCM& M);
// Inline: boxes of placed components map every point.
inline TCoordinatePoint TransformPoint(const TCM& M, const TCoordinatePoint& P)
{
    return {M.M[0][0] * P.X + M.M[0][1] * P.Y + M.M[0][2], M.M[1][0] * P.X + M.M[1][1] * P.Y + M.M[1][2]};
}
TPoint TransformIntPoint(const TCM& M, const TPoint& P);

// ---------------------------------------------------------------------------
// Points and angles.

inline TCoordinatePoint CoordinatePoint(double X, double Y) { return {X, Y}; }
inline TCoordinatePoint PointToCoordinate(const TPoint& P) { return {double(P.X), double(P.Y)}; }
inline TCoordinatePoint MidPoint(const TCoordinatePoint& P1, const TCoordinatePoint& P2) {
    return {(P1.X + P2.X) / 2, (P1.Y + P2.Y) / 2};
}
inline double PointDistance(const TCoordinatePoint& P1, const TCoordinatePoint& P2) {
    const double dx = P1.X - P2.X, dy = P1.Y - P2.Y;
    return std::sqrt(dx * dx + dy * dy);
}
// The same distance as std::hypot computes it; the two may differ in the last bit, so code whose
// results are stored or compared keeps to the one it was written with.
inline double PointHypot(const TCoordinatePoint& P1, const TCoordinatePoint& P2) {
    return std::hypot(P1.X - P2.X, P1.Y - P2.Y);
}
TCoordinatePoint ScalePoint(const TCoordinatePoint& P, double f);
TCoordinatePoint ClampPoint(const TCoordinatePoint& P);
// Radians of P1 -> P2 from the +y axis towards +x, in (-pi/2, 3pi/2].
double PointAngle(const TCoordinatePoint& P1, const TCoordinatePoint& P2);
double IntPointAngle(const TPoint& P1, const TPoint& P2);
// Degrees of P1 -> P2 from the +y axis, in [-180, 180].
double PointAngleDegrees(const TCoordinatePoint& P1, const TCoordinatePoint& P2);
// The change of direction at P1, in (-180, 180].
double TurnAngleDegrees(const TCoordinatePoint& P0, const TCoordinatePoint& P1, const TCoordinatePoint& P2);
double CaretSlopeToItalicAngle(double aRise, double aRun);
void LineSlopeIntercept(const TLineDouble& Line, double& Slope, double& Intercept, bool& Vertical);

// ---------------------------------------------------------------------------
// Rectangles.

inline TDoubleRect DoubleRect(double Left, double Top, double Right, double Bottom) {
    return {Left, Top, Right, Bottom};
}
inline TDoubleRect DoubleRectFromPoint(const TCoordinatePoint& P) { return {P.X, P.Y, P.X, P.Y}; }
inline TCoordinatePoint DoubleRectCenter(const TDoubleRect& R) { return R.CenterPoint(); }
TDoubleRect UnionDoubleRect(const TDoubleRect& A, const TDoubleRect& B);
void DoubleRectIncludePoint(TDoubleRect& R, const TCoordinatePoint& P);
inline void DoubleRectAddPoint(TDoubleRect& R, const TCoordinatePoint& P) { DoubleRectIncludePoint(R, P); }
TDoubleRect BoundsOfFourPoints(const TCoordinatePoint& P0, const TCoordinatePoint& P1,
                               const TCoordinatePoint& P2, const TCoordinatePoint& P3);
bool DoubleRectsIntersect(const TDoubleRect& A, const TDoubleRect& B);
TRect DoubleRectToRect(const TDoubleRect& R);
TRect DoubleRectToOuterRect(const TDoubleRect& R);
inline int32_t RectWidth(const TRect& R) { return R.Right - R.Left; }
inline int32_t RectHeight(const TRect& R) { return R.Bottom - R.Top; }
// The reference point of a position origin (the top is Bottom, the larger y).
TCoordinatePoint RectOriginPoint(const TDoubleRect& R, TBitmapPositionOrigin Origin);
TCoordinatePoint RectOriginPoint(const TDoubleRect& R, TCornerKind aCornerKind);

// ---------------------------------------------------------------------------
// Comparisons and rounding (tolerances inclusive).

// Inline: the geometry asks these millions of times an operation.
inline bool SameValueE7(double a, double b) { return std::fabs(a - b) <= 1e-7; }
inline bool SameValueE4(double a, double b) { return std::fabs(a - b) <= 1e-4; }
inline bool LessOrSameValue(double a, double b) { return a < b || SameValueE7(a, b); }
inline bool GreaterOrSameValue(double a, double b) { return a > b || SameValueE7(a, b); }
inline bool LessThanValue(double a, double b) { return a < b && !SameValueE7(a, b); }
inline bool GreaterThanValue(double a, double b) { return a > b && !SameValueE7(a, b); }
inline bool TCoordinatePoint::IsEqual(const TCoordinatePoint& aCoordinate) const {
    return SameValueE7(X, aCoordinate.X) && SameValueE7(Y, aCoordinate.Y);
}
int32_t CompareF2Dot14(double a, double b);
inline bool GreaterOrEqualF2Dot14(double a, double b) { return CompareF2Dot14(a, b) >= 0; }
inline bool LessOrEqualF2Dot14(double a, double b) { return CompareF2Dot14(a, b) <= 0; }
// Round half to even.
int64_t RoundValue(double x);
// a x b / c rounded half away from zero; -1 when c is 0.
int64_t MulDivRound(int64_t a, int64_t b, int64_t c);
int32_t CompareBoolean(bool a, bool b);
int32_t CompareInt64(int64_t a, int64_t b);
int32_t CompareDouble(double a, double b);

// Ranges of font-table fields.
int32_t ClampUInt16(int64_t v);
int32_t ClampInt16(int64_t v);
inline bool IsInt8Value(int64_t v) { return v >= -128 && v <= 127; }
inline bool IsInt16Value(int64_t v) { return v >= -32768 && v <= 32767; }
inline bool IsUInt16Value(int64_t v) { return v >= 0 && v <= 65535; }
inline bool IsUInt32Value(int64_t v) { return v >= 0 && v <= 4294967295LL; }
bool IsF2Dot14Value(double x);

// Bits of 32-bit flag words; the bit number is taken modulo 32.
inline bool IsBitSet(uint32_t v, int32_t n) { return (v >> (static_cast<uint32_t>(n) & 31u)) & 1u; }
inline uint32_t IncludeBit(uint32_t v, int32_t n) { return v | (1u << (static_cast<uint32_t>(n) & 31u)); }
inline uint32_t ExcludeBit(uint32_t v, int32_t n) { return v & ~(1u << (static_cast<uint32_t>(n) & 31u)); }
inline uint32_t ChangeBit(uint32_t v, int32_t n, bool On) { return On ? IncludeBit(v, n) : ExcludeBit(v, n); }

// OS/2 classes.
int32_t WidthPercentToWidthClass(float p);
double WidthClassToPercent(int32_t c);
int32_t WeightClassToPanoseWeight(int32_t w);

// ---------------------------------------------------------------------------
// Number formats of font files.

double FixedToDouble(uint32_t raw);
uint32_t DoubleToFixed(double x);
inline bool SameFixedValue(const TFixedRec& a, const TFixedRec& b) { return a.Equals(b); }
double F2Dot14ToDouble(uint16_t raw);
uint16_t DoubleToF2Dot14(double x);
// Seconds since 1904-01-01 to a date-time; out-of-range counts give 1904-01-01.
TDateTime LongDateTimeToDateTime(int64_t s);
int64_t DateTimeToLongDateTime(TDateTime d);
TDateTime LocalTimeToUTC(TDateTime d);
TDateTime UTCToLocalTime(TDateTime d);

uint16_t ByteSwapUInt16(uint16_t v);
int16_t ByteSwapInt16(int16_t v);
uint32_t ByteSwapUInt32(uint32_t v);
int32_t ByteSwapInt32(int32_t v);
uint32_t ByteSwapFixed(uint32_t v);
int64_t ByteSwapInt64(int64_t v);

// ---------------------------------------------------------------------------
// Names, styles and texts.

// Family followed by " Italic", " Bold" or " Bold Italic"; unchanged for the
// regular and variable styles.
QString AddSubfamilyStyle(const QString& Family, TFontSubfamilyStyle Style);
// Splits a trailing style word ("Bold Italic", "Bold", "Italic", "Regular") off a
// full name; the blank before it stays with Family. Style is "Regular" when none.
void SplitStyleFromName(const QString& FullName, bool AllowBold, QString& Family, QString& Style);
// Removes Suffix (case-sensitive) from the end of S; an empty Suffix always matches.
bool RemoveTrailingText(QString& S, const QString& Suffix);
// S without Prefix when S starts with it, compared case-insensitively.
QString RemoveLeadingText(const QString& S, const QString& Prefix);
// 'a.001' gives Base 'a' and Number 1; False unless the last three characters
// after a "." form a positive number.
bool SplitNumberSuffix(const QString& S, QString& Base, int32_t& Number);
QString WeightClassToName(int32_t w);
QString RemoveHyphens(const QString& S);
QString MakePostScriptName(const QString& Family, const QString& Style);
// Keeps U+0021..U+007E except the ten PostScript delimiters % ( ) / < > [ ] { }.
QString FilterPostScriptName(const QString& S);
// Runs of blanks and controls become single spaces, non-ASCII characters vanish.
QString NormalizeNameSpaces(const QString& S);
// A name of A..Z a..z 0..9 . _ (spaces become "_"), "_" in front of a leading "."
// or digit, at most 63 characters.
QString MakeValidGlyphName(const QString& Name);
QString MakeValidFileName(const QString& Name);
QString XMLEscape(const QString& S);

// Tokens of the data-file parsers: the text before the first Delimiter, removed
// from S together with the delimiter; all of S when there is none.
QString ExtractToken(QString& S, const QString& Delimiter);
QString ExtractField(QString& S, const QString& Delimiter);
bool SplitAtText(const QString& S, const QString& Delimiter, QString& Left, QString& Right);

// Code points.
// 0..U+D7FF and U+E000..U+10FFFF.
inline bool IsValidCodepoint(int64_t cp) { return (cp >= 0 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0x10FFFF); }
// Outside 0..U+10FFFF, surrogates, U+FDD0..U+FDEF and every U+xxFFFE / U+xxFFFF.
bool IsInvalidCodepoint(int64_t cp);
// No character is excluded.
inline bool IsExcludedCodepoint(int64_t) { return false; }

// ---------------------------------------------------------------------------
// Legacy encodings of font files. The system ANSI code page is Windows-1252.

// One glyph of the standard Macintosh glyph set (the order of 'post' format 1):
// its name, its Unicode value and its Mac OS Roman code (-1 for none).
struct TMacGlyphEntry {
    const char* Name;
    int32_t Unicode;
    int16_t MacCode;
};
constexpr int kMacGlyphCount = 258;
extern const TMacGlyphEntry MacGlyphTable[kMacGlyphCount];

// The Unicode value of an ANSI code (codes above 0xEFFF lose 0xF000 first); -1 for
// anything else.
int32_t AnsiCodeToUnicode(int32_t aCode);
// 0xF000 plus the character's ANSI byte when it converts both ways; -1 otherwise.
int32_t UnicodeToSymbolCode(int32_t aChar);
int32_t MacRomanToUnicode(int32_t aCode);
int32_t UnicodeToMacRoman(int32_t aChar);
// Whole texts in Mac OS Roman; characters without a code take the code of their
// best-fit ANSI byte, and are dropped when that has none either.
QByteArray UnicodeToMacRomanString(const QString& S);
QString MacRomanStringToUnicode(const QByteArray& S);
// The Unicode value of a code of the Adobe Standard Encoding, -1 when unassigned.
int32_t StandardEncodingToUnicode(int32_t aCode);

// ---------------------------------------------------------------------------
// Known tables and the design-axis registry.

// A known SFNT table: its tag (four bytes, trailing spaces included), the
// program's own id (1..101) and an English description.
struct TKnownTable {
    const char* Tag;
    uint8_t Id;
    const char* Description;
};
constexpr int kKnownTableCount = 100;
extern const TKnownTable KnownTableList[kKnownTableCount];

// A design axis the program knows; Official marks the five registered axes.
struct TAxisRecord {
    bool Official;
    const char* Tag;
    const char* Name;
    const char* Description;
};
constexpr int kDesignAxisCount = 39;
extern const TAxisRecord DesignAxisRegistry[kDesignAxisCount];

// The id of the table whose tag equals aTag exactly ('cvt' is not 'cvt '); 0 when
// none.
uint8_t TableIdFromTag(const TTag& aTag);
// True with the axis name when a registry tag equals aTag exactly.
bool AxisNameFromTag(const TTag& aTag, QString& Name);

// ---------------------------------------------------------------------------
// The font engine's exception.

VELLUMITE_DECLARE_EXCEPTION(FontException, Exception);

[[noreturn]] void RaiseFontException(const QString& Msg);
[[noreturn]] void RaiseFontExceptionFmt(const QString& Fmt, std::initializer_list<TVarRec> Args);
[[noreturn]] void RaiseFontExceptionFmt(const QString& Fmt, const TVarRecs& Args);
// A diagnostic hook that does nothing.
inline void FontTraceFmt(const QString&, std::initializer_list<TVarRec>) {}

} // namespace vellumite
