// Legacy encodings of font files: the system ANSI code page with the symbol area,
// Mac OS Roman through the standard Macintosh glyph set, and the Adobe Standard
// Encoding.

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "fontdata/font_data_types.h"
#include "platform/codepages.h"

namespace vellumite {

// Each row gives a glyph name, its code point and its Mac OS Roman code, with -1 where there is
// none. The rows stand in the standard Macintosh glyph order that the TrueType post table counts
// from 0 (.notdef 0, .null 1, nonmarkingreturn 2, space 3), so a row moved or inserted would shift
// the numbers after it. The -1 can stand on either side: .null, nonmarkingreturn and apple have a
// code but no code point, while the rows from Lslash to the end have a code point but no code.
// Code 127 has no row.
const TMacGlyphEntry MacGlyphTable[kMacGlyphCount] = {
    {".notdef", -1, -1},
    {".null", -1, 0},
    {"nonmarkingreturn", -1, 13},
    {"space", 0x0020, 32},
    {"exclam", 0x0021, 33},
    {"quotedbl", 0x0022, 34},
    {"numbersign", 0x0023, 35},
    {"dollar", 0x0024, 36},
    {"percent", 0x0025, 37},
    {"ampersand", 0x0026, 38},
    {"quotesingle", 0x0027, 39},
    {"parenleft", 0x0028, 40},
    {"parenright", 0x0029, 41},
    {"asterisk", 0x002A, 42},
    {"plus", 0x002B, 43},
    {"comma", 0x002C, 44},
    {"hyphen", 0x002D, 45},
    {"period", 0x002E, 46},
    {"slash", 0x002F, 47},
    {"zero", 0x0030, 48},
    {"one", 0x0031, 49},
    {"two", 0x0032, 50},
    {"three", 0x0033, 51},
    {"four", 0x0034, 52},
    {"five", 0x0035, 53},
    {"six", 0x0036, 54},
    {"seven", 0x0037, 55},
    {"eight", 0x0038, 56},
    {"nine", 0x0039, 57},
    {"colon", 0x003A, 58},
    {"semicolon", 0x003B, 59},
    {"less", 0x003C, 60},
    {"equal", 0x003D, 61},
    {"greater", 0x003E, 62},
    {"question", 0x003F, 63},
    {"at", 0x0040, 64},
    {"A", 0x0041, 65},
    {"B", 0x0042, 66},
    {"C", 0x0043, 67},
    {"D", 0x0044, 68},
    {"E", 0x0045, 69},
    {"F", 0x0046, 70},
    {"G", 0x0047, 71},
    {"H", 0x0048, 72},
    {"I", 0x0049, 73},
    {"J", 0x004A, 74},
    {"K", 0x004B, 75},
    {"L", 0x004C, 76},
    {"M", 0x004D, 77},
    {"N", 0x004E, 78},
    {"O", 0x004F, 79},
    {"P", 0x0050, 80},
    {"Q", 0x0051, 81},
    {"R", 0x0052, 82},
    {"S", 0x0053, 83},
    {"T", 0x0054, 84},
    {"U", 0x0055, 85},
    {"V", 0x0056, 86},
    {"W", 0x0057, 87},
    {"X", 0x0058, 88},
    {"Y", 0x0059, 89},
    {"Z", 0x005A, 90},
    {"bracketleft", 0x005B, 91},
    {"backslash", 0x005C, 92},
    {"bracketright", 0x005D, 93},
    {"asciicircum", 0x005E, 94},
    {"underscore", 0x005F, 95},
    {"grave", 0x0060, 96},
    {"a", 0x0061, 97},
    {"b", 0x0062, 98},
    {"c", 0x0063, 99},
    {"d", 0x0064, 100},
    {"e", 0x0065, 101},
    {"f", 0x0066, 102},
    {"g", 0x0067, 103},
    {"h", 0x0068, 104},
    {"i", 0x0069, 105},
    {"j", 0x006A, 106},
    {"k", 0x006B, 107},
    {"l", 0x006C, 108},
    {"m", 0x006D, 109},
    {"n", 0x006E, 110},
    {"o", 0x006F, 111},
    {"p", 0x0070, 112},
    {"q", 0x0071, 113},
    {"r", 0x0072, 114},
    {"s", 0x0073, 115},
    {"t", 0x0074, 116},
    {"u", 0x0075, 117},
    {"v", 0x0076, 118},
    {"w", 0x0077, 119},
    {"x", 0x0078, 120},
    {"y", 0x0079, 121},
    {"z", 0x007A, 122},
    {"braceleft", 0x007B, 123},
    {"bar", 0x007C, 124},
    {"braceright", 0x007D, 125},
    {"asciitilde", 0x007E, 126},
    {"Adieresis", 0x00C4, 128},
    {"Aring", 0x00C5, 129},
    {"Ccedilla", 0x00C7, 130},
    {"Eacute", 0x00C9, 131},
    {"Ntilde", 0x00D1, 132},
    {"Odieresis", 0x00D6, 133},
    {"Udieresis", 0x00DC, 134},
    {"aacute", 0x00E1, 135},
    {"agrave", 0x00E0, 136},
    {"acircumflex", 0x00E2, 137},
    {"adieresis", 0x00E4, 138},
    {"atilde", 0x00E3, 139},
    {"aring", 0x00E5, 140},
    {"ccedilla", 0x00E7, 141},
    {"eacute", 0x00E9, 142},
    {"egrave", 0x00E8, 143},
    {"ecircumflex", 0x00EA, 144},
    {"edieresis", 0x00EB, 145},
    {"iacute", 0x00ED, 146},
    {"igrave", 0x00EC, 147},
    {"icircumflex", 0x00EE, 148},
    {"idieresis", 0x00EF, 149},
    {"ntilde", 0x00F1, 150},
    {"oacute", 0x00F3, 151},
    {"ograve", 0x00F2, 152},
    {"ocircumflex", 0x00F4, 153},
    {"odieresis", 0x00F6, 154},
    {"otilde", 0x00F5, 155},
    {"uacute", 0x00FA, 156},
    {"ugrave", 0x00F9, 157},
    {"ucircumflex", 0x00FB, 158},
    {"udieresis", 0x00FC, 159},
    {"dagger", 0x2020, 160},
    {"degree", 0x00B0, 161},
    {"cent", 0x00A2, 162},
    {"sterling", 0x00A3, 163},
    {"section", 0x00A7, 164},
    {"bullet", 0x2022, 165},
    {"paragraph", 0x00B6, 166},
    {"germandbls", 0x00DF, 167},
    {"registered", 0x00AE, 168},
    {"copyright", 0x00A9, 169},
    {"trademark", 0x2122, 170},
    {"acute", 0x00B4, 171},
    {"dieresis", 0x00A8, 172},
    {"notequal", 0x2260, 173},
    {"AE", 0x00C6, 174},
    {"Oslash", 0x00D8, 175},
    {"infinity", 0x221E, 176},
    {"plusminus", 0x00B1, 177},
    {"lessequal", 0x2264, 178},
    {"greaterequal", 0x2265, 179},
    {"yen", 0x00A5, 180},
    {"mu", 0x00B5, 181},
    {"partialdiff", 0x2202, 182},
    {"summation", 0x2211, 183},
    {"product", 0x220F, 184},
    {"pi", 0x03C0, 185},
    {"integral", 0x222B, 186},
    {"ordfeminine", 0x00AA, 187},
    {"ordmasculine", 0x00BA, 188},
    {"Omega", 0x2126, 189},
    {"ae", 0x00E6, 190},
    {"oslash", 0x00F8, 191},
    {"questiondown", 0x00BF, 192},
    {"exclamdown", 0x00A1, 193},
    {"logicalnot", 0x00AC, 194},
    {"radical", 0x221A, 195},
    {"florin", 0x0192, 196},
    {"approxequal", 0x2248, 197},
    {"Delta", 0x2206, 198},
    {"guillemotleft", 0x00AB, 199},
    {"guillemotright", 0x00BB, 200},
    {"ellipsis", 0x2026, 201},
    {"nonbreakingspace", 0x00A0, 202},
    {"Agrave", 0x00C0, 203},
    {"Atilde", 0x00C3, 204},
    {"Otilde", 0x00D5, 205},
    {"OE", 0x0152, 206},
    {"oe", 0x0153, 207},
    {"endash", 0x2013, 208},
    {"emdash", 0x2014, 209},
    {"quotedblleft", 0x201C, 210},
    {"quotedblright", 0x201D, 211},
    {"quoteleft", 0x2018, 212},
    {"quoteright", 0x2019, 213},
    {"divide", 0x00F7, 214},
    {"lozenge", 0x25CA, 215},
    {"ydieresis", 0x00FF, 216},
    {"Ydieresis", 0x0178, 217},
    {"fraction", 0x2215, 218},
    {"currency", 0x00A4, 219},
    {"guilsinglleft", 0x2039, 220},
    {"guilsinglright", 0x203A, 221},
    {"fi", 0xFB01, 222},
    {"fl", 0xFB02, 223},
    {"daggerdbl", 0x2021, 224},
    {"periodcentered", 0x2219, 225},
    {"quotesinglbase", 0x201A, 226},
    {"quotedblbase", 0x201E, 227},
    {"perthousand", 0x2030, 228},
    {"Acircumflex", 0x00C2, 229},
    {"Ecircumflex", 0x00CA, 230},
    {"Aacute", 0x00C1, 231},
    {"Edieresis", 0x00CB, 232},
    {"Egrave", 0x00C8, 233},
    {"Iacute", 0x00CD, 234},
    {"Icircumflex", 0x00CE, 235},
    {"Idieresis", 0x00CF, 236},
    {"Igrave", 0x00CC, 237},
    {"Oacute", 0x00D3, 238},
    {"Ocircumflex", 0x00D4, 239},
    {"apple", -1, 240},
    {"Ograve", 0x00D2, 241},
    {"Uacute", 0x00DA, 242},
    {"Ucircumflex", 0x00DB, 243},
    {"Ugrave", 0x00D9, 244},
    {"dotlessi", 0x0131, 245},
    {"circumflex", 0x02C6, 246},
    {"tilde", 0x02DC, 247},
    {"macron", 0x00AF, 248},
    {"breve", 0x02D8, 249},
    {"dotaccent", 0x02D9, 250},
    {"ring", 0x02DA, 251},
    {"cedilla", 0x00B8, 252},
    {"hungarumlaut", 0x02DD, 253},
    {"ogonek", 0x02DB, 254},
    {"caron", 0x02C7, 255},
    {"Lslash", 0x0141, -1},
    {"lslash", 0x0142, -1},
    {"Scaron", 0x0160, -1},
    {"scaron", 0x0161, -1},
    {"Zcaron", 0x017D, -1},
    {"zcaron", 0x017E, -1},
    {"brokenbar", 0x00A6, -1},
    {"Eth", 0x00D0, -1},
    {"eth", 0x00F0, -1},
    {"Yacute", 0x00DD, -1},
    {"yacute", 0x00FD, -1},
    {"Thorn", 0x00DE, -1},
    {"thorn", 0x00FE, -1},
    {"minus", 0x2212, -1},
    {"multiply", 0x00D7, -1},
    {"onesuperior", 0x00B9, -1},
    {"twosuperior", 0x00B2, -1},
    {"threesuperior", 0x00B3, -1},
    {"onehalf", 0x00BD, -1},
    {"onequarter", 0x00BC, -1},
    {"threequarters", 0x00BE, -1},
    {"franc", 0x20A3, -1},
    {"Gbreve", 0x011E, -1},
    {"gbreve", 0x011F, -1},
    {"Idotaccent", 0x0130, -1},
    {"Scedilla", 0x015E, -1},
    {"scedilla", 0x015F, -1},
    {"Cacute", 0x0106, -1},
    {"cacute", 0x0107, -1},
    {"Ccaron", 0x010C, -1},
    {"ccaron", 0x010D, -1},
    {"dcroat", 0x0111, -1},
};

namespace {

// Both directions of the Mac OS Roman mapping, derived from MacGlyphTable so that the table stays
// the single source. Codes fit a directly indexed array; code points are sparse and reach 0xFB02,
// so that direction is a sorted list for binary search.
struct TMacRomanIndex {
    // Holds -1 for a code without a row, such as 127, and for a code whose row has no code point:
    // 0, 13 and 240.
    std::array<int32_t, 256> unicodeOfCode;
    // (code point, Mac code of the table's first entry with that code point), by code point.
    std::vector<std::pair<int32_t, int32_t>> codeOfUnicode;
    // Reads MacGlyphTable twice, once for each direction. The array must be filled with -1 before
    // the first pass, because that pass takes a negative slot to mean that no earlier row has
    // claimed the code.
    TMacRomanIndex() {
        unicodeOfCode.fill(-1);
        for (const TMacGlyphEntry& e : MacGlyphTable)
            if (e.MacCode >= 0 && unicodeOfCode[e.MacCode] < 0) unicodeOfCode[e.MacCode] = e.Unicode;
        // Rows without a Mac code are entered too, so a lookup of 0x0141 finds Lslash and answers
        // -1. The rows without a code point all share the key -1.
        for (const TMacGlyphEntry& e : MacGlyphTable) codeOfUnicode.emplace_back(e.Unicode, e.MacCode);
        // The sort has to be stable: lower_bound later lands on the first of several equal keys,
        // and that must be the first row of the table. For the key -1 this is .notdef with code
        // -1; an unstable sort could put apple there and make a lookup of -1 answer 240.
        std::stable_sort(codeOfUnicode.begin(), codeOfUnicode.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
};

// The index is built at the first call and then shared unchanged. C++ runs the initialization of a
// local static once even when several threads arrive together, and the reference stays good until
// the program ends.
const TMacRomanIndex& MacRomanIndex() {
    static const TMacRomanIndex index;
    return index;
}

// Adobe Standard Encoding codes from 161 up, read through the Adobe Glyph List.
struct TStandardCode {
    // A byte is enough for the code, and one UTF-16 unit for the character, since the highest
    // value in the table is 0xFB02.
    uint8_t code;
    char16_t unicode;
};
// Codes missing from the list, such as 176, 181 and 190, are unassigned and end as -1 in
// StandardEncodingToUnicode. Codes 169 and 193 carry the straight quote and the grave accent,
// whose ASCII positions 39 and 96 hold the curly quotes in this encoding.
constexpr TStandardCode kStandardHigh[] = {
    {161, 0x00A1}, {162, 0x00A2}, {163, 0x00A3}, {164, 0x2044}, {165, 0x00A5}, {166, 0x0192},
    {167, 0x00A7}, {168, 0x00A4}, {169, 0x0027}, {170, 0x201C}, {171, 0x00AB}, {172, 0x2039},
    {173, 0x203A}, {174, 0xFB01}, {175, 0xFB02}, {177, 0x2013}, {178, 0x2020}, {179, 0x2021},
    {180, 0x2219}, {182, 0x00B6}, {183, 0x2022}, {184, 0x201A}, {185, 0x201E}, {186, 0x201D},
    {187, 0x00BB}, {188, 0x2026}, {189, 0x2030}, {191, 0x00BF}, {193, 0x0060}, {194, 0x00B4},
    {195, 0x02C6}, {196, 0x02DC}, {197, 0x00AF}, {198, 0x02D8}, {199, 0x02D9}, {200, 0x00A8},
    {202, 0x02DA}, {203, 0x00B8}, {205, 0x02DD}, {206, 0x02DB}, {207, 0x02C7}, {208, 0x2014},
    {225, 0x00C6}, {227, 0x00AA}, {232, 0x0141}, {233, 0x00D8}, {234, 0x0152}, {235, 0x00BA},
    {241, 0x00E6}, {245, 0x0131}, {248, 0x0142}, {249, 0x00F8}, {250, 0x0153}, {251, 0x00DF},
};

} // namespace

// Accepts a plain byte code or the same byte in the symbol area from 0xF000, so 0x41 and 0xF041
// give the same character. Codes from 0x100 to 0xEFFF, above 0xF0FF or below zero give -1.
int32_t AnsiCodeToUnicode(int32_t aCode) {
    if (aCode < 0) return -1;
    // After this step 0xF0FF becomes 255 and passes the range test below, while 0xF100 becomes 256
    // and fails it.
    if (aCode > 0xEFFF) aCode -= 0xF000;
    if (aCode >= 0 && aCode <= 255) return AnsiByteToUnicode(static_cast<uint8_t>(aCode));
    return -1;
}

// The reverse of AnsiCodeToUnicode for the symbol area: a character found at ANSI byte 0x41 gives
// 0xF041. Characters that the code page cannot hold exactly give -1.
int32_t UnicodeToSymbolCode(int32_t aChar) {
    if (aChar < 0) return -1;
    const int32_t b = UnicodeToAnsiByte(static_cast<char32_t>(aChar));
    // The byte is converted back and compared because the code page conversion may answer with a
    // best-fit byte for a similar character. Without the comparison, two different characters
    // could receive the same symbol code.
    if (b < 0 || AnsiByteToUnicode(static_cast<uint8_t>(b)) != aChar) return -1;
    return 0xF000 + b;
}

// The range test guards the array access. A result of -1 also comes back for codes inside the
// range that have no character, so callers must test for it.
int32_t MacRomanToUnicode(int32_t aCode) {
    if (aCode < 0 || aCode > 255) return -1;
    return MacRomanIndex().unicodeOfCode[aCode];
}

// Gives a code from 0 to 255 or -1. The three fixed cases cover characters that have no row of
// their own in the table; a row added for one of them would win, because the search below
// overwrites the result.
int32_t UnicodeToMacRoman(int32_t aChar) {
    int32_t result = -1;
    if (aChar == 0) result = 0;
    else if (aChar == 0x0D) result = 13;
    else if (aChar == 0x20AC) result = 219;  // the euro takes the code of the currency sign
    // The table's first entry of the code point decides.
    const auto& index = MacRomanIndex().codeOfUnicode;
    const auto it = std::lower_bound(index.begin(), index.end(), aChar,
                                     [](const std::pair<int32_t, int32_t>& e, int32_t c) { return e.first < c; });
    // A row without a Mac code also overwrites the result, with -1, which tells the string
    // conversion below to try its best-fit byte.
    if (it != index.end() && it->first == aChar) result = it->second;
    return result;
}

// Converts by code point, not by UTF-16 unit, so a surrogate pair is looked up as one character.
// The output can be shorter than the input: a character with neither a Mac code nor a usable
// best-fit byte is left out, with no substitute in its place.
QByteArray UnicodeToMacRomanString(const QString& S) {
    const QList<uint> codePoints = S.toUcs4();
    // One ANSI byte per code point (a surrogate pair gives one byte), so the best-fit
    // byte of the k-th code point is the k-th byte.
    const QByteArray ansi = UnicodeToAnsi(S);
    QByteArray out;
    out.reserve(codePoints.size());
    for (qsizetype k = 0; k < codePoints.size(); ++k) {
        const int32_t c = static_cast<int32_t>(codePoints[k]);
        // Line ends are copied before the lookup because the table has no row for 0x0A, which
        // would otherwise depend on the fallback.
        if (c == 0x0A || c == 0x0D) {
            out.append(static_cast<char>(c));
            continue;
        }
        int32_t code = UnicodeToMacRoman(c);
        // The best-fit byte is looked up as the code point of the same number. When Lslash
        // (0x0141), which has no Mac code, comes back as byte 0x4C, the letter L is found and 76
        // is written. The size test keeps the access inside the array if the ANSI text is shorter.
        if (code == -1 && k < ansi.size()) code = UnicodeToMacRoman(static_cast<uint8_t>(ansi[k]));
        // Zero is excluded along with -1, so a NUL character in the text never reaches the output.
        if (code > 0) out.append(static_cast<char>(code));
    }
    return out;
}

// Gives exactly one character for each byte, so positions in the bytes and in the text match. A
// euro written by UnicodeToMacRomanString as 219 reads back as the currency sign 0x00A4.
QString MacRomanStringToUnicode(const QByteArray& S) {
    QString out;
    out.reserve(S.size());
    for (char ch : S) {
        const uint8_t b = static_cast<uint8_t>(ch);
        // Tested first because both codes map to -1 and, being below 32, would turn into spaces
        // further down.
        if (b == 0x0A || b == 0x0D) {
            out.append(QChar(char16_t(b)));
            continue;
        }
        // Three outcomes follow for -1: control codes become a space, and the remaining codes
        // without a character, 127 and 240, are read through the ANSI code page.
        const int32_t u = MacRomanToUnicode(b);
        if (u != -1)
            out.append(QChar(char16_t(u)));  // every Mac OS Roman character lies in the BMP
        else if (b < 32)
            out.append(QLatin1Char(' '));
        else
            out.append(QChar(AnsiByteToUnicode(b)));
    }
    return out;
}

// Takes any integer; whatever the encoding leaves unassigned gives -1.
int32_t StandardEncodingToUnicode(int32_t aCode) {
    // These two tests must come before the ASCII range, which would return 39 and 96 unchanged:
    // the encoding has the right and left single quotes at these codes.
    if (aCode == 39) return 0x2019;
    if (aCode == 96) return 0x2018;
    if (aCode >= 32 && aCode <= 126) return aCode;
    for (const TStandardCode& e : kStandardHigh)
        if (e.code == aCode) return e.unicode;
    return -1;
}

} // namespace vellumite
