/*
 * Loads mirrored pairs and Arabic joining types into sorted arrays, and converts characters and
 * texts between Unicode and code pages. Both loaders parse lines into a new vector and hand it to
 * Assign, which sorts it; lookups use binary search and so depend on that order. Joining types are
 * also copied into a paged table that answers most lookups directly. The conversion functions
 * share no state with the lists.
 */
#include "fontdata/unicode_mirroring_joining.h"

#include <QFileInfo>
#include <algorithm>

#include "fontdata/font_data_types.h"
#include "platform/codepages.h"
#include "platform/strutils.h"
#include "platform/textlines.h"

namespace vellumite {

// Both pointers are null until start-up code sets them.
TUnicodeOMPL* GlobalUnicodeOMPL = nullptr;
TUnicodeArabicShapingEntries* GlobalArabicShaping = nullptr;

void TUnicodeOMPL::LoadFromFile(const QString& Filename) {
    // Write sharing is allowed, so the file opens even while another program has it open.
    TFileStream file(Filename, fmOpenRead | fmShareDenyNone);
    LoadFromStream(file);
}

void TUnicodeOMPL::LoadFromStream(TStream& fsData) {
    std::vector<TOMPLPair> items;
    const QString semicolon = QStringLiteral(";");
    const QString hash = QStringLiteral("#");
    for (QString line : ReadTextLines(fsData, TTextDefaultEncoding::Utf8)) {
        const QString first = ExtractField(line, semicolon);
        if (first.isEmpty()) continue;
        const int32_t code = HexToIntDef(first, -1);
        // From "0028; 0029 # LEFT PARENTHESIS" this takes 0029, giving the pair 0x28 and 0x29. The
        // -1 default marks text that is not hexadecimal, so heading and comment lines drop out
        // below.
        const int32_t mirror = HexToIntDef(Trim(ExtractField(line, hash)), -1);
        if (code < 0 || mirror < 0) continue;
        TOMPLPair& pair = items.emplace_back();
        pair.UnicodeValue = static_cast<uint32_t>(code);
        pair.Mirror = static_cast<uint32_t>(mirror);
    }
    Assign(std::move(items));
}

void TUnicodeOMPL::Assign(std::vector<TOMPLPair> aItems) {
    fItems = std::move(aItems);
    // Sorted here, while only the loading thread sees the list: readers on worker
    // threads never change it.
    std::stable_sort(fItems.begin(), fItems.end(),
                     [](const auto& a, const auto& b) { return a.UnicodeValue < b.UnicodeValue; });
    fSortedByCodepoint = true;
}

bool TUnicodeOMPL::Exists(int32_t aCharMapping, uint64_t& vMirror) const {
    if (aCharMapping < 0) return false;
    const uint32_t v = static_cast<uint32_t>(aCharMapping);
    auto it = std::lower_bound(fItems.begin(), fItems.end(), v,
                               [](const auto& p, uint32_t value) { return p.UnicodeValue < value; });
    // The search gives the first pair not below the value, which may belong to a higher code
    // point, hence the second test. On failure vMirror keeps its old value.
    if (it == fItems.end() || it->UnicodeValue != v) return false;
    vMirror = it->Mirror;
    return true;
}

void TUnicodeArabicShapingEntries::LoadFromFile(const QString& TheFilename) {
    QStringList lines;
    if (QFileInfo(TheFilename).isFile()) lines = ReadTextFileLines(TheFilename);
    LoadFromLines(lines);
}

void TUnicodeArabicShapingEntries::LoadFromStream(TStream& fsData) {
    LoadFromLines(ReadTextLines(fsData, TTextDefaultEncoding::Ansi));
}

void TUnicodeArabicShapingEntries::LoadFromLines(const QStringList& lines) {
    std::vector<TQZUnicodeArabicShapingEntry> items;
    const QString semicolon = QStringLiteral(";");
    for (QString line : lines) {
        const QString first = ExtractField(line, semicolon);
        if (first.isEmpty() || first.startsWith(u'#')) continue;
        const int32_t code = HexToIntDef(first, -1);
        // The second field is the character's name; it is read only to move on to the type. In
        // "0628; BEH; D; BEH" the next call returns D.
        ExtractField(line, semicolon);
        const QString type = Trim(ExtractField(line, semicolon));
        if (code < 0) continue;
        TQZUnicodeArabicShapingEntry* entry = &items.emplace_back();
        entry->CodePoint = static_cast<uint32_t>(code);
        // An unrecognised letter still adds an entry, with the undefined type.
        if (type == u"R") entry->JoiningType = OTJTRightJoining;
        else if (type == u"L") entry->JoiningType = OTJTLeftJoining;
        else if (type == u"D") entry->JoiningType = OTJTDualJoining;
        else if (type == u"C") entry->JoiningType = OTJTJoinCausing;
        else if (type == u"U") entry->JoiningType = OTJTNonJoining;
        else if (type == u"T") entry->JoiningType = OTJTTransparent;
        else entry->JoiningType = OTJTUndefined;
    }
    Assign(std::move(items));
}

void TUnicodeArabicShapingEntries::Assign(std::vector<TQZUnicodeArabicShapingEntry> aItems) {
    fItems = std::move(aItems);
    // Types from an earlier list must go, or code points missing from the new list would keep
    // them.
    fTypes.Clear();
    std::stable_sort(fItems.begin(), fItems.end(),
                     [](const auto& a, const auto& b) { return a.CodePoint < b.CodePoint; });
    fSortedByCodepoint = true;
    // Runs from the last entry to the first so that, among duplicates, the first one listed is
    // written last and wins, as it does in the binary search. Testing before the decrement ends
    // the loop at 0 without wrapping the unsigned index.
    for (size_t i = fItems.size(); i-- > 0;)
        if (fItems[i].CodePoint <= uint32_t(TCodePointPages<uint8_t>::kLast))
            fTypes.Set(static_cast<int32_t>(fItems[i].CodePoint), static_cast<uint8_t>(fItems[i].JoiningType));
}

TOpenTypeJoiningTypes TUnicodeArabicShapingEntries::GetArabicShapingEntry(int64_t aCharMapping) const {
    // Values outside 32 bits are refused before the cast, which would otherwise map them onto
    // other code points.
    if (aCharMapping < 0 || aCharMapping > UINT32_MAX) return OTJTUndefined;
    // The table answers for the whole range up to kLast, with the undefined type for unlisted
    // points; only higher ones need the search.
    if (aCharMapping <= TCodePointPages<uint8_t>::kLast) return static_cast<TOpenTypeJoiningTypes>(fTypes.Get(aCharMapping));
    const uint32_t v = static_cast<uint32_t>(aCharMapping);
    auto it = std::lower_bound(fItems.begin(), fItems.end(), v,
                               [](const auto& e, uint32_t value) { return e.CodePoint < value; });
    if (it == fItems.end() || it->CodePoint != v) return OTJTUndefined;
    return it->JoiningType;
}

int32_t CodePageCharToUnicode(int32_t Code, int32_t CodePage) {
    if (Code < 0) return -1;
    QByteArray bytes;
    // Codes from 256 up are two bytes, lead byte first: 0x82A0 becomes 82 A0.
    if (Code >= 256) {
        bytes.append(static_cast<char>((Code >> 8) & 0xFF));
        bytes.append(static_cast<char>(Code & 0xFF));
    } else {
        bytes.append(static_cast<char>(Code));
    }
    // A zero byte is refused, so code 0 and codes such as 0x8100 give -1.
    if (bytes.contains('\0')) return -1;
    bool invalid = false;
    const QString text = CodePageToUnicode(CodePage, bytes, &invalid);
    // Exactly one UTF-16 unit is accepted; a character that needs a surrogate pair gives -1.
    if (invalid || text.size() != 1) return -1;
    return text.at(0).unicode();
}

int32_t UnicodeToCodePageChar(int32_t Character, int32_t CodePage) {
    if (Character < 0) return -1;
    const QString text(QChar(static_cast<char16_t>(Character & 0xFFFF)));
    bool invalid = false;
    const QByteArray bytes = UnicodeToCodePage(CodePage, text, &invalid);
    if (invalid) return -1;
    // Unsigned bytes keep values from 0x80 up from turning negative where char is signed.
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    if (bytes.size() == 1) return b[0];
    // Puts the lead byte high, the same form CodePageCharToUnicode takes: bytes 82 A0 give 0x82A0.
    if (bytes.size() == 2) return b[0] * 256 + b[1];
    return -1;
}

QString UnicodeToCodePageText(const QString& Text, int32_t CodePage) {
    if (Text.isEmpty()) return {};
    if (!IsCodePageAvailable(CodePage)) return {};
    // No flag is passed, so characters the code page lacks are not reported to the caller.
    const QByteArray bytes = UnicodeToCodePage(CodePage, Text, nullptr);
    QString result(bytes.size(), Qt::Uninitialized);
    // Each byte becomes one character from 0 to 255, so a double-byte character takes two places:
    // 82 A0 becomes U+0082 U+00A0.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        result[i] = QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes.at(i))));
    return result;
}

QString CodePageTextToUnicode(const QString& Text, int32_t CodePage) {
    QByteArray bytes;
    // The first character decides the form of the whole text: from 256 up, characters hold packed
    // double-byte codes, otherwise one byte each. Both U+82A0 and U+0082 U+00A0 give the bytes 82
    // A0.
    const bool wide = Text.isEmpty() || Text.at(0).unicode() >= 256;
    for (QChar c : Text) {
        const char16_t u = c.unicode();
        if (wide && u >= 256) {
            bytes.append(static_cast<char>(u >> 8));
            bytes.append(static_cast<char>(u & 0xFF));
        } else {
            // In packed text, single-byte characters can stand between double-byte ones and add
            // just one byte.
            bytes.append(static_cast<char>(u & 0xFF));
        }
    }
    bool invalid = false;
    const QString text = CodePageToUnicode(CodePage, bytes, &invalid);
    // One invalid sequence discards the whole text, so an empty result can mean failure as well as
    // empty input.
    return invalid ? QString() : text;
}

} // namespace vellumite
