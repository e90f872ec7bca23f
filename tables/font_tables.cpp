/*
 * Keeps a font's tables in one owning list sorted by tag and works out a separate preferred order
 * for their offsets. Lookups scan the list with SameTag, and removals by name or index end in
 * Extract, which hands the table to its caller. The preferred order holds raw pointers and
 * positions into the list, so removing tables clears it and it must then be initialised again.
 * TableOffsetOrder gives tag lists in the form that initialisation accepts, from a text file or
 * built in.
 */
#include "tables/font_tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "foundation/system_utils.h"

namespace vellumite {

bool TFontTables::TagLess(const TTag& a, const TTag& b)
{
    return a < b;
}

// The argument must not be null. With cmap and head present, glyf stops at head and is inserted
// between them. When a duplicate raises, the new table is destroyed along with the parameter. The
// returned pointer survives later growth of the list, since the vector moves the owners and not
// the tables.
TFontTable* TFontTables::Add(std::unique_ptr<TFontTable> TheFontTable)
{
    const TTag& tag = TheFontTable->TableTag();
    auto at = TheFontTables.begin();
    for (; at != TheFontTables.end(); ++at) {
        if (SameTag((*at)->TableTag(), tag))
            RaiseFontExceptionFmt(QStringLiteral("Table %s already exists!"), {tag.ToQString()});
        if (TagLess(tag, (*at)->TableTag()))
            break;
    }
    // A same tag can sort after the insertion point only through blank padding ('cvt'
    // against 'cvt '); it is refused as well.
    for (auto later = at; later != TheFontTables.end(); ++later)
        if (SameTag((*later)->TableTag(), tag))
            RaiseFontExceptionFmt(QStringLiteral("Table %s already exists!"), {tag.ToQString()});
    return TheFontTables.insert(at, std::move(TheFontTable))->get();
}

TFontTable* TFontTables::TableByName(const TTag& aTableTag) const
{
    for (const auto& table : TheFontTables)
        if (SameTag(table->TableTag(), aTableTag))
            return table.get();
    return nullptr;
}

// The returned owner is dropped at once, which destroys the table; an absent tag changes nothing.
void TFontTables::DeleteTableByName(const TTag& TheTableName)
{
    ExtractTableByName(TheTableName);
}

std::unique_ptr<TFontTable> TFontTables::ExtractTableByName(const TTag& TheTableName)
{
    for (size_t i = 0; i < TheFontTables.size(); ++i)
        if (SameTag(TheFontTables[i]->TableTag(), TheTableName))
            return Extract(static_cast<int>(i));
    return nullptr;
}

void TFontTables::Delete(int Index)
{
    Extract(Index);
}

std::unique_ptr<TFontTable> TFontTables::Extract(int Index)
{
    if (Index < 0 || Index >= Count())
        RaiseFontExceptionFmt(QStringLiteral("Table index %d out of range"), {Index});
    fPreferredTableOffsetOrder.Clear();
    // Ownership is moved out before the erase, which would otherwise destroy the table being
    // returned.
    std::unique_ptr<TFontTable> table = std::move(TheFontTables[static_cast<size_t>(Index)]);
    TheFontTables.erase(TheFontTables.begin() + Index);
    return table;
}

void TFontTables::Clear()
{
    fPreferredTableOffsetOrder.Clear();
    TheFontTables.clear();
}

void TFontTables::RemoveEmptyTables()
{
    fPreferredTableOffsetOrder.Clear();
    std::erase_if(TheFontTables, [](const auto& table) { return table->IsEmpty(); });
}

// Listed tables come first in the order of the list, and the rest follow in tag order. For tables
// cmap, glyf, head and the list head, cmap, the positions are 2, 0, 1. The listed flags keep a
// repeated line from adding its table twice.
void TFontTables::InitialisePreferredTableOffsetOrder(const QStringList& PreferredTableOffsetOrderStringList)
{
    fPreferredTableOffsetOrder.Clear();
    std::vector<bool> listed(TheFontTables.size(), false);
    auto add = [&](size_t i) {
        listed[i] = true;
        fPreferredTableOffsetOrder.Add({TheFontTables[i].get(), static_cast<uint16_t>(i)});
    };
    for (const QString& line : PreferredTableOffsetOrderStringList) {
        const TTag lineTag((line + QStringLiteral("    ")).left(4));
        for (size_t i = 0; i < TheFontTables.size(); ++i)
            if (!listed[i] && SameTag(TheFontTables[i]->TableTag(), lineTag))
                add(i);
    }
    for (size_t i = 0; i < TheFontTables.size(); ++i)
        if (!listed[i])
            add(i);
}

QStringList TFontTables::BuiltInTableOffsetOrder(bool aAsCFF)
{
    if (aAsCFF)
        return {"head", "hhea", "maxp", "OS/2", "name", "cmap", "post", "CFF ",
                "hmtx", "LTSH", "VDMX", "hdmx", "kern", "gasp", "PCLT", "DSIG"};
    return {"head", "hhea", "maxp", "OS/2", "hmtx", "LTSH", "VDMX", "hdmx", "cmap", "fpgm",
            "prep", "cvt ", "loca", "glyf", "kern", "name", "post", "gasp", "PCLT", "DSIG"};
}

QStringList TFontTables::TableOffsetOrder(bool aAsCFF, const QString& aFolder)
{
    const QString path = QDir(aFolder).filePath(aAsCFF ? QStringLiteral("TableOffsetOrderCFF.txt")
                                                       : QStringLiteral("TableOffsetOrder.txt"));
    if (!QFileInfo(path).isFile())
        return BuiltInTableOffsetOrder(aAsCFF);
    QStringList lines;
    QFile file(path);
    // A file that cannot be read gives what was obtained: nothing.
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (QString line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // The carriage return must go before the padding, or a three-letter tag such as cvt would
        // keep it as its fourth character.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char(';')))
            continue;
        // A last line break ends the last line; it does not add an empty one.
        lines.append((line + QStringLiteral("    ")).left(4));
    }
    // Text ending in a line break splits into a final empty piece, padded here to four blanks.
    // Just that one entry is dropped; earlier blank lines stay.
    if (!lines.isEmpty() && lines.last() == QStringLiteral("    "))
        lines.removeLast();
    return lines;
}

QStringList TFontTables::TableOffsetOrder(bool aAsCFF)
{
    return TableOffsetOrder(aAsCFF, QFileInfo(TSystemUtils::AppFileName()).absolutePath());
}

} // namespace vellumite
