/*
 * Answers lookups of built-in data by component name from null-terminated tables. Find searches
 * the two generated tables first and then the registered ones in registration order, so the first
 * entry with a name wins. CarriedValue and CarriedValueCrc both go through it and so describe the
 * same entry.
 */
#include "fontdata/carried_data.h"

#include <algorithm>
#include <vector>
#include <zlib.h>

namespace vellumite {

// The generated tables (data/*.cmake).
extern const TCarriedValue kCharDataValues[];
extern const TCarriedValue kGlyphNameValues[];

namespace {

// Filled by static constructors before main; read afterwards only.
std::vector<const TCarriedValue*>& RegisteredTables() {
    // A function-local static is built on first call, so a registration running in another unit's
    // static constructor finds the vector ready whatever the order of units.
    static std::vector<const TCarriedValue*> tables;
    return tables;
}

const TCarriedValue* FindIn(const TCarriedValue* table, const char* component) {
    for (const TCarriedValue* v = table; v->Name; ++v)
        if (qstrcmp(v->Name, component) == 0) return v;
    return nullptr;
}

const TCarriedValue* Find(const char* component) {
    for (const TCarriedValue* table : {kCharDataValues, kGlyphNameValues})
        if (const TCarriedValue* value = FindIn(table, component)) return value;
    for (const TCarriedValue* table : RegisteredTables())
        if (const TCarriedValue* value = FindIn(table, component)) return value;
    return nullptr;
}

} // namespace

TCarriedValuesRegistration::TCarriedValuesRegistration(const TCarriedValue* aTable) {
    if (aTable) RegisteredTables().push_back(aTable);
}

QByteArray CarriedValue(const char* component) {
    const TCarriedValue* value = Find(component);
    return value ? QByteArray::fromRawData(value->Data, value->Size) : QByteArray();
}

uint32_t CarriedValueCrc(const char* component) {
    const TCarriedValue* value = Find(component);
    return value ? value->Crc : 0;
}

uint32_t CarriedCrc(const QByteArray& aBytes) {
    uLong crc = crc32(0L, nullptr, 0);
    const auto* p = reinterpret_cast<const Bytef*>(aBytes.constData());
    for (qsizetype left = aBytes.size(); left > 0;) {
        // zlib takes the length as a uInt, so larger data goes in pieces of at most 1 GiB, each
        // continuing the running CRC.
        const uInt n = static_cast<uInt>(std::min<qsizetype>(left, 1 << 30));
        crc = crc32(crc, p, n);
        p += n;
        left -= n;
    }
    return static_cast<uint32_t>(crc);
}

} // namespace vellumite
