/*
 * Encodes and decodes the low-level pieces of CFF data: operator codes, DICT and charstring
 * numbers, standard strings and INDEX structures. The operator tables are read by enumerator in
 * one direction and searched by code in the other, so table order and enumeration order must stay
 * in step. Loading an INDEX checks the whole offset array first and then hands it to ReadItems,
 * which subclasses may replace to store the items their own way. Saving runs the other way round:
 * the item sizes are summed into end positions, the head is written from them, and the item bytes
 * follow. Reading and writing both advance the caller's stream, so the order of calls is the order
 * of bytes.
 */
#include "tables/cff_numbers_index.h"

#include "platform/codepages.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "fontdata/stream_record.h"

namespace vellumite {

namespace {

struct TCodeEntry {
    int16_t Code;  // 0..255 a single byte, 1200 + n the escape 12 n, -1 none
};

// Adding 1200 keeps escaped codes apart from single bytes, which end at 255, so one int16_t can
// hold both kinds: E(34) is 1234, while the single byte 34 stays 34.
constexpr int16_t E(int n) { return static_cast<int16_t>(1200 + n); }

// The codes of TType2Operator in enumeration order.
constexpr int16_t kType2Codes[] = {
    1, 3, 4, 5, 6, 7, 8, 10, 11, 14, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 29, 30, 31,
    E(0), E(3), E(4), E(5), E(9), E(10), E(11), E(12), E(14), E(15), E(18), E(20), E(21), E(22), E(23),
    E(24), E(26), E(27), E(28), E(29), E(30), E(34), E(35), E(36), E(37), -1, -1};
// Ties the table's length to the enumeration, so an enumerator added without its code stops the
// build. The order is not checked and must be kept by hand.
static_assert(sizeof kType2Codes / sizeof kType2Codes[0] == tt2Reserved + 1);

// Indexed by TCFFTopDictOperator. The three entries of -1 belong to tdoETC, tdoNoOperator and
// tdoUnknown, which have no code in a DICT.
constexpr int16_t kTopDictCodes[] = {
    0, 1, E(0), 2, 3, 4, E(1), E(2), E(3), E(4), E(5), E(6), E(7), 13, 5, E(8), 14, 15, 16, 17, 18,
    E(20), E(21), E(22), E(23), E(30), E(31), E(32), E(33), E(34), E(35), E(36), E(37), E(38), -1, -1, -1};
static_assert(sizeof kTopDictCodes / sizeof kTopDictCodes[0] == tdoUnknown + 1);

// Indexed by TCFFPrivateDictOperator; the two trailing -1 entries are pdoNoOperator and
// pdoUnknown.
constexpr int16_t kPrivateDictCodes[] = {6,  7,     8,     9,  E(9), E(10), E(11), 10, 11, E(12), E(13),
                                         E(14), E(15), E(17), E(18), E(19), 19, 20, 21, -1, -1};
static_assert(sizeof kPrivateDictCodes / sizeof kPrivateDictCodes[0] == pdoUnknown + 1);

// Read with the same index as kTopDictCodes, so a new operator needs its entry at the same place
// in both tables.
const char* const kTopDictNames[] = {
    "Version", "Notice", "Copyright", "FullName", "FamilyName", "Weight", "IsFixedPitch", "ItalicAngle",
    "UnderlinePosition", "UnderlineThickness", "PaintType", "CharstringType", "FontMatrix", "UniqueID",
    "FontBBox", "StrokeWidth", "XUID", "charset", "Encoding", "CharStrings", "Private", "SyntheticBase",
    "PostScript", "BaseFontName", "BaseFontBlend", "ROS", "CIDFontVersion", "CIDFontRevision", "CIDFontType",
    "CIDCount", "UIDBase", "FDArray", "FDSelect", "FontName", "ETC", "NoOperator", "Unknown"};

const char* const kPrivateDictNames[] = {
    "BlueValues", "OtherBlues", "FamilyBlues", "FamilyOtherBlues", "BlueScale", "BlueShift", "BlueFuzz",
    "StdHW", "StdVW", "StemSnapH", "StemSnapV", "ForceBold", "12_15", "LanguageGroup", "ExpansionFactor",
    "InitialRandomSeed", "Subrs", "defaultWidthX", "nominalWidthX", "NoOperator", "Unknown"};

TCFFOperatorCode CodeOf(int16_t aCode)
{
    TCFFOperatorCode result;
    // The default result has Valid false, which is how an operator without a code is reported.
    if (aCode < 0) return result;
    result.Valid = true;
    result.Escaped = aCode >= 1200;
    result.Code = static_cast<uint8_t>(aCode >= 1200 ? aCode - 1200 : aCode);
    return result;
}

// Searches from the front and returns the table index, which is also the enumerator's value. N is
// deduced from the array itself, so the loop bound follows the table.
template <size_t N>
int FindCode(const int16_t (&aCodes)[N], bool aEscaped, uint8_t aCode)
{
    // The wanted value lies in 0..255 or 1200..1455, so the -1 entries cannot match. For example
    // 12 7 becomes 1207, found in kTopDictCodes at index 12, tdoFontMatrix.
    const int16_t wanted = aEscaped ? E(aCode) : static_cast<int16_t>(aCode);
    for (size_t i = 0; i < N; ++i)
        if (aCodes[i] == wanted) return static_cast<int>(i);
    return -1;
}

// The code's range picks the form: negative gives the bare name, 1200 and above the escaped form,
// anything else the single byte. Code 1207 gives "FontMatrix (12.7)" and code 5 gives "FontBBox
// (5)".
QString OperatorName(const char* aName, int16_t aCode)
{
    if (aCode < 0) return QString::fromLatin1(aName);
    if (aCode >= 1200) return QStringLiteral("%1 (12.%2)").arg(QLatin1String(aName)).arg(aCode - 1200);
    return QStringLiteral("%1 (%2)").arg(QLatin1String(aName)).arg(aCode);
}

// A string's position is its SID, so inserting, removing or reordering an entry would change the
// meaning of the SIDs behind it.
const char* const kStandardStrings[] = {
    ".notdef", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quoteright",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash", "zero", "one",
    "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less", "equal",
    "greater", "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright",
    "asciicircum", "underscore", "quoteleft", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l",
    "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright",
    "asciitilde", "exclamdown", "cent", "sterling", "fraction", "yen", "florin", "section", "currency",
    "quotesingle", "quotedblleft", "guillemotleft", "guilsinglleft", "guilsinglright", "fi", "fl", "endash",
    "dagger", "daggerdbl", "periodcentered", "paragraph", "bullet", "quotesinglbase", "quotedblbase",
    "quotedblright", "guillemotright", "ellipsis", "perthousand", "questiondown", "grave", "acute",
    "circumflex", "tilde", "macron", "breve", "dotaccent", "dieresis", "ring", "cedilla", "hungarumlaut",
    "ogonek", "caron", "emdash", "AE", "ordfeminine", "Lslash", "Oslash", "OE", "ordmasculine", "ae",
    "dotlessi", "lslash", "oslash", "oe", "germandbls", "onesuperior", "logicalnot", "mu", "trademark",
    "Eth", "onehalf", "plusminus", "Thorn", "onequarter", "divide", "brokenbar", "degree", "thorn",
    "threequarters", "twosuperior", "registered", "minus", "eth", "multiply", "threesuperior", "copyright",
    "Aacute", "Acircumflex", "Adieresis", "Agrave", "Aring", "Atilde", "Ccedilla", "Eacute", "Ecircumflex",
    "Edieresis", "Egrave", "Iacute", "Icircumflex", "Idieresis", "Igrave", "Ntilde", "Oacute", "Ocircumflex",
    "Odieresis", "Ograve", "Otilde", "Scaron", "Uacute", "Ucircumflex", "Udieresis", "Ugrave", "Yacute",
    "Ydieresis", "Zcaron", "aacute", "acircumflex", "adieresis", "agrave", "aring", "atilde", "ccedilla",
    "eacute", "ecircumflex", "edieresis", "egrave", "iacute", "icircumflex", "idieresis", "igrave", "ntilde",
    "oacute", "ocircumflex", "odieresis", "ograve", "otilde", "scaron", "uacute", "ucircumflex", "udieresis",
    "ugrave", "yacute", "ydieresis", "zcaron", "exclamsmall", "Hungarumlautsmall", "dollaroldstyle",
    "dollarsuperior", "ampersandsmall", "Acutesmall", "parenleftsuperior", "parenrightsuperior",
    "twodotenleader", "onedotenleader", "zerooldstyle", "oneoldstyle", "twooldstyle", "threeoldstyle",
    "fouroldstyle", "fiveoldstyle", "sixoldstyle", "sevenoldstyle", "eightoldstyle", "nineoldstyle",
    "commasuperior", "threequartersemdash", "periodsuperior", "questionsmall", "asuperior", "bsuperior",
    "centsuperior", "dsuperior", "esuperior", "isuperior", "lsuperior", "msuperior", "nsuperior",
    "osuperior", "rsuperior", "ssuperior", "tsuperior", "ff", "ffi", "ffl", "parenleftinferior",
    "parenrightinferior", "Circumflexsmall", "hyphensuperior", "Gravesmall", "Asmall", "Bsmall", "Csmall",
    "Dsmall", "Esmall", "Fsmall", "Gsmall", "Hsmall", "Ismall", "Jsmall", "Ksmall", "Lsmall", "Msmall",
    "Nsmall", "Osmall", "Psmall", "Qsmall", "Rsmall", "Ssmall", "Tsmall", "Usmall", "Vsmall", "Wsmall",
    "Xsmall", "Ysmall", "Zsmall", "colonmonetary", "onefitted", "rupiah", "Tildesmall", "exclamdownsmall",
    "centoldstyle", "Lslashsmall", "Scaronsmall", "Zcaronsmall", "Dieresissmall", "Brevesmall", "Caronsmall",
    "Dotaccentsmall", "Macronsmall", "figuredash", "hypheninferior", "Ogoneksmall", "Ringsmall",
    "Cedillasmall", "questiondownsmall", "oneeighth", "threeeighths", "fiveeighths", "seveneighths",
    "onethird", "twothirds", "zerosuperior", "foursuperior", "fivesuperior", "sixsuperior", "sevensuperior",
    "eightsuperior", "ninesuperior", "zeroinferior", "oneinferior", "twoinferior", "threeinferior",
    "fourinferior", "fiveinferior", "sixinferior", "seveninferior", "eightinferior", "nineinferior",
    "centinferior", "dollarinferior", "periodinferior", "commainferior", "Agravesmall", "Aacutesmall",
    "Acircumflexsmall", "Atildesmall", "Adieresissmall", "Aringsmall", "AEsmall", "Ccedillasmall",
    "Egravesmall", "Eacutesmall", "Ecircumflexsmall", "Edieresissmall", "Igravesmall", "Iacutesmall",
    "Icircumflexsmall", "Idieresissmall", "Ethsmall", "Ntildesmall", "Ogravesmall", "Oacutesmall",
    "Ocircumflexsmall", "Otildesmall", "Odieresissmall", "OEsmall", "Oslashsmall", "Ugravesmall",
    "Uacutesmall", "Ucircumflexsmall", "Udieresissmall", "Yacutesmall", "Thornsmall", "Ydieresissmall",
    "001.000", "001.001", "001.002", "001.003", "Black", "Bold", "Book", "Light", "Medium", "Regular",
    "Roman", "Semibold",
};
// Also catches a lost comma: two neighbouring literals would then merge into one string and leave
// the table one entry short.
static_assert(sizeof kStandardStrings / sizeof kStandardStrings[0] == kCFFStandardStringCount);

} // namespace

TCFFOperatorCode Type2OperatorCode(TType2Operator aOperator)
{
    // The enumeration is a uint8_t underneath and can carry values past tt2Reserved, so the bound
    // is tested before the table is indexed.
    return aOperator <= tt2Reserved ? CodeOf(kType2Codes[aOperator]) : TCFFOperatorCode();
}

namespace {

// The operator of each one-byte code (0..255) and of each escaped code (256 + n), as
// FindCode would find it in kType2Codes; tt2Reserved where it finds none.
struct TType2OperatorTable {
    // The lower 256 slots are for single-byte codes and the upper 256 for the second byte of an
    // escape, so a lookup needs no search.
    TType2Operator Operators[512];
    constexpr TType2OperatorTable() : Operators()
    {
        // Value initialisation leaves every slot 0, which is tt2hstem, so unassigned codes must be
        // set to tt2Reserved explicitly.
        for (TType2Operator& op : Operators) op = tt2Reserved;
        // From the back, so that the first of equal codes wins, as in a search.
        for (int i = tt2Reserved; i >= 0; --i) {
            // A code of -1 passes neither test below and takes no slot. E(35) is 1235 and lands in
            // slot 256 + 35 = 291, which holds tt2flex.
            const int16_t code = kType2Codes[i];
            if (code >= 1200 && code - 1200 < 256) Operators[256 + code - 1200] = static_cast<TType2Operator>(i);
            else if (code >= 0 && code < 256) Operators[code] = static_cast<TType2Operator>(i);
        }
    }
};
// Filled at compile time, so it is ready before any static initialiser could ask for it.
constexpr TType2OperatorTable kType2Operators;

} // namespace

TType2Operator Type2OperatorFromCode(bool aEscaped, uint8_t aCode)
{
    // The index runs from 0 to 256 + 255 = 511, exactly the table's range, so no bounds check is
    // needed.
    return kType2Operators.Operators[(aEscaped ? 256 : 0) + aCode];
}

bool IsStackClearingOperator(TType2Operator aOperator)
{
    // Depends on the order of the enumeration: the first three operators, and the unbroken run
    // from tt2endchar to tt2vstemhm. An enumerator inserted into either range would count as stack
    // clearing.
    return aOperator <= tt2vmoveto || (aOperator >= tt2endchar && aOperator <= tt2vstemhm);
}

TCFFOperatorCode TopDictOperatorCode(TCFFTopDictOperator aOperator)
{
    return aOperator <= tdoUnknown ? CodeOf(kTopDictCodes[aOperator]) : TCFFOperatorCode();
}

TCFFOperatorCode PrivateDictOperatorCode(TCFFPrivateDictOperator aOperator)
{
    return aOperator <= pdoUnknown ? CodeOf(kPrivateDictCodes[aOperator]) : TCFFOperatorCode();
}

// FindCode does not match the -1 entries, so tdoETC and tdoNoOperator are never returned; a code
// without an entry becomes tdoUnknown.
TCFFTopDictOperator TopDictOperatorFromCode(bool aEscaped, uint8_t aCode)
{
    const int found = FindCode(kTopDictCodes, aEscaped, aCode);
    return found < 0 ? tdoUnknown : static_cast<TCFFTopDictOperator>(found);
}

TCFFPrivateDictOperator PrivateDictOperatorFromCode(bool aEscaped, uint8_t aCode)
{
    const int found = FindCode(kPrivateDictCodes, aEscaped, aCode);
    return found < 0 ? pdoUnknown : static_cast<TCFFPrivateDictOperator>(found);
}

QString TopDictOperatorName(int32_t aOperator)
{
    // The parameter is a plain integer, so a number outside the enumeration can still be turned
    // into text and does not index the tables.
    if (aOperator < 0 || aOperator > tdoUnknown) return Format(QStringLiteral("Out of bounds %d"), {aOperator});
    return OperatorName(kTopDictNames[aOperator], kTopDictCodes[aOperator]);
}

QString PrivateDictOperatorName(int32_t aOperator)
{
    if (aOperator < 0 || aOperator > pdoUnknown) return Format(QStringLiteral("Out of bounds %d"), {aOperator});
    return OperatorName(kPrivateDictNames[aOperator], kPrivateDictCodes[aOperator]);
}

// ---------------------------------------------------------------------------

void TCFFOperandStack::RaiseOverflow()
{
    // Push calls this before it stores anything, so the 48 values held stay as they were.
    RaiseFontException(QStringLiteral("Stack overflow"));
}

void TCFFOperandStack::RaiseUnderflow()
{
    // Pop and Shift call this before they change Count or First.
    RaiseFontException(QStringLiteral("Stack underflow"));
}

// Push calls this when the values reach the end of Items although fewer than 48 are held. After 48
// pushes and 3 shifts, First is 3 and Count 45: the 45 values move to the front and the new one
// goes into Items[45].
void TCFFOperandStack::MoveDown()
{
    // The ranges may overlap. Going upwards is correct because the target lies below the source,
    // so a value is read before its slot is overwritten.
    for (int32_t i = 0; i < Count; ++i) Items[i] = Items[First + i];
    First = 0;
}

void TCFFOperandStack::CheckEmpty(bool aRaise) const
{
    if (Count != 0 && aRaise)
        RaiseFontExceptionFmt(QStringLiteral("Expected empty stack but still %d items left"), {Count});
}

// ---------------------------------------------------------------------------

int32_t ReadDictInteger(uint8_t b0, TStream& aStream)
{
    // The number of bytes that follow b0: two after 28, four after 29, one after 247..254. For any
    // other byte nothing more is taken, and DictIntegerFrom either decodes b0 alone or raises.
    const int64_t size = b0 == 28 ? 2 : b0 == 29 ? 4 : b0 >= 247 && b0 <= 254 ? 1 : 0;
    TStreamRecord in(aStream, size);
    // For example b0 = 251 followed by 4 gives -(0) * 256 - 4 - 108 = -112.
    return DictIntegerFrom(b0, in.Cursor());
}

// Turns the packed nibbles back into decimal text and lets QString parse it. The bytes 0A 5F give
// the nibbles 0, A, 5 and F, hence "0.5".
double ReadDictReal(TStream& aStream)
{
    TStreamHelper helper(aStream);
    QString text;
    for (;;) {
        const uint8_t b = helper.ReadUInt8();
        // The high nibble comes first. 0x0D and 0x0F add no text.
        for (const uint8_t nibble : {static_cast<uint8_t>(b >> 4), static_cast<uint8_t>(b & 0x0F)}) {
            if (nibble <= 9) text += QLatin1Char(static_cast<char>('0' + nibble));
            else if (nibble == 0x0A) text += QLatin1Char('.');
            else if (nibble == 0x0B) text += QLatin1Char('E');
            else if (nibble == 0x0C) text += QStringLiteral("E-");
            else if (nibble == 0x0E) text += QLatin1Char('-');
        }
        // The low nibble decides the end. Both endings WriteDictReal produces have an F there: a
        // last byte padded with F, or a separate FF.
        if ((b & 0x0F) == 0x0F) break;
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    // An exponent too large for a double, as in 1E999, also ends up as 0, so callers get a finite
    // value.
    return ok && std::isfinite(value) ? value : 0.0;
}

double ReadFixed1616(TStream& aStream)
{
    TStreamRecord in(aStream, 4);
    // The integer half is signed and the fraction is always added: FF FF 80 00 is -1 + 0.5 = -0.5.
    return Fixed1616From(in.Cursor());
}

// Picks the shortest form that holds v: 100 is the byte 239, 1000 is 250 124, 10000 is 28 39 16
// and 100000 is 29 0 1 134 160.
void WriteDictInteger(TStream& aStream, int32_t v)
{
    uint8_t bytes[5];
    int count = CFFShortIntegerBytes(v, bytes);
    if (count == 0 && (v < -32768 || v > 32767)) {
        bytes[0] = 29;
        // Shifting the unsigned value gives the two's complement bytes of a negative number,
        // highest byte first.
        for (int i = 0; i < 4; ++i) bytes[1 + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (24 - 8 * i));
        count = 5;
    } else if (count == 0) {
        // A count of 0 that gets here means v fits 16 bits but lies outside -1131..1131. For
        // example -2000 is F830 in hexadecimal and is written as 28 248 48.
        bytes[0] = 28;
        bytes[1] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8);
        bytes[2] = static_cast<uint8_t>(v);
        count = 3;
    }
    aStream.WriteBuffer(bytes, count);
}

void RaiseCharStringNumberRange(int64_t v)
{
    throw Exception(Format(QStringLiteral("Can't store this value %d"), {v}));
}

void WriteCharStringNumber(TStream& aStream, int32_t v)
{
    uint8_t bytes[3];
    // The bytes are formed before WriteBuffer is entered, so a value out of range raises without
    // anything being written.
    aStream.WriteBuffer(bytes, CharStringNumberBytes(v, bytes));
}

QString DictRealText(double x)
{
    // The nibble encoding has no form for NaN or infinity, so they are written as 0.
    if (!std::isfinite(x)) x = 0;
    QString text = Format(QStringLiteral("%g"), {x});
    constexpr int kMaxLength = 11;
    if (text.size() > kMaxLength) {
        const int e = static_cast<int>(text.indexOf(QLatin1Char('E')));
        if (e < 0) {
            // Only digits behind the point go: a large number keeps its magnitude.
            const qsizetype point = text.indexOf(QLatin1Char('.'));
            const qsizetype integerEnd = point < 0 ? text.size() : point;
            // The length may exceed 11 when the integer part alone does, since dropping its digits
            // would change the magnitude. "-0.000488281" has 12 characters and is cut to
            // "-0.00048828".
            text.truncate(std::max<qsizetype>(kMaxLength, integerEnd));
            // The cut can fall right behind the point, which would then stand without digits after
            // it.
            if (text.endsWith(QLatin1Char('.'))) text.chop(1);
        } else {
            const QString exponent = text.mid(e);
            // The exponent is kept whole and the mantissa gives up digits for it: "-1.23457E-05"
            // keeps 11 - 4 = 7 characters in front and becomes "-1.2345E-05".
            const int keep = std::max(1, kMaxLength - static_cast<int>(exponent.size()));
            text = text.left(std::min(e, keep)) + exponent;
        }
    }
    return text;
}

// Maps the text of DictRealText to nibbles and packs them in pairs behind byte 30. 0.5 gives 0, A,
// 5 and is written as 30, 0A, 5F; -0.5 gives four nibbles and is written as 30, E0, A5, FF.
void WriteDictReal(TStream& aStream, double x)
{
    const QString text = DictRealText(x);
    std::vector<uint8_t> nibbles;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('-')) nibbles.push_back(0x0E);
        else if (c == QLatin1Char('.')) nibbles.push_back(0x0A);
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) nibbles.push_back(static_cast<uint8_t>(c.unicode() - '0'));
        else if (c == QLatin1Char('E')) {
            // "E-" is a single nibble, so the minus is consumed here; otherwise it would be
            // written a second time as 0x0E. Characters without a nibble, such as a plus sign, are
            // dropped.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('-')) {
                nibbles.push_back(0x0C);
                ++i;
            } else {
                nibbles.push_back(0x0B);
            }
        }
    }
    TStreamHelper helper(aStream);
    helper.WriteUInt8(30);
    // Taken before the padding, because afterwards the count is always even. An odd count ends
    // within its last byte, an even one needs a whole FF to mark the end.
    const bool even = nibbles.size() % 2 == 0;
    if (!even) nibbles.push_back(0x0F);
    for (size_t i = 0; i < nibbles.size(); i += 2)
        helper.WriteUInt8(static_cast<uint32_t>((nibbles[i] << 4) | nibbles[i + 1]));
    if (even) helper.WriteUInt8(0xFF);
}

uint32_t ReadOffset(TStream& aStream, uint8_t aOffSize)
{
    // Sizes outside 1..3, 0 included, are taken as 4. WriteOffset and the INDEX readers use the
    // same rule, so their byte counts agree.
    const int size = aOffSize >= 1 && aOffSize <= 3 ? aOffSize : 4;
    TStreamRecord in(aStream, size);
    return in.Cursor().UN(size);
}

void WriteOffset(TStream& aStream, uint8_t aOffSize, uint32_t v)
{
    TStreamByteWriter(aStream).UN(v, aOffSize >= 1 && aOffSize <= 3 ? aOffSize : 4, "CFF INDEX offset");
}

int32_t ClampToInt16(int64_t v)
{
    // The 64-bit parameter lets values beyond 32 bits reach the limits without wrapping first:
    // 40000 becomes 32767.
    return static_cast<int32_t>(std::clamp<int64_t>(v, -32768, 32767));
}

int32_t CFFOperandToInt(double v)
{
    // Converting an out-of-range double to an integer is undefined in C++, so the range is tested
    // first. NaN needs isfinite, as both comparisons are false for it.
    if (!std::isfinite(v) || v < -2147483648.0 || v > 2147483647.0)
        RaiseFontException(QStringLiteral("Invalid operand"));
    return static_cast<int32_t>(RoundValue(v));
}

const QStringList& CFFStandardStrings()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The list index is the SID.
    static const QStringList strings = [] {
        QStringList list;
        list.reserve(kCFFStandardStringCount);
        for (const char* s : kStandardStrings) list << QString::fromLatin1(s);
        return list;
    }();
    return strings;
}

int32_t CFFStandardStringIndex(const QString& aString)
{
    // Built from CFFStandardStrings, so both directions agree. A miss is -1 because 0 is a real
    // SID, that of ".notdef".
    static const QHash<QString, int32_t> index = [] {
        QHash<QString, int32_t> map;
        const QStringList& strings = CFFStandardStrings();
        for (int32_t i = 0; i < strings.size(); ++i) map.insert(strings[i], i);
        return map;
    }();
    return index.value(aString, -1);
}

// ---------------------------------------------------------------------------

void TAbstractCFFIndex::LoadFromStream(TStream& aStream)
{
    // Loading replaces the items held so far. They are gone even when a check below raises.
    Clear();
    TStreamHelper helper(aStream);
    if (helper.Remaining() < 2) RaiseFontException(QStringLiteral("CFF INDEX lies outside its data"));
    const int64_t count = TStreamRecord(aStream, 2).Cursor().U16();
    // An empty INDEX consists of its count alone, with no offset size or offsets, so the stream
    // already stands behind it.
    if (count == 0) return;
    const uint8_t offSize = helper.ReadUInt8();
    const int64_t offSizeBytes = offSize >= 1 && offSize <= 3 ? offSize : 4;
    // Tested before the offset array is allocated. With at most 65535 items the array takes up to
    // 65536 * 4 bytes.
    if (helper.Remaining() < (count + 1) * offSizeBytes)
        RaiseFontException(QStringLiteral("CFF INDEX lies outside its data"));
    const int64_t base = aStream.Position();
    // Offset 1 means this position, so an item starts at dataStart + offset - 1. Three items with
    // one-byte offsets put it 3 + 4 = 7 bytes after the start of the INDEX.
    const int64_t dataStart = base + (count + 1) * offSizeBytes;
    std::vector<uint32_t> offsets(static_cast<size_t>(count + 1));
    for (auto& offset : offsets) offset = ReadOffset(aStream, offSize);
    const int64_t available = aStream.Size() - dataStart;
    if (offsets[0] != 1) RaiseFontExceptionFmt(QStringLiteral("CFF INDEX offset %d of item %d is wrong"),
                                               {static_cast<int64_t>(offsets[0]), 0});
    // ReadItems subtracts neighbouring offsets as unsigned numbers and relies on this check. Equal
    // neighbours are allowed and mean an empty item: 1, 4, 4, 9 are items of 3, 0 and 5 bytes.
    for (int64_t i = 1; i <= count; ++i)
        if (offsets[i] < offsets[i - 1] || static_cast<int64_t>(offsets[i]) - 1 > available)
            RaiseFontExceptionFmt(QStringLiteral("CFF INDEX offset %d of item %d is wrong"),
                                  {static_cast<int64_t>(offsets[i]), i});
    ReadItems(aStream, offsets, dataStart);
    // Set explicitly, so the end position does not depend on how a subclass's ReadItems or
    // ReadItem moved the stream.
    aStream.SetPosition(dataStart + offsets[count] - 1);
}

void TAbstractCFFIndex::ReadItems(TStream& aStream, const std::vector<uint32_t>& aOffsets, int64_t aDataStart)
{
    for (size_t i = 0; i + 1 < aOffsets.size(); ++i) {
        // Seeking before each item keeps the items independent: a ReadItem that takes fewer bytes
        // than its size does not shift the next one.
        aStream.SetPosition(aDataStart + aOffsets[i] - 1);
        ReadItem(static_cast<int32_t>(i), aStream, static_cast<int32_t>(aOffsets[i + 1] - aOffsets[i]));
    }
}

// The last offset is enough, because it marks the end of the data. Three items of 10 bytes in
// total with one-byte offsets have 11 as the last offset, which gives 3 + 4 + 11 - 1 = 17.
int64_t TAbstractCFFIndex::MeasureIndex(TStream& aStream)
{
    const int64_t start = aStream.Position();
    TStreamHelper helper(aStream);
    if (helper.Remaining() < 2) RaiseFontException(QStringLiteral("CFF INDEX lies outside its data"));
    const int64_t count = TStreamRecord(aStream, 2).Cursor().U16();
    if (count == 0) {
        aStream.SetPosition(start);
        return 2;
    }
    const uint8_t offSize = helper.ReadUInt8();
    const int64_t offSizeBytes = offSize >= 1 && offSize <= 3 ? offSize : 4;
    if (helper.Remaining() < (count + 1) * offSizeBytes)
        RaiseFontException(QStringLiteral("CFF INDEX lies outside its data"));
    // Skips the first count offsets, so the next read takes the last of the count + 1.
    aStream.Seek(count * offSizeBytes, soCurrent);
    const int64_t last = ReadOffset(aStream, offSize);
    const int64_t size = 3 + (count + 1) * offSizeBytes + last - 1;
    // Restored before the check below, so its exception also leaves the stream at the start of the
    // INDEX.
    aStream.SetPosition(start);
    if (last < 1 || start + size > aStream.Size())
        RaiseFontExceptionFmt(QStringLiteral("CFF INDEX offset %d of item %d is wrong"), {last, count});
    return size;
}

void MoveStreamBytesDown(TStream& aStream, int64_t aFrom, int64_t aTo, int64_t aCount)
{
    if (aTo == aFrom || aCount <= 0) return;
    uint8_t block[4096];
    // Works from the front, as the target lies below the source and a written block covers just
    // bytes already read. 10000 bytes move as 4096, 4096 and 1808.
    for (int64_t done = 0; done < aCount;) {
        const int64_t n = std::min<int64_t>(sizeof block, aCount - done);
        // Reading and writing share one stream position, so each block seeks before both.
        aStream.Seek(aFrom + done, soBeginning);
        aStream.ReadBuffer(block, n);
        aStream.Seek(aTo + done, soBeginning);
        aStream.WriteBuffer(block, n);
        done += n;
    }
}

// The limits count the total plus the offset size times the item count, which is at least the last
// offset, aTotal + 1, so that offset fits. The result can be wider than the offset needs: 200
// bytes in 60 items give 260 and therefore size 2.
uint8_t TAbstractCFFIndex::OffSizeFor(int64_t aTotal, int64_t aCount)
{
    if (aTotal + aCount < 256) return 1;
    if (aTotal + 2 * aCount < 65536) return 2;
    if (aTotal + 3 * aCount < 16777216) return 3;
    return 4;
}

void TAbstractCFFIndex::WriteIndexHead(TStream& aStream, const std::vector<uint32_t>& aEnds)
{
    const size_t count = aEnds.size();
    if (count > 65535) RaiseFontException(QStringLiteral("Too many items to store"));
    TStreamHelper helper(aStream);
    TStreamByteWriter(aStream).U16(count, "CFF INDEX count");
    // Must come before aEnds.back(), which is undefined on an empty vector.
    if (count == 0) return;
    const uint8_t offSize = OffSizeFor(aEnds.back(), static_cast<int64_t>(count));
    helper.WriteUInt8(offSize);
    WriteOffset(aStream, offSize, 1);
    // Offsets start at 1 and ends at 0, hence the added 1: the ends 3, 3, 8 are written as 1, 4,
    // 4, 9 together with the leading 1 above.
    for (const uint32_t end : aEnds) WriteOffset(aStream, offSize, end + 1);
}

// The offsets precede the data, so all sizes are asked for before any item is written. GetItemSize
// must therefore return exactly the number of bytes WriteItem will write, or the offsets point
// into the wrong places.
void TAbstractCFFIndex::SaveToStream(TStream& aStream)
{
    const int32_t count = GetCount();
    if (count > 65535) RaiseFontException(QStringLiteral("Too many items to store"));
    std::vector<uint32_t> ends;
    ends.reserve(static_cast<size_t>(count));
    uint32_t end = 0;
    for (int32_t i = 0; i < count; ++i) ends.push_back(end += static_cast<uint32_t>(GetItemSize(i)));
    WriteIndexHead(aStream, ends);
    for (int32_t i = 0; i < count; ++i) WriteItem(i, aStream);
}

// ---------------------------------------------------------------------------

TCFFIndexItem TCFFStreamIndex::Item(int32_t aIndex) const
{
    if (aIndex < 0 || aIndex >= GetCount()) throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {aIndex}));
    // An item stores just its end; its start is the end before it. With the ends 3, 3, 8, item 1
    // is empty at 3 and item 2 takes 5 bytes from 3.
    const uint32_t start = aIndex > 0 ? fEnds[static_cast<size_t>(aIndex) - 1] : 0;
    // The pointer leads into fBytes, and adding an item can reallocate that block, so it must not
    // be kept across changes.
    return {fBytes.data() + start, fEnds[static_cast<size_t>(aIndex)] - start};
}

// A size of 0 appends an empty item without touching aData, which may then be null. aData must not
// point into this INDEX's own bytes, because a vector cannot insert a range of itself.
void TCFFStreamIndex::AddItem(const void* aData, int64_t aSize)
{
    if (aSize > 0) {
        const auto* bytes = static_cast<const uint8_t*>(aData);
        fBytes.insert(fBytes.end(), bytes, bytes + aSize);
    }
    fEnds.push_back(static_cast<uint32_t>(fBytes.size()));
}

void TCFFStreamIndex::Clear()
{
    fBytes.clear();
    fEnds.clear();
}

int32_t TCFFStreamIndex::GetItemSize(int32_t aIndex) const
{
    return static_cast<int32_t>(Item(aIndex).Size);
}

// The index is ignored and the item appended, so items must be read in ascending order.
void TCFFStreamIndex::ReadItem(int32_t, TStream& aStream, int32_t aSize)
{
    const size_t start = fBytes.size();
    if (aSize > 0) {
        fBytes.resize(start + static_cast<size_t>(aSize));
        aStream.ReadBuffer(fBytes.data() + start, aSize);
    }
    fEnds.push_back(static_cast<uint32_t>(fBytes.size()));
}

// The items lie one after the other in the INDEX: their bytes are read in one copy, and
// the offsets (checked to grow from 1) are their ends.
void TCFFStreamIndex::ReadItems(TStream& aStream, const std::vector<uint32_t>& aOffsets, int64_t aDataStart)
{
    fEnds.reserve(fEnds.size() + aOffsets.size() - 1);
    const size_t start = fBytes.size();
    // The first offset is 1, so the last one minus 1 is the size of all items together.
    const int64_t size = aOffsets.back() - 1;
    if (size > 0) {
        fBytes.resize(start + static_cast<size_t>(size));
        aStream.SetPosition(aDataStart);
        aStream.ReadBuffer(fBytes.data() + start, size);
    }
    // The leading offset is skipped because it starts item 0 and ends none. With nothing held
    // before, the offsets 1, 4, 4, 9 become the ends 3, 3, 8.
    for (size_t i = 1; i < aOffsets.size(); ++i) fEnds.push_back(static_cast<uint32_t>(start + aOffsets[i] - 1));
}

void TCFFStreamIndex::WriteItem(int32_t aIndex, TStream& aStream)
{
    const TCFFIndexItem item = Item(aIndex);
    if (item.Size > 0) aStream.WriteBuffer(item.Data, item.Size);
}

// Uses the current item count, so it must run after the items are in place and again when their
// number changes. 1239 items give 107 and 1240 give 1131.
void TCFFSubroutines::CalculateBias(int32_t aCharstringType)
{
    if (aCharstringType == 1) fBias = 0;
    else if (Count() < 1240) fBias = 107;
    else if (Count() < 33900) fBias = 1131;
    else fBias = 32768;
}

// LoadFromStream calls this through the base class, so a bias calculated before loading is lost.
void TCFFSubroutines::Clear()
{
    TCFFStreamIndex::Clear();
    fBias = 0;
}

// ---------------------------------------------------------------------------

void TCFFStringIndex::InitForLoading()
{
    Clear();
    // The flag changes what ReadItem does with duplicates; AddUnique goes on returning the
    // existing position. Clear does not reset it.
    fLoading = true;
}

// fPositions finds a string without a scan of fStrings, so the two must be changed together.
int32_t TCFFStringIndex::AddUnique(const QString& aString)
{
    const auto found = fPositions.constFind(aString);
    if (found != fPositions.constEnd()) return found.value();
    const int32_t position = static_cast<int32_t>(fStrings.size());
    fStrings << aString;
    fPositions.insert(aString, position);
    return position;
}

QString TCFFStringIndex::Strings(int32_t aIndex) const
{
    if (aIndex < 0 || aIndex >= GetCount()) throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {aIndex}));
    return fStrings[aIndex];
}

void TCFFStringIndex::Clear()
{
    fStrings.clear();
    fPositions.clear();
}

// The size is that of the bytes the item writes: a character outside the code page
// (one beyond the BMP is two UTF-16 units) still writes one byte.
int32_t TCFFStringIndex::GetItemSize(int32_t aIndex) const
{
    const QString text = Strings(aIndex);
    // ASCII (nearly every glyph name) is one byte a character in any code page.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return static_cast<int32_t>(text.size());
    // Has to match what WriteAnsiChars writes in WriteItem, since SaveToStream derives the offsets
    // from this size.
    return static_cast<int32_t>(UnicodeToAnsi(text).size());
}

void TCFFStringIndex::ReadItem(int32_t, TStream& aStream, int32_t aSize)
{
    const QString text = aSize > 0 ? TStreamHelper(aStream).ReadAnsiChars(aSize) : QString();
    // Outside loading mode a repeated string is dropped, so Count can end up below the number of
    // items in the INDEX.
    if (!fLoading) {
        AddUnique(text);
        return;
    }
    // A loaded string must keep its position in the INDEX, as others refer to it by number.
    // Duplicates therefore stay in fStrings, while fPositions keeps the first: "A", "B", "A" is
    // three strings with "A" at 0.
    if (!fPositions.contains(text)) fPositions.insert(text, static_cast<int32_t>(fStrings.size()));
    fStrings << text;
}

void TCFFStringIndex::WriteItem(int32_t aIndex, TStream& aStream)
{
    TStreamHelper(aStream).WriteAnsiChars(Strings(aIndex));
}

} // namespace vellumite
