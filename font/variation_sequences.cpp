/*
 * Stores variation sequences, each a base, a selector and a glyph, and carries them to and from a
 * binary project section and a text file. Both forms refer to glyphs indirectly, by index in the
 * section and by name in the text, and loading resolves them against the list's own font
 * container. Entries whose glyph cannot be resolved are dropped, while the rest still load.
 * Section data is read completely before the list changes, whereas text loading clears the list
 * first and then adds line by line.
 */
#include "font/variation_sequences.h"

#include <algorithm>

#include "font/font_container.h"
#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "fontdata/stream_record.h"
#include "platform/codepages.h"
#include "platform/exception.h"
#include "platform/read_error.h"
#include "platform/strtoint.h"
#include "platform/textlines.h"

namespace vellumite {

namespace {

// Three 32-bit fields per entry: base, selector and glyph index.
constexpr int64_t kSectionEntrySize = 12;
const QChar kBlank(u' ');
const QChar kQuote(u'"');

QString CodePointText(int32_t aValue)
{
    const uint32_t v = static_cast<uint32_t>(aValue);
    // Pads to two hex digits below 256 and to four from there on, without cutting longer values:
    // 0x41 gives $41, 0xFE00 gives $FE00 and 0xE0100 gives $E0100.
    return QLatin1Char('$') + QString::number(v, 16).toUpper().rightJustified(v >= 256 ? 4 : 2, QLatin1Char('0'));
}

// A glyph name as the file holds it: quoted when a plain token would not read back.
QString NameText(const QString& aName)
{
    // A quote further inside a name needs no quoting, because NameToken treats only a leading
    // quote as special.
    if (!aName.isEmpty() && !aName.contains(kBlank) && !aName.startsWith(kQuote)) return aName;
    QString quoted = aName;
    quoted.replace(kQuote, QStringLiteral("\"\""));
    return kQuote + quoted + kQuote;
}

// Characters up to U+0020 off both ends.
QString TrimControls(const QString& aText)
{
    qsizetype first = 0, last = aText.size();
    while (first < last && aText[first].unicode() <= 0x20) ++first;
    while (last > first && aText[last - 1].unicode() <= 0x20) --last;
    return aText.mid(first, last - first);
}

// The text up to the first blank; aRest becomes what follows that blank (empty when
// there is none).
QString NextToken(QString& aRest)
{
    // Each single blank ends a token, so two blanks in a row yield an empty token between them.
    const qsizetype blank = aRest.indexOf(kBlank);
    if (blank < 0) {
        QString token = aRest;
        aRest.clear();
        return token;
    }
    QString token = aRest.left(blank);
    aRest = aRest.mid(blank + 1);
    return token;
}

// A trimmed number token; -1 for anything that is not a number.
int32_t NumberOf(const QString& aToken)
{
    int32_t value = -1;
    if (!TryStrToInt(TrimControls(aToken), value)) return -1;
    return value;
}

// The glyph name: a quoted name whole (doubled quotes inside), else the text up to
// the blank; false for an empty plain token, which names no glyph.
bool NameToken(const QString& aRest, QString& aName)
{
    // Inside quotes a doubled quote stands for one, and a lone quote closes the name only before a
    // blank or the end of the text. So "x""y" followed by a blank gives x"y, while "ab"c fails the
    // quoted reading and is taken below as a plain token, quotes included. An empty quoted name is
    // accepted, unlike an empty plain one.
    if (aRest.startsWith(kQuote)) {
        QString name;
        for (qsizetype i = 1; i < aRest.size(); ++i) {
            if (aRest[i] != kQuote) {
                name += aRest[i];
                continue;
            }
            if (i + 1 < aRest.size() && aRest[i + 1] == kQuote) {
                name += kQuote;
                ++i;
                continue;
            }
            if (i + 1 == aRest.size() || aRest[i + 1] == kBlank) {
                aName = name;
                return true;
            }
            break;  // not a quoted name after all
        }
    }
    QString rest = aRest;
    aName = NextToken(rest);
    return !aName.isEmpty();
}

} // namespace

bool TUniVarSequences::Exists(int32_t aBase, int32_t aSelector) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i)->IsSame(aBase, aSelector)) return true;
    return false;
}

TUniVarSequence* TUniVarSequences::AddSequence(int32_t aBase, int32_t aSelector, TGlyphContainer* aGlyph)
{
    // Makes no check for an existing pair; a caller that wants pairs to be unique asks Exists
    // first.
    return Items(Add(std::make_unique<TUniVarSequence>(aBase, aSelector, aGlyph)));
}

void TUniVarSequences::DeleteMarkedGlyphs()
{
    // Runs backwards so that a deletion does not shift the entries still to be visited. The mark
    // is read through the glyph pointer, so this must happen before the marked glyphs are
    // destroyed.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Items(i)->Glyph->States().Contains(gsDeletePending)) Delete(i);
}

void TUniVarSequences::SortByBase()
{
    // Entries are moved out from the end and then reversed, which restores their old order before
    // the stable sort. Entries with equal base and selector therefore keep their relative order,
    // and the objects themselves survive the sort.
    std::vector<std::unique_ptr<TUniVarSequence>> items;
    while (Count() > 0) items.push_back(Extract(Count() - 1));
    std::reverse(items.begin(), items.end());
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        if (a->Base != b->Base) return a->Base < b->Base;
        return a->Selector < b->Selector;
    });
    for (auto& item : items) Add(std::move(item));
}

void TUniVarSequences::Assign(const TUniVarSequences& aSource)
{
    if (&aSource == this) return;
    Clear();
    for (int32_t i = 0; i < aSource.Count(); ++i) {
        const TUniVarSequence* s = aSource[i];
        // The glyph is looked up by index in this list's own font, so the copy never points into
        // the source's font. Both fonts must number their glyphs alike for the copy to mean the
        // same.
        AddSequence(s->Base, s->Selector, fFontContainer->Items(s->Glyph->GlyphIndex()));
    }
}

bool TUniVarSequences::EqualsBinary(const TUniVarSequences& aSource) const
{
    // Compares the saved forms, so the order of entries counts and glyphs match by index rather
    // than by pointer.
    TMemoryStream mine, theirs;
    SaveToStream(mine);
    aSource.SaveToStream(theirs);
    return TStreamHelper(mine).SameMemoryContent(theirs);
}

// --- project stream section ------------------------------------------------------------

void TUniVarSequences::SaveToStream(TStream& aStream) const
{
    TStreamByteWriter w(aStream);
    w.U32(Count(), "variation sequence count");
    for (int32_t i = 0; i < Count(); ++i) {
        const TUniVarSequence* s = Items(i);
        // 32 bits each, as read back (a negative value keeps its bits).
        w.I32(s->Base);
        w.I32(s->Selector);
        w.I32(s->Glyph->GlyphIndex());
    }
}

std::vector<TUniVarSequences::TSectionEntry> TUniVarSequences::ReadSection(TStream& aStream)
{
    std::vector<TSectionEntry> entries;
    ReadThroughCursor(
        aStream,
        [&](TByteCursor& c) {
            const uint32_t count = c.U32();
            // The announced count is checked against the entry size before it sizes the vector; a
            // count of 1000 calls for 12000 bytes.
            c.CheckRange(count, kSectionEntrySize);
            entries.resize(count);
            for (TSectionEntry& e : entries) {
                e.Base = c.U32();
                e.Selector = c.U32();
                e.GlyphIndex = c.U32();
            }
        },
        kStreamShortRead);
    return entries;
}

void TUniVarSequences::AppendEntries(const std::vector<TSectionEntry>& aEntries)
{
    // The index is validated as the unsigned value read, and narrowed to a signed one only after
    // it has passed.
    for (const TSectionEntry& e : aEntries)
        if (fFontContainer->ValidGlyphId(e.GlyphIndex))
            AddSequence(static_cast<int32_t>(e.Base), static_cast<int32_t>(e.Selector),
                        fFontContainer->Items(static_cast<int32_t>(e.GlyphIndex)));
}

void TUniVarSequences::LoadFromStream(TStream& aStream)
{
    // Reading comes before Clear, so an exception from a damaged section leaves the present
    // entries in place.
    const std::vector<TSectionEntry> entries = ReadSection(aStream);
    Clear();
    AppendEntries(entries);
}

void TUniVarSequences::AppendFromStream(TStream& aStream) { AppendEntries(ReadSection(aStream)); }

// --- text file ---------------------------------------------------------------------------

QStringList TUniVarSequences::SaveToStrings() const
{
    QStringList lines{QStringLiteral("# Unicode Variation Sequences"), QStringLiteral("# Base Selector GlyphName")};
    for (int32_t i = 0; i < Count(); ++i) {
        const TUniVarSequence* s = Items(i);
        lines << CodePointText(s->Base) + kBlank + CodePointText(s->Selector) + kBlank + NameText(s->Glyph->Name());
    }
    return lines;
}

void TUniVarSequences::SaveToFile(const QString& aFilename) const
{
    QString text;
    for (const QString& line : SaveToStrings()) text += line + QStringLiteral("\r\n");
    bool lossy = false;
    // The text is converted before the file is created, since fmCreate empties an existing file.
    // If the code page loses a character, the whole text is written as UTF-8 behind a byte order
    // mark, which tells it apart from ANSI.
    QByteArray bytes = UnicodeToAnsi(text, &lossy);
    if (lossy) bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();  // names the code page cannot hold
    TFileStream file(aFilename, fmCreate);
    file.WriteBuffer(bytes.constData(), bytes.size());
}

void TUniVarSequences::LoadFromFile(const QString& aFilename)
{
    LoadFromStrings(ReadTextFileLines(aFilename, TTextDefaultEncoding::Ansi));
}

void TUniVarSequences::LoadFromStrings(const QStringList& aLines)
{
    Clear();
    for (const QString& line : aLines) {
        try {
            LoadFromLine(line);
        } catch (const Exception&) {
            // a line that cannot be taken is left out alone
        }
    }
}

// Takes one line as base, selector and glyph name: $41 $FE00 A.alt gives base 65, selector 65024
// and the glyph named A.alt. Blank lines, # comments, negative or unreadable numbers and unknown
// names return false, and nothing is added until all parts have been accepted.
bool TUniVarSequences::LoadFromLine(const QString& aLine)
{
    QString rest = aLine;
    const QString first = TrimControls(NextToken(rest));
    if (first.isEmpty() || first.startsWith(QLatin1Char('#'))) return false;
    const int32_t base = NumberOf(first);
    if (base < 0) return false;
    const int32_t selector = NumberOf(NextToken(rest));
    if (selector < 0) return false;
    QString name;
    if (!NameToken(rest, name)) return false;
    // The cast also turns a result that is not a TGlyphContainer into nullptr, so such a line is
    // refused like one with an unknown name.
    auto* glyph = dynamic_cast<TGlyphContainer*>(fFontContainer->GlyphByName(name));
    if (!glyph) return false;
    AddSequence(base, selector, glyph);
    return true;
}

} // namespace vellumite
