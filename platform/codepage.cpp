/*
 * Converts whole strings between legacy byte encodings and UTF-16 by finding the iconv charset for
 * a code page number and opening a descriptor for that one call. Both directions first push the
 * complete input through ConvertAll, which reports only success or failure. When that fails, the
 * tolerant paths walk the input again in small pieces with the same descriptor, so the slow route
 * runs only for text with something unconvertible in it.
 */
#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace vellumite {

QByteArray IconvCharsetOfCodePage(int codePage) {
    switch (codePage) {
    case 0: return "CP1252";
    case 708: return "ASMO-708";
    case 1361: return "JOHAB";
    case 10000: return "MACINTOSH";
    case 20127: return "ASCII";
    case 65001: return "UTF-8";
    default: break;
    }
    // The distance from 28590 is the part number of ISO 8859, so 28592 gives ISO-8859-2. 28605
    // lies outside this run and is named on its own.
    if (codePage >= 28591 && codePage <= 28599)
        return "ISO-8859-" + QByteArray::number(codePage - 28590);
    if (codePage == 28605) return "ISO-8859-15";
    static const int known[] = {437, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 864,
                                865, 866, 869, 874, 932, 936, 949, 950, 1250, 1251, 1252,
                                1253, 1254, 1255, 1256, 1257, 1258};
    for (int cp : known)
        if (cp == codePage) return "CP" + QByteArray::number(codePage);
    return {};
}

namespace {

// One open conversion descriptor, closed when it leaves scope.
class TIconv {
public:
    TIconv(const char* to, const char* from) : fHandle(iconv_open(to, from)) {}
    ~TIconv() {
        if (Valid()) iconv_close(fHandle);
    }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;
    // iconv_open reports failure as (iconv_t)-1, not as null, so the handle is compared with that
    // value here and before it is closed.
    bool Valid() const { return fHandle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Handle() const { return fHandle; }
    // Passing no buffers returns the descriptor to its initial state. A failed conversion can
    // leave it part-way through a sequence, so the piecewise loops call this before each attempt.
    void Reset() { iconv(fHandle, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t fHandle;
};

// Converts `in` completely; returns false on an invalid or incomplete sequence.
bool ConvertAll(TIconv& cd, const char* in, size_t inLen, QByteArray& out) {
    out.clear();
    // The size is a starting estimate and not a limit: when the buffer fills, E2BIG sends the loop
    // round again with the buffer emptied.
    std::vector<char> buffer(inLen * 4 + 16);
    char* src = const_cast<char*>(in);
    size_t srcLeft = inLen;
    while (true) {
        char* dst = buffer.data();
        size_t dstLeft = buffer.size();
        // iconv moves src and srcLeft past what it consumed, so a repeated call resumes where the
        // last one stopped. Empty input passes null instead and takes the success path.
        size_t r = iconv(cd.Handle(), srcLeft ? &src : nullptr, srcLeft ? &srcLeft : nullptr,
                         &dst, &dstLeft);
        // Output is collected before the result is examined, because a call that stops with E2BIG
        // has already left converted bytes in the buffer.
        out.append(buffer.data(), static_cast<qsizetype>(buffer.size() - dstLeft));
        if (r != static_cast<size_t>(-1)) {
            if (srcLeft == 0) {
                // Flush any shift state.
                dst = buffer.data();
                dstLeft = buffer.size();
                iconv(cd.Handle(), nullptr, nullptr, &dst, &dstLeft);
                out.append(buffer.data(), static_cast<qsizetype>(buffer.size() - dstLeft));
                return true;
            }
            continue;
        }
        if (errno == E2BIG) continue;
        return false;
    }
}

} // namespace

bool MultiByteToUnicode(int codePage, const QByteArray& bytes, QString& text,
                        bool failOnInvalid) {
    text.clear();
    const QByteArray charset = IconvCharsetOfCodePage(codePage);
    if (charset.isEmpty()) return false;
    TIconv cd("UTF-16LE", charset.constData());
    if (!cd.Valid()) return false;
    QByteArray out;
    if (ConvertAll(cd, bytes.constData(), static_cast<size_t>(bytes.size()), out)) {
        text = QString(reinterpret_cast<const QChar*>(out.constData()), out.size() / 2);
        return true;
    }
    if (failOnInvalid) return false;
    // Byte by byte (two bytes where one alone is incomplete), U+FFFD for what fails.
    QString result;
    for (qsizetype i = 0; i < bytes.size();) {
        bool done = false;
        // One byte is tried first, then two. In code page 932 the lead byte 0x82 fails alone and
        // is retried with its successor, so 82 A0 becomes U+3042. If both attempts fail, only one
        // byte is given up and the next one starts afresh.
        for (qsizetype len = 1; len <= 2 && i + len <= bytes.size() && !done; ++len) {
            cd.Reset();
            if (ConvertAll(cd, bytes.constData() + i, static_cast<size_t>(len), out)) {
                result += QString(reinterpret_cast<const QChar*>(out.constData()), out.size() / 2);
                i += len;
                done = true;
            }
        }
        if (!done) {
            result += QChar(0xFFFD);
            ++i;
        }
    }
    text = result;
    return true;
}

bool UnicodeToMultiByte(int codePage, const QString& text, QByteArray& bytes,
                        bool* usedDefaultChar) {
    bytes.clear();
    if (usedDefaultChar) *usedDefaultChar = false;
    const QByteArray charset = IconvCharsetOfCodePage(codePage);
    if (charset.isEmpty()) return false;
    TIconv cd(charset.constData(), "UTF-16LE");
    if (!cd.Valid()) return false;
    const char* data = reinterpret_cast<const char*>(text.utf16());
    const size_t size = static_cast<size_t>(text.size()) * 2;
    QByteArray out;
    if (ConvertAll(cd, data, size, out)) {
        bytes = out;
        return true;
    }
    // Character by character (a surrogate pair as one), the default character for
    // what the code page cannot hold.
    QByteArray result;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size() &&
                         text.at(i + 1).isLowSurrogate())
                            ? 2
                            : 1;
        cd.Reset();
        // The index i counts UTF-16 units while data is addressed in bytes, hence the doubling.
        // U+1F600 occupies two units but is tried as one piece, so it costs a single "?" in a code
        // page without it.
        if (ConvertAll(cd, data + i * 2, static_cast<size_t>(len) * 2, out)) {
            result += out;
        } else {
            result += '?';
            if (usedDefaultChar) *usedDefaultChar = true;
        }
        i += len;
    }
    bytes = result;
    return true;
}

} // namespace vellumite
