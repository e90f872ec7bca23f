/*
 * Reads and writes the PostScript table: a 32-byte header and, in format 2, one name per glyph. A
 * name is stored as an index, either into the 258 standard names or, from 258 on, into the strings
 * that follow the indices. Loading resolves the indices into PostScriptNameEntries, and saving
 * builds indices and strings anew from that list. The list alone decides the format written,
 * whatever format was read.
 */
#include "tables/table_post.h"

#include <QHash>

#include "fontdata/warning_collector.h"
#include "platform/codepages.h"
#include "tables/table_records.h"

namespace vellumite {

namespace {

constexpr int kMaxNameLength = 255;
// With custom names starting at 258, this leaves room for 65278 of them.
constexpr int kMaxIndex = 65535;

// The standard names by their bytes, for the writer.
const QHash<QByteArray, uint16_t>& StandardNameIndex()
{
    // Built on the first call and kept for later saves.
    static const QHash<QByteArray, uint16_t> index = [] {
        QHash<QByteArray, uint16_t> h;
        // Runs downwards because a later insert replaces an earlier one: if a name occurs twice,
        // its lowest index is kept.
        for (int i = kMacGlyphCount - 1; i >= 0; --i)
            h.insert(QByteArray(MacGlyphTable[i].Name), static_cast<uint16_t>(i));
        return h;
    }();
    return index;
}

} // namespace

void TPostScriptNameEntry::SetName(const QString& aName)
{
    // The cut follows the conversion, so the limit counts bytes; the length must fit the single
    // byte that precedes a string in the file.
    PostScriptGlyphName = UnicodeToAnsi(aName).left(kMaxNameLength);
}

QString TPostScriptNameEntry::Name() const
{
    return AnsiToUnicode(PostScriptGlyphName);
}

TTablePost::TTablePost(const TTag& aTableTag) : TFontTable(aTableTag)
{
    CheckTableTag(TTag("post"), "TTablePost");
}

// Shared by loading and saving. The fields add up to kHeaderSize: 4 + 4 + 2 + 2, then five of 4
// bytes.
template <class Self, class IO>
void TTablePost::Header(Self& t, IO& io)
{
    io(t.fFormatType);
    io(t.fItalicAngle);
    io(t.fUnderlinePosition);
    io(t.fUnderlineThickness);
    io(t.fIsFixedPitch);
    io(t.fMinMemType42);
    io(t.fMaxMemType42);
    io(t.fMinMemType1);
    io(t.fMaxMemType1);
}

void TTablePost::LoadFromWindow(TTableWindow& aTable)
{
    PostScriptNameEntries.clear();
    TTableReader reader(aTable, fTableTag);
    reader.Need(0, kHeaderSize);
    Header(*this, reader);
    // The memory fields are never carried over.
    fMinMemType42 = fMaxMemType42 = fMinMemType1 = fMaxMemType1 = 0;
    const int major = fFormatType.Major;
    const int minor = fFormatType.Minor;
    switch (fFormatType.Raw()) {
    // Format 1 stores no names: the glyphs have the standard ones in their fixed order.
    case 0x00010000:
        for (int i = 0; i < kStandardNames; ++i)
            AddPostScriptName(QString::fromLatin1(MacGlyphTable[i].Name));
        break;
    case 0x00020000: {
        const uint16_t numGlyphs = reader.UInt16();
        // All indices are asked for before the vector is allocated, so the glyph count alone
        // cannot cause a large allocation.
        reader.Need(2 * static_cast<int64_t>(numGlyphs));
        std::vector<uint16_t> indices(numGlyphs);
        for (uint16_t& index : indices)
            index = reader.UInt16();
        // The strings are read in order only as far as the highest index requires; a
        // string beyond the table's end reads as empty.
        std::vector<QByteArray> strings;
        const int64_t size = reader.Size();
        int64_t next = reader.Position();
        PostScriptNameEntries.reserve(numGlyphs);
        for (uint16_t index : indices) {
            TPostScriptNameEntry& entry = PostScriptNameEntries.emplace_back();
            if (index < kStandardNames) {
                entry.PostScriptGlyphName = QByteArray(MacGlyphTable[index].Name);
            } else {
                const size_t custom = static_cast<size_t>(index - kStandardNames);
                // Strings have no directory, so reaching number 5 means reading 0 to 4 first.
                // Those already read are kept, so indices may come in any order and may share a
                // string.
                while (strings.size() <= custom) {
                    QByteArray name;
                    if (next < size) {
                        reader.SetPosition(next);
                        const int length = reader.UInt8();
                        // A string cut off by the table's end keeps what is there: with size 100,
                        // next 95 and length 10, 4 bytes are read. Next then becomes 106, so later
                        // strings are empty.
                        const int64_t available = std::min<int64_t>(length, size - next - 1);
                        name = reader.Bytes(available);
                        next += 1 + length;
                    }
                    strings.push_back(name);
                }
                entry.PostScriptGlyphName = strings[custom];
            }
        }
        break;
    }
    // No names are taken from this format, so the list stays empty and a save writes format 3.
    case 0x00025000:
        TWarningCollector::AddFmt(QStringLiteral("Unsupported Post Space Saving Table FormatType %d.%d"),
                                  {major, minor});
        fFormatType = TFixedRec::FromRaw(0x00020000);
        break;
    case 0x00030000:
        break;
    case 0x00040000:
        TWarningCollector::AddFmt(QStringLiteral("[Apple for use with QuickDraw GX] Unsupported Post FormatType %d.%d"),
                                  {major, minor});
        fFormatType = TFixedRec::FromRaw(0x00020000);
        break;
    default:
        TWarningCollector::AddFmt(QStringLiteral("Unknown Post FormatType %d.%d"), {major, minor});
        fFormatType = TFixedRec::FromRaw(0x00020000);
        break;
    }
    // The standard names are now in the list like any others, so the table counts as format 2.
    if (fFormatType.Raw() == 0x00010000)
        fFormatType = TFixedRec::FromRaw(0x00020000);
}

void TTablePost::SaveToStream(TStream& aStream) const
{
    const size_t count = PostScriptNameEntries.size();
    if (count > 0xFFFF)
        RaiseFontExceptionFmt(QStringLiteral("The post table cannot hold %d glyph names"), {count});
    TTableWriter writer(aStream);
    const TFixedRec written = TFixedRec::FromRaw(count != 0 ? 0x00020000 : 0x00030000);
    Header(*this, writer);
    // The version follows the names held, not the version read.
    writer.SetOffset(0);
    writer(written);
    writer.SetOffset(kHeaderSize);
    if (count == 0)
        return;
    writer(static_cast<uint16_t>(count));
    const QHash<QByteArray, uint16_t>& standard = StandardNameIndex();
    std::vector<uint16_t> indices;
    indices.reserve(count);
    QByteArray strings;
    int nextCustom = kStandardNames;
    for (const auto& entry : PostScriptNameEntries) {
        const QByteArray& name = entry.PostScriptGlyphName;
        // An empty name skips the lookup and is stored as a custom string of length 0.
        const auto found = name.isEmpty() ? standard.end() : standard.find(name);
        if (found != standard.end()) {
            indices.push_back(found.value());
        } else if (nextCustom <= kMaxIndex) {
            // A repeated custom name is written again under a new index.
            indices.push_back(static_cast<uint16_t>(nextCustom++));
            // The length byte holds at most 255, which SetName and the loader both ensure.
            strings.append(static_cast<char>(name.size()));
            strings.append(name);
        } else {
            // With the custom indices used up, the glyph falls back to the first standard name.
            // This needs more than 65278 custom names.
            indices.push_back(0);
        }
    }
    // The strings were gathered separately because the whole index array must stand before them.
    for (uint16_t index : indices)
        writer(index);
    writer(strings);
}

QString TTablePost::GetPostScriptName(int Index) const
{
    // A bad index gives an empty string here, whereas SetPostScriptName raises.
    if (Index < 0 || Index >= static_cast<int>(PostScriptNameEntries.size()))
        return QString();
    return PostScriptNameEntries[static_cast<size_t>(Index)].Name();
}

void TTablePost::SetPostScriptName(int Index, const QString& Value)
{
    const int count = static_cast<int>(PostScriptNameEntries.size());
    if (Index < 0 || Index >= count)
        RaiseFontExceptionFmt(QStringLiteral("SetPostScriptName Index %d, Value %s, while count is %d"),
                              {Index, Value, count});
    PostScriptNameEntries[static_cast<size_t>(Index)].SetName(Value);
}

void TTablePost::AddPostScriptName(const QString& Value)
{
    PostScriptNameEntries.emplace_back().SetName(Value);
}

} // namespace vellumite
