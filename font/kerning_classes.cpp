/*
 * Turns text lines into kerning classes that point to glyphs of a font and to other classes.
 * Loading runs from file to stream to text, then line by line through ReadLine to AddClass, which
 * looks members up in the font and in the classes already in the list. A class can therefore
 * include only classes that were added before it. Whether the list is bound to a font decides both
 * ownership and whether it can load. Each problem goes through Error, which either throws or lets
 * the reader skip on.
 */
#include "font/kerning_classes.h"

#include <QStringDecoder>

#include <cctype>
#include <unordered_set>

#include "font/font_container.h"
#include "platform/format.h"
#include "platform/streams.h"
#include "platform/strutils.h"

namespace vellumite {

// The null font makes the sub-class list a referring one, so destroying a class never deletes the
// classes it includes.
TFontKerningClass::TFontKerningClass() : fSubClasses(std::make_unique<TFontKerningClasses>(nullptr)) {}

// Defined here because destroying the unique_ptr needs the complete TFontKerningClasses, which the
// header only declares ahead of this class.
TFontKerningClass::~TFontKerningClass() = default;

TFontKerningClasses::TFontKerningClasses(TFontContainer* aFontContainer) : fFontContainer(aFontContainer) {}

TFontKerningClasses::~TFontKerningClasses() { Clear(); }

TFontKerningClass* TFontKerningClasses::Items(int32_t aIndex) const {
    if (aIndex < 0 || aIndex >= Count())
        throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {aIndex}));
    return fItems[static_cast<size_t>(aIndex)];
}

TFontKerningClass* TFontKerningClasses::Add(std::unique_ptr<TFontKerningClass> aClass) {
    // The check comes before the release, so a refused class is still held by the unique_ptr and
    // is freed with it.
    if (!OwnsObjects()) throw EListError(QStringLiteral("A referring class list cannot take a class over"));
    fItems.push_back(aClass.release());
    return fItems.back();
}

void TFontKerningClasses::AddReference(TFontKerningClass* aClass) {
    if (OwnsObjects()) throw EListError(QStringLiteral("An owning class list cannot refer to a class"));
    fItems.push_back(aClass);
}

void TFontKerningClasses::Clear() {
    // The list is emptied before any class is deleted, so it never shows pointers to freed
    // classes. Deletion runs backwards because later classes may refer to earlier ones.
    std::vector<TFontKerningClass*> items;
    items.swap(fItems);
    if (OwnsObjects())
        for (auto it = items.rbegin(); it != items.rend(); ++it) delete *it;
}

void TFontKerningClasses::LoadFromFile(const QString& aFileName) {
    TMemoryStream bytes;
    {
        TFileStream file(aFileName, fmOpenRead);
        bytes.CopyFrom(file, 0);
    }
    // Copying leaves the position at the end, and LoadFromStream reads from the current position.
    bytes.SetPosition(0);
    LoadFromStream(bytes);
}

void TFontKerningClasses::LoadFromStream(TStream& aStream) {
    const QByteArray bytes = aStream.ReadBytes();
    QString text;
    // The mark is cut off before decoding, two bytes for UTF-16 and three for UTF-8, so that it
    // does not become part of the first line.
    if (bytes.startsWith("\xFF\xFE"))
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    else if (bytes.startsWith("\xFE\xFF"))
        text = QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    else if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.mid(3));
    else
        text = QString::fromUtf8(bytes);
    LoadFromText(text);
}

void TFontKerningClasses::LoadFromText(const QString& aText) {
    // AddClass uses the font without a null check, so a list without one must be stopped here.
    if (!OwnsObjects()) throw EListError(QStringLiteral("Kerning classes are loaded into a list bound to a font"));
    // Lines end at CR LF, LF or CR; a break at the very end starts no further line.
    fLineNumber = 0;
    qsizetype start = 0;
    const qsizetype size = aText.size();
    while (start < size) {
        qsizetype stop = start;
        while (stop < size && aText.at(stop) != u'\r' && aText.at(stop) != u'\n') ++stop;
        // Blank and comment lines are counted too, so the number in a message matches the line in
        // the file.
        ++fLineNumber;
        ReadLine(aText.mid(start, stop - start));
        // CR LF counts as one break: in "a", CR, LF, "b" the first line stops at 1, this step
        // moves to 2 and the next line starts at 3.
        if (stop < size && aText.at(stop) == u'\r' && stop + 1 < size && aText.at(stop + 1) == u'\n') ++stop;
        start = stop + 1;
    }
}

void TFontKerningClasses::ReadLine(const QString& aLine) {
    const QString line = Trim(aLine);
    if (line.isEmpty() || line.at(0) == u'#') return;
    // Blanks inside the member field must survive this split, because AddClass separates members
    // at them.
    const std::vector<QString> fields = SplitDelimitedText(line, u';', true);
    if (fields.size() != 4) {
        Error(Format(QStringLiteral("Line %u does not contain the right amount of columns (%d found %d expected)"),
                     {fLineNumber, static_cast<int32_t>(fields.size()), 4}));
        return;
    }
    const QString& side = fields[1];
    TFontKernDirection direction = fkdBoth;
    if (side == QLatin1String("l") || side == QLatin1String("L"))
        direction = fkdLeft;
    else if (side == QLatin1String("r") || side == QLatin1String("R"))
        direction = fkdRight;
    AddClass(fields[0], direction, fields[2]);
}

namespace {

// The code point of "$hex" (one to eight hexadecimal digits); false for anything else.
bool HexCodePoint(const QString& aDigits, int32_t& aCodePoint) {
    if (aDigits.isEmpty() || aDigits.size() > 8) return false;
    // isxdigit is defined only for values of an unsigned char, so characters outside ASCII are
    // tested as 0, which is no digit.
    for (const QChar c : aDigits)
        if (!std::isxdigit(static_cast<unsigned char>(c.unicode() < 128 ? c.unicode() : 0))) return false;
    aCodePoint = HexToIntDef(aDigits, -1);
    return true;
}

} // namespace

void TFontKerningClasses::AddClass(const QString& aName, TFontKernDirection aDirection, const QString& aMembers) {
    auto kerningClass = std::make_unique<TFontKerningClass>();
    kerningClass->SetName(aName);
    kerningClass->SetDirection(aDirection);
    const std::vector<QString> members = SplitDelimitedText(aMembers, u',', false);
    // Two members can lead to the same glyph, such as "A" and "$41"; the set lets it in once while
    // the list keeps the member order.
    std::unordered_set<const TGlyphContainer*> held;
    for (size_t i = 0; i < members.size(); ++i) {
        const QString& member = members[i];
        if (member.isEmpty()) {
            Error(Format(QStringLiteral("Invalid fileformat! Empty item in members on line %d"), {fLineNumber}));
            continue;
        }
        bool named = false;
        int32_t codePoint = -1;
        bool isCodePoint = false;
        // The length is tested first, so a lone "$", "@" or digit stands for that character
        // itself.
        if (member.size() == 1) {
            codePoint = member.at(0).unicode();
            isCodePoint = true;
        } else if (member.at(0) == u'$') {
            if (HexCodePoint(member.mid(1), codePoint))
                isCodePoint = true;
            else
                Error(Format(QStringLiteral("Invalid unicode value \"%s\" on line %d"), {member, fLineNumber}));
        } else if (member.at(0) == u'@') {
            TFontKerningClass* subClass = nullptr;
            // The class being built is not in the list yet, so it cannot include itself.
            if (FindByName(member.mid(1), subClass)) {
                kerningClass->SubClasses().AddReference(subClass);
                named = true;
            }
        } else {
            continue;  // a word of its own: not a member
        }
        if (isCodePoint) {
            TGlyphContainer* glyph = nullptr;
            if (fFontContainer->GlyphByCodepoint(codePoint, glyph) && glyph) {
                named = true;
                if (held.insert(glyph).second) kerningClass->Glyphs().Add(glyph);
            }
        }
        // A first member that leads to no glyph or class ends the reading, and the class, still
        // empty, is then not added.
        if (!named && i == 0) break;
    }
    // A single glyph without sub-classes makes no group and is dropped, while a class whose member
    // field holds nothing at all is kept.
    if (kerningClass->Glyphs().Count() > 1 || kerningClass->SubClasses().Count() > 0 || members.empty())
        Add(std::move(kerningClass));
}

void TFontKerningClasses::Error(const QString& aMessage) {
    // When not strict this returns, so callers must skip the faulty item themselves.
    if (fStrict) throw Exception(aMessage);
}

bool TFontKerningClasses::FindByName(const QString& aName, TFontKerningClass*& aClass) const {
    // With repeated names the earliest class is found, so a later one of the same name cannot be
    // reached by "@name".
    for (TFontKerningClass* item : fItems)
        if (item->Name() == aName) {
            aClass = item;
            return true;
        }
    aClass = nullptr;
    return false;
}

void TFontKerningClasses::SaveToStream(TStream&) const {}

void TFontKerningClasses::SaveToFile(const QString& aFileName) const {
    TFileStream file(aFileName, fmCreate);
    SaveToStream(file);
}

} // namespace vellumite
