/*
 * Keeps the settings of an INI file in memory, with sections and their values in file order and
 * case-folded indexes for lookup. TCustomIniFile turns numbers and booleans into text and back on
 * top of ReadString and WriteString, which TMemIniFile answers from memory. Loading runs from the
 * constructor through LoadFromBytes to SetStrings; later changes stay in memory until UpdateFile
 * writes the whole text out.
 */
#include "platform/inifiles.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include "platform/format.h"

namespace vellumite {

namespace {
bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Accepts decimal and two hexadecimal spellings: "$1F" and "0x1F" both give 31. Empty, malformed
// or overflowing text returns false and leaves `out` as it was.
bool ParseInt64(const QString& text, int64_t& out) {
    const QString t = text.trimmed();
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    if (ok) out = v;
    return ok;
}
} // namespace

int32_t TCustomIniFile::ReadInteger(const QString& Section, const QString& Ident, int32_t Default) const {
    int64_t v = 0;
    // A missing value reads as an empty string, which does not parse, so it gives Default just as
    // bad text does. A number outside 32 bits, such as 2147483648, also gives Default instead of
    // being cut down.
    if (!ParseInt64(ReadString(Section, Ident, QString()), v) || v < INT32_MIN || v > INT32_MAX) return Default;
    return static_cast<int32_t>(v);
}

void TCustomIniFile::WriteInteger(const QString& Section, const QString& Ident, int32_t Value) {
    WriteString(Section, Ident, QString::number(Value));
}

int64_t TCustomIniFile::ReadInt64(const QString& Section, const QString& Ident, int64_t Default) const {
    int64_t v = 0;
    return ParseInt64(ReadString(Section, Ident, QString()), v) ? v : Default;
}

bool TCustomIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) const {
    // Any number but 0 counts as true; a word such as "yes" is no number and gives Default.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value) {
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TCustomIniFile::ReadFloat(const QString& Section, const QString& Ident, double Default) const {
    bool ok = false;
    // The decimal mark is a point whatever the locale: "1.5" is read, while "1,5" gives Default.
    const double v = ReadString(Section, Ident, QString()).trimmed().toDouble(&ok);
    return ok ? v : Default;
}

void TCustomIniFile::WriteFloat(const QString& Section, const QString& Ident, double Value) {
    WriteString(Section, Ident, FloatToStr(Value));
}

bool TCustomIniFile::SectionExists(const QString& Section) const {
    QStringList names;
    ReadSection(Section, names);
    // A section with values is settled here; one that has only its heading shows up just in the
    // list of sections, so that is searched next.
    if (!names.isEmpty()) return true;
    QStringList sections;
    ReadSections(sections);
    for (const QString& s : sections)
        if (SameName(s, Section)) return true;
    return false;
}

bool TCustomIniFile::ValueExists(const QString& Section, const QString& Ident) const {
    QStringList names;
    ReadSection(Section, names);
    for (const QString& n : names)
        if (SameName(n, Ident)) return true;
    return false;
}

// ---- TMemIniFile ---------------------------------------------------------------

TMemIniFile::TMemIniFile(const QString& aFileName) : TCustomIniFile(aFileName) {
    if (aFileName.isEmpty()) return;
    QFile file(aFileName);
    // A file that is missing or cannot be read leaves the object empty, without an error.
    if (!file.open(QIODevice::ReadOnly)) return;
    LoadFromBytes(file.readAll());
}

void TMemIniFile::LoadFromBytes(const QByteArray& bytes) {
    QString text;
    // The byte order mark chooses the encoding and is cut off, or it would become part of the
    // first line and hide its "[". Without a mark the bytes are taken as UTF-8.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        auto decoder = QStringDecoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = decoder(bytes.mid(2));
    } else {
        text = QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    SetStrings(text.split(QLatin1Char('\n')));
}

void TMemIniFile::Clear() {
    // The index holds bare pointers into fSections, so the two are always emptied together.
    fSections.clear();
    fSectionIndex.clear();
}

// The pointer leads into the values array, so it holds only until the next Add or Erase on this
// section.
TMemIniFile::TValue* TMemIniFile::TSection::FindValue(const QString& aName) {
    const auto it = index.constFind(aName.toCaseFolded());
    return it == index.constEnd() ? nullptr : &values[*it];
}

void TMemIniFile::TSection::Add(const QString& aName, const QString& aValue) {
    // The size before the push is the new value's position. Callers make sure first that the name
    // is absent; a second Add would point the index at the new entry and leave the old one in the
    // list.
    index.insert(aName.toCaseFolded(), values.size());
    values.push_back({aName, aValue});
}

void TMemIniFile::TSection::Erase(const QString& aName) {
    const auto it = index.constFind(aName.toCaseFolded());
    if (it == index.constEnd()) return;
    // Copied out because erasing the index entry ends the iterator, while the position is still
    // needed below.
    const size_t at = *it;
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(at));
    index.erase(it);
    // Values behind the gap have moved up by one: after erasing position 1 of 0, 1 and 2, the
    // entry that said 2 must say 1. This makes erasing linear in the size of the section.
    for (auto& position : index)
        if (position > at) --position;
}

const TMemIniFile::TSection* TMemIniFile::Find(const QString& Section) const {
    return fSectionIndex.value(Section.toCaseFolded(), nullptr);
}

TMemIniFile::TSection* TMemIniFile::Find(const QString& Section) {
    return fSectionIndex.value(Section.toCaseFolded(), nullptr);
}

TMemIniFile::TSection* TMemIniFile::AddSection(const QString& Section) {
    // Each section is allocated on its own, so the pointers in the index stay valid when the list
    // grows.
    fSections.push_back(std::make_unique<TSection>());
    TSection* s = fSections.back().get();
    s->name = Section;
    fSectionIndex.insert(Section.toCaseFolded(), s);
    return s;
}

QString TMemIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const {
    if (TSection* s = const_cast<TSection*>(Find(Section)))
        if (const TValue* v = s->FindValue(Ident)) return v->value;
    return Default;
}

bool TMemIniFile::ValueExists(const QString& Section, const QString& Ident) const {
    const TSection* s = Find(Section);
    return s && s->index.contains(Ident.toCaseFolded());
}

void TMemIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
    TSection* s = Find(Section);
    if (!s) s = AddSection(Section);
    // An existing value keeps its place and the spelling of its name; only the text changes.
    if (TValue* v = s->FindValue(Ident))
        v->value = Value;
    else
        s->Add(Ident, Value);
}

void TMemIniFile::ReadSection(const QString& Section, QStringList& Strings) const {
    Strings.clear();
    if (const TSection* s = Find(Section))
        for (const TValue& v : s->values) Strings << v.name;
}

void TMemIniFile::ReadSections(QStringList& Strings) const {
    Strings.clear();
    for (const auto& s : fSections) Strings << s->name;
}

void TMemIniFile::EraseSection(const QString& Section) {
    const TSection* s = Find(Section);
    if (!s) return;
    // The index entry goes first, so that it never points to a deleted section; the list is then
    // searched by address.
    fSectionIndex.remove(Section.toCaseFolded());
    std::erase_if(fSections, [&](const auto& each) { return each.get() == s; });
}

void TMemIniFile::DeleteKey(const QString& Section, const QString& Ident) {
    if (TSection* s = Find(Section)) s->Erase(Ident);
}

void TMemIniFile::GetStrings(QStringList& aList) const {
    aList.clear();
    for (const auto& s : fSections) {
        aList << QLatin1Char('[') + s->name + QLatin1Char(']');
        for (const TValue& v : s->values) aList << v.name + QLatin1Char('=') + v.value;
        // The empty line parts the sections and, after the last one, gives the joined text its
        // closing line break.
        aList << QString();
    }
}

void TMemIniFile::SetStrings(const QStringList& aList) {
    // The lines replace what was held before; nothing is merged with it.
    Clear();
    TSection* current = nullptr;
    for (const QString& raw : aList) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            current = Find(name);
            // A heading that comes again, in whatever case, continues the section already there.
            if (!current) current = AddSection(name);
            continue;
        }
        // Lines before the first heading belong to no section and are dropped, as comments are, so
        // GetStrings does not give them back.
        if (!current) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" and those with nothing before it.
        if (eq <= 0) continue;
        const QString name = line.left(eq).trimmed();
        // The first "=" splits the line, so "a=b=c" gives "b=c". Blanks right after the "=" stay
        // in the value, while those at the line's end went with the trimming above.
        const QString value = line.mid(eq + 1);
        // When a name is repeated in a section, the last value wins but stands in the first one's
        // place.
        if (TValue* v = current->FindValue(name))
            v->value = value;
        else
            current->Add(name, value);
    }
}

void TMemIniFile::UpdateFile() {
    if (FileName().isEmpty()) return;
    QStringList lines;
    GetStrings(lines);
    // QSaveFile writes to a temporary file and puts it in place of the old one at commit(), so a
    // write that fails midway leaves the old settings whole.
    QSaveFile file(FileName());
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(lines.join(QLatin1Char('\n')).toUtf8());
    file.commit();
}

} // namespace vellumite
