// CFF numbers, the operand stack, the INDEX with its item kinds, the standard strings
// and string identifiers.
#include <gtest/gtest.h>

#include <cmath>

#include "fontdata/stream_helper.h"
#include "tables/cff_fixture.h"
#include "support/python_reference.h"
#include "tables/cff_font.h"
#include "tables/cff_numbers_index.h"

namespace vellumite {
namespace {

using cff::ErrorOf;
using cff::Hex;

// Runs the callback on a fresh memory stream and returns the whole output, so a comparison with
// the result also catches surplus bytes. An exception from the callback passes through, which lets
// ErrorOf wrap a call to this.
template <typename F>
QByteArray Written(F&& aWrite)
{
    TMemoryStream stream;
    aWrite(stream);
    return stream.Bytes();
}

// Bytes is the expected encoding as lowercase hex without separators, the form QByteArray::toHex
// gives.
struct TIntegerCase {
    int32_t Value;
    const char* Bytes;
};

// The values sit on both sides of the steps in length. One byte holds -107 to 107 as value + 139,
// so 107 is 246 = f6. Two bytes reach 1131: faff is (250 - 247) * 256 + 255 + 108. Then 1c leads a
// 16-bit and 1d a 32-bit integer.
const TIntegerCase kIntegers[] = {
    {0, "8b"},       {107, "f6"},     {-107, "20"},      {108, "f700"},          {-108, "fb00"},
    {1131, "faff"},  {1132, "1c046c"}, {-1131, "feff"},  {-1132, "1cfb94"},      {32767, "1c7fff"},
    {-32768, "1c8000"}, {32768, "1d00008000"}, {-32769, "1dffff7fff"}, {364, "f800"}, {-364, "fc00"},
};

TEST(CFFNumbers, DictIntegersTakeTheShortestForm)
{
    for (const auto& c : kIntegers) {
        SCOPED_TRACE(c.Value);
        const QByteArray bytes = Written([&](TStream& s) { WriteDictInteger(s, c.Value); });
        EXPECT_EQ(bytes.toHex(), QByteArray(c.Bytes));
        TMemoryStream in(bytes);
        // ReadDictInteger gets the lead byte as an argument and takes the rest from the stream, so
        // that byte must be consumed first. The position check below shows that reading ends
        // exactly behind the number.
        const uint8_t b0 = TStreamHelper(in).ReadUInt8();
        EXPECT_EQ(ReadDictInteger(b0, in), c.Value);
        EXPECT_EQ(in.Position(), bytes.size());
    }
}

TEST(CFFNumbers, CharStringNumbersStopAtSixteenBits)
{
    for (const auto& c : kIntegers) {
        SCOPED_TRACE(c.Value);
        // The 1d form used for 32768 in a DICT is not available here: in a Type 2 charstring byte
        // 29 is callgsubr, so a larger value has to be refused rather than written.
        if (c.Value < -32768 || c.Value > 32767) {
            EXPECT_EQ(ErrorOf([&] { Written([&](TStream& s) { WriteCharStringNumber(s, c.Value); }); }),
                      QStringLiteral("Can't store this value %1").arg(c.Value));
            continue;
        }
        EXPECT_EQ(Written([&](TStream& s) { WriteCharStringNumber(s, c.Value); }).toHex(), QByteArray(c.Bytes));
    }
}

TEST(CFFNumbers, EveryIntegerReadsBack)
{
    // The range crosses the one-, two-, three- and five-byte forms on both sides of zero. The odd
    // step of 7 makes the low byte run through all its values instead of repeating a few.
    for (int32_t v = -40000; v <= 40000; v += 7) {
        const QByteArray bytes = Written([&](TStream& s) { WriteDictInteger(s, v); });
        TMemoryStream in(bytes);
        const uint8_t b0 = TStreamHelper(in).ReadUInt8();
        ASSERT_EQ(ReadDictInteger(b0, in), v);
    }
}

TEST(CFFNumbers, BytesThatStartNoIntegerAreRefused)
{
    // The stream is empty, so the refusal has to come from the lead byte alone. 27 lies just below
    // 28, the lowest integer lead, and 255 just above 254, the highest.
    TMemoryStream in;
    EXPECT_EQ(ErrorOf([&] { ReadDictInteger(27, in); }), QStringLiteral("Wrong DICT byte 27"));
    EXPECT_EQ(ErrorOf([&] { ReadDictInteger(255, in); }), QStringLiteral("Wrong DICT byte 255"));
}

TEST(CFFNumbers, RealsAsNibbles)
{
    // Byte 1e starts a real, then two nibbles fill a byte: digits stand for themselves, a is the
    // point, c is "E-", e is the minus and f ends the number. So -2.25 gives e 2 a 2 5 f, and 7
    // gives 7 f. When the count of nibbles is odd, a second f fills the last byte, as in 1000.
    const struct {
        double Value;
        const char* Bytes;
    } cases[] = {
        {0.039625, "1e0a039625ff"}, {7, "1e7f"},           {0.00048828125, "1e0a000488281f"},
        {-2.25, "1ee2a25f"},        {1e-7, "1e1c7f"},      {0.06, "1e0a06ff"},
        {-0.5, "1ee0a5ff"}, {1000, "1e1000ff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(Written([&](TStream& s) { WriteDictReal(s, c.Value); }).toHex(), QByteArray(c.Bytes));
    }
    // The text is held to eleven characters. With an exponent the digits before the E give way, so
    // that "E-20" survives, and they are cut rather than rounded: 1.23456789012e-20 keeps 1.23456,
    // not 1.23457.
    EXPECT_EQ(DictRealText(0.1234567890123), QStringLiteral("0.123456789"));
    EXPECT_EQ(DictRealText(1.0 / 2048), QStringLiteral("0.000488281"));
    EXPECT_EQ(DictRealText(1.23456789012e-20), QStringLiteral("1.23456E-20"));
    // Eleven characters and more before the point: the cut takes fraction digits only
    // (and a point left last), and read back the number keeps its magnitude.
    const struct {
        double Value;
        const char* Text;
    } large[] = {
        {123456789012.0, "123456789012"}, {12345678901.25, "12345678901"}, {-12345678901.5, "-12345678901"},
        {1234567890.125, "1234567890"}, {99999999999999.0, "99999999999999"},
    };
    // A plain cut to eleven characters would turn 123456789012 into 12345678901, a tenth of the
    // value. For 1234567890.125 the cut leaves "1234567890." and the point then goes too.
    for (const auto& c : large) {
        SCOPED_TRACE(c.Text);
        const QString expected = QString::fromLatin1(c.Text);
        EXPECT_EQ(DictRealText(c.Value), expected);
        TMemoryStream written;
        WriteDictReal(written, c.Value);
        // Skips the lead byte 1e, since ReadDictReal expects the stream to stand on the first
        // nibble pair.
        written.SetPosition(1);
        EXPECT_EQ(ReadDictReal(written), expected.toDouble());
    }
}

TEST(CFFNumbers, RealsRead)
{
    const struct {
        const char* Bytes;
        double Value;
    } cases[] = {
        {"0a039625ff", 0.039625}, {"7f", 7}, {"e2a25f", -2.25}, {"1c7f", 1e-7}, {"1b2f", 1e2},
        {"aaff", 0},  // ".." is no number
        {"df", 0},
    };
    // The inputs lack the lead byte 1e. Text that forms no number, such as the unassigned nibble
    // d, gives 0 instead of an error, and the stream is still read through the end nibble so that
    // what follows stays in step.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes);
        TMemoryStream in(Hex(c.Bytes));
        EXPECT_DOUBLE_EQ(ReadDictReal(in), c.Value);
        EXPECT_EQ(in.Position(), in.Size());
    }
}

TEST(CFFNumbers, FixedAndOffsets)
{
    // The 32 bits are one signed number divided by 65536: ffff8000 is -32768, hence -0.5.
    TMemoryStream fixed(Hex("ffff8000"));
    EXPECT_DOUBLE_EQ(ReadFixed1616(fixed), -0.5);
    // Sizes 1 to 3 take that many bytes. The 0 at the end of the list shows that a size outside
    // them is written and read as four bytes, the same way on both sides.
    for (uint8_t size : {1, 2, 3, 4, 0}) {
        SCOPED_TRACE(size);
        const uint32_t v = size == 1 ? 0xAB : size == 2 ? 0xABCD : size == 3 ? 0xABCDEF : 0x89ABCDEF;
        const QByteArray bytes = Written([&](TStream& s) { WriteOffset(s, size, v); });
        EXPECT_EQ(bytes.size(), size >= 1 && size <= 3 ? size : 4);
        TMemoryStream in(bytes);
        EXPECT_EQ(ReadOffset(in, size), v);
    }
    // Values outside the range stop at its ends instead of wrapping round; 40000 wrapped to 16
    // bits would come out as -25536.
    EXPECT_EQ(ClampToInt16(40000), 32767);
    EXPECT_EQ(ClampToInt16(-40000), -32768);
    EXPECT_EQ(ClampToInt16(-5), -5);
}

TEST(CFFNumbers, OperandsBecomeIntegersOrAreRefused)
{
    EXPECT_EQ(CFFOperandToInt(2.5), 2);  // halves to even
    EXPECT_EQ(CFFOperandToInt(3.5), 4);
    EXPECT_EQ(CFFOperandToInt(-2.5), -2);
    EXPECT_EQ(CFFOperandToInt(31.4), 31);
    // None of these fits a 32-bit integer, and converting such a double in C++ is undefined, so
    // the check has to come before the conversion. 3e9 lies above the limit of 2147483647.
    for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY), 3e9, -3e9}) {
        EXPECT_EQ(ErrorOf([&] { CFFOperandToInt(bad); }), QStringLiteral("Invalid operand")) << bad;
    }
    // A real too large for a double reads as 0 rather than as an infinity.
    TMemoryStream huge(Hex("1b9999ff"));
    // The nibbles spell 1E9999, far above the largest double of about 1.8e308.
    EXPECT_EQ(ReadDictReal(huge), 0);
}

TEST(CFFOperandStack, PushShiftPopAndLimits)
{
    TCFFOperandStack stack;
    stack.Clear();
    for (double v : {1.0, 2.0, 3.0}) stack.Push(v);
    // Shift takes the oldest value and Pop the newest. After both, 2 is the one value left, which
    // is the item the CheckEmpty message counts. At(0) means the current bottom, not the first
    // slot ever filled.
    EXPECT_EQ(stack.Shift(), 1);
    EXPECT_EQ(stack.Count, 2);
    EXPECT_EQ(stack.At(0), 2);
    EXPECT_EQ(stack.Pop(), 3);
    EXPECT_EQ(ErrorOf([&] { stack.CheckEmpty(true); }), QStringLiteral("Expected empty stack but still 1 items left"));
    EXPECT_NO_THROW(stack.CheckEmpty(false));
    stack.Reset();
    EXPECT_EQ(ErrorOf([&] { stack.Pop(); }), QStringLiteral("Stack underflow"));
    EXPECT_EQ(ErrorOf([&] { stack.Shift(); }), QStringLiteral("Stack underflow"));
    // The stack holds 48 values, the Type 2 limit. The refused 49th push must leave the count as
    // it was.
    for (int i = 0; i < 48; ++i) stack.Push(i);
    EXPECT_EQ(ErrorOf([&] { stack.Push(48); }), QStringLiteral("Stack overflow"));
    EXPECT_EQ(stack.Count, 48);
    // Values shifted off make room again, the rest keeping their order.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(stack.Shift(), i);
    // Ten shifts leave 38 values and ten pushes fill the stack again. By now 58 values have been
    // pushed in total, so room must be judged by the values still held. The stack then runs from
    // 10 to 57.
    for (int i = 48; i < 58; ++i) stack.Push(i);
    EXPECT_EQ(ErrorOf([&] { stack.Push(58); }), QStringLiteral("Stack overflow"));
    for (int i = 0; i < 48; ++i) EXPECT_EQ(stack.At(i), i + 10) << i;
    EXPECT_EQ(stack.Pop(), 57);
    EXPECT_EQ(stack.Shift(), 10);
}

TEST(CFFOperators, NamesAndCodes)
{
    // Two-byte operators show as 12 and their second byte, while entries without a code show the
    // bare name. A number outside the table gives a text as well, not an exception, so these
    // functions can be used in messages for damaged input.
    EXPECT_EQ(TopDictOperatorName(tdoVersion), QStringLiteral("Version (0)"));
    EXPECT_EQ(TopDictOperatorName(tdoCopyright), QStringLiteral("Copyright (12.0)"));
    EXPECT_EQ(TopDictOperatorName(tdoFontName), QStringLiteral("FontName (12.38)"));
    EXPECT_EQ(TopDictOperatorName(tdoETC), QStringLiteral("ETC"));
    EXPECT_EQ(TopDictOperatorName(tdoUnknown), QStringLiteral("Unknown"));
    EXPECT_EQ(TopDictOperatorName(37), QStringLiteral("Out of bounds 37"));
    EXPECT_EQ(PrivateDictOperatorName(pdoBlueScale), QStringLiteral("BlueScale (12.9)"));
    EXPECT_EQ(PrivateDictOperatorName(pdonominalWidthX), QStringLiteral("nominalWidthX (21)"));
    EXPECT_EQ(PrivateDictOperatorName(pdoNoOperator), QStringLiteral("NoOperator"));
    EXPECT_EQ(PrivateDictOperatorName(-1), QStringLiteral("Out of bounds -1"));
    const struct {
        TType2Operator Operator;
        bool Escaped;
        int Code;
    } codes[] = {{tt2hstem, false, 1},     {tt2vmoveto, false, 4},   {tt2rrcurveto, false, 8},
                 {tt2endchar, false, 14},  {tt2hintmask, false, 19}, {tt2callgsubr, false, 29},
                 {tt2hvcurveto, false, 31}, {tt2dotsection, true, 0}, {tt2put, true, 20}, {tt2flex1, true, 37}};
    // Goes from operator to code and back. Escaped means that the code follows a byte 12, so code
    // 0 can be valid there and reserved without the escape.
    for (const auto& c : codes) {
        SCOPED_TRACE(c.Code);
        const TCFFOperatorCode code = Type2OperatorCode(c.Operator);
        EXPECT_TRUE(code.Valid);
        EXPECT_EQ(code.Escaped, c.Escaped);
        EXPECT_EQ(code.Code, c.Code);
        EXPECT_EQ(Type2OperatorFromCode(c.Escaped, static_cast<uint8_t>(c.Code)), c.Operator);
    }
    // Some of these codes have a meaning in Type 1 charstrings, such as 9 closepath, 13 hsbw and
    // escaped 6 seac. In the Type 2 mapping they must come out as reserved.
    for (int code : {0, 2, 9, 13, 15, 16, 17}) EXPECT_EQ(Type2OperatorFromCode(false, code), tt2Reserved) << code;
    for (int code : {1, 2, 6, 7, 8, 13, 16, 17, 19, 25, 31, 32, 33}) EXPECT_EQ(Type2OperatorFromCode(true, code), tt2Reserved) << code;
    EXPECT_FALSE(Type2OperatorCode(tt2NoOperator).Valid);
    EXPECT_FALSE(Type2OperatorCode(tt2Reserved).Valid);
    // Every byte, escaped or not, gives an operator whose code it is, or tt2Reserved.
    int found = 0;
    for (const bool escaped : {false, true})
        for (int byte = 0; byte < 256; ++byte) {
            const TType2Operator op = Type2OperatorFromCode(escaped, static_cast<uint8_t>(byte));
            if (op == tt2Reserved) continue;
            ++found;
            const TCFFOperatorCode code = Type2OperatorCode(op);
            EXPECT_TRUE(code.Valid && code.Escaped == escaped && code.Code == byte) << escaped << " " << byte;
        }
    // Distinct bytes gave distinct operators, so found counts operators. It equals tt2NoOperator
    // as long as the real operators are numbered from 0 and that entry comes right after them; an
    // operator that no byte yields leaves the count short.
    EXPECT_EQ(found, tt2NoOperator);
}

TEST(CFFStandardStrings, EqualFontToolsList)
{
    const QStringList& strings = CFFStandardStrings();
    // An assertion, because the lines below index up to 390. The size also fixes where a font's
    // own strings start: their identifiers begin at 391.
    ASSERT_EQ(strings.size(), 391);
    EXPECT_EQ(strings[0], QStringLiteral(".notdef"));
    EXPECT_EQ(strings[390], QStringLiteral("Semibold"));
    QString out;
    ASSERT_TRUE(RunPython(QStringLiteral("from fontTools.cffLib import cffStandardStrings as s\nprint('\\n'.join(s))"), out))
        << out.toStdString();
    // Compares whole lists, since the position of a name is its identifier; one swapped pair would
    // rename glyphs without any error.
    EXPECT_EQ(out.split(QLatin1Char('\n')), strings);
    EXPECT_EQ(CFFStandardStringIndex(QStringLiteral("space")), 1);
    EXPECT_EQ(CFFStandardStringIndex(QStringLiteral("Space")), -1);
}

// An INDEX of byte items.
class TBytesIndex : public TCFFStreamIndex {
public:
    TBytesIndex() : TCFFStreamIndex(nullptr, nullptr) {}
};

TEST(CFFIndex, EmptyIndexIsTwoBytes)
{
    // An INDEX without items is just its 16-bit count, with no offset size and no offsets. The
    // loader must therefore stop after two bytes and leave the ff behind them unread.
    TBytesIndex index;
    EXPECT_EQ(Written([&](TStream& s) { index.SaveToStream(s); }).toHex(), QByteArray("0000"));
    TMemoryStream in(Hex("0000ff"));
    index.LoadFromStream(in);
    EXPECT_EQ(index.Count(), 0);
    EXPECT_EQ(in.Position(), 2);
}

TEST(CFFIndex, OffSizeFollowsTheStrictRule)
{
    // The arguments are the data size and the item count, and the count widens the offsets too:
    // 195 + 60 = 255 still takes one byte, 196 + 60 = 256 takes two.
    EXPECT_EQ(TAbstractCFFIndex::OffSizeFor(200, 60), 2);  // largest offset 201, yet 2 bytes
    EXPECT_EQ(TAbstractCFFIndex::OffSizeFor(195, 60), 1);
    EXPECT_EQ(TAbstractCFFIndex::OffSizeFor(196, 60), 2);
    EXPECT_EQ(TAbstractCFFIndex::OffSizeFor(65534, 1), 3);
    EXPECT_EQ(TAbstractCFFIndex::OffSizeFor(16777216, 1), 4);
    TBytesIndex index;
    // 20 items of 4 bytes and 40 of 3 make 200 bytes in 60 items, the first pair checked above,
    // now through the writer itself.
    for (int i = 0; i < 60; ++i) index.AddItem(QByteArray(i < 20 ? 4 : 3, static_cast<char>(i)));
    const QByteArray written = Written([&](TStream& s) { index.SaveToStream(s); });
    EXPECT_EQ(written.left(3).toHex(), QByteArray("003c02"));
    // Count and offset size take 3 bytes, then come 61 offsets of 2 bytes, one more than there are
    // items because the last marks the end of the data, then the 200 bytes.
    EXPECT_EQ(written.size(), 3 + 61 * 2 + 200);
    TBytesIndex back;
    // The extra byte stands for whatever follows in a table. Loading must end where the last
    // offset says, not at the end of the stream.
    TMemoryStream in(written + Hex("aa"));
    back.LoadFromStream(in);
    ASSERT_EQ(back.Count(), 60);
    EXPECT_EQ(back.Item(59).Bytes(), QByteArray(3, char(59)));
    EXPECT_EQ(back.Item(0).Bytes(), QByteArray(4, char(0)));
    EXPECT_EQ(in.Position(), written.size());
}

TEST(CFFIndex, DamagedOffsetsAreRefusedBeforeCopying)
{
    // The first case reads as count 2, offset size 1 and offsets 1, 3, 2. In "ffff01" the count
    // alone calls for 65536 offsets that are not there.
    const struct {
        const char* Bytes;
        const char* Why;
    } cases[] = {
        {"000201010302aabb", "offsets decrease"},
        {"0002010103ff", "last offset beyond the data"},
        {"000101020361", "first offset is not 1"},
        {"ffff01", "offsets beyond the data"},
        {"00", "count cut short"},
        {"00010400000001ffffffff", "huge offset"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        TBytesIndex index;
        TMemoryStream in(Hex(c.Bytes));
        EXPECT_THROW(index.LoadFromStream(in), FontException);
        // A failed load leaves no items behind, not even those whose offsets were still good.
        EXPECT_EQ(index.Count(), 0);
    }
}

TEST(CFFIndex, TooManyItemsWriteNothing)
{
    TBytesIndex index;
    // One item more than the 16-bit count can state. The check has to come before the first byte
    // is written, or the stream would be left with half an INDEX.
    for (int i = 0; i < 65536; ++i) index.AddItem();
    TMemoryStream out;
    EXPECT_EQ(ErrorOf([&] { index.SaveToStream(out); }), QStringLiteral("Too many items to store"));
    EXPECT_EQ(out.Size(), 0);
}

TEST(CFFSubroutines, Bias)
{
    // A call stores the subroutine number minus the bias. With 107, subroutine 0 is called as
    // -107, so the first 215 need a one-byte operand. The counts sit on both sides of the steps at
    // 1240 and 33900; Type 1 charstrings use no bias.
    const struct {
        int Count;
        int Type;
        int Bias;
    } cases[] = {{0, 2, 107}, {1239, 2, 107}, {1240, 2, 1131}, {33899, 2, 1131}, {33900, 2, 32768}, {5, 1, 0}};
    for (const auto& c : cases) {
        TCFFSubroutines subrs(nullptr, nullptr);
        for (int i = 0; i < c.Count; ++i) subrs.AddItem();
        // The bias follows from the number of items, so it is computed after the last one is
        // added.
        subrs.CalculateBias(c.Type);
        EXPECT_EQ(subrs.Bias(), c.Bias) << c.Count;
    }
}

TEST(CFFStringIndex, AddUniqueKeepsFirstAdditionOrder)
{
    TCFFStringIndex strings(nullptr, nullptr);
    // Returns the position of an equal string, or of the newly appended one. Positions handed out
    // earlier must stay valid, so the list is not sorted.
    EXPECT_EQ(strings.AddUnique(QStringLiteral("B")), 0);
    EXPECT_EQ(strings.AddUnique(QStringLiteral("A")), 1);
    EXPECT_EQ(strings.AddUnique(QStringLiteral("B")), 0);
    EXPECT_EQ(strings.AddUnique(QStringLiteral("b")), 2);  // case-sensitive
    EXPECT_EQ(strings.Count(), 3);
    EXPECT_EQ(Written([&](TStream& s) { strings.SaveToStream(s); }).toHex(), QByteArray("0003010102030442416" "2"));
    // Texts keep their spaces: only the Name INDEX entry is filtered, by its writer.
    EXPECT_EQ(strings.AddUnique(QStringLiteral("Version 1.000")), 3);
    EXPECT_EQ(strings.Strings(3), QStringLiteral("Version 1.000"));
}

TEST(CFFStringIndex, OffsetsCountTheBytesWritten)
{
    // A name with a character beyond the BMP: two UTF-16 units, one byte in the file.
    TCFFStringIndex strings(nullptr, nullptr);
    strings.AddUnique(QStringLiteral("a") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b"));
    strings.AddUnique(QStringLiteral("c"));
    const QByteArray bytes = Written([&](TStream& s) { strings.SaveToStream(s); });
    // The offsets are 1, 4 and 5: the first name takes three bytes. Counting UTF-16 units would
    // give 4 for it and make the second offset 5, so the name after it would be read from the
    // wrong place.
    EXPECT_EQ(bytes.left(6).toHex(), QByteArray("000201010405"));
    EXPECT_EQ(bytes.right(4).left(1), QByteArray("a"));
    EXPECT_EQ(bytes.size(), 2 + 1 + 3 + 4);
}

TEST(CFFStringIndex, LoadingKeepsDuplicatesInFileOrder)
{
    TCFFStringIndex strings(nullptr, nullptr);
    // Loading goes by position: the second B must stay at 2, because dropping it would move the
    // strings after it and change what their identifiers mean.
    strings.InitForLoading();
    TMemoryStream in(Hex("0003010102030442414241"));
    strings.LoadFromStream(in);
    ASSERT_EQ(strings.Count(), 3);
    EXPECT_EQ(strings.Strings(0), QStringLiteral("B"));
    EXPECT_EQ(strings.Strings(1), QStringLiteral("A"));
    EXPECT_EQ(strings.Strings(2), QStringLiteral("B"));
    EXPECT_THROW(strings.Strings(3), EListError);
}

TEST(CFFStringIndex, LoadedListTellsCaseApart)
{
    // Names that differ only in case are different names (a.sc and A.sc are two glyphs).
    TCFFStringIndex strings(nullptr, nullptr);
    strings.InitForLoading();
    TMemoryStream in(Hex("000201010509" "612e7363" "412e7363"));
    strings.LoadFromStream(in);
    ASSERT_EQ(strings.Count(), 2);
    // The lookup has to work on strings that came from a file as well as on added ones. It finds
    // the exact spelling at 1 and 0, while "A.SC" matches neither and is appended at 2.
    EXPECT_EQ(strings.AddUnique(QStringLiteral("A.sc")), 1);
    EXPECT_EQ(strings.AddUnique(QStringLiteral("a.sc")), 0);
    EXPECT_EQ(strings.AddUnique(QStringLiteral("A.SC")), 2);
    EXPECT_EQ(strings.Count(), 3);
}

TEST(CFFStrings, SIDs)
{
    TCFFFont font;
    // Standard strings answer with their fixed identifier and add nothing. Others get 391 plus
    // their position in the font's own list, so the first is 391 and asking for it again gives 391
    // once more.
    EXPECT_EQ(font.SetStringBySID(QStringLiteral("space")), 1);
    EXPECT_EQ(font.SetStringBySID(QStringLiteral("Semibold")), 390);
    EXPECT_EQ(font.SetStringBySID(QStringLiteral("Version 1.000")), 391);
    EXPECT_EQ(font.SetStringBySID(QStringLiteral("uni0416")), 392);
    EXPECT_EQ(font.SetStringBySID(QStringLiteral("Version 1.000")), 391);
    EXPECT_EQ(font.NonStdStrings().Strings(0), QStringLiteral("Version 1.000"));
    EXPECT_EQ(font.GetStringBySID(0), QStringLiteral(".notdef"));
    EXPECT_EQ(font.GetStringBySID(390), QStringLiteral("Semibold"));
    EXPECT_EQ(font.GetStringBySID(392), QStringLiteral("uni0416"));
    // The font holds two strings of its own, 391 and 392. Identifiers past them or below 0 give an
    // empty string instead of an exception.
    EXPECT_EQ(font.GetStringBySID(393), QString());
    EXPECT_EQ(font.GetStringBySID(-1), QString());
}

} // namespace
} // namespace vellumite
