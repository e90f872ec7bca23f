#include "fontdata/carried_data.h"

namespace vellumite {

// The generated tables (data/*.cmake).
extern const TCarriedValue kCharDataValues[];
extern const TCarriedValue kGlyphNameValues[];

QByteArray CarriedValue(const char* component) {
    for (const TCarriedValue* table : {kCharDataValues, kGlyphNameValues})
        for (const TCarriedValue* v = table; v->Name; ++v)
            if (qstrcmp(v->Name, component) == 0) return QByteArray::fromRawData(v->Data, v->Size);
    return {};
}

} // namespace vellumite
