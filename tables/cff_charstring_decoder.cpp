/*
 * Interprets Type 2 charstrings and turns them into cubic contours on the current layer. LoadGlyph
 * sets up the operand stack and the work limits, then Decode alternates between collecting
 * operands and carrying out the operator that follows them, calling itself through CallSubroutine.
 * Drawing operators move CurrentCoordinate and add points to one reusable contour, which goes to
 * the layer when the next move or the end of the glyph closes it. The layer, the pen position and
 * the composite flag are members that LoadGlyph does not reset, so they must be right before it is
 * called.
 */
#include "tables/cff_charstring_decoder.h"

#include <algorithm>
#include <cmath>

#include "platform/read_error.h"
#include "geometry/outline_contours.h"
#include "glyph/outline_elements.h"
#include "tables/cff_font.h"

namespace vellumite {

TCFFCharStrings::TCFFCharStrings(TCFFFont* aParent, TCFFFontEntry* aEntry)
    : TCFFStreamIndex(aParent, aEntry), fBuilding(std::make_unique<TContour>(bcCubicCFF))
{
}

TCFFCharStrings::~TCFFCharStrings() = default;

// Resets the decoding state only; the charstrings held by the base class stay.
void TCFFCharStrings::Clear()
{
    for (double& value : fTransientArray) value = 0;
    fDefaultWidthX = 0;
    fNominalWidthX = 0;
    CurrentCoordinate = TCoordinatePoint::Zero();
    fCurrentContour = nullptr;
    fIsComposite = false;
}

void TCFFCharStrings::LoadFromStream(TStream& aStream)
{
    // The Clear of this class does not call the inherited one, so both are needed to drop the old
    // index and the old state.
    TCFFStreamIndex::Clear();
    Clear();
    TCFFStreamIndex::LoadFromStream(aStream);
}

namespace {

// A charstring or subroutine must be whole: an operand or operator byte that runs past
// its end raises EReadError, and the glyph is not drawn from a guess.
const TNamedShortReadReport kCharStringShortRead("The charstring");

} // namespace

void TCFFCharStrings::LoadGlyph(const uint8_t* aData, int64_t aSize, TCFFSubroutines* aSubroutines)
{
    TCFFOperandStack stack;
    stack.Clear();
    // Both limits are set once per glyph and shared by all nested subroutine calls, so repeated
    // calls cannot renew them.
    fOperatorsLeft = MaxOperators;
    fPointsLeft = MaxPoints;
    fCurrentContour = nullptr;
    TByteCursor bytes(aData, aData + aSize, kCharStringShortRead);
    Decode(bytes, aSubroutines, stack);
    // A charstring that ends without endchar leaves its last contour as it was drawn.
    if (fCurrentContour) AddBuiltContour();
}

// Pushes operands until an operator turns up and returns it. Running out of bytes between two
// tokens gives tt2NoOperator, while running out inside one raises.
TType2Operator TCFFCharStrings::ReadOperator(TByteCursor& aBytes, TCFFOperandStack& aStack)
{
    while (aBytes.Remaining() > 0) {
        const uint8_t b0 = aBytes.U8();
        // Most operands of an outline are small integers of one byte.
        if (b0 >= 32 && b0 <= 246) {
            // Maps 32 to -107, 139 to 0 and 246 to 107.
            aStack.Push(b0 - 139);
            continue;
        }
        // 28 is the one byte below 32 that starts a number. 255 starts a 16.16 fixed-point value
        // here, so it must not reach the integer reader.
        if (b0 == 28 || b0 >= 32) {
            aStack.Push(b0 == 255 ? Fixed1616From(aBytes) : DictIntegerFrom(b0, aBytes));
            continue;
        }
        // 12 is an escape: the operator is named by the byte after it.
        if (b0 == 12) {
            const uint8_t b1 = aBytes.U8();
            if (b1 >= 38)
                RaiseFontExceptionFmt(QStringLiteral("Wrong Type 2 Operator bytes %d %d"), {12, static_cast<int>(b1)});
            return Type2OperatorFromCode(true, b1);
        }
        return Type2OperatorFromCode(false, b0);
    }
    return tt2NoOperator;
}

int32_t TCFFCharStrings::TransientIndex(double aValue) const
{
    const int32_t index = CFFOperandToInt(aValue);
    if (index < 0 || index >= TransientArraySize)
        RaiseFontExceptionFmt(QStringLiteral("Transient array index %d out of range"), {index});
    return index;
}

// Runs one subroutine on the caller's operand stack. aLocal is handed on separately from aCalled,
// so that a global subroutine can still call the local ones of the current font.
void TCFFCharStrings::CallSubroutine(TCFFSubroutines* aCalled, TCFFSubroutines* aLocal, TCFFOperandStack& aStack)
{
    const int32_t bias = aCalled ? aCalled->Bias() : 0;
    // The bias lets short negative operands reach the first subroutines: with a bias of 107, an
    // operand of -100 calls number 7. The sum is made in 64 bits so that a huge operand cannot
    // wrap into the valid range.
    const int64_t index = static_cast<int64_t>(CFFOperandToInt(aStack.Pop())) + bias;
    if (!aCalled || index < 0 || index >= aCalled->Count())
        throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {index}));
    // Holds one nesting level until this method is left, also by an exception, which bounds the
    // recursion between Decode and this method.
    TWorkBudget::TLevel level(aStack.Nesting);
    if (!level)
        RaiseFontExceptionFmt(QStringLiteral("Subroutine stack limit exceeded %d"), {aStack.SubrDepth});
    const TCFFIndexItem item = aCalled->Item(static_cast<int32_t>(index));
    // A reader of its own per call, so that a nested call of the same subroutine
    // does not move the caller's position.
    TByteCursor subroutine(item.Data, item.Data + item.Size, kCharStringShortRead);
    aStack.SubrDepth = aStack.Nesting.Depth();
    Decode(subroutine, aLocal, aStack);
    // The level is still held at this point, so the caller's depth is one less.
    aStack.SubrDepth = aStack.Nesting.Depth() - 1;
}

// Carries out operators until the bytes end or a return is met. The operand stack and its stem
// count belong to the whole glyph and pass through nested calls.
void TCFFCharStrings::Decode(TByteCursor& aBytes, TCFFSubroutines* aSubroutines, TCFFOperandStack& aStack)
{
    bool widthChecked = false;
    TCFFSubroutines* globals = Parent() ? &Parent()->SubrsGlobal() : nullptr;
    while (aBytes.Remaining() > 0) {
        const TType2Operator op = ReadOperator(aBytes, aStack);
        if (op == tt2NoOperator) {
            aStack.Reset();
            return;
        }
        // Bounds the total work: a few subroutines that each call the next several times would
        // otherwise multiply into an enormous run within the permitted depth.
        if (--fOperatorsLeft < 0) RaiseFontException(QStringLiteral("CFF charstring too complex"));
        // The first stack-clearing operator may carry the glyph width in front of its own
        // operands. Most of these operators take an even number, so an odd count reveals the
        // width; hmoveto and vmoveto take one, so there it is a count of two. "50 100 hmoveto"
        // drops 50 and moves by 100. The width itself is not stored.
        if (!widthChecked && IsStackClearingOperator(op)) {
            widthChecked = true;
            if (op == tt2vmoveto || op == tt2hmoveto) {
                if (aStack.Count > 2) RaiseFontException(QStringLiteral("Problem!"));
                if (aStack.Count == 2) aStack.Shift();
            } else if (aStack.Count % 2 == 1) {
                aStack.Shift();
            }
        }
        // References, not copies: adding to x or y moves the pen, and they follow when
        // AppendBezierCurve sets a new position.
        double& x = CurrentCoordinate.X;
        double& y = CurrentCoordinate.Y;
        switch (op) {
        case tt2hstem:
        case tt2vstem:
        case tt2hstemhm:
        case tt2vstemhm:
            // A stem hint is a pair of operands. The hints are not applied, but their number is
            // needed to find the length of a later mask.
            aStack.StemCount += (aStack.Count + 1) / 2;
            aStack.Reset();
            break;
        case tt2hintmask:
        case tt2cntrmask: {
            // Operands still waiting here are vertical stems whose operator was left out, so they
            // have to be counted before the mask is measured.
            aStack.StemCount += (aStack.Count + 1) / 2;
            // One bit per stem, rounded up to whole bytes: 10 stems need 2 bytes. The mask must be
            // skipped, as its bits would otherwise be read as operands and operators.
            if (aStack.MaskByteCount == 0) aStack.MaskByteCount = (aStack.StemCount + 7) / 8;
            aBytes.Skip(std::min<int64_t>(aStack.MaskByteCount, aBytes.Remaining()));
            aStack.Reset();
            break;
        }
        case tt2rmoveto:
            // The old contour has to be closed before the pen moves, because the point added below
            // opens the next one.
            CloseContour();
            x += aStack.Shift();
            y += aStack.Shift();
            AddOnCurvePoint();
            break;
        case tt2hmoveto:
            CloseContour();
            x += aStack.Shift();
            AddOnCurvePoint();
            break;
        case tt2vmoveto:
            CloseContour();
            y += aStack.Shift();
            AddOnCurvePoint();
            break;
        case tt2rlineto:
            while (aStack.Count >= 2) {
                x += aStack.Shift();
                y += aStack.Shift();
                AddOnCurvePoint();
            }
            break;
        case tt2hlineto:
        case tt2vlineto: {
            bool horizontal = op == tt2hlineto;
            // Directions alternate from the one the operator names. An odd count is made even by
            // drawing the first line alone: "10 20 30 hlineto" goes 10 in x, 20 in y and 30 in x.
            if (aStack.Count % 2 == 1) {
                (horizontal ? x : y) += aStack.Shift();
                AddOnCurvePoint();
                horizontal = !horizontal;
            }
            while (aStack.Count >= 2) {
                (horizontal ? x : y) += aStack.Shift();
                AddOnCurvePoint();
                (horizontal ? y : x) += aStack.Shift();
                AddOnCurvePoint();
            }
            break;
        }
        case tt2rrcurveto:
            while (aStack.Count >= 6) {
                // Operands are deltas taken from the bottom of the stack, each point relative to
                // the one before. The braces matter: they fix evaluation from left to right, so x
                // is taken before y, which function arguments would not guarantee.
                const TCoordinatePoint A{x + aStack.Shift(), y + aStack.Shift()};
                const TCoordinatePoint B{A.X + aStack.Shift(), A.Y + aStack.Shift()};
                const TCoordinatePoint C{B.X + aStack.Shift(), B.Y + aStack.Shift()};
                AppendBezierCurve(A, B, C);
            }
            break;
        case tt2hhcurveto:
            // One operand beyond a multiple of four comes first and tilts the start of the first
            // curve. The starting point is already in the contour, so changing y affects only the
            // control point that follows.
            if (aStack.Count % 4 == 1) y += aStack.Shift();
            while (aStack.Count >= 4) {
                const TCoordinatePoint A{x + aStack.Shift(), y};
                const TCoordinatePoint B{A.X + aStack.Shift(), A.Y + aStack.Shift()};
                const TCoordinatePoint C{B.X + aStack.Shift(), B.Y};
                AppendBezierCurve(A, B, C);
            }
            break;
        case tt2vvcurveto:
            // The mirror image of hhcurveto: the extra operand shifts the first control point in
            // x.
            if (aStack.Count % 4 == 1) x += aStack.Shift();
            while (aStack.Count >= 4) {
                const TCoordinatePoint A{x, y + aStack.Shift()};
                const TCoordinatePoint B{A.X + aStack.Shift(), A.Y + aStack.Shift()};
                const TCoordinatePoint C{B.X, B.Y + aStack.Shift()};
                AppendBezierCurve(A, B, C);
            }
            break;
        case tt2hvcurveto:
        case tt2vhcurveto: {
            bool horizontal = op == tt2hvcurveto;
            // Curves alternate between starting horizontal and starting vertical, and each ends
            // along the other axis. A single operand left after the last curve frees its end from
            // that axis: of 9 operands the first curve leaves 5 and the second leaves 1.
            while (aStack.Count >= 4) {
                TCoordinatePoint A, B, C;
                if (horizontal) {
                    A = {x + aStack.Shift(), y};
                    B = {A.X + aStack.Shift(), A.Y + aStack.Shift()};
                    C = {B.X, B.Y + aStack.Shift()};
                    if (aStack.Count == 1) C.X = B.X + aStack.Shift();
                } else {
                    A = {x, y + aStack.Shift()};
                    B = {A.X + aStack.Shift(), A.Y + aStack.Shift()};
                    C = {B.X + aStack.Shift(), B.Y};
                    if (aStack.Count == 1) C.Y = B.Y + aStack.Shift();
                }
                AppendBezierCurve(A, B, C);
                horizontal = !horizontal;
            }
            break;
        }
        case tt2rcurveline:
            // Taking six at a time leaves two for the closing line: 14 operands make two curves
            // and one line.
            while (aStack.Count >= 6) {
                const TCoordinatePoint A{x + aStack.Shift(), y + aStack.Shift()};
                const TCoordinatePoint B{A.X + aStack.Shift(), A.Y + aStack.Shift()};
                const TCoordinatePoint C{B.X + aStack.Shift(), B.Y + aStack.Shift()};
                AppendBezierCurve(A, B, C);
            }
            x += aStack.Shift();
            y += aStack.Shift();
            AddOnCurvePoint();
            break;
        case tt2rlinecurve: {
            // Six operands must remain for the curve, so lines are drawn only while eight or more
            // are there: 10 operands make two lines and one curve.
            while (aStack.Count >= 8) {
                x += aStack.Shift();
                y += aStack.Shift();
                AddOnCurvePoint();
            }
            const TCoordinatePoint A{x + aStack.Shift(), y + aStack.Shift()};
            const TCoordinatePoint B{A.X + aStack.Shift(), A.Y + aStack.Shift()};
            const TCoordinatePoint C{B.X + aStack.Shift(), B.Y + aStack.Shift()};
            AppendBezierCurve(A, B, C);
            break;
        }
        case tt2flex:
            if (aStack.Count >= 12) {
                for (int curve = 0; curve < 2; ++curve) {
                    const TCoordinatePoint A{x + aStack.Shift(), y + aStack.Shift()};
                    const TCoordinatePoint B{A.X + aStack.Shift(), A.Y + aStack.Shift()};
                    const TCoordinatePoint C{B.X + aStack.Shift(), B.Y + aStack.Shift()};
                    AppendBezierCurve(A, B, C);
                }
                // The flex depth that follows the coordinates is dropped; both curves are kept as
                // curves at any size.
                aStack.Shift();
            }
            break;
        case tt2hflex:
            if (aStack.Count >= 7) {
                // Kept because the first curve moves y, while the second must come back to the
                // starting height.
                const double y0 = y;
                TCoordinatePoint A{x + aStack.Shift(), y};
                TCoordinatePoint B{A.X + aStack.Shift(), A.Y + aStack.Shift()};
                TCoordinatePoint C{B.X + aStack.Shift(), B.Y};
                AppendBezierCurve(A, B, C);
                A = {x + aStack.Shift(), y};
                B = {A.X + aStack.Shift(), y0};
                C = {B.X + aStack.Shift(), y0};
                AppendBezierCurve(A, B, C);
            }
            break;
        case tt2hflex1:
            if (aStack.Count >= 9) {
                // The end point returns to this height whatever the vertical deltas add up to.
                const double y0 = y;
                TCoordinatePoint A{x + aStack.Shift(), y + aStack.Shift()};
                TCoordinatePoint B{A.X + aStack.Shift(), A.Y + aStack.Shift()};
                TCoordinatePoint C{B.X + aStack.Shift(), B.Y};
                AppendBezierCurve(A, B, C);
                A = {x + aStack.Shift(), y};
                B = {A.X + aStack.Shift(), A.Y + aStack.Shift()};
                C = {B.X + aStack.Shift(), y0};
                AppendBezierCurve(A, B, C);
            }
            break;
        case tt2flex1:
            if (aStack.Count >= 11) {
                const double x0 = x;
                const double y0 = y;
                TCoordinatePoint A{x + aStack.Shift(), y + aStack.Shift()};
                TCoordinatePoint B{A.X + aStack.Shift(), A.Y + aStack.Shift()};
                TCoordinatePoint C{B.X + aStack.Shift(), B.Y + aStack.Shift()};
                AppendBezierCurve(A, B, C);
                A = {x + aStack.Shift(), y + aStack.Shift()};
                B = {A.X + aStack.Shift(), A.Y + aStack.Shift()};
                const double d = aStack.Shift();
                // The last operand runs along the axis on which the pen has gone further, and the
                // other coordinate returns to its start. From (0, 0) with B at (50, 8) and d of
                // 10, the curve ends at (60, 0).
                if (std::fabs(x0 - B.X) > std::fabs(y0 - B.Y)) C = {B.X + d, y0};
                else C = {x0, B.Y + d};
                AppendBezierCurve(A, B, C);
            }
            break;
        case tt2endchar:
            // Four operands describe an accented character made of two others: the accent's
            // offset, then the codes of base and accent. They are only recorded here; no outline
            // of either part is added.
            if (aStack.Count == 4) {
                fCompositeCharacterCodeAOffsetX = CFFOperandToInt(aStack.Shift());
                fCompositeCharacterCodeAOffsetY = CFFOperandToInt(aStack.Shift());
                fCompositeCharacterCodeB = CFFOperandToInt(aStack.Shift());
                fCompositeCharacterCodeA = CFFOperandToInt(aStack.Shift());
                fIsComposite = true;
            }
            aStack.CheckEmpty(true);
            CloseContour();
            break;
        case tt2callsubr:
            CallSubroutine(aSubroutines, aSubroutines, aStack);
            break;
        case tt2callgsubr:
            // Local subroutines are still passed on, for a callsubr inside the global one.
            CallSubroutine(globals, aSubroutines, aStack);
            break;
        case tt2return:
            // The operands stay on the stack, so a subroutine can leave values for its caller.
            return;
        case tt2abs:
            aStack.Push(std::fabs(aStack.Pop()));
            break;
        case tt2get: {
            const int32_t index = TransientIndex(aStack.Pop());
            aStack.Push(fTransientArray[index]);
            break;
        }
        case tt2put: {
            // The index lies on top of the stack and the value beneath it, so the index has to be
            // popped first.
            const int32_t index = TransientIndex(aStack.Pop());
            fTransientArray[index] = aStack.Pop();
            break;
        }
        case tt2and:
        case tt2or:
        case tt2not:
        case tt2eq:
        case tt2ifelse:
            // Passing over such an operator would leave wrong operands for the drawing that
            // follows, so the glyph is refused.
            RaiseFontException(QStringLiteral("Conditional Operators not implemented yet!"));
        case tt2add:
        case tt2sub:
        case tt2div:
        case tt2neg:
        case tt2drop:
        case tt2random:
        case tt2mul:
        case tt2sqrt:
        case tt2dup:
        case tt2exch:
        case tt2index:
        case tt2roll:
            RaiseFontException(QStringLiteral("Arithmetic Operators not implemented yet!"));
        case tt2dotsection:
        case tt2Reserved:
        case tt2NoOperator:
            break;
        }
    }
}

// Opens a contour on the first point that needs one. A non-null fCurrentContour means that a
// contour is open, and it then points to fBuilding.
void TCFFCharStrings::EnsureContour()
{
    if (fCurrentContour) return;
    if (!fLayer) RaiseFontException(QStringLiteral("CFF - no outline to decode into"));
    fBuilding->Clear();
    fCurrentContour = fBuilding.get();
}

void TCFFCharStrings::AddBuiltContour()
{
    // Ends the open state, so the next point clears fBuilding and starts afresh. fLayer was
    // checked when the contour was opened.
    fCurrentContour = nullptr;
    fLayer->AddPath(bcCubicCFF)->Contour().Assign(*fBuilding);
}

// Called before points are added, so a glyph over the limit raises without growing the contour
// further.
void TCFFCharStrings::CountPoints(int64_t aCount)
{
    fPointsLeft -= aCount;
    if (fPointsLeft < 0) RaiseFontException(QStringLiteral("CFF charstring too complex"));
}

void TCFFCharStrings::AddOnCurvePoint()
{
    CountPoints(1);
    EnsureContour();
    fCurrentContour->AddNewCoordinatePoint(CurrentCoordinate, true);
}

void TCFFCharStrings::AppendBezierCurve(const TCoordinatePoint& A, const TCoordinatePoint& B,
                                        const TCoordinatePoint& C)
{
    CountPoints(3);
    EnsureContour();
    fCurrentContour->AddNewCoordinatePoint(A, false);
    fCurrentContour->AddNewCoordinatePoint(B, false);
    // Only the end point lies on the curve; A and B are its control points.
    fCurrentContour->AddNewCoordinatePoint(C, true);
    CurrentCoordinate = C;
}

void TCFFCharStrings::CloseContour()
{
    if (!fCurrentContour) return;
    // Contours close by themselves, so a last point drawn back onto the first would be there
    // twice.
    fCurrentContour->DeleteLastPointIfEqualToFirst();
    // The matrix changes the finished points but not CurrentCoordinate, so the next relative move
    // continues in charstring units.
    if (Entry() && !IsIdentityMatrix(Entry()->Matrix2)) fCurrentContour->TransMatrix(Entry()->Matrix2);
    AddBuiltContour();
}

} // namespace vellumite
