/*
 * Turns byte counts into short display text in two independent ways: BytesToText picks a
 * 1024-based unit up to GB and shows whole numbers, while FormatSizePrefixed takes its unit names
 * and steps from a chosen table and shows a set number of decimals.
 */
#include "foundation/byte_counts.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "platform/format.h"

namespace vellumite {

QString BytesToText(uint64_t aCount) {
    if (aCount < 1024) {
        if (aCount == 1) return QStringLiteral("1 byte");
        return Format(QStringLiteral("%d bytes"), {aCount});
    }
    const char* unitName = "KB";
    double unit = 1024.0;
    if (aCount >= (uint64_t(1) << 30)) {
        unitName = "GB";
        unit = double(uint64_t(1) << 30);
    } else if (aCount >= (uint64_t(1) << 20)) {
        unitName = "MB";
        unit = double(uint64_t(1) << 20);
    }
    const double x = static_cast<double>(aCount) / unit;
    // Within one hundredth below the next whole number, that number is shown;
    // otherwise the formatter rounds to the nearest one (halves away from zero).
    const double up = std::ceil(x);
    // The margin is a hundredth of x itself, so it changes the result only above 50: 60.45 shows
    // as 61, where plain rounding gives 60. From 100 on, any fraction rounds up.
    const double shown = (up - x <= x / 100.0) ? up : x;
    return Format(QStringLiteral("%.*f ") + QString::fromLatin1(unitName), {0, shown});
}

QString FormatSizePrefixed(uint64_t aCount, int aTable, int aDigits) {
    struct TUnit {
        const char* name;
        uint64_t size;
    };
    static const TUnit kTables[3][7] = {
        {{"", 1},
         {"k", 1000ull},
         {"M", 1000ull * 1000},
         {"G", 1000ull * 1000 * 1000},
         {"T", 1000ull * 1000 * 1000 * 1000},
         {"P", 1000ull * 1000 * 1000 * 1000 * 1000},
         {"E", 1000ull * 1000 * 1000 * 1000 * 1000 * 1000}},
        {{"", 1},
         {"Ki", 1ull << 10},
         {"Mi", 1ull << 20},
         {"Gi", 1ull << 30},
         {"Ti", 1ull << 40},
         {"Pi", 1ull << 50},
         {"Ei", 1ull << 60}},
        {{"", 1},
         {"K", 1ull << 10},
         {"M", 1ull << 20},
         {"G", 1ull << 30},
         {"T", 1ull << 40},
         {"P", 1ull << 50},
         {"E", 1ull << 60}},
    };
    // An aTable outside 0 to 2 falls back to the nearest table.
    const TUnit* table = kTables[std::clamp(aTable, 0, 2)];
    if (aCount < table[1].size) return QString::number(aCount) + u' ' + QString::fromLatin1(table[0].name);
    // Searches down from the largest unit. The early return above guarantees a stop at 1 or
    // higher: 1536 in table 1 stops at Ki and gives 1.5.
    int i = 6;
    while (aCount < table[i].size) --i;
    QString text = FloatToStrFixed(static_cast<double>(aCount) / static_cast<double>(table[i].size),
                                   std::clamp(aDigits, 0, 18));
    // Swaps the point for that of the default locale, such as a comma in German.
    const QString point = QLocale().decimalPoint();
    if (!point.isEmpty()) text.replace(u'.', point.at(0));
    return text + u' ' + QString::fromLatin1(table[i].name);
}

} // namespace vellumite
