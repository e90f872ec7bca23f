#pragma once
// A font's tables: sorted by tag (the order of the table directory), with a separate
// preferred order in which the tables' data are laid out in the file.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/table_base.h"

namespace vellumite {

struct TPreferredTableOffsetOrderItem {
    // Not owned: the table list owns it.
    TFontTable* FontTable = nullptr;
    // The table's index in the sorted list: the number of its directory record.
    uint16_t OffsetTableIndex = 0;
};

class TPreferredTableOffsetOrder {
public:
    void Add(const TPreferredTableOffsetOrderItem& aItem) { PreferredTableOffsetOrderList.push_back(aItem); }
    void Clear() { PreferredTableOffsetOrderList.clear(); }
    const TPreferredTableOffsetOrderItem& Items(int aIndex) const
    {
        return PreferredTableOffsetOrderList.at(static_cast<size_t>(aIndex));
    }
    int Count() const { return static_cast<int>(PreferredTableOffsetOrderList.size()); }

    std::vector<TPreferredTableOffsetOrderItem> PreferredTableOffsetOrderList;
};

class TFontTables {
public:
    TFontTables() = default;
    TFontTables(const TFontTables&) = delete;
    TFontTables& operator=(const TFontTables&) = delete;

    // Inserts in tag order (bytes, then length). Raises FontException "Table %s already
    // exists!" when a table of the same tag (blank-padded) is present; the table is
    // then freed.
    TFontTable* Add(std::unique_ptr<TFontTable> TheFontTable);
    // The table of that tag (blank-padded, so 'cvt' finds 'cvt '); none when absent.
    TFontTable* TableByName(const TTag& aTableTag) const;
    template <class T>
    T* TableOf(const TTag& aTableTag) const { return dynamic_cast<T*>(TableByName(aTableTag)); }
    void DeleteTableByName(const TTag& TheTableName);
    std::unique_ptr<TFontTable> ExtractTableByName(const TTag& TheTableName);
    void Delete(int Index);
    std::unique_ptr<TFontTable> Extract(int Index);
    // Frees every table and clears the preferred order.
    void Clear();
    // Frees every table that reports IsEmpty.
    void RemoveEmptyTables();

    TFontTable* Items(int Index) const { return TheFontTables.at(static_cast<size_t>(Index)).get(); }
    int Count() const { return static_cast<int>(TheFontTables.size()); }

    // The tables named by the list come first, in list order (each table once), the
    // rest follow in tag order.
    void InitialisePreferredTableOffsetOrder(const QStringList& PreferredTableOffsetOrderStringList);
    const TPreferredTableOffsetOrder& PreferredTableOffsetOrder() const { return fPreferredTableOffsetOrder; }

    // The data order of a font with TrueType or CFF outlines.
    static QStringList BuiltInTableOffsetOrder(bool aAsCFF);
    // "TableOffsetOrderCFF.txt" or "TableOffsetOrder.txt" in aFolder when it exists:
    // its lines without those starting with ";", each blank-padded and cut to four
    // characters (an empty file gives an empty list); otherwise the built-in list.
    static QStringList TableOffsetOrder(bool aAsCFF, const QString& aFolder);
    // The same beside the program.
    static QStringList TableOffsetOrder(bool aAsCFF);

    // True when a sorts before b, in the order of TTag (as OpenType orders tags).
    static bool TagLess(const TTag& a, const TTag& b);

private:
    std::vector<std::unique_ptr<TFontTable>> TheFontTables;
    TPreferredTableOffsetOrder fPreferredTableOffsetOrder;
};

} // namespace vellumite
