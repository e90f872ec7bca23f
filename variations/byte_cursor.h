#pragma once
// The variation tables read through the one byte cursor (fontdata/byte_cursor.h), which
// raises for them: a short read raises EReadError "Variation data ends before its %d
// bytes", an offset outside the table "Variation data offset %d lies outside its %d
// bytes". They write through the byte writer (fontdata/byte_writer.h).

#include "fontdata/byte_cursor.h"
#include "fontdata/byte_writer.h"

namespace vellumite {

extern const TNamedShortReadReport kVariationDataShortRead;

} // namespace vellumite
