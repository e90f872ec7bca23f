/*
 * Converts between Unicode and code pages along two routes: the ANSI page uses a 32-entry table
 * and direct byte values, while other numbers use an iconv descriptor opened for that call. The
 * iconv loops deal with bad input in place: they keep what was converted, write a replacement,
 * step over the offending unit and resume. The optional flags are cleared on entry and raised when
 * a problem turns up, and a caller that passes null merely forgoes the report.
 */
#include "platform/codepages.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <vector>

namespace vellumite {

namespace {

// Windows-1252 bytes 0x80..0x9F.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// No number is rejected here. An unsupported one still gets a name, and callers learn of it when
// iconv_open refuses that name and Valid returns false.
QByteArray IconvName(int32_t codePage) {
    switch (codePage) {
    case 708: return "ISO-8859-6";
    case 10000: return "MACINTOSH";
    default: return "CP" + QByteArray::number(codePage);
    }
}

class TIconv {
public:
    TIconv(const char* to, const char* from) : fHandle(iconv_open(to, from)) {}
    ~TIconv() {
        if (Valid()) iconv_close(fHandle);
    }
    // The descriptor has a single owner, since a copy would make two destructors close the same
    // handle.
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;
    bool Valid() const { return fHandle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Handle() const { return fHandle; }

private:
    iconv_t fHandle;
};

} // namespace

char16_t AnsiByteToUnicode(uint8_t b) {
    if (b >= 0x80 && b <= 0x9F) return kCp1252High[b - 0x80];
    return b;
}

// Outside the table's range the byte equals the code point. The rest is a search whose index gives
// the byte: U+20AC is at index 0 and gives 0x80, U+0178 is at 31 and gives 0x9F. U+0080 is not in
// the table and gives -1.
int32_t UnicodeToAnsiByte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int32_t>(c);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c) return 0x80 + i;
    return -1;
}

// The mask 0xE0 keeps the top three bits, which equal 0x80 exactly for 0x80..0x9F: 0x93 matches,
// while 0xA0 keeps 0xA0 and does not.
QString AnsiToUnicode(const QByteArray& bytes) {
    // Bytes without 0x80..0x9F (nearly every name) are Latin-1.
    if (std::none_of(bytes.cbegin(), bytes.cend(), [](char c) { return (static_cast<uint8_t>(c) & 0xE0) == 0x80; }))
        return QString::fromLatin1(bytes);
    QString s;
    s.reserve(bytes.size());
    for (char ch : bytes) s.append(QChar(AnsiByteToUnicode(static_cast<uint8_t>(ch))));
    return s;
}

QByteArray UnicodeToAnsi(const QString& text, bool* usedDefault) {
    if (usedDefault) *usedDefault = false;
    // The code page is Latin-1 but for 0x80..0x9F: text without U+0080..U+009F and
    // without characters beyond U+00FF (nearly every name) is its own bytes.
    const auto latin1 = [](QChar c) { return c.unicode() < 0x80 || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF); };
    if (std::all_of(text.cbegin(), text.cend(), latin1)) return text.toLatin1();
    QByteArray out;
    out.reserve(text.size());
    // UTF-32 joins a surrogate pair into one value, so a character beyond U+FFFF produces one
    // output byte and not two.
    const auto ucs4 = text.toUcs4();
    for (char32_t c : ucs4) {
        int32_t b = UnicodeToAnsiByte(c);
        if (b < 0) {
            // Best fit: the base letter of a decomposable character.
            const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
            const int32_t base = decomposed.isEmpty() ? -1 : UnicodeToAnsiByte(decomposed.at(0).unicode());
            // U+0101 decomposes into "a" and U+0304, so "a" is written. The size test demands a
            // real decomposition and the limit of 0x80 admits only an ASCII base; otherwise "?" is
            // used. The flag is raised in both cases.
            b = (base >= 0 && base < 0x80 && decomposed.size() > 1) ? base : '?';
            if (usedDefault) *usedDefault = true;
        }
        out.append(static_cast<char>(b));
    }
    return out;
}

// The ANSI page needs no iconv and is accepted outright. For other numbers the answer comes from
// opening a descriptor and closing it again, a cost paid on every call.
bool IsCodePageAvailable(int32_t codePage) {
    if (codePage == kAnsiCodePage) return true;
    TIconv cd("UTF-16LE", IconvName(codePage).constData());
    return cd.Valid();
}

QString CodePageToUnicode(int32_t codePage, const QByteArray& bytes, bool* invalid) {
    if (invalid) *invalid = false;
    if (codePage == kAnsiCodePage) return AnsiToUnicode(bytes);
    TIconv cd("UTF-16LE", IconvName(codePage).constData());
    if (!cd.Valid()) {
        if (invalid) *invalid = true;
        return QString();
    }
    QString result;
    std::vector<char> out(static_cast<size_t>(bytes.size()) * 4 + 16);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    while (inLeft > 0) {
        char* outPtr = out.data();
        size_t outLeft = out.size();
        // Even when it fails, iconv leaves in and inLeft at the start of the sequence it could not
        // convert. The text made before that point is appended first, which keeps the output in
        // order.
        const size_t r = iconv(cd.Handle(), &in, &inLeft, &outPtr, &outLeft);
        const size_t produced = out.size() - outLeft;
        result.append(QString::fromUtf16(reinterpret_cast<const char16_t*>(out.data()),
                                         static_cast<qsizetype>(produced / 2)));
        if (r != static_cast<size_t>(-1)) break;
        // A full buffer is no error in the input: its content is already appended, so the loop
        // goes on without raising the flag.
        if (errno == E2BIG) continue;
        // An undefined or cut-off sequence: one replacement character per byte.
        if (invalid) *invalid = true;
        result.append(QChar(0xFFFD));
        // Stepping over one byte, and not the whole sequence, means that a byte following a bad
        // lead byte is tried again as the start of a character.
        ++in;
        --inLeft;
        iconv(cd.Handle(), nullptr, nullptr, nullptr, nullptr);
    }
    // A converter that holds back a character waiting for a combining mark (the
    // Vietnamese code page) hands it over now.
    char* outPtr = out.data();
    size_t outLeft = out.size();
    iconv(cd.Handle(), nullptr, nullptr, &outPtr, &outLeft);
    result.append(QString::fromUtf16(reinterpret_cast<const char16_t*>(out.data()),
                                     static_cast<qsizetype>((out.size() - outLeft) / 2)));
    return result;
}

QByteArray UnicodeToCodePage(int32_t codePage, const QString& text, bool* invalid) {
    if (invalid) *invalid = false;
    // Unlike UnicodeToAnsi, this branch makes no best fit: U+0101 becomes "?" here and "a" there.
    if (codePage == kAnsiCodePage) {
        QByteArray out;
        for (char32_t c : text.toUcs4()) {
            const int32_t b = UnicodeToAnsiByte(c);
            if (b < 0 && invalid) *invalid = true;
            out.append(static_cast<char>(b < 0 ? '?' : b));
        }
        return out;
    }
    TIconv cd(IconvName(codePage).constData(), "UTF-16LE");
    if (!cd.Valid()) {
        if (invalid) *invalid = true;
        return QByteArray();
    }
    QByteArray result;
    std::vector<char> out(static_cast<size_t>(text.size()) * 4 + 16);
    char* in = reinterpret_cast<char*>(const_cast<QChar*>(text.constData()));
    size_t inLeft = static_cast<size_t>(text.size()) * 2;
    while (inLeft > 0) {
        char* outPtr = out.data();
        size_t outLeft = out.size();
        const size_t r = iconv(cd.Handle(), &in, &inLeft, &outPtr, &outLeft);
        result.append(out.data(), static_cast<qsizetype>(out.size() - outLeft));
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // A character the code page lacks (or a lone surrogate): the default character.
        if (invalid) *invalid = true;
        result.append('?');
        const char16_t unit = *reinterpret_cast<const char16_t*>(in);
        // At this point in stands at the unit that failed. A complete surrogate pair is skipped as
        // four bytes and so costs one "?", anything else as two. The inLeft test comes first so
        // that the second unit is read only when it lies within the text.
        const size_t skip = (QChar::isHighSurrogate(unit) && inLeft >= 4 &&
                             QChar::isLowSurrogate(*reinterpret_cast<const char16_t*>(in + 2)))
                                ? 4
                                : 2;
        in += std::min(skip, inLeft);
        inLeft -= std::min(skip, inLeft);
        iconv(cd.Handle(), nullptr, nullptr, nullptr, nullptr);
    }
    // Return the converter to its initial state (stateful encodings).
    char* outPtr = out.data();
    size_t outLeft = out.size();
    // An encoding with shift states may need closing bytes here, which are appended only if the
    // call succeeded. A stateless one adds nothing.
    if (iconv(cd.Handle(), nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1))
        result.append(out.data(), static_cast<qsizetype>(out.size() - outLeft));
    return result;
}

} // namespace vellumite
