// The two kinds of outline element: paths and components.

#include "glyph/outline_elements.h"

#include "fontdata/stream_helper.h"
#include "platform/format.h"
#include "platform/numeric.h"

namespace vellumite {

// --- expansion guard ---------------------------------------------------------

namespace {
thread_local int32_t gExpansionDepth = 0;
thread_local int32_t gExpansionCount = 0;  // under the current outermost expansion
} // namespace

TComponentExpansion::TComponentExpansion(TCustomGlyphContainer* aGlyph) {
    if (gExpansionDepth == 0) gExpansionCount = 0;
    if (!aGlyph || aGlyph->fExpanding || gExpansionDepth >= MaxDepth) return;
    if (++gExpansionCount > MaxExpansions) return;
    fGlyph = aGlyph;
    fGlyph->fExpanding = true;
    ++gExpansionDepth;
}

TComponentExpansion::~TComponentExpansion() {
    if (!fGlyph) return;
    fGlyph->fExpanding = false;
    --gExpansionDepth;
}

// --- the element base ----------------------------------------------------------

void TOutlineElement::MoveElement(double aX, double aY) {
    TCM m;
    SetTranslationMatrix(m, aX, aY);
    TransMatrix(m);
}

// The two element classes are final and each answers its own type, so the type
// decides the class: outline passes ask this for every element.
TOutlinePath* TOutlineElement::AsPath() {
    return GetElementType() == etPath ? static_cast<TOutlinePath*>(this) : nullptr;
}
const TOutlinePath* TOutlineElement::AsPath() const {
    return GetElementType() == etPath ? static_cast<const TOutlinePath*>(this) : nullptr;
}
TOutlineComponent* TOutlineElement::AsComponent() {
    return GetElementType() == etComponent ? static_cast<TOutlineComponent*>(this) : nullptr;
}
const TOutlineComponent* TOutlineElement::AsComponent() const {
    return GetElementType() == etComponent ? static_cast<const TOutlineComponent*>(this) : nullptr;
}

void TOutlineElement::NotifyChange() {
    if (fParent) fParent->NotifyChange();
}

TBaseLayer* TOutlineElement::GetLayer() const { return fParent ? fParent->GetLayer() : nullptr; }

// --- paths ---------------------------------------------------------------------

TOutlinePath::TOutlinePath(TOutlineElements* aParent, TBezierCurve aBezierCurve)
    : TOutlineElement(aParent), fContour(aBezierCurve) {}

void TOutlinePath::LoadFromStream(TStream& aStream) {
    // The generation of the record that carries the closed flag.
    fContour.LoadFromProjectStream(aStream, 10);
    NotifyChange();
}

void TOutlinePath::SaveToStream(TStream& aStream) const { fContour.SaveToProjectStream(aStream); }

void TOutlinePath::SaveToStreamUniversal(TStream& aStream) const {
    TStreamHelper(aStream).WriteByte(etPath);
    fContour.SaveToProjectStream(aStream);
}

namespace {

const TTrueTypePoint& PointAt(const TContour& aContour, int32_t aIndex) { return aContour.RealPoint(aIndex); }

} // namespace

void TOutlinePath::ExportToUFO(QStringList& aOutput) const {
    const TContour& c = fContour;
    aOutput.append(QStringLiteral("    <contour>"));
    const bool cubic = c.BezierCurve() == bcCubicCFF;
    for (int32_t i = 0; i < c.Count(); ++i) {
        const TTrueTypePoint& p = PointAt(c, i);
        QString type;
        if (i == 0 && !c.Closed() && p.OnCurve)
            // An open contour starts with a move; it has no closing segment.
            type = QStringLiteral(" type=\"move\"");
        else if (!p.OnCurve)
            type.clear();
        else if (PointAt(c, i - 1).OnCurve)
            type = QStringLiteral(" type=\"line\"");
        else
            type = cubic ? QStringLiteral(" type=\"curve\"") : QStringLiteral(" type=\"qcurve\"");
        aOutput.append(Format(QStringLiteral("      <point x=\"%d\" y=\"%d\"%s/>"),
                              {static_cast<long long>(Round(p.Coordinate.X)),
                               static_cast<long long>(Round(p.Coordinate.Y)), type}));
    }
    aOutput.append(QStringLiteral("    </contour>"));
}

void TOutlinePath::CopyDecomposed(TOutlineElements& aDest) const {
    aDest.AddPath(fContour.BezierCurve())->Contour().Assign(fContour);
}

void TOutlinePath::CopyDecomposed(TOutlineContours& aDest) const { aDest.AddDuplicateFrom(fContour); }

void TOutlinePath::AddFlattened(TOutlineElements& aDest, const TCM& aMatrix) const {
    TContour& copy = aDest.AddPath(fContour.BezierCurve())->Contour();
    copy.Assign(fContour);
    copy.TransMatrixComplete(aMatrix);
}

void TOutlinePath::TransMatrix(const TCM& aMatrix) {
    fContour.TransMatrixComplete(aMatrix);
    NotifyChange();
}

void TOutlinePath::SetBezierCurve(TBezierCurve aBezierCurve, double aTolerance) {
    fContour.SetBezierCurve(aBezierCurve, aTolerance);
    NotifyChange();
}

void TOutlinePath::OptimizeContour(double aTolerance) {
    fContour.OptimizeContour(aTolerance, true);
    NotifyChange();
}

void TOutlinePath::ChangeContourDirection() {
    fContour.ChangeDirection();
    NotifyChange();
}

void TOutlinePath::RoundCoordinates() {
    fContour.RoundCoordinates();
    NotifyChange();
}

void TOutlinePath::ToggleOpenContour() { fContour.ToggleOpenContour(); }

void TOutlinePath::AddToPath(TPathData& aPathData, const TOutlineDrawOptions& aOutlineDrawOptions,
                             const TCM& aMatrix) const {
    const TContour& c = fContour;
    const int32_t n = c.Count();
    if (n == 0) return;
    auto device = [&](const TCoordinatePoint& p) { return TransformToPointF(p, aMatrix); };
    auto at = [&](int32_t i) -> const TTrueTypePoint& { return PointAt(c, i); };
    if (n == 1) {
        aPathData.MoveTo(device(at(0).Coordinate));
        aPathData.LineTo(device(at(0).Coordinate));
    } else if (c.BezierCurve() == bcQuadraticTTF) {
        // Walks the ring backwards from the chosen start.
        TCoordinatePoint start;
        int32_t k;
        if (at(n - 1).OnCurve) {
            start = at(n - 1).Coordinate;
            k = n - 2;
        } else {
            start = at(0).OnCurve ? at(0).Coordinate : MidPoint(at(0).Coordinate, at(n - 1).Coordinate);
            k = n - 1;
        }
        aPathData.MoveTo(device(start));
        while (k >= 0) {
            const TTrueTypePoint& p = at(k);
            if (p.OnCurve) {
                aPathData.LineTo(device(p.Coordinate));
                k -= 1;
                continue;
            }
            const TTrueTypePoint& q = at(k - 1);
            if (q.OnCurve) {
                aPathData.QuadCurveTo(device(p.Coordinate), device(q.Coordinate));
                k -= 2;
            } else {
                aPathData.QuadCurveTo(device(p.Coordinate), device(MidPoint(p.Coordinate, q.Coordinate)));
                k -= 1;
            }
        }
    } else {
        int32_t k;
        TCoordinatePoint start;
        if (at(0).OnCurve) {
            start = at(0).Coordinate;
            k = 1;
        } else if (at(1).OnCurve) {
            start = at(1).Coordinate;
            k = 2;
        } else {
            start = at(n - 1).Coordinate;
            k = 0;
        }
        aPathData.MoveTo(device(start));
        while (k < n) {
            const TTrueTypePoint& p = at(k);
            if (p.OnCurve) {
                aPathData.LineTo(device(p.Coordinate));
                k += 1;
            } else {
                aPathData.CurveTo(device(p.Coordinate), device(at(k + 1).Coordinate),
                                  device(at(k + 2).Coordinate));
                k += 3;
            }
        }
    }
    if (!(aOutlineDrawOptions.GlyphOutlineMode == gomFMX_OpenContours && !c.Closed())) aPathData.ClosePath();
}

bool TOutlinePath::ElementInContour(const TContour& aContour) const { return fContour.InContour(aContour); }

TContour* TOutlinePath::PointInElement(const TCoordinatePoint& aPoint, double aMargin) const {
    return fContour.PointInContour(aPoint, aMargin) ? &fContour : nullptr;
}

bool TOutlinePath::IntersectsWithContour(const TContour& aContour, TCoordinateList* aIntersectingPoints) const {
    return fContour.OverlapsWithContourInternaly(aContour, true, aIntersectingPoints, nullptr);
}

bool TOutlinePath::IntersectsWithElement(const TOutlineElement& aElement, TCoordinateList* aPoints) const {
    return aElement.IntersectsWithContour(fContour, aPoints);
}

bool TOutlinePath::CompatibleBasic(const TOutlineElement& aElement) const {
    const TOutlinePath* other = aElement.AsPath();
    return other && other->Contour().Count() == fContour.Count();
}

bool TOutlinePath::IsEmpty() const { return fContour.Count() == 0; }
bool TOutlinePath::IsInvalid() const { return fContour.Count() == 0; }
TDoubleRect TOutlinePath::VisualBoundingBox() const { return fContour.CalculateVisualBoundingBox(); }

bool TOutlinePath::IsEqual(const TOutlineElement& aElement) const {
    const TOutlinePath* other = aElement.AsPath();
    return other && fContour.Equals(other->Contour());
}

bool TOutlinePath::OutOfBounds() const { return fContour.OutOfBounds(); }

// --- components ----------------------------------------------------------------

TOutlineComponent::TOutlineComponent(TOutlineElements* aParent)
    : TOutlineElement(aParent), fCompositeMember() {}

TOutlineComponent::~TOutlineComponent() = default;

void TOutlineComponent::CreateDecomposed() {
    auto decomposed = std::make_unique<TOutlineElements>(fParent ? fParent->Parent() : nullptr);
    // Hit and crossing tests do not depend on the direction: the cache is not reversed.
    TOutlineContours contours;
    fCompositeMember.AppendPlacedContours(contours, GetLayer(), false);
    decomposed->AddContours(contours);
    fDecomposed = std::move(decomposed);
}

void TOutlineComponent::FreeDecomposed() { fDecomposed.reset(); }

void TOutlineComponent::LoadFromStream(TStream& aStream) {
    const int32_t index = fCompositeMember.LoadFromStreamEx(aStream);
    TCustomFontContainer* font = fParent ? fParent->OwningFont() : nullptr;
    if (!font) return;
    if (!font->ValidGlyphId(index)) throw EArgumentOutOfRangeException("Argument out of range");
    fCompositeMember.fGlyph = font->GetGlyph(index);
}

void TOutlineComponent::SaveToStream(TStream& aStream) const { fCompositeMember.SaveToStreamEx(aStream); }

void TOutlineComponent::SaveToStreamUniversal(TStream& aStream) const {
    TStreamHelper(aStream).WriteByte(etComponent);
    fCompositeMember.SaveToStreamUniversal(aStream);
}

void TOutlineComponent::ExportToUFO(QStringList& aOutput) const {
    const TCompositeMember& m = fCompositeMember;
    QString attributes;
    auto addGeneral = [&](const char* aFormat, double aValue) {
        attributes = Format(QString::fromLatin1(aFormat), {attributes, aValue});
    };
    if (std::fabs(m.xScale - 1) > 1e-7) addGeneral("%s xScale=\"%g\"", m.xScale);
    if (std::fabs(m.scale01) > 1e-7) addGeneral("%s xyScale=\"%g\"", m.scale01);
    if (std::fabs(m.scale10) > 1e-7) addGeneral("%s yxScale=\"%g\"", m.scale10);
    if (std::fabs(m.yScale - 1) > 1e-7) addGeneral("%s yScale=\"%g\"", m.yScale);
    const long long x = Round(m.offsetX);
    const long long y = Round(m.offsetY);
    if (x != 0) attributes = Format(QStringLiteral("%s xOffset=\"%d\""), {attributes, x});
    if (y != 0) attributes = Format(QStringLiteral("%s yOffset=\"%d\""), {attributes, y});
    const QString name = m.fGlyph ? XMLEscape(m.fGlyph->GetName()) : QString();
    aOutput.append(Format(QStringLiteral("  <component base=\"%s\"%s/>"), {name, attributes}));
}

void TOutlineComponent::DecomposeToContours(TOutlineContours& aDest) const {
    fCompositeMember.ConvertCompositeIndexToSimpleEx(aDest, GetLayer());
}

void TOutlineComponent::CopyDecomposed(TOutlineElements& aDest) const {
    TOutlineContours contours;
    DecomposeToContours(contours);
    aDest.AddContours(contours);
}

void TOutlineComponent::CopyDecomposed(TOutlineContours& aDest) const { DecomposeToContours(aDest); }

void TOutlineComponent::AddFlattened(TOutlineElements& aDest, const TCM& aMatrix) const {
    const TCompositeMember& m = fCompositeMember;
    const TCM matrix = MatrixMultiply(aMatrix, m.GetMatrix());
    TComponentExpansion expansion(m.fGlyph);
    if (!expansion.Allowed()) return;
    std::unique_ptr<TCustomLayerInstance> instance = m.fGlyph->InstanceNeededEx(GetLayer());
    TOutlineElements* elements = instance ? instance->Elements() : nullptr;
    if (elements && elements->OutlineComponents().Count() > 0) {
        elements->AddFlattened(aDest, matrix);
        return;
    }
    TOutlineComponent* component = aDest.AddComponent();
    component->Component().SetMatrix(matrix);
    component->Component().SetGlyph(m.fGlyph);
}

void TOutlineComponent::TransMatrix(const TCM& aMatrix) { fCompositeMember.TransMatrix(aMatrix); }

void TOutlineComponent::ChangeContourDirection() {
    fCompositeMember.OppositeDirection = !fCompositeMember.OppositeDirection;
}

void TOutlineComponent::RoundCoordinates() { fCompositeMember.RoundOffset(); }

void TOutlineComponent::AddToPath(TPathData& aPathData, const TOutlineDrawOptions& aOutlineDrawOptions,
                                  const TCM& aMatrix) const {
    // The placed contours, reversed when the member says so, drawn like paths.
    TOutlineElements placed(fParent ? fParent->Parent() : nullptr);
    CopyDecomposed(placed);
    placed.AddToPath(aPathData, aOutlineDrawOptions, aMatrix);
}

bool TOutlineComponent::ElementInContour(const TContour& aContour) const {
    return fDecomposed && fDecomposed->ElementsInContour(aContour, nullptr, true);
}

TContour* TOutlineComponent::PointInElement(const TCoordinatePoint& aPoint, double aMargin) const {
    if (!fDecomposed) return nullptr;
    TElementSelection selection;
    if (!fDecomposed->ElementsAtPos(aPoint, aMargin, selection, {etPath, etComponent})) return nullptr;
    TOutlinePath* path = nullptr;
    if (!fDecomposed->ElementAsPath(selection[0].ElementIndex, path)) return nullptr;
    return &path->Contour();
}

bool TOutlineComponent::IntersectsWithContour(const TContour& aContour,
                                              TCoordinateList* aIntersectingPoints) const {
    return fDecomposed && fDecomposed->IntersectsWithContour(aContour, aIntersectingPoints);
}

bool TOutlineComponent::IntersectsWithElement(const TOutlineElement& aElement, TCoordinateList* aPoints) const {
    return fDecomposed && fDecomposed->IntersectsWithElement(aElement, aPoints);
}

bool TOutlineComponent::CompatibleBasic(const TOutlineElement& aElement) const {
    const TOutlineComponent* other = aElement.AsComponent();
    return other && other->Component().fGlyph == fCompositeMember.fGlyph;
}

bool TOutlineComponent::IsEmpty() const {
    TCustomGlyphContainer* glyph = fCompositeMember.fGlyph;
    TOutlineElements* main = glyph ? glyph->MainOutlineElements() : nullptr;
    return main && main->GlyphType() == gtEmpty;
}

bool TOutlineComponent::IsInvalid() const { return fCompositeMember.fGlyph == nullptr; }

TDoubleRect TOutlineComponent::VisualBoundingBox() const {
    TOutlineContours contours;
    DecomposeToContours(contours);
    return contours.CalculateContourVisualBoundings();
}

bool TOutlineComponent::IsEqual(const TOutlineElement& aElement) const {
    const TOutlineComponent* other = aElement.AsComponent();
    return other && fCompositeMember.Equals(other->Component());
}

bool TOutlineComponent::OutOfBounds() const { return fCompositeMember.OutOfBounds(); }

} // namespace vellumite
