/*
 * Reads and writes the Top, Font and Private DICTs of a CFF font. Reading gathers operands on a
 * stack until an operator byte arrives; ProcessOperator then takes them off and stores the result
 * in the font entry, which is the state shared by all the classes here. A Private DICT is read as
 * soon as its operator is met, while the other table offsets are only noted and followed once the
 * whole Top DICT is read. Writing leaves out many values that equal the format's defaults, and
 * works out offsets from the sizes of parts that must already be prepared.
 */
#include "tables/cff_dicts.h"

#include <cmath>

#include "fontdata/stream_helper.h"
#include "foundation/sub_stream.h"
#include "tables/cff_charsets.h"
#include "tables/cff_charstring_decoder.h"
#include "tables/cff_font.h"

namespace vellumite {

namespace {

// Positions aStream at an offset read from a DICT, refusing one outside the data.
void SeekToOffset(TStream& aStream, int64_t aOffset, const char* aWhat)
{
    // An offset equal to the size passes: it is a valid position, just one with nothing left to
    // read.
    if (aOffset < 0 || aOffset > aStream.Size())
        RaiseFontExceptionFmt(QStringLiteral("CFF %s offset %d lies outside its data"), {aWhat, aOffset});
    aStream.SetPosition(aOffset);
}

// Pushes the number whose first byte b0 was read; false when b0 starts none.
bool ReadDictNumber(uint8_t b0, TStream& aDictStream, TCFFOperandStack& aStack)
{
    // 30 starts a real, 28 and 29 start integers of fixed length, and 32 to 254 start the short
    // integers. What is left (0 to 27, 31 and 255) is no number, so the caller treats the byte as
    // an operator.
    if (b0 == 30) {
        aStack.Push(ReadDictReal(aDictStream));
        return true;
    }
    if (b0 == 28 || b0 == 29 || (b0 >= 32 && b0 <= 254)) {
        aStack.Push(ReadDictInteger(b0, aDictStream));
        return true;
    }
    return false;
}

void WriteOperator(TStream& aStream, const TCFFOperatorCode& aCode)
{
    // Two-byte operators start with the escape byte 12, the same byte both ReadOperator methods
    // test for.
    TStreamHelper helper(aStream);
    if (aCode.Escaped) helper.WriteUInt8(12);
    helper.WriteUInt8(aCode.Code);
}

} // namespace

// ---------------------------------------------------------------------------
// Top DICT

TCFFTopDictOperator TCFFTopDICT::ReadOperator(TStream& aDictStream, TCFFOperandStack& aStack)
{
    // Returns the next operator with its operands left on aStack for ProcessOperator. The stack is
    // reset first so that operands one operator did not use cannot be taken for those of the next.
    aStack.Reset();
    TStreamHelper helper(aDictStream);
    while (aDictStream.Position() < aDictStream.Size()) {
        const uint8_t b0 = helper.ReadUInt8();
        if (ReadDictNumber(b0, aDictStream, aStack)) continue;
        if (b0 == 12) {
            const uint8_t b1 = helper.ReadUInt8();
            const TCFFTopDictOperator op = TopDictOperatorFromCode(true, b1);
            // An unknown escaped operator raises, whereas an unknown single byte below is
            // tolerated.
            if (op == tdoUnknown)
                RaiseFontExceptionFmt(QStringLiteral("Wrong DICT bytes %d %d"), {12, static_cast<int>(b1)});
            return op;
        }
        const TCFFTopDictOperator op = TopDictOperatorFromCode(false, b0);
        if (op != tdoUnknown) return op;
        // Any other single byte is passed over; the operands before it stay.
    }
    // The data ended without an operator, so the operands gathered since the last one belong to
    // nothing and are dropped.
    aStack.Reset();
    return tdoNoOperator;
}

void TCFFTopDICT::ProcessOperator(TCFFTopDictOperator aOperator, TStream& aStream, TCFFOperandStack& aStack)
{
    // The entry is used without a null check, so the DICT must have been created with one.
    TCFFFontEntry& entry = *Entry();
    // Each call takes the next operand in the order the DICT holds them. Operators with several
    // operands therefore read them in separate statements, and reordering those statements would
    // swap the values.
    auto integer = [&] { return CFFOperandToInt(aStack.Shift()); };
    switch (aOperator) {
    case tdoVersion:
        entry.SetVersion(Parent()->GetStringBySID(integer()));
        break;
    // Kept so that a font read and written again keeps its names and box.
    case tdoCopyright:
        entry.SetCopyright(Parent()->GetStringBySID(integer()));
        break;
    case tdoFullName:
        entry.SetFullFontName(Parent()->GetStringBySID(integer()));
        break;
    case tdoFamilyName:
        entry.SetFamilyName(Parent()->GetStringBySID(integer()));
        break;
    case tdoWeight:
        entry.SetWeight(Parent()->GetStringBySID(integer()));
        break;
    // The operands are xMin, yMin, xMax, yMax. Font coordinates grow upwards, so Top receives the
    // lower edge and Bottom the upper one; WriteDict relies on this when it requires Bottom > Top.
    case tdoFontBBox: {
        TRect box;
        box.Left = integer();
        box.Top = integer();
        box.Right = integer();
        box.Bottom = integer();
        entry.SetFontBBox(box);
        break;
    }
    case tdoUnderlinePosition:
        entry.SetUnderlinePosition(integer());
        break;
    case tdoUnderlineThickness:
        entry.SetUnderlineThickness(integer());
        break;
    case tdoCharstringType:
        entry.SetCharStringType(integer());
        break;
    // The operands come as a b c d tx ty and are stored transposed: a, c, tx in the first row and
    // b, d, ty in the second. The four linear terms are then multiplied by the units per em, so
    // 0.001 in a font of 1000 units becomes 1. WriteDict reverses both steps.
    case tdoFontMatrix: {
        double v[6];
        for (double& value : v) value = aStack.Shift();
        TCM m = TCM::Identity();
        m.M[0][0] = v[0];
        m.M[0][1] = v[2];
        m.M[0][2] = v[4];
        m.M[1][0] = v[1];
        m.M[1][1] = v[3];
        m.M[1][2] = v[5];
        const double unitsPerEm = Parent()->UnitsPerEm();
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col) m.M[row][col] *= unitsPerEm;
        // Damaged operands can give infinities, NaN or huge numbers; these become 0 before
        // MatrixRound sees them.
        for (auto& row : m.M)
            for (double& value : row)
                if (!std::isfinite(value) || std::fabs(value) > 1e9) value = 0;
        MatrixRound(m);
        entry.Matrix2 = m;
        break;
    }
    case tdocharset:
        fOffsetCharSet = integer();
        break;
    case tdoCharStrings:
        fOffsetCharStrings = integer();
        break;
    // The size comes before the offset. A size of 0 means there is no Private DICT, and the sum is
    // formed in 64 bits so that two large operands cannot wrap round and pass the range check.
    case tdoPrivate: {
        const int32_t size = integer();
        const int32_t offset = integer();
        if (size == 0) break;
        if (size < 0 || offset < 0 || static_cast<int64_t>(offset) + size > aStream.Size())
            RaiseFontExceptionFmt(QStringLiteral("CFF Private DICT (offset %d, size %d) lies outside its data"),
                                  {offset, size});
        TSubStream window(aStream, offset, size);
        // The Private DICT reader takes aStream's position as the start of the DICT and counts the
        // Subrs offset from it, so this must come before LoadFromStream. The reader object is
        // temporary: what it finds is kept in the entry.
        aStream.SetPosition(offset);
        TCFFPrivateDICT(Parent(), Entry()).LoadFromStream(aStream, window);
        break;
    }
    // ROS has to come before FDArray and FDSelect in the DICT, because those two raise unless the
    // entry is already marked as a CID font.
    case tdoROS:
        if (!entry.IsFontDict()) entry.SetIsCIDFont(true);
        break;
    case tdoFDArray:
    case tdoFDSelect:
        if (entry.IsFontDict()) break;  // a Font DICT of a CID font has neither
        if (!entry.IsCIDFont())
            throw Exception(QStringLiteral("CFF font not marked containing CID data, yet an FDSelect operator exists"));
        (aOperator == tdoFDArray ? fOffsetFDArray : fOffsetFDSelect) = integer();
        break;
    default:
        break;
    }
}

// aStream is the data that the offsets count from, aDictStream the bytes of this DICT alone.
// Sub-tables wait until the loop is over, so they load in a fixed order however the DICT orders
// its operators, and with the entry's settings complete. A Font DICT loads none of them.
void TCFFTopDICT::LoadFromStream(TStream& aStream, TStream& aDictStream)
{
    TCFFOperandStack stack;
    stack.Clear();
    aDictStream.SetPosition(0);
    while (aDictStream.Position() < aDictStream.Size()) {
        const TCFFTopDictOperator op = ReadOperator(aDictStream, stack);
        // ProcessOperator may move aStream to read a Private DICT. Saving and restoring the
        // position lets the loop go on at the next operator even if the two streams are connected.
        const int64_t position = aDictStream.Position();
        ProcessOperator(op, aStream, stack);
        aDictStream.SetPosition(position);
    }
    if (!Entry()->IsFontDict()) LoadSubTables(aStream);
}

// An offset of zero or less counts as an absent table and is skipped without an error; one past
// the end of the data raises in SeekToOffset.
void TCFFTopDICT::LoadSubTables(TStream& aStream)
{
    TCFFFontEntry& entry = *Entry();
    if (fOffsetCharStrings > 0) {
        SeekToOffset(aStream, fOffsetCharStrings, "CharStrings");
        entry.CharStrings().LoadFromStream(aStream);
    }
    if (fOffsetFDArray > 0) {
        SeekToOffset(aStream, fOffsetFDArray, "FDArray");
        entry.FDArray().LoadFromStream(aStream);
    }
    if (fOffsetFDSelect > 0) {
        SeekToOffset(aStream, fOffsetFDSelect, "FDSelect");
        entry.FDSelect().LoadFromStream(aStream);
    }
    // The predefined charsets (offsets 0, 1 and 2) are not read.
    if (fOffsetCharSet > 2) {
        SeekToOffset(aStream, fOffsetCharSet, "charset");
        entry.CharSet().LoadFromStream(aStream);
    }
}

// Writes the operators in a fixed order with the offsets last, because their values depend on how
// many bytes the DICT has taken before them. aAssumedOffset stands for the bytes ahead of the
// tables that are not counted here. The three offsets are also kept in the vOffset fields.
void TCFFTopDICT::WriteDict(TStream& aStream, int32_t aAssumedOffset)
{
    TCFFFontEntry& entry = *Entry();
    TCFFFont& font = *Parent();
    const struct {
        QString Text;
        TCFFTopDictOperator Operator;
    } strings[] = {{entry.Version(), tdoVersion},
                   {entry.Copyright(), tdoCopyright},
                   {entry.FullFontName(), tdoFullName},
                   {entry.FamilyName(), tdoFamilyName},
                   {entry.Weight(), tdoWeight}};
    for (const auto& item : strings) {
        // A name that is empty after its spaces are normalized gets neither a string ID nor an
        // operator.
        const QString text = NormalizeNameSpaces(item.Text);
        if (text.isEmpty()) continue;
        WriteDictInteger(aStream, font.SetStringBySID(text));
        WriteOperator(aStream, TopDictOperatorCode(item.Operator));
    }
    // -100 and, below, 50 are the defaults the CFF format gives these operators, so a reader
    // restores them when they are left out.
    if (entry.UnderlinePosition() != -100) {
        WriteDictInteger(aStream, entry.UnderlinePosition());
        WriteOperator(aStream, TopDictOperatorCode(tdoUnderlinePosition));
    }
    if (entry.UnderlineThickness() != 50) {
        WriteDictInteger(aStream, entry.UnderlineThickness());
        WriteOperator(aStream, TopDictOperatorCode(tdoUnderlineThickness));
    }
    const TRect box = entry.FontBBox();
    // An empty or inverted box is left out rather than written.
    if (box.Right > box.Left && box.Bottom > box.Top) {
        for (const int32_t v : {box.Left, box.Top, box.Right, box.Bottom}) WriteDictInteger(aStream, v);
        WriteOperator(aStream, TopDictOperatorCode(tdoFontBBox));
    }
    // A font that was read holds the glyph transform; its FontMatrix is that transform
    // without the units per em.
    TCM m = entry.Matrix2;
    if (entry.Loaded() && font.UnitsPerEm() > 0)
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col) m.M[row][col] /= font.UnitsPerEm();
    if (!IsStandardFontMatrix(m)) {
        // Column by column, which gives back the a b c d tx ty order that ProcessOperator reads.
        for (const double v : {m.M[0][0], m.M[1][0], m.M[0][1], m.M[1][1], m.M[0][2], m.M[1][2]})
            WriteDictReal(aStream, v);
        WriteOperator(aStream, TopDictOperatorCode(tdoFontMatrix));
    }

    // The offsets, from the size classes of the operands that still follow.
    const TCFFFontSaveStreams* shared = font.SaveStreams();
    // The sizes are taken as they stand now, so the strings, global subroutines, charset,
    // charstrings and Private DICT must have reached their final size before this runs. Save
    // streams that do not exist count as 0.
    const int64_t S = shared ? shared->NonStdStringStream().Size() : 0;
    const int64_t G = shared ? shared->SubrsGlobalStream().Size() : 0;
    const TCFFFontEntrySaveStreams* own = entry.SaveStreams();
    const int64_t C = own ? own->CharSetStream().Size() : 0;
    const int64_t K = entry.CharStringsSize();
    const int64_t P = own ? own->PrivateDictStream().Size() : 0;
    const int64_t D0 = aStream.Position();
    const int64_t e0 = aAssumedOffset + S + G + D0 + 30;
    const int64_t w1 = e0 > 1131 ? 6 : 3;
    const int64_t e1 = e0 + C;
    const int64_t w2 = e1 > 1131 ? 6 : 3;
    const int64_t e2 = e1 + K;
    const int64_t w3 = e2 > 1131 ? 6 : 3;
    const int64_t w4 = P <= 107 ? 1 : (P <= 1131 ? 2 : 5);
    const int64_t charset = aAssumedOffset + S + G + 5 + D0 + w1 + w2 + w3 + w4;
    // Tested in 64 bits before the casts below. The Private DICT lies furthest back, so its offset
    // covers the other two.
    if (charset + C + K > 0x7FFFFFFF) RaiseFontException(QStringLiteral("CFF data too large"));
    // The charset, the CharStrings and the Private DICT are expected to follow each other without
    // gaps. With the charset at 2000, C = 300 and K = 5000, the CharStrings start at 2300 and the
    // Private DICT at 7300. Writing them in another order, or with padding, would make these
    // offsets point at the wrong bytes.
    vOffsetCharset = static_cast<int32_t>(charset);
    vOffsetCharStrings = static_cast<int32_t>(charset + C);
    vOffsetPrivate = static_cast<int32_t>(charset + C + K);
    WriteDictInteger(aStream, vOffsetCharset);
    WriteOperator(aStream, TopDictOperatorCode(tdocharset));
    WriteDictInteger(aStream, vOffsetCharStrings);
    WriteOperator(aStream, TopDictOperatorCode(tdoCharStrings));
    // Size first, then offset, as ProcessOperator expects them.
    WriteDictInteger(aStream, static_cast<int32_t>(P));
    WriteDictInteger(aStream, vOffsetPrivate);
    WriteOperator(aStream, TopDictOperatorCode(tdoPrivate));
}

// ---------------------------------------------------------------------------
// Private DICT

TCFFPrivateDictOperator TCFFPrivateDICT::ReadOperator(TStream& aDictStream, TCFFOperandStack& aStack)
{
    // Stricter than the Top DICT's reader: an unknown operator raises whether it is escaped or a
    // single byte.
    aStack.Reset();
    TStreamHelper helper(aDictStream);
    while (aDictStream.Position() < aDictStream.Size()) {
        const uint8_t b0 = helper.ReadUInt8();
        if (ReadDictNumber(b0, aDictStream, aStack)) {
            // The operand that fills the stack ends the reading here. LoadFromStream stops at
            // pdoNoOperator, so the rest of the DICT is ignored without an exception and the
            // values set before it stay.
            if (aStack.Count >= TCFFOperandStack::MaxCount) return pdoNoOperator;
            continue;
        }
        if (b0 == 12) {
            const uint8_t b1 = helper.ReadUInt8();
            const TCFFPrivateDictOperator op = PrivateDictOperatorFromCode(true, b1);
            if (op == pdoUnknown)
                RaiseFontExceptionFmt(QStringLiteral("Wrong DICT bytes %d %d"), {12, static_cast<int>(b1)});
            return op;
        }
        const TCFFPrivateDictOperator op = PrivateDictOperatorFromCode(false, b0);
        if (op == pdoUnknown) RaiseFontExceptionFmt(QStringLiteral("Wrong DICT byte %d"), {static_cast<int>(b0)});
        return op;
    }
    return pdoNoOperator;
}

void TCFFPrivateDICT::ProcessOperator(TCFFPrivateDictOperator aOperator, TStream& aStream, TCFFOperandStack& aStack)
{
    TCFFFontEntry& entry = *Entry();
    switch (aOperator) {
    case pdoBlueScale:
        entry.SetBlueScale(aStack.Shift());
        break;
    case pdoForceBold:
        entry.SetForceBold(true);
        break;
    case pdoSubrs: {
        // This offset counts from the start of the Private DICT, unlike those of the Top DICT,
        // which count from the start of the data. For a DICT at 5000, an operand of 40 means 5040.
        const int64_t offset = fStartOfPrivateDict + CFFOperandToInt(aStack.Shift());
        entry.SetSubRoutines(Parent()->LocalSubroutinesAt(aStream, offset, entry));
        break;
    }
    case pdodefaultWidthX:
        entry.SetDefaultWidthX(CFFOperandToInt(aStack.Shift()));
        break;
    case pdonominalWidthX:
        entry.SetNominalWidthX(CFFOperandToInt(aStack.Shift()));
        break;
    default:
        break;
    }
}

// aStream must stand at the first byte of the Private DICT when this is called, while aDictStream
// holds just the DICT's bytes.
void TCFFPrivateDICT::LoadFromStream(TStream& aStream, TStream& aDictStream)
{
    fStartOfPrivateDict = aStream.Position();
    TCFFOperandStack stack;
    stack.Clear();
    aDictStream.SetPosition(0);
    while (aDictStream.Position() < aDictStream.Size()) {
        const TCFFPrivateDictOperator op = ReadOperator(aDictStream, stack);
        if (op == pdoNoOperator || op == pdoUnknown) break;
        // Reading the local subroutines may move aStream, over which the caller lays aDictStream
        // as a window, so the place in the DICT is put back afterwards.
        const int64_t position = aDictStream.Position();
        ProcessOperator(op, aStream, stack);
        aDictStream.SetPosition(position);
    }
}

void TCFFPrivateDICT::SaveToStream(TStream& aStream)
{
    // The DICT need not begin at the start of aStream; its length is measured from here when the
    // Subrs offset is worked out.
    fStartOfPrivateDict = aStream.Position();
    const TCFFFontEntry& entry = *Entry();
    WriteDictInteger(aStream, -15);
    WriteDictInteger(aStream, 0);
    WriteOperator(aStream, PrivateDictOperatorCode(pdoBlueValues));
    const struct {
        double Value;
        double Default;
        TCFFPrivateDictOperator Operator;
    } reals[] = {{entry.BlueScale(), 0.039625, pdoBlueScale},
                 {entry.BlueShift(), 7, pdoBlueShift},
                 {entry.BlueFuzz(), 1, pdoBlueFuzz},
                 {entry.ExpansionFactor(), 0.06, pdoExpansionFactor}};
    for (const auto& item : reals) {
        // The comparison is exact on purpose: only a value identical to the format's default can
        // be dropped without changing what a reader gets.
        if (item.Value == item.Default) continue;
        WriteDictReal(aStream, item.Value);
        WriteOperator(aStream, PrivateDictOperatorCode(item.Operator));
    }
    // 0 is the format's default for both widths, so leaving the operator out means the same.
    if (entry.DefaultWidthX() != 0) {
        WriteDictInteger(aStream, entry.DefaultWidthX());
        WriteOperator(aStream, PrivateDictOperatorCode(pdodefaultWidthX));
    }
    if (entry.NominalWidthX() != 0) {
        WriteDictInteger(aStream, entry.NominalWidthX());
        WriteOperator(aStream, PrivateDictOperatorCode(pdonominalWidthX));
    }
    // Local subroutines (of a font that was read) follow the Private DICT directly, so
    // their offset is the DICT's own size, Subrs operand included.
    if (entry.SubRoutines().Count() > 0) {
        // The offset includes the bytes of its own operand, whose length depends on the offset.
        // The loop starts from the shortest case, one operand byte and one operator byte, and
        // repeats until the value agrees with itself. With body = 106 it tries 108, which needs
        // two bytes, then gets 109, which also needs two, and stops. Lengths only grow as the
        // offset does, so it ends. The ranges in length must match what WriteDictInteger writes.
        const int64_t body = aStream.Position() - fStartOfPrivateDict;
        auto length = [](int64_t v) { return v <= 107 ? 1 : (v <= 1131 ? 2 : (v <= 32767 ? 3 : 5)); };
        int64_t offset = body + 2;
        for (int64_t next; (next = body + length(offset) + 1) != offset;) offset = next;
        WriteDictInteger(aStream, static_cast<int32_t>(offset));
        WriteOperator(aStream, PrivateDictOperatorCode(pdoSubrs));
    }
}

// ---------------------------------------------------------------------------
// FDArray

TCFFFDArray::TCFFFDArray(TCFFFont* aParent, TCFFFontEntry* aEntry) : TAbstractCFFIndex(aParent, aEntry) {}

TCFFFDArray::~TCFFFDArray() = default;

// The entry stays owned by the array, so the pointer is valid only until Clear or the array's
// destruction.
TCFFFontEntry* TCFFFDArray::GetItem(int32_t aIndex) const
{
    if (aIndex < 0 || aIndex >= EntryCount()) throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {aIndex}));
    return fEntries[static_cast<size_t>(aIndex)].get();
}

void TCFFFDArray::Clear()
{
    fEntries.clear();
}

// Entries are appended in the order they are read and the index is not used. An item of no bytes
// still gets an entry, which keeps positions in step with the INDEX that FDSelect numbers refer
// to.
void TCFFFDArray::ReadItem(int32_t, TStream& aStream, int32_t aSize)
{
    auto entry = std::make_unique<TCFFFontEntry>(Parent(), true);
    // The DICT gets a stream of its own, so parsing it does not depend on where aStream is moved
    // meanwhile.
    TMemoryStream dict;
    if (aSize > 0) dict.CopyFrom(aStream, aSize);
    // Set before loading, so the type of the enclosing font applies unless the Font DICT states
    // its own. The enclosing type is known by now because the Top DICT is read to its end before
    // the FDArray. Without an enclosing entry it is 2.
    entry->SetCharStringType(Entry() ? Entry()->CharStringType() : 2);
    entry->LoadFromStream(aStream, dict);
    fEntries.push_back(std::move(entry));
}

// Font DICTs can be read but not written, so saving an FDArray that has items fails with an
// exception.
void TCFFFDArray::WriteItem(int32_t, TStream&)
{
    throw Exception(QStringLiteral("Not supported!"));
}

} // namespace vellumite
