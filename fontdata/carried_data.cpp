#include "fontdata/carried_data.h"

#include <vector>

namespace vellumite {

// The generated tables (data/*.cmake).
extern const TCarriedValue kCharDataValues[];
extern const TCarriedValue kGlyphNameValues[];

namespace {

// Filled by static constructors before main; read afterwards only.
std::vector<const TCarriedValue*>& RegisteredTables() {
    static std::vector<const TCarriedValue*> tables;
    return tables;
}

QByteArray FindIn(const TCarriedValue* table, const char* component) {
    for (const TCarriedValue* v = table; v->Name; ++v)
        if (qstrcmp(v->Name, component) == 0) return QByteArray::fromRawData(v->Data, v->Size);
    return {};
}

} // namespace

TCarriedValuesRegistration::TCarriedValuesRegistration(const TCarriedValue* aTable) {
    if (aTable) RegisteredTables().push_back(aTable);
}

QByteArray CarriedValue(const char* component) {
    for (const TCarriedValue* table : {kCharDataValues, kGlyphNameValues}) {
        QByteArray value = FindIn(table, component);
        if (!value.isNull()) return value;
    }
    for (const TCarriedValue* table : RegisteredTables()) {
        QByteArray value = FindIn(table, component);
        if (!value.isNull()) return value;
    }
    return {};
}

} // namespace vellumite
